// SPDX-License-Identifier: MIT
// The symbol table pages at the end of the listing, and the symbol file.
#pragma once

#include <string>

#include "symbols/symbol_name.h"

namespace xasm {

struct AsmState;

struct SymbolCursor {
    int c1 = 0;
    int c2 = 0;
    SymbolRef current = NO_SYMBOL;
    bool started = false;
};

void nextSymbol(AsmState& state, SymbolCursor& cursor);
void listSymbolTable(AsmState& state);
// Four hex digits and a blank.
std::string hexWord(uint16_t value);

}  // namespace xasm
