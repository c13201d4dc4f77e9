// SPDX-License-Identifier: MIT
// The text-file layer of the object, segment and symbol files: buffered
// writes, and any failure (a short write included) is a run-time error.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/output_set.h"
#include "platform/platform.h"

namespace xasm {

class TextFile {
public:
    TextFile() = default;
    explicit TextFile(std::unique_ptr<File> file) : file_(std::move(file)) {}
    TextFile(TextFile&&) = default;
    TextFile& operator=(TextFile&&) = default;

    bool isOpen() const { return file_ != nullptr; }
    void write(std::string_view text)
    {
        buffer_.append(text);
        if (buffer_.size() >= FLUSH_SIZE) flush();
    }
    void put(char c)
    {
        buffer_.push_back(c);
        if (buffer_.size() >= FLUSH_SIZE) flush();
    }
    void flush();
    void close();

private:
    static constexpr size_t FLUSH_SIZE = 16384;
    std::unique_ptr<File> file_;
    std::string buffer_;
};

// Creates an output of the set, or opens a file for appending; a failure
// is a run-time error.
TextFile createTextFile(OutputSet& outputs, const std::string& name);
TextFile appendTextFile(Platform& platform, const std::string& name);

}  // namespace xasm
