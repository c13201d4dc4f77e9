// SPDX-License-Identifier: MIT
// The whole state of one assembly: the run state that every part shares,
// every part wired to what it works on, the statement and segment state of
// pass 1, and the short forms that statement and target code call.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/record_stream.h"
#include "core/run_state.h"
#include "output/code_position.h"
#include "output/listing_lines.h"
#include "output/listing_writer.h"
#include "output/object_writer.h"
#include "scan/expr_parser.h"
#include "scan/reader.h"
#include "scan/scanner.h"
#include "scan/source_stack.h"
#include "statements/block_state.h"
#include "scan/token.h"
#include "symbols/expr_stream.h"
#include "symbols/symbol_table.h"
#include "symbols/xref_recorder.h"

namespace xasm {

struct TargetSpec;

constexpr int MAX_PENDING_LABELS = 32;

struct PendingLabel {
    SymbolName name;
    uint8_t column;
    uint8_t code;
    SymbolRef ref = NO_SYMBOL;  // the record, when the scanner found it already (the classic syntax)
};

// Pass 1: the location and the labels of the statement being assembled.
struct StatementState {
    void resetForPass1()
    {
        locationCounter = 0;
        pendingCount = 0;
        lineEnds.resetForPass1();
    }

    uint16_t locationCounter = 0;
    uint16_t labelValue = 0;  // the location as the statement started, or a value a directive gives the labels
    int pendingCount = 0;
    std::array<PendingLabel, MAX_PENDING_LABELS> pendingLabels {};
    LineEndRecords lineEnds;
    int32_t dataItemCount = -1;  // wider than 16 bits: a data line of 32,768 items still breaks
    uint8_t operandLevel = 0;    // the highest machine level an operand keyword of the statement needs (Y)
};

constexpr int SEGMENT_SLOTS = 256;

// Segments: up to 256 named location counters, each with an origin that is
// added to its object addresses.
struct SegmentState {
    std::array<SymbolRef, SEGMENT_SLOTS> table {};  // slot -> the segment name's record
    std::array<uint16_t, SEGMENT_SLOTS> origins {};  // slot -> the origin added to its object addresses
    uint16_t segmentCount = 0;
    uint16_t currentSegment = 0;
    bool segmentsDefined = false;
};

struct AsmState : RunState {
    AsmState(Platform& platform, const TargetSpec& target, AsmOptions& options, FileNames& names)
        : RunState(platform, options, names), target(target)
    {
    }

    const TargetSpec& target;

    SourceReader reader;
    SourceStack inputs {reader, platform, frames};
    BlockState blocks;
    Token token;
    SymbolTable symbols;
    Scanner scanner {reader, token, symbols, *this};
    ExprFile exprFile;
    StatementState statement;
    std::string titleText;
    std::string commandText;
    SegmentState segments;
    PassTwoState pass2;
    ListingWriter listing;
    ListingLines listingLines {listing, pass2, reader, *this};
    ObjectWriter object;
    // The lines on which each user symbol appears, kept for --xref only.
    XrefRecorder uses;
};

// Sets inPass1 and the reader's column counting together.
inline void setInPass1(AsmState& state, bool on)
{
    state.inPass1 = on;
    state.reader.countColumns(on);
}

inline void scanToken(AsmState& state) { state.scanner.scanToken(); }
inline void nextToken(AsmState& state) { state.scanner.nextToken(); }
inline void skipToLineEnd(AsmState& state) { state.scanner.skipToLineEnd(); }
// `*` is the location of the statement.
inline Operand parseOperand(AsmState& state)
{
    return parseOperand(state.scanner, state.exprFile, state.statement.labelValue);
}
inline uint16_t evaluateNextExpression(AsmState& state)
{
    return evaluateNextExpression(state.exprFile, state.symbols, state);
}
inline void appendAssignment(AsmState& state, SymbolRef symbol, uint8_t column)
{
    appendAssignment(state.exprFile, state, symbol, column);
}
inline void discardLastExpression(AsmState& state) { discardLastExpression(state.exprFile); }
inline void emitObjectByte(AsmState& state, uint8_t byte) { emitObjectByte(state.object, state.pass2, byte); }
// Pass 1: a diagnostic at the column the scanner has reached.
inline void warnAtColumn(AsmState& state, ErrorCode code) { recordDiagnostic(state, code, state.reader.column()); }

// The current token is an operand keyword that a machine level brings (the
// 68HC11's Y): when that level is not in force, the statement draws
// diagnostic 45, once, as for a mnemonic of a higher level.
inline void needOperandLevel(AsmState& state)
{
    if (state.token.sym == NO_SYMBOL) return;
    uint8_t level = state.symbols[state.token.sym].level;
    if (level > state.statement.operandLevel) state.statement.operandLevel = level;
}

}  // namespace xasm
