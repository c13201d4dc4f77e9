// SPDX-License-Identifier: MIT
// The stack of source inputs: a nested input is read through the same
// reader and the one below goes on where it stood; the options and the make
// rule of the source stack.
#include <gtest/gtest.h>

#include "core/extension_options.h"
#include "output/depend_file.h"
#include "scan/source_stack.h"
#include "support/memory_run.h"

namespace xasm {
namespace {

std::string patterned(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 19);
    return text;
}

struct Stack {
    MemoryPlatform platform;
    SourceReader reader;
    SourceFrames frames;
    SourceStack stack {reader, platform, frames};

    explicit Stack(const std::string& source)
    {
        platform.setFile("S.ASM", source);
        frames.reset("S.ASM");
        reader.file = platform.openRead("S.ASM").file;
        reader.startReading();
    }
    std::string take(size_t count)
    {
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            text.push_back(static_cast<char>(reader.curChar));
            reader.readChar();
        }
        return text;
    }
    uint32_t add(FrameKind kind, std::string pathOrText, uint32_t fills = 1)
    {
        SourceFrame frame;
        frame.kind = kind;
        frame.parent = frames.current;
        if (frame.isFile())
            frame.path = std::move(pathOrText);
        else
            frame.text = std::move(pathOrText);
        frame.fills = fills;
        return frames.add(std::move(frame));
    }
};

TEST(SourceStack, AFileInTheMiddleOfABlockIsReadWholeAndTheOneBelowGoesOnWhereItStood)
{
    std::string outer = patterned(10000);
    std::string inner = patterned(8192 * 2 + 5);
    Stack s(outer);
    s.platform.setFile("I.INC", inner);
    EXPECT_EQ(s.take(8190), outer.substr(0, 8190));
    s.stack.enter(s.add(FrameKind::Included, "I.INC"));
    EXPECT_NE(s.reader.nested, nullptr);
    EXPECT_EQ(s.take(inner.size()), inner);
    EXPECT_TRUE(s.reader.atEndOfNestedInput());
    s.stack.leave();
    EXPECT_EQ(s.frames.current, 0u);
    EXPECT_EQ(s.take(outer.size() - 8190), outer.substr(8190));
    EXPECT_EQ(s.take(1), "\x1a");
}

TEST(SourceStack, ARepetitionDeliversItsTextAgainFromItsFirstLine)
{
    Stack s("AB");
    s.take(1);
    s.stack.enter(s.add(FrameKind::Repetition, "x\ny\n", 3));
    std::string seen;
    std::vector<uint32_t> lines;
    while (!s.reader.atEndOfNestedInput()) {
        if (s.reader.curChar != '\n') lines.push_back(s.reader.editorLine());
        seen.push_back(static_cast<char>(s.reader.curChar));
        s.reader.readChar();
    }
    EXPECT_EQ(seen, "x\ny\nx\ny\nx\ny\n");
    EXPECT_EQ(lines, (std::vector<uint32_t> {1, 2, 1, 2, 1, 2}));
    s.stack.leave();
    EXPECT_EQ(s.take(2), "B\x1a");
}

TEST(SourceStack, AFileFramePassTwoOpensItsFileAgainAndAMissingOneIsARunTimeError)
{
    Stack s("A");
    s.platform.setFile("I.INC", "i");
    s.stack.enter(s.add(FrameKind::Included, "I.INC"));
    EXPECT_EQ(s.take(2), "i\x1a");
    s.stack.reset();
    EXPECT_EQ(s.stack.depth(), 0u);
    EXPECT_THROW(s.stack.enter(s.add(FrameKind::Included, "GONE.INC")), IoError);
}

TEST(SourceFrames, ALineOfAnExpansionStandsAtTheLineOfItsBody)
{
    SourceFrames frames;
    frames.reset("MAIN.ASM");
    SourceFrame macro;
    macro.kind = FrameKind::Macro;
    macro.parent = 0;
    macro.bodyPath = "DEFS.INC";
    macro.bodyLine = 10;
    uint32_t m = frames.add(macro);
    EXPECT_EQ(*frames.fileLine(m, 3).path, "DEFS.INC");
    EXPECT_EQ(frames.fileLine(m, 3).line, 12u);
    EXPECT_EQ(frames.fileLine(0, 3).line, 3u);
    EXPECT_EQ(frames.fileFrame(m), 0u);
    EXPECT_TRUE(frames.inExpansion(m));
}

TEST(SourceStackOptions, IncludeFoldersDefinitionsAndTheMakeRuleFile)
{
    ExtensionOptions options;
    ArgumentSplit result = splitArguments({"-I", "one", "-Itwo", "--include-dir=three", "--define=A",
                                           "--define=B=$1F", "--define=C=-2", "--define=D=0x10", "--depend=p.d",
                                           "PROG"},
                                          options);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(result.parameters, (std::vector<std::string> {"PROG"}));
    EXPECT_EQ(options.includeFolders, (std::vector<std::string> {"one", "two", "three"}));
    ASSERT_EQ(options.definitions.size(), 4u);
    EXPECT_EQ(options.definitions[0].value, 1);
    EXPECT_EQ(options.definitions[1].value, 0x1F);
    EXPECT_EQ(options.definitions[2].value, 0xFFFE);
    EXPECT_EQ(options.definitions[3].value, 0x10);
    EXPECT_EQ(options.dependFile, "p.d");
    ArgumentSplit refused = splitArguments({"--define=A=", "--define=A=$", "--define=A=-32769", "-I"}, options);
    EXPECT_EQ(refused.errors.size(), 4u);
}

TEST(DependRule, NamesAreEscapedForMake)
{
    EXPECT_EQ(dependRule({"A.OBJ"}, "a.asm", {"inc/b c.inc", "x$y", "h#i"}),
              "A.OBJ: a.asm inc/b\\ c.inc x$$y h\\#i\n");
    EXPECT_EQ(dependRule({"CODE.SEG", "DATA.SEG"}, "s.asm", {}), "CODE.SEG DATA.SEG: s.asm\n");
}

TEST(SourceStackRun, IncludedFilesAndMacrosGiveTheBytesOfTheSameSourceWrittenOut)
{
    testing::MemoryRun stacked;
    stacked.platform.setFile("inc/M.INC", " .MACRO TWICE V\r\n .DB \\V, \\V\r\n .ENDM\r\n");
    testing::assembleInMemory(stacked, testing::asm685(),
                              " .INCLUDE \"inc/M.INC\"\r\n TWICE 3\r\n .REPT 2\r\n NOP\r\n .ENDR\r\n");
    testing::MemoryRun plain;
    testing::assembleInMemory(plain, testing::asm685(), " .DB 3, 3\r\n NOP\r\n NOP\r\n");
    EXPECT_EQ(stacked.file("T.OBJ"), plain.file("T.OBJ"));
    EXPECT_EQ(testing::objectBytes(stacked.file("T.OBJ")), (std::vector<uint8_t> {3, 3, 0x9D, 0x9D}));
}

}  // namespace
}  // namespace xasm
