// SPDX-License-Identifier: MIT
// A target's keywords in the classic Motorola syntax, built from its
// instruction rows while the program is compiled:
//  - every row under its plain name (AND, not the native opcode-field name);
//  - the classic aliases the target lists (the 6805's MUL for MULT);
//  - the accumulator stems: where two rows are named STEM+A and STEM+B, the
//    opcode field takes STEM followed by the accumulator as a field of its
//    own ("LDA A" for LDAA, "PSH B" for PSHB). A stem that is a row itself
//    (CLR) stays that instruction when no A or B follows. New rows get this
//    by their names alone.
// Rows whose handler is one of the target's handlers without operands take
// none: the rest of their line is a comment. Rows without a handler are
// register names.
// The handlers must be defined in the target's own file: a build with the
// sanitizers cannot compare the address of a function defined elsewhere.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "statements/target.h"
#include "symbols/classic_keywords.h"

namespace xasm {

// A second name of a row that only the classic syntax knows.
struct ClassicAlias {
    std::string_view name;
    std::string_view rowName;  // the row it stands for
};

namespace table_faults {
void classicAliasOfAnUnknownRow();
void classicNameOfADirective();
}  // namespace table_faults

namespace classic_rows {

constexpr bool isAccumulatorName(std::string_view name, char accumulator, std::string_view& stem)
{
    if (name.size() < 2 || name.back() != accumulator) return false;
    stem = name.substr(0, name.size() - 1);
    return true;
}

constexpr const InstructionRow* rowNamed(std::span<const InstructionRow> rows, std::string_view name)
{
    for (const InstructionRow& row : rows)
        if (row.name == name) return &row;
    return nullptr;
}

constexpr bool hasStemName(std::string_view name, std::string_view stem, char accumulator)
{
    return name.size() == stem.size() + 1 && name.substr(0, stem.size()) == stem && name.back() == accumulator;
}

// The stem of a row named STEM+A whose twin STEM+B is a row too (with a
// handler); empty when the row is none
// (either may be an alias: LSLA and LSLB give "LSL A").
constexpr std::string_view stemOf(std::span<const InstructionRow> rows, const InstructionRow& row)
{
    std::string_view stem;
    if (!row.encode || !isAccumulatorName(row.name, 'A', stem)) return {};
    for (const InstructionRow& twin : rows)
        if (twin.encode && hasStemName(twin.name, stem, 'B')) return stem;
    return {};
}

constexpr ClassicKeyword keywordOf(const InstructionRow& row, std::string_view name,
                                   std::span<const InstructionHandler> operandless)
{
    ClassicOperand operand = ClassicOperand::Expression;
    for (InstructionHandler handler : operandless)
        if (row.encode == handler) operand = ClassicOperand::None;
    return {makeName(name), row.code, row.value, row.level, operand, row.encode == nullptr};
}

constexpr bool isDirectiveName(const SymbolName& name)
{
    for (const ClassicKeyword& directive : CLASSIC_DIRECTIVES)
        if (directive.name == name) return true;
    return false;
}

}  // namespace classic_rows

// The number of classic keywords of a target: its rows, its aliases and the
// accumulator stems that are no row of their own.
consteval size_t classicKeywordCount(std::span<const InstructionRow> rows, std::span<const ClassicAlias> aliases)
{
    size_t count = rows.size() + aliases.size();
    for (const InstructionRow& row : rows) {
        std::string_view stem = classic_rows::stemOf(rows, row);
        if (!stem.empty() && !classic_rows::rowNamed(rows, stem)) ++count;
    }
    return count;
}

template <size_t N>
consteval std::array<ClassicKeyword, N> classicKeywordsOf(std::span<const InstructionRow> rows,
                                                         std::span<const ClassicAlias> aliases,
                                                         std::span<const InstructionHandler> operandless)
{
    std::array<ClassicKeyword, N> entries {};
    size_t n = 0;
    for (const InstructionRow& row : rows) entries[n++] = classic_rows::keywordOf(row, row.name, operandless);
    for (const ClassicAlias& alias : aliases) {
        const InstructionRow* row = classic_rows::rowNamed(rows, alias.rowName);
        if (!row) table_faults::classicAliasOfAnUnknownRow();
        keyword_checks::checkName(alias.name);
        entries[n++] = classic_rows::keywordOf(*row, alias.name, operandless);
    }
    for (const InstructionRow& row : rows) {
        std::string_view stem = classic_rows::stemOf(rows, row);
        if (stem.empty()) continue;
        SymbolName stemName = makeName(stem);
        bool marked = false;
        for (size_t i = 0; i < n; ++i) {
            if (entries[i].name != stemName) continue;
            entries[i].accumulatorStem = true;
            marked = true;
        }
        if (!marked) entries[n++] = {stemName, TK_UNDEFINED, 0, row.level, ClassicOperand::Expression, false, true};
    }
    for (size_t i = 0; i < n; ++i) {
        if (classic_rows::isDirectiveName(entries[i].name)) table_faults::classicNameOfADirective();
        for (size_t j = 0; j < i; ++j)
            if (entries[i].name == entries[j].name) table_faults::classicKeywordNameRepeated();
    }
    return entries;
}

}  // namespace xasm
