// SPDX-License-Identifier: MIT
#include "scan/source_stack.h"

namespace xasm {

void SourceStack::enter(uint32_t frame, std::unique_ptr<File> file)
{
    SourceReader& r = reader_;
    saved_.push_back({r.data, r.readPosition, r.validEnd, r.exhausted, r.nested, r.curChar, r.lineFeedsRead});
    const SourceFrame& f = frames_[frame];
    auto input = std::make_unique<NestedInput>();
    if (f.isFile()) {
        if (!file) {
            OpenResult opened = platform_.openRead(f.path);
            if (!opened.file) throw IoError(opened.error, "open", f.path, opened.reason);
            file = std::move(opened.file);
        }
        input->file = std::move(file);
        input->block = std::make_unique<std::array<uint8_t, SOURCE_BLOCK_SIZE>>();
    } else {
        input->text = reinterpret_cast<const uint8_t*>(f.text.data());
        input->textSize = f.text.size();
        input->fills = f.fills;
    }
    r.nested = input.get();
    inputs_.push_back(std::move(input));
    frames_.current = frame;
    r.startReading();
}

void SourceStack::leave()
{
    if (saved_.empty()) return;
    const Saved& s = saved_.back();
    SourceReader& r = reader_;
    // The column goes on from where it stood in the input left.
    uint8_t column = r.column();
    r.data = s.data;
    r.readPosition = s.readPosition;
    r.validEnd = s.validEnd;
    r.exhausted = s.exhausted;
    r.nested = s.nested;
    r.curChar = s.curChar;
    r.lineFeedsRead = s.lineFeedsRead;
    ++r.blockChanges;
    r.setColumn(column);
    saved_.pop_back();
    inputs_.pop_back();
    frames_.current = frames_[frames_.current].parent;
}

void SourceStack::reset()
{
    while (!saved_.empty()) leave();
    frames_.current = 0;
}

}  // namespace xasm
