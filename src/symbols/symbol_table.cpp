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
constexpr auto NATIVE_TABLE_ENTRIES = nativeTableEntries();

uint64_t mixKey(uint64_t key)
{
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ULL;
    key ^= key >> 33;
    return key;
}

uint32_t hashName(std::string_view upper)
{
    uint32_t hash = 2166136261u;
    for (char c : upper) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    return hash;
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

bool SymbolTable::releaseLateDirective(SymbolRef ref)
{
    if (classic_ || ref == NO_SYMBOL) return false;
    SymbolRecord& record = records_[ref];
    if (record.kind != DIR_TABLE) return false;
    SymbolRecord fresh;
    fresh.next = record.next;
    fresh.prev = record.prev;
    fresh.name = record.name;
    record = fresh;
    return true;
}

void SymbolTable::clear()
{
    records_.clear();
    heads_.fill(NO_SYMBOL);
    index_.assign(1024, IndexSlot {0, NO_SYMBOL});
    indexUsed_ = 0;
    bucketMembers_.assign(static_cast<size_t>(BUCKET_CLASSES * BUCKET_CLASSES), {});
    chainsStale_ = false;
    classic_ = false;
    longNames_.clear();
    arena_.clear();
    userIndex_.clear();
    userIndexUsed_ = 0;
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
    // Classic names agree in their first 8 characters more often than not
    // (long names): the rest of the name decides then.
    auto classicOrder = [this](const std::pair<uint64_t, SymbolRef>& a, const std::pair<uint64_t, SymbolRef>& b) {
        if (a.first != b.first) return a.first < b.first;
        std::string_view nameA = upperName(a.second), nameB = upperName(b.second);
        return nameA != nameB ? nameA < nameB : a.second < b.second;
    };
    for (size_t bucket = 0; bucket < bucketMembers_.size(); ++bucket) {
        std::vector<SymbolRef>& members = bucketMembers_[bucket];
        keyed.clear();
        for (SymbolRef ref : members) keyed.emplace_back(nameKey(records_[ref].name), ref);
        if (classic_) {
            if (!std::is_sorted(keyed.begin(), keyed.end(), classicOrder))
                std::sort(keyed.begin(), keyed.end(), classicOrder);
        } else if (!std::is_sorted(keyed.begin(), keyed.end())) {
            std::sort(keyed.begin(), keyed.end());
        }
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
    for (const KeywordEntry& row : NATIVE_TABLE_ENTRIES) setKeyword(lookup(row.name, true), row);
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

void SymbolTable::setClassicKeyword(const ClassicKeyword& row)
{
    SymbolRecord& record = records_[lookup(row.name, true)];
    record.kind = row.code;
    record.value = row.value;
    record.level = row.level;
    record.redefinable = false;
    record.defined = true;
    record.symClass = SYMBOL_CLASS_KEYWORD;
    record.valueKnown = true;
}

void SymbolTable::loadClassicKeywords(std::span<const ClassicKeyword> targetRows,
                                      std::span<const ClassicKeyword> directives, int level)
{
    clear();
    keywordLevel_ = std::max(level, 1);
    for (const ClassicKeyword& row : targetRows)
        if (row.level <= keywordLevel_) setClassicKeyword(row);
    for (const ClassicKeyword& row : directives) setClassicKeyword(row);
    classic_ = true;
    userIndex_.assign(1024, UserSlot {0, NO_SYMBOL});
}

// The keywords live beside the user's names: a new level's mnemonics always
// join, whatever names the source has defined.
void SymbolTable::admitClassicKeywords(std::span<const ClassicKeyword> targetRows, int level)
{
    if (level <= keywordLevel_) return;
    for (const ClassicKeyword& row : targetRows)
        if (row.level > keywordLevel_ && row.level <= level) setClassicKeyword(row);
    keywordLevel_ = level;
}

SymbolRef SymbolTable::findUser(std::string_view upper, uint32_t hash) const
{
    size_t mask = userIndex_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const UserSlot& entry = userIndex_[slot];
        if (entry.ref == NO_SYMBOL) return NO_SYMBOL;
        if (entry.hash == hash && upperName(entry.ref) == upper) return entry.ref;
    }
}

void SymbolTable::userIndexInsert(uint32_t hash, SymbolRef ref)
{
    if ((userIndexUsed_ + 1) * 2 > userIndex_.size()) {
        std::vector<UserSlot> old(userIndex_.size() * 2, UserSlot {0, NO_SYMBOL});
        old.swap(userIndex_);
        userIndexUsed_ = 0;
        for (const UserSlot& entry : old)
            if (entry.ref != NO_SYMBOL) userIndexInsert(entry.hash, entry.ref);
    }
    size_t mask = userIndex_.size() - 1;
    size_t slot = hash & mask;
    while (userIndex_[slot].ref != NO_SYMBOL) slot = (slot + 1) & mask;
    userIndex_[slot] = {hash, ref};
    ++userIndexUsed_;
}

SymbolRef SymbolTable::lookupUser(std::string_view upper, std::string_view spelling, bool insert)
{
    if (upper.size() > LONG_NAME_LENGTH) upper = upper.substr(0, LONG_NAME_LENGTH);
    uint32_t hash = hashName(upper);
    SymbolRef found = findUser(upper, hash);
    if (found != NO_SYMBOL || !insert) return found;

    SymbolRef ref = static_cast<SymbolRef>(records_.size());
    SymbolName name = makeName(upper);
    records_.append().name = name;
    bucketMembers_[bucketOf(name)].push_back(ref);
    chainsStale_ = true;
    if (longNames_.size() <= ref) longNames_.resize(ref + 1);
    LongName& entry = longNames_[ref];
    entry.offset = static_cast<uint32_t>(arena_.size());
    entry.length = static_cast<uint8_t>(upper.size());
    arena_.append(upper);
    arena_.append(spelling.substr(0, upper.size()));
    arena_.append(upper.size() - std::min(upper.size(), spelling.size()), ' ');
    userIndexInsert(hash, ref);
    return ref;
}

void SymbolTable::setDefinitionSpelling(SymbolRef ref, std::string_view spelling)
{
    if (ref >= longNames_.size()) return;
    LongName& entry = longNames_[ref];
    if (entry.length == 0 || entry.definitionSpelling) return;
    entry.definitionSpelling = true;
    for (size_t i = 0; i < entry.length && i < spelling.size(); ++i) arena_[entry.offset + entry.length + i] = spelling[i];
}

std::string_view SymbolTable::trimmedName(SymbolRef ref) const
{
    const SymbolName& name = records_[ref].name;
    size_t length = NAME_LENGTH;
    while (length > 0 && name[length - 1] == ' ') --length;
    return {name.data(), length};
}

std::string_view SymbolTable::upperName(SymbolRef ref) const
{
    if (ref >= longNames_.size() || longNames_[ref].length == 0) return trimmedName(ref);
    const LongName& entry = longNames_[ref];
    return std::string_view(arena_).substr(entry.offset, entry.length);
}

std::string_view SymbolTable::spelling(SymbolRef ref) const
{
    if (ref >= longNames_.size() || longNames_[ref].length == 0) return trimmedName(ref);
    const LongName& entry = longNames_[ref];
    return std::string_view(arena_).substr(entry.offset + entry.length, entry.length);
}

}  // namespace xasm
