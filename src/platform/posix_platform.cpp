// SPDX-License-Identifier: MIT
#include "platform/posix_platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

    size_t write(const void* buffer, size_t size) override
    {
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, size - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) break;
                fail("write", RTE_DISK_WRITE);
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        return done;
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
                if (errno == EINTR) continue;
                if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) break;
                fail("write", RTE_DISK_WRITE);
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        return done;
    }

    void rewind() override
    {
        if (::lseek(fd_, 0, SEEK_SET) < 0) fail("seek", RTE_DISK_READ);
    }

    void close() override
    {
        if (fd_ < 0) return;
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) fail("close", RTE_DISK_WRITE);
    }

private:
    [[noreturn]] void fail(const char* operation, int fallback)
    {
        int err = errno;
        throw IoError(runtimeCodeFor(err, fallback), operation, path(), systemReason(err));
    }

    int fd_;
};

OpenResult openWith(const std::string& path, int flags)
{
    OpenResult result;
    int fd = ::open(hostPath(path).c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        result.error = runtimeCodeFor(errno, RTE_ACCESS_DENIED);
        result.reason = systemReason(errno);
        return result;
    }
    // A directory opens for reading on POSIX; it is no file for us.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        result.error = RTE_ACCESS_DENIED;
        result.reason = systemReason(EISDIR);
        return result;
    }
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

}  // namespace

PosixPlatform::PosixPlatform(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
}

PosixPlatform::~PosixPlatform() { flushConsole(); }

std::vector<std::string> PosixPlatform::arguments() { return arguments_; }

void PosixPlatform::consoleWrite(std::string_view text)
{
    consoleBuffer_.append(text);
    if (consoleBuffer_.size() >= 8192) flushConsole();
}

void PosixPlatform::flushConsole()
{
    if (consoleBuffer_.empty()) return;
    std::fwrite(consoleBuffer_.data(), 1, consoleBuffer_.size(), stdout);
    std::fflush(stdout);
    consoleBuffer_.clear();
}

bool PosixPlatform::consoleReadLine(std::string& line)
{
    flushConsole();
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
    flushConsole();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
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
