// SPDX-License-Identifier: MIT
// The output set: outputs written under temporary names, put in place
// together or not at all.
#include <gtest/gtest.h>

#include "core/output_set.h"
#include "platform/memory_platform.h"

namespace xasm {
namespace {

void writeText(File& file, const std::string& text) { EXPECT_EQ(file.write(text.data(), text.size()), text.size()); }

TEST(OutputSet, OutputsTakeTheirNamesOnlyWhenCommitted)
{
    MemoryPlatform platform;
    platform.setFile("P.OBJ", "old object");
    OutputSet outputs(platform);
    OpenResult object = outputs.create("P.OBJ");
    OpenResult listing = outputs.create("P.LST");
    ASSERT_TRUE(object.file && listing.file);
    EXPECT_EQ(object.file->path(), "P.OBJ");  // reports name the final file
    writeText(*object.file, "new object");
    writeText(*listing.file, "new listing");
    object.file->close();
    listing.file->close();
    EXPECT_EQ(platform.fileText("P.OBJ"), "old object");
    EXPECT_FALSE(platform.hasFile("P.LST"));
    EXPECT_EQ(platform.pendingOutputs(), 2u);
    outputs.commit();
    EXPECT_EQ(platform.fileText("P.OBJ"), "new object");
    EXPECT_EQ(platform.fileText("P.LST"), "new listing");
    EXPECT_EQ(platform.fileNames(), (std::vector<std::string> {"P.LST", "P.OBJ"}));
    EXPECT_EQ(platform.pendingOutputs(), 0u);
}

TEST(OutputSet, ASetThatIsNotCommittedLeavesNothingBehind)
{
    MemoryPlatform platform;
    platform.setFile("P.OBJ", "old object");
    {
        OutputSet outputs(platform);
        OpenResult object = outputs.create("P.OBJ");
        OpenResult symbols = outputs.create("P.sym");
        writeText(*object.file, "half an obj");
    }
    EXPECT_EQ(platform.fileNames(), std::vector<std::string> {"P.OBJ"});
    EXPECT_EQ(platform.fileText("P.OBJ"), "old object");
    EXPECT_EQ(platform.discardedText("P.OBJ"), "half an obj");
}

TEST(OutputSet, AShortWriteKeepsTheWholeSetBack)
{
    MemoryPlatform platform;
    platform.setFile("P.LST", "old listing");
    platform.limitWrites("P.LST", 4);
    OutputSet outputs(platform);
    OpenResult object = outputs.create("P.OBJ");
    OpenResult listing = outputs.create("P.LST");
    writeText(*object.file, "complete");
    EXPECT_EQ(listing.file->write("too long", 8), 4u);
    EXPECT_FALSE(outputs.complete());
    try {
        outputs.commit();
        FAIL() << "the commit of an incomplete set went through";
    } catch (const IoError& error) {
        EXPECT_EQ(error.code(), RTE_DISK_WRITE);
        EXPECT_EQ(std::string(error.what()), "write P.LST: No space left on device");
    }
    EXPECT_EQ(platform.fileNames(), std::vector<std::string> {"P.LST"});
    EXPECT_EQ(platform.fileText("P.LST"), "old listing");
}

TEST(OutputSet, NamesThatAreNoRegularFile)
{
    struct Case {
        FileKind kind;
        int error;
        std::string reason;
    };
    for (const Case& c : {Case {FileKind::Directory, RTE_ACCESS_DENIED, "Is a directory"},
                          Case {FileKind::Other, RTE_ACCESS_DENIED, "not a regular file"},
                          Case {FileKind::CharacterDevice, 0, ""}, Case {FileKind::SymbolicLink, 0, ""}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        MemoryPlatform platform;
        platform.setSpecial("P.OBJ", c.kind);
        OutputSet outputs(platform);
        OpenResult object = outputs.create("P.OBJ");
        EXPECT_EQ(object.error, c.error);
        EXPECT_EQ(object.reason, c.reason);
        EXPECT_EQ(object.file != nullptr, c.error == 0);
        if (object.file) writeText(*object.file, "bytes");
        outputs.commit();
        // A device takes the bytes as they come; a link is replaced by the file.
        EXPECT_EQ(platform.hasFile("P.OBJ"), c.kind == FileKind::SymbolicLink);
        EXPECT_EQ(platform.fileKind("P.OBJ", false),
                  c.kind == FileKind::SymbolicLink ? FileKind::Regular : c.kind);
    }
}

TEST(OutputSet, ANameThatMayNotBeWrittenIsRefusedBeforeAnythingIsWritten)
{
    MemoryPlatform platform;
    platform.setFile("P.OBJ", "old object");
    platform.forbidCreate("P.OBJ");
    OutputSet outputs(platform);
    OpenResult object = outputs.create("P.OBJ");
    EXPECT_EQ(object.file, nullptr);
    EXPECT_EQ(object.error, RTE_ACCESS_DENIED);
    EXPECT_EQ(object.reason, "Permission denied");
    EXPECT_EQ(platform.pendingOutputs(), 0u);
    EXPECT_EQ(platform.fileNames(), std::vector<std::string> {"P.OBJ"});
}

TEST(OutputSet, TwoSetsInOneFolderGetTemporaryNamesOfTheirOwn)
{
    MemoryPlatform platform;
    OutputSet first(platform);
    OutputSet second(platform);
    OpenResult a = first.create("sub/P.OBJ");
    OpenResult b = second.create("sub/P.OBJ");
    writeText(*a.file, "first");
    writeText(*b.file, "second");
    EXPECT_EQ(platform.pendingOutputs(), 2u);
    for (const std::string& name : platform.fileNames()) EXPECT_EQ(name.rfind("sub/.asm68-", 0), 0u) << name;
    second.commit();
    first.commit();
    EXPECT_EQ(platform.fileNames(), std::vector<std::string> {"sub/P.OBJ"});
    EXPECT_EQ(platform.fileText("sub/P.OBJ"), "first");
}

}  // namespace
}  // namespace xasm
