// SPDX-License-Identifier: MIT
// Statement processing in pass 1: labels, the opcode field, leftover
// operands and the listing state of each line, seen in the object file,
// the listing and the console of whole runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_run.h"

namespace xasm {
namespace {

using testing::ConsoleDiagnostic;
using testing::listedLine;
using Diagnostics = std::vector<ConsoleDiagnostic>;

const std::string UNDEFINED_OPCODE = "undefined opcode";
const std::string UNNECESSARY = "unnecessary expressions";
const std::string MACHINE_LEVEL = "opcode not implemented for this machine level";

struct Assembly : testing::MemoryRun {
    Assembly(const std::string& source, std::vector<std::string> args = {"T"},
        const TargetSpec& target = testing::asm685())
    {
        testing::assembleInMemory(*this, target, source, std::move(args));
    }
    std::string object() const { return file("T.OBJ"); }
    std::string listing() const { return file("T.LST"); }
    Diagnostics diagnostics() const { return testing::consoleDiagnostics(console()); }
};

TEST(Statements, LabelsAloneTakeTheCurrentLocation)
{
    Assembly run(" NOP\r\nA: B: C:\r\n");
    EXPECT_EQ(run.object(), "S10400009D5E\r\nS9030000FC\r\n");
    EXPECT_EQ(run.listing(), listedLine("000001", "0000", "9D", " NOP") + listedLine("000002", "0001", "", "A: B: C:") +
                                 "\r\n\fA       =0001  \r\nB       =0001  \r\nC       =0001  \r\n");
}

TEST(Statements, NameWithoutColonInTheOpcodeFieldIsAnUndefinedOpcode)
{
    // Three zero bytes are reserved, the rest of the line is skipped.
    Assembly run("Y .EQU 5\r\nFOO LDA #1\r\nZ: NOP\r\n");
    EXPECT_EQ(run.object(), "S10A00000000000000009D58\r\nS9030000FC\r\n");
    EXPECT_EQ(run.diagnostics(), (Diagnostics {{1, 1, UNDEFINED_OPCODE}, {2, 3, UNDEFINED_OPCODE}}));
    // Only Z is a symbol: Y was never defined.
    EXPECT_TRUE(run.listing().ends_with("\r\n\fZ       =0006  \r\n"));
}

TEST(Statements, RegisterNameInTheOpcodeFieldLeavesTheLineToWarning7)
{
    // X is the index register keyword: the instruction handler does nothing
    // with it and the rest of the line counts as unnecessary.
    Assembly run("X .EQU 5\r\nL: NOP\r\n");
    EXPECT_EQ(run.object(), "S10400009D5E\r\nS9030000FC\r\n");
    EXPECT_EQ(run.diagnostics(), (Diagnostics {{1, 1, UNNECESSARY}}));
    EXPECT_TRUE(run.listing().ends_with("\r\n\fL       =0000  \r\n"));
}

TEST(Statements, LeftoverOperandIsUnnecessary)
{
    Assembly run("NOP 5\r\n");
    EXPECT_EQ(run.object(), "S10400009D5E\r\nS9030000FC\r\n");
    EXPECT_EQ(run.diagnostics(), (Diagnostics {{1, 5, UNNECESSARY}}));
}

TEST(Statements, The33rdLabelOfALineIsDropped)
{
    std::string line;
    for (int i = 1; i <= 33; ++i) line += "L" + std::to_string(i) + ": ";
    Assembly run(line + "\r\n");
    // L33: ends at column 36 + 23 * 5 + 4 = 155.
    EXPECT_EQ(run.diagnostics(), (Diagnostics {{1, 155, "too many labels on one line"}}));
    EXPECT_NE(run.listing().find("L32     =0000"), std::string::npos);
    EXPECT_EQ(run.listing().find("L33     ="), std::string::npos);
}

TEST(Statements, WordOperatorInTheOpcodeFieldIsLookedUpAsAMnemonic)
{
    Assembly run(" AND #1\r\n OR #1\r\n & #1\r\n");
    EXPECT_EQ(run.object(), "S10B0000A4010000000000004F\r\nS9030000FC\r\n");
    EXPECT_EQ(run.diagnostics(), (Diagnostics {{2, 3, UNDEFINED_OPCODE}, {3, 2, UNDEFINED_OPCODE}}));

    // asm68 has no instruction named AND.
    Assembly other(" AND #1\r\n", {"T"}, testing::asm68());
    EXPECT_EQ(other.object(), "S1060000000000F9\r\nS9030000FC\r\n");
    EXPECT_EQ(other.diagnostics(), (Diagnostics {{1, 4, UNDEFINED_OPCODE}}));
}

TEST(Statements, MachineLevelZeroRefusesEveryIdentifierInTheOpcodeField)
{
    Assembly run(" NOP\r\n .NULL anything\r\nFOO\r\n\r\n AND #1\r\n", {"+M0", "T"});
    EXPECT_EQ(run.object(), "S10900009D000000A401B4\r\nS9030000FC\r\n");
    EXPECT_EQ(run.diagnostics(), (Diagnostics {{1, 0, MACHINE_LEVEL},
                                               {2, 0, MACHINE_LEVEL},
                                               {3, 3, UNDEFINED_OPCODE},
                                               {3, 0, MACHINE_LEVEL},
                                               {5, 0, MACHINE_LEVEL}}));
}

TEST(Statements, ALineIsListedWhenTheListingIsOnAtItsEndAndTheEndOfTheLineBefore)
{
    // The line that switches the listing off and the one that switches it
    // on again are not listed; a line with a diagnostic always is.
    Assembly run(" NOP\r\n .COMMAND -L\r\n NOP\r\n NOP 5\r\n .COMMAND +L\r\n NOP\r\n");
    EXPECT_EQ(run.listing(), listedLine("000001", "0000", "9D", " NOP") + listedLine("000004", "0002", "9D", " NOP 5") +
                                 std::string(6 + 28, ' ') + "^\r\n  *****  Warning  ***** unnecessary expressions\r\n" +
                                 listedLine("000006", "0003", "9D", " NOP") + "\r\n\f");
    EXPECT_EQ(run.object(), "S10700009D9D9D9D84\r\nS9030000FC\r\n");
}

TEST(Statements, EveryLineStartsAtColumnOne)
{
    // The first token of each line, the first line included, is column 1.
    Assembly run("FOO\r\nBAR\r\n  ; note\r\nBAZ\r\n");
    EXPECT_EQ(run.diagnostics(),
              (Diagnostics {{1, 3, UNDEFINED_OPCODE}, {2, 3, UNDEFINED_OPCODE}, {4, 3, UNDEFINED_OPCODE}}));
}

}  // namespace
}  // namespace xasm
