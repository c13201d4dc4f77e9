// SPDX-License-Identifier: MIT
// The token scanner of pass 1: reads the source into the current token and
// classifies every name with one look-up in the symbol table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/token_codes.h"
#include "scan/label_look_ahead.h"
#include "symbols/classic_keywords.h"
#include "symbols/symbol_name.h"

namespace xasm {

struct RunState;
struct SourceReader;
struct Token;
class SymbolTable;
class XrefRecorder;

// Where the classic scanner stands in the line: the fields of the classic
// layout and what the opcode said about its operand.
struct ClassicLine {
    enum class Field : uint8_t { LineStart, Opcode, Operand, Comment };
    // A token made ahead: X alone is the three tokens 0 , X.
    struct Queued {
        TokenCode code;
        SymbolRef sym;
        uint16_t value;
        uint8_t column;
    };

    void startLine()
    {
        field = Field::LineStart;
        labelSeen = false;
        operand = ClassicOperand::Expression;
        instruction = false;
        operandStarted = false;
        afterComma = false;
        expectOperand = true;
        queued = 0;
        heldChar = 0;
    }

    Field field = Field::LineStart;
    bool labelSeen = false;
    ClassicOperand operand = ClassicOperand::Expression;
    bool instruction = false;     // the opcode is a mnemonic: register names apply
    bool operandStarted = false;  // a token of the operand field has been made
    bool afterComma = false;
    bool expectOperand = true;    // an operand comes next, not an operator
    int queued = 0;
    std::array<Queued, 2> queue {};
    uint8_t heldChar = 0;  // a letter read after an accumulator stem that begins the operand
    uint8_t heldColumn = 0;
};

class Scanner {
public:
    // Diagnostics go to the run's current line, and the end of the source
    // sets its sourceEnded.
    Scanner(SourceReader& reader, Token& token, SymbolTable& symbols, RunState& run)
        : reader_(reader), token_(token), symbols_(symbols), run_(run)
    {
    }

    // Scans exactly one token into the current token (it may be TK_BLANK).
    void scanToken()
    {
        if (classic_)
            scanClassic();
        else
            scanNative();
    }
    // Scans until the token is not TK_BLANK.
    void nextToken()
    {
        if (classic_)
            nextClassicToken();
        else
            nextNativeToken();
    }
    // Scans until the token is TK_EOL or TK_EOF.
    void skipToLineEnd();
    // The current token stands where a name is defined or used, outside the
    // opcode field: a late directive's name there is the source's own name
    // (see SymbolTable::releaseLateDirective).
    void takeAsName();

    // The native dialect (the default) or the classic layout, for the whole
    // of pass 1. The classic syntax finds its opcode-field keywords among
    // the records of `keywords`, which the symbol table has loaded.
    void useNativeSyntax() { classic_ = false; }
    void useClassicSyntax(std::span<const ClassicKeyword> targetKeywords);
    // After the symbol table admitted the keywords of a higher machine level.
    void noteClassicKeywords(std::span<const ClassicKeyword> targetKeywords);
    bool classic() const { return classic_; }

    // The native scanner makes the comparison and logical operators of a
    // condition (<= <> >= == != ! && ||) single tokens while this is set.
    void setConditionOperators(bool on) { conditionOperators_ = on; }
    bool conditionOperators() const { return conditionOperators_; }

    // Classic syntax: the rest of the line is a comment (after a directive
    // that has read its operand itself).
    void endOperandField() { line_.field = ClassicLine::Field::Comment; }
    // Classic syntax: the operand field goes on with tokens (after a file
    // name that .INCBIN read itself, its offset and length).
    void resumeOperandField()
    {
        line_.field = ClassicLine::Field::Operand;
        line_.operand = ClassicOperand::Expression;
        line_.operandStarted = true;
    }
    // Classic syntax: the opcode `keyword` was read without the scanner (a
    // line read as text whose directive is assembled after all); the line
    // goes on as after that opcode.
    void opcodeTaken(SymbolRef keyword);
    // Classic syntax: the keyword named like a user's name, or NO_SYMBOL
    // (.OPDEF's model: MOVE, LDA names the instruction).
    SymbolRef keywordNamed(SymbolRef userName) const;

    // What the scanner works on, for the operand parser.
    SourceReader& reader() { return reader_; }
    Token& token() { return token_; }
    SymbolTable& symbols() { return symbols_; }
    RunState& run() { return run_; }
    LabelLookAhead& labelLook() { return labelLook_; }

    // Where pass 1 notes each line on which a user symbol's name stands, for
    // the cross-reference; none without it.
    XrefRecorder* uses = nullptr;
    // Set while the end of a line scans the first token of the next one: a
    // name found then stands on that next line.
    bool scanningNextLine = false;
    // The line on which a name scanned now stands.
    uint32_t useLine() const;

private:
    friend class ClassicScan;

    void scanNative();
    void scanClassic();
    void nextNativeToken();
    void nextClassicToken();

    SourceReader& reader_;
    Token& token_;
    SymbolTable& symbols_;
    RunState& run_;
    bool classic_ = false;
    bool conditionOperators_ = false;
    LabelLookAhead labelLook_;
    ClassicLine line_;
    // The classic entry of each keyword record (by reference; null for the
    // records of user names).
    std::vector<const ClassicKeyword*> keywordOf_;
    // The first keyword of each code: what a name that .OPDEF or .SEGMENT
    // made into an opcode stands for.
    std::array<const ClassicKeyword*, 256> keywordOfCode_ {};
};

}  // namespace xasm
