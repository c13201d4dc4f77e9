// SPDX-License-Identifier: MIT
// Object records: the record texts of both formats, how bytes are gathered
// into records of 16, where records break, and the segment files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/options.h"
#include "output/object_writer.h"
#include "support/memory_run.h"
#include "symbols/symbol_table.h"

namespace xasm {
namespace {

TEST(ObjectRecords, DataAndEndRecordsOfBothFormats)
{
    const uint8_t code[] = {0xA6, 0x05, 0x81};
    EXPECT_EQ(formatDataRecord(OBJFMT_SRECORD, 0x0100, code, 3), "S1060100A60581CC\r\n");
    EXPECT_EQ(formatDataRecord(OBJFMT_INTEL_HEX, 0x0100, code, 3), ":03010000A60581D0\r\n");
    EXPECT_EQ(formatEndRecord(OBJFMT_SRECORD, 0x0000), "S9030000FC\r\n");
    EXPECT_EQ(formatEndRecord(OBJFMT_INTEL_HEX, 0x0000), ":00000001FF\r\n");
    EXPECT_EQ(formatEndRecord(OBJFMT_SRECORD, 0x0100), "S9030100FB\r\n");
    EXPECT_EQ(formatEndRecord(OBJFMT_INTEL_HEX, 0x0100), ":00010001FE\r\n");
}

TEST(ObjectRecords, TheFormatSwitchChangesOnlyTheRecordText)
{
    const std::string source = "\t.ORG\t$100\r\nSTART:\tLDA\t#5\r\n\tRTS\r\n\t.END\tSTART\r\n";
    testing::MemoryRun srecord;
    testing::assembleInMemory(srecord, testing::asm685(), source);
    EXPECT_EQ(srecord.file("T.OBJ"), "S1060100A60581CC\r\nS9030100FB\r\n");
    testing::MemoryRun intel;
    testing::assembleInMemory(intel, testing::asm685(), source, {"+AI", "T"});
    EXPECT_EQ(intel.file("T.OBJ"), ":03010000A60581D0\r\n:00010001FE\r\n");
    EXPECT_EQ(intel.file("T.LST"), srecord.file("T.LST"));
}

// From $10 on, `lines` lines of .DB with `perLine` bytes each: the bytes
// 0, 1, 2, ... in order.
std::string countingBytesFrom0x10(int lines, int perLine)
{
    std::string source = "\t.ORG\t$10\r\n";
    for (int line = 0; line < lines; ++line) {
        source += "\t.DB\t";
        for (int i = 0; i < perLine; ++i)
            source += std::to_string(perLine * line + i) + (i < perLine - 1 ? "," : "\r\n");
    }
    return source;
}

TEST(ObjectRecords, FortyBytesGiveRecordsOfSixteenSixteenAndEight)
{
    std::string source = countingBytesFrom0x10(5, 8);
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), source);
    EXPECT_EQ(run.file("T.OBJ"),
              "S1130010000102030405060708090A0B0C0D0E0F64\r\n"
              "S1130020101112131415161718191A1B1C1D1E1F54\r\n"
              "S10B00302021222324252627A8\r\n"
              "S9030000FC\r\n");
}

// Runs of seven bytes join a record whole until one runs over its end,
// which is split there.
TEST(ObjectRecords, ARunOfBytesOverARecordsEndIsSplitThere)
{
    std::string source = countingBytesFrom0x10(5, 7);
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), source);
    EXPECT_EQ(run.file("T.OBJ"),
              "S1130010000102030405060708090A0B0C0D0E0F64\r\n"
              "S1130020101112131415161718191A1B1C1D1E1F54\r\n"
              "S106003020212266\r\n"
              "S9030000FC\r\n");
}

// A record near $FFFF takes runs only up to $FFFF: the run that passes it
// is split at $0000, where a new record begins.
TEST(ObjectRecords, RunsJoinARecordOnlyUpToFFFF)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), "\t.ORG\t$FFFC\r\n\t.DB\t1,2\r\n\t.DB\t3,4,5\r\n\t.DB\t6\r\n");
    EXPECT_EQ(run.file("T.OBJ"),
              "S107FFFC01020304F3\r\n"
              "S10500000506EF\r\n"
              "S9030000FC\r\n");
}

TEST(ObjectRecords, AnOriginChangeStartsANewRecordEvenWhenTheAddressContinues)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), "\t.DB\t1,2,3,4,5\r\n\t.ORG\t5\r\n\t.DB\t6\r\n");
    EXPECT_EQ(run.file("T.OBJ"), "S10800000102030405E8\r\nS104000506F0\r\nS9030000FC\r\n");
}

// Each record's text worked out here digit by digit: its count, address,
// bytes and checksum as the formats define them.
std::string expectedRecord(bool intel, uint16_t address, const std::vector<uint8_t>& bytes)
{
    const char* digits = "0123456789ABCDEF";
    std::string text = intel ? ":" : "S1";
    unsigned sum = 0;
    auto put = [&](unsigned b) {
        text += digits[(b >> 4) & 15];
        text += digits[b & 15];
        sum += b;
    };
    put(static_cast<unsigned>(bytes.size() + (intel ? 0 : 3)));
    put(address >> 8U);
    put(address & 0xFFU);
    if (intel) put(0);
    for (uint8_t b : bytes) put(b);
    unsigned check = intel ? (0x100 - (sum & 0xFF)) & 0xFF : ~sum & 0xFF;
    put(check);
    return text + "\r\n";
}

// Thirty-two bytes with every digit in both places, in records of every
// length from 1 to 32, in both formats.
TEST(ObjectRecords, RecordsOfEveryLengthCarryTheirBytesAndChecksum)
{
    std::vector<uint8_t> bytes;
    std::string source = "\t.ORG\t$1230\r\n\t.DB\t";
    for (unsigned i = 0; i < 32; ++i) {
        bytes.push_back(static_cast<uint8_t>((i * 0x4B + 0x9F) & 0xFF));
        source += std::to_string(bytes.back()) + (i < 31 ? "," : "\r\n");
    }
    for (bool intel : {false, true}) {
        for (size_t length = 1; length <= 32; ++length) {
            std::string expected;
            for (size_t at = 0; at < bytes.size(); at += length) {
                size_t count = std::min(length, bytes.size() - at);
                expected += expectedRecord(intel, static_cast<uint16_t>(0x1230 + at),
                                           std::vector<uint8_t>(bytes.begin() + static_cast<long>(at),
                                                                bytes.begin() + static_cast<long>(at + count)));
            }
            expected += intel ? ":00000001FF\r\n" : "S9030000FC\r\n";
            std::vector<std::string> args = {"--srec-length=" + std::to_string(length), "T"};
            if (intel) args.insert(args.begin(), "+AI");
            testing::MemoryRun run;
            testing::assembleInMemory(run, testing::asm685(), source, args);
            EXPECT_EQ(run.file("T.OBJ"), expected) << (intel ? "Intel HEX, " : "S-records, ") << length;
        }
    }
}

// Three runs of seven bytes from $FFF0 on, in records of every length: a
// record ends when it is full and where the location wraps past $FFFF.
TEST(ObjectRecords, RunsFillRecordsOfEveryLengthAndBreakAtFFFF)
{
    std::vector<uint8_t> bytes;
    std::string source = "\t.ORG\t$FFF0\r\n";
    for (unsigned i = 0; i < 21; ++i) {
        bytes.push_back(static_cast<uint8_t>(0xE0 + i));
        source += (i % 7 == 0 ? "\t.DB\t" : ",") + std::to_string(bytes.back()) + (i % 7 == 6 ? "\r\n" : "");
    }
    for (size_t length = 1; length <= 32; ++length) {
        std::string expected;
        std::vector<uint8_t> record;
        uint16_t start = 0xFFF0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            auto address = static_cast<uint16_t>(0xFFF0 + i);
            if (!record.empty() && (record.size() == length || address == 0)) {
                expected += expectedRecord(false, start, record);
                record.clear();
            }
            if (record.empty()) start = address;
            record.push_back(bytes[i]);
        }
        expected += expectedRecord(false, start, record) + "S9030000FC\r\n";
        testing::MemoryRun run;
        testing::assembleInMemory(run, testing::asm685(), source, {"--srec-length=" + std::to_string(length), "T"});
        EXPECT_EQ(run.file("T.OBJ"), expected) << length;
    }
}

TEST(ObjectRecords, SegmentFileNames)
{
    struct Case {
        const char* segment;
        const char* file;
    };
    for (const Case& c : {Case {".CODE", "CODE.SEG"}, Case {"DATA", "DATA.SEG"}, Case {"ABCDEFGH", "ABCDEFGH.SEG"},
                          Case {"..X", "X.SEG"}, Case {"A.B", "A.B.SEG"}}) {
        SymbolRecord segment;
        segment.name = makeName(c.segment);
        EXPECT_EQ(segmentFileName(segment), c.file) << c.segment;
    }
}

TEST(ObjectRecords, SeparateSegmentFilesEachStartEmptyAndEndWithTheEndRecord)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(),
                              "\tNOP\r\n\t.SEGMENT\tDATA,$200\r\nDATA\r\n\t.DB\t1\r\n\t.CODE\r\n\tRTS\r\n"
                              "\t.END\t$100\r\n",
                              {"-O", "T"});
    EXPECT_EQ(run.file("CODE.SEG"), "\r\nS10400009D5E\r\nS10400018179\r\nS9030100FB\r\n");
    EXPECT_EQ(run.file("DATA.SEG"), "\r\nS104020001F8\r\nS9030100FB\r\n");
    EXPECT_FALSE(run.platform.hasFile("T.OBJ"));
}

TEST(ObjectRecords, WithoutSegmentsTheSeparateFileSwitchKeepsOneObjectFile)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), "\tNOP\r\n", {"-O", "T"});
    EXPECT_EQ(run.file("T.OBJ"), "S10400009D5E\r\nS9030000FC\r\n");
    EXPECT_FALSE(run.platform.hasFile("CODE.SEG"));
}

}  // namespace
}  // namespace xasm
