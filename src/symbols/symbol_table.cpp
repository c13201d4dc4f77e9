// SPDX-License-Identifier: MIT
#include "symbols/symbol_table.h"

#include <algorithm>


namespace xasm {

namespace {

constexpr std::array<uint8_t, 256> makeBucketClasses()
{
    std::array<uint8_t, 256> classes {};
    for (int c = '0'; c <= '9'; ++c) classes[static_cast<size_t>(c)] = static_cast<uint8_t>(1 + c - '0');
    for (int c = 'A'; c <= 'K'; ++c) {
        classes[static_cast<size_t>(c)] = static_cast<uint8_t>(11 + c - 'A');
        classes[static_cast<size_t>(c - 'A' + 'a')] = static_cast<uint8_t>(11 + c - 'A');
    }
    for (int c = 'L'; c <= 'Z'; ++c) {
        classes[static_cast<size_t>(c)] = static_cast<uint8_t>(23 + c - 'L');
        classes[static_cast<size_t>(c - 'A' + 'a')] = static_cast<uint8_t>(23 + c - 'L');
    }
    return classes;
}

constexpr std::array<uint8_t, 256> BUCKET_CLASS = makeBucketClasses();

constexpr auto DIRECTIVE_ENTRIES = sharedKeywordEntriesOf(DIRECTIVE_ROWS);
constexpr auto OPERATOR_ENTRIES = sharedKeywordEntriesOf(OPERATOR_ROWS);
constexpr auto SOURCE_DIRECTIVE_ENTRIES = sourceDirectiveEntries();

uint64_t mixKey(uint64_t key)
{
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ULL;
    key ^= key >> 33;
    return key;
}

size_t bucketOf(const SymbolName& name)
{
    return static_cast<size_t>(BUCKET_CLASS[static_cast<uint8_t>(name[0])]) * BUCKET_CLASSES +
           BUCKET_CLASS[static_cast<uint8_t>(name[1])];
}

}  // namespace

uint8_t bucketClass(uint8_t c) { return BUCKET_CLASS[c]; }

bool mayDefine(const SymbolRecord& symbol)
{
    return (!symbol.defined || symbol.redefinable) && !symbol.externalFlag;
}

SymbolTable::SymbolTable() { clear(); }

void SymbolTable::clear()
{
    records_.clear();
    heads_.fill(NO_SYMBOL);
    index_.assign(1024, IndexSlot {0, NO_SYMBOL});
    indexUsed_ = 0;
    bucketMembers_.assign(static_cast<size_t>(BUCKET_CLASSES * BUCKET_CLASSES), {});
    chainsStale_ = false;
}

SymbolRef SymbolTable::find(uint64_t key) const
{
    size_t mask = index_.size() - 1;
    for (size_t slot = mixKey(key) & mask;; slot = (slot + 1) & mask) {
        const IndexSlot& entry = index_[slot];
        if (entry.key == key) return entry.ref;
        if (entry.key == 0) return NO_SYMBOL;
    }
}

void SymbolTable::indexInsert(uint64_t key, SymbolRef ref)
{
    if ((indexUsed_ + 1) * 2 > index_.size()) growIndex();
    size_t mask = index_.size() - 1;
    size_t slot = mixKey(key) & mask;
    while (index_[slot].key != 0) slot = (slot + 1) & mask;
    index_[slot] = {key, ref};
    ++indexUsed_;
}

void SymbolTable::growIndex()
{
    std::vector<IndexSlot> old(index_.size() * 2, IndexSlot {0, NO_SYMBOL});
    old.swap(index_);
    indexUsed_ = 0;
    for (const IndexSlot& entry : old)
        if (entry.key != 0) indexInsert(entry.key, entry.ref);
}

SymbolRef SymbolTable::lookup(const SymbolName& name, bool insert)
{
    uint64_t key = nameKey(name);
    SymbolRef found = find(key);
    if (found != NO_SYMBOL || !insert) return found;

    SymbolRef ref = static_cast<SymbolRef>(records_.size());
    records_.append().name = name;
    bucketMembers_[bucketOf(name)].push_back(ref);
    chainsStale_ = true;
    indexInsert(key, ref);
    return ref;
}

SymbolRef SymbolTable::lookupHidden(const SymbolName& name)
{
    uint64_t key = nameKey(name);
    SymbolRef found = find(key);
    if (found != NO_SYMBOL) return found;
    SymbolRef ref = static_cast<SymbolRef>(records_.size());
    records_.append().name = name;
    indexInsert(key, ref);
    return ref;
}

// Puts every bucket's records in ascending name order and links them.
void SymbolTable::linkChains() const
{
    std::vector<std::pair<uint64_t, SymbolRef>> keyed;
    for (size_t bucket = 0; bucket < bucketMembers_.size(); ++bucket) {
        std::vector<SymbolRef>& members = bucketMembers_[bucket];
        keyed.clear();
        for (SymbolRef ref : members) keyed.emplace_back(nameKey(records_[ref].name), ref);
        if (!std::is_sorted(keyed.begin(), keyed.end())) std::sort(keyed.begin(), keyed.end());
        for (size_t i = 0; i < keyed.size(); ++i) members[i] = keyed[i].second;
        SymbolRef previous = NO_SYMBOL;
        for (SymbolRef ref : members) {
            records_[ref].prev = previous;
            records_[ref].next = NO_SYMBOL;
            if (previous != NO_SYMBOL) records_[previous].next = ref;
            previous = ref;
        }
        heads_[bucket] = members.empty() ? NO_SYMBOL : members.front();
    }
    chainsStale_ = false;
}

void SymbolTable::setKeyword(SymbolRef ref, const KeywordEntry& row)
{
    SymbolRecord& record = records_[ref];
    record.kind = row.code;
    record.value = row.value;
    record.level = row.level;
    record.redefinable = row.redefinable;
    record.defined = true;
    record.symClass = SYMBOL_CLASS_KEYWORD;
    record.valueKnown = true;
}

void SymbolTable::loadKeywords(std::span<const KeywordEntry> targetRows, int level)
{
    clear();
    keywordLevel_ = std::max(level, 1);
    for (const KeywordEntry& row : targetRows)
        if (row.level <= keywordLevel_) setKeyword(lookup(row.name, true), row);
    for (const KeywordEntry& row : DIRECTIVE_ENTRIES) setKeyword(lookup(row.name, true), row);
    for (const KeywordEntry& row : SOURCE_DIRECTIVE_ENTRIES) setKeyword(lookup(row.name, true), row);
    for (const KeywordEntry& row : OPERATOR_ENTRIES) setKeyword(lookup(row.name, true), row);
}

void SymbolTable::admitKeywords(std::span<const KeywordEntry> targetRows, int level)
{
    if (level <= keywordLevel_) return;
    for (const KeywordEntry& row : targetRows) {
        if (row.level <= keywordLevel_ || row.level > level) continue;
        SymbolRef ref = lookup(row.name, true);
        if (records_[ref].kind == TK_UNDEFINED) setKeyword(ref, row);
    }
    keywordLevel_ = level;
}

}  // namespace xasm
