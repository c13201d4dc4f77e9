// SPDX-License-Identifier: MIT
#include "platform/read_ahead.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/helper_threads.h"

namespace xasm {

namespace {

// The run usually finds its block read; when it does not, the reader is on
// it, which takes microseconds. The reader looks for more work a little
// before it sleeps, and leaves the processor soon to the writer and the run.
constexpr auto CALLER_SPIN = std::chrono::microseconds(100);
constexpr auto READER_SPIN = std::chrono::microseconds(20);

}  // namespace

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
    if (goesOn && size == BLOCK_SIZE && got == BLOCK_SIZE && reader_.readerRunning()) askForMore();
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
    else if (room() - count_ >= BATCH)
        askForMore();
    return got;
}

// The reader has stopped at this stream (a block came up short or failed)
// even when no block is left asked for: it reads the stream's blocks again
// only once withdrawn from it.
void ReadAheadStream::stopAfterEnd()
{
    reader_.withdraw(*this);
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
    reader_.queue(*this, queued, count_ - queued);
}

void ReadAheadStream::rewound()
{
    discard();
    lastEnd_ = 0;
}

void ReadAheadStream::discard()
{
    if (count_ == 0) return;
    reader_.withdraw(*this);
    count_ = 0;
}

ReadAhead::~ReadAhead()
{
    if (reader_ != Reader::Running) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        callerChanges_.fetch_add(1, std::memory_order_release);
        if (readerAsleep_) jobQueued_.notify_one();
    }
    thread_.join();
}

bool ReadAhead::readerRunning()
{
    if (reader_ != Reader::NotStarted) return reader_ == Reader::Running;
    std::optional<std::thread> started = startHelperThread([this] { work(); });
    reader_ = started ? Reader::Running : Reader::Unavailable;
    if (started) thread_ = std::move(*started);
    return reader_ == Reader::Running;
}

void ReadAhead::queue(ReadAheadStream& stream, size_t first, size_t count)
{
    std::lock_guard lock(mutex_);
    for (size_t nth = first; nth < first + count; ++nth) jobs_.push_back({&stream, &stream.at(nth)});
    callerChanges_.fetch_add(1, std::memory_order_release);
    if (readerAsleep_) jobQueued_.notify_one();
}

void ReadAhead::awaitRead(Block& block)
{
    auto read = [&block] { return block.state == ReadAheadStream::State::Read; };
    std::unique_lock lock(mutex_);
    if (read()) return;
    uint64_t seen = readerChanges_.load(std::memory_order_relaxed);
    lock.unlock();
    spinWhile([&] { return readerChanges_.load(std::memory_order_acquire) == seen; }, CALLER_SPIN);
    lock.lock();
    if (read()) return;
    callerAsleep_ = true;
    blockRead_.wait(lock, read);
    callerAsleep_ = false;
}

void ReadAhead::withdraw(ReadAheadStream& stream)
{
    std::unique_lock lock(mutex_);
    std::erase_if(jobs_, [&stream](const Job& job) { return job.stream == &stream; });
    callerAsleep_ = true;
    blockRead_.wait(lock, [&] { return reading_ != &stream; });
    callerAsleep_ = false;
    stream.stopped_ = false;
}

// The reader thread. A block queued belongs to it until it is marked read;
// its stream's run thread then takes it, or drops it after withdrawing.
void ReadAhead::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        auto ready = [this] { return stopping_ || !jobs_.empty(); };
        if (!ready()) {
            uint64_t seen = callerChanges_.load(std::memory_order_relaxed);
            lock.unlock();
            spinWhile([&] { return callerChanges_.load(std::memory_order_acquire) == seen; }, READER_SPIN);
            lock.lock();
            if (!ready()) {
                readerAsleep_ = true;
                jobQueued_.wait(lock, ready);
                readerAsleep_ = false;
            }
        }
        if (stopping_) return;
        Job job = jobs_.front();
        jobs_.pop_front();
        readOne(lock, job);
    }
}

void ReadAhead::readOne(std::unique_lock<std::mutex>& lock, Job job)
{
    Block& block = *job.block;
    if (job.stream->stopped_) {
        block.state = ReadAheadStream::State::Skipped;
        return;
    }
    block.state = ReadAheadStream::State::Reading;
    reading_ = job.stream;
    lock.unlock();
    size_t got = 0;
    std::exception_ptr failure;
    try {
        got = job.stream->file_.readAt(block.offset, block.bytes.get(), ReadAheadStream::BLOCK_SIZE);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    block.got = got;
    block.failure = failure;
    block.state = ReadAheadStream::State::Read;
    if (failure || got < ReadAheadStream::BLOCK_SIZE) job.stream->stopped_ = true;
    reading_ = nullptr;
    readerChanges_.fetch_add(1, std::memory_order_release);
    if (callerAsleep_) blockRead_.notify_one();
}

}  // namespace xasm
