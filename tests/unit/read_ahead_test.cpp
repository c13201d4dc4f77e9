// SPDX-License-Identifier: MIT
// Blocks read ahead by the writer thread: each read gives the bytes, the count
// and the failure of the same read made at once, in order; nothing is read
// past a block that came up short or failed; a rewind reads from the start
// again; a block lent stays put until the next read; and closing a file, or
// creating or writing a named file that may be the one read, drops what was
// read ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/memory_platform.h"
#include "platform/read_ahead.h"
#include "platform/write_behind.h"

namespace xasm {
namespace {

constexpr size_t BLOCK = ReadAheadStream::BLOCK_SIZE;

// A regular file whose reads any thread may make, logged by offset; the
// read at `failAt` fails as a device error would.
class LoggedFile : public File {
public:
    explicit LoggedFile(std::string content) : File("L.ASM"), content_(std::move(content)) {}

    size_t read(void* buffer, size_t size) override
    {
        size_t got = readAt(position_, buffer, size);
        position_ += got;
        return got;
    }
    size_t readAt(uint64_t offset, void* buffer, size_t size) override
    {
        std::lock_guard lock(mutex_);
        offsets_.push_back(offset);
        if (closed_) throw IoError(RTE_FILE_NOT_OPEN, "read", path(), "file not open");
        if (offset == failAt_) throw IoError(RTE_DISK_READ, "read", path(), "Input/output error");
        if (offset >= content_.size()) return 0;
        size_t got = std::min(size, content_.size() - offset);
        std::memcpy(buffer, content_.data() + offset, got);
        return got;
    }
    size_t write(const void*, size_t) override { return 0; }
    size_t writeAt(uint64_t, const void*, size_t) override { return 0; }
    void rewind() override { position_ = 0; }
    void close() override
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        offsetsBeforeClose_ = offsets_.size();
    }
    bool regular() const override { return regular_; }

    void failAt(uint64_t offset) { failAt_ = offset; }
    void notRegular() { regular_ = false; }
    void replace(std::string content)
    {
        std::lock_guard lock(mutex_);
        content_ = std::move(content);
    }
    std::vector<uint64_t> offsets()
    {
        std::lock_guard lock(mutex_);
        return offsets_;
    }
    size_t readsAfterClose()
    {
        std::lock_guard lock(mutex_);
        return offsets_.size() - offsetsBeforeClose_;
    }

private:
    std::mutex mutex_;
    std::string content_;
    std::vector<uint64_t> offsets_;
    uint64_t position_ = 0;
    uint64_t failAt_ = UINT64_MAX;
    bool closed_ = false;
    bool regular_ = true;
    size_t offsetsBeforeClose_ = 0;
};

// Block n holds the letter 'a' + n % 26 throughout; the last is cut short.
std::string blocks(size_t whole, size_t tail)
{
    std::string text;
    for (size_t n = 0; n <= whole; ++n) text.append(n < whole ? BLOCK : tail, static_cast<char>('a' + n % 26));
    return text;
}

// Gives the reader thread time to take whatever it was asked for.
void letTheReaderRun() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

uint64_t furthest(const std::vector<uint64_t>& offsets) { return *std::max_element(offsets.begin(), offsets.end()); }

// Reads the stream to its end as the source reader does, lent or copied.
std::string readToTheEnd(ReadAheadStream& stream, bool lent, std::vector<size_t>& counts)
{
    std::string seen;
    std::vector<uint8_t> buffer(BLOCK);
    for (uint64_t at = 0;;) {
        const uint8_t* bytes = nullptr;
        size_t got = stream.readAt(at, buffer.data(), BLOCK, lent ? &bytes : nullptr);
        if (!lent) bytes = buffer.data();
        seen.append(reinterpret_cast<const char*>(bytes), got);
        counts.push_back(got);
        at += got;
        if (got < BLOCK) return seen;
    }
}

class ReadAheadStreamTest : public ::testing::TestWithParam<bool> {};

TEST_P(ReadAheadStreamTest, ReadsGiveTheBytesAndCountsInOrderAndNothingPastTheShortOne)
{
    // More blocks than the stream keeps ahead, so that it asks again.
    const size_t whole = 3 * ReadAheadStream::DEPTH + 1;
    LoggedFile file(blocks(whole, 100));
    WriteBehind reader(true);
    std::vector<size_t> counts;
    {
        ReadAheadStream stream(reader, file);
        EXPECT_EQ(readToTheEnd(stream, GetParam(), counts), blocks(whole, 100));
        letTheReaderRun();
    }
    std::vector<size_t> expected(whole, BLOCK);
    expected.push_back(100);
    EXPECT_EQ(counts, expected);
    std::vector<uint64_t> offsets = file.offsets();
    EXPECT_EQ(furthest(offsets), whole * BLOCK);
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(std::adjacent_find(offsets.begin(), offsets.end()), offsets.end()) << "a block read twice";
}

TEST_P(ReadAheadStreamTest, AFailureIsThrownAtTheReadOfItsBlockAndNothingIsReadPastIt)
{
    LoggedFile file(blocks(20, 0));
    file.failAt(5 * BLOCK);
    WriteBehind reader(true);
    ReadAheadStream stream(reader, file);
    std::vector<uint8_t> buffer(BLOCK);
    const uint8_t* bytes = nullptr;
    for (uint64_t n = 0; n < 5; ++n)
        EXPECT_EQ(stream.readAt(n * BLOCK, buffer.data(), BLOCK, GetParam() ? &bytes : nullptr), BLOCK);
    try {
        stream.readAt(5 * BLOCK, buffer.data(), BLOCK, GetParam() ? &bytes : nullptr);
        ADD_FAILURE() << "the read of the failing block returned";
    } catch (const IoError& error) {
        EXPECT_EQ(error.code(), RTE_DISK_READ);
        EXPECT_EQ(error.reason(), "Input/output error");
    }
    letTheReaderRun();
    EXPECT_EQ(furthest(file.offsets()), 5 * BLOCK);
}

TEST_P(ReadAheadStreamTest, ARewoundStreamReadsFromTheStartAgain)
{
    LoggedFile file(blocks(12, 7));
    WriteBehind reader(true);
    ReadAheadStream stream(reader, file);
    std::vector<uint8_t> buffer(BLOCK);
    for (uint64_t n = 0; n < 3; ++n) stream.readAt(n * BLOCK, buffer.data(), BLOCK);
    stream.rewound();
    std::vector<size_t> counts;
    EXPECT_EQ(readToTheEnd(stream, GetParam(), counts), blocks(12, 7));
}

INSTANTIATE_TEST_SUITE_P(LentOrCopied, ReadAheadStreamTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Lent" : "Copied"; });

TEST(ReadAheadStream, ABlockLentStaysPutUntilTheNextRead)
{
    LoggedFile file(blocks(4 * ReadAheadStream::DEPTH, 0));
    WriteBehind reader(true);
    ReadAheadStream stream(reader, file);
    std::vector<uint8_t> buffer(BLOCK);
    const uint8_t* bytes = nullptr;
    for (uint64_t n = 0; n < 3 * ReadAheadStream::DEPTH; ++n) {
        stream.readAt(n * BLOCK, buffer.data(), BLOCK, &bytes);
        // The reader fills every place of the ring it was given meanwhile.
        if (n % 5 == 0) letTheReaderRun();
        std::string expected(BLOCK, static_cast<char>('a' + n % 26));
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(bytes), BLOCK), expected) << "block " << n;
        // What was lent stays when the blocks ahead are dropped.
        if (n % 7 == 0) stream.discard();
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(bytes), BLOCK), expected) << "block " << n;
    }
}

TEST(ReadAheadStream, WithoutAThreadEveryReadIsMadeWhenAskedFor)
{
    LoggedFile file(blocks(10, 3));
    WriteBehind reader(false);
    ReadAheadStream stream(reader, file);
    std::vector<size_t> counts;
    EXPECT_EQ(readToTheEnd(stream, true, counts), blocks(10, 3));
    std::vector<uint64_t> expected;
    for (uint64_t n = 0; n <= 10; ++n) expected.push_back(n * BLOCK);
    EXPECT_EQ(file.offsets(), expected);
}

// A platform whose source is the logged file.
class LoggedSourcePlatform : public MemoryPlatform {
public:
    explicit LoggedSourcePlatform(LoggedFile*& opened) : opened_(opened) {}
    OpenResult openRead(const std::string&) override
    {
        auto file = std::make_unique<LoggedFile>(blocks(30, 10));
        if (!regular_) file->notRegular();
        opened_ = file.get();
        OpenResult result;
        result.file = std::move(file);
        return result;
    }
    bool regular_ = true;

private:
    LoggedFile*& opened_;
};

using Reads = WriteBehindPlatform::Reads;

struct PlatformRead {
    LoggedFile* file = nullptr;
    LoggedSourcePlatform inner {file};
};

// Reads the first two blocks through the platform and lets the reader go on.
std::unique_ptr<File> openAndReadTwo(WriteBehindPlatform& platform)
{
    std::unique_ptr<File> file = platform.openRead("L.ASM").file;
    std::vector<uint8_t> buffer(BLOCK);
    const uint8_t* bytes = nullptr;
    EXPECT_EQ(file->read(buffer.data(), BLOCK), BLOCK);
    EXPECT_EQ(file->readInPlace(buffer.data(), BLOCK, bytes), BLOCK);
    EXPECT_EQ(bytes[0], 'b');
    letTheReaderRun();
    return file;
}

TEST(ReadAheadPlatform, OnlyTheProgramsModeReadsAheadAndOnlyARegularFile)
{
    struct Case {
        Reads reads;
        bool threaded;
        bool regular;
        bool readsAhead;
    };
    for (Case c : {Case {Reads::ReadAhead, true, true, true}, Case {Reads::GoAhead, true, true, false},
                   Case {Reads::Wait, true, true, false}, Case {Reads::ReadAhead, false, true, false},
                   Case {Reads::ReadAhead, true, false, false}}) {
        PlatformRead run;
        run.inner.regular_ = c.regular;
        WriteBehindPlatform platform(run.inner, c.threaded, c.reads);
        std::unique_ptr<File> file = openAndReadTwo(platform);
        EXPECT_EQ(furthest(run.file->offsets()) > BLOCK, c.readsAhead)
            << static_cast<int>(c.reads) << c.threaded << c.regular;
    }
}

TEST(ReadAheadPlatform, AFileClosedWithBlocksReadAheadIsReadNoMore)
{
    PlatformRead run;
    WriteBehindPlatform platform(run.inner, true, Reads::ReadAhead);
    std::unique_ptr<File> file = openAndReadTwo(platform);
    file->close();
    std::vector<uint8_t> buffer(BLOCK);
    EXPECT_THROW(file->read(buffer.data(), BLOCK), IoError);
    letTheReaderRun();
    // Only the read after the close, which fails as the file's own does.
    EXPECT_EQ(run.file->readsAfterClose(), 1u);
}

TEST(ReadAheadPlatform, ARewoundFileReadsFromItsStart)
{
    PlatformRead run;
    WriteBehindPlatform platform(run.inner, true, Reads::ReadAhead);
    std::unique_ptr<File> file = openAndReadTwo(platform);
    file->rewind();
    std::vector<uint8_t> buffer(BLOCK);
    const uint8_t* bytes = nullptr;
    for (char letter : std::string("abcdefghijklmn")) {
        ASSERT_EQ(file->readInPlace(buffer.data(), BLOCK, bytes), BLOCK);
        EXPECT_EQ(bytes[BLOCK - 1], letter);
    }
}

// A named file created or written at once may be the very file read
// ahead: what follows is read again, after the change.
TEST(ReadAheadPlatform, CreatingOrWritingANamedFileDropsWhatWasReadAhead)
{
    for (bool byWriting : {false, true}) {
        PlatformRead run;
        WriteBehindPlatform platform(run.inner, true, Reads::ReadAhead);
        std::unique_ptr<File> named;
        if (byWriting) named = platform.create("OTHER.TXT").file;
        std::unique_ptr<File> file = openAndReadTwo(platform);
        run.file->replace(std::string(40 * BLOCK, 'z'));
        if (byWriting)
            named->write("x", 1);
        else
            platform.create("OTHER.TXT");
        std::vector<uint8_t> buffer(BLOCK);
        EXPECT_EQ(file->read(buffer.data(), BLOCK), BLOCK);
        EXPECT_EQ(buffer[0], 'z') << byWriting;
    }
}

}  // namespace
}  // namespace xasm
