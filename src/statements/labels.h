// SPDX-License-Identifier: MIT
// The definition of labels and of symbols that take a value in pass 1.
#pragma once

#include <cstdint>

#include "statements/asm_state.h"
#include "symbols/symbol_name.h"
#include "symbols/symbol_table.h"

namespace xasm {

// The record of a pending label: found by the scanner, or looked up (and
// inserted) by its name now.
SymbolRef labelSymbol(AsmState& state, const PendingLabel& label);

// Defines the line's pending labels with the statement's label value and
// empties the list; a label that may not be defined again is diagnostic 12.
// `how` tells labels from the names of .EQU, .SET and their kin; only a
// label written in the source starts a new stretch of local labels.
// (Most lines have none: that is seen without a call.)
void definePendingLabels(AsmState& state, bool redefinable, Definition how);
inline void defineLineLabels(AsmState& state, bool redefinable, Definition how = Definition::Label)
{
    if (state.statement.pendingCount != 0) definePendingLabels(state, redefinable, how);
}
// The record of a pending label's name (a local label's is in no chain).
SymbolRef labelRecord(AsmState& state, const SymbolName& name);
// Gives a symbol its definition by a label or a resolved symbol directive.
void defineSymbol(AsmState& state, SymbolRef symbol, uint16_t value, bool redefinable);
// Notes where a symbol is first defined and how, for the map and the
// cross-reference; `nameScanned` when the defining name was scanned as a
// use of the symbol (the name operand of .EQU), not as a label.
void noteDefinition(AsmState& state, SymbolRef symbol, Definition how, bool nameScanned);

}  // namespace xasm
