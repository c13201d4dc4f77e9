// SPDX-License-Identifier: MIT
#include "output/text_file.h"

namespace xasm {

void TextFile::flush()
{
    if (!file_ || buffer_.empty()) return;
    size_t written = file_->write(buffer_.data(), buffer_.size());
    if (written != buffer_.size())
        throw IoError(RTE_DISK_WRITE, "write", file_->path(), file_->shortWriteReason());
    buffer_.clear();
}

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
