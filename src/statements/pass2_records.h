// SPDX-License-Identifier: MIT
// Pass 2: the dispatch of every record, and the handlers of the general
// records that carry code bytes, values and location changes.
#pragma once

#include <cstdint>

namespace xasm {

struct AsmState;

// Reads and handles one record; false once RT_END has been read.
bool dispatchRecord(AsmState& state);
// Reads and handles the records up to and with RT_END.
void dispatchRecords(AsmState& state);

void handleBytesRecord(AsmState& state, int count);
void handleExprByteRecord(AsmState& state);
void handleExprWordRecord(AsmState& state, bool lowByteFirst);
void handleShowExprRecord(AsmState& state);
void handleShowValueRecord(AsmState& state);
void handleOriginRecord(AsmState& state);
void handleSkipRecord(AsmState& state);
void handleEjectRecord(AsmState& state);
void handleFillRecord(AsmState& state);
void handleSpaceRecord(AsmState& state);

}  // namespace xasm
