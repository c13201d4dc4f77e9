// SPDX-License-Identifier: MIT
// Every 6800 mnemonic in every addressing form it has, assembled as one
// program and read back from its object file and its console diagnostics.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/memory_run.h"

namespace xasm {
namespace {

using Bytes = std::vector<uint8_t>;

struct Opcode {
    const char* mnemonic;
    uint8_t value;  // immediate opcode (register classes), indexed opcode (memory only), or the opcode
};

// Immediate opcodes; direct, indexed and extended add 0x10, 0x20, 0x30.
constexpr Opcode ACCUMULATOR[] = {
    {"ADDA", 0x8B}, {"ADDB", 0xCB}, {"ADCA", 0x89}, {"ADCB", 0xC9}, {"ANDA", 0x84}, {"ANDB", 0xC4},
    {"BITA", 0x85}, {"BITB", 0xC5}, {"CMPA", 0x81}, {"CMPB", 0xC1}, {"EORA", 0x88}, {"EORB", 0xC8},
    {"LDAA", 0x86}, {"LDAB", 0xC6}, {"ORAA", 0x8A}, {"ORAB", 0xCA}, {"STAA", 0x87}, {"STAB", 0xC7},
    {"SUBA", 0x80}, {"SUBB", 0xC0}, {"SBCA", 0x82}, {"SBCB", 0xC2},
};

// The same rule with a 16-bit immediate.
constexpr Opcode WORD_REGISTER[] = {
    {"CPX", 0x8C}, {"LDX", 0xCE}, {"LDS", 0x8E}, {"STX", 0xCF}, {"STS", 0x8F},
};

// Indexed opcodes; extended adds 0x10; there is no direct form.
constexpr Opcode MEMORY_ONLY[] = {
    {"CLR", 0x6F}, {"COM", 0x63}, {"NEG", 0x60}, {"DEC", 0x6A}, {"INC", 0x6C}, {"ROL", 0x69}, {"ROR", 0x66},
    {"ASL", 0x68}, {"ASR", 0x67}, {"LSR", 0x64}, {"TST", 0x6D}, {"JMP", 0x6E}, {"JSR", 0xAD},
};

constexpr Opcode ONE_BYTE[] = {
    {"ABA", 0x1B},  {"CLRA", 0x4F}, {"CLRB", 0x5F}, {"CBA", 0x11},  {"COMA", 0x43}, {"COMB", 0x53},
    {"NEGA", 0x40}, {"NEGB", 0x50}, {"DAA", 0x19},  {"DECA", 0x4A}, {"DECB", 0x5A}, {"INCA", 0x4C},
    {"INCB", 0x5C}, {"PSHA", 0x36}, {"PSHB", 0x37}, {"PULA", 0x32}, {"PULB", 0x33}, {"ROLA", 0x49},
    {"ROLB", 0x59}, {"RORA", 0x46}, {"RORB", 0x56}, {"ASLA", 0x48}, {"ASLB", 0x58}, {"ASRA", 0x47},
    {"ASRB", 0x57}, {"LSRA", 0x44}, {"LSRB", 0x54}, {"SBA", 0x10},  {"TAB", 0x16},  {"TBA", 0x17},
    {"TSTA", 0x4D}, {"TSTB", 0x5D}, {"DEX", 0x09},  {"DES", 0x34},  {"INX", 0x08},  {"INS", 0x31},
    {"TXS", 0x35},  {"TSX", 0x30},  {"NOP", 0x01},  {"RTI", 0x3B},  {"RTS", 0x39},  {"SWI", 0x3F},
    {"WAI", 0x3E},  {"CLC", 0x0C},  {"CLI", 0x0E},  {"CLV", 0x0A},  {"SEC", 0x0D},  {"SEI", 0x0F},
    {"SEV", 0x0B},  {"TAP", 0x06},  {"TPA", 0x07},
};

constexpr Opcode BRANCHES[] = {
    {"BRA", 0x20}, {"BCC", 0x24}, {"BCS", 0x25}, {"BEQ", 0x27}, {"BGE", 0x2C}, {"BGT", 0x2E},
    {"BHI", 0x22}, {"BLE", 0x2F}, {"BLS", 0x23}, {"BLT", 0x2D}, {"BMI", 0x2B}, {"BNE", 0x26},
    {"BVC", 0x28}, {"BVS", 0x29}, {"BPL", 0x2A}, {"BSR", 0x8D},
};

static_assert(std::size(ACCUMULATOR) + std::size(WORD_REGISTER) + std::size(MEMORY_ONLY) + std::size(ONE_BYTE) +
                  std::size(BRANCHES) ==
              107);

// Defined after every instruction, so that each use is a forward reference.
constexpr const char* FORWARD_SYMBOLS = "        .EQU    FB, $5A\r\n        .EQU    FW, $ABCD\r\n";
constexpr uint16_t ORIGIN = 0x0100;

enum : uint8_t { IMMEDIATE = 0x00, DIRECT = 0x10, INDEXED = 0x20, EXTENDED = 0x30 };

// An operand of the register classes: the mode offset and the bytes after
// the opcode. The immediate forms differ between the classes.
struct Form {
    const char* operand;
    uint8_t offset;
    Bytes operandBytes;
};

const std::vector<Form> REGISTER_FORMS = {
    {"$45", DIRECT, {0x45}},           {"<$1234", DIRECT, {0x34}},      {"<FB", DIRECT, {0x5A}},
    {"$12,X", INDEXED, {0x12}},        {"$FF,X", INDEXED, {0xFF}},      {"FB,X", INDEXED, {0x5A}},
    {"$1234", EXTENDED, {0x12, 0x34}}, {">$45", EXTENDED, {0x00, 0x45}}, {"FB", EXTENDED, {0x00, 0x5A}},
    {">FB", EXTENDED, {0x00, 0x5A}},   {"FW", EXTENDED, {0xAB, 0xCD}},
};
const std::vector<Form> ACCUMULATOR_IMMEDIATES = {{"#$5A", IMMEDIATE, {0x5A}}, {"#FB", IMMEDIATE, {0x5A}}};
const std::vector<Form> WORD_IMMEDIATES = {{"#$1234", IMMEDIATE, {0x12, 0x34}}, {"#FW", IMMEDIATE, {0xAB, 0xCD}}};

// Memory-only forms: the offset from the indexed opcode.
const std::vector<Form> MEMORY_FORMS = {
    {"$12,X", 0x00, {0x12}},        {"FB,X", 0x00, {0x5A}},         {"$45", 0x10, {0x00, 0x45}},
    {"$1234", 0x10, {0x12, 0x34}},  {"FB", 0x10, {0x00, 0x5A}},     {"FW", 0x10, {0xAB, 0xCD}},
};

struct Line {
    std::string text;
    Bytes expected;
    bool improperElement = false;  // warning 17 expected
};

class Program {
public:
    void add(const std::string& label, const std::string& mnemonic, const std::string& operand, Bytes expected,
             bool improperElement = false)
    {
        std::string text = label.empty() ? std::string(8, ' ') : label + ":" + std::string(7 - label.size(), ' ');
        text += mnemonic;
        if (!operand.empty()) text += std::string(8 - mnemonic.size(), ' ') + operand;
        lines_.push_back({text, std::move(expected), improperElement});
    }
    void addLabel(const std::string& label) { lines_.push_back({label + ":", {}, false}); }

    const std::vector<Line>& lines() const { return lines_; }
    std::string source() const
    {
        std::string text = "        .ORG    $0100\r\n";
        for (const Line& line : lines_) text += line.text + "\r\n";
        return text + FORWARD_SYMBOLS;
    }
    // Source line number of lines()[i].
    static int lineNumber(size_t i) { return static_cast<int>(i) + 2; }

private:
    std::vector<Line> lines_;
};

Bytes withOpcode(uint8_t opcode, const Bytes& operand)
{
    Bytes bytes {opcode};
    bytes.insert(bytes.end(), operand.begin(), operand.end());
    return bytes;
}

// STAA, STAB, STX and STS have an immediate form that stores into the
// instruction stream: it is assembled with warning 17.
bool isStore(const std::string& mnemonic) { return mnemonic.rfind("ST", 0) == 0; }

Program everyInstruction()
{
    Program program;
    for (const Opcode& op : ACCUMULATOR) {
        for (const Form& form : ACCUMULATOR_IMMEDIATES)
            program.add("", op.mnemonic, form.operand, withOpcode(op.value, form.operandBytes), isStore(op.mnemonic));
        for (const Form& form : REGISTER_FORMS)
            program.add("", op.mnemonic, form.operand,
                        withOpcode(static_cast<uint8_t>(op.value + form.offset), form.operandBytes));
    }
    for (const Opcode& op : WORD_REGISTER) {
        for (const Form& form : WORD_IMMEDIATES)
            program.add("", op.mnemonic, form.operand, withOpcode(op.value, form.operandBytes), isStore(op.mnemonic));
        for (const Form& form : REGISTER_FORMS)
            program.add("", op.mnemonic, form.operand,
                        withOpcode(static_cast<uint8_t>(op.value + form.offset), form.operandBytes));
    }
    for (const Opcode& op : MEMORY_ONLY)
        for (const Form& form : MEMORY_FORMS)
            program.add("", op.mnemonic, form.operand,
                        withOpcode(static_cast<uint8_t>(op.value + form.offset), form.operandBytes));
    for (const Opcode& op : ONE_BYTE) program.add("", op.mnemonic, "", {op.value});
    // Each branch mnemonic twice: forward over the next instruction
    // (unresolved in pass 1), then from there back to the first (resolved).
    int n = 0;
    for (const Opcode& op : BRANCHES) {
        std::string back = "BACK" + std::to_string(n), ahead = "AHEAD" + std::to_string(n);
        ++n;
        program.add(back, op.mnemonic, ahead, {op.value, 0x02});
        program.add("", op.mnemonic, back, {op.value, 0xFC});
        program.addLabel(ahead);
    }
    return program;
}

// The bytes of the S1 records by load address.
std::map<uint16_t, uint8_t> loadImage(const std::string& objectText)
{
    std::map<uint16_t, uint8_t> image;
    std::istringstream records(objectText);
    std::string record;
    while (std::getline(records, record)) {
        if (record.rfind("S1", 0) != 0) continue;
        auto byteAt = [&](size_t i) { return static_cast<uint8_t>(std::stoi(record.substr(2 + 2 * i, 2), nullptr, 16)); };
        size_t count = byteAt(0);
        uint16_t address = static_cast<uint16_t>(byteAt(1) << 8 | byteAt(2));
        for (size_t i = 3; i < count; ++i) image[static_cast<uint16_t>(address + i - 3)] = byteAt(i);
    }
    return image;
}

// (line number, message) of every diagnostic on the console, either pass.
std::vector<std::pair<int, std::string>> consoleDiagnostics(const std::string& console)
{
    static const std::regex passOne(R"(^ \*\*\*\*\* (.*) in line +(\d+),column= *\d+$)");
    static const std::regex passTwo(R"(^(.*) on line:(\d+) column:\d+$)");
    std::vector<std::pair<int, std::string>> found;
    std::istringstream lines(console);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line))
        if (std::regex_match(line, match, passOne) || std::regex_match(line, match, passTwo))
            found.emplace_back(std::stoi(match[2]), match[1]);
    return found;
}

TEST(M6800Encoding, EveryMnemonicInEveryFormFollowsTheOpcodeRule)
{
    // The tables above cover exactly the instruction rows of the 6800 (level 1).
    std::set<std::string> tabled;
    for (std::span<const Opcode> table : {std::span<const Opcode>(ACCUMULATOR), std::span<const Opcode>(WORD_REGISTER),
                                          std::span<const Opcode>(MEMORY_ONLY), std::span<const Opcode>(ONE_BYTE),
                                          std::span<const Opcode>(BRANCHES)})
        for (const Opcode& op : table) tabled.insert(op.mnemonic);
    std::set<std::string> rows;
    for (const KeywordEntry& row : testing::asm68().keywordRows) {
        std::string name(row.name.data(), row.name.size());
        name.erase(name.find_last_not_of(' ') + 1);
        if (row.level == 1 && row.code >= 0x54 && row.code <= 0xBE) rows.insert(name);
    }
    EXPECT_EQ(tabled.size(), 107u);
    EXPECT_EQ(rows, tabled);

    Program program = everyInstruction();
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm68(), program.source());
    ASSERT_EQ(run.status, 0);

    std::map<uint16_t, uint8_t> image = loadImage(run.file("T.OBJ"));
    uint16_t address = ORIGIN;
    std::vector<std::pair<int, std::string>> expectedDiagnostics;
    for (size_t i = 0; i < program.lines().size(); ++i) {
        const Line& line = program.lines()[i];
        SCOPED_TRACE(line.text);
        Bytes actual;
        for (size_t k = 0; k < line.expected.size(); ++k) {
            auto at = image.find(static_cast<uint16_t>(address + k));
            if (at != image.end()) actual.push_back(at->second);
        }
        EXPECT_EQ(actual, line.expected) << "at address 0x" << std::hex << address;
        address = static_cast<uint16_t>(address + line.expected.size());
        if (line.improperElement)
            expectedDiagnostics.emplace_back(Program::lineNumber(i), "improper element in expression");
    }
    EXPECT_EQ(image.size(), static_cast<size_t>(address - ORIGIN)) << "bytes outside the instructions";
    EXPECT_EQ(consoleDiagnostics(run.console()), expectedDiagnostics);
}

}  // namespace
}  // namespace xasm
