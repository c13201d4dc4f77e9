// SPDX-License-Identifier: MIT
#include "platform/read_ahead.h"

#include <cstring>
#include <utility>

#include "platform/write_behind.h"

namespace xasm {

size_t ReadAheadStream::readAt(uint64_t offset, void* buffer, size_t size, const uint8_t** lent)
{
    lent_ = false;
    if (size == BLOCK_SIZE && count_ > 0 && at(0).offset == offset) return takeFirst(buffer, lent);
    discard();
    if (lent) *lent = static_cast<const uint8_t*>(buffer);
    size_t got = file_.readAt(offset, buffer, size);
    bool goesOn = offset == lastEnd_;
    lastEnd_ = offset + got;
    // Nothing is read past a block that came up short.
    if (goesOn && size == BLOCK_SIZE && got == BLOCK_SIZE && reader_.readsAhead()) askForMore();
    return got;
}

size_t ReadAheadStream::takeFirst(void* buffer, const uint8_t** lent)
{
    Block& block = at(0);
    reader_.awaitRead(block);
    first_ = (first_ + 1) % DEPTH;
    --count_;
    if (block.failure) {
        std::exception_ptr failure = std::exchange(block.failure, nullptr);
        stopAfterEnd();
        std::rethrow_exception(failure);
    }
    size_t got = block.got;
    if (lent) {
        *lent = block.bytes.get();
        lent_ = true;
    } else {
        std::memcpy(buffer, block.bytes.get(), got);
    }
    lastEnd_ = block.offset + got;
    if (got < BLOCK_SIZE)
        stopAfterEnd();
    else if (room() - count_ >= BATCH && reader_.readsAhead())
        askForMore();
    return got;
}

// The reader has stopped at this stream (a block came up short or failed)
// even when no block is left asked for: it reads the stream's blocks again
// only once withdrawn from it.
void ReadAheadStream::stopAfterEnd()
{
    reader_.withdrawReads(*this);
    count_ = 0;
}

void ReadAheadStream::askForMore()
{
    uint64_t next = count_ > 0 ? at(count_ - 1).offset + BLOCK_SIZE : lastEnd_;
    size_t queued = count_;
    for (; count_ < room(); ++count_, next += BLOCK_SIZE) {
        Block& block = at(count_);
        if (!block.bytes) block.bytes = std::make_unique<uint8_t[]>(BLOCK_SIZE);
        block.offset = next;
        block.state = State::Queued;
        block.got = 0;
        block.failure = nullptr;
    }
    reader_.queueReads(*this, queued, count_ - queued);
}

void ReadAheadStream::rewound()
{
    discard();
    lastEnd_ = 0;
}

void ReadAheadStream::discard()
{
    if (count_ == 0) return;
    reader_.withdrawReads(*this);
    count_ = 0;
}

}  // namespace xasm
