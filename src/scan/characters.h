// SPDX-License-Identifier: MIT
// The character classes that both scanners use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace xasm::chars {

constexpr bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
constexpr char toUpper(uint8_t c) { return static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c); }

template <class Predicate>
constexpr std::array<bool, 256> characterSet(Predicate predicate)
{
    std::array<bool, 256> set {};
    for (int c = 0; c < 256; ++c) set[static_cast<size_t>(c)] = predicate(static_cast<uint8_t>(c));
    return set;
}

inline constexpr std::array<bool, 256> BLANKS = characterSet([](uint8_t c) { return c == ' ' || c == '\t'; });
// A comment runs to the first control character other than a tab.
inline constexpr std::array<bool, 256> COMMENT_CHARS = characterSet([](uint8_t c) { return c >= 32 || c == '\t'; });

// The value of c as a digit, or 16 when it is none (letters A-F in either
// case are hexadecimal digits).
constexpr unsigned digitValue(uint8_t c)
{
    if (isDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10u;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10u;
    return 16;
}

constexpr bool isHexDigit(uint8_t c) { return digitValue(c) < 16; }

}  // namespace xasm::chars
