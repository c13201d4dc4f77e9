// SPDX-License-Identifier: MIT
// A platform held entirely in memory: files, console, clock. Unit tests and
// fuzzers run whole assemblies on it; its write limits simulate a full disk.
#pragma once

#include <functional>
#include <map>

#include "platform/platform.h"

namespace xasm {

class MemoryPlatform : public Platform {
public:
    using Bytes = std::vector<uint8_t>;

    // Test set-up.
    void setArguments(std::vector<std::string> args) { arguments_ = std::move(args); }
    void addConsoleInput(std::string line) { consoleInput_.push_back(std::move(line)); }
    void setFile(const std::string& path, std::string_view content);
    void setFileTime(const std::string& path, DateTime when) { fileTimes_[path] = when; }
    void setClock(DateTime when) { clock_ = when; }
    // A name that cannot be created (an unwritable place, or a directory).
    void forbidCreate(const std::string& path) { forbidden_.push_back(path); }
    // Limits what the writes to one file may store in all; writes beyond
    // the limit come up short. For temporary files the path is their tag.
    void limitWrites(const std::string& path, size_t totalBytes) { writeLimits_[path] = totalBytes; }
    // Makes the reads of a file fail (a device error) once they would
    // deliver more than `afterBytes` bytes in all, counted over every open
    // of the file; 0 makes every read that delivers data fail.
    void failReads(const std::string& path, size_t afterBytes = 0) { readFailures_[path] = afterBytes; }
    // Makes every write of a file fail with a device error (not a short
    // write: the run-time error report).
    void failWrites(const std::string& path) { writeFailures_.push_back(path); }
    // Makes the closing of a file fail (data that could not be stored).
    void failClose(const std::string& path) { closeFailures_.push_back(path); }

    // Inspection.
    const std::string& consoleOutput() const { return console_; }
    const std::string& errorOutput() const { return errors_; }
    bool hasFile(const std::string& path) const { return files_.count(path) != 0; }
    std::string fileText(const std::string& path) const;
    std::vector<std::string> fileNames() const;
    int temporariesOpen() const { return temporariesOpen_; }
    int temporariesCreated() const { return temporariesCreated_; }

    // Platform.
    std::vector<std::string> arguments() override { return arguments_; }
    void consoleWrite(std::string_view text) override { console_.append(text); }
    bool consoleReadLine(std::string& line) override;
    void errorWrite(std::string_view text) override { errors_.append(text); }
    OpenResult openRead(const std::string& path) override;
    OpenResult create(const std::string& path) override;
    OpenResult openAppend(const std::string& path) override;
    OpenResult createTemporary(const std::string& tag) override;
    bool remove(const std::string& path) override { return files_.erase(hostPath(path)) != 0; }
    std::optional<DateTime> lastWriteTime(const std::string& path) override;
    DateTime now() override { return clock_; }
    std::optional<std::string> findFileIgnoringCase(const std::string& path) override;
    bool sameFile(const std::string& a, const std::string& b) override;

private:
    friend class MemoryFile;
    std::vector<std::string> arguments_;
    std::vector<std::string> consoleInput_;
    size_t consoleInputNext_ = 0;
    std::string console_;
    std::string errors_;
    std::map<std::string, std::shared_ptr<Bytes>> files_;
    std::map<std::string, DateTime> fileTimes_;
    std::map<std::string, size_t> writeLimits_;
    std::vector<std::string> forbidden_;
    std::map<std::string, size_t> readFailures_;
    std::map<std::string, size_t> bytesRead_;
    std::vector<std::string> writeFailures_;
    std::vector<std::string> closeFailures_;
    DateTime clock_ {1987, 12, 31, 23, 59, 58};
    int temporariesOpen_ = 0;
    int temporariesCreated_ = 0;

    OpenResult openFile(const std::string& path, std::shared_ptr<Bytes> data, bool append, bool temporary);
    bool isForbidden(const std::string& path) const;
};

}  // namespace xasm
