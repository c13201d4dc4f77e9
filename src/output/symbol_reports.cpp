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

// Pads `line` with blanks up to the 1-based `column`; a field that reaches
// the column already (a long classic name) gets one blank after it.
void padTo(std::string& line, size_t column)
{
    if (line.size() < column - 1)
        line.append(column - 1 - line.size(), ' ');
    else if (!line.empty() && line.back() != ' ')
        line += ' ';
}

// The name as the reports show it: 8 characters, or a longer classic one.
std::string shownName(const SymbolName& name, const std::string& spelling)
{
    if (spelling.empty()) return nameText(name);
    std::string text = spelling;
    if (text.size() < NAME_LENGTH) text.append(NAME_LENGTH - text.size(), ' ');
    return text;
}

std::string upperCaseOf(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// How many columns the fields stand further right because a classic name
// is longer than 8 characters (0 in the native dialect).
template <class Entry>
size_t widening(const std::vector<Entry>& entries)
{
    size_t longest = NAME_LENGTH;
    for (const Entry& entry : entries) longest = std::max(longest, entry.spelling.size());
    return longest - NAME_LENGTH;
}

std::string mapLine(const MapEntry& entry, size_t shift)
{
    std::string line = shownName(entry.name, entry.spelling);
    padTo(line, MAP_VALUE_COLUMN + shift);
    line += hex4(entry.value);
    padTo(line, MAP_LOAD_COLUMN + shift);
    if (entry.load) line += hex4(*entry.load);
    padTo(line, MAP_KIND_COLUMN + shift);
    line += kindText(entry.kind);
    if (entry.kind == SymbolKind::Label) {
        padTo(line, MAP_SEGMENT_COLUMN + shift);
        line += entry.segmentSpelling.empty() ? trimmedName(entry.segment) : entry.segmentSpelling;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

bool byName(const MapEntry& a, const MapEntry& b)
{
    if (nameKey(a.name) != nameKey(b.name) || (a.spelling.empty() && b.spelling.empty()))
        return nameKey(a.name) < nameKey(b.name);
    return upperCaseOf(a.spelling) < upperCaseOf(b.spelling);
}

bool byValue(const MapEntry& a, const MapEntry& b)
{
    return a.value != b.value ? a.value < b.value : byName(a, b);
}

}  // namespace

std::string formatMap(std::string_view sourceName, std::vector<MapEntry> entries)
{
    std::string text = "Map of " + std::string(sourceName) + "\r\n";
    size_t shift = widening(entries);
    std::string heading(MAP_HEADING);
    heading.insert(MAP_VALUE_COLUMN - 1, shift, ' ');
    auto section = [&](std::string_view title, bool (*order)(const MapEntry&, const MapEntry&)) {
        std::sort(entries.begin(), entries.end(), order);
        text += "\r\n" + std::string(title) + "\r\n" + heading + "\r\n";
        for (const MapEntry& entry : entries) text += mapLine(entry, shift) + "\r\n";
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
        std::string name = entry.spelling.empty() ? trimmedName(entry.name) : entry.spelling;
        text += "DEF " + name + " 0x" + hex4(entry.value) + "\r\n";
    }
    return text;
}


int xrefReferencesPerLine(int pageWidth)
{
    int fit = (pageWidth - (XREF_REFERENCES_COLUMN - 1) + 1) / XREF_REFERENCE_WIDTH;
    return std::max(fit, 1);
}

std::vector<std::string> xrefLines(const XrefEntry& entry, int pageWidth, size_t shift)
{
    std::string name = shownName(entry.name, entry.spelling);
    name.append(NAME_LENGTH + shift - std::min(name.size(), NAME_LENGTH + shift), ' ');
    std::string head = name + " " + hex4(entry.value) + "  " +
                       (entry.definedLine != 0 ? sixDigitLineNumber(entry.definedLine) : std::string(6, ' '));
    std::vector<std::string> lines;
    size_t perLine = static_cast<size_t>(xrefReferencesPerLine(pageWidth - static_cast<int>(shift)));
    size_t at = 0;
    do {
        std::string line = lines.empty() ? head : std::string(XREF_REFERENCES_COLUMN - 3 + shift, ' ');
        for (size_t i = 0; i < perLine && at < entry.references.size(); ++i, ++at)
            line += (i == 0 ? "  " : " ") + sixDigitLineNumber(entry.references[at]);
        lines.push_back(std::move(line));
    } while (at < entry.references.size());
    return lines;
}

void listCrossReference(ListingWriter& listing, const std::vector<XrefEntry>& entries, int pageWidth, bool newPage)
{
    if (newPage) listing.newPage();
    size_t shift = widening(entries);
    std::string heading(XREF_HEADING);
    heading.insert(NAME_LENGTH, shift, ' ');
    bool headingDue = true;
    // A line end that fills the page starts the next one, whose first line
    // is the heading again; an unpaged listing has only the first.
    auto endLine = [&]() {
        int before = listing.pageLine;
        listing.endLine();
        headingDue = listing.pageLength != 0 && listing.pageLine <= before;
    };
    if (entries.empty()) {
        listing.put(heading);
        endLine();
    }
    for (const XrefEntry& entry : entries) {
        for (const std::string& line : xrefLines(entry, pageWidth, shift)) {
            if (headingDue) {
                listing.put(heading);
                endLine();
            }
            listing.put(line);
            endLine();
        }
    }
}

}  // namespace xasm
