// SPDX-License-Identifier: MIT
// Blocks of a regular file read before the run asks for them, by the
// write-behind thread between its writes, so that the run's read of a block
// takes bytes already in memory rather than making a system call.
//
// Only the time may change. Each read the run makes returns what the same
// read made then would: the blocks are read in the order the run will ask
// for them, from where its last read ended; the reader stops after a block
// that came up short or failed; a failure is thrown at the read that asks
// for its block, never earlier; and what is read ahead is dropped (the block
// being read waited for) before anything that could change the file's bytes
// or where the run reads next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "platform/platform.h"

namespace xasm {

class WriteBehind;

// What is read ahead of one file. The run's thread alone calls it.
class ReadAheadStream {
public:
    ReadAheadStream(WriteBehind& reader, File& file) : reader_(reader), file_(file) {}
    ~ReadAheadStream() { discard(); }
    ReadAheadStream(const ReadAheadStream&) = delete;
    ReadAheadStream& operator=(const ReadAheadStream&) = delete;

    // Reads as file.readAt(offset, buffer, size) would. A block-sized read
    // that goes on from where the last one ended is taken from the blocks
    // read ahead and has the next ones read. With `lent`, a block read
    // ahead is not copied: `*lent` points at the bytes read, in `buffer` or
    // in the stream's block, which stays put until the next read.
    size_t readAt(uint64_t offset, void* buffer, size_t size, const uint8_t** lent = nullptr);
    // Drops every block read ahead, waiting for one being read.
    void discard();
    // The same as the file is rewound: a read from its start goes on from
    // where the last one ended.
    void rewound();

    // The size of the reads of a source block and of a scratch block.
    static constexpr size_t BLOCK_SIZE = 8192;
    // How many blocks are kept read ahead at most, and how many must be
    // free before more are asked for: each request may cost a wake of the
    // reader, a system call of the run.
    static constexpr size_t DEPTH = 32;
    static constexpr size_t BATCH = 16;
    static_assert(BATCH >= 1 && BATCH <= DEPTH);

private:
    friend class WriteBehind;
    enum class State { Queued, Reading, Read, Skipped };
    struct Block {
        uint64_t offset = 0;
        std::unique_ptr<uint8_t[]> bytes;
        // Set by the thread that reads it, under the queue's lock, until `Read`.
        State state = State::Queued;
        size_t got = 0;
        std::exception_ptr failure;
    };

    size_t takeFirst(void* buffer, const uint8_t** lent);
    void stopAfterEnd();
    void askForMore();
    Block& at(size_t nth) { return blocks_[(first_ + nth) % DEPTH]; }
    // The blocks the ring may hold: all but one that is lent.
    size_t room() const { return lent_ ? DEPTH - 1 : DEPTH; }

    WriteBehind& reader_;
    File& file_;
    std::array<Block, DEPTH> blocks_;
    size_t first_ = 0;  // the ring's first block: the next one the run takes
    size_t count_ = 0;  // blocks asked for and not taken
    uint64_t lastEnd_ = 0;  // where the last read ended
    // The block before the ring's first is the one lent by the last read.
    bool lent_ = false;
    // Under the queue's lock: a block came up short or failed, and the
    // blocks asked for after it are not read.
    bool stopped_ = false;
};

}  // namespace xasm
