// SPDX-License-Identifier: MIT
// Blocks of a regular file read before the run asks for them, on a reader
// thread of their own, so that the run's read of a block is a copy from
// memory rather than a system call.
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
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/platform.h"

namespace xasm {

class ReadAhead;

// What is read ahead of one file. The run's thread alone calls it.
class ReadAheadStream {
public:
    ReadAheadStream(ReadAhead& reader, File& file) : reader_(reader), file_(file) {}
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
    friend class ReadAhead;
    enum class State { Queued, Reading, Read, Skipped };
    struct Block {
        uint64_t offset = 0;
        std::unique_ptr<uint8_t[]> bytes;
        // Set by the reader thread, under the reader's lock, until `Read`.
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

    ReadAhead& reader_;
    File& file_;
    std::array<Block, DEPTH> blocks_;
    size_t first_ = 0;  // the ring's first block: the next one the run takes
    size_t count_ = 0;  // blocks asked for and not taken
    uint64_t lastEnd_ = 0;  // where the last read ended
    // The block before the ring's first is the one lent by the last read.
    bool lent_ = false;
    // Under the reader's lock: a block came up short or failed, and the
    // blocks asked for after it are not read.
    bool stopped_ = false;
};

// The reader thread and its queue of blocks to read, for every stream.
class ReadAhead {
public:
    // Without `threaded`, or when no thread can be started, nothing is
    // read ahead: every read is made when it is asked for.
    explicit ReadAhead(bool threaded) : reader_(threaded ? Reader::NotStarted : Reader::Unavailable) {}
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    bool threaded() const { return reader_ != Reader::Unavailable; }

private:
    friend class ReadAheadStream;
    using Block = ReadAheadStream::Block;
    struct Job {
        ReadAheadStream* stream = nullptr;
        Block* block = nullptr;
    };
    enum class Reader { NotStarted, Running, Unavailable };

    bool readerRunning();
    // The run's side: queues the last `count` blocks of the stream, waits
    // for a block to be read, drops the stream's blocks not yet read.
    void queue(ReadAheadStream& stream, size_t first, size_t count);
    void awaitRead(Block& block);
    void withdraw(ReadAheadStream& stream);
    void work();
    void readOne(std::unique_lock<std::mutex>& lock, Job job);

    std::mutex mutex_;
    std::condition_variable jobQueued_;
    std::condition_variable blockRead_;
    std::deque<Job> jobs_;
    const ReadAheadStream* reading_ = nullptr;  // the stream of the block being read
    bool stopping_ = false;
    bool readerAsleep_ = false;
    bool callerAsleep_ = false;
    // Changed under the lock, read without it while a side spins.
    std::atomic<uint64_t> callerChanges_ {0};
    std::atomic<uint64_t> readerChanges_ {0};

    Reader reader_;  // the run's thread's alone
    std::thread thread_;
};

}  // namespace xasm
