// SPDX-License-Identifier: MIT
#include "targets/target_support.h"

#include "driver/asm_state.h"
#include "scan/scanner.h"
#include "statements/statements.h"

namespace xasm {

void advanceLocation(AsmState& state, int length)
{
    state.statement.locationCounter = static_cast<uint16_t>(state.statement.locationCounter + length);
}

void writeLiteralBytes(AsmState& state, std::initializer_list<uint8_t> bytes)
{
    writeRecordByte(state, static_cast<uint8_t>(bytes.size()));
    for (uint8_t b : bytes) writeRecordByte(state, b);
}

void writeMachineRecord(AsmState& state, uint8_t type, int opcode)
{
    writeRecordByte(state, type);
    if (opcode >= 0) writeRecordByte(state, static_cast<uint8_t>(opcode));
}

bool inRange(uint16_t value, int low, int high)
{
    int v = static_cast<int16_t>(value);
    return v >= low && v <= high;
}

void warnAtColumn(AsmState& state, ErrorCode code) { recordDiagnostic(state, code, state.reader.sourceColumn); }

uint8_t lowByte(uint16_t value) { return static_cast<uint8_t>(value); }
uint8_t highByte(uint16_t value) { return static_cast<uint8_t>(value >> 8); }

uint16_t branchOffset(uint16_t target, uint16_t next) { return static_cast<uint16_t>(target - next); }

ForcedMode readForcedMode(AsmState& state)
{
    ForcedMode forced;
    forced.direct = state.token.code == TK_LESS;
    forced.extended = state.token.code == TK_GREATER;
    forced.column = state.token.column;
    if (forced.given()) nextToken(state);
    return forced;
}

void encodeWordOperand(AsmState& state, uint8_t opcode, const Operand& operand, OperandRecords records)
{
    advanceLocation(state, 3);
    if (operand.resolved)
        writeLiteralBytes(state, {opcode, highByte(operand.value), lowByte(operand.value)});
    else
        writeMachineRecord(state, records.wordOperand, opcode);
}

void encodeDirectOrExtended(AsmState& state, uint8_t directOpcode, uint8_t extendedOpcode, const Operand& operand,
                            ForcedMode forced, OperandRecords records)
{
    bool direct = operand.resolved ? (inRange(operand.value, 0, 255) && !forced.extended) || forced.direct
                                   : forced.direct;
    if (!direct) {
        encodeWordOperand(state, extendedOpcode, operand, records);
        return;
    }
    advanceLocation(state, 2);
    if (operand.resolved)
        writeLiteralBytes(state, {directOpcode, lowByte(operand.value)});
    else
        writeMachineRecord(state, records.byteOperand, directOpcode);
}

void encodeOneByteInstruction(AsmState& state, uint8_t opcode)
{
    defineLineLabels(state, false);
    advanceLocation(state, 1);
    writeLiteralBytes(state, {opcode});
    nextToken(state);
}

void encodeRelativeBranch(AsmState& state, uint8_t opcode, uint8_t unresolvedRecord)
{
    defineLineLabels(state, false);
    nextToken(state);
    advanceLocation(state, 2);
    Operand target = parseOperand(state);
    if (!target.resolved) {
        writeMachineRecord(state, unresolvedRecord, opcode);
        return;
    }
    uint16_t offset = branchOffset(target.value, state.statement.locationCounter);
    writeLiteralBytes(state, {opcode, lowByte(offset)});
    if (!inRange(offset, -128, 127)) warnAtColumn(state, DIAG_BRANCH_OUT_OF_BOUNDS);
}

uint16_t evaluateChecked(AsmState& state, int low, int high, ErrorCode code)
{
    uint16_t value = evaluateNextExpression(state);
    if (!inRange(value, low, high)) recordDiagnostic(state, code, 0);
    return value;
}

void emitBranchOffset(AsmState& state, uint16_t target)
{
    // The offset counts from the byte after the offset byte itself.
    emitObjectByte(state, lowByte(static_cast<uint16_t>(target - state.pass2.passTwoLocation - 1)));
    if (!inRange(branchOffset(target, state.pass2.passTwoLocation), -128, 127))
        recordDiagnostic(state, DIAG_BRANCH_OUT_OF_BOUNDS, 0);
}

}  // namespace xasm

namespace xasm {

void completeOpcodeAndByte(AsmState& state, int low, int high, ErrorCode code)
{
    uint16_t value = evaluateChecked(state, low, high, code);
    emitObjectByte(state, readRecordByte(state));
    emitObjectByte(state, lowByte(value));
}

void completeOpcodeAndWord(AsmState& state)
{
    uint16_t value = evaluateNextExpression(state);
    emitObjectByte(state, readRecordByte(state));
    emitObjectByte(state, highByte(value));
    emitObjectByte(state, lowByte(value));
}

void completeOpcodeAndBranch(AsmState& state)
{
    uint16_t target = evaluateNextExpression(state);
    emitObjectByte(state, readRecordByte(state));
    emitBranchOffset(state, target);
}

}  // namespace xasm
