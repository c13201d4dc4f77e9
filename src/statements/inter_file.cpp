// SPDX-License-Identifier: MIT
#include "statements/inter_file.h"

#include <cstring>

#include "driver/asm_state.h"
#include "output/listing_lines.h"

namespace xasm {

void InterFile::reset(Platform* platform)
{
    platform_ = platform;
    file_.reset();
    position_ = 0;
    blocksWritten_ = 0;
    blocksRead_ = 0;
    endReached_ = false;
}

// Writes the full buffer as the next block; each block goes to its own
// place in the file, so that a short write loses only its own tail.
bool InterFile::spill()
{
    if (!file_) {
        OpenResult opened = platform_->createTemporary("record stream");
        if (!opened.file) throw IoError(opened.error, "create", "record stream", opened.reason);
        file_ = std::move(opened.file);
    }
    size_t written = file_->writeAt(blocksWritten_ * INTER_BLOCK_SIZE, buffer_.data(), INTER_BLOCK_SIZE);
    ++blocksWritten_;
    position_ = 0;
    return written == INTER_BLOCK_SIZE;
}

bool InterFile::finish()
{
    bool complete = put(RT_END);
    if (!file_) {
        position_ = 0;
        return complete;
    }
    position_ = INTER_BLOCK_SIZE;
    if (!spill()) complete = false;
    blocksRead_ = 0;
    loadNextBlock();
    return complete;
}

void InterFile::loadNextBlock()
{
    position_ = 0;
    size_t got = 0;
    if (file_ && !endReached_) got = file_->readAt(blocksRead_ * INTER_BLOCK_SIZE, buffer_.data(), INTER_BLOCK_SIZE);
    ++blocksRead_;
    if (got < INTER_BLOCK_SIZE) {
        // The file ends before its RT_END (possible only after a full disk
        // in pass 1): what is missing reads as the end of the stream.
        std::memset(buffer_.data() + got, RT_END, INTER_BLOCK_SIZE - got);
        endReached_ = true;
    }
}

void InterFile::release()
{
    if (file_) file_->close();
    file_.reset();
}

namespace {

// The records lost make every output of the run incomplete.
void reportFullRecordStream(AsmState& state)
{
    recordDiagnostic(state, DIAG_DISK_FULL, 0);
    state.outputs.noteShortWrite("record stream", "No space left on device");
}

}  // namespace

void writeRecordByte(AsmState& state, uint8_t byte)
{
    if (!state.interFile.put(byte)) reportFullRecordStream(state);
}

void writeRecordWord(AsmState& state, uint16_t word)
{
    writeRecordByte(state, static_cast<uint8_t>(word >> 8));
    writeRecordByte(state, static_cast<uint8_t>(word));
}

void finishInterFile(AsmState& state)
{
    if (!state.interFile.finish()) reportFullRecordStream(state);
}

uint8_t readRecordByte(AsmState& state) { return state.interFile.get(); }

uint16_t readRecordWord(AsmState& state)
{
    uint16_t high = readRecordByte(state);
    return static_cast<uint16_t>((high << 8) | readRecordByte(state));
}

bool dispatchRecord(AsmState& state)
{
    uint8_t type = readRecordByte(state);
    if (static_cast<int8_t>(type) > RT_END) {
        state.target.resolveMachineRecord(state, type);
        return true;
    }
    switch (type) {
    case RT_NOP: break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: handleBytesRecord(state, type); break;
    case RT_EXPR_BYTE: handleExprByteRecord(state); break;
    case RT_EXPR_WORD: handleExprWordRecord(state, false); break;
    case RT_EXPR_WORD_LH: handleExprWordRecord(state, true); break;
    case RT_SHOW_EXPR: handleShowExprRecord(state); break;
    case RT_SHOW_VALUE: handleShowValueRecord(state); break;
    case RT_ORIGIN: handleOriginRecord(state); break;
    case RT_DS_SKIP:
    case RT_RS_SKIP: handleSkipRecord(state); break;
    case RT_SEGMENT: handleSegmentRecord(state); break;
    case RT_CONT_LISTED: handleContinuation(state, true); break;
    case RT_LINE_LISTED: handleLineListed(state); break;
    case RT_EJECT: handleEjectRecord(state); break;
    case RT_LINE_UNLISTED: handleLineUnlisted(state); break;
    case RT_CONT_UNLISTED: handleContinuation(state, false); break;
    case RT_DIAGNOSTIC: handleDiagnosticRecord(state); break;
    case RT_END: return false;
    default: state.platform.consoleWrite("loss of sync between first and second passes\n"); break;
    }
    return true;
}

}  // namespace xasm
