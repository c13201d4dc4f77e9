// SPDX-License-Identifier: MIT
// Building blocks that both back-ends use for their instruction records.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "driver/diagnostics.h"
#include "symbols/expr_parser.h"
#include "symbols/symbol_table.h"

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

// A leading `<` (force the direct form) or `>` (force the extended form) of
// an address operand, read and skipped; `column` is where it stood.
struct ForcedMode {
    bool direct = false;
    bool extended = false;
    uint8_t column = 0;
    bool given() const { return direct || extended; }
};
ForcedMode readForcedMode(AsmState& state);

// The machine records of a back-end for an 8-bit and a 16-bit operand that
// pass 1 could not resolve.
struct OperandRecords {
    uint8_t byteOperand;
    uint8_t wordOperand;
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
// A relative branch; `unresolvedRecord` is the target's record for an
// operand left to pass 2.
void encodeRelativeBranch(AsmState& state, uint8_t opcode, uint8_t unresolvedRecord);

// The keyword rows of an instruction table whose rows have a `name` (8
// characters, blank padded) and a `code`; `valueOf` gives a row's value.
template <class Row, size_t N, class ValueOf>
constexpr std::array<KeywordEntry, N> keywordRowsOf(const Row (&rows)[N], ValueOf valueOf)
{
    std::array<KeywordEntry, N> entries {};
    for (size_t i = 0; i < N; ++i) {
        for (size_t c = 0; c <= NAME_LENGTH; ++c) entries[i].name[c] = rows[i].name[c];
        entries[i].code = rows[i].code;
        entries[i].redefinable = 0;
        entries[i].symClass = 2;
        entries[i].value = valueOf(rows[i]);
        entries[i].level = 1;
    }
    return entries;
}

// The row of each keyword code, for the rows that `hasHandler` accepts.
template <class Row, size_t N, class HasHandler>
constexpr std::array<const Row*, 256> handlerTableOf(const Row (&rows)[N], HasHandler hasHandler)
{
    std::array<const Row*, 256> table {};
    for (const Row& row : rows)
        if (hasHandler(row)) table[row.code] = &row;
    return table;
}

// Pass 2.
// Evaluates the next expression and warns with `code` when it lies outside
// low..high (signed); returns the value.
uint16_t evaluateChecked(AsmState& state, int low, int high, ErrorCode code);
// Emits a branch offset byte for `target` and checks the distance.
void emitBranchOffset(AsmState& state, uint16_t target);
// The completions of the records both back-ends write: the opcode from the
// record and the low byte of the value (checked against low..high), the
// opcode and the whole value, the opcode and a branch offset.
void completeOpcodeAndByte(AsmState& state, int low, int high, ErrorCode code);
void completeOpcodeAndWord(AsmState& state);
void completeOpcodeAndBranch(AsmState& state);

}  // namespace xasm
