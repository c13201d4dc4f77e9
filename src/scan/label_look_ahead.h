// SPDX-License-Identifier: MIT
// The look for the labels of the lines ahead of the scan, shared by the
// native and the classic scanner: each asks, a few lines early, for the
// index slot of the label that a line begins with, so that a new label of
// a large table does not keep the scan waiting for its slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan/reader.h"

namespace xasm {

// Where the look for the labels of the lines ahead stands: in which block
// (by the reader's count of block changes), at the start of which line,
// and how many lines ahead of the scan that is.
constexpr int LABEL_LOOK_LINES = 4;
struct LabelLookAhead {
    uint64_t block = 0;
    const uint8_t* at = nullptr;
    int linesAhead = 0;
};

// The next line feed from `at` on, before `end`, or nullptr.
const uint8_t* nextLineFeed(const uint8_t* at, const uint8_t* end);

// The look-ahead passes over one more line (up to `end`) and asks for the
// slot of the label after it (`prefetchLabel(at, count)`, `count` bytes of
// the block from the line's start): false when the rest of the block has
// no line end.
template <class PrefetchLabel>
[[gnu::always_inline]] inline bool lookOneLineAhead(LabelLookAhead& look, const uint8_t* end, PrefetchLabel prefetchLabel)
{
    const uint8_t* lineFeed = nextLineFeed(look.at, end);
    if (lineFeed == nullptr) {
        // Nothing more to see in this block.
        look.linesAhead = LABEL_LOOK_LINES;
        return false;
    }
    look.at = lineFeed + 1;
    ++look.linesAhead;
    prefetchLabel(look.at, static_cast<size_t>(end - look.at));
    return true;
}

// At each line end the look-ahead passes over one more line of the block,
// the next line feed ending it, and asks for the slot of the label after
// it, which is then LABEL_LOOK_LINES lines ahead: time enough for a slot
// at a random place of a large table. It starts again, that many lines
// ahead, where the scan has caught up with it or the block has changed.
// The names of the operands are mostly those of lines just before (their
// slots are in the cache) or labels the look has asked for; the native
// scanner asks for the first one of a line without a label too (an .EQU's
// name). Inlined into the line end's scan: a call cost a fifth of it.
template <class PrefetchLabel>
[[gnu::always_inline]] inline void lookAheadForLabels(LabelLookAhead& look, const SourceReader& reader,
                                                      PrefetchLabel prefetchLabel)
{
    const uint8_t* here = reader.cursorAfterRead();
    const uint8_t* end = here + reader.availableAfterRead();
    if (look.block != reader.blockChanges || look.at < here) {
        look.block = reader.blockChanges;
        look.at = here;
        look.linesAhead = 0;
    } else {
        --look.linesAhead;  // the scan has come a line nearer
    }
    while (look.linesAhead < LABEL_LOOK_LINES && lookOneLineAhead(look, end, prefetchLabel)) {
    }
}

// The look-ahead's common step at a line end: it stood LABEL_LOOK_LINES
// ahead in the block being read, and passes over one more line. Without
// the loop of the full step the compiler keeps no constants in registers
// for it, so that the line end saves none: false when the look has to
// start again (the full step).
template <class PrefetchLabel>
[[gnu::always_inline]] inline bool lookAheadOneLine(LabelLookAhead& look, const SourceReader& reader,
                                                    PrefetchLabel prefetchLabel)
{
    const uint8_t* here = reader.cursorAfterRead();
    if (look.block != reader.blockChanges || look.at < here || look.linesAhead != LABEL_LOOK_LINES) return false;
    --look.linesAhead;
    lookOneLineAhead(look, here + reader.availableAfterRead(), prefetchLabel);
    return true;
}

}  // namespace xasm
