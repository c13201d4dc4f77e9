// SPDX-License-Identifier: MIT
// Bad inputs for the real programs. Each case generates its input at test
// time in a fresh directory, runs the program there under a watchdog and
// checks that it finished, its exit status, that the listing reports what
// went wrong, that the object files are well formed (read back by srec_info
// when it is installed), that the scratch files went away, and that no file
// appeared other than the expected outputs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Far above what any case needs (the 10 MB source under the sanitizers
// included): a run still going then is taken to hang.
constexpr auto WATCHDOG = std::chrono::seconds(300);

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const fs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::string repeat(const std::string& text, int times)
{
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string maskStamps(std::string text)
{
    for (const std::string marker : {" Created: ", " Assembled: "})
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
            for (size_t i = at + marker.size(); i < at + marker.size() + 19 && i < text.size(); ++i) text[i] = '#';
    return text;
}

std::string programPath(const std::string& program) { return program == "asm685" ? ASM685_PATH : ASM68_PATH; }

// A fresh directory for one case: work/ is where the program runs, tmp/ its
// TMPDIR, capture/ holds standard output and error. Kept when the case fails.
class Scratch {
public:
    Scratch()
    {
        char pattern[] = "/tmp/asm68-robust-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(work());
        fs::create_directories(tmp());
        fs::create_directories(capture());
        fs::permissions(tmp(), fs::perms::all);
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::permissions(work(), fs::perms::owner_all, fs::perm_options::add, ignored);
        if (::testing::Test::HasFailure())
            std::cerr << "the case's files are kept in " << root_ << "\n";
        else
            fs::remove_all(root_, ignored);
    }
    fs::path work() const { return root_ / "work"; }
    fs::path tmp() const { return root_ / "tmp"; }
    fs::path capture() const { return root_ / "capture"; }

private:
    fs::path root_;
};

struct Outcome {
    bool finished = false;
    int status = -1;
    int signal = 0;
    std::string out;
    std::string err;
};

constexpr int EXIT_CANNOT_DROP_PRIVILEGES = 123;

struct Launch {
    pid_t pid = -1;
    fs::path outFile;
    fs::path errFile;
};

// Starts a program in `dir` with TMPDIR set to `tmpdir`. `asNobody`: the
// child gives up root first, so that file permissions apply to it.
// `inChild` runs in the child just before the program starts (to close
// descriptors, set limits or the umask).
Launch start(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
             const fs::path& tmpdir, const fs::path& capture, const std::string& tag, bool asNobody = false,
             const fs::path& input = "/dev/null", const std::function<void()>& inChild = {})
{
    Launch launch;
    launch.outFile = capture / (tag + ".stdout");
    launch.errFile = capture / (tag + ".stderr");
    std::string path = programPath(program);
    if (asNobody && geteuid() == 0) {
        // The build tree may lie where nobody cannot reach it (a checkout in
        // /root), so nobody runs a copy from the case's own directory.
        fs::path copy = capture / program;
        fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        path = copy.string();
    }
    std::vector<char*> argv;
    argv.push_back(path.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string tmpSetting = "TMPDIR=" + tmpdir.string();
    launch.pid = fork();
    if (launch.pid == 0) {
        int in = open(input.c_str(), O_RDONLY);
        int out = open(launch.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(launch.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(121);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (asNobody && geteuid() == 0) {
            gid_t group = 65534;
            if (setgroups(1, &group) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(EXIT_CANNOT_DROP_PRIVILEGES);
        }
        putenv(tmpSetting.data());
        if (inChild) inChild();
        execv(path.c_str(), argv.data());
        _exit(122);
    }
    return launch;
}

Outcome finish(const Launch& launch)
{
    Outcome outcome;
    auto deadline = std::chrono::steady_clock::now() + WATCHDOG;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(launch.pid, &status, WNOHANG);
        if (done == launch.pid) {
            outcome.finished = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(launch.pid, SIGKILL);
            waitpid(launch.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    outcome.out = readFile(launch.outFile);
    outcome.err = readFile(launch.errFile);
    return outcome;
}

Outcome run(const std::string& program, const std::vector<std::string>& args, const Scratch& scratch,
            bool asNobody = false)
{
    return finish(start(program, args, scratch.work(), scratch.tmp(), scratch.capture(), "run", asNobody));
}

std::set<std::string> filesIn(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Checks every object or segment file in `dir` with srec_info; says once
// when the tool is missing.
void checkObjectFiles(const fs::path& dir)
{
    static const bool haveTool = std::system("command -v srec_info > /dev/null 2>&1") == 0;
    static bool told = false;
    if (!haveTool) {
        if (!told) std::cerr << "srec_info not found (package srecord): object files are not read back\n";
        told = true;
        return;
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || !(endsWith(name, ".OBJ") || endsWith(name, ".SEG"))) continue;
        std::string text = readFile(entry.path());
        bool intel = text.find(':') != std::string::npos;
        std::string command = "srec_info '" + entry.path().string() + "'" + (intel ? " -Intel" : "") +
                              " > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << name << " is not read back by srec_info";
    }
}

// What every finished run must show, whatever its input.
void checkSound(const Outcome& outcome, const Scratch& scratch)
{
    ASSERT_TRUE(outcome.finished) << "the run did not end within " << WATCHDOG.count() << " seconds";
    ASSERT_EQ(outcome.signal, 0) << "the run was killed by signal " << outcome.signal << "\n" << outcome.err;
    EXPECT_TRUE(filesIn(scratch.tmp()).empty()) << "a scratch file was left in TMPDIR";
}

// The diagnostic lines of a listing, either banner.
size_t listedDiagnostics(const std::string& listing)
{
    return countOf(listing, "  ******  Error  ****** ") + countOf(listing, "  *****  Warning  ***** ");
}

// The count of the summary's second line.
long summaryCount(const std::string& console)
{
    size_t at = console.rfind(" Errors detected\n");
    if (at == std::string::npos) return -1;
    size_t lineStart = console.rfind('\n', at);
    return std::atol(console.substr(lineStart + 1, at - lineStart - 1).c_str());
}

// ---------------------------------------------------------------------------
// Bad sources.

struct SourceCase {
    std::string name;
    std::function<std::string()> source;
    std::vector<std::string> diagnostics;  // each text appears in the listing under a banner
    std::vector<std::string> args = {"T"};
    std::vector<std::string> outputs = {"T.LST", "T.OBJ"};
    std::vector<std::string> optionalOutputs = {};
    std::function<void(const Outcome&, const std::string& listing, const fs::path& dir)> extra = {};
    bool bothPrograms = true;
    bool listingComplete = true;  // every counted diagnostic is in the listing
};

struct SourceRun {
    SourceCase c;
    std::string program;
};

void PrintTo(const SourceRun& r, std::ostream* out) { *out << r.c.name << " (" << r.program << ")"; }

std::string randomBytes(size_t size, unsigned seed, bool withEndMark)
{
    std::mt19937 generator(seed);
    std::string text(size, '\0');
    for (char& c : text) {
        auto b = static_cast<unsigned char>(generator() & 0xFF);
        if (!withEndMark && b == 26) b = 27;
        c = static_cast<char>(b);
    }
    return text;
}

std::string labelsOnOneLine(int count)
{
    std::string line;
    for (int i = 1; i <= count; ++i) line += "L" + std::to_string(i) + ": ";
    return line + ".DB 1\r\n";
}

std::string segments(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) text += "\t.SEGMENT S" + std::to_string(i) + ", " + std::to_string(i) + "\r\n";
    return text + "S7\r\n\t.DB 7\r\n\t.CODE\r\n\t.DB 0\r\n";
}

std::string numbered(const char* prefix, int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "%s%04d", prefix, i);
    return name;
}

void expectCount(const std::string& listing, const std::string& text, size_t count)
{
    EXPECT_EQ(countOf(listing, "***** " + text + "\r\n"), count) << "listings of \"" << text << "\"";
}

std::vector<SourceCase> sourceCases()
{
    std::vector<SourceCase> cases;
    cases.push_back({"RandomBytes", [] { return randomBytes(1 << 16, 1, true); },
                     {"unrecognized character--blank substituted"}});
    cases.push_back({"RandomBytesWithoutEndMark", [] { return randomBytes(1 << 16, 2, false); },
                     {"unrecognized character--blank substituted"}});
    cases.push_back(
        {"NulAndHighBytesEverywhere",
         [] {
             std::string text;
             for (int i = 0; i < 50; ++i) {
                 text += "L" + std::to_string(i) + ":\t.DB\t1,\x80\xff 2\r\n";
                 text += "\t.DB\t\"\0\x80\xff\x1b\", '\xfe'\t; high \x90\xe0 bytes\0\r\n"s;
                 text += "\t.DW\t\0\x85 3 \0\r\n"s;
             }
             return text;
         },
         {"unrecognized character--blank substituted"}, {"T"}, {"T.LST", "T.OBJ"}, {},
         [](const Outcome&, const std::string&, const fs::path& dir) {
             // The string and character constants keep every byte as it is.
             EXPECT_NE(readFile(dir / "T.OBJ").find("01020080FF1BFE0003"), std::string::npos);
         }});
    cases.push_back({"LongCommentLine", [] { return "\t.DB 1 ;" + std::string(100000, 'c') + "\r\n\t.DB 2\r\n"; },
                     {}});
    cases.push_back({"LongIdentifierLine", [] { return "X" + std::string(99999, 'A') + "\r\n"; },
                     {"undefined opcode"}});
    cases.push_back({"LongNumber", [] { return "\t.DW " + std::string(100000, '9') + "\r\n"; }, {}});
    cases.push_back({"LongDataLine", [] { return "\t.DB 1" + repeat(",1", 49999) + "\r\n"; }, {},
                     {"T"}, {"T.LST", "T.OBJ"}, {},
                     [](const Outcome& outcome, const std::string& listing, const fs::path& dir) {
                         // All 50,000 items break into listing lines of 8: the source line
                         // and 6,249 continuation lines, the last at $C348; the object
                         // file holds all 50,000.
                         EXPECT_EQ(countOf(listing, "0101010101010101\r\n"), 6249u);
                         EXPECT_NE(listing.find("       C348 0101010101010101\r\n"), std::string::npos);
                         EXPECT_NE(outcome.out.find("000001 lines assembled\n"), std::string::npos);
                         EXPECT_NE(readFile(dir / "T.OBJ").find("\r\nS113C34001010101010101010101010101010101D9\r\nS9"),
                                   std::string::npos);
                     }});
    cases.push_back({"TenMegabyteSource", [] { return repeat("\tCLRA\r\n", 1500000); }, {}, {"T"},
                     {"T.LST", "T.OBJ"}, {},
                     [](const Outcome& outcome, const std::string&, const fs::path&) {
                         EXPECT_TRUE(endsWith(outcome.out, "1500000 lines assembled\n     0 Errors detected\n"))
                             << outcome.out;
                     },
                     false});
    cases.push_back({"UnterminatedStringAtEnd", [] { return "\t.DB 1\r\n\t.DB \"abc"; },
                     {"string > 255 characters"}});
    cases.push_back({"UnterminatedStringEndingInBackslash", [] { return "\t.DB \"abc\\"; },
                     {"unimplemented escape sequence", "string > 255 characters"}});
    cases.push_back({"UnterminatedCharacterAtEnd", [] { return "\t.DB 'A"; }, {"not a valid character constant"}});
    cases.push_back({"LoneQuoteAtEnd", [] { return "\t.DB '"; }, {"not a valid character constant"}});
    cases.push_back({"EscapeAtEnd", [] { return "\t.DB '\\"; },
                     {"unimplemented escape sequence", "not a valid character constant"}});
    cases.push_back({"HexEscapeAtEnd", [] { return "\t.DB '\\x"; }, {"not a valid character constant"}});
    cases.push_back({"ThreeHundredDiagnosticsOnOneLine",
                     [] { return "\t.DW " + std::string(299, '!') + "\"AB\"\r\n"; },
                     {"unrecognized character--blank substituted", "string not allowed in expression"}, {"T"},
                     {"T.LST", "T.OBJ"}, {},
                     [](const Outcome& outcome, const std::string& listing, const fs::path&) {
                         // The first 255 are kept and the last one takes the 256th place.
                         expectCount(listing, "unrecognized character--blank substituted", 255);
                         expectCount(listing, "string not allowed in expression", 1);
                         EXPECT_EQ(summaryCount(outcome.out), 256);
                     }});
    auto onceOverflow = [](const Outcome& outcome, const std::string& listing, const fs::path&) {
        expectCount(listing, "instack overflow", 1);
        EXPECT_EQ(summaryCount(outcome.out), 1);
        EXPECT_EQ(listing.rfind("000001 0000 0000             ", 0), 0u) << "the operand counts as 0";
    };
    cases.push_back({"TenThousandNestedParentheses",
                     [] { return "\t.DW " + std::string(10000, '(') + "1" + std::string(10000, ')') + "\r\n"; },
                     {"instack overflow"}, {"T"}, {"T.LST", "T.OBJ"}, {}, onceOverflow});
    cases.push_back({"TenThousandPrefixMinus", [] { return "\t.DW " + std::string(10000, '-') + "1\r\n"; },
                     {"instack overflow"}, {"T"}, {"T.LST", "T.OBJ"}, {}, onceOverflow});
    cases.push_back({"TwoThousandOperands", [] { return "\t.DW 1" + repeat("+1", 1999) + "\r\n"; },
                     {"instack overflow"}, {"T"}, {"T.LST", "T.OBJ"}, {}, onceOverflow});
    cases.push_back({"TwoThousandForwardOperands",
                     [] { return "\t.DW F" + repeat("+F", 1999) + "\r\nF:\t.DB 0\r\n"; }, {"instack overflow"},
                     {"T"}, {"T.LST", "T.OBJ"}, {}, onceOverflow});
    cases.push_back({"UnclosedParenthesesAtEnd", [] { return "\t.DW " + std::string(10000, '('); },
                     {"instack overflow"}});
    cases.push_back({"ThreeHundredSegments", [] { return segments(300); }, {"only 256 segments allowed"}, {"T"},
                     {"T.LST", "T.OBJ"}, {},
                     [](const Outcome&, const std::string& listing, const fs::path& dir) {
                         expectCount(listing, "only 256 segments allowed", 45);
                         EXPECT_EQ(readFile(dir / "T.OBJ"), "S104000707ED\r\nS104000000FB\r\nS9030000FC\r\n");
                     }});
    {
        // One file per segment: the default one and S1 to S255.
        std::vector<std::string> files = {"T.LST", "CODE.SEG"};
        for (int i = 1; i <= 255; ++i) files.push_back("S" + std::to_string(i) + ".SEG");
        cases.push_back({"ThreeHundredSegmentFiles", [] { return segments(300); }, {"only 256 segments allowed"},
                         {"-O", "T"}, files, {},
                         [](const Outcome&, const std::string&, const fs::path& dir) {
                             EXPECT_EQ(readFile(dir / "CODE.SEG"), "\r\nS104000000FB\r\nS9030000FC\r\n");
                             EXPECT_EQ(readFile(dir / "S7.SEG"), "\r\nS104000707ED\r\nS9030000FC\r\n");
                             EXPECT_EQ(readFile(dir / "S255.SEG"), "\r\nS9030000FC\r\n");
                         }});
    }
    cases.push_back({"FortyLabelsOnOneLine", [] { return labelsOnOneLine(40); }, {"too many labels on one line"},
                     {"T"}, {"T.LST", "T.OBJ"}, {},
                     [](const Outcome&, const std::string& listing, const fs::path&) {
                         expectCount(listing, "too many labels on one line", 8);
                         EXPECT_NE(listing.find("L32     =0000"), std::string::npos);
                         EXPECT_EQ(listing.find("L33     ="), std::string::npos);
                     }});
    cases.push_back({"CommandTextsOfGarbage",
                     [] {
                         return ".COMMAND +Z\r\n.COMMAND ~\r\n.COMMAND +M9\r\n.COMMAND \\A\\B:\r\n"
                                ".COMMAND X\r\n.COMMAND +\r\n.COMMAND\r\n.COMMAND +H\r\n"
                                ".COMMAND \0\x80\xff\x1b +W\x90\r\n.COMMAND ;+W0\r\n\t.DB 1\r\n"s;
                     },
                     {"invalid switch option", "improper value on command line", "invalid machine level",
                      "device must come before path", "source file already specified"}});
    cases.push_back({"CommandTextsOfRandomBytes",
                     [] {
                         std::string text;
                         std::mt19937 generator(7);
                         for (int line = 0; line < 200; ++line) {
                             text += ".COMMAND ";
                             for (int i = 0; i < 40; ++i) {
                                 char c = static_cast<char>(generator() & 0xFF);
                                 // Keep each text on its line, and the listing on (no L switch).
                                 if (c == '\r' || c == '\n' || c == '\f' || c == 26 || c == 'L' || c == 'l') c = '+';
                                 text.push_back(c);
                             }
                             text += "\r\nR" + std::to_string(line) + ":\t.DB 1\r\n";
                         }
                         return text;
                     },
                     {"invalid switch option"}, {"T"}, {"T.LST", "T.OBJ"}, {"T.sym"}});
    return cases;
}

std::vector<SourceRun> sourceRuns()
{
    std::vector<SourceRun> runs;
    for (const SourceCase& c : sourceCases()) {
        runs.push_back({c, "asm685"});
        if (c.bothPrograms) runs.push_back({c, "asm68"});
    }
    return runs;
}

class BadSource : public ::testing::TestWithParam<SourceRun> {};

TEST_P(BadSource, FinishesAndReportsIt)
{
    const SourceCase& c = GetParam().c;
    const std::string& program = GetParam().program;
    Scratch scratch;
    writeFile(scratch.work() / "T.ASM", c.source());
    Outcome outcome = run(program, c.args, scratch);
    checkSound(outcome, scratch);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(endsWith(outcome.out, " Errors detected\n")) << "no summary at the end of the console output";

    std::set<std::string> expected(c.outputs.begin(), c.outputs.end());
    expected.insert("T.ASM");
    std::set<std::string> found = filesIn(scratch.work());
    for (const std::string& optional : c.optionalOutputs)
        if (found.count(optional)) expected.insert(optional);
    EXPECT_EQ(found, expected) << "the files in the directory after the run";

    std::string listing = readFile(scratch.work() / "T.LST");
    for (const std::string& text : c.diagnostics)
        EXPECT_NE(listing.find("***** " + text + "\r\n"), std::string::npos) << "the listing does not report " << text;
    if (c.diagnostics.empty()) {
        EXPECT_EQ(listedDiagnostics(listing), 0u);
    }
    if (c.listingComplete) {
        EXPECT_EQ(static_cast<long>(listedDiagnostics(listing)), summaryCount(outcome.out));
    }
    checkObjectFiles(scratch.work());
    if (c.extra) c.extra(outcome, listing, scratch.work());
}

INSTANTIATE_TEST_SUITE_P(Robustness, BadSource, ::testing::ValuesIn(sourceRuns()),
                         [](const ::testing::TestParamInfo<SourceRun>& info) {
                             return info.param.c.name + "_" + info.param.program;
                         });

// ---------------------------------------------------------------------------
// Page length and width at their extremes, with and without a title, on a
// source of 1,000 symbols.

struct PageCase {
    std::string name;
    std::string pageSwitch;
    int pageLength;  // as the listing uses it: 0 unpaged, at least 3
    bool titled;
};

void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

std::vector<PageCase> pageCases()
{
    std::vector<PageCase> cases;
    struct Setting {
        const char* name;
        const char* pageSwitch;
        int pageLength;
    };
    for (Setting s : {Setting {"H0", "+H0", 0}, Setting {"H1", "+H1", 3}, Setting {"H2", "+H2", 3},
                      Setting {"H65535", "+H65535", 65535}, Setting {"W0", "+W0", 66},
                      Setting {"W65535", "+W65535", 66}}) {
        cases.push_back({std::string(s.name) + "_NoTitle", s.pageSwitch, s.pageLength, false});
        cases.push_back({std::string(s.name) + "_Title", s.pageSwitch, s.pageLength, true});
    }
    return cases;
}

class PageGeometry : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageGeometry, ListsEverySymbolOnceWithinThePageBounds)
{
    const PageCase& c = GetParam();
    Scratch scratch;
    std::string source = c.titled ? "\t.TITLE \"PAGES\"\r\n" : "";
    for (int i = 1; i <= 1000; ++i) source += numbered("S", i) + ":\t.DB 1\r\n";
    writeFile(scratch.work() / "T.ASM", source);
    Outcome outcome = run("asm685", {c.pageSwitch, "+D", "T"}, scratch);
    checkSound(outcome, scratch);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(endsWith(outcome.out, (c.titled ? "001001" : "001000") + " lines assembled\n     0 Errors detected\n"s))
        << outcome.out;
    EXPECT_EQ(filesIn(scratch.work()), (std::set<std::string> {"T.ASM", "T.LST", "T.OBJ", "T.sym"}));
    checkObjectFiles(scratch.work());

    std::string listing = readFile(scratch.work() / "T.LST");
    std::string symbols = readFile(scratch.work() / "T.sym");
    for (int i = 1; i <= 1000; ++i) {
        std::string name = numbered("S", i);
        EXPECT_EQ(countOf(listing, name + "   ="), 1u) << name << " in the symbol table";
        EXPECT_EQ(countOf(symbols, " " + name + "   \r\n"), 1u) << name << " in the symbol file";
    }
    std::vector<std::string> pages;
    for (size_t from = 0;;) {
        size_t feed = listing.find('\f', from);
        pages.push_back(listing.substr(from, feed == std::string::npos ? std::string::npos : feed - from));
        if (feed == std::string::npos) break;
        from = feed + 1;
    }
    if (c.pageLength == 0) {
        EXPECT_EQ(pages.size(), 1u) << "an unpaged listing has no form feed";
        if (c.titled) {
            EXPECT_EQ(countOf(listing, "Title: PAGES"), 1u);
        }
        return;
    }
    for (size_t p = 0; p < pages.size(); ++p) {
        EXPECT_LE(countOf(pages[p], "\r\n"), static_cast<size_t>(c.pageLength - 1)) << "page " << p + 1;
        if (c.titled) {
            EXPECT_EQ(pages[p].rfind("Title: PAGES File: T.ASM Created: ", 0), 0u) << "page " << p + 1;
        }
    }
    if (c.pageSwitch == "+W0") {
        // One symbol a page: 1,000 pages and the empty page after the last full one.
        // The source takes 16 pages either way: 65 lines a page, or the title
        // and 64 lines.
        EXPECT_EQ(pages.size(), 16u + 1001u);
    }
}

INSTANTIATE_TEST_SUITE_P(Robustness, PageGeometry, ::testing::ValuesIn(pageCases()),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Real directories in the way of the outputs, and a directory that cannot
// be written.

TEST(RealDirectories, ListingNameThatIsADirectoryIsDiagnostic42)
{
    for (const std::vector<std::string>& args : {std::vector<std::string> {"T"}, std::vector<std::string> {"+D", "T"}}) {
        bool symbolFile = args.size() == 2;
        SCOPED_TRACE(symbolFile ? "symbol file" : "listing");
        Scratch scratch;
        writeFile(scratch.work() / "T.ASM", "A:\t.DB 1\r\n");
        fs::create_directory(scratch.work() / (symbolFile ? "T.sym" : "T.LST"));
        Outcome outcome = run("asm685", args, scratch);
        checkSound(outcome, scratch);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_NE(outcome.out.find("cannot open listing file on line:000001 column:0\n"), std::string::npos)
            << outcome.out;
        EXPECT_EQ(readFile(scratch.work() / "T.OBJ"), "S104000001FA\r\nS9030000FC\r\n");
        std::set<std::string> files {"T.ASM", "T.LST", "T.OBJ"};
        if (symbolFile) files.insert("T.sym");
        EXPECT_EQ(filesIn(scratch.work()), files);
        if (symbolFile) {
            EXPECT_NE(readFile(scratch.work() / "T.LST").find("  ******  Error  ****** cannot open listing file\r\n"),
                      std::string::npos);
        }
    }
}

TEST(RealDirectories, ObjectNameThatIsADirectoryEndsTheRun)
{
    Scratch scratch;
    writeFile(scratch.work() / "T.ASM", "\t.DB 1\r\n");
    fs::create_directory(scratch.work() / "T.OBJ");
    Outcome outcome = run("asm685", {"T"}, scratch);
    checkSound(outcome, scratch);
    EXPECT_EQ(outcome.status, 5);
    EXPECT_EQ(outcome.err, "asm685: run-time error 5: create T.OBJ: Is a directory\n");
    EXPECT_TRUE(endsWith(outcome.out, "second pass\n")) << outcome.out;
    EXPECT_EQ(filesIn(scratch.work()), (std::set<std::string> {"T.ASM", "T.OBJ"}));
}

TEST(RealDirectories, SourceThatIsADirectoryIsRefusedWithItsReason)
{
    Scratch scratch;
    fs::create_directory(scratch.work() / "T.ASM");
    Outcome outcome = run("asm68", {"T"}, scratch);
    checkSound(outcome, scratch);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(endsWith(outcome.out, " cannot read file: T.ASM: Is a directory\n"
                                      "Usage [+-A +-Hdd +-L +-Md +-O +-Pdev: +-S +-Tdev: +-Wdd filename]\n"
                                      "source file name [.ASM assumed]: \n"))
        << outcome.out;
    EXPECT_EQ(outcome.err, "asm68: cannot read file: T.ASM: Is a directory\n");
    EXPECT_EQ(filesIn(scratch.work()), (std::set<std::string> {"T.ASM"}));
}

TEST(RealDirectories, UnwritableDirectoryEndsTheRunAtTheObjectFile)
{
    Scratch scratch;
    writeFile(scratch.work() / "T.ASM", "\t.DB 1\r\n");
    fs::permissions(scratch.work(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Root writes anywhere: as root the program runs as nobody instead.
    Outcome outcome = run("asm685", {"T"}, scratch, true);
    if (outcome.status == EXIT_CANNOT_DROP_PRIVILEGES) GTEST_SKIP() << "running as root and cannot become nobody";
    checkSound(outcome, scratch);
    EXPECT_EQ(outcome.status, 5);
    EXPECT_EQ(outcome.err, "asm685: run-time error 5: create T.OBJ: Permission denied\n");
    EXPECT_EQ(filesIn(scratch.work()), (std::set<std::string> {"T.ASM"}));
}

// ---------------------------------------------------------------------------
// Garbage typed at the prompt.

TEST(ConsoleInput, GarbageAtThePromptEndsWhenTheInputEnds)
{
    Scratch scratch;
    // 64 KiB of random bytes: a few hundred lines, each a source name that
    // opens nothing, until the input ends.
    fs::path input = scratch.capture() / "stdin";
    writeFile(input, randomBytes(1 << 16, 3, true));
    Outcome outcome = finish(start("asm685", {}, scratch.work(), scratch.tmp(), scratch.capture(), "run", false, input));
    checkSound(outcome, scratch);
    EXPECT_EQ(outcome.status, 2);
    // Why the last line typed gave no source.
    std::istringstream reports(outcome.err);
    std::string report;
    size_t lines = 0;
    while (std::getline(reports, report)) {
        ++lines;
        EXPECT_EQ(report.rfind("asm685: ", 0), 0u) << report;
    }
    EXPECT_GE(lines, 1u);
    EXPECT_TRUE(endsWith(outcome.err, "asm685: no source file name: the console input has ended\n") ||
                outcome.err.find("asm685: cannot find file: ") != std::string::npos ||
                outcome.err.find("asm685: cannot read file: ") != std::string::npos)
        << outcome.err;
    EXPECT_GT(countOf(outcome.out, "source file name [.ASM assumed]: "), 100u);
    EXPECT_TRUE(filesIn(scratch.work()).empty());
}

// ---------------------------------------------------------------------------
// Sixteen runs at once in one directory.

TEST(Concurrency, SixteenRunsAtOnceMatchTheSameRunsOneAfterAnother)
{
    constexpr int RUNS = 16;
    auto sourceName = [](int i) { return numbered("S", i) + ".ASM"; };
    auto source = [](int i) {
        // Both scratch streams spill: 1000 lines of eight forward references.
        std::string text = "\t.TITLE \"RUN " + std::to_string(i) + "\"\r\n\t.ORG " + std::to_string(i * 256) + "\r\n";
        text += repeat("\t.DB F,F+1,F+2,F+3,F+4,F+5,F+6,F+7\r\n", 1000);
        return text + "F:\t.DB " + std::to_string(i) + "\r\n\t.END F\r\n";
    };
    Scratch one;
    Scratch all;
    for (int i = 0; i < RUNS; ++i) {
        writeFile(one.work() / sourceName(i), source(i));
        writeFile(all.work() / sourceName(i), source(i));
    }
    std::vector<Outcome> sequential;
    for (int i = 0; i < RUNS; ++i)
        sequential.push_back(
            finish(start("asm685", {"+D", sourceName(i)}, one.work(), one.tmp(), one.capture(), std::to_string(i))));
    std::vector<Launch> launches;
    for (int i = 0; i < RUNS; ++i)
        launches.push_back(start("asm685", {"+D", sourceName(i)}, all.work(), all.tmp(), all.capture(), std::to_string(i)));
    std::vector<Outcome> concurrent;
    for (const Launch& launch : launches) concurrent.push_back(finish(launch));

    for (int i = 0; i < RUNS; ++i) {
        SCOPED_TRACE(sourceName(i));
        checkSound(sequential[static_cast<size_t>(i)], one);
        checkSound(concurrent[static_cast<size_t>(i)], all);
        EXPECT_EQ(concurrent[static_cast<size_t>(i)].status, 0);
        EXPECT_EQ(concurrent[static_cast<size_t>(i)].out, sequential[static_cast<size_t>(i)].out);
        EXPECT_EQ(concurrent[static_cast<size_t>(i)].err, "");
    }
    std::set<std::string> files = filesIn(one.work());
    EXPECT_EQ(files.size(), static_cast<size_t>(RUNS * 4)) << "source, listing, object and symbol file of each run";
    EXPECT_EQ(filesIn(all.work()), files);
    for (const std::string& name : files)
        EXPECT_EQ(maskStamps(readFile(all.work() / name)), maskStamps(readFile(one.work() / name))) << name;
    checkObjectFiles(all.work());
}

// ---------------------------------------------------------------------------
// Outputs that are complete or absent: closed descriptors, signals, fatal
// errors, two runs at once, FIFOs, symbolic links, the console.

const std::string ONE_BYTE = "A:\t.DB 1\r\n";
const std::string ONE_BYTE_OBJECT = "S104000001FA\r\nS9030000FC\r\n";
const std::string EARLIER = "from the run before\r\n";

// The pending outputs of a run in progress, or left behind.
std::vector<std::string> temporaryFilesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const std::string& name : filesIn(dir))
        if (name.rfind(".asm68-", 0) == 0) names.push_back(name);
    return names;
}

void writeEarlierOutputs(const fs::path& dir, const std::vector<std::string>& names)
{
    for (const std::string& name : names) writeFile(dir / name, EARLIER);
}

void expectEarlierOutputs(const fs::path& dir, const std::vector<std::string>& names)
{
    for (const std::string& name : names) EXPECT_EQ(readFile(dir / name), EARLIER) << name;
    EXPECT_EQ(temporaryFilesIn(dir), std::vector<std::string> {}) << "a temporary file was left";
}

TEST(StandardDescriptors, ClosedOnesDoNotReceiveTheFilesOfTheRun)
{
    Scratch scratch;
    writeFile(scratch.work() / "T.ASM", ONE_BYTE);
    Outcome outcome = finish(start("asm685", {"T"}, scratch.work(), scratch.tmp(), scratch.capture(), "run", false,
                                   "/dev/null", [] {
                                       ::close(0);
                                       ::close(1);
                                       ::close(2);
                                   }));
    checkSound(outcome, scratch);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(readFile(scratch.work() / "T.OBJ"), ONE_BYTE_OBJECT);
    EXPECT_EQ(readFile(scratch.work() / "T.LST").rfind("000001 0000 01               A:\t.DB 1\r\n", 0), 0u);
    EXPECT_EQ(filesIn(scratch.work()), (std::set<std::string> {"T.ASM", "T.LST", "T.OBJ"}));
}

TEST(OutputReplacement, SigtermInPass2LeavesTheEarlierOutputs)
{
    const std::vector<std::string> outputs {"BIG.LST", "BIG.OBJ", "BIG.sym"};
    // Pass 2 must still run when the signal comes: a longer source each
    // time the run was quicker than the test.
    for (int lines = 200000; lines <= 3200000; lines *= 4) {
        SCOPED_TRACE(lines);
        Scratch scratch;
        writeFile(scratch.work() / "BIG.ASM", repeat("L:\t.DB 1,2,3,4,5,6,7\r\n", 1) +
                                                  repeat("\t.DB 1,2,3,4,5,6,7\r\n", lines));
        writeEarlierOutputs(scratch.work(), outputs);
        Launch launch = start("asm685", {"+D", "BIG"}, scratch.work(), scratch.tmp(), scratch.capture(), "run");
        bool signalled = false;
        auto deadline = std::chrono::steady_clock::now() + WATCHDOG;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!temporaryFilesIn(scratch.work()).empty()) {
                signalled = ::kill(launch.pid, SIGTERM) == 0;
                break;
            }
            int status = 0;
            if (::waitpid(launch.pid, &status, WNOHANG) == launch.pid) {
                launch.pid = -1;
                break;
            }
        }
        if (launch.pid < 0) continue;  // it ended first
        Outcome outcome = finish(launch);
        if (outcome.signal == 0 && outcome.status == 0) continue;  // it ended before the signal arrived
        ASSERT_TRUE(signalled);
        EXPECT_EQ(outcome.signal, SIGTERM) << outcome.err;
        expectEarlierOutputs(scratch.work(), outputs);
        EXPECT_EQ(filesIn(scratch.work()), (std::set<std::string> {"BIG.ASM", "BIG.LST", "BIG.OBJ", "BIG.sym"}));
        EXPECT_TRUE(filesIn(scratch.tmp()).empty());
        return;
    }
    FAIL() << "every run ended before it could be stopped in pass 2";
}

TEST(OutputReplacement, AFatalErrorInPass2LeavesTheEarlierOutputs)
{
    {
        SCOPED_TRACE("a segment file that cannot be created");
        Scratch scratch;
        writeFile(scratch.work() / "T.ASM", "\t.SEGMENT TABLES, $0200\r\n\t.DB 1\r\nTABLES\r\n\t.DB 2\r\n");
        writeEarlierOutputs(scratch.work(), {"CODE.SEG"});
        fs::create_directory(scratch.work() / "TABLES.SEG");
        Outcome outcome = run("asm685", {"-O", "T"}, scratch);
        checkSound(outcome, scratch);
        EXPECT_EQ(outcome.status, 5);
        EXPECT_EQ(outcome.err, "asm685: run-time error 5: create TABLES.SEG: Is a directory\n");
        expectEarlierOutputs(scratch.work(), {"CODE.SEG"});
        EXPECT_EQ(filesIn(scratch.work()), (std::set<std::string> {"CODE.SEG", "T.ASM", "TABLES.SEG"}));
    }
    {
        // A file-size limit of 4 KiB: the listing comes up short, the run goes
        // on to its summary and ends with the run-time error of the full disk.
        SCOPED_TRACE("a listing beyond the file-size limit");
        Scratch scratch;
        writeFile(scratch.work() / "T.ASM", repeat("\t.DB 1\r\n", 400));
        writeEarlierOutputs(scratch.work(), {"T.LST", "T.OBJ"});
        Outcome outcome = finish(start("asm685", {"T"}, scratch.work(), scratch.tmp(), scratch.capture(), "run", false,
                                       "/dev/null", [] {
                                           struct rlimit limit {4096, 4096};
                                           ::setrlimit(RLIMIT_FSIZE, &limit);
                                       }));
        checkSound(outcome, scratch);
        EXPECT_EQ(outcome.status, 101);
        EXPECT_EQ(outcome.err, "asm685: run-time error 101: write T.LST: File too large\n");
        EXPECT_NE(outcome.out.find("disk full cannot finish listing\n"), std::string::npos);
        EXPECT_TRUE(endsWith(outcome.out, "000400 lines assembled\n     0 Errors detected\n")) << outcome.out;
        expectEarlierOutputs(scratch.work(), {"T.LST", "T.OBJ"});
        EXPECT_EQ(filesIn(scratch.work()), (std::set<std::string> {"T.ASM", "T.LST", "T.OBJ"}));
    }
}

TEST(OutputReplacement, TwoRunsWithOneBaseNameLeaveTheFilesOfOne)
{
    // a/P.ASM and b/P.ASM both write P.LST, P.OBJ and P.sym here. Whichever
    // run finishes last, the three files are all its own and complete.
    Scratch scratch;
    fs::create_directories(scratch.work() / "a");
    fs::create_directories(scratch.work() / "b");
    auto source = [](int value) {
        return "\t.TITLE \"RUN " + std::to_string(value) + "\"\r\n" +
               repeat("\t.DB " + std::to_string(value) + ",F,F,F,F,F,F,F\r\n", 3000) + "F:\t.DB 0\r\n";
    };
    writeFile(scratch.work() / "a" / "P.ASM", source(1));
    writeFile(scratch.work() / "b" / "P.ASM", source(2));
    // Each run alone, for what its files must hold.
    std::map<std::string, std::string> objects;
    for (const std::string folder : {"a", "b"}) {
        Outcome alone = run("asm685", {"+D", folder + "/P"}, scratch);
        ASSERT_EQ(alone.status, 0) << alone.err;
        objects[folder] = readFile(scratch.work() / "P.OBJ");
    }
    ASSERT_NE(objects["a"], objects["b"]);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        Launch first = start("asm685", {"+D", "a/P"}, scratch.work(), scratch.tmp(), scratch.capture(), "a");
        Launch second = start("asm685", {"+D", "b/P"}, scratch.work(), scratch.tmp(), scratch.capture(), "b");
        Outcome one = finish(first);
        Outcome two = finish(second);
        checkSound(one, scratch);
        checkSound(two, scratch);
        EXPECT_EQ(one.status, 0);
        EXPECT_EQ(two.status, 0);
        std::string object = readFile(scratch.work() / "P.OBJ");
        std::string listing = readFile(scratch.work() / "P.LST");
        bool fromA = object == objects["a"];
        EXPECT_TRUE(fromA || object == objects["b"]) << "a mixed or cut object file";
        EXPECT_NE(listing.find(fromA ? "Title: RUN 1 File: A/P.ASM" : "Title: RUN 2 File: B/P.ASM"), std::string::npos)
            << "the listing is not of the run that wrote the object file";
        EXPECT_NE(listing.find("\fTitle: RUN "), std::string::npos) << "a cut listing";
        EXPECT_NE(listing.find("F       =5DC0"), std::string::npos) << "a cut listing";
        EXPECT_EQ(temporaryFilesIn(scratch.work()), std::vector<std::string> {});
    }
}

TEST(OutputReplacement, ASymbolicLinkIsReplacedNotFollowed)
{
    Scratch scratch;
    writeFile(scratch.work() / "T.ASM", ONE_BYTE);
    fs::path elsewhere = scratch.capture() / "elsewhere";
    writeFile(elsewhere, EARLIER);
    fs::create_symlink(elsewhere, scratch.work() / "T.OBJ");
    Outcome outcome = run("asm685", {"T"}, scratch);
    checkSound(outcome, scratch);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(readFile(elsewhere), EARLIER);
    EXPECT_FALSE(fs::is_symlink(scratch.work() / "T.OBJ"));
    EXPECT_EQ(readFile(scratch.work() / "T.OBJ"), ONE_BYTE_OBJECT);
}

TEST(OutputReplacement, NewFilesTakeTheUmaskAndAReadOnlyFileStays)
{
    Scratch scratch;
    writeFile(scratch.work() / "T.ASM", ONE_BYTE);
    // An earlier object file with other permissions: the new one is a new file.
    writeFile(scratch.work() / "T.OBJ", EARLIER);
    fs::permissions(scratch.work() / "T.OBJ", fs::perms::owner_all | fs::perms::group_all);
    Outcome outcome = finish(start("asm685", {"T"}, scratch.work(), scratch.tmp(), scratch.capture(), "run", false,
                                   "/dev/null", [] { ::umask(027); }));
    checkSound(outcome, scratch);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    for (const std::string name : {"T.LST", "T.OBJ"}) {
        struct stat info {};
        ASSERT_EQ(::stat((scratch.work() / name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u) << name;
    }
    // A file that may not be written is not replaced (as nobody: root may write anything).
    fs::permissions(scratch.work(), fs::perms::all);
    fs::permissions(scratch.work() / "T.OBJ", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Outcome refused = run("asm685", {"T"}, scratch, true);
    if (refused.status == EXIT_CANNOT_DROP_PRIVILEGES) GTEST_SKIP() << "running as root and cannot become nobody";
    EXPECT_EQ(refused.status, 5);
    EXPECT_EQ(refused.err, "asm685: run-time error 5: create T.OBJ: Permission denied\n");
    EXPECT_EQ(readFile(scratch.work() / "T.OBJ"), ONE_BYTE_OBJECT);
    EXPECT_EQ(temporaryFilesIn(scratch.work()), std::vector<std::string> {});
}

// A FIFO where the source or an output should be: nothing waits for the
// other end to open.
TEST(Fifos, AsSourceOrOutputNothingBlocks)
{
    struct Case {
        std::string fifo;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    for (const Case& c : {
             Case {"T.ASM", {"+E", "T"}, 2, "asm685: cannot read file: T.ASM: not a regular file\n"},
             Case {"T.ASM", {"T"}, 2, "asm685: cannot read file: T.ASM: not a regular file\n"},
             Case {"T.OBJ", {"T"}, 5, "asm685: run-time error 5: create T.OBJ: not a regular file\n"},
             Case {"T.LST", {"T"}, 0, ""},
             Case {"T.sym", {"+D", "T"}, 0, ""},
         }) {
        SCOPED_TRACE(c.fifo + " " + c.args.front());
        Scratch scratch;
        if (c.fifo != "T.ASM") writeFile(scratch.work() / "T.ASM", ONE_BYTE);
        ASSERT_EQ(::mkfifo((scratch.work() / c.fifo).c_str(), 0644), 0);
        auto began = std::chrono::steady_clock::now();
        Outcome outcome = run("asm685", c.args, scratch);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
        checkSound(outcome, scratch);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.err);
        if (c.status == 0) {
            EXPECT_NE(outcome.out.find("cannot open listing file on line:000001 column:0\n"), std::string::npos);
            EXPECT_EQ(readFile(scratch.work() / "T.OBJ"), ONE_BYTE_OBJECT);
        }
        EXPECT_EQ(fs::status(scratch.work() / c.fifo).type(), fs::file_type::fifo);
        EXPECT_EQ(temporaryFilesIn(scratch.work()), std::vector<std::string> {});
    }
}

TEST(Console, StandardOutputThatCannotBeWrittenIsARunTimeError)
{
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Scratch scratch;
    writeFile(scratch.work() / "T.ASM", ONE_BYTE);
    Outcome outcome = finish(start("asm685", {"T"}, scratch.work(), scratch.tmp(), scratch.capture(), "run", false,
                                   "/dev/null", [] {
                                       int full = ::open("/dev/full", O_WRONLY);
                                       ::dup2(full, 1);
                                   }));
    checkSound(outcome, scratch);
    EXPECT_EQ(outcome.status, 101);
    EXPECT_EQ(outcome.err, "asm685: run-time error 101: write standard output: No space left on device\n");
    EXPECT_EQ(filesIn(scratch.work()), std::set<std::string> {"T.ASM"});
}

// On a terminal, with +E and a name that opens nothing, the program ends
// at once instead of waiting at the prompt.
TEST(Console, OnATerminalABuildRunWithABadNameEndsAtOnce)
{
    if (std::system("script -qec true /dev/null > /dev/null 2>&1 < /dev/null") != 0)
        GTEST_SKIP() << "script (util-linux) not found, or no terminal can be opened here";
    Scratch scratch;
    writeFile(scratch.work() / "MAIN.ASM", ONE_BYTE);
    std::string command = "cd '" + scratch.work().string() + "' && timeout 60 script -qec '" + programPath("asm685") +
                          " +E main-v2.asm' /dev/null > '" + (scratch.capture() / "pty").string() + "' 2>&1 < /dev/null";
    auto began = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << readFile(scratch.capture() / "pty");
    std::string shown = readFile(scratch.capture() / "pty");
    EXPECT_NE(shown.find("asm685: invalid switch option"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("source file name [.ASM assumed]"), std::string::npos) << shown;
    EXPECT_EQ(filesIn(scratch.work()), std::set<std::string> {"MAIN.ASM"});
}

TEST(SourceNames, ALongNameAndAHyphenatedPath)
{
    Scratch scratch;
    std::string base;
    for (int i = 0; i < 196; ++i) base.push_back(static_cast<char>('a' + i % 26));
    std::string upper = base;
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    fs::create_directories(scratch.work() / "my-src");
    writeFile(scratch.work() / "my-src" / (base + ".asm"), ONE_BYTE);
    Outcome outcome = run("asm685", {"+E", "my-src/" + base + ".asm"}, scratch);
    checkSound(outcome, scratch);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(readFile(scratch.work() / (upper + ".OBJ")), ONE_BYTE_OBJECT);
    EXPECT_EQ(filesIn(scratch.work()), (std::set<std::string> {"my-src", upper + ".LST", upper + ".OBJ"}));
}

TEST(RuntimeErrors, FileNotFoundHasAStatusOfItsOwn)
{
    Scratch scratch;
    // Records enough to need the scratch file, whose folder does not exist.
    writeFile(scratch.work() / "T.ASM", repeat("\t.DB 1,2,3,4,5,6,7\r\n", 1000));
    Outcome outcome = finish(start("asm685", {"T"}, scratch.work(), scratch.tmp() / "missing", scratch.capture(), "run"));
    checkSound(outcome, scratch);
    EXPECT_EQ(outcome.status, 102);
    EXPECT_EQ(outcome.err, "asm685: run-time error 2: create record stream: No such file or directory\n");
    EXPECT_EQ(filesIn(scratch.work()), std::set<std::string> {"T.ASM"});
}

}  // namespace
