// SPDX-License-Identifier: MIT
// The directives in pass 1, and the opcode-field cases that are no keyword.
#pragma once

namespace xasm {

struct AsmState;

// Called for every statement whose opcode-field token is no mnemonic.
void assembleDirective(AsmState& state);

}  // namespace xasm
