// SPDX-License-Identifier: MIT
// The options of the extensions: whole command-line arguments that begin
// with "--" (and the few short forms such as "-I DIR" listed in the table).
// They are taken out of the program parameters before the rest are joined
// into the command text, so a command line of the classic switches keeps its
// meaning: every argument taken here is one that the switch grammar rejects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_options.h"

namespace xasm {

// A symbol that --define gives a value before the first line.
struct SymbolDefinition {
    std::string name;
    uint16_t value = 1;
};

// The source language of a run: the native dialect, or the classic
// Motorola layout (labels in column 1, comments after the operand).
enum class SourceSyntax : uint8_t { Native, Motorola };

// What the exit status under +E answers: whether any diagnostic was
// reported (warnings included, as the summary counts them), or only one of
// severity E.
enum class FailOn { Unset, Warnings, Errors };

// What the extension options set. Each feature adds its fields here and its
// rows to the table in extension_options.cpp.
struct ExtensionOptions {
    bool helpWanted = false;
    bool versionWanted = false;
    std::vector<std::string> includeFolders;  // -I, --include-dir, in order
    std::vector<SymbolDefinition> definitions;
    std::string dependFile;         // --depend: the make rule of the run's files
    bool hideSkippedLines = false;  // --no-list-skipped
    bool hideExpansions = false;    // --no-list-expansions
    // --max-nested-lines: lines that included files and expansions may
    // give a run, against runaway macros and inclusions.
    uint64_t nestedLineLimit = 10'000'000;
    FailOn failOn = FailOn::Unset;  // --fail-on; given, it also turns +E on
    std::string cpu;  // --cpu=NAME as given; the program checks the name
    OutputOptions outputs;
    SourceSyntax syntax = SourceSyntax::Native;
};

enum class OptionValue { None, Required, Optional };

struct ExtensionOptionRow {
    std::string_view name;       // "--syntax"
    std::string_view shortName;  // "-I": takes its value joined or as the next argument; empty when none
    OptionValue value;
    std::string_view valueName;  // "NAME" in "--syntax=NAME", for --help
    std::string_view help;       // one line for --help
    // Stores the value (empty for OptionValue::None or an omitted optional
    // value); returns an empty text, or why the value is refused.
    std::string (*apply)(ExtensionOptions& options, std::string_view value, bool valueGiven);
};

// The program parameters split into the extension options and the rest.
struct ArgumentSplit {
    std::vector<std::string> parameters;  // for the switch grammar, in order
    std::vector<std::string> errors;      // one message each, without the program name
};

ArgumentSplit splitArguments(const std::vector<std::string>& arguments, ExtensionOptions& options);

// The lines that --help prints for the extension options.
std::string extensionOptionHelp();

}  // namespace xasm
