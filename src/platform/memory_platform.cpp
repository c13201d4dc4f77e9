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

    size_t write(const void* buffer, size_t size) override
    {
        size_t n = writeAt(position_, buffer, size);
        position_ += n;
        return n;
    }

    size_t readAt(uint64_t offset, void* buffer, size_t size) override
    {
        checkOpen("read");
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
        if (listed(owner_.closeFailures_)) throw IoError(RTE_DISK_WRITE, "close", path(), "Input/output error");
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

OpenResult MemoryPlatform::openRead(const std::string& name)
{
    std::string path = readKey(name);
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
