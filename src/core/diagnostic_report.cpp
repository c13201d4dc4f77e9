// SPDX-License-Identifier: MIT
#include "core/diagnostic_report.h"

#include <string>
#include <vector>

#include "core/run_state.h"

namespace xasm {

namespace {

std::string rightAligned(uint64_t value, size_t width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
    return digits;
}

std::string place(const FileLine& at, int column)
{
    std::string text = *at.path + ":" + std::to_string(at.line) + ":";
    if (column != 0) text += std::to_string(column) + ":";
    return text;
}

std::string expansionNote(const SourceFrame& frame)
{
    if (frame.kind == FrameKind::Macro) return " note: in expansion of macro " + frame.name + "\n";
    return " note: in expansion of .REPT\n";
}

// The FILE:LINE:COLUMN form that compilers use and editors jump to. A line
// of an expansion is reported at the call in the file, with a note for each
// expansion down to the macro line itself, as C compilers report macros.
void writeEditorDiagnostic(RunState& run, int code, const DiagnosticEntry& entry)
{
    if (!run.options.editorDiagnostics) return;
    const SourceFrames& frames = run.frames;
    uint32_t frame = frames.current;
    uint32_t file = frames.fileFrame(frame);
    std::vector<uint32_t> expansions;  // innermost first
    for (uint32_t f = frame; f != file; f = frames[f].parent) expansions.push_back(f);
    std::string text;
    if (expansions.empty())
        text = place(frames.fileLine(frame, run.editorLine), entry.column);
    else
        text = place(frames.fileLine(file, frames[expansions.back()].callLine), 0);
    text += isErrorSeverity(code) ? " error: " : " warning: ";
    text += run.lineErrors.textOf(entry);
    text += "\n";
    for (size_t k = expansions.size(); k-- > 0;) {
        uint32_t line = k == 0 ? run.editorLine : frames[expansions[k - 1]].callLine;
        text += place(frames.fileLine(expansions[k], line), k == 0 ? entry.column : 0);
        text += expansionNote(frames[expansions[k]]);
    }
    const DiagnosticDetail* detail = run.lineErrors.detailOf(entry);
    if (detail && detail->noteFrame != NO_FRAME)
        text += place(frames.fileLine(detail->noteFrame, detail->noteLine), 0) + " note: " + detail->noteText + "\n";
    run.platform.errorWrite(text);
}

void writeConsoleNote(RunState& run)
{
    std::string note = expansionNote(run);
    if (!note.empty()) run.platform.consoleWrite("       " + note + "\n");
}

void writeDiagnosticRecord(RunState& run, const DiagnosticEntry& entry)
{
    run.records.writeByte(entry.detail != 0 ? RT_DIAGNOSTIC_DETAIL : RT_DIAGNOSTIC);
    run.records.writeByte(entry.code);
    run.records.writeByte(entry.column);
    if (entry.detail != 0) run.records.writeLong(entry.detail);
}

}  // namespace

std::string expansionNote(const RunState& run)
{
    const SourceFrames& frames = run.frames;
    uint32_t frame = frames.current;
    uint32_t file = frames.fileFrame(frame);
    if (file == frame) return {};
    uint32_t outermost = frame;
    while (frames[outermost].parent != file) outermost = frames[outermost].parent;
    const SourceFrame& inner = frames[frame];
    FileLine at = frames.fileLine(frame, run.editorLine);
    std::string what = inner.kind == FrameKind::Macro ? "in macro " + inner.name : std::string("in .REPT");
    return what + ", line " + std::to_string(at.line) + " of " + *at.path + ", called in line " +
           std::to_string(frames[outermost].callStatement);
}

void echoLineDiagnostics(RunState& run)
{
    LineErrors& errors = run.lineErrors;
    for (int i = 0; i < errors.count; ++i) {
        DiagnosticEntry entry = errors.entries[static_cast<size_t>(i)];
        writeDiagnosticRecord(run, entry);
        if (!errors.echo) continue;
        std::string line = " ***** ";
        line += errors.textOf(entry);
        line += " in line " + rightAligned(uint64_t {run.lineNumber} + 1, 6);
        line += ",column=" + rightAligned(entry.column, 3) + "\n";
        run.platform.consoleWrite(line);
        writeConsoleNote(run);
        writeEditorDiagnostic(run, entry.code, entry);
    }
}

void echoEndOfSourceDiagnostics(RunState& run, int first)
{
    LineErrors& errors = run.lineErrors;
    for (int i = first; i < errors.count; ++i) {
        DiagnosticEntry entry = errors.entries[static_cast<size_t>(i)];
        writeDiagnosticRecord(run, entry);
        run.platform.consoleWrite(" ***** " + std::string(errors.textOf(entry)) + " after the last line\n");
        if (!run.options.editorDiagnostics) continue;
        // Reported where the block that was left open begins.
        const DiagnosticDetail* detail = errors.detailOf(entry);
        std::string text;
        if (detail && detail->noteFrame != NO_FRAME)
            text = place(run.frames.fileLine(detail->noteFrame, detail->noteLine), 0);
        else
            text = run.frames[0].path + ":";
        text += isErrorSeverity(entry.code) ? " error: " : " warning: ";
        text += std::string(errors.textOf(entry)) + "\n";
        run.platform.errorWrite(text);
    }
    errors.count = first;
}

void handleDiagnosticRecord(RunState& run, bool withDetail)
{
    uint8_t code = run.records.readByte();
    uint8_t column = run.records.readByte();
    uint32_t detail = withDetail ? run.records.readLong() : 0;
    run.lineErrors.addKnownDetail(static_cast<ErrorCode>(code + DIAGNOSTIC_ECHOED), column, detail);
}

ErrorCode reportListedDiagnostic(RunState& run, DiagnosticEntry entry, std::string_view lineNumberText)
{
    ++run.diagnosticCount;
    int code = entry.code;
    if (code <= DIAGNOSTIC_ECHOED) {
        std::string line(run.lineErrors.textOf(entry));
        line += " on line:";
        line += lineNumberText;
        line += " column:" + std::to_string(entry.column) + "\n";
        run.platform.consoleWrite(line);
        writeConsoleNote(run);
        writeEditorDiagnostic(run, code, entry);
    } else {
        code -= DIAGNOSTIC_ECHOED;
    }
    if (isErrorSeverity(code)) run.errorsReported = true;
    return static_cast<ErrorCode>(code);
}

void reportLateDiagnostics(RunState& run)
{
    LineErrors& errors = run.lineErrors;
    for (int i = 0; i < errors.count; ++i) {
        DiagnosticEntry entry = errors.entries[static_cast<size_t>(i)];
        run.platform.consoleWrite(" ***** " + std::string(errors.textOf(entry)) + " at the end of the source\n");
        ++run.diagnosticCount;
        if (isErrorSeverity(entry.code)) run.errorsReported = true;
    }
    errors.clear();
}

}  // namespace xasm
