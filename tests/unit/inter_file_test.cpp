// SPDX-License-Identifier: MIT
// The record stream from pass 1 to pass 2: its 8192-byte buffer, the
// scratch file it spills to, a full disk and the dispatch of unknown types.
#include <gtest/gtest.h>

#include "core/record_stream.h"
#include "statements/asm_state.h"
#include "statements/pass2_records.h"
#include "support/memory_run.h"

namespace xasm {
namespace {

constexpr const char* TAG = "record stream";

// A byte pattern that never holds RT_END, so that a stream cut short shows.
uint8_t patternByte(size_t i) { return static_cast<uint8_t>(i % 251 == RT_END ? 0 : i % 251); }

struct Stream {
    MemoryPlatform platform;
    InterFile stream;

    Stream() { stream.reset(&platform); }

    bool writeAndFinish(size_t count)
    {
        bool complete = true;
        for (size_t i = 0; i < count; ++i) complete = stream.put(patternByte(i)) && complete;
        return stream.finish() && complete;
    }

    // Reads `count` bytes back; the index of the first wrong byte, or count.
    size_t readBack(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            if (stream.get() != patternByte(i)) return i;
        return count;
    }
};

TEST(InterFile, AStreamThatFitsTheBufferStaysInMemory)
{
    Stream s;
    EXPECT_TRUE(s.writeAndFinish(8191));
    EXPECT_FALSE(s.stream.createdOnDisk());
    EXPECT_EQ(s.platform.temporariesCreated(), 0);
    EXPECT_EQ(s.readBack(8191), 8191u);
    EXPECT_EQ(s.stream.get(), RT_END);
}

TEST(InterFile, ALongerStreamSpillsToAScratchFileAndReadsBackByteForByte)
{
    Stream s;
    const size_t count = 3 * 8192 + 100;
    EXPECT_TRUE(s.writeAndFinish(count));
    EXPECT_TRUE(s.stream.createdOnDisk());
    EXPECT_EQ(s.platform.temporariesCreated(), 1);
    EXPECT_EQ(s.readBack(count), count);
    EXPECT_EQ(s.stream.get(), RT_END);
    s.stream.release();
    EXPECT_EQ(s.platform.temporariesOpen(), 0);
    // No file of the run's directory is involved.
    EXPECT_TRUE(s.platform.fileNames().empty());
}

TEST(InterFile, ExactlyOneFullBufferPutsTheEndRecordIntoANewBlock)
{
    Stream s;
    // Room for the first block only: the end record's block must be a
    // second write, which then comes up short.
    s.platform.limitWrites(TAG, 8192);
    EXPECT_FALSE(s.writeAndFinish(8192));
    EXPECT_TRUE(s.stream.createdOnDisk());
    EXPECT_EQ(s.readBack(8192), 8192u);
    EXPECT_EQ(s.stream.get(), RT_END);
}

TEST(InterFile, OneByteLessThanABufferNeedsNoSecondBlock)
{
    Stream s;
    s.platform.limitWrites(TAG, 0);
    EXPECT_TRUE(s.writeAndFinish(8191));
    EXPECT_EQ(s.platform.temporariesCreated(), 0);
}

TEST(InterFile, AShortBlockWriteEndsTheStreamWhereTheDataEnds)
{
    Stream s;
    s.platform.limitWrites(TAG, 8192 + 100);
    EXPECT_FALSE(s.writeAndFinish(3 * 8192));
    EXPECT_EQ(s.readBack(8192 + 100), 8192u + 100u);
    EXPECT_EQ(s.stream.get(), RT_END);
}

// A full disk under a whole run: each short write is diagnostic 1 on the
// line being assembled, and the run goes on to its summary; then it ends
// with the run-time error of the full disk, and its outputs, incomplete,
// are not put in place.
TEST(InterFile, AShortWriteGivesDiskFullAndTheRunGoesOn)
{
    // An empty line (1 record byte), then lines of 3 bytes each: the
    // 8193rd byte is the data byte of line 2732.
    std::string source = "\r\n";
    for (int i = 0; i < 2800; ++i) source += "\t.DB 0\r\n";
    testing::MemoryRun run;
    run.platform.limitWrites(TAG, 0);
    testing::assembleInMemory(run, testing::asm685(), source);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.errors(), "asm685: run-time error 101: write record stream: No space left on device\n");
    const std::string console = run.console();
    const std::string banner = console.substr(0, console.find("start assembly"));
    // The records written after the short block are lost with it: pass 2
    // finds the stream ended, lists no line and counts the one diagnostic
    // of the final flush.
    EXPECT_EQ(console.substr(banner.size()),
              "start assembly\n"
              " ***** disk full in line   2732,column=  0\n"
              " ***** disk full at the end of the source\n"
              "second pass\n"
              "000000 lines assembled\n"
              "     1 Errors detected\n");
    EXPECT_FALSE(run.platform.hasFile("T.LST"));
    EXPECT_FALSE(run.platform.hasFile("T.OBJ"));
    EXPECT_EQ(run.discarded("T.LST"), "\r\n\f");
    EXPECT_EQ(run.discarded("T.OBJ"), "S9030000FC\r\n");
}

// Lines of 3 record bytes: the buffer fills with the data byte of line
// 2731, so the block is written when its line-end record comes, after the
// line's diagnostics were echoed. The full disk is then reported with the
// next line instead of being lost.
TEST(InterFile, AFullDiskMetByALineEndRecordIsReportedWithTheNextLine)
{
    std::string source;
    for (int i = 0; i < 2800; ++i) source += "\t.DB 0\r\n";
    testing::MemoryRun run;
    run.platform.limitWrites(TAG, 0);
    testing::assembleInMemory(run, testing::asm685(), source);
    EXPECT_EQ(run.status, 101);
    EXPECT_NE(run.console().find("start assembly\n ***** disk full in line   2732,column=  0\n"),
              std::string::npos)
        << run.console();
}

TEST(InterFile, ARunWithALongStreamListsEveryLine)
{
    std::string source;
    for (int i = 0; i < 3000; ++i) source += "\t.DB 0\r\n";
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), source);
    EXPECT_EQ(run.platform.temporariesCreated(), 1);
    EXPECT_EQ(run.platform.temporariesOpen(), 0);
    EXPECT_NE(run.console().find("003000 lines assembled\n     0 Errors detected\n"), std::string::npos);
    const std::string listing = run.file("T.LST");
    EXPECT_NE(listing.find("003000 0BB7 00" + std::string(15, ' ') + "\t.DB 0\r\n"), std::string::npos);
}

// Pass 2 dispatch of type bytes that no handler takes.
class Dispatch : public ::testing::Test {
protected:
    Dispatch() : state(platform, testing::asm685(), options, names) { state.records.bytes.reset(&platform); }

    void feed(std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes) state.records.bytes.put(b);
        state.records.bytes.finish();
    }

    MemoryPlatform platform;
    AsmOptions options;
    FileNames names;
    AsmState state;
};

TEST_F(Dispatch, ATypeWithoutHandlerReportsLossOfSyncAndConsumesNothingMore)
{
    feed({14, 128, 255, RT_NOP, RT_END});
    EXPECT_TRUE(dispatchRecord(state));
    EXPECT_TRUE(dispatchRecord(state));
    EXPECT_TRUE(dispatchRecord(state));
    EXPECT_TRUE(dispatchRecord(state));
    EXPECT_FALSE(dispatchRecord(state));
    EXPECT_EQ(platform.consoleOutput(), "loss of sync between first and second passes\n"
                                        "loss of sync between first and second passes\n"
                                        "loss of sync between first and second passes\n");
}

TEST_F(Dispatch, AMachineTypeTheTargetDoesNotUseIsIgnoredSilently)
{
    // 28, 29 and 35 are no records of the 6805 back-end.
    feed({28, 29, 35, RT_END});
    EXPECT_TRUE(dispatchRecord(state));
    EXPECT_TRUE(dispatchRecord(state));
    EXPECT_TRUE(dispatchRecord(state));
    EXPECT_FALSE(dispatchRecord(state));
    EXPECT_EQ(platform.consoleOutput(), "");
}

TEST_F(Dispatch, ADiagnosticRecordIsKeptForTheLineAsAlreadyShown)
{
    feed({RT_DIAGNOSTIC, DIAG_UNDEFINED_OPCODE, 7, RT_END});
    EXPECT_TRUE(dispatchRecord(state));
    ASSERT_EQ(state.lineErrors.count, 1);
    EXPECT_EQ(state.lineErrors.entries[0].code, DIAG_UNDEFINED_OPCODE + DIAGNOSTIC_ECHOED);
    EXPECT_EQ(state.lineErrors.entries[0].column, 7);
    EXPECT_FALSE(dispatchRecord(state));
}

}  // namespace
}  // namespace xasm
