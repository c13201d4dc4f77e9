// SPDX-License-Identifier: MIT
// The directive table: the directives beyond the native 19, in both
// syntaxes. Each row is a keyword of code DIR_TABLE (or of one of the 19
// codes, for a classic name of a native directive), the row's directive in
// the keyword's value, what follows it in the classic layout, and the
// syntaxes whose keyword tables hold it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/token_codes.h"

namespace xasm {

// What follows a keyword in the opcode field of the classic layout.
enum class ClassicOperand : uint8_t {
    None,        // nothing: the rest of the line is a comment (NOP, PAGE)
    Expression,  // an operand field of tokens, which a blank ends (LDA, FCB)
    Raw,         // characters that the directive reads itself (FCC, NAM)
    Condition,   // tokens up to the comment, blanks and all (IF)
};

// The rows of the directive table, told apart by the value of their keyword.
enum class TableDirective : uint16_t {
    Equ,     // label EQU e
    Set,     // label SET e
    Fcc,     // FCC /text/, FCC n,text
    Zeros,   // BSZ n, ZMB n
    Fill,    // FILL value,count
    Title,   // NAM text, TTL text
    Space,   // SPC n
    Option,  // OPT option,...
    // The source stack: included files, conditional assembly, macros.
    Include,
    Incbin,
    If,
    IfDef,
    IfNotDef,
    ElseIf,
    Else,
    EndIf,
    Macro,
    EndMacro,
    ExitMacro,
    Repeat,
    EndRepeat,
};

enum class DirectiveSyntax : uint8_t { Native = 1, Classic = 2, Both = 3 };

constexpr bool inSyntax(DirectiveSyntax row, DirectiveSyntax syntax)
{
    return (static_cast<uint8_t>(row) & static_cast<uint8_t>(syntax)) != 0;
}

struct TableDirectiveRow {
    std::string_view name;
    TokenCode code;
    TableDirective row;  // for DIR_TABLE
    ClassicOperand operand;
    DirectiveSyntax syntax = DirectiveSyntax::Classic;
};

// The classic names first: EQU and SET define the label of their line, as
// .CEQU and .CSET do; PAGE starts a listing page, as .EJECT does (.PAGE
// keeps moving to the next multiple of 256). Then the directives of the
// source stack, with a dot in both syntaxes and without one in the classic
// layout; ENDC is the classic .ENDIF too.
inline constexpr TableDirectiveRow DIRECTIVE_TABLE_ROWS[] = {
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
    {".INCLUDE", DIR_TABLE, TableDirective::Include, ClassicOperand::Raw, DirectiveSyntax::Both},
    {".INCBIN", DIR_TABLE, TableDirective::Incbin, ClassicOperand::Raw, DirectiveSyntax::Both},
    {".IF", DIR_TABLE, TableDirective::If, ClassicOperand::Condition, DirectiveSyntax::Both},
    {".IFDEF", DIR_TABLE, TableDirective::IfDef, ClassicOperand::Raw, DirectiveSyntax::Both},
    {".IFNDEF", DIR_TABLE, TableDirective::IfNotDef, ClassicOperand::Raw, DirectiveSyntax::Both},
    {".ELSEIF", DIR_TABLE, TableDirective::ElseIf, ClassicOperand::Condition, DirectiveSyntax::Both},
    {".ELSE", DIR_TABLE, TableDirective::Else, ClassicOperand::None, DirectiveSyntax::Both},
    {".ENDIF", DIR_TABLE, TableDirective::EndIf, ClassicOperand::None, DirectiveSyntax::Both},
    {".MACRO", DIR_TABLE, TableDirective::Macro, ClassicOperand::Raw, DirectiveSyntax::Both},
    {".ENDM", DIR_TABLE, TableDirective::EndMacro, ClassicOperand::None, DirectiveSyntax::Both},
    {".EXITM", DIR_TABLE, TableDirective::ExitMacro, ClassicOperand::None, DirectiveSyntax::Both},
    {".REPT", DIR_TABLE, TableDirective::Repeat, ClassicOperand::Expression, DirectiveSyntax::Both},
    {".ENDR", DIR_TABLE, TableDirective::EndRepeat, ClassicOperand::None, DirectiveSyntax::Both},
    {"INCLUDE", DIR_TABLE, TableDirective::Include, ClassicOperand::Raw},
    {"INCBIN", DIR_TABLE, TableDirective::Incbin, ClassicOperand::Raw},
    {"IF", DIR_TABLE, TableDirective::If, ClassicOperand::Condition},
    {"IFDEF", DIR_TABLE, TableDirective::IfDef, ClassicOperand::Raw},
    {"IFNDEF", DIR_TABLE, TableDirective::IfNotDef, ClassicOperand::Raw},
    {"ELSEIF", DIR_TABLE, TableDirective::ElseIf, ClassicOperand::Condition},
    {"ELSE", DIR_TABLE, TableDirective::Else, ClassicOperand::None},
    {"ENDIF", DIR_TABLE, TableDirective::EndIf, ClassicOperand::None},
    {"ENDC", DIR_TABLE, TableDirective::EndIf, ClassicOperand::None},
    {"MACRO", DIR_TABLE, TableDirective::Macro, ClassicOperand::Raw},
    {"ENDM", DIR_TABLE, TableDirective::EndMacro, ClassicOperand::None},
    {"EXITM", DIR_TABLE, TableDirective::ExitMacro, ClassicOperand::None},
    {"REPT", DIR_TABLE, TableDirective::Repeat, ClassicOperand::Expression},
    {"ENDR", DIR_TABLE, TableDirective::EndRepeat, ClassicOperand::None},
};

constexpr size_t tableRowsIn(DirectiveSyntax syntax)
{
    size_t n = 0;
    for (const TableDirectiveRow& row : DIRECTIVE_TABLE_ROWS) n += inSyntax(row.syntax, syntax);
    return n;
}

// A directive of the source stack (the rows that the lines read as text
// look for).
constexpr bool isSourceStackDirective(TableDirective row) { return row >= TableDirective::Include; }

}  // namespace xasm
