// SPDX-License-Identifier: MIT
#include "output/text_file.h"

#include <algorithm>

namespace xasm {

void TextFile::flush()
{
    if (!file_ || size_ == 0) return;
    file_->writeThen(buffer_.data(), size_, [size = size_](size_t written, const File& file) {
        if (written != size) throw IoError(RTE_DISK_WRITE, "write", file.path(), file.shortWriteReason());
    });
    size_ = 0;
}

// The buffer holds a flush's worth and the longest piece written after it.
void TextFile::grow(size_t count) { buffer_.resize(std::max(FLUSH_SIZE, size_) + count); }

void TextFile::close()
{
    if (!file_) return;
    flush();
    file_->close();
    file_.reset();
}

namespace {

TextFile openChecked(OpenResult result, const std::string& name, const char* operation)
{
    if (!result.file) throw IoError(result.error, operation, name, result.reason);
    return TextFile(std::move(result.file));
}

}  // namespace

TextFile createTextFile(OutputSet& outputs, const std::string& name)
{
    return openChecked(outputs.create(name), name, "create");
}

TextFile appendTextFile(Platform& platform, const std::string& name)
{
    return openChecked(platform.openAppend(name), name, "open");
}

}  // namespace xasm
