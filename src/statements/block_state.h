// SPDX-License-Identifier: MIT
// The state of pass 1 that spans lines: conditional assembly, the macro or
// repetition body being read, the macros defined, and the inputs that a
// statement asks to enter or leave once it has ended.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/source_frames.h"
#include "platform/platform.h"
#include "symbols/symbol_name.h"

namespace xasm {

// Expansions in expansions (a macro calling itself included) and files in
// files, at most.
constexpr int MAX_EXPANSION_DEPTH = 64;
constexpr int MAX_INCLUDE_DEPTH = 32;

// Where a block begins, for the diagnostic of a block left open.
struct BlockStart {
    uint32_t statement = 0;  // its line number in the listing
    uint32_t frame = 0;
    uint32_t editorLine = 0;
    size_t inputDepth = 0;  // the source stack's depth: a block ends in the input where it began
};

struct ConditionalBlock {
    enum class State : uint8_t {
        Taking,   // this part is assembled
        Seeking,  // skipped; a later .ELSEIF or .ELSE may be taken
        Done,     // skipped; a part was taken already
    };
    State state = State::Taking;
    bool elseSeen = false;
    BlockStart start;
};

// A macro or repetition body read line by line as text.
struct BodyRecording {
    enum class Kind : uint8_t { None, Macro, Repetition };
    Kind kind = Kind::None;
    int nesting = 0;  // bodies of the same kind inside it
    bool discard = false;  // refused: read to its end and dropped
    std::string text;
    BlockStart start;
    std::string bodyPath;  // where the body's first line stands
    uint32_t bodyLine = 0;
    // Macros.
    SymbolRef name = NO_SYMBOL;
    std::string spelledName;
    std::vector<std::string> parameters;  // upper case
    // Repetitions.
    uint32_t count = 0;
};

struct MacroDefinition {
    std::string name;
    std::vector<std::string> parameters;
    std::string body;
    std::string bodyPath;
    uint32_t bodyLine = 0;
};

struct BlockState {
    void resetForPass1() { *this = BlockState {}; }
    // Lines are read as text, not assembled: a body is being read or a
    // condition is false. Kept up to date by update(), after every change
    // of the blocks, so that an ordinary line asks one question.
    bool readingText() const { return textLines; }
    bool skipping() const { return recording.kind == BodyRecording::Kind::None && textLines; }
    void update()
    {
        textLines = recording.kind != BodyRecording::Kind::None ||
                    (!conditionals.empty() && conditionals.back().state != ConditionalBlock::State::Taking);
    }

    bool textLines = false;
    std::vector<ConditionalBlock> conditionals;
    uint32_t skippedIfs = 0;  // .IF lines inside a skipped part, waiting for their .ENDIF
    BodyRecording recording;
    std::vector<MacroDefinition> macros;
    uint32_t expansions = 0;      // macro calls so far: \@
    uint32_t expansionDepth = 0;  // expansions among the inputs being read
    bool hideLines = false;       // lines of expansions are not listed (--no-list-expansions)
    // Lines read from included files and expansions; past the limit, every
    // such input is left and none is entered any more.
    uint64_t nestedLines = 0;
    bool nestedStopped = false;
    // What the statement asks to happen once it has ended.
    uint32_t enterFrame = NO_FRAME;
    std::unique_ptr<File> enterFile;
    size_t leaveToDepth = std::numeric_limits<size_t>::max();  // .EXITM
    // Every file the run read, in the order first read, for --depend.
    std::vector<std::string> dependencies;
};

}  // namespace xasm
