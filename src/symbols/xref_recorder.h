// SPDX-License-Identifier: MIT
// What the cross-reference needs from pass 1: every line on which a user
// symbol's name appears, and the line of its first definition.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "symbols/symbol_name.h"

namespace xasm {

class XrefRecorder {
public:
    // The name of `symbol` appears on `line`.
    void occurrence(SymbolRef symbol, uint32_t line) { occurrences_.push_back({symbol, line}); }
    // `symbol` is defined on `line`; only the first definition counts.
    // `nameScanned`: the defining name was also noted as an occurrence (the
    // name operand of .EQU), which the definition takes back.
    void definition(SymbolRef symbol, uint32_t line, bool nameScanned)
    {
        definitions_.try_emplace(symbol, Definition {line, nameScanned});
    }

    uint32_t definedLine(SymbolRef symbol) const;
    // Per symbol: the lines where the name appears, ascending and each once,
    // without the one appearance that is its first definition.
    std::unordered_map<SymbolRef, std::vector<uint32_t>> references() const;

private:
    struct Occurrence {
        SymbolRef symbol;
        uint32_t line;
    };
    struct Definition {
        uint32_t line;
        bool nameScanned;
    };
    std::vector<Occurrence> occurrences_;
    std::unordered_map<SymbolRef, Definition> definitions_;
};

}  // namespace xasm
