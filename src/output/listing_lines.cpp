// SPDX-License-Identifier: MIT
#include "output/listing_lines.h"

#include <cstring>

#include "driver/asm_state.h"
#include "output/hex_digits.h"

namespace xasm {

namespace {

constexpr std::string_view ERROR_BANNER = "  ******  Error  ****** ";
constexpr std::string_view WARNING_BANNER = "  *****  Warning  ***** ";


// Formats the address field (positions 8-11 and a blank) at `out`.
void formatAddressField(AsmState& state, uint8_t* out)
{
    PassTwoState& pass2 = state.pass2;
    uint16_t shown = pass2.lineAddress;
    if (pass2.showValuePending) {
        shown = pass2.shownValue;
        pass2.showValuePending = false;
    }
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(HEX_DIGITS[(shown >> (12 - 4 * i)) & 15]);
    out[4] = ' ';
}

// Formats the code bytes (positions 13-28) at `out` and empties them.
void formatCodeBytes(AsmState& state, uint8_t* out)
{
    LineBytes& line = state.pass2.lineBytes;
    for (int slot = 0; slot < LINE_BYTE_SLOTS; ++slot) {
        uint8_t* field = out + 2 * slot;
        if (slot < line.count) {
            uint8_t b = line.bytes[static_cast<size_t>(slot)];
            formatHexByte(field, b);
        } else {
            field[0] = field[1] = ' ';
        }
    }
    line.count = 0;
}

void listLineNumber(AsmState& state)
{
    uint8_t text[7];
    std::memcpy(text, state.lineNumbers.lineNumberText.data(), 6);
    text[6] = ' ';
    state.listing.put(text, sizeof text);
}

// Positions 1-28: line number, address field and code bytes.
void listLinePrefix(AsmState& state)
{
    uint8_t prefix[28];
    std::memcpy(prefix, state.lineNumbers.lineNumberText.data(), 6);
    prefix[6] = ' ';
    formatAddressField(state, prefix + 7);
    formatCodeBytes(state, prefix + 12);
    state.listing.put(prefix, sizeof prefix);
    state.pass2.lineAddress = state.pass2.passTwoLocation;
}

bool isLineEnd(uint8_t c) { return c == CR || c == LF || c == FF; }

// The characters of a line's text: everything but a line end and the
// end-of-data mark.
constexpr std::array<bool, 256> makeLineText()
{
    std::array<bool, 256> text {};
    text.fill(true);
    text[CR] = text[LF] = text[FF] = text[END_OF_DATA] = false;
    return text;
}
constexpr std::array<bool, 256> LINE_TEXT = makeLineText();

// Reads one source line with its own line end, listing it when `list` is
// set. The line end is taken exactly as the scanner takes it in pass 1 (CR,
// LF or FF, then an LF, then an FF), so that both passes see the same lines:
// a run of bare line feeds, which the scanner pairs two by two, never puts
// the listing out of step with the source. Other control characters after
// the line end are copied with it.
void copySourceLine(AsmState& state, bool list)
{
    SourceReader& reader = state.reader;
    auto take = [&]() {
        if (list && reader.curChar != END_OF_DATA) state.listing.put(reader.curChar);
        reader.readChar();
        if (list && reader.curChar == FF) state.listing.pageLine = 1;
    };
    bool consumed = false;
    reader.consumeWhile<RunKind::Text>(LINE_TEXT, [&](const uint8_t* bytes, size_t count) {
        consumed = true;
        if (list) state.listing.put(bytes, count);
    });
    if (list && consumed && reader.curChar == FF) state.listing.pageLine = 1;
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
void copyRestOfStatement(AsmState& state, bool list)
{
    uint32_t nextStatement = state.editorLines.peek();
    while (nextStatement != 0 && state.reader.editorLine() < nextStatement && state.reader.curChar != END_OF_DATA) {
        copySourceLine(state, list);
        if (list) countListingLine(state);
    }
}

void listSourceLine(AsmState& state)
{
    advanceLineNumber(state);
    state.listing.put(' ');
    copySourceLine(state, true);
    state.pass2.lineAddress = state.pass2.passTwoLocation;
    countListingLine(state);
    copyRestOfStatement(state, true);
    listLineDiagnostics(state);
}

void dropLineBytes(AsmState& state)
{
    state.pass2.lineAddress = state.pass2.passTwoLocation;
    state.pass2.lineBytes.count = 0;
    state.pass2.showValuePending = false;
}

}  // namespace

void resetLineNumbers(LineNumbers& numbers)
{
    numbers.lineNumberText = {'0', '0', '0', '0', '0', '1'};
    numbers.currentLineNumber = numbers.lineNumberText;
    numbers.linesRead = 0;
}

void advanceLineNumber(AsmState& state)
{
    LineNumbers& numbers = state.lineNumbers;
    numbers.currentLineNumber = numbers.lineNumberText;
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

void handleLineListed(AsmState& state)
{
    state.editorLine = state.editorLines.next();
    listLinePrefix(state);
    listSourceLine(state);
}

void handleLineUnlisted(AsmState& state)
{
    state.editorLine = state.editorLines.next();
    if (state.lineErrors.count == 0) {
        advanceLineNumber(state);
        copySourceLine(state, false);
        copyRestOfStatement(state, false);
        dropLineBytes(state);
        return;
    }
    listLineNumber(state);
    state.pass2.lineBytes.count = 0;
    state.pass2.showValuePending = false;
    state.listing.putBlanks(21);
    listSourceLine(state);
    state.pass2.lineAddress = state.pass2.passTwoLocation;
}

void handleContinuation(AsmState& state, bool listed)
{
    if (!listed && state.lineErrors.count == 0) {
        dropLineBytes(state);
        return;
    }
    uint8_t prefix[28];
    std::memset(prefix, ' ', 7);
    formatAddressField(state, prefix + 7);
    formatCodeBytes(state, prefix + 12);
    state.listing.put(prefix, sizeof prefix);
    state.pass2.lineAddress = state.pass2.passTwoLocation;
    endListingLine(state);
    listLineDiagnostics(state);
}

void listDiagnosticEntry(AsmState& state, uint8_t code, uint8_t column)
{
    if (column != 0) {
        state.listing.putBlanks(column + 28);
        state.listing.put('^');
        endListingLine(state);
    }
    state.listing.put(isErrorSeverity(code) ? ERROR_BANNER : WARNING_BANNER);
    state.listing.put(messageText(code));
    endListingLine(state);
}

}  // namespace xasm
