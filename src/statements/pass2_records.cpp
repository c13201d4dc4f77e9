// SPDX-License-Identifier: MIT
#include "statements/pass2_records.h"

#include "driver/asm_state.h"

namespace xasm {

namespace {

// After a new location: the next byte opens a new object record there.
void locationChanged(AsmState& state, uint16_t location)
{
    state.pass2.passTwoLocation = location;
    flushObjectRecord(state);
}

}  // namespace

void resetPassTwoState(PassTwoState& pass2)
{
    pass2.passTwoLocation = 0;
    pass2.currentOrigin = 0;
    pass2.lineAddress = 0;
    pass2.showValuePending = false;
    pass2.lineBytes.count = 0;
}

void handleBytesRecord(AsmState& state, int count)
{
    for (int i = 0; i < count; ++i) emitObjectByte(state, readRecordByte(state));
}

void handleExprByteRecord(AsmState& state)
{
    uint16_t value = evaluateNextExpression(state);
    int v = static_cast<int16_t>(value);
    if (v > 255 || v < -128) recordDiagnostic(state, DIAG_RANGE_BYTE, 0);
    emitObjectByte(state, static_cast<uint8_t>(value));
}

void handleExprWordRecord(AsmState& state, bool lowByteFirst)
{
    uint16_t value = evaluateNextExpression(state);
    auto high = static_cast<uint8_t>(value >> 8);
    auto low = static_cast<uint8_t>(value);
    emitObjectByte(state, lowByteFirst ? low : high);
    emitObjectByte(state, lowByteFirst ? high : low);
}

void handleShowExprRecord(AsmState& state)
{
    state.pass2.shownValue = evaluateNextExpression(state);
    state.pass2.showValuePending = true;
}

void handleShowValueRecord(AsmState& state)
{
    state.pass2.shownValue = readRecordWord(state);
    state.pass2.showValuePending = true;
}

void handleOriginRecord(AsmState& state)
{
    uint16_t location = readRecordWord(state);
    state.pass2.lineAddress = location;
    locationChanged(state, location);
}

void handleSkipRecord(AsmState& state) { locationChanged(state, readRecordWord(state)); }

void handleEjectRecord(AsmState& state) { newListingPage(state); }

}  // namespace xasm
