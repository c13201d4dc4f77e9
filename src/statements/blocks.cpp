// SPDX-License-Identifier: MIT
#include "statements/blocks.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/diagnostic_report.h"
#include "statements/asm_state.h"
#include "statements/includes.h"
#include "statements/labels.h"
#include "statements/source_inputs.h"

namespace xasm {

namespace {

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool isNameStart(uint8_t c) { return isLetter(c) || c == '.' || c == '_'; }
bool isNameChar(uint8_t c) { return isNameStart(c) || isDigit(c); }
bool isLineEnd(uint8_t c) { return c == CR || c == LF || c == FF; }
bool endsLine(uint8_t c) { return isLineEnd(c) || c == END_OF_DATA; }
bool isBlank(uint8_t c) { return c == ' ' || c == TAB; }
char upper(uint8_t c) { return static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c); }
// B'101, H'FF: a letter that begins a number when a quote follows it.
bool isNumberPrefix(uint8_t c)
{
    switch (upper(c)) {
    case 'B':
    case 'D':
    case 'H':
    case 'O':
    case 'Q':
    case 'X': return true;
    default: return false;
    }
}

// One line read as text, character by character, and kept in a body when
// one is being read.
class TextLine {
public:
    TextLine(SourceReader& reader, std::string* keep) : reader_(reader), keep_(keep) {}

    void take()
    {
        if (keep_) keep_->push_back(static_cast<char>(reader_.curChar));
        reader_.readChar();
    }
    void skipBlanks()
    {
        while (isBlank(reader_.curChar)) take();
    }
    // The rest of the line and its line end, taken as the scanner takes it
    // (CR, LF or FF, then an LF, then an FF).
    void restOfLine()
    {
        reader_.consumeWhile<RunKind::Text>(LINE_TEXT, [&](const uint8_t* bytes, size_t count) {
            if (keep_) keep_->append(reinterpret_cast<const char*>(bytes), count);
        });
        if (isLineEnd(reader_.curChar)) {
            take();
            if (reader_.curChar == LF) take();
            if (reader_.curChar == FF) take();
        } else if (keep_) {
            keep_->push_back('\n');
        }
    }

private:
    SourceReader& reader_;
    std::string* keep_;
};

// Reads the labels and the name in the opcode field of a line read as text,
// the labels into the statement's pending labels as startStatement takes
// them; true when a name stands in the opcode field.
bool readOpcodeName(AsmState& state, TextLine& line, Token& opcode)
{
    SourceReader& reader = state.reader;
    StatementState& st = state.statement;
    st.pendingCount = 0;
    auto addLabel = [&](const SymbolName& name, uint8_t column) {
        if (st.pendingCount < MAX_PENDING_LABELS)
            st.pendingLabels[static_cast<size_t>(st.pendingCount++)] = {name, column, TK_LABEL};
        line.skipBlanks();
    };
    line.skipBlanks();
    for (;;) {
        uint8_t first = reader.curChar;
        uint8_t column = static_cast<uint8_t>(reader.column() + 1);
        if (isDigit(first)) {
            uint32_t number = 0;
            while (isDigit(reader.curChar)) {
                number = std::min<uint32_t>(number * 10 + (reader.curChar - '0'), 65536);
                line.take();
            }
            if (first == '0' || number > 65535 || reader.curChar != '$') return false;
            line.take();
            if (reader.curChar != ':') return false;
            line.take();
            addLabel(localLabelName(state.localLabelStretch, static_cast<uint16_t>(number)), column);
            continue;
        }
        if (!isNameStart(first)) return false;
        SymbolName name = BLANK_NAME;
        size_t length = 0;
        while (isNameChar(reader.curChar)) {
            if (length < NAME_LENGTH) name[length] = upper(reader.curChar);
            ++length;
            line.take();
        }
        if (length == 1 && isNumberPrefix(first) && reader.curChar == '\'') return false;
        if (reader.curChar == ':') {
            line.take();
            addLabel(name, column);
            continue;
        }
        opcode.name = name;
        opcode.nameEmpty = false;
        opcode.column = column;
        opcode.text[0] = static_cast<char>(first);
        opcode.textLength = 1;
        return true;
    }
}

// A name of the classic syntax read as text: up to 32 characters upper-cased
// (the key of the user's name space), and as written.
struct ClassicName {
    std::string upper;
    std::string spelling;
};

bool isClassicNameChar(uint8_t c) { return isNameChar(c) || c == '$'; }

ClassicName readClassicName(SourceReader& reader, TextLine* line)
{
    ClassicName name;
    while (isClassicNameChar(reader.curChar)) {
        if (name.upper.size() < LONG_NAME_LENGTH) {
            name.upper.push_back(upper(reader.curChar));
            name.spelling.push_back(static_cast<char>(reader.curChar));
        }
        if (line)
            line->take();
        else
            reader.readChar();
    }
    return name;
}

// The classic layout of a line read as text: a label in column 1 (kept in
// `label` for a line that is assembled after all), blanks, the opcode.
bool readClassicOpcodeName(AsmState& state, TextLine& line, Token& opcode, ClassicName& label)
{
    SourceReader& reader = state.reader;
    StatementState& st = state.statement;
    st.pendingCount = 0;
    uint8_t first = reader.curChar;
    if (first == '*' || first == ';') return false;
    if (!isBlank(first)) {
        if (isDigit(first)) {
            uint32_t number = 0;
            int digits = 0;
            for (; isDigit(reader.curChar); line.take(), ++digits)
                number = std::min<uint32_t>(number * 10 + (reader.curChar - '0'), 65536);
            if (first == '0' || digits > 5 || number > 65535 || reader.curChar != '$') return false;
            line.take();
            st.pendingLabels[0] = {localLabelName(state.localLabelStretch, static_cast<uint16_t>(number)), 1,
                                   TK_LABEL};
        } else if (isNameStart(first)) {
            label = readClassicName(reader, &line);
            st.pendingLabels[0] = {makeName(label.upper), 1, TK_LABEL};
        } else {
            return false;
        }
        st.pendingCount = 1;
        if (reader.curChar == ':') line.take();
        if (!isBlank(reader.curChar)) return false;
    }
    line.skipBlanks();
    first = reader.curChar;
    if (!isNameStart(first)) return false;
    uint8_t column = static_cast<uint8_t>(reader.column() + 1);
    SymbolName name = BLANK_NAME;
    size_t length = 0;
    for (; isClassicNameChar(reader.curChar); line.take(), ++length)
        if (length < NAME_LENGTH) name[length] = upper(reader.curChar);
    if (length > NAME_LENGTH) return false;  // no keyword is longer
    opcode.name = name;
    opcode.nameEmpty = false;
    opcode.column = column;
    opcode.text[0] = static_cast<char>(first);
    opcode.textLength = 1;
    return true;
}

// The directive of the source stack that a line read as text names, if any.
std::optional<TableDirective> directiveOf(AsmState& state, const Token& opcode, SymbolRef& ref)
{
    ref = state.symbols.lookup(opcode.name, false);
    if (ref == NO_SYMBOL || state.symbols[ref].kind != DIR_TABLE) return std::nullopt;
    auto row = static_cast<TableDirective>(state.symbols[ref].value);
    if (!isSourceStackDirective(row)) return std::nullopt;
    return row;
}

// Whether a directive met while lines are read as text ends that state (and
// is assembled); the others nest.
bool endsTextLines(BlockState& blocks, std::optional<TableDirective> named)
{
    if (!named) return false;
    TableDirective directive = *named;
    BodyRecording& body = blocks.recording;
    using D = TableDirective;
    if (body.kind != BodyRecording::Kind::None) {
        bool macro = body.kind == BodyRecording::Kind::Macro;
        D opens = macro ? D::Macro : D::Repeat;
        D closes = macro ? D::EndMacro : D::EndRepeat;
        if (directive == opens) ++body.nesting;
        if (directive != closes) return false;
        if (body.nesting == 0) return true;
        --body.nesting;
        return false;
    }
    switch (directive) {
    case D::If:
    case D::IfDef:
    case D::IfNotDef: ++blocks.skippedIfs; return false;
    case D::Else:
    case D::ElseIf: return blocks.skippedIfs == 0;
    case D::EndIf:
        if (blocks.skippedIfs == 0) return true;
        --blocks.skippedIfs;
        return false;
    default: return false;
    }
}

void finishTextLine(AsmState& state, bool skipped)
{
    StatementState& st = state.statement;
    st.lineEnds.startLine();
    if (state.reader.atEndOfNestedInput()) checkBlocksAtInputEnd(state);
    echoLineDiagnostics(state);
    int echoed = state.lineErrors.count;
    bool listingOn = state.options.listingOn;
    RecordType end = st.lineEnds.lineEnd(listingOn, echoed > 0);
    if (end == RT_LINE_LISTED)
        end = echoed > 0 || !(skipped && state.options.extensions.hideSkippedLines) ? RT_LINE_TEXT : RT_LINE_UNLISTED;
    state.records.writeByte(end);
    st.lineEnds.endLine(listingOn);
    state.reader.setColumn(0);
    state.editorLine = state.reader.editorLine();
    switchInputs(state);
    state.lineErrors.dropFirst(echoed);
    if (!state.blocks.readingText()) scanToken(state);
}

BlockStart blockStart(const AsmState& state)
{
    return {state.lineNumber + 1, state.frames.current, state.editorLine, state.inputs.depth()};
}

// ----- conditional assembly

void pushConditional(AsmState& state, bool taken)
{
    ConditionalBlock block;
    block.state = taken ? ConditionalBlock::State::Taking : ConditionalBlock::State::Seeking;
    block.start = blockStart(state);
    state.blocks.conditionals.push_back(block);
}

// The value of a condition; one that pass 1 cannot know yet is an error
// and counts as false.
bool conditionHolds(AsmState& state)
{
    // C's precedence, comparisons and logical operators in either syntax;
    // the native scanner makes their tokens only while a condition is read.
    bool native = !state.scanner.classic();
    if (native) state.scanner.setConditionOperators(true);
    nextToken(state);
    uint8_t column = state.token.column;
    Operand value = parseCondition(state.scanner, state.exprFile, state.statement.labelValue);
    if (native) state.scanner.setConditionOperators(false);
    if (!value.resolved) {
        discardLastExpression(state);
        recordDiagnostic(state, DIAG_MUST_EVALUATE_IN_PASS1, column);
        return false;
    }
    return value.value != 0;
}

// .IFDEF reads its name without entering it in the symbol table.
bool nameDefined(AsmState& state)
{
    SourceReader& reader = state.reader;
    while (isBlank(reader.curChar)) reader.readChar();
    uint8_t column = static_cast<uint8_t>(reader.column() + 1);
    if (!isNameStart(reader.curChar)) {
        recordDiagnostic(state, DIAG_OPERAND_EXPECTED, column);
        state.scanner.endOperandField();
        nextToken(state);
        return false;
    }
    SymbolRef ref;
    if (state.scanner.classic()) {
        ClassicName name = readClassicName(reader, nullptr);
        state.scanner.endOperandField();
        ref = state.symbols.lookupUser(name.upper, name.spelling, false);
    } else {
        SymbolName name = BLANK_NAME;
        for (size_t length = 0; isNameChar(reader.curChar); ++length, reader.readChar())
            if (length < NAME_LENGTH) name[length] = upper(reader.curChar);
        ref = state.symbols.lookup(name, false);
    }
    nextToken(state);
    if (ref == NO_SYMBOL) return false;
    const SymbolRecord& symbol = state.symbols[ref];
    return (symbol.kind == TK_SYMBOL && symbol.defined) || symbol.kind == TK_MACRO;
}

// Consumes the rest of a line without scanning it: an .ELSEIF whose
// condition is not looked at enters no name in the symbol table.
void skipRestOfLine(AsmState& state)
{
    state.reader.consumeWhile<RunKind::Text>(LINE_TEXT, [](const uint8_t*, size_t) {});
    scanToken(state);
}

// The block that an .ELSE, .ELSEIF or .ENDIF belongs to: one opened in the
// same input.
ConditionalBlock* currentConditional(AsmState& state)
{
    std::vector<ConditionalBlock>& blocks = state.blocks.conditionals;
    if (blocks.empty() || blocks.back().start.inputDepth != state.inputs.depth()) {
        recordDiagnostic(state, DIAG_NO_IF, state.token.column);
        return nullptr;
    }
    return &blocks.back();
}

void assembleIf(AsmState& state, TableDirective directive)
{
    defineLineLabels(state, false);
    bool taken;
    if (directive == TableDirective::If)
        taken = conditionHolds(state);
    else
        taken = nameDefined(state) == (directive == TableDirective::IfDef);
    pushConditional(state, taken);
}

void assembleElse(AsmState& state, bool withCondition)
{
    defineLineLabels(state, false);
    ConditionalBlock* block = currentConditional(state);
    if (!block) {
        skipRestOfLine(state);
        return;
    }
    if (block->elseSeen) recordDiagnostic(state, DIAG_ELSE_GIVEN, state.token.column);
    using State = ConditionalBlock::State;
    if (block->state == State::Seeking && !block->elseSeen) {
        if (!withCondition) {
            block->state = State::Taking;
            nextToken(state);
        } else if (conditionHolds(state)) {
            block->state = State::Taking;
        }
    } else {
        block->state = State::Done;
        skipRestOfLine(state);
    }
    if (!withCondition) block->elseSeen = true;
}

void assembleEndIf(AsmState& state)
{
    defineLineLabels(state, false);
    if (currentConditional(state)) state.blocks.conditionals.pop_back();
    nextToken(state);
}

// ----- macros and repetitions

std::string upperText(std::string_view text)
{
    std::string result(text);
    for (char& c : result) c = upper(static_cast<uint8_t>(c));
    return result;
}

// The parameter names after a macro's name, read as text so that none
// enters the symbol table.
std::vector<std::string> readParameterNames(AsmState& state)
{
    SourceReader& reader = state.reader;
    std::vector<std::string> names;
    auto blanks = [&]() {
        while (isBlank(reader.curChar)) reader.readChar();
    };
    auto listEnds = [&]() { return reader.curChar == ';' || endsLine(reader.curChar); };
    blanks();
    if (reader.curChar == ',') reader.readChar();
    blanks();
    if (listEnds()) return names;
    for (;;) {
        blanks();
        uint8_t column = static_cast<uint8_t>(reader.column() + 1);
        std::string name;
        if (isNameStart(reader.curChar))
            for (; isNameChar(reader.curChar); reader.readChar()) name.push_back(upper(reader.curChar));
        blanks();
        // Anything else before the next comma makes the name improper.
        bool improper = name.empty() || std::find(names.begin(), names.end(), name) != names.end();
        if (!listEnds() && reader.curChar != ',') {
            improper = true;
            while (!listEnds() && reader.curChar != ',') reader.readChar();
        }
        if (improper)
            recordDiagnostic(state, DIAG_IMPROPER_PARAMETER, column);
        else
            names.push_back(name);
        if (reader.curChar != ',') return names;
        reader.readChar();
    }
}

void startBody(AsmState& state, BodyRecording::Kind kind)
{
    BodyRecording& body = state.blocks.recording;
    body = BodyRecording {};
    body.kind = kind;
    body.start = blockStart(state);
    FileLine first = state.frames.fileLine(state.frames.current, state.editorLine + 1);
    body.bodyPath = *first.path;
    body.bodyLine = first.line;
}

// Why a name may not be a macro's (0 when it may).
ErrorCode macroNameRefused(AsmState& state, SymbolRef ref, bool keywordNamed)
{
    if (ref == NO_SYMBOL || isLocalLabelName(state.symbols[ref].name)) return DIAG_MACRO_NAME_EXPECTED;
    const SymbolRecord& record = state.symbols[ref];
    if (record.kind == TK_MACRO) return DIAG_MACRO_DEFINED;
    if (record.kind == TK_SYMBOL && record.defined) return DIAG_REDEFINE_NOT_ALLOWED;
    if (keywordNamed || (record.kind != TK_UNDEFINED && record.kind != TK_SYMBOL)) return DIAG_NAME_IS_KEYWORD;
    return 0;
}

void beginMacroBody(AsmState& state, SymbolRef name, uint8_t column, bool keywordNamed, std::string spelled)
{
    ErrorCode refused = macroNameRefused(state, name, keywordNamed);
    if (refused) recordDiagnostic(state, refused, column);
    startBody(state, BodyRecording::Kind::Macro);
    BodyRecording& body = state.blocks.recording;
    body.discard = refused != 0;
    body.name = refused ? NO_SYMBOL : name;
    body.spelledName = std::move(spelled);
}

// The classic syntax: "name MACRO params", the name in the label field, or
// "MACRO name params". A macro named like a mnemonic or directive could
// never be called, since those are found first in the opcode field.
void assembleClassicMacro(AsmState& state)
{
    StatementState& st = state.statement;
    SourceReader& reader = state.reader;
    SymbolRef name = NO_SYMBOL;
    uint8_t column = state.token.column;
    bool dotted = state.token.name[0] == '.';
    if (!dotted && st.pendingCount > 0) {
        const PendingLabel& label = st.pendingLabels[0];
        name = labelSymbol(state, label);
        column = label.column;
        for (int i = 1; i < st.pendingCount; ++i) st.pendingLabels[static_cast<size_t>(i - 1)] = st.pendingLabels[static_cast<size_t>(i)];
        --st.pendingCount;
    }
    defineLineLabels(state, false);
    if (name == NO_SYMBOL) {
        while (isBlank(reader.curChar)) reader.readChar();
        column = static_cast<uint8_t>(reader.column() + 1);
        if (isNameStart(reader.curChar)) {
            ClassicName written = readClassicName(reader, nullptr);
            name = state.symbols.lookupUser(written.upper, written.spelling, true);
            state.symbols.setDefinitionSpelling(name, written.spelling);
        }
    }
    bool keywordNamed = name != NO_SYMBOL && state.scanner.keywordNamed(name) != NO_SYMBOL;
    std::string spelled = name != NO_SYMBOL ? std::string(state.symbols.spelling(name)) : std::string();
    beginMacroBody(state, name, column, keywordNamed, std::move(spelled));
    state.blocks.recording.parameters = readParameterNames(state);
    state.scanner.endOperandField();
    nextToken(state);
}

void assembleMacro(AsmState& state)
{
    if (state.scanner.classic()) {
        assembleClassicMacro(state);
        return;
    }
    defineLineLabels(state, false);
    nextToken(state);
    Token& token = state.token;
    std::string spelled(token.name.data(), NAME_LENGTH);
    while (!spelled.empty() && spelled.back() == ' ') spelled.pop_back();
    SymbolRef name = token.code == TK_LABEL ? NO_SYMBOL : token.sym;
    beginMacroBody(state, name, token.column, false, std::move(spelled));
    if (token.code != TK_EOL && token.code != TK_EOF) state.blocks.recording.parameters = readParameterNames(state);
    if (token.code != TK_EOL && token.code != TK_EOF) nextToken(state);
}

void assembleEndMacro(AsmState& state)
{
    defineLineLabels(state, false);
    BodyRecording& body = state.blocks.recording;
    if (body.kind != BodyRecording::Kind::Macro) {
        recordDiagnostic(state, DIAG_ENDM_WITHOUT_MACRO, state.token.column);
    } else {
        if (!body.discard) {
            std::vector<MacroDefinition>& macros = state.blocks.macros;
            SymbolRecord& record = state.symbols[body.name];
            record.kind = TK_MACRO;
            record.value = static_cast<uint16_t>(macros.size());
            record.defined = true;
            record.valueKnown = false;
            record.redefinable = false;
            record.inSymbolFile = false;
            macros.push_back({body.spelledName, std::move(body.parameters), std::move(body.text), body.bodyPath,
                              body.bodyLine});
        }
        body = BodyRecording {};
    }
    nextToken(state);
}

void assembleRepeat(AsmState& state)
{
    defineLineLabels(state, false);
    nextToken(state);
    uint8_t column = state.token.column;
    Operand count = parseOperand(state);
    uint32_t times = 0;
    if (!count.resolved) {
        discardLastExpression(state);
        recordDiagnostic(state, DIAG_MUST_EVALUATE_IN_PASS1, column);
    } else if (static_cast<int16_t>(count.value) < 0) {
        recordDiagnostic(state, DIAG_OUT_OF_RANGE, column);
    } else {
        times = count.value;
    }
    startBody(state, BodyRecording::Kind::Repetition);
    state.blocks.recording.count = times;
}

// A macro that calls itself without end stops at the depth limit: the
// error once, and every expansion down to the file is left, so a macro
// that calls itself twice does not go on for ever.
bool expansionRoom(AsmState& state, uint8_t column)
{
    if (state.blocks.nestedStopped) return false;
    if (state.blocks.expansionDepth < MAX_EXPANSION_DEPTH) return true;
    recordDiagnostic(state, DIAG_EXPANSIONS_TOO_DEEP, column);
    state.blocks.leaveToDepth = state.inputs.depth() - state.blocks.expansionDepth;
    return false;
}

SourceFrame expansionFrame(AsmState& state, FrameKind kind, uint32_t callLine, uint32_t callStatement)
{
    SourceFrame frame;
    frame.kind = kind;
    frame.parent = state.frames.current;
    frame.callLine = callLine;
    frame.callStatement = callStatement;
    frame.includeDepth = state.frames[state.frames.fileFrame(state.frames.current)].includeDepth;
    return frame;
}

void assembleEndRepeat(AsmState& state)
{
    defineLineLabels(state, false);
    BodyRecording& body = state.blocks.recording;
    if (body.kind != BodyRecording::Kind::Repetition) {
        recordDiagnostic(state, DIAG_ENDR_WITHOUT_REPT, state.token.column);
    } else {
        if (body.count > 0 && !body.text.empty() && expansionRoom(state, state.token.column)) {
            SourceFrame frame = expansionFrame(state, FrameKind::Repetition, body.start.editorLine, body.start.statement);
            frame.text = std::move(body.text);
            frame.fills = body.count;
            frame.bodyPath = body.bodyPath;
            frame.bodyLine = body.bodyLine;
            state.blocks.enterFrame = state.frames.add(std::move(frame));
        }
        body = BodyRecording {};
    }
    nextToken(state);
}

void assembleExitMacro(AsmState& state)
{
    defineLineLabels(state, false);
    // The innermost macro expansion among the inputs, and with it every
    // input above it.
    size_t depth = state.inputs.depth();
    for (uint32_t f = state.frames.current; f != NO_FRAME; f = state.frames[f].parent, --depth) {
        if (state.frames[f].kind == FrameKind::Macro) {
            state.blocks.leaveToDepth = depth - 1;
            nextToken(state);
            return;
        }
    }
    recordDiagnostic(state, DIAG_EXITM_OUTSIDE_MACRO, state.token.column);
    nextToken(state);
}

// The arguments of a macro call, read as text: split at commas outside
// quotes and < >, each without the blanks around it; < > are removed,
// quotes kept; the list ends at a ; or the line end.
std::vector<std::string> readArguments(AsmState& state)
{
    SourceReader& reader = state.reader;
    std::vector<std::string> arguments;
    // In the classic layout a blank ends the operand field, and so the
    // arguments; its strings and characters have no escapes.
    bool classic = state.scanner.classic();
    auto blanks = [&]() {
        while (isBlank(reader.curChar)) reader.readChar();
    };
    auto listEnds = [&](uint8_t c) { return c == ';' || endsLine(c) || (classic && isBlank(c)); };
    blanks();
    if (listEnds(reader.curChar)) return arguments;
    for (;;) {
        blanks();
        std::string argument;
        if (reader.curChar == '<') {
            // Up to the matching >, or taken as written when none follows.
            reader.readChar();
            int depth = 1;
            std::string inside;
            while (!endsLine(reader.curChar)) {
                if (reader.curChar == '<') ++depth;
                if (reader.curChar == '>' && --depth == 0) break;
                inside.push_back(static_cast<char>(reader.curChar));
                reader.readChar();
            }
            if (reader.curChar == '>') {
                reader.readChar();
                argument = inside;
            } else {
                argument = "<" + inside;
            }
        }
        while (reader.curChar != ',' && !listEnds(reader.curChar)) {
            uint8_t quote = reader.curChar;
            argument.push_back(static_cast<char>(quote));
            reader.readChar();
            if (quote != '"' && quote != '\'') continue;
            while (!endsLine(reader.curChar) && reader.curChar != quote) {
                if (reader.curChar == '\\' && !classic) {
                    argument.push_back('\\');
                    reader.readChar();
                    if (endsLine(reader.curChar)) break;
                }
                argument.push_back(static_cast<char>(reader.curChar));
                reader.readChar();
                if (quote == '\'') break;  // one character: 'A', or the quote of ',' itself
            }
            if (reader.curChar == quote) {
                argument.push_back(static_cast<char>(quote));
                reader.readChar();
            }
        }
        while (!argument.empty() && isBlank(static_cast<uint8_t>(argument.back()))) argument.pop_back();
        arguments.push_back(std::move(argument));
        if (reader.curChar != ',') break;
        reader.readChar();
    }
    return arguments;
}

// The body with the arguments put in: \name and \1 .. \9 by the argument,
// \0 by the number of arguments, \@ by the number of the expansion; a
// doubled backslash stays as it is, and so does one before anything else.
std::string substitute(const MacroDefinition& macro, const std::vector<std::string>& arguments, uint32_t expansion)
{
    const std::string& body = macro.body;
    std::string out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c != '\\' || i + 1 >= body.size()) {
            out.push_back(c);
            continue;
        }
        uint8_t next = static_cast<uint8_t>(body[i + 1]);
        if (next == '\\') {
            out.append("\\\\");
            ++i;
        } else if (next == '@') {
            out += std::to_string(expansion);
            ++i;
        } else if (next == '0') {
            out += std::to_string(arguments.size());
            ++i;
        } else if (isDigit(next)) {
            size_t n = next - '0';
            if (n <= arguments.size()) out += arguments[n - 1];
            ++i;
        } else if (isNameStart(next)) {
            size_t end = i + 1;
            while (end < body.size() && isNameChar(static_cast<uint8_t>(body[end]))) ++end;
            std::string run = upperText(std::string_view(body).substr(i + 1, end - i - 1));
            // The longest parameter name that the run begins with.
            size_t best = 0;
            size_t index = 0;
            for (size_t p = 0; p < macro.parameters.size(); ++p) {
                const std::string& name = macro.parameters[p];
                if (name.size() > best && run.compare(0, name.size(), name) == 0) {
                    best = name.size();
                    index = p;
                }
            }
            if (best == 0) {
                out.push_back(c);
                continue;
            }
            if (index < arguments.size()) out += arguments[index];
            i += best;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

void expandMacro(AsmState& state)
{
    defineLineLabels(state, false);
    const MacroDefinition& macro = state.blocks.macros[state.symbols[state.token.sym].value];
    uint8_t column = state.token.column;
    std::vector<std::string> arguments = readArguments(state);
    state.scanner.endOperandField();
    nextToken(state);
    if (!expansionRoom(state, column)) return;
    uint32_t expansion = ++state.blocks.expansions;
    SourceFrame frame = expansionFrame(state, FrameKind::Macro, state.editorLine, state.lineNumber + 1);
    frame.text = substitute(macro, arguments, expansion);
    frame.bodyPath = macro.bodyPath;
    frame.bodyLine = macro.bodyLine;
    frame.name = macro.name;
    if (!frame.text.empty()) state.blocks.enterFrame = state.frames.add(std::move(frame));
}

bool readTextLine(AsmState& state)
{
    BlockState& blocks = state.blocks;
    bool skipped = blocks.skipping();
    std::string* keep = skipped || blocks.recording.discard ? nullptr : &blocks.recording.text;
    size_t kept = keep ? keep->size() : 0;
    TextLine line(state.reader, keep);
    Token opcode;
    SymbolRef ref = NO_SYMBOL;
    bool classic = state.scanner.classic();
    ClassicName label;
    bool named = classic ? readClassicOpcodeName(state, line, opcode, label) : readOpcodeName(state, line, opcode);
    if (named && endsTextLines(blocks, directiveOf(state, opcode, ref))) {
        if (keep) keep->resize(kept);
        const SymbolRecord& record = state.symbols[ref];
        Token& token = state.token;
        token = opcode;
        token.code = record.kind;
        token.sym = ref;
        StatementState& st = state.statement;
        if (classic && !label.upper.empty()) {
            // The label's record, now that the line is assembled.
            SymbolRef labelRef = state.symbols.lookupUser(label.upper, label.spelling, true);
            state.symbols.setDefinitionSpelling(labelRef, label.spelling);
            st.pendingLabels[0].ref = labelRef;
        }
        state.scanner.opcodeTaken(ref);
        st.labelValue = st.locationCounter;
        st.lineEnds.startLine();
        return true;
    }
    state.statement.pendingCount = 0;
    line.restOfLine();
    finishTextLine(state, skipped);
    return false;
}

void assembleSourceDirective(AsmState& state, TableDirective row)
{
    using D = TableDirective;
    switch (row) {
    case D::Include: assembleInclude(state); break;
    case D::Incbin: assembleIncbin(state); break;
    case D::If:
    case D::IfDef:
    case D::IfNotDef: assembleIf(state, row); break;
    case D::ElseIf: assembleElse(state, true); break;
    case D::Else: assembleElse(state, false); break;
    case D::EndIf: assembleEndIf(state); break;
    case D::Macro: assembleMacro(state); break;
    case D::EndMacro: assembleEndMacro(state); break;
    case D::ExitMacro: assembleExitMacro(state); break;
    case D::Repeat: assembleRepeat(state); break;
    case D::EndRepeat: assembleEndRepeat(state); break;
    default: break;  // no directive of the source stack
    }
    state.blocks.update();
}

}  // namespace xasm
