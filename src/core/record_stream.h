// SPDX-License-Identifier: MIT
// The intermediate record stream from pass 1 to pass 2: one byte at a time
// through an 8192-byte buffer that spills to a scratch file; the record
// types and their sizes, the helpers that write them, and the rule that
// picks each line's line-end record.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "core/diagnostics.h"
#include "core/output_set.h"
#include "platform/platform.h"

namespace xasm {

constexpr size_t INTER_BLOCK_SIZE = 8192;

using RecordType = uint8_t;

// The general records; their payload follows the type byte.
inline constexpr RecordType RT_NOP = 0;
inline constexpr RecordType RT_BYTES = 1;  // RT_BYTES - 1 + n: n literal object bytes follow
inline constexpr int MAX_LITERAL_BYTES = 8;
inline constexpr RecordType RT_BYTES_LAST = RT_BYTES + MAX_LITERAL_BYTES - 1;
inline constexpr RecordType RT_EXPR_BYTE = 9;
inline constexpr RecordType RT_EXPR_WORD = 10;
inline constexpr RecordType RT_EXPR_WORD_LH = 11;
inline constexpr RecordType RT_SHOW_EXPR = 12;
inline constexpr RecordType RT_SHOW_VALUE = 13;  // a word
inline constexpr RecordType RT_ORIGIN = 15;      // a word
inline constexpr RecordType RT_DS_SKIP = 16;     // a word
inline constexpr RecordType RT_SEGMENT = 17;     // the segment slot
inline constexpr RecordType RT_RS_SKIP = 18;     // a word
inline constexpr RecordType RT_CONT_LISTED = 19;
inline constexpr RecordType RT_LINE_LISTED = 20;
inline constexpr RecordType RT_FILL = 21;   // a byte, then a word: that many copies of the byte
inline constexpr RecordType RT_SPACE = 22;  // a word: that many blank listing lines
inline constexpr RecordType RT_EJECT = 23;
inline constexpr RecordType RT_LINE_UNLISTED = 24;
inline constexpr RecordType RT_CONT_UNLISTED = 25;
inline constexpr RecordType RT_DIAGNOSTIC = 26;  // code and column
inline constexpr RecordType RT_END = 27;
// The machine records of the targets.
inline constexpr RecordType RT_FIRST_MACHINE = 28;
inline constexpr RecordType RT_LAST_MACHINE = 127;
// The records of the source stack and of lines that are only text, well
// above the machine records.
inline constexpr RecordType RT_INPUT_ENTER = 240;  // the frame (four bytes), listed flag: its first line follows
inline constexpr RecordType RT_INPUT_LEAVE = 241;  // listed flag: back to the input below
inline constexpr RecordType RT_LINE_TEXT = 242;    // a line listed without address or code
inline constexpr RecordType RT_DIAGNOSTIC_DETAIL = 243;  // code, column and the detail (four bytes)

constexpr RecordType literalBytesRecord(int count) { return static_cast<RecordType>(RT_BYTES - 1 + count); }
constexpr bool isLiteralBytesRecord(RecordType type) { return type >= RT_BYTES && type <= RT_BYTES_LAST; }
constexpr int literalByteCount(RecordType type) { return type - RT_BYTES + 1; }

// Values as the byte records take them: 16 bits read as signed.
struct ValueRange {
    int low;
    int high;
};
inline constexpr ValueRange BYTE_VALUES {-128, 255};  // a data or immediate byte, signed or not
inline constexpr ValueRange UNSIGNED_BYTE_VALUES {0, 255};
inline constexpr ValueRange BRANCH_OFFSETS {-128, 127};
inline constexpr ValueRange BIT_NUMBERS {0, 7};

constexpr bool inRange(uint16_t value, ValueRange range)
{
    int v = static_cast<int16_t>(value);
    return v >= range.low && v <= range.high;
}
constexpr uint8_t lowByte(uint16_t value) { return static_cast<uint8_t>(value); }
constexpr uint8_t highByte(uint16_t value) { return static_cast<uint8_t>(value >> 8); }

// The bytes of the stream.
class InterFile {
public:
    // Pass 1: appends one byte; false when a full block had to be written
    // and the write came up short (the disk is full).
    bool put(uint8_t byte)
    {
        bool complete = true;
        if (position_ >= INTER_BLOCK_SIZE) complete = spill();
        buffer_[position_++] = byte;
        return complete;
    }

    // Pass 1: appends `count` bytes; false as for put. A run that fits in
    // the block is one copy.
    bool putRun(const uint8_t* run, size_t count)
    {
        if (count <= INTER_BLOCK_SIZE - position_) {
            std::memcpy(buffer_.data() + position_, run, count);
            position_ += count;
            return true;
        }
        bool complete = true;
        for (size_t i = 0; i < count; ++i) complete = put(run[i]) && complete;
        return complete;
    }

    // Pass 2: the next byte.
    uint8_t get()
    {
        if (position_ >= INTER_BLOCK_SIZE) loadNextBlock();
        return buffer_[position_++];
    }

    // Pass 2: `count` bytes at once where the block holds them all, else
    // nullptr (and nothing is read: they are read one by one then). The
    // run may be loaded RUN_LOAD_WIDTH bytes wide, whatever its length:
    // the bytes after it are the stream's or the slack after the block.
    static constexpr size_t RUN_LOAD_WIDTH = MAX_LITERAL_BYTES;
    const uint8_t* getRun(size_t count)
    {
        if (count > INTER_BLOCK_SIZE - position_) return nullptr;
        const uint8_t* run = buffer_.data() + position_;
        position_ += count;
        return run;
    }

    void reset(Platform* platform);
    // Writes RT_END and turns the stream round for reading; false when the
    // final block write came up short.
    bool finish();
    bool createdOnDisk() const { return file_ != nullptr; }
    void release();

private:
    bool spill();
    void loadNextBlock();

    // A block and the slack that lets a run at its end be loaded wide;
    // only the block is written and read.
    std::array<uint8_t, INTER_BLOCK_SIZE + RUN_LOAD_WIDTH> buffer_ {};
    size_t position_ = 0;
    Platform* platform_ = nullptr;
    std::unique_ptr<File> file_;
    uint64_t blocksWritten_ = 0;
    uint64_t blocksRead_ = 0;
    bool endReached_ = false;
};

// The records as pass 1 writes them and pass 2 reads them. A short write is
// the disk-full diagnostic of the line being assembled, and the records
// lost make every output of the run incomplete.
class RecordStream {
public:
    RecordStream(LineErrors& errors, OutputSet& outputs) : errors_(errors), outputs_(outputs) {}

    void writeByte(uint8_t byte)
    {
        if (!bytes.put(byte)) reportFullDisk();
    }
    void writeWord(uint16_t word)  // high byte first
    {
        writeByte(highByte(word));
        writeByte(lowByte(word));
    }
    void writeLong(uint32_t value)  // high byte first
    {
        writeWord(static_cast<uint16_t>(value >> 16));
        writeWord(static_cast<uint16_t>(value));
    }
    // A record of a type and a word (an origin, a skip, a shown value).
    void writeWordRecord(RecordType type, uint16_t word)
    {
        writeByte(type);
        writeWord(word);
    }
    // One literal-bytes record of 1..8 object bytes.
    void writeLiteralBytes(std::initializer_list<uint8_t> objectBytes)
    {
        assert(objectBytes.size() >= 1 && objectBytes.size() <= MAX_LITERAL_BYTES);
        size_t count = std::min<size_t>(objectBytes.size(), MAX_LITERAL_BYTES);
        // A record of up to eight bytes is put together in a register: made
        // in memory byte by byte, it was read back in wider pieces, and
        // each such read waited for the byte stores before it.
        if (count < 8) {
            uint64_t word = literalBytesRecord(static_cast<int>(count));
            for (size_t i = 0; i < count; ++i) word |= uint64_t {objectBytes.begin()[i]} << (8 * (i + 1));
            if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
            std::array<uint8_t, 8> record;
            std::memcpy(record.data(), &word, 8);
            if (!bytes.putRun(record.data(), 1 + count)) reportFullDisk();
            return;
        }
        std::array<uint8_t, 1 + MAX_LITERAL_BYTES> record;
        record[0] = literalBytesRecord(static_cast<int>(count));
        std::copy_n(objectBytes.begin(), count, record.begin() + 1);
        if (!bytes.putRun(record.data(), 1 + count)) reportFullDisk();
    }
    // Writes RT_END and turns the stream round for pass 2.
    void finish();

    uint8_t readByte() { return bytes.get(); }
    const uint8_t* readRun(size_t count) { return bytes.getRun(count); }
    uint16_t readWord()
    {
        uint16_t high = readByte();
        return static_cast<uint16_t>((high << 8) | readByte());
    }
    uint32_t readLong()
    {
        uint32_t high = readWord();
        return (high << 16) | readWord();
    }

    InterFile bytes;

private:
    void reportFullDisk();

    LineErrors& errors_;
    OutputSet& outputs_;
};

// Which record ends a statement's listing line. A line is listed when the
// listing is on both at its end and at the end of the line before, or when
// it has diagnostics; a data statement that runs over several listing lines
// ends its first one with a line-end record and the others with
// continuation records.
class LineEndRecords {
public:
    void resetForPass1()
    {
        next_ = RT_LINE_LISTED;
        prevLineListed_ = true;
        split_ = false;
    }
    // `hidden`: the line is listed only with diagnostics (a line of an
    // expansion when the listing shows the calls alone).
    void startLine(bool hidden = false)
    {
        current_ = next_;
        hidden_ = hidden;
    }
    // A line that is never listed unless it has diagnostics (.EJECT).
    void unlistLine() { current_ = RT_LINE_UNLISTED; }
    // The record that ends the statement; `listingOn` as the line ends.
    RecordType lineEnd(bool listingOn, bool hasDiagnostics)
    {
        if (!listingOn || !prevLineListed_) {
            next_ = RT_LINE_UNLISTED;
            if (!isContinuation(current_)) current_ = RT_LINE_UNLISTED;
        }
        if (hasDiagnostics && !split_) return RT_LINE_LISTED;
        return hidden_ ? hide(current_) : current_;
    }
    // The record that breaks a data statement's listing line.
    RecordType lineBreak(bool listingOn, bool hasDiagnostics)
    {
        RecordType continuation = listingOn && !hidden_ ? RT_CONT_LISTED : RT_CONT_UNLISTED;
        if (split_) return continuation;
        RecordType first = lineEnd(listingOn, hasDiagnostics);
        split_ = true;
        current_ = continuation;
        return first;
    }
    // After the line-end record is written.
    void endLine(bool listingOn)
    {
        prevLineListed_ = listingOn;
        next_ = RT_LINE_LISTED;
        split_ = false;
    }

private:
    static bool isContinuation(RecordType type) { return type == RT_CONT_LISTED || type == RT_CONT_UNLISTED; }
    static RecordType hide(RecordType type)
    {
        if (type == RT_LINE_LISTED) return RT_LINE_UNLISTED;
        return type == RT_CONT_LISTED ? RT_CONT_UNLISTED : type;
    }

    RecordType current_ = RT_LINE_LISTED;
    RecordType next_ = RT_LINE_LISTED;
    bool prevLineListed_ = true;
    bool split_ = false;
    bool hidden_ = false;
};

}  // namespace xasm
