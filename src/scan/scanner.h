// SPDX-License-Identifier: MIT
// The token scanner of pass 1.
#pragma once

#include <cstdint>

namespace xasm {

struct AsmState;

// Scans exactly one token into the current token (it may be TK_BLANK).
void scanToken(AsmState& state);
// Scans until the token is not TK_BLANK.
void nextToken(AsmState& state);
// Scans until the token is TK_EOL or TK_EOF.
void skipToLineEnd(AsmState& state);

}  // namespace xasm
