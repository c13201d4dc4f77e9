// SPDX-License-Identifier: MIT
#include "statements/labels.h"

#include "statements/asm_state.h"

namespace xasm {

namespace {

// Inlined into the definition of the line's labels, which every labelled
// line makes, and called from elsewhere through the functions below.
[[gnu::always_inline]] inline SymbolRef recordOfLabel(AsmState& state, const PendingLabel& label)
{
    if (label.ref != NO_SYMBOL) return label.ref;
    // A local label's record is in no chain: no symbol page shows it.
    if (isLocalLabelName(label.name)) return state.symbols.lookupHidden(label.name);
    SymbolRef ref = state.symbols.lookup(label.name, true);
    state.symbols.releaseLateDirective(ref);
    return ref;
}

[[gnu::always_inline]] inline void noteDefinitionOf(AsmState& state, SymbolRef ref, Definition how, bool nameScanned)
{
    SymbolRecord& symbol = state.symbols[ref];
    symbol.definedBy = how;
    if (how == Definition::Label) symbol.labelSegment = static_cast<uint8_t>(state.segments.currentSegment);
    if (state.scanner.uses) state.scanner.uses->definition(ref, state.lineNumber + 1, nameScanned);
}

}  // namespace

SymbolRef labelSymbol(AsmState& state, const PendingLabel& label) { return recordOfLabel(state, label); }

void noteDefinition(AsmState& state, SymbolRef ref, Definition how, bool nameScanned)
{
    noteDefinitionOf(state, ref, how, nameScanned);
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


void definePendingLabels(AsmState& state, bool redefinable, Definition how)
{
    StatementState& st = state.statement;
    bool endsStretch = false;
    for (int i = 0; i < st.pendingCount; ++i) {
        const PendingLabel& label = st.pendingLabels[static_cast<size_t>(i)];
        bool local = isLocalLabelName(label.name);
        endsStretch |= !local;
        SymbolRef ref = recordOfLabel(state, label);
        if (!mayDefine(state.symbols[ref])) {
            recordDiagnostic(state, DIAG_REDEFINE_SYMBOL, label.column);
            continue;
        }
        defineSymbol(state, ref, st.labelValue, redefinable);
        noteDefinitionOf(state, ref, how, label.code != TK_LABEL);
    }
    st.pendingCount = 0;
    // A label written in the source starts a new stretch for the local
    // labels; one made by an expansion does not.
    if (endsStretch && how == Definition::Label && state.blocks.expansionDepth == 0) ++state.localLabelStretch;
}

}  // namespace xasm
