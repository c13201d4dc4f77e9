// SPDX-License-Identifier: MIT
#include "core/extension_options.h"

#include <array>

namespace xasm {

namespace {

std::string setHelp(ExtensionOptions& options, std::string_view, bool)
{
    options.helpWanted = true;
    return {};
}

std::string setVersion(ExtensionOptions& options, std::string_view, bool)
{
    options.versionWanted = true;
    return {};
}

std::string addIncludeFolder(ExtensionOptions& options, std::string_view value, bool)
{
    if (value.empty()) return "the folder name is empty";
    options.includeFolders.emplace_back(value);
    return {};
}

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// A number as C and the native dialect both write it: decimal, or
// hexadecimal after $ or 0x; a minus sign before it.
bool parseDefinedValue(std::string_view text, uint16_t& value)
{
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    unsigned base = 10;
    if (text.size() > 1 && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    uint32_t number = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return false;
        if (digit >= base) return false;
        number = number * base + digit;
        if (number > 65535) return false;
    }
    if (negative && number > 32768) return false;
    value = static_cast<uint16_t>(negative ? 65536 - number : number);
    return true;
}

std::string addDefinition(ExtensionOptions& options, std::string_view value, bool)
{
    size_t equals = value.find('=');
    std::string_view name = value.substr(0, equals);
    if (name.empty() || !isNameStart(name[0])) return "the name must begin with a letter, . or _";
    for (char c : name)
        if (!isNameChar(c)) return "the name may hold only letters, digits, . and _";
    SymbolDefinition definition {std::string(name), 1};
    if (equals != std::string_view::npos && !parseDefinedValue(value.substr(equals + 1), definition.value))
        return "the value must be a number from -32768 to 65535 (decimal, $hex or 0xhex)";
    options.definitions.push_back(std::move(definition));
    return {};
}

std::string setDependFile(ExtensionOptions& options, std::string_view value, bool)
{
    if (value.empty()) return "the file name is empty";
    options.dependFile = std::string(value);
    return {};
}

std::string hideSkipped(ExtensionOptions& options, std::string_view, bool)
{
    options.hideSkippedLines = true;
    return {};
}

std::string hideExpansions(ExtensionOptions& options, std::string_view, bool)
{
    options.hideExpansions = true;
    return {};
}

std::string setNestedLineLimit(ExtensionOptions& options, std::string_view value, bool)
{
    uint64_t limit = 0;
    for (char c : value) {
        if (c < '0' || c > '9' || limit > 1'000'000'000'000ULL) return "the value must be a number of lines";
        limit = limit * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value.empty()) return "the value must be a number of lines";
    options.nestedLineLimit = limit;
    return {};
}

std::string setCpu(ExtensionOptions& options, std::string_view value, bool)
{
    if (value.empty()) return "needs the name of a processor";
    options.cpu = std::string(value);
    return {};
}

std::string setFailOn(ExtensionOptions& options, std::string_view value, bool)
{
    if (value == "warnings")
        options.failOn = FailOn::Warnings;
    else if (value == "errors")
        options.failOn = FailOn::Errors;
    else
        return "the level is warnings or errors";
    return {};
}

template <bool OutputOptions::*Flag>
std::string setFlag(ExtensionOptions& options, std::string_view, bool)
{
    options.outputs.*Flag = true;
    return {};
}

template <std::string OutputOptions::*Field>
std::string setName(ExtensionOptions& options, std::string_view value, bool)
{
    if (value.empty()) return "the name is empty";
    options.outputs.*Field = std::string(value);
    return {};
}

std::string setFill(ExtensionOptions& options, std::string_view value, bool)
{
    options.outputs.fill = parseHexByte(value);
    if (!options.outputs.fill) return std::string(value) + " is not a byte in hexadecimal (00 to FF)";
    return {};
}

std::string setImage(ExtensionOptions& options, std::string_view value, bool)
{
    options.outputs.image = parseAddressRange(value);
    if (!options.outputs.image)
        return std::string(value) + " is not START-END, two hexadecimal addresses with START not above END";
    return {};
}

std::string setRecordLength(ExtensionOptions& options, std::string_view value, bool)
{
    options.outputs.recordLength = parseRecordLength(value);
    if (!options.outputs.recordLength)
        return std::string(value) + " is not a number from " + std::to_string(MIN_RECORD_LENGTH) + " to " +
               std::to_string(MAX_RECORD_LENGTH);
    return {};
}

std::string setHeader(ExtensionOptions& options, std::string_view value, bool valueGiven)
{
    std::string problem = headerTextProblem(value);
    if (!problem.empty()) return problem;
    options.outputs.srecHeader = true;
    if (valueGiven) options.outputs.srecHeaderText = std::string(value);
    return {};
}

std::string setXref(ExtensionOptions& options, std::string_view value, bool valueGiven)
{
    if (!valueGiven) {
        options.outputs.xref = true;
        return {};
    }
    return setName<&OutputOptions::xrefName>(options, value, valueGiven);
}

std::string setSyntax(ExtensionOptions& options, std::string_view value, bool)
{
    if (value == "motorola") {
        options.syntax = SourceSyntax::Motorola;
    } else if (value == "native") {
        options.syntax = SourceSyntax::Native;
    } else {
        return "the syntax is native or motorola";
    }
    return {};
}

constexpr std::array ROWS = {
    ExtensionOptionRow {"--help", "", OptionValue::None, "", "print the switches and options, then exit", setHelp},
    ExtensionOptionRow {"--version", "", OptionValue::None, "", "print the version, then exit", setVersion},
    ExtensionOptionRow {"--include-dir", "-I", OptionValue::Required, "DIR",
                        "look for .INCLUDE and .INCBIN files in DIR too (repeatable)", addIncludeFolder},
    ExtensionOptionRow {"--define", "", OptionValue::Required, "NAME[=VALUE]",
                        "define NAME (value 1 unless given) before the first line", addDefinition},
    ExtensionOptionRow {"--depend", "", OptionValue::Required, "FILE",
                        "write a make rule: the object file depends on the files read", setDependFile},
    ExtensionOptionRow {"--no-list-skipped", "", OptionValue::None, "",
                        "leave lines skipped by a false condition out of the listing", hideSkipped},
    ExtensionOptionRow {"--no-list-expansions", "", OptionValue::None, "",
                        "list macro and .REPT calls without the lines they expand to", hideExpansions},
    ExtensionOptionRow {"--max-nested-lines", "", OptionValue::Required, "N",
                        "stop after N lines from included files and expansions (default 10000000)",
                        setNestedLineLimit},
    ExtensionOptionRow {"--fail-on", "", OptionValue::Required, "LEVEL",
                        "+E, failing on warnings (any diagnostic) or errors", setFailOn},
    ExtensionOptionRow {"--cpu", "", OptionValue::Required, "NAME",
                        "the processor (asm68: 6800 6801 6803 68hc11; asm685: 6805)", setCpu},
    ExtensionOptionRow {"--binary", "", OptionValue::None, "", "write a raw image NAME.BIN in place of the object file",
                        setFlag<&OutputOptions::binary>},
    ExtensionOptionRow {"--fill", "", OptionValue::Required, "HEX", "fill byte of the --binary image (default FF)",
                        setFill},
    ExtensionOptionRow {"--image", "", OptionValue::Required, "START-END",
                        "the --binary image covers START to END (hexadecimal)", setImage},
    ExtensionOptionRow {"--overlap-warnings", "", OptionValue::None, "",
                        "warn when the program writes an address twice", setFlag<&OutputOptions::overlapWarnings>},
    ExtensionOptionRow {"--srec-header", "", OptionValue::Optional, "TEXT",
                        "an S0 header record first (default: the source name)", setHeader},
    ExtensionOptionRow {"--srec-length", "", OptionValue::Required, "N",
                        "data bytes per record, 1 to 32 (default 16)", setRecordLength},
    ExtensionOptionRow {"--sorted", "", OptionValue::None, "", "write the S-records in ascending address order",
                        setFlag<&OutputOptions::sorted>},
    ExtensionOptionRow {"--output-dir", "", OptionValue::Required, "DIR", "write every output into the folder DIR",
                        setName<&OutputOptions::outputDir>},
    ExtensionOptionRow {"--object", "", OptionValue::Required, "FILE", "name of the object file (or the image)",
                        setName<&OutputOptions::objectName>},
    ExtensionOptionRow {"--listing", "", OptionValue::Required, "FILE", "name of the listing",
                        setName<&OutputOptions::listingName>},
    ExtensionOptionRow {"--symbols", "", OptionValue::Required, "FILE", "name of the symbol file (+D)",
                        setName<&OutputOptions::symbolsName>},
    ExtensionOptionRow {"--map", "", OptionValue::Required, "FILE", "write a map of the symbols to FILE",
                        setName<&OutputOptions::mapName>},
    ExtensionOptionRow {"--noice", "", OptionValue::Required, "FILE",
                        "write the symbols as a NoICE command file", setName<&OutputOptions::noiceName>},
    ExtensionOptionRow {"--xref", "", OptionValue::Optional, "FILE",
                        "cross-reference after the symbol table, or in FILE", setXref},
    ExtensionOptionRow {"--quiet", "", OptionValue::None, "",
                        "only the diagnostics (and the summary when not 0)", setFlag<&OutputOptions::quiet>},
    ExtensionOptionRow {"--syntax", "", OptionValue::Required, "NAME",
                        "source syntax: native (the default) or motorola, the classic layout", setSyntax},
};

constexpr bool namesAreUnique()
{
    for (size_t i = 0; i < ROWS.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (ROWS[i].name == ROWS[j].name || (!ROWS[i].shortName.empty() && ROWS[i].shortName == ROWS[j].shortName))
                return false;
    return true;
}
static_assert(namesAreUnique(), "two extension options share a name");

const ExtensionOptionRow* findLong(std::string_view name)
{
    for (const ExtensionOptionRow& row : ROWS)
        if (row.name == name) return &row;
    return nullptr;
}

const ExtensionOptionRow* findShort(std::string_view argument)
{
    for (const ExtensionOptionRow& row : ROWS)
        if (!row.shortName.empty() && argument.substr(0, row.shortName.size()) == row.shortName) return &row;
    return nullptr;
}

void apply(const ExtensionOptionRow& row, std::string_view spelled, std::string_view value, bool valueGiven,
           ExtensionOptions& options, ArgumentSplit& split)
{
    std::string written(spelled);
    if (row.value == OptionValue::None && valueGiven) {
        split.errors.push_back("option " + written + " takes no value");
        return;
    }
    if (row.value == OptionValue::Required && !valueGiven) {
        split.errors.push_back("option " + written + " needs a value: " + written + "=" +
                               std::string(row.valueName));
        return;
    }
    std::string refused = row.apply(options, value, valueGiven);
    if (!refused.empty()) split.errors.push_back("option " + written + ": " + refused);
}

}  // namespace

ArgumentSplit splitArguments(const std::vector<std::string>& arguments, ExtensionOptions& options)
{
    ArgumentSplit split;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded) {
            split.parameters.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument.rfind("--", 0) == 0) {
            size_t equals = argument.find('=');
            std::string_view name = std::string_view(argument).substr(0, equals);
            const ExtensionOptionRow* row = findLong(name);
            if (!row) {
                split.errors.push_back("unknown option " + std::string(name));
                continue;
            }
            bool valueGiven = equals != std::string::npos;
            std::string_view value = valueGiven ? std::string_view(argument).substr(equals + 1) : "";
            apply(*row, name, value, valueGiven, options, split);
        } else if (const ExtensionOptionRow* row = findShort(argument)) {
            std::string_view joined = std::string_view(argument).substr(row->shortName.size());
            if (!joined.empty()) {
                apply(*row, row->shortName, joined, true, options, split);
            } else if (i + 1 < arguments.size()) {
                apply(*row, row->shortName, arguments[++i], true, options, split);
            } else {
                split.errors.push_back("option " + std::string(row->shortName) + " needs a value: " +
                                       std::string(row->shortName) + " " + std::string(row->valueName));
            }
        } else {
            split.parameters.push_back(argument);
        }
    }
    for (const std::string& conflict : outputOptionConflicts(options.outputs))
        split.errors.push_back("option " + conflict);
    return split;
}

std::string extensionOptionHelp()
{
    std::string text;
    for (const ExtensionOptionRow& row : ROWS) {
        std::string spelled(row.name);
        if (row.value == OptionValue::Required) spelled += "=" + std::string(row.valueName);
        if (row.value == OptionValue::Optional) spelled += "[=" + std::string(row.valueName) + "]";
        if (!row.shortName.empty()) spelled = std::string(row.shortName) + " " + std::string(row.valueName) + ", " + spelled;
        std::string line = "  " + spelled;
        if (line.size() < 24) line.append(24 - line.size(), ' '); else line += "\n" + std::string(24, ' ');
        text += line + std::string(row.help) + "\n";
    }
    return text;
}

}  // namespace xasm
