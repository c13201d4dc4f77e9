// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/pass1_fixture.h"
#include "scan/expr_parser.h"

namespace xasm {
namespace {

using testing::Diag;
using testing::Pass1;

constexpr size_t BLOCK_BYTES = EXPR_BLOCK_ELEMENTS * EXPR_ELEMENT_SIZE;

// "F+first,F+first+1,...": deferred expressions of 4 elements each.
std::string sums(int first, int count)
{
    std::string text;
    for (int k = first; k < first + count; ++k) text += (text.empty() ? "F+" : ",F+") + std::to_string(k);
    return text;
}

std::string repeated(const std::string& item, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + item;
    return text;
}

// Parses `count` comma-separated operands from the current position; every
// one of them must stay in the stream.
void parseDeferred(Pass1& p, int count)
{
    for (int i = 0; i < count; ++i) {
        if (p.token().code == TK_COMMA) nextToken(*p);
        ASSERT_FALSE(parseOperand(*p).resolved) << "operand " << i + 1;
    }
}

// The block written to the scratch file as the n-th (from 0).
std::array<ExprElement, EXPR_BLOCK_ELEMENTS> writtenBlock(Pass1& p, uint64_t n)
{
    std::array<ExprElement, EXPR_BLOCK_ELEMENTS> block {};
    EXPECT_TRUE(p->exprFile.file);
    if (p->exprFile.file) {
        EXPECT_EQ(p->exprFile.file->readAt(n * BLOCK_BYTES, block.data(), BLOCK_BYTES), BLOCK_BYTES);
    }
    return block;
}

// Pass 2: F takes its value, then the stored expressions are evaluated.
std::vector<uint16_t> evaluateAll(Pass1& p, uint16_t f, int count)
{
    p.symbol("F").value = f;
    p.symbol("F").valueKnown = true;
    std::vector<uint16_t> values;
    for (int i = 0; i < count; ++i) values.push_back(evaluateNextExpression(*p));
    return values;
}

std::vector<uint16_t> sumsOf(uint16_t f, int first, int count)
{
    std::vector<uint16_t> values;
    for (int k = first; k < first + count; ++k) values.push_back(static_cast<uint16_t>(f + k));
    return values;
}

TEST(ExprStream, BlockChangeInTheMiddleOfAnExpression)
{
    Pass1 p(sums(1, 600));
    nextToken(*p);
    // 255 expressions fill elements 0..1019; the 256th has its header, F
    // and 256 stored when its + finds the block full.
    parseDeferred(p, 255);
    EXPECT_FALSE(p->exprFile.exprFileCreated);
    parseDeferred(p, 1);
    const ExprFile& x = p->exprFile;
    ASSERT_TRUE(x.exprFileCreated);
    EXPECT_EQ(x.exprStart, 0);
    EXPECT_EQ(x.exprCount, 4);
    EXPECT_EQ(x.block[0].code, EL_HEADER);
    EXPECT_EQ(x.block[0].value(), 3);
    EXPECT_EQ(x.block[1].code, TK_SYMBOL);
    EXPECT_EQ(x.block[2].code, TK_NUMBER);
    EXPECT_EQ(x.block[2].value(), 256);
    EXPECT_EQ(x.block[3].code, TK_ADD);

    auto first = writtenBlock(p, 0);
    EXPECT_EQ(first[0].code, EL_HEADER);
    EXPECT_EQ(first[0].value(), 3);
    EXPECT_EQ(first[1016].code, EL_HEADER);
    EXPECT_EQ(first[1016].value(), 1019);
    EXPECT_EQ(first[1020].code, EL_BLOCK_END) << "the block ends at the header of the expression it gave away";

    // The rest fills a second block and part of a third; pass 2 reads them
    // back in order.
    parseDeferred(p, 344);
    EXPECT_EQ(p.token().code, TK_EOF);
    EXPECT_TRUE(p.diagnostics().empty());
    p.finishPass1();
    EXPECT_EQ(x.blocksWritten, 3u);
    EXPECT_EQ(p.platform.temporariesCreated(), 1);
    EXPECT_EQ(evaluateAll(p, 1000, 600), sumsOf(1000, 1, 600));
    EXPECT_TRUE(p.diagnostics().empty());
}

TEST(ExprStream, NoScratchFileWhileEverythingFits)
{
    // 255 deferred expressions and a resolved one of 3 elements: the block
    // holds 1023 elements at most, and stays in memory.
    Pass1 p(sums(1, 255) + ",-1");
    nextToken(*p);
    parseDeferred(p, 255);
    nextToken(*p);
    Operand last = parseOperand(*p);
    EXPECT_TRUE(last.resolved);
    EXPECT_EQ(last.value, 0xFFFF);
    p.finishPass1();
    EXPECT_FALSE(p->exprFile.exprFileCreated);
    EXPECT_EQ(p.platform.temporariesCreated(), 0);
    EXPECT_EQ(p->exprFile.block[1020].code, EL_BLOCK_END);
    EXPECT_EQ(evaluateAll(p, 7, 255), sumsOf(7, 1, 255));
    EXPECT_TRUE(p.diagnostics().empty());

    // One element more needs a second block, even though the expression
    // that needs it is resolved at once.
    Pass1 q(sums(1, 255) + ",-1+1");
    nextToken(*q);
    parseDeferred(q, 255);
    nextToken(*q);
    EXPECT_TRUE(parseOperand(*q).resolved);
    EXPECT_TRUE(q->exprFile.exprFileCreated);
    EXPECT_EQ(q.platform.temporariesCreated(), 1);
}

TEST(ExprStream, BlockFilledExactlyAtTheEndOfPass1)
{
    // Expressions "F" take 2 elements: 511 fill 0..1021, the 512th moves to
    // the second block, which "-F" (3) and 509 more then fill to 1023.
    Pass1 p(repeated("F", 512) + ",-F," + repeated("F", 509));
    nextToken(*p);
    parseDeferred(p, 1022);
    EXPECT_EQ(p->exprFile.exprCount, 1023);
    p.finishPass1();
    EXPECT_EQ(p->exprFile.blocksWritten, 2u);
    auto second = writtenBlock(p, 1);
    EXPECT_EQ(second[1021].code, EL_HEADER);
    EXPECT_EQ(second[1021].value(), 1022);
    EXPECT_EQ(second[1023].code, EL_BLOCK_END);

    std::vector<uint16_t> expected(1022, 7);
    expected[512] = 0xFFF9;
    EXPECT_EQ(evaluateAll(p, 7, 1022), expected);
    EXPECT_TRUE(p.diagnostics().empty());
}

TEST(ExprStream, AssignmentsGiveTheirSymbolsTheValueInPass2)
{
    Pass1 p("Z*2, LATER+1, Z*2, NEVER+1");
    nextToken(*p);
    parseDeferred(p, 2);
    SymbolRef z = p.find("Z");
    SymbolRef y = p->symbols.lookup(makeName("Y"), true);
    appendAssignment(*p, z, 7);
    appendAssignment(*p, y, 7);
    const ExprFile& x = p->exprFile;
    EXPECT_EQ(x.block[x.exprStart].value(), x.exprStart + 5) << "the header covers the assignments";
    EXPECT_EQ(x.block[x.exprStart + 4].code, EL_ASSIGN);
    parseDeferred(p, 2);
    p.define("LATER", 5);
    p.finishPass1();

    // Z is used before its assignment: 0, with warning 40 at Z's column.
    EXPECT_EQ(evaluateNextExpression(*p), 0);
    EXPECT_EQ(p.diagnostics(), (std::vector<Diag> {{DIAG_UNDEFINED_SYMBOL_PASS2, 1}}));
    EXPECT_EQ(evaluateNextExpression(*p), 6);
    EXPECT_TRUE(p->symbols[z].valueKnown);
    EXPECT_EQ(p->symbols[z].value, 6);
    EXPECT_EQ(p->symbols[y].value, 6);
    EXPECT_EQ(evaluateNextExpression(*p), 12);
    // A symbol that never gets a value.
    EXPECT_EQ(evaluateNextExpression(*p), 1);
    EXPECT_EQ(p.diagnostics(),
              (std::vector<Diag> {{DIAG_UNDEFINED_SYMBOL_PASS2, 1}, {DIAG_UNDEFINED_SYMBOL_PASS2, 20}}));
}

TEST(ExprStream, DivisionByZeroInPass2IsReportedAtTheOperator)
{
    Pass1 p("F / 0, F MOD 0");
    nextToken(*p);
    parseDeferred(p, 2);
    p.finishPass1();
    EXPECT_EQ(evaluateAll(p, 9, 2), (std::vector<uint16_t> {9, 0}));
    EXPECT_EQ(p.diagnostics(), (std::vector<Diag> {{DIAG_DIVISION_BY_ZERO, 3}, {DIAG_DIVISION_BY_ZERO, 10}}));
}

TEST(ExprStream, MoreThan63OperandsWaiting)
{
    // F+(2+(3+...(65)...)): 65 operands wait at once, so 64 and then 65
    // overwrite the 63rd entry; the last two additions find one operand.
    std::string text = "F";
    for (int i = 2; i <= 65; ++i) text += "+(" + std::to_string(i);
    text += std::string(64, ')');
    Pass1 p(text);
    nextToken(*p);
    parseDeferred(p, 1);
    p.finishPass1();
    EXPECT_EQ(evaluateAll(p, 1, 1), (std::vector<uint16_t> {2018}));
    EXPECT_TRUE(p.diagnostics().empty());
}

TEST(ExprStream, Pass2AskingForMoreThanPass1StoredLosesSync)
{
    Pass1 p("");
    p.finishPass1();
    std::string before = p.platform.consoleOutput();
    EXPECT_EQ(evaluateNextExpression(*p), 0);
    EXPECT_EQ(p.diagnostics(), (std::vector<Diag> {{DIAG_EXPRLIST_LOST_SYNC, 0}}));
    EXPECT_EQ(p.platform.consoleOutput(), before + "expression intermediate file loss of sync--asm failure\n");
    // The stream is lost: later expressions are 0, and the console line
    // is not repeated.
    EXPECT_EQ(evaluateNextExpression(*p), 0);
    EXPECT_EQ(p.platform.consoleOutput(), before + "expression intermediate file loss of sync--asm failure\n");
}

}  // namespace
}  // namespace xasm
