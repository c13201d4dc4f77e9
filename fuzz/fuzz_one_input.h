// SPDX-License-Identifier: MIT
// One fuzz input as one whole assembly in memory, shared by the libFuzzer
// targets and by the unit test that replays the saved regressions.
//
// Input layout: the first line (up to the first LF) is the parameter line,
// split at blanks and tabs into the program parameters; everything after
// it is the source file T.ASM, up to the first line that begins with "@@ ":
// such a line names a further file (the rest of the line, a name of
// letters, digits, ".", "_" and "/"), which holds the lines after it up to
// the next such line, so that an input can include files (and itself).
// A parameter that starts with "@" is not
// passed on but sets up a fault of the in-memory platform:
//   @Ln  the listing T.LST takes at most n bytes in all (a full disk)
//   @On  the object file T.OBJ likewise
//   @Dn  the symbol file T.sym likewise
//   @Rn  the record stream (scratch file) likewise
//   @Xn  the expression stream (scratch file) likewise
//   @C   T.LST cannot be created
//   @K   T.OBJ cannot be created
//   @F   every read of T.ASM fails
//   @Zn  the n-th read, write or close of any file fails (a fatal device
//        error at a chosen point); the outputs of an earlier run (T.LST,
//        T.OBJ, T.sym, CODE.SEG) are there before the run
//   @V   T.LST is a device that takes whatever is written (as /dev/null)
//   @W   the source is also there as "my-t.asm", a name that only a whole
//        parameter gives
//   @B   the outputs are written behind, on a writer thread (every read
//        waiting for the writes, so that @Z counts as without it)
// The console holds one line, "T", so that a run whose parameters name no
// source that opens (or collect command-line messages) still assembles T.ASM
// at its second attempt.
//
// After the run the platform is checked for what must hold whatever the
// input: no scratch file left open, no output left pending, an exit status
// that the program documents, a finished summary, well-formed object
// records, and after a failed run every file as it was before.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_options.h"
#include "driver/run.h"
#include "platform/memory_platform.h"
#include "platform/write_behind.h"

namespace xasm::fuzzing {

struct FuzzRun {
    MemoryPlatform platform;
    std::vector<std::string> parameters;
    bool objectLimited = false;   // a write limit or failure makes the object file incomplete
    bool listingLimited = false;  // likewise for the listing
    bool streamLimited = false;   // a scratch stream may lose data
    std::string source;
    int status = -1;
    std::map<std::string, std::string> filesBefore;  // every file before the run
    bool wholeNameSource = false;
    bool writesBehind = false;
};

constexpr int FUZZ_NESTED_LINE_LIMIT = 2000;
// What an earlier run left, for a failed run to leave as it was.
inline constexpr std::string_view EARLIER_OUTPUT = "from the run before\r\n";
inline const std::vector<std::string>& earlierOutputNames()
{
    static const std::vector<std::string> names {"T.LST", "T.OBJ", "T.sym", "CODE.SEG"};
    return names;
}

inline size_t parseCount(std::string_view digits)
{
    size_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<size_t>(c - '0');
        if (value > (size_t {1} << 30)) break;
    }
    return value;
}

// Puts the files after the first "@@ NAME" line into the platform and
// returns what comes before it, the source file.
inline std::string_view splitFiles(MemoryPlatform& platform, std::string_view source)
{
    auto fileMark = [&](size_t from) {
        for (size_t at = from;; ++at) {
            at = source.find("@@ ", at);
            if (at == std::string_view::npos || at == 0 || source[at - 1] == '\n') return at;
        }
    };
    size_t mark = fileMark(0);
    std::string_view main = source.substr(0, mark);
    while (mark != std::string_view::npos) {
        size_t nameEnd = source.find('\n', mark);
        std::string name;
        for (char c : source.substr(mark + 3, nameEnd == std::string_view::npos ? std::string_view::npos
                                                                                 : nameEnd - mark - 3)) {
            bool fits = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '/';
            if (fits) name.push_back(c);
        }
        size_t start = nameEnd == std::string_view::npos ? source.size() : nameEnd + 1;
        mark = fileMark(start);
        std::string_view content = source.substr(start, mark == std::string_view::npos ? std::string_view::npos
                                                                                         : mark - start);
        if (!name.empty() && name != "T.ASM") platform.setFile(name, content);
    }
    return main;
}

// Sets up the platform from the input; does not run anything.
inline void prepareFuzzRun(FuzzRun& run, const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t lineEnd = input.find('\n');
    std::string_view parameterLine = input.substr(0, lineEnd);
    std::string_view source = lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);

    MemoryPlatform& platform = run.platform;
    // Expansions stop early enough for the time limit of one input (an
    // input may give the option again).
    run.parameters.push_back("--max-nested-lines=" + std::to_string(FUZZ_NESTED_LINE_LIMIT));
    size_t at = 0;
    while (at < parameterLine.size()) {
        while (at < parameterLine.size() && (parameterLine[at] == ' ' || parameterLine[at] == '\t')) ++at;
        size_t start = at;
        while (at < parameterLine.size() && parameterLine[at] != ' ' && parameterLine[at] != '\t') ++at;
        if (at == start) break;
        std::string word(parameterLine.substr(start, at - start));
        if (word.size() >= 2 && word[0] == '@') {
            size_t count = parseCount(std::string_view(word).substr(2));
            switch (word[1]) {
            case 'L':
                platform.limitWrites("T.LST", count);
                run.listingLimited = true;
                break;
            case 'O':
                platform.limitWrites("T.OBJ", count);
                run.objectLimited = true;
                break;
            case 'D': platform.limitWrites("T.sym", count); break;
            case 'R':
                platform.limitWrites("record stream", count);
                run.streamLimited = true;
                break;
            case 'X':
                platform.limitWrites("expression stream", count);
                run.streamLimited = true;
                break;
            case 'C':
                platform.forbidCreate("T.LST");
                run.listingLimited = true;
                break;
            case 'K':
                platform.forbidCreate("T.OBJ");
                run.objectLimited = true;
                break;
            case 'F': platform.failReads("T.ASM"); break;
            case 'V': platform.setSpecial("T.LST", FileKind::CharacterDevice); break;
            case 'W': run.wholeNameSource = true; break;
            case 'B': run.writesBehind = true; break;
            case 'Z':
                platform.failOperation(count == 0 ? 1 : count);
                for (const std::string& name : earlierOutputNames()) platform.setFile(name, EARLIER_OUTPUT);
                break;
            default: break;
            }
            continue;
        }
        run.parameters.push_back(std::move(word));
    }
    platform.setArguments(run.parameters);
    std::string_view main = splitFiles(platform, source);
    platform.setFile("T.ASM", main);
    platform.addConsoleInput("T");
    run.source = std::string(source);
    for (const std::string& name : platform.fileNames()) run.filesBefore[name] = platform.fileText(name);
}

// The exit status is that of the run-time error that the report names.
inline bool reportsRuntimeError(const std::string& errors, int status)
{
    const std::string marker = "run-time error ";
    size_t at = errors.find(marker);
    if (at == std::string::npos) return false;
    int number = std::atoi(errors.c_str() + at + marker.size());
    return exitStatusFor(number) == status && errors.find(':', at) != std::string::npos;
}

inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Empty when every line of an object or segment file is an empty line or
// a well-formed data or end record with the right length and checksum.
inline std::string checkObjectText(const std::string& name, const std::string& text)
{
    size_t at = 0;
    int lineNumber = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return name + ": a line without CR LF at the end of the file";
        std::string line = text.substr(at, end - at);
        at = end + 2;
        ++lineNumber;
        std::string where = name + " line " + std::to_string(lineNumber) + " \"" + line + "\": ";
        if (line.empty()) continue;
        bool srecord = line[0] == 'S';
        if (!srecord && line[0] != ':') return where + "not a record";
        size_t digitsFrom = srecord ? 2 : 1;
        if (srecord && line[1] != '0' && line[1] != '1' && line[1] != '9') return where + "not an S0, S1 or S9 record";
        std::vector<int> bytes;
        if ((line.size() - digitsFrom) % 2 != 0) return where + "an odd number of hex digits";
        for (size_t i = digitsFrom; i < line.size(); i += 2) {
            int high = hexDigit(line[i]);
            int low = hexDigit(line[i + 1]);
            if (high < 0 || low < 0) return where + "not upper-case hex";
            bytes.push_back(high * 16 + low);
        }
        if (bytes.empty()) return where + "no count";
        int sum = 0;
        for (int b : bytes) sum += b;
        if (srecord) {
            if (bytes[0] != static_cast<int>(bytes.size()) - 1) return where + "count does not match";
            if (bytes.size() < 4) return where + "too short";
            if (line[1] == '9' && bytes.size() != 4) return where + "an end record with data";
            if (line[1] == '0' && bytes[1] + bytes[2] != 0) return where + "a header record with an address";
            if (line[1] == '1' && (bytes.size() < 5 || bytes.size() > 4 + MAX_RECORD_LENGTH))
                return where + "1..32 data bytes expected";
            if ((sum & 0xFF) != 0xFF) return where + "bad checksum";
        } else {
            if (bytes.size() < 5 || bytes[0] != static_cast<int>(bytes.size()) - 5)
                return where + "count does not match";
            if (bytes[3] != 0 && bytes[3] != 1) return where + "record type other than 00 and 01";
            if (bytes[3] == 1 && bytes[0] != 0) return where + "an end record with data";
            if (bytes[3] == 0 && (bytes[0] < 1 || bytes[0] > MAX_RECORD_LENGTH)) return where + "1..32 data bytes expected";
            if ((sum & 0xFF) != 0) return where + "bad checksum";
        }
    }
    return {};
}

inline bool endsWith(const std::string& text, std::string_view tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

inline size_t countOf(const std::string& text, std::string_view part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

inline bool containsIgnoringCase(const std::string& text, std::string_view part)
{
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find(part) != std::string::npos;
}

// The count of the summary's second line, or -1.
inline long summaryCount(const std::string& console)
{
    size_t at = console.rfind(" Errors detected\n");
    if (at == std::string::npos) return -1;
    size_t lineStart = console.rfind('\n', at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    return std::atol(console.substr(lineStart, at - lineStart).c_str());
}

// The files that options name for outputs other than object records: a
// parameter may give such a file any name, .OBJ and .SEG included.
inline std::vector<std::string> textOutputNames(const std::vector<std::string>& parameters)
{
    std::vector<std::string> names;
    for (std::string_view option : {"--listing=", "--symbols=", "--map=", "--noice=", "--xref=", "--depend="})
        for (const std::string& parameter : parameters)
            if (parameter.starts_with(option)) names.push_back(parameter.substr(option.size()));
    return names;
}

// Empty when the finished run is sound; otherwise what is wrong.
inline std::string checkFuzzRun(const FuzzRun& run)
{
    const MemoryPlatform& platform = run.platform;
    if (platform.temporariesOpen() != 0)
        return std::to_string(platform.temporariesOpen()) + " scratch file(s) left open";
    if (platform.pendingOutputs() != 0)
        return std::to_string(platform.pendingOutputs()) + " output(s) left under a temporary name";
    const std::string& console = platform.consoleOutput();
    const std::string& errors = platform.errorOutput();
    int status = run.status;
    bool runtimeError = reportsRuntimeError(errors, status);
    // A run that failed or was refused leaves every file as it found it:
    // no output of its own, complete or not, and the earlier ones unchanged.
    if (status != 0 && status != EXIT_ERRORS_FOUND) {
        std::vector<std::string> names = platform.fileNames();
        if (names.size() != run.filesBefore.size()) return "a failed run left a file behind or took one away";
        for (const std::string& name : names) {
            auto before = run.filesBefore.find(name);
            if (before == run.filesBefore.end()) return "a failed run left " + name + " behind";
            if (before->second != platform.fileText(name)) return "a failed run changed " + name;
        }
    }
    if (status == 0 || status == EXIT_ERRORS_FOUND) {
        if (console.find("start assembly\n") != std::string::npos && !endsWith(console, " Errors detected\n"))
            return "the run ended without its summary";
    } else if (status == EXIT_SETUP_REFUSED) {
        if (errors.empty()) return "exit status 2 without a message on standard error";
    } else if (!runtimeError) {
        return "exit status " + std::to_string(status) + " without its run-time error report";
    }
    // The two passes stay in step unless a scratch stream lost data. A
    // source that spells a symptom out (a file name the console repeats, a
    // line it echoes) shows it without any loss of step.
    if (!run.streamLimited) {
        for (std::string_view symptom : {"loss of sync between first and second passes",
                                         "expression intermediate file loss of sync",
                                         "exprlist lost sync--assembler failure",
                                         "unrecognizable operand on second pass"})
            if (console.find(symptom) != std::string::npos && !containsIgnoringCase(run.source, symptom))
                return "the passes lost step: " + std::string(symptom);
    }
    // Every diagnostic counted in the summary is in the listing, as long as
    // the listing is complete and stays on (no .COMMAND, nor the classic
    // syntax's OPT, may switch it off),
    // except those raised after the last line, which only the console shows.
    if ((status == 0 || status == EXIT_ERRORS_FOUND) && !run.listingLimited && !run.streamLimited &&
        platform.hasFile("T.LST") && platform.fileText("T.LST") != EARLIER_OUTPUT &&
        !containsIgnoringCase(run.source, "command") && !containsIgnoringCase(run.source, "opt") &&
        run.source.find("*****") == std::string::npos && summaryCount(console) >= 0) {
        std::string listing = platform.fileText("T.LST");
        long listed = static_cast<long>(countOf(listing, "  ******  Error  ****** ") +
                                        countOf(listing, "  *****  Warning  ***** ") +
                                        countOf(console, " at the end of the source\n"));
        if (listed != summaryCount(console))
            return "the summary counts " + std::to_string(summaryCount(console)) + " diagnostics, the listing and the console show " +
                   std::to_string(listed);
    }
    // A raw image has no records; any name may hold it (--object).
    bool images = false;
    for (const std::string& parameter : run.parameters) images = images || parameter == "--binary";
    std::vector<std::string> textOutputs = textOutputNames(run.parameters);
    if (status == 0 && !run.objectLimited && !images) {
        for (const std::string& name : platform.fileNames()) {
            if (!endsWith(name, ".OBJ") && !endsWith(name, ".SEG")) continue;
            if (platform.fileText(name) == EARLIER_OUTPUT) continue;  // not written by this run
            // A listing, map or other text output that its option named so.
            if (std::find(textOutputs.begin(), textOutputs.end(), name) != textOutputs.end()) continue;
            // An input file of that name (one that the source includes) that
            // the run left as it was.
            auto before = run.filesBefore.find(name);
            if (before != run.filesBefore.end() && before->second == platform.fileText(name)) continue;
            std::string problem = checkObjectText(name, platform.fileText(name));
            if (!problem.empty()) return problem;
        }
    }
    return {};
}

// Runs one input; the result is empty when the run is sound.
inline std::string runFuzzInput(FuzzRun& run, const TargetSpec& target, const uint8_t* data, size_t size)
{
    prepareFuzzRun(run, data, size);
    if (run.writesBehind) {
        WriteBehindPlatform behind(run.platform, true, WriteBehindPlatform::Reads::Wait);
        run.status = runDriver(behind, target);
    } else {
        run.status = runDriver(run.platform, target);
    }
    return checkFuzzRun(run);
}

}  // namespace xasm::fuzzing
