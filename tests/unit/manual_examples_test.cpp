// SPDX-License-Identifier: MIT
// Every example of the user's manual (docs/manual.md) is assembled here, so
// that the manual cannot drift away from what the programs do.
//
// A fenced block whose info string begins with "asm685" or "asm68" is an
// example source. Further words of its info string:
//   +X or -X          a switch, given before the source name
//   diagnostics=a,b   the diagnostic numbers the example draws (any order);
//                     without it the example must draw none
//   status=N          the expected exit status (0 unless given)
//   name=NAME         the source file is NAME.ASM (T.ASM unless given)
//   lf                the lines end in a bare line feed (CR LF unless given)
// A fenced block whose info string begins with "command" is an example run
// of a command line: its first line is the command as typed in a shell (the
// program's name, then its parameters, split at blanks except inside "..."
// or '...'), and each further line is a line typed at the prompt (without
// them the console input is empty). Further words of its info string:
//   files=a.asm,b.asm  files in the current directory, each holding one NOP
//   diagnostics=..., status=N  as above
// A fenced block whose info string is "source NAME" holds a further input
// file of the next example (an included file, say), lines ending in CR LF.
// The summary is expected only when the run got as far as assembling.
// Fenced blocks after an example (up to the next example) show what it produces:
//   listing           lines of the listing NAME.LST
//   object            lines of the object file NAME.OBJ
//   console           lines of standard output
//   stderr            lines of standard error
//   file NAME         lines of the file NAME
// The lines shown must stand one after another in that output; a line that
// is only "..." stands for any number of lines. Lines are compared without
// their line ends and trailing blanks, and a form feed is written <FF>.
// Other fenced blocks (shell commands, make rules, ...) are not looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "driver/run.h"
#include "support/memory_run.h"

namespace xasm {
namespace {

struct Expectation {
    std::string what;  // "listing", "object", "console", "stderr" or a file name
    int line = 0;      // where the block starts in the manual
    std::vector<std::string> lines;
};

struct Example {
    std::string program;
    int line = 0;
    bool commandLine = false;  // a "command" block: `arguments`, `files` and `typed` are used
    std::vector<std::string> arguments;
    std::vector<std::string> files;
    std::vector<std::string> typed;
    std::vector<std::string> switches;
    std::vector<int> diagnostics;
    int status = 0;
    std::string name = "T";
    bool bareLineFeeds = false;
    std::string source;
    std::vector<std::pair<std::string, std::string>> inputs;  // further files: name, content
    std::vector<Expectation> expectations;
};

struct Manual {
    std::vector<Example> examples;
    std::vector<std::pair<std::string, std::string>> pendingInputs;  // for the next example
    std::vector<std::string> faults;  // blocks the reader could not make sense of
};

std::vector<std::string> splitWords(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::vector<int> parseNumbers(const std::string& list)
{
    std::vector<int> numbers;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) numbers.push_back(std::stoi(item));
    return numbers;
}

std::vector<std::string> splitList(const std::string& list)
{
    std::vector<std::string> items;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) items.push_back(item);
    return items;
}

// The words of a command line as a POSIX shell splits them (quotes and
// backslashes only: the manual's commands use nothing else). Empty when a
// quote is not closed.
std::vector<std::string> shellWords(const std::string& line, bool& closed)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    closed = true;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\\' && i + 1 < line.size()) {
            word.push_back(line[++i]);
        } else if (c == '\'' || c == '"') {
            size_t end = line.find(c, i + 1);
            if (end == std::string::npos) {
                closed = false;
                return {};
            }
            word += line.substr(i + 1, end - i - 1);
            i = end;
        } else {
            word.push_back(c);
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// A "command" block: the command line and the lines typed at the prompt.
void readCommand(Manual& manual, int start, const std::vector<std::string>& words,
                 const std::vector<std::string>& body)
{
    std::string where = "line " + std::to_string(start) + ": ";
    Example example;
    example.commandLine = true;
    example.line = start;
    for (size_t w = 1; w < words.size(); ++w) {
        const std::string& word = words[w];
        if (word.rfind("files=", 0) == 0)
            example.files = splitList(word.substr(6));
        else if (word.rfind("diagnostics=", 0) == 0)
            example.diagnostics = parseNumbers(word.substr(12));
        else if (word.rfind("status=", 0) == 0)
            example.status = std::stoi(word.substr(7));
        else
            manual.faults.push_back(where + "unknown word " + word);
    }
    bool closed = true;
    std::vector<std::string> command = body.empty() ? std::vector<std::string>{} : shellWords(body[0], closed);
    if (!closed) manual.faults.push_back(where + "a quote is not closed");
    if (command.empty() || (command[0] != "asm685" && command[0] != "asm68")) {
        manual.faults.push_back(where + "a command block must start with asm685 or asm68");
        return;
    }
    example.program = command[0];
    example.arguments.assign(command.begin() + 1, command.end());
    example.typed.assign(body.begin() + 1, body.end());
    example.inputs = std::move(manual.pendingInputs);
    manual.pendingInputs.clear();
    manual.examples.push_back(example);
}

Manual readManual(const std::string& path)
{
    Manual manual;
    std::ifstream in(path);
    if (!in) {
        manual.faults.push_back("cannot read " + path);
        return manual;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("```", 0) != 0) continue;
        int start = static_cast<int>(i) + 1;
        std::vector<std::string> words = splitWords(lines[i].substr(3));
        std::vector<std::string> body;
        for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) body.push_back(lines[i]);
        if (words.empty()) continue;
        const std::string& kind = words[0];
        if (kind == "source" && words.size() == 2) {
            std::string content;
            for (const std::string& line : body) content += line + "\r\n";
            manual.pendingInputs.emplace_back(words[1], content);
            continue;
        }
        if (kind == "command") {
            readCommand(manual, start, words, body);
            continue;
        }
        if (kind == "asm685" || kind == "asm68") {
            Example example;
            example.program = kind;
            example.line = start;
            for (size_t w = 1; w < words.size(); ++w) {
                const std::string& word = words[w];
                if (word[0] == '+' || word[0] == '-')
                    example.switches.push_back(word);
                else if (word.rfind("diagnostics=", 0) == 0)
                    example.diagnostics = parseNumbers(word.substr(12));
                else if (word.rfind("status=", 0) == 0)
                    example.status = std::stoi(word.substr(7));
                else if (word.rfind("name=", 0) == 0)
                    example.name = word.substr(5);
                else if (word == "lf")
                    example.bareLineFeeds = true;
                else
                    manual.faults.push_back("line " + std::to_string(start) + ": unknown word " + word);
            }
            for (const std::string& line : body) example.source += line + (example.bareLineFeeds ? "\n" : "\r\n");
            example.inputs = std::move(manual.pendingInputs);
            manual.pendingInputs.clear();
            manual.examples.push_back(example);
            continue;
        }
        std::string what;
        if (kind == "listing" || kind == "object" || kind == "console" || kind == "stderr")
            what = kind;
        else if (kind == "file" && words.size() == 2)
            what = words[1];
        else
            continue;
        if (manual.examples.empty()) {
            manual.faults.push_back("line " + std::to_string(start) + ": a " + kind + " block before any example");
            continue;
        }
        manual.examples.back().expectations.push_back({what, start, body});
    }
    return manual;
}

const Manual& theManual()
{
    static const Manual manual = readManual(MANUAL_PATH);
    return manual;
}

std::string trimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

// The output as the manual writes it: lines without line ends and trailing
// blanks, form feeds as <FF>.
std::vector<std::string> outputLines(const std::string& text)
{
    std::string shown;
    for (char c : text) {
        if (c == '\f')
            shown += "<FF>";
        else
            shown.push_back(c);
    }
    std::vector<std::string> lines;
    std::istringstream in(shown);
    for (std::string line; std::getline(in, line);) lines.push_back(trimRight(line));
    return lines;
}

// Empty when the chunks of `shown` (separated by "...") stand in `actual` in
// order, each as consecutive lines; otherwise the first chunk not found.
std::string findShownLines(const std::vector<std::string>& shown, const std::vector<std::string>& actual)
{
    std::vector<std::vector<std::string>> chunks(1);
    for (const std::string& line : shown) {
        if (line == "...")
            chunks.emplace_back();
        else
            chunks.back().push_back(trimRight(line));
    }
    auto from = actual.begin();
    for (const auto& chunk : chunks) {
        if (chunk.empty()) continue;
        auto found = std::search(from, actual.end(), chunk.begin(), chunk.end());
        if (found == actual.end()) {
            std::string text = "these lines are not in the output (in this order):\n";
            for (const std::string& line : chunk) text += "  |" + line + "\n";
            return text;
        }
        from = found + static_cast<std::ptrdiff_t>(chunk.size());
    }
    return {};
}

// A message with details is its code's text, a colon and the details.
int codeOfMessage(const std::string& text)
{
    for (int code = 1; code <= MESSAGE_COUNT; ++code) {
        std::string_view message = messageText(code);
        if (text == message || text.rfind(std::string(message) + ": ", 0) == 0) return code;
    }
    return -1;
}

// The diagnostics the console reported, pass 1 and pass 2.
std::vector<int> reportedDiagnostics(const std::string& console)
{
    std::vector<int> codes;
    std::istringstream in(console);
    for (std::string line; std::getline(in, line);) {
        size_t at;
        if (line.rfind(" ***** ", 0) == 0 && (at = line.find(" in line ")) != std::string::npos)
            codes.push_back(codeOfMessage(line.substr(7, at - 7)));
        else if (line.rfind(" ***** ", 0) == 0 && (at = line.rfind(" after the last line")) != std::string::npos)
            codes.push_back(codeOfMessage(line.substr(7, at - 7)));
        else if ((at = line.find(" on line:")) != std::string::npos)
            codes.push_back(codeOfMessage(line.substr(0, at)));
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Assembles one example and checks it against the manual.
void checkExample(const Example& example)
{
    SCOPED_TRACE(example.program + " example at line " + std::to_string(example.line) + " of the manual");
    xasm::testing::MemoryRun run;
    for (const auto& [name, content] : example.inputs) run.platform.setFile(name, content);
    if (example.commandLine) {
        for (const std::string& file : example.files) run.platform.setFile(file, "        NOP\r\n");
        for (const std::string& line : example.typed) run.platform.addConsoleInput(line);
        run.platform.setArguments(example.arguments);
    } else {
        std::vector<std::string> args = example.switches;
        args.push_back(example.name);
        run.platform.setFile(example.name + ".ASM", example.source);
        run.platform.setArguments(args);
    }
    const TargetSpec& target = example.program == "asm685" ? xasm::testing::asm685() : xasm::testing::asm68();
    run.status = runDriver(run.platform, target);

    EXPECT_EQ(run.status, example.status) << "exit status\n" << run.console() << run.errors();
    std::vector<int> expected = example.diagnostics;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reportedDiagnostics(run.console()), expected) << "diagnostics\n" << run.console();
    std::string count = std::to_string(expected.size());
    std::string summary = "\n" + std::string(6 - std::min<size_t>(6, count.size()), ' ') + count + " Errors detected\n";
    bool assembled = run.console().find("\nstart assembly\n") != std::string::npos;
    if (!example.commandLine || assembled) {
        EXPECT_NE(run.console().find(summary), std::string::npos) << "summary\n" << run.console();
    }

    for (const Expectation& shown : example.expectations) {
        std::string actual;
        if (shown.what == "listing")
            actual = run.file(example.name + ".LST");
        else if (shown.what == "object")
            actual = run.file(example.name + ".OBJ");
        else if (shown.what == "console")
            actual = run.console();
        else if (shown.what == "stderr")
            actual = run.errors();
        else
            actual = run.file(shown.what);
        EXPECT_EQ(findShownLines(shown.lines, outputLines(actual)), "")
            << "the " << shown.what << " block at line " << shown.line << " of the manual; the output is:\n"
            << actual;
    }
}

// One test for all examples, so that the list of tests does not depend on
// the manual's contents.
TEST(ManualExamples, EveryExampleAssemblesAsShown)
{
    for (const Example& example : theManual().examples) checkExample(example);
}

TEST(ManualExamples, EveryBlockIsUnderstood)
{
    for (const std::string& fault : theManual().faults) ADD_FAILURE() << fault;
}

TEST(ManualExamples, BothProgramsHaveExamples)
{
    int asm685 = 0;
    int asm68 = 0;
    for (const Example& example : theManual().examples) (example.program == "asm685" ? asm685 : asm68)++;
    EXPECT_GE(asm685, 10);
    EXPECT_GE(asm68, 3);
}

}  // namespace
}  // namespace xasm
