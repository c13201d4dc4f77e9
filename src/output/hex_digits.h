// SPDX-License-Identifier: MIT
// Hexadecimal output everywhere uses these upper-case digits.
#pragma once

#include <cstdint>
#include <string>

namespace xasm {

inline constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Writes the two digits of `b` at `out`, high nibble first.
template <class Char>
void formatHexByte(Char* out, uint8_t b)
{
    out[0] = static_cast<Char>(HEX_DIGITS[b >> 4]);
    out[1] = static_cast<Char>(HEX_DIGITS[b & 15]);
}

// Four digits, high nibble first.
inline std::string hexWordText(uint16_t value)
{
    std::string text(4, '0');
    formatHexByte(text.data(), static_cast<uint8_t>(value >> 8));
    formatHexByte(text.data() + 2, static_cast<uint8_t>(value));
    return text;
}

}  // namespace xasm
