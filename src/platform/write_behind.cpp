// SPDX-License-Identifier: MIT
#include "platform/write_behind.h"

#include <chrono>
#include <csignal>
#include <pthread.h>
#include <sched.h>
#include <system_error>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xasm {

namespace {

// Clears a flag when it goes, however the scope is left.
class FlagSet {
public:
    explicit FlagSet(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagSet() { flag_ = false; }
    FlagSet(const FlagSet&) = delete;
    FlagSet& operator=(const FlagSet&) = delete;

private:
    bool& flag_;
};

// How long a side looks for the other's change before it sleeps: the run
// waits for a block or two being written; the writer stops looking soon, so
// as to leave the processor to the run where the two have to share one.
constexpr auto CALLER_SPIN = std::chrono::microseconds(100);
constexpr auto WRITER_SPIN = std::chrono::microseconds(20);
// The writer waits for this many blocks before it writes, unless the run
// waits for it: a larger write costs the kernel less per byte, and each wake
// of a sleeping writer is a system call of the run.
constexpr size_t WAKE_BATCH = 8;

// Spins while `unchanged` holds, for `limit` at most.
template <class Unchanged> void spinWhile(Unchanged unchanged, std::chrono::microseconds limit)
{
    auto start = std::chrono::steady_clock::now();
    for (unsigned round = 1; unchanged(); ++round) {
#if defined(__SSE2__)
        _mm_pause();
#endif
        if (round % 16 != 0) continue;
        // Where the two sides share a processor, the other one runs now.
        std::this_thread::yield();
        if (std::chrono::steady_clock::now() - start > limit) return;
    }
}

}  // namespace

bool writingBehindPays()
{
#if defined(CPU_COUNT)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed) > 1;
#endif
    return std::thread::hardware_concurrency() > 1;
}

template <class Ready>
void WriteBehind::awaitOtherSide(std::unique_lock<std::mutex>& lock, const std::atomic<uint64_t>& otherChanges,
                                 std::chrono::microseconds spin, bool& asleep, std::condition_variable& woken,
                                 Ready ready)
{
    if (ready()) return;
    uint64_t seen = otherChanges.load(std::memory_order_relaxed);
    lock.unlock();
    spinWhile([&] { return otherChanges.load(std::memory_order_acquire) == seen; }, spin);
    lock.lock();
    if (ready()) return;
    asleep = true;
    woken.wait(lock, ready);
    asleep = false;
}

template <class Ready> void WriteBehind::awaitWriter(std::unique_lock<std::mutex>& lock, Ready ready)
{
    awaitOtherSide(lock, writerChanges_, CALLER_SPIN, callerAsleep_, blockWritten_, ready);
}

template <class Ready> void WriteBehind::awaitCaller(std::unique_lock<std::mutex>& lock, Ready ready)
{
    awaitOtherSide(lock, callerChanges_, WRITER_SPIN, writerAsleep_, blockQueued_, ready);
}

void WriteBehind::wakeWriter(Wake wake)
{
    callerChanges_.fetch_add(1, std::memory_order_release);
    bool worth = wake == Wake::Now || blocks_.size() - written_ >= WAKE_BATCH;
    if (writerAsleep_ && worth) blockQueued_.notify_one();
}

void WriteBehind::wakeCaller()
{
    writerChanges_.fetch_add(1, std::memory_order_release);
    if (callerAsleep_) blockWritten_.notify_one();
}

WriteBehind::WriteBehind(bool threaded) : writer_(threaded ? Writer::NotStarted : Writer::Unavailable) {}

WriteBehind::~WriteBehind()
{
    if (writer_ != Writer::Running) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wakeWriter(Wake::Now);
    }
    thread_.join();
}

bool WriteBehind::writerRunning()
{
    if (writer_ != Writer::NotStarted) return writer_ == Writer::Running;
    // The thread takes no signal: the cleanup handlers run on the main
    // thread, where the held signals of a pending output's creation stay held.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        thread_ = std::thread([this] { work(); });
        writer_ = Writer::Running;
    } catch (const std::system_error&) {
        writer_ = Writer::Unavailable;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return writer_ == Writer::Running;
}

void WriteBehind::submit(File& file, const void* data, size_t size, WriteCompletion done)
{
    if (deferred_) settle();
    if (ended_) {
        size_t written = file.write(data, size);
        done(written, file);
        return;
    }
    writerRunning();  // the thread starts with the first block queued
    runCompletions(false);
    std::unique_lock lock(mutex_);
    Block block;
    if (!spareBuffers_.empty()) {
        block.bytes = std::move(spareBuffers_.back());
        spareBuffers_.pop_back();
    }
    const char* first = static_cast<const char*>(data);
    block.bytes.assign(first, first + size);
    block.file = &file;
    block.done = std::move(done);
    blocks_.push_back(std::move(block));
    ++outstanding_;
    wakeWriter(Wake::InABatch);
}

void WriteBehind::settle()
{
    if (completing_) return;
    if (deferred_) {
        std::exception_ptr failure = std::exchange(deferred_, nullptr);
        abandon();
        std::rethrow_exception(failure);
    }
    if (outstanding_ > 0) runCompletions(true);
}

void WriteBehind::settleQuietly() noexcept
{
    try {
        settle();
    } catch (...) {
        deferred_ = std::current_exception();
    }
}

void WriteBehind::release(const File& file) noexcept
{
    if (outstanding_ == 0 || completing_) return;
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        for (const Block& block : blocks_) queued = queued || block.file == &file;
    }
    if (queued) settleQuietly();
}

void WriteBehind::runCompletions(bool all)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (written_ == 0) {
            bool enough = all ? blocks_.empty() : blocks_.size() < MAX_BLOCKS_IN_FLIGHT;
            if (enough) return;
            if (writer_ == Writer::Running) {
                callerWaiting_ = true;
                wakeWriter(Wake::Now);
                awaitWriter(lock, [this] { return written_ > 0; });
                callerWaiting_ = false;
            } else {
                writeNextRun(lock, Writeback::LeaveToRename);
            }
            continue;
        }
        Block block = std::move(blocks_.front());
        blocks_.pop_front();
        --written_;
        // The writer waits at a block that did not go in whole, which is
        // the last one written: it goes on once that block's completion has run.
        bool resume = halted_ && written_ == 0;
        lock.unlock();
        runCompletion(block);
        lock.lock();
        if (resume) {
            halted_ = false;
            wakeWriter(Wake::Now);
        }
    }
}

void WriteBehind::runCompletion(Block& block)
{
    --outstanding_;
    FlagSet completing(completing_);
    try {
        if (block.failure) std::rethrow_exception(block.failure);
        block.done(block.written, *block.file);
    } catch (...) {
        abandon();
        throw;
    }
}

// The run ends at this failure: what was queued after it is never written.
// The writer may still be on a block (a completion that failed was not the
// last written): it takes no other and is let finish that one.
void WriteBehind::abandon()
{
    ended_ = true;
    outstanding_ = 0;
    std::unique_lock lock(mutex_);
    halted_ = true;
    awaitWriter(lock, [this] { return !writing_; });
    blocks_.clear();
    written_ = 0;
}

bool WriteBehind::runWanted() const
{
    size_t unwritten = blocks_.size() - written_;
    return unwritten >= WAKE_BATCH || (unwritten > 0 && callerWaiting_);
}

size_t WriteBehind::nextRun(std::array<Block*, MOST_BLOCKS_IN_A_RUN>& run)
{
    size_t count = 0;
    File* file = blocks_[written_].file;
    for (size_t at = written_; at < blocks_.size() && count < run.size() && blocks_[at].file == file; ++at)
        run[count++] = &blocks_[at];
    return count;
}

size_t WriteBehind::writeOut(std::span<Block* const> run)
{
    std::array<WritePart, MOST_BLOCKS_IN_A_RUN> parts;
    for (size_t at = 0; at < run.size(); ++at) parts[at] = {run[at]->bytes.data(), run[at]->bytes.size()};
    size_t written = 0;
    std::exception_ptr failure;
    try {
        run.front()->file->writeParts(std::span(parts.data(), run.size()), written);
    } catch (...) {
        failure = std::current_exception();
    }
    // The bytes that went in are those of the first blocks; the block they
    // end in is where the file stopped, the first one that failed or came up short.
    size_t start = 0;
    for (size_t at = 0; at < run.size(); ++at) {
        Block& block = *run[at];
        size_t end = start + block.bytes.size();
        bool whole = written >= end && !(failure && at + 1 == run.size());
        if (!whole) {
            if (failure)
                block.failure = failure;
            else
                block.written = written - start;
            return at + 1;
        }
        block.written = block.bytes.size();
        start = end;
    }
    return run.size();
}

// The writer thread. The blocks it writes are ones the calling thread
// leaves alone until they are counted as written; a deque keeps them in
// place while later blocks are added.
void WriteBehind::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        awaitCaller(lock, [this] { return stopping_ || (!halted_ && runWanted()); });
        if (stopping_) return;
        writeNextRun(lock, Writeback::Start);
        wakeCaller();
    }
}

void WriteBehind::writeNextRun(std::unique_lock<std::mutex>& lock, Writeback writeback)
{
    std::array<Block*, MOST_BLOCKS_IN_A_RUN> run;
    size_t count = nextRun(run);
    writing_ = true;
    lock.unlock();
    size_t done = writeOut(std::span(run.data(), count));
    // Beside the run, rather than in the rename that puts the file in place.
    if (writeback == Writeback::Start && !run[done - 1]->failure) run.front()->file->startWriteback();
    lock.lock();
    writing_ = false;
    const Block& last = *run[done - 1];
    halted_ = last.failure || last.written != last.bytes.size();
    for (size_t at = 0; at < done; ++at) spareBuffers_.push_back(std::move(run[at]->bytes));
    written_ += done;
}

// A file of the platform: a pending output's block writes go to the queue
// (any other file's are written at once), and every other operation waits
// for them first; reads too where they may not go ahead.
class WriteBehindFile : public File {
public:
    using FileUse = WriteBehindPlatform::FileUse;
    WriteBehindFile(std::unique_ptr<File> inner, WriteBehindPlatform& owner, FileUse use)
        : File(inner->path()), inner_(std::move(inner)), owner_(owner), use_(std::move(use))
    {
    }
    ~WriteBehindFile() override
    {
        owner_.queue_.release(*inner_);
        forget();
    }
    WriteBehindFile(const WriteBehindFile&) = delete;
    WriteBehindFile& operator=(const WriteBehindFile&) = delete;

    size_t read(void* buffer, size_t size) override
    {
        return readAfterWrites([&] { return inner_->read(buffer, size); });
    }
    size_t write(const void* buffer, size_t size) override
    {
        owner_.queue_.settle();
        return inner_->write(buffer, size);
    }
    // A hint, which no queued write of this file would make worth waiting for.
    uint64_t sizeHint() const override { return inner_->sizeHint(); }
    size_t readAt(uint64_t offset, void* buffer, size_t size) override
    {
        return readAfterWrites([&] { return inner_->readAt(offset, buffer, size); });
    }
    size_t writeAt(uint64_t offset, const void* buffer, size_t size) override
    {
        owner_.queue_.settle();
        return inner_->writeAt(offset, buffer, size);
    }
    void writeThen(const void* buffer, size_t size, WriteCompletion done) override
    {
        if (use_.writesBehind) {
            owner_.queue_.submit(*inner_, buffer, size, std::move(done));
            return;
        }
        owner_.queue_.settle();
        inner_->writeThen(buffer, size, std::move(done));
    }
    void rewind() override
    {
        owner_.queue_.settle();
        inner_->rewind();
    }
    void close() override
    {
        owner_.queue_.settle();
        forget();
        inner_->close();
    }
    std::string shortWriteReason() const override { return inner_->shortWriteReason(); }

private:
    template <class Read> size_t readAfterWrites(Read read)
    {
        if (use_.readsWait) {
            owner_.queue_.settle();
            return read();
        }
        try {
            return read();
        } catch (...) {
            // The writes before it may have failed first.
            owner_.queue_.settle();
            throw;
        }
    }
    void forget()
    {
        if (!use_.pendingPath.empty()) owner_.closed(std::exchange(use_.pendingPath, std::string()));
    }

    std::unique_ptr<File> inner_;
    WriteBehindPlatform& owner_;
    FileUse use_;
};

OpenResult WriteBehindPlatform::wrapped(OpenResult result, FileUse use)
{
    if (result.file) result.file = std::make_unique<WriteBehindFile>(std::move(result.file), *this, std::move(use));
    return result;
}

bool WriteBehindPlatform::beingWrittenBehind(const std::string& path)
{
    for (const std::string& pending : pendingPaths_)
        if (inner_.sameFile(path, pending)) return true;
    return false;
}

void WriteBehindPlatform::closed(const std::string& pendingPath)
{
    for (auto it = pendingPaths_.begin(); it != pendingPaths_.end(); ++it) {
        if (*it == pendingPath) {
            pendingPaths_.erase(it);
            return;
        }
    }
}

std::vector<std::string> WriteBehindPlatform::arguments() { return inner_.arguments(); }

void WriteBehindPlatform::consoleWrite(std::string_view text)
{
    queue_.settle();
    inner_.consoleWrite(text);
}

bool WriteBehindPlatform::consoleReadLine(std::string& line)
{
    queue_.settle();
    return inner_.consoleReadLine(line);
}

void WriteBehindPlatform::consoleFlush()
{
    queue_.settle();
    inner_.consoleFlush();
}

void WriteBehindPlatform::errorWrite(std::string_view text)
{
    queue_.settle();
    inner_.errorWrite(text);
}

OpenResult WriteBehindPlatform::openRead(const std::string& path)
{
    queue_.settle();
    FileUse use;
    use.readsWait = readsWait_;
    OpenResult result = inner_.openRead(path);
    if (result.file && !use.readsWait) use.readsWait = beingWrittenBehind(path);
    return wrapped(std::move(result), use);
}

OpenResult WriteBehindPlatform::create(const std::string& path)
{
    queue_.settle();
    return wrapped(inner_.create(path), FileUse {});
}

OpenResult WriteBehindPlatform::openAppend(const std::string& path)
{
    queue_.settle();
    return wrapped(inner_.openAppend(path), FileUse {});
}

OpenResult WriteBehindPlatform::createTemporary(const std::string& tag)
{
    queue_.settle();
    // A scratch file has no name that another file could share.
    FileUse use;
    use.readsWait = readsWait_;
    return wrapped(inner_.createTemporary(tag), use);
}

bool WriteBehindPlatform::remove(const std::string& path)
{
    queue_.settle();
    return inner_.remove(path);
}

FileKind WriteBehindPlatform::fileKind(const std::string& path, bool followLinks)
{
    queue_.settle();
    return inner_.fileKind(path, followLinks);
}

PendingResult WriteBehindPlatform::createPending(const std::string& finalPath)
{
    queue_.settle();
    PendingResult result = inner_.createPending(finalPath);
    if (!result.file) return result;
    FileUse use;
    use.writesBehind = true;
    use.pendingPath = result.temporaryPath;
    pendingPaths_.push_back(result.temporaryPath);
    result.file = std::make_unique<WriteBehindFile>(std::move(result.file), *this, std::move(use));
    return result;
}

void WriteBehindPlatform::commitPending(const std::vector<PendingName>& outputs)
{
    queue_.settle();
    inner_.commitPending(outputs);
}

void WriteBehindPlatform::discardPending(const std::string& temporaryPath)
{
    // Called as an output set goes (a destructor): a failure waits for the next settle.
    queue_.settleQuietly();
    inner_.discardPending(temporaryPath);
}

std::optional<DateTime> WriteBehindPlatform::lastWriteTime(const std::string& path)
{
    queue_.settle();
    return inner_.lastWriteTime(path);
}

DateTime WriteBehindPlatform::now()
{
    queue_.settle();
    return inner_.now();
}

std::optional<std::string> WriteBehindPlatform::findFileIgnoringCase(const std::string& path)
{
    queue_.settle();
    return inner_.findFileIgnoringCase(path);
}

bool WriteBehindPlatform::sameFile(const std::string& a, const std::string& b)
{
    queue_.settle();
    return inner_.sameFile(a, b);
}

}  // namespace xasm
