// SPDX-License-Identifier: MIT
#include "targets/target_support.h"

#include "statements/asm_state.h"

namespace xasm {

uint16_t branchOffset(uint16_t target, uint16_t next) { return static_cast<uint16_t>(target - next); }

void encodeWordOperand(AsmState& state, uint8_t opcode, const Operand& operand, OperandRecords records)
{
    advanceLocation(state, 3);
    if (operand.resolved)
        state.records.writeLiteralBytes({opcode, highByte(operand.value), lowByte(operand.value)});
    else
        writeMachineRecord(state, records.wordOperand, opcode);
}

void encodeDirectOrExtended(AsmState& state, uint8_t directOpcode, uint8_t extendedOpcode, const Operand& operand,
                            ForcedMode forced, OperandRecords records)
{
    bool direct = operand.resolved ? (inRange(operand.value, UNSIGNED_BYTE_VALUES) && !forced.extended) || forced.direct
                                   : forced.direct;
    if (!direct) {
        encodeWordOperand(state, extendedOpcode, operand, records);
        return;
    }
    advanceLocation(state, 2);
    if (operand.resolved)
        state.records.writeLiteralBytes({directOpcode, lowByte(operand.value)});
    else
        writeMachineRecord(state, records.byteOperand, directOpcode);
}

void encodeOneByteInstruction(AsmState& state, uint8_t opcode)
{
    advanceLocation(state, 1);
    state.records.writeLiteralBytes({opcode});
}

void encodeRelativeBranch(AsmState& state, uint8_t opcode, const MachineRecord& unresolved)
{
    advanceLocation(state, 2);
    Operand target = parseOperand(state);
    if (!target.resolved) {
        writeMachineRecord(state, unresolved, opcode);
        return;
    }
    uint16_t offset = branchOffset(target.value, state.statement.locationCounter);
    state.records.writeLiteralBytes({opcode, lowByte(offset)});
    if (!inRange(offset, BRANCH_OFFSETS)) warnAtColumn(state, DIAG_BRANCH_OUT_OF_BOUNDS);
}

uint16_t evaluateChecked(AsmState& state, ValueRange range, ErrorCode code)
{
    uint16_t value = evaluateNextExpression(state);
    if (!inRange(value, range)) recordDiagnostic(state, code, 0);
    return value;
}

void emitBranchOffset(AsmState& state, uint16_t target)
{
    // The offset counts from the byte after the offset byte itself.
    emitObjectByte(state, lowByte(static_cast<uint16_t>(target - state.pass2.passTwoLocation - 1)));
    if (!inRange(branchOffset(target, state.pass2.passTwoLocation), BRANCH_OFFSETS))
        recordDiagnostic(state, DIAG_BRANCH_OUT_OF_BOUNDS, 0);
}

void completeOpcodeAndByte(AsmState& state, uint8_t opcode, ValueRange range, ErrorCode code)
{
    uint16_t value = evaluateChecked(state, range, code);
    emitObjectByte(state, opcode);
    emitObjectByte(state, lowByte(value));
}

void completeOpcodeAndWord(AsmState& state, uint8_t opcode)
{
    uint16_t value = evaluateNextExpression(state);
    emitObjectByte(state, opcode);
    emitObjectByte(state, highByte(value));
    emitObjectByte(state, lowByte(value));
}

void completeOpcodeAndBranch(AsmState& state, uint8_t opcode)
{
    uint16_t target = evaluateNextExpression(state);
    emitObjectByte(state, opcode);
    emitBranchOffset(state, target);
}

}  // namespace xasm
