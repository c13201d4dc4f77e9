// SPDX-License-Identifier: MIT
#include "symbols/symbol_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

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

size_t bucketOf(const SymbolName& name)
{
    return static_cast<size_t>(BUCKET_CLASS[static_cast<uint8_t>(name[0])]) * BUCKET_CLASSES +
           BUCKET_CLASS[static_cast<uint8_t>(name[1])];
}

// Below this many symbols a comparison sort beats another counting pass:
// a range this long (384 KiB of entries) stays in the cache as it is
// sorted, and a pass over the 256 counts of a byte costs more than the
// comparisons it saves. Ranges of 2,300 and of 23,000 names sort in fewer
// instructions and no more time by comparison.
constexpr size_t RADIX_CUTOFF = 32768;

// Sorts `symbols` in place by key, a byte at a time from the first one in
// which the keys differ (a count of that byte and a move of every symbol to
// its byte's range), and by `order` once a range is small or its keys are
// equal. The bytes that all keys of a range share cost one pass: the
// benchmark's names agree in their letter and most leading digits.
template <class Order>
void sortByKey(std::span<ListedSymbol> symbols, const Order& order)
{
    if (symbols.size() <= RADIX_CUTOFF) {
        std::sort(symbols.begin(), symbols.end(), order);
        return;
    }
    uint64_t differing = 0;
    for (const ListedSymbol& symbol : symbols) differing |= symbol.key() ^ symbols[0].key();
    if (differing == 0) {
        std::sort(symbols.begin(), symbols.end(), order);
        return;
    }
    unsigned shift = 56 - (static_cast<unsigned>(std::countl_zero(differing)) & ~7u);
    auto byteOf = [shift](const ListedSymbol& symbol) { return static_cast<unsigned>(symbol.key() >> shift) & 0xFF; };
    std::array<uint32_t, 257> start {};
    for (const ListedSymbol& symbol : symbols) ++start[byteOf(symbol) + 1];
    for (size_t byte = 0; byte < 256; ++byte) start[byte + 1] += start[byte];
    std::array<uint32_t, 256> next;
    std::copy(start.begin(), start.end() - 1, next.begin());
    for (unsigned byte = 0; byte < 256; ++byte) {
        while (next[byte] < start[byte + 1]) {
            ListedSymbol& symbol = symbols[next[byte]];
            unsigned home = byteOf(symbol);
            if (home == byte)
                ++next[byte];
            else
                std::swap(symbol, symbols[next[home]++]);
        }
    }
    for (size_t byte = 0; byte < 256; ++byte)
        if (start[byte + 1] - start[byte] > 1) sortByKey(symbols.subspan(start[byte], start[byte + 1] - start[byte]), order);
}

// How far a symbol may be from its place for sortNearlyInOrder.
constexpr size_t NEARLY_IN_ORDER_SHIFT = 8;

// A bucket's names come in the order the source first named them, which
// for generated code is nearly their order: a few labels named by a branch
// before the one above them. Sorts `symbols` by insertion as long as no
// symbol has to move more than NEARLY_IN_ORDER_SHIFT places; at the first
// that would, stops and returns false, the symbols in some order.
template <class Order>
bool sortNearlyInOrder(std::span<ListedSymbol> symbols, const Order& order)
{
    for (size_t i = 1; i < symbols.size(); ++i) {
        if (!order(symbols[i], symbols[i - 1])) continue;
        ListedSymbol moving = symbols[i];
        size_t to = i;
        do {
            symbols[to] = symbols[to - 1];
            --to;
        } while (to > 0 && i - to < NEARLY_IN_ORDER_SHIFT && order(moving, symbols[to - 1]));
        symbols[to] = moving;
        if (to > 0 && order(moving, symbols[to - 1])) return false;
    }
    return true;
}

// The symbol pages list the user's symbols, local labels left out.
bool isListed(const SymbolRecord& symbol) { return symbol.kind == TK_SYMBOL && !isLocalLabelName(symbol.name); }

}  // namespace

uint8_t bucketClass(uint8_t c) { return BUCKET_CLASS[c]; }

SymbolTable::SymbolTable() { clear(); }

bool SymbolTable::releaseDirective(SymbolRef ref)
{
    SymbolRecord& record = records_[ref];
    SymbolRecord fresh;
    fresh.name = record.name;
    record = fresh;
    return true;
}

void SymbolTable::clear()
{
    records_.clear();
    index_.reset();
    classic_ = false;
    longestListedName_ = 0;
    longNames_.clear();
    arena_.clear();
    userIndex_.reset();
}

void SymbolTable::NameIndex::reset()
{
    slots_.resize(size_t {1} << INITIAL_BITS);
    std::uninitialized_fill(slots_.begin(), slots_.end(), EMPTY);
    fitToSize();
    used_ = 0;
}

void SymbolTable::NameIndex::fitToSize()
{
    shift_ = 32 - static_cast<unsigned>(std::countr_zero(slots_.size()));
    mask_ = slots_.size() - 1;
}

void SymbolTable::NameIndex::enterIntoFresh(size_t size)
{
    LargeArray<IndexSlot> old = std::move(slots_);
    slots_.resizeZeroed(size);
    fitToSize();
    for (IndexSlot entry : old)
        if (entry.hash != EMPTY_HASH) put(entry);
}

void SymbolTable::NameIndex::reserve(size_t count, size_t mostSlots)
{
    size_t size = slots_.size();
    while ((used_ + count) * 4 > size * 3 && size * 2 <= mostSlots) size *= 2;
    // Fresh slots, which only the names entered touch: the old ones are few.
    if (size != slots_.size()) enterIntoFresh(size);
}

void SymbolTable::expectUserNames(size_t count)
{
    (classic_ ? userIndex_ : index_).reserve(std::min(count, MOST_SLOTS_EXPECTED), MOST_SLOTS_EXPECTED);
}

LargeTableStorage SymbolTable::NameIndex::release()
{
    LargeTableStorage storage = slots_.release();
    reset();
    return storage;
}

void SymbolTable::NameIndex::put(IndexSlot entry)
{
    size_t slot = home(entry.hash);
    while (slots_[slot].hash != EMPTY_HASH) slot = next(slot);
    slots_[slot] = entry;
}

// The slots are doubled when the new one would fill more than three
// quarters of them. A table on huge pages doubles in the storage it has:
// only the added half is fresh memory, and the old and the new table are
// never held at once. A smaller one is copied as it grows anyway, so it is
// entered into a fresh table instead.
void SymbolTable::NameIndex::growAndInsert(uint32_t hash, SymbolRef ref)
{
    size_t oldSize = slots_.size();
    if (slots_.keepsPagesResizedTo(2 * oldSize)) {
        slots_.resizeZeroed(2 * oldSize);
        fitToSize();
        moveUp(oldSize);
    } else {
        enterIntoFresh(2 * oldSize);
    }
    put({hash, ref});
    ++used_;
}

// Enters the `count` old slots, the lower half of the doubled table, into
// the whole of it. A name's new home is twice its old one or one more, at
// or above its old slot but for the few names displaced past their home's
// double or wrapped around the end: the old slots are emptied from the top
// down, each entry moved up into the part already done (where every slot
// is empty or holds an entry of the doubled table); those few are entered
// last. The table's fields are held in locals: a store into the slots
// could otherwise be taken to change them.
void SymbolTable::NameIndex::moveUp(size_t count)
{
    IndexSlot* const slots = slots_.data();
    const size_t size = slots_.size();
    const unsigned shift = shift_;
    std::vector<IndexSlot> late;
    for (size_t slot = count; slot-- > 0;) {
        IndexSlot entry = slots[slot];
        slots[slot] = EMPTY;
        // An empty slot takes the same steps, "moved" to where it is (empty
        // now), so that no branch on it is mispredicted: a quarter of the
        // slots or more are empty. The choice is made by masks, which the
        // compiler does not turn back into a branch.
        size_t emptyMask = size_t {0} - static_cast<size_t>(entry.hash == EMPTY_HASH);
        size_t to = (slot & emptyMask) | (static_cast<size_t>(entry.hash >> shift) & ~emptyMask);
        if (to < slot) {
            late.push_back(entry);
            continue;
        }
        while (slots[to].hash != EMPTY_HASH)
            if (++to == size) break;
        if (to == size)
            late.push_back(entry);
        else
            slots[to] = entry;
    }
    for (IndexSlot entry : late) put(entry);
}

SymbolRef SymbolTable::appendRecord(const SymbolName& name)
{
    auto ref = static_cast<SymbolRef>(records_.size());
    records_.append().name = name;
    return ref;
}

SymbolRef SymbolTable::insertName(const SymbolName& name, uint32_t hash, size_t slot)
{
    SymbolRef ref = appendRecord(name);
    index_.insert(hash, ref, slot);
    return ref;
}

// A local label is found like any name; it stays out of the symbol pages
// by its name, which no source can spell.
SymbolRef SymbolTable::lookupHidden(const SymbolName& name) { return lookup(name, true); }

LargeTableStorage SymbolTable::releaseNameIndex()
{
    return classic_ ? userIndex_.release() : index_.release();
}

void SymbolTable::noteListedClassicName(SymbolRef ref, const SymbolRecord& symbol)
{
    if (ref >= longNames_.size()) return;
    LongName& name = longNames_[ref];
    name.listedValue = symbol.value;
    name.listedInSymbolFile = symbol.inSymbolFile;
    longestListedName_ = std::max<size_t>(longestListedName_, name.length);
}

ListedSymbols SymbolTable::symbolsInPageOrder(LargeTableStorage storage)
{
    // A count of each bucket places every symbol in its bucket's range of
    // one array, so that only the buckets' ranges are left to sort.
    constexpr size_t BUCKETS = BUCKET_CLASSES * BUCKET_CLASSES;
    std::vector<uint32_t> start(BUCKETS + 1, 0);
    records_.forEach([&](SymbolRef, const SymbolRecord& symbol) {
        if (isListed(symbol)) ++start[bucketOf(symbol.name) + 1];
    });
    for (size_t bucket = 0; bucket < BUCKETS; ++bucket) start[bucket + 1] += start[bucket];
    ListedSymbols listed(std::move(storage), start[BUCKETS]);
    longestListedName_ = 0;
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    auto place = [&](const SymbolRecord& symbol) { return listed.data() + next[bucketOf(symbol.name)]++; };
    if (classic_) {
        records_.forEach([&](SymbolRef ref, const SymbolRecord& symbol) {
            if (!isListed(symbol)) return;
            new (place(symbol)) ListedSymbol(ListedSymbol::classic(nameKey(symbol.name), ref));
            noteListedClassicName(ref, symbol);
        });
    } else {
        records_.forEach([&](SymbolRef, const SymbolRecord& symbol) {
            if (isListed(symbol))
                new (place(symbol))
                    ListedSymbol(ListedSymbol::native(nameKey(symbol.name), symbol.value, symbol.inSymbolFile));
        });
    }
    // Classic names agree in their first 8 characters more often than not
    // (long names): the rest of the name decides then.
    // In the native dialect the keys are the whole names, all different.
    auto classicOrder = [this](const ListedSymbol& a, const ListedSymbol& b) {
        if (a.key() != b.key()) return a.key() < b.key();
        std::string_view nameA = upperName(a.ref()), nameB = upperName(b.ref());
        return nameA != nameB ? nameA < nameB : a.ref() < b.ref();
    };
    auto keyOrder = [](const ListedSymbol& a, const ListedSymbol& b) { return a.key() < b.key(); };
    auto sortBuckets = [&](const auto& order) {
        for (size_t bucket = 0; bucket < BUCKETS; ++bucket) {
            std::span<ListedSymbol> range(listed.begin() + start[bucket], listed.begin() + start[bucket + 1]);
            if (!sortNearlyInOrder(range, order)) sortByKey(range, order);
        }
    };
    if (classic_)
        sortBuckets(classicOrder);
    else
        sortBuckets(keyOrder);
    return listed;
}

namespace {

void makeKeyword(SymbolRecord& record, TokenCode code, uint16_t value, uint8_t level, bool redefinable)
{
    record.kind = code;
    record.value = value;
    record.level = level;
    record.redefinable = redefinable;
    record.defined = true;
    record.symClass = SYMBOL_CLASS_KEYWORD;
    record.valueKnown = true;
}

}  // namespace

void SymbolTable::setKeyword(SymbolRef ref, const KeywordEntry& row)
{
    makeKeyword(records_[ref], row.code, row.value, row.level, row.redefinable);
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
    makeKeyword(records_[lookup(row.name, true)], row.code, row.value, row.level, false);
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
    userIndex_.reset();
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

uint32_t SymbolTable::NameArena::append(std::string_view upper, std::string_view spelling)
{
    if (fill_ + 2 * upper.size() > CHUNK_SIZE) {
        chunks_.push_back(std::make_unique<char[]>(CHUNK_SIZE));
        fill_ = 0;
    }
    auto offset = static_cast<uint32_t>(((chunks_.size() - 1) << CHUNK_BITS) + fill_);
    char* out = mutableAt(offset);
    std::memcpy(out, upper.data(), upper.size());
    size_t spelled = std::min(upper.size(), spelling.size());
    std::memcpy(out + upper.size(), spelling.data(), spelled);
    std::memset(out + upper.size() + spelled, ' ', upper.size() - spelled);
    fill_ += static_cast<uint32_t>(2 * upper.size());
    return offset;
}

namespace {

// The first 8 characters of a name already in capitals, padded with blanks.
SymbolName paddedName(std::string_view upper)
{
    SymbolName name = BLANK_NAME;
    if (upper.size() >= NAME_LENGTH)
        std::memcpy(name.data(), upper.data(), NAME_LENGTH);
    else
        for (size_t i = 0; i < upper.size(); ++i) name[i] = upper[i];
    return name;
}

}  // namespace

SymbolRef SymbolTable::lookupUser(std::string_view upper, std::string_view spelling, bool insert)
{
    if (upper.size() > LONG_NAME_LENGTH) upper = upper.substr(0, LONG_NAME_LENGTH);
    uint32_t hash = hashUserName(upper);
    size_t slot = 0;
    SymbolRef found = userIndex_.find(hash, [&](SymbolRef ref) { return upperName(ref) == upper; }, slot);
    if (found != NO_SYMBOL || !insert) return found;

    SymbolRef ref = appendRecord(paddedName(upper));
    while (longNames_.size() <= ref) longNames_.append();
    LongName& entry = longNames_[ref];
    entry.offset = arena_.append(upper, spelling);
    entry.length = static_cast<uint8_t>(upper.size());
    userIndex_.insert(hash, ref, slot);
    return ref;
}

void SymbolTable::setDefinitionSpelling(SymbolRef ref, std::string_view spelling)
{
    if (ref >= longNames_.size()) return;
    LongName& entry = longNames_[ref];
    if (entry.length == 0 || entry.definitionSpelling) return;
    entry.definitionSpelling = true;
    char* shown = arena_.mutableAt(entry.offset) + entry.length;
    std::memcpy(shown, spelling.data(), std::min<size_t>(entry.length, spelling.size()));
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
    const LongName* entry = longNameOf(ref);
    return entry ? arena_.at(entry->offset, entry->length) : trimmedName(ref);
}

std::string_view SymbolTable::spelling(SymbolRef ref) const
{
    const LongName* entry = longNameOf(ref);
    return entry ? arena_.at(entry->offset + entry->length, entry->length) : trimmedName(ref);
}

}  // namespace xasm
