// SPDX-License-Identifier: MIT
#include "core/output_set.h"

namespace xasm {

namespace {

// An output file that tells its set when a write comes up short.
class OutputFile : public File {
public:
    OutputFile(std::unique_ptr<File> file, OutputSet& set) : File(file->path()), file_(std::move(file)), set_(set) {}

    size_t read(void* buffer, size_t size) override { return file_->read(buffer, size); }
    size_t write(const void* buffer, size_t size) override { return noted(file_->write(buffer, size), size); }
    // The set learns of a short block when its completion runs, before the caller's.
    void writeThen(const void* buffer, size_t size, WriteCompletion done) override
    {
        file_->writeThen(buffer, size, [&set = set_, size, done = std::move(done)](size_t written, const File& file) {
            if (written < size) set.noteShortWrite(file.path(), file.shortWriteReason());
            done(written, file);
        });
    }
    size_t readAt(uint64_t offset, void* buffer, size_t size) override { return file_->readAt(offset, buffer, size); }
    size_t writeAt(uint64_t offset, const void* buffer, size_t size) override
    {
        return noted(file_->writeAt(offset, buffer, size), size);
    }
    void rewind() override { file_->rewind(); }
    void close() override { file_->close(); }
    std::string shortWriteReason() const override { return file_->shortWriteReason(); }
    uint64_t sizeHint() const override { return file_->sizeHint(); }

private:
    size_t noted(size_t written, size_t wanted)
    {
        if (written < wanted) set_.noteShortWrite(path(), file_->shortWriteReason());
        return written;
    }

    std::unique_ptr<File> file_;
    OutputSet& set_;
};

OpenResult refused(int error, std::string reason)
{
    OpenResult result;
    result.error = error;
    result.reason = std::move(reason);
    return result;
}

}  // namespace

OpenResult OutputSet::create(const std::string& finalName)
{
    FileKind kind = platform_.fileKind(finalName, false);
    OpenResult opened;
    switch (kind) {
    case FileKind::Directory: return refused(RTE_ACCESS_DENIED, "Is a directory");
    case FileKind::Other: return refused(RTE_ACCESS_DENIED, std::string(NOT_A_REGULAR_FILE));
    case FileKind::CharacterDevice:
        // Nothing to replace: what is written goes to the device.
        opened = platform_.create(finalName);
        break;
    default: {
        PendingResult pending = platform_.createPending(finalName);
        if (pending.file) {
            pending_.push_back({pending.temporaryPath, finalName});
            opened.file = std::move(pending.file);
            break;
        }
        // A folder that may not be written can still hold a file that may:
        // that file is then written in place, as nothing else can be done.
        if (kind == FileKind::Regular && pending.error == RTE_ACCESS_DENIED) opened = platform_.create(finalName);
        if (!opened.file) return refused(pending.error, pending.reason);
        break;
    }
    }
    if (opened.file) opened.file = std::make_unique<OutputFile>(std::move(opened.file), *this);
    return opened;
}

void OutputSet::noteShortWrite(const std::string& path, const std::string& reason)
{
    if (!shortPath_.empty()) return;
    shortPath_ = path;
    shortReason_ = reason;
}

void OutputSet::commit()
{
    // A block written behind may still come up short.
    platform_.settleWrites();
    if (!complete()) {
        discard();
        throw IoError(RTE_DISK_WRITE, "write", shortPath_, shortReason_);
    }
    try {
        platform_.commitPending(pending_);
    } catch (...) {
        discard();
        throw;
    }
    pending_.clear();
}

void OutputSet::discard()
{
    for (const PendingName& output : pending_) platform_.discardPending(output.temporaryPath);
    pending_.clear();
}

}  // namespace xasm
