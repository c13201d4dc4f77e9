// SPDX-License-Identifier: MIT
// Diagnostics: every code by name, the message table, and the list of the
// current line's diagnostics.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xasm {

using ErrorCode = uint8_t;

inline constexpr ErrorCode DIAG_DISK_FULL = 1;
inline constexpr ErrorCode DIAG_TOO_MANY_SEGMENTS = 2;
inline constexpr ErrorCode DIAG_INSTACK_OVERFLOW = 3;
inline constexpr ErrorCode DIAG_BAD_OCTAL_DIGIT = 4;
inline constexpr ErrorCode DIAG_BAD_BINARY_DIGIT = 5;
inline constexpr ErrorCode DIAG_BAD_DECIMAL_DIGIT = 6;
inline constexpr ErrorCode DIAG_UNNECESSARY_EXPRESSIONS = 7;
inline constexpr ErrorCode DIAG_TOO_MANY_LABELS = 8;
inline constexpr ErrorCode DIAG_STRING_TOO_LONG = 9;
inline constexpr ErrorCode DIAG_STRING_IN_EXPRESSION = 10;
inline constexpr ErrorCode DIAG_UNMATCHED_PARENTHESIS = 11;
inline constexpr ErrorCode DIAG_REDEFINE_SYMBOL = 12;
inline constexpr ErrorCode DIAG_DIVISION_BY_ZERO = 13;
inline constexpr ErrorCode DIAG_ORIGIN_NOT_EVALUATED = 14;
inline constexpr ErrorCode DIAG_BAD_ESCAPE = 15;
inline constexpr ErrorCode DIAG_NOT_IDENTIFIER = 16;  // .OPDEF without a keyword or symbol to copy
inline constexpr ErrorCode DIAG_IMPROPER_ELEMENT = 17;
inline constexpr ErrorCode DIAG_EXTERN_DEFINED = 18;
inline constexpr ErrorCode DIAG_COMMA_EXPECTED = 19;
inline constexpr ErrorCode DIAG_UNDEFINED_OPCODE = 20;
inline constexpr ErrorCode DIAG_EXPRLIST_LOST_SYNC = 21;
inline constexpr ErrorCode DIAG_OPERATOR_EXPECTED = 22;
inline constexpr ErrorCode DIAG_IMPROPER_OPERAND = 23;
inline constexpr ErrorCode DIAG_OPERAND_EXPECTED = 24;
inline constexpr ErrorCode DIAG_UNRECOGNIZABLE_OPERAND = 25;
inline constexpr ErrorCode DIAG_MUST_EVALUATE_IN_PASS1 = 26;
inline constexpr ErrorCode DIAG_REDEFINE_NOT_ALLOWED = 27;
inline constexpr ErrorCode DIAG_BAD_CHARACTER_CONSTANT = 28;
inline constexpr ErrorCode DIAG_REDEFINE_AS_SEGMENT = 29;
inline constexpr ErrorCode DIAG_UNRECOGNIZED_CHARACTER = 30;
inline constexpr ErrorCode DIAG_DEVICE_BEFORE_PATH = 31;
inline constexpr ErrorCode DIAG_SOURCE_ALREADY_GIVEN = 32;
inline constexpr ErrorCode DIAG_OBJECT_ALREADY_GIVEN = 33;
inline constexpr ErrorCode DIAG_LISTING_ALREADY_GIVEN = 34;
inline constexpr ErrorCode DIAG_UNKNOWN_TERMINATOR = 35;
inline constexpr ErrorCode DIAG_RANGE_BYTE = 36;
inline constexpr ErrorCode DIAG_RANGE_NIBBLE = 37;
inline constexpr ErrorCode DIAG_RANGE_ONE_TO_SEVEN = 38;
inline constexpr ErrorCode DIAG_BRANCH_OUT_OF_BOUNDS = 39;
inline constexpr ErrorCode DIAG_UNDEFINED_SYMBOL_PASS2 = 40;
inline constexpr ErrorCode DIAG_NO_END_OF_FILE_MARK = 41;
inline constexpr ErrorCode DIAG_CANNOT_OPEN_LISTING = 42;
inline constexpr ErrorCode DIAG_INVALID_SWITCH = 43;
inline constexpr ErrorCode DIAG_IMPROPER_COMMAND_VALUE = 44;
inline constexpr ErrorCode DIAG_MACHINE_LEVEL = 45;
inline constexpr ErrorCode DIAG_INVALID_MACHINE_LEVEL = 46;
inline constexpr ErrorCode DIAG_RANGE_UNSIGNED_BYTE = 47;
inline constexpr ErrorCode DIAG_ADDRESS_MOD_2 = 48;
inline constexpr ErrorCode DIAG_ADDRESS_MOD_4 = 49;
inline constexpr ErrorCode DIAG_RANGE_SIGNED_BYTE = 50;
inline constexpr ErrorCode DIAG_OUT_OF_RANGE = 51;
inline constexpr ErrorCode DIAG_IMMEDIATE_NOT_ALLOWED = 52;
inline constexpr ErrorCode DIAG_REGISTER_OUT_OF_RANGE = 53;
inline constexpr ErrorCode DIAG_AUTO_INCREMENT = 54;
inline constexpr ErrorCode DIAG_INDIRECTION = 55;
inline constexpr ErrorCode DIAG_RIGHT_BRACKET_EXPECTED = 56;
// Raised only by the image options; their text names addresses and lines.
inline constexpr ErrorCode DIAG_ADDRESS_WRITTEN_TWICE = 57;
inline constexpr ErrorCode DIAG_OUTSIDE_IMAGE = 58;
// The classic syntax's own.
inline constexpr ErrorCode DIAG_NAME_CUT = 59;
inline constexpr ErrorCode DIAG_OPTION_IGNORED = 60;
inline constexpr ErrorCode DIAG_LABEL_REQUIRED = 61;
inline constexpr ErrorCode DIAG_DELIMITER_MISSING = 62;
inline constexpr ErrorCode DIAG_DIGIT_EXPECTED = 63;
// Included files, conditional assembly, macros and repetitions.
inline constexpr ErrorCode DIAG_FILE_NOT_FOUND = 64;
inline constexpr ErrorCode DIAG_FILE_INCLUDES_ITSELF = 65;
inline constexpr ErrorCode DIAG_INCLUDES_TOO_DEEP = 66;
inline constexpr ErrorCode DIAG_NO_IF = 67;
inline constexpr ErrorCode DIAG_ELSE_GIVEN = 68;
inline constexpr ErrorCode DIAG_IF_NOT_CLOSED = 69;
inline constexpr ErrorCode DIAG_MACRO_NAME_EXPECTED = 70;
inline constexpr ErrorCode DIAG_MACRO_DEFINED = 71;
inline constexpr ErrorCode DIAG_NAME_IS_KEYWORD = 72;
inline constexpr ErrorCode DIAG_ENDM_WITHOUT_MACRO = 73;
inline constexpr ErrorCode DIAG_MACRO_NOT_CLOSED = 74;
inline constexpr ErrorCode DIAG_ENDR_WITHOUT_REPT = 75;
inline constexpr ErrorCode DIAG_REPT_NOT_CLOSED = 76;
inline constexpr ErrorCode DIAG_EXITM_OUTSIDE_MACRO = 77;
inline constexpr ErrorCode DIAG_EXPANSIONS_TOO_DEEP = 78;
inline constexpr ErrorCode DIAG_BEYOND_END_OF_FILE = 79;
inline constexpr ErrorCode DIAG_FILE_NAME_EXPECTED = 80;
inline constexpr ErrorCode DIAG_IMPROPER_PARAMETER = 81;
inline constexpr ErrorCode DIAG_BINARY_TOO_LARGE = 82;
inline constexpr ErrorCode DIAG_TOO_MANY_NESTED_LINES = 83;

constexpr int MESSAGE_COUNT = 83;
constexpr uint8_t DIAGNOSTIC_ECHOED = 128;  // added in pass 2 to codes already shown in pass 1
constexpr int MAX_LINE_DIAGNOSTICS = 256;

// The stored text of a message: severity letter, then the text.
std::string_view storedMessage(int code);
// The text without its severity letter.
std::string_view messageText(int code);
bool isErrorSeverity(int code);
// A message that names what it concerns: its text, a colon and the details,
// so that it still begins with the text of its code.
std::string withDetail(ErrorCode code, std::string_view details);

struct DiagnosticEntry {
    uint8_t code;
    uint8_t column;
    uint32_t detail = 0;  // 1-based into LineErrors::details: a text that replaces the message's
};

// The text of a diagnostic that says more than its message (which address,
// which file, the line of an unclosed block), and where the thing it names
// stands, for a note of the editor reports (none: noteFrame is ~0).
struct DiagnosticDetail {
    std::string text;
    uint32_t noteFrame = 0xFFFFFFFFu;
    uint32_t noteLine = 0;
    std::string noteText;
};

// The diagnostics of the line being assembled (pass 1) or listed (pass 2).
struct LineErrors {
    // A full list keeps the first 255 entries and the latest in the last slot.
    void add(ErrorCode code, uint8_t column, uint32_t detail = 0)
    {
        if (count >= MAX_LINE_DIAGNOSTICS) {
            entries[MAX_LINE_DIAGNOSTICS - 1] = {code, column, detail};
            return;
        }
        entries[static_cast<size_t>(count++)] = {code, column, detail};
    }
    // A diagnostic whose text says more than its message (which address,
    // which line); at most a few such texts per line are kept.
    void addWithText(ErrorCode code, std::string text)
    {
        if (lineDetails_ >= MAX_DETAILED_DIAGNOSTICS) return;
        ++lineDetails_;
        DiagnosticDetail detail;
        detail.text = std::move(text);
        addWithDetail(code, 0, std::move(detail));
    }
    // The same at a column, with a note for the editor reports (pass 1:
    // a missing file, an unclosed block; one per line or block).
    void addWithDetail(ErrorCode code, uint8_t column, DiagnosticDetail detail)
    {
        details.push_back(std::move(detail));
        add(code, column, static_cast<uint32_t>(details.size()));
    }
    // Pass 2: a diagnostic of pass 1 that came with a detail of its own.
    void addKnownDetail(ErrorCode code, uint8_t column, uint32_t detail)
    {
        if (detail > details.size()) detail = 0;
        add(code, column, detail);
    }
    // The text to report: the entry's own text, or its message's.
    std::string_view textOf(DiagnosticEntry entry) const
    {
        if (entry.detail != 0) return details[entry.detail - 1u].text;
        return messageText(entry.code > DIAGNOSTIC_ECHOED ? entry.code - DIAGNOSTIC_ECHOED : entry.code);
    }
    const DiagnosticDetail* detailOf(DiagnosticEntry entry) const
    {
        return entry.detail != 0 ? &details[entry.detail - 1u] : nullptr;
    }
    void clear()
    {
        count = 0;
        lineDetails_ = 0;
    }
    // Drops the first `done` entries and keeps the rest in order.
    void dropFirst(int done)
    {
        int later = count - done;
        for (int i = 0; i < later; ++i) entries[static_cast<size_t>(i)] = entries[static_cast<size_t>(done + i)];
        count = later > 0 ? later : 0;
        if (count == 0) lineDetails_ = 0;
    }
    void resetForPass1()
    {
        clear();
        details.clear();
        echo = true;
    }

    int count = 0;
    std::array<DiagnosticEntry, MAX_LINE_DIAGNOSTICS> entries {};
    bool echo = false;
    // The detailed texts of the run: pass 2 finds those of pass 1 by the
    // number that the record stream carries.
    std::vector<DiagnosticDetail> details;
    static constexpr size_t MAX_DETAILED_DIAGNOSTICS = 8;

private:
    size_t lineDetails_ = 0;
};

}  // namespace xasm
