// SPDX-License-Identifier: MIT
// Object records: Motorola S-records or Intel HEX, 16 data bytes a record,
// one object file or one file per segment.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "output/text_file.h"

namespace xasm {

struct AsmState;
struct SymbolRecord;

constexpr int OBJECT_RECORD_BYTES = 16;

struct ObjectRecordBuffer {
    uint16_t address = 0;
    int count = 0;
    std::array<uint8_t, OBJECT_RECORD_BYTES> data {};
};

struct ObjectWriter {
    ObjectRecordBuffer record;
    bool separateFiles = false;
    TextFile single;
    // Separate-file mode: one file per used segment slot.
    std::vector<TextFile> segmentFiles;     // one per distinct file name
    std::vector<int> slotFile;             // by slot: index into segmentFiles, -1 when unused
    int currentFile = 0;
};

// "CODE.SEG" for the segment ".CODE", "DATA.SEG" for DATA.
std::string segmentFileName(const SymbolRecord& segment);

void openObjectOutput(AsmState& state);
void emitObjectByte(AsmState& state, uint8_t byte);
void addObjectByte(AsmState& state, uint8_t byte);
void flushObjectRecord(AsmState& state);
void switchSegmentFile(AsmState& state);
void finishObjectOutput(AsmState& state);

// The text of one record, CR LF included.
std::string formatDataRecord(uint16_t format, uint16_t address, const uint8_t* data, int count);
std::string formatEndRecord(uint16_t format, uint16_t startAddress);

}  // namespace xasm
