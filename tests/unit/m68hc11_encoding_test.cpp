// SPDX-License-Identifier: MIT
// The 6801/6803 (level 2) and 68HC11 (level 3) instructions of asm68 in every
// form. The bytes of the forms both peers accept come from GNU as for the
// 68HC11 and dasm (tests/unit/data/m68hc11_forms.txt, written by
// tests/peers/m68hc11_forms.py); the forms they refuse or treat otherwise
// (an immediate store, a value out of range, a forced direct address that
// keeps its low byte) are worked out here by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/memory_run.h"

namespace xasm {
namespace {

using Bytes = std::vector<uint8_t>;

struct FormLine {
    std::string label, mnemonic, operand;
    Bytes expected;
};

// The peer-derived programs by machine level.
std::map<int, std::vector<FormLine>> readForms()
{
    std::map<int, std::vector<FormLine>> programs;
    std::ifstream in(M68HC11_FORMS_PATH);
    std::string record;
    while (std::getline(in, record)) {
        if (record.empty() || record[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream split(record);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        fields.resize(5);
        FormLine line {fields[1], fields[2], fields[3], {}};
        std::istringstream hex(fields[4]);
        for (std::string byte; hex >> byte;) line.expected.push_back(static_cast<uint8_t>(std::stoi(byte, nullptr, 16)));
        programs[std::stoi(fields[0])].push_back(std::move(line));
    }
    return programs;
}

std::string sourceOf(const std::vector<FormLine>& lines)
{
    std::string text = "        .ORG    $0000\r\n";
    for (const FormLine& line : lines) {
        if (line.mnemonic.empty()) {
            text += line.label + ":\r\n";
            continue;
        }
        std::string head = line.label.empty() ? std::string(8, ' ') : line.label + ":";
        head.resize(std::max<size_t>(head.size(), 8), ' ');
        std::string mnemonic = line.mnemonic;
        if (!line.operand.empty()) mnemonic.resize(8, ' ');
        text += head + mnemonic + line.operand + "\r\n";
    }
    return text + "        .EQU    FB, $5A\r\n        .EQU    FW, $ABCD\r\n";
}

// The messages of every diagnostic on the console, either pass, in order.
std::vector<std::string> diagnosticTexts(const std::string& console)
{
    std::vector<std::string> texts;
    for (const testing::ConsoleDiagnostic& diagnostic : testing::consoleDiagnostics(console))
        texts.push_back(diagnostic.text);
    return texts;
}

std::vector<std::string> levelArguments(int level) { return {"T", "+M" + std::to_string(level)}; }

// The program is one block from $0000, so the object's bytes in file order
// are the lines' bytes one after another.
void expectPeerBytes(const std::vector<FormLine>& lines, int level)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm68(), sourceOf(lines), levelArguments(level));
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(diagnosticTexts(run.console()), std::vector<std::string> {});
    Bytes image = testing::objectBytes(run.file("T.OBJ"));
    size_t at = 0;
    for (const FormLine& line : lines) {
        SCOPED_TRACE(line.mnemonic + " " + line.operand);
        size_t end = std::min(image.size(), at + line.expected.size());
        EXPECT_EQ(Bytes(image.begin() + static_cast<std::ptrdiff_t>(at), image.begin() + static_cast<std::ptrdiff_t>(end)),
                  line.expected)
            << "at address 0x" << std::hex << at;
        at = end;
    }
    EXPECT_EQ(image.size(), at) << "bytes after the last line";
}

TEST(M68HC11Encoding, EveryNewFormGivesThePeersBytes)
{
    std::map<int, std::vector<FormLine>> programs = readForms();
    ASSERT_EQ(programs.size(), 2u) << "no forms read from " << M68HC11_FORMS_PATH;
    for (const auto& [level, lines] : programs) {
        SCOPED_TRACE("level " + std::to_string(level));
        expectPeerBytes(lines, level);
    }
    // The 68HC11 runs the 6801/6803 instructions unchanged.
    SCOPED_TRACE("level-2 forms at level 3");
    expectPeerBytes(programs[2], 3);
}

constexpr const char* IMPROPER = "improper element in expression";
constexpr const char* RANGE_BYTE = "expression must be in range -128 to 255";
constexpr const char* RANGE_UNSIGNED = "expression must be in range 0 to 255";
constexpr const char* OUT_OF_BOUNDS = "attempt to branch out of bounds";
constexpr const char* UNNECESSARY = "unnecessary expressions";

struct HandCase {
    int level;
    const char* statement;
    Bytes expected;
    std::vector<std::string> diagnostics;
};

// Assembled at $0100; BIG (300), MINUS1 (-1) and FAR ($0100 + 4 + 128) are
// defined after the statement, so an operand using them is left to pass 2.
const HandCase HAND_CASES[] = {
    // An immediate store goes into the instruction stream: assembled as the
    // rule of the opcode map gives it, with warning 17.
    {2, "STD     #$1234", {0xCD, 0x12, 0x34}, {IMPROPER}},
    {2, "STD     #BIG", {0xCD, 0x01, 0x2C}, {IMPROPER}},
    {3, "STY     #$1234", {0x18, 0xCF, 0x12, 0x34}, {IMPROPER}},
    // A forced direct address keeps its low byte.
    {2, "LDD     <$1234", {0xDC, 0x34}, {}},
    {2, "JSR     <$1234", {0x9D, 0x34}, {}},
    {3, "LDY     <$1234", {0x18, 0xDE, 0x34}, {}},
    {3, "CPD     <$1234", {0x1A, 0x93, 0x34}, {}},
    // Indexed offsets outside 0..255, in pass 1 and in pass 2.
    {2, "ADDD    300,X", {0xE3, 0x2C}, {RANGE_UNSIGNED}},
    {3, "LDAA    300,Y", {0x18, 0xA6, 0x2C}, {RANGE_UNSIGNED}},
    {3, "LDAA    BIG,Y", {0x18, 0xA6, 0x2C}, {RANGE_UNSIGNED}},
    {3, "CPX     MINUS1,Y", {0xCD, 0xAC, 0xFF}, {RANGE_UNSIGNED}},
    {3, "LDY     BIG,X", {0x1A, 0xEE, 0x2C}, {RANGE_UNSIGNED}},
    {3, "INC     300,Y", {0x18, 0x6C, 0x2C}, {RANGE_UNSIGNED}},
    // < or > before an indexed operand.
    {3, "LDAA    >5,Y", {0x18, 0xA6, 0x05}, {IMPROPER}},
    {3, "CPD     <5,Y", {0xCD, 0xA3, 0x05}, {IMPROPER}},
    {2, "JSR     >5,X", {0xAD, 0x05}, {IMPROPER}},
    // The bit instructions: the address 0..255 (47), the mask -128..255 (36),
    // the branch -128..+127 (39), in either pass.
    {3, "BSET    300,#1", {0x14, 0x2C, 0x01}, {RANGE_UNSIGNED}},
    {3, "BSET    $10,#300", {0x14, 0x10, 0x2C}, {RANGE_BYTE}},
    {3, "BSET    $10,#-128", {0x14, 0x10, 0x80}, {}},
    {3, "BCLR    5,Y,MINUS1", {0x18, 0x1D, 0x05, 0xFF}, {}},
    {3, "BSET    BIG,#BIG", {0x14, 0x2C, 0x2C}, {RANGE_UNSIGNED, RANGE_BYTE}},
    {3, "BCLR    300,X,#1", {0x1D, 0x2C, 0x01}, {RANGE_UNSIGNED}},
    {3, "BRSET   $10,#1,*", {0x12, 0x10, 0x01, 0xFC}, {}},
    {3, "BRCLR   5,Y,#1,*", {0x18, 0x1F, 0x05, 0x01, 0xFB}, {}},
    {3, "BRSET   $10,#1,*+200", {0x12, 0x10, 0x01, 0xC4}, {OUT_OF_BOUNDS}},
    {3, "BRSET   $10,#1,FAR", {0x12, 0x10, 0x01, 0x80}, {OUT_OF_BOUNDS}},
    {3, "BRSET   BIG,BIG,FAR", {0x12, 0x2C, 0x2C, 0x80}, {RANGE_UNSIGNED, RANGE_BYTE, OUT_OF_BOUNDS}},
    {3, "BRCLR   BIG,Y,#BIG,FAR", {0x18, 0x1F, 0x2C, 0x2C, 0x7F}, {RANGE_UNSIGNED, RANGE_BYTE}},
    {2, "BRN     FAR", {0x21, 0x82}, {OUT_OF_BOUNDS}},
    // Level 1 keeps the 6800: no Y register (17, then 7 for the Y left
    // over) and JSR without a direct form.
    {1, "LDAA    5,Y", {0xA6, 0x05}, {IMPROPER, UNNECESSARY}},
    {1, "JSR     $45", {0xBD, 0x00, 0x45}, {}},
};

TEST(M68HC11Encoding, FormsThePeersRefuseOrTreatOtherwise)
{
    for (const HandCase& c : HAND_CASES) {
        SCOPED_TRACE(std::string(c.statement) + " at level " + std::to_string(c.level));
        std::string source = std::string("        .ORG    $0100\r\n        ") + c.statement +
                             "\r\n        .EQU    BIG, 300\r\n        .EQU    MINUS1, -1\r\n"
                             "        .EQU    FAR, $0100+4+128\r\n";
        testing::MemoryRun run;
        testing::assembleInMemory(run, testing::asm68(), source, levelArguments(c.level));
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(testing::objectBytes(run.file("T.OBJ")), c.expected);
        EXPECT_EQ(diagnosticTexts(run.console()), c.diagnostics);
    }
}


constexpr const char* UNDEFINED_OPCODE = "undefined opcode";
constexpr const char* ABOVE_LEVEL = "opcode not implemented for this machine level";

struct Outcome {
    Bytes bytes;
    std::vector<std::string> diagnostics;
};

Outcome assembleAt(const std::string& source, std::vector<std::string> args = {"T"})
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm68(), source, std::move(args));
    EXPECT_EQ(run.status, 0);
    return {testing::objectBytes(run.file("T.OBJ")), diagnosticTexts(run.console())};
}

// Rows of lower levels that the forms show with the n,Y forms of level 3,
// and JSR, whose direct form comes with level 2.
constexpr const char* LOWER_NAMES[] = {"ADDA", "ADDB", "ADCA", "ADCB", "ANDA", "ANDB", "BITA", "BITB", "CMPA",
                                       "CMPB", "EORA", "EORB", "LDAA", "LDAB", "ORAA", "ORAB", "STAA", "STAB",
                                       "SUBA", "SUBB", "SBCA", "SBCB", "CPX",  "LDX",  "LDS",  "STX",  "STS",
                                       "ADDD", "LDD",  "SUBD", "STD",  "CLR",  "COM",  "NEG",  "DEC",  "INC",
                                       "ROL",  "ROR",  "ASL",  "ASR",  "LSR",  "TST",  "JMP",  "LSL",  "JSR"};

bool isLowerName(const std::string& name)
{
    return std::find(std::begin(LOWER_NAMES), std::end(LOWER_NAMES), name) != std::end(LOWER_NAMES);
}

// The names that a level adds: its mnemonics, and at level 3 the register Y.
std::vector<std::string> namesOfLevel(int level)
{
    std::vector<std::string> names;
    std::map<int, std::vector<FormLine>> forms = readForms();
    for (const FormLine& line : forms[level])
        if (!line.mnemonic.empty() && !isLowerName(line.mnemonic) &&
            std::find(names.begin(), names.end(), line.mnemonic) == names.end())
            names.push_back(line.mnemonic);
    if (level == 3) names.push_back("Y");
    return names;
}

TEST(M68HC11Levels, AboveTheLevelANewNameIsAnOrdinarySymbol)
{
    for (int level : {2, 3}) {
        for (const std::string& name : namesOfLevel(level)) {
            for (int inForce = 1; inForce < level; ++inForce) {
                SCOPED_TRACE(name + " at level " + std::to_string(inForce));
                std::string source = "        .EQU    " + name + ", $5A\r\n        LDAA    #" + name + "\r\n";
                Outcome symbol = assembleAt(source, levelArguments(inForce));
                EXPECT_EQ(symbol.bytes, (Bytes {0x86, 0x5A}));
                EXPECT_EQ(symbol.diagnostics, std::vector<std::string> {});
                if (name == "Y") continue;
                Outcome opcode = assembleAt("        " + name + "\r\n", levelArguments(inForce));
                EXPECT_EQ(opcode.bytes, (Bytes {0, 0, 0}));
                EXPECT_EQ(opcode.diagnostics, std::vector<std::string> {UNDEFINED_OPCODE});
            }
        }
    }
}

TEST(M68HC11Levels, CommandDirectiveAddsTheRowsFromItsLineOn)
{
    Outcome outcome = assembleAt("        IDIV\r\n        .COMMAND +M2\r\n        LDD     #1\r\n        IDIV\r\n"
                                 "        .COMMAND +M3\r\n        IDIV\r\n        LDAA    5,Y\r\n");
    EXPECT_EQ(outcome.bytes, (Bytes {0, 0, 0, 0xCC, 0x00, 0x01, 0, 0, 0, 0x02, 0x18, 0xA6, 0x05}));
    EXPECT_EQ(outcome.diagnostics, (std::vector<std::string> {UNDEFINED_OPCODE, UNDEFINED_OPCODE}));
}

TEST(M68HC11Levels, BelowItsLevelAMnemonicDrawsDiagnostic45AndIsAssembled)
{
    Outcome one = assembleAt("        .COMMAND +M3\r\n        .COMMAND +M1\r\n        IDIV\r\n        LDD     #1\r\n"
                             "        LDAA    5,Y\r\n        JSR     $45\r\n");
    EXPECT_EQ(one.bytes, (Bytes {0x02, 0xCC, 0x00, 0x01, 0x18, 0xA6, 0x05, 0xBD, 0x00, 0x45}));
    EXPECT_EQ(one.diagnostics, (std::vector<std::string> {ABOVE_LEVEL, ABOVE_LEVEL, ABOVE_LEVEL}));
    Outcome two = assembleAt("        .COMMAND +M2\r\n        IDIV\r\n        LDD     #1\r\n", {"T", "+M3"});
    EXPECT_EQ(two.bytes, (Bytes {0x02, 0xCC, 0x00, 0x01}));
    EXPECT_EQ(two.diagnostics, (std::vector<std::string> {ABOVE_LEVEL}));
}

TEST(M68HC11Levels, AUserSymbolKeepsItsMeaningWhenItsNameBecomesAMnemonic)
{
    // TEST is defined and STOP referenced before the level that has them
    // is selected: both stay symbols; IDIV, never used, becomes the mnemonic.
    Outcome outcome = assembleAt("TEST:   NOP\r\n        LDX     #STOP\r\n        .COMMAND +M3\r\n"
                                 "        LDAA    #TEST\r\n        TEST\r\nSTOP:   IDIV\r\n");
    EXPECT_EQ(outcome.bytes, (Bytes {0x01, 0xCE, 0x00, 0x09, 0x86, 0x00, 0, 0, 0, 0x02}));
    EXPECT_EQ(outcome.diagnostics, std::vector<std::string> {UNDEFINED_OPCODE});
}

TEST(M68HC11Levels, CpuOptionNamesTheLevels)
{
    const std::pair<const char*, int> CPUS[] = {{"6800", 1}, {"6801", 2}, {"6803", 2}, {"68hc11", 3}, {"68HC11", 3}};
    for (const auto& [cpu, level] : CPUS) {
        SCOPED_TRACE(cpu);
        Outcome outcome = assembleAt("        LDD     #1\r\n        IDIV\r\n", {std::string("--cpu=") + cpu, "T"});
        Bytes ldd = level >= 2 ? Bytes {0xCC, 0x00, 0x01} : Bytes {0, 0, 0};
        Bytes idiv = level >= 3 ? Bytes {0x02} : Bytes {0, 0, 0};
        ldd.insert(ldd.end(), idiv.begin(), idiv.end());
        EXPECT_EQ(outcome.bytes, ldd);
    }
    // A switch on the command line comes after the option.
    EXPECT_EQ(assembleAt("        IDIV\r\n", {"--cpu=68hc11", "T", "+M1"}).bytes, (Bytes {0, 0, 0}));
}

TEST(M68HC11Levels, CpuOptionRefusesAProcessorOfAnotherProgram)
{
    testing::MemoryRun asm68;
    testing::assembleInMemory(asm68, testing::asm68(), "        NOP\r\n", {"--cpu=6809", "T"});
    EXPECT_EQ(asm68.status, 2);
    EXPECT_EQ(asm68.errors(), "asm68: option --cpu: asm68 assembles for 6800, 6801, 6803, 68hc11, not 6809\n"
                              "asm68: asm68 --help lists the switches and options\n");
    testing::MemoryRun asm685;
    testing::assembleInMemory(asm685, testing::asm685(), "        NOP\r\n", {"--cpu=6801", "T"});
    EXPECT_EQ(asm685.status, 2);
    EXPECT_EQ(asm685.errors(), "asm685: option --cpu: asm685 assembles for 6805, not 6801\n"
                               "asm685: asm685 --help lists the switches and options\n");
    testing::MemoryRun own;
    testing::assembleInMemory(own, testing::asm685(), "        NOP\r\n", {"--cpu=6805", "T"});
    EXPECT_EQ(own.status, 0);
    EXPECT_EQ(testing::objectBytes(own.file("T.OBJ")), (Bytes {0x9D}));
}

TEST(M68HC11Levels, ALevelAboveTheHighestIsRefused)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm68(), "        NOP\r\n", {"T", "+M4"});
    EXPECT_NE(run.console().find("Einvalid machine level\n"), std::string::npos);
    Outcome outcome = assembleAt("        .COMMAND +M4\r\n        IDIV\r\n", {"T", "+M2"});
    EXPECT_EQ(outcome.bytes, (Bytes {0, 0, 0}));
    EXPECT_EQ(outcome.diagnostics, (std::vector<std::string> {"invalid machine level", UNDEFINED_OPCODE}));
}

}  // namespace
}  // namespace xasm
