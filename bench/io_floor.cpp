// SPDX-License-Identifier: MIT
// The I/O floor of one assembly: what any two-pass assembler of the same
// design must at least spend in the kernel. It reads the source twice and
// writes a listing and an object file of the sizes the assembler wrote, all
// in 8192-byte blocks, the size of the assemblers' buffers, and does nothing
// else with the bytes. The assemblers hand the system up to 16 of their
// output blocks in one gathered write, which costs the kernel less; with
// WRITE_BYTES (131072 for that) the floor writes that many bytes a call, so
// that both floors can be shown: the one of 8192-byte writes, as measured
// from the start, and the one of the assemblers' own writes.
//
//     io_floor SOURCE LISTING LISTING_BYTES OBJECT OBJECT_BYTES [WRITE_BYTES]
//
// bench/run.py runs it beside the assemblers, on the same source and with
// the sizes of their outputs, and prints each program's time as a multiple
// of this one's.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t BLOCK_SIZE = 8192;

[[noreturn]] void fail(const char* what, const char* name)
{
    std::fprintf(stderr, "io_floor: %s %s: %s\n", what, name, std::strerror(errno));
    std::exit(1);
}

// One pass over the source, block by block, as both passes read it.
void readOnce(const char* name, std::array<char, BLOCK_SIZE>& block)
{
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open", name);
    for (;;) {
        ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0) fail("read", name);
        if (got == 0) break;
    }
    ::close(fd);
}

// A file of `bytes` bytes, replacing an earlier one as the assemblers do,
// written `block.size()` bytes a call.
void writeFile(const char* name, unsigned long long bytes, const std::vector<char>& block)
{
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) fail("create", name);
    while (bytes > 0) {
        size_t part = bytes < block.size() ? static_cast<size_t>(bytes) : block.size();
        if (::write(fd, block.data(), part) != static_cast<ssize_t>(part)) fail("write", name);
        bytes -= part;
    }
    if (::close(fd) != 0) fail("close", name);
}

unsigned long long sizeArgument(const char* text)
{
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') {
        std::fprintf(stderr, "io_floor: not a size: %s\n", text);
        std::exit(2);
    }
    return value;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: io_floor SOURCE LISTING LISTING_BYTES OBJECT OBJECT_BYTES [WRITE_BYTES]\n");
        return 2;
    }
    unsigned long long listingBytes = sizeArgument(argv[3]);
    unsigned long long objectBytes = sizeArgument(argv[5]);
    unsigned long long writeBytes = argc == 7 ? sizeArgument(argv[6]) : BLOCK_SIZE;
    if (writeBytes == 0 || writeBytes > (1u << 30)) {
        std::fprintf(stderr, "io_floor: WRITE_BYTES must be 1 to 2^30\n");
        return 2;
    }
    std::array<char, BLOCK_SIZE> block {};
    readOnce(argv[1], block);
    readOnce(argv[1], block);
    // What is written is zero bytes (their content costs nothing).
    std::vector<char> written(static_cast<size_t>(writeBytes));
    writeFile(argv[2], listingBytes, written);
    writeFile(argv[4], objectBytes, written);
    return 0;
}
