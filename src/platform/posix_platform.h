// SPDX-License-Identifier: MIT
// The platform of the real programs: POSIX files, standard input and output,
// the local clock.
#pragma once

#include <map>

#include "platform/platform.h"

namespace xasm {

class PosixPlatform : public Platform {
public:
    // Also makes the process safe to run: standard descriptors that were
    // closed are opened on /dev/null (so that no file of the run takes their
    // place), and a signal that ends the run removes its pending outputs.
    PosixPlatform(int argc, char** argv);
    PosixPlatform(const PosixPlatform&) = delete;
    PosixPlatform& operator=(const PosixPlatform&) = delete;

    std::vector<std::string> arguments() override;
    void consoleWrite(std::string_view text) override;
    bool consoleReadLine(std::string& line) override;
    void consoleFlush() override;
    void errorWrite(std::string_view text) override;

    OpenResult openRead(const std::string& path) override;
    OpenResult create(const std::string& path) override;
    OpenResult openAppend(const std::string& path) override;
    OpenResult createTemporary(const std::string& tag) override;
    bool remove(const std::string& path) override;

    FileKind fileKind(const std::string& path, bool followLinks) override;
    PendingResult createPending(const std::string& finalPath) override;
    void commitPending(const std::vector<PendingName>& outputs) override;
    void discardPending(const std::string& temporaryPath) override;

    std::optional<DateTime> lastWriteTime(const std::string& path) override;
    DateTime now() override;

    std::optional<std::string> findFileIgnoringCase(const std::string& path) override;
    bool sameFile(const std::string& a, const std::string& b) override;

    // Writes to standard output are buffered; this pushes them out, and
    // says nothing when it fails (consoleFlush reports that).
    void flushConsole();
    ~PosixPlatform() override;

private:
    bool pushConsole();
    // A descriptor of the folder, opened once for all its pending files;
    // -1 with errno set when it cannot be opened.
    int folderDescriptor(const std::string& folder);

    std::vector<std::string> arguments_;
    std::string consoleBuffer_;
    int consoleError_ = 0;  // errno of the first failing console write
    bool consoleErrorReported_ = false;
    std::map<std::string, int> folders_;
    std::map<std::string, size_t> pendingSlotOf_;  // temporary path -> slot of the signal table
    unsigned pendingSerial_ = 0;
};

}  // namespace xasm
