// All state of one assembly run.
#pragma once

#include <cstdint>
#include <string>

#include "driver/diagnostics.h"
#include "driver/options.h"
#include "driver/target.h"
#include "output/listing_lines.h"
#include "output/listing_writer.h"
#include "output/object_writer.h"
#include "platform/platform.h"
#include "scan/reader.h"
#include "scan/token.h"
#include "statements/inter_file.h"
#include "statements/pass2_records.h"
#include "statements/segments.h"
#include "statements/statements.h"
#include "symbols/expr_stream.h"
#include "symbols/symbol_table.h"

namespace xasm {

struct AsmState {
    AsmState(Platform& platform, const TargetSpec& target, AsmOptions& options, FileNames& names)
        : platform(platform), target(target), options(options), names(names)
    {
    }
    AsmState(const AsmState&) = delete;
    AsmState& operator=(const AsmState&) = delete;

    Platform& platform;
    const TargetSpec& target;
    AsmOptions& options;
    FileNames& names;

    // Run control.
    bool inPass1 = false;
    bool sourceEnded = false;
    uint32_t lineNumber = 0;
    uint16_t startAddress = 0;
    int32_t diagnosticCount = 0;  // wider than 16 bits, so that a long run never wraps
    bool errorsReported = false;  // an E-severity diagnostic was reported
    // The line of the current statement (pass 1) or listed line (pass 2)
    // as an editor counts it, for the FILE:LINE:COLUMN reports.
    uint32_t editorLine = 1;

    SourceReader reader;
    Token token;
    LineErrors lineErrors;
    InterFile interFile;
    ExprFile exprFile;
    SymbolTable symbols;
    StatementState statement;
    std::string titleText;
    std::string commandText;
    SegmentState segments;
    PassTwoState pass2;
    ListingWriter listing;
    LineNumbers lineNumbers;
    ObjectWriter object;
};

// Sets inPass1 and the reader's column counting together.
inline void setInPass1(AsmState& state, bool on)
{
    state.inPass1 = on;
    state.reader.countColumns = on;
}

}  // namespace xasm
