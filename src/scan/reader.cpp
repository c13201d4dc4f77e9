// SPDX-License-Identifier: MIT
#include "scan/reader.h"

namespace xasm {

void SourceReader::refill()
{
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

}  // namespace xasm
