// SPDX-License-Identifier: MIT
// The symbol table pages at the end of the listing, and the symbol file.
#pragma once

#include <string>

#include "symbols/symbol_name.h"

namespace xasm {

struct AsmOptions;
class ListingWriter;
class SymbolTable;

// The symbol pages of the listing, and the symbol file beside them. They
// come after the last lookup of a name: the table's name index is given up
// for the order of the pages.
void listSymbolTable(SymbolTable& symbols, ListingWriter& listing, const AsmOptions& options);
// Four hex digits and a blank.
std::string hexWord(uint16_t value);

}  // namespace xasm
