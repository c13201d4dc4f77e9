#include <gtest/gtest.h>

#include "scan/token.h"
#include "support/memory_run.h"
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
    table.loadKeywords(testing::asm685().instructionRows);
    EXPECT_EQ(table.size(), 115u);
    const SymbolRecord& lda = table[table.lookup(makeName("LDA"), false)];
    EXPECT_EQ(lda.kind, 0x5D);
    EXPECT_EQ(lda.symClass, 2);
    EXPECT_TRUE(lda.defined && lda.valueKnown && !lda.redefinable);
    const SymbolRecord& andOperator = table[table.lookup(makeName("AND"), false)];
    EXPECT_EQ(andOperator.kind, TK_AND);
    EXPECT_TRUE(andOperator.redefinable);
    EXPECT_EQ(table[table.lookup(makeName("AND....."), false)].kind, 0x45);
    EXPECT_EQ(table[table.lookup(makeName("BRSET"), false)].value, 7);

    SymbolTable other;
    other.loadKeywords(testing::asm68().instructionRows);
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

}  // namespace
}  // namespace xasm
