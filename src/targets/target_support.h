// SPDX-License-Identifier: MIT
// Building blocks that both back-ends use for their instructions and their
// machine records.
#pragma once

#include <cstdint>

#include "core/diagnostics.h"
#include "core/record_stream.h"
#include "scan/expr_parser.h"
#include "statements/asm_state.h"
#include "statements/target.h"

namespace xasm {

// Pass 1. (Inline: every instruction calls these.)
inline void advanceLocation(AsmState& state, int length)
{
    state.statement.locationCounter = static_cast<uint16_t>(state.statement.locationCounter + length);
}
// Offset of a branch whose next instruction starts at `next`.
uint16_t branchOffset(uint16_t target, uint16_t next);

// A leading `<` (force the direct form) or `>` (force the extended form) of
// an address operand, read and skipped; `column` is where it stood.
struct ForcedMode {
    bool direct = false;
    bool extended = false;
    uint8_t column = 0;
    bool given() const { return direct || extended; }
};
inline ForcedMode readForcedMode(AsmState& state)
{
    ForcedMode forced;
    forced.direct = state.token.code == TK_LESS;
    forced.extended = state.token.code == TK_GREATER;
    forced.column = state.token.column;
    if (forced.given()) nextToken(state);
    return forced;
}

// The machine records of a back-end for an 8-bit and a 16-bit operand that
// pass 1 could not resolve; both carry the opcode.
struct OperandRecords {
    const MachineRecord& byteOperand;
    const MachineRecord& wordOperand;
};

// Three bytes: the opcode and a 16-bit operand (an extended address, a
// 16-bit offset, a 16-bit immediate).
void encodeWordOperand(AsmState& state, uint8_t opcode, const Operand& operand, OperandRecords records);
// An address without an index register: direct when the value is known and
// lies in 0..255 (and `>` was not given) or when `<` was given; otherwise
// extended. A value forced direct keeps its low byte.
void encodeDirectOrExtended(AsmState& state, uint8_t directOpcode, uint8_t extendedOpcode, const Operand& operand,
                            ForcedMode forced, OperandRecords records);

// The one-byte class: the opcode, nothing else is read.
void encodeOneByteInstruction(AsmState& state, uint8_t opcode);
// A relative branch; `unresolved` is the target's record for an operand
// left to pass 2.
void encodeRelativeBranch(AsmState& state, uint8_t opcode, const MachineRecord& unresolved);

// Pass 2.
// Evaluates the next expression and warns with `code` when it lies outside
// the range; returns the value.
uint16_t evaluateChecked(AsmState& state, ValueRange range, ErrorCode code);
// Emits a branch offset byte for `target` and checks the distance.
void emitBranchOffset(AsmState& state, uint16_t target);
// The completions of the records both back-ends write: the opcode and the
// low byte of the value (checked against the range), the opcode and the
// whole value, the opcode and a branch offset.
void completeOpcodeAndByte(AsmState& state, uint8_t opcode, ValueRange range, ErrorCode code);
void completeOpcodeAndWord(AsmState& state, uint8_t opcode);
void completeOpcodeAndBranch(AsmState& state, uint8_t opcode);

}  // namespace xasm
