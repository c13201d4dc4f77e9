// SPDX-License-Identifier: MIT
#include "platform/posix_platform.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace xasm {

namespace {

int runtimeCodeFor(int err, int fallback)
{
    switch (err) {
    case ENOENT: return RTE_FILE_NOT_FOUND;
    case ENOTDIR: return RTE_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return RTE_ACCESS_DENIED;
    default: return fallback;
    }
}

std::string systemReason(int err) { return std::strerror(err); }

OpenResult failedOpen(int error, std::string reason)
{
    OpenResult result;
    result.error = error;
    result.reason = std::move(reason);
    return result;
}

OpenResult failedOpen(int err) { return failedOpen(runtimeCodeFor(err, RTE_ACCESS_DENIED), systemReason(err)); }

// Every byte, or false with errno set; a signal in between is no failure.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The buffers of one gathered write system call.
constexpr int GATHERED_PARTS = 16;

// ---------------------------------------------------------------------------
// Pending outputs as the signal handler sees them. A signal may come at any
// point, so the handler only reads this table and calls unlinkat: a slot is
// filled before it is marked used, and marked free only after its file was
// renamed or removed (removing it twice does no harm). The table belongs to
// the process, as signal dispositions do.

constexpr size_t PENDING_SLOTS = 1024;  // 256 segment files and every other output, with room to spare
constexpr size_t PENDING_NAME_CAPACITY = 64;

struct PendingSlot {
    volatile std::sig_atomic_t used;
    int folder;
    char name[PENDING_NAME_CAPACITY];
};

PendingSlot pendingSlots[PENDING_SLOTS];

constexpr int CLEANUP_SIGNALS[] = {SIGHUP, SIGINT, SIGPIPE, SIGTERM};

void removePendingAndResignal(int signal)
{
    for (PendingSlot& slot : pendingSlots)
        if (slot.used) ::unlinkat(slot.folder, slot.name, 0);
    // The default action, so that the process ends as the signal asks and
    // its parent sees which signal it was.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

void installSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = removePendingAndResignal;
    sigemptyset(&action.sa_mask);
    for (int signal : CLEANUP_SIGNALS) sigaddset(&action.sa_mask, signal);
    for (int signal : CLEANUP_SIGNALS) {
        struct sigaction previous {};
        ::sigaction(signal, nullptr, &previous);
        // A signal the caller chose to ignore (nohup, a background job) stays ignored.
        if (previous.sa_handler != SIG_IGN) ::sigaction(signal, &action, nullptr);
    }
    // A file-size limit then shows as a short write (a full disk), reported
    // and cleaned up like one, instead of killing the process.
    ::signal(SIGXFSZ, SIG_IGN);
}

// Holds back the cleanup signals for as long as it lives.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : CLEANUP_SIGNALS) sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null: a file
// opened later would otherwise get such a number and receive console text.
void openMissingStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

std::pair<std::string, std::string> splitFolder(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

class PosixFile : public File {
public:
    PosixFile(std::string path, int fd, std::string tag)
        : File(tag.empty() ? std::move(path) : std::move(tag)), fd_(fd) {}
    ~PosixFile() override
    {
        if (fd_ >= 0) ::close(fd_);
    }

    size_t read(void* buffer, size_t size) override
    {
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, size - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail("read", RTE_DISK_READ);
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        return done;
    }

    uint64_t sizeHint() const override
    {
        struct stat status {};
        if (::fstat(fd_, &status) != 0 || status.st_size < 0) return 0;
        return static_cast<uint64_t>(status.st_size);
    }

    size_t write(const void* buffer, size_t size) override
    {
        size_t written = 0;
        WritePart part {buffer, size};
        writeParts(std::span(&part, 1), written);
        return written;
    }

    // Writes stop at a full disk or file, short, and throw at any other
    // failure; a plain write is a gathered write of one part.
    void writeParts(std::span<const WritePart> parts, size_t& written) override
    {
        written = 0;
        size_t first = 0;
        size_t doneOfFirst = 0;
        while (first < parts.size()) {
            std::array<iovec, GATHERED_PARTS> vectors;
            int count = 0;
            for (size_t part = first; part < parts.size() && count < GATHERED_PARTS; ++part, ++count) {
                size_t skip = part == first ? doneOfFirst : 0;
                vectors[count].iov_base = const_cast<char*>(static_cast<const char*>(parts[part].data) + skip);
                vectors[count].iov_len = parts[part].size - skip;
            }
            ssize_t n = ::writev(fd_, vectors.data(), count);
            if (n < 0) {
                if (writeAgainAfterFailure()) continue;
                return;
            }
            if (n == 0) return;
            written += static_cast<size_t>(n);
            position_ += static_cast<uint64_t>(n);
            for (auto left = static_cast<size_t>(n); first < parts.size();) {
                size_t rest = parts[first].size - doneOfFirst;
                if (left < rest) {
                    doneOfFirst += left;
                    break;
                }
                left -= rest;
                ++first;
                doneOfFirst = 0;
            }
        }
    }

    size_t readAt(uint64_t offset, void* buffer, size_t size) override
    {
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, size - done,
                                static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                fail("read", RTE_DISK_READ);
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        return done;
    }

    size_t writeAt(uint64_t offset, const void* buffer, size_t size) override
    {
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::pwrite(fd_, static_cast<const char*>(buffer) + done, size - done,
                                 static_cast<off_t>(offset + done));
            if (n < 0) {
                if (writeAgainAfterFailure()) continue;
                break;
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        return done;
    }

    std::string shortWriteReason() const override { return systemReason(shortErrno_); }

    void startWriteback() override
    {
#if defined(SYNC_FILE_RANGE_WRITE)
        // Whole steps only: the page the next write goes on stays out of it,
        // and a call costs the writer no more than once every few MiB.
        uint64_t through = position_ / WRITEBACK_STEP * WRITEBACK_STEP;
        if (through <= writebackStarted_) return;
        ::sync_file_range(fd_, static_cast<off_t>(writebackStarted_), static_cast<off_t>(through - writebackStarted_),
                          SYNC_FILE_RANGE_WRITE);
        writebackStarted_ = through;
#endif
    }

    void rewind() override
    {
        if (::lseek(fd_, 0, SEEK_SET) < 0) fail("seek", RTE_DISK_READ);
        position_ = 0;
        writebackStarted_ = 0;
    }

    void close() override
    {
        if (fd_ < 0) return;
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) fail("close", RTE_DISK_WRITE);
    }

private:
    // After a write call that failed: whether to call again (it was
    // interrupted). A full disk or file ends the write short, its reason
    // kept for the report; any other failure throws.
    bool writeAgainAfterFailure()
    {
        if (errno == EINTR) return true;
        if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) {
            shortErrno_ = errno;
            return false;
        }
        fail("write", RTE_DISK_WRITE);
    }

    [[noreturn]] void fail(const char* operation, int fallback)
    {
        int err = errno;
        throw IoError(runtimeCodeFor(err, fallback), operation, path(), systemReason(err));
    }

    static constexpr uint64_t WRITEBACK_STEP = 4 << 20;

    int fd_;
    int shortErrno_ = ENOSPC;
    uint64_t position_ = 0;  // where the next write goes
    uint64_t writebackStarted_ = 0;  // the bytes before it are on their way to the disk
};

// Opens without waiting: a FIFO would block until someone opened its
// other end. Only a regular file or a device (such as /dev/null) is taken.
OpenResult openWith(const std::string& path, int flags)
{
    std::string host = hostPath(path);
    struct stat info {};
    // A FIFO opened for writing without a reader fails with a reason that
    // says nothing to the user: it is refused before.
    if ((flags & O_ACCMODE) != O_RDONLY && ::stat(host.c_str(), &info) == 0 &&
        (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
        return failedOpen(RTE_ACCESS_DENIED, std::string(NOT_A_REGULAR_FILE));
    int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return failedOpen(errno);
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode))) {
        bool directory = S_ISDIR(info.st_mode);
        ::close(fd);
        return failedOpen(RTE_ACCESS_DENIED, directory ? systemReason(EISDIR) : std::string(NOT_A_REGULAR_FILE));
    }
    int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    OpenResult result;
    result.file = std::make_unique<PosixFile>(path, fd, "");
    return result;
}

bool pathExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The entry of `directory` whose name equals `name` ignoring case.
std::optional<std::string> matchInDirectory(const std::string& directory, const std::string& name)
{
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    std::string wanted = lowerCase(name);
    while (dirent* entry = ::readdir(dir)) {
        if (lowerCase(entry->d_name) == wanted) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The run frees its tables only as it ends, and grows its heap from its
// first lines to its last: the allocator gives nothing back to the system
// on the way (each shrink is a system call, and the next growth faults the
// pages in again) and asks for its heap in large steps. Only the time
// changes; memory not touched is not taken.
void keepFreedMemory()
{
#if defined(__GLIBC__)
    constexpr int HEAP_STEP = 8 << 20;
    ::mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    ::mallopt(M_TOP_PAD, HEAP_STEP);
#endif
}

}  // namespace

PosixPlatform::PosixPlatform(int argc, char** argv)
{
    keepFreedMemory();
    openMissingStandardDescriptors();
    installSignalHandlers();
    for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
}

PosixPlatform::~PosixPlatform()
{
    flushConsole();
    for (const auto& pending : pendingSlotOf_) {
        PendingSlot& slot = pendingSlots[pending.second];
        ::unlinkat(slot.folder, slot.name, 0);
        slot.used = 0;
    }
    for (const auto& folder : folders_) ::close(folder.second);
}

std::vector<std::string> PosixPlatform::arguments() { return arguments_; }

void PosixPlatform::consoleWrite(std::string_view text)
{
    consoleBuffer_.append(text);
    if (consoleBuffer_.size() >= 8192) consoleFlush();
}

bool PosixPlatform::pushConsole()
{
    if (consoleError_ == 0 && !writeAll(STDOUT_FILENO, consoleBuffer_.data(), consoleBuffer_.size()))
        consoleError_ = errno;
    consoleBuffer_.clear();
    return consoleError_ == 0;
}

void PosixPlatform::flushConsole() { pushConsole(); }

void PosixPlatform::consoleFlush()
{
    if (pushConsole() || consoleErrorReported_) return;
    consoleErrorReported_ = true;
    throw IoError(RTE_DISK_WRITE, "write", "standard output", systemReason(consoleError_));
}

bool PosixPlatform::consoleReadLine(std::string& line)
{
    consoleFlush();
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    // A line typed on a DOS-style terminal, or piped from such a file, ends in CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

void PosixPlatform::errorWrite(std::string_view text)
{
    pushConsole();
    // Nowhere is left to report a standard error that cannot be written.
    writeAll(STDERR_FILENO, text.data(), text.size());
}

OpenResult PosixPlatform::openRead(const std::string& path) { return openWith(path, O_RDONLY); }

OpenResult PosixPlatform::create(const std::string& path)
{
    return openWith(path, O_WRONLY | O_CREAT | O_TRUNC);
}

OpenResult PosixPlatform::openAppend(const std::string& path)
{
    return openWith(path, O_WRONLY | O_CREAT | O_APPEND);
}

FileKind PosixPlatform::fileKind(const std::string& path, bool followLinks)
{
    struct stat info {};
    std::string host = hostPath(path);
    int status = followLinks ? ::stat(host.c_str(), &info) : ::lstat(host.c_str(), &info);
    if (status != 0) return FileKind::Absent;
    if (S_ISREG(info.st_mode)) return FileKind::Regular;
    if (S_ISDIR(info.st_mode)) return FileKind::Directory;
    if (S_ISCHR(info.st_mode)) return FileKind::CharacterDevice;
    if (S_ISLNK(info.st_mode)) return FileKind::SymbolicLink;
    return FileKind::Other;
}

int PosixPlatform::folderDescriptor(const std::string& folder)
{
    auto known = folders_.find(folder);
    if (known != folders_.end()) return known->second;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) folders_.emplace(folder, fd);
    return fd;
}

PendingResult PosixPlatform::createPending(const std::string& finalPath)
{
    // A signal between creating the file and entering it in the table
    // would leave it behind.
    SignalsHeld held;
    PendingResult result;
    auto fail = [&result](int err) {
        result.error = runtimeCodeFor(err, RTE_ACCESS_DENIED);
        result.reason = systemReason(err);
        return std::move(result);
    };
    std::string host = hostPath(finalPath);
    struct stat info {};
    if (::lstat(host.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return fail(EISDIR);
        // Replacing a file that may not be written would get round its mode.
        if (S_ISREG(info.st_mode) && ::faccessat(AT_FDCWD, host.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);
    } else if (errno != ENOENT) {
        return fail(errno);
    }
    auto [folder, base] = splitFolder(host);
    if (base.empty()) return fail(EISDIR);
    int folderFd = folderDescriptor(folder);
    if (folderFd < 0) return fail(errno);
    size_t slot = 0;
    while (slot < PENDING_SLOTS && pendingSlots[slot].used) ++slot;
    if (slot == PENDING_SLOTS) return fail(EMFILE);
    char name[PENDING_NAME_CAPACITY];
    int fd = -1;
    for (int attempt = 0; attempt < 1000 && fd < 0; ++attempt) {
        std::snprintf(name, sizeof name, ".asm68-%ld-%u.tmp", static_cast<long>(::getpid()), ++pendingSerial_);
        // Mode 0666 as for any new file: the umask and a default ACL apply.
        fd = ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail(errno);
    }
    if (fd < 0) return fail(EEXIST);
    PendingSlot& entry = pendingSlots[slot];
    entry.folder = folderFd;
    std::memcpy(entry.name, name, sizeof name);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    entry.used = 1;
    result.temporaryPath = (folder == "." ? std::string() : folder + "/") + name;
    pendingSlotOf_[result.temporaryPath] = slot;
    result.file = std::make_unique<PosixFile>(finalPath, fd, "");
    return result;
}

void PosixPlatform::commitPending(const std::vector<PendingName>& outputs)
{
    SignalsHeld held;
    // Two runs that finish at once in one folder each put their whole set in
    // place, one after the other, so that the files left are of one run.
    std::set<int> locked;
    for (const PendingName& output : outputs) {
        auto found = pendingSlotOf_.find(output.temporaryPath);
        if (found == pendingSlotOf_.end()) continue;
        int folder = pendingSlots[found->second].folder;
        if (locked.insert(folder).second) ::flock(folder, LOCK_EX);
    }
    auto unlock = [&locked] {
        for (int folder : locked) ::flock(folder, LOCK_UN);
    };
    for (const PendingName& output : outputs) {
        auto found = pendingSlotOf_.find(output.temporaryPath);
        if (found == pendingSlotOf_.end()) continue;
        PendingSlot& slot = pendingSlots[found->second];
        std::string base = splitFolder(hostPath(output.finalPath)).second;
        if (::renameat(slot.folder, slot.name, slot.folder, base.c_str()) != 0) {
            int err = errno;
            unlock();
            throw IoError(runtimeCodeFor(err, RTE_DISK_WRITE), "rename", output.finalPath, systemReason(err));
        }
        slot.used = 0;
        pendingSlotOf_.erase(found);
    }
    unlock();
}

void PosixPlatform::discardPending(const std::string& temporaryPath)
{
    auto found = pendingSlotOf_.find(temporaryPath);
    if (found == pendingSlotOf_.end()) return;
    PendingSlot& slot = pendingSlots[found->second];
    ::unlinkat(slot.folder, slot.name, 0);
    slot.used = 0;
    pendingSlotOf_.erase(found);
}

OpenResult PosixPlatform::createTemporary(const std::string& tag)
{
    OpenResult result;
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = (dir && *dir) ? dir : "/tmp";
    pattern += "/asm68-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        result.error = runtimeCodeFor(errno, RTE_ACCESS_DENIED);
        result.reason = systemReason(errno);
        return result;
    }
    // Unlinked at once: the scratch file cannot outlive the run, however it ends.
    ::unlink(name.data());
    result.file = std::make_unique<PosixFile>(std::string(name.data()), fd, tag);
    return result;
}

bool PosixPlatform::remove(const std::string& path) { return ::unlink(hostPath(path).c_str()) == 0; }

std::optional<DateTime> PosixPlatform::lastWriteTime(const std::string& path)
{
    struct stat info {};
    if (::stat(hostPath(path).c_str(), &info) != 0) return std::nullopt;
    std::tm parts {};
    time_t when = info.st_mtime;
    if (!::localtime_r(&when, &parts)) return std::nullopt;
    return DateTime {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

DateTime PosixPlatform::now()
{
    std::tm parts {};
    time_t when = std::time(nullptr);
    ::localtime_r(&when, &parts);
    return DateTime {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

std::optional<std::string> PosixPlatform::findFileIgnoringCase(const std::string& path)
{
    std::string host = hostPath(path);
    if (host.empty()) return std::nullopt;
    if (pathExists(host)) return host;
    // Walk the path one component at a time, matching each ignoring case.
    std::string resolved;
    size_t start = 0;
    if (host[0] == '/') {
        resolved = "/";
        start = 1;
    }
    while (start <= host.size()) {
        size_t slash = host.find('/', start);
        std::string part = host.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            std::string candidate = resolved + part;
            if (!pathExists(candidate)) {
                auto match = matchInDirectory(resolved, part);
                if (!match) return std::nullopt;
                candidate = resolved + *match;
            }
            resolved = candidate;
        }
        if (slash == std::string::npos) break;
        resolved += "/";
        start = slash + 1;
    }
    if (!pathExists(resolved)) return std::nullopt;
    return resolved;
}

bool PosixPlatform::sameFile(const std::string& a, const std::string& b)
{
    struct stat first {}, second {};
    if (::stat(hostPath(a).c_str(), &first) != 0) return false;
    if (::stat(hostPath(b).c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace xasm
