// SPDX-License-Identifier: MIT
// Object records: Motorola S-records or Intel HEX, 16 data bytes a record,
// one object file or one file per segment; or, with --binary, raw images.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/output_options.h"
#include "output/code_position.h"
#include "output/rom_image.h"
#include "output/text_file.h"
#include "symbols/symbol_name.h"

namespace xasm {

struct LineNumbers;
struct RunState;
struct SymbolRecord;
class SymbolTable;

// Room for the longest record --srec-length allows; 16 unless it is given.
constexpr int OBJECT_RECORD_BYTES = MAX_RECORD_LENGTH;

// The data bytes of the record being filled (only `count` of them count).
struct ObjectRecordBuffer {
    uint16_t address = 0;
    int count = 0;
    // The count up to which bytes may join the record with no other check:
    // its length, or less where $FFFF would be passed; 0 while the record
    // is empty or the bytes take the whole way (images, checks).
    int limit = 0;
    std::array<uint8_t, OBJECT_RECORD_BYTES + CODE_RUN_WIDTH> data {};
};

// How the records or images are made, from the options of the run.
struct ObjectSettings {
    uint16_t format = 0;  // an ObjectFormat
    int recordLength = DEFAULT_RECORD_LENGTH;
    std::optional<std::string> header;  // the text of an S0 record
    bool sorted = false;
    bool binary = false;
    std::optional<AddressRange> imageRange;
    uint8_t fill = DEFAULT_FILL;
    bool checkOverlaps = false;
    // Neither images nor their checks: each byte only joins the record.
    bool recordsOnly() const { return !binary && !checkOverlaps && !imageRange; }
};

// One object file, segment file or image.
struct ObjectFileOutput {
    std::string name;
    TextFile text;                                           // records, written as they come
    std::vector<std::pair<uint16_t, std::string>> held;      // records kept for --sorted
    ImageBuilder image;                                      // --binary
};

struct ObjectWriter {
    ObjectSettings settings;
    bool recordsOnly = true;  // settings.recordsOnly(), asked once a record
    ObjectRecordBuffer record;
    bool separateFiles = false;
    std::vector<ObjectFileOutput> files;  // one, or one per distinct segment file name
    std::vector<int> slotFile;            // by segment slot: index into files, -1 when unused
    int currentFile = 0;

    // What the image checks report to: the run's diagnostics and the number
    // of the line whose bytes are being emitted.
    RunState* run = nullptr;
    const LineNumbers* lines = nullptr;
    AddressOwners owners;
    uint32_t overlapReported = 0;  // the last line that drew the overlap warning
    uint32_t outsideReported = 0;  // the last line that put a byte outside the image
    bool outsideImage = false;     // then no image is written
};

// "CODE.SEG" for the segment ".CODE", "DATA.SEG" for DATA; ".BIN" for images.
std::string segmentFileName(const SymbolRecord& segment, std::string_view extension = ".SEG");
// The same from a whole name (a classic segment name of more than 8 characters).
std::string segmentFileName(std::string_view segmentName, std::string_view extension = ".SEG");

// The set-up of pass 2: one object file, or one file per segment file name
// when -O is given and the source has segments (`segments` by slot).
void openObjectOutput(ObjectWriter& object, RunState& run, const LineNumbers& lines,
                      std::span<const SymbolRef> segments, bool segmentsDefined, const SymbolTable& symbols);
void addObjectByte(ObjectWriter& object, uint16_t address, uint8_t byte);

// Every code byte of pass 2: it goes into the listing line and into the
// object record at the location in the segment, and the location advances.
inline void emitObjectByte(ObjectWriter& object, PassTwoState& pass2, uint8_t byte)
{
    LineBytes& line = pass2.lineBytes;
    if (line.count < LINE_BYTE_SLOTS) line.bytes[static_cast<size_t>(line.count++)] = byte;
    auto address = static_cast<uint16_t>(pass2.passTwoLocation + pass2.currentOrigin);
    ++pass2.passTwoLocation;
    // The common case, a byte that continues a record with room left, in
    // line; a new record, a full one, a wrap past $FFFF and the images
    // take the whole way.
    ObjectRecordBuffer& record = object.record;
    if (record.count < record.limit) {
        record.data[static_cast<size_t>(record.count++)] = byte;
        return;
    }
    addObjectByte(object, address, byte);
}
void emitObjectBytesOneByOne(ObjectWriter& object, PassTwoState& pass2, const uint8_t* bytes, int count);
void emitObjectRunOneByOne(ObjectWriter& object, PassTwoState& pass2, const uint8_t* bytes, int count);
// A run of code bytes, as emitObjectByte would take them one by one: where
// they all continue a record with room left, they are copied in one move.
inline void emitObjectBytes(ObjectWriter& object, PassTwoState& pass2, const uint8_t* bytes, int count)
{
    ObjectRecordBuffer& record = object.record;
    if (record.count + count > record.limit) {
        emitObjectBytesOneByOne(object, pass2, bytes, count);
        return;
    }
    LineBytes& line = pass2.lineBytes;
    pass2.passTwoLocation = static_cast<uint16_t>(pass2.passTwoLocation + count);
    // Runs are short (1 to 8 bytes): a plain loop beats a call to copy them.
    int filled = record.count;
    int listed = line.count;
    for (int i = 0; i < count; ++i) {
        uint8_t byte = bytes[i];
        if (listed < LINE_BYTE_SLOTS) line.bytes[static_cast<size_t>(listed++)] = byte;
        record.data[static_cast<size_t>(filled + i)] = byte;
    }
    line.count = listed;
    record.count = filled + count;
}
// The same for a run of 1 to CODE_RUN_WIDTH bytes that may be loaded that
// wide (the record stream's runs): one load and two stores, no loop.
inline void emitObjectRun(ObjectWriter& object, PassTwoState& pass2, const uint8_t* bytes, int count)
{
    ObjectRecordBuffer& record = object.record;
    if (record.count + count > record.limit) {
        emitObjectRunOneByOne(object, pass2, bytes, count);
        return;
    }
    pass2.passTwoLocation = static_cast<uint16_t>(pass2.passTwoLocation + count);
    // The counts are read before the stores, which may touch any byte.
    int filled = record.count;
    LineBytes& line = pass2.lineBytes;
    int listed = line.count;  // at most LINE_BYTE_SLOTS: a full line's store goes to the room after it
    assert(listed <= LINE_BYTE_SLOTS);
    uint8_t word[CODE_RUN_WIDTH];
    std::memcpy(word, bytes, CODE_RUN_WIDTH);
    std::memcpy(record.data.data() + filled, word, CODE_RUN_WIDTH);
    record.count = filled + count;
    std::memcpy(line.bytes.data() + listed, word, CODE_RUN_WIDTH);
    line.count = std::min(listed + count, LINE_BYTE_SLOTS);
}
// After a new location: the next byte opens a new object record there.
void flushObjectRecord(ObjectWriter& object);
void switchSegmentFile(ObjectWriter& object, uint16_t slot);
// Writes the end records (or the images) and closes the object files.
void finishObjectOutput(ObjectWriter& object, uint16_t startAddress);

// The text of one record, CR LF included.
std::string formatDataRecord(uint16_t format, uint16_t address, const uint8_t* data, int count);
std::string formatEndRecord(uint16_t format, uint16_t startAddress);
std::string formatHeaderRecord(std::string_view text);
// "$0100-$0105": the range of --image, empty without it.
std::string imageRangeText(const ObjectWriter& object);

}  // namespace xasm
