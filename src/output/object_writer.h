// SPDX-License-Identifier: MIT
// Object records: Motorola S-records or Intel HEX, 16 data bytes a record,
// one object file or one file per segment.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "output/text_file.h"
#include "symbols/symbol_name.h"

namespace xasm {

struct PassTwoState;
struct RunState;
struct SymbolRecord;
class SymbolTable;

constexpr int OBJECT_RECORD_BYTES = 16;

struct ObjectRecordBuffer {
    uint16_t address = 0;
    int count = 0;
    std::array<uint8_t, OBJECT_RECORD_BYTES> data {};
};

struct ObjectWriter {
    uint16_t format = 0;  // an ObjectFormat
    ObjectRecordBuffer record;
    bool separateFiles = false;
    TextFile single;
    // Separate-file mode: one file per used segment slot.
    std::vector<TextFile> segmentFiles;     // one per distinct file name
    std::vector<int> slotFile;             // by slot: index into segmentFiles, -1 when unused
    int currentFile = 0;
    std::vector<std::string> fileNames;  // the object or segment files, as created
};

// "CODE.SEG" for the segment ".CODE", "DATA.SEG" for DATA.
std::string segmentFileName(const SymbolRecord& segment);

// The set-up of pass 2: one object file, or one file per segment file name
// when -O is given and the source has segments (`segments` by slot).
void openObjectOutput(ObjectWriter& object, RunState& run, std::span<const SymbolRef> segments, bool segmentsDefined,
                      const SymbolTable& symbols);
// Every code byte of pass 2: it goes into the listing line and into the
// object record at the location in the segment, and the location advances.
void emitObjectByte(ObjectWriter& object, PassTwoState& pass2, uint8_t byte);
void addObjectByte(ObjectWriter& object, uint16_t address, uint8_t byte);
// After a new location: the next byte opens a new object record there.
void flushObjectRecord(ObjectWriter& object);
void switchSegmentFile(ObjectWriter& object, uint16_t slot);
// Writes the end records and closes the object files.
void finishObjectOutput(ObjectWriter& object, uint16_t startAddress);

// The text of one record, CR LF included.
std::string formatDataRecord(uint16_t format, uint16_t address, const uint8_t* data, int count);
std::string formatEndRecord(uint16_t format, uint16_t startAddress);

}  // namespace xasm
