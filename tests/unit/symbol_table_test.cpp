// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

#include "scan/token.h"
#include "support/memory_run.h"
#include "support/pass1_fixture.h"
#include "symbols/symbol_table.h"

namespace xasm {
namespace {

std::vector<std::string> pageOrder(SymbolTable& table)
{
    std::vector<std::string> names;
    for (const ListedSymbol& symbol : table.symbolsInPageOrder()) {
        SymbolRef ref = table.lookup(nameOfKey(symbol.key()), false);
        EXPECT_EQ(symbol.value(), table[ref].value);
        EXPECT_EQ(symbol.inSymbolFile(), table[ref].inSymbolFile);
        names.push_back(nameText(table[ref].name));
    }
    return names;
}

using Reported = std::vector<testing::ConsoleDiagnostic>;
const std::string REDEFINED = "attempt to redefine symbol";

// Defines "A0" and `number` in `digits` digits, with the number as its
// value: all such names share one bucket (their first two characters).
void defineNumberedName(SymbolTable& table, unsigned number, size_t digits)
{
    std::string text = std::to_string(number);
    SymbolRecord& record = table[table.lookup(makeName("A0" + std::string(digits - text.size(), '0') + text), true)];
    record.kind = TK_SYMBOL;
    record.value = static_cast<uint16_t>(number);
}

// The pages list the names 0 to `names` - 1 of defineNumberedName in order.
void expectListedInNumberOrder(SymbolTable& table, unsigned names)
{
    ListedSymbols listed = table.symbolsInPageOrder();
    ASSERT_EQ(listed.size(), names);
    for (unsigned i = 0; i < names; ++i) ASSERT_EQ(listed[i].value(), i) << "name " << i;
}

TEST(SymbolTable, ListsUserSymbolsByBucketThenByName)
{
    SymbolTable table;
    table.loadKeywords(testing::asm685().keywordRows);
    uint16_t value = 0xFFF9;  // values up to the top one, half of them in the symbol file
    for (const char* name : {"AB0", "AB2", "B1", "AB1", "_Z", "AC", "A."}) {
        SymbolRecord& record = table[table.lookup(makeName(name), true)];
        record.kind = TK_SYMBOL;
        record.inSymbolFile = (value & 1) != 0;
        record.value = value++;
    }
    table.lookup(makeName("UNUSED"), true);  // only referenced: no symbol of the pages
    // The classes of the first two characters order the buckets ('_' and '.'
    // are class 0, before the digits and letters), the names order a bucket.
    EXPECT_EQ(pageOrder(table), (std::vector<std::string> {"_Z      ", "A.      ", "AB0     ", "AB1     ", "AB2     ",
                                                           "AC      ", "B1      "}));
}

// More names in one bucket than a comparison sort takes at once: the range
// is split by the bytes in which the names differ first.
TEST(SymbolTable, ListsALargeBucketByName)
{
    SymbolTable table;
    constexpr unsigned NAMES = 40000;
    for (unsigned i = 0; i < NAMES; ++i) defineNumberedName(table, (i * 7919u) % NAMES, 5);  // each once, out of order
    expectListedInNumberOrder(table, NAMES);
}

// Names that come nearly in order (each a few places from its own) are put
// in order where they stand; one further away leaves the bucket to the
// full sort. Either way the pages list them by name.
TEST(SymbolTable, ListsABucketNamedNearlyInOrder)
{
    constexpr unsigned NAMES = 200;
    for (unsigned distance : {1u, 7u, 8u, 9u, 150u}) {
        SymbolTable table;
        std::vector<unsigned> numbers(NAMES);
        std::iota(numbers.begin(), numbers.end(), 0u);
        for (unsigned at = 10; at + distance < NAMES; at += 40) std::swap(numbers[at], numbers[at + distance]);
        for (unsigned number : numbers) defineNumberedName(table, number, 3);
        SCOPED_TRACE("names swapped " + std::to_string(distance) + " places apart");
        expectListedInNumberOrder(table, NAMES);
    }
}

TEST(SymbolTable, RecordsStayInPlaceAsTheTableGrows)
{
    SymbolTable table;
    SymbolRef first = table.lookup(makeName("FIRST"), true);
    const SymbolRecord* record = &table[first];
    for (int i = 0; i < 100000; ++i) table.lookup(makeName("N" + std::to_string(i)), true);
    EXPECT_EQ(&table[first], record);
    EXPECT_EQ(table.lookup(makeName("FIRST"), false), first);
    EXPECT_EQ(table.lookup(makeName("N99999"), false), table.size() - 1);
    EXPECT_EQ(table.lookup(makeName("N100000"), false), NO_SYMBOL);
}

// Past 2^18 slots the index lives on huge pages and doubles in its own
// pages: every name is found at each size, none is found twice.
TEST(SymbolTable, EveryNameIsFoundAfterEachDoubling)
{
    SymbolTable table;
    constexpr SymbolRef NAMES = 420000;
    auto nameOf = [](SymbolRef i) { return makeName("S" + std::to_string(i * 7u)); };
    for (SymbolRef i = 0; i < NAMES; ++i) {
        ASSERT_EQ(table.lookup(nameOf(i), true), i);
        if ((i & (i - 1)) != 0 && i % 65536 != 0) continue;
        for (SymbolRef j = 0; j <= i; j += 1 + j / 64) ASSERT_EQ(table.lookup(nameOf(j), false), j) << i;
    }
    for (SymbolRef i = 0; i < NAMES; ++i) ASSERT_EQ(table.lookup(nameOf(i), true), i);
    EXPECT_EQ(table.size(), NAMES);
}

// Room made ahead moves the names already entered (the keywords) into the
// larger index; any expectation, however large, is only a hint.
TEST(SymbolTable, NamesExpectedAheadAreFoundLikeAnyOther)
{
    for (size_t expected : {size_t {0}, size_t {3000}, size_t {400000}, SIZE_MAX}) {
        SymbolTable table;
        table.loadKeywords(testing::asm685().keywordRows);
        SymbolRef lda = table.lookup(makeName("LDA"), false);
        table.expectUserNames(expected);
        EXPECT_EQ(table.lookup(makeName("LDA"), false), lda) << expected;
        SymbolRef first = static_cast<SymbolRef>(table.size());
        for (SymbolRef i = 0; i < 5000; ++i) ASSERT_EQ(table.lookup(makeName("N" + std::to_string(i)), true), first + i);
        for (SymbolRef i = 0; i < 5000; ++i) ASSERT_EQ(table.lookup(makeName("N" + std::to_string(i)), false), first + i);
        EXPECT_EQ(table.lookup(makeName("LDA"), false), lda) << expected;
    }
    SymbolTable classic;
    classic.loadClassicKeywords(testing::asm685().classicKeywords, CLASSIC_DIRECTIVES);
    classic.expectUserNames(1000);
    SymbolRef coma = classic.lookupUser("COMA", "Coma", true);
    EXPECT_EQ(classic.lookupUser("COMA", "COMA", false), coma);
    EXPECT_NE(classic.lookup(makeName("COMA"), false), coma) << "the mnemonic keeps its own record";
}

TEST(SymbolTable, ThePagesTakeTheStorageOfTheIndex)
{
    SymbolTable table;
    for (const char* name : {"B", "A", "C"}) table[table.lookup(makeName(name), true)].kind = TK_SYMBOL;
    ListedSymbols listed = table.symbolsInPageOrder(table.releaseNameIndex());
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(nameText(nameOfKey(listed[0].key())), "A       ");
    EXPECT_EQ(nameText(nameOfKey(listed[2].key())), "C       ");
    EXPECT_EQ(table.lookup(makeName("A"), false), NO_SYMBOL) << "the lookups have ended";
    table.loadKeywords(testing::asm685().keywordRows);
    EXPECT_NE(table.lookup(makeName("LDA"), false), NO_SYMBOL) << "a new load brings a new index";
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
    for (const char* name : {"AZ", "A", "A_", "A."}) table[table.lookup(makeName(name), true)].kind = TK_SYMBOL;
    // "A", "A_" and "A." share bucket (11, 0), before "AZ" in (11, 37).
    EXPECT_EQ(pageOrder(table), (std::vector<std::string> {"A       ", "A.      ", "A_      ", "AZ      "}));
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
