// SPDX-License-Identifier: MIT
// Where pass 2 stands in the code: the location of the next object byte,
// the origin of the current segment, the address the listing line shows and
// the code bytes it lists.
#pragma once

#include <array>
#include <cstdint>

namespace xasm {

constexpr int LINE_BYTE_SLOTS = 8;

struct LineBytes {
    std::array<uint8_t, LINE_BYTE_SLOTS> bytes {};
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
