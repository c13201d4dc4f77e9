// SPDX-License-Identifier: MIT
// Where the diagnostics of a line go: the record stream and the console echo
// in pass 1, the console, the count and the exit status in pass 2, and the
// FILE:LINE:COLUMN form on standard error in both.
#pragma once

#include <string>
#include <string_view>

#include "core/diagnostics.h"

namespace xasm {

struct RunState;

// Pass 1: writes the line's RT_DIAGNOSTIC records and echoes each entry.
void echoLineDiagnostics(RunState& run);
// Pass 1, after the last line: the diagnostics of blocks that the source
// left open (the line's entries from `first` on), written for the listing
// (after its last line) and echoed; they leave the list.
void echoEndOfSourceDiagnostics(RunState& run, int first);
// Where a line of a macro or repetition expansion comes from: the macro and
// its line in a file, and the line of the call in the listing; empty for a
// line of a file. The console and the listing give it under a diagnostic.
std::string expansionNote(const RunState& run);
// Pass 2: the handler of RT_DIAGNOSTIC and RT_DIAGNOSTIC_DETAIL.
void handleDiagnosticRecord(RunState& run, bool withDetail);
// Pass 2: counts one entry of the listed line and reports it on the console
// unless pass 1 did; returns its code without the echo mark.
ErrorCode reportListedDiagnostic(RunState& run, DiagnosticEntry entry, std::string_view lineNumberText);
// A diagnostic raised after the last line's end (a full disk at the final
// flush of the streams) has no line left to be listed with: it is shown on
// the console and counted.
void reportLateDiagnostics(RunState& run);

}  // namespace xasm
