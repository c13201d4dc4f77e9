// SPDX-License-Identifier: MIT
#include "output/object_writer.h"

#include <cstring>
#include <map>

#include "driver/asm_state.h"
#include "output/hex_digits.h"

namespace xasm {

namespace {


// Builds one record line and its checksum in a fixed buffer.
class RecordText {
public:
    void raw(std::string_view text)
    {
        std::memcpy(text_ + length_, text.data(), text.size());
        length_ += text.size();
    }
    void byte(uint8_t b)
    {
        hex(b);
        sum_ += b;
    }
    void checksum(uint8_t value)
    {
        hex(value);
        text_[length_++] = '\r';
        text_[length_++] = '\n';
    }
    unsigned sum() const { return sum_ & 0xFF; }
    std::string_view text() const { return {text_, length_}; }

private:
    void hex(uint8_t b)
    {
        formatHexByte(text_ + length_, b);
        length_ += 2;
    }

    // "S1", count, address, 16 data bytes, checksum and CR LF at the most.
    char text_[2 + 2 * (1 + 2 + OBJECT_RECORD_BYTES + 1) + 2 + 2] = {};
    size_t length_ = 0;
    unsigned sum_ = 0;
};

RecordText buildRecord(uint16_t format, bool end, uint16_t address, const uint8_t* data, int count)
{
    RecordText record;
    auto high = static_cast<uint8_t>(address >> 8);
    auto low = static_cast<uint8_t>(address);
    if (format == OBJFMT_SRECORD) {
        record.raw(end ? "S9" : "S1");
        record.byte(static_cast<uint8_t>(count + 3));
        record.byte(high);
        record.byte(low);
        for (int i = 0; i < count; ++i) record.byte(data[i]);
        record.checksum(static_cast<uint8_t>(~record.sum()));
    } else {
        record.raw(":");
        record.byte(static_cast<uint8_t>(count));
        record.byte(high);
        record.byte(low);
        record.byte(end ? 1 : 0);
        for (int i = 0; i < count; ++i) record.byte(data[i]);
        record.checksum(static_cast<uint8_t>(-record.sum()));
    }
    return record;
}

TextFile& currentObjectFile(AsmState& state)
{
    ObjectWriter& object = state.object;
    if (!object.separateFiles) return object.single;
    return object.segmentFiles[static_cast<size_t>(object.currentFile)];
}

std::string baseNameOf(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A segment file must not replace the source or another output of the run.
void refuseClash(AsmState& state, const std::string& name)
{
    const FileNames& names = state.names;
    bool clash = lowerCase(name) == lowerCase(baseNameOf(names.sourceHostPath)) ||
                 state.platform.sameFile(name, names.sourceHostPath) ||
                 (state.options.listingWanted && lowerCase(name) == lowerCase(names.listName)) ||
                 (state.options.symbolFile && lowerCase(name) == lowerCase(names.symbolFileName));
    if (clash) throw IoError(RTE_ACCESS_DENIED, "create", name, "the name is taken by another file of the run");
}

// Separate-file mode: one file per distinct segment file name, in slot
// order, each starting with an empty line.
void openSegmentFiles(AsmState& state)
{
    ObjectWriter& object = state.object;
    std::map<std::string, int> byName;
    object.segmentFiles.clear();
    object.slotFile.assign(SEGMENT_SLOTS, -1);
    // Every name is checked before the first file is created.
    for (SymbolRef ref : state.segments.table)
        if (ref != NO_SYMBOL) refuseClash(state, segmentFileName(state.symbols[ref]));
    for (int slot = 0; slot < SEGMENT_SLOTS; ++slot) {
        SymbolRef ref = state.segments.table[static_cast<size_t>(slot)];
        if (ref == NO_SYMBOL) continue;
        std::string name = segmentFileName(state.symbols[ref]);
        auto found = byName.find(name);
        if (found == byName.end()) {
            found = byName.emplace(name, static_cast<int>(object.segmentFiles.size())).first;
            object.segmentFiles.push_back(createTextFile(state.outputs, name));
            object.segmentFiles.back().write("\r\n");
        }
        object.slotFile[static_cast<size_t>(slot)] = found->second;
    }
    object.currentFile = object.slotFile[0];
}

void writeEndRecord(AsmState& state, TextFile& file)
{
    flushObjectRecord(state);
    file.write(buildRecord(state.options.objectFormat, true, state.startAddress, nullptr, 0).text());
}

}  // namespace

std::string formatDataRecord(uint16_t format, uint16_t address, const uint8_t* data, int count)
{
    return std::string(buildRecord(format, false, address, data, count).text());
}

std::string formatEndRecord(uint16_t format, uint16_t startAddress)
{
    return std::string(buildRecord(format, true, startAddress, nullptr, 0).text());
}

std::string segmentFileName(const SymbolRecord& segment)
{
    std::string name(segment.name.data(), NAME_LENGTH);
    size_t blank = name.find(' ');
    if (blank != std::string::npos) name.resize(blank);
    name += ".SEG";
    size_t dots = name.find_first_not_of('.');
    name.erase(0, dots == std::string::npos ? name.size() : dots);
    if (name.size() > MAX_FILE_NAME) name.resize(MAX_FILE_NAME);
    return name;
}

void openObjectOutput(AsmState& state)
{
    ObjectWriter& object = state.object;
    object.record = {};
    object.separateFiles = !state.options.singleObjectFile && state.segments.segmentsDefined;
    if (object.separateFiles)
        openSegmentFiles(state);
    else
        object.single = createTextFile(state.outputs, state.names.objectName);
}

void addObjectByte(AsmState& state, uint8_t byte)
{
    ObjectRecordBuffer& record = state.object.record;
    // A record holds consecutive addresses: where the location wraps past
    // $FFFF to $0000, a new record begins, as the listing shows it.
    bool wraps = record.count > 0 && uint32_t {record.address} + static_cast<uint32_t>(record.count) > 0xFFFF;
    if (record.count >= OBJECT_RECORD_BYTES || wraps) flushObjectRecord(state);
    if (record.count == 0)
        record.address = static_cast<uint16_t>(state.pass2.passTwoLocation + state.pass2.currentOrigin);
    record.data[static_cast<size_t>(record.count++)] = byte;
}

void emitObjectByte(AsmState& state, uint8_t byte)
{
    LineBytes& line = state.pass2.lineBytes;
    if (line.count < LINE_BYTE_SLOTS) line.bytes[static_cast<size_t>(line.count++)] = byte;
    addObjectByte(state, byte);
    ++state.pass2.passTwoLocation;
}

void flushObjectRecord(AsmState& state)
{
    ObjectRecordBuffer& record = state.object.record;
    if (record.count == 0) return;
    currentObjectFile(state).write(
        buildRecord(state.options.objectFormat, false, record.address, record.data.data(), record.count).text());
    record.count = 0;
}

void switchSegmentFile(AsmState& state)
{
    flushObjectRecord(state);
    ObjectWriter& object = state.object;
    if (object.separateFiles) object.currentFile = object.slotFile[state.segments.currentSegment];
}

void finishObjectOutput(AsmState& state)
{
    closeListing(state);
    flushObjectRecord(state);
    state.interFile.release();
    if (state.exprFile.file) state.exprFile.file->close();
    state.exprFile.file.reset();
    ObjectWriter& object = state.object;
    if (!object.separateFiles) {
        writeEndRecord(state, object.single);
        object.single.close();
        return;
    }
    for (int slot = 0; slot < SEGMENT_SLOTS; ++slot) {
        int file = object.slotFile[static_cast<size_t>(slot)];
        if (file >= 0) writeEndRecord(state, object.segmentFiles[static_cast<size_t>(file)]);
    }
    for (TextFile& file : object.segmentFiles) file.close();
}

}  // namespace xasm
