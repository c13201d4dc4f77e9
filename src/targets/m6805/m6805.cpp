// SPDX-License-Identifier: MIT
#include "targets/m6805/m6805.h"

#include "statements/asm_state.h"
#include "statements/classic_rows.h"
#include "targets/target_support.h"

namespace xasm {

namespace {

constexpr uint8_t KW_X = 0x97;
constexpr uint8_t KW_X1 = 0x98;
constexpr uint8_t KW_X2 = 0x99;

// Mode bases of the two memory classes; the opcode is base + column.
constexpr uint8_t BASE_IMM = 0xA0, BASE_DIR = 0xB0, BASE_EXT = 0xC0, BASE_IX2 = 0xD0, BASE_IX1 = 0xE0,
                  BASE_IX = 0xF0;
constexpr uint8_t RMW_DIR = 0x30, RMW_IX1 = 0x60, RMW_IX = 0x70;

// Pass 2 of the machine records.
void completeImmediate(AsmState& state, uint8_t opcode)
{
    completeOpcodeAndByte(state, opcode, BYTE_VALUES, DIAG_RANGE_BYTE);
}

void completeDirect(AsmState& state, uint8_t opcode)
{
    completeOpcodeAndByte(state, opcode, UNSIGNED_BYTE_VALUES, DIAG_RANGE_BYTE);
}

void completeAddressByte(AsmState& state, uint8_t)
{
    emitObjectByte(state, lowByte(evaluateChecked(state, UNSIGNED_BYTE_VALUES, DIAG_RANGE_BYTE)));
}

void completeBitOpcode(AsmState& state, uint8_t base)
{
    // Unlike pass 1 the bit number is not masked: a number beyond 7 moves
    // the opcode out of its group.
    uint16_t value = evaluateChecked(state, BIT_NUMBERS, DIAG_OUT_OF_RANGE);
    emitObjectByte(state, static_cast<uint8_t>(base + 2 * lowByte(value)));
}

void completeBranchOffset(AsmState& state, uint8_t) { emitBranchOffset(state, evaluateNextExpression(state)); }

// The machine records of the 6805 back-end.
constexpr MachineRecord OP_IMM8 {30, RecordPayload::Opcode, completeImmediate};
constexpr MachineRecord OP_REL8 {31, RecordPayload::Opcode, completeOpcodeAndBranch};
constexpr MachineRecord REL8 {32, RecordPayload::None, completeBranchOffset};
constexpr MachineRecord OP_ADDR8 {33, RecordPayload::Opcode, completeDirect};
constexpr MachineRecord OP_ADDR16 {34, RecordPayload::Opcode, completeOpcodeAndWord};
constexpr MachineRecord ADDR8 {36, RecordPayload::None, completeAddressByte};
constexpr MachineRecord BIT_OP {37, RecordPayload::Opcode, completeBitOpcode};

constexpr MachineRecord MACHINE_RECORDS[] = {OP_IMM8, OP_REL8, REL8, OP_ADDR8, OP_ADDR16, ADDR8, BIT_OP};

constexpr OperandRecords RECORDS {OP_ADDR8, OP_ADDR16};

// Pass 1 of the instruction classes.
bool isStoreOrJump(uint8_t column) { return column == 0x7 || column == 0xC || column == 0xD || column == 0xF; }

void immediateOperand(AsmState& state, uint8_t column)
{
    nextToken(state);
    Operand operand = parseOperand(state);
    advanceLocation(state, 2);
    if (isStoreOrJump(column)) warnAtColumn(state, DIAG_IMPROPER_ELEMENT);
    uint8_t opcode = static_cast<uint8_t>(BASE_IMM + column);
    if (!operand.resolved) {
        writeMachineRecord(state, OP_IMM8, opcode);
        return;
    }
    state.records.writeLiteralBytes({opcode, lowByte(operand.value)});
    if (!inRange(operand.value, BYTE_VALUES)) warnAtColumn(state, DIAG_RANGE_BYTE);
}

void eightBitOperand(AsmState& state, uint8_t opcode, const Operand& operand)
{
    advanceLocation(state, 2);
    if (!operand.resolved) {
        writeMachineRecord(state, OP_ADDR8, opcode);
        return;
    }
    if (!inRange(operand.value, UNSIGNED_BYTE_VALUES)) warnAtColumn(state, DIAG_RANGE_BYTE);
    state.records.writeLiteralBytes({opcode, lowByte(operand.value)});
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
            state.records.writeLiteralBytes({static_cast<uint8_t>(BASE_IX + column)});
        } else if (inRange(operand.value, {1, 255})) {
            advanceLocation(state, 2);
            state.records.writeLiteralBytes({static_cast<uint8_t>(BASE_IX1 + column), lowByte(operand.value)});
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

void memoryReference(AsmState& state, uint8_t column)
{
    Token& token = state.token;
    if (token.code == KW_X) {
        nextToken(state);
        advanceLocation(state, 1);
        state.records.writeLiteralBytes({static_cast<uint8_t>(BASE_IX + column)});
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

void readModifyWrite(AsmState& state, uint8_t column)
{
    Token& token = state.token;
    if (token.code == KW_X) {
        nextToken(state);
        advanceLocation(state, 1);
        state.records.writeLiteralBytes({static_cast<uint8_t>(RMW_IX + column)});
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
        state.records.writeLiteralBytes({static_cast<uint8_t>(RMW_IX + column)});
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
        writeMachineRecord(state, BIT_OP, base);
        return;
    }
    if (!inRange(bit.value, BIT_NUMBERS)) warnAtColumn(state, DIAG_OUT_OF_RANGE);
    state.records.writeLiteralBytes({static_cast<uint8_t>(base + ((2 * bit.value) & 0x0E))});
}

void directAddressByte(AsmState& state, const Operand& address)
{
    if (!address.resolved) {
        writeMachineRecord(state, ADDR8);
        return;
    }
    if (!inRange(address.value, UNSIGNED_BYTE_VALUES)) warnAtColumn(state, DIAG_RANGE_BYTE);
    state.records.writeLiteralBytes({lowByte(address.value)});
}

void bitBranch(AsmState& state, uint8_t base)
{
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
        writeMachineRecord(state, REL8);
        return;
    }
    uint16_t offset = branchOffset(target.value, state.statement.locationCounter);
    state.records.writeLiteralBytes({lowByte(offset)});
    if (!inRange(offset, BRANCH_OFFSETS)) warnAtColumn(state, DIAG_BRANCH_OUT_OF_BOUNDS);
}

void bitSetClear(AsmState& state, uint8_t base)
{
    bitNumberOperand(state, base);
    Operand address = parseOperand(state);
    advanceLocation(state, 2);
    directAddressByte(state, address);
}

void relativeBranch(AsmState& state, uint8_t opcode) { encodeRelativeBranch(state, opcode, OP_REL8); }
// Defined here, so that the table builds can tell it from the other handlers.
void oneByte(AsmState& state, uint8_t opcode) { encodeOneByteInstruction(state, opcode); }

constexpr InstructionHandler ONE_BYTE = oneByte;
constexpr InstructionHandler MEMORY = memoryReference;
constexpr InstructionHandler READ_MODIFY_WRITE = readModifyWrite;
constexpr InstructionHandler BRANCH = relativeBranch;
constexpr InstructionHandler BIT_BRANCH = bitBranch;
constexpr InstructionHandler BIT_SET_CLEAR = bitSetClear;

// Name, keyword code, handler, its argument (the opcode, the column of the
// memory classes, the base of the bit classes), machine level. BRSET and
// BSET carry the value 7; nothing reads it.
constexpr InstructionRow ROWS[] = {
    {"ADD", 0x43, MEMORY, 0xB, 1},              {"ADC", 0x44, MEMORY, 0x9, 1},
    {"AND", 0x45, MEMORY, 0x4, 1},              {"BIT", 0x46, MEMORY, 0x5, 1},
    {"BRCLR", 0x47, BIT_BRANCH, 0x01, 1},       {"BRSET", 0x48, BIT_BRANCH, 0x00, 1, Alias::No, 7},
    {"BCLR", 0x49, BIT_SET_CLEAR, 0x11, 1},     {"BSET", 0x4A, BIT_SET_CLEAR, 0x10, 1, Alias::No, 7},
    {"CLR", 0x4B, READ_MODIFY_WRITE, 0xF, 1},   {"CLRA", 0x4C, ONE_BYTE, 0x4F, 1},
    {"CLRX", 0x4D, ONE_BYTE, 0x5F, 1},          {"CMP", 0x4E, MEMORY, 0x1, 1},
    {"COM", 0x50, READ_MODIFY_WRITE, 0x3, 1},   {"COMA", 0x51, ONE_BYTE, 0x43, 1},
    {"COMX", 0x52, ONE_BYTE, 0x53, 1},          {"MULT", 0x4F, ONE_BYTE, 0x42, 1},
    {"NEG", 0x53, READ_MODIFY_WRITE, 0x0, 1},   {"NEGA", 0x54, ONE_BYTE, 0x40, 1},
    {"NEGX", 0x55, ONE_BYTE, 0x50, 1},          {"DEC", 0x56, READ_MODIFY_WRITE, 0xA, 1},
    {"DECA", 0x57, ONE_BYTE, 0x4A, 1},          {"DECX", 0x58, ONE_BYTE, 0x5A, 1},
    {"EOR", 0x59, MEMORY, 0x8, 1},              {"INC", 0x5A, READ_MODIFY_WRITE, 0xC, 1},
    {"INCA", 0x5B, ONE_BYTE, 0x4C, 1},          {"INCX", 0x5C, ONE_BYTE, 0x5C, 1},
    {"LDA", 0x5D, MEMORY, 0x6, 1},              {"ORA", 0x5E, MEMORY, 0xA, 1},
    {"ROL", 0x5F, READ_MODIFY_WRITE, 0x9, 1},   {"ROLA", 0x60, ONE_BYTE, 0x49, 1},
    {"ROLX", 0x61, ONE_BYTE, 0x59, 1},          {"ROR", 0x62, READ_MODIFY_WRITE, 0x6, 1},
    {"RORA", 0x63, ONE_BYTE, 0x46, 1},          {"RORX", 0x64, ONE_BYTE, 0x56, 1},
    {"ASR", 0x65, READ_MODIFY_WRITE, 0x7, 1},   {"ASRA", 0x66, ONE_BYTE, 0x47, 1},
    {"ASRX", 0x67, ONE_BYTE, 0x57, 1},          {"LSR", 0x68, READ_MODIFY_WRITE, 0x4, 1},
    {"LSRA", 0x69, ONE_BYTE, 0x44, 1},          {"LSRX", 0x6A, ONE_BYTE, 0x54, 1},
    {"LSL", 0x6B, READ_MODIFY_WRITE, 0x8, 1},   {"LSLA", 0x6C, ONE_BYTE, 0x48, 1},
    {"LSLX", 0x6D, ONE_BYTE, 0x58, 1},          {"STA", 0x6E, MEMORY, 0x7, 1},
    {"SUB", 0x6F, MEMORY, 0x0, 1},              {"SBC", 0x70, MEMORY, 0x2, 1},
    {"TAX", 0x71, ONE_BYTE, 0x97, 1},           {"TXA", 0x72, ONE_BYTE, 0x9F, 1},
    {"TST", 0x73, READ_MODIFY_WRITE, 0xD, 1},   {"TSTA", 0x74, ONE_BYTE, 0x4D, 1},
    {"TSTX", 0x75, ONE_BYTE, 0x5D, 1},          {"LDX", 0x76, MEMORY, 0xE, 1},
    {"CPX", 0x77, MEMORY, 0x3, 1},              {"STX", 0x78, MEMORY, 0xF, 1},
    {"BRA", 0x79, BRANCH, 0x20, 1},             {"BCC", 0x7A, BRANCH, 0x24, 1},
    {"BHS", 0x7A, BRANCH, 0x24, 1, Alias::Yes}, {"BCS", 0x7B, BRANCH, 0x25, 1},
    {"BLO", 0x7B, BRANCH, 0x25, 1, Alias::Yes}, {"BEQ", 0x7C, BRANCH, 0x27, 1},
    {"BHCC", 0x7D, BRANCH, 0x28, 1},            {"BHCS", 0x7E, BRANCH, 0x29, 1},
    {"BMI", 0x7F, BRANCH, 0x2B, 1},             {"BMC", 0x80, BRANCH, 0x2C, 1},
    {"BMS", 0x81, BRANCH, 0x2D, 1},             {"BIL", 0x82, BRANCH, 0x2E, 1},
    {"BIH", 0x83, BRANCH, 0x2F, 1},             {"BNE", 0x84, BRANCH, 0x26, 1},
    {"BRN", 0x85, BRANCH, 0x21, 1},             {"BHI", 0x86, BRANCH, 0x22, 1},
    {"BPL", 0x87, BRANCH, 0x2A, 1},             {"BLS", 0x88, BRANCH, 0x23, 1},
    {"BSR", 0x89, BRANCH, 0xAD, 1},             {"JMP", 0x8A, MEMORY, 0xC, 1},
    {"JSR", 0x8B, MEMORY, 0xD, 1},              {"NOP", 0x8C, ONE_BYTE, 0x9D, 1},
    {"RTI", 0x8D, ONE_BYTE, 0x80, 1},           {"RTS", 0x8E, ONE_BYTE, 0x81, 1},
    {"SWI", 0x8F, ONE_BYTE, 0x83, 1},           {"WAIT", 0x90, ONE_BYTE, 0x8F, 1},
    {"CLC", 0x91, ONE_BYTE, 0x98, 1},           {"CLI", 0x92, ONE_BYTE, 0x9A, 1},
    {"SEC", 0x93, ONE_BYTE, 0x99, 1},           {"SEI", 0x94, ONE_BYTE, 0x9B, 1},
    {"RSP", 0x95, ONE_BYTE, 0x9C, 1},           {"STOP", 0x96, ONE_BYTE, 0x8E, 1},
    {"X", KW_X, nullptr, 0, 1},                 {"X1", KW_X1, nullptr, 0, 1},
    {"X2", KW_X2, nullptr, 0, 1},
};

constexpr auto KEYWORD_ROWS = keywordEntriesOf(ROWS);
constexpr InstructionTable INSTRUCTIONS = instructionTableOf(ROWS);
constexpr MachineRecordTable MACHINE_RECORD_TABLE = machineRecordTableOf(MACHINE_RECORDS);
constexpr InstructionHandler OPERANDLESS[] = {ONE_BYTE};
// The Motorola spellings that the native rows leave out.
constexpr ClassicAlias CLASSIC_ALIASES[] = {
    {"MUL", "MULT"},
    {"ASL", "LSL"},
    {"ASLA", "LSLA"},
    {"ASLX", "LSLX"},
};
constexpr auto CLASSIC_KEYWORDS =
    classicKeywordsOf<classicKeywordCount(ROWS, CLASSIC_ALIASES)>(ROWS, CLASSIC_ALIASES, OPERANDLESS);

}  // namespace

const TargetSpec& m6805Target()
{
    static constexpr CpuLevel CPUS[] = {{"6805", 1}};
    static const TargetSpec target {
        "asm685", "6805", KEYWORD_ROWS, INSTRUCTIONS, MACHINE_RECORD_TABLE,
        1,        CPUS,   "machine level, 0 or 1 (default 1)", CLASSIC_KEYWORDS};
    return target;
}

}  // namespace xasm
