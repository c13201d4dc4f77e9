// SPDX-License-Identifier: MIT
// The keywords of the opcode field in the classic Motorola syntax: what the
// scanner finds there, and what follows each in the line. The directives
// of both syntaxes feed one table here: the dot-directives of the native
// dialect and the classic names, each with its token code and, for those
// beyond the native 19, the row of the directive table that handles it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/token_codes.h"
#include "symbols/keywords.h"
#include "symbols/symbol_name.h"

namespace xasm {

// What follows a keyword in the opcode field.
enum class ClassicOperand : uint8_t {
    None,        // nothing: the rest of the line is a comment (NOP, PAGE)
    Expression,  // an operand field of tokens, which a blank ends (LDA, FCB)
    Raw,         // characters that the directive reads itself (FCC, NAM)
    Condition,   // tokens up to the comment, blanks and all (IF)
};

struct ClassicKeyword {
    SymbolName name;  // upper case, blank padded
    TokenCode code;   // TK_UNDEFINED: an accumulator stem that is no instruction by itself (LDA on the 6800)
    uint16_t value;
    uint8_t level;
    ClassicOperand operand;
    bool registerName = false;     // X: a register after a comma of an instruction's operand
    bool accumulatorStem = false;  // LDA, CLR: "LDA A" is the row LDAA
};

// The rows of the directive table: directives beyond the native 19, all of
// code DIR_TABLE, told apart by the value of their keyword.
enum class TableDirective : uint16_t {
    Equ,     // label EQU e
    Set,     // label SET e
    Fcc,     // FCC /text/, FCC n,text
    Zeros,   // BSZ n, ZMB n
    Fill,    // FILL value,count
    Title,   // NAM text, TTL text
    Space,   // SPC n
    Option,  // OPT option,...
};

struct ClassicDirectiveRow {
    std::string_view name;
    TokenCode code;
    TableDirective row;  // for DIR_TABLE
    ClassicOperand operand;
};

// The classic names. EQU and SET define the label of their line, as .CEQU
// and .CSET do; PAGE starts a listing page, as .EJECT does (.PAGE keeps
// moving to the next multiple of 256).
inline constexpr ClassicDirectiveRow CLASSIC_DIRECTIVE_ROWS[] = {
    {"ORG", DIR_ORG, {}, ClassicOperand::Expression},
    {"EQU", DIR_TABLE, TableDirective::Equ, ClassicOperand::Expression},
    {"SET", DIR_TABLE, TableDirective::Set, ClassicOperand::Expression},
    {"END", DIR_END, {}, ClassicOperand::Expression},
    {"FCB", DIR_DB, {}, ClassicOperand::Expression},
    {"FDB", DIR_DW, {}, ClassicOperand::Expression},
    {"FCC", DIR_TABLE, TableDirective::Fcc, ClassicOperand::Raw},
    {"RMB", DIR_DS, {}, ClassicOperand::Expression},
    {"BSZ", DIR_TABLE, TableDirective::Zeros, ClassicOperand::Expression},
    {"ZMB", DIR_TABLE, TableDirective::Zeros, ClassicOperand::Expression},
    {"FILL", DIR_TABLE, TableDirective::Fill, ClassicOperand::Expression},
    {"NAM", DIR_TABLE, TableDirective::Title, ClassicOperand::Raw},
    {"TTL", DIR_TABLE, TableDirective::Title, ClassicOperand::Raw},
    {"PAGE", DIR_EJECT, {}, ClassicOperand::None},
    {"SPC", DIR_TABLE, TableDirective::Space, ClassicOperand::Expression},
    {"OPT", DIR_TABLE, TableDirective::Option, ClassicOperand::Raw},
};

// What follows a dot-directive in the classic syntax: as in the native
// dialect, but the rest of the line after a directive without operands is
// a comment, and .COMMAND reads its text itself.
constexpr ClassicOperand classicOperandOfDirective(TokenCode code)
{
    switch (code) {
    case DIR_NULL:
    case DIR_EJECT:
    case DIR_PAGE:
    case DIR_CODE: return ClassicOperand::None;
    case DIR_COMMAND: return ClassicOperand::Raw;
    default: return ClassicOperand::Expression;
    }
}

namespace table_faults {
void classicKeywordNameRepeated();
}  // namespace table_faults

constexpr size_t CLASSIC_DIRECTIVE_COUNT = std::size(DIRECTIVE_ROWS) + std::size(CLASSIC_DIRECTIVE_ROWS);

// Every directive of the classic syntax's opcode field: the dot-directives
// and the classic names.
consteval std::array<ClassicKeyword, CLASSIC_DIRECTIVE_COUNT> classicDirectiveKeywords()
{
    std::array<ClassicKeyword, CLASSIC_DIRECTIVE_COUNT> entries {};
    size_t n = 0;
    for (const KeywordRow& row : DIRECTIVE_ROWS)
        entries[n++] = {makeName(row.name), row.code, 0, row.level, classicOperandOfDirective(row.code)};
    for (const ClassicDirectiveRow& row : CLASSIC_DIRECTIVE_ROWS) {
        keyword_checks::checkName(row.name);
        uint16_t value = row.code == DIR_TABLE ? static_cast<uint16_t>(row.row) : 0;
        entries[n++] = {makeName(row.name), row.code, value, 1, row.operand};
    }
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < i; ++j)
            if (entries[i].name == entries[j].name) table_faults::classicKeywordNameRepeated();
    return entries;
}

inline constexpr auto CLASSIC_DIRECTIVES = classicDirectiveKeywords();

}  // namespace xasm
