// SPDX-License-Identifier: MIT
// Outputs written behind: the block writes of a run go to one writer thread,
// in one queue, so that the assembly goes on while the kernel copies them.
//
// Only the time may change. The writes reach the files in the order they
// were made; the writer stops at a block that did not go in whole (a short
// write or a failure) until the caller's completion for it has run; and
// every completion runs on the calling thread, in order, before any other
// operation of the platform or of its files (console, error stream, open,
// read, close, rename...). A completion that throws, or a write that threw,
// ends the queue as the synchronous program ends the run there: no later
// block is attempted. So the console, the files and the run-time error
// report are those of the synchronous program for every sequence of write
// results.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace xasm {

class WriteBehind {
public:
    // Without `threaded`, or when no thread can be started, the calling
    // thread writes the queued blocks itself, a run at a time, when the
    // queue is full or settled.
    explicit WriteBehind(bool threaded = true);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Queues a copy of the block for `file.write`; `done` runs later (see
    // settle). Waits while the most blocks are in flight.
    void submit(File& file, const void* data, size_t size, WriteCompletion done);
    // Waits for every queued block and runs the completions in order; the
    // first failure (a completion's or a write's) throws here.
    void settle();
    // Settles where nothing may throw: a failure is kept for the next settle.
    void settleQuietly() noexcept;
    // Before `file` is destroyed: its queued blocks are settled. A failure
    // is kept for the next settle, as a destructor may not throw.
    void release(const File& file) noexcept;

    static constexpr size_t MAX_BLOCKS_IN_FLIGHT = 32;
    // The writer hands the blocks of one file that follow each other in the
    // queue to the file at once (File::writeParts), this many at most.
    static constexpr size_t MOST_BLOCKS_IN_A_RUN = 16;

private:
    struct Block {
        File* file = nullptr;
        std::vector<char> bytes;
        size_t written = 0;
        std::exception_ptr failure;
        WriteCompletion done;
    };
    enum class Writer { NotStarted, Running, Unavailable };

    bool writerRunning();
    void work();
    // Each side waits for the other a little before it sleeps: a block
    // takes the writer microseconds, and the next one comes about as soon,
    // so that most waits end without a system call on either side.
    template <class Ready>
    void awaitOtherSide(std::unique_lock<std::mutex>& lock, const std::atomic<uint64_t>& otherChanges,
                        std::chrono::microseconds spin, bool& asleep, std::condition_variable& woken, Ready ready);
    template <class Ready> void awaitWriter(std::unique_lock<std::mutex>& lock, Ready ready);
    template <class Ready> void awaitCaller(std::unique_lock<std::mutex>& lock, Ready ready);
    // After a change the other side waits for (under the lock). A block
    // queued wakes a sleeping writer only with a batch of them waiting.
    enum class Wake { Now, InABatch };
    void wakeWriter(Wake wake);
    void wakeCaller();
    // Whether the writer has enough to write, or the run waits for it.
    bool runWanted() const;
    // The run of blocks the writer takes next: those of the first unwritten
    // block's file that follow it (under the lock).
    size_t nextRun(std::array<Block*, MOST_BLOCKS_IN_A_RUN>& run);
    // Writes the next run, on the writer thread or, without one, on the
    // calling thread when the queue is full or settled (under the lock,
    // which it leaves while it writes).
    // The writer thread starts the disk's work on what it wrote; the run's
    // own thread leaves that to the rename, as it would wait for it either way.
    enum class Writeback { Start, LeaveToRename };
    void writeNextRun(std::unique_lock<std::mutex>& lock, Writeback writeback);
    // Writes the run and returns how many of its blocks are done: all, or
    // up to the one that did not go in whole.
    static size_t writeOut(std::span<Block* const> run);
    // Runs the completions of the blocks written so far; with `all`, until
    // none is queued, else until there is room for one more.
    void runCompletions(bool all);
    void runCompletion(Block& block);
    void abandon();

    // Shared with the writer thread, under `mutex_`.
    std::mutex mutex_;
    std::condition_variable blockQueued_;
    std::condition_variable blockWritten_;
    std::deque<Block> blocks_;  // in order; the first `written_` are written
    size_t written_ = 0;
    bool halted_ = false;  // the last block written did not go in whole, or the queue ended
    bool writing_ = false;  // the writer is on a block
    bool stopping_ = false;
    bool writerAsleep_ = false;
    bool callerWaiting_ = false;  // for a block written: the writer takes a short run
    bool callerAsleep_ = false;
    std::vector<std::vector<char>> spareBuffers_;
    // Changed under the lock and read without it while a side spins: only a
    // hint that it is worth taking the lock to look again.
    std::atomic<uint64_t> callerChanges_ {0};
    std::atomic<uint64_t> writerChanges_ {0};

    // The calling thread's alone.
    Writer writer_;
    std::thread thread_;
    size_t outstanding_ = 0;  // blocks queued whose completion has not run
    bool completing_ = false;  // completions run: a settle they cause does nothing
    bool ended_ = false;       // a failure ended the queue: later blocks are written at once
    std::exception_ptr deferred_;
};

// Whether a processor is free to write behind: with a single one, the writer
// thread would only take turns with the run.
bool writingBehindPays();

// A platform whose pending outputs' block writes (File::writeThen) are
// written behind. Every other call, and every other operation of its files,
// settles the queue first, except reads: a read takes nothing from the disk
// that a write could change (a file being written behind is read only after
// settling), so it goes ahead, and one that fails settles before its failure
// is reported. With Reads::Wait they settle too, so that every operation
// comes in the synchronous program's order (fault injection that counts all
// operations needs that).
class WriteBehindPlatform : public Platform {
public:
    enum class Reads { GoAhead, Wait };
    explicit WriteBehindPlatform(Platform& inner, bool threaded = true, Reads reads = Reads::GoAhead)
        : inner_(inner), queue_(threaded), readsWait_(reads == Reads::Wait)
    {
    }

    std::vector<std::string> arguments() override;
    void consoleWrite(std::string_view text) override;
    bool consoleReadLine(std::string& line) override;
    void consoleFlush() override;
    void errorWrite(std::string_view text) override;
    OpenResult openRead(const std::string& path) override;
    OpenResult create(const std::string& path) override;
    OpenResult openAppend(const std::string& path) override;
    OpenResult createTemporary(const std::string& tag) override;
    bool remove(const std::string& path) override;
    FileKind fileKind(const std::string& path, bool followLinks) override;
    PendingResult createPending(const std::string& finalPath) override;
    void commitPending(const std::vector<PendingName>& outputs) override;
    void discardPending(const std::string& temporaryPath) override;
    std::optional<DateTime> lastWriteTime(const std::string& path) override;
    DateTime now() override;
    std::optional<std::string> findFileIgnoringCase(const std::string& path) override;
    bool sameFile(const std::string& a, const std::string& b) override;
    void settleWrites() override { queue_.settle(); }

private:
    friend class WriteBehindFile;
    // What a file of the platform does.
    struct FileUse {
        bool writesBehind = false;
        bool readsWait = true;
        std::string pendingPath;  // the name a pending output is written under
    };
    OpenResult wrapped(OpenResult result, FileUse use);
    // Whether `path` names a pending output that is being written behind.
    bool beingWrittenBehind(const std::string& path);
    void closed(const std::string& pendingPath);

    Platform& inner_;
    WriteBehind queue_;
    bool readsWait_;
    std::vector<std::string> pendingPaths_;  // of the pending outputs still open
};

}  // namespace xasm
