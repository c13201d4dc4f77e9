// SPDX-License-Identifier: MIT
#include "targets/m6800/m6800.h"

#include "statements/asm_state.h"
#include "statements/classic_rows.h"
#include "targets/target_support.h"

namespace xasm {

namespace {

constexpr uint8_t KW_X = 0xBF;
constexpr uint8_t KW_Y = 0xCB;

// The machine levels: the 6800, the 6801/6803, the 68HC11.
constexpr uint8_t M6800 = 1, M6801 = 2, M68HC11 = 3;

// Mode offsets from the immediate opcode (accumulator and 16-bit register
// classes) and from the indexed opcode (memory-only class).
constexpr uint8_t DIRECT_OFFSET = 0x10, INDEXED_OFFSET = 0x20, EXTENDED_OFFSET = 0x30;
constexpr uint8_t MEMORY_EXTENDED_OFFSET = 0x10;
// The bit instructions: the n,X opcode from the direct one.
constexpr uint8_t BIT_SET_CLEAR_INDEXED_OFFSET = 0x08, BIT_BRANCH_INDEXED_OFFSET = 0x0C;

// The 68HC11 reaches its added opcodes through a prebyte: Y's instructions
// and the n,Y forms through 18, CPD through 1A, a few n,Y forms through CD.
constexpr uint8_t PREBYTE_18 = 0x18, PREBYTE_1A = 0x1A, PREBYTE_CD = 0xCD, NO_PREBYTE = 0x00;

// Pass 2 of the machine records.
void completeImmediate(AsmState& state, uint8_t opcode)
{
    completeOpcodeAndByte(state, opcode, BYTE_VALUES, DIAG_RANGE_BYTE);
}

void completeDirectOrIndexed(AsmState& state, uint8_t opcode)
{
    completeOpcodeAndByte(state, opcode, UNSIGNED_BYTE_VALUES, DIAG_RANGE_UNSIGNED_BYTE);
}

void completeAddressByte(AsmState& state, uint8_t)
{
    emitObjectByte(state, lowByte(evaluateChecked(state, UNSIGNED_BYTE_VALUES, DIAG_RANGE_UNSIGNED_BYTE)));
}

void completeMaskByte(AsmState& state, uint8_t)
{
    emitObjectByte(state, lowByte(evaluateChecked(state, BYTE_VALUES, DIAG_RANGE_BYTE)));
}

void completeBranchOffset(AsmState& state, uint8_t) { emitBranchOffset(state, evaluateNextExpression(state)); }

// The machine records of the 6800 back-end. ADDR8, MASK8 and REL8 are the
// operands of the 68HC11's bit instructions, written after their opcode:
// the address or offset, the mask, the branch offset.
constexpr MachineRecord OP_IMM8 {28, RecordPayload::Opcode, completeImmediate};
constexpr MachineRecord OP_REL8 {29, RecordPayload::Opcode, completeOpcodeAndBranch};
constexpr MachineRecord OP_ADDR8 {30, RecordPayload::Opcode, completeDirectOrIndexed};
constexpr MachineRecord ADDR8 {31, RecordPayload::None, completeAddressByte};
constexpr MachineRecord MASK8 {32, RecordPayload::None, completeMaskByte};
constexpr MachineRecord OP_ADDR16 {33, RecordPayload::Opcode, completeOpcodeAndWord};
constexpr MachineRecord REL8 {34, RecordPayload::None, completeBranchOffset};

constexpr MachineRecord MACHINE_RECORDS[] = {OP_IMM8, OP_REL8, OP_ADDR8, ADDR8, MASK8, OP_ADDR16, REL8};

constexpr OperandRecords RECORDS {OP_ADDR8, OP_ADDR16};

// Pass 1 of the instruction classes.
// STAA, STAB: immediate opcodes whose low three bits are 7.
bool isAccumulatorStore(uint8_t immediate) { return (immediate & 0x07) == 0x07; }
// STX, STS, STY: immediate opcodes whose low nibble is F; STD: CD, which
// the opcode map's rule gives for the immediate form of DD.
constexpr uint8_t STD_IMMEDIATE = 0xCD;
bool isRegisterStore(uint8_t immediate) { return (immediate & 0x0F) == 0x0F || immediate == STD_IMMEDIATE; }

// A prebyte, when the form has one, as the first byte of the instruction.
void writePrebyte(AsmState& state, uint8_t prebyte)
{
    if (prebyte == NO_PREBYTE) return;
    advanceLocation(state, 1);
    state.records.writeLiteralBytes({prebyte});
}

// The prebytes of a register instruction's forms: without an index
// register (immediate, direct, extended), with X, with Y.
struct Prebytes {
    uint8_t unindexed;
    uint8_t indexedX;
    uint8_t indexedY;
};
constexpr Prebytes PLAIN {NO_PREBYTE, NO_PREBYTE, PREBYTE_18};
constexpr Prebytes X_REGISTER {NO_PREBYTE, NO_PREBYTE, PREBYTE_CD};  // CPX, LDX, STX
constexpr Prebytes Y_REGISTER {PREBYTE_18, PREBYTE_1A, PREBYTE_18};  // CPY, LDY, STY
constexpr Prebytes D_COMPARE {PREBYTE_1A, PREBYTE_1A, PREBYTE_CD};   // CPD

void immediateOperand(AsmState& state, uint8_t opcode, bool wordRegister)
{
    nextToken(state);
    Operand operand = parseOperand(state);
    advanceLocation(state, wordRegister ? 3 : 2);
    if (wordRegister ? isRegisterStore(opcode) : isAccumulatorStore(opcode)) warnAtColumn(state, DIAG_IMPROPER_ELEMENT);
    if (!operand.resolved) {
        writeMachineRecord(state, wordRegister ? OP_ADDR16 : OP_IMM8, opcode);
        return;
    }
    if (wordRegister) {
        state.records.writeLiteralBytes({opcode, highByte(operand.value), lowByte(operand.value)});
        return;
    }
    state.records.writeLiteralBytes({opcode, lowByte(operand.value)});
    if (!inRange(operand.value, BYTE_VALUES)) warnAtColumn(state, DIAG_RANGE_BYTE);
}

// The index register after an operand's comma, which is current: X, or Y
// (a keyword from level 3 on; a statement that uses it below that level
// draws diagnostic 45). Anything else is reported and taken for X.
enum class IndexRegister : uint8_t { X, Y };

IndexRegister readIndexRegister(AsmState& state)
{
    nextToken(state);
    if (state.token.code == KW_X) {
        nextToken(state);
        return IndexRegister::X;
    }
    if (state.token.code == KW_Y) {
        needOperandLevel(state);
        nextToken(state);
        return IndexRegister::Y;
    }
    warnAtColumn(state, DIAG_IMPROPER_ELEMENT);
    return IndexRegister::X;
}

// ",X" or ",Y" after an operand: the comma is current. The statement is
// always assembled as indexed.
void indexedOperand(AsmState& state, uint8_t opcode, const Operand& operand, Prebytes prebytes)
{
    IndexRegister index = readIndexRegister(state);
    writePrebyte(state, index == IndexRegister::Y ? prebytes.indexedY : prebytes.indexedX);
    advanceLocation(state, 2);
    if (!operand.resolved) {
        writeMachineRecord(state, OP_ADDR8, opcode);
        return;
    }
    state.records.writeLiteralBytes({opcode, lowByte(operand.value)});
    if (!inRange(operand.value, UNSIGNED_BYTE_VALUES)) warnAtColumn(state, DIAG_RANGE_UNSIGNED_BYTE);
}

// An address operand with its direct, indexed and extended forms (the
// immediate one is the caller's): `direct` is the direct opcode.
void addressOperand(AsmState& state, uint8_t direct, Prebytes prebytes)
{
    ForcedMode forced = readForcedMode(state);
    Operand operand = parseOperand(state);
    if (state.token.code == TK_COMMA) {
        if (forced.given()) recordDiagnostic(state, DIAG_IMPROPER_ELEMENT, forced.column);
        indexedOperand(state, static_cast<uint8_t>(direct + INDEXED_OFFSET - DIRECT_OFFSET), operand, prebytes);
        return;
    }
    writePrebyte(state, prebytes.unindexed);
    encodeDirectOrExtended(state, direct, static_cast<uint8_t>(direct + EXTENDED_OFFSET - DIRECT_OFFSET), operand,
                           forced, RECORDS);
}

// The accumulator and 16-bit register classes, which differ only in their
// immediate form.
void encodeRegisterOperand(AsmState& state, uint8_t immediate, bool wordRegister, Prebytes prebytes)
{
    if (state.token.code == TK_HASH) {
        writePrebyte(state, prebytes.unindexed);
        immediateOperand(state, immediate, wordRegister);
        return;
    }
    addressOperand(state, static_cast<uint8_t>(immediate + DIRECT_OFFSET), prebytes);
}

void memoryOnly(AsmState& state, uint8_t indexed)
{
    Operand operand = parseOperand(state);
    if (state.token.code == TK_COMMA)
        indexedOperand(state, indexed, operand, PLAIN);
    else
        encodeWordOperand(state, static_cast<uint8_t>(indexed + MEMORY_EXTENDED_OFFSET), operand, RECORDS);
}

// JSR: the memory-only rule of the 6800; from the 6801 on it has a direct
// form, chosen as for the accumulator instructions.
void jumpToSubroutine(AsmState& state, uint8_t indexed)
{
    if (state.options.machineLevel < M6801) {
        memoryOnly(state, indexed);
        return;
    }
    addressOperand(state, static_cast<uint8_t>(indexed - INDEXED_OFFSET + DIRECT_OFFSET), PLAIN);
}

void accumulator(AsmState& state, uint8_t immediate) { encodeRegisterOperand(state, immediate, false, PLAIN); }
void wordRegister(AsmState& state, uint8_t immediate) { encodeRegisterOperand(state, immediate, true, PLAIN); }
void xRegister(AsmState& state, uint8_t immediate) { encodeRegisterOperand(state, immediate, true, X_REGISTER); }
void yRegister(AsmState& state, uint8_t immediate) { encodeRegisterOperand(state, immediate, true, Y_REGISTER); }
void compareD(AsmState& state, uint8_t immediate) { encodeRegisterOperand(state, immediate, true, D_COMPARE); }
void relativeBranch(AsmState& state, uint8_t opcode) { encodeRelativeBranch(state, opcode, OP_REL8); }
// Defined here, so that the table builds can tell it from the other handlers.
void oneByte(AsmState& state, uint8_t opcode) { encodeOneByteInstruction(state, opcode); }

// The 68HC11's one-byte instructions of Y: 18 and the opcode of X's.
void yOneByte(AsmState& state, uint8_t opcode)
{
    writePrebyte(state, PREBYTE_18);
    encodeOneByteInstruction(state, opcode);
}

// A comma between two operands of the bit instructions; a missing one is
// reported and the operands are read on.
void operandComma(AsmState& state)
{
    if (state.token.code == TK_COMMA)
        nextToken(state);
    else
        warnAtColumn(state, DIAG_COMMA_EXPECTED);
}

// One operand byte of a bit instruction: known, or left to pass 2. A value
// out of range is reported at `column`, where the operand ended.
void operandByte(AsmState& state, const Operand& operand, const MachineRecord& unresolved, ValueRange range,
                 ErrorCode code, uint8_t column)
{
    if (!operand.resolved) {
        writeMachineRecord(state, unresolved);
        return;
    }
    state.records.writeLiteralBytes({lowByte(operand.value)});
    if (!inRange(operand.value, range)) recordDiagnostic(state, code, column);
}

// The operands of BSET, BCLR, BRSET and BRCLR up to the mask:
// "address,mask", "offset,X,mask" or "offset,Y,mask", the mask with or
// without "#". `direct` is the direct opcode; `length` counts the bytes
// after the opcode. Every operand may be left to pass 2.
void bitOperands(AsmState& state, uint8_t direct, uint8_t indexedOffset, int length)
{
    Operand address = parseOperand(state);
    uint8_t addressEnd = state.token.column;  // the comma after it, or what stands there
    operandComma(state);
    uint8_t opcode = direct;
    if (state.token.code == KW_X || state.token.code == KW_Y) {
        bool y = state.token.code == KW_Y;
        if (y) needOperandLevel(state);
        nextToken(state);
        operandComma(state);
        writePrebyte(state, y ? PREBYTE_18 : NO_PREBYTE);
        opcode = static_cast<uint8_t>(direct + indexedOffset);
    }
    advanceLocation(state, 1 + length);
    state.records.writeLiteralBytes({opcode});
    operandByte(state, address, ADDR8, UNSIGNED_BYTE_VALUES, DIAG_RANGE_UNSIGNED_BYTE, addressEnd);
    if (state.token.code == TK_HASH) nextToken(state);
    Operand mask = parseOperand(state);
    operandByte(state, mask, MASK8, BYTE_VALUES, DIAG_RANGE_BYTE, state.reader.column());
}

void bitSetClear(AsmState& state, uint8_t direct) { bitOperands(state, direct, BIT_SET_CLEAR_INDEXED_OFFSET, 2); }

void bitBranch(AsmState& state, uint8_t direct)
{
    bitOperands(state, direct, BIT_BRANCH_INDEXED_OFFSET, 3);
    operandComma(state);
    Operand target = parseOperand(state);
    if (!target.resolved) {
        writeMachineRecord(state, REL8);
        return;
    }
    uint16_t offset = branchOffset(target.value, state.statement.locationCounter);
    state.records.writeLiteralBytes({lowByte(offset)});
    if (!inRange(offset, BRANCH_OFFSETS)) warnAtColumn(state, DIAG_BRANCH_OUT_OF_BOUNDS);
}

constexpr InstructionHandler ONE_BYTE = oneByte;
constexpr InstructionHandler Y_ONE_BYTE = yOneByte;
constexpr InstructionHandler ACCUMULATOR = accumulator;
constexpr InstructionHandler WORD_REGISTER = wordRegister;
constexpr InstructionHandler X_WORD_REGISTER = xRegister;
constexpr InstructionHandler Y_WORD_REGISTER = yRegister;
constexpr InstructionHandler D_COMPARE_WORD = compareD;
constexpr InstructionHandler MEMORY_ONLY = memoryOnly;
constexpr InstructionHandler JUMP_TO_SUBROUTINE = jumpToSubroutine;
constexpr InstructionHandler BRANCH = relativeBranch;
constexpr InstructionHandler BIT_SET_CLEAR = bitSetClear;
constexpr InstructionHandler BIT_BRANCH = bitBranch;

// Name, keyword code, handler, its argument (the immediate opcode of the
// register classes, the indexed opcode of the memory-only class and JSR,
// the direct opcode of the bit instructions, the opcode of the others),
// machine level. The rows of levels 2 and 3 join the keyword table only when
// their level is selected.
constexpr InstructionRow ROWS[] = {
    {"ADDA", 0x54, ACCUMULATOR, 0x8B, 1},  {"ADDB", 0x55, ACCUMULATOR, 0xCB, 1},
    {"ABA", 0x56, ONE_BYTE, 0x1B, 1},      {"ADCA", 0x57, ACCUMULATOR, 0x89, 1},
    {"ADCB", 0x58, ACCUMULATOR, 0xC9, 1},  {"ANDA", 0x59, ACCUMULATOR, 0x84, 1},
    {"ANDB", 0x5A, ACCUMULATOR, 0xC4, 1},  {"BITA", 0x5B, ACCUMULATOR, 0x85, 1},
    {"BITB", 0x5C, ACCUMULATOR, 0xC5, 1},  {"CLR", 0x5D, MEMORY_ONLY, 0x6F, 1},
    {"CLRA", 0x5E, ONE_BYTE, 0x4F, 1},     {"CLRB", 0x5F, ONE_BYTE, 0x5F, 1},
    {"CMPA", 0x60, ACCUMULATOR, 0x81, 1},  {"CMPB", 0x61, ACCUMULATOR, 0xC1, 1},
    {"CBA", 0x62, ONE_BYTE, 0x11, 1},      {"COM", 0x63, MEMORY_ONLY, 0x63, 1},
    {"COMA", 0x64, ONE_BYTE, 0x43, 1},     {"COMB", 0x65, ONE_BYTE, 0x53, 1},
    {"NEG", 0x66, MEMORY_ONLY, 0x60, 1},   {"NEGA", 0x67, ONE_BYTE, 0x40, 1},
    {"NEGB", 0x68, ONE_BYTE, 0x50, 1},     {"DAA", 0x69, ONE_BYTE, 0x19, 1},
    {"DEC", 0x6A, MEMORY_ONLY, 0x6A, 1},   {"DECA", 0x6B, ONE_BYTE, 0x4A, 1},
    {"DECB", 0x6C, ONE_BYTE, 0x5A, 1},     {"EORA", 0x6D, ACCUMULATOR, 0x88, 1},
    {"EORB", 0x6E, ACCUMULATOR, 0xC8, 1},  {"INC", 0x6F, MEMORY_ONLY, 0x6C, 1},
    {"INCA", 0x70, ONE_BYTE, 0x4C, 1},     {"INCB", 0x71, ONE_BYTE, 0x5C, 1},
    {"LDAA", 0x72, ACCUMULATOR, 0x86, 1},  {"LDAB", 0x73, ACCUMULATOR, 0xC6, 1},
    {"ORAA", 0x74, ACCUMULATOR, 0x8A, 1},  {"ORAB", 0x75, ACCUMULATOR, 0xCA, 1},
    {"PSHA", 0x76, ONE_BYTE, 0x36, 1},     {"PSHB", 0x77, ONE_BYTE, 0x37, 1},
    {"PULA", 0x78, ONE_BYTE, 0x32, 1},     {"PULB", 0x79, ONE_BYTE, 0x33, 1},
    {"ROL", 0x7A, MEMORY_ONLY, 0x69, 1},   {"ROLA", 0x7B, ONE_BYTE, 0x49, 1},
    {"ROLB", 0x7C, ONE_BYTE, 0x59, 1},     {"ROR", 0x7D, MEMORY_ONLY, 0x66, 1},
    {"RORA", 0x7E, ONE_BYTE, 0x46, 1},     {"RORB", 0x7F, ONE_BYTE, 0x56, 1},
    {"ASL", 0x80, MEMORY_ONLY, 0x68, 1},   {"ASLA", 0x81, ONE_BYTE, 0x48, 1},
    {"ASLB", 0x82, ONE_BYTE, 0x58, 1},     {"ASR", 0x83, MEMORY_ONLY, 0x67, 1},
    {"ASRA", 0x84, ONE_BYTE, 0x47, 1},     {"ASRB", 0x85, ONE_BYTE, 0x57, 1},
    {"LSR", 0x86, MEMORY_ONLY, 0x64, 1},   {"LSRA", 0x87, ONE_BYTE, 0x44, 1},
    {"LSRB", 0x88, ONE_BYTE, 0x54, 1},     {"STAA", 0x89, ACCUMULATOR, 0x87, 1},
    {"STAB", 0x8A, ACCUMULATOR, 0xC7, 1},  {"SUBA", 0x8B, ACCUMULATOR, 0x80, 1},
    {"SUBB", 0x8C, ACCUMULATOR, 0xC0, 1},  {"SBA", 0x8D, ONE_BYTE, 0x10, 1},
    {"SBCA", 0x8E, ACCUMULATOR, 0x82, 1},  {"SBCB", 0x8F, ACCUMULATOR, 0xC2, 1},
    {"TAB", 0x90, ONE_BYTE, 0x16, 1},      {"TBA", 0x91, ONE_BYTE, 0x17, 1},
    {"TST", 0x92, MEMORY_ONLY, 0x6D, 1},   {"TSTA", 0x93, ONE_BYTE, 0x4D, 1},
    {"TSTB", 0x94, ONE_BYTE, 0x5D, 1},     {"CPX", 0x95, X_WORD_REGISTER, 0x8C, 1},
    {"DEX", 0x96, ONE_BYTE, 0x09, 1},      {"DES", 0x97, ONE_BYTE, 0x34, 1},
    {"INX", 0x98, ONE_BYTE, 0x08, 1},      {"INS", 0x99, ONE_BYTE, 0x31, 1},
    {"LDX", 0x9A, X_WORD_REGISTER, 0xCE, 1}, {"LDS", 0x9B, WORD_REGISTER, 0x8E, 1},
    {"STX", 0x9C, X_WORD_REGISTER, 0xCF, 1}, {"STS", 0x9D, WORD_REGISTER, 0x8F, 1},
    {"TXS", 0x9E, ONE_BYTE, 0x35, 1},      {"TSX", 0x9F, ONE_BYTE, 0x30, 1},
    {"BRA", 0xA0, BRANCH, 0x20, 1},        {"BCC", 0xA1, BRANCH, 0x24, 1},
    {"BCS", 0xA2, BRANCH, 0x25, 1},        {"BEQ", 0xA3, BRANCH, 0x27, 1},
    {"BGE", 0xA4, BRANCH, 0x2C, 1},        {"BGT", 0xA5, BRANCH, 0x2E, 1},
    {"BHI", 0xA6, BRANCH, 0x22, 1},        {"BLE", 0xA7, BRANCH, 0x2F, 1},
    {"BLS", 0xA8, BRANCH, 0x23, 1},        {"BLT", 0xA9, BRANCH, 0x2D, 1},
    {"BMI", 0xAA, BRANCH, 0x2B, 1},        {"BNE", 0xAB, BRANCH, 0x26, 1},
    {"BVC", 0xAC, BRANCH, 0x28, 1},        {"BVS", 0xAD, BRANCH, 0x29, 1},
    {"BPL", 0xAE, BRANCH, 0x2A, 1},        {"BSR", 0xAF, BRANCH, 0x8D, 1},
    {"JMP", 0xB0, MEMORY_ONLY, 0x6E, 1},   {"JSR", 0xB1, JUMP_TO_SUBROUTINE, 0xAD, 1},
    {"NOP", 0xB2, ONE_BYTE, 0x01, 1},      {"RTI", 0xB3, ONE_BYTE, 0x3B, 1},
    {"RTS", 0xB4, ONE_BYTE, 0x39, 1},      {"SWI", 0xB5, ONE_BYTE, 0x3F, 1},
    {"WAI", 0xB6, ONE_BYTE, 0x3E, 1},      {"CLC", 0xB7, ONE_BYTE, 0x0C, 1},
    {"CLI", 0xB8, ONE_BYTE, 0x0E, 1},      {"CLV", 0xB9, ONE_BYTE, 0x0A, 1},
    {"SEC", 0xBA, ONE_BYTE, 0x0D, 1},      {"SEI", 0xBB, ONE_BYTE, 0x0F, 1},
    {"SEV", 0xBC, ONE_BYTE, 0x0B, 1},      {"TAP", 0xBD, ONE_BYTE, 0x06, 1},
    {"TPA", 0xBE, ONE_BYTE, 0x07, 1},      {"X", KW_X, nullptr, 0, 1},
    // The 6801 and 6803.
    {"ABX", 0xC0, ONE_BYTE, 0x3A, M6801},
    {"ADDD", 0xC1, WORD_REGISTER, 0xC3, M6801},
    {"ASLD", 0xC2, ONE_BYTE, 0x05, M6801},
    {"LSLD", 0xC2, ONE_BYTE, 0x05, M6801, Alias::Yes},
    {"LDD", 0xC3, WORD_REGISTER, 0xCC, M6801},
    {"LSRD", 0xC4, ONE_BYTE, 0x04, M6801},
    {"MUL", 0xC5, ONE_BYTE, 0x3D, M6801},
    {"PSHX", 0xC6, ONE_BYTE, 0x3C, M6801},
    {"PULX", 0xC7, ONE_BYTE, 0x38, M6801},
    {"STD", 0xC8, WORD_REGISTER, STD_IMMEDIATE, M6801},
    {"SUBD", 0xC9, WORD_REGISTER, 0x83, M6801},
    {"BRN", 0xCA, BRANCH, 0x21, M6801},
    {"LSL", 0x80, MEMORY_ONLY, 0x68, M6801, Alias::Yes},
    {"LSLA", 0x81, ONE_BYTE, 0x48, M6801, Alias::Yes},
    {"LSLB", 0x82, ONE_BYTE, 0x58, M6801, Alias::Yes},
    {"BHS", 0xA1, BRANCH, 0x24, M6801, Alias::Yes},
    {"BLO", 0xA2, BRANCH, 0x25, M6801, Alias::Yes},
    // The 68HC11.
    {"Y", KW_Y, nullptr, 0, M68HC11},
    {"ABY", 0xCC, Y_ONE_BYTE, 0x3A, M68HC11},
    {"CPD", 0xCD, D_COMPARE_WORD, 0x83, M68HC11},
    {"CPY", 0xCE, Y_WORD_REGISTER, 0x8C, M68HC11},
    {"DEY", 0xCF, Y_ONE_BYTE, 0x09, M68HC11},
    {"INY", 0xD0, Y_ONE_BYTE, 0x08, M68HC11},
    {"LDY", 0xD1, Y_WORD_REGISTER, 0xCE, M68HC11},
    {"STY", 0xD2, Y_WORD_REGISTER, 0xCF, M68HC11},
    {"PSHY", 0xD3, Y_ONE_BYTE, 0x3C, M68HC11},
    {"PULY", 0xD4, Y_ONE_BYTE, 0x38, M68HC11},
    {"TSY", 0xD5, Y_ONE_BYTE, 0x30, M68HC11},
    {"TYS", 0xD6, Y_ONE_BYTE, 0x35, M68HC11},
    {"XGDX", 0xD7, ONE_BYTE, 0x8F, M68HC11},
    {"XGDY", 0xD8, Y_ONE_BYTE, 0x8F, M68HC11},
    {"IDIV", 0xD9, ONE_BYTE, 0x02, M68HC11},
    {"FDIV", 0xDA, ONE_BYTE, 0x03, M68HC11},
    {"STOP", 0xDB, ONE_BYTE, 0xCF, M68HC11},
    {"TEST", 0xDC, ONE_BYTE, 0x00, M68HC11},
    {"BSET", 0xDD, BIT_SET_CLEAR, 0x14, M68HC11},
    {"BCLR", 0xDE, BIT_SET_CLEAR, 0x15, M68HC11},
    {"BRSET", 0xDF, BIT_BRANCH, 0x12, M68HC11},
    {"BRCLR", 0xE0, BIT_BRANCH, 0x13, M68HC11},
};

// A run at level 1 loads the 6800's table and nothing else: 107 mnemonics
// and X, with the codes they have always had.
consteval bool sixEightHundredRowsUnchanged()
{
    int count = 0;
    for (const InstructionRow& row : ROWS)
        if (row.level == M6800) {
            if (row.code < 0x54 || row.code > KW_X) return false;
            ++count;
        }
    return count == 108;
}
static_assert(sixEightHundredRowsUnchanged(), "the level-1 rows are the 6800's 107 mnemonics and X");

constexpr auto KEYWORD_ROWS = keywordEntriesOf(ROWS);
constexpr InstructionTable INSTRUCTIONS = instructionTableOf(ROWS);
constexpr MachineRecordTable MACHINE_RECORD_TABLE = machineRecordTableOf(MACHINE_RECORDS);
// The classic syntax adds no names of its own here: "LDA A" and the other
// accumulator fields come from the pairs of rows.
constexpr InstructionHandler OPERANDLESS[] = {ONE_BYTE, Y_ONE_BYTE};
constexpr auto CLASSIC_KEYWORDS = classicKeywordsOf<classicKeywordCount(ROWS, {})>(ROWS, {}, OPERANDLESS);

}  // namespace

const TargetSpec& m6800Target()
{
    static constexpr CpuLevel CPUS[] = {{"6800", M6800}, {"6801", M6801}, {"6803", M6801}, {"68hc11", M68HC11}};
    static const TargetSpec target {
        "asm68", "6800", KEYWORD_ROWS, INSTRUCTIONS, MACHINE_RECORD_TABLE,
        M68HC11, CPUS,   "machine level 0 to 3: 1 6800, 2 6801/6803, 3 68HC11 (default 1)", CLASSIC_KEYWORDS};
    return target;
}

}  // namespace xasm
