// SPDX-License-Identifier: MIT
#include "output/symbol_listing.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "core/options.h"
#include "output/hex_digits.h"
#include "output/listing_writer.h"
#include "symbols/symbol_table.h"

namespace xasm {

namespace {

// An entry is the name, "=", four hex digits and two blanks, in a column of
// the name's width and 8 more: 16 with the 8-character names of the native
// dialect (the page holds width div 16 columns). In the classic syntax the
// names are as wide as the longest one listed, but never narrower.
constexpr size_t ENTRY_EXTRA = 8;

// The length of "=", the value and two blanks after a name on the pages.
constexpr size_t VALUE_PART = 7;

// Copies the spelling of a classic name to `out`, blank-padded to `width`
// (at most LONG_NAME_LENGTH, as a name is), and returns the length copied.
size_t copyPaddedSpelling(const SymbolTable& symbols, SymbolRef ref, size_t width, char* out)
{
    std::string_view name = symbols.spelling(ref).substr(0, LONG_NAME_LENGTH);
    width = std::min(std::max(width, name.size()), LONG_NAME_LENGTH);
    std::memcpy(out, name.data(), name.size());
    std::memset(out + name.size(), ' ', width - name.size());
    return width;
}

// A line of the symbol file: the value, a blank, the name and CR LF.
void writeSymbolFileLine(const SymbolTable& symbols, TextFile& file, const ListedSymbol& symbol, uint16_t value)
{
    char line[4 + 1 + LONG_NAME_LENGTH + 2];
    formatHexWord(line, value);
    line[4] = ' ';
    size_t length = 5;
    if (symbols.classic()) {
        length += copyPaddedSpelling(symbols, symbol.ref(), NAME_LENGTH, line + length);
    } else {
        SymbolName name = nameOfKey(symbol.key());
        std::memcpy(line + length, name.data(), NAME_LENGTH);
        length += NAME_LENGTH;
    }
    line[length++] = '\r';
    line[length++] = '\n';
    file.write(std::string_view(line, length));
}

// "=", the value and two blanks, after the name.
void formatValuePart(char* out, uint16_t value)
{
    out[0] = '=';
    formatHexWord(out + 1, value);
    out[5] = out[6] = ' ';
}

// A native entry, the name and its value part, stored in the listing's
// block as two words made in registers, where the block has room for both
// (the second word's last byte is not kept): an entry made of smaller
// stores and read back as words would wait for the stores to be done.
// Returns false where it cannot, and nothing is written.
bool putNativeEntry(ListingWriter& listing, uint64_t key, uint16_t value)
{
    static_assert(NAME_LENGTH == sizeof(uint64_t) && VALUE_PART < sizeof(uint64_t), "an entry fills two words but a byte");
    if constexpr (std::endian::native != std::endian::little) return false;
    if (listing.room() < 2 * sizeof(uint64_t)) return false;
    uint16_t high, low;
    std::memcpy(&high, HEX_PAIRS[value >> 8].data(), sizeof high);
    std::memcpy(&low, HEX_PAIRS[value & 0xFF].data(), sizeof low);
    uint64_t name = __builtin_bswap64(key);  // the name's bytes in order
    // "=", the four digits and the two blanks, a byte of them in each byte
    // from the lowest on (and a blank more).
    uint64_t valuePart = uint64_t {'='} | uint64_t {high} << 8 | uint64_t {low} << 24 | 0x2020200000000000ULL;
    uint8_t* out = listing.tail();
    std::memcpy(out, &name, sizeof name);
    std::memcpy(out + sizeof name, &valuePart, sizeof valuePart);
    listing.keep(NAME_LENGTH + VALUE_PART);
    return true;
}

// `filing`: the symbol file is asked for and open, which the printing of
// the pages cannot change. `classic`: the table's dialect, asked once a
// page, not at every entry.
template <bool classic>
void listSymbolEntry(const SymbolTable& symbols, ListingWriter& listing, bool filing, const ListedSymbol& symbol,
                     size_t nameWidth)
{
    if constexpr (classic) {
        uint16_t value = symbols.listedValue(symbol);
        if (filing && symbols.listedInSymbolFile(symbol))
            writeSymbolFileLine(symbols, listing.symbolFile, symbol, value);
        char entry[LONG_NAME_LENGTH + VALUE_PART];
        size_t width = copyPaddedSpelling(symbols, symbol.ref(), nameWidth, entry);
        formatValuePart(entry + width, value);
        listing.put(std::string_view(entry, width + VALUE_PART));
        return;
    }
    uint16_t value = symbol.value();
    if (filing && symbol.inSymbolFile()) writeSymbolFileLine(symbols, listing.symbolFile, symbol, value);
    if (putNativeEntry(listing, symbol.key(), value)) return;
    // A native entry in one piece of a known size.
    char entry[NAME_LENGTH + VALUE_PART];
    SymbolName name = nameOfKey(symbol.key());
    std::memcpy(entry, name.data(), NAME_LENGTH);
    formatValuePart(entry + NAME_LENGTH, value);
    listing.put(std::string_view(entry, sizeof entry));
}

// From this many classic names on, their entries and spellings (16 bytes
// and more a name) outgrow the caches, and the pages ask for them ahead:
// a tenth less time for 611,085 names; 61,000 names gain nothing from it.
constexpr size_t PREFETCHED_CLASSIC_NAMES = 65536;

// A classic entry's name lies at a random place, found through another:
// the entry below `index` (printed a row later) is asked for by its
// spelling, whose place its name's entry (asked for a row ago) holds, and
// the one below that by its name's entry.
void prefetchClassicEntries(const SymbolTable& symbols, std::span<const ListedSymbol> page, size_t index)
{
    if (index + 1 < page.size()) symbols.prefetchListedSpelling(page[index + 1]);
    if (index + 2 < page.size()) symbols.prefetchListedName(page[index + 2]);
}

// Prints the gathered entries column by column: entry k of column c is
// entry (c - 1) * rows + k of the page. A row takes one entry of each
// column, a stride that the processor does not foresee, so that each entry
// of a large table would wait for its cache line: the lines of the next
// page are asked for a few with each row.
template <bool classic>
void printPage(const SymbolTable& symbols, ListingWriter& listing, bool filing, std::span<const ListedSymbol> page,
               size_t rows, size_t nameWidth, std::span<const ListedSymbol> nextPage, bool prefetchingNames)
{
    constexpr size_t PER_LINE = 64 / sizeof(ListedSymbol);
    rows = std::min(rows, page.size());
    size_t linesPerRow = rows == 0 ? 0 : (nextPage.size() / PER_LINE + rows) / rows;
    size_t ahead = 0;
    for (size_t row = 0; row < rows; ++row) {
        for (size_t line = 0; line < linesPerRow && ahead < nextPage.size(); ++line, ahead += PER_LINE)
            __builtin_prefetch(&nextPage[ahead]);
        for (size_t index = row; index < page.size(); index += rows) {
            if (classic && prefetchingNames) prefetchClassicEntries(symbols, page, index);
            listSymbolEntry<classic>(symbols, listing, filing, page[index], nameWidth);
        }
        listing.endLine();
    }
}

// The width of the names on the pages: 8, or the longest classic name.
size_t nameWidthOf(const SymbolTable& symbols) { return std::max(NAME_LENGTH, symbols.longestListedName()); }

}  // namespace

std::string hexWord(uint16_t value)
{
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4) text.push_back(HEX_DIGITS[(value >> shift) & 15]);
    text.push_back(' ');
    return text;
}

void listSymbolTable(SymbolTable& symbols, ListingWriter& listing, const AsmOptions& options)
{
    ListedSymbols listed = symbols.symbolsInPageOrder(symbols.releaseNameIndex());
    size_t nameWidth = nameWidthOf(symbols);
    size_t columns = static_cast<size_t>(effectivePageWidth(options)) / (nameWidth + ENTRY_EXTRA);
    int pageLength = listing.pageLength;
    bool unpaged = pageLength == 0;
    size_t rows = unpaged ? 0 : static_cast<size_t>(pageLength - 1);
    // A page takes one entry more than its columns hold (that entry is
    // printed after the last column of its first row), and a run of full
    // pages is followed by an empty one: the layout the listings of the
    // programs have always had.
    size_t pageSize = unpaged ? listed.size() + 1 : columns * rows + 1;
    bool filing = options.symbolFile && listing.symbolFile.isOpen();
    bool prefetchingNames = symbols.classic() && listed.size() >= PREFETCHED_CLASSIC_NAMES;
    std::span<const ListedSymbol> rest(listed);
    for (;;) {
        std::span<const ListedSymbol> page = rest.first(std::min(pageSize, rest.size()));
        rest = rest.subspan(page.size());
        listing.newPage();
        if (unpaged) rows = columns == 0 ? page.size() : (page.size() + columns - 1) / columns;
        std::span<const ListedSymbol> nextPage = rest.first(std::min(pageSize, rest.size()));
        if (symbols.classic())
            printPage<true>(symbols, listing, filing, page, rows, nameWidth, nextPage, prefetchingNames);
        else
            printPage<false>(symbols, listing, filing, page, rows, nameWidth, nextPage, prefetchingNames);
        if (page.size() < pageSize) break;
    }
}

}  // namespace xasm
