// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pass1_fixture.h"

namespace xasm {
namespace {

using testing::Pass1;
using Records = std::vector<std::vector<uint8_t>>;

constexpr uint8_t LISTED = RT_LINE_LISTED;
constexpr uint8_t UNLISTED = RT_LINE_UNLISTED;
constexpr uint8_t DIAG = RT_DIAGNOSTIC;

// Runs pass 1 over the source and returns the record stream it left.
Records recordsOf(Pass1& p)
{
    p.assembleAll();
    p.finishPass1();
    return p.records();
}

TEST(Statements, LabelsAloneTakeTheCurrentLocation)
{
    Pass1 p(" NOP\r\nA: B: C:\r\n");
    EXPECT_EQ(recordsOf(p), (Records {{1, 0x9D}, {LISTED}, {LISTED}, {RT_END}}));
    for (const char* name : {"A", "B", "C"}) {
        SCOPED_TRACE(name);
        const SymbolRecord& label = p.symbol(name);
        EXPECT_EQ(label.kind, TK_SYMBOL);
        EXPECT_TRUE(label.defined && label.valueKnown && label.inSymbolFile);
        EXPECT_FALSE(label.redefinable);
        EXPECT_EQ(label.value, 1);
    }
}

TEST(Statements, NameWithoutColonInTheOpcodeFieldIsAnUndefinedOpcode)
{
    // Three zero bytes are reserved, the rest of the line is skipped.
    Pass1 p("Y .EQU 5\r\nFOO LDA #1\r\nZ: NOP\r\n");
    EXPECT_EQ(recordsOf(p), (Records {{3, 0, 0, 0},
                                      {DIAG, 20, 1},
                                      {LISTED},
                                      {3, 0, 0, 0},
                                      {DIAG, 20, 3},
                                      {LISTED},
                                      {1, 0x9D},
                                      {LISTED},
                                      {RT_END}}));
    EXPECT_EQ(p.symbol("Z").value, 6);
    EXPECT_FALSE(p.symbol("Y").defined);
}

TEST(Statements, RegisterNameInTheOpcodeFieldLeavesTheLineToWarning7)
{
    // X is the index register keyword: the instruction handler does nothing
    // with it and the rest of the line counts as unnecessary.
    Pass1 p("X .EQU 5\r\nL: NOP\r\n");
    EXPECT_EQ(recordsOf(p), (Records {{DIAG, 7, 1}, {LISTED}, {1, 0x9D}, {LISTED}, {RT_END}}));
    EXPECT_EQ(p.symbol("L").value, 0);
}

TEST(Statements, LeftoverOperandIsUnnecessary)
{
    Pass1 p("NOP 5\r\n");
    EXPECT_EQ(recordsOf(p), (Records {{1, 0x9D}, {DIAG, 7, 5}, {LISTED}, {RT_END}}));
}

TEST(Statements, The33rdLabelOfALineIsDropped)
{
    std::string line;
    for (int i = 1; i <= 33; ++i) line += "L" + std::to_string(i) + ": ";
    Pass1 p(line + "\r\n");
    // L33: ends at column 36 + 23 * 5 + 4 = 155.
    EXPECT_EQ(recordsOf(p), (Records {{DIAG, 8, 155}, {LISTED}, {RT_END}}));
    EXPECT_NE(p.find("L32"), NO_SYMBOL);
    EXPECT_TRUE(p.symbol("L32").defined);
    EXPECT_EQ(p.find("L33"), NO_SYMBOL);
}

TEST(Statements, WordOperatorInTheOpcodeFieldIsLookedUpAsAMnemonic)
{
    Pass1 p(" AND #1\r\n OR #1\r\n & #1\r\n");
    EXPECT_EQ(recordsOf(p), (Records {{2, 0xA4, 0x01},
                                      {LISTED},
                                      {3, 0, 0, 0},
                                      {DIAG, 20, 3},
                                      {LISTED},
                                      {3, 0, 0, 0},
                                      {DIAG, 20, 2},
                                      {LISTED},
                                      {RT_END}}));
    EXPECT_EQ(p.symbol("OR .....").kind, TK_UNDEFINED) << "the dotted name was inserted";

    // asm68 has no instruction named AND.
    Pass1 q(" AND #1\r\n", testing::asm68());
    EXPECT_EQ(recordsOf(q), (Records {{3, 0, 0, 0}, {DIAG, 20, 4}, {LISTED}, {RT_END}}));
}

TEST(Statements, MachineLevelZeroRefusesEveryIdentifierInTheOpcodeField)
{
    Pass1 p(" NOP\r\n .NULL anything\r\nFOO\r\n\r\n AND #1\r\n");
    p.options.machineLevel = 0;
    EXPECT_EQ(recordsOf(p), (Records {{1, 0x9D},
                                      {DIAG, 45, 0},
                                      {LISTED},
                                      {DIAG, 45, 0},
                                      {LISTED},
                                      {3, 0, 0, 0},
                                      {DIAG, 20, 3},
                                      {DIAG, 45, 0},
                                      {LISTED},
                                      {LISTED},
                                      {2, 0xA4, 0x01},
                                      {DIAG, 45, 0},
                                      {LISTED},
                                      {RT_END}}));
}

TEST(Statements, LineEndRecordFollowsTheListingState)
{
    // The line that switches the listing off and the one that switches it
    // on again are not listed; a line with a diagnostic always is.
    Pass1 p(" NOP\r\n .COMMAND -L\r\n NOP\r\n NOP 5\r\n .COMMAND +L\r\n NOP\r\n");
    EXPECT_EQ(recordsOf(p), (Records {{1, 0x9D},
                                      {LISTED},
                                      {UNLISTED},
                                      {1, 0x9D},
                                      {UNLISTED},
                                      {1, 0x9D},
                                      {DIAG, 7, 6},
                                      {LISTED},
                                      {UNLISTED},
                                      {1, 0x9D},
                                      {LISTED},
                                      {RT_END}}));
}

TEST(Statements, EveryLineStartsAtColumnOne)
{
    // The first token of each line, the first line included, is column 1.
    Pass1 p("FOO\r\nBAR\r\n  ; note\r\nBAZ\r\n");
    EXPECT_EQ(recordsOf(p), (Records {{3, 0, 0, 0},
                                      {DIAG, 20, 3},
                                      {LISTED},
                                      {3, 0, 0, 0},
                                      {DIAG, 20, 3},
                                      {LISTED},
                                      {LISTED},
                                      {3, 0, 0, 0},
                                      {DIAG, 20, 3},
                                      {LISTED},
                                      {RT_END}}));
}

}  // namespace
}  // namespace xasm
