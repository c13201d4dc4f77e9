// SPDX-License-Identifier: MIT
#include "output/object_writer.h"

#include <cstring>
#include <map>

#include "core/run_state.h"
#include "output/code_position.h"
#include "output/hex_digits.h"
#include "symbols/symbol_table.h"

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

TextFile& currentObjectFile(ObjectWriter& object)
{
    if (!object.separateFiles) return object.single;
    return object.segmentFiles[static_cast<size_t>(object.currentFile)];
}

std::string baseNameOf(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A segment file must not replace the source or another output of the run.
void refuseClash(RunState& state, const std::string& name)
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
void openSegmentFiles(ObjectWriter& object, RunState& state, std::span<const SymbolRef> segments,
                      const SymbolTable& symbols)
{
    std::map<std::string, int> byName;
    object.segmentFiles.clear();
    object.slotFile.assign(segments.size(), -1);
    // Every name is checked before the first file is created.
    for (SymbolRef ref : segments)
        if (ref != NO_SYMBOL) refuseClash(state, segmentFileName(symbols[ref]));
    for (size_t slot = 0; slot < segments.size(); ++slot) {
        SymbolRef ref = segments[slot];
        if (ref == NO_SYMBOL) continue;
        std::string name = segmentFileName(symbols[ref]);
        auto found = byName.find(name);
        if (found == byName.end()) {
            found = byName.emplace(name, static_cast<int>(object.segmentFiles.size())).first;
            object.segmentFiles.push_back(createTextFile(state.platform, name));
            object.fileNames.push_back(name);
            object.segmentFiles.back().write("\r\n");
        }
        object.slotFile[slot] = found->second;
    }
    object.currentFile = object.slotFile[0];
}

void writeEndRecord(ObjectWriter& object, TextFile& file, uint16_t startAddress)
{
    flushObjectRecord(object);
    file.write(buildRecord(object.format, true, startAddress, nullptr, 0).text());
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

void openObjectOutput(ObjectWriter& object, RunState& run, std::span<const SymbolRef> segments, bool segmentsDefined,
                      const SymbolTable& symbols)
{
    object.format = run.options.objectFormat;
    object.record = {};
    object.separateFiles = !run.options.singleObjectFile && segmentsDefined;
    object.fileNames.clear();
    if (object.separateFiles) {
        openSegmentFiles(object, run, segments, symbols);
    } else {
        object.single = createTextFile(run.platform, run.names.objectName);
        object.fileNames.push_back(run.names.objectName);
    }
}

void addObjectByte(ObjectWriter& object, uint16_t address, uint8_t byte)
{
    ObjectRecordBuffer& record = object.record;
    if (record.count >= OBJECT_RECORD_BYTES) flushObjectRecord(object);
    if (record.count == 0) record.address = address;
    record.data[static_cast<size_t>(record.count++)] = byte;
}

void emitObjectByte(ObjectWriter& object, PassTwoState& pass2, uint8_t byte)
{
    LineBytes& line = pass2.lineBytes;
    if (line.count < LINE_BYTE_SLOTS) line.bytes[static_cast<size_t>(line.count++)] = byte;
    addObjectByte(object, static_cast<uint16_t>(pass2.passTwoLocation + pass2.currentOrigin), byte);
    ++pass2.passTwoLocation;
}

void flushObjectRecord(ObjectWriter& object)
{
    ObjectRecordBuffer& record = object.record;
    if (record.count == 0) return;
    currentObjectFile(object).write(
        buildRecord(object.format, false, record.address, record.data.data(), record.count).text());
    record.count = 0;
}

void switchSegmentFile(ObjectWriter& object, uint16_t slot)
{
    flushObjectRecord(object);
    if (object.separateFiles) object.currentFile = object.slotFile[slot];
}

void finishObjectOutput(ObjectWriter& object, uint16_t startAddress)
{
    if (!object.separateFiles) {
        writeEndRecord(object, object.single, startAddress);
        object.single.close();
        return;
    }
    for (int file : object.slotFile)
        if (file >= 0) writeEndRecord(object, object.segmentFiles[static_cast<size_t>(file)], startAddress);
    for (TextFile& file : object.segmentFiles) file.close();
}

}  // namespace xasm
