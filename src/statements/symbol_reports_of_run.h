// SPDX-License-Identifier: MIT
// The symbol reports of a finished assembly: the map, the NoICE command
// file and the cross-reference, drawn from the symbol and segment tables.
#pragma once

#include <vector>

#include "output/symbol_reports.h"

namespace xasm {

struct AsmState;

// Every user symbol and every segment but .CODE.
std::vector<MapEntry> mapEntries(const AsmState& state);
// Every user symbol, in name order, with its lines.
std::vector<XrefEntry> xrefEntries(const AsmState& state);

// Pass 1 notes the lines of every name when a cross-reference is wanted.
void prepareCrossReference(AsmState& state);
// The cross-reference pages of the listing, after its symbol pages.
void listCrossReferencePages(AsmState& state);
// The map, NoICE and cross-reference files that the options name.
void writeSymbolReportFiles(AsmState& state);

}  // namespace xasm
