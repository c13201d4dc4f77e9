// SPDX-License-Identifier: MIT
#include "targets/m6800/m6800.h"

#include "statements/asm_state.h"
#include "statements/classic_rows.h"
#include "targets/target_support.h"

namespace xasm {

namespace {

constexpr uint8_t KW_X = 0xBF;

// Mode offsets from the immediate opcode (accumulator and 16-bit register
// classes) and from the indexed opcode (memory-only class).
constexpr uint8_t DIRECT_OFFSET = 0x10, INDEXED_OFFSET = 0x20, EXTENDED_OFFSET = 0x30;
constexpr uint8_t MEMORY_EXTENDED_OFFSET = 0x10;

// Pass 2 of the machine records.
void completeImmediate(AsmState& state, uint8_t opcode)
{
    completeOpcodeAndByte(state, opcode, BYTE_VALUES, DIAG_RANGE_BYTE);
}

void completeDirectOrIndexed(AsmState& state, uint8_t opcode)
{
    completeOpcodeAndByte(state, opcode, UNSIGNED_BYTE_VALUES, DIAG_RANGE_UNSIGNED_BYTE);
}

// The machine records of the 6800 back-end.
constexpr MachineRecord OP_IMM8 {28, RecordPayload::Opcode, completeImmediate};
constexpr MachineRecord OP_REL8 {29, RecordPayload::Opcode, completeOpcodeAndBranch};
constexpr MachineRecord OP_ADDR8 {30, RecordPayload::Opcode, completeDirectOrIndexed};
constexpr MachineRecord OP_ADDR16 {33, RecordPayload::Opcode, completeOpcodeAndWord};

constexpr MachineRecord MACHINE_RECORDS[] = {OP_IMM8, OP_REL8, OP_ADDR8, OP_ADDR16};

constexpr OperandRecords RECORDS {OP_ADDR8, OP_ADDR16};

// Pass 1 of the instruction classes.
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
        writeMachineRecord(state, OP_ADDR8, opcode);
        return;
    }
    state.records.writeLiteralBytes({opcode, lowByte(operand.value)});
    if (!inRange(operand.value, UNSIGNED_BYTE_VALUES)) warnAtColumn(state, DIAG_RANGE_UNSIGNED_BYTE);
}

// The accumulator and 16-bit register classes, which differ only in their
// immediate form.
void encodeRegisterOperand(AsmState& state, uint8_t immediate, bool wordRegister)
{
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

void memoryOnly(AsmState& state, uint8_t indexed)
{
    Operand operand = parseOperand(state);
    if (state.token.code == TK_COMMA)
        indexedOperand(state, indexed, operand);
    else
        encodeWordOperand(state, static_cast<uint8_t>(indexed + MEMORY_EXTENDED_OFFSET), operand, RECORDS);
}

void accumulator(AsmState& state, uint8_t immediate) { encodeRegisterOperand(state, immediate, false); }
void wordRegister(AsmState& state, uint8_t immediate) { encodeRegisterOperand(state, immediate, true); }
void relativeBranch(AsmState& state, uint8_t opcode) { encodeRelativeBranch(state, opcode, OP_REL8); }
// Defined here, so that the table builds can tell it from the other handlers.
void oneByte(AsmState& state, uint8_t opcode) { encodeOneByteInstruction(state, opcode); }

constexpr InstructionHandler ONE_BYTE = oneByte;
constexpr InstructionHandler ACCUMULATOR = accumulator;
constexpr InstructionHandler WORD_REGISTER = wordRegister;
constexpr InstructionHandler MEMORY_ONLY = memoryOnly;
constexpr InstructionHandler BRANCH = relativeBranch;

// Name, keyword code, handler, its argument (the immediate opcode of the
// register classes, the indexed opcode of the memory-only class, the
// opcode of the others), machine level.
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
    {"TSTB", 0x94, ONE_BYTE, 0x5D, 1},     {"CPX", 0x95, WORD_REGISTER, 0x8C, 1},
    {"DEX", 0x96, ONE_BYTE, 0x09, 1},      {"DES", 0x97, ONE_BYTE, 0x34, 1},
    {"INX", 0x98, ONE_BYTE, 0x08, 1},      {"INS", 0x99, ONE_BYTE, 0x31, 1},
    {"LDX", 0x9A, WORD_REGISTER, 0xCE, 1}, {"LDS", 0x9B, WORD_REGISTER, 0x8E, 1},
    {"STX", 0x9C, WORD_REGISTER, 0xCF, 1}, {"STS", 0x9D, WORD_REGISTER, 0x8F, 1},
    {"TXS", 0x9E, ONE_BYTE, 0x35, 1},      {"TSX", 0x9F, ONE_BYTE, 0x30, 1},
    {"BRA", 0xA0, BRANCH, 0x20, 1},        {"BCC", 0xA1, BRANCH, 0x24, 1},
    {"BCS", 0xA2, BRANCH, 0x25, 1},        {"BEQ", 0xA3, BRANCH, 0x27, 1},
    {"BGE", 0xA4, BRANCH, 0x2C, 1},        {"BGT", 0xA5, BRANCH, 0x2E, 1},
    {"BHI", 0xA6, BRANCH, 0x22, 1},        {"BLE", 0xA7, BRANCH, 0x2F, 1},
    {"BLS", 0xA8, BRANCH, 0x23, 1},        {"BLT", 0xA9, BRANCH, 0x2D, 1},
    {"BMI", 0xAA, BRANCH, 0x2B, 1},        {"BNE", 0xAB, BRANCH, 0x26, 1},
    {"BVC", 0xAC, BRANCH, 0x28, 1},        {"BVS", 0xAD, BRANCH, 0x29, 1},
    {"BPL", 0xAE, BRANCH, 0x2A, 1},        {"BSR", 0xAF, BRANCH, 0x8D, 1},
    {"JMP", 0xB0, MEMORY_ONLY, 0x6E, 1},   {"JSR", 0xB1, MEMORY_ONLY, 0xAD, 1},
    {"NOP", 0xB2, ONE_BYTE, 0x01, 1},      {"RTI", 0xB3, ONE_BYTE, 0x3B, 1},
    {"RTS", 0xB4, ONE_BYTE, 0x39, 1},      {"SWI", 0xB5, ONE_BYTE, 0x3F, 1},
    {"WAI", 0xB6, ONE_BYTE, 0x3E, 1},      {"CLC", 0xB7, ONE_BYTE, 0x0C, 1},
    {"CLI", 0xB8, ONE_BYTE, 0x0E, 1},      {"CLV", 0xB9, ONE_BYTE, 0x0A, 1},
    {"SEC", 0xBA, ONE_BYTE, 0x0D, 1},      {"SEI", 0xBB, ONE_BYTE, 0x0F, 1},
    {"SEV", 0xBC, ONE_BYTE, 0x0B, 1},      {"TAP", 0xBD, ONE_BYTE, 0x06, 1},
    {"TPA", 0xBE, ONE_BYTE, 0x07, 1},      {"X", KW_X, nullptr, 0, 1},
};

constexpr auto KEYWORD_ROWS = keywordEntriesOf(ROWS);
constexpr InstructionTable INSTRUCTIONS = instructionTableOf(ROWS);
constexpr MachineRecordTable MACHINE_RECORD_TABLE = machineRecordTableOf(MACHINE_RECORDS);
// The classic syntax adds no names of its own here: "LDA A" and the other
// accumulator fields come from the pairs of rows.
constexpr auto CLASSIC_KEYWORDS = classicKeywordsOf<classicKeywordCount(ROWS, {})>(ROWS, {}, ONE_BYTE);

}  // namespace

const TargetSpec& m6800Target()
{
    static const TargetSpec target {"asm68", "6800", KEYWORD_ROWS, INSTRUCTIONS, MACHINE_RECORD_TABLE, CLASSIC_KEYWORDS};
    return target;
}

}  // namespace xasm
