// SPDX-License-Identifier: MIT
// Whole assemblies in memory, for unit tests: the source and the files of
// the run live in a MemoryPlatform.
#pragma once

#include <string>
#include <vector>

#include "driver/target.h"
#include "platform/memory_platform.h"

namespace xasm::testing {

struct MemoryRun {
    MemoryPlatform platform;
    int status = -1;

    std::string console() const { return platform.consoleOutput(); }
    std::string errors() const { return platform.errorOutput(); }
    std::string file(const std::string& name) const { return platform.fileText(name); }
    // An output that the run wrote but did not put in place.
    std::string discarded(const std::string& name) const { return platform.discardedText(name); }
};

// Assembles `source` as T.ASM with the parameters `args` (the source name
// included: {"T"} by default).
void assembleInMemory(MemoryRun& run, const TargetSpec& target, const std::string& source,
                      std::vector<std::string> args = {"T"});

const TargetSpec& asm685();
const TargetSpec& asm68();

// The listing without its header stamps, for comparisons.
std::string maskStamps(std::string text);

}  // namespace xasm::testing
