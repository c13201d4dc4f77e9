// SPDX-License-Identifier: MIT
#include "output/object_writer.h"

#include <algorithm>
#include <cstring>
#include <map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/run_state.h"
#include "output/code_position.h"
#include "output/hex_digits.h"
#include "output/listing_lines.h"
#include "symbols/symbol_table.h"

namespace xasm {

namespace {

// "S0", count, address, the longest header text, checksum and CR LF at the
// most; a data record is shorter.
constexpr size_t LONGEST_DATA = std::max<size_t>(MAX_HEADER_TEXT, OBJECT_RECORD_BYTES);
constexpr size_t RECORD_TEXT_ROOM = 2 + 2 * (1 + 2 + LONGEST_DATA + 1) + 2;

// Room for one record's text.
struct RecordStorage {
    std::array<char, RECORD_TEXT_ROOM> text;  // written before it is read: not cleared
};

// How far the data bytes of a record may be read: just its `count` bytes
// (a header's text, a caller's array), or in whole pieces of sixteen (the
// record buffer, whose size is a multiple of sixteen).
enum class DataReach { Exact, WholePieces };

#if defined(__SSE2__)
constexpr int WIDE_PIECE = 16;
static_assert(OBJECT_RECORD_BYTES % WIDE_PIECE == 0);
// The whole-piece digits stay inside the record's room.
static_assert(2 + 2 * (1 + 2 + 1) + 2 * OBJECT_RECORD_BYTES + 4 <= RECORD_TEXT_ROOM);

// The two digits of each of sixteen bytes: a nibble of 0 to 9 gets '0'
// added, one of 10 to 15 seven more.
__m128i hexDigitsOf(__m128i nibbles)
{
    __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
    return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}

// The digits of the sixteen bytes at `data` at `out` (32 characters), and
// the sum of the first `count` (at most sixteen) of them.
unsigned formatHexPiece(char* out, const uint8_t* data, int count)
{
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    const __m128i nibbleMask = _mm_set1_epi8(0x0F);
    __m128i high = hexDigitsOf(_mm_and_si128(_mm_srli_epi16(bytes, 4), nibbleMask));
    __m128i low = hexDigitsOf(_mm_and_si128(bytes, nibbleMask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(high, low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + WIDE_PIECE), _mm_unpackhi_epi8(high, low));
    const __m128i places = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m128i counted = _mm_cmplt_epi8(places, _mm_set1_epi8(static_cast<char>(count)));
    __m128i sums = _mm_sad_epu8(_mm_and_si128(bytes, counted), _mm_setzero_si128());
    return static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
}
#endif

// The digits of a record's data bytes at `out`; returns their sum.
template <DataReach REACH>
[[gnu::always_inline]] inline unsigned formatDataBytes(char* out, const uint8_t* data, int count)
{
    unsigned sum = 0;
#if defined(__SSE2__)
    if constexpr (REACH == DataReach::WholePieces) {
        for (int at = 0; at < count; at += WIDE_PIECE)
            sum += formatHexPiece(out + 2 * at, data + at, std::min(count - at, WIDE_PIECE));
        return sum;
    }
#endif
    for (int i = 0; i < count; ++i) {
        formatHexByte(out + 2 * i, data[i]);
        sum += data[i];
    }
    return sum;
}

// Builds one record line and its checksum at `out`, which has room for
// RECORD_TEXT_ROOM characters; returns its length. The position and the
// sum are locals, which stores through a char pointer cannot touch, so
// that they stay in registers. Inlined: each data record is built once,
// with its format and type at hand.
template <DataReach REACH = DataReach::Exact>
[[gnu::always_inline]] inline size_t buildRecord(char* out, uint16_t format, std::string_view type, uint16_t address,
                                                 const uint8_t* data, int count)
{
    char* at = out;
    unsigned sum = 0;
    auto byte = [&](uint8_t b) {
        formatHexByte(at, b);
        at += 2;
        sum += b;
    };
    bool srecord = format == OBJFMT_SRECORD;
    if (srecord) {
        std::memcpy(at, type.data(), 2);
        at += 2;
    } else {
        *at++ = ':';
    }
    byte(static_cast<uint8_t>(srecord ? count + 3 : count));
    byte(static_cast<uint8_t>(address >> 8));
    byte(static_cast<uint8_t>(address));
    if (!srecord) byte(type == "S9" ? 1 : 0);
    sum += formatDataBytes<REACH>(at, data, count);
    at += 2 * count;
    formatHexByte(at, static_cast<uint8_t>(srecord ? ~sum : -sum));
    at[2] = '\r';
    at[3] = '\n';
    return static_cast<size_t>(at + 4 - out);
}

size_t buildDataRecord(char* out, uint16_t format, uint16_t address, const uint8_t* data, int count)
{
    return buildRecord(out, format, "S1", address, data, count);
}

// The same from the record buffer, whose bytes may be read in whole pieces.
size_t buildBufferedRecord(char* out, uint16_t format, const ObjectRecordBuffer& record)
{
    return buildRecord<DataReach::WholePieces>(out, format, "S1", record.address, record.data.data(), record.count);
}

ObjectFileOutput& currentObjectFile(ObjectWriter& object) { return object.files[static_cast<size_t>(object.currentFile)]; }

std::string baseNameOf(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A segment file must not replace the source or another output of the run.
void refuseClash(RunState& state, const std::string& name)
{
    const FileNames& names = state.names;
    bool clash = lowerCase(name) == lowerCase(state.names.outputFolder + baseNameOf(names.sourceHostPath)) ||
                 state.platform.sameFile(name, names.sourceHostPath) ||
                 (state.options.listingWanted && lowerCase(name) == lowerCase(names.listName)) ||
                 (state.options.symbolFile && lowerCase(name) == lowerCase(names.symbolFileName));
    for (const std::string* other : {&names.mapName, &names.noiceName, &names.xrefName})
        if (lowerCase(name) == lowerCase(*other)) clash = true;
    if (clash) throw IoError(RTE_ACCESS_DENIED, "create", name, "the name is taken by another file of the run");
}

ObjectSettings settingsOf(const AsmOptions& options, const FileNames& names)
{
    const OutputOptions& outputs = options.extensions.outputs;
    ObjectSettings settings;
    settings.format = options.objectFormat;
    settings.recordLength = outputs.dataBytesPerRecord();
    // The header and the order are S-record options; Intel HEX (which a
    // .COMMAND in the source may still choose) has neither.
    if (outputs.srecHeader && settings.format == OBJFMT_SRECORD)
        settings.header = outputs.srecHeaderText.value_or(names.sourceName);
    settings.sorted = outputs.sorted && settings.format == OBJFMT_SRECORD;
    settings.binary = outputs.binary;
    settings.imageRange = outputs.image;
    settings.fill = outputs.fillByte();
    settings.checkOverlaps = outputs.checksOverlaps();
    return settings;
}

// An image file is created only when it is complete, at the end.
ObjectFileOutput openOutput(ObjectWriter& object, RunState& run, const std::string& name)
{
    ObjectFileOutput output;
    output.name = name;
    if (object.settings.binary) return output;
    output.text = createTextFile(run.outputs, name);
    return output;
}

void startRecords(ObjectWriter& object, ObjectFileOutput& output)
{
    if (object.settings.header) output.text.write(formatHeaderRecord(*object.settings.header));
}

// Separate-file mode: one file per distinct segment file name, in slot
// order, each starting with an empty line.
void openSegmentFiles(ObjectWriter& object, RunState& state, std::span<const SymbolRef> segments,
                      const SymbolTable& symbols)
{
    std::string_view extension = object.settings.binary ? ".BIN" : ".SEG";
    // A classic segment name keeps all its characters in its file's name.
    auto nameOf = [&](SymbolRef ref) {
        return state.names.outputFolder + (symbols.classic() ? segmentFileName(symbols.upperName(ref), extension)
                                                             : segmentFileName(symbols[ref], extension));
    };
    std::map<std::string, int> byName;
    object.files.clear();
    object.slotFile.assign(segments.size(), -1);
    // Every name is checked before the first file is created.
    for (SymbolRef ref : segments)
        if (ref != NO_SYMBOL) refuseClash(state, nameOf(ref));
    for (size_t slot = 0; slot < segments.size(); ++slot) {
        SymbolRef ref = segments[slot];
        if (ref == NO_SYMBOL) continue;
        std::string name = nameOf(ref);
        auto found = byName.find(name);
        if (found == byName.end()) {
            found = byName.emplace(name, static_cast<int>(object.files.size())).first;
            object.files.push_back(openOutput(object, state, name));
            if (!object.settings.binary) {
                object.files.back().text.write("\r\n");
                startRecords(object, object.files.back());
            }
        }
        object.slotFile[slot] = found->second;
    }
    object.currentFile = object.slotFile[0];
}

// --sorted: the records of a file in ascending address order, those of one
// address in the order they were written.
void writeHeldRecords(ObjectWriter&, ObjectFileOutput& output)
{
    std::stable_sort(output.held.begin(), output.held.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [address, text] : output.held) output.text.write(text);
    output.held.clear();
}

void writeImage(ObjectWriter& object, ObjectFileOutput& output)
{
    std::optional<AddressRange> range = object.settings.imageRange ? object.settings.imageRange : output.image.written();
    TextFile file = createTextFile(object.run->outputs, output.name);
    if (range) file.write(output.image.render(*range, object.settings.fill));
    file.close();
}

// The overlap warning and the range error of the images, each once a line
// and naming the first address concerned.
void checkImageByte(ObjectWriter& object, uint16_t address)
{
    const ObjectSettings& settings = object.settings;
    uint32_t line = object.lines->linesRead + 1;
    if (settings.checkOverlaps) {
        uint32_t before = object.owners.claim(address, line);
        if (before != 0 && object.overlapReported != line) {
            object.overlapReported = line;
            object.run->lineErrors.addWithText(DIAG_ADDRESS_WRITTEN_TWICE,
                                               withDetail(DIAG_ADDRESS_WRITTEN_TWICE, "$" + hexWordText(address) +
                                                                                          " by line " +
                                                                                          sixDigitLineNumber(before)));
        }
    }
    if (settings.imageRange && !settings.imageRange->contains(address)) {
        object.outsideImage = true;
        if (object.outsideReported != line) {
            object.outsideReported = line;
            object.run->lineErrors.addWithText(
                DIAG_OUTSIDE_IMAGE,
                withDetail(DIAG_OUTSIDE_IMAGE, "$" + hexWordText(address) + " not in " + imageRangeText(object)));
        }
    }
}

}  // namespace

std::string formatDataRecord(uint16_t format, uint16_t address, const uint8_t* data, int count)
{
    RecordStorage storage;
    return std::string(storage.text.data(), buildDataRecord(storage.text.data(), format, address, data, count));
}

std::string formatEndRecord(uint16_t format, uint16_t startAddress)
{
    RecordStorage storage;
    return std::string(storage.text.data(), buildRecord(storage.text.data(), format, "S9", startAddress, nullptr, 0));
}

std::string formatHeaderRecord(std::string_view text)
{
    text = text.substr(0, MAX_HEADER_TEXT);
    RecordStorage storage;
    size_t length = buildRecord(storage.text.data(), OBJFMT_SRECORD, "S0", 0,
                                reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    return std::string(storage.text.data(), length);
}

std::string imageRangeText(const ObjectWriter& object)
{
    if (!object.settings.imageRange) return {};
    return "$" + hexWordText(object.settings.imageRange->first) + "-$" + hexWordText(object.settings.imageRange->last);
}

std::string segmentFileName(const SymbolRecord& segment, std::string_view extension)
{
    std::string name(segment.name.data(), NAME_LENGTH);
    size_t blank = name.find(' ');
    if (blank != std::string::npos) name.resize(blank);
    return segmentFileName(std::string_view(name), extension);
}

std::string segmentFileName(std::string_view segmentName, std::string_view extension)
{
    std::string name(segmentName);
    name += extension;
    size_t dots = name.find_first_not_of('.');
    name.erase(0, dots == std::string::npos ? name.size() : dots);
    if (name.size() > MAX_FILE_NAME) name.resize(MAX_FILE_NAME);
    return name;
}

void openObjectOutput(ObjectWriter& object, RunState& run, const LineNumbers& lines,
                      std::span<const SymbolRef> segments, bool segmentsDefined, const SymbolTable& symbols)
{
    object.settings = settingsOf(run.options, run.names);
    object.recordsOnly = object.settings.recordsOnly();
    object.record = {};
    object.run = &run;
    object.lines = &lines;
    object.owners = {};
    object.overlapReported = 0;
    object.outsideReported = 0;
    object.outsideImage = false;
    object.separateFiles = !run.options.singleObjectFile && segmentsDefined;
    if (object.separateFiles) {
        openSegmentFiles(object, run, segments, symbols);
        return;
    }
    object.files.clear();
    object.files.push_back(openOutput(object, run, run.names.objectName));
    if (!object.settings.binary) startRecords(object, object.files.back());
    object.slotFile.assign(1, 0);
    object.currentFile = 0;
}

namespace {

// How many bytes a record opened at `address` may hold: its length, and
// no byte past $FFFF.
int recordLimitAt(const ObjectWriter& object, uint16_t address)
{
    return std::min(object.settings.recordLength, 0x10000 - int {address});
}

}  // namespace

void addObjectByte(ObjectWriter& object, uint16_t address, uint8_t byte)
{
    if (object.settings.checkOverlaps || object.settings.imageRange) checkImageByte(object, address);
    if (object.settings.binary) {
        currentObjectFile(object).image.put(address, byte);
        return;
    }
    ObjectRecordBuffer& record = object.record;
    // A record holds consecutive addresses: where the location wraps past
    // $FFFF to $0000, a new record begins, as the listing shows it.
    bool wraps = record.count > 0 && uint32_t {record.address} + static_cast<uint32_t>(record.count) > 0xFFFF;
    if (record.count >= object.settings.recordLength || wraps) flushObjectRecord(object);
    if (record.count == 0) {
        record.address = address;
        record.limit = object.recordsOnly ? recordLimitAt(object, address) : 0;
    }
    record.data[static_cast<size_t>(record.count++)] = byte;
}

// The first byte takes the whole way (it may open a new record); the rest
// of the run may then join that record at once.
void emitObjectBytesOneByOne(ObjectWriter& object, PassTwoState& pass2, const uint8_t* bytes, int count)
{
    if (count <= 0) return;
    emitObjectByte(object, pass2, bytes[0]);
    if (count > 1) emitObjectBytes(object, pass2, bytes + 1, count - 1);
}

namespace {

// Where no byte can join the record (none is open, or it is full or at
// $FFFF) and the bytes make only records: the record that the first byte
// would open, opened here. True when the whole run of `count` bytes then
// fits in it.
bool openRecordForRun(ObjectWriter& object, const PassTwoState& pass2, int count)
{
    ObjectRecordBuffer& record = object.record;
    if (!object.recordsOnly || (record.count != 0 && record.count < record.limit)) return false;
    flushObjectRecord(object);
    auto address = static_cast<uint16_t>(pass2.passTwoLocation + pass2.currentOrigin);
    record.address = address;
    record.limit = recordLimitAt(object, address);
    return count <= record.limit;
}

// --sorted: the record's text kept until the end. Out of line, so that
// the common path of writing it at once saves fewer registers.
[[gnu::noinline]] void holdRecord(ObjectWriter& object, ObjectFileOutput& output)
{
    const ObjectRecordBuffer& record = object.record;
    output.held.emplace_back(record.address, formatDataRecord(object.settings.format, record.address,
                                                              record.data.data(), record.count));
}

}  // namespace

// The same for a run that may be loaded CODE_RUN_WIDTH bytes wide, and so
// may the rest of it after its first byte.
void emitObjectRunOneByOne(ObjectWriter& object, PassTwoState& pass2, const uint8_t* bytes, int count)
{
    if (count <= 0) return;
    if (openRecordForRun(object, pass2, count)) {
        emitObjectRun(object, pass2, bytes, count);
        return;
    }
    emitObjectByte(object, pass2, bytes[0]);
    if (count > 1) emitObjectRun(object, pass2, bytes + 1, count - 1);
}

void flushObjectRecord(ObjectWriter& object)
{
    ObjectRecordBuffer& record = object.record;
    if (record.count == 0) return;
    ObjectFileOutput& output = currentObjectFile(object);
    // Straight into the file's buffer, unless the records are held to be
    // sorted.
    if (object.settings.sorted) {
        holdRecord(object, output);
    } else {
        output.text.commit(buildBufferedRecord(output.text.reserve(RECORD_TEXT_ROOM), object.settings.format, record));
    }
    record.count = 0;
    record.limit = 0;
}

void switchSegmentFile(ObjectWriter& object, uint16_t slot)
{
    flushObjectRecord(object);
    if (object.separateFiles) object.currentFile = object.slotFile[slot];
}

void finishObjectOutput(ObjectWriter& object, uint16_t startAddress)
{
    flushObjectRecord(object);
    if (object.settings.binary) {
        if (object.outsideImage) return;
        for (ObjectFileOutput& output : object.files) writeImage(object, output);
        return;
    }
    // Every used slot puts an end record into its file, so two segments
    // that share a file name give it two.
    for (ObjectFileOutput& output : object.files) writeHeldRecords(object, output);
    for (int file : object.slotFile)
        if (file >= 0) object.files[static_cast<size_t>(file)].text.write(
            formatEndRecord(object.settings.format, startAddress));
    for (ObjectFileOutput& output : object.files) output.text.close();
}

}  // namespace xasm
