// SPDX-License-Identifier: MIT
#include "targets/m6800/m6800.h"

#include <array>

#include "driver/asm_state.h"
#include "scan/scanner.h"
#include "targets/target_support.h"

namespace xasm {

namespace {

enum class Class : uint8_t { None, OneByte, Accumulator, WordRegister, MemoryOnly, Branch };

struct InstructionRow {
    const char* name;
    uint8_t code;
    Class handler;
    uint8_t opcode;  // the immediate opcode, the indexed opcode, or the opcode
};

constexpr uint8_t KW_X = 0xBF;

// Machine records of the 6800 back-end.
enum : uint8_t {
    RT_OP_IMM8 = 28,
    RT_OP_REL8 = 29,
    RT_OP_ADDR8 = 30,
    RT_OP_ADDR16 = 33,
};

// Mode offsets from the immediate opcode (accumulator and 16-bit register
// classes) and from the indexed opcode (memory-only class).
constexpr uint8_t DIRECT_OFFSET = 0x10, INDEXED_OFFSET = 0x20, EXTENDED_OFFSET = 0x30;
constexpr uint8_t MEMORY_EXTENDED_OFFSET = 0x10;

constexpr InstructionRow ROWS[] = {
    {"ADDA    ", 0x54, Class::Accumulator, 0x8B}, {"ADDB    ", 0x55, Class::Accumulator, 0xCB},
    {"ABA     ", 0x56, Class::OneByte, 0x1B},     {"ADCA    ", 0x57, Class::Accumulator, 0x89},
    {"ADCB    ", 0x58, Class::Accumulator, 0xC9}, {"ANDA    ", 0x59, Class::Accumulator, 0x84},
    {"ANDB    ", 0x5A, Class::Accumulator, 0xC4}, {"BITA    ", 0x5B, Class::Accumulator, 0x85},
    {"BITB    ", 0x5C, Class::Accumulator, 0xC5}, {"CLR     ", 0x5D, Class::MemoryOnly, 0x6F},
    {"CLRA    ", 0x5E, Class::OneByte, 0x4F},     {"CLRB    ", 0x5F, Class::OneByte, 0x5F},
    {"CMPA    ", 0x60, Class::Accumulator, 0x81}, {"CMPB    ", 0x61, Class::Accumulator, 0xC1},
    {"CBA     ", 0x62, Class::OneByte, 0x11},     {"COM     ", 0x63, Class::MemoryOnly, 0x63},
    {"COMA    ", 0x64, Class::OneByte, 0x43},     {"COMB    ", 0x65, Class::OneByte, 0x53},
    {"NEG     ", 0x66, Class::MemoryOnly, 0x60},  {"NEGA    ", 0x67, Class::OneByte, 0x40},
    {"NEGB    ", 0x68, Class::OneByte, 0x50},     {"DAA     ", 0x69, Class::OneByte, 0x19},
    {"DEC     ", 0x6A, Class::MemoryOnly, 0x6A},  {"DECA    ", 0x6B, Class::OneByte, 0x4A},
    {"DECB    ", 0x6C, Class::OneByte, 0x5A},     {"EORA    ", 0x6D, Class::Accumulator, 0x88},
    {"EORB    ", 0x6E, Class::Accumulator, 0xC8}, {"INC     ", 0x6F, Class::MemoryOnly, 0x6C},
    {"INCA    ", 0x70, Class::OneByte, 0x4C},     {"INCB    ", 0x71, Class::OneByte, 0x5C},
    {"LDAA    ", 0x72, Class::Accumulator, 0x86}, {"LDAB    ", 0x73, Class::Accumulator, 0xC6},
    {"ORAA    ", 0x74, Class::Accumulator, 0x8A}, {"ORAB    ", 0x75, Class::Accumulator, 0xCA},
    {"PSHA    ", 0x76, Class::OneByte, 0x36},     {"PSHB    ", 0x77, Class::OneByte, 0x37},
    {"PULA    ", 0x78, Class::OneByte, 0x32},     {"PULB    ", 0x79, Class::OneByte, 0x33},
    {"ROL     ", 0x7A, Class::MemoryOnly, 0x69},  {"ROLA    ", 0x7B, Class::OneByte, 0x49},
    {"ROLB    ", 0x7C, Class::OneByte, 0x59},     {"ROR     ", 0x7D, Class::MemoryOnly, 0x66},
    {"RORA    ", 0x7E, Class::OneByte, 0x46},     {"RORB    ", 0x7F, Class::OneByte, 0x56},
    {"ASL     ", 0x80, Class::MemoryOnly, 0x68},  {"ASLA    ", 0x81, Class::OneByte, 0x48},
    {"ASLB    ", 0x82, Class::OneByte, 0x58},     {"ASR     ", 0x83, Class::MemoryOnly, 0x67},
    {"ASRA    ", 0x84, Class::OneByte, 0x47},     {"ASRB    ", 0x85, Class::OneByte, 0x57},
    {"LSR     ", 0x86, Class::MemoryOnly, 0x64},  {"LSRA    ", 0x87, Class::OneByte, 0x44},
    {"LSRB    ", 0x88, Class::OneByte, 0x54},     {"STAA    ", 0x89, Class::Accumulator, 0x87},
    {"STAB    ", 0x8A, Class::Accumulator, 0xC7}, {"SUBA    ", 0x8B, Class::Accumulator, 0x80},
    {"SUBB    ", 0x8C, Class::Accumulator, 0xC0}, {"SBA     ", 0x8D, Class::OneByte, 0x10},
    {"SBCA    ", 0x8E, Class::Accumulator, 0x82}, {"SBCB    ", 0x8F, Class::Accumulator, 0xC2},
    {"TAB     ", 0x90, Class::OneByte, 0x16},     {"TBA     ", 0x91, Class::OneByte, 0x17},
    {"TST     ", 0x92, Class::MemoryOnly, 0x6D},  {"TSTA    ", 0x93, Class::OneByte, 0x4D},
    {"TSTB    ", 0x94, Class::OneByte, 0x5D},     {"CPX     ", 0x95, Class::WordRegister, 0x8C},
    {"DEX     ", 0x96, Class::OneByte, 0x09},     {"DES     ", 0x97, Class::OneByte, 0x34},
    {"INX     ", 0x98, Class::OneByte, 0x08},     {"INS     ", 0x99, Class::OneByte, 0x31},
    {"LDX     ", 0x9A, Class::WordRegister, 0xCE}, {"LDS     ", 0x9B, Class::WordRegister, 0x8E},
    {"STX     ", 0x9C, Class::WordRegister, 0xCF}, {"STS     ", 0x9D, Class::WordRegister, 0x8F},
    {"TXS     ", 0x9E, Class::OneByte, 0x35},     {"TSX     ", 0x9F, Class::OneByte, 0x30},
    {"BRA     ", 0xA0, Class::Branch, 0x20},      {"BCC     ", 0xA1, Class::Branch, 0x24},
    {"BCS     ", 0xA2, Class::Branch, 0x25},      {"BEQ     ", 0xA3, Class::Branch, 0x27},
    {"BGE     ", 0xA4, Class::Branch, 0x2C},      {"BGT     ", 0xA5, Class::Branch, 0x2E},
    {"BHI     ", 0xA6, Class::Branch, 0x22},      {"BLE     ", 0xA7, Class::Branch, 0x2F},
    {"BLS     ", 0xA8, Class::Branch, 0x23},      {"BLT     ", 0xA9, Class::Branch, 0x2D},
    {"BMI     ", 0xAA, Class::Branch, 0x2B},      {"BNE     ", 0xAB, Class::Branch, 0x26},
    {"BVC     ", 0xAC, Class::Branch, 0x28},      {"BVS     ", 0xAD, Class::Branch, 0x29},
    {"BPL     ", 0xAE, Class::Branch, 0x2A},      {"BSR     ", 0xAF, Class::Branch, 0x8D},
    {"JMP     ", 0xB0, Class::MemoryOnly, 0x6E},  {"JSR     ", 0xB1, Class::MemoryOnly, 0xAD},
    {"NOP     ", 0xB2, Class::OneByte, 0x01},     {"RTI     ", 0xB3, Class::OneByte, 0x3B},
    {"RTS     ", 0xB4, Class::OneByte, 0x39},     {"SWI     ", 0xB5, Class::OneByte, 0x3F},
    {"WAI     ", 0xB6, Class::OneByte, 0x3E},     {"CLC     ", 0xB7, Class::OneByte, 0x0C},
    {"CLI     ", 0xB8, Class::OneByte, 0x0E},     {"CLV     ", 0xB9, Class::OneByte, 0x0A},
    {"SEC     ", 0xBA, Class::OneByte, 0x0D},     {"SEI     ", 0xBB, Class::OneByte, 0x0F},
    {"SEV     ", 0xBC, Class::OneByte, 0x0B},     {"TAP     ", 0xBD, Class::OneByte, 0x06},
    {"TPA     ", 0xBE, Class::OneByte, 0x07},     {"X       ", KW_X, Class::None, 0},
};

constexpr auto KEYWORD_ROWS = keywordRowsOf(ROWS, [](const InstructionRow&) -> uint16_t { return 0; });
constexpr auto HANDLERS = handlerTableOf(ROWS, [](const InstructionRow& row) { return row.handler != Class::None; });

constexpr OperandRecords RECORDS {RT_OP_ADDR8, RT_OP_ADDR16};

// STAA, STAB: immediate opcodes whose low three bits are 7.
bool isAccumulatorStore(uint8_t immediate) { return (immediate & 0x07) == 0x07; }
// STX, STS: immediate opcodes whose low nibble is F.
bool isRegisterStore(uint8_t immediate) { return (immediate & 0x0F) == 0x0F; }

void immediateOperand(AsmState& state, uint8_t opcode, bool wordRegister)
{
    nextToken(state);
    Operand operand = parseOperand(state);
    advanceLocation(state, wordRegister ? 3 : 2);
    if (wordRegister ? isRegisterStore(opcode) : isAccumulatorStore(opcode)) warnAtColumn(state, DIAG_IMPROPER_ELEMENT);
    if (!operand.resolved) {
        writeMachineRecord(state, wordRegister ? RT_OP_ADDR16 : RT_OP_IMM8, opcode);
        return;
    }
    if (wordRegister) {
        writeLiteralBytes(state, {opcode, highByte(operand.value), lowByte(operand.value)});
        return;
    }
    writeLiteralBytes(state, {opcode, lowByte(operand.value)});
    if (!inRange(operand.value, -128, 255)) warnAtColumn(state, DIAG_RANGE_BYTE);
}

// ",X" after an operand: the comma is current. Any other register is
// reported, and the statement is still assembled as indexed.
void indexedOperand(AsmState& state, uint8_t opcode, const Operand& operand)
{
    nextToken(state);
    if (state.token.code == KW_X)
        nextToken(state);
    else
        warnAtColumn(state, DIAG_IMPROPER_ELEMENT);
    advanceLocation(state, 2);
    if (!operand.resolved) {
        writeMachineRecord(state, RT_OP_ADDR8, opcode);
        return;
    }
    writeLiteralBytes(state, {opcode, lowByte(operand.value)});
    if (!inRange(operand.value, 0, 255)) warnAtColumn(state, DIAG_RANGE_UNSIGNED_BYTE);
}

// The accumulator and 16-bit register classes, which differ only in their
// immediate form.
void encodeRegisterOperand(AsmState& state, uint8_t immediate, bool wordRegister)
{
    defineLineLabels(state, false);
    nextToken(state);
    Token& token = state.token;
    if (token.code == TK_HASH) {
        immediateOperand(state, immediate, wordRegister);
        return;
    }
    ForcedMode forced = readForcedMode(state);
    Operand operand = parseOperand(state);
    if (token.code == TK_COMMA) {
        if (forced.given()) recordDiagnostic(state, DIAG_IMPROPER_ELEMENT, forced.column);
        indexedOperand(state, static_cast<uint8_t>(immediate + INDEXED_OFFSET), operand);
        return;
    }
    encodeDirectOrExtended(state, static_cast<uint8_t>(immediate + DIRECT_OFFSET),
                           static_cast<uint8_t>(immediate + EXTENDED_OFFSET), operand, forced, RECORDS);
}

void encodeMemoryOnly(AsmState& state, uint8_t indexed)
{
    defineLineLabels(state, false);
    nextToken(state);
    Operand operand = parseOperand(state);
    if (state.token.code == TK_COMMA)
        indexedOperand(state, indexed, operand);
    else
        encodeWordOperand(state, static_cast<uint8_t>(indexed + MEMORY_EXTENDED_OFFSET), operand, RECORDS);
}

void assembleInstruction(AsmState& state)
{
    const InstructionRow* row = HANDLERS[state.token.code];
    if (!row) return;  // X: no instruction
    switch (row->handler) {
    case Class::OneByte: encodeOneByteInstruction(state, row->opcode); return;
    case Class::Accumulator: encodeRegisterOperand(state, row->opcode, false); return;
    case Class::WordRegister: encodeRegisterOperand(state, row->opcode, true); return;
    case Class::MemoryOnly: encodeMemoryOnly(state, row->opcode); return;
    case Class::Branch: encodeRelativeBranch(state, row->opcode, RT_OP_REL8); return;
    case Class::None: return;
    }
}

void resolveMachineRecord(AsmState& state, uint8_t type)
{
    switch (type) {
    case RT_OP_IMM8: completeOpcodeAndByte(state, -128, 255, DIAG_RANGE_BYTE); return;
    case RT_OP_ADDR8: completeOpcodeAndByte(state, 0, 255, DIAG_RANGE_UNSIGNED_BYTE); return;
    case RT_OP_ADDR16: completeOpcodeAndWord(state); return;
    case RT_OP_REL8: completeOpcodeAndBranch(state); return;
    default: return;  // not a record of this back-end
    }
}

}  // namespace

const TargetSpec& m6800Target()
{
    static const TargetSpec target {"asm68", "6800", KEYWORD_ROWS, assembleInstruction, resolveMachineRecord};
    return target;
}

}  // namespace xasm
