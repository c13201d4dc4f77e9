// SPDX-License-Identifier: MIT
// The definition of labels and of symbols that take a value in pass 1.
#pragma once

#include <cstdint>

#include "symbols/symbol_name.h"

namespace xasm {

struct AsmState;

// Defines the line's pending labels with the statement's label value and
// empties the list; a label that may not be defined again is diagnostic 12.
void defineLineLabels(AsmState& state, bool redefinable);
// The same with a choice: `locations` false for labels that take a value
// other than the location (.CEQU, .CSET), which end no stretch of local
// labels.
void defineLabels(AsmState& state, bool redefinable, bool locations);
// The record of a pending label's name (a local label's is in no chain).
SymbolRef labelRecord(AsmState& state, const SymbolName& name);
// Gives a symbol its definition by a label or a resolved symbol directive.
void defineSymbol(AsmState& state, SymbolRef symbol, uint16_t value, bool redefinable);

}  // namespace xasm
