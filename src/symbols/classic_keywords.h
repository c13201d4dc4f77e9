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
#include "symbols/directive_table.h"
#include "symbols/keywords.h"
#include "symbols/symbol_name.h"

namespace xasm {

struct ClassicKeyword {
    SymbolName name;  // upper case, blank padded
    TokenCode code;   // TK_UNDEFINED: an accumulator stem that is no instruction by itself (LDA on the 6800)
    uint16_t value;
    uint8_t level;
    ClassicOperand operand;
    bool registerName = false;     // X: a register after a comma of an instruction's operand
    bool accumulatorStem = false;  // LDA, CLR: "LDA A" is the row LDAA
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

constexpr size_t CLASSIC_DIRECTIVE_COUNT = std::size(DIRECTIVE_ROWS) + tableRowsIn(DirectiveSyntax::Classic);

// Every directive of the classic syntax's opcode field: the dot-directives
// and the classic names.
consteval std::array<ClassicKeyword, CLASSIC_DIRECTIVE_COUNT> classicDirectiveKeywords()
{
    std::array<ClassicKeyword, CLASSIC_DIRECTIVE_COUNT> entries {};
    size_t n = 0;
    for (const KeywordRow& row : DIRECTIVE_ROWS)
        entries[n++] = {makeName(row.name), row.code, 0, row.level, classicOperandOfDirective(row.code)};
    for (const TableDirectiveRow& row : DIRECTIVE_TABLE_ROWS) {
        if (!inSyntax(row.syntax, DirectiveSyntax::Classic)) continue;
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
