// SPDX-License-Identifier: MIT
#include "core/options.h"

#include <algorithm>
#include <array>


namespace xasm {

namespace {

constexpr std::array<std::string_view, 6> COMMAND_MESSAGES = {
    "",
    "Edevice must come before path",
    "Esource file already specified",
    "Einvalid switch option",
    "Eimproper value on command line",
    "Einvalid machine level",
};

// Diagnostic codes that the .COMMAND text raises in place of each
// command-line message.
constexpr std::array<ErrorCode, 6> DIRECTIVE_CODE_FOR_MESSAGE = {
    0, DIAG_DEVICE_BEFORE_PATH, DIAG_SOURCE_ALREADY_GIVEN, DIAG_INVALID_SWITCH, DIAG_IMPROPER_COMMAND_VALUE,
    DIAG_INVALID_MACHINE_LEVEL,
};
static_assert(DIRECTIVE_CODE_FOR_MESSAGE[CMD_INVALID_MACHINE_LEVEL] == DIAG_INVALID_MACHINE_LEVEL);

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
char toUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isPathSeparator(char c) { return c == '\\' || c == '/'; }
// Underscores are common in file names; the grammar has no other use for them.
bool isNameChar(char c) { return c == '.' || c == '_' || isDigit(c) || isLetter(c) || isPathSeparator(c); }
bool startsName(char c) { return isLetter(c) || c == '.' || isPathSeparator(c); }

// The switch grammar over one text, in either of its two settings.
class CommandTextParser {
public:
    enum class Mode { CommandLine, Directive };

    CommandTextParser(std::string_view text, Mode mode, AsmOptions& options, bool commandLinePhase)
        : mode_(mode), options_(options), commandLinePhase_(commandLinePhase)
    {
        text_.assign(text.substr(0, MAX_TEXT));
        text_.push_back(' ');  // the end blank
        end_ = static_cast<int>(text_.size());
    }

    void setDirectiveTarget(LineErrors* errors, uint8_t startColumn)
    {
        errors_ = errors;
        startColumn_ = startColumn;
    }

    ParsedCommand run()
    {
        pos_ = 1;
        for (;;) {
            skipBlanks();
            if (pos_ >= end_) break;
            char c = toUpper(at(pos_));
            if (startsName(c)) {
                parseName();
            } else if (c == '+' || c == '-') {
                parseSwitches();
            } else if (c == ';') {
                break;
            } else {
                report(CMD_IMPROPER_VALUE, pos_);
                ++pos_;
            }
        }
        return std::move(result_);
    }

private:
    // The character at a 1-based position; blank past the end.
    char at(int position) const
    {
        if (position < 1 || position > end_) return ' ';
        return text_[static_cast<size_t>(position - 1)];
    }

    void skipBlanks()
    {
        while (pos_ < end_ && isBlankOrTab(at(pos_))) ++pos_;
    }

    void report(int message, int position)
    {
        if (mode_ == Mode::CommandLine) {
            CommandMessage entry {message, position};
            if (result_.messages.size() < MAX_COMMAND_MESSAGES)
                result_.messages.push_back(entry);
            else
                result_.messages.back() = entry;
            return;
        }
        // In the source the message becomes a diagnostic of the line. A
        // second source name is reported at its bare position.
        int column = message == CMD_SOURCE_ALREADY_GIVEN ? position : startColumn_ + position;
        errors_->add(DIRECTIVE_CODE_FOR_MESSAGE[static_cast<size_t>(message)], static_cast<uint8_t>(column));
    }

    void parseName()
    {
        std::string name;
        std::string nameAsIs;
        int lastSeparator = -1;
        while (pos_ < end_ && isNameChar(at(pos_))) {
            char c = at(pos_);
            if (isPathSeparator(c)) lastSeparator = static_cast<int>(name.size());
            name.push_back(toUpper(c));
            nameAsIs.push_back(c);
            ++pos_;
            if (at(pos_) == '+' || at(pos_) == '-') parseSwitches();
        }
        bool blankFollows = false;
        while (pos_ < end_ && isBlankOrTab(at(pos_))) {
            blankFollows = true;
            ++pos_;
            if (at(pos_) == '+' || at(pos_) == '-') parseSwitches();
        }
        char reached = at(pos_);
        // A blank between two names ends the first one: it is the source
        // name, and the second one is reported as a second source name.
        if (blankFollows && startsName(reached)) reached = ' ';
        if (reached == ':') {
            pendingDevice_ = name + ":";
            text_[static_cast<size_t>(pos_ - 1)] = ' ';
            if (lastSeparator >= 0) report(CMD_DEVICE_BEFORE_PATH, pos_);
            return;
        }
        if (reached != ';' && !isBlankOrTab(reached)) return;  // the name is dropped
        if (mode_ == Mode::Directive || result_.sourceNameGiven) {
            report(CMD_SOURCE_ALREADY_GIVEN, pos_);
            return;
        }
        result_.sourceNameGiven = true;
        result_.sourceDevice = pendingDevice_;
        size_t split = lastSeparator >= 0 ? static_cast<size_t>(lastSeparator) + 1 : 0;
        result_.sourcePath = name.substr(0, split);
        result_.sourcePathAsIs = nameAsIs.substr(0, split);
        result_.typedName = name.substr(split);
        result_.typedNameAsIs = nameAsIs.substr(split);
    }

    // One switch at the current "+" or "-", and every switch that follows
    // it directly (+L-S+W80 is three switches).
    void parseSwitches()
    {
        do {
            parseSwitch();
            ++pos_;
            skipBlanks();
        } while (at(pos_) == '+' || at(pos_) == '-');
    }

    void parseSwitch()
    {
        bool sign = at(pos_) == '+';
        ++pos_;
        skipBlanks();
        char letter = toUpper(at(pos_));
        switch (letter) {
        case 'A': {
            if (mode_ == Mode::CommandLine) options_.assemble = sign;
            ++pos_;
            char format = toUpper(at(pos_));
            if (format == 'M') options_.objectFormat = OBJFMT_SRECORD;
            if (format == 'I') options_.objectFormat = OBJFMT_INTEL_HEX;
            break;
        }
        case 'C':
            // The syntax is chosen for the whole run before the source is
            // read, so in .COMMAND the letter stays an invalid switch.
            if (mode_ != Mode::CommandLine) {
                invalidSwitch();
                break;
            }
            options_.extensions.syntax = sign ? SourceSyntax::Motorola : SourceSyntax::Native;
            break;
        case 'D': options_.symbolFile = sign; break;
        case 'E': options_.errorExitStatus = sign; break;
        case 'G': options_.editorDiagnostics = sign; break;
        case 'H': options_.pageLength = readNumber(); break;
        case 'L':
            if (mode_ == Mode::CommandLine) {
                if (commandLinePhase_) {
                    options_.listingFixed = true;
                    options_.listingWanted = sign;
                    options_.listingOn = sign;
                }
            } else if (!options_.listingFixed) {
                options_.listingOn = sign;
            }
            break;
        case 'M': {
            ++pos_;
            char digit = at(pos_);
            // Only a digit names a level; anything else (a blank, a letter)
            // would make a level that no mnemonic could ever meet.
            int level = digit - '0';
            if (!isDigit(digit) || level > options_.maxMachineLevel)
                report(CMD_INVALID_MACHINE_LEVEL, pos_);
            else
                options_.machineLevel = static_cast<int16_t>(level);
            break;
        }
        case 'O': options_.singleObjectFile = sign; break;
        case 'P': readDevice(options_.listDevice); break;
        case 'S': options_.symbolListing = sign; break;
        case 'T': readDevice(options_.tempDevice); break;
        case 'W': options_.pageWidth = readNumber(); break;
        default: invalidSwitch(); break;
        }
    }

    // The rest of the switch up to the next blank is dropped.
    void invalidSwitch()
    {
        while (pos_ < end_ && !isBlankOrTab(at(pos_ + 1))) ++pos_;
        report(CMD_INVALID_SWITCH, pos_);
    }

    int16_t readNumber()
    {
        uint16_t value = 0;
        while (isDigit(at(pos_ + 1))) {
            ++pos_;
            value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(at(pos_) - '0'));
        }
        return static_cast<int16_t>(value);
    }

    void readDevice(std::string& device)
    {
        while (isLetter(at(pos_ + 1)) || isDigit(at(pos_ + 1))) {
            ++pos_;
            device.push_back(toUpper(at(pos_)));
        }
        device.push_back(':');
        if (at(pos_ + 1) == ':') ++pos_;
        if (device.size() > MAX_FILE_NAME) device.resize(MAX_FILE_NAME);
    }

    std::string text_;
    int end_ = 0;
    int pos_ = 1;
    Mode mode_;
    AsmOptions& options_;
    bool commandLinePhase_;
    LineErrors* errors_ = nullptr;
    int startColumn_ = 0;
    std::string pendingDevice_;
    ParsedCommand result_;
};

std::string cutName(std::string text)
{
    if (text.size() > MAX_FILE_NAME) text.resize(MAX_FILE_NAME);
    return text;
}

}  // namespace

std::string upperCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = toUpper(c);
    return out;
}

std::string_view commandMessageText(int number)
{
    if (number < CMD_DEVICE_BEFORE_PATH || number > CMD_INVALID_MACHINE_LEVEL) return "";
    return COMMAND_MESSAGES[static_cast<size_t>(number)];
}

void setDefaultOptions(AsmOptions& options, SetupState& setup)
{
    options.listingFixed = false;
    options.listingWanted = true;
    options.listingOn = true;
    options.symbolListing = true;
    options.singleObjectFile = true;
    setup.parametersUnused = true;
    options.symbolFile = false;
    options.pageWidth = 132;
    options.pageLength = 66;
    options.machineLevel = options.defaultMachineLevel;
    setup.commandLinePhase = true;
}

ParsedCommand parseCommandText(std::string_view text, AsmOptions& options, const SetupState& setup)
{
    CommandTextParser parser(text, CommandTextParser::Mode::CommandLine, options, setup.commandLinePhase);
    return parser.run();
}

namespace {

// The names of the outputs from the ones derived from the source name and
// from the output options: a name given whole stands as given, inside the
// output folder unless it is absolute, as does every derived one.
void placeOutputs(FileNames& names, const AsmOptions& options, std::string listName, std::string symbolFileName,
                  std::string objectName)
{
    const OutputOptions& outputs = options.extensions.outputs;
    names.outputFolder = outputs.outputDir;
    if (!names.outputFolder.empty() && names.outputFolder.back() != '/') names.outputFolder += '/';
    auto given = [&](const std::string& name) {
        if (name.empty() || name[0] == '/') return name;
        return names.outputFolder + name;
    };
    auto derived = [&](const std::string& own, std::string name) {
        return own.empty() ? names.outputFolder + std::move(name) : given(own);
    };
    names.listName = derived(outputs.listingName, std::move(listName));
    names.symbolFileName = derived(outputs.symbolsName, std::move(symbolFileName));
    names.objectName = derived(outputs.objectName, std::move(objectName));
    names.mapName = given(outputs.mapName);
    names.noiceName = given(outputs.noiceName);
    names.xrefName = given(outputs.xrefName);
}

}  // namespace

void deriveFileNames(const ParsedCommand& parsed, FileNames& names, const AsmOptions& options)
{
    std::string typed = parsed.typedName;
    std::string typedAsIs = parsed.typedNameAsIs;
    size_t dot = typed.rfind('.');
    size_t i = dot == std::string::npos ? 0 : dot + 1;  // 1-based position of the last "."
    if (i > 1 && typed[i - 2] != '.')
        names.baseName = typed.substr(0, i - 1);
    else
        names.baseName = typed;
    if (i <= 1) {
        typed += ".ASM";
        typedAsIs += ".ASM";
    }
    names.sourceName = cutName(parsed.sourceDevice + parsed.sourcePath + typed);
    names.typedSourceName = cutName(parsed.sourceDevice + parsed.sourcePathAsIs + typedAsIs);

    auto withExtension = [](const std::string& base, const char* extension) {
        bool hasOwnExtension = base.find('.') != std::string::npos && base[0] != '.';
        return hasOwnExtension ? base : base + extension;
    };
    const char* objectExtension = options.extensions.outputs.binary ? ".BIN" : ".OBJ";
    placeOutputs(names, options, cutName(options.listDevice + withExtension(names.baseName, ".LST")),
                 cutName(options.listDevice + names.baseName + ".sym"),
                 cutName(withExtension(names.baseName, objectExtension)));
}

std::vector<NamedOutput> namedOutputs(const AsmOptions& options, const FileNames& names)
{
    std::vector<NamedOutput> outputs {{options.extensions.outputs.binary ? "image file" : "object file", names.objectName}};
    if (options.listingWanted) {
        outputs.push_back({"listing file", names.listName});
        outputs.push_back({"symbol file", names.symbolFileName});
    }
    if (!names.mapName.empty()) outputs.push_back({"map file", names.mapName});
    if (!names.noiceName.empty()) outputs.push_back({"NoICE file", names.noiceName});
    if (!names.xrefName.empty()) outputs.push_back({"cross-reference file", names.xrefName});
    if (!options.extensions.dependFile.empty()) outputs.push_back({"make rule file", options.extensions.dependFile});
    return outputs;
}

namespace {

// The 1-based position of the last "." of a typed name (0 when none), and
// the name without its extension.
struct NameParts {
    size_t lastDot;
    std::string base;
};

NameParts splitExtension(const std::string& name)
{
    size_t dot = name.rfind('.');
    size_t i = dot == std::string::npos ? 0 : dot + 1;
    bool hasExtension = i > 1 && name[i - 2] != '.';
    return {i, hasExtension ? name.substr(0, i - 1) : name};
}

}  // namespace

bool grammarMisreadsName(std::string_view parameter)
{
    if (parameter.empty() || parameter[0] == '+' || parameter[0] == '-') return false;
    if (!startsName(parameter[0])) return true;
    for (char c : parameter)
        if (!isNameChar(c)) return true;
    size_t separator = parameter.find_last_of("/\\");
    std::string name(parameter.substr(separator == std::string_view::npos ? 0 : separator + 1));
    size_t length = parameter.size() + (splitExtension(name).lastDot <= 1 ? 4 : 0);
    return length > MAX_FILE_NAME;
}

void deriveWholeParameterNames(const std::string& parameter, FileNames& names, const AsmOptions& options)
{
    size_t separator = parameter.find_last_of("/\\");
    std::string name = parameter.substr(separator == std::string::npos ? 0 : separator + 1);
    NameParts parts = splitExtension(name);
    names.typedSourceName = parameter + (parts.lastDot <= 1 ? ".ASM" : "");
    names.sourceName = upperCase(names.typedSourceName);
    names.baseName = upperCase(parts.base);
    placeOutputs(names, options, options.listDevice + names.baseName + ".LST",
                 options.listDevice + names.baseName + ".sym",
                 names.baseName + (options.extensions.outputs.binary ? ".BIN" : ".OBJ"));
}

std::string formatStamp(const DateTime& when)
{
    auto clamp = [](int value, int low, int high) { return value < low ? low : value > high ? high : value; };
    int year = clamp(when.year, 0, 9999);
    char text[20];
    char* out = text;
    auto two = [&out](int value, char pad) {
        *out++ = value >= 10 ? static_cast<char>('0' + value / 10 % 10) : pad;
        *out++ = static_cast<char>('0' + value % 10);
    };
    two(clamp(when.month, 0, 99), ' ');
    *out++ = '/';
    two(clamp(when.day, 0, 99), '0');
    *out++ = '/';
    two(year / 100, '0');
    two(year % 100, '0');
    *out++ = ' ';
    two(clamp(when.hour, 0, 99), ' ');
    *out++ = ':';
    two(clamp(when.minute, 0, 99), '0');
    *out++ = ':';
    two(clamp(when.second, 0, 99), '0');
    return std::string(text, static_cast<size_t>(out - text));
}

std::string buildHeaderText(const std::string& sourceName, const DateTime& created, const DateTime& assembled)
{
    std::string text = " File: " + sourceName + " Created: " + formatStamp(created) +
                       " Assembled: " + formatStamp(assembled);
    if (text.size() > MAX_TEXT) text.resize(MAX_TEXT);
    return text;
}

void applyCommandDirectiveText(AsmOptions& options, LineErrors& errors, std::string_view text, uint8_t startColumn)
{
    CommandTextParser parser(text, CommandTextParser::Mode::Directive, options, false);
    parser.setDirectiveTarget(&errors, startColumn);
    parser.run();
}

int effectivePageLength(const AsmOptions& options)
{
    // Read as unsigned, so that H65535 asks for long pages rather than a
    // negative length. 0 is an unpaged listing; 1 and 2 would leave no line
    // beside the header, so 3 is the shortest page.
    int length = static_cast<uint16_t>(options.pageLength);
    if (length == 0) return 0;
    return std::max(length, 3);
}

int effectivePageWidth(const AsmOptions& options) { return static_cast<uint16_t>(options.pageWidth); }

}  // namespace xasm
