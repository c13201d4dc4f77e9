// SPDX-License-Identifier: MIT
#include "driver/run.h"

#include <memory>
#include <new>
#include <optional>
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
#include "statements/symbol_reports_of_run.h"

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
    // --help and --version print what was asked for, quiet or not.
    bool asked = options.extensions.helpWanted || options.extensions.versionWanted;
    if (options.extensions.outputs.quiet && !asked) return;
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
        "  +-C      classic Motorola source syntax, as --syntax=motorola (default off)\n"
        "  +-D      write the symbol file NAME.sym (default off)\n"
        "  +-E      exit status 1 when the source drew any diagnostic (default off)\n"
        "  +-G      also report each diagnostic as FILE:LINE:COLUMN on standard error\n"
        "  +-Hdd    listing page length in lines (default 66; 0 lists without page breaks)\n"
        "  +-L      write the listing NAME.LST (default on)\n"
        "  +-Md     " + std::string(target.levelHelp) + "\n"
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

// The switches of a build step (+E, +G, or --fail-on): the program then
// never asks for a name, since nobody may be there to type one.
bool neverPrompts(const AsmOptions& options) { return options.errorExitStatus || options.editorDiagnostics; }

// Asks for a command text at the prompt; false when the console input has ended.
bool promptForCommandText(Platform& platform, std::string& text)
{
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

// One try at a source: what the command text gave, and whether it opened.
struct Attempt {
    std::vector<CommandMessage> messages;
    bool nameGiven = false;
    std::string sourceName;
    OpenResult source;
};

Attempt attemptFromText(Platform& platform, const std::string& text, AsmOptions& options, FileNames& names,
                        const SetupState& setup)
{
    Attempt attempt;
    ParsedCommand parsed = parseCommandText(text, options, setup);
    attempt.messages = parsed.messages;
    attempt.nameGiven = parsed.sourceNameGiven;
    deriveFileNames(parsed, names, options);
    attempt.sourceName = names.sourceName;
    attempt.source = openSource(platform, names);
    return attempt;
}

// A parameter that the grammar would misread (my-prog.asm, a long name)
// and that, read whole, names an existing regular file.
struct WholeParameter {
    size_t index;
    std::string path;
};

std::optional<WholeParameter> findWholeParameter(Platform& platform, const std::vector<std::string>& parameters)
{
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (!grammarMisreadsName(parameters[i])) continue;
        FileNames names;
        deriveWholeParameterNames(parameters[i], names, AsmOptions {});
        std::optional<std::string> found = platform.findFileIgnoringCase(names.typedSourceName);
        if (found && platform.fileKind(*found, true) == FileKind::Regular) return WholeParameter {i, *found};
    }
    return std::nullopt;
}

// The first attempt, from the program parameters. They are joined and read
// by the grammar, unless one of them, read whole, names a file that the
// grammar misses: that file is the source and the rest are the switches.
Attempt attemptFromParameters(Platform& platform, AsmOptions& options, FileNames& names, const SetupState& setup)
{
    AsmOptions before = options;
    Attempt attempt = attemptFromText(platform, commandFromParameters(setup.parameters), options, names, setup);
    std::optional<WholeParameter> whole = findWholeParameter(platform, setup.parameters);
    if (!whole || (attempt.source.file && platform.sameFile(names.sourceHostPath, whole->path))) return attempt;
    options = before;
    std::vector<std::string> others = setup.parameters;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(whole->index));
    ParsedCommand parsed = parseCommandText(commandFromParameters(others), options, setup);
    Attempt taken;
    taken.messages = parsed.messages;
    if (parsed.sourceNameGiven && taken.messages.size() < MAX_COMMAND_MESSAGES) taken.messages.push_back({2, 0});
    taken.nameGiven = true;
    names = FileNames {};
    deriveWholeParameterNames(setup.parameters[whole->index], names, options);
    names.sourceHostPath = whole->path;
    taken.sourceName = names.sourceName;
    taken.source = platform.openRead(whole->path);
    return taken;
}

// What was wrong with the source of an attempt: that it was not found, or
// why it could not be read.
std::string sourceProblem(const Attempt& attempt)
{
    if (attempt.source.error == RTE_FILE_NOT_FOUND || !attempt.nameGiven)
        return "cannot find file: " + attempt.sourceName;
    return "cannot read file: " + attempt.sourceName + ": " + attempt.source.reason;
}

// The top of a new attempt: what went wrong in the last one.
void printAttemptProblems(Platform& platform, const Attempt& last)
{
    for (const CommandMessage& message : last.messages)
        platform.consoleWrite(std::string(commandMessageText(message.number)) + "\n");
    if (!last.source.file) platform.consoleWrite(" " + sourceProblem(last) + "\n");
}

// Why no source could be had, for standard error.
SetupResult refusal(const std::optional<Attempt>& last, bool inputEnded)
{
    SetupResult result;
    std::string noName = inputEnded ? "no source file name: the console input has ended" : "no source file name";
    if (!last) {
        result.reports.push_back(noName);
        return result;
    }
    for (const CommandMessage& message : last->messages)
        result.reports.push_back(std::string(commandMessageText(message.number).substr(1)));
    if (!last->source.file)
        result.reports.push_back(last->nameGiven ? sourceProblem(*last) : noName);
    else
        result.reports.push_back("source file " + last->sourceName + " not assembled");
    return result;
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
    std::vector<NamedOutput> outputs = namedOutputs(options, names);
    auto refuse = [&](const std::string& reason) {
        platform.errorWrite(std::string(target.programName) + ": " + reason + "; nothing was written\n");
        return false;
    };
    for (size_t i = 0; i < outputs.size(); ++i) {
        const NamedOutput& out = outputs[i];
        if (comparable(out.name) == comparable(names.sourceHostPath) ||
            comparable(out.name) == comparable(names.sourceName) ||
            platform.sameFile(out.name, names.sourceHostPath))
            return refuse("the " + std::string(out.what) + " " + out.name + " would replace the source file " +
                          names.sourceHostPath);
        for (size_t j = 0; j < i; ++j)
            if (comparable(out.name) == comparable(outputs[j].name))
                return refuse("the " + std::string(outputs[j].what) + " and the " + std::string(out.what) +
                              " would both be " + out.name);
    }
    return true;
}

// The output options that the switches of the command line contradict:
// the reason, or an empty text.
std::string conflictWithSwitches(const AsmOptions& options)
{
    const OutputOptions& outputs = options.extensions.outputs;
    if (outputs.xref && !options.listingWanted)
        return "option --xref puts pages into the listing, and -L turns the listing off";
    if (options.objectFormat == OBJFMT_INTEL_HEX && !outputs.binary) {
        if (outputs.srecHeader) return "option --srec-header is for S-records, and +AI asks for Intel HEX";
        if (outputs.sorted) return "option --sorted is for S-records, and +AI asks for Intel HEX";
    }
    return {};
}

bool checkOutputOptions(Platform& platform, const TargetSpec& target, const AsmOptions& options)
{
    std::string conflict = conflictWithSwitches(options);
    const std::string& folder = options.extensions.outputs.outputDir;
    if (conflict.empty() && !folder.empty() && platform.fileKind(folder, true) != FileKind::Directory)
        conflict = "option --output-dir: " + folder + " is not a folder";
    if (conflict.empty()) return true;
    platform.errorWrite(std::string(target.programName) + ": " + conflict + "; nothing was written\n");
    return false;
}

// An image with a byte outside --image is not written: the run has failed
// although the source may be fine otherwise.
bool reportMissingImages(AsmState& state)
{
    const ObjectWriter& object = state.object;
    if (!object.outsideImage) return false;
    std::string files;
    for (const ObjectFileOutput& output : object.files) files += (files.empty() ? "" : ", ") + output.name;
    state.platform.errorWrite(std::string(state.target.programName) + ": " + files +
                              (object.files.size() == 1 ? " was" : " were") +
                              " not written: a byte lies outside the image " + imageRangeText(object) + "\n");
    return true;
}

void printSummary(AsmState& state)
{
    if (state.options.extensions.outputs.quiet && state.diagnosticCount == 0) return;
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
    openObjectOutput(state.object, state, state.listingLines.numbers, state.segments.table,
                     state.segments.segmentsDefined, state.symbols);
    openListing(state.listing, state, state.titleText);
    state.inputs.reset();
    state.listingLines.setInputMark(' ');
    state.reader.file->rewind();
    state.reader.startReading();
    state.listing.printPageHeader();
    dispatchRecords(state);
    state.listing.endLine();
    // Only a diagnostic of the set-up of pass 2 can still wait here (the
    // listing file of an empty source could not be created).
    if (state.lineErrors.count > 0) state.listingLines.listDiagnostics();
    // The pages are only walked when something receives them.
    bool listed = state.options.listingWanted && state.options.listingOn;
    bool filed = state.options.symbolFile && state.listing.symbolFile.isOpen();
    if (state.options.symbolListing && (listed || filed)) listSymbolTable(state.symbols, state.listing, state.options);
    listCrossReferencePages(state);
    writeSymbolReportFiles(state);
    finishOutputs(state);
}

}  // namespace

SetupResult setUpRun(Platform& platform, AsmOptions& options, FileNames& names, SetupState& setup)
{
    setDefaultOptions(options, setup);
    std::optional<Attempt> last;
    OpenResult source;
    for (;;) {
        if (last) {
            if (neverPrompts(options)) return refusal(last, false);
            printAttemptProblems(platform, *last);
        }
        names = FileNames {};
        options.listDevice.clear();
        options.tempDevice.clear();
        Attempt attempt;
        if (!setup.parameters.empty() && setup.parametersUnused) {
            setup.parametersUnused = false;
            attempt = attemptFromParameters(platform, options, names, setup);
        } else {
            std::string text;
            if (neverPrompts(options)) return refusal(last, false);
            if (!promptForCommandText(platform, text)) return refusal(last, true);
            attempt = attemptFromText(platform, text, options, names, setup);
        }
        if (attempt.source.file && attempt.messages.empty()) {
            source = std::move(attempt.source);
            break;
        }
        last = std::move(attempt);
    }
    options.listingOn = options.listingWanted;
    setup.commandLinePhase = false;
    DateTime assembled = platform.now();
    DateTime created = platform.lastWriteTime(names.sourceHostPath).value_or(assembled);
    names.headerText = buildHeaderText(names.sourceName, created, assembled);
    source.file->close();
    SetupResult ready;
    ready.ready = true;
    return ready;
}

void assembleRun(AsmState& state)
{
    Platform& platform = state.platform;
    bool quiet = state.options.extensions.outputs.quiet;
    if (!quiet) platform.consoleWrite("start assembly\n");
    OpenResult source = platform.openRead(state.names.sourceHostPath);
    if (!source.file) throw IoError(source.error, "open", state.names.sourceHostPath, source.reason);
    state.reader.file = std::move(source.file);
    setInPass1(state, true);
    prepareCrossReference(state);
    runPass1(state);
    setInPass1(state, false);
    int late = state.lineErrors.count;
    reportLateDiagnostics(state);
    if (!quiet) platform.consoleWrite("second pass\n");
    runPass2(state, late);
    const std::string& dependFile = state.options.extensions.dependFile;
    if (!dependFile.empty()) {
        std::vector<std::string> targets;
        for (const ObjectFileOutput& file : state.object.files) targets.push_back(file.name);
        writeDependFile(state.outputs, dependFile,
                        dependRule(targets, state.names.sourceHostPath, state.blocks.dependencies));
    }
    printSummary(state);
}

int exitStatusFor(int runtimeError)
{
    for (const RuntimeExitStatus& row : RUNTIME_EXIT_STATUSES)
        if (row.runtimeError == runtimeError) return row.exitStatus;
    return runtimeError > EXIT_SETUP_REFUSED && runtimeError < 256 ? runtimeError : EXIT_OTHER_RUNTIME_ERROR;
}

namespace {

// Under +E: whether the run reported what the status is to fail on.
bool failsTheBuild(const AsmState& state)
{
    if (!state.options.errorExitStatus) return false;
    if (state.options.extensions.failOn == FailOn::Errors) return state.errorsReported;
    return state.diagnosticCount != 0;
}

int reportRuntimeError(Platform& platform, const TargetSpec& target, int code, const std::string& what)
{
    platform.errorWrite(std::string(target.programName) + ": run-time error " + std::to_string(code) + ": " + what +
                        "\n");
    return exitStatusFor(code);
}

// The set-up, the assembly and the outputs put in place; the exit status.
int runAssembler(Platform& platform, const TargetSpec& target, AsmOptions& options, SetupState& setup)
{
    FileNames names;
    printBanner(platform, target, options);
    setDefaultOptions(options, setup);
    SetupResult ready = setUpRun(platform, options, names, setup);
    if (!ready.ready) {
        for (const std::string& report : ready.reports)
            platform.errorWrite(std::string(target.programName) + ": " + report + "\n");
        platform.consoleFlush();
        return EXIT_SETUP_REFUSED;
    }
    if (!options.assemble) {
        platform.consoleFlush();
        return 0;
    }
    if (!checkOutputOptions(platform, target, options) || !checkOutputNames(platform, target, options, names)) {
        platform.consoleFlush();
        return EXIT_SETUP_REFUSED;
    }
    auto state = std::make_unique<AsmState>(platform, target, options, names);
    try {
        assembleRun(*state);
    } catch (...) {
        // A block written behind that failed before this failure is the one
        // the run reports; its completion needs the run's state.
        platform.settleWrites();
        throw;
    }
    // A console that could not be written is a failed run too: the
    // outputs are put in place only after it.
    platform.consoleFlush();
    state->outputs.commit();
    if (reportMissingImages(*state)) return EXIT_ERRORS_FOUND;
    return failsTheBuild(*state) ? EXIT_ERRORS_FOUND : 0;
}

// --cpu: the level of the processor named, as the level in force when the
// run starts (a +M switch still changes it).
void selectCpu(const TargetSpec& target, AsmOptions& options, std::vector<std::string>& errors)
{
    std::string names;
    for (const CpuLevel& cpu : target.cpus) {
        if (lowerCase(cpu.name) == lowerCase(options.extensions.cpu)) {
            options.defaultMachineLevel = cpu.level;
            return;
        }
        names += (names.empty() ? "" : ", ") + std::string(cpu.name);
    }
    errors.push_back("option --cpu: " + std::string(target.programName) + " assembles for " + names + ", not " +
                     options.extensions.cpu);
}

}  // namespace

int runDriver(Platform& platform, const TargetSpec& target)
{
    AsmOptions options;
    options.maxMachineLevel = target.maxMachineLevel;
    options.assemble = true;
    SetupState setup;
    ArgumentSplit split = splitArguments(platform.arguments(), options.extensions);
    setup.parameters = std::move(split.parameters);
    if (!options.extensions.cpu.empty()) selectCpu(target, options, split.errors);
    if (!split.errors.empty()) {
        std::string program(target.programName);
        for (const std::string& error : split.errors) platform.errorWrite(program + ": " + error + "\n");
        platform.errorWrite(program + ": " + program + " --help lists the switches and options\n");
        return EXIT_SETUP_REFUSED;
    }
    if (options.extensions.failOn != FailOn::Unset) options.errorExitStatus = true;
    try {
        if (options.extensions.helpWanted || options.extensions.versionWanted) {
            printBanner(platform, target, options);
            if (options.extensions.helpWanted) printHelp(platform, target);
            platform.consoleFlush();
            return 0;
        }
        return runAssembler(platform, target, options, setup);
    } catch (const IoError& error) {
        return reportRuntimeError(platform, target, error.code(),
                                  error.operation() + " " + error.path() + ": " + error.reason());
    } catch (const std::bad_alloc&) {
        return reportRuntimeError(platform, target, RTE_OUT_OF_MEMORY, "out of memory");
    }
}

}  // namespace xasm
