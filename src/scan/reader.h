// The source reader: the source file one byte at a time through an
// 8192-byte block buffer, with the end-of-data mark (26) once it is used up.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace xasm {

struct AsmState;

constexpr size_t SOURCE_BLOCK_SIZE = 8192;
constexpr uint8_t END_OF_DATA = 26;

struct SourceReader {
    std::unique_ptr<File> file;
    std::array<uint8_t, SOURCE_BLOCK_SIZE> buffer {};
    size_t readPosition = 0;
    size_t validEnd = 0;  // one past the last byte of file data
    bool exhausted = false;

    uint8_t curChar = END_OF_DATA;
    uint8_t sourceColumn = 0;  // characters of the line before curChar, wrapping
    bool countColumns = false;  // mirrors inPass1
    // Line feeds read so far: the line an editor shows is this plus 1. The
    // assembler's own line numbers count statements, and an empty line of
    // a file with bare line feeds joins the line before it.
    uint32_t lineFeedsRead = 0;

    uint32_t editorLine() const { return lineFeedsRead + 1; }

    void readChar()
    {
        if (curChar == '\n') ++lineFeedsRead;
        if (readPosition >= validEnd) refill();
        curChar = buffer[readPosition++];
        if (countColumns) ++sourceColumn;
    }

    // Empties the reader and delivers the first byte of the (re)opened file.
    void startReading()
    {
        readPosition = 0;
        validEnd = 0;
        exhausted = false;
        curChar = 0;
        lineFeedsRead = 0;
        readChar();
    }

private:
    void refill();
};

// The pass-1 set-up of every part of the run, ending with the first character.
void initPass1(AsmState& state);

}  // namespace xasm
