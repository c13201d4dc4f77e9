// SPDX-License-Identifier: MIT
#include "support/memory_run.h"

#include <regex>
#include <sstream>

#include "driver/run.h"
#include "platform/write_behind.h"
#include "targets/m6800/m6800.h"
#include "targets/m6805/m6805.h"

namespace xasm::testing {

void assembleInMemory(MemoryRun& run, const TargetSpec& target, const std::string& source,
                      std::vector<std::string> args)
{
    run.platform.setFile("T.ASM", source);
    run.platform.setArguments(std::move(args));
    if (run.writes == Writes::AtOnce) {
        run.status = runDriver(run.platform, target);
        return;
    }
    WriteBehindPlatform behind(run.platform, run.writes == Writes::Behind);
    run.status = runDriver(behind, target);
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

std::vector<ConsoleDiagnostic> consoleDiagnostics(const std::string& console)
{
    static const std::regex passOne(R"(^ \*\*\*\*\* (.*) in line +(\d+),column= *(\d+)$)");
    static const std::regex passTwo(R"(^(.*) on line:(\d+) column:(\d+)$)");
    std::vector<ConsoleDiagnostic> found;
    std::istringstream lines(console);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line))
        if (std::regex_match(line, match, passOne) || std::regex_match(line, match, passTwo))
            found.push_back({std::stoi(match[2]), std::stoi(match[3]), match[1]});
    return found;
}

std::string listedLine(const std::string& number, const std::string& address, const std::string& bytes,
                       const std::string& text)
{
    return number + " " + address + " " + bytes + std::string(16 - bytes.size(), ' ') + " " + text + "\r\n";
}

std::vector<uint8_t> objectBytes(const std::string& object)
{
    auto hexByte = [&](const std::string& line, size_t at) {
        return static_cast<uint8_t>(std::stoi(line.substr(at, 2), nullptr, 16));
    };
    std::vector<uint8_t> bytes;
    size_t at = 0;
    while (at < object.size()) {
        size_t end = object.find("\r\n", at);
        std::string line = object.substr(at, end - at);
        at = end == std::string::npos ? object.size() : end + 2;
        if (line.rfind("S1", 0) != 0) continue;
        int count = hexByte(line, 2) - 3;
        for (int i = 0; i < count; ++i) bytes.push_back(hexByte(line, 8 + 2 * static_cast<size_t>(i)));
    }
    return bytes;
}

}  // namespace xasm::testing
