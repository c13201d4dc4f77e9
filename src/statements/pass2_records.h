// SPDX-License-Identifier: MIT
// Pass-2 handlers of the general records that carry code bytes, values and
// location changes.
#pragma once

#include <array>
#include <cstdint>

namespace xasm {

struct AsmState;

constexpr int LINE_BYTE_SLOTS = 8;

struct LineBytes {
    std::array<uint8_t, LINE_BYTE_SLOTS> bytes {};
    int count = 0;
};

struct PassTwoState {
    uint16_t passTwoLocation = 0;
    uint16_t currentOrigin = 0;
    uint16_t lineAddress = 0;
    uint16_t shownValue = 0;
    bool showValuePending = false;
    LineBytes lineBytes;
};

void resetPassTwoState(PassTwoState& pass2);

void handleBytesRecord(AsmState& state, int count);
void handleExprByteRecord(AsmState& state);
void handleExprWordRecord(AsmState& state, bool lowByteFirst);
void handleShowExprRecord(AsmState& state);
void handleShowValueRecord(AsmState& state);
void handleOriginRecord(AsmState& state);
void handleSkipRecord(AsmState& state);
void handleEjectRecord(AsmState& state);

}  // namespace xasm
