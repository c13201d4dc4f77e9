// SPDX-License-Identifier: MIT
#include "statements/directives.h"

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
    recordDiagnostic(state, DIAG_UNDEFINED_OPCODE, state.reader.sourceColumn);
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
        recordDiagnostic(state, DIAG_ORIGIN_NOT_EVALUATED, state.reader.sourceColumn);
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
        recordDiagnostic(state, DIAG_MUST_EVALUATE_IN_PASS1, state.reader.sourceColumn);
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
        recordDiagnostic(state, DIAG_IMPROPER_ELEMENT, state.reader.sourceColumn);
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
    uint8_t startColumn = reader.sourceColumn;
    while (reader.curChar != ';' && !isLineEndOrEof(reader.curChar)) {
        if (state.commandText.size() < MAX_TEXT) state.commandText.push_back(static_cast<char>(reader.curChar));
        reader.readChar();
    }
    state.commandText.push_back(' ');
    reader.sourceColumn = startColumn;
    applyCommandDirectiveText(state.options, state.lineErrors, state.commandText, startColumn);
    // A higher machine level brings its mnemonics from this line on.
    state.symbols.admitKeywords(state.target.keywordRows, state.options.machineLevel);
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
        SymbolRef ref = labelRecord(state, label.name);
        SymbolRecord& symbol = state.symbols[ref];
        if (!mayDefine(symbol)) {
            recordDiagnostic(state, DIAG_REDEFINE_NOT_ALLOWED, state.reader.sourceColumn);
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
    Token& token = state.token;
    if (token.code != TK_UNDEFINED && token.code != TK_SYMBOL) {
        recordDiagnostic(state, DIAG_REDEFINE_NOT_ALLOWED, state.reader.sourceColumn);
        skipToLineEnd(state);
        return;
    }
    StatementState& st = state.statement;
    st.pendingLabels[0] = {token.name, token.column, token.code};
    st.pendingCount = 1;
    nextToken(state);
    if (token.code == TK_COMMA)
        nextToken(state);
    else
        recordDiagnostic(state, DIAG_COMMA_EXPECTED, state.reader.sourceColumn);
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
    Token& token = state.token;
    if (token.code != TK_UNDEFINED) {
        recordDiagnostic(state, DIAG_REDEFINE_NOT_ALLOWED, state.reader.sourceColumn);
        skipToLineEnd(state);
        return;
    }
    SymbolRef name = token.sym;
    nextToken(state);
    if (token.code == TK_COMMA)
        nextToken(state);
    else
        recordDiagnostic(state, DIAG_COMMA_EXPECTED, state.reader.sourceColumn);
    if (token.sym == NO_SYMBOL) {
        // Only a keyword or a symbol has a record to copy.
        recordDiagnostic(state, DIAG_NOT_IDENTIFIER, state.reader.sourceColumn);
        skipToLineEnd(state);
        return;
    }
    SymbolRecord& target = state.symbols[name];
    const SymbolRecord& model = state.symbols[token.sym];
    SymbolRecord copy = model;
    copy.name = target.name;
    copy.next = target.next;
    copy.prev = target.prev;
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
    case DIR_TABLE:
        if (isSourceDirective(state.symbols[state.token.sym].value)) {
            assembleSourceDirective(state, state.symbols[state.token.sym].value);
            return;
        }
        undefinedOpcode(state);
        return;
    case TK_MACRO: expandMacro(state); return;
    case TK_EOL: defineLineLabels(state, false); return;
    case TK_EOF: endOfSource(state); return;
    default: undefinedOpcode(state); return;
    }
}

}  // namespace xasm
