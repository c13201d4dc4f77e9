// SPDX-License-Identifier: MIT
// Statement processing in pass 1: labels, the opcode-field dispatch and the
// end of each statement.
#pragma once

#include <array>
#include <cstdint>

#include "statements/inter_file.h"
#include "symbols/symbol_name.h"

namespace xasm {

struct AsmState;

constexpr int MAX_PENDING_LABELS = 32;

struct PendingLabel {
    SymbolName name;
    uint8_t column;
    uint8_t code;
};

struct StatementState {
    uint16_t locationCounter = 0;
    uint16_t labelValue = 0;
    int pendingCount = 0;
    std::array<PendingLabel, MAX_PENDING_LABELS> pendingLabels {};
    RecordType lineEndRecord = RT_LINE_LISTED;
    RecordType nextLineEndRecord = RT_LINE_LISTED;
    bool prevLineListed = true;
    bool lineWasSplit = false;
    int32_t dataItemCount = -1;  // wider than 16 bits: a data line of 32,768 items still breaks
};

void startStatement(AsmState& state);
void dispatchStatement(AsmState& state);
void endStatement(AsmState& state);
void defineLineLabels(AsmState& state, bool redefinable);
// Gives a symbol its definition by a label or a resolved symbol directive.
void defineSymbol(AsmState& state, SymbolRef symbol, uint16_t value, bool redefinable);

}  // namespace xasm
