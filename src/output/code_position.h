// SPDX-License-Identifier: MIT
// Where pass 2 stands in the code: the location of the next object byte,
// the origin of the current segment, the address the listing line shows and
// the code bytes it lists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace xasm {

constexpr int LINE_BYTE_SLOTS = 8;
// A run of code bytes from the record stream is stored this many bytes
// wide, whatever its length: the arrays it goes to have that much room
// after their last slot.
inline constexpr size_t CODE_RUN_WIDTH = 8;

// The first LINE_BYTE_SLOTS code bytes of the line (only `count` of the
// slots count).
struct LineBytes {
    std::array<uint8_t, LINE_BYTE_SLOTS + CODE_RUN_WIDTH> bytes {};
    int count = 0;
};

struct PassTwoState {
    void resetForPass2()
    {
        passTwoLocation = 0;
        currentOrigin = 0;
        lineAddress = 0;
        showValuePending = false;
        lineBytes.count = 0;
    }

    uint16_t passTwoLocation = 0;
    uint16_t currentOrigin = 0;
    uint16_t lineAddress = 0;
    uint16_t shownValue = 0;
    bool showValuePending = false;
    LineBytes lineBytes;
};

}  // namespace xasm
