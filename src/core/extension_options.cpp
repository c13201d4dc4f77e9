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
    ExtensionOptionRow {"--fail-on", "", OptionValue::Required, "LEVEL",
                        "+E, failing on warnings (any diagnostic) or errors", setFailOn},
    ExtensionOptionRow {"--cpu", "", OptionValue::Required, "NAME",
                        "the processor (asm68: 6800 6801 6803 68hc11; asm685: 6805)", setCpu},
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
