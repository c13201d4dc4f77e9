// Building blocks that both back-ends use for their instruction records.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "driver/diagnostics.h"
#include "symbols/expr_parser.h"

namespace xasm {

struct AsmState;

// Pass 1.
void advanceLocation(AsmState& state, int length);
// An RT_BYTES record of the given object bytes.
void writeLiteralBytes(AsmState& state, std::initializer_list<uint8_t> bytes);
// A machine record: its type, then the opcode when it has one.
void writeMachineRecord(AsmState& state, uint8_t type, int opcode = -1);
bool inRange(uint16_t value, int low, int high);  // value read as signed 16 bits
void warnAtColumn(AsmState& state, ErrorCode code);  // at the current source column
uint8_t lowByte(uint16_t value);
uint8_t highByte(uint16_t value);
// Offset of a branch whose next instruction starts at `next`.
uint16_t branchOffset(uint16_t target, uint16_t next);

// The one-byte class: the opcode, nothing else is read.
void encodeOneByteInstruction(AsmState& state, uint8_t opcode);
// A relative branch; `unresolvedRecord` is the target's record for an
// operand left to pass 2.
void encodeRelativeBranch(AsmState& state, uint8_t opcode, uint8_t unresolvedRecord);

// Pass 2.
// Evaluates the next expression and warns with `code` when it lies outside
// low..high (signed); returns the value.
uint16_t evaluateChecked(AsmState& state, int low, int high, ErrorCode code);
// Emits a branch offset byte for `target` and checks the distance.
void emitBranchOffset(AsmState& state, uint16_t target);

}  // namespace xasm
