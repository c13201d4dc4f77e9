// SPDX-License-Identifier: MIT
#include "symbols/expr_stream.h"

#include <algorithm>
#include <cstring>

#include "core/run_state.h"
#include "symbols/symbol_table.h"

namespace xasm {

namespace {

constexpr size_t EXPR_BLOCK_BYTES = EXPR_BLOCK_ELEMENTS * EXPR_ELEMENT_SIZE;
constexpr uint16_t LAST_INDEX = EXPR_BLOCK_ELEMENTS - 1;

void writeExprBlock(ExprFile& x, RunState& state)
{
    size_t written = x.file->writeAt(x.blocksWritten * EXPR_BLOCK_BYTES, x.block.data(), EXPR_BLOCK_BYTES);
    ++x.blocksWritten;
    if (written != EXPR_BLOCK_BYTES) {
        recordDiagnostic(state, DIAG_DISK_FULL, 0);
        // The expressions lost make every output of the run incomplete.
        state.outputs.noteShortWrite("expression stream", x.file->shortWriteReason());
    }
}

void createExprFile(ExprFile& x, RunState& state)
{
    OpenResult opened = state.platform.createTemporary("expression stream");
    if (!opened.file) throw IoError(opened.error, "create", "expression stream", opened.reason);
    x.file = std::move(opened.file);
    x.exprFileCreated = true;
    x.exprNoMoreBlocks = false;
}

// Writes the full block and carries the last expression stored (complete
// or still being parsed) to the start of the next one.
void changeBlocks(ExprFile& x, RunState& state)
{
    if (!x.exprFileCreated) createExprFile(x, state);
    x.block[x.exprStart].code = EL_BLOCK_END;
    writeExprBlock(x, state);
    uint16_t carried = static_cast<uint16_t>(x.exprCount - x.exprStart);
    std::memmove(x.block.data(), x.block.data() + x.exprStart, carried * sizeof(ExprElement));
    x.block[0].code = EL_HEADER;
    x.block[0].setValue(static_cast<uint16_t>(x.block[0].value() - x.exprStart));
    x.exprCount = carried;
    x.exprStart = 0;
}

void loadNextExprBlock(ExprFile& x, RunState& state)
{
    // A stream that never left memory has no block behind its end: the
    // first arrival there is reported on the console too.
    if (!x.exprFileCreated && !x.exprFailed) {
        state.platform.consoleWrite("expression intermediate file loss of sync--asm failure\n");
        x.exprStart = 0;
        x.exprFailed = true;
        x.exprNoMoreBlocks = true;
        recordDiagnostic(state, DIAG_EXPRLIST_LOST_SYNC, 0);
        return;
    }
    if (x.exprNoMoreBlocks) {
        recordDiagnostic(state, DIAG_EXPRLIST_LOST_SYNC, 0);
        x.exprFailed = true;
        return;
    }
    size_t got = x.file->readAt(x.blocksRead * EXPR_BLOCK_BYTES, x.block.data(), EXPR_BLOCK_BYTES);
    ++x.blocksRead;
    x.exprStart = 0;
    if (got == EXPR_BLOCK_BYTES) return;
    x.exprNoMoreBlocks = true;
    // A block cut short (after a full disk) keeps what arrived; a block
    // that is not there at all means pass 2 wants more than pass 1 kept.
    std::memset(reinterpret_cast<uint8_t*>(x.block.data()) + got, 0, EXPR_BLOCK_BYTES - got);
    if (got == 0) {
        x.block[0].code = EL_BLOCK_END;
        recordDiagnostic(state, DIAG_EXPRLIST_LOST_SYNC, 0);
        x.exprFailed = true;
    }
}

class Evaluator {
public:
    Evaluator(SymbolTable& symbols, RunState& state) : symbols_(symbols), state_(state) { stack_[1] = 0; }

    uint16_t run(const ExprFile& x, uint16_t first, uint16_t last)
    {
        for (uint16_t i = first; i <= last && i <= LAST_INDEX; ++i) step(x.block[i]);
        return stack_[1];
    }

private:
    void push(uint16_t value)
    {
        if (depth_ < EXPR_STACK_SIZE) ++depth_;
        stack_[depth_] = value;
    }

    void step(const ExprElement& element)
    {
        switch (element.code) {
        case TK_NUMBER: push(element.value()); return;
        case TK_SYMBOL: pushSymbol(element); return;
        case TK_PLUS: return;
        case TK_MINUS:
            if (depth_ >= 1) stack_[depth_] = static_cast<uint16_t>(-stack_[depth_]);
            return;
        case TK_NOT:
            if (depth_ >= 1) stack_[depth_] = static_cast<uint16_t>(~stack_[depth_]);
            return;
        case TK_LOGICAL_NOT:
            if (depth_ >= 1) stack_[depth_] = stack_[depth_] == 0;
            return;
        case TK_HI:
            if (depth_ >= 1) stack_[depth_] = highByte(stack_[depth_]);
            return;
        case TK_LO:
            if (depth_ >= 1) stack_[depth_] = lowByte(stack_[depth_]);
            return;
        case TK_EQUAL:
        case TK_NOT_EQUAL:
        case TK_LESS:
        case TK_LESS_EQUAL:
        case TK_GREATER:
        case TK_GREATER_EQUAL:
        case TK_LOGICAL_AND:
        case TK_LOGICAL_OR:
        case TK_ADD:
        case TK_SUB:
        case TK_STAR:
        case TK_SLASH:
        case TK_MOD:
        case TK_AND:
        case TK_OR:
        case TK_XOR:
        case EL_ORNOT:
        case TK_SHL:
        case TK_SHR: binary(element); return;
        case EL_ASSIGN: assign(element); return;
        default: recordDiagnostic(state_, DIAG_UNRECOGNIZABLE_OPERAND, element.column); return;
        }
    }

    void pushSymbol(const ExprElement& element)
    {
        SymbolRef ref = element.symbolRef();
        if (ref >= symbols_.size()) {
            recordDiagnostic(state_, DIAG_UNRECOGNIZABLE_OPERAND, element.column);
            return;
        }
        const SymbolRecord& symbol = symbols_[ref];
        if (symbol.valueKnown) {
            push(symbol.value);
        } else {
            push(0);
            recordDiagnostic(state_, DIAG_UNDEFINED_SYMBOL_PASS2, element.column);
        }
    }

    void assign(const ExprElement& element)
    {
        SymbolRef ref = element.symbolRef();
        if (ref >= symbols_.size()) return;
        SymbolRecord& symbol = symbols_[ref];
        symbol.value = stack_[1];
        symbol.valueKnown = true;
    }

    // An operator that finds too few operands leaves the stack alone, so
    // that 5+ evaluates to 5 and an empty operand to 0.
    void binary(const ExprElement& element)
    {
        if (depth_ < 2) return;
        uint16_t l = stack_[depth_ - 1];
        uint16_t r = stack_[depth_];
        stack_[depth_ - 1] = apply(element, l, r);
        --depth_;
    }

    uint16_t apply(const ExprElement& element, uint16_t l, uint16_t r)
    {
        switch (element.code) {
        case TK_ADD: return static_cast<uint16_t>(l + r);
        case TK_SUB: return static_cast<uint16_t>(l - r);
        case TK_STAR: return static_cast<uint16_t>(uint32_t {l} * r);
        case TK_SLASH: return divide(element, l, r, false);
        case TK_MOD: return divide(element, l, r, true);
        case TK_AND: return l & r;
        case TK_OR: return l | r;
        case TK_XOR: return l ^ r;
        case EL_ORNOT: return static_cast<uint16_t>(l | static_cast<uint16_t>(~r));
        case TK_SHL: return (r & 0xFF) >= 16 ? 0 : static_cast<uint16_t>(l << (r & 0xFF));
        case TK_SHR: return (r & 0xFF) >= 16 ? 0 : static_cast<uint16_t>(l >> (r & 0xFF));
        // Comparisons are of the unsigned 16-bit values (* > $07FF).
        case TK_EQUAL: return l == r;
        case TK_NOT_EQUAL: return l != r;
        case TK_LESS: return l < r;
        case TK_LESS_EQUAL: return l <= r;
        case TK_GREATER: return l > r;
        case TK_GREATER_EQUAL: return l >= r;
        case TK_LOGICAL_AND: return l != 0 && r != 0;
        case TK_LOGICAL_OR: return l != 0 || r != 0;
        default: return l;
        }
    }

    uint16_t divide(const ExprElement& element, uint16_t left, uint16_t right, bool remainder)
    {
        int l = static_cast<int16_t>(left);
        int r = static_cast<int16_t>(right);
        if (r == 0) {
            recordDiagnostic(state_, DIAG_DIVISION_BY_ZERO, element.column);
            r = 1;
        }
        // -32768 / -1 overflows 16 bits: it wraps to -32768, remainder 0.
        int result = remainder ? l % r : l / r;
        return static_cast<uint16_t>(result);
    }

    SymbolTable& symbols_;
    RunState& state_;
    // Entries above the depth are never read: only entry 1 needs a start value.
    uint16_t stack_[EXPR_STACK_SIZE + 1];
    int depth_ = 0;
};

}  // namespace

void emitElement(ExprFile& x, RunState& state, uint8_t code, uint16_t value, SymbolRef symbol, uint8_t column)
{
    ExprElement element = makeElement(code, value, symbol, column);
    if (x.tryAppend(element)) return;
    changeBlocks(x, state);
    x.tryAppend(element);
}

void appendAssignment(ExprFile& x, RunState& state, SymbolRef symbol, uint8_t column)
{
    if (x.exprCount - x.exprStart >= static_cast<int>(MAX_EXPR_ELEMENTS)) return;
    emitElement(x, state, EL_ASSIGN, 0, symbol, column);
    ExprElement& header = x.block[x.exprStart];
    header.setValue(static_cast<uint16_t>(header.value() + 1));
}

void finishExprFile(ExprFile& x, RunState& state)
{
    if (!x.exprFileCreated) {
        x.block[x.exprStart].code = EL_BLOCK_END;
        x.exprStart = 0;
        return;
    }
    x.block[x.exprCount].code = EL_BLOCK_END;
    writeExprBlock(x, state);
    x.exprStart = 0;
    x.block[0].code = EL_BLOCK_END;
    x.blocksRead = 0;
}

uint16_t evaluateNextExpression(ExprFile& x, SymbolTable& symbols, RunState& state)
{
    if (x.block[x.exprStart].code == EL_BLOCK_END) loadNextExprBlock(x, state);
    uint16_t last = x.block[x.exprStart].value();
    uint16_t result = 0;
    if (!x.exprFailed) result = Evaluator(symbols, state).run(x, static_cast<uint16_t>(x.exprStart + 1), last);
    if (!state.inPass1) {
        // A well-formed stream always moves forward within the block.
        uint16_t next = last >= x.exprStart && last < LAST_INDEX ? static_cast<uint16_t>(last + 1)
                                                                 : std::min<uint16_t>(x.exprStart + 1, LAST_INDEX);
        x.exprStart = next;
    }
    return result;
}

}  // namespace xasm
