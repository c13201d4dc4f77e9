// SPDX-License-Identifier: MIT
// Hexadecimal output everywhere uses these upper-case digits.
#pragma once

#include <cstdint>

namespace xasm {

inline constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Writes the two digits of `b` at `out`, high nibble first.
template <class Char>
void formatHexByte(Char* out, uint8_t b)
{
    out[0] = static_cast<Char>(HEX_DIGITS[b >> 4]);
    out[1] = static_cast<Char>(HEX_DIGITS[b & 15]);
}

}  // namespace xasm
