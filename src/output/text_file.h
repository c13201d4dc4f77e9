// SPDX-License-Identifier: MIT
// The text-file layer of the object, segment and symbol files: buffered
// writes, and any failure (a short write included) is a run-time error.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/output_set.h"
#include "platform/platform.h"

namespace xasm {

class TextFile {
public:
    TextFile() = default;
    explicit TextFile(std::unique_ptr<File> file) : file_(std::move(file)) {}
    TextFile(TextFile&& other) noexcept { *this = std::move(other); }
    TextFile& operator=(TextFile&& other) noexcept
    {
        file_ = std::move(other.file_);
        buffer_ = std::move(other.buffer_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    bool isOpen() const { return file_ != nullptr; }
    void write(std::string_view text)
    {
        if (text.empty()) return;
        std::memcpy(reserve(text.size()), text.data(), text.size());
        commit(text.size());
    }
    void put(char c)
    {
        *reserve(1) = c;
        commit(1);
    }
    // Room for `count` more characters after the text so far, to be
    // written there straight; `commit` then adds the first `count` of them.
    char* reserve(size_t count)
    {
        if (count > buffer_.size() - size_) grow(count);
        return buffer_.data() + size_;
    }
    void commit(size_t count)
    {
        size_ += count;
        if (size_ >= FLUSH_SIZE) flush();
    }
    void flush();
    void close();

private:
    void grow(size_t count);

    static constexpr size_t FLUSH_SIZE = 16384;
    std::unique_ptr<File> file_;
    std::vector<char> buffer_;
    size_t size_ = 0;
};

// Creates an output of the set, or opens a file for appending; a failure
// is a run-time error.
TextFile createTextFile(OutputSet& outputs, const std::string& name);
TextFile appendTextFile(Platform& platform, const std::string& name);

}  // namespace xasm
