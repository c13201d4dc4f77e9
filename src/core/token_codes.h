// SPDX-License-Identifier: MIT
// The codes of the source language: directive keywords, the kind of every
// symbol, tokens and operators. Mnemonics and register names take the codes
// above TK_LAST_NON_MNEMONIC; each target numbers its own.
#pragma once

#include <cstdint>

namespace xasm {

using TokenCode = uint8_t;

// Directive keywords.
inline constexpr TokenCode DIR_NULL = 0x00;
inline constexpr TokenCode DIR_OPDEF = 0x01;
inline constexpr TokenCode DIR_ORG = 0x02;
inline constexpr TokenCode DIR_EJECT = 0x03;
inline constexpr TokenCode DIR_PAGE = 0x04;
inline constexpr TokenCode DIR_SET = 0x05;
inline constexpr TokenCode DIR_DB = 0x06;
inline constexpr TokenCode DIR_DW = 0x07;
inline constexpr TokenCode DIR_DRW = 0x08;
inline constexpr TokenCode DIR_CSET = 0x09;
inline constexpr TokenCode DIR_CEQU = 0x0A;
inline constexpr TokenCode DIR_DS = 0x0B;
inline constexpr TokenCode DIR_RS = 0x0C;
inline constexpr TokenCode DIR_SEGMENT = 0x0D;
inline constexpr TokenCode DIR_CODE = 0x0E;  // also the kind of every segment name
inline constexpr TokenCode DIR_COMMAND = 0x0F;
inline constexpr TokenCode DIR_EQU = 0x10;
inline constexpr TokenCode DIR_END = 0x11;
inline constexpr TokenCode DIR_TITLE = 0x12;

// The directives beyond those 19 (the classic syntax's, and those to come)
// share one code; the keyword's value selects the row of the directive
// table (statements/directives.cpp).
inline constexpr TokenCode DIR_TABLE = 0x18;
// The kind of a macro's name; its value is the macro's number.
inline constexpr TokenCode TK_MACRO = 0x19;

inline constexpr TokenCode TK_SYMBOL = 0x13;
inline constexpr TokenCode TK_AT = 0x14;
inline constexpr TokenCode TK_HASH = 0x15;
inline constexpr TokenCode TK_LABEL = 0x16;
inline constexpr TokenCode TK_MOD = 0x17;
inline constexpr TokenCode TK_ADD = 0x1C;
inline constexpr TokenCode TK_PLUS = 0x1D;
inline constexpr TokenCode TK_SUB = 0x1E;
inline constexpr TokenCode TK_MINUS = 0x1F;
inline constexpr TokenCode TK_AND = 0x20;
inline constexpr TokenCode EL_ORNOT = 0x21;
inline constexpr TokenCode TK_OR = 0x22;
inline constexpr TokenCode TK_XOR = 0x23;
inline constexpr TokenCode TK_STAR = 0x24;
inline constexpr TokenCode TK_SLASH = 0x25;
inline constexpr TokenCode TK_SHL = 0x26;
inline constexpr TokenCode TK_SHR = 0x27;
inline constexpr TokenCode TK_NOT = 0x28;
inline constexpr TokenCode TK_RPAREN = 0x29;
inline constexpr TokenCode TK_LPAREN = 0x2A;
inline constexpr TokenCode TK_EOL = 0x2B;
inline constexpr TokenCode TK_EOF = 0x2C;
inline constexpr TokenCode TK_NUMBER = 0x2D;
inline constexpr TokenCode TK_STRING = 0x32;
inline constexpr TokenCode TK_LBRACKET = 0x34;
inline constexpr TokenCode TK_RBRACKET = 0x35;
inline constexpr TokenCode TK_GREATER = 0x36;
inline constexpr TokenCode TK_LESS = 0x37;
inline constexpr TokenCode TK_EQUAL = 0x3B;
inline constexpr TokenCode TK_COMMA = 0x3D;
inline constexpr TokenCode TK_IDENT = 0x3E;
// The operators of the C-precedence grammar (the classic syntax, and
// conditions): made only by the classic scanner, or by the native one while
// it scans a condition. Each is also the element code of its operation in
// the expression stream; none of them is 26, 27 or 46, the codes of the
// stream's own elements.
inline constexpr TokenCode TK_LOGICAL_AND = 0x2F;  // &&
inline constexpr TokenCode TK_LOGICAL_OR = 0x30;   // ||
inline constexpr TokenCode TK_HI = 0x31;           // HI( : the high byte
inline constexpr TokenCode TK_LO = 0x33;           // LO( : the low byte
inline constexpr TokenCode TK_NOT_EQUAL = 0x38;    // <> !=
inline constexpr TokenCode TK_LESS_EQUAL = 0x39;   // <=
inline constexpr TokenCode TK_GREATER_EQUAL = 0x3A;
inline constexpr TokenCode TK_LOGICAL_NOT = 0x3C;  // !
inline constexpr TokenCode TK_BLANK = 0x41;
inline constexpr TokenCode TK_UNDEFINED = 0x42;
// Codes above this one are the target's mnemonics and register names.
inline constexpr TokenCode TK_LAST_NON_MNEMONIC = 0x42;

// The seven operators that may be written as words (AND) or symbols (&).
constexpr bool isOperatorCode(TokenCode code)
{
    return code == TK_MOD || code == TK_AND || code == TK_OR || code == TK_XOR || code == TK_SHL ||
           code == TK_SHR || code == TK_NOT;
}

}  // namespace xasm
