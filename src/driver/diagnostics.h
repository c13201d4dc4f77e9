// SPDX-License-Identifier: MIT
// Diagnostics: the message table, the per-line list, the pass-1 echo and
// the console side of the pass-2 report.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace xasm {

struct AsmState;

using ErrorCode = uint8_t;

constexpr int MESSAGE_COUNT = 56;
constexpr uint8_t DIAGNOSTIC_ECHOED = 128;  // added in pass 2 to codes already shown in pass 1
constexpr int MAX_LINE_DIAGNOSTICS = 256;

// Codes raised by this program, by name.
inline constexpr ErrorCode DIAG_DISK_FULL = 1;
inline constexpr ErrorCode DIAG_TOO_MANY_SEGMENTS = 2;
inline constexpr ErrorCode DIAG_INSTACK_OVERFLOW = 3;
inline constexpr ErrorCode DIAG_UNNECESSARY_EXPRESSIONS = 7;
inline constexpr ErrorCode DIAG_TOO_MANY_LABELS = 8;
inline constexpr ErrorCode DIAG_STRING_TOO_LONG = 9;
inline constexpr ErrorCode DIAG_STRING_IN_EXPRESSION = 10;
inline constexpr ErrorCode DIAG_UNMATCHED_PARENTHESIS = 11;
inline constexpr ErrorCode DIAG_REDEFINE_SYMBOL = 12;
inline constexpr ErrorCode DIAG_DIVISION_BY_ZERO = 13;
inline constexpr ErrorCode DIAG_ORIGIN_NOT_EVALUATED = 14;
inline constexpr ErrorCode DIAG_BAD_ESCAPE = 15;
inline constexpr ErrorCode DIAG_IMPROPER_ELEMENT = 17;
inline constexpr ErrorCode DIAG_COMMA_EXPECTED = 19;
inline constexpr ErrorCode DIAG_UNDEFINED_OPCODE = 20;
inline constexpr ErrorCode DIAG_EXPRLIST_LOST_SYNC = 21;
inline constexpr ErrorCode DIAG_OPERATOR_EXPECTED = 22;
inline constexpr ErrorCode DIAG_UNRECOGNIZABLE_OPERAND = 25;
inline constexpr ErrorCode DIAG_OPERAND_EXPECTED = 24;
inline constexpr ErrorCode DIAG_MUST_EVALUATE_IN_PASS1 = 26;
inline constexpr ErrorCode DIAG_REDEFINE_NOT_ALLOWED = 27;
inline constexpr ErrorCode DIAG_BAD_CHARACTER_CONSTANT = 28;
inline constexpr ErrorCode DIAG_REDEFINE_AS_SEGMENT = 29;
inline constexpr ErrorCode DIAG_UNRECOGNIZED_CHARACTER = 30;
inline constexpr ErrorCode DIAG_RANGE_BYTE = 36;
inline constexpr ErrorCode DIAG_BRANCH_OUT_OF_BOUNDS = 39;
inline constexpr ErrorCode DIAG_UNDEFINED_SYMBOL_PASS2 = 40;
inline constexpr ErrorCode DIAG_CANNOT_OPEN_LISTING = 42;
inline constexpr ErrorCode DIAG_MACHINE_LEVEL = 45;
inline constexpr ErrorCode DIAG_RANGE_UNSIGNED_BYTE = 47;
inline constexpr ErrorCode DIAG_OUT_OF_RANGE = 51;
inline constexpr ErrorCode DIAG_NOT_IDENTIFIER = 16;  // .OPDEF without a keyword or symbol to copy

// The stored text of a message: severity letter, then the text.
std::string_view storedMessage(int code);
// The text without its severity letter.
std::string_view messageText(int code);
bool isErrorSeverity(int code);

struct DiagnosticEntry {
    uint8_t code;
    uint8_t column;
};

struct LineErrors {
    int count = 0;
    std::array<DiagnosticEntry, MAX_LINE_DIAGNOSTICS> entries {};
    bool echo = false;
};

void recordDiagnostic(AsmState& state, ErrorCode code, uint8_t column);
// Pass 1: writes the line's RT_DIAGNOSTIC records and echoes each entry.
void echoLineDiagnostics(AsmState& state);
// Pass 2: the handler of RT_DIAGNOSTIC.
void handleDiagnosticRecord(AsmState& state);
// Pass 2: counts, reports and lists the current line's diagnostics, then
// empties the list.
void listLineDiagnostics(AsmState& state);

}  // namespace xasm
