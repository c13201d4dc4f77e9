// SPDX-License-Identifier: MIT
// Names of the symbol table: exactly 8 characters, upper case, blank padded.
#pragma once

#include <array>
#include <bit>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>

namespace xasm {

constexpr size_t NAME_LENGTH = 8;
using SymbolName = std::array<char, NAME_LENGTH>;
constexpr SymbolName BLANK_NAME = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Records are referred to by index; NO_SYMBOL is the null reference.
using SymbolRef = uint32_t;
constexpr SymbolRef NO_SYMBOL = 0xFFFFFFFFu;

// The first 8 characters of text, upper-cased and padded with blanks.
constexpr SymbolName makeName(std::string_view text)
{
    SymbolName name = BLANK_NAME;
    for (size_t i = 0; i < NAME_LENGTH && i < text.size(); ++i) {
        char c = text[i];
        name[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return name;
}

inline std::string nameText(const SymbolName& name) { return std::string(name.data(), NAME_LENGTH); }

// The name as a number whose order is the byte order of the name.
inline uint64_t nameKey(const SymbolName& name)
{
    uint64_t key;
    std::memcpy(&key, name.data(), sizeof key);
    if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
    return key;
}

// The name whose nameKey is `key`.
inline SymbolName nameOfKey(uint64_t key)
{
    if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
    SymbolName name;
    std::memcpy(name.data(), &key, sizeof key);
    return name;
}

// A local label (1$ to 65535$) is a name of its stretch of source: its
// number and the stretch, behind a first character that no name can have.
constexpr char LOCAL_LABEL_MARK = '\x01';

inline SymbolName localLabelName(uint32_t stretch, uint16_t number)
{
    SymbolName name = BLANK_NAME;
    name[0] = LOCAL_LABEL_MARK;
    name[1] = static_cast<char>(number >> 8);
    name[2] = static_cast<char>(number);
    for (int i = 0; i < 4; ++i) name[static_cast<size_t>(3 + i)] = static_cast<char>(stretch >> (24 - 8 * i));
    return name;
}

constexpr bool isLocalLabelName(const SymbolName& name) { return name[0] == LOCAL_LABEL_MARK; }

}  // namespace xasm
