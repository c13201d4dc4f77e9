// SPDX-License-Identifier: MIT
// The platform of the real programs: POSIX files, standard input and output,
// the local clock.
#pragma once

#include "platform/platform.h"

namespace xasm {

class PosixPlatform : public Platform {
public:
    PosixPlatform(int argc, char** argv);

    std::vector<std::string> arguments() override;
    void consoleWrite(std::string_view text) override;
    bool consoleReadLine(std::string& line) override;
    void errorWrite(std::string_view text) override;

    OpenResult openRead(const std::string& path) override;
    OpenResult create(const std::string& path) override;
    OpenResult openAppend(const std::string& path) override;
    OpenResult createTemporary(const std::string& tag) override;
    bool remove(const std::string& path) override;

    std::optional<DateTime> lastWriteTime(const std::string& path) override;
    DateTime now() override;

    std::optional<std::string> findFileIgnoringCase(const std::string& path) override;
    bool sameFile(const std::string& a, const std::string& b) override;

    // Writes to standard output are buffered; this pushes them out.
    void flushConsole();
    ~PosixPlatform() override;

private:
    std::vector<std::string> arguments_;
    std::string consoleBuffer_;
};

}  // namespace xasm
