// SPDX-License-Identifier: MIT
// libFuzzer target: each input is one whole assembly in memory (see
// fuzz_one_input.h for the input layout). Compiled once per program:
// FUZZ_PROGRAM_ASM685 binds the 6805 back-end, FUZZ_PROGRAM_ASM68 the 6800.
#include <cstdio>
#include <cstdlib>

#include "fuzz_one_input.h"

#if defined(FUZZ_PROGRAM_ASM685)
#include "targets/m6805/m6805.h"
static const xasm::TargetSpec& fuzzTarget() { return xasm::m6805Target(); }
#elif defined(FUZZ_PROGRAM_ASM68)
#include "targets/m6800/m6800.h"
static const xasm::TargetSpec& fuzzTarget() { return xasm::m6800Target(); }
#else
#error "define FUZZ_PROGRAM_ASM685 or FUZZ_PROGRAM_ASM68"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    xasm::fuzzing::FuzzRun run;
    std::string problem = xasm::fuzzing::runFuzzInput(run, fuzzTarget(), data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "unsound run (exit status %d): %s\n", run.status, problem.c_str());
        std::abort();
    }
    return 0;
}
