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
void classicTableLongerThanItsBuildAllows();
}  // namespace table_faults

namespace classic_rows {

// The tables are built while the program compiles, where every step counts
// against the compiler's limit: names are compared as numbers.
constexpr uint64_t keyOf(const SymbolName& name)
{
    uint64_t key = 0;
    for (char c : name) key = key << 8 | static_cast<uint8_t>(c);
    return key;
}

constexpr size_t MAX_ROWS = 512;

struct RowKeys {
    std::array<uint64_t, MAX_ROWS> key {};
    size_t count = 0;

    constexpr int indexOf(uint64_t wanted) const
    {
        for (size_t i = 0; i < count; ++i)
            if (key[i] == wanted) return static_cast<int>(i);
        return -1;
    }
};

constexpr RowKeys keysOf(std::span<const InstructionRow> rows)
{
    RowKeys keys;
    if (rows.size() > MAX_ROWS) table_faults::classicTableLongerThanItsBuildAllows();
    for (const InstructionRow& row : rows) keys.key[keys.count++] = keyOf(makeName(row.name));
    return keys;
}

// The key of the stem of row i when it is named STEM+A and a row STEM+B
// exists (both with a handler; either may be an alias: LSLA and LSLB give
// "LSL A"); 0 when it is none.
constexpr uint64_t stemKey(std::span<const InstructionRow> rows, const RowKeys& keys, size_t i)
{
    const InstructionRow& row = rows[i];
    size_t size = row.name.size();
    if (!row.encode || size < 2 || size > NAME_LENGTH || row.name.back() != 'A') return 0;
    SymbolName name = makeName(row.name);
    name[size - 1] = 'B';
    int twin = keys.indexOf(keyOf(name));
    if (twin < 0 || !rows[static_cast<size_t>(twin)].encode) return 0;
    name[size - 1] = ' ';
    return keyOf(name);
}

constexpr ClassicKeyword keywordOf(const InstructionRow& row, std::string_view name,
                                   std::span<const InstructionHandler> operandless)
{
    ClassicOperand operand = ClassicOperand::Expression;
    for (InstructionHandler handler : operandless)
        if (row.encode == handler) operand = ClassicOperand::None;
    return {makeName(name), row.code, row.value, row.level, operand, row.encode == nullptr};
}

constexpr bool isDirectiveName(uint64_t key)
{
    for (const ClassicKeyword& directive : CLASSIC_DIRECTIVES)
        if (keyOf(directive.name) == key) return true;
    return false;
}

}  // namespace classic_rows

// The number of classic keywords of a target: its rows, its aliases and the
// accumulator stems that are no row of their own.
consteval size_t classicKeywordCount(std::span<const InstructionRow> rows, std::span<const ClassicAlias> aliases)
{
    classic_rows::RowKeys keys = classic_rows::keysOf(rows);
    size_t count = rows.size() + aliases.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        uint64_t stem = classic_rows::stemKey(rows, keys, i);
        if (stem != 0 && keys.indexOf(stem) < 0) ++count;
    }
    return count;
}

template <size_t N>
consteval std::array<ClassicKeyword, N> classicKeywordsOf(std::span<const InstructionRow> rows,
                                                         std::span<const ClassicAlias> aliases,
                                                         std::span<const InstructionHandler> operandless)
{
    classic_rows::RowKeys rowKeys = classic_rows::keysOf(rows);
    std::array<ClassicKeyword, N> entries {};
    std::array<uint64_t, N> keys {};
    size_t n = 0;
    auto add = [&](const ClassicKeyword& entry) {
        keys[n] = classic_rows::keyOf(entry.name);
        entries[n++] = entry;
    };
    for (const InstructionRow& row : rows) add(classic_rows::keywordOf(row, row.name, operandless));
    for (const ClassicAlias& alias : aliases) {
        int row = rowKeys.indexOf(classic_rows::keyOf(makeName(alias.rowName)));
        if (row < 0) table_faults::classicAliasOfAnUnknownRow();
        keyword_checks::checkName(alias.name);
        add(classic_rows::keywordOf(rows[static_cast<size_t>(row)], alias.name, operandless));
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        uint64_t stem = classic_rows::stemKey(rows, rowKeys, r);
        if (stem == 0) continue;
        bool marked = false;
        for (size_t i = 0; i < n; ++i) {
            if (keys[i] != stem) continue;
            entries[i].accumulatorStem = true;
            marked = true;
        }
        if (marked) continue;
        SymbolName name = makeName(rows[r].name);
        name[rows[r].name.size() - 1] = ' ';
        add({name, TK_UNDEFINED, 0, rows[r].level, ClassicOperand::Expression, false, true});
    }
    for (size_t i = 0; i < n; ++i) {
        if (classic_rows::isDirectiveName(keys[i])) table_faults::classicNameOfADirective();
        for (size_t j = 0; j < i; ++j)
            if (keys[i] == keys[j]) table_faults::classicKeywordNameRepeated();
    }
    return entries;
}

}  // namespace xasm
