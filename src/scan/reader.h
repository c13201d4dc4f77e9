// SPDX-License-Identifier: MIT
// The source reader: the source file one byte at a time through an
// 8192-byte block buffer, with the end-of-data mark (26) once it is used up.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/platform.h"
#include "scan/characters.h"

namespace xasm {

constexpr size_t SOURCE_BLOCK_SIZE = 8192;
constexpr uint8_t END_OF_DATA = 26;
// The control characters that matter in a source.
constexpr uint8_t TAB = 9;
constexpr uint8_t LF = 10;
constexpr uint8_t FF = 12;
constexpr uint8_t CR = 13;

// The characters of a line's text: everything but a line end and the
// end-of-data mark.
inline constexpr std::array<bool, 256> LINE_TEXT = [] {
    std::array<bool, 256> text {};
    text.fill(true);
    text[CR] = text[LF] = text[FF] = text[END_OF_DATA] = false;
    return text;
}();

enum class RunKind { Generic, Text, Blanks };

// How many leading bytes of `bytes`, in whole eight-byte words, surely
// belong to a run of the given kind (a Text run keeps every byte from 32
// up; a Blanks run keeps blanks); the rest is left to a byte-by-byte look.
template <RunKind kind>
size_t wordsOfRun(const uint8_t* bytes, size_t count)
{
    size_t done = 0;
    if constexpr (kind == RunKind::Text) {
        while (done + 8 <= count && chars::words::controlBytes(chars::words::load(bytes + done)) == 0) done += 8;
    } else if constexpr (kind == RunKind::Blanks) {
        while (done + 8 <= count) {
            uint64_t word;
            std::memcpy(&word, bytes + done, 8);
            if (word != 0x2020202020202020ULL) break;
            done += 8;
        }
    }
    return done;
}

// What an input other than the source file is read from: an included file
// through a block buffer of its own, or a text in memory (the lines of a
// macro expansion), delivered `fills` times in a row (a repetition).
struct NestedInput {
    std::unique_ptr<File> file;
    std::unique_ptr<std::array<uint8_t, SOURCE_BLOCK_SIZE>> block;
    const uint8_t* text = nullptr;
    size_t textSize = 0;
    uint32_t fills = 1;
};

struct SourceReader {
    SourceReader() = default;
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    std::unique_ptr<File> file;
    std::array<uint8_t, SOURCE_BLOCK_SIZE> buffer {};
    // The bytes being read: the source file's block, or those of the nested
    // input on top of the source stack.
    const uint8_t* data = buffer.data();
    size_t readPosition = 0;
    size_t validEnd = 0;  // one past the last byte of file data
    bool exhausted = false;
    NestedInput* nested = nullptr;  // null while the source file itself is read
    // Counts every change of the block being read (a block delivered by
    // any input, an input returned to): a place in `data` stands for the
    // same byte only while this stays.
    uint64_t blockChanges = 0;

    uint8_t curChar = END_OF_DATA;
    // Line feeds read so far: the line an editor shows is this plus 1. The
    // assembler's own line numbers count statements, and an empty line of
    // a file with bare line feeds joins the line before it.
    uint32_t lineFeedsRead = 0;

    uint32_t editorLine() const { return lineFeedsRead + 1; }

    // The characters of the line before curChar, wrapping at 256: where
    // curChar stands less where the line's first character stood, so that
    // reading a character keeps no count. While columns are not counted
    // (outside pass 1) the column stands still.
    uint8_t column() const
    {
        return countColumns_ ? static_cast<uint8_t>(readPosition - 1 - columnOrigin_) : heldColumn_;
    }
    void setColumn(uint8_t column)
    {
        if (countColumns_)
            columnOrigin_ = readPosition - 1 - column;
        else
            heldColumn_ = column;
    }
    void countColumns(bool on)
    {
        uint8_t now = column();
        countColumns_ = on;
        setColumn(now);
    }
    // The end-of-data mark of a nested input ends that input, not the source.
    bool atEndOfNestedInput() const { return curChar == END_OF_DATA && nested != nullptr; }

    void readChar()
    {
        lineFeedsRead += curChar == '\n';
        if (readPosition >= validEnd) refill();
        curChar = data[readPosition++];
    }

    // The bytes of the block from the current character on: `available()`
    // of them, the current character first. A scanner looks ahead in them
    // and then passes over what it took in one step.
    // (Before the first character is read, nothing is available.)
    const uint8_t* cursor() const { return readPosition == 0 ? data : data + readPosition - 1; }
    size_t available() const { return readPosition == 0 ? 0 : validEnd - (readPosition - 1); }
    // The same once a character has been read (a scanner's view: a name,
    // a digit or a blank is the current character only after a read), so
    // without the test for the start.
    const uint8_t* cursorAfterRead() const { return data + readPosition - 1; }
    size_t availableAfterRead() const { return validEnd - (readPosition - 1); }
    // Passes over `count` characters from the current one, exactly as that
    // many readChar calls would: none of them may be a line feed, and the
    // character after them must lie in the block (count < available()).
    void passOver(size_t count)
    {
        readPosition += count;
        curChar = data[readPosition - 1];
    }
    // The same for the current character, a line feed.
    void passOverLineFeed()
    {
        ++lineFeedsRead;
        passOver(1);
    }

    // Reads on while `keep[curChar]` is set, exactly as that many readChar
    // calls would, and hands each run of kept characters to
    // `sink(const uint8_t* bytes, size_t count)` straight from the buffer.
    // `kind` lets long runs be skipped eight bytes at a time: Text for sets
    // that keep every byte from 32 up, Blanks for blanks and tabs.
    template <RunKind kind = RunKind::Generic, class Sink>
    void consumeWhile(const std::array<bool, 256>& keep, Sink&& sink)
    {
        while (keep[curChar]) {
            // curChar is always the byte before readPosition.
            const uint8_t* bytes = data;
            size_t start = readPosition - 1;
            size_t end = readPosition + wordsOfRun<kind>(bytes + readPosition, validEnd - readPosition);
            while (end < validEnd && keep[bytes[end]]) ++end;
            sink(bytes + start, end - start);
            // All but the last character of the run are consumed here; the
            // last one by readChar, which also refills the buffer.
            if (keep['\n'])
                for (size_t i = start; i < end - 1; ++i) lineFeedsRead += bytes[i] == '\n';
            readPosition = end;
            curChar = bytes[end - 1];
            readChar();
        }
    }

    // Empties the reader and delivers the first byte of the (re)opened file,
    // or of the nested input that has just been put in place. The column
    // goes on from where it stood.
    void startReading()
    {
        uint8_t held = column();
        if (!nested) data = buffer.data();
        readPosition = 0;
        validEnd = 0;
        exhausted = false;
        curChar = 0;
        lineFeedsRead = 0;
        readChar();
        setColumn(held);
    }

private:
    void refill();
    void refillNested();

    bool countColumns_ = false;  // mirrors inPass1
    // The position, in the coordinates of the current block, of the
    // line's column 0 (moved by each refill, modulo 2^64).
    size_t columnOrigin_ = 0;
    uint8_t heldColumn_ = 0;  // the column while columns are not counted
};

}  // namespace xasm
