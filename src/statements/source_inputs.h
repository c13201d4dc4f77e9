// SPDX-License-Identifier: MIT
// The source stack in pass 1: at the end of every line, the blocks of an
// input that ends with it are checked, then the inputs that the line leaves
// and enters are switched, and the record stream says so for pass 2.
#pragma once

namespace xasm {

struct AsmState;

// Before the line's diagnostics are echoed, when the line is the last of an
// included file or expansion: the blocks it left open.
void checkBlocksAtInputEnd(AsmState& state);
// After the line-end record: the inputs that end, then the one the line
// asked for; true when the reader stands in another input then.
bool switchInputs(AsmState& state);
// After the last line: the blocks that the source left open.
void checkBlocksAtSourceEnd(AsmState& state);

}  // namespace xasm
