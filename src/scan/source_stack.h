// SPDX-License-Identifier: MIT
// The stack of source inputs: the source file at the bottom, above it the
// included files and the expansions being read. The reader always reads the
// top; an input is entered and left only between two lines, so reading a
// character costs what it costs without the stack.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/source_frames.h"
#include "platform/platform.h"
#include "scan/reader.h"

namespace xasm {

class SourceStack {
public:
    SourceStack(SourceReader& reader, Platform& platform, SourceFrames& frames)
        : reader_(reader), platform_(platform), frames_(frames)
    {
    }

    // Continues the reader with the first line of a frame's input; the input
    // below waits where it stands. A file frame reads `file`, or opens its
    // file again (pass 2) when none is given.
    void enter(uint32_t frame, std::unique_ptr<File> file = nullptr);
    // Back to the input below, where it stood.
    void leave();
    // Inputs above the source file.
    size_t depth() const { return saved_.size(); }
    // Only the source file is left, as it stands.
    void reset();

private:
    struct Saved {
        const uint8_t* data;
        size_t readPosition;
        size_t validEnd;
        bool exhausted;
        NestedInput* nested;
        uint8_t curChar;
        uint32_t lineFeedsRead;
    };

    SourceReader& reader_;
    Platform& platform_;
    SourceFrames& frames_;
    std::vector<Saved> saved_;
    std::vector<std::unique_ptr<NestedInput>> inputs_;
};

}  // namespace xasm
