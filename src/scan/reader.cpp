// SPDX-License-Identifier: MIT
#include "scan/reader.h"

namespace xasm {

namespace {

// What every input delivers once it is used up.
constexpr std::array<uint8_t, 1> END_MARK = {END_OF_DATA};

}  // namespace

void SourceReader::refill()
{
    // The next character stands at position 0 of the next block.
    columnOrigin_ -= readPosition;
    ++blockChanges;
    if (nested) {
        refillNested();
        return;
    }
    readPosition = 0;
    size_t delivered = 0;
    if (!exhausted && file) {
        delivered = file->read(buffer.data(), SOURCE_BLOCK_SIZE);
        if (delivered != SOURCE_BLOCK_SIZE) exhausted = true;
    } else {
        exhausted = true;
    }
    if (delivered == 0) {
        buffer[0] = END_OF_DATA;
        delivered = 1;
    }
    validEnd = delivered;
}

void SourceReader::refillNested()
{
    readPosition = 0;
    NestedInput& input = *nested;
    if (input.file) {
        size_t delivered = 0;
        if (!exhausted) {
            delivered = input.file->read(input.block->data(), SOURCE_BLOCK_SIZE);
            if (delivered != SOURCE_BLOCK_SIZE) exhausted = true;
        }
        data = delivered == 0 ? END_MARK.data() : input.block->data();
        validEnd = delivered == 0 ? 1 : delivered;
        return;
    }
    if (input.fills > 0 && input.textSize > 0) {
        // Each delivery of the text starts again at its first line.
        --input.fills;
        data = input.text;
        validEnd = input.textSize;
        lineFeedsRead = 0;
        return;
    }
    exhausted = true;
    data = END_MARK.data();
    validEnd = 1;
}

}  // namespace xasm
