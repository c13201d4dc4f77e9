// SPDX-License-Identifier: MIT
#include "scan/reader.h"

#include "driver/asm_state.h"

namespace xasm {

void SourceReader::refill()
{
    readPosition = 0;
    size_t delivered = 0;
    if (!exhausted && file) {
        delivered = file->read(buffer.data(), SOURCE_BLOCK_SIZE);
        if (delivered != SOURCE_BLOCK_SIZE) exhausted = true;
    } else {
        exhausted = true;
    }
    if (delivered == 0) {
        buffer[0] = END_OF_DATA;
        delivered = 1;
    }
    validEnd = delivered;
}

void initPass1(AsmState& state)
{
    state.interFile.reset(&state.platform);
    state.symbols.loadKeywords(state.target.instructionRows);
    installDefaultSegment(state);
    state.statement.locationCounter = 0;
    state.statement.pendingCount = 0;
    state.lineNumber = 0;
    state.startAddress = 0;
    state.exprFile.exprFileCreated = false;
    state.exprFile.exprCount = 0;
    state.exprFile.exprStart = 0;
    state.listing.pageLine = 0;
    state.lineErrors.count = 0;
    state.lineErrors.echo = true;
    state.sourceEnded = false;
    state.statement.nextLineEndRecord = RT_LINE_LISTED;
    state.statement.prevLineListed = true;
    state.statement.lineWasSplit = false;
    state.exprFile.exprNoMoreBlocks = true;
    state.exprFile.exprFailed = false;
    state.titleText.clear();
    state.reader.startReading();
    state.reader.sourceColumn = 0;
    state.editorLine = 1;
}

}  // namespace xasm
