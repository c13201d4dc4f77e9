// SPDX-License-Identifier: MIT
// The scanner of the classic Motorola layout: a label starts in column 1, a
// line whose first non-blank character is * or ; is a comment, the fields
// (label, opcode, operand) are separated by blanks, and everything after
// the operand field is a comment. Mnemonics and directives are keywords
// only in the opcode field; everywhere else a name is the user's.
#include <algorithm>
#include <cstring>

#include "core/run_state.h"
#include "scan/characters.h"
#include "scan/reader.h"
#include "scan/block_runs.h"
#include "scan/label_look_ahead.h"
#include "scan/scanner.h"
#include "scan/token.h"
#include "symbols/symbol_table.h"
#include "symbols/xref_recorder.h"

namespace xasm {

namespace {

using namespace chars;
using Field = ClassicLine::Field;

static_assert(LONG_NAME_LENGTH == 32, "the text of DIAG_NAME_CUT names the length");

constexpr size_t MAX_STRING_SCAN = 254;
constexpr int MAX_DIGIT_RUN = 255;

constexpr std::array<bool, 256> CLASSIC_NAME_CHARS = characterSet([](uint8_t c) {
    return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '$';
});
// Everything of a line but its end (every byte from 32 up among them, so
// that a comment is skipped eight bytes at a time).
constexpr std::array<bool, 256> LINE_CHARS =
    characterSet([](uint8_t c) { return c != CR && c != LF && c != FF && c != END_OF_DATA; });

// A table: one look at every field's first character.
constexpr std::array<bool, 256> NAME_START =
    characterSet([](uint8_t c) { return isLetter(c) || c == '_' || c == '.'; });
constexpr bool startsName(uint8_t c) { return NAME_START[c]; }
constexpr bool isLineEnd(uint8_t c) { return c == CR || c == LF || c == FF || c == END_OF_DATA; }
// What ends a field: a blank, a comment, the line end.
constexpr bool endsField(uint8_t c) { return c == ' ' || c == TAB || c == ';' || isLineEnd(c); }
constexpr std::array<bool, 256> NOT_FIELD_END = characterSet([](uint8_t c) { return !endsField(c); });

// Asks for the index slot of the label of the line that starts at `at`
// (`count` bytes of the block from there), the name in column 1, as the
// native scanner does for its labels. A hint only: a name that may go on
// in the next block is left alone.
[[gnu::always_inline]] inline void prefetchClassicLabelAt(const uint8_t* at, size_t count, const SymbolTable& symbols)
{
    if (count <= 8 || !startsName(at[0])) return;
    size_t run = nameRunOf(CLASSIC_NAME_CHARS, at, count);
    if (run >= count) return;
    std::array<char, LONG_NAME_LENGTH> upper;
    size_t length = std::min(run, LONG_NAME_LENGTH);
    words::storeBytes(upper.data(), words::nameCapitals(words::load(at)));
    for (size_t i = 8; i < length; ++i) upper[i] = toUpper(at[i]);
    symbols.prefetchUser({upper.data(), length});
}

}  // namespace

// One scan of one token of the classic layout.
class ClassicScan {
public:
    // A scan is made for each token: what is used on every token is held,
    // the rest is asked of the scanner.
    explicit ClassicScan(Scanner& scanner) : scanner_(scanner), reader_(scanner.reader_), token_(scanner.token_) {}

    // Inlined into both entries, the single scan and the loop to a token
    // that is not blank, so that neither pays a call per token.
    [[gnu::always_inline]] void scan()
    {
        // Held in locals: a store into the token's characters could
        // otherwise change them, as far as the compiler knows.
        SourceReader& reader = reader_;
        Token& token = token_;
        ClassicLine& line = scanner_.line_;
        token.sym = NO_SYMBOL;
        token.nameEmpty = true;
        if (line.queued > 0) {
            takeQueued();
            return;
        }
        if (line.heldChar != 0) {
            heldName();
            return;
        }
        token.column = static_cast<uint8_t>(reader.column() + 1);
        token.text[0] = static_cast<char>(reader.curChar);
        token.textLength = 1;
        uint8_t c = reader.curChar;
        // One look tells the line's characters from its end.
        if (!LINE_CHARS[c]) {
            lineEndOrDataEnd(c);
            return;
        }
        switch (line.field) {
        case Field::LineStart: lineStart(); return;
        case Field::Opcode: opcodeField(); return;
        case Field::Operand: operandField(); return;
        case Field::Comment: comment(); return;
        }
    }

private:
    void lineEndOrDataEnd(uint8_t c)
    {
        if (c != END_OF_DATA) {
            lineEnd();
            return;
        }
        if (reader_.nested) {
            // The end of an included file or an expansion ends its last
            // line; the mark stays until the input is left.
            token_.code = TK_EOL;
            line().startLine();
            return;
        }
        runState().sourceEnded = true;
        token_.code = TK_EOF;
        reader_.setColumn(1);
    }

    SymbolTable& symbols() { return scanner_.symbols_; }
    RunState& runState() { return scanner_.run_; }
    ClassicLine& line() { return scanner_.line_; }

    void consume() { reader_.readChar(); }

    void skipBlanks() { skipBlankRun(reader_); }

    // The rest of the line up to its end is a comment.
    void comment()
    {
        reader_.consumeWhile<RunKind::Text>(LINE_CHARS, [](const uint8_t*, size_t) {});
        token_.code = TK_BLANK;
        line().field = Field::Comment;
    }

    void lineEnd()
    {
        token_.code = TK_EOL;
        consume();
        if (reader_.curChar == LF) consume();
        if (reader_.curChar == FF) consume();
        line().startLine();
        if (runState().inPass1) lookAhead();
    }

    void lookAhead()
    {
        auto prefetchLabel = [&symbols = symbols()](const uint8_t* at, size_t count) {
            prefetchClassicLabelAt(at, count, symbols);
        };
        LabelLookAhead& look = scanner_.labelLook();
        if (!lookAheadOneLine(look, reader_, prefetchLabel)) lookAheadForLabels(look, reader_, prefetchLabel);
    }

    void takeQueued()
    {
        const ClassicLine::Queued& next = line().queue[0];
        token_.code = next.code;
        token_.sym = next.sym;
        token_.value = next.value;
        token_.column = next.column;
        line().queue[0] = line().queue[1];
        --line().queued;
        line().afterComma = token_.code == TK_COMMA;
        line().expectOperand = token_.code == TK_COMMA;
    }

    // Column 1: a label, a comment line, or the blank before the opcode.
    void lineStart()
    {
        SourceReader& reader = reader_;  // held: see scan()
        Token& token = token_;
        uint8_t c = reader.curChar;
        if (BLANKS[c]) {
            skipBlanks();
            token.code = TK_BLANK;
            line().field = Field::Opcode;
            if (reader.curChar == '*') comment();  // the first non-blank character
            return;
        }
        if (c == '*' || c == ';') {
            comment();
            return;
        }
        line().field = Field::Opcode;
        if (isDigit(c) && columnOneDigits()) {
            line().labelSeen = true;
            return;
        }
        if (!startsName(c)) {
            // No label can start so; the line is read as if it had none.
            reader.consumeWhile<RunKind::Generic>(NOT_FIELD_END, [](const uint8_t*, size_t) {});
            recordDiagnostic(runState(), DIAG_NOT_IDENTIFIER, reader.column());
            token.code = TK_BLANK;
            return;
        }
        consume();
        scanName();
        if (reader.curChar == ':') consume();
        SymbolRef ref = userName(true);
        symbols().setDefinitionSpelling(ref, spelling());
        token.code = TK_LABEL;
        token.sym = ref;
        line().labelSeen = true;
    }

    void opcodeField()
    {
        SourceReader& reader = reader_;  // held: see scan()
        Token& token = token_;
        uint8_t c = reader.curChar;
        if (BLANKS[c]) {
            skipBlanks();
            token.code = TK_BLANK;
            return;
        }
        if (c == ';' || (c == '*' && !line().labelSeen)) {
            comment();
            return;
        }
        if (!startsName(c)) {
            // No opcode: the dispatcher reports it, and the line ends here.
            operandToken();
            line().field = Field::Comment;
            return;
        }
        consume();
        scanName();
        const ClassicKeyword* keyword = nullptr;
        SymbolRef ref = keywordRef(keyword);
        if (keyword && keyword->accumulatorStem) ref = accumulatorField(ref, keyword);
        if (ref == NO_SYMBOL) {
            // Not a keyword: a name the user made an opcode (a segment, a
            // name of .OPDEF), or none at all.
            ref = userName(false);
            if (ref != NO_SYMBOL && symbols()[ref].kind == TK_MACRO) {
                // A macro call: the arguments are read as text.
                token.code = TK_MACRO;
                token.sym = ref;
                line().operand = ClassicOperand::Raw;
                line().instruction = false;
                line().field = Field::Operand;
                line().heldChar = 0;
                return;
            }
            keyword = ref != NO_SYMBOL ? keywordOfCode(symbols()[ref].kind, symbols()[ref].value) : nullptr;
            if (!keyword) {
                token.code = TK_UNDEFINED;
                line().field = Field::Comment;
                line().heldChar = 0;
                return;
            }
        }
        const SymbolRecord& record = symbols()[ref];
        token.code = record.kind;
        token.sym = ref;
        line().operand = keyword->operand;
        line().instruction = record.kind > TK_LAST_NON_MNEMONIC;
        line().field = keyword->operand == ClassicOperand::None ? Field::Comment : Field::Operand;
        if (line().field == Field::Comment) line().heldChar = 0;
    }

    // The keyword record of the name just scanned, with its entry, or NO_SYMBOL.
    SymbolRef keywordRef(const ClassicKeyword*& keyword)
    {
        if (length_ > NAME_LENGTH) return NO_SYMBOL;
        SymbolRef ref = symbols().lookup(token_.name, false);
        if (ref == NO_SYMBOL || ref >= scanner_.keywordOf_.size() || !scanner_.keywordOf_[ref]) return NO_SYMBOL;
        keyword = scanner_.keywordOf_[ref];
        return ref;
    }

    // A keyword entry of a code (and value, for the directive table), for a
    // user's name that stands in for a keyword.
    const ClassicKeyword* keywordOfCode(TokenCode code, uint16_t value)
    {
        if (code == TK_SYMBOL || code == TK_UNDEFINED) return nullptr;
        if (code != DIR_TABLE) return scanner_.keywordOfCode_[code];
        for (const ClassicKeyword* keyword : scanner_.keywordOf_)
            if (keyword && keyword->code == code && keyword->value == value) return keyword;
        return nullptr;
    }

    // After an accumulator stem: A or B as a field of its own makes the
    // opcode the row STEM+A or STEM+B. Otherwise the stem stands as written
    // (NO_SYMBOL when it is no instruction by itself), and a letter read
    // here starts the operand.
    SymbolRef accumulatorField(SymbolRef stemRef, const ClassicKeyword*& keyword)
    {
        SymbolRef asWritten = keyword->code == TK_UNDEFINED ? NO_SYMBOL : stemRef;
        const ClassicKeyword* stemKeyword = keyword;
        if (!endsField(reader_.curChar)) return asWritten;
        skipBlanks();
        uint8_t c = reader_.curChar;
        uint8_t upper = static_cast<uint8_t>(toUpper(c));
        if (upper != 'A' && upper != 'B') return asWritten;
        uint8_t column = static_cast<uint8_t>(reader_.column() + 1);
        consume();
        if (!endsField(reader_.curChar)) {
            line().heldChar = c;
            line().heldColumn = column;
            return asWritten;
        }
        SymbolName name = token_.name;
        if (length_ >= NAME_LENGTH) return asWritten;
        name[length_] = static_cast<char>(upper);
        SymbolRef ref = symbols().lookup(name, false);
        if (ref == NO_SYMBOL || ref >= scanner_.keywordOf_.size() || !scanner_.keywordOf_[ref]) {
            keyword = stemKeyword;
            return asWritten;
        }
        keyword = scanner_.keywordOf_[ref];
        return ref;
    }

    void operandField()
    {
        uint8_t c = reader_.curChar;
        if (BLANKS[c]) {
            bool separator = !line().operandStarted || line().afterComma || line().operand == ClassicOperand::Condition;
            if (!separator) {
                comment();
                return;
            }
            skipBlanks();
            token_.code = TK_BLANK;
            return;
        }
        if (c == ';') {
            comment();
            return;
        }
        if (line().operand == ClassicOperand::Raw) {
            // The directive reads these characters itself; a scan that
            // meets them anyway takes them as a comment.
            comment();
            return;
        }
        bool first = !line().operandStarted;
        line().operandStarted = true;
        operandToken(first);
    }

    // A name whose first letter was read after an accumulator stem.
    void heldName()
    {
        line().operandStarted = true;
        token_.column = line().heldColumn;
        token_.text[0] = static_cast<char>(line().heldChar);
        token_.textLength = 1;
        line().heldChar = 0;
        nameOperand(true);
    }

    void operandToken(bool first = false)
    {
        SourceReader& reader = reader_;  // held: see scan()
        Token& token = token_;
        uint8_t c = reader.curChar;
        bool operandExpected = line().expectOperand;
        bool afterComma = line().afterComma;
        line().afterComma = false;
        line().expectOperand = true;  // after an operator or punctuation
        if (startsName(c)) {
            consume();
            nameOperand(first, afterComma);
            return;
        }
        if (isDigit(c)) {
            number();
            return;
        }
        switch (c) {
        case '$': prefixedNumber(16, DIAG_BAD_DECIMAL_DIGIT); return;
        case '%':
            if (operandExpected) {
                prefixedNumber(2, DIAG_BAD_BINARY_DIGIT);
                return;
            }
            punctuation(TK_MOD);
            return;
        case '@':
            if (operandExpected) {
                prefixedNumber(8, DIAG_BAD_OCTAL_DIGIT);
                return;
            }
            punctuation(TK_AT);
            return;
        case '\'': characterConstant(); return;
        case '"': stringConstant(); return;
        case ',':
            punctuation(TK_COMMA);
            line().afterComma = true;
            return;
        case ')':
            punctuation(TK_RPAREN);
            line().expectOperand = false;
            return;
        case '*':
            punctuation(TK_STAR);
            line().expectOperand = !operandExpected;  // the location counter is an operand
            return;
        case '(': punctuation(TK_LPAREN); return;
        case '[': punctuation(TK_LBRACKET); return;
        case ']': punctuation(TK_RBRACKET); return;
        case '+': punctuation(TK_PLUS); return;
        case '-': punctuation(TK_MINUS); return;
        case '/': punctuation(TK_SLASH); return;
        case '#': punctuation(TK_HASH); return;
        case '~': punctuation(TK_NOT); return;
        case '^': punctuation(TK_XOR); return;
        case '&': doubled(TK_AND, TK_LOGICAL_AND); return;
        case '|': doubled(TK_OR, TK_LOGICAL_OR); return;
        case '=':
            punctuation(TK_EQUAL);
            if (reader.curChar == '=') consume();
            return;
        case '!':
            punctuation(TK_LOGICAL_NOT);
            if (reader.curChar == '=') {
                token.code = TK_NOT_EQUAL;
                consume();
            }
            return;
        case '<': angle('<'); return;
        case '>': angle('>'); return;
        default: break;
        }
        recordDiagnostic(runState(), DIAG_UNRECOGNIZED_CHARACTER, reader.column());
        token.code = TK_BLANK;
        token.textLength = 0;
        consume();
    }

    void punctuation(TokenCode code)
    {
        token_.code = code;
        consume();
    }

    void doubled(TokenCode single, TokenCode twice)
    {
        uint8_t first = reader_.curChar;
        punctuation(single);
        if (reader_.curChar != first) return;
        token_.code = twice;
        consume();
    }

    // < <= << <>, and > >= >>.
    void angle(uint8_t first)
    {
        consume();
        uint8_t c = reader_.curChar;
        bool less = first == '<';
        token_.code = less ? TK_LESS : TK_GREATER;
        if (c == first) {
            token_.code = less ? TK_SHL : TK_SHR;
        } else if (c == '=') {
            token_.code = less ? TK_LESS_EQUAL : TK_GREATER_EQUAL;
        } else if (less && c == '>') {
            token_.code = TK_NOT_EQUAL;
        } else {
            return;
        }
        consume();
    }

    // A name in the operand field: the user's, a register after a comma of
    // an instruction's operand, X alone (0,X), or the function HI( or LO(.
    void nameOperand(bool first, bool afterComma = false)
    {
        SourceReader& reader = reader_;  // held: see scan()
        Token& token = token_;
        scanName();
        line().expectOperand = false;
        if (length_ == 2 && reader.curChar == '(') {
            if (upper_[0] == 'H' && upper_[1] == 'I') {
                token.code = TK_HI;
                line().expectOperand = true;
                return;
            }
            if (upper_[0] == 'L' && upper_[1] == 'O') {
                token.code = TK_LO;
                line().expectOperand = true;
                return;
            }
        }
        if (line().instruction && (afterComma || first)) {
            SymbolRef reg = registerNamed();
            if (reg != NO_SYMBOL && afterComma) {
                keywordToken(reg);
                return;
            }
            if (reg != NO_SYMBOL && length_ == 1 && endsField(reader.curChar)) {
                indexAlone(reg);
                return;
            }
        }
        SymbolRef ref = userName(true);
        const SymbolRecord& record = symbols()[ref];
        token.code = record.kind;
        token.sym = ref;
        if (scanner_.uses && runState().inPass1 && (record.kind == TK_SYMBOL || record.kind == TK_UNDEFINED))
            scanner_.uses->occurrence(ref, scanner_.useLine());
    }

    SymbolRef registerNamed()
    {
        if (length_ > NAME_LENGTH) return NO_SYMBOL;
        SymbolRef ref = symbols().lookup(token_.name, false);
        if (ref == NO_SYMBOL || ref >= scanner_.keywordOf_.size()) return NO_SYMBOL;
        const ClassicKeyword* keyword = scanner_.keywordOf_[ref];
        return keyword && keyword->registerName ? ref : NO_SYMBOL;
    }

    void keywordToken(SymbolRef ref)
    {
        const SymbolRecord& record = symbols()[ref];
        token_.code = record.kind;
        token_.sym = ref;
    }

    // X standing alone is the operand 0,X.
    void indexAlone(SymbolRef reg)
    {
        uint8_t column = token_.column;
        token_.code = TK_NUMBER;
        token_.value = 0;
        line().queue[0] = {TK_COMMA, NO_SYMBOL, 0, column};
        line().queue[1] = {symbols()[reg].kind, reg, 0, column};
        line().queued = 2;
    }

    // The name whose first character has been consumed (it is in the token
    // text): its spelling into the text, its first 8 upper-case characters
    // into the token's name, up to 32 into upper_. A name that ends in the
    // block is judged, copied and made capitals eight bytes at a time.
    void scanName()
    {
        SourceReader& reader = reader_;  // held: see scan()
        const uint8_t* chars = reader.cursor();
        size_t available = reader.available();
        if (available > 8) {
            uint64_t word = words::load(chars);
            size_t run = nameRunOf(CLASSIC_NAME_CHARS, chars, available);
            if (run < available) {
                nameFromBlock(chars, run, word);
                return;
            }
        }
        nameByRuns();
    }

    // The `run` name characters at `chars` (the first eight of them, or
    // what follows them, in `word`) after the consumed first one.
    void nameFromBlock(const uint8_t* chars, size_t run, uint64_t word)
    {
        SourceReader& reader = reader_;  // held: see scan()
        Token& token = token_;
        size_t length = run + 1;
        static_assert(MAX_TOKEN_TEXT > LONG_NAME_LENGTH && LONG_NAME_LENGTH > 8);
        // Beyond the name the text and upper_ hold leftovers that no one reads.
        words::storeBytes(token.text.data() + 1, word);
        uint64_t upperWord = words::nameCapitals(word);
        auto first = static_cast<uint8_t>(toUpper(static_cast<uint8_t>(token.text[0])));
        upper_[0] = static_cast<char>(first);
        words::storeBytes(upper_.data() + 1, upperWord);
        if (run > 8) {
            size_t copied = std::min(run, MAX_TOKEN_TEXT - 1);
            std::memcpy(token.text.data() + 9, chars + 8, copied - 8);
            for (size_t i = 8; i < run && i + 1 < LONG_NAME_LENGTH; ++i) upper_[i + 1] = toUpper(chars[i]);
        }
        reader.passOver(run);
        token.textLength = static_cast<uint16_t>(std::min(length, MAX_TOKEN_TEXT));
        if (length > LONG_NAME_LENGTH) recordDiagnostic(runState(), DIAG_NAME_CUT, reader.column());
        length_ = std::min(length, LONG_NAME_LENGTH);
        uint64_t name = first | (upperWord << 8);
        words::store(token.name, length_ < 8 ? words::keepBytes(name, length_) : name);
        token.nameEmpty = false;
    }

    // The name read run by run, for one that may go on in the next block.
    void nameByRuns()
    {
        size_t length = 1;
        upper_[0] = toUpper(static_cast<uint8_t>(token_.text[0]));
        reader_.consumeWhile(CLASSIC_NAME_CHARS, [&](const uint8_t* chars, size_t count) {
            for (size_t i = 0; i < count; ++i, ++length) {
                if (length < MAX_TOKEN_TEXT) token_.text[length] = static_cast<char>(chars[i]);
                if (length < LONG_NAME_LENGTH) upper_[length] = toUpper(chars[i]);
            }
        });
        token_.textLength = static_cast<uint16_t>(std::min(length, MAX_TOKEN_TEXT));
        if (length > LONG_NAME_LENGTH) recordDiagnostic(runState(), DIAG_NAME_CUT, reader_.column());
        length_ = std::min(length, LONG_NAME_LENGTH);
        token_.name = BLANK_NAME;
        for (size_t i = 0; i < length_ && i < NAME_LENGTH; ++i) token_.name[i] = upper_[i];
        token_.nameEmpty = false;
    }

    std::string_view spelling() const { return {token_.text.data(), std::min<size_t>(token_.textLength, length_)}; }

    SymbolRef userName(bool insert) { return symbols().lookupUser({upper_.data(), length_}, spelling(), insert); }

    // The run of digits just read is a local label, 1$ to 65535$, when a $
    // follows it: in column 1 (`definition`) it is defined, elsewhere
    // referred to.
    bool localLabel(const uint8_t* digits, int count, bool definition)
    {
        if (reader_.curChar != '$' || count == 0 || count > 5 || digits[0] == '0') return false;
        uint32_t number = 0;
        for (int i = 0; i < count; ++i) {
            if (!isDigit(digits[i])) return false;
            number = number * 10 + (digits[i] - '0');
        }
        if (number > 65535) return false;
        consume();
        token_.name = localLabelName(runState().localLabelStretch, static_cast<uint16_t>(number));
        token_.nameEmpty = false;
        SymbolRef ref = symbols().lookupHidden(token_.name);
        token_.sym = ref;
        if (definition) {
            if (reader_.curChar == ':') consume();
            token_.code = TK_LABEL;
            return true;
        }
        const SymbolRecord& record = symbols()[ref];
        token_.code = record.kind;
        line().expectOperand = false;
        return true;
    }

    // Column 1 holds digits: a local label, or no label at all.
    bool columnOneDigits()
    {
        std::array<uint8_t, 6> digits {};
        int count = 0;
        for (; isDigit(reader_.curChar); consume())
            if (count < 6) digits[static_cast<size_t>(count++)] = reader_.curChar;
        return localLabel(digits.data(), count, true);
    }

    // Digits first: hexadecimal with an H suffix, decimal without (a
    // leading zero does not make a number octal).
    void number()
    {
        // Only the digits read are looked at: the rest is left unset.
        std::array<uint8_t, MAX_DIGIT_RUN> run;
        int length = 0;
        for (; isHexDigit(reader_.curChar); consume())
            if (length < MAX_DIGIT_RUN) run[static_cast<size_t>(length++)] = reader_.curChar;
        if (localLabel(run.data(), length, false)) return;
        unsigned base = 10;
        if (reader_.curChar == 'H' || reader_.curChar == 'h') {
            base = 16;
            consume();
        }
        uint16_t value = 0;
        for (int i = 0; i < length; ++i) {
            unsigned digit = digitValue(run[static_cast<size_t>(i)]);
            if (digit >= base) {
                recordDiagnostic(runState(), DIAG_BAD_DECIMAL_DIGIT, reader_.column());
                break;
            }
            value = static_cast<uint16_t>(value * base + digit);
        }
        numberToken(value);
    }

    // $ hexadecimal, % binary, @ octal: the digits of the base follow; a
    // decimal digit beyond the base is reported with `fault`.
    void prefixedNumber(unsigned base, ErrorCode fault)
    {
        consume();
        uint16_t value = 0;
        bool any = false, bad = false;
        for (unsigned digit; (digit = digitValue(reader_.curChar)) < (base == 16 ? 16u : 10u); consume()) {
            any = true;
            if (digit >= base) bad = true;
            if (!bad) value = static_cast<uint16_t>(value * base + digit);
        }
        if (!any) recordDiagnostic(runState(), DIAG_DIGIT_EXPECTED, reader_.column());
        if (bad) recordDiagnostic(runState(), fault, reader_.column());
        numberToken(value);
    }

    void numberToken(uint16_t value)
    {
        token_.code = TK_NUMBER;
        token_.value = value;
        line().expectOperand = false;
    }

    // 'A or 'A': the character itself, no escapes.
    void characterConstant()
    {
        consume();
        uint8_t c = reader_.curChar;
        if (isLineEnd(c)) {
            recordDiagnostic(runState(), DIAG_DELIMITER_MISSING, reader_.column());
            numberToken(0);
            return;
        }
        consume();
        if (reader_.curChar == '\'') consume();
        numberToken(c);
    }

    // "text": no escapes; the line end cuts off a string whose closing quote
    // is missing.
    void stringConstant()
    {
        consume();
        size_t length = 0;
        bool tooLong = false;
        while (reader_.curChar != '"' && !isLineEnd(reader_.curChar)) {
            if (length < MAX_STRING_SCAN)
                token_.text[length++] = static_cast<char>(reader_.curChar);
            else
                tooLong = true;
            consume();
        }
        if (tooLong) recordDiagnostic(runState(), DIAG_STRING_TOO_LONG, reader_.column());
        if (reader_.curChar == '"')
            consume();
        else
            recordDiagnostic(runState(), DIAG_DELIMITER_MISSING, reader_.column());
        token_.textLength = static_cast<uint16_t>(length);
        token_.code = TK_STRING;
        token_.value = static_cast<uint16_t>(length);
        line().expectOperand = false;
    }

    Scanner& scanner_;
    SourceReader& reader_;
    Token& token_;
    // A scan is made for each token: what scanName writes is all that is read.
    std::array<char, LONG_NAME_LENGTH> upper_;
    size_t length_ = 0;
};

void Scanner::scanClassic() { ClassicScan(*this).scan(); }

void Scanner::nextClassicToken()
{
    // Blanks are fields' ends in the classic layout: the scan decides.
    ClassicScan scan(*this);
    do scan.scan();
    while (token_.code == TK_BLANK);
}

void Scanner::useClassicSyntax(std::span<const ClassicKeyword> targetKeywords)
{
    classic_ = true;
    line_.startLine();
    noteClassicKeywords(targetKeywords);
}

void Scanner::noteClassicKeywords(std::span<const ClassicKeyword> targetKeywords)
{
    keywordOf_.clear();
    keywordOfCode_.fill(nullptr);
    auto note = [this](std::span<const ClassicKeyword> keywords) {
        for (const ClassicKeyword& keyword : keywords) {
            SymbolRef ref = symbols_.lookup(keyword.name, false);
            if (ref == NO_SYMBOL) continue;
            if (keywordOf_.size() <= ref) keywordOf_.resize(ref + 1, nullptr);
            keywordOf_[ref] = &keyword;
            if (!keywordOfCode_[keyword.code]) keywordOfCode_[keyword.code] = &keyword;
        }
    };
    note(targetKeywords);
    note(CLASSIC_DIRECTIVES);
}

void Scanner::opcodeTaken(SymbolRef keyword)
{
    if (!classic_) return;
    const ClassicKeyword* entry = keyword < keywordOf_.size() ? keywordOf_[keyword] : nullptr;
    ClassicOperand operand = entry ? entry->operand : ClassicOperand::Expression;
    line_.labelSeen = true;
    line_.operand = operand;
    line_.instruction = false;
    line_.field = operand == ClassicOperand::None ? ClassicLine::Field::Comment : ClassicLine::Field::Operand;
}

SymbolRef Scanner::keywordNamed(SymbolRef userName) const
{
    std::string_view upper = symbols_.upperName(userName);
    if (upper.size() > NAME_LENGTH) return NO_SYMBOL;
    SymbolRef ref = symbols_.lookup(makeName(upper), false);
    if (ref == NO_SYMBOL || ref >= keywordOf_.size() || !keywordOf_[ref]) return NO_SYMBOL;
    if (keywordOf_[ref]->code == TK_UNDEFINED) return NO_SYMBOL;  // a stem alone is no keyword
    return ref;
}

}  // namespace xasm
