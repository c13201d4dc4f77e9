// SPDX-License-Identifier: MIT
// The output components of the image and symbol options, on their own.
#include <gtest/gtest.h>

#include "core/output_options.h"
#include "output/rom_image.h"
#include "output/listing_lines.h"
#include "output/symbol_reports.h"
#include "symbols/xref_recorder.h"
#include "support/memory_run.h"

namespace xasm {
namespace {

TEST(ImageBuilder, FillsGapsBetweenTheLowestAndHighestAddress)
{
    ImageBuilder image;
    image.put(0x0105, 1);
    image.put(0x0106, 2);
    image.put(0x0100, 0xA6);
    ASSERT_TRUE(image.written());
    EXPECT_EQ(image.written()->first, 0x0100);
    EXPECT_EQ(image.written()->last, 0x0106);
    EXPECT_EQ(image.render(*image.written(), 0xFF), std::string("\xA6\xFF\xFF\xFF\xFF\x01\x02", 7));
}

TEST(ImageBuilder, LaterBytesWinAndBytesOutsideTheRangeAreLeftOut)
{
    ImageBuilder image;
    for (uint8_t b : {1, 2, 3}) image.put(static_cast<uint16_t>(0x0200 + b - 1), b);
    image.put(0x0201, 9);
    EXPECT_EQ(image.render({0x0201, 0x0203}, 0), std::string("\x09\x03\x00", 3));
}

TEST(ImageBuilder, NothingWrittenHasNoRangeAndTheWholeAddressSpaceRenders)
{
    ImageBuilder image;
    EXPECT_FALSE(image.written());
    image.put(0xFFFF, 7);
    image.put(0x0000, 8);
    EXPECT_EQ(image.written()->first, 0);
    EXPECT_EQ(image.written()->last, 0xFFFF);
    std::string whole = image.render({0, 0xFFFF}, 0xFF);
    ASSERT_EQ(whole.size(), 0x10000u);
    EXPECT_EQ(whole.front(), '\x08');
    EXPECT_EQ(whole.back(), '\x07');
}

TEST(AddressOwners, NamesTheFirstLineThatWroteAnAddress)
{
    AddressOwners owners;
    EXPECT_EQ(owners.claim(0x0201, 2), 0u);
    EXPECT_EQ(owners.claim(0x0201, 4), 2u);
    EXPECT_EQ(owners.claim(0x0201, 7), 2u);
    EXPECT_EQ(owners.claim(0x0202, 7), 0u);
}

TEST(OutputOptionValues, HexBytes)
{
    EXPECT_EQ(parseHexByte("FF"), 0xFF);
    EXPECT_EQ(parseHexByte("0"), 0);
    EXPECT_EQ(parseHexByte("$e5"), 0xE5);
    EXPECT_EQ(parseHexByte("0x7f"), 0x7F);
    for (const char* bad : {"", "1FF", "G", "$", "0x", "-1", " 1"}) EXPECT_FALSE(parseHexByte(bad)) << bad;
}

TEST(OutputOptionValues, AddressRanges)
{
    std::optional<AddressRange> rom = parseAddressRange("F800-FFFF");
    ASSERT_TRUE(rom);
    EXPECT_EQ(rom->first, 0xF800);
    EXPECT_EQ(rom->last, 0xFFFF);
    EXPECT_EQ(rom->size(), 0x800u);
    EXPECT_TRUE(parseAddressRange("$0-$0"));
    for (const char* bad : {"", "0800", "0200-0100", "0-10000", "X-1", "1-", "-1", "1-2-3"})
        EXPECT_FALSE(parseAddressRange(bad)) << bad;
}

TEST(OutputOptionValues, RecordLengthsAndHeaderTexts)
{
    EXPECT_EQ(parseRecordLength("1"), 1);
    EXPECT_EQ(parseRecordLength("32"), 32);
    for (const char* bad : {"", "0", "33", "100", "x", "-4", "08a"}) EXPECT_FALSE(parseRecordLength(bad)) << bad;
    EXPECT_EQ(headerTextProblem("PROG.ASM"), "");
    EXPECT_EQ(headerTextProblem(""), "");
    EXPECT_EQ(headerTextProblem(std::string(252, 'A')), "");
    EXPECT_NE(headerTextProblem(std::string(253, 'A')), "");
    EXPECT_NE(headerTextProblem("tab\there"), "");
}

MapEntry entry(const char* name, uint16_t value, SymbolKind kind, std::optional<uint16_t> load = {},
               const char* segment = "")
{
    return {makeName(name), value, load, kind, makeName(segment)};
}

TEST(SymbolReports, MapListsByNameThenByValue)
{
    std::string map = formatMap("P.ASM", {entry("START", 0x100, SymbolKind::Label, 0x100, ".CODE"),
                                          entry("COUNT", 3, SymbolKind::Constant),
                                          entry("FIRST", 0, SymbolKind::Label, 0x200, "TABLES"),
                                          entry("TABLES", 0x200, SymbolKind::Segment)});
    EXPECT_EQ(map,
              "Map of P.ASM\r\n\r\nSymbols by name\r\n"
              "NAME      VALUE LOAD  KIND      SEGMENT\r\n"
              "COUNT     0003        constant\r\n"
              "FIRST     0000  0200  label     TABLES\r\n"
              "START     0100  0100  label     .CODE\r\n"
              "TABLES    0200        segment\r\n"
              "\r\nSymbols by value\r\n"
              "NAME      VALUE LOAD  KIND      SEGMENT\r\n"
              "FIRST     0000  0200  label     TABLES\r\n"
              "COUNT     0003        constant\r\n"
              "START     0100  0100  label     .CODE\r\n"
              "TABLES    0200        segment\r\n");
}

TEST(SymbolReports, NoiceDefinesEverySymbolWithAValue)
{
    EXPECT_EQ(formatNoice({entry("START", 0x100, SymbolKind::Label, 0x300, "ROM"), entry("NEVER", 0, SymbolKind::Undefined),
                           entry("RAM", 0x80, SymbolKind::Segment), entry("STEP", 2, SymbolKind::Set)}),
              "DEF START 0x0100\r\nDEF STEP 0x0002\r\n");
}

TEST(SymbolReports, CrossReferenceLinesWrapAtThePageWidth)
{
    XrefEntry buf {makeName("BUF"), 0, 3, {5, 6, 8}};
    EXPECT_EQ(xrefReferencesPerLine(132), 15);
    EXPECT_EQ(xrefReferencesPerLine(40), 2);
    EXPECT_EQ(xrefReferencesPerLine(10), 1);
    EXPECT_EQ(xrefLines(buf, 40), (std::vector<std::string> {"BUF      0000  000003  000005 000006",
                                                              "                       000008"}));
    EXPECT_EQ(xrefLines({makeName("NEVER"), 0, 0, {12}}, 132),
              std::vector<std::string> {"NEVER    0000          000012"});
    EXPECT_EQ(xrefLines({makeName("FIRST"), 0, 8, {}}, 132), std::vector<std::string> {"FIRST    0000  000008"});
    EXPECT_EQ(sixDigitLineNumber(1000001), "000001");
}

// A name in column 1 is scanned when the line before ends; it is used on
// its own line all the same, the first line and a line after a
// definition alike.
TEST(CrossReference, ANameInColumnOneIsUsedOnItsOwnLine)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(),
                              "LOOP\r\n\t.EQU\tCOUNT, 3\r\nLOOP:\tDECA\r\nLOOP\r\n\tBNE\tLOOP\r\nCOUNT\r\n",
                              {"--xref=T.XRF", "-L", "T"});
    std::string xref = run.file("T.XRF");
    EXPECT_NE(xref.find("\r\nCOUNT    0003  000002  000006\r\n"), std::string::npos) << xref;
    size_t loop = xref.find("\r\nLOOP     ");
    ASSERT_NE(loop, std::string::npos) << xref;
    EXPECT_EQ(xref.substr(loop + 15, 32), "  000003  000001 000004 000005\r\n") << xref;
}

TEST(XrefRecorder, TheFirstDefinitionTakesOneAppearanceOffItsLine)
{
    XrefRecorder xref;
    const SymbolRef step = 1, loop = 2;
    xref.occurrence(step, 3);   // .SET STEP, 1: the name is scanned
    xref.definition(step, 3, true);
    xref.occurrence(step, 13);
    xref.definition(step, 13, true);  // a later .SET: not the definition
    xref.occurrence(loop, 5);   // LOOP: BRA LOOP: the label is not scanned as a use
    xref.definition(loop, 5, false);
    xref.occurrence(loop, 9);
    xref.occurrence(loop, 9);
    auto refs = xref.references();
    EXPECT_EQ(xref.definedLine(step), 3u);
    EXPECT_EQ(refs[step], std::vector<uint32_t> {13});
    EXPECT_EQ(refs[loop], (std::vector<uint32_t> {5, 9}));
    EXPECT_EQ(xref.definedLine(7), 0u);
}

}  // namespace
}  // namespace xasm
