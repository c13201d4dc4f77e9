// SPDX-License-Identifier: MIT
// Faults injected through the in-memory platform: full disks, files that
// cannot be created, device errors on reads, writes and closes. A full
// scratch stream or listing is reported and the run goes on to its summary,
// then ends with the run-time error of the full disk; a listing that cannot
// be created is a diagnostic; every other failing file operation ends the
// run at once with its run-time error report. No scratch file stays open
// and no output of a failed run is put in place, whichever way it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "support/memory_run.h"

namespace xasm {
namespace {

using testing::MemoryRun;

std::string repeat(const std::string& line, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

// The console from "start assembly" on: the banner is the same in every run.
std::string afterBanner(const MemoryRun& run)
{
    std::string console = run.console();
    size_t at = console.find("start assembly\n");
    return at == std::string::npos ? console : console.substr(at);
}

// 15 record bytes a line: seven literal bytes (type and value) and the line end.
const std::string SEVEN_BYTES = "\t.DB 1,2,3,4,5,6,7\r\n";
// Eight forward references a line: 16 stored expression elements, 9 record bytes.
const std::string EIGHT_FORWARD = "\t.DB F,F,F,F,F,F,F,F\r\n";

TEST(FaultInjection, FullRecordStreamIsReportedAndTheRunGoesOn)
{
    // The first block (8192 bytes, lines 1-546 and two bytes of line 547)
    // fits; the second block is due inside line 1093 (byte 16384 is the type
    // byte of its third item) and the final block after the last line.
    MemoryRun run;
    run.platform.limitWrites("record stream", 8192);
    testing::assembleInMemory(run, testing::asm685(), repeat(SEVEN_BYTES, 1200));
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.errors(), "asm685: run-time error 101: write record stream: No space left on device\n");
    EXPECT_EQ(afterBanner(run),
              "start assembly\n"
              " ***** disk full in line   1093,column=  0\n"
              " ***** disk full at the end of the source\n"
              "second pass\n"
              "000546 lines assembled\n"
              "     1 Errors detected\n");
    EXPECT_EQ(run.platform.temporariesCreated(), 1);
    EXPECT_EQ(run.platform.temporariesOpen(), 0);
    // Pass 2 ends where the stored stream ends: line 546 is the last one listed.
    EXPECT_EQ(run.platform.fileNames(), std::vector<std::string> {"T.ASM"});
    std::string listing = run.discarded("T.LST");
    EXPECT_NE(listing.find("000546 0EE7 01020304050607   \t.DB 1,2,3,4,5,6,7\r\n"), std::string::npos);
    EXPECT_EQ(listing.find("000547"), std::string::npos);
}

TEST(FaultInjection, FullExpressionStreamIsReportedOnItsLine)
{
    // The block fills at element 1023, the reference of the eighth item of
    // line 64; nothing of the stream reaches the disk, so pass 2 loses it at
    // its first deferred value (line 1) and every value is 0.
    MemoryRun run;
    run.platform.limitWrites("expression stream", 0);
    testing::assembleInMemory(run, testing::asm685(), repeat(EIGHT_FORWARD, 70) + "F:\t.DB 0\r\n");
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.errors(), "asm685: run-time error 101: write expression stream: No space left on device\n");
    EXPECT_EQ(afterBanner(run),
              "start assembly\n"
              " ***** disk full in line     64,column=  0\n"
              " ***** disk full at the end of the source\n"
              "second pass\n"
              "exprlist lost sync--assembler failure on line:000001 column:0\n"
              "000071 lines assembled\n"
              "     3 Errors detected\n");
    EXPECT_EQ(run.platform.temporariesOpen(), 0);
    EXPECT_EQ(run.platform.fileNames(), std::vector<std::string> {"T.ASM"});
    std::string listing = run.discarded("T.LST");
    EXPECT_NE(listing.find("000001 0000 0000000000000000 \t.DB F,F,F,F,F,F,F,F\r\n"
                           "  ******  Error  ****** exprlist lost sync--assembler failure\r\n"),
              std::string::npos);
    // Line 64 is the last line of the first page: its diagnostic opens the next.
    EXPECT_NE(listing.find("000064 01F8 0000000000000000 \t.DB F,F,F,F,F,F,F,F\r\n"
                           "\f  ******  Error  ****** disk full\r\n"),
              std::string::npos);
}

TEST(FaultInjection, ShortListingWritesAreReportedAndNoOutputIsPutInPlace)
{
    struct Case {
        int lines;
        int reports;  // one per short block write: 8192-byte blocks, then the rest at the close
    };
    // 1 line: a listing of 40 bytes in one write. 300 lines: 300 lines of 37 bytes, 4 form
    // feeds between pages, the end of the last line and the symbol page's form
    // feed, 11107 bytes in two writes.
    for (Case c : {Case {1, 1}, Case {300, 2}}) {
        SCOPED_TRACE(c.lines);
        MemoryRun run;
        run.platform.limitWrites("T.LST", 30);
        testing::assembleInMemory(run, testing::asm685(), repeat("\t.DB 1\r\n", c.lines));
        EXPECT_EQ(run.status, 101);
        EXPECT_EQ(run.errors(), "asm685: run-time error 101: write T.LST: No space left on device\n");
        EXPECT_EQ(run.platform.fileNames(), std::vector<std::string> {"T.ASM"});
        std::string expected = "start assembly\nsecond pass\n" + repeat("disk full cannot finish listing\n", c.reports);
        std::string lines = std::to_string(c.lines);
        expected += std::string(6 - lines.size(), '0') + lines + " lines assembled\n     0 Errors detected\n";
        EXPECT_EQ(afterBanner(run), expected);
        std::string listing = run.discarded("T.LST");
        EXPECT_EQ(listing, std::string("000001 0000 01               \t.DB 1\r\n").substr(0, 30));
        if (c.lines == 1) {
            EXPECT_EQ(run.discarded("T.OBJ"), "S104000001FA\r\nS9030000FC\r\n");
        }
    }
}

TEST(FaultInjection, ListingOrSymbolFileThatCannotBeCreatedIsDiagnostic42)
{
    struct Case {
        std::string forbidden;
        std::vector<std::string> args;
        bool listingWritten;
    };
    for (const Case& c : {Case {"T.LST", {"T"}, false}, Case {"T.sym", {"T", "+D"}, true}}) {
        SCOPED_TRACE(c.forbidden);
        MemoryRun run;
        run.platform.forbidCreate(c.forbidden);
        testing::assembleInMemory(run, testing::asm685(), "A:\t.DB 1\r\n", c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(afterBanner(run),
                  "start assembly\n"
                  "second pass\n"
                  "cannot open listing file on line:000001 column:0\n"
                  "000001 lines assembled\n"
                  "     1 Errors detected\n");
        EXPECT_EQ(run.file("T.OBJ"), "S104000001FA\r\nS9030000FC\r\n");
        EXPECT_FALSE(run.platform.hasFile(c.forbidden));
        EXPECT_EQ(run.platform.hasFile("T.LST"), c.listingWritten);
        if (c.listingWritten) {
            EXPECT_NE(run.file("T.LST").find("000001 0000 01               A:\t.DB 1\r\n"
                                             "  ******  Error  ****** cannot open listing file\r\n"),
                      std::string::npos);
        }
    }
}

// A source whose record stream (9 bytes a line) and expression stream (16
// elements a line) both outgrow their blocks: both scratch files exist when
// pass 2 begins. F is 0, so that pass 2 finds nothing to report.
std::string spillingSource() { return repeat(EIGHT_FORWARD, 1000) + "\t.ORG 0\r\nF:\t.DB 0\r\n"; }

struct FatalCase {
    std::string name;
    std::function<void(MemoryPlatform&)> inject;
    int status;
    std::string errors;
    std::string consoleEnd;  // the console ends with this
    std::vector<std::string> args = {"T"};
};

void PrintTo(const FatalCase& c, std::ostream* out) { *out << c.name; }

class FatalFault : public ::testing::TestWithParam<FatalCase> {};

// The outputs of an earlier run, which a failed run must leave as they were.
const std::vector<std::string> EARLIER_OUTPUTS = {"T.LST", "T.OBJ", "T.sym"};
const std::string EARLIER = "from the run before\r\n";

void expectEarlierOutputsIntact(const MemoryRun& run)
{
    for (const std::string& name : EARLIER_OUTPUTS) EXPECT_EQ(run.file(name), EARLIER) << name;
    std::vector<std::string> names = EARLIER_OUTPUTS;
    names.push_back("T.ASM");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(run.platform.fileNames(), names) << "a temporary file was left";
    EXPECT_EQ(run.platform.pendingOutputs(), 0u);
}

TEST_P(FatalFault, EndsTheRunWithItsReportAndClosesTheScratchFiles)
{
    const FatalCase& c = GetParam();
    MemoryRun run;
    for (const std::string& name : EARLIER_OUTPUTS) run.platform.setFile(name, EARLIER);
    c.inject(run.platform);
    testing::assembleInMemory(run, testing::asm685(), spillingSource(), c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors(), c.errors);
    std::string console = run.console();
    ASSERT_GE(console.size(), c.consoleEnd.size());
    EXPECT_EQ(console.substr(console.size() - c.consoleEnd.size()), c.consoleEnd);
    EXPECT_EQ(console.find("lines assembled"), std::string::npos);
    // A run stopped in pass 2 had both scratch files: they are closed all the same.
    if (c.consoleEnd == "second pass\n") {
        EXPECT_EQ(run.platform.temporariesCreated(), 2);
    }
    EXPECT_EQ(run.platform.temporariesOpen(), 0);
    expectEarlierOutputsIntact(run);
}

// Faults after the summary: standard output that cannot be written, a
// rename that fails. The first rename (T.OBJ) has happened when T.sym's
// fails: only that one output is new.
TEST(FaultInjection, FaultsAfterTheSummaryLeaveTheEarlierOutputs)
{
    MemoryRun console;
    for (const std::string& name : EARLIER_OUTPUTS) console.platform.setFile(name, EARLIER);
    console.platform.failConsole();
    testing::assembleInMemory(console, testing::asm685(), spillingSource(), {"T", "+D"});
    EXPECT_EQ(console.status, 101);
    EXPECT_EQ(console.errors(), "asm685: run-time error 101: write standard output: No space left on device\n");
    EXPECT_NE(console.console().find(" Errors detected\n"), std::string::npos);
    expectEarlierOutputsIntact(console);

    MemoryRun rename;
    for (const std::string& name : EARLIER_OUTPUTS) rename.platform.setFile(name, EARLIER);
    rename.platform.failRename("T.sym");
    testing::assembleInMemory(rename, testing::asm685(), "\t.DB 1\r\n", {"T", "+D"});
    EXPECT_EQ(rename.status, 101);
    EXPECT_EQ(rename.errors(), "asm685: run-time error 101: rename T.sym: Input/output error\n");
    EXPECT_EQ(rename.file("T.OBJ"), "S104000001FA\r\nS9030000FC\r\n");
    EXPECT_EQ(rename.file("T.sym"), EARLIER);
    EXPECT_EQ(rename.file("T.LST"), EARLIER);
    EXPECT_EQ(rename.platform.fileNames(), (std::vector<std::string> {"T.ASM", "T.LST", "T.OBJ", "T.sym"}));
    EXPECT_EQ(rename.platform.pendingOutputs(), 0u);
}

// A fatal device error at every point of a short run, one run each: the
// report, its status, and the earlier outputs as they were.
TEST(FaultInjection, AFatalErrorAnywhereLeavesTheEarlierOutputs)
{
    MemoryRun clean;
    testing::assembleInMemory(clean, testing::asm685(), spillingSource(), {"T", "+D"});
    ASSERT_EQ(clean.status, 0);
    for (size_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        MemoryRun run;
        for (const std::string& name : EARLIER_OUTPUTS) run.platform.setFile(name, EARLIER);
        run.platform.failOperation(n);
        testing::assembleInMemory(run, testing::asm685(), spillingSource(), {"T", "+D"});
        if (run.status == 0) break;  // n is past the last operation of the run
        EXPECT_TRUE(run.status == 100 || run.status == 101) << run.status;
        EXPECT_NE(run.errors().find("Input/output error"), std::string::npos) << run.errors();
        expectEarlierOutputsIntact(run);
        ASSERT_LT(n, 100000u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FaultInjection, FatalFault,
    ::testing::Values(
        FatalCase {"ObjectCannotBeCreated", [](MemoryPlatform& p) { p.forbidCreate("T.OBJ"); }, 5,
                   "asm685: run-time error 5: create T.OBJ: Permission denied\n", "second pass\n"},
        FatalCase {"SourceCannotBeRead", [](MemoryPlatform& p) { p.failReads("T.ASM"); }, 100,
                   "asm685: run-time error 100: read T.ASM: Input/output error\n", "start assembly\n"},
        FatalCase {"SourceCannotBeReadAgainInPass2",
                   [](MemoryPlatform& p) { p.failReads("T.ASM", spillingSource().size()); }, 100,
                   "asm685: run-time error 100: read T.ASM: Input/output error\n", "second pass\n"},
        FatalCase {"RecordStreamCannotBeCreated", [](MemoryPlatform& p) { p.forbidCreate("record stream"); }, 5,
                   "asm685: run-time error 5: create record stream: Permission denied\n", "start assembly\n"},
        FatalCase {"RecordStreamWriteFails", [](MemoryPlatform& p) { p.failWrites("record stream"); }, 101,
                   "asm685: run-time error 101: write record stream: Input/output error\n", "start assembly\n"},
        // The record stream is read back for the first time as pass 1 ends.
        FatalCase {"RecordStreamReadFails", [](MemoryPlatform& p) { p.failReads("record stream"); }, 100,
                   "asm685: run-time error 100: read record stream: Input/output error\n", "start assembly\n"},
        FatalCase {"ExpressionStreamCannotBeCreated",
                   [](MemoryPlatform& p) { p.forbidCreate("expression stream"); }, 5,
                   "asm685: run-time error 5: create expression stream: Permission denied\n", "start assembly\n"},
        FatalCase {"ExpressionStreamWriteFails", [](MemoryPlatform& p) { p.failWrites("expression stream"); }, 101,
                   "asm685: run-time error 101: write expression stream: Input/output error\n", "start assembly\n"},
        FatalCase {"ExpressionStreamReadFails", [](MemoryPlatform& p) { p.failReads("expression stream"); }, 100,
                   "asm685: run-time error 100: read expression stream: Input/output error\n", "second pass\n"},
        FatalCase {"ObjectDiskFull", [](MemoryPlatform& p) { p.limitWrites("T.OBJ", 10); }, 101,
                   "asm685: run-time error 101: write T.OBJ: No space left on device\n", "second pass\n"},
        FatalCase {"ObjectWriteFails", [](MemoryPlatform& p) { p.failWrites("T.OBJ"); }, 101,
                   "asm685: run-time error 101: write T.OBJ: Input/output error\n", "second pass\n"},
        FatalCase {"ObjectCloseFails", [](MemoryPlatform& p) { p.failClose("T.OBJ"); }, 101,
                   "asm685: run-time error 101: close T.OBJ: Input/output error\n", "second pass\n"},
        FatalCase {"ListingCloseFails", [](MemoryPlatform& p) { p.failClose("T.LST"); }, 101,
                   "asm685: run-time error 101: close T.LST: Input/output error\n", "second pass\n"},
        FatalCase {"SymbolFileDiskFull", [](MemoryPlatform& p) { p.limitWrites("T.sym", 5); }, 101,
                   "asm685: run-time error 101: write T.sym: No space left on device\n", "second pass\n", {"T", "+D"}},
        FatalCase {"SymbolFileWriteFails", [](MemoryPlatform& p) { p.failWrites("T.sym"); }, 101,
                   "asm685: run-time error 101: write T.sym: Input/output error\n", "second pass\n", {"T", "+D"}}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace xasm
