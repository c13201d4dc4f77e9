// SPDX-License-Identifier: MIT
// Segments: up to 256 named location counters, each with an origin that is
// added to its object addresses (the state is SegmentState in asm_state.h).
#pragma once

namespace xasm {

struct AsmState;

void installDefaultSegment(AsmState& state);
void assembleSegmentDirective(AsmState& state);
void switchSegmentPass1(AsmState& state);
void resetSegmentsForPass2(AsmState& state);
void handleSegmentRecord(AsmState& state);

}  // namespace xasm
