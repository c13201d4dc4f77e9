// SPDX-License-Identifier: MIT
#include "output/listing_writer.h"

#include "core/run_state.h"
#include "output/hex_digits.h"
#include "scan/reader.h"

namespace xasm {

void ListingWriter::putHexByte(uint8_t b)
{
    uint8_t digits[2];
    formatHexByte(digits, b);
    put(digits[0]);
    put(digits[1]);
}

void ListingWriter::putAcrossBlocks(const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        if (fill_ >= LISTING_BLOCK_SIZE) flush();
        size_t part = std::min(count, LISTING_BLOCK_SIZE - fill_);
        std::memcpy(buffer_.data() + fill_, bytes, part);
        fill_ += part;
        bytes += part;
        count -= part;
    }
}

void ListingWriter::begin(Platform& platform, std::unique_ptr<File> file, bool listingOn, int length,
                          std::string header)
{
    platform_ = &platform;
    file_ = std::move(file);
    fill_ = 0;
    enabled_ = file_ != nullptr && listingOn;
    capacity_ = enabled_ ? LISTING_BLOCK_SIZE : 0;
    pageLength = length;
    pageHeader = std::move(header);
}

void ListingWriter::flush()
{
    if (file_ && fill_ > 0) {
        // The listing goes on after a short block: each one is reported.
        file_->writeThen(buffer_.data(), fill_,
                         [platform = platform_, report = fullDiskReport, size = fill_](size_t written, const File&) {
                             if (written < size) platform->consoleWrite(report);
                         });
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
    capacity_ = 0;
}

void ListingWriter::endLine()
{
    put(CR);
    put(LF);
    countLine();
}

void ListingWriter::printPageHeader()
{
    // The header is empty exactly when the source gave no title.
    if (pageHeader.empty()) return;
    put(pageHeader);
    endLine();
}

void ListingWriter::newPage()
{
    // An unpaged listing has no page breaks at all.
    if (pageLength == 0) return;
    put(FF);
    pageLine = 1;
    printPageHeader();
}

std::string buildPageHeader(const std::string& titleText, const std::string& headerText)
{
    if (titleText.empty()) return {};
    std::string header = "Title: " + titleText + headerText;
    if (header.size() > MAX_TEXT) header.resize(MAX_TEXT);
    return header;
}

void openListing(ListingWriter& listing, RunState& run, const std::string& titleText)
{
    AsmOptions& options = run.options;
    std::string header = buildPageHeader(titleText, run.names.headerText);
    if (!options.listingWanted) {
        listing.begin(run.platform, nullptr, false, effectivePageLength(options), std::move(header));
        return;
    }
    if (options.symbolFile) {
        OpenResult created = run.outputs.create(run.names.symbolFileName);
        if (created.file) {
            listing.symbolFile = TextFile(std::move(created.file));
        } else {
            recordDiagnostic(run, DIAG_CANNOT_OPEN_LISTING, 0);
            options.symbolFile = false;
        }
    }
    std::unique_ptr<File> file;
    OpenResult created = run.outputs.create(run.names.listName);
    if (created.file) {
        file = std::move(created.file);
    } else {
        recordDiagnostic(run, DIAG_CANNOT_OPEN_LISTING, 0);
        options.listingWanted = false;
    }
    listing.begin(run.platform, std::move(file), options.listingOn, effectivePageLength(options), std::move(header));
}

void closeListing(ListingWriter& listing)
{
    listing.symbolFile.close();
    listing.close();
}

}  // namespace xasm
