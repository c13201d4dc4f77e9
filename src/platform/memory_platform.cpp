// SPDX-License-Identifier: MIT
#include "platform/memory_platform.h"

#include <algorithm>
#include <cstring>

namespace xasm {

class MemoryFile : public File {
public:
    MemoryFile(MemoryPlatform& owner, std::string path, std::shared_ptr<MemoryPlatform::Bytes> data,
               bool append, bool temporary)
        : File(std::move(path)), owner_(owner), data_(std::move(data)), temporary_(temporary)
    {
        if (append) position_ = data_->size();
        if (temporary_) ++owner_.temporariesOpen_;
    }
    // Dropped without close (a run that ends by a run-time error): the
    // file is released quietly, whatever failure close would report.
    ~MemoryFile() override { release(); }

    size_t read(void* buffer, size_t size) override
    {
        size_t n = readAt(position_, buffer, size);
        position_ += n;
        return n;
    }

    uint64_t sizeHint() const override { return data_->size(); }

    size_t write(const void* buffer, size_t size) override
    {
        size_t n = writeAt(position_, buffer, size);
        position_ += n;
        return n;
    }

    size_t readAt(uint64_t offset, void* buffer, size_t size) override
    {
        checkOpen("read");
        if (owner_.operationFails()) throw IoError(RTE_DISK_READ, "read", path(), "Input/output error");
        if (offset >= data_->size()) return 0;
        size_t n = std::min<size_t>(size, data_->size() - offset);
        size_t& delivered = owner_.bytesRead_[path()];
        auto failure = owner_.readFailures_.find(path());
        if (failure != owner_.readFailures_.end() && delivered + n > failure->second)
            throw IoError(RTE_DISK_READ, "read", path(), "Input/output error");
        delivered += n;
        std::memcpy(buffer, data_->data() + offset, n);
        return n;
    }

    size_t writeAt(uint64_t offset, const void* buffer, size_t size) override
    {
        checkOpen("write");
        if (owner_.operationFails()) throw IoError(RTE_DISK_WRITE, "write", path(), "Input/output error");
        if (listed(owner_.writeFailures_)) throw IoError(RTE_DISK_WRITE, "write", path(), "Input/output error");
        size_t allowed = size;
        auto limit = owner_.writeLimits_.find(path());
        if (limit != owner_.writeLimits_.end()) {
            allowed = std::min(size, limit->second);
            limit->second -= allowed;
        }
        if (allowed == 0) return 0;
        if (data_->size() < offset + allowed) data_->resize(offset + allowed);
        std::memcpy(data_->data() + offset, buffer, allowed);
        return allowed;
    }

    void rewind() override { position_ = 0; }

    void close() override
    {
        if (closed_) return;
        release();
        if (owner_.operationFails() || listed(owner_.closeFailures_)) throw IoError(RTE_DISK_WRITE, "close", path(), "Input/output error");
    }

private:
    void release()
    {
        if (closed_) return;
        closed_ = true;
        if (temporary_) --owner_.temporariesOpen_;
    }

    bool listed(const std::vector<std::string>& paths) const
    {
        return std::find(paths.begin(), paths.end(), path()) != paths.end();
    }

    void checkOpen(const char* operation)
    {
        if (closed_) throw IoError(RTE_FILE_NOT_OPEN, operation, path(), "file not open");
    }

    MemoryPlatform& owner_;
    std::shared_ptr<MemoryPlatform::Bytes> data_;
    uint64_t position_ = 0;
    bool temporary_;
    bool closed_ = false;
};

namespace {

// The name of a file to read, as a file system would resolve it: "." and
// "folder/.." drop out, so that "inc/../a.inc" is "a.inc".
std::string readKey(const std::string& name)
{
    std::string path = hostPath(name);
    std::vector<std::string> parts;
    size_t start = 0;
    bool absolute = !path.empty() && path[0] == '/';
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string key = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) key += (i ? "/" : "") + parts[i];
    return key;
}

}  // namespace

void MemoryPlatform::setFile(const std::string& path, std::string_view content)
{
    files_[path] = std::make_shared<Bytes>(content.begin(), content.end());
}

std::string MemoryPlatform::fileText(const std::string& path) const
{
    auto it = files_.find(path);
    if (it == files_.end()) return {};
    return std::string(it->second->begin(), it->second->end());
}

std::vector<std::string> MemoryPlatform::fileNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : files_) names.push_back(entry.first);
    return names;
}

bool MemoryPlatform::consoleReadLine(std::string& line)
{
    if (consoleInputNext_ >= consoleInput_.size()) return false;
    line = consoleInput_[consoleInputNext_++];
    return true;
}

bool MemoryPlatform::isForbidden(const std::string& path) const
{
    return std::find(forbidden_.begin(), forbidden_.end(), path) != forbidden_.end();
}

OpenResult MemoryPlatform::openFile(const std::string& path, std::shared_ptr<Bytes> data, bool append,
                                    bool temporary)
{
    OpenResult result;
    result.file = std::make_unique<MemoryFile>(*this, path, std::move(data), append, temporary);
    return result;
}

void MemoryPlatform::consoleFlush()
{
    if (!consoleFails_ || consoleFailureReported_) return;
    consoleFailureReported_ = true;
    throw IoError(RTE_DISK_WRITE, "write", "standard output", "No space left on device");
}

std::optional<OpenResult> MemoryPlatform::refuseSpecial(const std::string& path, bool writing)
{
    auto special = specials_.find(path);
    if (special == specials_.end()) return std::nullopt;
    OpenResult result;
    switch (special->second) {
    case FileKind::Directory:
        result.error = RTE_ACCESS_DENIED;
        result.reason = "Is a directory";
        return result;
    case FileKind::CharacterDevice:
        // A device that takes everything and gives nothing, as /dev/null.
        return openFile(path, std::make_shared<Bytes>(), false, false);
    case FileKind::SymbolicLink:
        if (writing) return std::nullopt;
        result.error = RTE_FILE_NOT_FOUND;
        result.reason = "No such file or directory";
        return result;
    default:
        result.error = RTE_ACCESS_DENIED;
        result.reason = std::string(NOT_A_REGULAR_FILE);
        return result;
    }
}

FileKind MemoryPlatform::fileKind(const std::string& name, bool followLinks)
{
    std::string path = hostPath(name);
    auto special = specials_.find(path);
    if (special != specials_.end())
        return followLinks && special->second == FileKind::SymbolicLink ? FileKind::Absent : special->second;
    return files_.count(path) ? FileKind::Regular : FileKind::Absent;
}

PendingResult MemoryPlatform::createPending(const std::string& name)
{
    std::string path = hostPath(name);
    PendingResult result;
    OpenResult refused;
    if (isForbidden(path)) {
        refused.error = RTE_ACCESS_DENIED;
        refused.reason = "Permission denied";
    } else if (specials_.count(path) && specials_[path] != FileKind::SymbolicLink &&
               specials_[path] != FileKind::CharacterDevice) {
        refused = std::move(*refuseSpecial(path, true));
    }
    if (refused.error != 0) {
        result.error = refused.error;
        result.reason = refused.reason;
        return result;
    }
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    result.temporaryPath = folder + ".asm68-" + std::to_string(++pendingSerial_) + ".tmp";
    auto data = std::make_shared<Bytes>();
    files_[result.temporaryPath] = data;
    pending_[result.temporaryPath] = path;
    // Reports and faults name the final file.
    result.file = openFile(path, data, false, false).file;
    return result;
}

void MemoryPlatform::commitPending(const std::vector<PendingName>& outputs)
{
    for (const PendingName& output : outputs) {
        auto pending = pending_.find(output.temporaryPath);
        if (pending == pending_.end()) continue;
        std::string path = hostPath(output.finalPath);
        if (std::find(renameFailures_.begin(), renameFailures_.end(), path) != renameFailures_.end())
            throw IoError(RTE_DISK_WRITE, "rename", output.finalPath, "Input/output error");
        files_[path] = files_[output.temporaryPath];
        files_.erase(output.temporaryPath);
        specials_.erase(path);
        pending_.erase(pending);
    }
}

void MemoryPlatform::discardPending(const std::string& temporaryPath)
{
    auto pending = pending_.find(temporaryPath);
    if (pending == pending_.end()) return;
    discarded_[pending->second] = fileText(temporaryPath);
    files_.erase(temporaryPath);
    pending_.erase(pending);
}

std::string MemoryPlatform::discardedText(const std::string& finalPath) const
{
    auto it = discarded_.find(finalPath);
    return it == discarded_.end() ? std::string() : it->second;
}

OpenResult MemoryPlatform::openRead(const std::string& name)
{
    std::string path = readKey(name);
    if (auto refused = refuseSpecial(path, false)) return std::move(*refused);
    auto it = files_.find(path);
    if (it == files_.end()) {
        OpenResult result;
        result.error = RTE_FILE_NOT_FOUND;
        result.reason = "No such file or directory";
        return result;
    }
    return openFile(path, it->second, false, false);
}

OpenResult MemoryPlatform::create(const std::string& name)
{
    std::string path = hostPath(name);
    if (auto refused = refuseSpecial(path, true)) return std::move(*refused);
    if (isForbidden(path)) {
        OpenResult result;
        result.error = RTE_ACCESS_DENIED;
        result.reason = "Permission denied";
        return result;
    }
    auto data = std::make_shared<Bytes>();
    files_[path] = data;
    return openFile(path, data, false, false);
}

OpenResult MemoryPlatform::openAppend(const std::string& name)
{
    std::string path = hostPath(name);
    if (isForbidden(path)) {
        OpenResult result;
        result.error = RTE_ACCESS_DENIED;
        result.reason = "Permission denied";
        return result;
    }
    auto& data = files_[path];
    if (!data) data = std::make_shared<Bytes>();
    return openFile(path, data, true, false);
}

OpenResult MemoryPlatform::createTemporary(const std::string& tag)
{
    if (isForbidden(tag)) {
        OpenResult result;
        result.error = RTE_ACCESS_DENIED;
        result.reason = "Permission denied";
        return result;
    }
    ++temporariesCreated_;
    return openFile(tag, std::make_shared<Bytes>(), false, true);
}

std::optional<DateTime> MemoryPlatform::lastWriteTime(const std::string& path)
{
    if (!files_.count(path)) return std::nullopt;
    auto it = fileTimes_.find(path);
    if (it != fileTimes_.end()) return it->second;
    return DateTime {1986, 7, 4, 9, 5, 0};
}

std::optional<std::string> MemoryPlatform::findFileIgnoringCase(const std::string& path)
{
    std::string host = readKey(path);
    if (files_.count(host)) return host;
    if (specials_.count(host)) return host;
    std::string wanted = lowerCase(host);
    for (const auto& entry : files_)
        if (lowerCase(entry.first) == wanted) return entry.first;
    return std::nullopt;
}

bool MemoryPlatform::sameFile(const std::string& a, const std::string& b)
{
    return files_.count(readKey(a)) && readKey(a) == readKey(b);
}

}  // namespace xasm
