// SPDX-License-Identifier: MIT
#include "statements/segments.h"

#include "statements/asm_state.h"
#include "statements/labels.h"

namespace xasm {

namespace {

const SymbolName CODE_KEYWORD = makeName(".CODE");

// The record of a segment slot; slot 0 stands in for an empty one, which
// only a corrupted stream could name.
SymbolRecord& segmentRecord(AsmState& state, uint16_t slot)
{
    SymbolRef ref = slot < SEGMENT_SLOTS ? state.segments.table[slot] : NO_SYMBOL;
    if (ref == NO_SYMBOL) ref = state.segments.table[0];
    return state.symbols[ref];
}

uint16_t slotOrDefault(AsmState& state, uint16_t slot)
{
    return slot < SEGMENT_SLOTS && state.segments.table[slot] != NO_SYMBOL ? slot : 0;
}

}  // namespace

void installDefaultSegment(AsmState& state)
{
    SegmentState& seg = state.segments;
    seg.table.fill(NO_SYMBOL);
    seg.origins.fill(0);
    seg.currentSegment = 0;
    seg.segmentCount = 0;
    seg.segmentsDefined = false;
    SymbolRef code = state.symbols.lookup(CODE_KEYWORD, true);
    seg.table[0] = code;
    SymbolRecord& record = state.symbols[code];
    record.value = 0;
    record.segmentNumber = 0;
}

void assembleSegmentDirective(AsmState& state)
{
    defineLineLabels(state, false);
    nextToken(state);
    state.scanner.takeAsName();
    Token& token = state.token;
    if (token.code != TK_UNDEFINED) {
        // A name that is defined already (a label, a symbol, a keyword,
        // another segment) cannot become a segment; anything else is left
        // to the end of the statement.
        if (token.sym != NO_SYMBOL && state.symbols[token.sym].defined) {
            recordDiagnostic(state, DIAG_REDEFINE_AS_SEGMENT, state.reader.column());
            skipToLineEnd(state);
        }
        return;
    }
    SymbolRef name = token.sym;
    SegmentState& seg = state.segments;
    seg.segmentsDefined = true;
    nextToken(state);
    if (token.code == TK_COMMA) nextToken(state);
    Operand origin = parseOperand(state);
    if (!origin.resolved) {
        recordDiagnostic(state, DIAG_ORIGIN_NOT_EVALUATED, state.reader.column());
        discardLastExpression(state);
        origin.value = 0;
    }
    if (seg.segmentCount >= SEGMENT_SLOTS - 1) {
        recordDiagnostic(state, DIAG_TOO_MANY_SEGMENTS, state.reader.column());
        return;
    }
    ++seg.segmentCount;
    seg.table[seg.segmentCount] = name;
    SymbolRecord& record = state.symbols[name];
    record.kind = DIR_CODE;
    record.symClass = SYMBOL_CLASS_KEYWORD;
    record.redefinable = false;
    record.valueKnown = true;
    record.defined = true;
    record.value = 0;
    record.segmentNumber = static_cast<uint8_t>(seg.segmentCount);
    seg.origins[seg.segmentCount] = origin.value;
}

void switchSegmentPass1(AsmState& state)
{
    SegmentState& seg = state.segments;
    StatementState& st = state.statement;
    segmentRecord(state, seg.currentSegment).value = st.locationCounter;
    uint16_t slot = state.token.sym == NO_SYMBOL ? 0 : state.symbols[state.token.sym].segmentNumber;
    seg.currentSegment = slotOrDefault(state, slot);
    st.locationCounter = segmentRecord(state, seg.currentSegment).value;
    st.labelValue = st.locationCounter;
    state.records.writeByte(RT_SEGMENT);
    state.records.writeByte(static_cast<uint8_t>(seg.currentSegment));
    defineLineLabels(state, false);
    nextToken(state);
}

void resetSegmentsForPass2(AsmState& state)
{
    SegmentState& seg = state.segments;
    seg.currentSegment = 0;
    state.pass2.passTwoLocation = 0;
    state.pass2.currentOrigin = 0;
    for (SymbolRef ref : seg.table)
        if (ref != NO_SYMBOL) state.symbols[ref].value = 0;
}

void handleSegmentRecord(AsmState& state)
{
    uint8_t slot = state.records.readByte();
    SegmentState& seg = state.segments;
    PassTwoState& pass2 = state.pass2;
    segmentRecord(state, seg.currentSegment).value = pass2.passTwoLocation;
    seg.currentSegment = slotOrDefault(state, slot);
    const SymbolRecord& entered = segmentRecord(state, seg.currentSegment);
    pass2.passTwoLocation = entered.value;
    pass2.currentOrigin = seg.origins[seg.currentSegment];
    pass2.lineAddress = pass2.passTwoLocation;
    switchSegmentFile(state.object, seg.currentSegment);
}

}  // namespace xasm
