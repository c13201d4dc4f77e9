// SPDX-License-Identifier: MIT
// The program start, the set-up of one run, and the assembly with its two
// passes and summary.
#pragma once

#include "core/options.h"
#include "platform/platform.h"
#include "statements/target.h"

namespace xasm {

struct AsmState;

// Exit status of a run refused before anything was written: no source name
// could be had, or an output would replace the source or another output.
constexpr int EXIT_SETUP_REFUSED = 2;
// Exit status under +E when the run reported an error.
constexpr int EXIT_ERRORS_FOUND = 1;

// The whole program: banner, set-up, assembly. Returns the exit status.
int runDriver(Platform& platform, const TargetSpec& target);

// The set-up loop; false when the console input ended before a source
// file could be opened.
bool setUpRun(Platform& platform, AsmOptions& options, FileNames& names, SetupState& setup);

void assembleRun(AsmState& state);

}  // namespace xasm
