// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pass1_fixture.h"
#include "scan/expr_parser.h"

namespace xasm {
namespace {

using testing::Diag;
using testing::Pass1;

// The stored (postfix) form of the last expression, one word per element.
std::string postfix(Pass1& p)
{
    const ExprFile& x = p->exprFile;
    const ExprElement& header = x.block[x.exprStart];
    std::string out;
    for (size_t i = x.exprStart + 1u; i <= header.value(); ++i) {
        const ExprElement& e = x.block[i];
        if (!out.empty()) out += ' ';
        switch (e.code) {
        case TK_NUMBER: out += std::to_string(e.value()); break;
        case TK_SYMBOL: {
            std::string name = nameText(p->symbols[e.symbolRef()].name);
            out += name.substr(0, name.find(' '));
            break;
        }
        case TK_PLUS: out += "pos"; break;
        case TK_MINUS: out += "neg"; break;
        case TK_NOT: out += "not"; break;
        case TK_ADD: out += "+"; break;
        case TK_SUB: out += "-"; break;
        case TK_STAR: out += "*"; break;
        case TK_SLASH: out += "/"; break;
        case TK_MOD: out += "mod"; break;
        case TK_AND: out += "&"; break;
        case TK_OR: out += "|"; break;
        case TK_XOR: out += "^"; break;
        case EL_ORNOT: out += "ornot"; break;
        case TK_SHL: out += "<<"; break;
        case TK_SHR: out += ">>"; break;
        default: out += "?" + std::to_string(e.code); break;
        }
    }
    return out;
}

struct ExprCase {
    std::string text;
    uint16_t value;
    std::vector<Diag> diagnostics {};
    TokenCode after = TK_EOL;  // the token that ends the operand
};

// A = 2 and B = 3 are known; the text stands alone on its line.
void checkResolved(const ExprCase& c)
{
    SCOPED_TRACE("operand \"" + c.text + "\"");
    Pass1 p(c.text + "\r\n");
    p.define("A", 2);
    p.define("B", 3);
    nextToken(*p);
    Operand result = parseOperand(*p);
    EXPECT_TRUE(result.resolved);
    EXPECT_EQ(result.value, c.value);
    EXPECT_EQ(p.diagnostics(), c.diagnostics);
    EXPECT_EQ(int(p.token().code), int(c.after));
    EXPECT_EQ(p->exprFile.exprCount, 0) << "a resolved expression leaves the stream at once";
}

TEST(Expression, PrecedenceAndAssociativity)
{
    const std::vector<ExprCase> cases = {
        {"2+3*4", 14},
        {"(2+3)*4", 20},
        {"1+2&3", 3},
        {"6&3+1", 3},
        {"-1", 0xFFFF},
        {"-A*B", 0xFFFA},
        {"~A*B", 0xFFF7},  // (NOT 2) * 3, not NOT 6
        {"A ~ B", 0xFFFE},
        {"A NOT B", 0xFFFE},
        {"5 ~ 0", 0xFFFF},
        {"10-4-3", 3},
        {"100/10/5", 2},
        {"2*3 SHL 2", 24},
        {"1 OR 6 AND 2", 2},
        {"12 XOR 10 | 1", 7},
        {"+5", 5},
        {"--5", 5},
        {"NOT 0", 0xFFFF},
        {"((5))", 5},
        {"'A'+1", 66},
        {"2+3)", 5, {}, TK_RPAREN},
        {"5,", 5, {}, TK_COMMA},
    };
    for (const ExprCase& c : cases) checkResolved(c);
}

TEST(Expression, SignedDivisionRemainderAndShifts)
{
    const std::vector<ExprCase> cases = {
        {"-7/2", 0xFFFD},
        {"-7 MOD 2", 0xFFFF},
        {"7 % -2", 1},
        {"$FFFF/2", 0},  // -1 / 2
        {"7 MOD 0", 0, {{DIAG_DIVISION_BY_ZERO, 3}}},
        {"8/0", 8, {{DIAG_DIVISION_BY_ZERO, 2}}},
        {"-32768/-1", 0x8000},
        {"-32768 MOD -1", 0},
        {"1 SHL 15", 0x8000},
        {"1 SHL 16", 0},
        {"1 << 257", 2},  // the low 8 bits of the count
        {"1 SHL -1", 0},
        {"$8000 SHR 15", 1},
        {"$8000 >> 16", 0},
        {"$FFFF >> 8", 0xFF},
    };
    for (const ExprCase& c : cases) checkResolved(c);
}

TEST(Expression, EmptyAndMalformedOperands)
{
    const std::vector<ExprCase> cases = {
        {"", 0},
        {",5", 0, {}, TK_COMMA},
        {"5+", 5},
        {"2+LDA", 2, {{DIAG_OPERAND_EXPECTED, 5}}},
        {"\"AB\"+1", 1, {{DIAG_STRING_IN_EXPRESSION, 4}}},
        {"(1+2", 3, {{DIAG_UNMATCHED_PARENTHESIS, 6}}},
        {"1 2", 1, {{DIAG_OPERATOR_EXPECTED, 3}}},
        {"LDA", 0, {{DIAG_OPERAND_EXPECTED, 3}}},
        {")", 0, {{DIAG_OPERAND_EXPECTED, 1}}},
        {"#5", 0, {{DIAG_OPERAND_EXPECTED, 1}, {DIAG_OPERATOR_EXPECTED, 2}}},
    };
    for (const ExprCase& c : cases) checkResolved(c);
}

TEST(Expression, PostfixFormFollowsThePrecedenceLevels)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-U*V", "U neg V *"},
        {"U ~ V", "U V ornot"},
        {"U+V*2", "U V 2 * +"},
        {"U-V-2", "U V - 2 -"},
        {"1+2&U", "1 2 U & +"},
        {"~U SHL 2", "U not 2 <<"},
        {"(U+1)*2", "U 1 + 2 *"},
        {"U MOD 3 % 2 / 1", "U 3 mod 2 mod 1 /"},
        {"U XOR 1 OR 2 & 3", "U 1 ^ 2 | 3 &"},
        {"+U >> 1", "U pos 1 >>"},
        {"U+\"S\"", "U 0 +"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        Pass1 p(text);
        nextToken(*p);
        EXPECT_FALSE(parseOperand(*p).resolved);
        EXPECT_EQ(postfix(p), expected);
    }
}

TEST(Expression, ForwardReferenceStaysInTheStream)
{
    Pass1 p("FWD+1, 1+1, FWD*2");
    nextToken(*p);
    Operand first = parseOperand(*p);
    EXPECT_FALSE(first.resolved);
    EXPECT_EQ(p.token().code, TK_COMMA);
    const ExprFile& x = p->exprFile;
    EXPECT_EQ(x.exprStart, 0);
    EXPECT_EQ(x.block[0].code, EL_HEADER);
    EXPECT_EQ(x.block[0].value(), 3);
    EXPECT_EQ(x.exprCount, 4);
    EXPECT_EQ(postfix(p), "FWD 1 +");
    // Columns of the elements, for the diagnostics of pass 2.
    EXPECT_EQ(x.block[1].column, 1);
    EXPECT_EQ(x.block[2].column, 5);
    EXPECT_EQ(x.block[3].column, 4);

    const SymbolRecord& fwd = p.symbol("FWD");
    EXPECT_EQ(fwd.kind, TK_SYMBOL) << "used as an operand, the name now scans as a symbol";
    EXPECT_FALSE(fwd.valueKnown);
    EXPECT_FALSE(fwd.defined);

    nextToken(*p);
    Operand second = parseOperand(*p);
    EXPECT_TRUE(second.resolved);
    EXPECT_EQ(second.value, 2);
    EXPECT_EQ(x.exprCount, 4) << "the resolved expression is gone again";

    nextToken(*p);
    EXPECT_EQ(p.token().code, TK_SYMBOL);
    EXPECT_FALSE(parseOperand(*p).resolved);
    EXPECT_EQ(x.exprStart, 4);
    EXPECT_EQ(x.block[4].value(), 7);
    EXPECT_EQ(postfix(p), "FWD 2 *");
}

TEST(Expression, StarIsTheAddressOfTheStatement)
{
    Pass1 p("*+2,***");
    p->statement.labelValue = 0x0100;
    p->statement.locationCounter = 0x0105;
    nextToken(*p);
    EXPECT_EQ(parseOperand(*p).value, 0x0102);
    nextToken(*p);
    p->statement.labelValue = 0x0010;
    EXPECT_EQ(parseOperand(*p).value, 0x0100);  // * times *

    // Within a statement * keeps its start address while the counter moves.
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), ".ORG $1234\r\n .DW *,*,*+1\r\n");
    EXPECT_EQ(run.file("T.OBJ"), "S1091234123412341235DD\r\nS9030000FC\r\n");
}

TEST(Expression, NestingDeeperThan128IsAnOverflow)
{
    auto nested = [](int depth, const std::string& inner) {
        return std::string(static_cast<size_t>(depth), '(') + inner + std::string(static_cast<size_t>(depth), ')');
    };
    checkResolved({nested(128, "1"), 1});
    checkResolved({std::string(128, '-') + "1", 1});
    // The operand counts as 0; the rest of it is skipped, up to the comma
    // that ends it (commas inside the parentheses do not).
    checkResolved({nested(129, "1"), 0, {{DIAG_INSTACK_OVERFLOW, 129}}});
    checkResolved({nested(129, "1,2") + ",7", 0, {{DIAG_INSTACK_OVERFLOW, 129}}, TK_COMMA});
    checkResolved({std::string(129, '-') + "1,7", 0, {{DIAG_INSTACK_OVERFLOW, 129}}, TK_COMMA});
    checkResolved({std::string(100, '-') + nested(29, "1"), 0, {{DIAG_INSTACK_OVERFLOW, 129}}});
}

TEST(Expression, MoreThan990ElementsIsAnOverflow)
{
    auto ones = [](int count) {
        std::string text = "1";
        for (int i = 1; i < count; ++i) text += "+1";
        return text;
    };
    // n ones make 2n elements with the header.
    checkResolved({ones(495), 495});
    // The 496th 1 stands at column 991, that is 223 after wrapping.
    checkResolved({ones(496), 0, {{DIAG_INSTACK_OVERFLOW, 223}}});
    checkResolved({ones(600) + ",5", 0, {{DIAG_INSTACK_OVERFLOW, 223}}, TK_COMMA});
    // With a prefix minus the 991st element is an addition, stored after
    // the line end has been scanned (columns 991 and 992).
    checkResolved({"-" + ones(495), 0, {{DIAG_INSTACK_OVERFLOW, 224}}});

    // In a statement the next item and the next line are untouched.
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), " .DW " + ones(496) + ",5\r\n NOP\r\n");
    EXPECT_EQ(run.file("T.OBJ"), "S1080000000000059D55\r\nS9030000FC\r\n");
    EXPECT_EQ(testing::consoleDiagnostics(run.console()),
              (std::vector<testing::ConsoleDiagnostic> {{1, 228, "instack overflow"}}));
}

}  // namespace
}  // namespace xasm
