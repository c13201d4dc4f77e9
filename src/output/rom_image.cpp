// SPDX-License-Identifier: MIT
#include "output/rom_image.h"

#include <algorithm>

namespace xasm {

void ImageBuilder::put(uint16_t address, uint8_t byte)
{
    if (runs_.empty() || runs_.back().end() != address) runs_.push_back({address, {}});
    runs_.back().bytes.push_back(byte);
}

std::optional<AddressRange> ImageBuilder::written() const
{
    if (runs_.empty()) return std::nullopt;
    uint32_t low = 0xFFFF;
    uint32_t high = 0;
    for (const Run& run : runs_) {
        low = std::min<uint32_t>(low, run.start);
        high = std::max<uint32_t>(high, run.end() - 1);
    }
    return AddressRange {static_cast<uint16_t>(low), static_cast<uint16_t>(high)};
}

std::string ImageBuilder::render(AddressRange range, uint8_t fill) const
{
    std::string image(range.size(), static_cast<char>(fill));
    for (const Run& run : runs_) {
        uint32_t address = run.start;
        for (uint8_t byte : run.bytes) {
            if (address >= range.first && address <= range.last)
                image[address - range.first] = static_cast<char>(byte);
            ++address;
        }
    }
    return image;
}

uint32_t AddressOwners::claim(uint16_t address, uint32_t line)
{
    if (lines_.empty()) lines_.assign(size_t {1} << 16, 0);
    uint32_t& owner = lines_[address];
    uint32_t before = owner;
    if (before == 0) owner = line;
    return before;
}

}  // namespace xasm
