// SPDX-License-Identifier: MIT
// The expression stream: postfix expressions in blocks of 1024 eight-byte
// elements, kept in memory and spilled to a scratch file when they outgrow
// a block, and the evaluator that both passes use.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/token_codes.h"
#include "platform/platform.h"
#include "symbols/symbol_name.h"

namespace xasm {

struct RunState;
class SymbolTable;

constexpr size_t EXPR_BLOCK_ELEMENTS = 1024;
constexpr size_t EXPR_ELEMENT_SIZE = 8;
// An expression with its header and assignment elements fills at most this
// many elements, so that a block always holds a whole expression and its
// block-end mark; the parser keeps room for the assignments of .CSET labels.
constexpr size_t MAX_EXPR_ELEMENTS = 1022;
constexpr size_t MAX_EXPR_ASSIGNMENTS = 32;
constexpr size_t MAX_PARSED_ELEMENTS = MAX_EXPR_ELEMENTS - MAX_EXPR_ASSIGNMENTS;
constexpr int EXPR_STACK_SIZE = 63;

inline constexpr uint8_t EL_ASSIGN = 26;
inline constexpr uint8_t EL_HEADER = 27;
inline constexpr uint8_t EL_BLOCK_END = 46;

// The operators of the C-precedence grammar are elements under their token
// codes: none of them may be one of the stream's own codes.
constexpr bool isStreamCode(uint8_t code) { return code == EL_ASSIGN || code == EL_HEADER || code == EL_BLOCK_END; }
static_assert(!isStreamCode(TK_LOGICAL_AND) && !isStreamCode(TK_LOGICAL_OR) && !isStreamCode(TK_LOGICAL_NOT) &&
                  !isStreamCode(TK_HI) && !isStreamCode(TK_LO) && !isStreamCode(TK_EQUAL) &&
                  !isStreamCode(TK_NOT_EQUAL) && !isStreamCode(TK_LESS) && !isStreamCode(TK_LESS_EQUAL) &&
                  !isStreamCode(TK_GREATER) && !isStreamCode(TK_GREATER_EQUAL),
              "an operator's element code is one of the stream's own");

// Eight bytes as stored in a block and in the file: code, value (low byte
// first), symbol reference (an index into the run's records), column.
struct ExprElement {
    uint8_t code = 0;
    uint8_t valueLow = 0;
    uint8_t valueHigh = 0;
    uint8_t symbol[4] = {0, 0, 0, 0};
    uint8_t column = 0;

    uint16_t value() const { return static_cast<uint16_t>(valueLow | (valueHigh << 8)); }
    void setValue(uint16_t v)
    {
        valueLow = static_cast<uint8_t>(v);
        valueHigh = static_cast<uint8_t>(v >> 8);
    }
    SymbolRef symbolRef() const
    {
        return static_cast<SymbolRef>(symbol[0] | (symbol[1] << 8) | (symbol[2] << 16) |
                                      (static_cast<uint32_t>(symbol[3]) << 24));
    }
};
static_assert(sizeof(ExprElement) == EXPR_ELEMENT_SIZE);

inline ExprElement makeElement(uint8_t code, uint16_t value, SymbolRef symbol, uint8_t column)
{
    return ExprElement {code,
                        static_cast<uint8_t>(value),
                        static_cast<uint8_t>(value >> 8),
                        {static_cast<uint8_t>(symbol), static_cast<uint8_t>(symbol >> 8),
                         static_cast<uint8_t>(symbol >> 16), static_cast<uint8_t>(symbol >> 24)},
                        column};
}

// Once this many elements are in use the block is full; the last slot
// stays free for the block-end mark.
constexpr uint16_t EXPR_BLOCK_FULL = 1023;

struct ExprFile {
    // Appends while the block has room; false when it must change first.
    bool tryAppend(const ExprElement& element)
    {
        if (exprCount >= EXPR_BLOCK_FULL) return false;
        block[exprCount++] = element;
        return true;
    }
    void resetForPass1()
    {
        exprFileCreated = false;
        exprCount = 0;
        exprStart = 0;
        exprNoMoreBlocks = true;
        exprFailed = false;
    }

    std::array<ExprElement, EXPR_BLOCK_ELEMENTS> block {};
    uint16_t exprCount = 0;
    uint16_t exprStart = 0;
    bool exprFileCreated = false;
    bool exprNoMoreBlocks = true;
    bool exprFailed = false;
    std::unique_ptr<File> file;
    uint64_t blocksWritten = 0;
    uint64_t blocksRead = 0;
};

// The stream needs the run for its scratch file and its diagnostics, and the
// evaluator the symbol table besides.
void emitElement(ExprFile& exprs, RunState& run, uint8_t code, uint16_t value, SymbolRef symbol, uint8_t column);
void appendAssignment(ExprFile& exprs, RunState& run, SymbolRef symbol, uint8_t column);
inline void discardLastExpression(ExprFile& exprs) { exprs.exprCount = exprs.exprStart; }
void finishExprFile(ExprFile& exprs, RunState& run);
uint16_t evaluateNextExpression(ExprFile& exprs, SymbolTable& symbols, RunState& run);

}  // namespace xasm
