// SPDX-License-Identifier: MIT
// Options, file names and the switch grammar shared by the command line and
// the .COMMAND directive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostics.h"
#include "core/extension_options.h"
#include "platform/platform.h"

namespace xasm {

enum ObjectFormat : uint16_t {
    OBJFMT_INTEL_HEX = 0,
    OBJFMT_SRECORD = 1,
};

// Longest texts the system keeps; longer ones are cut.
constexpr size_t MAX_FILE_NAME = 80;
constexpr size_t MAX_TEXT = 255;

struct AsmOptions {
    bool assemble = true;
    uint16_t objectFormat = OBJFMT_SRECORD;
    bool symbolFile = false;
    int16_t pageLength = 66;
    int16_t pageWidth = 132;
    bool listingWanted = true;
    bool listingOn = true;
    bool listingFixed = false;
    int16_t machineLevel = 1;
    int16_t maxMachineLevel = 1;
    int16_t defaultMachineLevel = 1;  // what setDefaultOptions gives machineLevel: --cpu may raise it
    bool singleObjectFile = true;
    bool symbolListing = true;
    std::string listDevice;
    std::string tempDevice;
    // Extensions for build tools: E makes errors set the exit status, G
    // copies every diagnostic to standard error in the FILE:LINE:COLUMN form.
    bool errorExitStatus = false;
    bool editorDiagnostics = false;
    // Everything given as a "--" option.
    ExtensionOptions extensions;
};

struct FileNames {
    std::string sourceName;      // device + path + name, upper case
    std::string baseName;
    std::string listName;
    std::string symbolFileName;
    std::string objectName;
    std::string headerText;
    std::string typedSourceName;  // the source name with the case the user typed it in
    std::string sourceHostPath;   // the file actually opened
    // The outputs of the options for other tools (empty: not written), and
    // the folder of --output-dir with its "/" (empty: the current folder).
    std::string mapName;
    std::string noiceName;
    std::string xrefName;
    std::string outputFolder;
};

// An output of the run with a name of its own, for the refusal of names
// that would replace the source or each other.
struct NamedOutput {
    std::string_view what;  // "object file", "listing file", ...
    std::string name;
};

// Every output the options and switches ask for, object file first.
std::vector<NamedOutput> namedOutputs(const AsmOptions& options, const FileNames& names);

// The state of the command-line set-up that lives across attempts.
struct SetupState {
    // The program parameters that the switch grammar reads: all of them but
    // the extension options.
    std::vector<std::string> parameters;
    bool parametersUnused = true;
    bool commandLinePhase = true;
};

// The messages of the command line, by number.
inline constexpr int CMD_DEVICE_BEFORE_PATH = 1;
inline constexpr int CMD_SOURCE_ALREADY_GIVEN = 2;
inline constexpr int CMD_INVALID_SWITCH = 3;
inline constexpr int CMD_IMPROPER_VALUE = 4;
inline constexpr int CMD_INVALID_MACHINE_LEVEL = 5;

// One collected command-line message: its number and where it arose.
struct CommandMessage {
    int number;
    int position;
};

constexpr size_t MAX_COMMAND_MESSAGES = 10;

// The five command-line messages, stored with their severity letter.
std::string_view commandMessageText(int number);

void setDefaultOptions(AsmOptions& options, SetupState& setup);

// Result of parsing one command text.
struct ParsedCommand {
    std::string typedName;      // the source file name as parsed, upper case
    std::string typedNameAsIs;  // the same with its original letter case
    std::string sourceDevice;
    std::string sourcePath;
    std::string sourcePathAsIs;
    bool sourceNameGiven = false;
    std::vector<CommandMessage> messages;
};

// Parses a command text of the command line (messages are collected).
ParsedCommand parseCommandText(std::string_view text, AsmOptions& options, const SetupState& setup);

// Fills the derived names from a parsed command.
void deriveFileNames(const ParsedCommand& parsed, FileNames& names, const AsmOptions& options);

// True for a program parameter that the switch grammar would not read as
// the name it spells: one that holds a character no name may hold (such as
// "+", "-", ":" or a blank), starts with one that cannot start a name, or
// is longer than a name may be. A parameter that starts with "+" or "-" is
// a switch, never such a name.
bool grammarMisreadsName(std::string_view parameter);

// The names of a run whose source is a whole parameter: the source is the
// parameter with ".ASM" added when its last part has no extension; the
// outputs take that part without its extension, in upper case, with their
// own extensions, in the current directory. Nothing is cut to 80 characters.
void deriveWholeParameterNames(const std::string& parameter, FileNames& names, const AsmOptions& options);

// "mm/dd/yyyy hh:mm:ss" with blank-padded month and hour, 19 characters.
std::string formatStamp(const DateTime& when);
std::string buildHeaderText(const std::string& sourceName, const DateTime& created, const DateTime& assembled);

// Applies the text of a .COMMAND directive in pass 1; diagnostics go to the
// current line with columns counted from startColumn.
void applyCommandDirectiveText(AsmOptions& options, LineErrors& errors, std::string_view text, uint8_t startColumn);

// The page length and width as the listing uses them: the switches accept
// any 16-bit value, the listing bounds them (0 = unpaged).
int effectivePageLength(const AsmOptions& options);
int effectivePageWidth(const AsmOptions& options);

std::string upperCase(std::string_view text);

}  // namespace xasm
