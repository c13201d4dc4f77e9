// SPDX-License-Identifier: MIT
// The token scanner of pass 1: reads the source into the current token and
// classifies every name with one look-up in the symbol table.
#pragma once

#include <cstdint>

namespace xasm {

struct RunState;
struct SourceReader;
struct Token;
class SymbolTable;
class XrefRecorder;

class Scanner {
public:
    // Diagnostics go to the run's current line, and the end of the source
    // sets its sourceEnded.
    Scanner(SourceReader& reader, Token& token, SymbolTable& symbols, RunState& run)
        : reader_(reader), token_(token), symbols_(symbols), run_(run)
    {
    }

    // Scans exactly one token into the current token (it may be TK_BLANK).
    void scanToken();
    // Scans until the token is not TK_BLANK.
    void nextToken();
    // Scans until the token is TK_EOL or TK_EOF.
    void skipToLineEnd();

    // What the scanner works on, for the operand parser.
    SourceReader& reader() { return reader_; }
    Token& token() { return token_; }
    SymbolTable& symbols() { return symbols_; }
    RunState& run() { return run_; }

    // Where pass 1 notes each line on which a user symbol's name stands, for
    // the cross-reference; none without it.
    XrefRecorder* uses = nullptr;

private:
    SourceReader& reader_;
    Token& token_;
    SymbolTable& symbols_;
    RunState& run_;
};

}  // namespace xasm
