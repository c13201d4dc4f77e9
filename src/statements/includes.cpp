// SPDX-License-Identifier: MIT
#include "statements/includes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "statements/asm_state.h"
#include "statements/labels.h"

namespace xasm {

namespace {

constexpr size_t MAX_BINARY_SIZE = 65536;

bool endsLine(uint8_t c) { return c == CR || c == LF || c == FF || c == END_OF_DATA; }

// The quoted name after the directive, read as it is written: a backslash
// is a separator there, not an escape. Empty when there is none.
std::optional<std::string> readFileName(AsmState& state)
{
    SourceReader& reader = state.reader;
    while (reader.curChar == ' ' || reader.curChar == TAB) reader.readChar();
    if (reader.curChar != '"' && state.scanner.classic()) {
        // INCLUDE file: the name is the operand field, up to a blank.
        std::string name;
        while (reader.curChar != ' ' && reader.curChar != TAB && reader.curChar != ';' && !endsLine(reader.curChar)) {
            name.push_back(static_cast<char>(reader.curChar));
            reader.readChar();
        }
        if (name.empty()) return std::nullopt;
        return name;
    }
    if (reader.curChar != '"') return std::nullopt;
    reader.readChar();
    std::string name;
    while (reader.curChar != '"' && !endsLine(reader.curChar)) {
        name.push_back(static_cast<char>(reader.curChar));
        reader.readChar();
    }
    if (reader.curChar != '"' || name.empty()) return std::nullopt;
    reader.readChar();
    return name;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The folder of the file that names it first, then each include folder in
// order; in each, the name whatever its letter case.
std::optional<std::string> findFile(AsmState& state, const std::string& written)
{
    std::string name = hostPath(written);
    std::vector<std::string> candidates;
    if (name[0] == '/') {
        candidates.push_back(name);
    } else {
        const SourceFrames& frames = state.frames;
        candidates.push_back(joined(folderOf(frames[frames.fileFrame(frames.current)].path), name));
        for (const std::string& folder : state.options.extensions.includeFolders)
            candidates.push_back(joined(hostPath(folder), name));
    }
    // A folder, a FIFO or a socket of that name is no file to read.
    for (const std::string& candidate : candidates) {
        std::optional<std::string> found = state.platform.findFileIgnoringCase(candidate);
        if (found && state.platform.fileKind(*found, true) == FileKind::Regular) return found;
    }
    return std::nullopt;
}

void noteDependency(AsmState& state, const std::string& path)
{
    std::vector<std::string>& files = state.blocks.dependencies;
    if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
}

// The message, then the name of the file as written or found.
DiagnosticDetail naming(ErrorCode code, const std::string& name)
{
    DiagnosticDetail detail;
    detail.text = withDetail(code, name);
    return detail;
}

// The file named, found and opened; a diagnostic at the directive's column
// when it cannot be.
std::unique_ptr<File> openNamedFile(AsmState& state, uint8_t column, std::string& path)
{
    std::optional<std::string> name = readFileName(state);
    if (!name) {
        // What stands there is no name to scan: the rest of the line goes.
        recordDiagnostic(state, DIAG_FILE_NAME_EXPECTED, column);
        SourceReader& reader = state.reader;
        while (!endsLine(reader.curChar)) reader.readChar();
        return nullptr;
    }
    std::optional<std::string> found = findFile(state, *name);
    OpenResult opened;
    if (found) opened = state.platform.openRead(*found);
    if (!opened.file) {
        recordDiagnostic(state, DIAG_FILE_NOT_FOUND, column, naming(DIAG_FILE_NOT_FOUND, *name));
        return nullptr;
    }
    path = *found;
    return std::move(opened.file);
}

bool includesItself(AsmState& state, const std::string& path)
{
    const SourceFrames& frames = state.frames;
    for (uint32_t f = frames.current; f != NO_FRAME; f = frames[f].parent) {
        const SourceFrame& frame = frames[f];
        if (frame.isFile() && (frame.path == path || state.platform.sameFile(frame.path, path))) return true;
    }
    return false;
}

}  // namespace

void assembleInclude(AsmState& state)
{
    defineLineLabels(state, false);
    uint8_t column = state.token.column;
    std::string path;
    std::unique_ptr<File> file = openNamedFile(state, column, path);
    state.scanner.endOperandField();
    nextToken(state);
    if (!file || state.blocks.nestedStopped) return;
    SourceFrames& frames = state.frames;
    const SourceFrame& includer = frames[frames.fileFrame(frames.current)];
    if (includesItself(state, path)) {
        recordDiagnostic(state, DIAG_FILE_INCLUDES_ITSELF, column, naming(DIAG_FILE_INCLUDES_ITSELF, path));
        return;
    }
    if (includer.includeDepth >= MAX_INCLUDE_DEPTH) {
        recordDiagnostic(state, DIAG_INCLUDES_TOO_DEEP, column);
        return;
    }
    SourceFrame frame;
    frame.kind = FrameKind::Included;
    frame.parent = frames.current;
    frame.callLine = state.editorLine;
    frame.callStatement = state.lineNumber + 1;
    frame.includeDepth = static_cast<uint8_t>(includer.includeDepth + 1);
    frame.path = path;
    noteDependency(state, path);
    state.blocks.enterFrame = frames.add(std::move(frame));
    state.blocks.enterFile = std::move(file);
}

void assembleIncbin(AsmState& state)
{
    defineLineLabels(state, false);
    uint8_t column = state.token.column;
    std::string path;
    std::unique_ptr<File> file = openNamedFile(state, column, path);
    state.scanner.resumeOperandField();
    nextToken(state);
    // ,offset[,length]: known in pass 1.
    uint32_t range[2] = {0, 0};
    bool lengthGiven = false;
    for (int i = 0; i < 2 && state.token.code == TK_COMMA; ++i) {
        nextToken(state);
        uint8_t at = state.token.column;
        Operand value = parseOperand(state);
        if (!value.resolved) {
            discardLastExpression(state);
            recordDiagnostic(state, DIAG_MUST_EVALUATE_IN_PASS1, at);
            file.reset();
        }
        range[i] = value.value;
        lengthGiven = i == 1;
    }
    if (!file) return;
    noteDependency(state, path);
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 8192> block;
    for (size_t got; (got = file->read(block.data(), block.size())) > 0;) {
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
        if (bytes.size() > range[0] + MAX_BINARY_SIZE) break;
    }
    file->close();
    size_t offset = range[0];
    if (offset > bytes.size() || (lengthGiven && offset + range[1] > bytes.size())) {
        recordDiagnostic(state, DIAG_BEYOND_END_OF_FILE, column);
        return;
    }
    size_t length = lengthGiven ? range[1] : bytes.size() - offset;
    if (length > MAX_BINARY_SIZE) {
        recordDiagnostic(state, DIAG_BINARY_TOO_LARGE, column);
        return;
    }
    for (size_t at = 0; at < length; at += MAX_LITERAL_BYTES) {
        size_t count = std::min<size_t>(MAX_LITERAL_BYTES, length - at);
        state.records.writeByte(literalBytesRecord(static_cast<int>(count)));
        for (size_t i = 0; i < count; ++i) state.records.writeByte(bytes[offset + at + i]);
    }
    StatementState& st = state.statement;
    st.locationCounter = static_cast<uint16_t>(st.locationCounter + length);
}

}  // namespace xasm
