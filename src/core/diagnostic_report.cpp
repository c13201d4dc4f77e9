// SPDX-License-Identifier: MIT
#include "core/diagnostic_report.h"

#include <string>

#include "core/run_state.h"

namespace xasm {

namespace {

std::string rightAligned(uint64_t value, size_t width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
    return digits;
}

// The FILE:LINE:COLUMN form that compilers use and editors jump to.
void writeEditorDiagnostic(RunState& run, int code, std::string_view message, uint64_t line, int column)
{
    if (!run.options.editorDiagnostics) return;
    std::string text = run.names.sourceHostPath + ":" + std::to_string(line) + ":";
    if (column != 0) text += std::to_string(column) + ":";
    text += isErrorSeverity(code) ? " error: " : " warning: ";
    text += message;
    text += "\n";
    run.platform.errorWrite(text);
}

}  // namespace

void echoLineDiagnostics(RunState& run)
{
    LineErrors& errors = run.lineErrors;
    for (int i = 0; i < errors.count; ++i) {
        DiagnosticEntry entry = errors.entries[static_cast<size_t>(i)];
        run.records.writeByte(RT_DIAGNOSTIC);
        run.records.writeByte(entry.code);
        run.records.writeByte(entry.column);
        if (!errors.echo) continue;
        std::string line = " ***** ";
        line += messageText(entry.code);
        line += " in line " + rightAligned(uint64_t {run.lineNumber} + 1, 6);
        line += ",column=" + rightAligned(entry.column, 3) + "\n";
        run.platform.consoleWrite(line);
        writeEditorDiagnostic(run, entry.code, messageText(entry.code), run.editorLine, entry.column);
    }
}

void handleDiagnosticRecord(RunState& run)
{
    uint8_t code = run.records.readByte();
    uint8_t column = run.records.readByte();
    recordDiagnostic(run, static_cast<ErrorCode>(code + DIAGNOSTIC_ECHOED), column);
}

ErrorCode reportListedDiagnostic(RunState& run, DiagnosticEntry entry, std::string_view lineNumberText)
{
    ++run.diagnosticCount;
    int code = entry.code;
    if (code <= DIAGNOSTIC_ECHOED) {
        std::string_view message = run.lineErrors.textOf(entry);
        std::string line(message);
        line += " on line:";
        line += lineNumberText;
        line += " column:" + std::to_string(entry.column) + "\n";
        run.platform.consoleWrite(line);
        writeEditorDiagnostic(run, code, message, run.editorLine, entry.column);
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
