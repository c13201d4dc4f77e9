// SPDX-License-Identifier: MIT
// Hexadecimal output everywhere uses these upper-case digits.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace xasm {

inline constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// The two digits of every byte, high nibble first: the listing and the
// object records print a byte with one two-byte copy.
inline constexpr auto HEX_PAIRS = [] {
    std::array<std::array<char, 2>, 256> pairs {};
    for (size_t b = 0; b < 256; ++b) pairs[b] = {HEX_DIGITS[b >> 4], HEX_DIGITS[b & 15]};
    return pairs;
}();
static_assert(HEX_PAIRS[0xA5][0] == 'A' && HEX_PAIRS[0xA5][1] == '5');

// Writes the two digits of `b` at `out`, high nibble first.
template <class Char>
void formatHexByte(Char* out, uint8_t b)
{
    static_assert(sizeof(Char) == 1);
    std::memcpy(out, HEX_PAIRS[b].data(), 2);
}

// Writes the four digits of `value` at `out`, high nibble first.
template <class Char>
void formatHexWord(Char* out, uint16_t value)
{
    formatHexByte(out, static_cast<uint8_t>(value >> 8));
    formatHexByte(out + 2, static_cast<uint8_t>(value));
}

// Four digits, high nibble first.
inline std::string hexWordText(uint16_t value)
{
    std::string text(4, '0');
    formatHexWord(text.data(), value);
    return text;
}

}  // namespace xasm
