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
    EXPECT_EQ(table.size(), 115u);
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
    EXPECT_EQ(other.size(), 134u);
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
    testing::Pass1 p(" NOP\r\nA: NOP\r\nA: NOP\r\n");
    p.assembleAll();
    p.finishPass1();
    EXPECT_EQ(p.records(), (std::vector<std::vector<uint8_t>> {{1, 0x9D}, {RT_LINE_LISTED}, {1, 0x9D},
                                                               {RT_LINE_LISTED}, {1, 0x9D}, {RT_DIAGNOSTIC, 12, 1},
                                                               {RT_LINE_LISTED}, {RT_END}}));
    EXPECT_EQ(p.symbol("A").value, 1);
}

TEST(SymbolTable, LabelNamedAndRedefinesTheOperator)
{
    // Before the label AND is the operator; afterwards a symbol that may
    // not be defined again.
    testing::Pass1 p(" .DW 6 AND 3\r\nAND: NOP\r\n .DW AND+1\r\nAND: NOP\r\n");
    p.assembleAll();
    p.finishPass1();
    EXPECT_EQ(p.records(), (std::vector<std::vector<uint8_t>> {{2, 0, 2}, {RT_LINE_LISTED}, {1, 0x9D},
                                                               {RT_LINE_LISTED}, {2, 0, 3}, {RT_LINE_LISTED},
                                                               {1, 0x9D}, {RT_DIAGNOSTIC, 12, 1},
                                                               {RT_LINE_LISTED}, {RT_END}}));
    const SymbolRecord& label = p.symbol("AND");
    EXPECT_EQ(label.kind, TK_SYMBOL);
    EXPECT_EQ(label.value, 2);
    EXPECT_FALSE(label.redefinable);
    EXPECT_EQ(p.symbol("AND.....").kind, 0x45) << "the instruction is untouched";
}

TEST(SymbolTable, NamesAreCutToEightCharactersAndUpperCased)
{
    EXPECT_EQ(makeName("abcdefghXY"), makeName("ABCDEFGH"));
    testing::Pass1 p(" NOP\r\nabcdefghXY: NOP\r\n .DW ABCDEFGH, AbCdEfGhZ\r\n");
    size_t before = p->symbols.size();
    p.assembleAll();
    p.finishPass1();
    EXPECT_EQ(p.records(), (std::vector<std::vector<uint8_t>> {{1, 0x9D}, {RT_LINE_LISTED}, {1, 0x9D},
                                                               {RT_LINE_LISTED}, {2, 0, 1}, {2, 0, 1},
                                                               {RT_LINE_LISTED}, {RT_END}}));
    EXPECT_EQ(p->symbols.size(), before + 1) << "one record for all three spellings";
    EXPECT_EQ(nameText(p->symbols[p.find("ABCDEFGH")].name), "ABCDEFGH");
}

}  // namespace
}  // namespace xasm
