// SPDX-License-Identifier: MIT
#include "scan/scanner.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "core/run_state.h"
#include "scan/characters.h"
#include "symbols/xref_recorder.h"
#include "scan/reader.h"
#include "scan/block_runs.h"
#include "scan/label_look_ahead.h"
#include "scan/token.h"
#include "symbols/symbol_table.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xasm {

namespace {

constexpr size_t MAX_STRING_SCAN = 254;
constexpr int MAX_DIGIT_RUN = 255;  // the leading "0" of the run included

using namespace chars;

constexpr std::array<bool, 256> HEX_DIGIT_CHARS = characterSet([](uint8_t c) { return isHexDigit(c); });
// digitValue of every byte, by table.
constexpr std::array<uint8_t, 256> DIGIT_VALUES = [] {
    std::array<uint8_t, 256> values {};
    for (int c = 0; c < 256; ++c) values[static_cast<size_t>(c)] = static_cast<uint8_t>(digitValue(static_cast<uint8_t>(c)));
    return values;
}();
// What may follow a number's digits and choose its base (or make it a
// local label).
constexpr std::array<bool, 256> BASE_SUFFIX =
    characterSet([](uint8_t c) { return std::string_view("$OoQqHh").find(static_cast<char>(c)) != std::string_view::npos; });

// The digits of a number in one base, up to the first that is not one of
// its digits. The value is kept modulo 2^32, so its low 16 bits are the
// number's and a run of up to five digits is exact.
struct Conversion {
    uint32_t value = 0;
    bool stopped = false;
};

Conversion convertDigits(const uint8_t* digits, size_t count, unsigned base)
{
    Conversion conversion;
    for (size_t i = 0; i < count; ++i) {
        unsigned digit = digitValue(digits[i]);
        if (digit >= base) {
            conversion.stopped = true;
            break;
        }
        conversion.value = conversion.value * base + digit;
    }
    return conversion;
}

// Asks for the index slot of the name whose first eight bytes are `word`,
// `run` of them the name's (eight: at least eight, as the index keys it).
[[gnu::always_inline]] inline void prefetchNameOf(uint64_t word, size_t run, const SymbolTable& symbols)
{
    word = words::nameCapitals(word);
    SymbolName name;
    words::store(name, run < 8 ? words::keepBytes(word, run) : word);
    symbols.prefetch(name);
}

// Asks for the index slot of the label of the line that starts at `at`
// (`count` bytes of the block from there), so that a new label of a large
// table does not keep the scan waiting for its slot. It is a hint only, so
// it is kept cheap: the label is what stands before a colon among the
// first nine bytes; they are not judged one by one: a wrong guess costs
// nothing.
[[gnu::always_inline]] inline void prefetchLabelAt(const uint8_t* at, size_t count,
                                                   const SymbolTable& symbols)
{
    if (count <= 8 || !isLetter(at[0])) return;
    uint64_t word = words::load(at);
    size_t run = words::bytesBeforeMark(words::zeroBytes(word ^ (words::ONES * ':')));
    if (run == 8 && at[8] != ':') return;
    prefetchNameOf(word, run, symbols);
}

// How far into a line the look for its first operand goes: the leading
// blanks, the mnemonic and its blanks fit in the common layout, and 32
// bytes are two vector loads.
constexpr size_t OPERAND_LOOK_BYTES = 32;

#if defined(__SSE2__)
// A mask of the first OPERAND_LOOK_BYTES bytes at `at`, bit i for byte i:
// those for which `test` of sixteen bytes marks a byte.
template <class Test>
[[gnu::always_inline]] inline uint32_t lookBytesWhere(const uint8_t* at, Test test)
{
    auto low = static_cast<uint32_t>(_mm_movemask_epi8(test(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)))));
    auto high =
        static_cast<uint32_t>(_mm_movemask_epi8(test(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)))));
    return low | high << 16;
}
#endif

// Asks for the index slot of the first name of the operand field of the
// line without a label that starts at `at` (`count` bytes of the block
// from there): the new name of an .EQU misses the cache as a new label
// would. A hint only, found by masks over the first 32 bytes: the second
// field that is no blank, when it begins with a letter. A comment, a
// string or a name after punctuation is a wrong guess, which costs
// nothing. Lines with a label are left to the label's question: their
// operands' names are mostly those of labels just before or just ahead.
[[gnu::always_inline]] inline void prefetchOperandAt(const uint8_t* at, size_t count, const SymbolTable& symbols)
{
#if defined(__SSE2__)
    if (count < OPERAND_LOOK_BYTES + 8) return;
    // Bytes above the blank, up to the line's end; those from 128 up are
    // negative and count as blanks, which no name contains.
    uint32_t filled = lookBytesWhere(at, [](__m128i v) { return _mm_cmpgt_epi8(v, _mm_set1_epi8(' ')); });
    uint32_t lineFeeds = lookBytesWhere(at, [](__m128i v) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(LF)); });
    filled &= (lineFeeds & (0u - lineFeeds)) - 1;  // all of them when no line feed is among them
    uint32_t fieldStarts = filled & ~(filled << 1);
    fieldStarts &= fieldStarts - 1;  // the mnemonic
    if (fieldStarts == 0) return;
    const uint8_t* name = at + std::countr_zero(fieldStarts);
    if (!isLetter(name[0])) return;
    prefetchNameOf(words::load(name), words::lettersAndDigitsAt(name), symbols);
#else
    (void)at;
    (void)count;
    (void)symbols;
#endif
}

// The look-ahead's question at each line it passes: for its label, or
// for a line that begins with a blank, for its operand's first name.
struct NativeLabelPrefetch {
    const SymbolTable& symbols;
    [[gnu::always_inline]] void operator()(const uint8_t* at, size_t count) const
    {
        if (count == 0) return;  // the line starts in the next block
        if (BLANKS[at[0]])
            prefetchOperandAt(at, count, symbols);
        else
            prefetchLabelAt(at, count, symbols);
    }
};

// The characters that begin a name and nothing else: a letter that may
// prefix a number (B'101') is left to the switch.
constexpr std::array<bool, 256> PLAIN_NAME_START = characterSet([](uint8_t c) {
    constexpr std::string_view PREFIXES = "BbDdOoQqHhXx";
    return (isLetter(c) || c == '.' || c == '_') && PREFIXES.find(static_cast<char>(c)) == std::string_view::npos;
});

constexpr std::array<bool, 256> NAME_START =
    characterSet([](uint8_t c) { return isLetter(c) || c == '.' || c == '_'; });

// The punctuation that is one token in every mode, by its character;
// TK_BLANK for any other.
constexpr std::array<TokenCode, 256> PUNCTUATION = [] {
    std::array<TokenCode, 256> codes {};
    codes.fill(TK_BLANK);
    codes[','] = TK_COMMA;
    codes[']'] = TK_RBRACKET;
    codes['['] = TK_LBRACKET;
    codes[')'] = TK_RPAREN;
    codes['('] = TK_LPAREN;
    codes['+'] = TK_PLUS;
    codes['-'] = TK_MINUS;
    codes['/'] = TK_SLASH;
    codes['*'] = TK_STAR;
    codes['@'] = TK_AT;
    codes['#'] = TK_HASH;
    return codes;
}();

// What the line end after a line feed takes in too.
constexpr std::array<bool, 256> JOINS_LINE_END = characterSet([](uint8_t c) { return c == LF || c == FF; });

// The characters that stand for themselves in a string.
constexpr std::array<bool, 256> PLAIN_STRING_CHARS = characterSet([](uint8_t c) { return c >= 32 && c != '"' && c != '\\'; });

class TokenScan;
template <auto step, class... Args>
[[gnu::noinline]] void outOfLine(Scanner& scanner, Args... args);

// One scan of one token.
class TokenScan {
public:
    // What is used on every token is held; the rest is asked of the
    // scanner when needed, so that making a scan costs little.
    explicit TokenScan(Scanner& scanner) : scanner_(scanner), reader_(scanner.reader()), token_(scanner.token()) {}

    // Inlined into both entries, the single scan and the loop to a token
    // that is not blank, so that neither pays a call per token.
    [[gnu::always_inline]] void scan()
    {
        uint8_t c = reader_.curChar;
        startToken(c);
        // The most common token, a name, without the switch; the name path
        // is inlined once.
        if (PLAIN_NAME_START[c] || !otherToken(c)) name();
    }

    // One token (`pastBlanks`: the next token that is not blank). Its
    // common cases, a name found in the table, a label, punctuation, a
    // short number and blanks, take only what the block holds and call
    // nothing: every other case (and a name that goes on in the next block,
    // a new name, a name for the cross-reference) is handed on to a step
    // out of line by a jump, so that the scan of a common token saves no
    // registers and keeps no frame.
    template <bool pastBlanks>
    [[gnu::always_inline]] void quickScan()
    {
        constexpr auto rest = pastBlanks ? &TokenScan::otherThanName : &TokenScan::scan;
        if (BLANKS[reader_.curChar]) {
            if constexpr (pastBlanks) {
                if (!blanksInBlock()) return outOfLine<&TokenScan::loopAfterBlank>(scanner_);
            } else {
                startToken(reader_.curChar);
                token_.code = TK_BLANK;
                if (!blanksInBlock()) return outOfLine<&TokenScan::skipBlanks>(scanner_);
                return;
            }
        }
        uint8_t c = reader_.curChar;
        const uint8_t* chars = reader_.cursorAfterRead();
        size_t available = reader_.availableAfterRead();
        if (!NAME_START[c]) return notName<rest>(c, chars, available);
        // A prefix letter with a quote after it begins a number.
        if (available <= 8 || chars[1] == '\'') return outOfLine<rest>(scanner_);
        startToken(c);
        uint64_t word = words::load(chars);
        size_t run = nameRunOf(NAME_CHARS, chars, available);
        // The character after the name, and after a label's colon the next
        // one, lie in the block.
        if (run + 1 >= available) return outOfLine<rest>(scanner_);
        word = words::nameCapitals(word);
        words::store(token_.name, run < 8 ? words::keepBytes(word, run) : word);
        token_.nameEmpty = false;
        reader_.passOver(run);
        if (reader_.curChar == ':') {
            reader_.passOver(1);
            token_.code = TK_LABEL;
            return;
        }
        SymbolRef ref = symbols().lookup(token_.name, false);
        if (ref == NO_SYMBOL) return outOfLine<&TokenScan::nameRead>(scanner_);
        const SymbolRecord& record = symbols()[ref];
        token_.code = record.kind;
        token_.sym = ref;
        if (uses()) return outOfLine<&TokenScan::noteUse>(scanner_);
    }

private:
    [[gnu::always_inline]] void startToken(uint8_t c)
    {
        token_.column = static_cast<uint8_t>(reader_.column() + 1);
        token_.sym = NO_SYMBOL;
        token_.text[0] = static_cast<char>(c);
        token_.textLength = 1;
    }

    // Passes over the blanks before a token when they are fewer than
    // sixteen and the block holds them and the character after them:
    // false, and nothing read, when they are not. Two looks, no loop: the
    // compiler then keeps no constant in a register that would have to be
    // saved.
    [[gnu::always_inline]] bool blanksInBlock()
    {
        const uint8_t* bytes = reader_.cursorAfterRead();
        size_t available = reader_.availableAfterRead();
        if (available <= 16) return false;
        size_t run = words::bytesBeforeMark(words::load(bytes) ^ words::BLANK_WORD);
        if (run == 8) run += words::bytesBeforeMark(words::load(bytes + 8) ^ words::BLANK_WORD);
        if (run == 16 || bytes[run] == TAB) return false;
        reader_.passOver(run);
        return true;
    }

    // The common tokens that are not names: a line end, punctuation, a
    // short decimal number.
    template <auto rest>
    [[gnu::always_inline]] void notName(uint8_t c, const uint8_t* chars, size_t available)
    {
        if (c == LF) return outOfLine<&TokenScan::lineEnd>(scanner_);
        if (available > 8) {
            TokenCode code = PUNCTUATION[c];
            if (code != TK_BLANK) {
                startToken(c);
                token_.code = code;
                reader_.passOver(1);
                return;
            }
            if (c >= '1' && c <= '9') {
                size_t run = runOf(HEX_DIGIT_CHARS, chars, available);
                if (run < available) {
                    startToken(c);
                    if (shortDecimal(chars, run)) return;
                }
            }
            if (c == '$') return outOfLine<&TokenScan::hexadecimalNumber<rest>>(scanner_);
            if (c == '0') return outOfLine<&TokenScan::zero<rest>>(scanner_);
        }
        return outOfLine<rest>(scanner_);
    }

    // $ and its digits, more than eight bytes of the block from the $ on,
    // when the block holds them and the character after them; else `rest`.
    // No call on the way, so no register saved.
    template <auto rest>
    void hexadecimalNumber()
    {
        const uint8_t* chars = reader_.cursorAfterRead() + 1;
        size_t available = reader_.availableAfterRead() - 1;
        size_t run = runOf(HEX_DIGIT_CHARS, chars, available);
        if (run >= available) return outOfLine<rest>(scanner_);
        uint16_t value = 0;
        for (size_t i = 0; i < run; ++i) value = static_cast<uint16_t>(value * 16 + DIGIT_VALUES[chars[i]]);
        startToken('$');
        reader_.passOver(run + 1);
        token_.code = TK_NUMBER;
        token_.value = value;
    }

    // A 0 that is all of its number (no digit, base letter or suffix after
    // it), more than eight bytes of the block from it on; else `rest`.
    template <auto rest>
    void zero()
    {
        uint8_t next = reader_.cursorAfterRead()[1];
        if (HEX_DIGIT_CHARS[next] || next == 'X' || next == 'x' || BASE_SUFFIX[next]) return outOfLine<rest>(scanner_);
        startToken('0');
        reader_.passOver(1);
        token_.code = TK_NUMBER;
        token_.value = 0;
    }

    // The steps out of line of the quick scan.

    // The common line end, a line feed that the block holds with the
    // character after it, which is no line feed or form feed, makes no
    // call; any other goes on out of line.
    void lineEnd()
    {
        startToken(reader_.curChar);
        token_.code = TK_EOL;
        if (reader_.curChar != LF || reader_.availableAfterRead() <= 2 || JOINS_LINE_END[reader_.cursorAfterRead()[1]])
            return outOfLine<&TokenScan::otherLineEnd>(scanner_);
        reader_.passOverLineFeed();
        if (state().inPass1 && !lookAheadOneLine(scanner_.labelLook(), reader_, prefetchLabel()))
            return outOfLine<&TokenScan::lookAhead>(scanner_);
    }
    // What the look-ahead asks for at each line it passes.
    NativeLabelPrefetch prefetchLabel() { return {symbols()}; }
    void lookAhead() { lookAheadForLabels(scanner_.labelLook(), reader_, prefetchLabel()); }
    void otherLineEnd()
    {
        consume();
        if (reader_.curChar == LF) consume();
        if (reader_.curChar == FF) consume();
        if (state().inPass1) lookAheadForLabels(scanner_.labelLook(), reader_, prefetchLabel());
    }
    void loopAfterBlank()
    {
        do {
            skipBlanks();
            scan();
        } while (token_.code == TK_BLANK);
    }
    void otherThanName()
    {
        scan();
        if (token_.code == TK_BLANK) loopAfterBlank();
    }
    void noteUse()
    {
        const SymbolRecord& record = symbols()[token_.sym];
        if (state().inPass1 && (record.kind == TK_SYMBOL || record.kind == TK_UNDEFINED))
            uses()->occurrence(token_.sym, scanner_.useLine());
    }

    // Any token but a name that begins with no prefix letter: false when
    // it is a name after all (a prefix letter without a quote after it).
    [[gnu::always_inline]] bool otherToken(uint8_t c)
    {
        switch (c) {
        case ' ':
        case TAB:
            token_.code = TK_BLANK;
            skipBlanks();
            return true;
        // A prefix letter without a quote after it begins a name.
        case 'B':
        case 'b':
            return prefixedOrLoneLetter(2);
        case 'D':
        case 'd':
            return prefixedOrLoneLetter(10);
        case 'O':
        case 'o':
        case 'Q':
        case 'q':
            return prefixedOrLoneLetter(8);
        case 'H':
        case 'h':
        case 'X':
        case 'x':
            return prefixedOrLoneLetter(16);
        case '$':
            consume();
            prefixedNumber(16);
            return true;
        case CR:
        case LF:
        case FF: lineEnd(); return true;
        case '"': outOfLine<&TokenScan::stringConstant>(scanner_); return true;
        case '\'': outOfLine<&TokenScan::characterConstant>(scanner_); return true;
        case ';': comment(); return true;
        case ',': punctuation(TK_COMMA); return true;
        case ']': punctuation(TK_RBRACKET); return true;
        case '[': punctuation(TK_LBRACKET); return true;
        case ')': punctuation(TK_RPAREN); return true;
        case '(': punctuation(TK_LPAREN); return true;
        case '+': punctuation(TK_PLUS); return true;
        case '-': punctuation(TK_MINUS); return true;
        case '/': punctuation(TK_SLASH); return true;
        case '*': punctuation(TK_STAR); return true;
        case '@': punctuation(TK_AT); return true;
        case '=':
            punctuation(TK_EQUAL);
            if (conditionOperators() && reader_.curChar == '=') consume();
            return true;
        case '#': punctuation(TK_HASH); return true;
        case '~': symbolOperator(TK_NOT); return true;
        case '|': doubledOperator(TK_OR, TK_LOGICAL_OR); return true;
        case '&': doubledOperator(TK_AND, TK_LOGICAL_AND); return true;
        case '^': symbolOperator(TK_XOR); return true;
        case '%': symbolOperator(TK_MOD); return true;
        case '>': shiftOrCompare(TK_SHR, TK_GREATER); return true;
        case '<': shiftOrCompare(TK_SHL, TK_LESS); return true;
        case '!':
            if (conditionOperators()) {
                logicalNot();
                return true;
            }
            break;
        case END_OF_DATA:
            if (reader_.nested) {
                // The end of an included file or an expansion ends its last
                // line; the mark stays until the input is left.
                token_.code = TK_EOL;
                return true;
            }
            state().sourceEnded = true;
            token_.code = TK_EOF;
            reader_.setColumn(1);
            return true;
        default: break;
        }
        if (isDigit(c)) {
            number();
            return true;
        }
        recordDiagnostic(state(), DIAG_UNRECOGNIZED_CHARACTER, reader_.column());
        token_.code = TK_BLANK;
        token_.textLength = 0;
        consume();
        skipBlanks();
        return true;
    }

    void consume() { reader_.readChar(); }

    void skipBlanks() { skipBlankRun(reader_); }

    void punctuation(TokenCode code)
    {
        token_.code = code;
        consume();
    }

    void symbolOperator(TokenCode code)
    {
        token_.code = code;
        token_.nameEmpty = true;
        consume();
    }

    void shiftOrCompare(TokenCode shift, TokenCode single)
    {
        uint8_t first = reader_.curChar;
        consume();
        if (reader_.curChar == first) {
            token_.code = shift;
            token_.nameEmpty = true;
            consume();
        } else if (conditionOperators()) {
            comparison(first);
        } else {
            token_.code = single;
        }
    }

    // In a condition: <= <> >= after the first character.
    void comparison(uint8_t first)
    {
        token_.code = first == '<' ? TK_LESS : TK_GREATER;
        if (reader_.curChar == '=') {
            token_.code = first == '<' ? TK_LESS_EQUAL : TK_GREATER_EQUAL;
            consume();
        } else if (first == '<' && reader_.curChar == '>') {
            token_.code = TK_NOT_EQUAL;
            consume();
        }
    }

    // & and |, and in a condition && and ||.
    void doubledOperator(TokenCode single, TokenCode doubled)
    {
        uint8_t first = reader_.curChar;
        symbolOperator(single);
        if (conditionOperators() && reader_.curChar == first) {
            token_.code = doubled;
            consume();
        }
    }

    void logicalNot()
    {
        consume();
        token_.code = TK_LOGICAL_NOT;
        if (reader_.curChar == '=') {
            token_.code = TK_NOT_EQUAL;
            consume();
        }
    }

    // A prefix letter: false when a name begins with it (no quote after
    // it in the block), else the prefixed number or the name is read.
    bool prefixedOrLoneLetter(unsigned base)
    {
        if (reader_.availableAfterRead() > 1 && reader_.cursorAfterRead()[1] != '\'') return false;
        consume();
        if (reader_.curChar == '\'') {
            consume();
            prefixedNumber(base);
        } else {
            outOfLine<&TokenScan::restOfName>(scanner_);
        }
        return true;
    }

    // The name that begins at the current character: its first eight
    // characters judged and made capitals in one step (up to a _ or a .),
    // unless the name goes on in the next block. Inlined: a name is the
    // most common token.
    [[gnu::always_inline]] void name()
    {
        const uint8_t* chars = reader_.cursorAfterRead();
        size_t available = reader_.availableAfterRead();
        if (available > 8) {
            uint64_t word = words::load(chars);
            size_t run = nameRunOf(NAME_CHARS, chars, available);
            if (run < available) {
                word = words::nameCapitals(word);
                words::store(token_.name, run < 8 ? words::keepBytes(word, run) : word);
                token_.nameEmpty = false;
                reader_.passOver(run);
                nameRead();
                return;
            }
        }
        consume();
        outOfLine<&TokenScan::restOfName>(scanner_);
    }

    // The first character has been consumed and stands in the token text.
    void restOfName()
    {
        token_.name = BLANK_NAME;
        token_.name[0] = toUpper(static_cast<uint8_t>(token_.text[0]));
        token_.nameEmpty = false;
        // The rest of the name from the block in one look, unless it goes
        // on in the next block.
        const uint8_t* chars = reader_.cursor();
        size_t available = reader_.available();
        size_t run = runOf(NAME_CHARS, chars, available);
        if (run < available) {
            for (size_t i = 0; i < run && i < NAME_LENGTH - 1; ++i) token_.name[i + 1] = toUpper(chars[i]);
            reader_.passOver(run);
        } else {
            size_t length = 1;
            reader_.consumeWhile(NAME_CHARS, [&](const uint8_t* part, size_t count) {
                for (size_t i = 0; i < count && length < NAME_LENGTH; ++i) token_.name[length++] = toUpper(part[i]);
            });
        }
        nameRead();
    }

    // A label's name, or the record of the name.
    [[gnu::always_inline]] void nameRead()
    {
        if (reader_.curChar == ':') {
            consume();
            token_.code = TK_LABEL;
            return;
        }
        SymbolRef ref = symbols().lookup(token_.name, true);
        const SymbolRecord& record = symbols()[ref];
        token_.code = record.kind;
        token_.sym = ref;
        if (uses() && state().inPass1 && (record.kind == TK_SYMBOL || record.kind == TK_UNDEFINED))
            uses()->occurrence(ref, scanner_.useLine());
    }

    void prefixedNumber(unsigned base)
    {
        uint16_t value = 0;
        for (unsigned digit; (digit = digitValue(reader_.curChar)) < base; consume())
            value = static_cast<uint16_t>(value * base + digit);
        token_.code = TK_NUMBER;
        token_.value = value;
    }

    // A number with a leading digit: the run of hexadecimal digits (its
    // first MAX_DIGIT_RUN - 1 count), then the base chosen at its end.
    [[gnu::always_inline]] void number()
    {
        bool leadingZero = false;
        if (reader_.curChar == '0') {
            leadingZero = true;
            consume();
            if (reader_.curChar == 'X' || reader_.curChar == 'x') {
                consume();
                prefixedNumber(16);
                return;
            }
        }
        constexpr size_t COUNTED = MAX_DIGIT_RUN - 1;
        const uint8_t* digits = reader_.cursorAfterRead();
        size_t available = reader_.availableAfterRead();
        size_t run = runOf(HEX_DIGIT_CHARS, digits, available);
        if (run < available) {
            // A zero alone is a short decimal too (its digit consumed).
            if ((!leadingZero || run == 0) && shortDecimal(digits, run)) return;
            reader_.passOver(run);
            outOfLine<&TokenScan::numberValue>(scanner_, digits, std::min(run, COUNTED), leadingZero);
            return;
        }
        // The run goes on in the next block: its counted digits are kept.
        std::array<uint8_t, COUNTED> kept;
        size_t count = 0;
        for (; isHexDigit(reader_.curChar); consume())
            if (count < COUNTED) kept[count++] = reader_.curChar;
        outOfLine<&TokenScan::numberValue>(scanner_, static_cast<const uint8_t*>(kept.data()), count, leadingZero);
    }

    // The most common number, a few decimal digits without a leading zero
    // and with no suffix after them (the byte after the run, in the block),
    // without the call: false, and nothing read, for any other. No digits
    // at all are the value 0.
    [[gnu::always_inline]] bool shortDecimal(const uint8_t* digits, size_t run)
    {
        constexpr size_t SHORT_RUN = 4;  // four digits always fit 16 bits
        if (run > SHORT_RUN || BASE_SUFFIX[digits[run]]) return false;
        unsigned value = 0;
        for (size_t i = 0; i < run; ++i) {
            unsigned digit = static_cast<unsigned>(digits[i] - '0');
            if (digit > 9) return false;
            value = value * 10 + digit;
        }
        reader_.passOver(run);
        token_.code = TK_NUMBER;
        token_.value = static_cast<uint16_t>(value);
        return true;
    }

    // The value of the digits in the base their suffix (the current
    // character) or their last digit names: O or Q octal, H hexadecimal, a
    // last B binary and a last D decimal (that letter no digit then), a
    // leading zero octal, else decimal.
    void numberValue(const uint8_t* digits, size_t count, bool leadingZero)
    {
        uint8_t suffix = reader_.curChar;
        uint8_t last = count > 0 ? digits[count - 1] : '0';
        Conversion decimal = convertDigits(digits, count, 10);
        // 1$ to 65535$: decimal digits without a leading zero, then $.
        if (suffix == '$' && !leadingZero && !decimal.stopped && count <= 5 && decimal.value >= 1 &&
            decimal.value <= 65535) {
            localLabel(static_cast<uint16_t>(decimal.value));
            return;
        }
        uint32_t value;
        if (!decimal.stopped && !leadingZero && !BASE_SUFFIX[suffix]) {
            // The common case, decimal digits alone (the last no B or D).
            value = decimal.value;
        } else if (suffix == 'O' || suffix == 'o' || suffix == 'Q' || suffix == 'q') {
            value = convertDigits(digits, count, 8).value;
            consume();
        } else if (suffix == 'H' || suffix == 'h') {
            value = convertDigits(digits, count, 16).value;
            consume();
        } else if (last == 'B' || last == 'b') {
            value = convertDigits(digits, count - 1, 2).value;
        } else if (last == 'D' || last == 'd') {
            value = convertDigits(digits, count - 1, 10).value;
        } else {
            value = leadingZero ? convertDigits(digits, count, 8).value : decimal.value;
        }
        token_.code = TK_NUMBER;
        token_.value = static_cast<uint16_t>(value);
    }

    // 1$: defines a local label of the current stretch of source; 1$ refers
    // to it. Its record is in no chain, so no symbol page shows it.
    void localLabel(uint16_t number)
    {
        consume();
        token_.name = localLabelName(state().localLabelStretch, number);
        token_.nameEmpty = false;
        if (reader_.curChar == ':') {
            consume();
            token_.code = TK_LABEL;
            return;
        }
        SymbolRef ref = symbols().lookupHidden(token_.name);
        const SymbolRecord& record = symbols()[ref];
        token_.code = record.kind;
        token_.sym = ref;
    }

    uint8_t readEscapedChar()
    {
        uint8_t c = reader_.curChar;
        if (c != '\\') {
            consume();
            return c;
        }
        consume();
        c = reader_.curChar;
        switch (c) {
        case '\\':
        case '\'':
        case '"': consume(); return c;
        case 'o':
        case 'O': consume(); return 0;
        case 't':
        case 'T': consume(); return 9;
        case 'b':
        case 'B': consume(); return 8;
        case 'r':
        case 'R': consume(); return 13;
        case 'f':
        case 'F': consume(); return 12;
        case 'n':
        case 'N': consume(); return 10;
        case 'x':
        case 'X': {
            consume();
            uint8_t value = 0;
            for (int i = 0; i < 2 && isHexDigit(reader_.curChar); ++i, consume())
                value = static_cast<uint8_t>(value * 16 + digitValue(reader_.curChar));
            return value;
        }
        default: break;
        }
        if (c >= '0' && c <= '7') {
            uint8_t value = 0;
            for (int i = 0; i < 3 && reader_.curChar >= '0' && reader_.curChar <= '7'; ++i, consume())
                value = static_cast<uint8_t>(value * 8 + (reader_.curChar - '0'));
            return value;
        }
        recordDiagnostic(state(), DIAG_BAD_ESCAPE, reader_.column());
        return 0;
    }

    void stringConstant()
    {
        // Plain characters up to the closing quote, all in the block with
        // the character after the quote: copied in one step.
        const uint8_t* chars = reader_.cursorAfterRead() + 1;
        size_t available = reader_.availableAfterRead() - 1;
        size_t run = runOf(PLAIN_STRING_CHARS, chars, std::min(available, MAX_STRING_SCAN));
        if (run < MAX_STRING_SCAN && run + 1 < available && chars[run] == '"') {
            std::memcpy(token_.text.data(), chars, run);
            token_.textLength = static_cast<uint16_t>(run);
            reader_.passOver(run + 2);
            token_.code = TK_STRING;
            token_.value = static_cast<uint16_t>(run);
            return;
        }
        consume();
        size_t length = 0;
        while (reader_.curChar != '"' && length < MAX_STRING_SCAN)
            token_.text[length++] = static_cast<char>(readEscapedChar());
        token_.textLength = static_cast<uint16_t>(length);
        if (reader_.curChar == '"')
            consume();
        else
            recordDiagnostic(state(), DIAG_STRING_TOO_LONG, reader_.column());
        token_.code = TK_STRING;
        token_.value = static_cast<uint16_t>(length);
    }

    void characterConstant()
    {
        // A plain character between its quotes, all in the block with the
        // character after them: taken in one step.
        const uint8_t* chars = reader_.cursorAfterRead();
        if (reader_.availableAfterRead() > 3 && PLAIN_STRING_CHARS[chars[1]] && chars[2] == '\'') {
            token_.code = TK_NUMBER;
            token_.value = chars[1];
            reader_.passOver(3);
            return;
        }
        consume();
        token_.code = TK_NUMBER;
        token_.value = readEscapedChar();
        if (reader_.curChar == '\'') {
            consume();
            return;
        }
        for (uint8_t c = reader_.curChar; c != LF && c != FF && c != CR && c != END_OF_DATA && c != '\'';
             c = reader_.curChar)
            consume();
        if (reader_.curChar == '\'') consume();
        recordDiagnostic(state(), DIAG_BAD_CHARACTER_CONSTANT, reader_.column());
    }

    void comment()
    {
        uint8_t remembered = reader_.column();
        reader_.consumeWhile<RunKind::Text>(COMMENT_CHARS, [](const uint8_t*, size_t) {});
        token_.code = TK_BLANK;
        reader_.setColumn(remembered > 2 ? static_cast<uint8_t>(remembered - 2) : remembered);
    }

    RunState& state() { return scanner_.run(); }
    SymbolTable& symbols() { return scanner_.symbols(); }
    XrefRecorder* uses() { return scanner_.uses; }
    bool conditionOperators() const { return scanner_.conditionOperators(); }

    Scanner& scanner_;
    SourceReader& reader_;
    Token& token_;
};

// A step of a scan that is rare or long, out of line and given only the
// scanner: the scan inlined into the token loop then never has to keep
// itself in memory for a call.
template <auto step, class... Args>
[[gnu::noinline]] void outOfLine(Scanner& scanner, Args... args)
{
    TokenScan scan(scanner);
    (scan.*step)(args...);
}

}  // namespace

// The next line feed from `at` on, before `end`, or nullptr. A line is
// mostly shorter than 32 bytes: sixteen bytes are looked at a time where
// SSE2 is at hand, which costs less than the call of memchr; the last
// bytes of the block, fewer than sixteen, are looked at one by one, so
// that the line end's scan makes no call.
const uint8_t* nextLineFeed(const uint8_t* at, const uint8_t* end)
{
#if defined(__SSE2__)
    const __m128i lineFeeds = _mm_set1_epi8(LF);
    for (; end - at >= 16; at += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds)));
        if (found != 0) return at + std::countr_zero(found);
    }
    for (; at < end; ++at)
        if (*at == LF) return at;
    return nullptr;
#else
    return static_cast<const uint8_t*>(std::memchr(at, LF, static_cast<size_t>(end - at)));
#endif
}


void Scanner::scanNative() { TokenScan(*this).quickScan<false>(); }

// A run of blanks would only make a TK_BLANK token that is dropped at
// once, so it is passed over in the scan.
void Scanner::nextNativeToken() { TokenScan(*this).quickScan<true>(); }

uint32_t Scanner::useLine() const { return run_.lineNumber + 1 + (scanningNextLine ? 1 : 0); }

void Scanner::takeAsName()
{
    if (symbols_.releaseLateDirective(token_.sym)) token_.code = TK_UNDEFINED;
}

void Scanner::skipToLineEnd()
{
    // What the classic layout skips is comment: no name in it is looked up.
    if (classic_ && token_.code != TK_EOL && token_.code != TK_EOF) endOperandField();
    while (token_.code != TK_EOL && token_.code != TK_EOF) scanToken();
}

}  // namespace xasm
