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

// The two grammars: the native dialect's four levels, and C's precedence
// with comparisons and logical operators (the classic syntax, conditions).
enum class Grammar : uint8_t { Native, C };

// The levels of C's two-operand operators, loosest first; 0: none.
constexpr int LOWEST_C_LEVEL = 1, HIGHEST_C_LEVEL = 10;
int cLevel(TokenCode code)
{
    switch (code) {
    case TK_LOGICAL_OR: return 1;
    case TK_LOGICAL_AND: return 2;
    case TK_OR: return 3;
    case TK_XOR: return 4;
    case TK_AND: return 5;
    case TK_EQUAL:
    case TK_NOT_EQUAL: return 6;
    case TK_LESS:
    case TK_LESS_EQUAL:
    case TK_GREATER:
    case TK_GREATER_EQUAL: return 7;
    case TK_SHL:
    case TK_SHR: return 8;
    case TK_PLUS:
    case TK_MINUS: return 9;
    case TK_STAR:
    case TK_SLASH:
    case TK_MOD: return 10;
    default: return 0;
    }
}

// The element of a two-operand operator: its token code, but + and - have
// codes of their own for two operands.
uint8_t binaryElement(TokenCode code)
{
    if (code == TK_PLUS) return TK_ADD;
    if (code == TK_MINUS) return TK_SUB;
    return code;
}

class Parser {
public:
    Parser(Scanner& scanner, ExprFile& exprs, uint16_t star, Grammar grammar)
        : scanner_(scanner), token_(scanner.token()), symbols_(scanner.symbols()), exprs_(exprs),
          state_(scanner.run()), star_(star), grammar_(grammar)
    {
    }

    // The operand from the current token, or, when `first` is given, from
    // the element it begins with (consumed already, by parseOperand).
    Operand parse(const ExprElement* first)
    {
        ExprFile& x = exprs_;
        Operand result;
        emitElement(x, state_, EL_HEADER, 0, NO_SYMBOL, 0);
        x.exprStart = static_cast<uint16_t>(x.exprCount - 1);
        if (first) emit(first->code, first->value(), first->symbolRef(), first->column);
        parseExpression(first != nullptr);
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
        recordDiagnostic(state_, DIAG_INSTACK_OVERFLOW, scanner_.reader().column());
        int balance = openParens_;
        while (token_.code != TK_EOL && token_.code != TK_EOF) {
            if (token_.code == TK_COMMA && balance <= 0) break;
            if (token_.code == TK_LPAREN) ++balance;
            if (token_.code == TK_RPAREN) --balance;
            scanner_.nextToken();
        }
    }

    // A whole expression of the grammar, up to a token that ends it; what
    // stands before that token is operator expected. `primaryDone`: the
    // first operand has been stored already.
    void parseExpression(bool primaryDone = false)
    {
        if (grammar_ == Grammar::C)
            parseLevel(LOWEST_C_LEVEL, primaryDone);
        else
            parseSum(primaryDone);
        if (overflow_ || isTerminator(token_.code)) return;
        recordDiagnostic(state_, DIAG_OPERATOR_EXPECTED, scanner_.reader().column());
        while (!isTerminator(token_.code)) scanner_.nextToken();
    }

    // C: the operators of one level, left to right, over the next level's
    // operands.
    void parseLevel(int level, bool primaryDone)
    {
        if (level > HIGHEST_C_LEVEL) {
            if (!primaryDone) parseUnary();
            return;
        }
        parseLevel(level + 1, primaryDone);
        while (!overflow_ && cLevel(token_.code) == level) {
            uint8_t op = binaryElement(token_.code);
            uint8_t column = token_.column;
            scanner_.nextToken();
            parseLevel(level + 1, false);
            emit(op, 0, NO_SYMBOL, column);
        }
    }

    // C: the prefix operators - + ~ ! and the functions HI( and LO(.
    void parseUnary()
    {
        if (overflow_) return;
        TokenCode op = token_.code;
        if (op != TK_MINUS && op != TK_PLUS && op != TK_NOT && op != TK_LOGICAL_NOT && op != TK_HI && op != TK_LO) {
            parsePrimary();
            return;
        }
        uint8_t column = token_.column;
        if (!enter()) return;
        scanner_.nextToken();
        if (op == TK_HI || op == TK_LO)
            parsePrimary();  // the parenthesised argument
        else
            parseUnary();
        --depth_;
        emit(op, 0, NO_SYMBOL, column);
    }

    void parseSum(bool primaryDone = false)
    {
        parseLogical(primaryDone);
        while (!overflow_ && (token_.code == TK_PLUS || token_.code == TK_MINUS)) {
            uint8_t op = token_.code == TK_PLUS ? TK_ADD : TK_SUB;
            uint8_t column = token_.column;
            scanner_.nextToken();
            parseLogical();
            emit(op, 0, NO_SYMBOL, column);
        }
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
        scanner_.takeAsName();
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
            recordDiagnostic(state_, DIAG_STRING_IN_EXPRESSION, scanner_.reader().column());
            scanner_.nextToken();
            return;
        case TK_COMMA:
        case TK_EOL:
        case TK_EOF: return;  // an empty operand
        default:
            recordDiagnostic(state_, DIAG_OPERAND_EXPECTED, scanner_.reader().column());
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
            recordDiagnostic(state_, DIAG_OPERAND_EXPECTED, scanner_.reader().column());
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
            recordDiagnostic(state_, DIAG_UNMATCHED_PARENTHESIS, scanner_.reader().column());
        }
    }

    Scanner& scanner_;
    Token& token_;
    SymbolTable& symbols_;
    ExprFile& exprs_;
    RunState& state_;
    uint16_t star_;
    Grammar grammar_;
    bool allKnown_ = true;
    bool overflow_ = false;
    int depth_ = 0;
    int openParens_ = 0;
};

}  // namespace

namespace {

// The value of a token that may stand alone as an operand: a number, `*`
// or a symbol with a value; its element's code and symbol too.
struct LoneConstant {
    uint16_t value = 0;
    SymbolRef symbol = NO_SYMBOL;
    uint8_t code = TK_NUMBER;
};

bool loneConstant(const Token& token, SymbolTable& symbols, uint16_t star, LoneConstant& lone)
{
    switch (token.code) {
    case TK_NUMBER: lone.value = token.value; return true;
    case TK_STAR: lone.value = star; return true;
    case TK_SYMBOL:
        if (token.sym == NO_SYMBOL || !symbols[token.sym].valueKnown) return false;
        lone.symbol = token.sym;
        lone.value = symbols[token.sym].value;
        lone.code = TK_SYMBOL;
        return true;
    default: return false;
    }
}

// The most common operand, a number, `*` or a symbol with a value standing
// alone, needs neither a parser nor storing nor evaluating; when the
// operand goes on after it, the parser starts from its element.
Operand parseWithGrammar(Scanner& scanner, ExprFile& exprs, uint16_t star, Grammar grammar)
{
    Token& token = scanner.token();
    LoneConstant lone;
    if (!loneConstant(token, scanner.symbols(), star, lone)) return Parser(scanner, exprs, star, grammar).parse(nullptr);
    uint8_t column = token.column;
    scanner.nextToken();
    if (isTerminator(token.code)) {
        exprs.exprStart = exprs.exprCount;
        return {true, lone.value};
    }
    ExprElement first = makeElement(lone.code, lone.code == TK_NUMBER ? lone.value : 0, lone.symbol, column);
    return Parser(scanner, exprs, star, grammar).parse(&first);
}

}  // namespace

Operand parseOperand(Scanner& scanner, ExprFile& exprs, uint16_t star)
{
    return parseWithGrammar(scanner, exprs, star, scanner.classic() ? Grammar::C : Grammar::Native);
}

Operand parseCondition(Scanner& scanner, ExprFile& exprs, uint16_t star)
{
    return parseWithGrammar(scanner, exprs, star, Grammar::C);
}

}  // namespace xasm
