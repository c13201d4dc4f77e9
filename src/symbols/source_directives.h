// SPDX-License-Identifier: MIT
// The directives of the source stack: included files, conditional assembly,
// macros and repetitions. Each is a keyword of code DIR_TABLE whose value
// names its row.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/token_codes.h"
#include "symbols/symbol_name.h"

namespace xasm {

// Values above those of the other rows of the directive table.
enum class SourceDirective : uint16_t {
    Include = 0x100,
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

struct SourceDirectiveRow {
    std::string_view name;
    SourceDirective directive;
};

inline constexpr SourceDirectiveRow SOURCE_DIRECTIVE_ROWS[] = {
    {".INCLUDE", SourceDirective::Include}, {".INCBIN", SourceDirective::Incbin},
    {".IF", SourceDirective::If},           {".IFDEF", SourceDirective::IfDef},
    {".IFNDEF", SourceDirective::IfNotDef}, {".ELSEIF", SourceDirective::ElseIf},
    {".ELSE", SourceDirective::Else},       {".ENDIF", SourceDirective::EndIf},
    {".MACRO", SourceDirective::Macro},     {".ENDM", SourceDirective::EndMacro},
    {".EXITM", SourceDirective::ExitMacro}, {".REPT", SourceDirective::Repeat},
    {".ENDR", SourceDirective::EndRepeat},
};

constexpr bool isSourceDirective(uint16_t value) { return value >= static_cast<uint16_t>(SourceDirective::Include); }

}  // namespace xasm
