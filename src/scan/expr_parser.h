// SPDX-License-Identifier: MIT
// The operand parser: recursive descent into postfix elements of the
// expression stream, evaluated at once when every symbol is known.
#pragma once

#include <cstdint>

namespace xasm {

class Scanner;
struct ExprFile;

// Deepest nesting of parentheses and prefix operators in one operand.
constexpr int MAX_EXPR_NESTING = 128;

struct Operand {
    bool resolved = false;
    uint16_t value = 0;
};

// Parses one expression from the scanner's current token; `star` is the
// value of `*`. When resolved, the value is known and the expression has
// left the stream again; otherwise it is the last expression stored, for
// pass 2.
// In the native dialect the grammar has four levels; in the classic syntax
// it is C's (parseCondition).
Operand parseOperand(Scanner& scanner, ExprFile& exprs, uint16_t star);

// An expression with C's precedence, comparisons (= <> < <= > >=, also ==
// and !=, unsigned, 1 or 0) and logical operators (! && ||), in either
// syntax: the condition of a conditional directive. In the native dialect
// the caller turns on the scanner's condition operators while it is read.
Operand parseCondition(Scanner& scanner, ExprFile& exprs, uint16_t star);

}  // namespace xasm
