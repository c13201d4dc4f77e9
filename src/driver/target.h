// SPDX-License-Identifier: MIT
// What binds the shared assembler to one processor: its keyword rows, its
// pass-1 instruction handler, its pass-2 machine-record handler, its names.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "symbols/symbol_table.h"

namespace xasm {

struct AsmState;

struct TargetSpec {
    std::string_view programName;  // "asm685"
    std::string_view bannerWord;   // "6805"
    std::span<const KeywordEntry> instructionRows;
    // Pass 1: the current token is a keyword whose code lies above the
    // directive and symbol codes.
    void (*assembleInstruction)(AsmState& state);
    // Pass 2: a record type 28..127, its type byte already read.
    void (*resolveMachineRecord)(AsmState& state, uint8_t recordType);
};

}  // namespace xasm
