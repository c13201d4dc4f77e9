// SPDX-License-Identifier: MIT
// Every 6805 mnemonic in every valid addressing form, assembled as a whole
// program and read back from its object file.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/memory_run.h"

namespace xasm {
namespace {

using Bytes = std::vector<uint8_t>;

struct EncodingCase {
    std::string mnemonic;
    std::string operand;
    Bytes expected;
};

// The symbols after the instruction: references to them are forward
// references, unresolved while the instruction is assembled.
constexpr const char* FORWARD_SYMBOLS = "\t.EQU FWD,$40\r\n\t.EQU FWDBIT,5\r\n";

struct Opcode {
    const char* mnemonic;
    uint8_t value;  // the opcode, the column or the base
};

constexpr Opcode ONE_BYTE[] = {
    {"CLRA", 0x4F}, {"CLRX", 0x5F}, {"COMA", 0x43}, {"COMX", 0x53}, {"MULT", 0x42}, {"NEGA", 0x40},
    {"NEGX", 0x50}, {"DECA", 0x4A}, {"DECX", 0x5A}, {"INCA", 0x4C}, {"INCX", 0x5C}, {"ROLA", 0x49},
    {"ROLX", 0x59}, {"RORA", 0x46}, {"RORX", 0x56}, {"ASRA", 0x47}, {"ASRX", 0x57}, {"LSRA", 0x44},
    {"LSRX", 0x54}, {"LSLA", 0x48}, {"LSLX", 0x58}, {"TAX", 0x97},  {"TXA", 0x9F},  {"TSTA", 0x4D},
    {"TSTX", 0x5D}, {"NOP", 0x9D},  {"RTI", 0x80},  {"RTS", 0x81},  {"SWI", 0x83},  {"WAIT", 0x8F},
    {"CLC", 0x98},  {"CLI", 0x9A},  {"SEC", 0x99},  {"SEI", 0x9B},  {"RSP", 0x9C},  {"STOP", 0x8E},
};

constexpr Opcode MEMORY_REFERENCE[] = {
    {"SUB", 0x0}, {"CMP", 0x1}, {"SBC", 0x2}, {"CPX", 0x3}, {"AND", 0x4}, {"BIT", 0x5},
    {"LDA", 0x6}, {"STA", 0x7}, {"EOR", 0x8}, {"ADC", 0x9}, {"ORA", 0xA}, {"ADD", 0xB},
    {"JMP", 0xC}, {"JSR", 0xD}, {"LDX", 0xE}, {"STX", 0xF},
};

constexpr Opcode READ_MODIFY_WRITE[] = {
    {"NEG", 0x0}, {"COM", 0x3}, {"LSR", 0x4}, {"ROR", 0x6}, {"ASR", 0x7}, {"LSL", 0x8},
    {"ROL", 0x9}, {"DEC", 0xA}, {"INC", 0xC}, {"TST", 0xD}, {"CLR", 0xF},
};

constexpr Opcode BRANCHES[] = {
    {"BRA", 0x20}, {"BRN", 0x21}, {"BHI", 0x22},  {"BLS", 0x23}, {"BCC", 0x24}, {"BHS", 0x24}, {"BCS", 0x25},
    {"BLO", 0x25}, {"BNE", 0x26}, {"BEQ", 0x27},  {"BHCC", 0x28}, {"BHCS", 0x29}, {"BPL", 0x2A}, {"BMI", 0x2B},
    {"BMC", 0x2C}, {"BMS", 0x2D}, {"BIL", 0x2E}, {"BIH", 0x2F}, {"BSR", 0xAD},
};

// An operand form of a memory class: the mode base and the operand bytes
// that follow the opcode.
struct Form {
    const char* operand;
    uint8_t base;
    Bytes operandBytes;
};

const std::vector<Form> MEMORY_FORMS = {
    {"#$12", 0xA0, {0x12}},          {"#FWD", 0xA0, {0x40}},
    {"$12", 0xB0, {0x12}},           {"<$1234", 0xB0, {0x34}},
    {"<FWD", 0xB0, {0x40}},          {"$1234", 0xC0, {0x12, 0x34}},
    {">$12", 0xC0, {0x00, 0x12}},    {"FWD", 0xC0, {0x00, 0x40}},
    {"$1234,X", 0xD0, {0x12, 0x34}}, {"-1,X", 0xD0, {0xFF, 0xFF}},
    {"$12,X2", 0xD0, {0x00, 0x12}},  {"FWD,X", 0xD0, {0x00, 0x40}},
    {"FWD,X2", 0xD0, {0x00, 0x40}},  {"$12,X", 0xE0, {0x12}},
    {"$FF,X", 0xE0, {0xFF}},         {"0,X1", 0xE0, {0x00}},
    {"FWD,X1", 0xE0, {0x40}},        {"X", 0xF0, {}},
    {"0,X", 0xF0, {}},               {">0,X", 0xF0, {}},
};

const std::vector<Form> READ_MODIFY_WRITE_FORMS = {
    {"$12", 0x30, {0x12}},    {"FWD", 0x30, {0x40}},    {"$12,X", 0x60, {0x12}}, {"$12,X1", 0x60, {0x12}},
    {"FWD,X", 0x60, {0x40}},  {"FWD,X1", 0x60, {0x40}}, {"X", 0x70, {}},         {"0,X", 0x70, {}},
};

bool immediateAllowed(uint8_t column) { return column != 0x7 && column != 0xC && column != 0xD && column != 0xF; }

std::vector<EncodingCase> allCases()
{
    std::vector<EncodingCase> cases;
    for (const Opcode& op : ONE_BYTE) cases.push_back({op.mnemonic, "", {op.value}});
    for (const Opcode& op : MEMORY_REFERENCE)
        for (const Form& form : MEMORY_FORMS) {
            if (form.base == 0xA0 && !immediateAllowed(op.value)) continue;
            Bytes bytes {static_cast<uint8_t>(form.base + op.value)};
            bytes.insert(bytes.end(), form.operandBytes.begin(), form.operandBytes.end());
            cases.push_back({op.mnemonic, form.operand, bytes});
        }
    for (const Opcode& op : READ_MODIFY_WRITE)
        for (const Form& form : READ_MODIFY_WRITE_FORMS) {
            Bytes bytes {static_cast<uint8_t>(form.base + op.value)};
            bytes.insert(bytes.end(), form.operandBytes.begin(), form.operandBytes.end());
            cases.push_back({op.mnemonic, form.operand, bytes});
        }
    // The instruction stands at 0, so the offset counts from 2.
    for (const Opcode& op : BRANCHES) {
        cases.push_back({op.mnemonic, "*", {op.value, 0xFE}});
        cases.push_back({op.mnemonic, "*+129", {op.value, 0x7F}});
        cases.push_back({op.mnemonic, "*-126", {op.value, 0x80}});
        cases.push_back({op.mnemonic, "FWD", {op.value, 0x3E}});
    }
    // The bit instructions: base + 2n; BRSET and BRCLR count from 3.
    for (int bit = 0; bit < 8; ++bit) {
        auto n = static_cast<uint8_t>(2 * bit);
        std::string number = std::to_string(bit);
        cases.push_back({"BSET", number + ",$12", {static_cast<uint8_t>(0x10 + n), 0x12}});
        cases.push_back({"BCLR", number + ",$12", {static_cast<uint8_t>(0x11 + n), 0x12}});
        cases.push_back({"BRSET", number + ",$12,*", {n, 0x12, 0xFD}});
        cases.push_back({"BRCLR", number + ",$12,*", {static_cast<uint8_t>(0x01 + n), 0x12, 0xFD}});
    }
    cases.push_back({"BSET", "FWDBIT,FWD", {0x1A, 0x40}});
    cases.push_back({"BCLR", "FWDBIT,FWD", {0x1B, 0x40}});
    cases.push_back({"BRSET", "FWDBIT,FWD,FWD", {0x0A, 0x40, 0x3D}});
    cases.push_back({"BRCLR", "FWDBIT,FWD,FWD", {0x0B, 0x40, 0x3D}});
    cases.push_back({"BRSET", "7,$FF,*+130", {0x0E, 0xFF, 0x7F}});
    cases.push_back({"BRCLR", "0,0,*-125", {0x01, 0x00, 0x80}});
    return cases;
}

using testing::objectBytes;

std::string hex(const Bytes& bytes)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        text += DIGITS[b >> 4];
        text += DIGITS[b & 15];
        text += ' ';
    }
    return text;
}

TEST(M6805Encoding, EveryMnemonicInEveryValidForm)
{
    std::vector<EncodingCase> cases = allCases();
    for (const EncodingCase& c : cases) {
        std::string statement = "\t" + c.mnemonic + (c.operand.empty() ? "" : " " + c.operand);
        testing::MemoryRun run;
        testing::assembleInMemory(run, testing::asm685(), statement + "\r\n" + FORWARD_SYMBOLS);
        EXPECT_EQ(hex(objectBytes(run.file("T.OBJ"))), hex(c.expected)) << statement;
        EXPECT_NE(run.console().find("\n     0 Errors detected\n"), std::string::npos) << statement;
    }
    std::set<std::string> mnemonics;
    for (const EncodingCase& c : cases) mnemonics.insert(c.mnemonic);
    EXPECT_EQ(mnemonics.size(), 86u);
}

// Operands left open in pass 1: pass 1 gives the instruction its length
// all the same (the label NEXT follows it), and pass 2 completes its bytes.
TEST(M6805Encoding, UnresolvedOperandsAreCompletedInPass2)
{
    struct Case {
        const char* statement;
        Bytes bytes;
        const char* next;
        std::vector<std::string> diagnostics = {};
    };
    const std::string improper = "improper element in expression";
    const Case cases[] = {
        {"\tLDA\t#F", {0xA6, 0x20}, "0002"},
        {"\tSTA\t#F", {0xA7, 0x20}, "0002", {improper}},
        {"\tBSR\tF", {0xAD, 0x1E}, "0002"},
        {"\tLDA\t<F", {0xB6, 0x20}, "0002"},
        {"\tLDA\tF,X1", {0xE6, 0x20}, "0002"},
        {"\tNEG\tF", {0x30, 0x20}, "0002"},
        {"\tNEG\tF,X", {0x60, 0x20}, "0002"},
        {"\tLDA\tF", {0xC6, 0x00, 0x20}, "0003"},
        {"\tLDA\t>F", {0xC6, 0x00, 0x20}, "0003"},
        {"\tLDA\tF,X", {0xD6, 0x00, 0x20}, "0003"},
        {"\tLDA\tF,X2", {0xD6, 0x00, 0x20}, "0003"},
        {"\tBSET\tB,F", {0x1A, 0x20}, "0002"},
        {"\tBRSET\tB,F,F", {0x0A, 0x20, 0x1D}, "0003"},
        {"\tBRCLR\t3,$10,F", {0x07, 0x10, 0x1D}, "0003"},
        {"\tLDA\tF,F", {}, "0000", {improper, "unnecessary expressions"}},
    };
    for (const Case& c : cases) {
        testing::MemoryRun run;
        testing::assembleInMemory(run, testing::asm685(),
                                  std::string(c.statement) + "\r\nNEXT:\r\n\t.EQU\tF,$20\r\n\t.EQU\tB,5\r\n");
        EXPECT_EQ(hex(objectBytes(run.file("T.OBJ"))), hex(c.bytes)) << c.statement;
        EXPECT_NE(run.file("T.LST").find(std::string("NEXT    =") + c.next), std::string::npos) << c.statement;
        std::vector<std::string> reported;
        for (const testing::ConsoleDiagnostic& reportedOne : testing::consoleDiagnostics(run.console()))
            reported.push_back(reportedOne.text);
        EXPECT_EQ(reported, c.diagnostics) << c.statement;
    }
}

}  // namespace
}  // namespace xasm
