// SPDX-License-Identifier: MIT
// The listing lines of pass 2: source lines with their number, address and
// code bytes, continuation lines, and the diagnostics under each line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace xasm {

struct RunState;
struct SourceReader;
struct PassTwoState;
class ListingWriter;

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
    void lineUnlisted();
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
    void advanceLineNumber();
    void formatAddressField(uint8_t* out);
    void formatCodeBytes(uint8_t* out);
    void formatLinePrefix(uint8_t* out);
    void listLinePrefix();
    void listBlankPrefix();
    bool hasDiagnostics() const;
    bool listPlainLine();
    void finishListedLine();
    void copySourceLine(bool list);
    void passOverPlainLine(PlainLine line);
    void copyLineByCharacters(bool list);
    void copyRestOfStatement(bool list);
    void listSourceLine();
    void dropLineBytes();
    void listDiagnosticEntry(uint8_t code, uint8_t column, std::string_view text);
    void listMarkLine(std::string_view text);

    ListingWriter& listing_;
    PassTwoState& pass2_;
    SourceReader& reader_;
    RunState& run_;
    uint8_t inputMark_ = ' ';
    bool lineOpen_ = false;
};

}  // namespace xasm
