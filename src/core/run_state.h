// SPDX-License-Identifier: MIT
// The state of one run that every part of the assembler shares: the host,
// the options and file names, where the run stands, the diagnostics of the
// current line and the record stream between the passes. Each part takes
// this and the parts of its own; only the statement and target code above
// sees the whole assembly (statements/asm_state.h).
#pragma once

#include <cstdint>
#include <vector>

#include "core/diagnostics.h"
#include "core/editor_lines.h"
#include "core/options.h"
#include "core/output_set.h"
#include "core/record_stream.h"
#include "core/source_frames.h"
#include "platform/platform.h"

namespace xasm {

struct RunState {
    RunState(Platform& platform, AsmOptions& options, FileNames& names)
        : platform(platform), options(options), names(names)
    {
    }
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // Where the run stands at the start of pass 1.
    void resetForPass1()
    {
        records.bytes.reset(&platform);
        lineNumber = 0;
        startAddress = 0;
        lineErrors.resetForPass1();
        sourceEnded = false;
        editorLine = 1;
        localLabelStretch = 0;
    }

    Platform& platform;
    AsmOptions& options;
    FileNames& names;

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
    // The inputs of the run; `frames.current` is the input of the current
    // statement in either pass.
    SourceFrames frames;
    // The stretch of source between two labels, to which the local labels
    // (1$:) that the scanner meets belong.
    uint32_t localLabelStretch = 0;

    // The listing, object, segment and symbol files, put in place together
    // when the run has finished well.
    OutputSet outputs {platform};
    LineErrors lineErrors;
    RecordStream records {lineErrors, outputs};
};

inline void recordDiagnostic(RunState& run, ErrorCode code, uint8_t column) { run.lineErrors.add(code, column); }
// A diagnostic whose text says more than its message, with its note.
inline void recordDiagnostic(RunState& run, ErrorCode code, uint8_t column, DiagnosticDetail detail)
{
    run.lineErrors.addWithDetail(code, column, std::move(detail));
}

}  // namespace xasm
