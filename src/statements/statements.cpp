// SPDX-License-Identifier: MIT
#include "statements/statements.h"

#include "driver/asm_state.h"
#include "scan/scanner.h"
#include "statements/directives.h"

namespace xasm {

namespace {

bool isOperatorCode(TokenCode code)
{
    return code == TK_MOD || code == TK_AND || code == TK_OR || code == TK_XOR || code == TK_SHL ||
           code == TK_SHR || code == TK_NOT;
}

// A word operator in the opcode field is looked up again with dots in
// place of its filling blanks: AND becomes "AND.....", the AND instruction.
void lookUpAsMnemonic(AsmState& state)
{
    Token& token = state.token;
    for (size_t i = 3; i < NAME_LENGTH; ++i) token.name[i] = '.';
    SymbolRef ref = state.symbols.lookup(token.name, true);
    const SymbolRecord& record = state.symbols[ref];
    token.code = record.kind;
    token.symClass = record.symClass;
    token.sym = ref;
}

}  // namespace

void startStatement(AsmState& state)
{
    StatementState& st = state.statement;
    st.pendingCount = 0;
    st.labelValue = st.locationCounter;
    st.lineEndRecord = st.nextLineEndRecord;
    if (state.token.code == TK_BLANK) nextToken(state);
    while (state.token.code == TK_LABEL) {
        if (st.pendingCount >= MAX_PENDING_LABELS) {
            recordDiagnostic(state, DIAG_TOO_MANY_LABELS, state.reader.sourceColumn);
        } else {
            st.pendingLabels[static_cast<size_t>(st.pendingCount++)] = {state.token.name, state.token.column,
                                                                        state.token.code};
        }
        nextToken(state);
    }
}

void dispatchStatement(AsmState& state)
{
    state.statement.dataItemCount = -1;
    SymbolRef remembered = state.token.sym;
    bool symbolOperator = isOperatorCode(state.token.code) && state.token.nameEmpty;
    if (isOperatorCode(state.token.code) && !symbolOperator) lookUpAsMnemonic(state);
    if (!symbolOperator && state.token.code > TK_LAST_NON_MNEMONIC)
        state.target.assembleInstruction(state);
    else
        assembleDirective(state);
    if (remembered != NO_SYMBOL && state.symbols[remembered].level > state.options.machineLevel)
        recordDiagnostic(state, DIAG_MACHINE_LEVEL, 0);
}

void defineSymbol(AsmState& state, SymbolRef ref, uint16_t value, bool redefinable)
{
    SymbolRecord& symbol = state.symbols[ref];
    symbol.defined = true;
    symbol.valueKnown = true;
    symbol.kind = TK_SYMBOL;
    symbol.value = value;
    symbol.redefinable = redefinable;
    symbol.externalFlag = false;
    symbol.inSymbolFile = true;
}

void defineLineLabels(AsmState& state, bool redefinable)
{
    StatementState& st = state.statement;
    for (int i = 0; i < st.pendingCount; ++i) {
        const PendingLabel& label = st.pendingLabels[static_cast<size_t>(i)];
        SymbolRef ref = state.symbols.lookup(label.name, true);
        if (!mayDefine(state.symbols[ref])) {
            recordDiagnostic(state, DIAG_REDEFINE_SYMBOL, label.column);
            continue;
        }
        defineSymbol(state, ref, st.labelValue, redefinable);
    }
    st.pendingCount = 0;
}

namespace {

// Drops the first `echoed` entries of the list and keeps the rest.
void keepDiagnosticsAfter(LineErrors& errors, int echoed)
{
    int later = errors.count - echoed;
    for (int i = 0; i < later; ++i)
        errors.entries[static_cast<size_t>(i)] = errors.entries[static_cast<size_t>(echoed + i)];
    errors.count = later > 0 ? later : 0;
}

}  // namespace

void endStatement(AsmState& state)
{
    StatementState& st = state.statement;
    if (state.token.code == TK_BLANK) scanToken(state);
    if (state.token.code != TK_EOL && !state.sourceEnded) {
        recordDiagnostic(state, DIAG_UNNECESSARY_EXPRESSIONS, state.reader.sourceColumn);
        while (state.token.code != TK_EOL && !state.sourceEnded) scanToken(state);
    }
    echoLineDiagnostics(state);
    int echoed = state.lineErrors.count;
    if (!state.options.listingOn || !st.prevLineListed) {
        st.nextLineEndRecord = RT_LINE_UNLISTED;
        if (st.lineEndRecord != RT_CONT_LISTED && st.lineEndRecord != RT_CONT_UNLISTED)
            st.lineEndRecord = RT_LINE_UNLISTED;
    }
    bool hasDiagnostics = state.lineErrors.count > 0;
    writeRecordByte(state, hasDiagnostics && !st.lineWasSplit ? RT_LINE_LISTED : st.lineEndRecord);
    st.prevLineListed = state.options.listingOn;
    st.nextLineEndRecord = RT_LINE_LISTED;
    state.reader.sourceColumn = 0;
    state.editorLine = state.reader.editorLine();
    // The list is emptied before the first token of the next line is
    // scanned: what that scan finds belongs to the next line. So does a
    // full disk met while this line's end record was written.
    keepDiagnosticsAfter(state.lineErrors, echoed);
    st.lineWasSplit = false;
    if (state.token.code == TK_EOL) scanToken(state);
}

}  // namespace xasm
