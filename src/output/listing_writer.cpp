// SPDX-License-Identifier: MIT
#include "output/listing_writer.h"

#include "driver/asm_state.h"
#include "output/hex_digits.h"

namespace xasm {

namespace {


bool unpaged(const ListingWriter& listing) { return listing.pageLength == 0; }

}  // namespace

void ListingWriter::putHexByte(uint8_t b)
{
    uint8_t digits[2];
    formatHexByte(digits, b);
    put(digits[0]);
    put(digits[1]);
}

void ListingWriter::begin(Platform& platform, std::unique_ptr<File> file, bool listingOn, int length,
                          std::string header)
{
    platform_ = &platform;
    file_ = std::move(file);
    fill_ = 0;
    enabled_ = file_ != nullptr && listingOn;
    pageLength = length;
    pageHeader = std::move(header);
}

void ListingWriter::flush()
{
    if (file_ && fill_ > 0) {
        size_t written = file_->write(buffer_.data(), fill_);
        if (written < fill_) platform_->consoleWrite("disk full cannot finish listing\n");
    }
    fill_ = 0;
}

void ListingWriter::close()
{
    if (!file_) return;
    flush();
    file_->close();
    file_.reset();
    enabled_ = false;
}

void countListingLine(AsmState& state)
{
    ListingWriter& listing = state.listing;
    if (unpaged(listing)) return;
    if (listing.pageLine < listing.pageLength - 1)
        ++listing.pageLine;
    else
        newListingPage(state);
}

void endListingLine(AsmState& state)
{
    state.listing.put(CR);
    state.listing.put(LF);
    countListingLine(state);
}

void printPageHeader(AsmState& state)
{
    if (state.titleText.empty()) return;
    state.listing.put(state.listing.pageHeader);
    endListingLine(state);
}

void newListingPage(AsmState& state)
{
    // An unpaged listing has no page breaks at all.
    if (unpaged(state.listing)) return;
    state.listing.put(FF);
    state.listing.pageLine = 1;
    printPageHeader(state);
}

std::string buildPageHeader(const std::string& titleText, const std::string& headerText)
{
    if (titleText.empty()) return {};
    std::string header = "Title: " + titleText + headerText;
    if (header.size() > MAX_TEXT) header.resize(MAX_TEXT);
    return header;
}

void openListing(AsmState& state)
{
    AsmOptions& options = state.options;
    if (options.symbolFile) {
        OpenResult created = state.outputs.create(state.names.symbolFileName);
        if (created.file) {
            state.listing.symbolFile = TextFile(std::move(created.file));
        } else {
            recordDiagnostic(state, DIAG_CANNOT_OPEN_LISTING, 0);
            options.symbolFile = false;
        }
    }
    std::unique_ptr<File> file;
    if (options.listingWanted) {
        OpenResult created = state.outputs.create(state.names.listName);
        if (created.file) {
            file = std::move(created.file);
        } else {
            recordDiagnostic(state, DIAG_CANNOT_OPEN_LISTING, 0);
            options.listingWanted = false;
        }
    }
    state.listing.begin(state.platform, std::move(file), options.listingOn, effectivePageLength(options),
                        buildPageHeader(state.titleText, state.names.headerText));
}

void closeListing(AsmState& state)
{
    state.listing.symbolFile.close();
    state.listing.close();
}

}  // namespace xasm
