// SPDX-License-Identifier: MIT
// The program start, the set-up of one run, and the assembly with its two
// passes and summary.
#pragma once

#include <iterator>
#include <string>
#include <vector>

#include "core/options.h"
#include "platform/platform.h"
#include "statements/target.h"

namespace xasm {

struct AsmState;

// Exit status under +E when the run reported a diagnostic (or, with
// --fail-on=errors, an error).
constexpr int EXIT_ERRORS_FOUND = 1;
// Exit status of a run refused before anything was written: the options
// were wrong, no source could be had, or an output would replace the source
// or another output.
constexpr int EXIT_SETUP_REFUSED = 2;

// A run-time error ends the run with a status of its own, above those.
struct RuntimeExitStatus {
    int runtimeError;
    int exitStatus;
};

// The status is the run-time error's number, except for "file not found"
// (2), which would look like a refused set-up.
inline constexpr RuntimeExitStatus RUNTIME_EXIT_STATUSES[] = {
    {RTE_FILE_NOT_FOUND, 102}, {RTE_PATH_NOT_FOUND, 3}, {RTE_ACCESS_DENIED, 5},   {RTE_DISK_READ, 100},
    {RTE_DISK_WRITE, 101},     {RTE_FILE_NOT_OPEN, 103}, {RTE_OUT_OF_MEMORY, 203},
};
// A run-time error number outside the table and the range of statuses.
constexpr int EXIT_OTHER_RUNTIME_ERROR = 255;

constexpr bool runtimeStatusesAreDistinct()
{
    for (size_t i = 0; i < std::size(RUNTIME_EXIT_STATUSES); ++i) {
        int status = RUNTIME_EXIT_STATUSES[i].exitStatus;
        if (status <= EXIT_SETUP_REFUSED || status >= EXIT_OTHER_RUNTIME_ERROR) return false;
        for (size_t j = 0; j < i; ++j)
            if (RUNTIME_EXIT_STATUSES[j].exitStatus == status ||
                RUNTIME_EXIT_STATUSES[j].runtimeError == RUNTIME_EXIT_STATUSES[i].runtimeError)
                return false;
    }
    return true;
}
static_assert(runtimeStatusesAreDistinct(), "each run-time error needs an exit status of its own above 2");

int exitStatusFor(int runtimeError);

// The whole program: banner, set-up, assembly. Returns the exit status.
int runDriver(Platform& platform, const TargetSpec& target);

// The end of the set-up: a source to assemble, or why there is none.
struct SetupResult {
    bool ready = false;
    std::vector<std::string> reports;  // for standard error, without the program name
};

// The set-up loop. It asks again (at the prompt) until a source opens,
// except under +E or +G, and gives up when the console input ends.
SetupResult setUpRun(Platform& platform, AsmOptions& options, FileNames& names, SetupState& setup);

void assembleRun(AsmState& state);

}  // namespace xasm
