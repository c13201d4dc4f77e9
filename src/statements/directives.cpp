// SPDX-License-Identifier: MIT
#include "statements/directives.h"

#include "scan/characters.h"
#include "statements/asm_state.h"
#include "statements/blocks.h"
#include "statements/labels.h"
#include "statements/segments.h"
#include "statements/target.h"

namespace xasm {

namespace {

// An opcode field that is no keyword takes three zero bytes, so that a
// forgotten instruction leaves room where it belongs.
void undefinedOpcode(AsmState& state)
{
    defineLineLabels(state, false);
    state.statement.locationCounter = static_cast<uint16_t>(state.statement.locationCounter + 3);
    state.records.writeLiteralBytes({0, 0, 0});
    recordDiagnostic(state, DIAG_UNDEFINED_OPCODE, state.reader.column());
    skipToLineEnd(state);
}

void endOfSource(AsmState& state)
{
    defineLineLabels(state, false);
    parseOperand(state);
    state.sourceEnded = true;
}

void assembleOrg(AsmState& state)
{
    nextToken(state);
    Operand origin = parseOperand(state);
    if (origin.resolved) {
        state.statement.locationCounter = origin.value;
        state.statement.labelValue = origin.value;
        state.records.writeWordRecord(RT_ORIGIN, origin.value);
    } else {
        discardLastExpression(state);
        recordDiagnostic(state, DIAG_ORIGIN_NOT_EVALUATED, state.reader.column());
    }
    defineLineLabels(state, false);
}

void assemblePage(AsmState& state)
{
    StatementState& st = state.statement;
    st.locationCounter = static_cast<uint16_t>(((st.locationCounter >> 8) + 1) % 256 * 256);
    st.labelValue = st.locationCounter;
    defineLineLabels(state, false);
    state.records.writeWordRecord(RT_ORIGIN, st.locationCounter);
    nextToken(state);
}

void assembleStorage(AsmState& state, RecordType record)
{
    defineLineLabels(state, false);
    nextToken(state);
    Operand size = parseOperand(state);
    if (!size.resolved) {
        discardLastExpression(state);
        recordDiagnostic(state, DIAG_MUST_EVALUATE_IN_PASS1, state.reader.column());
        return;
    }
    StatementState& st = state.statement;
    st.locationCounter = static_cast<uint16_t>(st.locationCounter + size.value);
    st.labelValue = st.locationCounter;
    state.records.writeWordRecord(record, st.locationCounter);
}

void assembleEject(AsmState& state)
{
    defineLineLabels(state, false);
    state.records.writeByte(RT_EJECT);
    state.statement.lineEnds.unlistLine();
    nextToken(state);
}

void assembleTitle(AsmState& state)
{
    defineLineLabels(state, false);
    nextToken(state);
    if (state.token.code == TK_STRING)
        state.titleText.assign(state.token.textView());
    else
        recordDiagnostic(state, DIAG_IMPROPER_ELEMENT, state.reader.column());
    nextToken(state);
}

bool isLineEndOrEof(uint8_t c) { return c == CR || c == LF || c == FF || c == END_OF_DATA; }

void assembleCommand(AsmState& state)
{
    defineLineLabels(state, false);
    SourceReader& reader = state.reader;
    // The character that ended the keyword is dropped, unless it ends the
    // line: the text then is empty and the next line stays a line of its own.
    if (!isLineEndOrEof(reader.curChar)) reader.readChar();
    state.commandText.clear();
    uint8_t startColumn = reader.column();
    while (reader.curChar != ';' && !isLineEndOrEof(reader.curChar)) {
        if (state.commandText.size() < MAX_TEXT) state.commandText.push_back(static_cast<char>(reader.curChar));
        reader.readChar();
    }
    state.commandText.push_back(' ');
    reader.setColumn(startColumn);
    applyCommandDirectiveText(state.options, state.lineErrors, state.commandText, startColumn);
    // A higher machine level brings its mnemonics from this line on.
    if (state.symbols.classic()) {
        state.symbols.admitClassicKeywords(state.target.classicKeywords, state.options.machineLevel);
        state.scanner.noteClassicKeywords(state.target.classicKeywords);
    } else {
        state.symbols.admitKeywords(state.target.keywordRows, state.options.machineLevel);
    }
    nextToken(state);
}

// Steps shared by .SET, .EQU, .CSET and .CEQU once the operand is parsed:
// every pending name receives the value, now or in pass 2.
void definePendingByOperand(AsmState& state, const Operand& operand, bool redefinable)
{
    StatementState& st = state.statement;
    Definition how = redefinable ? Definition::Set : Definition::Constant;
    if (operand.resolved) {
        st.labelValue = operand.value;
        defineLineLabels(state, redefinable, how);
        state.records.writeWordRecord(RT_SHOW_VALUE, operand.value);
        return;
    }
    state.records.writeByte(RT_SHOW_EXPR);
    for (int i = 0; i < st.pendingCount; ++i) {
        const PendingLabel& label = st.pendingLabels[static_cast<size_t>(i)];
        SymbolRef ref = labelSymbol(state, label);
        SymbolRecord& symbol = state.symbols[ref];
        if (!mayDefine(symbol)) {
            recordDiagnostic(state, DIAG_REDEFINE_NOT_ALLOWED, state.reader.column());
            continue;
        }
        symbol.defined = true;
        symbol.kind = TK_SYMBOL;
        symbol.valueKnown = false;
        symbol.value = st.labelValue;
        symbol.redefinable = redefinable;
        symbol.externalFlag = false;
        noteDefinition(state, ref, how, label.code != TK_LABEL);
        appendAssignment(state, ref, label.column);
    }
    st.pendingCount = 0;
}

void assembleSetOrEqu(AsmState& state, bool redefinable)
{
    defineLineLabels(state, false);
    nextToken(state);
    state.scanner.takeAsName();
    Token& token = state.token;
    if (token.code != TK_UNDEFINED && token.code != TK_SYMBOL) {
        recordDiagnostic(state, DIAG_REDEFINE_NOT_ALLOWED, state.reader.column());
        skipToLineEnd(state);
        return;
    }
    StatementState& st = state.statement;
    st.pendingLabels[0] = {token.name, token.column, token.code, token.sym};
    st.pendingCount = 1;
    if (state.symbols.classic()) state.symbols.setDefinitionSpelling(token.sym, token.textView());
    nextToken(state);
    if (token.code == TK_COMMA)
        nextToken(state);
    else
        recordDiagnostic(state, DIAG_COMMA_EXPECTED, state.reader.column());
    definePendingByOperand(state, parseOperand(state), redefinable);
}

void assembleLabelValue(AsmState& state, bool redefinable)
{
    nextToken(state);
    definePendingByOperand(state, parseOperand(state), redefinable);
}

void assembleOpdef(AsmState& state)
{
    defineLineLabels(state, false);
    nextToken(state);
    state.scanner.takeAsName();
    Token& token = state.token;
    if (token.code != TK_UNDEFINED) {
        recordDiagnostic(state, DIAG_REDEFINE_NOT_ALLOWED, state.reader.column());
        skipToLineEnd(state);
        return;
    }
    SymbolRef name = token.sym;
    nextToken(state);
    if (token.code == TK_COMMA)
        nextToken(state);
    else
        recordDiagnostic(state, DIAG_COMMA_EXPECTED, state.reader.column());
    if (token.sym == NO_SYMBOL) {
        // Only a keyword or a symbol has a record to copy.
        recordDiagnostic(state, DIAG_NOT_IDENTIFIER, state.reader.column());
        skipToLineEnd(state);
        return;
    }
    SymbolRef modelRef = token.sym;
    // In the classic syntax a keyword is one only in the opcode field: a
    // name that is no symbol of the user's names the keyword.
    if (state.symbols.classic() && !state.symbols[modelRef].defined) {
        SymbolRef keyword = state.scanner.keywordNamed(modelRef);
        if (keyword != NO_SYMBOL) modelRef = keyword;
    }
    SymbolRecord& target = state.symbols[name];
    const SymbolRecord& model = state.symbols[modelRef];
    SymbolRecord copy = model;
    copy.name = target.name;
    target = copy;
    // The new name stands defined on this line, as its model was on its own.
    if (target.kind == TK_SYMBOL && state.scanner.uses) state.scanner.uses->definition(name, state.lineNumber + 1, true);
    nextToken(state);
}

// Ends the listing line that holds the data statement's code so far and
// opens a continuation line.
void breakDataLine(AsmState& state)
{
    state.records.writeByte(state.statement.lineEnds.lineBreak(state.options.listingOn, state.lineErrors.count > 0));
}

void countDataItem(AsmState& state, int capacity)
{
    int32_t& count = state.statement.dataItemCount;
    ++count;
    if (count > 0 && count % capacity == 0) breakDataLine(state);
}

void assembleDataBytes(AsmState& state)
{
    StatementState& st = state.statement;
    do {
        defineLineLabels(state, false);
        countDataItem(state, 8);
        st.locationCounter = static_cast<uint16_t>(st.locationCounter + 1);
        nextToken(state);
        if (state.token.code == TK_STRING) {
            --st.dataItemCount;
            size_t length = state.token.textLength;
            for (size_t i = 0; i < length; ++i) {
                countDataItem(state, 8);
                state.records.writeLiteralBytes({static_cast<uint8_t>(state.token.text[i])});
            }
            st.locationCounter = static_cast<uint16_t>(st.locationCounter + length - 1);
            nextToken(state);
            continue;
        }
        Operand item = parseOperand(state);
        if (item.resolved) {
            if (!inRange(item.value, BYTE_VALUES)) recordDiagnostic(state, DIAG_RANGE_BYTE, 0);
            state.records.writeLiteralBytes({lowByte(item.value)});
        } else {
            state.records.writeByte(RT_EXPR_BYTE);
        }
    } while (state.token.code == TK_COMMA);
}

void assembleDataWords(AsmState& state, bool lowByteFirst)
{
    StatementState& st = state.statement;
    do {
        defineLineLabels(state, false);
        countDataItem(state, 4);
        st.locationCounter = static_cast<uint16_t>(st.locationCounter + 2);
        nextToken(state);
        Operand item = parseOperand(state);
        if (!item.resolved) {
            state.records.writeByte(lowByteFirst ? RT_EXPR_WORD_LH : RT_EXPR_WORD);
            continue;
        }
        uint8_t high = highByte(item.value);
        uint8_t low = lowByte(item.value);
        if (lowByteFirst)
            state.records.writeLiteralBytes({low, high});
        else
            state.records.writeLiteralBytes({high, low});
    } while (state.token.code == TK_COMMA);
}

void assembleEnd(AsmState& state)
{
    defineLineLabels(state, false);
    nextToken(state);
    Operand start = parseOperand(state);
    if (start.resolved)
        state.startAddress = start.value;
    else
        discardLastExpression(state);  // no record asks for it
    state.sourceEnded = true;
}

// The directive table: the directives beyond the native 19.

// label EQU e, label SET e: the label of the line takes the value, as with
// .CEQU and .CSET.
void assembleLabelDirective(AsmState& state, bool redefinable)
{
    if (state.statement.pendingCount == 0) recordDiagnostic(state, DIAG_LABEL_REQUIRED, state.reader.column());
    assembleLabelValue(state, redefinable);
}

void skipRawBlanks(SourceReader& reader)
{
    while (reader.curChar == ' ' || reader.curChar == TAB) reader.readChar();
}

// One byte of a text, with the line breaks of .DB.
void textByte(AsmState& state, uint8_t byte)
{
    countDataItem(state, 8);
    state.statement.locationCounter = static_cast<uint16_t>(state.statement.locationCounter + 1);
    state.records.writeLiteralBytes({byte});
}

// FCC /text/ with any delimiter that is not a digit, or FCC n,text: the n
// characters after the comma, blanks where the line is shorter. The text
// is taken as written: no escapes.
void assembleFcc(AsmState& state)
{
    defineLineLabels(state, false);
    SourceReader& reader = state.reader;
    skipRawBlanks(reader);
    if (isLineEndOrEof(reader.curChar)) {
        recordDiagnostic(state, DIAG_DELIMITER_MISSING, reader.column());
    } else if (reader.curChar >= '0' && reader.curChar <= '9') {
        uint16_t count = 0;
        for (; reader.curChar >= '0' && reader.curChar <= '9'; reader.readChar())
            count = static_cast<uint16_t>(count * 10 + (reader.curChar - '0'));
        if (reader.curChar == ',')
            reader.readChar();
        else
            recordDiagnostic(state, DIAG_COMMA_EXPECTED, reader.column());
        for (uint32_t i = 0; i < count; ++i) {
            bool lineEnded = isLineEndOrEof(reader.curChar);
            textByte(state, lineEnded ? ' ' : reader.curChar);
            if (!lineEnded) reader.readChar();
        }
    } else {
        uint8_t delimiter = reader.curChar;
        reader.readChar();
        for (; reader.curChar != delimiter && !isLineEndOrEof(reader.curChar); reader.readChar())
            textByte(state, reader.curChar);
        if (reader.curChar == delimiter)
            reader.readChar();
        else
            recordDiagnostic(state, DIAG_DELIMITER_MISSING, reader.column());
    }
    state.scanner.endOperandField();
    nextToken(state);
}

// BSZ n, ZMB n (zeros) and FILL value,n: known in pass 1, like .DS.
void assembleFill(AsmState& state, bool valueGiven)
{
    defineLineLabels(state, false);
    nextToken(state);
    Operand value {true, 0};
    if (valueGiven) {
        value = parseOperand(state);
        if (!value.resolved) discardLastExpression(state);
        if (state.token.code == TK_COMMA)
            nextToken(state);
        else
            recordDiagnostic(state, DIAG_COMMA_EXPECTED, state.reader.column());
    }
    Operand count = parseOperand(state);
    if (!count.resolved) discardLastExpression(state);
    if (!value.resolved || !count.resolved) {
        recordDiagnostic(state, DIAG_MUST_EVALUATE_IN_PASS1, state.reader.column());
        return;
    }
    if (!inRange(value.value, BYTE_VALUES)) recordDiagnostic(state, DIAG_RANGE_BYTE, 0);
    if (count.value == 0) return;
    StatementState& st = state.statement;
    st.locationCounter = static_cast<uint16_t>(st.locationCounter + count.value);
    state.records.writeByte(RT_FILL);
    state.records.writeByte(lowByte(value.value));
    state.records.writeWord(count.value);
}

// NAM text, TTL text: the rest of the line up to a comment, as .TITLE's
// string.
void assembleTitleText(AsmState& state)
{
    defineLineLabels(state, false);
    SourceReader& reader = state.reader;
    skipRawBlanks(reader);
    std::string text;
    for (; reader.curChar != ';' && !isLineEndOrEof(reader.curChar); reader.readChar())
        if (text.size() < MAX_TEXT) text.push_back(static_cast<char>(reader.curChar));
    while (!text.empty() && (text.back() == ' ' || text.back() == TAB)) text.pop_back();
    state.titleText = text;
    state.scanner.endOperandField();
    nextToken(state);
}

// SPC n: n blank lines in the listing (1 without an operand); the line
// itself is not listed, as a .EJECT line is not.
void assembleSpace(AsmState& state)
{
    defineLineLabels(state, false);
    nextToken(state);
    uint16_t lines = 1;
    if (state.token.code != TK_EOL && state.token.code != TK_EOF) {
        Operand count = parseOperand(state);
        if (!count.resolved) {
            discardLastExpression(state);
            recordDiagnostic(state, DIAG_MUST_EVALUATE_IN_PASS1, state.reader.column());
            return;
        }
        lines = count.value;
    }
    state.statement.lineEnds.unlistLine();
    if (state.options.listingOn && lines > 0) state.records.writeWordRecord(RT_SPACE, lines);
}

bool isOptionChar(uint8_t c) { return c != ',' && c != ' ' && c != TAB && c != ';' && !isLineEndOrEof(c); }

// OPT option,...: L (LIST) and NOL (NOLIST) switch the listing on and off
// as .COMMAND +L and -L do; the other options of the classic assemblers
// are accepted and ignored.
void assembleOption(AsmState& state)
{
    defineLineLabels(state, false);
    SourceReader& reader = state.reader;
    skipRawBlanks(reader);
    for (;;) {
        std::string option;
        for (; isOptionChar(reader.curChar); reader.readChar()) option.push_back(chars::toUpper(reader.curChar));
        if (option == "L" || option == "LIST" || option == "NOL" || option == "NOLIST") {
            if (!state.options.listingFixed) state.options.listingOn = option[0] == 'L';
        } else if (!option.empty()) {
            recordDiagnostic(state, DIAG_OPTION_IGNORED, reader.column());
        }
        if (reader.curChar != ',') break;
        reader.readChar();
    }
    state.scanner.endOperandField();
    nextToken(state);
}

void assembleTableDirective(AsmState& state)
{
    if (state.token.sym == NO_SYMBOL) {
        undefinedOpcode(state);
        return;
    }
    auto row = static_cast<TableDirective>(state.symbols[state.token.sym].value);
    switch (row) {
    case TableDirective::Equ: assembleLabelDirective(state, false); return;
    case TableDirective::Set: assembleLabelDirective(state, true); return;
    case TableDirective::Fcc: assembleFcc(state); return;
    case TableDirective::Zeros: assembleFill(state, false); return;
    case TableDirective::Fill: assembleFill(state, true); return;
    case TableDirective::Title: assembleTitleText(state); return;
    case TableDirective::Space: assembleSpace(state); return;
    case TableDirective::Option: assembleOption(state); return;
    case TableDirective::Include:
    case TableDirective::Incbin:
    case TableDirective::If:
    case TableDirective::IfDef:
    case TableDirective::IfNotDef:
    case TableDirective::ElseIf:
    case TableDirective::Else:
    case TableDirective::EndIf:
    case TableDirective::Macro:
    case TableDirective::EndMacro:
    case TableDirective::ExitMacro:
    case TableDirective::Repeat:
    case TableDirective::EndRepeat: assembleSourceDirective(state, row); return;
    }
    undefinedOpcode(state);
}

}  // namespace

void assembleDirective(AsmState& state)
{
    switch (state.token.code) {
    case DIR_NULL:
        skipToLineEnd(state);
        defineLineLabels(state, false);
        return;
    case DIR_OPDEF: assembleOpdef(state); return;
    case DIR_ORG: assembleOrg(state); return;
    case DIR_EJECT: assembleEject(state); return;
    case DIR_PAGE: assemblePage(state); return;
    case DIR_SET: assembleSetOrEqu(state, true); return;
    case DIR_DB: assembleDataBytes(state); return;
    case DIR_DW: assembleDataWords(state, false); return;
    case DIR_DRW: assembleDataWords(state, true); return;
    case DIR_CSET: assembleLabelValue(state, true); return;
    case DIR_CEQU: assembleLabelValue(state, false); return;
    case DIR_DS: assembleStorage(state, RT_DS_SKIP); return;
    case DIR_RS: assembleStorage(state, RT_RS_SKIP); return;
    case DIR_SEGMENT: assembleSegmentDirective(state); return;
    case DIR_CODE: switchSegmentPass1(state); return;
    case DIR_COMMAND: assembleCommand(state); return;
    case DIR_EQU: assembleSetOrEqu(state, false); return;
    case DIR_END: assembleEnd(state); return;
    case DIR_TITLE: assembleTitle(state); return;
    case DIR_TABLE: assembleTableDirective(state); return;
    case TK_MACRO: expandMacro(state); return;
    case TK_EOL: defineLineLabels(state, false); return;
    case TK_EOF: endOfSource(state); return;
    default: undefinedOpcode(state); return;
    }
}

}  // namespace xasm
