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
#include <functional>
#include <memory>
#include <optional>
#include <span>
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

class File;

// What the caller of a block write does with its result: `written` is how
// much the file took, `file` the file that took it (its path and its
// shortWriteReason are what reports give).
using WriteCompletion = std::function<void(size_t written, const File& file)>;

// One buffer of a gathered write (File::writeParts).
struct WritePart {
    const void* data = nullptr;
    size_t size = 0;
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
    // A block written to the end of the file, now or later: a platform may
    // write it behind, on a thread of its own. `done` then runs with the
    // result on the calling thread, in the order of the writes and before
    // any later operation of the platform or its files; a write that throws
    // throws there. Nothing else that is observable can tell the two apart.
    virtual void writeThen(const void* buffer, size_t size, WriteCompletion done)
    {
        size_t written = write(buffer, size);
        done(written, *this);
    }
    // Writes `parts` to the end of the file one after another, as write()
    // would each in turn, and stops after the first that does not go in
    // whole; `written` counts the bytes that went in, also when it throws.
    // A file of the system hands them over in as few calls as it can: the
    // kernel takes one large write for much less than the same bytes in
    // small ones.
    virtual void writeParts(std::span<const WritePart> parts, size_t& written)
    {
        written = 0;
        for (const WritePart& part : parts) {
            size_t took = write(part.data, part.size);
            written += took;
            if (took != part.size) return;
        }
    }
    virtual void rewind() = 0;
    virtual void close() = 0;
    // Has the system start putting on the disk what was written so far,
    // without waiting for it. Only a hint, which changes no byte: the disk's
    // work then starts on the thread that writes, a few MiB at a time,
    // instead of all at once when the finished file is renamed.
    virtual void startWriteback() {}
    // The file's size as the system reports it now, or 0 where it cannot
    // say. Only a hint for sizing tables ahead, which changes no byte.
    virtual uint64_t sizeHint() const { return 0; }
    // Why the last short write came up short.
    virtual std::string shortWriteReason() const { return "No space left on device"; }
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

// What a name stands for in the file system.
enum class FileKind { Absent, Regular, Directory, CharacterDevice, SymbolicLink, Other };

// The reason given for a name that is neither a regular file nor a device
// (a FIFO, a socket): opening it could block, or read or write nothing useful.
inline constexpr std::string_view NOT_A_REGULAR_FILE = "not a regular file";

// An output being written under a temporary name beside its final one.
struct PendingResult {
    std::unique_ptr<File> file;  // null when it could not be created; reports name the final path
    std::string temporaryPath;
    int error = 0;
    std::string reason;
};

// A pending output and the name it is to take.
struct PendingName {
    std::string temporaryPath;
    std::string finalPath;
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
    // Pushes out what consoleWrite holds back; a console that cannot be
    // written (standard output on a full disk) throws IoError, once.
    virtual void consoleFlush() = 0;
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

    // The kind of the name itself (a symbolic link is not followed unless
    // `followLinks`).
    virtual FileKind fileKind(const std::string& path, bool followLinks) = 0;
    // Creates an empty file under a new name in the folder of `finalPath`,
    // to take that name later (commitPending). Fails as creating
    // `finalPath` itself would, also when it exists and may not be written.
    // Until it is committed or discarded, the file is removed if the
    // process is ended by a signal.
    virtual PendingResult createPending(const std::string& finalPath) = 0;
    // Renames every pending file over its final name, in order, replacing a
    // symbolic link itself rather than the file it points to. No signal cuts
    // this short. Throws IoError at the first rename that fails; the
    // pending files after it are left for discardPending.
    virtual void commitPending(const std::vector<PendingName>& outputs) = 0;
    // Removes a pending file that is not to be committed.
    virtual void discardPending(const std::string& temporaryPath) = 0;

    virtual std::optional<DateTime> lastWriteTime(const std::string& path) = 0;
    virtual DateTime now() = 0;

    // The name of an existing file that matches `path` when letter case is
    // ignored (the path as given when it exists), or nothing.
    virtual std::optional<std::string> findFileIgnoringCase(const std::string& path) = 0;
    // True when both names refer to one existing file.
    virtual bool sameFile(const std::string& a, const std::string& b) = 0;

    // Finishes every block write held behind (File::writeThen) and runs its
    // completion; the first failure among them throws here.
    virtual void settleWrites() {}
};

// Converts the DOS-style separators of a typed name to the host's.
std::string hostPath(std::string_view name);
// The text with its ASCII letters in lower case, for names compared ignoring case.
std::string lowerCase(std::string_view text);

}  // namespace xasm
