// SPDX-License-Identifier: MIT
#include "output/symbol_reports.h"

#include <algorithm>

#include "output/hex_digits.h"
#include "output/listing_lines.h"
#include "output/listing_writer.h"

namespace xasm {

namespace {

constexpr std::string_view MAP_HEADING = "NAME      VALUE LOAD  KIND      SEGMENT";
// 1-based columns of the map's fields.
constexpr size_t MAP_VALUE_COLUMN = 11;
constexpr size_t MAP_LOAD_COLUMN = 17;
constexpr size_t MAP_KIND_COLUMN = 23;
constexpr size_t MAP_SEGMENT_COLUMN = 33;
static_assert(MAP_HEADING.find("VALUE") + 1 == MAP_VALUE_COLUMN && MAP_HEADING.find("LOAD") + 1 == MAP_LOAD_COLUMN &&
                  MAP_HEADING.find("KIND") + 1 == MAP_KIND_COLUMN &&
                  MAP_HEADING.find("SEGMENT") + 1 == MAP_SEGMENT_COLUMN,
              "the map heading stands over its columns");
static_assert(XREF_HEADING.find("REFERENCES") + 1 == XREF_REFERENCES_COLUMN,
              "the cross-reference heading stands over its columns");

std::string hex4(uint16_t value) { return hexWordText(value); }

std::string trimmedName(const SymbolName& name)
{
    std::string text = nameText(name);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string_view kindText(SymbolKind kind)
{
    switch (kind) {
    case SymbolKind::Label: return "label";
    case SymbolKind::Constant: return "constant";
    case SymbolKind::Set: return "set";
    case SymbolKind::Segment: return "segment";
    case SymbolKind::Undefined: return "undefined";
    }
    return "";
}

// Pads `line` with blanks up to the 1-based `column`.
void padTo(std::string& line, size_t column)
{
    if (line.size() < column - 1) line.append(column - 1 - line.size(), ' ');
}

std::string mapLine(const MapEntry& entry)
{
    std::string line = nameText(entry.name);
    padTo(line, MAP_VALUE_COLUMN);
    line += hex4(entry.value);
    padTo(line, MAP_LOAD_COLUMN);
    if (entry.load) line += hex4(*entry.load);
    padTo(line, MAP_KIND_COLUMN);
    line += kindText(entry.kind);
    if (entry.kind == SymbolKind::Label) {
        padTo(line, MAP_SEGMENT_COLUMN);
        line += trimmedName(entry.segment);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

bool byName(const MapEntry& a, const MapEntry& b) { return nameKey(a.name) < nameKey(b.name); }

bool byValue(const MapEntry& a, const MapEntry& b)
{
    return a.value != b.value ? a.value < b.value : byName(a, b);
}

}  // namespace

std::string formatMap(std::string_view sourceName, std::vector<MapEntry> entries)
{
    std::string text = "Map of " + std::string(sourceName) + "\r\n";
    auto section = [&](std::string_view title, bool (*order)(const MapEntry&, const MapEntry&)) {
        std::sort(entries.begin(), entries.end(), order);
        text += "\r\n" + std::string(title) + "\r\n" + std::string(MAP_HEADING) + "\r\n";
        for (const MapEntry& entry : entries) text += mapLine(entry) + "\r\n";
    };
    section("Symbols by name", byName);
    section("Symbols by value", byValue);
    return text;
}

std::string formatNoice(std::vector<MapEntry> entries)
{
    std::sort(entries.begin(), entries.end(), byName);
    std::string text;
    for (const MapEntry& entry : entries) {
        if (entry.kind == SymbolKind::Segment || entry.kind == SymbolKind::Undefined) continue;
        text += "DEF " + trimmedName(entry.name) + " 0x" + hex4(entry.value) + "\r\n";
    }
    return text;
}


int xrefReferencesPerLine(int pageWidth)
{
    int fit = (pageWidth - (XREF_REFERENCES_COLUMN - 1) + 1) / XREF_REFERENCE_WIDTH;
    return std::max(fit, 1);
}

std::vector<std::string> xrefLines(const XrefEntry& entry, int pageWidth)
{
    std::string head = nameText(entry.name) + " " + hex4(entry.value) + "  " +
                       (entry.definedLine != 0 ? sixDigitLineNumber(entry.definedLine) : std::string(6, ' '));
    std::vector<std::string> lines;
    size_t perLine = static_cast<size_t>(xrefReferencesPerLine(pageWidth));
    size_t at = 0;
    do {
        std::string line = lines.empty() ? head : std::string(XREF_REFERENCES_COLUMN - 3, ' ');
        for (size_t i = 0; i < perLine && at < entry.references.size(); ++i, ++at)
            line += (i == 0 ? "  " : " ") + sixDigitLineNumber(entry.references[at]);
        lines.push_back(std::move(line));
    } while (at < entry.references.size());
    return lines;
}

void listCrossReference(ListingWriter& listing, const std::vector<XrefEntry>& entries, int pageWidth, bool newPage)
{
    if (newPage) listing.newPage();
    bool headingDue = true;
    // A line end that fills the page starts the next one, whose first line
    // is the heading again; an unpaged listing has only the first.
    auto endLine = [&]() {
        int before = listing.pageLine;
        listing.endLine();
        headingDue = listing.pageLength != 0 && listing.pageLine <= before;
    };
    if (entries.empty()) {
        listing.put(XREF_HEADING);
        endLine();
    }
    for (const XrefEntry& entry : entries) {
        for (const std::string& line : xrefLines(entry, pageWidth)) {
            if (headingDue) {
                listing.put(XREF_HEADING);
                endLine();
            }
            listing.put(line);
            endLine();
        }
    }
}

}  // namespace xasm
