// SPDX-License-Identifier: MIT
// Where every statement comes from: the source file, the files it includes
// and the expansions of macros and repetitions, each an input that pass 1
// enters at the end of a statement and leaves at the end of its text. Pass 2
// enters the same inputs in the same order (the record stream says when), so
// the listing, the console and the editor reports of both passes know the
// input of every line.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace xasm {

enum class FrameKind : uint8_t {
    Source,      // the source file named on the command line
    Included,    // a file of .INCLUDE
    Macro,       // the lines of one macro call, its arguments put in
    Repetition,  // the lines of .REPT, delivered the given number of times
};

constexpr uint32_t NO_FRAME = 0xFFFFFFFFu;

// A place in a file, as an editor counts it.
struct FileLine {
    const std::string* path = nullptr;
    uint32_t line = 0;
};

struct SourceFrame {
    FrameKind kind = FrameKind::Source;
    uint32_t parent = NO_FRAME;
    // The editor line of the parent's statement that entered this input
    // (the .INCLUDE, the macro call, the .REPT).
    uint32_t callLine = 0;
    uint32_t callStatement = 0;  // the line number of that statement in the listing
    uint8_t includeDepth = 0;  // included files from the source file down to this input
    std::string path;          // files: the file as opened
    std::string text;          // expansions: their lines
    uint32_t fills = 1;        // repetitions: how many times the text is read
    // Expansions: the file line of the first line of the text, for notes.
    std::string bodyPath;
    uint32_t bodyLine = 0;
    std::string name;  // macros: the macro's name

    bool isFile() const { return kind == FrameKind::Source || kind == FrameKind::Included; }
};

// Every input of the run in the order pass 1 entered them; references stay
// valid as the list grows.
struct SourceFrames {
    void reset(const std::string& sourcePath)
    {
        frames.clear();
        frames.emplace_back();
        frames.back().path = sourcePath;
        current = 0;
    }
    SourceFrame& operator[](uint32_t index) { return frames[index]; }
    const SourceFrame& operator[](uint32_t index) const { return frames[index]; }
    uint32_t size() const { return static_cast<uint32_t>(frames.size()); }
    uint32_t add(SourceFrame frame)
    {
        frames.push_back(std::move(frame));
        return size() - 1;
    }

    // The file line of line `line` of a frame's input: the file's own line,
    // or the line of the macro or repetition body that it was made from.
    FileLine fileLine(uint32_t frame, uint32_t line) const
    {
        const SourceFrame& f = frames[frame];
        if (f.isFile()) return {&f.path, line};
        return {&f.bodyPath, f.bodyLine + line - 1};
    }
    // The nearest file among a frame and its parents.
    uint32_t fileFrame(uint32_t frame) const
    {
        while (frame != NO_FRAME && !frames[frame].isFile()) frame = frames[frame].parent;
        return frame;
    }
    bool inExpansion(uint32_t frame) const { return fileFrame(frame) != frame; }

    std::deque<SourceFrame> frames;
    uint32_t current = 0;
};

}  // namespace xasm
