// SPDX-License-Identifier: MIT
#include "driver/diagnostics.h"

#include <string>

#include "driver/asm_state.h"
#include "output/listing_lines.h"

namespace xasm {

namespace {

constexpr std::string_view MESSAGES[MESSAGE_COUNT + 1] = {
    "",
    "Edisk full",
    "Eonly 256 segments allowed",
    "Einstack overflow",
    "Willegal char in octal constant",
    "Willegal char in binary constant",
    "Willegal char in decimal constant",
    "Wunnecessary expressions",
    "Wtoo many labels on one line",
    "Wstring > 255 characters",
    "Wstring not allowed in expression",
    "Wunmatched parenthesis",
    "Wattempt to redefine symbol",
    "Wdivision by 0--1 substituted",
    "Eorigin expr must be evaluateable on first pass",
    "Wunimplemented escape sequence",
    "Wnot a proper identifier start character",
    "Wimproper element in expression",
    "Wextern already defined",
    "Wcomma expected",
    "Wundefined opcode",
    "Eexprlist lost sync--assembler failure",
    "Wimproperly formed expression--operator expected",
    "Wimproper operand or operator--eval",
    "Wimproperly formed expression--operand expected",
    "Wunrecognizable operand on second pass",
    "Eopcode requires expression be evaluated on first pass",
    "Wattempt to redefine this symbol not allowed",
    "Wnot a valid character constant",
    "Eattempt to redefine symbol as segment name",
    "Wunrecognized character--blank substituted",
    "Edevice must come before path",
    "Esource file already specified",
    "Eobject file already specified",
    "Elist file already specified",
    "Eunknown terminator",
    "Wexpression must be in range -128 to 255",
    "Wexpression must be in range 0 to 15",
    "Wexpression must be in range 1 to 7",
    "Eattempt to branch out of bounds",
    "Wundefined symbol on second pass",
    "Wno end of file mark in source",
    "Ecannot open listing file",
    "Einvalid switch option",
    "Eimproper value on command line",
    "Wopcode not implemented for this machine level",
    "Einvalid machine level",
    "Wexpression must be in range 0 to 255",
    "Woperand address mod 2 must = 0",
    "Woperand address mod 4 must = 0",
    "Wexpression must be in range -128 to +127",
    "Wexpression out of range",
    "Wimmediate addressing is not allowed",
    "Wregister specification out of range",
    "Wauto increment not allowed",
    "Windirection not allowed",
    "Wright bracket expected",
};

std::string rightAligned(uint64_t value, size_t width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
    return digits;
}

// The FILE:LINE:COLUMN form that compilers use and editors jump to.
void writeEditorDiagnostic(AsmState& state, int code, uint64_t line, int column)
{
    if (!state.options.editorDiagnostics) return;
    std::string text = state.names.sourceHostPath + ":" + std::to_string(line) + ":";
    if (column != 0) text += std::to_string(column) + ":";
    text += isErrorSeverity(code) ? " error: " : " warning: ";
    text += messageText(code);
    text += "\n";
    state.platform.errorWrite(text);
}

}  // namespace

std::string_view storedMessage(int code)
{
    if (code < 1 || code > MESSAGE_COUNT) return "W";
    return MESSAGES[code];
}

std::string_view messageText(int code) { return storedMessage(code).substr(1); }

bool isErrorSeverity(int code) { return storedMessage(code)[0] == 'E'; }

void recordDiagnostic(AsmState& state, ErrorCode code, uint8_t column)
{
    LineErrors& errors = state.lineErrors;
    if (errors.count >= MAX_LINE_DIAGNOSTICS) {
        errors.entries[MAX_LINE_DIAGNOSTICS - 1] = {code, column};
        return;
    }
    errors.entries[static_cast<size_t>(errors.count++)] = {code, column};
}

void echoLineDiagnostics(AsmState& state)
{
    LineErrors& errors = state.lineErrors;
    for (int i = 0; i < errors.count; ++i) {
        DiagnosticEntry entry = errors.entries[static_cast<size_t>(i)];
        writeRecordByte(state, RT_DIAGNOSTIC);
        writeRecordByte(state, entry.code);
        writeRecordByte(state, entry.column);
        if (!errors.echo) continue;
        std::string line = " ***** ";
        line += messageText(entry.code);
        line += " in line " + rightAligned(uint64_t {state.lineNumber} + 1, 6);
        line += ",column=" + rightAligned(entry.column, 3) + "\n";
        state.platform.consoleWrite(line);
        writeEditorDiagnostic(state, entry.code, state.editorLine, entry.column);
    }
}

void handleDiagnosticRecord(AsmState& state)
{
    uint8_t code = readRecordByte(state);
    uint8_t column = readRecordByte(state);
    recordDiagnostic(state, static_cast<ErrorCode>(code + DIAGNOSTIC_ECHOED), column);
}

void listLineDiagnostics(AsmState& state)
{
    LineErrors& errors = state.lineErrors;
    for (int i = 0; i < errors.count; ++i) {
        DiagnosticEntry entry = errors.entries[static_cast<size_t>(i)];
        ++state.diagnosticCount;
        int code = entry.code;
        if (code <= DIAGNOSTIC_ECHOED) {
            std::string line(messageText(code));
            line += " on line:";
            line.append(state.lineNumbers.currentLineNumber.data(), 6);
            line += " column:" + std::to_string(entry.column) + "\n";
            state.platform.consoleWrite(line);
            writeEditorDiagnostic(state, code, state.editorLine, entry.column);
        } else {
            code -= DIAGNOSTIC_ECHOED;
        }
        if (isErrorSeverity(code)) state.errorsReported = true;
        listDiagnosticEntry(state, static_cast<uint8_t>(code), entry.column);
    }
    errors.count = 0;
}

}  // namespace xasm
