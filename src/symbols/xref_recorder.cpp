// SPDX-License-Identifier: MIT
#include "symbols/xref_recorder.h"

#include <algorithm>

namespace xasm {

uint32_t XrefRecorder::definedLine(SymbolRef symbol) const
{
    auto found = definitions_.find(symbol);
    return found == definitions_.end() ? 0 : found->second.line;
}

std::unordered_map<SymbolRef, std::vector<uint32_t>> XrefRecorder::references() const
{
    std::vector<Occurrence> sorted = occurrences_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Occurrence& a, const Occurrence& b) {
        return a.symbol != b.symbol ? a.symbol < b.symbol : a.line < b.line;
    });
    std::unordered_map<SymbolRef, std::vector<uint32_t>> result;
    for (size_t i = 0; i < sorted.size();) {
        size_t end = i;
        while (end < sorted.size() && sorted[end].symbol == sorted[i].symbol && sorted[end].line == sorted[i].line)
            ++end;
        size_t count = end - i;
        auto definition = definitions_.find(sorted[i].symbol);
        if (definition != definitions_.end() && definition->second.nameScanned && definition->second.line == sorted[i].line)
            --count;  // the defining name itself
        std::vector<uint32_t>& lines = result[sorted[i].symbol];
        if (count > 0) lines.push_back(sorted[i].line);
        i = end;
    }
    return result;
}

}  // namespace xasm
