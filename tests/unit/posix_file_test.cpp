// SPDX-License-Identifier: MIT
// A file of the system takes several buffers in one gathered write: every
// part goes in, in order, however many there are and of whatever sizes, and
// where the file can grow no further it stops where the same bytes written
// one buffer at a time stop; the writeback started as an output grows
// changes none of its bytes. Each case runs in a child process, since the
// platform takes the process's signals and the size limit is the process's.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix_platform.h"

namespace xasm {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void failChild(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

std::string contentOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parts cut from `text` at the given sizes, which must add up to its length.
std::vector<WritePart> partsOf(const std::string& text, const std::vector<size_t>& sizes)
{
    std::vector<WritePart> parts;
    size_t at = 0;
    for (size_t size : sizes) {
        parts.push_back({text.data() + at, size});
        at += size;
    }
    return parts;
}

// Writes `text` in `sizes` to a new file of the platform in a fresh folder
// and returns what went in and what the file holds.
struct Gathered {
    size_t written = 0;
    std::string content;
    std::string shortReason;
};

Gathered writeGathered(const std::string& text, const std::vector<size_t>& sizes)
{
    char name[] = "asm685";
    char* argv[] = {name, nullptr};
    PosixPlatform platform(1, argv);
    fs::path folder = fs::path(::testing::TempDir()) / ("gathered-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::path path = folder / "G.OUT";
    OpenResult opened = platform.create(path.string());
    if (!opened.file) failChild("cannot create " + path.string() + ": " + opened.reason);
    Gathered result;
    std::vector<WritePart> parts = partsOf(text, sizes);
    opened.file->writeParts(parts, result.written);
    result.shortReason = opened.file->shortWriteReason();
    opened.file->close();
    result.content = contentOf(path);
    fs::remove_all(folder);
    return result;
}

std::string patterned(size_t bytes)
{
    std::string text(bytes, '\0');
    for (size_t at = 0; at < bytes; ++at) text[at] = static_cast<char>('A' + at * 7 % 53);
    return text;
}

void gatherManyPartsOfEverySize()
{
    // More parts than one system call takes, empty ones among them, and
    // sizes that leave every system call's end inside a part.
    std::vector<size_t> sizes;
    size_t total = 0;
    for (size_t part = 0; part < 41; ++part) {
        size_t size = part % 9 == 0 ? 0 : part * 811 % 9000;
        sizes.push_back(size);
        total += size;
    }
    std::string text = patterned(total);
    Gathered gathered = writeGathered(text, sizes);
    if (gathered.written != total) failChild("written " + std::to_string(gathered.written));
    if (gathered.content != text) failChild("the file does not hold the parts in order");
    std::_Exit(0);
}

void stopWhereTheFileCanGrowNoFurther()
{
    constexpr size_t LIMIT = 20000;
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {LIMIT, LIMIT};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) failChild("setrlimit");
    std::string text = patterned(5 * 8192);
    Gathered gathered = writeGathered(text, std::vector<size_t>(5, 8192));
    if (gathered.written != LIMIT) failChild("written " + std::to_string(gathered.written));
    if (gathered.content != text.substr(0, LIMIT)) failChild("the file does not hold the first bytes");
    if (gathered.shortReason != "File too large") failChild("reason " + gathered.shortReason);
    std::_Exit(0);
}

// As the writer thread writes an output: runs of 8192-byte blocks in
// gathered writes, the writeback started after each run.
void writeInRuns(File& file, const std::string& text)
{
    constexpr size_t BLOCK = 8192;
    constexpr size_t RUN = 16 * BLOCK;
    for (size_t at = 0; at < text.size(); at += RUN) {
        std::vector<size_t> sizes;
        for (size_t part = at; part < std::min(at + RUN, text.size()); part += BLOCK)
            sizes.push_back(std::min(BLOCK, text.size() - part));
        std::string run = text.substr(at, RUN);
        size_t written = 0;
        file.writeParts(partsOf(run, sizes), written);
        if (written != run.size()) failChild("written " + std::to_string(written));
        file.startWriteback();
    }
}

void writebackStartedAsTheFileGrowsChangesNoByte()
{
    char name[] = "asm685";
    char* argv[] = {name, nullptr};
    PosixPlatform platform(1, argv);
    fs::path folder = fs::path(::testing::TempDir()) / ("writeback-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string finalPath = (folder / "OUT.LST").string();
    PendingResult pending = platform.createPending(finalPath);
    if (!pending.file) failChild("cannot create " + finalPath + ": " + pending.reason);
    // Across several steps of the writeback and not ending on one; then the
    // start of the file written again after a rewind.
    std::string first = patterned((9 << 20) + 1234);
    std::string again = patterned((5 << 20) + 99);
    for (char& c : again) c = static_cast<char>(c ^ 0x20);
    writeInRuns(*pending.file, first);
    pending.file->rewind();
    writeInRuns(*pending.file, again);
    pending.file->close();
    platform.commitPending({{pending.temporaryPath, finalPath}});
    bool same = contentOf(finalPath) == again + first.substr(again.size());
    fs::remove_all(folder);
    if (!same) failChild("the file does not hold the bytes written");
    std::_Exit(0);
}

TEST(PosixFileDeathTest, AGatheredWriteTakesEveryPartInOrder)
{
    EXPECT_EXIT(gatherManyPartsOfEverySize(), ::testing::ExitedWithCode(0), "");
}

TEST(PosixFileDeathTest, AGatheredWriteStopsWhereTheFileCanGrowNoFurther)
{
    EXPECT_EXIT(stopWhereTheFileCanGrowNoFurther(), ::testing::ExitedWithCode(0), "");
}

TEST(PosixFileDeathTest, AWritebackStartedAsTheFileGrowsChangesNoByte)
{
    EXPECT_EXIT(writebackStartedAsTheFileGrowsChangesNoByte(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace xasm
