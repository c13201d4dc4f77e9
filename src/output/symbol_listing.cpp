// SPDX-License-Identifier: MIT
#include "output/symbol_listing.h"

#include <algorithm>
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

// The spelling of a classic name, blank-padded to `width`.
std::string paddedSpelling(const SymbolTable& symbols, SymbolRef ref, size_t width)
{
    std::string name(symbols.spelling(ref));
    if (name.size() < width) name.append(width - name.size(), ' ');
    return name;
}

void writeSymbolFileLine(const SymbolTable& symbols, ListingWriter& listing, const AsmOptions& options, SymbolRef ref)
{
    TextFile& file = listing.symbolFile;
    if (!options.symbolFile || !file.isOpen()) return;
    const SymbolRecord& symbol = symbols[ref];
    std::string line = hexWord(symbol.value);
    if (symbols.classic())
        line += paddedSpelling(symbols, ref, NAME_LENGTH);
    else
        line.append(symbol.name.data(), NAME_LENGTH);
    line += "\r\n";
    file.write(line);
}

void listSymbolEntry(const SymbolTable& symbols, ListingWriter& listing, const AsmOptions& options, SymbolRef ref,
                     size_t nameWidth)
{
    const SymbolRecord& symbol = symbols[ref];
    if (symbol.inSymbolFile) writeSymbolFileLine(symbols, listing, options, ref);
    if (symbols.classic())
        listing.put(paddedSpelling(symbols, ref, nameWidth));
    else
        for (char c : symbol.name) listing.put(static_cast<uint8_t>(c));
    listing.put('=');
    listing.putHexByte(static_cast<uint8_t>(symbol.value >> 8));
    listing.putHexByte(static_cast<uint8_t>(symbol.value));
    listing.putBlanks(2);
}

// Prints the gathered entries column by column: entry k of column c is
// entry (c - 1) * rows + k of the page.
void printPage(const SymbolTable& symbols, ListingWriter& listing, const AsmOptions& options,
               const std::vector<SymbolRef>& page, size_t rows, size_t nameWidth)
{
    rows = std::min(rows, page.size());
    for (size_t row = 0; row < rows; ++row) {
        for (size_t index = row; index < page.size(); index += rows)
            listSymbolEntry(symbols, listing, options, page[index], nameWidth);
        listing.endLine();
    }
}

// The width of the names on the pages: 8, or the longest classic name.
size_t nameWidthOf(const SymbolTable& symbols)
{
    size_t width = NAME_LENGTH;
    if (!symbols.classic()) return width;
    for (SymbolRef ref = 0; ref < symbols.size(); ++ref)
        if (symbols[ref].kind == TK_SYMBOL) width = std::max(width, symbols.spelling(ref).size());
    return width;
}

}  // namespace

std::string hexWord(uint16_t value)
{
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4) text.push_back(HEX_DIGITS[(value >> shift) & 15]);
    text.push_back(' ');
    return text;
}

void nextSymbol(const SymbolTable& symbols, SymbolCursor& cursor)
{
    if (cursor.current != NO_SYMBOL) {
        SymbolRef next = symbols[cursor.current].next;
        if (next != NO_SYMBOL) {
            cursor.current = next;
            return;
        }
    }
    int bucket = cursor.started ? cursor.c1 * BUCKET_CLASSES + cursor.c2 + 1 : 0;
    cursor.started = true;
    for (; bucket < BUCKET_CLASSES * BUCKET_CLASSES; ++bucket) {
        SymbolRef head = symbols.head(bucket / BUCKET_CLASSES, bucket % BUCKET_CLASSES);
        if (head != NO_SYMBOL) {
            cursor.c1 = bucket / BUCKET_CLASSES;
            cursor.c2 = bucket % BUCKET_CLASSES;
            cursor.current = head;
            return;
        }
    }
    cursor.c1 = BUCKET_CLASSES - 1;
    cursor.c2 = BUCKET_CLASSES - 1;
    cursor.current = NO_SYMBOL;
}

void listSymbolTable(const SymbolTable& symbols, ListingWriter& listing, const AsmOptions& options)
{
    size_t nameWidth = nameWidthOf(symbols);
    size_t columns = static_cast<size_t>(effectivePageWidth(options)) / (nameWidth + ENTRY_EXTRA);
    int pageLength = listing.pageLength;
    bool unpaged = pageLength == 0;
    size_t rows = unpaged ? 0 : static_cast<size_t>(pageLength - 1);
    size_t pageSize = unpaged ? symbols.size() + 1 : columns * rows + 1;

    SymbolCursor cursor;
    std::vector<SymbolRef> page;
    page.reserve(std::min(pageSize, symbols.size() + 1));
    bool exhausted = false;
    while (!exhausted) {
        page.clear();
        while (page.size() < pageSize) {
            nextSymbol(symbols, cursor);
            if (cursor.current == NO_SYMBOL) {
                exhausted = true;
                break;
            }
            if (symbols[cursor.current].kind == TK_SYMBOL) page.push_back(cursor.current);
        }
        listing.newPage();
        if (unpaged) rows = columns == 0 ? page.size() : (page.size() + columns - 1) / columns;
        printPage(symbols, listing, options, page, rows, nameWidth);
    }
}

}  // namespace xasm
