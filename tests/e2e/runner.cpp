// SPDX-License-Identifier: MIT
// End-to-end cases: each folder under tests/cases/<program>/ runs one
// program in a fresh temporary directory and compares its console output,
// its exit status and every file it leaves behind, byte for byte.
//
// A case folder holds:
//   args      the program parameters, one per line (absent or empty: none)
//   stdin     console input (absent: the console input is empty)
//   status    the expected exit status (absent: 0)
//   stdout    the expected standard output
//   stderr    the expected standard error (absent: it must be empty)
//   in/       files put into the directory before the run
//   out/      every file the run must create, with its expected content;
//             a file the run creates that is not here fails the case
//   README    what the case shows (not compared)
// The date stamps after " Created: " and " Assembled: " are masked in
// every comparison.
//
// A case without `stdout` is checked by the expectations written in its
// sources instead, on the line each belongs to:
//       .DB 300   ; expect: warning 36 "expression must be in range -128 to 255"
//       FOO       ; expect: warning "undefined opcode" column 4
//       .DB 300   ; expect: note "in expansion of macro M"
// Each names the severity (or "note", for the note lines that follow a
// report from a macro expansion), optionally the code (which must be the
// code of that text, which may go on with a detail), the message text and
// optionally the column; several may
// follow one "expect:", separated by commas. The program runs with +G put
// before the case's parameters, and its FILE:LINE:COLUMN reports on
// standard error must be exactly the expected ones. Its exit status is
// compared as usual; its console output and files are not.
#include <gtest/gtest.h>

#include "core/diagnostics.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct CaseInfo {
    std::string program;
    fs::path dir;
    std::string name() const
    {
        std::string text = program + "_" + dir.filename().string();
        for (char& c : text)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return text;
    }
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string maskStamps(std::string text)
{
    for (const std::string marker : {" Created: ", " Assembled: "}) {
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
            size_t start = at + marker.size();
            for (size_t i = start; i < start + 19 && i < text.size(); ++i)
                if (text[i] != '\r' && text[i] != '\n') text[i] = '#';
        }
    }
    return text;
}

std::string visible(const std::string& text, size_t from, size_t length)
{
    std::string out;
    for (size_t i = from; i < text.size() && i < from + length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n')
            out += "\\n\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 32 || c >= 127) {
            char buffer[8];
            snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
        } else
            out.push_back(static_cast<char>(c));
    }
    return out;
}

// Empty when equal; otherwise where and how the two texts first differ.
std::string difference(const std::string& expected, const std::string& actual)
{
    if (expected == actual) return {};
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    size_t lineStart = expected.rfind('\n', at == 0 ? 0 : at - 1);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    if (at > 0 && lineStart >= at) lineStart = 0;
    std::ostringstream out;
    out << "first difference at byte " << at << " (expected " << expected.size() << " bytes, got "
        << actual.size() << ")\n--- expected from its line:\n"
        << visible(expected, lineStart, at - lineStart + 200) << "\n--- actual from the same place:\n"
        << visible(actual, lineStart, at - lineStart + 200) << "\n";
    return out.str();
}

std::vector<std::string> readArgs(const fs::path& file)
{
    std::vector<std::string> args;
    if (!fs::exists(file)) return args;
    std::istringstream lines(readFile(file));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        args.push_back(line);
    }
    return args;
}

std::set<std::string> listFiles(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(entry.path(), dir).string() + (entry.is_directory() ? "/" : ""));
    return names;
}

struct RunOutcome {
    int status = -1;
    bool timedOut = false;
    std::string out;
    std::string err;
};

RunOutcome runProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& workDir,
                      const fs::path& stdinFile, const fs::path& captureDir)
{
    fs::path outFile = captureDir / "stdout";
    fs::path errFile = captureDir / "stderr";
    pid_t child = fork();
    if (child == 0) {
        if (chdir(workDir.c_str()) != 0) _exit(120);
        int in = open(stdinFile.empty() ? "/dev/null" : stdinFile.c_str(), O_RDONLY);
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(121);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(122);
    }
    RunOutcome outcome;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            outcome.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = readFile(outFile);
    outcome.err = readFile(errFile);
    return outcome;
}

std::string programPath(const std::string& program)
{
    if (program == "asm685") return ASM685_PATH;
    if (program == "asm68") return ASM68_PATH;
    return {};
}

std::vector<CaseInfo> findCases()
{
    std::vector<CaseInfo> cases;
    for (const std::string program : {"asm685", "asm68"}) {
        fs::path root = fs::path(CASES_DIR) / program;
        if (!fs::exists(root)) continue;
        std::vector<fs::path> dirs;
        for (const auto& entry : fs::directory_iterator(root))
            if (entry.is_directory()) dirs.push_back(entry.path());
        std::sort(dirs.begin(), dirs.end());
        for (const fs::path& dir : dirs) cases.push_back({program, dir});
    }
    return cases;
}

void PrintTo(const CaseInfo& info, std::ostream* out) { *out << info.dir.string(); }

// One diagnostic: where it belongs and what it says.
struct Diagnostic {
    std::string file;
    int line = 0;
    std::string severity;  // "error", "warning" or "note"
    std::string text;
    int column = -1;  // -1: not compared
    bool operator<(const Diagnostic& other) const
    {
        return std::tie(file, line, severity, text) < std::tie(other.file, other.line, other.severity, other.text);
    }
    std::string show() const
    {
        std::string where = file + ":" + std::to_string(line) + (column > 0 ? ":" + std::to_string(column) : "");
        return where + ": " + severity + ": " + text;
    }
};

// The expectations written in the case's sources; faults in them go to `faults`.
std::vector<Diagnostic> inlineExpectations(const fs::path& inDir, std::vector<std::string>& faults)
{
    static const std::regex marker(R"(;\s*expect:(.*)$)");
    static const std::regex item(
        R"re(^\s*(error|warning|note)(?:\s+(\d+))?\s+"([^"]*)"(?:\s+column\s+(\d+))?\s*(,|$))re");
    std::vector<Diagnostic> expected;
    if (!fs::exists(inDir)) return expected;
    for (const auto& entry : fs::recursive_directory_iterator(inDir)) {
        if (!entry.is_regular_file()) continue;
        std::string name = fs::relative(entry.path(), inDir).string();
        std::istringstream lines(readFile(entry.path()));
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::smatch found;
            if (!std::regex_search(line, found, marker)) continue;
            std::string rest = found[1];
            std::smatch one;
            while (!rest.empty() && std::regex_search(rest, one, item)) {
                Diagnostic d {name, number, one[1], one[3], one[4].matched ? std::stoi(one[4]) : -1};
                if (one[2].matched) {
                    int code = std::stoi(one[2]);
                    bool error = d.severity == "error";
                    // A message may be followed by its detail (a file name, a line).
                    std::string_view message = xasm::messageText(code);
                    bool textMatches = d.text.compare(0, message.size(), message) == 0 &&
                                       (d.text.size() == message.size() || d.text[message.size()] == ' ');
                    if (!textMatches || xasm::isErrorSeverity(code) != error)
                        faults.push_back(name + ":" + std::to_string(number) + ": code " + one[2].str() + " is " +
                                         (xasm::isErrorSeverity(code) ? "error" : "warning") + " \"" +
                                         std::string(xasm::messageText(code)) + "\"");
                }
                expected.push_back(d);
                rest = one.suffix();
            }
            if (rest.find_first_not_of(" \t\r") != std::string::npos)
                faults.push_back(name + ":" + std::to_string(number) + ": cannot read the expectation \"" + rest +
                                 "\"");
        }
    }
    return expected;
}

// The FILE:LINE:COLUMN reports of +G and their notes (a line of a macro
// expansion); other lines of standard error go to `others`.
std::vector<Diagnostic> reportedDiagnostics(const std::string& errors, std::vector<std::string>& others)
{
    static const std::regex report(R"(^(.*?):(\d+):(?:(\d+):)? (error|warning|note): (.*)$)");
    std::vector<Diagnostic> reported;
    std::istringstream lines(errors);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch found;
        if (!std::regex_match(line, found, report)) {
            others.push_back(line);
            continue;
        }
        std::string file = found[1];
        while (file.rfind("./", 0) == 0) file.erase(0, 2);
        reported.push_back({file, std::stoi(found[2]), found[4], found[5], found[3].matched ? std::stoi(found[3]) : 0});
    }
    return reported;
}

// Empty when the reports are exactly the expected diagnostics.
std::string compareDiagnostics(std::vector<Diagnostic> expected, std::vector<Diagnostic> reported)
{
    std::stable_sort(expected.begin(), expected.end());
    std::stable_sort(reported.begin(), reported.end());
    std::ostringstream out;
    size_t e = 0, r = 0;
    while (e < expected.size() || r < reported.size()) {
        bool sameKey = e < expected.size() && r < reported.size() && !(expected[e] < reported[r]) &&
                       !(reported[r] < expected[e]);
        if (sameKey) {
            if (expected[e].column >= 0 && expected[e].column != reported[r].column)
                out << "at another column: expected " << expected[e].show() << ", reported " << reported[r].show()
                    << "\n";
            ++e;
            ++r;
        } else if (r >= reported.size() || (e < expected.size() && expected[e] < reported[r])) {
            out << "expected, not reported: " << expected[e++].show() << "\n";
        } else {
            out << "reported, not expected: " << reported[r++].show() << "\n";
        }
    }
    return out.str();
}

class EndToEnd : public testing::TestWithParam<CaseInfo> {};

TEST_P(EndToEnd, MatchesExpectedOutput)
{
    const CaseInfo& info = GetParam();
    char pattern[] = "/tmp/asm68-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path scratch = pattern;
    fs::path work = scratch / "work";
    fs::path capture = scratch / "capture";
    fs::create_directories(work);
    fs::create_directories(capture);
    if (fs::exists(info.dir / "in")) fs::copy(info.dir / "in", work, fs::copy_options::recursive);
    std::set<std::string> before = listFiles(work);

    bool inlineCase = !fs::exists(info.dir / "stdout");
    std::vector<std::string> args = readArgs(info.dir / "args");
    if (inlineCase) args.insert(args.begin(), "+G");
    fs::path stdinFile = fs::exists(info.dir / "stdin") ? info.dir / "stdin" : fs::path();
    RunOutcome outcome = runProgram(programPath(info.program), args, work, stdinFile, capture);
    ASSERT_FALSE(outcome.timedOut) << "the run did not end within 60 seconds";

    int expectedStatus = 0;
    if (fs::exists(info.dir / "status")) expectedStatus = std::atoi(readFile(info.dir / "status").c_str());
    EXPECT_EQ(outcome.status, expectedStatus) << "exit status";

    if (inlineCase) {
        std::vector<std::string> faults;
        std::vector<Diagnostic> expected = inlineExpectations(info.dir / "in", faults);
        for (const std::string& fault : faults) ADD_FAILURE() << "expectation: " << fault;
        EXPECT_FALSE(expected.empty()) << "a case without stdout needs expectations in its sources";
        std::vector<std::string> others;
        std::vector<Diagnostic> reported = reportedDiagnostics(outcome.err, others);
        EXPECT_EQ(compareDiagnostics(expected, reported), "") << "diagnostics";
        for (const std::string& line : others) ADD_FAILURE() << "standard error: " << line;
        if (!HasFailure()) fs::remove_all(scratch);
        return;
    }

    std::string expectedOut = readFile(info.dir / "stdout");
    EXPECT_EQ(difference(maskStamps(expectedOut), maskStamps(outcome.out)), "") << "standard output";
    std::string expectedErr = fs::exists(info.dir / "stderr") ? readFile(info.dir / "stderr") : "";
    EXPECT_EQ(difference(expectedErr, outcome.err), "") << "standard error";

    fs::path expectedDir = info.dir / "out";
    std::set<std::string> expectedNew;
    if (fs::exists(expectedDir))
        for (const auto& entry : fs::recursive_directory_iterator(expectedDir))
            if (entry.is_regular_file()) expectedNew.insert(fs::relative(entry.path(), expectedDir).string());
    std::set<std::string> after = listFiles(work);
    for (const std::string& name : after) {
        if (before.count(name) || name.back() == '/') continue;
        EXPECT_TRUE(expectedNew.count(name)) << "the run created the unexpected file " << name;
    }
    for (const std::string& name : expectedNew) {
        fs::path actual = work / name;
        if (!fs::exists(actual)) {
            ADD_FAILURE() << "the run did not create " << name;
            continue;
        }
        EXPECT_EQ(difference(maskStamps(readFile(expectedDir / name)), maskStamps(readFile(actual))), "")
            << "file " << name;
    }
    // Inputs stay as they were.
    if (fs::exists(info.dir / "in")) {
        for (const auto& entry : fs::recursive_directory_iterator(info.dir / "in")) {
            std::string name = fs::relative(entry.path(), info.dir / "in").string();
            if (entry.is_regular_file() && !expectedNew.count(name)) {
                EXPECT_EQ(readFile(entry.path()), readFile(work / name)) << "the input " << name << " was changed";
            }
        }
    }

    if (!HasFailure())
        fs::remove_all(scratch);
    else
        std::cerr << "the case's files are kept in " << scratch << "\n";
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, testing::ValuesIn(findCases()),
                         [](const testing::TestParamInfo<CaseInfo>& info) { return info.param.name(); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EndToEnd);

}  // namespace
