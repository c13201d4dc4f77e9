// SPDX-License-Identifier: MIT
// The source reader: 8192-byte blocks, the end-of-data mark 26 once the file
// is used up, and the column counter of pass 1.
#include <gtest/gtest.h>

#include "scan/reader.h"
#include "support/memory_run.h"

namespace xasm {
namespace {

// The letters run from A to W and start over every 23 bytes. As 23 does not divide 8192, the
// second block starts with E rather than A, so a block repeated or left out shows up in a
// comparison. The end mark 26 never occurs in the text.
std::string patterned(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('A' + i % 23);
    return text;
}

// The platform is declared before the reader, so it is destroyed after the reader and the file it
// holds.
struct Reader {
    MemoryPlatform platform;
    SourceReader reader;

    explicit Reader(const std::string& content)
    {
        platform.setFile("S.ASM", content);
        reader.file = platform.openRead("S.ASM").file;
        // Loads the first character into curChar, which take() uses before its first readChar().
        reader.startReading();
    }

    // The next `count` characters, starting with the current one.
    std::string take(size_t count)
    {
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            // The current character is taken before the reader moves on, so after take(n) curChar
            // already holds the character that follows the n taken.
            text.push_back(static_cast<char>(reader.curChar));
            reader.readChar();
        }
        return text;
    }
};

TEST(SourceReader, AnEmptyFileDeliversTheEndMarkForEver)
{
    Reader r("");
    EXPECT_EQ(r.take(3), "\x1a\x1a\x1a");
}

TEST(SourceReader, DeliversFilesAroundTheBlockSizeCompleteThenTheEndMark)
{
    // A last block that is exactly full gives no short count, so the end must then be found by a
    // further read: 8192 and 3 * 8192 cover this, 8191 and 8193 the sizes beside it.
    for (size_t size : {size_t {1}, size_t {8191}, size_t {8192}, size_t {8193}, size_t {3 * 8192}}) {
        std::string content = patterned(size);
        Reader r(content);
        EXPECT_EQ(r.take(size), content) << size;
        EXPECT_EQ(r.take(2), "\x1a\x1a") << size;
    }
}

TEST(SourceReader, DeliversEveryByteValueUnchangedAndAnEmbeddedEndMarkLikeAnyOther)
{
    // The length is given because the text holds a 0 byte, and the literal is split because B
    // would otherwise be read as a further hex digit.
    const std::string content("A\x1a" "B\0\xff\xc8", 6);
    Reader r(content);
    EXPECT_EQ(r.take(6), content);
    EXPECT_EQ(r.take(1), "\x1a");
}

TEST(SourceReader, CountsColumnsOnlyWhenAskedAndWrapsAt256)
{
    Reader r(patterned(600));
    r.reader.setColumn(0);
    r.take(10);
    EXPECT_EQ(r.reader.column(), 0);
    r.reader.countColumns(true);
    r.take(300);
    EXPECT_EQ(r.reader.column(), 300 - 256);
}

TEST(SourceReader, CountsColumnsAcrossBlocksAndPassedOverRunsAndPastTheEnd)
{
    Reader r(patterned(2 * 8192 + 10));
    r.reader.countColumns(true);
    r.take(8100);
    r.reader.setColumn(0);
    r.take(200);  // into the second block
    EXPECT_EQ(r.reader.column(), 200);
    r.reader.passOver(5);
    EXPECT_EQ(r.reader.column(), 205);
    // 8100 + 200 + 5 = 8305 characters are behind, so 8089 more lead to the end mark at offset
    // 16394.
    r.take(2 * 8192 + 10 - 8305);  // to the end mark, which goes on counting
    EXPECT_EQ(r.reader.curChar, END_OF_DATA);
    // 16394 - 8100 = 8294, which is 102 modulo 256; the three end marks taken next make it 105,
    // where it stays once counting is off.
    EXPECT_EQ(r.reader.column(), static_cast<uint8_t>(2 * 8192 + 10 - 8100));
    r.take(3);
    EXPECT_EQ(r.reader.column(), static_cast<uint8_t>(2 * 8192 + 13 - 8100));
    r.reader.countColumns(false);
    r.take(4);
    EXPECT_EQ(r.reader.column(), static_cast<uint8_t>(2 * 8192 + 13 - 8100));
}

TEST(SourceReader, StartsAgainFromTheFirstByteAfterARewind)
{
    std::string content = patterned(9000);
    Reader r(content);
    r.take(9000);
    r.reader.file->rewind();
    r.reader.setColumn(7);
    // Must follow the rewind, as it fetches the first character from the file's position. The
    // column set before it is left alone.
    r.reader.startReading();
    EXPECT_EQ(r.reader.column(), 7);
    EXPECT_EQ(r.take(9000), content);
    EXPECT_EQ(r.take(1), "\x1a");
}

// Columns as pass 1 reports them: a label named like a keyword is refused
// at the label's own column.
TEST(SourceReader, TheFirstCharacterOfEveryLineIsColumnOne)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), "LDA:\r\nLDA:\r\n");
    // One search for both messages also proves that they stand next to each other and that the
    // second line's column starts again at 1.
    EXPECT_NE(run.console().find(" ***** attempt to redefine symbol in line      1,column=  1\n"
                                 " ***** attempt to redefine symbol in line      2,column=  1\n"),
              std::string::npos)
        << run.console();
}

TEST(SourceReader, ColumnsBeyond255AreReportedModulo256)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), std::string(300, ' ') + "LDA:\r\n");
    // The label stands at column 301, and 301 - 256 = 45.
    EXPECT_NE(run.console().find(" ***** attempt to redefine symbol in line      1,column= 45\n"), std::string::npos)
        << run.console();
}

TEST(SourceReader, NothingAfterAnEndMarkInTheFileIsAssembled)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), "L1:\r\n\x1aL2:\r\n\tFOO\r\n");
    EXPECT_NE(run.console().find("000001 lines assembled\n     0 Errors detected\n"), std::string::npos);
    EXPECT_EQ(run.file("T.LST"), "000001 0000" + std::string(18, ' ') + "L1:\r\n\r\n\fL1      =0000  \r\n");
}

TEST(SourceReader, ASourceOfExactlyOneBlockIsAssembledToItsLastByte)
{
    // 4094 empty lines and a last line without line end: 8192 bytes.
    std::string source;
    for (int i = 0; i < 4094; ++i) source += "\r\n";
    source += "LAB:";
    ASSERT_EQ(source.size(), 8192u);
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), source);
    EXPECT_NE(run.console().find("004095 lines assembled\n     0 Errors detected\n"), std::string::npos);
    // Line 4095 is the last of page 63; it keeps its missing line end.
    const std::string tail = "004095 0000" + std::string(18, ' ') + "LAB:\f\r\n\fLAB     =0000  \r\n";
    const std::string listing = run.file("T.LST");
    // Without this check a shorter listing would make the unsigned subtraction below wrap around
    // and substr throw.
    ASSERT_GE(listing.size(), tail.size());
    EXPECT_EQ(listing.substr(listing.size() - tail.size()), tail);
}

}  // namespace
}  // namespace xasm
