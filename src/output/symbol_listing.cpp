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

constexpr int ENTRY_WIDTH = 16;  // columns of the page: width div 16

void writeSymbolFileLine(ListingWriter& listing, const AsmOptions& options, const SymbolRecord& symbol)
{
    TextFile& file = listing.symbolFile;
    if (!options.symbolFile || !file.isOpen()) return;
    std::string line = hexWord(symbol.value);
    line.append(symbol.name.data(), NAME_LENGTH);
    line += "\r\n";
    file.write(line);
}

void listSymbolEntry(ListingWriter& listing, const AsmOptions& options, const SymbolRecord& symbol)
{
    if (symbol.inSymbolFile) writeSymbolFileLine(listing, options, symbol);
    for (char c : symbol.name) listing.put(static_cast<uint8_t>(c));
    listing.put('=');
    listing.putHexByte(static_cast<uint8_t>(symbol.value >> 8));
    listing.putHexByte(static_cast<uint8_t>(symbol.value));
    listing.putBlanks(2);
}

// Prints the gathered entries column by column: entry k of column c is
// entry (c - 1) * rows + k of the page.
void printPage(const SymbolTable& symbols, ListingWriter& listing, const AsmOptions& options,
               const std::vector<SymbolRef>& page, size_t rows)
{
    rows = std::min(rows, page.size());
    for (size_t row = 0; row < rows; ++row) {
        for (size_t index = row; index < page.size(); index += rows)
            listSymbolEntry(listing, options, symbols[page[index]]);
        listing.endLine();
    }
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
    size_t columns = static_cast<size_t>(effectivePageWidth(options) / ENTRY_WIDTH);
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
        printPage(symbols, listing, options, page, rows);
    }
}

}  // namespace xasm
