// SPDX-License-Identifier: MIT
// The listing file writer: pages, form feeds, the header line, the 8192-byte
// buffer, a full disk and listing files that cannot be created.
#include <gtest/gtest.h>

#include "support/memory_run.h"

namespace xasm {
namespace {

const std::string CRLF = "\r\n";
const std::string FF = "\f";
const std::string BLANKS_BEFORE_SOURCE(18, ' ');
const std::string SUMMARY_OK = "     0 Errors detected\n";

std::string number(int line)
{
    std::string digits = std::to_string(line);
    return std::string(6 - digits.size(), '0') + digits;
}

// The listing line of an empty source line at address 0.
std::string emptyLine(int line) { return number(line) + " 0000" + BLANKS_BEFORE_SOURCE + CRLF; }
std::string sourceLine(int line, const std::string& text) { return number(line) + " 0000" + BLANKS_BEFORE_SOURCE + text; }

std::string header(const std::string& title)
{
    return "Title: " + title + " File: T.ASM Created:  7/04/1986  9:05:00 Assembled: 12/31/1987 23:59:58" + CRLF;
}

// A source of `count` empty lines.
std::string emptyLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += CRLF;
    return text;
}

// The listing lines of the empty source lines from..to.
std::string listedEmptyLines(int from, int to)
{
    std::string text;
    for (int i = from; i <= to; ++i) text += emptyLine(i);
    return text;
}

TEST(ListingWriter, APageOf66HoldsSixtyFiveLinesAndAFormFeedBeginsTheNext)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), emptyLines(70));
    // No title: no header line on any page.
    EXPECT_EQ(run.file("T.LST"), listedEmptyLines(1, 65) + FF + listedEmptyLines(66, 70) + CRLF + FF);
}

TEST(ListingWriter, ATitleGivesEveryPageAHeaderLineThatCountsOnThePage)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), "\t.TITLE \"HI\"\r\n" + emptyLines(70));
    const std::string h = header("HI");
    EXPECT_EQ(run.file("T.LST"), h + sourceLine(1, "\t.TITLE \"HI\"\r\n") + listedEmptyLines(2, 64) + FF + h +
                                     listedEmptyLines(65, 71) + CRLF + FF + h);
}

TEST(ListingWriter, AFormFeedInTheSourceRestartsThePageWithoutAHeader)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(),
                              "\t.TITLE \"HI\"\r\n" + emptyLines(8) + "\r\n\f" + emptyLines(70));
    const std::string h = header("HI");
    // Line 10 ends with its form feed: the count starts again at 1 and
    // line 10 itself is counted, so the new page holds 64 lines.
    EXPECT_EQ(run.file("T.LST"), h + sourceLine(1, "\t.TITLE \"HI\"\r\n") + listedEmptyLines(2, 9) +
                                     sourceLine(10, "\r\n\f") + listedEmptyLines(11, 74) + FF + h +
                                     listedEmptyLines(75, 80) + CRLF + FF + h);
}

std::string pagedEmptyListing(int lines)
{
    std::string text;
    for (int i = 1; i <= lines; ++i) {
        text += emptyLine(i);
        if (i % 65 == 0) text += FF;
    }
    return text + CRLF + FF;
}

TEST(ListingWriter, AListingLargerThanItsBufferIsWrittenComplete)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), emptyLines(400));
    std::string expected = pagedEmptyListing(400);
    ASSERT_GT(expected.size(), 8192u);
    EXPECT_EQ(run.file("T.LST"), expected);
}

// The run goes on to its summary, then ends with the run-time error of the
// full disk, and puts none of its outputs in place.
TEST(ListingWriter, EachShortWriteOfTheListingIsReportedAndTheRunGoesOn)
{
    testing::MemoryRun run;
    run.platform.limitWrites("T.LST", 100);
    testing::assembleInMemory(run, testing::asm685(), emptyLines(400));
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.errors(), "asm685: run-time error 101: write T.LST: No space left on device\n");
    const std::string console = run.console();
    EXPECT_EQ(console.substr(console.find("second pass")),
              "second pass\n"
              "disk full cannot finish listing\n"  // the first full buffer
              "disk full cannot finish listing\n"  // the rest, at the close
              "000400 lines assembled\n" +
                  SUMMARY_OK);
    EXPECT_EQ(run.platform.fileNames(), std::vector<std::string> {"T.ASM"});
    EXPECT_EQ(run.discarded("T.LST"), pagedEmptyListing(400).substr(0, 100));
    EXPECT_EQ(run.discarded("T.OBJ"), "S9030000FC\r\n");
}

TEST(ListingWriter, AShortWriteAtTheCloseIsReportedOnce)
{
    testing::MemoryRun run;
    run.platform.limitWrites("T.LST", 10);
    testing::assembleInMemory(run, testing::asm685(), emptyLines(3));
    const std::string console = run.console();
    EXPECT_EQ(console.substr(console.find("second pass")),
              "second pass\ndisk full cannot finish listing\n000003 lines assembled\n" + SUMMARY_OK);
}

TEST(ListingWriter, AListingThatCannotBeCreatedIsDiagnostic42AndTheObjectIsStillWritten)
{
    testing::MemoryRun run;
    run.platform.forbidCreate("T.LST");
    testing::assembleInMemory(run, testing::asm685(), "\r\n");
    EXPECT_EQ(run.status, 0);
    const std::string console = run.console();
    EXPECT_EQ(console.substr(console.find("second pass")),
              "second pass\n"
              "cannot open listing file on line:000001 column:0\n"
              "000001 lines assembled\n"
              "     1 Errors detected\n");
    EXPECT_EQ(run.platform.fileNames(), (std::vector<std::string> {"T.ASM", "T.OBJ"}));
    EXPECT_EQ(run.file("T.OBJ"), "S9030000FC\r\n");
}

TEST(ListingWriter, ASymbolFileThatCannotBeCreatedIsDiagnostic42InTheListing)
{
    testing::MemoryRun run;
    run.platform.forbidCreate("T.sym");
    testing::assembleInMemory(run, testing::asm685(), "\r\n", {"+D", "T"});
    EXPECT_EQ(run.file("T.LST"), emptyLine(1) + "  ******  Error  ****** cannot open listing file\r\n" + CRLF + FF);
    EXPECT_EQ(run.platform.fileNames(), (std::vector<std::string> {"T.ASM", "T.LST", "T.OBJ"}));
}

TEST(ListingWriter, NoListingMeansNoSymbolFileEither)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), "L1:\r\n", {"-L", "+D", "T"});
    EXPECT_EQ(run.platform.fileNames(), (std::vector<std::string> {"T.ASM", "T.OBJ"}));
    EXPECT_NE(run.console().find("000001 lines assembled\n" + SUMMARY_OK), std::string::npos);
}

TEST(ListingWriter, PageLengthZeroListsWithoutPageBreaks)
{
    std::string source = "\t.TITLE \"U\"\r\n" + emptyLines(68);
    const char* labels[] = {"LA", "LB", "LC", "LD", "LE", "LF", "LG", "LH", "LI", "LJ"};
    for (const char* label : labels) source += std::string(label) + ":\r\n";
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), source, {"+H0", "T"});

    std::string expected = header("U") + sourceLine(1, "\t.TITLE \"U\"\r\n") + listedEmptyLines(2, 69);
    for (int i = 0; i < 10; ++i) expected += sourceLine(70 + i, std::string(labels[i]) + ":\r\n");
    expected += CRLF;
    // The symbols on one page: 10 entries in 8 columns need 2 rows.
    auto entry = [](const char* name) { return std::string(name) + "      =0000  "; };
    expected += entry("LA") + entry("LC") + entry("LE") + entry("LG") + entry("LI") + CRLF;
    expected += entry("LB") + entry("LD") + entry("LF") + entry("LH") + entry("LJ") + CRLF;
    EXPECT_EQ(run.file("T.LST"), expected);
}

TEST(ListingWriter, PageLengthsOneAndTwoActAsThree)
{
    for (const char* length : {"+H1", "+H2", "+H3"}) {
        testing::MemoryRun run;
        testing::assembleInMemory(run, testing::asm685(), "\t.TITLE \"X\"\r\n\r\n", {length, "T"});
        const std::string h = header("X");
        // Two line ends per page: the header and one line.
        EXPECT_EQ(run.file("T.LST"), h + sourceLine(1, "\t.TITLE \"X\"\r\n") + FF + h + emptyLine(2) + FF + h + CRLF +
                                         FF + h + FF + h)
            << length;
        EXPECT_NE(run.console().find("000002 lines assembled\n" + SUMMARY_OK), std::string::npos) << length;
    }
}

// Source lines are copied into the listing whole where the source's block
// holds them and one character at a time where they run over its end; both
// ways give the same listing, wherever the blocks of the source and of the
// listing end.
TEST(ListingWriter, SourceLinesAreListedAlikeWhereverTheBlocksEnd)
{
    const std::vector<std::string> kinds = {";\tA B\r\n", "; C\n", "; D\r", "; E\r\n\f", ";F\r\n", "\r\n"};
    size_t kindsSize = 0;
    for (const std::string& kind : kinds) kindsSize += kind.size();
    // The source's first block ends at each character of the kinds in turn.
    for (size_t shift = 0; shift < kindsSize; ++shift) {
        std::vector<std::string> lines = {";" + std::string(shift, 'x') + "\r\n"};
        for (int i = 0; i < 700; ++i) lines.insert(lines.end(), kinds.begin(), kinds.end());
        std::string source;
        std::string expected;
        for (size_t i = 0; i < lines.size(); ++i) {
            source += lines[i];
            expected += sourceLine(static_cast<int>(i + 1), lines[i]);
        }
        ASSERT_GT(source.size(), 2 * 8192u);
        testing::MemoryRun run;
        testing::assembleInMemory(run, testing::asm685(), source, {"+H0", "T"});
        EXPECT_EQ(run.file("T.LST"), expected + CRLF) << "shift " << shift;
    }
}

// Comment lines of every length from 1 to 40 characters, with `even` or
// `odd` at each place in turn, are listed as they are.
void expectCommentLinesListedAsTheyAre(char even, char odd)
{
    std::string source;
    std::string expected;
    int line = 0;
    for (size_t length = 1; length <= 40; ++length) {
        for (size_t mark = 0; mark < length; ++mark) {
            std::string text = ";" + std::string(length - 1, 'a' + static_cast<char>(length % 26));
            if (mark > 0) text[mark] = mark % 2 == 0 ? even : odd;
            text += length % 3 == 0 ? "\n" : "\r\n";
            source += text;
            expected += sourceLine(++line, text);
        }
    }
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), source, {"+H0", "T"});
    EXPECT_EQ(run.file("T.LST"), expected + CRLF);
}

// A source line is copied in pieces of several sizes by its length, and its
// end is looked for many bytes at a time: a tab (a control character that
// the text keeps) or a tilde at each place.
TEST(ListingWriter, SourceLinesOfEveryLengthAreListedAsTheyAre) { expectCommentLinesListedAsTheyAre('\t', '~'); }

// Bytes from 128 up stop the sixteen-byte look for the line's end, which
// finds them to be text and goes on.
TEST(ListingWriter, SourceLinesWithBytesFrom128UpAreListedAsTheyAre)
{
    expectCommentLinesListedAsTheyAre('\x80', '\xFF');
}

// The look for a line's end also tells what follows it: a character from
// 32 to 127 starts the next line at once; anything else is looked at. Lines
// of every length from 1 to 40 with each line end (LF, CR LF, CR, and LF LF,
// which ends one line), each followed by a line that begins with a
// semicolon, a tab or a blank.
TEST(ListingWriter, EveryLineEndIsListedAsItIsWhateverTheNextLineBeginsWith)
{
    const std::vector<std::string> ends = {"\n", "\r\n", "\r", "\n\n"};
    const std::vector<std::string> nextLines = {";z\r\n", "\t; tab\n", " ; blank\r\n"};
    std::string source;
    std::string expected;
    int line = 0;
    for (size_t length = 1; length <= 40; ++length) {
        for (const std::string& end : ends) {
            for (const std::string& next : nextLines) {
                std::string text = ";" + std::string(length - 1, 'a' + static_cast<char>(length % 26)) + end;
                source += text + next;
                expected += sourceLine(++line, text);
                expected += sourceLine(++line, next);
            }
        }
    }
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), source, {"+H0", "T"});
    EXPECT_EQ(run.file("T.LST"), expected + CRLF);
}

}  // namespace
}  // namespace xasm
