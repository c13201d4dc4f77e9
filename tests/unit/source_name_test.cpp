// SPDX-License-Identifier: MIT
// How the set-up finds the source: a whole parameter that names a file the
// switch grammar would misread, the names derived from it, and the runs
// that never prompt (+E, +G) with their reports.
#include <gtest/gtest.h>

#include "core/options.h"
#include "driver/run.h"
#include "support/memory_run.h"

namespace xasm {
namespace {

using testing::MemoryRun;

const std::string ONE_BYTE = "\t.DB 1\r\n";
const std::string ONE_BYTE_OBJECT = "S104000001FA\r\nS9030000FC\r\n";

// Runs with the files given (name, content) and no console input.
void runWith(MemoryRun& run, std::vector<std::pair<std::string, std::string>> files, std::vector<std::string> args)
{
    for (const auto& [name, content] : files) run.platform.setFile(name, content);
    run.platform.setArguments(std::move(args));
    run.status = runDriver(run.platform, testing::asm685());
}

std::string afterBanner(const MemoryRun& run)
{
    std::string console = run.console();
    size_t banner = console.find("man asm685\n");
    return banner == std::string::npos ? console : console.substr(banner + 11);
}

TEST(SourceName, AParameterWithAHyphenIsTheFileItNames)
{
    // Read by the grammar, my-prog.asm would be MY.ASM with the switch -P
    // and the device ROG: for the listing.
    MemoryRun run;
    runWith(run, {{"my-prog.asm", "\t.TITLE \"T\"\r\n" + ONE_BYTE}, {"my.asm", "\t.DB 2\r\n"}},
            {"+E", "+G", "my-prog.asm"});
    EXPECT_EQ(run.status, 0) << run.errors();
    EXPECT_EQ(run.file("MY-PROG.OBJ"), ONE_BYTE_OBJECT);
    EXPECT_NE(run.file("MY-PROG.LST").find(" File: MY-PROG.ASM Created: "), std::string::npos);
    EXPECT_EQ(run.platform.fileNames(),
              (std::vector<std::string> {"MY-PROG.LST", "MY-PROG.OBJ", "my-prog.asm", "my.asm"}));
}

TEST(SourceName, ALongNameIsNotCut)
{
    // 196 characters and .asm: read by the grammar, it would be cut to 80.
    std::string base;
    for (int i = 0; i < 196; ++i) base.push_back(static_cast<char>('a' + i % 26));
    std::string upper = upperCase(base);
    MemoryRun run;
    runWith(run, {{base + ".asm", ONE_BYTE}, {base.substr(0, 77) + ".AS", "\t.DB 2\r\n"}}, {base + ".asm", "+D"});
    EXPECT_EQ(run.status, 0) << run.errors();
    EXPECT_EQ(run.file(upper + ".OBJ"), ONE_BYTE_OBJECT);
    EXPECT_TRUE(run.platform.hasFile(upper + ".LST"));
    EXPECT_TRUE(run.platform.hasFile(upper + ".sym"));
    EXPECT_EQ(run.platform.fileNames().size(), 5u);
}

TEST(SourceName, TheExtensionIsAddedAndTheOutputsAreInTheCurrentFolder)
{
    MemoryRun run;
    runWith(run, {{"src/my-main.ASM", ONE_BYTE}}, {"src/my-main", "+L"});
    EXPECT_EQ(run.status, 0) << run.errors();
    EXPECT_EQ(run.file("MY-MAIN.OBJ"), ONE_BYTE_OBJECT);
    EXPECT_TRUE(run.platform.hasFile("MY-MAIN.LST"));
    // The name keeps its inner dot; the outputs get their extensions.
    MemoryRun dotted;
    runWith(dotted, {{"src/v1.2-main.asm", ONE_BYTE}}, {"src/v1.2-main.asm"});
    EXPECT_EQ(dotted.status, 0) << dotted.errors();
    EXPECT_EQ(dotted.file("V1.2-MAIN.OBJ"), ONE_BYTE_OBJECT);
    EXPECT_TRUE(dotted.platform.hasFile("V1.2-MAIN.LST"));
}

TEST(SourceName, ParametersThatTheGrammarReadsKeepTheirMeaning)
{
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> args;
        std::string object;
    };
    for (const Case& c : {
             // A name without extension is NAME.ASM, never the file NAME.
             Case {{"prog", "PROG.ASM"}, {"prog"}, "PROG.OBJ"},
             // +A takes the P as its format letter, whatever files there are.
             Case {{"PROG.ASM", "ROG.ASM", "+APROG.ASM"}, {"+A", "PROG"}, "ROG.OBJ"},
             // A device and a name: the same file read either way, so the grammar's names.
             Case {{"B:PROG.ASM"}, {"B:PROG"}, "PROG.OBJ"},
             // A parameter that names no file read whole is read by the grammar.
             Case {{"PROG.ASM"}, {"prog+L"}, "PROG.OBJ"},
             // One that does is that file.
             Case {{"PROG.ASM", "prog+l.asm"}, {"prog+L"}, "PROG+L.OBJ"},
         }) {
        SCOPED_TRACE(c.object + " from " + c.args.back());
        MemoryRun run;
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string& name : c.files) files.push_back({name, ONE_BYTE});
        runWith(run, files, c.args);
        EXPECT_EQ(run.status, 0) << run.errors();
        EXPECT_EQ(run.file(c.object), ONE_BYTE_OBJECT);
    }
}

TEST(SourceName, ASecondNameBesideAWholeParameterIsReported)
{
    MemoryRun run;
    runWith(run, {{"my-prog.asm", ONE_BYTE}, {"OTHER.ASM", ONE_BYTE}}, {"+E", "OTHER", "my-prog.asm"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors(),
              "asm685: source file already specified\n"
              "asm685: source file MY-PROG.ASM not assembled\n");
}

TEST(SourceName, BuildSwitchesNeverPrompt)
{
    struct Case {
        std::vector<std::string> args;
        std::string errors;
    };
    for (const Case& c : {
             Case {{"+E"}, "asm685: no source file name\n"},
             Case {{"--fail-on=errors"}, "asm685: no source file name\n"},
             Case {{"+G", "missing"}, "asm685: cannot find file: MISSING.ASM\n"},
             // The name as the grammar understood it.
             Case {{"+E", "+G", "main-v2.asm"},
                   "asm685: invalid switch option\nasm685: cannot find file: MAIN.ASM\n"},
             Case {{"+E", "T", "+Q"}, "asm685: invalid switch option\nasm685: source file T.ASM not assembled\n"},
             Case {{"+E", "DIR"}, "asm685: cannot read file: DIR.ASM: Is a directory\n"},
             Case {{"+E", "PIPE"}, "asm685: cannot read file: PIPE.ASM: not a regular file\n"},
         }) {
        SCOPED_TRACE(c.args.back());
        MemoryRun run;
        run.platform.addConsoleInput("T");  // never read
        run.platform.setSpecial("DIR.ASM", FileKind::Directory);
        run.platform.setSpecial("PIPE.ASM", FileKind::Other);
        runWith(run, {{"T.ASM", ONE_BYTE}}, c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors(), c.errors);
        EXPECT_EQ(afterBanner(run), "");
        EXPECT_EQ(run.platform.fileNames(), std::vector<std::string> {"T.ASM"});
    }
}

TEST(SourceName, WithoutThemTheProgramAsksAgainAndSaysWhatWasWrong)
{
    MemoryRun run;
    run.platform.setSpecial("DIR.ASM", FileKind::Directory);
    run.platform.addConsoleInput("missing");
    runWith(run, {}, {"DIR"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(afterBanner(run),
              " cannot read file: DIR.ASM: Is a directory\n"
              "Usage [+-A +-Hdd +-L +-Md +-O +-Pdev: +-S +-Tdev: +-Wdd filename]\n"
              "source file name [.ASM assumed]: \n"
              " cannot find file: MISSING.ASM\n"
              "Usage [+-A +-Hdd +-L +-Md +-O +-Pdev: +-S +-Tdev: +-Wdd filename]\n"
              "source file name [.ASM assumed]: \n");
    // The name last tried, not "the console input has ended".
    EXPECT_EQ(run.errors(), "asm685: cannot find file: MISSING.ASM\n");
}

TEST(SourceName, GrammarMisreadsName)
{
    for (const char* misread : {"my-prog.asm", "a:b", "1st.asm", "my prog", "x;y"}) EXPECT_TRUE(grammarMisreadsName(misread)) << misread;
    for (const char* read : {"prog", "PROG.ASM", "src/prog", "a\\b.s", "+E", "-L", "+my-prog.asm", ""})
        EXPECT_FALSE(grammarMisreadsName(read)) << read;
    EXPECT_FALSE(grammarMisreadsName(std::string(76, 'a')));  // 80 with .ASM
    EXPECT_TRUE(grammarMisreadsName(std::string(77, 'a')));
    EXPECT_FALSE(grammarMisreadsName(std::string(76, 'a') + ".asm"));
    EXPECT_TRUE(grammarMisreadsName(std::string(77, 'a') + ".asm"));
}

}  // namespace
}  // namespace xasm
