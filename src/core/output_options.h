// SPDX-License-Identifier: MIT
// The options that shape the outputs for other tools: raw images, S-record
// headers, lengths and order, output names and folders, the symbol reports
// and a quiet console. None of them changes what the switches write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xasm {

// An inclusive range of load addresses.
struct AddressRange {
    uint16_t first = 0;
    uint16_t last = 0;
    bool contains(uint16_t address) const { return address >= first && address <= last; }
    size_t size() const { return size_t {last} - first + 1; }
};

constexpr int MIN_RECORD_LENGTH = 1;
constexpr int MAX_RECORD_LENGTH = 32;
constexpr int DEFAULT_RECORD_LENGTH = 16;
// An S0 record's count byte covers the address, the data and the checksum.
constexpr size_t MAX_HEADER_TEXT = 255 - 2 - 1;
constexpr uint8_t DEFAULT_FILL = 0xFF;

struct OutputOptions {
    bool binary = false;                // --binary
    std::optional<uint8_t> fill;        // --fill
    std::optional<AddressRange> image;  // --image
    bool overlapWarnings = false;       // --overlap-warnings
    bool srecHeader = false;            // --srec-header
    std::optional<std::string> srecHeaderText;
    std::optional<int> recordLength;    // --srec-length
    bool sorted = false;                // --sorted
    std::string outputDir;              // --output-dir
    std::string objectName;             // --object
    std::string listingName;            // --listing
    std::string symbolsName;            // --symbols
    std::string mapName;                // --map
    std::string noiceName;              // --noice
    bool xref = false;                  // --xref
    std::string xrefName;               // --xref=FILE
    bool quiet = false;                 // --quiet

    int dataBytesPerRecord() const { return recordLength.value_or(DEFAULT_RECORD_LENGTH); }
    uint8_t fillByte() const { return fill.value_or(DEFAULT_FILL); }
    // An address written twice draws a warning.
    bool checksOverlaps() const { return binary || overlapWarnings; }
};

// One or two hex digits, with or without "$" or "0x" in front.
std::optional<uint8_t> parseHexByte(std::string_view text);
// START-END, each one to four hex digits as above, START not above END.
std::optional<AddressRange> parseAddressRange(std::string_view text);
// A decimal number from MIN_RECORD_LENGTH to MAX_RECORD_LENGTH.
std::optional<int> parseRecordLength(std::string_view text);
// Empty when the text may stand in an S0 record, else why not.
std::string headerTextProblem(std::string_view text);

// The options given together that contradict each other, one message each
// (without "option "), in a fixed order.
std::vector<std::string> outputOptionConflicts(const OutputOptions& options);

}  // namespace xasm
