// SPDX-License-Identifier: MIT
// The current token.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/token_codes.h"
#include "symbols/symbol_name.h"

namespace xasm {

constexpr size_t MAX_TOKEN_TEXT = 255;

struct Token {
    SymbolName name = BLANK_NAME;
    bool nameEmpty = true;  // emptied by ~ | & ^ % << >>
    TokenCode code = TK_BLANK;
    uint16_t value = 0;
    SymbolRef sym = NO_SYMBOL;
    uint8_t column = 0;
    std::array<char, MAX_TOKEN_TEXT> text {};
    uint16_t textLength = 0;

    std::string_view textView() const { return {text.data(), textLength}; }
};

}  // namespace xasm
