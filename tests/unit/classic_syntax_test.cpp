// SPDX-License-Identifier: MIT
// The classic Motorola syntax below the whole run: the field-aware scanner
// token by token, the user name space beside the keywords, the C-precedence
// grammar (also as the native dialect's conditions) and the evaluator's new
// operators.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scan/expr_parser.h"
#include "support/pass1_fixture.h"

namespace xasm {
namespace {

using testing::Diag;
using testing::Pass1;

// What one scan must leave in the token. `keyword`: the token is that
// keyword's record; `user`: the token is the user's name of that spelling
// (upper case).
struct Expect {
    TokenCode code;
    int column;
    std::optional<uint16_t> value {};
    std::optional<std::string> keyword {};
    std::optional<std::string> user {};
};

Expect tok(TokenCode code, int column) { return {code, column}; }
Expect number(uint16_t value, int column) { return {TK_NUMBER, column, value}; }
Expect keyword(const std::string& name, int column) { return {0, column, {}, name}; }
Expect user(TokenCode code, const std::string& name, int column) { return {code, column, {}, {}, name}; }
Expect label(const std::string& name) { return user(TK_LABEL, name, 1); }
Expect blank(int column) { return tok(TK_BLANK, column); }
Expect eol(int column) { return tok(TK_EOL, column); }

struct ScanCase {
    std::string source;
    std::vector<Expect> tokens;
    std::vector<Diag> diagnostics {};
};

void checkScan(const ScanCase& c, const TargetSpec& target)
{
    SCOPED_TRACE("source \"" + c.source + "\"");
    Pass1 p(c.source, target, SourceSyntax::Motorola);
    for (size_t i = 0; i < c.tokens.size(); ++i) {
        SCOPED_TRACE("token " + std::to_string(i + 1));
        const Expect& e = c.tokens[i];
        scanToken(*p);
        const Token& t = p.token();
        EXPECT_EQ(int(t.column), e.column);
        if (e.keyword) {
            SymbolRef ref = p.find(*e.keyword);
            ASSERT_NE(ref, NO_SYMBOL) << *e.keyword;
            EXPECT_EQ(t.sym, ref);
            EXPECT_EQ(int(t.code), int(p->symbols[ref].kind));
            continue;
        }
        EXPECT_EQ(int(t.code), int(e.code));
        if (e.value) {
            EXPECT_EQ(t.value, *e.value);
        }
        if (e.user) {
            ASSERT_NE(t.sym, NO_SYMBOL);
            EXPECT_EQ(std::string(p->symbols.upperName(t.sym)), *e.user);
            EXPECT_EQ(t.sym, p->symbols.lookupUser(*e.user, "", false)) << "a name of the user's name space";
        }
    }
    EXPECT_EQ(p.diagnostics(), c.diagnostics);
}

void checkScans(const std::vector<ScanCase>& cases, const TargetSpec& target = testing::asm685())
{
    for (const ScanCase& c : cases) checkScan(c, target);
}

TEST(ClassicScanner, TheFieldsOfALine)
{
    checkScans({
        // label, opcode, operand, and everything after the operand a comment
        {"LOOP LDA #$10 comment\n",
         {label("LOOP"), blank(5), keyword("LDA", 6), blank(9), tok(TK_HASH, 10), number(16, 11), blank(14),
          eol(22)}},
        // an optional colon after the label
        {"LOOP: NOP\n", {label("LOOP"), blank(6), keyword("NOP", 7), eol(10)}},
        // a line that starts with a blank has no label
        {"  LDA 5\n", {blank(1), keyword("LDA", 3), blank(6), number(5, 7), eol(8)}},
        // a label alone
        {"ALONE\n", {label("ALONE"), eol(6)}},
        // comment lines: * or ; as the first non-blank character
        {"* a comment LDA\n", {blank(1), eol(16)}},
        {"   * indented\n", {blank(1), eol(14)}},
        {"; semicolon\n", {blank(1), eol(12)}},
        // a ; anywhere outside a string starts a comment
        {" FCB 1,2;table\n",
         {blank(1), keyword("FCB", 2), blank(5), number(1, 6), tok(TK_COMMA, 7), number(2, 8), blank(9), eol(15)}},
        // blanks after a comma belong to the operand
        {" FCB 1,  2 3\n",
         {blank(1), keyword("FCB", 2), blank(5), number(1, 6), tok(TK_COMMA, 7), blank(8), number(2, 10),
          blank(11), eol(13)}},
        // a string keeps its blanks and semicolons, without escapes
        {" FCB \"a ;\\n\"\n", {blank(1), keyword("FCB", 2), blank(5), tok(TK_STRING, 6), eol(13)}},
        // no operand: the rest of the line is a comment
        {" NOP what ever\n", {blank(1), keyword("NOP", 2), blank(5), eol(15)}},
        // a label in column 1 that no name can start
        {"1X NOP\n", {blank(1), blank(3), keyword("NOP", 4), eol(7)}, {{16, 2}}},
    });
}

// Every token of a classic source, each as one line of text (blank ones
// too), and the diagnostics at the end; the tokens of the first `skippedLines` lines are
// left out.
std::vector<std::string> classicTrace(const std::string& source, uint32_t skippedLines)
{
    Pass1 p(source, testing::asm685(), SourceSyntax::Motorola);
    std::vector<std::string> trace;
    bool lineStart = true;
    for (int guard = 0; guard < 10000; ++guard) {
        // The statement loop starts each line's columns again.
        if (lineStart) p->reader.setColumn(0);
        scanToken(*p);
        const Token& t = p.token();
        lineStart = t.code == TK_EOL;
        uint32_t lineFeeds = p->reader.lineFeedsRead;
        if (lineFeeds < skippedLines || (lineFeeds == skippedLines && t.code == TK_EOL && skippedLines > 0 && trace.empty()))
            continue;
        trace.push_back(std::to_string(t.code) + " col " + std::to_string(t.column) + " value " +
                        std::to_string(t.value) + " sym " + std::to_string(t.sym) + " text " +
                        std::string(t.textView()) + " line feeds " + std::to_string(lineFeeds - skippedLines));
        if (t.code == TK_EOF) break;
    }
    for (const Diag& d : p.diagnostics()) trace.push_back("diagnostic " + std::to_string(d.code) + " at " + std::to_string(d.column));
    return trace;
}

// The line end looks a few lines ahead for the labels in column 1, inside
// the block only: wherever the block ends, every token comes out the same.
TEST(ClassicScanner, TokensDoNotDependOnWhereTheBlockEnds)
{
    const std::string lines =
        "LOOP    LDA     #$10 comment\n"
        "SHORT: NOP\n"
        "  LDA 5,X\r\n"
        "A\n"
        "VERYLONGLABELNAME_WITH.MORE$CHARS_THAN_THIRTY_TWO EQU 1\n"
        "* comment\n"
        "lower_case_label1 BNE LOOP\n"
        "123 NOP\n"
        "\n\x0c\n"
        "EIGHTCHR STA SHORT\n"
        "NINECHARS FCB 1,2,\"a;b\"\n"
        "L0000009 BRSET   3,PORT,L0000009\n"
        "X\n";
    testing::expectSameTokensWhereverTheBlockEnds(lines, '*', 50, classicTrace);
}

TEST(ClassicScanner, NamesAreTheUsersOutsideTheOpcodeField)
{
    checkScans({
        // a mnemonic as a label and as an operand
        {"COMA COMA\n", {label("COMA"), blank(5), keyword("COMA", 6), eol(10)}},
        {" LDA NEG\n", {blank(1), keyword("LDA", 2), blank(5), user(TK_UNDEFINED, "NEG", 6), eol(9)}},
        // the word operators are names
        {" LDA not\n", {blank(1), keyword("LDA", 2), blank(5), user(TK_UNDEFINED, "NOT", 6), eol(9)}},
        // $ in a name, and a long name cut at 32 characters
        {" LDA A$B\n", {blank(1), keyword("LDA", 2), blank(5), user(TK_UNDEFINED, "A$B", 6), eol(9)}},
        {" LDA ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\n",
         {blank(1), keyword("LDA", 2), blank(5), user(TK_UNDEFINED, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 6),
          eol(39)},
         {{59, 38}}},
        // HI and LO are functions only before a parenthesis
        {" FCB HI(1),LO,hi\n",
         {blank(1), keyword("FCB", 2), blank(5), tok(TK_HI, 6), tok(TK_LPAREN, 8), number(1, 9),
          tok(TK_RPAREN, 10), tok(TK_COMMA, 11), user(TK_UNDEFINED, "LO", 12), tok(TK_COMMA, 14),
          user(TK_UNDEFINED, "HI", 15), eol(17)}},
        // an unknown opcode: the rest of the line is not looked at
        {" FOO BAR\n", {blank(1), tok(TK_UNDEFINED, 2), blank(5), eol(9)}},
    });
}

TEST(ClassicScanner, IndexRegisterAfterACommaAndAlone)
{
    checkScans({
        {" LDA 5,X\n",
         {blank(1), keyword("LDA", 2), blank(5), number(5, 6), tok(TK_COMMA, 7), keyword("X", 8), eol(9)}},
        // X alone is 0,X
        {" JMP X go\n",
         {blank(1), keyword("JMP", 2), blank(5), number(0, 6), tok(TK_COMMA, 6), keyword("X", 6), blank(7),
          eol(10)}},
        // elsewhere X is a name of the user's
        {" LDA #X\n", {blank(1), keyword("LDA", 2), blank(5), tok(TK_HASH, 6), user(TK_UNDEFINED, "X", 7), eol(8)}},
        {" FCB 1,X\n",
         {blank(1), keyword("FCB", 2), blank(5), number(1, 6), tok(TK_COMMA, 7), user(TK_UNDEFINED, "X", 8),
          eol(9)}},
    });
}

TEST(ClassicScanner, AccumulatorAsAFieldOfItsOwn)
{
    checkScans(
        {
            {" LDA A #1\n", {blank(1), keyword("LDAA", 2), blank(7), tok(TK_HASH, 8), number(1, 9), eol(10)}},
            {" LDAB 0,X\n",
             {blank(1), keyword("LDAB", 2), blank(6), number(0, 7), tok(TK_COMMA, 8), keyword("X", 9), eol(10)}},
            {" STA B X\n",
             {blank(1), keyword("STAB", 2), blank(7), number(0, 8), tok(TK_COMMA, 8), keyword("X", 8), eol(9)}},
            // no operand after the accumulator form of a one-byte row
            {" PSH A save it\n", {blank(1), keyword("PSHA", 2), blank(7), eol(15)}},
            // a stem that is an instruction itself keeps its operand
            {" CLR ABC\n", {blank(1), keyword("CLR", 2), user(TK_UNDEFINED, "ABC", 6), eol(9)}},
            {" CLR B\n", {blank(1), keyword("CLRB", 2), eol(7)}},
            // LDA alone is no 6800 instruction
            {" LDA #1\n", {blank(1), tok(TK_UNDEFINED, 2), blank(6), eol(8)}},
        },
        testing::asm68());
}

TEST(ClassicScanner, NumbersAndOperators)
{
    checkScans({
        {" FCB $1F,1FH,0FFh,%1010,@17,017,'A,'B'\n",
         {blank(1), keyword("FCB", 2), blank(5), number(31, 6), tok(TK_COMMA, 9), number(31, 10),
          tok(TK_COMMA, 13), number(255, 14), tok(TK_COMMA, 18), number(10, 19), tok(TK_COMMA, 24),
          number(15, 25), tok(TK_COMMA, 28), number(17, 29), tok(TK_COMMA, 32), number(65, 33),
          tok(TK_COMMA, 35), number(66, 36), eol(39)}},
        // % is the remainder where an operator is expected
        {" FCB 7%%1\n",
         {blank(1), keyword("FCB", 2), blank(5), number(7, 6), tok(TK_MOD, 7), number(1, 8), eol(10)}},
        {" FCB *%*\n",
         {blank(1), keyword("FCB", 2), blank(5), tok(TK_STAR, 6), tok(TK_MOD, 7), tok(TK_STAR, 8), eol(9)}},
        {" FCB 1<=2<>3>=4==5!=6<7>8<<9>>1\n",
         {blank(1), keyword("FCB", 2), blank(5), number(1, 6), tok(TK_LESS_EQUAL, 7), number(2, 9),
          tok(TK_NOT_EQUAL, 10), number(3, 12), tok(TK_GREATER_EQUAL, 13), number(4, 15), tok(TK_EQUAL, 16),
          number(5, 18), tok(TK_NOT_EQUAL, 19), number(6, 21), tok(TK_LESS, 22), number(7, 23),
          tok(TK_GREATER, 24), number(8, 25), tok(TK_SHL, 26), number(9, 28), tok(TK_SHR, 29), number(1, 31),
          eol(32)}},
        {" FCB !1&&2||3&4|5^6=7\n",
         {blank(1), keyword("FCB", 2), blank(5), tok(TK_LOGICAL_NOT, 6), number(1, 7), tok(TK_LOGICAL_AND, 8),
          number(2, 10), tok(TK_LOGICAL_OR, 11), number(3, 13), tok(TK_AND, 14), number(4, 15), tok(TK_OR, 16),
          number(5, 17), tok(TK_XOR, 18), number(6, 19), tok(TK_EQUAL, 20), number(7, 21), eol(22)}},
        // faults: a digit outside the base, a prefix without digits, a
        // character constant cut off by the line end
        {" FCB %12,@8,1F,$\n",
         {blank(1), keyword("FCB", 2), blank(5), number(1, 6), tok(TK_COMMA, 9), number(0, 10),
          tok(TK_COMMA, 12), number(1, 13), tok(TK_COMMA, 15), number(0, 16), eol(17)},
         {{5, 8}, {4, 11}, {6, 14}, {63, 16}}},
        {" FCB '\n", {blank(1), keyword("FCB", 2), blank(5), number(0, 6), eol(7)}, {{62, 6}}},
        {" FCB \"AB\n", {blank(1), keyword("FCB", 2), blank(5), tok(TK_STRING, 6), eol(9)}, {{62, 8}}},
    });
}

// The value of an operand in the classic syntax, through the C grammar.
uint16_t classicValue(const std::string& expression)
{
    Pass1 p(" FCB " + expression + "\n", testing::asm685(), SourceSyntax::Motorola);
    nextToken(*p);  // FCB
    nextToken(*p);  // the first token of the operand
    Operand operand = parseOperand(*p);
    EXPECT_TRUE(operand.resolved) << expression;
    EXPECT_EQ(int(p.token().code), int(TK_EOL)) << expression;
    EXPECT_TRUE(p.diagnostics().empty()) << expression;
    return operand.value;
}

struct ValueCase {
    std::string expression;
    uint16_t value;
};

const std::vector<ValueCase> C_PRECEDENCE = {
    {"2+3*4", 14},        {"(2+3)*4", 20},       {"6&3+1", 4},          {"1<<2+1", 8},
    {"2|4^6", 2},         {"7-2-1", 4},          {"100/7", 14},         {"100%7", 2},
    {"-7/2", 0xFFFD},     {"~$F0&$FF", 0x0F},    {"-1&$FF", 0xFF},      {"$FF>>4", 0x0F},
    {"3>2", 1},           {"2>3", 0},            {"5=5", 1},            {"5<>5", 0},
    {"$8000>1", 1},       {"2<=2", 1},           {"3>=4", 0},           {"1==1", 1},
    {"1!=1", 0},          {"1&&0", 0},           {"1||0", 1},           {"!0", 1},
    {"!5", 0},            {"1<2&&2<3", 1},       {"1<2=1", 1},          {"3&4==4", 1},
    {"1||0&&0", 1},       {"HI($1234)", 0x12},   {"LO($1234)", 0x34},   {"HI($1234)*256+LO(1)", 0x1201},
    {"-HI($FF00)", 0xFF01}, {"!!7", 1},          {"1+2<4", 1},          {"8>>1>3", 1},
};

TEST(ClassicExpressions, PrecedenceOfC)
{
    for (const ValueCase& c : C_PRECEDENCE) EXPECT_EQ(classicValue(c.expression), c.value) << c.expression;
}

TEST(ClassicExpressions, ForwardComparisonsWaitForPass2)
{
    Pass1 p(" FCB LATER>1\n", testing::asm685(), SourceSyntax::Motorola);
    nextToken(*p);
    nextToken(*p);
    Operand operand = parseOperand(*p);
    EXPECT_FALSE(operand.resolved);
}

// A condition in the native dialect: the scanner's condition operators
// make the comparisons single tokens while it is read.
uint16_t nativeCondition(const std::string& expression)
{
    Pass1 p(expression + "\n");
    p->scanner.setConditionOperators(true);
    nextToken(*p);
    Operand operand = parseCondition(p->scanner, p->exprFile, 0);
    p->scanner.setConditionOperators(false);
    EXPECT_TRUE(operand.resolved) << expression;
    EXPECT_EQ(int(p.token().code), int(TK_EOL)) << expression;
    EXPECT_TRUE(p.diagnostics().empty()) << expression;
    return operand.value;
}

TEST(NativeConditions, TheSameGrammarWithTheNativeSpellings)
{
    for (const ValueCase& c : C_PRECEDENCE) {
        if (c.expression.find("HI") != std::string::npos || c.expression.find("LO") != std::string::npos)
            continue;  // functions of the classic syntax
        EXPECT_EQ(nativeCondition(c.expression), c.value) << c.expression;
    }
    EXPECT_EQ(nativeCondition("100 MOD 7 = 2 AND 1 OR 0"), 1);
    EXPECT_EQ(nativeCondition("0FFH <> 255"), 0);
}

TEST(NativeConditions, WithoutTheFlagTheScannerIsUnchanged)
{
    Pass1 p("<=<>>=!&&\n");
    std::vector<int> codes;
    for (int i = 0; i < 8; ++i) {
        scanToken(*p);
        codes.push_back(p.token().code);
    }
    EXPECT_EQ(codes, (std::vector<int> {TK_LESS, TK_EQUAL, TK_LESS, TK_SHR, TK_EQUAL, TK_BLANK, TK_AND, TK_AND}));
    EXPECT_EQ(p.diagnostics(), (std::vector<Diag> {{30, 6}}));
}

TEST(ClassicNames, OneRecordPerNameWhateverItsCaseAndTheFirstDefinitionsSpelling)
{
    Pass1 p("", testing::asm68(), SourceSyntax::Motorola);
    SymbolTable& symbols = p->symbols;
    SymbolRef first = symbols.lookupUser("LONGNAMEONE", "LongNameOne", true);
    SymbolRef second = symbols.lookupUser("LONGNAMETWO", "longnametwo", true);
    EXPECT_NE(first, second) << "names that agree in 8 characters are two names";
    EXPECT_EQ(symbols.lookupUser("LONGNAMEONE", "LONGNAMEONE", true), first);
    EXPECT_EQ(symbols.spelling(first), "LongNameOne");
    symbols.setDefinitionSpelling(second, "LongNameTwo");
    symbols.setDefinitionSpelling(second, "LONGNAMETWO");
    EXPECT_EQ(symbols.spelling(second), "LongNameTwo") << "the first definition's spelling stays";
    EXPECT_EQ(symbols.upperName(second), "LONGNAMETWO");
    // a user's name never finds a keyword, nor a keyword a user's name
    SymbolRef coma = symbols.lookupUser("COMA", "Coma", true);
    EXPECT_NE(coma, symbols.lookup(makeName("COMA"), false));
    EXPECT_EQ(symbols[coma].kind, TK_UNDEFINED);
    EXPECT_GT(symbols[symbols.lookup(makeName("COMA"), false)].kind, TK_LAST_NON_MNEMONIC);
    // the pages are in the order of the whole names
    symbols[second].kind = TK_SYMBOL;
    symbols[first].kind = TK_SYMBOL;
    ListedSymbols listed = symbols.symbolsInPageOrder();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].ref(), first);
    EXPECT_EQ(listed[1].ref(), second);
}

}  // namespace
}  // namespace xasm

namespace xasm {
namespace {

TEST(ClassicSymbolPages, ColumnsAsWideAsTheLongestName)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm68(),
                              "NAME_OF_A_1 EQU 1\r\nname_of_a_2 EQU 2\r\nNAME_OF_A_3 EQU 3\r\nNAME_OF_A_4 EQU 4\r\n"
                              "Name_Of_A_5 EQU 5\r\n",
                              {"--syntax=motorola", "+W60", "+H4", "T"});
    std::string listing = run.file("T.LST");
    // Names of 11 characters: entries of 19 columns, 3 of them in 60; pages of 3 rows.
    EXPECT_NE(listing.find("\fNAME_OF_A_1=0001  NAME_OF_A_4=0004  \r\n"
                           "name_of_a_2=0002  Name_Of_A_5=0005  \r\n"
                           "NAME_OF_A_3=0003  \r\n"),
              std::string::npos)
        << listing;
}

}  // namespace
}  // namespace xasm

namespace xasm {
namespace {

TEST(ClassicSymbolReports, MapNoiceAndCrossReferenceShowTheWholeNames)
{
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm68(),
                              "* names longer than 8 characters\r\nMessageBuffer1 RMB 2\r\nMessageBuffer2 RMB 1\r\n"
                              "        LDX     #messagebuffer2\r\n",
                              {"--syntax=motorola", "--map=T.MAP", "--noice=T.NOI", "--xref", "T"});
    std::string map = run.file("T.MAP");
    EXPECT_NE(map.find("\r\nNAME            VALUE LOAD  KIND      SEGMENT\r\nMessageBuffer1  0000  0000  label     .CODE\r\n"
                       "MessageBuffer2  0002  0002  label     .CODE\r\n"),
              std::string::npos)
        << map;
    EXPECT_EQ(run.file("T.NOI"), "DEF MessageBuffer1 0x0000\r\nDEF MessageBuffer2 0x0002\r\n");
    std::string listing = run.file("T.LST");
    EXPECT_NE(listing.find("MessageBuffer1 0000  000002\r\nMessageBuffer2 0002  000003  000004\r\n"), std::string::npos)
        << listing;
}

}  // namespace
}  // namespace xasm
