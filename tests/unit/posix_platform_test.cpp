// SPDX-License-Identifier: MIT
// The platform of the real programs on a real folder: an output whose
// writeback is started as it grows holds the bytes written, rewritten ones
// included, once it is put in place.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/posix_platform.h"

namespace xasm {
namespace {

namespace fs = std::filesystem;

class ScratchFolder {
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/asm68-platform-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// `size` bytes that differ from block to block and from one `seed` to another.
std::string patterned(size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i % 251 + i / 8192);
    return bytes;
}

// In the blocks the programs write, with the writeback started after each.
void writeInBlocks(File& file, const std::string& bytes)
{
    constexpr size_t BLOCK = 8192;
    for (size_t at = 0; at < bytes.size(); at += BLOCK) {
        size_t size = std::min(BLOCK, bytes.size() - at);
        ASSERT_EQ(file.write(bytes.data() + at, size), size);
        file.startWriteback();
    }
}

std::string readWhole(Platform& platform, const std::string& path)
{
    OpenResult opened = platform.openRead(path);
    if (!opened.file) return "(cannot be opened)";
    std::string bytes;
    char buffer[65536];
    while (size_t n = opened.file->read(buffer, sizeof buffer)) bytes.append(buffer, n);
    return bytes;
}

TEST(PosixOutputs, WritebackStartedAsTheFileGrowsChangesNoByte)
{
    ScratchFolder folder;
    PosixPlatform platform(0, nullptr);
    std::string finalPath = folder.file("OUT.LST");
    PendingResult pending = platform.createPending(finalPath);
    ASSERT_TRUE(pending.file) << pending.reason;
    // Across several steps of the writeback and not ending on one; then the
    // start of the file written again after a rewind.
    std::string first = patterned((9 << 20) + 1234, 'a');
    std::string again = patterned((5 << 20) + 99, 'A');
    writeInBlocks(*pending.file, first);
    pending.file->rewind();
    writeInBlocks(*pending.file, again);
    pending.file->close();
    platform.commitPending({{pending.temporaryPath, finalPath}});
    std::string expected = again + first.substr(again.size());
    std::string written = readWhole(platform, finalPath);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

}  // namespace
}  // namespace xasm
