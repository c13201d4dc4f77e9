// SPDX-License-Identifier: MIT
#include "output/listing_lines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/diagnostic_report.h"
#include "core/run_state.h"
#include "output/code_position.h"
#include "output/hex_digits.h"
#include "output/listing_writer.h"
#include "scan/reader.h"

namespace xasm {

namespace {

constexpr std::string_view ERROR_BANNER = "  ******  Error  ****** ";
constexpr std::string_view WARNING_BANNER = "  *****  Warning  ***** ";

bool isLineEnd(uint8_t c) { return c == CR || c == LF || c == FF; }

// Where the first byte at or after `at` that may end the text stands, or
// `count` when there is none: a byte below 32 (a control character or a
// line end), or, in the sixteen-byte steps, one from 128 up, which the
// caller then finds to be text. Sixteen bytes are looked at a time where
// SSE2 is at hand (one signed comparison takes the bytes from 32 to 127),
// else eight (the lowest byte below 32 of a word is found from its bits);
// then one, for the few bytes before the end of a block.
[[gnu::always_inline]] inline size_t firstControl(const uint8_t* line, size_t at, size_t count)
{
#if defined(__SSE2__)
    const __m128i highestControl = _mm_set1_epi8(31);
    constexpr unsigned ALL_SIXTEEN = 0xFFFF;
    for (; at + 16 <= count; at += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
        auto printable = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(bytes, highestControl)));
        if (unsigned stops = printable ^ ALL_SIXTEEN; stops != 0)
            return at + static_cast<size_t>(std::countr_zero(stops));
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
// the search on.
[[gnu::always_inline]] inline size_t plainTextEnd(const uint8_t* line, size_t count)
{
    size_t at = 0;
    for (;;) {
        at = firstControl(line, at, count);
        if (at >= count) return count;
        uint8_t stop = line[at];
        if (stop == CR || stop == LF) return at;
        if (!LINE_TEXT[stop]) return count;
        ++at;
    }
}

// The first characters of a line that do not join the line before it: all
// but a form feed and the control characters that the line end takes with
// it (all below 32 but a tab, a line end and the end-of-data mark).
constexpr auto STARTS_OWN_LINE = [] {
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
    size_t text = plainTextEnd(line, count);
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
// more than the copy.
void copyLineText(uint8_t* to, const uint8_t* from, size_t count)
{
    if (count >= 16) {
        for (size_t at = 0; at + 16 < count; at += 16) std::memcpy(to + at, from + at, 16);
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

}  // namespace

// Formats the address field at `out`.
void ListingLines::formatAddressField(uint8_t* out)
{
    uint16_t shown = pass2_.lineAddress;
    if (pass2_.showValuePending) {
        shown = pass2_.shownValue;
        pass2_.showValuePending = false;
    }
    formatHexWord(out, shown);
    out[4] = ' ';
}

// Formats the code bytes at `out` and empties them.
void ListingLines::formatCodeBytes(uint8_t* out)
{
    LineBytes& line = pass2_.lineBytes;
    std::memset(out, ' ', CODE_FIELD_WIDTH);
    int filled = std::min(line.count, LINE_BYTE_SLOTS);
    for (int slot = 0; slot < filled; ++slot) formatHexByte(out + 2 * slot, line.bytes[static_cast<size_t>(slot)]);
    line.count = 0;
}

// Line number, address field, code bytes and the input mark at `out`;
// inlined into the line's path, which has the fields' state at hand.
[[gnu::always_inline]] inline void ListingLines::formatLinePrefix(uint8_t* out)
{
    std::memcpy(out, numbers.lineNumberText.data(), 6);
    out[6] = ' ';
    formatAddressField(out + LINE_NUMBER_WIDTH);
    formatCodeBytes(out + LINE_NUMBER_WIDTH + ADDRESS_FIELD_WIDTH);
    out[LINE_PREFIX_WIDTH] = inputMark_;
}

// Written straight into the listing's block where it has room: a prefix
// put together in a buffer of small stores and then copied in wide loads
// would stall on the loads.
void ListingLines::listLinePrefix()
{
    constexpr size_t PREFIX_SIZE = LINE_PREFIX_WIDTH + 1;
    if (listing_.room() >= PREFIX_SIZE) {
        formatLinePrefix(listing_.tail());
        listing_.keep(PREFIX_SIZE);
    } else {
        uint8_t prefix[PREFIX_SIZE];
        formatLinePrefix(prefix);
        listing_.put(prefix, PREFIX_SIZE);
    }
    pass2_.lineAddress = pass2_.passTwoLocation;
}

// The line number, blanks for the address and code, and the input mark:
// the prefix of a line listed without its address and code.
void ListingLines::listBlankPrefix()
{
    uint8_t prefix[LINE_PREFIX_WIDTH + 1];
    std::memcpy(prefix, numbers.lineNumberText.data(), 6);
    std::memset(prefix + 6, ' ', LINE_PREFIX_WIDTH - 6);
    prefix[LINE_PREFIX_WIDTH] = inputMark_;
    listing_.put(prefix, sizeof prefix);
    pass2_.lineBytes.count = 0;
    pass2_.showValuePending = false;
}

// Reads one source line with its own line end, listing it when `list` is
// set. The line end is taken exactly as the scanner takes it in pass 1 (CR,
// LF or FF, then an LF, then an FF), so that both passes see the same lines:
// a run of bare line feeds, which the scanner pairs two by two, never puts
// the listing out of step with the source. Other control characters after
// the line end are copied with it.
void ListingLines::copySourceLine(bool list)
{
    SourceReader& reader = reader_;
    if (PlainLine line = plainLine(reader.cursor(), reader.available()); line.length != 0) {
        if (list) listing_.put(reader.cursor(), line.length);
        passOverPlainLine(line);
        return;
    }
    copyLineByCharacters(list);
}

// As many readChar calls as the line has characters: the next line's first
// character is in the block, and only the line end may hold line feeds.
void ListingLines::passOverPlainLine(PlainLine line)
{
    reader_.passOver(line.length);
    reader_.lineFeedsRead += line.lineFeeds;
}

// Any other line: its text, its line end and what joins it, as they come.
void ListingLines::copyLineByCharacters(bool list)
{
    SourceReader& reader = reader_;
    auto take = [&]() {
        if (list && reader.curChar != END_OF_DATA) listing_.put(reader.curChar);
        reader.readChar();
        if (list && reader.curChar == FF) listing_.pageLine = 1;
    };
    bool consumed = false;
    reader.consumeWhile<RunKind::Text>(LINE_TEXT, [&](const uint8_t* bytes, size_t count) {
        consumed = true;
        if (list) listing_.put(bytes, count);
    });
    if (list && consumed && reader.curChar == FF) listing_.pageLine = 1;
    // The last line of an input without its line end leaves the listing
    // line open, until the next input's lines come (closeOpenLine).
    if (reader.curChar == END_OF_DATA) lineOpen_ = list;
    if (isLineEnd(reader.curChar)) {
        take();
        if (reader.curChar == LF) take();
        if (reader.curChar == FF) take();
    }
    while (reader.curChar < 32 && reader.curChar != TAB && !isLineEnd(reader.curChar) &&
           reader.curChar != END_OF_DATA)
        take();
}

// A statement whose string ran over line ends took more lines of the source
// in pass 1 than the one line copied: the rest of them follow it, so that
// the next statement starts where pass 1 found it and the listing stays in
// step with the source.
void ListingLines::copyRestOfStatement(bool list)
{
    uint32_t nextStatement = run_.editorLines.peek();
    while (nextStatement != 0 && reader_.editorLine() < nextStatement && reader_.curChar != END_OF_DATA) {
        copySourceLine(list);
        if (list) listing_.countLine();
    }
}

// After a listed line's text: its bytes continue from here, the line is
// counted, then come its continuation lines and its diagnostics.
[[gnu::always_inline]] inline void ListingLines::finishListedLine()
{
    pass2_.lineAddress = pass2_.passTwoLocation;
    listing_.countLine();
    copyRestOfStatement(true);
    if (hasDiagnostics()) listDiagnostics();
}

// After its prefix.
void ListingLines::listSourceLine()
{
    advanceLineNumber();
    copySourceLine(true);
    finishListedLine();
}

bool ListingLines::hasDiagnostics() const { return run_.lineErrors.count != 0; }

void ListingLines::dropLineBytes()
{
    pass2_.lineAddress = pass2_.passTwoLocation;
    pass2_.lineBytes.count = 0;
    pass2_.showValuePending = false;
}

void ListingLines::resetForPass2()
{
    numbers.lineNumberText = {'0', '0', '0', '0', '0', '1'};
    numbers.linesRead = 0;
}

void ListingLines::advanceLineNumber()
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

std::string sixDigitLineNumber(uint32_t line)
{
    std::string digits = std::to_string(line % 1000000);
    return std::string(6 - digits.size(), '0') + digits;
}

// Nearly every listed line: a plain source line whose prefix and text both
// fit in the listing's block go there together, without a call per part.
// The same steps as listLinePrefix and listSourceLine, in their order;
// inlined into lineListed, its only caller.
[[gnu::always_inline]] inline bool ListingLines::listPlainLine()
{
    constexpr size_t PREFIX_SIZE = LINE_PREFIX_WIDTH + 1;
    SourceReader& reader = reader_;
    const uint8_t* text = reader.cursor();
    PlainLine line = plainLine(text, reader.available());
    if (line.length == 0 || listing_.room() < PREFIX_SIZE + line.length) return false;
    uint8_t* out = listing_.tail();
    formatLinePrefix(out);
    copyLineText(out + PREFIX_SIZE, text, line.length);
    listing_.keep(PREFIX_SIZE + line.length);
    advanceLineNumber();
    passOverPlainLine(line);
    finishListedLine();
    return true;
}

void ListingLines::lineListed()
{
    run_.editorLine = run_.editorLines.next();
    if (listPlainLine()) return;
    listLinePrefix();
    listSourceLine();
}

void ListingLines::lineUnlisted()
{
    run_.editorLine = run_.editorLines.next();
    if (run_.lineErrors.count == 0) {
        advanceLineNumber();
        copySourceLine(false);
        copyRestOfStatement(false);
        dropLineBytes();
        return;
    }
    // A line with diagnostics is listed, without its address and code.
    listBlankPrefix();
    listSourceLine();
    pass2_.lineAddress = pass2_.passTwoLocation;
}

void ListingLines::lineText()
{
    run_.editorLine = run_.editorLines.next();
    listBlankPrefix();
    listSourceLine();
    pass2_.lineAddress = pass2_.passTwoLocation;
}

void ListingLines::listMarkLine(std::string_view text)
{
    listing_.put(std::string_view("------ "));
    listing_.put(text);
    listing_.endLine();
}

void ListingLines::closeOpenLine()
{
    if (!lineOpen_) return;
    listing_.endLine();
    lineOpen_ = false;
}

void ListingLines::enterFile(const std::string& path) { listMarkLine("file " + path); }

void ListingLines::leaveFile(const std::string& path) { listMarkLine("end of " + path); }

void ListingLines::continuation(bool listed)
{
    if (!listed && run_.lineErrors.count == 0) {
        dropLineBytes();
        return;
    }
    uint8_t prefix[LINE_PREFIX_WIDTH];
    std::memset(prefix, ' ', LINE_NUMBER_WIDTH);
    formatAddressField(prefix + LINE_NUMBER_WIDTH);
    formatCodeBytes(prefix + LINE_NUMBER_WIDTH + ADDRESS_FIELD_WIDTH);
    listing_.put(prefix, sizeof prefix);
    pass2_.lineAddress = pass2_.passTwoLocation;
    listing_.endLine();
    if (hasDiagnostics()) listDiagnostics();
}

void ListingLines::listDiagnostics()
{
    LineErrors& errors = run_.lineErrors;
    if (errors.count == 0) return;  // nothing to list, and nothing to empty
    // The line last read; before the first, line 1.
    std::string lineNumber = sixDigitLineNumber(std::max<uint32_t>(numbers.linesRead, 1));
    for (int i = 0; i < errors.count; ++i) {
        DiagnosticEntry entry = errors.entries[static_cast<size_t>(i)];
        listDiagnosticEntry(reportListedDiagnostic(run_, entry, lineNumber), entry.column, errors.textOf(entry));
    }
    errors.clear();
}

// A caret under the source column (the column counts from the start of the
// source text), a banner with the severity, the message.
void ListingLines::listDiagnosticEntry(uint8_t code, uint8_t column, std::string_view text)
{
    if (column != 0) {
        listing_.putBlanks(column + LINE_PREFIX_WIDTH);
        listing_.put('^');
        listing_.endLine();
    }
    listing_.put(isErrorSeverity(code) ? ERROR_BANNER : WARNING_BANNER);
    listing_.put(text);
    listing_.endLine();
    std::string note = expansionNote(run_);
    if (note.empty()) return;
    listing_.putBlanks(static_cast<int>(ERROR_BANNER.size()));
    listing_.put(note);
    listing_.endLine();
}

}  // namespace xasm
