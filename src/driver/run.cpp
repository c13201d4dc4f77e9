// SPDX-License-Identifier: MIT
#include "driver/run.h"

#include <memory>
#include <new>
#include <string>

#include "core/diagnostic_report.h"
#include "output/depend_file.h"
#include "output/symbol_listing.h"
#include "statements/asm_state.h"
#include "statements/blocks.h"
#include "statements/source_inputs.h"
#include "statements/pass2_records.h"
#include "statements/segments.h"
#include "statements/statements.h"

#ifndef ASM_VERSION
#define ASM_VERSION "1.0.0"
#endif

namespace xasm {

namespace {

constexpr std::string_view USAGE_LINE = "Usage [+-A +-Hdd +-L +-Md +-O +-Pdev: +-S +-Tdev: +-Wdd filename]\n";
constexpr std::string_view PROMPT = "source file name [.ASM assumed]: ";

void printBanner(Platform& platform, const TargetSpec& target, AsmOptions& options)
{
    options.objectFormat = OBJFMT_SRECORD;
    std::string name(target.programName);
    platform.consoleWrite(name + ": " + std::string(target.bannerWord) + " cross-assembler, version " +
                          ASM_VERSION + "\n");
    platform.consoleWrite("two passes; S-record or Intel HEX object, paged listing, symbol table\n");
    platform.consoleWrite("switches and source language: " + name + " --help, man " + name + "\n");
}

void printHelp(Platform& platform, const TargetSpec& target)
{
    std::string name(target.programName);
    platform.consoleWrite(
        "Usage: " + name + " [options] [switches] filename[.ASM]\n" +
        "       " + name + " --help | --version\n"
        "A switch is +X (on, or a value) or -X (off); switches may be joined to each\n"
        "other and to the name, as in +L-S+W80PROG.\n"
        "  +-A      assemble (-A checks the command line only); +AM S-records, +AI Intel HEX\n"
        "  +-D      write the symbol file NAME.sym (default off)\n"
        "  +-E      exit status 1 when the source has errors (default off)\n"
        "  +-G      also report each diagnostic as FILE:LINE:COLUMN on standard error\n"
        "  +-Hdd    listing page length in lines (default 66; 0 lists without page breaks)\n"
        "  +-L      write the listing NAME.LST (default on)\n"
        "  +-Md     machine level, 0 or 1 (default 1)\n"
        "  +-O      one object file NAME.OBJ (default on); -O writes one file per segment\n"
        "  +-Pdev:  device prefix of the listing and symbol files\n"
        "  +-S      symbol table at the end of the listing (default on)\n"
        "  +-Tdev:  device of the temporary files (accepted; they go to the system's)\n"
        "  +-Wdd    listing page width in columns (default 132)\n"
        "Options (each a whole argument; -- ends them):\n" +
        extensionOptionHelp());
}

std::string commandFromParameters(const std::vector<std::string>& parameters)
{
    std::string text;
    for (const std::string& parameter : parameters) text += parameter;
    if (text.size() > MAX_TEXT) text.resize(MAX_TEXT);
    return text;
}

// One command text: the joined parameters the first time, else a line
// typed at the prompt. False when the console input has ended.
bool readCommandText(Platform& platform, SetupState& setup, std::string& text)
{
    if (!setup.parameters.empty() && setup.parametersUnused) {
        text = commandFromParameters(setup.parameters);
        setup.parametersUnused = false;
        return true;
    }
    platform.consoleWrite(USAGE_LINE);
    platform.consoleWrite(PROMPT);
    if (!platform.consoleReadLine(text)) {
        platform.consoleWrite("\n");
        return false;
    }
    if (text.size() > MAX_TEXT) text.resize(MAX_TEXT);
    platform.consoleWrite("\n");
    return true;
}

// Opens the source whatever the case of its name on disk.
OpenResult openSource(Platform& platform, FileNames& names)
{
    std::optional<std::string> found = platform.findFileIgnoringCase(names.typedSourceName);
    if (!found) {
        OpenResult missing;
        missing.error = RTE_FILE_NOT_FOUND;
        missing.reason = "No such file or directory";
        return missing;
    }
    names.sourceHostPath = *found;
    return platform.openRead(*found);
}

std::string comparable(const std::string& name)
{
    std::string path = hostPath(name);
    while (path.rfind("./", 0) == 0) path.erase(0, 2);
    return lowerCase(path);
}

// No output may replace the source or another output of the same run.
bool checkOutputNames(Platform& platform, const TargetSpec& target, const AsmOptions& options,
                      const FileNames& names)
{
    struct Output {
        const char* what;
        const std::string& name;
    };
    std::vector<Output> outputs {{"object file", names.objectName}};
    if (!options.extensions.dependFile.empty()) outputs.push_back({"make rule file", options.extensions.dependFile});
    if (options.listingWanted) {
        outputs.push_back({"listing file", names.listName});
        outputs.push_back({"symbol file", names.symbolFileName});
    }
    auto refuse = [&](const std::string& reason) {
        platform.errorWrite(std::string(target.programName) + ": " + reason + "; nothing was written\n");
        return false;
    };
    for (size_t i = 0; i < outputs.size(); ++i) {
        const Output& out = outputs[i];
        if (comparable(out.name) == comparable(names.sourceHostPath) ||
            comparable(out.name) == comparable(names.sourceName) ||
            platform.sameFile(out.name, names.sourceHostPath))
            return refuse(std::string("the ") + out.what + " " + out.name + " would replace the source file " +
                          names.sourceHostPath);
        for (size_t j = 0; j < i; ++j)
            if (comparable(out.name) == comparable(outputs[j].name))
                return refuse(std::string("the ") + outputs[j].what + " and the " + out.what +
                              " would both be " + out.name);
    }
    return true;
}

void printSummary(AsmState& state)
{
    std::string lines = std::to_string(state.listingLines.numbers.linesRead);
    if (lines.size() < 6) lines.insert(0, 6 - lines.size(), '0');
    std::string count = std::to_string(state.diagnosticCount);
    if (count.size() < 6) count.insert(0, 6 - count.size(), ' ');
    state.platform.consoleWrite(lines + " lines assembled\n");
    state.platform.consoleWrite(count + " Errors detected\n");
}

// Past the limit, the line is reported, and every included file and
// expansion is left after it.
void countNestedLine(AsmState& state)
{
    BlockState& blocks = state.blocks;
    if (++blocks.nestedLines <= state.options.extensions.nestedLineLimit || blocks.nestedStopped) return;
    blocks.nestedStopped = true;
    blocks.leaveToDepth = 0;
    blocks.enterFrame = NO_FRAME;
    recordDiagnostic(state, DIAG_TOO_MANY_NESTED_LINES, 0);
}

void runPass1(AsmState& state)
{
    initPass1(state);
    nextToken(state);
    while (!state.sourceEnded) {
        if (state.reader.nested) countNestedLine(state);
        if (state.blocks.readingText()) {
            // A line read as text; at the end of the source file itself
            // the source ends.
            if (state.reader.curChar == END_OF_DATA && !state.reader.nested) {
                state.sourceEnded = true;
                break;
            }
            state.editorLines.append(state.editorLine);
            if (readTextLine(state)) {
                dispatchStatement(state);
                endStatement(state);
            }
        } else {
            state.editorLines.append(state.editorLine);
            startStatement(state);
            dispatchStatement(state);
            endStatement(state);
        }
        ++state.lineNumber;
    }
    // Where pass 1 stopped: the end of the last statement's lines.
    state.editorLines.append(state.editorLine);
    checkBlocksAtSourceEnd(state);
    state.exprFile.exprStart = state.exprFile.exprCount;
    state.records.finish();
    finishExprFile(state.exprFile, state);
}

// The listing closed first, then the object's last record, the scratch
// files released, and the end records.
void finishOutputs(AsmState& state)
{
    closeListing(state.listing);
    flushObjectRecord(state.object);
    state.records.bytes.release();
    if (state.exprFile.file) state.exprFile.file->close();
    state.exprFile.file.reset();
    finishObjectOutput(state.object, state.startAddress);
}

void runPass2(AsmState& state, int lateDiagnostics)
{
    state.listingLines.resetForPass2();
    state.editorLines.rewind();
    state.listing.pageLine = 1;
    state.diagnosticCount = lateDiagnostics;
    state.pass2.resetForPass2();
    resetSegmentsForPass2(state);
    openObjectOutput(state.object, state, state.segments.table, state.segments.segmentsDefined, state.symbols);
    openListing(state.listing, state, state.titleText);
    state.inputs.reset();
    state.listingLines.setInputMark(' ');
    state.reader.file->rewind();
    state.reader.startReading();
    state.listing.printPageHeader();
    while (dispatchRecord(state)) {
    }
    state.listing.endLine();
    // Only a diagnostic of the set-up of pass 2 can still wait here (the
    // listing file of an empty source could not be created).
    if (state.lineErrors.count > 0) state.listingLines.listDiagnostics();
    // The pages are only walked when something receives them.
    bool listed = state.options.listingWanted && state.options.listingOn;
    bool filed = state.options.symbolFile && state.listing.symbolFile.isOpen();
    if (state.options.symbolListing && (listed || filed)) listSymbolTable(state.symbols, state.listing, state.options);
    finishOutputs(state);
}

}  // namespace

bool setUpRun(Platform& platform, AsmOptions& options, FileNames& names, SetupState& setup)
{
    std::vector<CommandMessage> messages;
    setDefaultOptions(options, setup);
    int lastOpenResult = 0;
    OpenResult source;
    do {
        for (const CommandMessage& message : messages)
            platform.consoleWrite(std::string(commandMessageText(message.number)) + "\n");
        messages.clear();
        if (lastOpenResult != 0) platform.consoleWrite(" cannot find file: " + names.sourceName + "\n");
        names = FileNames {};
        options.listDevice.clear();
        options.tempDevice.clear();
        std::string text;
        if (!readCommandText(platform, setup, text)) return false;
        ParsedCommand parsed = parseCommandText(text, options, setup);
        messages = parsed.messages;
        deriveFileNames(parsed, names, options);
        source = openSource(platform, names);
        lastOpenResult = source.error;
    } while (lastOpenResult != 0 || !messages.empty());
    options.listingOn = options.listingWanted;
    setup.commandLinePhase = false;
    DateTime assembled = platform.now();
    DateTime created = platform.lastWriteTime(names.sourceHostPath).value_or(assembled);
    names.headerText = buildHeaderText(names.sourceName, created, assembled);
    source.file->close();
    return true;
}

void assembleRun(AsmState& state)
{
    Platform& platform = state.platform;
    platform.consoleWrite("start assembly\n");
    OpenResult source = platform.openRead(state.names.sourceHostPath);
    if (!source.file) throw IoError(source.error, "open", state.names.sourceHostPath, source.reason);
    state.reader.file = std::move(source.file);
    setInPass1(state, true);
    runPass1(state);
    setInPass1(state, false);
    int late = state.lineErrors.count;
    reportLateDiagnostics(state);
    platform.consoleWrite("second pass\n");
    runPass2(state, late);
    const std::string& dependFile = state.options.extensions.dependFile;
    if (!dependFile.empty())
        writeDependFile(platform, dependFile,
                        dependRule(state.object.fileNames, state.names.sourceHostPath, state.blocks.dependencies));
    printSummary(state);
}

int runDriver(Platform& platform, const TargetSpec& target)
{
    AsmOptions options;
    options.maxMachineLevel = 1;
    options.assemble = true;
    SetupState setup;
    ArgumentSplit split = splitArguments(platform.arguments(), options.extensions);
    setup.parameters = std::move(split.parameters);
    if (!split.errors.empty()) {
        std::string program(target.programName);
        for (const std::string& error : split.errors) platform.errorWrite(program + ": " + error + "\n");
        platform.errorWrite(program + ": " + program + " --help lists the switches and options\n");
        return EXIT_SETUP_REFUSED;
    }
    if (options.extensions.helpWanted || options.extensions.versionWanted) {
        printBanner(platform, target, options);
        if (options.extensions.helpWanted) printHelp(platform, target);
        return 0;
    }
    FileNames names;
    try {
        printBanner(platform, target, options);
        setDefaultOptions(options, setup);
        if (!setUpRun(platform, options, names, setup)) {
            platform.errorWrite(std::string(target.programName) +
                                ": no source file name: the console input has ended\n");
            return EXIT_SETUP_REFUSED;
        }
        if (!options.assemble) return 0;
        if (!checkOutputNames(platform, target, options, names)) return EXIT_SETUP_REFUSED;
        auto state = std::make_unique<AsmState>(platform, target, options, names);
        assembleRun(*state);
        return options.errorExitStatus && state->errorsReported ? EXIT_ERRORS_FOUND : 0;
    } catch (const IoError& error) {
        platform.errorWrite(std::string(target.programName) + ": run-time error " + std::to_string(error.code()) +
                            ": " + error.operation() + " " + error.path() + ": " + error.reason() + "\n");
        return error.code();
    } catch (const std::bad_alloc&) {
        platform.errorWrite(std::string(target.programName) + ": run-time error " +
                            std::to_string(RTE_OUT_OF_MEMORY) + ": out of memory\n");
        return RTE_OUT_OF_MEMORY;
    }
}

}  // namespace xasm
