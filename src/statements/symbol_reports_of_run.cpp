// SPDX-License-Identifier: MIT
#include "statements/symbol_reports_of_run.h"

#include <algorithm>

#include "output/listing_writer.h"
#include "statements/asm_state.h"

namespace xasm {

namespace {

SymbolKind kindOf(const SymbolRecord& symbol)
{
    if (symbol.kind != TK_SYMBOL) return SymbolKind::Segment;
    if (!symbol.defined) return SymbolKind::Undefined;
    switch (symbol.definedBy) {
    case Definition::Constant: return SymbolKind::Constant;
    case Definition::Set: return SymbolKind::Set;
    case Definition::Label:
    case Definition::None: break;
    }
    return SymbolKind::Label;
}

bool isUserSegment(const SymbolRecord& symbol) { return symbol.kind == DIR_CODE && symbol.segmentNumber != 0; }

void writeFile(AsmState& state, const std::string& name, const std::string& text)
{
    TextFile file = createTextFile(state.outputs, name);
    file.write(text);
    file.close();
}

}  // namespace

std::vector<MapEntry> mapEntries(const AsmState& state)
{
    std::vector<MapEntry> entries;
    const SymbolTable& symbols = state.symbols;
    for (SymbolRef ref = 0; ref < symbols.size(); ++ref) {
        const SymbolRecord& symbol = symbols[ref];
        if (symbol.kind != TK_SYMBOL && !isUserSegment(symbol)) continue;
        if (isLocalLabelName(symbol.name)) continue;
        MapEntry entry;
        entry.name = symbol.name;
        if (symbols.classic()) entry.spelling = std::string(symbols.spelling(ref));
        entry.kind = kindOf(symbol);
        entry.value = entry.kind == SymbolKind::Segment ? state.segments.origins[symbol.segmentNumber] : symbol.value;
        if (entry.kind == SymbolKind::Label) {
            const SymbolRecord& segment = symbols[state.segments.table[symbol.labelSegment]];
            entry.load = static_cast<uint16_t>(symbol.value + state.segments.origins[symbol.labelSegment]);
            entry.segment = segment.name;
            if (symbols.classic())
                entry.segmentSpelling = std::string(symbols.spelling(state.segments.table[symbol.labelSegment]));
        }
        entries.push_back(entry);
    }
    return entries;
}

std::vector<XrefEntry> xrefEntries(const AsmState& state)
{
    std::vector<XrefEntry> entries;
    auto references = state.uses.references();
    const SymbolTable& symbols = state.symbols;
    for (SymbolRef ref = 0; ref < symbols.size(); ++ref) {
        const SymbolRecord& symbol = symbols[ref];
        if (symbol.kind != TK_SYMBOL || isLocalLabelName(symbol.name)) continue;
        XrefEntry entry {symbol.name, symbol.value, symbol.defined ? state.uses.definedLine(ref) : 0, {}, {}};
        if (symbols.classic()) entry.spelling = std::string(symbols.spelling(ref));
        auto found = references.find(ref);
        if (found != references.end()) entry.references = std::move(found->second);
        entries.push_back(std::move(entry));
    }
    // Classic names that agree in 8 characters go by the whole name.
    std::sort(entries.begin(), entries.end(), [&symbols](const XrefEntry& a, const XrefEntry& b) {
        if (nameKey(a.name) != nameKey(b.name) || !symbols.classic()) return nameKey(a.name) < nameKey(b.name);
        return upperCase(a.spelling) < upperCase(b.spelling);
    });
    return entries;
}

void prepareCrossReference(AsmState& state)
{
    const OutputOptions& outputs = state.options.extensions.outputs;
    state.scanner.uses = outputs.xref || !outputs.xrefName.empty() ? &state.uses : nullptr;
}

void listCrossReferencePages(AsmState& state)
{
    if (!state.options.extensions.outputs.xref) return;
    if (!state.options.listingWanted || !state.options.listingOn) return;
    listCrossReference(state.listing, xrefEntries(state), effectivePageWidth(state.options), true);
}

void writeSymbolReportFiles(AsmState& state)
{
    const FileNames& names = state.names;
    if (!names.mapName.empty()) writeFile(state, names.mapName, formatMap(names.sourceName, mapEntries(state)));
    if (!names.noiceName.empty()) writeFile(state, names.noiceName, formatNoice(mapEntries(state)));
    if (!names.xrefName.empty()) {
        OpenResult created = state.outputs.create(names.xrefName);
        if (!created.file) throw IoError(created.error, "create", names.xrefName, created.reason);
        ListingWriter pages;
        pages.fullDiskReport = "disk full cannot finish the cross-reference\n";
        pages.begin(state.platform, std::move(created.file), true, effectivePageLength(state.options),
                    buildPageHeader(state.titleText, names.headerText));
        pages.pageLine = 1;
        pages.printPageHeader();
        listCrossReference(pages, xrefEntries(state), effectivePageWidth(state.options), false);
        pages.close();
    }
}

}  // namespace xasm
