// SPDX-License-Identifier: MIT
// The intermediate record stream from pass 1 to pass 2: one byte at a time
// through an 8192-byte buffer that spills to a scratch file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace xasm {

struct AsmState;

constexpr size_t INTER_BLOCK_SIZE = 8192;

using RecordType = uint8_t;

inline constexpr RecordType RT_NOP = 0;
inline constexpr RecordType RT_BYTES = 1;  // 1..8: that many literal bytes follow
inline constexpr RecordType RT_EXPR_BYTE = 9;
inline constexpr RecordType RT_EXPR_WORD = 10;
inline constexpr RecordType RT_EXPR_WORD_LH = 11;
inline constexpr RecordType RT_SHOW_EXPR = 12;
inline constexpr RecordType RT_SHOW_VALUE = 13;
inline constexpr RecordType RT_ORIGIN = 15;
inline constexpr RecordType RT_DS_SKIP = 16;
inline constexpr RecordType RT_SEGMENT = 17;
inline constexpr RecordType RT_RS_SKIP = 18;
inline constexpr RecordType RT_CONT_LISTED = 19;
inline constexpr RecordType RT_LINE_LISTED = 20;
inline constexpr RecordType RT_EJECT = 23;
inline constexpr RecordType RT_LINE_UNLISTED = 24;
inline constexpr RecordType RT_CONT_UNLISTED = 25;
inline constexpr RecordType RT_DIAGNOSTIC = 26;
inline constexpr RecordType RT_END = 27;
inline constexpr RecordType RT_FIRST_MACHINE = 28;
inline constexpr RecordType RT_LAST_MACHINE = 127;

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

    // Pass 2: the next byte.
    uint8_t get()
    {
        if (position_ >= INTER_BLOCK_SIZE) loadNextBlock();
        return buffer_[position_++];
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

    std::array<uint8_t, INTER_BLOCK_SIZE> buffer_ {};
    size_t position_ = 0;
    Platform* platform_ = nullptr;
    std::unique_ptr<File> file_;
    uint64_t blocksWritten_ = 0;
    uint64_t blocksRead_ = 0;
    bool endReached_ = false;
};

void writeRecordByte(AsmState& state, uint8_t byte);
void writeRecordWord(AsmState& state, uint16_t word);  // high byte first
void finishInterFile(AsmState& state);
uint8_t readRecordByte(AsmState& state);
uint16_t readRecordWord(AsmState& state);

// Pass 2: reads and handles one record; false once RT_END has been read.
bool dispatchRecord(AsmState& state);

}  // namespace xasm
