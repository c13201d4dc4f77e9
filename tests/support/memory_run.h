// SPDX-License-Identifier: MIT
// Whole assemblies in memory, for unit tests: the source and the files of
// the run live in a MemoryPlatform.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "statements/target.h"
#include "platform/memory_platform.h"

namespace xasm::testing {

// How a run's outputs are written: at once, behind on a writer thread, or
// through the write-behind queue that could start no thread.
enum class Writes { AtOnce, Behind, BehindWithoutThread };

struct MemoryRun {
    MemoryPlatform platform;
    int status = -1;
    Writes writes = Writes::AtOnce;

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

// A diagnostic as the console reports it in either pass: the line number,
// the column and the message text.
struct ConsoleDiagnostic {
    int line;
    int column;
    std::string text;
    bool operator==(const ConsoleDiagnostic&) const = default;
};
inline void PrintTo(const ConsoleDiagnostic& diagnostic, std::ostream* out)
{
    *out << "line " << diagnostic.line << " column " << diagnostic.column << ": " << diagnostic.text;
}
std::vector<ConsoleDiagnostic> consoleDiagnostics(const std::string& console);

// A listed source line: number, address, code bytes (16 columns), text.
std::string listedLine(const std::string& number, const std::string& address, const std::string& bytes,
                       const std::string& text);

// The data bytes of every S1 record of an object file, in file order.
std::vector<uint8_t> objectBytes(const std::string& object);

}  // namespace xasm::testing
