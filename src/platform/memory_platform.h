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
    // Makes the n-th read, write or close of any file (counted from 1,
    // scratch streams included) fail with a device error: a fatal error at
    // a chosen point of the run.
    void failOperation(size_t n) { failingOperation_ = n; }
    // Makes the rename of a pending output over this final name fail.
    void failRename(const std::string& finalPath) { renameFailures_.push_back(finalPath); }
    // Makes standard output fail as a full disk would.
    void failConsole() { consoleFails_ = true; }
    // A name that is no regular file: a directory, a FIFO (FileKind::Other),
    // a device (its writes are thrown away) or a symbolic link (replaced by
    // a commit; nothing is behind it here).
    void setSpecial(const std::string& path, FileKind kind) { specials_[path] = kind; }

    // Inspection.
    const std::string& consoleOutput() const { return console_; }
    const std::string& errorOutput() const { return errors_; }
    bool hasFile(const std::string& path) const { return files_.count(path) != 0; }
    std::string fileText(const std::string& path) const;
    std::vector<std::string> fileNames() const;
    int temporariesOpen() const { return temporariesOpen_; }
    int temporariesCreated() const { return temporariesCreated_; }
    // Pending outputs neither committed nor discarded.
    size_t pendingOutputs() const { return pending_.size(); }
    // What a discarded pending output held when it was thrown away, so that
    // tests can see how far a run got ("" when none was discarded).
    std::string discardedText(const std::string& finalPath) const;

    // Platform.
    std::vector<std::string> arguments() override { return arguments_; }
    void consoleWrite(std::string_view text) override { console_.append(text); }
    bool consoleReadLine(std::string& line) override;
    void consoleFlush() override;
    void errorWrite(std::string_view text) override { errors_.append(text); }
    OpenResult openRead(const std::string& path) override;
    OpenResult create(const std::string& path) override;
    OpenResult openAppend(const std::string& path) override;
    OpenResult createTemporary(const std::string& tag) override;
    bool remove(const std::string& path) override { return files_.erase(hostPath(path)) != 0; }
    FileKind fileKind(const std::string& path, bool followLinks) override;
    PendingResult createPending(const std::string& finalPath) override;
    void commitPending(const std::vector<PendingName>& outputs) override;
    void discardPending(const std::string& temporaryPath) override;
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
    size_t failingOperation_ = 0;
    size_t operations_ = 0;
    std::vector<std::string> renameFailures_;
    bool consoleFails_ = false;
    bool consoleFailureReported_ = false;
    std::map<std::string, FileKind> specials_;
    std::map<std::string, std::string> pending_;  // temporary path -> final path
    std::map<std::string, std::string> discarded_;
    unsigned pendingSerial_ = 0;
    DateTime clock_ {1987, 12, 31, 23, 59, 58};
    int temporariesOpen_ = 0;
    int temporariesCreated_ = 0;

    OpenResult openFile(const std::string& path, std::shared_ptr<Bytes> data, bool append, bool temporary);
    bool isForbidden(const std::string& path) const;
    // A refusal for a name that is no regular file, or nothing.
    std::optional<OpenResult> refuseSpecial(const std::string& path, bool writing);
    // Counts one read, write or close; true when it is the one to fail.
    bool operationFails() { return failingOperation_ != 0 && ++operations_ == failingOperation_; }
};

}  // namespace xasm
