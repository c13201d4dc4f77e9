// SPDX-License-Identifier: MIT
#include "targets/m6805/m6805.h"

#include <array>

#include "driver/asm_state.h"
#include "scan/scanner.h"
#include "targets/target_support.h"

namespace xasm {

namespace {

enum class Class : uint8_t { None, OneByte, MemoryReference, ReadModifyWrite, Branch, BitBranch, BitSetClear };

struct InstructionRow {
    const char* name;
    uint8_t code;
    Class handler;
    uint8_t argument;  // opcode, column or base
};

constexpr uint8_t KW_X = 0x97;
constexpr uint8_t KW_X1 = 0x98;
constexpr uint8_t KW_X2 = 0x99;

// Machine records of the 6805 back-end.
enum : uint8_t {
    RT_OP_IMM8 = 30,
    RT_OP_REL8 = 31,
    RT_REL8 = 32,
    RT_OP_ADDR8 = 33,
    RT_OP_ADDR16 = 34,
    RT_ADDR8 = 36,
    RT_BIT_OP = 37,
};

// Mode bases of the two memory classes; the opcode is base + column.
constexpr uint8_t BASE_IMM = 0xA0, BASE_DIR = 0xB0, BASE_EXT = 0xC0, BASE_IX2 = 0xD0, BASE_IX1 = 0xE0,
                  BASE_IX = 0xF0;
constexpr uint8_t RMW_DIR = 0x30, RMW_IX1 = 0x60, RMW_IX = 0x70;

constexpr InstructionRow ROWS[] = {
    {"ADD     ", 0x43, Class::MemoryReference, 0xB}, {"ADC     ", 0x44, Class::MemoryReference, 0x9},
    {"AND.....", 0x45, Class::MemoryReference, 0x4}, {"BIT     ", 0x46, Class::MemoryReference, 0x5},
    {"BRCLR   ", 0x47, Class::BitBranch, 0x01},      {"BRSET   ", 0x48, Class::BitBranch, 0x00},
    {"BCLR    ", 0x49, Class::BitSetClear, 0x11},    {"BSET    ", 0x4A, Class::BitSetClear, 0x10},
    {"CLR     ", 0x4B, Class::ReadModifyWrite, 0xF}, {"CLRA    ", 0x4C, Class::OneByte, 0x4F},
    {"CLRX    ", 0x4D, Class::OneByte, 0x5F},        {"CMP     ", 0x4E, Class::MemoryReference, 0x1},
    {"COM     ", 0x50, Class::ReadModifyWrite, 0x3}, {"COMA    ", 0x51, Class::OneByte, 0x43},
    {"COMX    ", 0x52, Class::OneByte, 0x53},        {"MULT    ", 0x4F, Class::OneByte, 0x42},
    {"NEG     ", 0x53, Class::ReadModifyWrite, 0x0}, {"NEGA    ", 0x54, Class::OneByte, 0x40},
    {"NEGX    ", 0x55, Class::OneByte, 0x50},        {"DEC     ", 0x56, Class::ReadModifyWrite, 0xA},
    {"DECA    ", 0x57, Class::OneByte, 0x4A},        {"DECX    ", 0x58, Class::OneByte, 0x5A},
    {"EOR     ", 0x59, Class::MemoryReference, 0x8}, {"INC     ", 0x5A, Class::ReadModifyWrite, 0xC},
    {"INCA    ", 0x5B, Class::OneByte, 0x4C},        {"INCX    ", 0x5C, Class::OneByte, 0x5C},
    {"LDA     ", 0x5D, Class::MemoryReference, 0x6}, {"ORA     ", 0x5E, Class::MemoryReference, 0xA},
    {"ROL     ", 0x5F, Class::ReadModifyWrite, 0x9}, {"ROLA    ", 0x60, Class::OneByte, 0x49},
    {"ROLX    ", 0x61, Class::OneByte, 0x59},        {"ROR     ", 0x62, Class::ReadModifyWrite, 0x6},
    {"RORA    ", 0x63, Class::OneByte, 0x46},        {"RORX    ", 0x64, Class::OneByte, 0x56},
    {"ASR     ", 0x65, Class::ReadModifyWrite, 0x7}, {"ASRA    ", 0x66, Class::OneByte, 0x47},
    {"ASRX    ", 0x67, Class::OneByte, 0x57},        {"LSR     ", 0x68, Class::ReadModifyWrite, 0x4},
    {"LSRA    ", 0x69, Class::OneByte, 0x44},        {"LSRX    ", 0x6A, Class::OneByte, 0x54},
    {"LSL     ", 0x6B, Class::ReadModifyWrite, 0x8}, {"LSLA    ", 0x6C, Class::OneByte, 0x48},
    {"LSLX    ", 0x6D, Class::OneByte, 0x58},        {"STA     ", 0x6E, Class::MemoryReference, 0x7},
    {"SUB     ", 0x6F, Class::MemoryReference, 0x0}, {"SBC     ", 0x70, Class::MemoryReference, 0x2},
    {"TAX     ", 0x71, Class::OneByte, 0x97},        {"TXA     ", 0x72, Class::OneByte, 0x9F},
    {"TST     ", 0x73, Class::ReadModifyWrite, 0xD}, {"TSTA    ", 0x74, Class::OneByte, 0x4D},
    {"TSTX    ", 0x75, Class::OneByte, 0x5D},        {"LDX     ", 0x76, Class::MemoryReference, 0xE},
    {"CPX     ", 0x77, Class::MemoryReference, 0x3}, {"STX     ", 0x78, Class::MemoryReference, 0xF},
    {"BRA     ", 0x79, Class::Branch, 0x20},         {"BCC     ", 0x7A, Class::Branch, 0x24},
    {"BHS     ", 0x7A, Class::Branch, 0x24},         {"BCS     ", 0x7B, Class::Branch, 0x25},
    {"BLO     ", 0x7B, Class::Branch, 0x25},         {"BEQ     ", 0x7C, Class::Branch, 0x27},
    {"BHCC    ", 0x7D, Class::Branch, 0x28},         {"BHCS    ", 0x7E, Class::Branch, 0x29},
    {"BMI     ", 0x7F, Class::Branch, 0x2B},         {"BMC     ", 0x80, Class::Branch, 0x2C},
    {"BMS     ", 0x81, Class::Branch, 0x2D},         {"BIL     ", 0x82, Class::Branch, 0x2E},
    {"BIH     ", 0x83, Class::Branch, 0x2F},         {"BNE     ", 0x84, Class::Branch, 0x26},
    {"BRN     ", 0x85, Class::Branch, 0x21},         {"BHI     ", 0x86, Class::Branch, 0x22},
    {"BPL     ", 0x87, Class::Branch, 0x2A},         {"BLS     ", 0x88, Class::Branch, 0x23},
    {"BSR     ", 0x89, Class::Branch, 0xAD},         {"JMP     ", 0x8A, Class::MemoryReference, 0xC},
    {"JSR     ", 0x8B, Class::MemoryReference, 0xD}, {"NOP     ", 0x8C, Class::OneByte, 0x9D},
    {"RTI     ", 0x8D, Class::OneByte, 0x80},        {"RTS     ", 0x8E, Class::OneByte, 0x81},
    {"SWI     ", 0x8F, Class::OneByte, 0x83},        {"WAIT    ", 0x90, Class::OneByte, 0x8F},
    {"CLC     ", 0x91, Class::OneByte, 0x98},        {"CLI     ", 0x92, Class::OneByte, 0x9A},
    {"SEC     ", 0x93, Class::OneByte, 0x99},        {"SEI     ", 0x94, Class::OneByte, 0x9B},
    {"RSP     ", 0x95, Class::OneByte, 0x9C},        {"STOP    ", 0x96, Class::OneByte, 0x8E},
    {"X       ", KW_X, Class::None, 0},              {"X1      ", KW_X1, Class::None, 0},
    {"X2      ", KW_X2, Class::None, 0},
};

// BRSET and BSET carry the value 7 in their rows; nothing reads it.
constexpr auto KEYWORD_ROWS =
    keywordRowsOf(ROWS, [](const InstructionRow& row) -> uint16_t { return row.code == 0x48 || row.code == 0x4A ? 7 : 0; });
constexpr auto HANDLERS = handlerTableOf(ROWS, [](const InstructionRow& row) { return row.handler != Class::None; });

bool isStoreOrJump(uint8_t column) { return column == 0x7 || column == 0xC || column == 0xD || column == 0xF; }

void immediateOperand(AsmState& state, uint8_t column)
{
    nextToken(state);
    Operand operand = parseOperand(state);
    advanceLocation(state, 2);
    if (isStoreOrJump(column)) warnAtColumn(state, DIAG_IMPROPER_ELEMENT);
    uint8_t opcode = static_cast<uint8_t>(BASE_IMM + column);
    if (!operand.resolved) {
        writeMachineRecord(state, RT_OP_IMM8, opcode);
        return;
    }
    writeLiteralBytes(state, {opcode, lowByte(operand.value)});
    if (!inRange(operand.value, -128, 255)) warnAtColumn(state, DIAG_RANGE_BYTE);
}

constexpr OperandRecords RECORDS {RT_OP_ADDR8, RT_OP_ADDR16};

void eightBitOperand(AsmState& state, uint8_t opcode, const Operand& operand)
{
    advanceLocation(state, 2);
    if (!operand.resolved) {
        writeMachineRecord(state, RT_OP_ADDR8, opcode);
        return;
    }
    if (!inRange(operand.value, 0, 255)) warnAtColumn(state, DIAG_RANGE_BYTE);
    writeLiteralBytes(state, {opcode, lowByte(operand.value)});
}

void noIndexRegister(AsmState& state, const Operand& operand)
{
    warnAtColumn(state, DIAG_IMPROPER_ELEMENT);
    if (!operand.resolved) discardLastExpression(state);
}

void memoryIndexed(AsmState& state, uint8_t column, const Operand& operand)
{
    nextToken(state);
    switch (state.token.code) {
    case KW_X:
        if (!operand.resolved) {
            encodeWordOperand(state, static_cast<uint8_t>(BASE_IX2 + column), operand, RECORDS);
        } else if (operand.value == 0) {
            advanceLocation(state, 1);
            writeLiteralBytes(state, {static_cast<uint8_t>(BASE_IX + column)});
        } else if (inRange(operand.value, 1, 255)) {
            advanceLocation(state, 2);
            writeLiteralBytes(state, {static_cast<uint8_t>(BASE_IX1 + column), lowByte(operand.value)});
        } else {
            encodeWordOperand(state, static_cast<uint8_t>(BASE_IX2 + column), operand, RECORDS);
        }
        break;
    case KW_X1: eightBitOperand(state, static_cast<uint8_t>(BASE_IX1 + column), operand); break;
    case KW_X2: encodeWordOperand(state, static_cast<uint8_t>(BASE_IX2 + column), operand, RECORDS); break;
    default: noIndexRegister(state, operand); return;
    }
    nextToken(state);
}

void encodeMemoryReference(AsmState& state, uint8_t column)
{
    defineLineLabels(state, false);
    nextToken(state);
    Token& token = state.token;
    if (token.code == KW_X) {
        nextToken(state);
        advanceLocation(state, 1);
        writeLiteralBytes(state, {static_cast<uint8_t>(BASE_IX + column)});
        return;
    }
    if (token.code == TK_HASH) {
        immediateOperand(state, column);
        return;
    }
    ForcedMode forced = readForcedMode(state);  // no effect before an indexed operand
    Operand operand = parseOperand(state);
    if (token.code == TK_COMMA) {
        memoryIndexed(state, column, operand);
        return;
    }
    encodeDirectOrExtended(state, static_cast<uint8_t>(BASE_DIR + column), static_cast<uint8_t>(BASE_EXT + column),
                           operand, forced, RECORDS);
}

void encodeReadModifyWrite(AsmState& state, uint8_t column)
{
    defineLineLabels(state, false);
    nextToken(state);
    Token& token = state.token;
    if (token.code == KW_X) {
        nextToken(state);
        advanceLocation(state, 1);
        writeLiteralBytes(state, {static_cast<uint8_t>(RMW_IX + column)});
        return;
    }
    Operand operand = parseOperand(state);
    if (token.code != TK_COMMA) {
        eightBitOperand(state, static_cast<uint8_t>(RMW_DIR + column), operand);
        return;
    }
    nextToken(state);
    if (token.code == KW_X && operand.resolved && operand.value == 0) {
        advanceLocation(state, 1);
        writeLiteralBytes(state, {static_cast<uint8_t>(RMW_IX + column)});
    } else if (token.code == KW_X || token.code == KW_X1) {
        eightBitOperand(state, static_cast<uint8_t>(RMW_IX1 + column), operand);
    } else {
        noIndexRegister(state, operand);
        return;
    }
    nextToken(state);
}

// The bit number of BSET, BCLR, BRSET and BRCLR, followed by its comma.
void bitNumberOperand(AsmState& state, uint8_t base)
{
    Operand bit = parseOperand(state);
    if (state.token.code == TK_COMMA)
        nextToken(state);
    else
        warnAtColumn(state, DIAG_COMMA_EXPECTED);
    if (!bit.resolved) {
        writeMachineRecord(state, RT_BIT_OP, base);
        return;
    }
    if (!inRange(bit.value, 0, 7)) warnAtColumn(state, DIAG_OUT_OF_RANGE);
    writeLiteralBytes(state, {static_cast<uint8_t>(base + ((2 * bit.value) & 0x0E))});
}

void directAddressByte(AsmState& state, const Operand& address)
{
    if (!address.resolved) {
        writeMachineRecord(state, RT_ADDR8);
        return;
    }
    if (!inRange(address.value, 0, 255)) warnAtColumn(state, DIAG_RANGE_BYTE);
    writeLiteralBytes(state, {lowByte(address.value)});
}

void encodeBitBranch(AsmState& state, uint8_t base)
{
    defineLineLabels(state, false);
    nextToken(state);
    bitNumberOperand(state, base);
    Operand address = parseOperand(state);
    if (state.token.code == TK_COMMA)
        nextToken(state);
    else
        warnAtColumn(state, DIAG_COMMA_EXPECTED);
    advanceLocation(state, 3);
    directAddressByte(state, address);
    Operand target = parseOperand(state);
    if (!target.resolved) {
        writeMachineRecord(state, RT_REL8);
        return;
    }
    uint16_t offset = branchOffset(target.value, state.statement.locationCounter);
    writeLiteralBytes(state, {lowByte(offset)});
    if (!inRange(offset, -128, 127)) warnAtColumn(state, DIAG_BRANCH_OUT_OF_BOUNDS);
}

void encodeBitSetClear(AsmState& state, uint8_t base)
{
    defineLineLabels(state, false);
    nextToken(state);
    bitNumberOperand(state, base);
    Operand address = parseOperand(state);
    advanceLocation(state, 2);
    directAddressByte(state, address);
}

void assembleInstruction(AsmState& state)
{
    const InstructionRow* row = HANDLERS[state.token.code];
    if (!row) return;  // X, X1, X2: no instruction
    switch (row->handler) {
    case Class::OneByte: encodeOneByteInstruction(state, row->argument); return;
    case Class::MemoryReference: encodeMemoryReference(state, row->argument); return;
    case Class::ReadModifyWrite: encodeReadModifyWrite(state, row->argument); return;
    case Class::Branch: encodeRelativeBranch(state, row->argument, RT_OP_REL8); return;
    case Class::BitBranch: encodeBitBranch(state, row->argument); return;
    case Class::BitSetClear: encodeBitSetClear(state, row->argument); return;
    case Class::None: return;
    }
}

void resolveMachineRecord(AsmState& state, uint8_t type)
{
    switch (type) {
    case RT_OP_IMM8: completeOpcodeAndByte(state, -128, 255, DIAG_RANGE_BYTE); return;
    case RT_OP_ADDR8: completeOpcodeAndByte(state, 0, 255, DIAG_RANGE_BYTE); return;
    case RT_ADDR8: emitObjectByte(state, lowByte(evaluateChecked(state, 0, 255, DIAG_RANGE_BYTE))); return;
    case RT_OP_ADDR16: completeOpcodeAndWord(state); return;
    case RT_BIT_OP: {
        // Unlike pass 1 the bit number is not masked: a number beyond 7
        // moves the opcode out of its group.
        uint16_t value = evaluateChecked(state, 0, 7, DIAG_OUT_OF_RANGE);
        uint8_t base = readRecordByte(state);
        emitObjectByte(state, static_cast<uint8_t>(base + 2 * lowByte(value)));
        return;
    }
    case RT_OP_REL8: completeOpcodeAndBranch(state); return;
    case RT_REL8: emitBranchOffset(state, evaluateNextExpression(state)); return;
    default: return;  // not a record of this back-end
    }
}

}  // namespace

const TargetSpec& m6805Target()
{
    static const TargetSpec target {"asm685", "6805", KEYWORD_ROWS, assembleInstruction, resolveMachineRecord};
    return target;
}

}  // namespace xasm
