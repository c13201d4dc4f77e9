// SPDX-License-Identifier: MIT
// A pass-1 state over an in-memory source, for tests of the scanner, the
// expression machinery and statement processing without a whole run.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scan/reader.h"
#include "statements/asm_state.h"
#include "statements/labels.h"
#include "statements/statements.h"
#include "support/memory_run.h"

namespace xasm::testing {

// A diagnostic of the current line, named by its code (DIAG_...); a
// failing comparison shows its text.
struct Diag {
    int code;
    int column;
    bool operator==(const Diag&) const = default;
};

inline void PrintTo(const Diag& diag, std::ostream* out)
{
    *out << '"' << messageText(diag.code) << "\" at column " << diag.column;
}

class Pass1 {
public:
    explicit Pass1(std::string_view source, const TargetSpec& target = asm685(),
                   SourceSyntax syntax = SourceSyntax::Native)
    {
        options.extensions.syntax = syntax;
        platform.setFile("T.ASM", source);
        state = std::make_unique<AsmState>(platform, target, options, names);
        state->reader.file = platform.openRead("T.ASM").file;
        setInPass1(*state, true);
        initPass1(*state);
    }

    AsmState& operator*() { return *state; }
    AsmState* operator->() { return state.get(); }
    Token& token() { return state->token; }

    std::vector<Diag> diagnostics() const
    {
        std::vector<Diag> list;
        for (int i = 0; i < state->lineErrors.count; ++i) {
            const DiagnosticEntry& entry = state->lineErrors.entries[static_cast<size_t>(i)];
            list.emplace_back(entry.code, entry.column);
        }
        return list;
    }

    // The record of a name, without inserting it (NO_SYMBOL when absent).
    SymbolRef find(std::string_view name) { return state->symbols.lookup(makeName(name), false); }
    SymbolRecord& symbol(std::string_view name)
    {
        SymbolRef ref = find(name);
        if (ref == NO_SYMBOL) {
            ADD_FAILURE() << "no symbol " << name;
            ref = state->symbols.lookup(makeName(name), true);
        }
        return state->symbols[ref];
    }
    // Defines a user symbol with a value known in pass 1.
    void define(std::string_view name, uint16_t value)
    {
        defineSymbol(*state, state->symbols.lookup(makeName(name), true), value, false);
    }

    // The pass-1 loop over the whole source.
    void assembleAll()
    {
        nextToken(*state);
        while (!state->sourceEnded) {
            startStatement(*state);
            dispatchStatement(*state);
            endStatement(*state);
            ++state->lineNumber;
        }
    }

    // The end of pass 1: both streams are finished and turned round.
    void finishPass1()
    {
        state->exprFile.exprStart = state->exprFile.exprCount;
        state->records.finish();
        finishExprFile(state->exprFile, *state);
        setInPass1(*state, false);
    }

    MemoryPlatform platform;
    AsmOptions options;
    FileNames names;
    std::unique_ptr<AsmState> state;

};

// Scans `lines` (with blanks after them) once from the start of the source
// and then with the first block ending at every byte of them and a little
// past, a comment line (starting with `comment`) filling the block before
// them: `trace(source, linesBefore)` must describe the tokens the same way
// every time, and describe at least `leastEntries` of them.
template <class Trace>
void expectSameTokensWhereverTheBlockEnds(const std::string& lines, char comment, size_t leastEntries, Trace trace)
{
    const std::string padding(40, ' ');
    std::vector<std::string> reference = trace(lines + padding, 0);
    ASSERT_GT(reference.size(), leastEntries);
    for (size_t shift = 1; shift <= lines.size() + 20; ++shift) {
        SCOPED_TRACE("the block ends " + std::to_string(shift) + " bytes into the lines");
        std::string filler = comment + std::string(SOURCE_BLOCK_SIZE - shift - 2, 'x') + "\n";
        ASSERT_EQ(trace(filler + lines + padding, 1), reference);
    }
}

}  // namespace xasm::testing
