// SPDX-License-Identifier: MIT
#include "output/listing_lines.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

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

}  // namespace

// Written straight into the listing's block where it has room: a prefix
// put together in a buffer of small stores and then copied in wide loads
// would stall on the loads.
void ListingLines::listLinePrefix()
{
    constexpr size_t PREFIX_SIZE = LINE_PREFIX_WIDTH + 1;
    if (listing_.room() >= PREFIX_SIZE) {
        formatLinePrefix(parts(), listing_.tail());
        listing_.keep(PREFIX_SIZE);
    } else {
        uint8_t prefix[PREFIX_SIZE];
        formatLinePrefix(parts(), prefix);
        listing_.put(prefix, PREFIX_SIZE);
    }
    pass2_.lineAddress = pass2_.passTwoLocation;
}

// The blank prefix, where the listing's block may not have room for it.
void ListingLines::listBlankPrefix()
{
    uint8_t prefix[LINE_PREFIX_WIDTH + 1];
    formatBlankPrefix(pass2_, prefix);
    listing_.put(prefix, sizeof prefix);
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
    if (PlainLine line = listed_line::plainLine(reader.cursor(), reader.available()); line.length != 0) {
        if (list) listing_.put(reader.cursor(), line.length);
        passOverPlainLine(reader, line);
        return;
    }
    copyLineByCharacters(list);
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
    while (statementGoesOn(reader_, nextStatement)) {
        copySourceLine(list);
        if (list) listing_.countLine();
    }
}

// After its prefix.
void ListingLines::listSourceLine()
{
    advanceLineNumber();
    copySourceLine(true);
    finishListedLine(parts(), run_.editorLines.peek());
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

std::string sixDigitLineNumber(uint32_t line)
{
    std::string digits = std::to_string(line % 1000000);
    return std::string(6 - digits.size(), '0') + digits;
}

void ListingLines::lineListed() { lineListed(parts()); }

void ListingLines::lineUnlisted() { lineUnlisted(parts()); }

// A line with diagnostics is listed, without its address and code.
void ListingLines::listUnlistedLineWithDiagnostics()
{
    listBlankPrefix();
    listSourceLine();
    pass2_.lineAddress = pass2_.passTwoLocation;
}

void ListingLines::lineText()
{
    run_.editorLine = run_.editorLines.next();
    if (!listPlainLine<false>(parts())) {
        listBlankPrefix();
        listSourceLine();
    }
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
    formatAddressField(pass2_, prefix + LINE_NUMBER_WIDTH);
    formatCodeBytes(pass2_, prefix + LINE_NUMBER_WIDTH + ADDRESS_FIELD_WIDTH);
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
