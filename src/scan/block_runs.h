// SPDX-License-Identifier: MIT
// Runs of characters taken from the reader's block in one look, shared by
// the native and the classic scanner.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "scan/characters.h"
#include "scan/reader.h"

namespace xasm {

// How many of the `count` bytes at `bytes` belong to a run of `set`.
inline size_t runOf(const std::array<bool, 256>& set, const uint8_t* bytes, size_t count)
{
    size_t run = 0;
    while (run < count && set[bytes[run]]) ++run;
    return run;
}

// The length of the name of `set` that starts at `chars`, more than eight
// bytes of the block (`available`): the letters and digits among the first
// eight in one look, the rest (a ninth character, a _ or a . among the
// first eight) from the table.
inline size_t nameRunOf(const std::array<bool, 256>& set, const uint8_t* chars, size_t available)
{
    size_t run = chars::words::lettersAndDigitsAt(chars);
    if (set[chars[run]]) run += runOf(set, chars + run, available - run);
    return run;
}

// Passes over blanks and tabs: from the block in one look, unless the run
// goes on in the next block. Blanks before anything but a tab are taken
// eight bytes at a look (a line's indent is mostly eight of them).
inline void skipBlankRun(SourceReader& reader)
{
    if (!chars::BLANKS[reader.curChar]) return;
    const uint8_t* bytes = reader.cursorAfterRead();
    size_t available = reader.availableAfterRead();
    size_t run = 0;
    while (available - run > 8) {
        size_t blanks = chars::words::bytesBeforeMark(chars::words::load(bytes + run) ^ chars::words::BLANK_WORD);
        run += blanks;
        if (blanks == 8) continue;
        if (bytes[run] != TAB) {
            reader.passOver(run);
            return;
        }
        break;
    }
    run += runOf(chars::BLANKS, bytes + run, available - run);
    if (run < available)
        reader.passOver(run);
    else
        reader.consumeWhile<RunKind::Blanks>(chars::BLANKS, [](const uint8_t*, size_t) {});
}

}  // namespace xasm
