// SPDX-License-Identifier: MIT
#include "scan/expr_parser.h"

#include "core/run_state.h"
#include "scan/reader.h"
#include "scan/scanner.h"
#include "scan/token.h"
#include "symbols/expr_stream.h"
#include "symbols/symbol_table.h"

namespace xasm {

namespace {

bool isTerminator(TokenCode code)
{
    return code == TK_RPAREN || code == TK_LPAREN || code == TK_LBRACKET || code == TK_RBRACKET ||
           code == TK_COMMA || code == TK_EOL || code == TK_EOF;
}

class Parser {
public:
    Parser(Scanner& scanner, ExprFile& exprs, uint16_t star)
        : scanner_(scanner), token_(scanner.token()), symbols_(scanner.symbols()), exprs_(exprs),
          state_(scanner.run()), star_(star)
    {
    }

    Operand parse()
    {
        ExprFile& x = exprs_;
        Operand result;
        ExprElement first;
        bool firstTaken = takeLoneConstant(result, first);
        if (firstTaken && result.resolved) return result;
        emitElement(x, state_, EL_HEADER, 0, NO_SYMBOL, 0);
        x.exprStart = static_cast<uint16_t>(x.exprCount - 1);
        if (firstTaken) emit(first.code, first.value(), first.symbolRef(), first.column);
        parseExpression(firstTaken);
        if (overflow_) {
            // The operand was too deep or too long to keep: it counts as
            // empty, so every pass sees the same value, 0.
            x.exprCount = static_cast<uint16_t>(x.exprStart + 1);
            allKnown_ = true;
        }
        x.block[x.exprStart].setValue(static_cast<uint16_t>(x.exprCount - 1));
        if (allKnown_) {
            result.value = evaluateNextExpression(x, symbols_, state_);
            result.resolved = true;
            x.exprCount = x.exprStart;
        }
        return result;
    }

private:
    // The most common operand, a number, `*` or a symbol with a value standing
    // alone, needs neither storing nor evaluating. When the operand goes on
    // after it, `first` is the element it begins with, already consumed.
    bool takeLoneConstant(Operand& result, ExprElement& first)
    {
        uint16_t value;
        SymbolRef symbol = NO_SYMBOL;
        uint8_t code = TK_NUMBER;
        switch (token_.code) {
        case TK_NUMBER: value = token_.value; break;
        case TK_STAR: value = star_; break;
        case TK_SYMBOL:
            if (token_.sym == NO_SYMBOL || !symbols_[token_.sym].valueKnown) return false;
            symbol = token_.sym;
            value = symbols_[symbol].value;
            code = TK_SYMBOL;
            break;
        default: return false;
        }
        first = makeElement(code, code == TK_NUMBER ? value : 0, symbol, token_.column);
        scanner_.nextToken();
        if (isTerminator(token_.code)) {
            result = {true, value};
            exprs_.exprStart = exprs_.exprCount;
        }
        return true;
    }

    void emit(uint8_t code, uint16_t value, SymbolRef symbol, uint8_t column)
    {
        if (overflow_) return;
        if (static_cast<size_t>(exprs_.exprCount - exprs_.exprStart) >= MAX_PARSED_ELEMENTS) {
            overflowed();
            return;
        }
        if (!exprs_.tryAppend(makeElement(code, value, symbol, column)))
            emitElement(exprs_, state_, code, value, symbol, column);
    }

    // Reports an operand beyond the limits once and skips the rest of it,
    // up to the line end or the comma that ends it.
    void overflowed()
    {
        if (overflow_) return;
        overflow_ = true;
        recordDiagnostic(state_, DIAG_INSTACK_OVERFLOW, scanner_.reader().sourceColumn);
        int balance = openParens_;
        while (token_.code != TK_EOL && token_.code != TK_EOF) {
            if (token_.code == TK_COMMA && balance <= 0) break;
            if (token_.code == TK_LPAREN) ++balance;
            if (token_.code == TK_RPAREN) --balance;
            scanner_.nextToken();
        }
    }

    // `primaryDone`: the first operand has been stored already.
    void parseExpression(bool primaryDone = false)
    {
        parseLogical(primaryDone);
        while (!overflow_ && (token_.code == TK_PLUS || token_.code == TK_MINUS)) {
            uint8_t op = token_.code == TK_PLUS ? TK_ADD : TK_SUB;
            uint8_t column = token_.column;
            scanner_.nextToken();
            parseLogical();
            emit(op, 0, NO_SYMBOL, column);
        }
        if (overflow_ || isTerminator(token_.code)) return;
        recordDiagnostic(state_, DIAG_OPERATOR_EXPECTED, scanner_.reader().sourceColumn);
        while (!isTerminator(token_.code)) scanner_.nextToken();
    }

    void parseLogical(bool primaryDone = false)
    {
        parseTerm(primaryDone);
        while (!overflow_ && (token_.code == TK_AND || token_.code == TK_OR || token_.code == TK_XOR)) {
            uint8_t op = token_.code;
            uint8_t column = token_.column;
            scanner_.nextToken();
            parseTerm();
            emit(op, 0, NO_SYMBOL, column);
        }
    }

    static bool isTermOperator(TokenCode code)
    {
        return code == TK_STAR || code == TK_SLASH || code == TK_MOD || code == TK_SHL || code == TK_SHR ||
               code == TK_NOT;
    }

    void parseTerm(bool primaryDone = false)
    {
        if (!primaryDone) parsePrimary();
        while (!overflow_ && isTermOperator(token_.code)) {
            uint8_t op = token_.code == TK_NOT ? EL_ORNOT : token_.code;
            uint8_t column = token_.column;
            scanner_.nextToken();
            parsePrimary();
            emit(op, 0, NO_SYMBOL, column);
        }
    }

    void parsePrimary()
    {
        if (overflow_) return;
        switch (token_.code) {
        case TK_PLUS:
        case TK_MINUS:
        case TK_NOT: prefixOperator(); return;
        case TK_NUMBER:
            emit(TK_NUMBER, token_.value, NO_SYMBOL, token_.column);
            advance();
            return;
        case TK_UNDEFINED:
        case TK_SYMBOL: symbolOperand(); return;
        case TK_STAR:
            emit(TK_NUMBER, star_, NO_SYMBOL, token_.column);
            advance();
            return;
        case TK_LPAREN: parenthesised(); return;
        case TK_STRING:
            emit(TK_NUMBER, 0, NO_SYMBOL, token_.column);
            if (overflow_) return;
            recordDiagnostic(state_, DIAG_STRING_IN_EXPRESSION, scanner_.reader().sourceColumn);
            scanner_.nextToken();
            return;
        case TK_COMMA:
        case TK_EOL:
        case TK_EOF: return;  // an empty operand
        default:
            recordDiagnostic(state_, DIAG_OPERAND_EXPECTED, scanner_.reader().sourceColumn);
            scanner_.nextToken();
            return;
        }
    }

    // Moves past the operand just stored, unless storing it overflowed: the
    // rest of the operand is skipped then, and the token that ends it is current.
    void advance()
    {
        if (!overflow_) scanner_.nextToken();
    }

    bool enter()
    {
        if (++depth_ <= MAX_EXPR_NESTING) return true;
        overflowed();
        return false;
    }

    void prefixOperator()
    {
        uint8_t op = token_.code;
        uint8_t column = token_.column;
        if (!enter()) return;
        scanner_.nextToken();
        parsePrimary();
        --depth_;
        emit(op, 0, NO_SYMBOL, column);
    }

    void symbolOperand()
    {
        if (token_.sym == NO_SYMBOL) {
            recordDiagnostic(state_, DIAG_OPERAND_EXPECTED, scanner_.reader().sourceColumn);
            scanner_.nextToken();
            return;
        }
        SymbolRecord& symbol = symbols_[token_.sym];
        if (symbol.kind == TK_UNDEFINED) symbol.kind = TK_SYMBOL;
        if (!symbol.valueKnown) allKnown_ = false;
        emit(TK_SYMBOL, 0, token_.sym, token_.column);
        advance();
    }

    void parenthesised()
    {
        if (!enter()) return;
        scanner_.nextToken();
        ++openParens_;
        parseExpression();
        --openParens_;
        --depth_;
        if (overflow_) return;
        if (token_.code == TK_RPAREN) {
            scanner_.nextToken();
        } else {
            recordDiagnostic(state_, DIAG_UNMATCHED_PARENTHESIS, scanner_.reader().sourceColumn);
        }
    }

    Scanner& scanner_;
    Token& token_;
    SymbolTable& symbols_;
    ExprFile& exprs_;
    RunState& state_;
    uint16_t star_;
    bool allKnown_ = true;
    bool overflow_ = false;
    int depth_ = 0;
    int openParens_ = 0;
};

}  // namespace

Operand parseOperand(Scanner& scanner, ExprFile& exprs, uint16_t star) { return Parser(scanner, exprs, star).parse(); }

}  // namespace xasm
