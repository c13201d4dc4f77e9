// SPDX-License-Identifier: MIT
#include "core/output_options.h"

namespace xasm {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of 1..maxDigits hex digits after an optional "$" or "0x".
std::optional<uint32_t> parseHex(std::string_view text, size_t maxDigits)
{
    if (text.substr(0, 1) == "$")
        text.remove_prefix(1);
    else if (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X")
        text.remove_prefix(2);
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        int digit = hexValue(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

}  // namespace

std::optional<uint8_t> parseHexByte(std::string_view text)
{
    std::optional<uint32_t> value = parseHex(text, 2);
    if (!value) return std::nullopt;
    return static_cast<uint8_t>(*value);
}

std::optional<AddressRange> parseAddressRange(std::string_view text)
{
    size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::optional<uint32_t> first = parseHex(text.substr(0, dash), 4);
    std::optional<uint32_t> last = parseHex(text.substr(dash + 1), 4);
    if (!first || !last || *first > *last) return std::nullopt;
    return AddressRange {static_cast<uint16_t>(*first), static_cast<uint16_t>(*last)};
}

std::optional<int> parseRecordLength(std::string_view text)
{
    if (text.empty() || text.size() > 2) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < MIN_RECORD_LENGTH || value > MAX_RECORD_LENGTH) return std::nullopt;
    return value;
}

std::string headerTextProblem(std::string_view text)
{
    if (text.size() > MAX_HEADER_TEXT)
        return "the text is longer than " + std::to_string(MAX_HEADER_TEXT) + " characters";
    for (char c : text)
        if (c < ' ' || c > '~') return "the text holds a character that is not printable ASCII";
    return {};
}

std::vector<std::string> outputOptionConflicts(const OutputOptions& options)
{
    std::vector<std::string> conflicts;
    if (!options.binary) {
        if (options.fill) conflicts.push_back("--fill needs --binary");
        if (options.image) conflicts.push_back("--image needs --binary");
        return conflicts;
    }
    // A raw image has no records to order, head or cut.
    if (options.sorted) conflicts.push_back("--sorted does nothing with --binary");
    if (options.srecHeader) conflicts.push_back("--srec-header does nothing with --binary");
    if (options.recordLength) conflicts.push_back("--srec-length does nothing with --binary");
    return conflicts;
}

}  // namespace xasm
