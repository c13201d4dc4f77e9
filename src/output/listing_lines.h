// SPDX-License-Identifier: MIT
// The listing lines of pass 2: source lines with their number, address and
// code bytes, continuation lines, and the diagnostics under each line.
#pragma once

#include <array>
#include <cstdint>

namespace xasm {

struct AsmState;

struct LineNumbers {
    std::array<char, 6> lineNumberText {'0', '0', '0', '0', '0', '1'};
    std::array<char, 6> currentLineNumber {'0', '0', '0', '0', '0', '1'};
    uint32_t linesRead = 0;
};

void resetLineNumbers(LineNumbers& numbers);
void advanceLineNumber(AsmState& state);

void handleLineListed(AsmState& state);
void handleLineUnlisted(AsmState& state);
void handleContinuation(AsmState& state, bool listed);
// Writes one diagnostic entry into the listing (caret line, banner, text).
void listDiagnosticEntry(AsmState& state, uint8_t code, uint8_t column);

}  // namespace xasm
