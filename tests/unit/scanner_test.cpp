// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "scan/characters.h"
#include "support/pass1_fixture.h"

namespace xasm {
namespace {

using testing::Diag;
using testing::Pass1;

// What one scanToken call must leave in the token. Unset fields are not
// checked; an empty `name` means the name was emptied by an operator.
struct Expect {
    TokenCode code;
    int column;
    std::optional<uint16_t> value {};
    std::optional<std::string> name {};
    std::optional<std::string> text {};

    Expect withText(std::string t) const
    {
        Expect e = *this;
        e.text = std::move(t);
        return e;
    }
    Expect withName(std::string n) const
    {
        Expect e = *this;
        e.name = std::move(n);
        return e;
    }
};

Expect tok(TokenCode code, int column) { return {code, column}; }
Expect number(uint16_t value, int column) { return {TK_NUMBER, column, value}; }
Expect ident(TokenCode code, const std::string& name, int column) { return {code, column, {}, name}; }
Expect string(const std::string& text, int column)
{
    return {TK_STRING, column, static_cast<uint16_t>(text.size()), {}, text};
}
Expect blank(int column) { return tok(TK_BLANK, column); }
Expect eol(int column) { return tok(TK_EOL, column); }
Expect eof(int column) { return tok(TK_EOF, column); }

struct ScanCase {
    std::string source;
    std::vector<Expect> tokens;
    std::vector<Diag> diagnostics {};
};

std::string printable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
        }
    }
    return out;
}

void checkScan(const ScanCase& c)
{
    SCOPED_TRACE("source \"" + printable(c.source) + "\"");
    Pass1 p(c.source);
    for (size_t i = 0; i < c.tokens.size(); ++i) {
        SCOPED_TRACE("token " + std::to_string(i + 1));
        const Expect& e = c.tokens[i];
        scanToken(*p);
        const Token& t = p.token();
        EXPECT_EQ(int(t.code), int(e.code));
        EXPECT_EQ(int(t.column), e.column);
        if (e.value) {
            EXPECT_EQ(t.value, *e.value);
        }
        if (e.name) {
            if (e.name->empty()) {
                EXPECT_TRUE(t.nameEmpty);
            } else {
                EXPECT_FALSE(t.nameEmpty);
                EXPECT_EQ(nameText(t.name), nameText(makeName(*e.name)));
            }
        }
        if (e.text) {
            EXPECT_EQ(printable(std::string(t.textView())), printable(*e.text));
        }
    }
    EXPECT_EQ(p.diagnostics(), c.diagnostics);
}

TEST(Scanner, NumberNotations)
{
    const std::vector<std::pair<std::string, uint16_t>> cases = {
        {"1010B", 10},   {"1010b", 10},   {"0FFH", 255},  {"0ffh", 255},    {"17Q", 15},     {"17O", 15},
        {"17q", 15},     {"17o", 15},     {"99D", 99},    {"99d", 99},      {"$FF", 255},    {"$ff", 255},
        {"0xFF", 255},   {"0XfF", 255},   {"H'FF", 255},  {"h'ff", 255},    {"X'ff", 255},   {"x'FF", 255},
        {"B'101", 5},    {"b'101", 5},    {"O'17", 15},   {"o'17", 15},     {"Q'17", 15},    {"q'17", 15},
        {"D'99", 99},    {"d'99", 99},    {"017", 15},    {"17", 17},       {"0", 0},        {"12AB", 1},
        {"0BH", 11},     {"1BH", 27},     {"1DH", 29},    {"12D", 12},      {"10H", 16},     {"2Q", 2},
        {"8Q", 0},       {"089", 0},      {"1F", 1},      {"1A", 1},        {"0b101", 0},    {"0x", 0},
        {"$", 0},        {"H'", 0},       {"65535", 65535}, {"65536", 0},   {"70000", 4464}, {"123456", 57920},
        {"0FFFFFH", 0xFFFF}, {"$12345", 0x2345}, {"B'11111111111111111", 0xFFFF},
    };
    for (const auto& [source, value] : cases) {
        // The number takes the whole text: the end of the source follows it.
        checkScan({source, {number(value, 1), eof(static_cast<int>(source.size()) + 1)}});
    }
}

TEST(Scanner, NumberNotationsBeforeAComma)
{
    // With text after it the number ends inside the block: short decimal
    // numbers take their value there, all others as at the source's end.
    const std::vector<std::pair<std::string, uint16_t>> cases = {
        {"0", 0},      {"7", 7},       {"9999", 9999}, {"10000", 10000}, {"65536", 0}, {"0H", 0},
        {"0Q", 0},     {"0O", 0},      {"1H", 1},      {"10Q", 8},       {"017", 15},  {"089", 0},
        {"0B", 0},     {"1B", 1},      {"12D", 12},    {"0FH", 15},      {"0x1F", 31}, {"8Q", 0},
    };
    for (const auto& [number_, value] : cases) {
        std::string source = number_ + ",";
        checkScan({source, {number(value, 1), tok(TK_COMMA, static_cast<int>(source.size()))}});
    }
}

TEST(Scanner, NumbersEndAtTheFirstCharacterThatCannotContinueThem)
{
    const std::vector<ScanCase> cases = {
        // The quote after H'1F is not consumed and opens a character constant.
        {"H'1F'A'", {number(31, 1), number(65, 5), eof(8)}},
        {"B'102", {number(2, 1), number(2, 5), eof(6)}},
        {"X'1G", {number(1, 1), ident(TK_UNDEFINED, "G", 4), eof(5)}},
        {"$1G", {number(1, 1), ident(TK_UNDEFINED, "G", 3)}},
        {"17,", {number(17, 1), tok(TK_COMMA, 3)}},
        // FFH starts with a letter: a name, not a number.
        {"FFH", {ident(TK_UNDEFINED, "FFH", 1), eof(4)}},
    };
    for (const ScanCase& c : cases) checkScan(c);
}

TEST(Scanner, CharacterConstants)
{
    const std::vector<ScanCase> cases = {
        {"'A'", {number(65, 1), eof(4)}},
        {"'\\n'", {number(10, 1), eof(5)}},
        {"'\\x41'", {number(65, 1), eof(7)}},
        {"'\\101'", {number(65, 1), eof(7)}},
        {"'\\777'", {number(255, 1), eof(7)}},
        {"'\\''", {number(39, 1), eof(5)}},
        {"'\"'", {number(34, 1), eof(4)}},
        {"' '", {number(32, 1), eof(4)}},
        // The B and the closing quote are consumed.
        {"'AB'", {number(65, 1), eof(5)}, {{DIAG_BAD_CHARACTER_CONSTANT, 4}}},
        // Without a closing quote the constant stops before the line end.
        {"'A\r\n", {number(65, 1), eol(3)}, {{DIAG_BAD_CHARACTER_CONSTANT, 2}}},
        {"'\\q'", {number(0, 1), eof(5)}, {{DIAG_BAD_ESCAPE, 2}, {DIAG_BAD_CHARACTER_CONSTANT, 4}}},
    };
    for (const ScanCase& c : cases) checkScan(c);
}

TEST(Scanner, StringConstantsAndEscapes)
{
    using namespace std::string_literals;
    const std::string allEscapes = "\\\\\\'\\\"\\o\\O\\t\\T\\b\\B\\r\\R\\f\\F\\n\\N\\x41\\X4a\\101\\7";
    const std::string decoded = "\\'\"\0\0\t\t\b\b\r\r\f\f\n\nAJA\x07"s;
    const std::vector<ScanCase> cases = {
        {"\"a\\tb\"", {string("a\tb", 1), eof(7)}},
        {"\"" + allEscapes + "\"", {string(decoded, 1)}},
        {"\"\\xZ\"", {string("\0Z"s, 1), eof(6)}},
        {"\"\\x414\"", {string("A4", 1), eof(8)}},
        {"\"\\1234\"", {string("S4", 1), eof(8)}},
        {"\"\"", {string("", 1), eof(3)}},
        // \q: a 0 byte, then the q itself.
        {"\"\\q\"", {string("\0q"s, 1), eof(5)}, {{DIAG_BAD_ESCAPE, 2}}},
        {"\"" + std::string(254, 'y') + "\"", {string(std::string(254, 'y'), 1), eof(1)}},
    };
    for (const ScanCase& c : cases) checkScan(c);
}

TEST(Scanner, UnclosedStringRunsThroughLineEndsUpTo254Characters)
{
    // 254 characters are taken, the line end among them; the rest of the
    // text is scanned as ordinary source, at a column that has wrapped.
    std::string source = "\"abc\r\n" + std::string(260, 'x');
    std::string taken = "abc\r\n" + std::string(249, 'x');
    checkScan({source, {string(taken, 1), ident(TK_UNDEFINED, "XXXXXXXX", 0), eof(11)}, {{DIAG_STRING_TOO_LONG, 255}}});

    // At the end of the source the end-of-data mark fills the string.
    checkScan({"\"ab", {string("ab" + std::string(252, '\x1a'), 1), eof(0)}, {{DIAG_STRING_TOO_LONG, 255}}});
}

TEST(Scanner, Names)
{
    const std::vector<ScanCase> cases = {
        {"ABCDEFGHIJ", {ident(TK_UNDEFINED, "ABCDEFGH", 1), eof(11)}},
        {"abc", {ident(TK_UNDEFINED, "ABC", 1).withText("a"), eof(4)}},
        {"_x.1", {ident(TK_UNDEFINED, "_X.1", 1), eof(5)}},
        {"loop:", {ident(TK_LABEL, "LOOP", 1), eof(6)}},
        {"Bx D1 h Q o_", {ident(TK_UNDEFINED, "BX", 1), blank(3), ident(TK_UNDEFINED, "D1", 4), blank(6),
                          ident(TK_UNDEFINED, "H", 7), blank(8), ident(TK_UNDEFINED, "Q", 9), blank(10),
                          ident(TK_UNDEFINED, "O_", 11)}},
        {"LDA x x1 .db .code", {ident(0x5D, "LDA", 1), blank(4), ident(0x97, "X", 5), blank(6),
                                ident(0x98, "X1", 7), blank(9), ident(DIR_DB, ".DB", 10), blank(13),
                                ident(DIR_CODE, ".CODE", 14)}},
        // A colon after a blank is no label mark.
        {"A :", {ident(TK_UNDEFINED, "A", 1), blank(2), blank(3).withText("")}, {{DIAG_UNRECOGNIZED_CHARACTER, 2}}},
    };
    for (const ScanCase& c : cases) checkScan(c);
}

TEST(Scanner, WordAndCharacterOperators)
{
    const std::vector<ScanCase> cases = {
        {"AND and &", {ident(TK_AND, "AND", 1), blank(4), ident(TK_AND, "AND", 5), blank(8),
                       ident(TK_AND, "", 9).withText("&")}},
        {"OR | XOR ^ NOT ~ MOD % SHL << SHR >>",
         {ident(TK_OR, "OR", 1), blank(3), ident(TK_OR, "", 4), blank(5), ident(TK_XOR, "XOR", 6), blank(9),
          ident(TK_XOR, "", 10), blank(11), ident(TK_NOT, "NOT", 12), blank(15), ident(TK_NOT, "", 16),
          blank(17), ident(TK_MOD, "MOD", 18), blank(21), ident(TK_MOD, "", 22), blank(23),
          ident(TK_SHL, "SHL", 24), blank(27), ident(TK_SHL, "", 28), blank(30), ident(TK_SHR, "SHR", 31),
          blank(34), ident(TK_SHR, "", 35), eof(37)}},
        // < and > leave the name of the last identifier alone.
        {"AND <", {ident(TK_AND, "AND", 1), blank(4), tok(TK_LESS, 5).withName("AND"), eof(6)}},
        {"AND >", {ident(TK_AND, "AND", 1), blank(4), tok(TK_GREATER, 5).withName("AND"), eof(6)}},
        {"< <", {tok(TK_LESS, 1), blank(2), tok(TK_LESS, 3)}},
        {"<>><", {tok(TK_LESS, 1), tok(TK_SHR, 2), tok(TK_LESS, 4), eof(5)}},
    };
    for (const ScanCase& c : cases) checkScan(c);
}

TEST(Scanner, Punctuation)
{
    checkScan({",][)(+-/*@=#",
               {tok(TK_COMMA, 1).withText(","), tok(TK_RBRACKET, 2), tok(TK_LBRACKET, 3), tok(TK_RPAREN, 4),
                tok(TK_LPAREN, 5), tok(TK_PLUS, 6), tok(TK_MINUS, 7), tok(TK_SLASH, 8), tok(TK_STAR, 9),
                tok(TK_AT, 10), tok(TK_EQUAL, 11), tok(TK_HASH, 12).withText("#"), eof(13)}});
    checkScan({" \t  \t,", {blank(1).withText(" "), tok(TK_COMMA, 6)}});
}

TEST(Scanner, CommentsAndTheColumnAfterThem)
{
    const std::vector<ScanCase> cases = {
        {"; hello\r\n", {blank(1).withText(";"), eol(1)}},
        {"; a\tb\r\n", {blank(1), eol(1)}},
        {"; ab", {blank(1), eof(1)}},
        // The comment starts at column 5; the column is then set back by 2.
        {"ABC ; note\r\n", {ident(TK_UNDEFINED, "ABC", 1), blank(4), blank(5), eol(3)}},
        // A control character other than tab ends the comment and is then
        // reported as unrecognised.
        {"NOP ; x\x1bY", {ident(0x8C, "NOP", 1), blank(4), blank(5), blank(3).withText(""),
                          ident(TK_UNDEFINED, "Y", 4)},
         {{DIAG_UNRECOGNIZED_CHARACTER, 2}}},
    };
    for (const ScanCase& c : cases) checkScan(c);
}

TEST(Scanner, LineEnds)
{
    const std::vector<ScanCase> cases = {
        {"A\r\nB", {ident(TK_UNDEFINED, "A", 1), eol(2), ident(TK_UNDEFINED, "B", 4)}},
        {"A\n\nB", {ident(TK_UNDEFINED, "A", 1), eol(2), ident(TK_UNDEFINED, "B", 4)}},
        {"A\r\n\r\nB", {ident(TK_UNDEFINED, "A", 1), eol(2), eol(4), ident(TK_UNDEFINED, "B", 6)}},
        {"A\r\x0c" "B", {ident(TK_UNDEFINED, "A", 1), eol(2), ident(TK_UNDEFINED, "B", 4)}},
        {"A\r\n\x0c" "B", {ident(TK_UNDEFINED, "A", 1), eol(2), ident(TK_UNDEFINED, "B", 5)}},
        {"A\n\x0c" "B", {ident(TK_UNDEFINED, "A", 1), eol(2), ident(TK_UNDEFINED, "B", 4)}},
        {"A\x0c\x0c" "B", {ident(TK_UNDEFINED, "A", 1), eol(2), ident(TK_UNDEFINED, "B", 4)}},
        {"A\n\rB", {ident(TK_UNDEFINED, "A", 1), eol(2), eol(3), ident(TK_UNDEFINED, "B", 4)}},
    };
    for (const ScanCase& c : cases) checkScan(c);
}

TEST(Scanner, EndOfDataMarkIsReturnedForEver)
{
    checkScan({"", {eof(1), eof(2), eof(2)}});
    checkScan({"A\x1a" "B", {ident(TK_UNDEFINED, "A", 1), eof(2), eof(2), eof(2)}});

    Pass1 p("A\x1a" "B");
    scanToken(*p);
    EXPECT_FALSE(p->sourceEnded);
    for (int i = 0; i < 3; ++i) {
        scanToken(*p);
        EXPECT_EQ(p.token().code, TK_EOF);
        EXPECT_TRUE(p->sourceEnded);
        EXPECT_EQ(p->reader.column(), 1);
    }
    EXPECT_EQ(p.find("B"), NO_SYMBOL);
}

TEST(Scanner, UnrecognisedCharactersBecomeBlanks)
{
    checkScan({"A  !  B", {ident(TK_UNDEFINED, "A", 1), blank(2), blank(4).withText(""),
                           ident(TK_UNDEFINED, "B", 7)},
               {{DIAG_UNRECOGNIZED_CHARACTER, 3}}});
    for (int c : std::vector<int> {0, 1, 8, 11, 14, 27, 31, '!', ':', '?', '\\', '`', '{', '}', 127, 128, 200, 255}) {
        SCOPED_TRACE("character " + std::to_string(c));
        checkScan({std::string(1, static_cast<char>(c)), {blank(1).withText(""), eof(2)}, {{DIAG_UNRECOGNIZED_CHARACTER, 0}}});
    }
}

TEST(Scanner, IdentifiersAreClassifiedThroughTheSymbolTable)
{
    Pass1 p("loop: LOOP abcdefghij ABCDEFGH LDA ,");
    scanToken(*p);
    EXPECT_EQ(p.token().code, TK_LABEL);
    EXPECT_EQ(p.token().sym, NO_SYMBOL);
    EXPECT_EQ(p.find("LOOP"), NO_SYMBOL) << "a label is not looked up";

    nextToken(*p);
    EXPECT_EQ(p.token().code, TK_UNDEFINED);
    SymbolRef loop = p.find("LOOP");
    ASSERT_NE(loop, NO_SYMBOL);
    EXPECT_EQ(p.token().sym, loop);
    EXPECT_EQ(p->symbols[loop].kind, TK_UNDEFINED);

    nextToken(*p);
    SymbolRef longName = p.token().sym;
    nextToken(*p);
    EXPECT_EQ(p.token().sym, longName) << "the first 8 characters, in either case, make the name";

    nextToken(*p);
    EXPECT_EQ(p.token().code, 0x5D);
    nextToken(*p);
    EXPECT_EQ(p.token().code, TK_COMMA);
    EXPECT_EQ(p.token().sym, NO_SYMBOL);
}

TEST(Scanner, NextTokenAndSkipToLineEnd)
{
    Pass1 p("  A ; x\r\nB C\r\nD");
    nextToken(*p);
    EXPECT_EQ(nameText(p.token().name), "A       ");
    nextToken(*p);
    EXPECT_EQ(p.token().code, TK_EOL);
    nextToken(*p);
    skipToLineEnd(*p);
    EXPECT_EQ(p.token().code, TK_EOL);
    skipToLineEnd(*p);
    EXPECT_EQ(p.token().code, TK_EOL) << "already at the line end: nothing is scanned";
    nextToken(*p);
    skipToLineEnd(*p);
    EXPECT_EQ(p.token().code, TK_EOF);
}

// The count of leading letters and digits of eight bytes (by SSE2 where
// the build has it) agrees with the character tables for every byte value
// in every place, beside the neighbours most likely to disturb it.
TEST(Scanner, LettersAndDigitsAgreeWithTheTables)
{
    for (int c = 0; c < 256; ++c) {
        auto byte = static_cast<uint8_t>(c);
        bool letterOrDigit = chars::isLetter(byte) || chars::isDigit(byte);
        for (size_t place = 0; place < 8; ++place) {
            for (uint8_t other : {uint8_t {0}, uint8_t {0xFF}, uint8_t {'z'}, uint8_t {'0'}, uint8_t {'A'}, uint8_t {' '}}) {
                std::array<uint8_t, 8> bytes;
                bytes.fill(other);
                bytes[place] = byte;
                size_t expected = 0;
                while (expected < 8 && (chars::isLetter(bytes[expected]) || chars::isDigit(bytes[expected])))
                    ++expected;
                ASSERT_EQ(chars::words::lettersAndDigitsAt(bytes.data()), expected)
                    << "byte " << c << " in place " << place << " among " << int(other)
                    << (letterOrDigit ? " (a letter or digit)" : "");
            }
        }
    }
}

// Every token of a source, each as one line of text: all that the token
// holds, the reader's line feeds, and the diagnostics at the end. After a
// line end the column starts again and the next token is scanned as the
// statement loop scans it (one token, perhaps blank); inside a line blanks
// are passed over. The tokens
// of the first `skippedLines` lines are left out, and their line feeds
// not counted.
std::vector<std::string> tokenTrace(const std::string& source, uint32_t skippedLines)
{
    Pass1 p(source);
    std::vector<std::string> trace;
    bool lineStart = true;
    for (int guard = 0; guard < 10000; ++guard) {
        if (lineStart) {
            p->reader.setColumn(0);
            scanToken(*p);
        } else {
            nextToken(*p);
        }
        const Token& t = p.token();
        lineStart = t.code == TK_EOL;
        uint32_t lineFeeds = p->reader.lineFeedsRead;
        if (lineFeeds < skippedLines || (lineFeeds == skippedLines && lineStart && trace.empty() && skippedLines > 0))
            continue;
        trace.push_back(std::to_string(t.code) + " col " + std::to_string(t.column) + " value " +
                        std::to_string(t.value) + " sym " + std::to_string(t.sym) + " name " + nameText(t.name) +
                        (t.nameEmpty ? " (empty)" : "") + " text " + printable(std::string(t.textView())) +
                        " line feeds " + std::to_string(lineFeeds - skippedLines));
        if (t.code == TK_EOF) break;
    }
    for (const Diag& d : p.diagnostics())
        trace.push_back("diagnostic " + std::to_string(d.code) + " at " + std::to_string(d.column));
    return trace;
}

// The common tokens are taken straight from the block when it holds them
// and what follows them, the rest by steps that read on into the next
// block: wherever the block ends, every token comes out the same.
TEST(Scanner, TokensDoNotDependOnWhereTheBlockEnds)
{
    const std::string lines =
        "LABEL1: LDA     #$1F,X ; note\n"
        "        .DB     \"ab\\n\",0,$,0X1F,'A',12,0,$12345,0H\r\n"
        "L2:\tBNE \tL3\n"
        "        STA     X\n"
        "X1 B'101' H'FF 1010B 017 0FFH 99D 12345 9 ABCDEFGHIJK A_B.C: .x ? 1$ 1$: 0Q\n"
        "                      LDA 5\n"
        "\n\x0c  ;\n\n\n"
        "A+B-C*D/E@F[G](H),I=J<K>L<<M>>N~O|P&Q^R%S\n"
        "BRSET   3,PORT,L0000009\n"
        "VERYLONGLABEL: .EQU VERYLONGNAME1,$123456789ABCDEF0,0\n"
        "        .DW     ANOTHERLONGNAME\n"
        "        .DB     \"a plain string\",\"\",'A','\\t','\"',''','ab',\"'\"\n";
    testing::expectSameTokensWhereverTheBlockEnds(lines, ';', 100, tokenTrace);
}

// The look-ahead's question for the first operand name of a line without
// a label reads only bytes of the block and changes no token: lines whose
// operand field starts early, late or past the bytes it looks at, ends the
// line, holds a long, lower-case or prefixed name, or is a comment.
TEST(Scanner, TheLookAtOperandNamesChangesNoToken)
{
    const std::string lines =
        "        .EQU    Q000001, 1\n"
        " .EQU Qshort,2\n"
        "\t.EQU\tlower_case,3\n"
        "                                   LDA FAR\n"
        "        JMP     AVERYLONGNAME\n"
        "        LDA     #Q000001\n"
        "        INCA\n"
        "        BNE\n"
        "  ; LDA COMMENTED\n"
        "        LDA     \xC3\xA9t\xC3\xA9\n"
        "L1:     BNE     L2\n"
        "        .DW     L2,Q000001\n"
        "L2:     RTS\n";
    testing::expectSameTokensWhereverTheBlockEnds(lines, ';', 40, tokenTrace);
}

}  // namespace
}  // namespace xasm
