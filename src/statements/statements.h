// SPDX-License-Identifier: MIT
// Statement processing in pass 1: the set-up of the pass, labels, the
// opcode-field dispatch and the end of each statement.
#pragma once

namespace xasm {

struct AsmState;

// Asks every part of the assembly to set itself up for pass 1, and reads the
// first character of the source.
void initPass1(AsmState& state);

void startStatement(AsmState& state);
void dispatchStatement(AsmState& state);
void endStatement(AsmState& state);

}  // namespace xasm
