// SPDX-License-Identifier: MIT
#include "support/memory_run.h"

#include "driver/run.h"
#include "targets/m6800/m6800.h"
#include "targets/m6805/m6805.h"

namespace xasm::testing {

void assembleInMemory(MemoryRun& run, const TargetSpec& target, const std::string& source,
                      std::vector<std::string> args)
{
    run.platform.setFile("T.ASM", source);
    run.platform.setArguments(std::move(args));
    run.status = runDriver(run.platform, target);
}

const TargetSpec& asm685() { return m6805Target(); }
const TargetSpec& asm68() { return m6800Target(); }

std::string maskStamps(std::string text)
{
    for (const std::string marker : {" Created: ", " Assembled: "}) {
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
            for (size_t i = at + marker.size(); i < at + marker.size() + 19 && i < text.size(); ++i) text[i] = '#';
    }
    return text;
}

}  // namespace xasm::testing
