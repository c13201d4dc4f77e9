// SPDX-License-Identifier: MIT
#include "statements/source_inputs.h"

#include <limits>
#include <string>

#include "core/diagnostic_report.h"
#include "statements/asm_state.h"

namespace xasm {

namespace {

// "the .IF of line 12", with a note at the .IF itself.
void reportOpenBlock(AsmState& state, ErrorCode code, std::string_view directive, const BlockStart& start)
{
    std::string opener(directive);
    DiagnosticDetail detail {withDetail(code, "the " + opener + " of line " + std::to_string(start.statement)),
                             start.frame, start.editorLine, "the " + opener + " is here"};
    recordDiagnostic(state, code, 0, std::move(detail));
}

void reportOpenConditional(AsmState& state, const ConditionalBlock& block)
{
    reportOpenBlock(state, DIAG_IF_NOT_CLOSED, ".IF", block.start);
}

void reportOpenBody(AsmState& state, const BodyRecording& body)
{
    bool macro = body.kind == BodyRecording::Kind::Macro;
    reportOpenBlock(state, macro ? DIAG_MACRO_NOT_CLOSED : DIAG_REPT_NOT_CLOSED, macro ? ".MACRO" : ".REPT",
                    body.start);
}

// ----- the source stack

void enterInput(AsmState& state, uint32_t frame, std::unique_ptr<File> file)
{
    state.records.writeByte(RT_INPUT_ENTER);
    state.records.writeLong(frame);
    state.records.writeByte(state.options.listingOn);
    // Where the input below stands: the end of the statement before.
    state.editorLines.append(state.editorLine);
    state.inputs.enter(frame, std::move(file));
    if (!state.frames[frame].isFile()) ++state.blocks.expansionDepth;
    state.blocks.hideLines = state.blocks.expansionDepth > 0 && state.options.extensions.hideExpansions;
    state.reader.setColumn(0);
    state.editorLine = state.reader.editorLine();
}

void leaveInput(AsmState& state)
{
    state.records.writeByte(RT_INPUT_LEAVE);
    state.records.writeByte(state.options.listingOn);
    state.editorLines.append(state.editorLine);
    bool expansion = !state.frames[state.frames.current].isFile();
    state.inputs.leave();
    if (expansion) --state.blocks.expansionDepth;
    state.blocks.hideLines = state.blocks.expansionDepth > 0 && state.options.extensions.hideExpansions;
    // The blocks that an .EXITM leaves open end with their inputs.
    BlockState& blocks = state.blocks;
    size_t depth = state.inputs.depth();
    bool dropped = false;
    while (!blocks.conditionals.empty() && blocks.conditionals.back().start.inputDepth > depth) {
        blocks.conditionals.pop_back();
        dropped = true;
    }
    if (dropped) blocks.skippedIfs = 0;
    if (blocks.recording.kind != BodyRecording::Kind::None && blocks.recording.start.inputDepth > depth)
        blocks.recording = BodyRecording {};
    blocks.update();
    state.reader.setColumn(0);
    state.editorLine = state.reader.editorLine();
}

}  // namespace

void checkBlocksAtInputEnd(AsmState& state)
{
    BlockState& blocks = state.blocks;
    size_t depth = state.inputs.depth();
    bool dropped = false;
    while (!blocks.conditionals.empty() && blocks.conditionals.back().start.inputDepth == depth) {
        reportOpenConditional(state, blocks.conditionals.back());
        blocks.conditionals.pop_back();
        dropped = true;
    }
    if (dropped) blocks.skippedIfs = 0;
    if (blocks.recording.kind != BodyRecording::Kind::None && blocks.recording.start.inputDepth == depth) {
        reportOpenBody(state, blocks.recording);
        blocks.recording = BodyRecording {};
    }
    blocks.update();
}

void checkBlocksAtSourceEnd(AsmState& state)
{
    BlockState& blocks = state.blocks;
    int first = state.lineErrors.count;
    for (const ConditionalBlock& block : blocks.conditionals) reportOpenConditional(state, block);
    if (blocks.recording.kind != BodyRecording::Kind::None) reportOpenBody(state, blocks.recording);
    blocks.conditionals.clear();
    blocks.recording = BodyRecording {};
    blocks.update();
    if (state.lineErrors.count > first) echoEndOfSourceDiagnostics(state, first);
}

bool switchInputs(AsmState& state)
{
    BlockState& blocks = state.blocks;
    bool switched = false;
    if (blocks.leaveToDepth != std::numeric_limits<size_t>::max()) {
        while (state.inputs.depth() > blocks.leaveToDepth) {
            leaveInput(state);
            switched = true;
        }
        blocks.leaveToDepth = std::numeric_limits<size_t>::max();
    }
    for (;; switched = true) {
        if (blocks.enterFrame != NO_FRAME) {
            uint32_t frame = blocks.enterFrame;
            blocks.enterFrame = NO_FRAME;
            enterInput(state, frame, std::move(blocks.enterFile));
        } else if (state.reader.atEndOfNestedInput()) {
            leaveInput(state);
        } else {
            return switched;
        }
    }
}

}  // namespace xasm
