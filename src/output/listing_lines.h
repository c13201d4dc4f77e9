// SPDX-License-Identifier: MIT
// The listing lines of pass 2: source lines with their number, address and
// code bytes, continuation lines, and the diagnostics under each line.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/run_state.h"
#include "output/code_position.h"
#include "output/hex_digits.h"
#include "output/listing_writer.h"
#include "scan/reader.h"

namespace xasm {

// Where the fields of a listed line begin: "000001 0100 A601             LOOP: ..."
inline constexpr int LINE_NUMBER_WIDTH = 7;    // six digits and a blank
inline constexpr int ADDRESS_FIELD_WIDTH = 5;  // four digits and a blank
inline constexpr int CODE_FIELD_WIDTH = 2 * 8;
inline constexpr int LINE_PREFIX_WIDTH = LINE_NUMBER_WIDTH + ADDRESS_FIELD_WIDTH + CODE_FIELD_WIDTH;

// A line number as the listing prints it: six digits, from 000000 again
// after 999999.
std::string sixDigitLineNumber(uint32_t line);

// The number of the next line to list, as it is printed, and the lines
// read so far (the number of the line last read).
struct LineNumbers {
    std::array<char, 6> lineNumberText {'0', '0', '0', '0', '0', '1'};
    uint32_t linesRead = 0;
};

// A source line that is copied into the listing in one move: its length
// with the line end, and the line feeds of its line end (LF, CR LF or
// LF LF; a CR alone has none).
struct PlainLine {
    size_t length = 0;
    uint32_t lineFeeds = 0;
};

// What a listed line works on. The record loop of pass 2 hands in the
// members of its one state, each at a fixed place there rather than
// behind a reference of its own.
struct ListedLineParts {
    ListingWriter& listing;
    PassTwoState& pass2;
    SourceReader& reader;
    RunState& run;
};

// The line-end records of pass 2. The source is read a second time here, a
// statement at a time, for the text of each listed line.
class ListingLines {
public:
    ListingLines(ListingWriter& listing, PassTwoState& pass2, SourceReader& reader, RunState& run)
        : listing_(listing), pass2_(pass2), reader_(reader), run_(run)
    {
    }

    void resetForPass2();
    void lineListed();
    // The same, given its parts; inline, for the record loop of pass 2.
    void lineListed(const ListedLineParts& parts);
    void lineUnlisted();
    // The same, given its parts; inline, for the record loop of pass 2.
    void lineUnlisted(const ListedLineParts& parts);
    void continuation(bool listed);
    // A line that is listed without address or code: a line skipped by a
    // false condition, a line of a macro or repetition body.
    void lineText();
    // The marks of the source stack: where an included file starts and
    // ends, and the character before each line's text that tells the
    // line's input (a blank for the source file, the depth of an included
    // file, + for an expansion).
    void enterFile(const std::string& path);
    void leaveFile(const std::string& path);
    void setInputMark(char mark) { inputMark_ = static_cast<uint8_t>(mark); }
    // Ends the listing line of an input's last line that had no line end,
    // before the lines of the next input.
    void closeOpenLine();
    // Counts, reports and lists the current line's diagnostics, then empties
    // the list.
    void listDiagnostics();

    LineNumbers numbers;

private:
    ListedLineParts parts() { return {listing_, pass2_, reader_, run_}; }
    void advanceLineNumber();
    static void formatAddressField(PassTwoState& pass2, uint8_t* out);
    static void formatCodeBytes(PassTwoState& pass2, uint8_t* out);
    void formatLinePrefix(const ListedLineParts& parts, uint8_t* out);
    void listLinePrefix();
    void listBlankPrefix();
    bool hasDiagnostics() const;
    // With `FIELDS` false the prefix has blanks for the address and code.
    template <bool FIELDS>
    bool listPlainLine(const ListedLineParts& parts);
    void formatBlankPrefix(PassTwoState& pass2, uint8_t* out);
    void finishListedLine(const ListedLineParts& parts, uint32_t nextStatement);
    static bool statementGoesOn(const SourceReader& reader, uint32_t nextStatement);
    void copySourceLine(bool list);
    static void passOverPlainLine(SourceReader& reader, PlainLine line);
    void copyLineByCharacters(bool list);
    void copyRestOfStatement(bool list);
    void listSourceLine();
    void dropLineBytes();
    void listUnlistedLineWithDiagnostics();
    void listDiagnosticEntry(uint8_t code, uint8_t column, std::string_view text);
    void listMarkLine(std::string_view text);

    ListingWriter& listing_;
    PassTwoState& pass2_;
    SourceReader& reader_;
    RunState& run_;
    uint8_t inputMark_ = ' ';
    bool lineOpen_ = false;
};

// The path of nearly every listed line, inline: a plain source line whose
// prefix and text both fit in the listing's block go there together. The
// record loop of pass 2 inlines it with its parts at known places.

// How a source line's text and line end are found and copied.
namespace listed_line {

// Where the first byte at or after `at` that may end the text stands, or
// `count` when there is none: a byte below 32 (a control character or a
// line end), or, in the SSE2 steps, one from 128 up, which the caller
// then finds to be text. Where SSE2 is at hand, 32 bytes are looked at a
// time (two signed comparisons take the bytes from 32 to 127; nearly every
// line is shorter, so its end is found in one step, without a loop), then
// sixteen; else eight (the lowest byte below 32 of a word is found from
// its bits); then one, for the few bytes before the end of a block.
// `after` tells the bytes after the one found: bit 0 for the next, clear
// for a byte from 32 to 127 that the step looked at, set for any other.
[[gnu::always_inline]] inline size_t firstControl(const uint8_t* line, size_t at, size_t count, uint64_t& after)
{
    after = ~uint64_t {0};
#if defined(__SSE2__)
    const __m128i highestControl = _mm_set1_epi8(31);
    auto printableOf = [&](size_t from) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + from));
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(bytes, highestControl)));
    };
    // The marks of a step's stops, with those past the step set.
    auto stopAt = [&](uint64_t stops, uint64_t pastStep) {
        int offset = std::countr_zero(stops);
        after = (stops | pastStep) >> (offset + 1);
        return at + static_cast<size_t>(offset);
    };
    for (; at + 32 <= count; at += 32) {
        uint32_t printable = printableOf(at) | printableOf(at + 16) << 16;
        if (uint32_t stops = ~printable; stops != 0) return stopAt(stops, ~uint64_t {0xFFFFFFFF});
    }
    if (at + 16 <= count) {
        if (uint32_t stops = printableOf(at) ^ 0xFFFFU; stops != 0) return stopAt(stops, ~uint64_t {0xFFFF});
        at += 16;
    }
#else
    for (; at + 8 <= count; at += 8) {
        uint64_t controls = chars::words::controlBytes(chars::words::load(line + at));
        if (controls != 0) return at + chars::words::bytesBeforeMark(controls);
    }
#endif
    while (at < count && line[at] >= 32) ++at;
    return at;
}

// Where the CR or LF that ends the text at `line` stands; `count` when the
// text ends otherwise (at a form feed or the end-of-data mark) or the
// `count` bytes hold no end. Only a tab or another control character sends
// the search on. `after` as firstControl tells it for the line end found,
// all set for none.
[[gnu::always_inline]] inline size_t plainTextEnd(const uint8_t* line, size_t count, uint64_t& after)
{
    size_t at = 0;
    for (;;) {
        at = firstControl(line, at, count, after);
        if (at < count) {
            uint8_t stop = line[at];
            if (stop == CR || stop == LF) return at;
            if (LINE_TEXT[stop]) {
                ++at;
                continue;
            }
        }
        after = ~uint64_t {0};
        return count;
    }
}

// The first characters of a line that do not join the line before it: all
// but a form feed and the control characters that the line end takes with
// it (all below 32 but a tab, a line end and the end-of-data mark).
inline constexpr auto STARTS_OWN_LINE = [] {
    std::array<bool, 256> starts {};
    starts.fill(true);
    for (int c = 0; c < 32; ++c) starts[static_cast<size_t>(c)] = false;
    starts[TAB] = starts[CR] = starts[LF] = starts[END_OF_DATA] = true;
    starts[FF] = false;
    return starts;
}();
static_assert([] {
    for (int c = 0; c < 256; ++c) {
        auto ch = static_cast<uint8_t>(c);
        bool joins = ch < 32 && ch != TAB && ch != CR && ch != LF && ch != END_OF_DATA;
        if (STARTS_OWN_LINE[ch] == (joins || ch == FF)) return false;
    }
    return true;
}());

// The common source line, copied in one move: its text and its CR, LF,
// CR LF or LF LF line end, all in the block with the next line's first
// character, which is neither a form feed nor a control character that
// would join this line. Its length with the line end and the line feeds
// in that line end; {0, 0} for any other line. Inlined: it runs once a
// line, and its result then stays in registers.
[[gnu::always_inline]] inline PlainLine plainLine(const uint8_t* line, size_t count)
{
    uint64_t after = 0;
    size_t text = plainTextEnd(line, count, after);
    // Nearly every line: a CR or LF alone, then a character from 32 to 127
    // that the search looked at already, which starts the next line.
    if ((after & 1) == 0) return {text + 1, line[text] == LF ? 1U : 0U};
    // Then a CR LF (or LF LF) line end and such a character.
    if ((after & 3) == 1 && line[text + 1] == LF) return {text + 2, line[text] == LF ? 2U : 1U};
    if (text + 1 >= count) return {};
    size_t end = text + 1;
    if (line[end] == LF && ++end >= count) return {};
    if (!STARTS_OWN_LINE[line[end]]) return {};
    uint32_t lineFeeds = (line[text] == LF ? 1U : 0U) + (end - text == 2 ? 1U : 0U);
    return {end, lineFeeds};
}

// Copies a line of `count` bytes (1 or more) in pieces of 16, 8 or 4
// bytes, the last of which overlaps the one before, with no call: most
// lines are 10 to 40 bytes long, a size at which a call to memcpy costs
// more than the copy. A line of 16 to 32 bytes, the most common, takes
// two pieces without a loop.
inline void copyLineText(uint8_t* to, const uint8_t* from, size_t count)
{
    if (count > 32) {
        for (size_t at = 0; at + 16 < count; at += 16) std::memcpy(to + at, from + at, 16);
        std::memcpy(to + count - 16, from + count - 16, 16);
    } else if (count >= 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + count - 16, from + count - 16, 16);
    } else if (count >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else {
        for (size_t at = 0; at < count; ++at) to[at] = from[at];
    }
}

}  // namespace listed_line

// Formats the address field at `out`.
[[gnu::always_inline]] inline void ListingLines::formatAddressField(PassTwoState& pass2, uint8_t* out)
{
    uint16_t shown = pass2.lineAddress;
    if (pass2.showValuePending) {
        shown = pass2.shownValue;
        pass2.showValuePending = false;
    }
    formatHexWord(out, shown);
    out[4] = ' ';
}

// Formats the code bytes at `out` and empties them.
[[gnu::always_inline]] inline void ListingLines::formatCodeBytes(PassTwoState& pass2, uint8_t* out)
{
    LineBytes& line = pass2.lineBytes;
    std::memset(out, ' ', CODE_FIELD_WIDTH);
    int filled = std::min(line.count, LINE_BYTE_SLOTS);
    for (int slot = 0; slot < filled; ++slot) formatHexByte(out + 2 * slot, line.bytes[static_cast<size_t>(slot)]);
    line.count = 0;
}

// Line number, address field, code bytes and the input mark at `out`.
[[gnu::always_inline]] inline void ListingLines::formatLinePrefix(const ListedLineParts& parts, uint8_t* out)
{
    std::memcpy(out, numbers.lineNumberText.data(), 6);
    out[6] = ' ';
    formatAddressField(parts.pass2, out + LINE_NUMBER_WIDTH);
    formatCodeBytes(parts.pass2, out + LINE_NUMBER_WIDTH + ADDRESS_FIELD_WIDTH);
    out[LINE_PREFIX_WIDTH] = inputMark_;
}

// The line number, blanks for the address and code, and the input mark:
// the prefix of a line listed without its address and code, which are
// dropped.
[[gnu::always_inline]] inline void ListingLines::formatBlankPrefix(PassTwoState& pass2, uint8_t* out)
{
    std::memcpy(out, numbers.lineNumberText.data(), 6);
    std::memset(out + 6, ' ', LINE_PREFIX_WIDTH - 6);
    out[LINE_PREFIX_WIDTH] = inputMark_;
    pass2.lineBytes.count = 0;
    pass2.showValuePending = false;
}

[[gnu::always_inline]] inline void ListingLines::advanceLineNumber()
{
    ++numbers.linesRead;
    for (size_t i = numbers.lineNumberText.size(); i-- > 0;) {
        char& digit = numbers.lineNumberText[i];
        if (digit != '9') {
            ++digit;
            return;
        }
        digit = '0';
    }
}

// As many readChar calls as the line has characters: the next line's first
// character is in the block, and only the line end may hold line feeds.
[[gnu::always_inline]] inline void ListingLines::passOverPlainLine(SourceReader& reader, PlainLine line)
{
    reader.passOver(line.length);
    reader.lineFeedsRead += line.lineFeeds;
}

// Whether the statement took more lines of the source in pass 1 than the
// reader has passed over (a string that ran over line ends).
[[gnu::always_inline]] inline bool ListingLines::statementGoesOn(const SourceReader& reader, uint32_t nextStatement)
{
    return nextStatement != 0 && reader.editorLine() < nextStatement && reader.curChar != END_OF_DATA;
}

// After a listed line's text: its bytes continue from here, the line is
// counted, then come its continuation lines and its diagnostics.
// `nextStatement`: the editor line of the next statement.
[[gnu::always_inline]] inline void ListingLines::finishListedLine(const ListedLineParts& parts, uint32_t nextStatement)
{
    parts.pass2.lineAddress = parts.pass2.passTwoLocation;
    parts.listing.countLine();
    if (statementGoesOn(parts.reader, nextStatement)) copyRestOfStatement(true);
    if (parts.run.lineErrors.count != 0) listDiagnostics();
}

// The same steps as listLinePrefix and listSourceLine, in their order.
// The next statement's line is read first, while the log's place is at
// hand: the stores into the listing's block would have it read again.
template <bool FIELDS>
[[gnu::always_inline]] inline bool ListingLines::listPlainLine(const ListedLineParts& parts)
{
    constexpr size_t PREFIX_SIZE = LINE_PREFIX_WIDTH + 1;
    uint32_t nextStatement = parts.run.editorLines.peek();
    SourceReader& reader = parts.reader;
    ListingWriter& listing = parts.listing;
    const uint8_t* text = reader.cursor();
    PlainLine line = listed_line::plainLine(text, reader.available());
    if (line.length == 0 || listing.room() < PREFIX_SIZE + line.length) return false;
    // The listing's fill and the reader's place move on before the stores
    // into the block, which would have them loaded again; neither is read
    // by the steps in between.
    uint8_t* out = listing.tail();
    listing.keep(PREFIX_SIZE + line.length);
    passOverPlainLine(reader, line);
    if constexpr (FIELDS)
        formatLinePrefix(parts, out);
    else
        formatBlankPrefix(parts.pass2, out);
    listed_line::copyLineText(out + PREFIX_SIZE, text, line.length);
    advanceLineNumber();
    finishListedLine(parts, nextStatement);
    return true;
}

// An unlisted line (every line of a run without a listing): without
// diagnostics, its source is passed over and its bytes dropped.
[[gnu::always_inline]] inline void ListingLines::lineUnlisted(const ListedLineParts& parts)
{
    RunState& run = parts.run;
    run.editorLine = run.editorLines.next();
    if (run.lineErrors.count != 0) {
        listUnlistedLineWithDiagnostics();
        return;
    }
    uint32_t nextStatement = run.editorLines.peek();
    advanceLineNumber();
    SourceReader& reader = parts.reader;
    if (PlainLine line = listed_line::plainLine(reader.cursor(), reader.available()); line.length != 0)
        passOverPlainLine(reader, line);
    else
        copyLineByCharacters(false);
    if (statementGoesOn(reader, nextStatement)) copyRestOfStatement(false);
    PassTwoState& pass2 = parts.pass2;
    pass2.lineAddress = pass2.passTwoLocation;
    pass2.lineBytes.count = 0;
    pass2.showValuePending = false;
}

[[gnu::always_inline]] inline void ListingLines::lineListed(const ListedLineParts& parts)
{
    parts.run.editorLine = parts.run.editorLines.next();
    if (listPlainLine<true>(parts)) return;
    listLinePrefix();
    listSourceLine();
}

}  // namespace xasm
