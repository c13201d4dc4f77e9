// SPDX-License-Identifier: MIT
#include "symbols/symbol_table.h"

#include <algorithm>

#include "scan/token.h"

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

constexpr KeywordEntry DIRECTIVE_ROWS[] = {
    {".NULL   ", DIR_NULL, 0, 2, 0, 1},    {".OPDEF  ", DIR_OPDEF, 0, 2, 0, 1},
    {".ORG    ", DIR_ORG, 0, 2, 0, 1},     {".EJECT  ", DIR_EJECT, 0, 2, 0, 1},
    {".PAGE   ", DIR_PAGE, 0, 2, 0, 1},    {".SET    ", DIR_SET, 0, 2, 0, 1},
    {".DB     ", DIR_DB, 0, 2, 0, 1},      {".DW     ", DIR_DW, 0, 2, 0, 1},
    {".DRW    ", DIR_DRW, 0, 2, 0, 1},     {".DS     ", DIR_DS, 0, 2, 0, 1},
    {".RS     ", DIR_RS, 0, 2, 0, 1},      {".SEGMENT", DIR_SEGMENT, 0, 2, 0, 1},
    {".CODE   ", DIR_CODE, 0, 2, 0, 1},    {".COMMAND", DIR_COMMAND, 0, 2, 0, 1},
    {".EQU    ", DIR_EQU, 0, 2, 0, 1},     {".CEQU   ", DIR_CEQU, 0, 2, 0, 1},
    {".CSET   ", DIR_CSET, 0, 2, 0, 1},    {".TITLE  ", DIR_TITLE, 0, 2, 0, 1},
    {".END    ", DIR_END, 0, 2, 0, 1},
};

constexpr KeywordEntry OPERATOR_ROWS[] = {
    {"AND     ", TK_AND, 1, 2, 0, 1}, {"OR      ", TK_OR, 1, 2, 0, 1},   {"NOT     ", TK_NOT, 1, 2, 0, 1},
    {"XOR     ", TK_XOR, 1, 2, 0, 1}, {"MOD     ", TK_MOD, 1, 2, 0, 1}, {"SHL     ", TK_SHL, 1, 2, 0, 1},
    {"SHR     ", TK_SHR, 1, 2, 0, 1},
};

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

std::span<const KeywordEntry> directiveRows() { return DIRECTIVE_ROWS; }
std::span<const KeywordEntry> operatorRows() { return OPERATOR_ROWS; }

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

void SymbolTable::loadKeywords(std::span<const KeywordEntry> targetRows)
{
    clear();
    auto load = [this](std::span<const KeywordEntry> rows) {
        for (const KeywordEntry& row : rows) {
            SymbolName name;
            for (size_t i = 0; i < NAME_LENGTH; ++i) name[i] = row.name[i];
            SymbolRecord& record = records_[lookup(name, true)];
            record.kind = row.code;
            record.value = row.value;
            record.level = row.level;
            record.redefinable = row.redefinable != 0;
            record.defined = true;
            record.symClass = 2;
            record.valueKnown = true;
        }
    };
    load(targetRows);
    load(directiveRows());
    load(operatorRows());
}

}  // namespace xasm
