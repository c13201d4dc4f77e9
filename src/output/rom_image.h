// SPDX-License-Identifier: MIT
// Raw binary images: the bytes of one output by load address, gaps filled,
// and the first writer of every address for the overlap warning.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/output_options.h"

namespace xasm {

// The bytes of one image file, kept as runs of consecutive addresses so
// that a program of a few bytes costs a few bytes.
class ImageBuilder {
public:
    void put(uint16_t address, uint8_t byte);
    // Lowest to highest address written; none when nothing was.
    std::optional<AddressRange> written() const;
    // The image over `range`: gaps are `fill`, a later byte replaces an
    // earlier one at the same address, bytes outside the range are left out.
    std::string render(AddressRange range, uint8_t fill) const;

private:
    struct Run {
        uint16_t start;
        std::vector<uint8_t> bytes;
        uint32_t end() const { return uint32_t {start} + static_cast<uint32_t>(bytes.size()); }
    };
    std::vector<Run> runs_;
};

// The listing line that first wrote each load address (0: none yet).
class AddressOwners {
public:
    // Records that `line` writes `address`; returns the line that wrote it
    // before, or 0.
    uint32_t claim(uint16_t address, uint32_t line);

private:
    std::vector<uint32_t> lines_;  // 65536 entries once the first byte comes
};

}  // namespace xasm
