// SPDX-License-Identifier: MIT
// Pass 2 of the general records: bytes and words from expressions left
// open in pass 1, values shown in the address field, location changes and
// page ejects, seen in the listing and the object file.
#include <gtest/gtest.h>

#include <string>

#include "support/memory_run.h"

namespace xasm {
namespace {

using testing::listedLine;

const std::string RANGE_WARNING = "  *****  Warning  ***** expression must be in range -128 to 255\r\n";

TEST(Pass2Records, ForwardDataByteIsCheckedAgainstTheByteRange)
{
    struct Case {
        const char* value;
        const char* object;
        bool warned;
    };
    const Case cases[] = {
        {"$1234", "S104000034C7", true}, {"$FF80", "S1040000807B", false}, {"$FF7F", "S10400007F7C", true},
        {"255", "S1040000FFFC", false},  {"256", "S104000000FB", true},
    };
    for (const Case& c : cases) {
        testing::MemoryRun run;
        testing::assembleInMemory(run, testing::asm685(),
                                  std::string("\t.DB\tFWD\r\n\t.EQU\tFWD,") + c.value + "\r\n");
        std::string object = run.file("T.OBJ");
        EXPECT_EQ(object.substr(0, object.find("\r\n")), c.object) << c.value;
        bool onConsole = run.console().find("second pass\nexpression must be in range -128 to 255 on line:000001 "
                                            "column:0\n") != std::string::npos;
        EXPECT_EQ(onConsole, c.warned) << c.value;
        EXPECT_EQ(run.file("T.LST").find(RANGE_WARNING) != std::string::npos, c.warned) << c.value;
    }
}

TEST(Pass2Records, ForwardDataByteWarningFollowsItsLine)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), "\t.DB\tFWD\r\n\t.EQU\tFWD,$1234\r\n");
    EXPECT_EQ(run.file("T.LST"), listedLine("000001", "0000", "34", "\t.DB\tFWD") + RANGE_WARNING +
                                     listedLine("000002", "1234", "", "\t.EQU\tFWD,$1234") + "\r\n\f" +
                                     "FWD     =1234  \r\n");
}

TEST(Pass2Records, ForwardWordsKeepTheirByteOrder)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), "\t.DW\tFWD\r\n\t.DRW\tFWD\r\n\t.EQU\tFWD,$1234\r\n");
    EXPECT_EQ(run.file("T.OBJ"), "S1070000123434126C\r\nS9030000FC\r\n");
}

TEST(Pass2Records, ShownValuesTakeTheAddressField)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(),
                              "\t.EQU\tK,5\r\n\t.EQU\tL,FWD\r\n\t.ORG\t$1234\r\nFWD:\tNOP\r\n\t.DB\tL-FWD\r\n");
    EXPECT_EQ(run.file("T.LST"), listedLine("000001", "0005", "", "\t.EQU\tK,5") +
                                     listedLine("000002", "1234", "", "\t.EQU\tL,FWD") +
                                     listedLine("000003", "1234", "", "\t.ORG\t$1234") +
                                     listedLine("000004", "1234", "9D", "FWD:\tNOP") +
                                     listedLine("000005", "1235", "00", "\t.DB\tL-FWD") + "\r\n\f" +
                                     "FWD     =1234  \r\nK       =0005  \r\nL       =1234  \r\n");
}

TEST(Pass2Records, StorageKeepsTheLineAddressAndBreaksTheObjectRecord)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(),
                              "\t.ORG\t$300\r\n\tNOP\r\n\t.DS\t16\r\n\tRTS\r\n\t.RS\t0\r\n\tNOP\r\n");
    EXPECT_EQ(run.file("T.LST"), listedLine("000001", "0300", "", "\t.ORG\t$300") +
                                     listedLine("000002", "0300", "9D", "\tNOP") +
                                     listedLine("000003", "0301", "", "\t.DS\t16") +
                                     listedLine("000004", "0311", "81", "\tRTS") +
                                     listedLine("000005", "0312", "", "\t.RS\t0") +
                                     listedLine("000006", "0312", "9D", "\tNOP") + "\r\n\f");
    EXPECT_EQ(run.file("T.OBJ"), "S10403009D5B\r\nS10403118166\r\nS10403129D49\r\nS9030000FC\r\n");
}

TEST(Pass2Records, EjectStartsAPageAndIsNotListedItself)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), "\t.TITLE\t\"T\"\r\n\tNOP\r\n\t.EJECT\r\n\tRTS\r\n");
    const std::string header = "Title: T File: T.ASM Created: ################### Assembled: ###################\r\n";
    EXPECT_EQ(testing::maskStamps(run.file("T.LST")),
              header + listedLine("000001", "0000", "", "\t.TITLE\t\"T\"") + listedLine("000002", "0000", "9D", "\tNOP") +
                  "\f" + header + listedLine("000004", "0001", "81", "\tRTS") + "\r\n\f" + header);
}

}  // namespace
}  // namespace xasm
