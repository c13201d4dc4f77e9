// SPDX-License-Identifier: MIT
// The values of the output options: hexadecimal bytes and address ranges,
// record lengths, header texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "output/rom_image.h"

namespace xasm {

constexpr int MIN_RECORD_LENGTH = 1;
constexpr int MAX_RECORD_LENGTH = 32;
// An S0 record's count byte covers the address, the data and the checksum.
constexpr size_t MAX_HEADER_TEXT = 255 - 2 - 1;

// One or two hex digits, with or without "$" or "0x" in front.
std::optional<uint8_t> parseHexByte(std::string_view text);
// START-END, each one to four hex digits as above, START not above END.
std::optional<AddressRange> parseAddressRange(std::string_view text);
// A decimal number from MIN_RECORD_LENGTH to MAX_RECORD_LENGTH.
std::optional<int> parseRecordLength(std::string_view text);
// Empty when the text may stand in an S0 record, else why not.
std::string headerTextProblem(std::string_view text);

}  // namespace xasm
