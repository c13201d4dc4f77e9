// SPDX-License-Identifier: MIT
// Conditional assembly, macros and repetitions in pass 1: the directives,
// the calls, and the lines read as text while a body is read or a
// condition is false.
#pragma once

#include <cstdint>

#include "symbols/directive_table.h"

namespace xasm {

struct AsmState;

// Reads one line as text while a body is read or a condition is false. A
// line whose directive ends that state is not read: the statement is set up
// for dispatchStatement and endStatement instead, and the result is true.
bool readTextLine(AsmState& state);
// The directives of the source stack (rows of the directive table).
void assembleSourceDirective(AsmState& state, TableDirective row);
// A line whose opcode field names a macro.
void expandMacro(AsmState& state);

}  // namespace xasm
