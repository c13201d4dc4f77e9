// SPDX-License-Identifier: MIT
// The platform layer: the only code that talks to the operating system.
//
// Everything the assemblers need from their host (program parameters, the
// console, files, a file's last-write stamp and the clock) goes through the
// abstract `Platform`, so that tests and fuzzers can run whole assemblies
// against an in-memory file system, a scripted console, a fixed clock and
// writes that come up short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace xasm {

struct DateTime {
    int year = 1980;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A failing file operation. It ends the run with the run-time error report;
// `code` becomes the exit status.
class IoError : public std::runtime_error {
public:
    IoError(int code, std::string operation, std::string path, std::string reason);
    int code() const { return code_; }
    const std::string& operation() const { return operation_; }
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    int code_;
    std::string operation_;
    std::string path_;
    std::string reason_;
};

// Run-time error numbers reported for failing file operations.
enum RuntimeErrorCode : int {
    RTE_FILE_NOT_FOUND = 2,
    RTE_PATH_NOT_FOUND = 3,
    RTE_ACCESS_DENIED = 5,
    RTE_DISK_READ = 100,
    RTE_DISK_WRITE = 101,
    RTE_FILE_NOT_OPEN = 103,
    RTE_OUT_OF_MEMORY = 203,
};

// An open file. Reads and writes report failures by throwing IoError, except
// that a write which runs out of space returns the number of bytes it did
// write: callers decide whether a short write is fatal.
class File {
public:
    virtual ~File() = default;
    virtual size_t read(void* buffer, size_t size) = 0;
    virtual size_t write(const void* buffer, size_t size) = 0;
    virtual size_t readAt(uint64_t offset, void* buffer, size_t size) = 0;
    virtual size_t writeAt(uint64_t offset, const void* buffer, size_t size) = 0;
    virtual void rewind() = 0;
    virtual void close() = 0;
    const std::string& path() const { return path_; }

protected:
    explicit File(std::string path) : path_(std::move(path)) {}

private:
    std::string path_;
};

struct OpenResult {
    std::unique_ptr<File> file;  // null when the open failed
    int error = 0;               // run-time error number, 0 when opened
    std::string reason;          // the system's reason, for reports
};

class Platform {
public:
    virtual ~Platform() = default;

    // Program parameters, without the program name.
    virtual std::vector<std::string> arguments() = 0;

    // Console: `write` puts text on standard output as it stands; `readLine`
    // reads one line without its line end and returns false at end of input.
    virtual void consoleWrite(std::string_view text) = 0;
    virtual bool consoleReadLine(std::string& line) = 0;
    // Standard error, for run-time error reports and editor-style diagnostics.
    virtual void errorWrite(std::string_view text) = 0;

    virtual OpenResult openRead(const std::string& path) = 0;
    virtual OpenResult create(const std::string& path) = 0;      // replaces an existing file
    virtual OpenResult openAppend(const std::string& path) = 0;  // creates when absent
    // An anonymous scratch file that disappears when closed or when the
    // process ends, whatever way it ends. `tag` names it in reports and lets
    // fault injection pick it out.
    virtual OpenResult createTemporary(const std::string& tag) = 0;
    virtual bool remove(const std::string& path) = 0;

    virtual std::optional<DateTime> lastWriteTime(const std::string& path) = 0;
    virtual DateTime now() = 0;

    // The name of an existing file that matches `path` when letter case is
    // ignored (the path as given when it exists), or nothing.
    virtual std::optional<std::string> findFileIgnoringCase(const std::string& path) = 0;
    // True when both names refer to one existing file.
    virtual bool sameFile(const std::string& a, const std::string& b) = 0;
};

// Converts the DOS-style separators of a typed name to the host's.
std::string hostPath(std::string_view name);
// The text with its ASCII letters in lower case, for names compared ignoring case.
std::string lowerCase(std::string_view text);

}  // namespace xasm
