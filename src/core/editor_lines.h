// SPDX-License-Identifier: MIT
// The editor line of every statement, logged in pass 1 and read back in
// pass 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xasm {

// One byte a statement in the common case: the distance from the one
// before, or 255 and four bytes.
class EditorLineLog {
public:
    void append(uint32_t line)
    {
        uint32_t delta = line - last_;
        last_ = line;
        if (delta < 255) {
            bytes_.push_back(static_cast<uint8_t>(delta));
            return;
        }
        bytes_.push_back(255);
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(delta >> (8 * i)));
    }
    void rewind()
    {
        next_ = 0;
        last_ = 0;
    }
    uint32_t next()
    {
        last_ += decode(next_);
        return last_;
    }
    // The line of the statement after the current one; 0 when there is none.
    uint32_t peek() const
    {
        if (next_ >= bytes_.size()) return 0;
        size_t at = next_;
        return last_ + decode(at);
    }

private:
    uint32_t decode(size_t& at) const
    {
        if (at >= bytes_.size()) return 0;
        uint32_t delta = bytes_[at++];
        if (delta != 255) return delta;
        delta = 0;
        for (int i = 0; i < 4 && at < bytes_.size(); ++i) delta |= uint32_t {bytes_[at++]} << (8 * i);
        return delta;
    }

    std::vector<uint8_t> bytes_;
    size_t next_ = 0;
    uint32_t last_ = 0;
};

}  // namespace xasm
