// SPDX-License-Identifier: MIT
// Segments: up to 256 named location counters, each with an origin that is
// added to its object addresses.
#pragma once

#include <array>
#include <cstdint>

#include "symbols/symbol_name.h"

namespace xasm {

struct AsmState;

constexpr int SEGMENT_SLOTS = 256;

struct SegmentState {
    std::array<SymbolRef, SEGMENT_SLOTS> table {};  // slot -> the segment name's record
    uint16_t segmentCount = 0;
    uint16_t currentSegment = 0;
    bool segmentsDefined = false;
};

void installDefaultSegment(AsmState& state);
void assembleSegmentDirective(AsmState& state);
void switchSegmentPass1(AsmState& state);
void resetSegmentsForPass2(AsmState& state);
void handleSegmentRecord(AsmState& state);

}  // namespace xasm
