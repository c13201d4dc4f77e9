// SPDX-License-Identifier: MIT
// The listing file writer: an 8192-byte character sink, the page model with
// form feeds and the page header, and the symbol file's opening and closing.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "output/text_file.h"
#include "platform/platform.h"

namespace xasm {

struct RunState;

constexpr size_t LISTING_BLOCK_SIZE = 8192;

class ListingWriter {
public:
    // One question for both the listing being on and the block having
    // room: the capacity is 0 while it is off.
    void put(uint8_t c)
    {
        if (fill_ < capacity_) {
            buffer_[fill_++] = c;
            return;
        }
        if (!enabled_) return;
        flush();
        buffer_[fill_++] = c;
    }
    void put(const uint8_t* bytes, size_t count)
    {
        // Most pieces fit in the block; the rest are split at its end, so
        // that every write but the last is a whole block.
        if (count <= capacity_ - fill_) {
            std::memcpy(buffer_.data() + fill_, bytes, count);
            fill_ += count;
            return;
        }
        if (!enabled_) return;
        putAcrossBlocks(bytes, count);
    }
    // The room left in the block (none while the listing is off): up to
    // that many bytes may be stored from `tail()` on, and `keep` makes the
    // first `count` of them part of the listing.
    size_t room() const { return capacity_ - fill_; }
    uint8_t* tail() { return buffer_.data() + fill_; }
    void keep(size_t count) { fill_ += count; }
    void put(std::string_view text) { put(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
    void putHexByte(uint8_t b);
    void putBlanks(int count)
    {
        for (int i = 0; i < count; ++i) put(' ');
    }

    // Set-up of pass 2.
    void begin(Platform& platform, std::unique_ptr<File> file, bool listingOn, int pageLength,
               std::string pageHeader);
    void flush();
    void close();

    // The page model: each line counts on its page, and a full page is
    // followed by a form feed and the page header.
    void endLine();
    // Counts a line whose line end was written already (a copied source line).
    void countLine()
    {
        // The page line is never negative: an unpaged listing (length 0)
        // always takes the second question, which keeps it from page breaks.
        if (pageLine < pageLength - 1)
            ++pageLine;
        else if (pageLength != 0)
            newPage();
    }
    // The page header line, when the source gave a title.
    void printPageHeader();
    void newPage();

    // Page model: lines per page (0 = unpaged), the current line.
    int pageLength = 66;
    int pageLine = 0;
    std::string pageHeader;
    TextFile symbolFile;
    // What the console says when the file takes less than it is given.
    std::string_view fullDiskReport = "disk full cannot finish listing\n";

private:
    void putAcrossBlocks(const uint8_t* bytes, size_t count);

    std::array<uint8_t, LISTING_BLOCK_SIZE> buffer_ {};
    size_t fill_ = 0;
    bool enabled_ = false;
    // The block's size while the listing is on, else 0 (and so is the fill).
    size_t capacity_ = 0;
    Platform* platform_ = nullptr;
    std::unique_ptr<File> file_;
};

// The set-up of pass 2: the symbol file and the listing file when they are
// wanted (a file that cannot be created is diagnostic 42), and the page model.
void openListing(ListingWriter& listing, RunState& run, const std::string& titleText);
// Closes the symbol file and the listing.
void closeListing(ListingWriter& listing);
std::string buildPageHeader(const std::string& titleText, const std::string& headerText);

}  // namespace xasm
