// SPDX-License-Identifier: MIT
// Outputs written behind, on a writer thread: the queue keeps the order of
// the writes and of their completions, waits at a block that did not go in
// whole until its completion has run, and stops at a failure; a whole run
// with its outputs written behind gives the console, the error stream, the
// files and the exit status of a run that writes them at once, for short and
// failing writes at every point.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/run.h"
#include "platform/write_behind.h"
#include "support/memory_run.h"

namespace xasm {
namespace {

using testing::MemoryRun;
using testing::Writes;

// What one write of the scripted file does.
enum class Outcome { Whole, Short, Fails };

// A file whose writes follow a script (whole by default) and which logs
// them, with the completions' reports, in one event list.
class ScriptedFile : public File {
public:
    explicit ScriptedFile(std::vector<Outcome> script) : File("S.OUT"), script_(std::move(script)) {}

    size_t read(void*, size_t) override { return 0; }
    size_t write(const void*, size_t size) override
    {
        size_t n = writes_++;
        Outcome outcome = n < script_.size() ? script_[n] : Outcome::Whole;
        log("w" + std::to_string(n + 1));
        if (outcome == Outcome::Fails) throw IoError(RTE_DISK_WRITE, "write", path(), "Input/output error");
        return outcome == Outcome::Short ? size / 2 : size;
    }
    size_t readAt(uint64_t, void*, size_t) override { return 0; }
    size_t writeAt(uint64_t, const void*, size_t size) override { return size; }
    void rewind() override {}
    void close() override {}
    void startWriteback() override { ++writebacks_; }
    int writebacks() const { return writebacks_.load(); }

    void log(const std::string& event)
    {
        std::lock_guard lock(mutex_);
        events_ += (events_.empty() ? "" : " ") + event;
    }
    std::string events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::vector<Outcome> script_;
    size_t writes_ = 0;
    std::atomic<int> writebacks_ {0};
    std::mutex mutex_;
    std::string events_;
};

// Writes `blocks` blocks of 100 bytes through the queue: a short one is
// reported as the listing reports it, and the run goes on; a block whose
// completion is `fatal` throws as the object file's does.
void writeBlocks(WriteBehind& queue, ScriptedFile& file, int blocks, int fatal = 0)
{
    std::string block(100, 'x');
    for (int i = 1; i <= blocks; ++i) {
        queue.submit(file, block.data(), block.size(), [&file, i, fatal](size_t written, const File&) {
            if (written == 100) return;
            file.log("short" + std::to_string(i));
            if (i == fatal) throw IoError(RTE_DISK_WRITE, "write", file.path(), "No space left on device");
        });
    }
    queue.settle();
}

class WriteBehindQueue : public ::testing::TestWithParam<bool> {};

TEST_P(WriteBehindQueue, AShortBlockIsReportedBeforeTheNextIsWritten)
{
    ScriptedFile file({Outcome::Whole, Outcome::Whole, Outcome::Short, Outcome::Whole, Outcome::Short});
    WriteBehind queue(GetParam());
    writeBlocks(queue, file, 40);
    std::string expected = "w1 w2 w3 short3 w4 w5 short5";
    for (int i = 6; i <= 40; ++i) expected += " w" + std::to_string(i);
    EXPECT_EQ(file.events(), expected);
}

TEST_P(WriteBehindQueue, AFailingWriteEndsTheQueueWithItsError)
{
    ScriptedFile file({Outcome::Whole, Outcome::Short, Outcome::Fails});
    WriteBehind queue(GetParam());
    try {
        writeBlocks(queue, file, 40);
        FAIL() << "no error";
    } catch (const IoError& error) {
        EXPECT_EQ(error.path(), "S.OUT");
        EXPECT_EQ(error.reason(), "Input/output error");
    }
    EXPECT_EQ(file.events(), "w1 w2 short2 w3");
    // Nothing is held behind any more: a later block is written at once.
    bool done = false;
    queue.submit(file, "z", 1, [&done](size_t, const File&) { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(file.events(), "w1 w2 short2 w3 w4");
}

TEST_P(WriteBehindQueue, ACompletionThatThrowsEndsTheQueue)
{
    ScriptedFile file({Outcome::Whole, Outcome::Whole, Outcome::Short, Outcome::Short});
    WriteBehind queue(GetParam());
    EXPECT_THROW(writeBlocks(queue, file, 40, 4), IoError);
    EXPECT_EQ(file.events(), "w1 w2 w3 short3 w4 short4");
    EXPECT_NO_THROW(queue.settle());
}

// On a thread: without one the failing write throws at once.
TEST(WriteBehindQueueOnAThread, AFileReleasedWithBlocksQueuedHasThemWrittenAndKeepsTheirFailure)
{
    ScriptedFile file({Outcome::Whole, Outcome::Fails});
    WriteBehind queue(true);
    std::string block(100, 'x');
    for (int i = 0; i < 5; ++i) queue.submit(file, block.data(), block.size(), [](size_t, const File&) {});
    queue.release(file);
    EXPECT_EQ(file.events(), "w1 w2");
    EXPECT_THROW(queue.settle(), IoError);
}

// A file that takes a run of blocks in one gathered write, as a file of the
// system does, and that is full after `room` bytes: a write there comes up
// short, or with `fails` throws. Each gathered write is logged with the
// number of the block it begins with: the one after the block the last
// write ended in.
class GatheringFile : public ScriptedFile {
public:
    GatheringFile(size_t room, bool fails) : ScriptedFile({}), room_(room), fails_(fails) {}

    void writeParts(std::span<const WritePart> parts, size_t& written) override
    {
        log("g" + std::to_string(blocksTaken_ + 1));
        written = 0;
        for (const WritePart& part : parts) {
            size_t took = std::min(part.size, room_ - size_);
            size_ += took;
            written += took;
            ++blocksTaken_;
            if (took == part.size) continue;
            if (fails_) throw IoError(RTE_DISK_WRITE, "write", path(), "Input/output error");
            return;
        }
    }

private:
    size_t room_;
    bool fails_;
    size_t size_ = 0;
    size_t blocksTaken_ = 0;
};

// Checks that `events` begins with gathered writes from block 1 on, each
// beginning past the last, none past block `last`, and returns the rest.
std::string afterGatheredWritesUpTo(const std::string& events, int last)
{
    std::istringstream words(events);
    std::string rest;
    int next = 1;
    for (std::string word; words >> word;) {
        if (!rest.empty() || word[0] != 'g') {
            rest += (rest.empty() ? "" : " ") + word;
            continue;
        }
        int first = std::stoi(word.substr(1));
        if (next == 1)
            EXPECT_EQ(first, 1) << events;
        else
            EXPECT_GE(first, next) << events;
        EXPECT_LE(first, last) << events;
        next = first + 1;
    }
    return rest;
}

TEST_P(WriteBehindQueue, AGatheredWriteCutShortReportsTheBlockItStoppedInBeforeTheNextIsWritten)
{
    // Ten blocks and half of the eleventh fit; the rest come up empty, each
    // tried once, after the report of the one before.
    GatheringFile file(1050, false);
    WriteBehind queue(GetParam());
    writeBlocks(queue, file, 40);
    std::string expected = "short11";
    for (int i = 12; i <= 40; ++i) expected += " g" + std::to_string(i) + " short" + std::to_string(i);
    EXPECT_EQ(afterGatheredWritesUpTo(file.events(), 11), expected);
}

TEST_P(WriteBehindQueue, AGatheredWriteThatFailsEndsTheQueueAtTheBlockItFailedIn)
{
    GatheringFile file(1050, true);
    WriteBehind queue(GetParam());
    EXPECT_THROW(writeBlocks(queue, file, 40), IoError);
    EXPECT_EQ(afterGatheredWritesUpTo(file.events(), 11), "");
}

// The writer starts the disk's work on what each run of blocks left, but
// not after a write that failed, which ends the queue.
TEST(WriteBehindQueueOnAThread, TheWriterStartsTheWritebackAfterTheBlocksItWrote)
{
    ScriptedFile file({});
    WriteBehind queue(true);
    writeBlocks(queue, file, 40);
    EXPECT_GE(file.writebacks(), 1);
}

TEST(WriteBehindQueueOnAThread, NoWritebackIsStartedAfterAFailedWrite)
{
    ScriptedFile file({Outcome::Fails});
    WriteBehind queue(true);
    EXPECT_THROW(writeBlocks(queue, file, 5), IoError);
    EXPECT_EQ(file.writebacks(), 0);
}

// Without a thread the run's own thread would do that work: it is left to the rename.
TEST(WriteBehindQueueWithoutAThread, NoWritebackIsStartedAhead)
{
    ScriptedFile file({});
    WriteBehind queue(false);
    writeBlocks(queue, file, 40);
    EXPECT_EQ(file.writebacks(), 0);
}

INSTANTIATE_TEST_SUITE_P(ThreadOrNot, WriteBehindQueue, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OnAThread" : "WithoutAThread";
                         });

// A source whose listing takes ten 8192-byte blocks, the symbol pages four
// of them with nothing else between, whose object file takes three writes
// and its symbol file two; a few diagnostics of pass 2 on the console
// between the blocks.
std::string busySource()
{
    std::string source;
    for (int i = 1; i <= 1600; ++i) {
        source += "L" + std::to_string(i) + ":";
        source += i % 397 == 0 ? "\t.DB NOWHERE\r\n" : "\t.DB 1,2,3,4,5,6,7,8,9\r\n";
    }
    return source;
}

const std::vector<std::string> OUTPUTS = {"T.LST", "T.OBJ", "T.sym"};

// Everything a run shows: its status, console, error stream, the files it
// left and what it threw away.
std::string observed(const MemoryRun& run)
{
    std::string seen = "status " + std::to_string(run.status) + "\n--console\n" + run.console() + "--errors\n" +
                       run.errors() + "--open scratch files " + std::to_string(run.platform.temporariesOpen()) + "\n";
    for (const std::string& name : run.platform.fileNames()) seen += "--file " + name + "\n" + run.file(name);
    for (const std::string& name : OUTPUTS) seen += "--discarded " + name + "\n" + run.discarded(name);
    return seen;
}

// Every operation of a platform and of its files, in the order they reach
// it: a write shows what it was given and what it took, so that the place
// of each console line among the writes is part of what a run shows. Slow
// writes keep the writer thread behind the run, where an operation that
// did not wait for it would be seen out of its place.
class Journal {
public:
    explicit Journal(bool slowWrites) : slowWrites_(slowWrites) {}
    void delayWrite() const
    {
        if (slowWrites_) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    void note(const std::string& event)
    {
        std::lock_guard lock(mutex_);
        text_ += event + "\n";
    }
    std::string text()
    {
        std::lock_guard lock(mutex_);
        return text_;
    }

private:
    bool slowWrites_;
    std::mutex mutex_;
    std::string text_;
};

class JournalFile : public File {
public:
    JournalFile(std::unique_ptr<File> inner, Journal& journal)
        : File(inner->path()), inner_(std::move(inner)), journal_(journal)
    {
    }
    size_t read(void* buffer, size_t size) override { return noted("read", inner_->read(buffer, size)); }
    size_t write(const void* buffer, size_t size) override
    {
        journal_.note("write " + path() + " " + std::to_string(size));
        journal_.delayWrite();
        return noted("wrote", inner_->write(buffer, size));
    }
    size_t readAt(uint64_t offset, void* buffer, size_t size) override
    {
        return noted("read", inner_->readAt(offset, buffer, size));
    }
    size_t writeAt(uint64_t offset, const void* buffer, size_t size) override
    {
        return noted("wrote", inner_->writeAt(offset, buffer, size));
    }
    void rewind() override
    {
        journal_.note("rewind " + path());
        inner_->rewind();
    }
    void close() override
    {
        journal_.note("close " + path());
        inner_->close();
    }
    std::string shortWriteReason() const override { return inner_->shortWriteReason(); }

private:
    size_t noted(const char* what, size_t count)
    {
        journal_.note(std::string(what) + " " + path() + " " + std::to_string(count));
        return count;
    }

    std::unique_ptr<File> inner_;
    Journal& journal_;
};

class JournalPlatform : public Platform {
public:
    JournalPlatform(Platform& inner, Journal& journal) : inner_(inner), journal_(journal) {}

    std::vector<std::string> arguments() override { return inner_.arguments(); }
    void consoleWrite(std::string_view text) override
    {
        journal_.note("console " + std::string(text));
        inner_.consoleWrite(text);
    }
    bool consoleReadLine(std::string& line) override { return inner_.consoleReadLine(line); }
    void consoleFlush() override
    {
        journal_.note("console flush");
        inner_.consoleFlush();
    }
    void errorWrite(std::string_view text) override
    {
        journal_.note("error " + std::string(text));
        inner_.errorWrite(text);
    }
    OpenResult openRead(const std::string& path) override { return opened("open", path, inner_.openRead(path)); }
    OpenResult create(const std::string& path) override { return opened("create", path, inner_.create(path)); }
    OpenResult openAppend(const std::string& path) override
    {
        return opened("append", path, inner_.openAppend(path));
    }
    OpenResult createTemporary(const std::string& tag) override
    {
        return opened("scratch", tag, inner_.createTemporary(tag));
    }
    bool remove(const std::string& path) override
    {
        journal_.note("remove " + path);
        return inner_.remove(path);
    }
    FileKind fileKind(const std::string& path, bool followLinks) override { return inner_.fileKind(path, followLinks); }
    PendingResult createPending(const std::string& finalPath) override
    {
        journal_.note("pending " + finalPath);
        PendingResult result = inner_.createPending(finalPath);
        if (result.file) result.file = std::make_unique<JournalFile>(std::move(result.file), journal_);
        return result;
    }
    void commitPending(const std::vector<PendingName>& outputs) override
    {
        journal_.note("commit");
        inner_.commitPending(outputs);
    }
    void discardPending(const std::string& temporaryPath) override
    {
        journal_.note("discard " + temporaryPath);
        inner_.discardPending(temporaryPath);
    }
    std::optional<DateTime> lastWriteTime(const std::string& path) override { return inner_.lastWriteTime(path); }
    DateTime now() override { return inner_.now(); }
    std::optional<std::string> findFileIgnoringCase(const std::string& path) override
    {
        return inner_.findFileIgnoringCase(path);
    }
    bool sameFile(const std::string& a, const std::string& b) override { return inner_.sameFile(a, b); }

private:
    OpenResult opened(const char* what, const std::string& path, OpenResult result)
    {
        journal_.note(std::string(what) + " " + path + (result.file ? "" : " refused"));
        if (result.file) result.file = std::make_unique<JournalFile>(std::move(result.file), journal_);
        return result;
    }

    Platform& inner_;
    Journal& journal_;
};

using Fault = std::function<void(MemoryPlatform&)>;

// How a compared run writes: at once, or behind with its reads going ahead
// of the writes, or waiting for them, or through a queue without a thread.
enum class Mode { AtOnce, Behind, BehindReadsWait, BehindWithoutThread };

std::string runWith(Mode mode, const Fault& fault)
{
    MemoryRun run;
    for (const std::string& name : OUTPUTS) run.platform.setFile(name, "from the run before\r\n");
    run.platform.setFile("T.ASM", busySource());
    run.platform.setArguments({"T", "+D"});
    fault(run.platform);
    Journal journal(mode == Mode::Behind || mode == Mode::BehindReadsWait);
    JournalPlatform journaled(run.platform, journal);
    if (mode == Mode::AtOnce) {
        run.status = runDriver(journaled, testing::asm685());
    } else {
        using Reads = WriteBehindPlatform::Reads;
        WriteBehindPlatform behind(journaled, mode != Mode::BehindWithoutThread,
                                   mode == Mode::Behind ? Reads::GoAhead : Reads::Wait);
        run.status = runDriver(behind, testing::asm685());
    }
    return observed(run) + "--operations\n" + journal.text();
}

// The run without the reads among its operations: where they come among
// the writes is all that reads going ahead may change.
std::string withoutReads(const std::string& seen)
{
    std::string kept;
    size_t start = 0;
    while (start < seen.size()) {
        size_t end = seen.find('\n', start);
        end = end == std::string::npos ? seen.size() : end + 1;
        if (seen.compare(start, 5, "read ") != 0) kept.append(seen, start, end - start);
        start = end;
    }
    return kept;
}

// Operations counted over the whole run (failOperation) are the same ones
// only when the reads wait for the writes.
enum class Counting { NotCounted, OperationsCounted };

void expectSameRuns(const std::string& name, const Fault& fault, Counting counting = Counting::NotCounted)
{
    SCOPED_TRACE(name);
    std::string atOnce = runWith(Mode::AtOnce, fault);
    EXPECT_EQ(runWith(Mode::BehindReadsWait, fault), atOnce);
    EXPECT_EQ(runWith(Mode::BehindWithoutThread, fault), atOnce);
    if (counting == Counting::NotCounted) {
        EXPECT_EQ(withoutReads(runWith(Mode::Behind, fault)), withoutReads(atOnce));
    }
}

TEST(WriteBehindRun, TheSourceMakesTheOutputsItIsMeantFor)
{
    MemoryRun run;
    run.writes = Writes::Behind;
    testing::assembleInMemory(run, testing::asm685(), busySource(), {"T", "+D"});
    EXPECT_EQ(run.status, 0);
    EXPECT_GT(run.file("T.LST").size(), 7 * 8192u);
    EXPECT_GT(run.file("T.OBJ").size(), 2 * 16384u);
    EXPECT_NE(run.file("T.sym").find("L1600"), std::string::npos);
    EXPECT_NE(run.console().find("undefined symbol on second pass on line:001588"), std::string::npos);
}

TEST(WriteBehindRun, ShortWritesAtEveryPointGiveTheRunOfWritesAtOnce)
{
    for (size_t limit = 0; limit <= 9 * 8192; limit += 4096) {
        for (const std::string& name : OUTPUTS)
            expectSameRuns(name + " holds " + std::to_string(limit),
                           [&](MemoryPlatform& p) { p.limitWrites(name, limit); });
        // A listing that fills and an object file that fills later.
        expectSameRuns("both hold " + std::to_string(limit), [&](MemoryPlatform& p) {
            p.limitWrites("T.LST", limit);
            p.limitWrites("T.OBJ", 2 * limit + 100);
        });
    }
    expectSameRuns("no fault", [](MemoryPlatform&) {});
    expectSameRuns("the console", [](MemoryPlatform& p) { p.failConsole(); });
    expectSameRuns("a full listing and the console", [](MemoryPlatform& p) {
        p.limitWrites("T.LST", 3 * 8192);
        p.failConsole();
    });
}

TEST(WriteBehindRun, FailingWritesAndOperationsAtEveryPointGiveTheRunOfWritesAtOnce)
{
    for (const std::string& name : OUTPUTS) {
        expectSameRuns(name + " fails", [&](MemoryPlatform& p) { p.failWrites(name); });
        expectSameRuns("short listing, then " + name + " fails", [&](MemoryPlatform& p) {
            p.limitWrites("T.LST", 8192 + 10);
            p.failWrites(name);
        });
        expectSameRuns(name + " cannot be closed", [&](MemoryPlatform& p) { p.failClose(name); });
    }
    for (size_t n = 1;; ++n) {
        expectSameRuns(
            "operation " + std::to_string(n) + " fails", [n](MemoryPlatform& p) { p.failOperation(n); },
            Counting::OperationsCounted);
        expectSameRuns(
            "operation " + std::to_string(n) + " fails after a full listing",
            [n](MemoryPlatform& p) {
                p.limitWrites("T.LST", 2 * 8192);
                p.failOperation(n);
            },
            Counting::OperationsCounted);
        if (runWith(Mode::AtOnce, [n](MemoryPlatform& p) { p.failOperation(n); }).rfind("status 0\n", 0) == 0)
            break;  // past the last operation of the run
        ASSERT_LT(n, 1000u);
    }
}

// Reads that fail in pass 2, of the source or of the scratch stream, at
// every block: the writes behind them settle first.
TEST(WriteBehindRun, FailingReadsAtEveryPointGiveTheRunOfWritesAtOnce)
{
    size_t source = busySource().size();
    for (size_t after = source; after <= 2 * source; after += 4096) {
        expectSameRuns("the source fails after " + std::to_string(after),
                       [after](MemoryPlatform& p) { p.failReads("T.ASM", after); });
        expectSameRuns("the source fails after " + std::to_string(after) + " and a full listing",
                       [after](MemoryPlatform& p) {
                           p.limitWrites("T.LST", 8192 + 1);
                           p.failReads("T.ASM", after);
                       });
    }
    for (size_t after = 0; after <= 5 * 8192; after += 8192)
        expectSameRuns("the record stream fails after " + std::to_string(after),
                       [after](MemoryPlatform& p) { p.failReads("record stream", after); });
}

}  // namespace
}  // namespace xasm
