// SPDX-License-Identifier: MIT
// All state of one assembly run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/diagnostics.h"
#include "driver/options.h"
#include "driver/target.h"
#include "output/listing_lines.h"
#include "output/listing_writer.h"
#include "output/object_writer.h"
#include "output/output_set.h"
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

// The editor line of every statement, one byte a statement in the common
// case: the distance from the one before, or 255 and four bytes.
class EditorLineLog {
public:
    void append(uint32_t line)
    {
        uint32_t delta = line - last_;
        last_ = line;
        if (delta < 255) {
            bytes_.push_back(static_cast<uint8_t>(delta));
            return;
        }
        bytes_.push_back(255);
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(delta >> (8 * i)));
    }
    void rewind()
    {
        next_ = 0;
        last_ = 0;
    }
    uint32_t next()
    {
        last_ += decode(next_);
        return last_;
    }
    // The line of the statement after the current one; 0 when there is none.
    uint32_t peek() const
    {
        if (next_ >= bytes_.size()) return 0;
        size_t at = next_;
        return last_ + decode(at);
    }

private:
    uint32_t decode(size_t& at) const
    {
        if (at >= bytes_.size()) return 0;
        uint32_t delta = bytes_[at++];
        if (delta != 255) return delta;
        delta = 0;
        for (int i = 0; i < 4 && at < bytes_.size(); ++i) delta |= uint32_t {bytes_[at++]} << (8 * i);
        return delta;
    }

    std::vector<uint8_t> bytes_;
    size_t next_ = 0;
    uint32_t last_ = 0;
};

struct AsmState {
    AsmState(Platform& platform, const TargetSpec& target, AsmOptions& options, FileNames& names)
        : platform(platform), target(target), options(options), names(names), outputs(platform)
    {
    }
    AsmState(const AsmState&) = delete;
    AsmState& operator=(const AsmState&) = delete;

    Platform& platform;
    const TargetSpec& target;
    AsmOptions& options;
    FileNames& names;
    // The listing, object, segment and symbol files, put in place together
    // when the run has finished well.
    OutputSet outputs;

    // Run control.
    bool inPass1 = false;
    bool sourceEnded = false;
    uint32_t lineNumber = 0;
    uint16_t startAddress = 0;
    int32_t diagnosticCount = 0;  // wider than 16 bits, so that a long run never wraps
    bool errorsReported = false;  // an E-severity diagnostic was reported
    // The line of the current statement as an editor counts it, for the
    // FILE:LINE:COLUMN reports. Pass 1 logs it for every statement, so that
    // pass 2 knows it too even where the listing's copy of the source lags
    // behind (after a string that runs over a line end).
    uint32_t editorLine = 1;
    EditorLineLog editorLines;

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
