// SPDX-License-Identifier: MIT
#include "statements/statements.h"

#include <algorithm>
#include <limits>

#include "core/diagnostic_report.h"
#include "statements/asm_state.h"
#include "statements/directives.h"
#include "statements/labels.h"
#include "statements/segments.h"
#include "statements/source_inputs.h"
#include "statements/target.h"

namespace xasm {

namespace {

// A word operator in the opcode field is looked up again under the name of
// the mnemonic spelled like it (AND, the 6805 instruction).
void lookUpAsMnemonic(AsmState& state)
{
    Token& token = state.token;
    token.name = opcodeFieldName(token.name);
    SymbolRef ref = state.symbols.lookup(token.name, true);
    const SymbolRecord& record = state.symbols[ref];
    token.code = record.kind;
    token.sym = ref;
}

// The labels take the statement's location and the token moves to the
// first operand before the target's handler runs. A register name in the
// opcode field is no instruction: it is left to the end of the statement.
void assembleInstruction(AsmState& state)
{
    const InstructionRow* row = state.target.instructions[state.token.code];
    if (!row || !row->encode) return;
    defineLineLabels(state, false);
    nextToken(state);
    row->encode(state, row->argument);
}

// How densely a source is taken to hold names, for sizing the symbol table
// ahead: generated code, the largest programs that come, has about one for
// every 40 bytes; a program with fewer leaves slots unused.
constexpr uint64_t SOURCE_BYTES_PER_NAME = 40;

size_t namesExpectedIn(const File* source)
{
    if (!source) return 0;
    return static_cast<size_t>(
        std::min<uint64_t>(source->sizeHint() / SOURCE_BYTES_PER_NAME, SymbolTable::MOST_SLOTS_EXPECTED));
}

}  // namespace

// --define: symbols with a value before the first line.
void defineCommandLineSymbols(AsmState& state)
{
    for (const SymbolDefinition& definition : state.options.extensions.definitions) {
        SymbolRef ref;
        if (state.symbols.classic()) {
            std::string name = definition.name.substr(0, LONG_NAME_LENGTH);
            ref = state.symbols.lookupUser(upperCase(name), name, true);
            state.symbols.setDefinitionSpelling(ref, name);
        } else {
            ref = state.symbols.lookup(makeName(definition.name), true);
        }
        defineSymbol(state, ref, definition.value, false);
    }
}

void initPass1(AsmState& state)
{
    state.resetForPass1();
    state.frames.reset(state.names.sourceHostPath);
    state.inputs.reset();
    state.blocks.resetForPass1();
    if (state.options.extensions.syntax == SourceSyntax::Motorola) {
        state.symbols.loadClassicKeywords(state.target.classicKeywords, CLASSIC_DIRECTIVES, state.options.machineLevel);
        state.scanner.useClassicSyntax(state.target.classicKeywords);
    } else {
        state.symbols.loadKeywords(state.target.keywordRows, state.options.machineLevel);
        state.scanner.useNativeSyntax();
    }
    state.symbols.expectUserNames(namesExpectedIn(state.reader.file.get()));
    defineCommandLineSymbols(state);
    installDefaultSegment(state);
    state.statement.resetForPass1();
    state.exprFile.resetForPass1();
    state.titleText.clear();
    state.reader.startReading();
    state.reader.setColumn(0);
}

void startStatement(AsmState& state)
{
    StatementState& st = state.statement;
    st.pendingCount = 0;
    st.labelValue = st.locationCounter;
    st.lineEnds.startLine(state.blocks.hideLines);
    if (state.token.code == TK_BLANK) nextToken(state);
    while (state.token.code == TK_LABEL) {
        if (st.pendingCount >= MAX_PENDING_LABELS) {
            recordDiagnostic(state, DIAG_TOO_MANY_LABELS, state.reader.column());
        } else {
            st.pendingLabels[static_cast<size_t>(st.pendingCount++)] = {state.token.name, state.token.column,
                                                                        state.token.code, state.token.sym};
        }
        nextToken(state);
    }
}

void dispatchStatement(AsmState& state)
{
    state.statement.dataItemCount = -1;
    state.statement.operandLevel = 0;
    // The machine level is that of the record the scanner found, or that of
    // the instruction a word operator in the opcode field names.
    SymbolRef leveled = state.token.sym;
    bool symbolOperator = isOperatorCode(state.token.code) && state.token.nameEmpty;
    if (isOperatorCode(state.token.code) && !symbolOperator) {
        lookUpAsMnemonic(state);
        if (state.token.code > TK_LAST_NON_MNEMONIC) leveled = state.token.sym;
    }
    if (!symbolOperator && state.token.code > TK_LAST_NON_MNEMONIC)
        assembleInstruction(state);
    else
        assembleDirective(state);
    int needed = std::max<int>(leveled != NO_SYMBOL ? state.symbols[leveled].level : 0, state.statement.operandLevel);
    if (needed > state.options.machineLevel) recordDiagnostic(state, DIAG_MACHINE_LEVEL, 0);
}

namespace {

// The inputs that the line ends or asks for, at the end of the line: in a
// plain file of its own no line comes here.
bool endOfLineInputs(AsmState& state)
{
    BlockState& blocks = state.blocks;
    // A file or macro named on the last line of the source, after which
    // the file ends without a line end, is still read.
    if (state.sourceEnded && blocks.enterFrame != NO_FRAME && state.token.code == TK_EOF) state.sourceEnded = false;
    return !state.sourceEnded && switchInputs(state);
}

}  // namespace

namespace {

// Any line end but the most common one below.
[[gnu::noinline]] void endStatementInFull(AsmState& state)
{
    StatementState& st = state.statement;
    if (state.token.code == TK_BLANK) scanToken(state);
    if (state.token.code != TK_EOL && !state.sourceEnded) {
        recordDiagnostic(state, DIAG_UNNECESSARY_EXPRESSIONS, state.reader.column());
        while (state.token.code != TK_EOL && !state.sourceEnded) scanToken(state);
    }
    bool stacked = state.reader.nested != nullptr || state.blocks.enterFrame != NO_FRAME;
    if (stacked && state.reader.atEndOfNestedInput()) checkBlocksAtInputEnd(state);
    if (state.lineErrors.count > 0) echoLineDiagnostics(state);
    int echoed = state.lineErrors.count;
    bool listingOn = state.options.listingOn;
    state.records.writeByte(st.lineEnds.lineEnd(listingOn, state.lineErrors.count > 0));
    st.lineEnds.endLine(listingOn);
    state.reader.setColumn(0);
    state.editorLine = state.reader.editorLine();
    // An input is entered or left only here, between two lines; after a
    // switch the token is that of the input left.
    bool switched = stacked && endOfLineInputs(state);
    // The list is emptied before the first token of the next line is
    // scanned: what that scan finds belongs to the next line. So does a
    // full disk met while this line's end record was written.
    state.lineErrors.dropFirst(echoed);
    if ((state.token.code == TK_EOL || switched) && !state.blocks.readingText()) {
        state.scanner.scanningNextLine = true;
        scanToken(state);
        state.scanner.scanningNextLine = false;
    }
}

}  // namespace

// The common line end, at the line end token of a line with no
// diagnostics, not read as text, after which no input is entered or left,
// is endStatementInFull's path for it without its other questions, so that
// it keeps only the state across its one call.
void endStatement(AsmState& state)
{
    const BlockState& blocks = state.blocks;
    bool plain = state.token.code == TK_EOL && state.lineErrors.count == 0 && blocks.enterFrame == NO_FRAME &&
                 blocks.leaveToDepth == std::numeric_limits<size_t>::max() && !state.reader.atEndOfNestedInput() &&
                 !blocks.readingText();
    if (!plain) return endStatementInFull(state);
    StatementState& st = state.statement;
    bool listingOn = state.options.listingOn;
    state.records.writeByte(st.lineEnds.lineEnd(listingOn, false));
    st.lineEnds.endLine(listingOn);
    state.reader.setColumn(0);
    state.editorLine = state.reader.editorLine();
    state.lineErrors.dropFirst(0);
    state.scanner.scanningNextLine = true;
    scanToken(state);
    state.scanner.scanningNextLine = false;
}

}  // namespace xasm
