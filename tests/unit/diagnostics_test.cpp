// SPDX-License-Identifier: MIT
// Diagnostics: the per-line list, the pass-1 echo, the pass-2 report, the
// count of the summary and the extensions +E and +G.
#include <gtest/gtest.h>

#include "statements/asm_state.h"
#include "support/memory_run.h"

namespace xasm {
namespace {

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::string afterBanner(const std::string& console) { return console.substr(console.find("start assembly")); }

const std::string SIX_EMPTY_LINES = "\r\n\r\n\r\n\r\n\r\n\r\n";

TEST(LineErrors, KeepsTheFirst255AndTheLastOneInThe256th)
{
    MemoryPlatform platform;
    AsmOptions options;
    FileNames names;
    AsmState state(platform, testing::asm685(), options, names);
    for (int i = 1; i <= 300; ++i)
        recordDiagnostic(state, static_cast<ErrorCode>(i % 56 + 1), static_cast<uint8_t>(i));
    ASSERT_EQ(state.lineErrors.count, 256);
    for (int i = 1; i <= 255; ++i) {
        EXPECT_EQ(state.lineErrors.entries[static_cast<size_t>(i - 1)].code, i % 56 + 1) << i;
        EXPECT_EQ(state.lineErrors.entries[static_cast<size_t>(i - 1)].column, i) << i;
    }
    EXPECT_EQ(state.lineErrors.entries[255].code, 300 % 56 + 1);
    EXPECT_EQ(state.lineErrors.entries[255].column, 300 % 256);
}

TEST(Diagnostics, StoredTextsCarryTheirSeverityLetter)
{
    EXPECT_EQ(storedMessage(DIAG_DISK_FULL), "Edisk full");
    EXPECT_EQ(storedMessage(DIAG_UNDEFINED_OPCODE), "Wundefined opcode");
    EXPECT_EQ(storedMessage(DIAG_RIGHT_BRACKET_EXPECTED), "Wright bracket expected");
    EXPECT_EQ(messageText(DIAG_CANNOT_OPEN_LISTING), "cannot open listing file");
    EXPECT_TRUE(isErrorSeverity(DIAG_CANNOT_OPEN_LISTING));
    EXPECT_FALSE(isErrorSeverity(DIAG_UNDEFINED_SYMBOL_PASS2));
}

TEST(Diagnostics, APassOneDiagnosticIsShownOnceInPassOneAndListedUnderItsLine)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), SIX_EMPTY_LINES + "\t.DB 300\r\n");
    EXPECT_EQ(afterBanner(run.console()),
              "start assembly\n"
              " ***** expression must be in range -128 to 255 in line      7,column=  0\n"
              "second pass\n"
              "000007 lines assembled\n"
              "     1 Errors detected\n");
    // Column 0: no caret line.
    EXPECT_NE(run.file("T.LST").find("000007 0000 2C" + std::string(15, ' ') + "\t.DB 300\r\n"
                                     "  *****  Warning  ***** expression must be in range -128 to 255\r\n"),
              std::string::npos);
}

TEST(Diagnostics, APassTwoDiagnosticIsShownOnceInPassTwo)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), SIX_EMPTY_LINES + "\t.DB FWD\r\n\t.ORG 300\r\nFWD:\r\n");
    EXPECT_EQ(afterBanner(run.console()),
              "start assembly\n"
              "second pass\n"
              "expression must be in range -128 to 255 on line:000007 column:0\n"
              "000009 lines assembled\n"
              "     1 Errors detected\n");
}

TEST(Diagnostics, AColumnIsEchoedRightAlignedAndMarkedByACaret)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), "\tFOO\r\n");
    EXPECT_NE(run.console().find(" ***** undefined opcode in line      1,column=  4\n"), std::string::npos);
    EXPECT_EQ(run.file("T.LST"), "000001 0000 000000" + std::string(11, ' ') + "\tFOO\r\n" +
                                     std::string(32, ' ') + "^\r\n  *****  Warning  ***** undefined opcode\r\n\r\n\f");
}

TEST(Diagnostics, TheSummaryCountsWarningsAndErrorsAlike)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), "\t.DB 300\r\n\t.DB 400\r\n\t.ORG NOWHERE\r\n");
    EXPECT_NE(run.console().find("000003 lines assembled\n     3 Errors detected\n"), std::string::npos);
}

TEST(Diagnostics, ARunWithOnlyWarningsCountsTheWarnings)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), "\t.DB 300\r\n\tFOO\r\n\t.DB 400\r\n");
    EXPECT_NE(run.console().find("000003 lines assembled\n     3 Errors detected\n"), std::string::npos);
    EXPECT_EQ(run.status, 0);
}

// +E fails on what the summary counts, warnings included; --fail-on=errors
// only on severity E; neither fails without being asked.
TEST(Diagnostics, ErrorExitStatusForWhatTheSummaryCountsOrForErrorsOnly)
{
    struct Case {
        const char* source;
        std::vector<std::string> args;
        int status;
    };
    const char* warning = "\t.DB 300\r\n";
    const char* error = "\t.ORG NOWHERE\r\n";
    for (const Case& c : {Case {warning, {"+E", "T"}, 1}, Case {error, {"+E", "T"}, 1},
                          Case {warning, {"--fail-on=errors", "T"}, 0}, Case {error, {"--fail-on=errors", "T"}, 1},
                          Case {warning, {"--fail-on=errors", "+E", "T"}, 0}, Case {warning, {"--fail-on=warnings", "T"}, 1},
                          Case {warning, {"--fail-on=warnings", "-E", "T"}, 0}, Case {error, {"T"}, 0},
                          Case {"\tNOP\r\n", {"+E", "T"}, 0}}) {
        SCOPED_TRACE(c.source + c.args[0]);
        testing::MemoryRun run;
        testing::assembleInMemory(run, testing::asm685(), c.source, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.platform.hasFile("T.OBJ"));
    }
}

TEST(Diagnostics, EditorFormOnStandardErrorForBothPasses)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), "\r\n\tFOO\r\n\t.DB FWD\r\n\t.ORG 300\r\nFWD:\r\n", {"+G", "T"});
    EXPECT_EQ(run.errors(), "T.ASM:2:4: warning: undefined opcode\n"
                            "T.ASM:3: warning: expression must be in range -128 to 255\n");
    EXPECT_EQ(occurrences(run.console(), "undefined opcode"), 1u);
}

TEST(Diagnostics, TheCountsOfALongRunDoNotWrap)
{
    std::string source;
    for (int i = 0; i < 33000; ++i) source += "\t.DB 300\r\n";
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), source, {"-L", "T"});
    EXPECT_NE(run.console().find("033000 lines assembled\n 33000 Errors detected\n"), std::string::npos);
}

TEST(Diagnostics, ALineCountAboveSixDigitsIsPrintedInFull)
{
    testing::MemoryRun run;
    std::string source;
    for (int i = 0; i < 1000001; ++i) source += "\r\n";
    testing::assembleInMemory(run, testing::asm685(), source, {"-L", "-S", "T"});
    EXPECT_NE(run.console().find("\n1000001 lines assembled\n     0 Errors detected\n"), std::string::npos);
}

}  // namespace
}  // namespace xasm
