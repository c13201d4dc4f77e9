// SPDX-License-Identifier: MIT
// Symbol reports for other tools: the map, the NoICE command file and the
// lines of the cross-reference. They work on plain entries, so that they
// need nothing of the run but the symbols handed to them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "symbols/symbol_name.h"

namespace xasm {

enum class SymbolKind { Label, Constant, Set, Segment, Undefined };

// In the classic syntax a name may be longer than 8 characters: `spelling`
// is then the name as shown (empty in the native dialect, where `name` is).
struct MapEntry {
    SymbolName name = BLANK_NAME;
    uint16_t value = 0;                 // a segment's: its origin
    std::optional<uint16_t> load;       // labels: value + origin of their segment
    SymbolKind kind = SymbolKind::Undefined;
    SymbolName segment = BLANK_NAME;    // labels: the segment they belong to
    std::string spelling = {};
    std::string segmentSpelling = {};
};

// The whole map file, CR LF lines: by name, then by value.
std::string formatMap(std::string_view sourceName, std::vector<MapEntry> entries);

// The NoICE command file: a DEF command for every entry with a value
// (labels, constants, set names), in name order.
std::string formatNoice(std::vector<MapEntry> entries);

struct XrefEntry {
    SymbolName name = BLANK_NAME;
    uint16_t value = 0;
    uint32_t definedLine = 0;           // 0: never defined
    std::vector<uint32_t> references;   // ascending, each line once
    std::string spelling = {};          // as for MapEntry
};

inline constexpr std::string_view XREF_HEADING = "NAME     VALUE LINE    REFERENCES";
inline constexpr int XREF_REFERENCES_COLUMN = 24;  // 1-based
inline constexpr int XREF_REFERENCE_WIDTH = 7;      // six digits and a blank

// How many references fit on a line of `pageWidth` columns (at least one).
int xrefReferencesPerLine(int pageWidth);
// The lines of one entry, without line ends: the first with name, value and
// definition line, then continuation lines of references. `shift`: how much
// wider than 8 the name field is (the longest classic name's excess).
std::vector<std::string> xrefLines(const XrefEntry& entry, int pageWidth, size_t shift = 0);
class ListingWriter;

// The cross-reference pages: every page of them starts with the column
// heading (after the page header); `newPage` puts them on a page of their
// own after what the writer holds already.
void listCrossReference(ListingWriter& listing, const std::vector<XrefEntry>& entries, int pageWidth, bool newPage);

}  // namespace xasm
