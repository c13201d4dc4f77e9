// SPDX-License-Identifier: MIT
#include "statements/pass2_records.h"

#include "core/diagnostic_report.h"
#include "statements/asm_state.h"
#include "statements/segments.h"
#include "statements/target.h"

namespace xasm {

namespace {

// After a new location: the next byte opens a new object record there.
void locationChanged(AsmState& state, uint16_t location)
{
    state.pass2.passTwoLocation = location;
    flushObjectRecord(state.object);
}

// The character before the text of each listed line that tells its input.
// The current input is an expansion exactly when it is not a file: its
// frame alone tells, without the walk up to the nearest file.
char inputMark(const SourceFrames& frames)
{
    const SourceFrame& current = frames[frames.current];
    if (!current.isFile()) return '+';
    int depth = current.includeDepth;
    if (depth == 0) return ' ';
    return static_cast<char>(depth < 10 ? '0' + depth : 'A' + depth - 10);
}

void handleInputRecord(AsmState& state, bool enter)
{
    uint32_t frame = enter ? state.records.readLong() : 0;
    bool listed = state.records.readByte() != 0;
    state.editorLines.next();
    state.listingLines.closeOpenLine();
    SourceFrames& frames = state.frames;
    if (enter) {
        if (frames[frame].kind == FrameKind::Included && listed) state.listingLines.enterFile(frames[frame].path);
        state.inputs.enter(frame);
    } else {
        uint32_t left = frames.current;
        if (frames[left].kind == FrameKind::Included && listed) state.listingLines.leaveFile(frames[left].path);
        state.inputs.leave();
        std::string().swap(frames[left].text);
    }
    state.listingLines.setInputMark(inputMark(frames));
}

void resolveMachineRecord(AsmState& state, RecordType type)
{
    const MachineRecord* record = state.target.machineRecords[type];
    if (!record) return;  // not a record of this back-end
    uint8_t opcode = record->payload == RecordPayload::Opcode ? state.records.readByte() : 0;
    record->complete(state, opcode);
}

// Every line of a run without a listing, inline here with its parts
// reached as members of the state, as a listed line's in the record loop.
void handleUnlistedLine(AsmState& state)
{
    state.listingLines.lineUnlisted({state.listing, state.pass2, state.reader, state});
}

// Handles one record of the given type; false for RT_END.
bool handleRecord(AsmState& state, RecordType type)
{
    if (static_cast<int8_t>(type) > RT_END) {
        resolveMachineRecord(state, type);
        return true;
    }
    if (isLiteralBytesRecord(type)) {
        handleBytesRecord(state, literalByteCount(type));
        return true;
    }
    switch (type) {
    case RT_NOP: break;
    case RT_EXPR_BYTE: handleExprByteRecord(state); break;
    case RT_EXPR_WORD: handleExprWordRecord(state, false); break;
    case RT_EXPR_WORD_LH: handleExprWordRecord(state, true); break;
    case RT_SHOW_EXPR: handleShowExprRecord(state); break;
    case RT_SHOW_VALUE: handleShowValueRecord(state); break;
    case RT_ORIGIN: handleOriginRecord(state); break;
    case RT_DS_SKIP:
    case RT_RS_SKIP: handleSkipRecord(state); break;
    case RT_SEGMENT: handleSegmentRecord(state); break;
    case RT_CONT_LISTED: state.listingLines.continuation(true); break;
    case RT_LINE_LISTED: state.listingLines.lineListed(); break;
    case RT_EJECT: handleEjectRecord(state); break;
    case RT_FILL: handleFillRecord(state); break;
    case RT_SPACE: handleSpaceRecord(state); break;
    case RT_LINE_UNLISTED: handleUnlistedLine(state); break;
    case RT_CONT_UNLISTED: state.listingLines.continuation(false); break;
    case RT_DIAGNOSTIC: handleDiagnosticRecord(state, false); break;
    case RT_DIAGNOSTIC_DETAIL: handleDiagnosticRecord(state, true); break;
    case RT_LINE_TEXT: state.listingLines.lineText(); break;
    case RT_INPUT_ENTER: handleInputRecord(state, true); break;
    case RT_INPUT_LEAVE: handleInputRecord(state, false); break;
    case RT_END: return false;
    default: state.platform.consoleWrite("loss of sync between first and second passes\n"); break;
    }
    return true;
}

}  // namespace

bool dispatchRecord(AsmState& state) { return handleRecord(state, state.records.readByte()); }

// The stream's runs of literal bytes go to the object eight bytes wide.
static_assert(MAX_LITERAL_BYTES <= CODE_RUN_WIDTH && InterFile::RUN_LOAD_WIDTH >= CODE_RUN_WIDTH);

// The two records of nearly every line, a listed line's end and its code
// bytes, are told apart first, in the loop itself; a plain listed line is
// listed there too, its parts reached as members of the state.
void dispatchRecords(AsmState& state)
{
    for (;;) {
        RecordType type = state.records.readByte();
        if (type == RT_LINE_LISTED) {
            state.listingLines.lineListed({state.listing, state.pass2, state.reader, state});
        } else if (isLiteralBytesRecord(type)) {
            int count = literalByteCount(type);
            if (const uint8_t* run = state.records.readRun(static_cast<size_t>(count)))
                emitObjectRun(state.object, state.pass2, run, count);
            else
                handleBytesRecord(state, count);
        } else if (!handleRecord(state, type)) {
            return;
        }
    }
}

void handleBytesRecord(AsmState& state, int count)
{
    // Straight from the stream's block where it holds them all.
    if (const uint8_t* run = state.records.readRun(static_cast<size_t>(count))) {
        emitObjectRun(state.object, state.pass2, run, count);
        return;
    }
    for (int i = 0; i < count; ++i) emitObjectByte(state, state.records.readByte());
}

void handleExprByteRecord(AsmState& state)
{
    uint16_t value = evaluateNextExpression(state);
    if (!inRange(value, BYTE_VALUES)) recordDiagnostic(state, DIAG_RANGE_BYTE, 0);
    emitObjectByte(state, lowByte(value));
}

void handleExprWordRecord(AsmState& state, bool lowByteFirst)
{
    uint16_t value = evaluateNextExpression(state);
    uint8_t high = highByte(value);
    uint8_t low = lowByte(value);
    emitObjectByte(state, lowByteFirst ? low : high);
    emitObjectByte(state, lowByteFirst ? high : low);
}

void handleShowExprRecord(AsmState& state)
{
    state.pass2.shownValue = evaluateNextExpression(state);
    state.pass2.showValuePending = true;
}

void handleShowValueRecord(AsmState& state)
{
    state.pass2.shownValue = state.records.readWord();
    state.pass2.showValuePending = true;
}

void handleOriginRecord(AsmState& state)
{
    uint16_t location = state.records.readWord();
    state.pass2.lineAddress = location;
    locationChanged(state, location);
}

void handleSkipRecord(AsmState& state) { locationChanged(state, state.records.readWord()); }

void handleEjectRecord(AsmState& state) { state.listing.newPage(); }

// The listing line shows the first bytes, as many as it has room for; the
// object gets them all.
void handleFillRecord(AsmState& state)
{
    uint8_t value = state.records.readByte();
    uint16_t count = state.records.readWord();
    for (uint32_t i = 0; i < count; ++i) emitObjectByte(state, value);
}

void handleSpaceRecord(AsmState& state)
{
    uint16_t lines = state.records.readWord();
    for (uint32_t i = 0; i < lines; ++i) state.listing.endLine();
}

}  // namespace xasm
