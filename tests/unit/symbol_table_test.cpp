// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "scan/token.h"
#include "support/memory_run.h"
#include "support/pass1_fixture.h"
#include "symbols/symbol_table.h"

namespace xasm {
namespace {

std::vector<std::string> chain(const SymbolTable& table, int c1, int c2)
{
    std::vector<std::string> names;
    for (SymbolRef ref = table.head(c1, c2); ref != NO_SYMBOL; ref = table[ref].next) names.push_back(nameText(table[ref].name));
    return names;
}

using Reported = std::vector<testing::ConsoleDiagnostic>;
const std::string REDEFINED = "attempt to redefine symbol";

TEST(SymbolTable, KeepsEachChainInAscendingOrder)
{
    SymbolTable table;
    for (const char* name : {"AB0", "AB2", "AB1"}) table.lookup(makeName(name), true);
    EXPECT_EQ(chain(table, 11, 12), (std::vector<std::string> {"AB0     ", "AB1     ", "AB2     "}));
    SymbolRef first = table.head(11, 12);
    EXPECT_EQ(table[first].prev, NO_SYMBOL);
    EXPECT_EQ(table[table[first].next].prev, first);
}

TEST(SymbolTable, LookupWithoutInsertChangesNothing)
{
    SymbolTable table;
    EXPECT_EQ(table.lookup(makeName("ABSENT"), false), NO_SYMBOL);
    EXPECT_EQ(table.size(), 0u);
}

TEST(SymbolTable, LoadsTheKeywordRowsOfATarget)
{
    SymbolTable table;
    table.loadKeywords(testing::asm685().keywordRows);
    EXPECT_EQ(table.size(), 128u);
    const SymbolRecord& lda = table[table.lookup(makeName("LDA"), false)];
    EXPECT_EQ(lda.kind, 0x5D);
    EXPECT_TRUE(lda.defined && lda.valueKnown && !lda.redefinable);
    const SymbolRecord& andOperator = table[table.lookup(makeName("AND"), false)];
    EXPECT_EQ(andOperator.kind, TK_AND);
    EXPECT_TRUE(andOperator.redefinable);
    EXPECT_EQ(table[table.lookup(makeName("AND....."), false)].kind, 0x45);
    EXPECT_EQ(table[table.lookup(makeName("BRSET"), false)].value, 7);

    SymbolTable other;
    other.loadKeywords(testing::asm68().keywordRows);
    EXPECT_EQ(other.size(), 147u);
}

TEST(SymbolTable, AHigherLevelAddsItsRowsWhereTheNamesAreFree)
{
    SymbolTable table;
    table.loadKeywords(testing::asm68().keywordRows);
    EXPECT_EQ(table.lookup(makeName("LDD"), false), NO_SYMBOL);
    SymbolRef user = table.lookup(makeName("TEST"), true);
    table[user].kind = TK_SYMBOL;
    SymbolRef seen = table.lookup(makeName("IDIV"), true);  // scanned, never used as a symbol
    table.admitKeywords(testing::asm68().keywordRows, 2);
    EXPECT_EQ(table.size(), 147u + 17u + 2u);  // the rows of level 2, TEST and IDIV
    EXPECT_EQ(table[table.lookup(makeName("LDD"), false)].level, 2);
    EXPECT_EQ(table[seen].kind, TK_UNDEFINED);
    table.admitKeywords(testing::asm68().keywordRows, 3);
    EXPECT_EQ(table.size(), 147u + 17u + 22u);  // TEST, a user symbol, left out; IDIV, seen, taken
    EXPECT_EQ(table[user].kind, TK_SYMBOL);
    EXPECT_EQ(table[seen].level, 3);
    EXPECT_TRUE(table[seen].defined && table[seen].kind > TK_LAST_NON_MNEMONIC);
}

TEST(SymbolTable, OneCharacterNamesShareColumnZero)
{
    SymbolTable table;
    for (const char* name : {"A", "A_", "A.", "AZ"}) table.lookup(makeName(name), true);
    EXPECT_EQ(chain(table, 11, 0), (std::vector<std::string> {"A       ", "A.      ", "A_      "}));
    EXPECT_EQ(chain(table, 11, 37), (std::vector<std::string> {"AZ      "}));
    EXPECT_EQ(bucketClass('K'), 21);
    EXPECT_EQ(bucketClass('L'), 23);
    EXPECT_EQ(bucketClass('z'), 37);
    EXPECT_EQ(bucketClass('.'), 0);
}

TEST(SymbolTable, RedefinitionRule)
{
    struct Case {
        bool defined, redefinable, external, allowed;
    };
    for (const Case& c : {Case {false, false, false, true}, Case {false, true, false, true},
                          Case {true, true, false, true}, Case {true, false, false, false},
                          Case {false, true, true, false}, Case {true, true, true, false}}) {
        SymbolRecord symbol;
        symbol.defined = c.defined;
        symbol.redefinable = c.redefinable;
        symbol.externalFlag = c.external;
        EXPECT_EQ(mayDefine(symbol), c.allowed) << c.defined << c.redefinable << c.external;
    }

    // A label defined twice keeps its first value.
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), " NOP\r\nA: NOP\r\nA: NOP\r\n");
    EXPECT_EQ(run.file("T.OBJ"), "S10600009D9D9D22\r\nS9030000FC\r\n");
    EXPECT_EQ(testing::consoleDiagnostics(run.console()), (Reported {{3, 1, REDEFINED}}));
    EXPECT_TRUE(run.file("T.LST").ends_with("\r\n\fA       =0001  \r\n"));
}

TEST(SymbolTable, LabelNamedAndRedefinesTheOperator)
{
    // Before the label AND is the operator; afterwards a symbol that may
    // not be defined again. The instruction keeps its own name.
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(),
                              " .DW 6 AND 3\r\nAND: NOP\r\n .DW AND+1\r\nAND: NOP\r\n AND..... #1\r\n");
    EXPECT_EQ(run.file("T.OBJ"), "S10B000000029D00039DA40110\r\nS9030000FC\r\n");
    EXPECT_EQ(testing::consoleDiagnostics(run.console()), (Reported {{4, 1, REDEFINED}}));
    EXPECT_TRUE(run.file("T.LST").ends_with("\r\n\fAND     =0002  \r\n"));
}

TEST(SymbolTable, NamesAreCutToEightCharactersAndUpperCased)
{
    EXPECT_EQ(makeName("abcdefghXY"), makeName("ABCDEFGH"));
    // One symbol for all three spellings.
    testing::MemoryRun run;
    testing::assembleInMemory(run, testing::asm685(), " NOP\r\nabcdefghXY: NOP\r\n .DW ABCDEFGH, AbCdEfGhZ\r\n");
    EXPECT_EQ(run.file("T.OBJ"), "S10900009D9D00010001BA\r\nS9030000FC\r\n");
    EXPECT_TRUE(run.file("T.LST").ends_with("\r\n\fABCDEFGH=0001  \r\n"));
}

}  // namespace
}  // namespace xasm
