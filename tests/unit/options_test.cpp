// SPDX-License-Identifier: MIT
// The switch grammar, the derived file names, the header stamps and the
// .COMMAND form of the grammar.
#include <gtest/gtest.h>

#include <sstream>

#include "core/options.h"
#include "support/memory_run.h"

namespace xasm {
namespace {

AsmOptions defaults()
{
    AsmOptions options;
    SetupState setup;
    setDefaultOptions(options, setup);
    return options;
}

std::string describe(const AsmOptions& o)
{
    std::ostringstream out;
    out << "assemble=" << o.assemble << " format=" << o.objectFormat << " symbolFile=" << o.symbolFile
        << " H=" << o.pageLength << " W=" << o.pageWidth << " listing=" << o.listingWanted << o.listingOn
        << o.listingFixed << " M=" << o.machineLevel << " single=" << o.singleObjectFile
        << " symbols=" << o.symbolListing << " P=[" << o.listDevice << "] T=[" << o.tempDevice << "]";
    return out.str();
}

struct GrammarCase {
    const char* text;
    void (*adjust)(AsmOptions&);  // the options expected, from the defaults
    const char* sourceName;
    const char* listName;
    const char* symbolFileName;
    const char* objectName;
    std::vector<int> messages;
};

void none(AsmOptions&) {}

const GrammarCase GRAMMAR[] = {
    {"PROG", none, "PROG.ASM", "PROG.LST", "PROG.sym", "PROG.OBJ", {}},
    {"prog", none, "PROG.ASM", "PROG.LST", "PROG.sym", "PROG.OBJ", {}},
    {"X", none, "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    {"  \tPROG  ", none, "PROG.ASM", "PROG.LST", "PROG.sym", "PROG.OBJ", {}},
    // Switches joined to each other and to the name.
    {"+L-SPROG", [](AsmOptions& o) { o.listingFixed = true; o.symbolListing = false; },
     "PROG.ASM", "PROG.LST", "PROG.sym", "PROG.OBJ", {}},
    {"PROG+L", [](AsmOptions& o) { o.listingFixed = true; }, "PROG.ASM", "PROG.LST", "PROG.sym", "PROG.OBJ", {}},
    {"PR-LOG", [](AsmOptions& o) { o.listingFixed = true; o.listingWanted = o.listingOn = false; },
     "PROG.ASM", "PROG.LST", "PROG.sym", "PROG.OBJ", {}},
    {"+L-S+W80 X", [](AsmOptions& o) { o.listingFixed = true; o.symbolListing = false; o.pageWidth = 80; },
     "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    {"+ L\tX", [](AsmOptions& o) { o.listingFixed = true; }, "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    // A always consumes the character after it.
    {"+APROG", none, "ROG.ASM", "ROG.LST", "ROG.sym", "ROG.OBJ", {}},
    {"+AMPROG", none, "PROG.ASM", "PROG.LST", "PROG.sym", "PROG.OBJ", {}},
    {"-AI X", [](AsmOptions& o) { o.assemble = false; o.objectFormat = OBJFMT_INTEL_HEX; },
     "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    {"+ai+am X", none, "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    {"X-A", [](AsmOptions& o) { o.assemble = false; }, "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    // Plain switches.
    {"+D -O X", [](AsmOptions& o) { o.symbolFile = true; o.singleObjectFile = false; },
     "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    {"-D+O X", none, "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    {"+H0 X", [](AsmOptions& o) { o.pageLength = 0; }, "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    {"+H X", [](AsmOptions& o) { o.pageLength = 0; }, "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    {"+H70000 X", [](AsmOptions& o) { o.pageLength = 4464; }, "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    {"-H65535 X", [](AsmOptions& o) { o.pageLength = -1; }, "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    {"+W40X", [](AsmOptions& o) { o.pageWidth = 40; }, "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    {"+M0 X", [](AsmOptions& o) { o.machineLevel = 0; }, "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    {"+M1X", none, "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    // Devices.
    {"+PB:PROG", [](AsmOptions& o) { o.listDevice = "B:"; }, "PROG.ASM", "B:PROG.LST", "B:PROG.sym", "PROG.OBJ", {}},
    {"+PBPROG", [](AsmOptions& o) { o.listDevice = "BPROG:"; }, ".ASM", "BPROG:.LST", "BPROG:.sym", ".OBJ", {}},
    {"+PA: +pb: X", [](AsmOptions& o) { o.listDevice = "A:B:"; }, "X.ASM", "A:B:X.LST", "A:B:X.sym", "X.OBJ", {}},
    {"+TC:X", [](AsmOptions& o) { o.tempDevice = "C:"; }, "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    {"B:\\SRC\\PROG", none, "B:\\SRC\\PROG.ASM", "PROG.LST", "PROG.sym", "PROG.OBJ", {}},
    {"b: prog", none, "B:PROG.ASM", "PROG.LST", "PROG.sym", "PROG.OBJ", {}},
    {"\\SRC\\B:", none, ".ASM", ".LST", ".sym", ".OBJ", {1}},
    {"A\\B:C:X", none, "C:X.ASM", "X.LST", "X.sym", "X.OBJ", {1}},
    // Extensions and dots.
    {"SRC.TXT", none, "SRC.TXT", "SRC.LST", "SRC.sym", "SRC.OBJ", {}},
    {"PROG.LST", none, "PROG.LST", "PROG.LST", "PROG.sym", "PROG.OBJ", {}},
    {"A.B.ASM", none, "A.B.ASM", "A.B", "A.B.sym", "A.B", {}},
    {"A..B", none, "A..B", "A..B", "A..B.sym", "A..B", {}},
    {".ASM", none, ".ASM.ASM", ".ASM.LST", ".ASM.sym", ".ASM.OBJ", {}},
    {"X.", none, "X.", "X.LST", "X.sym", "X.OBJ", {}},
    // Comments, second names, stray characters, bad switches.
    {"X;Y +D", none, "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    {"X ;Y", none, "X.ASM", "X.LST", "X.sym", "X.OBJ", {}},
    {"NONE PROG", none, "NONE.ASM", "NONE.LST", "NONE.sym", "NONE.OBJ", {2}},
    {"NONE +D PROG", [](AsmOptions& o) { o.symbolFile = true; }, "NONE.ASM", "NONE.LST", "NONE.sym", "NONE.OBJ", {2}},
    {"PROG,", none, ".ASM", ".LST", ".sym", ".OBJ", {4}},
    {"#1X", none, "X.ASM", "X.LST", "X.sym", "X.OBJ", {4, 4}},
    {"+Q9 X", none, "X.ASM", "X.LST", "X.sym", "X.OBJ", {3}},
    {"+QX", none, ".ASM", ".LST", ".sym", ".OBJ", {3}},
    {"+M2 X", none, "X.ASM", "X.LST", "X.sym", "X.OBJ", {5}},
    {"+M X", none, "X.ASM", "X.LST", "X.sym", "X.OBJ", {5}},
    {"+MA X", none, "X.ASM", "X.LST", "X.sym", "X.OBJ", {5}},
};

void PrintTo(const GrammarCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class Grammar : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(Grammar, ParsesOptionsNamesAndMessages)
{
    const GrammarCase& c = GetParam();
    AsmOptions options = defaults();
    SetupState setup;
    ParsedCommand parsed = parseCommandText(c.text, options, setup);
    FileNames names;
    deriveFileNames(parsed, names, options);

    AsmOptions expected = defaults();
    c.adjust(expected);
    EXPECT_EQ(describe(options), describe(expected));
    EXPECT_EQ(names.sourceName, c.sourceName);
    EXPECT_EQ(names.listName, c.listName);
    EXPECT_EQ(names.symbolFileName, c.symbolFileName);
    EXPECT_EQ(names.objectName, c.objectName);
    std::vector<int> messages;
    for (const CommandMessage& m : parsed.messages) messages.push_back(m.number);
    EXPECT_EQ(messages, c.messages);
}

INSTANTIATE_TEST_SUITE_P(Texts, Grammar, ::testing::ValuesIn(GRAMMAR),
                         [](const ::testing::TestParamInfo<GrammarCase>& info) {
                             return "Text" + std::to_string(info.index);
                         });

TEST(CommandText, KeepsTenMessagesAndTheLastOneReplacesTheTenth)
{
    AsmOptions options = defaults();
    SetupState setup;
    ParsedCommand parsed = parseCommandText("########## +Q +M9 X", options, setup);
    ASSERT_EQ(parsed.messages.size(), 10u);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(parsed.messages[i].number, 4) << i;
    EXPECT_EQ(parsed.messages[9].number, 5);
}

TEST(CommandText, StoresTheMessagesWithTheirSeverityLetter)
{
    EXPECT_EQ(commandMessageText(1), "Edevice must come before path");
    EXPECT_EQ(commandMessageText(2), "Esource file already specified");
    EXPECT_EQ(commandMessageText(3), "Einvalid switch option");
    EXPECT_EQ(commandMessageText(4), "Eimproper value on command line");
    EXPECT_EQ(commandMessageText(5), "Einvalid machine level");
}

TEST(CommandText, ListingSwitchActsOnlyInTheCommandLinePhase)
{
    AsmOptions options = defaults();
    SetupState setup;
    setup.commandLinePhase = false;
    parseCommandText("-L X", options, setup);
    EXPECT_EQ(describe(options), describe(defaults()));
}

TEST(CommandText, DefaultsAreSetBySetDefaultOptions)
{
    AsmOptions options;
    options.listingFixed = true;
    options.listingWanted = options.listingOn = options.symbolListing = options.singleObjectFile = false;
    options.symbolFile = true;
    options.pageWidth = 1;
    options.pageLength = 2;
    options.machineLevel = 0;
    SetupState setup;
    setup.parametersUnused = false;
    setup.commandLinePhase = false;
    setDefaultOptions(options, setup);
    EXPECT_FALSE(options.listingFixed);
    EXPECT_TRUE(options.listingWanted && options.listingOn && options.symbolListing && options.singleObjectFile);
    EXPECT_FALSE(options.symbolFile);
    EXPECT_EQ(options.pageWidth, 132);
    EXPECT_EQ(options.pageLength, 66);
    EXPECT_EQ(options.machineLevel, 1);
    EXPECT_TRUE(setup.parametersUnused);
    EXPECT_TRUE(setup.commandLinePhase);
}

TEST(Stamp, FormatsMonthAndHourBlankPaddedAndTheRestWithZeros)
{
    EXPECT_EQ(formatStamp({1986, 7, 4, 9, 5, 0}), " 7/04/1986  9:05:00");
    EXPECT_EQ(formatStamp({1987, 12, 31, 23, 59, 58}), "12/31/1987 23:59:58");
    EXPECT_EQ(formatStamp({2024, 1, 1, 0, 0, 0}), " 1/01/2024  0:00:00");
}

TEST(Stamp, HeaderTextNamesTheSourceAndBothStamps)
{
    EXPECT_EQ(buildHeaderText("B:\\SRC\\PROG.ASM", {1986, 7, 4, 9, 5, 0}, {1987, 12, 31, 23, 59, 58}),
              " File: B:\\SRC\\PROG.ASM Created:  7/04/1986  9:05:00 Assembled: 12/31/1987 23:59:58");
    std::string longName(240, 'N');
    EXPECT_EQ(buildHeaderText(longName, {}, {}).size(), 255u);
}

// The .COMMAND form: diagnostics of the current line with source columns.
class CommandDirective : public ::testing::Test {
protected:
    CommandDirective()
    {
        SetupState setup;
        setDefaultOptions(options, setup);
    }

    std::vector<std::pair<int, int>> apply(const std::string& text, uint8_t startColumn)
    {
        errors.count = 0;
        applyCommandDirectiveText(options, errors, text + " ", startColumn);
        std::vector<std::pair<int, int>> found;
        for (int i = 0; i < errors.count; ++i)
            found.emplace_back(errors.entries[static_cast<size_t>(i)].code,
                               errors.entries[static_cast<size_t>(i)].column);
        return found;
    }

    AsmOptions options;
    LineErrors errors;
};

using Found = std::vector<std::pair<int, int>>;

TEST_F(CommandDirective, RecordsEachFaultAtItsColumn)
{
    EXPECT_EQ(apply("+Q", 10), (Found {{DIAG_INVALID_SWITCH, 12}}));
    EXPECT_EQ(apply("+QRS +D", 10), (Found {{DIAG_INVALID_SWITCH, 14}}));
    EXPECT_EQ(apply("+M5", 10), (Found {{DIAG_INVALID_MACHINE_LEVEL, 13}}));
    EXPECT_EQ(apply("+MZ", 20), (Found {{DIAG_INVALID_MACHINE_LEVEL, 23}}));
    EXPECT_EQ(apply("  #", 10), (Found {{DIAG_IMPROPER_COMMAND_VALUE, 13}}));
    EXPECT_EQ(apply("\\A\\B:", 10), (Found {{DIAG_DEVICE_BEFORE_PATH, 15}}));
    EXPECT_EQ(apply("+Q +M5 #", 10), (Found {{DIAG_INVALID_SWITCH, 12}, {DIAG_INVALID_MACHINE_LEVEL, 16}, {DIAG_IMPROPER_COMMAND_VALUE, 18}}));
}

TEST_F(CommandDirective, AFileNameIsReportedWithoutTheStartColumn)
{
    Found found = apply("FOO", 40);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, DIAG_SOURCE_ALREADY_GIVEN);
    EXPECT_GE(found[0].second, 1);
    EXPECT_LE(found[0].second, 5);
}

TEST_F(CommandDirective, SwitchesChangeTheRunOptions)
{
    EXPECT_EQ(apply("+H40 +W80 +D -O -S +M0 +PA: +TB:", 1), Found {});
    EXPECT_EQ(options.pageLength, 40);
    EXPECT_EQ(options.pageWidth, 80);
    EXPECT_TRUE(options.symbolFile);
    EXPECT_FALSE(options.singleObjectFile);
    EXPECT_FALSE(options.symbolListing);
    EXPECT_EQ(options.machineLevel, 0);
    EXPECT_EQ(options.listDevice, "A:");
    EXPECT_EQ(options.tempDevice, "B:");
}

TEST_F(CommandDirective, AOnlyChoosesTheObjectFormat)
{
    apply("-AI", 1);
    EXPECT_TRUE(options.assemble);
    EXPECT_EQ(options.objectFormat, OBJFMT_INTEL_HEX);
    apply("-AM", 1);
    EXPECT_TRUE(options.assemble);
    EXPECT_EQ(options.objectFormat, OBJFMT_SRECORD);
}

TEST_F(CommandDirective, LChangesOnlyTheCurrentStateAndOnlyWhenNotFixed)
{
    apply("-L", 1);
    EXPECT_FALSE(options.listingOn);
    EXPECT_TRUE(options.listingWanted);
    apply("+L", 1);
    EXPECT_TRUE(options.listingOn);

    options.listingFixed = true;
    apply("-L", 1);
    EXPECT_TRUE(options.listingOn);
    EXPECT_TRUE(options.listingWanted);
}

// The whole path: a .COMMAND line of a source, echoed in pass 1.
TEST(CommandDirectiveRun, EchoesTheFaultsWithTheirSourceColumns)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), "\t.COMMAND +Q +M5 #\r\n");
    EXPECT_NE(run.console().find("start assembly\n"
                                 " ***** invalid switch option in line      1,column= 12\n"
                                 " ***** invalid machine level in line      1,column= 16\n"
                                 " ***** improper value on command line in line      1,column= 18\n"
                                 "second pass\n"),
              std::string::npos)
        << run.console();
    EXPECT_NE(run.console().find("     3 Errors detected\n"), std::string::npos);
}

}  // namespace
}  // namespace xasm
