// SPDX-License-Identifier: MIT
// The built-in keywords: the rows that the symbol table loads before pass 1,
// the directive and operator rows that both programs share, and the build
// of a target's rows, which checks them while the program is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/token_codes.h"
#include "symbols/directive_table.h"
#include "symbols/symbol_name.h"

namespace xasm {

// One keyword as the symbol table loads it.
struct KeywordEntry {
    SymbolName name;  // upper case, blank padded
    TokenCode code;
    bool redefinable;
    uint16_t value;
    uint8_t level;  // the machine level a mnemonic needs
};

// One keyword as a table writes it.
struct KeywordRow {
    std::string_view name;  // without the padding
    TokenCode code;
    bool redefinable;
    uint8_t level;
};

inline constexpr KeywordRow DIRECTIVE_ROWS[] = {
    {".NULL", DIR_NULL, false, 1},       {".OPDEF", DIR_OPDEF, false, 1}, {".ORG", DIR_ORG, false, 1},
    {".EJECT", DIR_EJECT, false, 1},     {".PAGE", DIR_PAGE, false, 1},   {".SET", DIR_SET, false, 1},
    {".DB", DIR_DB, false, 1},           {".DW", DIR_DW, false, 1},       {".DRW", DIR_DRW, false, 1},
    {".DS", DIR_DS, false, 1},           {".RS", DIR_RS, false, 1},       {".SEGMENT", DIR_SEGMENT, false, 1},
    {".CODE", DIR_CODE, false, 1},       {".COMMAND", DIR_COMMAND, false, 1},
    {".EQU", DIR_EQU, false, 1},         {".CEQU", DIR_CEQU, false, 1},   {".CSET", DIR_CSET, false, 1},
    {".TITLE", DIR_TITLE, false, 1},     {".END", DIR_END, false, 1},
};

// The word operators may be redefined: a label named AND takes the name.
inline constexpr KeywordRow OPERATOR_ROWS[] = {
    {"AND", TK_AND, true, 1}, {"OR", TK_OR, true, 1},   {"NOT", TK_NOT, true, 1}, {"XOR", TK_XOR, true, 1},
    {"MOD", TK_MOD, true, 1}, {"SHL", TK_SHL, true, 1}, {"SHR", TK_SHR, true, 1},
};

// A mnemonic spelled like a word operator (the 6805's AND) is kept under
// this name, with dots for the blanks after its third character, so that
// the operator keeps the plain name; the opcode field looks a word operator
// up again under it. Written out, the dotted name is the mnemonic as well.
constexpr SymbolName opcodeFieldName(SymbolName name)
{
    for (size_t i = 3; i < NAME_LENGTH; ++i) name[i] = '.';
    return name;
}

constexpr bool isOperatorWord(std::string_view name)
{
    for (const KeywordRow& row : OPERATOR_ROWS)
        if (makeName(row.name) == makeName(name)) return true;
    return false;
}

// A row that shares the code, and so the instruction, of an earlier row.
enum class Alias : bool { No, Yes };

// Reaching one of these while a table is built stops the compilation, and
// the compiler's message names the fault.
namespace table_faults {
void keywordNameNotUpperCaseLettersDigitsDotsOrUnderscores();
void keywordNameLongerThanEightCharacters();
void keywordNameRepeated();
void keywordCodeInTheNonMnemonicRange();
void keywordCodeRepeatedWithoutAliasMark();
void aliasRowWithoutAnEarlierRowOfItsCode();
void machineLevelBeyondNine();
}  // namespace table_faults

namespace keyword_checks {

constexpr bool isNameCharacter(char c, bool first)
{
    bool letter = c >= 'A' && c <= 'Z';
    bool digit = c >= '0' && c <= '9';
    return letter || c == '.' || c == '_' || (digit && !first);
}

consteval void checkName(std::string_view name)
{
    if (name.empty() || name.size() > NAME_LENGTH) table_faults::keywordNameLongerThanEightCharacters();
    for (size_t i = 0; i < name.size(); ++i)
        if (!isNameCharacter(name[i], i == 0)) table_faults::keywordNameNotUpperCaseLettersDigitsDotsOrUnderscores();
}

// A name as one number, so that the check below compares numbers: clang
// counts every step of a constant evaluation, and comparing the names of a
// large table character by character, and spelling the shared rows out again
// for every entry, runs past its limit.
constexpr uint64_t packedName(const SymbolName& name)
{
    uint64_t key = 0;
    for (char c : name) key = key << 8 | static_cast<uint8_t>(c);
    return key;
}

template <size_t N>
consteval void checkNoSharedName(const std::array<KeywordEntry, N>& entries)
{
    std::array<uint64_t, std::size(DIRECTIVE_ROWS) + std::size(OPERATOR_ROWS) + tableRowsIn(DirectiveSyntax::Native)>
        shared {};
    size_t count = 0;
    for (const KeywordRow& row : DIRECTIVE_ROWS) shared[count++] = packedName(makeName(row.name));
    for (const KeywordRow& row : OPERATOR_ROWS) shared[count++] = packedName(makeName(row.name));
    for (const TableDirectiveRow& row : DIRECTIVE_TABLE_ROWS)
        if (inSyntax(row.syntax, DirectiveSyntax::Native)) shared[count++] = packedName(makeName(row.name));
    std::array<uint64_t, N> names {};
    for (size_t i = 0; i < N; ++i) {
        names[i] = packedName(entries[i].name);
        for (size_t j = 0; j < i; ++j)
            if (names[j] == names[i]) table_faults::keywordNameRepeated();
        for (uint64_t name : shared)
            if (name == names[i]) table_faults::keywordNameRepeated();
    }
}

}  // namespace keyword_checks

// The keyword entries of a target's instruction rows (mnemonics and register
// names), each row with a `name`, `code`, `level`, `alias` and `value`. The
// build stops unless every name is a proper name of at most eight characters
// and no other keyword's, every code lies above the directive, operator and
// symbol codes, a code repeats only on a row marked as an alias of an
// earlier row, and every level is one that the M switch can name.
template <class Row, size_t N>
consteval std::array<KeywordEntry, N> keywordEntriesOf(const Row (&rows)[N])
{
    std::array<KeywordEntry, N> entries {};
    for (size_t i = 0; i < N; ++i) {
        const Row& row = rows[i];
        keyword_checks::checkName(row.name);
        if (row.code <= TK_LAST_NON_MNEMONIC) table_faults::keywordCodeInTheNonMnemonicRange();
        bool earlierRowOfCode = false;
        for (size_t j = 0; j < i; ++j)
            if (rows[j].code == row.code && rows[j].alias == Alias::No) earlierRowOfCode = true;
        if (row.alias == Alias::No) {
            for (size_t j = 0; j < i; ++j)
                if (rows[j].code == row.code) table_faults::keywordCodeRepeatedWithoutAliasMark();
        } else if (!earlierRowOfCode) {
            table_faults::aliasRowWithoutAnEarlierRowOfItsCode();
        }
        if (row.level > 9) table_faults::machineLevelBeyondNine();
        SymbolName name = makeName(row.name);
        entries[i] = {isOperatorWord(row.name) ? opcodeFieldName(name) : name, row.code, false, row.value, row.level};
    }
    keyword_checks::checkNoSharedName(entries);
    return entries;
}

// The entries of the shared rows (directives, operators), which carry their
// redefinable mark.
template <size_t N>
consteval std::array<KeywordEntry, N> sharedKeywordEntriesOf(const KeywordRow (&rows)[N])
{
    std::array<KeywordEntry, N> entries {};
    for (size_t i = 0; i < N; ++i) {
        keyword_checks::checkName(rows[i].name);
        entries[i] = {makeName(rows[i].name), rows[i].code, rows[i].redefinable, 0, rows[i].level};
    }
    return entries;
}

// The entries of the directive table's rows of the native dialect: code
// DIR_TABLE, the row in the value.
consteval auto nativeTableEntries()
{
    std::array<KeywordEntry, tableRowsIn(DirectiveSyntax::Native)> entries {};
    size_t n = 0;
    for (const TableDirectiveRow& row : DIRECTIVE_TABLE_ROWS) {
        if (!inSyntax(row.syntax, DirectiveSyntax::Native)) continue;
        keyword_checks::checkName(row.name);
        for (const KeywordRow& other : DIRECTIVE_ROWS)
            if (makeName(other.name) == makeName(row.name)) table_faults::keywordNameRepeated();
        for (size_t j = 0; j < n; ++j)
            if (entries[j].name == makeName(row.name)) table_faults::keywordNameRepeated();
        entries[n++] = {makeName(row.name), DIR_TABLE, false, static_cast<uint16_t>(row.row), 1};
    }
    return entries;
}

}  // namespace xasm
