// SPDX-License-Identifier: MIT
// The symbol table: keywords, user symbols and segment names, found through
// a hash of their names and listed in the order of 38 x 38 buckets.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/token_codes.h"
#include "platform/large_tables.h"
#include "symbols/classic_keywords.h"
#include "symbols/keywords.h"
#include "symbols/symbol_name.h"

namespace xasm {

// The class byte of a record: user symbols, and the keywords and segment
// names that the table knows before the user names them.
inline constexpr uint8_t SYMBOL_CLASS_USER = 0;
inline constexpr uint8_t SYMBOL_CLASS_KEYWORD = 2;

// How a user symbol got its value: by a label, by .EQU or .CEQU, by .SET or
// .CSET (for the map).
enum class Definition : uint8_t { None, Label, Constant, Set };

// One record of 16 bytes: the flags as bits, so that the records of a
// program with 600,000 names take 10 MB and a cache line holds four.
struct SymbolRecord {
    SymbolName name = BLANK_NAME;
    uint16_t value = 0;
    uint8_t kind = TK_UNDEFINED;
    uint8_t segmentNumber = 0;  // a segment's slot (its origin is the segment table's)
    uint8_t labelSegment = 0;   // a label's: the segment it was defined in
    uint8_t level : 4 = 1;
    uint8_t symClass : 2 = SYMBOL_CLASS_USER;
    bool valueKnown : 1 = false;
    bool externalFlag : 1 = false;
    bool reservedFlag : 1 = false;
    bool defined : 1 = false;
    bool redefinable : 1 = true;
    bool inSymbolFile : 1 = false;
    Definition definedBy : 2 = Definition::None;
};
static_assert(sizeof(SymbolRecord) == 16, "a record stays within a quarter of a cache line");

constexpr int BUCKET_CLASSES = 38;

// The classic syntax keeps this many characters of a name.
constexpr size_t LONG_NAME_LENGTH = 32;

// Items in fixed chunks: references stay valid as the store grows, it
// never copies what it holds (no transient of twice the size), and an
// index finds its item with a shift and a mask.
template <class Item>
class ChunkedStore {
public:
    Item& operator[](SymbolRef ref) { return chunks_[ref >> CHUNK_BITS][ref & CHUNK_MASK]; }
    const Item& operator[](SymbolRef ref) const { return chunks_[ref >> CHUNK_BITS][ref & CHUNK_MASK]; }
    size_t size() const { return size_; }
    Item& append()
    {
        if ((size_ & CHUNK_MASK) == 0) chunks_.push_back(std::make_unique<Item[]>(CHUNK_SIZE));
        return (*this)[static_cast<SymbolRef>(size_++)];
    }
    void clear()
    {
        chunks_.clear();
        size_ = 0;
    }
    // Calls `visit(ref, item)` for every item in order, a chunk at a time,
    // so that a walk over all of them looks up each chunk once.
    template <class Visit>
    void forEach(Visit&& visit) const
    {
        for (size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
            const Item* items = chunks_[chunk].get();
            auto first = static_cast<SymbolRef>(chunk << CHUNK_BITS);
            size_t count = std::min(CHUNK_SIZE, size_ - first);
            for (size_t i = 0; i < count; ++i) visit(static_cast<SymbolRef>(first + i), items[i]);
        }
    }

private:
    static constexpr unsigned CHUNK_BITS = 12;
    static constexpr size_t CHUNK_SIZE = size_t {1} << CHUNK_BITS;
    static constexpr SymbolRef CHUNK_MASK = CHUNK_SIZE - 1;
    std::vector<std::unique_ptr<Item[]>> chunks_;
    size_t size_ = 0;
};

using RecordStore = ChunkedStore<SymbolRecord>;

// The class (0..37) of a name character for the bucket index.
uint8_t bucketClass(uint8_t c);

// A user symbol as the symbol pages list it: the key of its name, and in
// the native dialect what the pages print, so that printing them reads no
// record; a classic name is longer than its key, so there the record is
// kept instead. Twelve bytes (the key's bytes aligned to 4), so that the
// pages' order fits in the storage of the name index unless its slots are
// more than two thirds full: the index's pages are the run's already, and
// fresh ones cost more than the order takes to make.
class ListedSymbol {
public:
    static ListedSymbol native(uint64_t key, uint16_t value, bool inSymbolFile)
    {
        return {key, static_cast<uint32_t>(value) | (inSymbolFile ? IN_SYMBOL_FILE : 0u)};
    }
    static ListedSymbol classic(uint64_t key, SymbolRef ref) { return {key, ref}; }
    // nameKey of the record's name.
    uint64_t key() const
    {
        uint64_t key;
        std::memcpy(&key, key_, sizeof key);
        return key;
    }
    // The native dialect's:
    uint16_t value() const { return static_cast<uint16_t>(detail_); }
    bool inSymbolFile() const { return (detail_ & IN_SYMBOL_FILE) != 0; }
    // The classic syntax's (SymbolTable::listedValue reads both dialects'):
    SymbolRef ref() const { return detail_; }

private:
    static constexpr uint32_t IN_SYMBOL_FILE = uint32_t {1} << 16;
    ListedSymbol(uint64_t key, uint32_t detail) : detail_(detail) { std::memcpy(key_, &key, sizeof key); }
    uint32_t key_[2];  // the bytes of the key, in the machine's order
    uint32_t detail_;  // the value and IN_SYMBOL_FILE, or the classic record
};
static_assert(sizeof(ListedSymbol) == 12 && std::is_trivially_copyable_v<ListedSymbol>);
using ListedSymbols = LargeArray<ListedSymbol>;

class SymbolTable {
public:
    SymbolTable();

    // Finds the record of `name`; inserts a fresh one when it is absent and
    // `insert` is set, else returns NO_SYMBOL.
    // The found name's slot and record are read here and nowhere else, and
    // the insertion is out of line, so that a hit costs a few instructions.
    SymbolRef lookup(const SymbolName& name, bool insert)
    {
        uint64_t key = nameKey(name);
        uint32_t hash = hashOfKey(key);
        size_t slot = index_.home(hash);
        for (;; slot = index_.next(slot)) {
            IndexSlot entry = index_[slot];
            if (entry.hash == EMPTY_HASH) break;
            if (entry.hash == hash && nameKey(records_[entry.ref].name) == key) return entry.ref;
        }
        return insert ? insertName(name, hash, slot) : NO_SYMBOL;
    }
    // Starts bringing the index slot of `name` into the cache, for a lookup
    // of it a while later: the slot of a new name lies at a random place of
    // a large table, and waiting for it would cost more than the lookup.
    [[gnu::always_inline]] void prefetch(const SymbolName& name) const { index_.prefetch(hashOfKey(nameKey(name))); }
    // The same with insertion, for a local label, which the symbol pages and
    // the symbol file never show.
    SymbolRef lookupHidden(const SymbolName& name);

    SymbolRecord& operator[](SymbolRef ref) { return records_[ref]; }
    const SymbolRecord& operator[](SymbolRef ref) const { return records_[ref]; }
    size_t size() const { return records_.size(); }

    // The user symbols (kind TK_SYMBOL) in the order of the symbol pages:
    // by the classes of the first two characters of the name (the 38 x 38
    // buckets), then by the name; in the classic syntax by the whole name
    // where the first eight characters agree. The array is made in
    // `storage` where it is given (that of a table the run no longer needs:
    // its pages are in memory already, fresh ones cost more).
    ListedSymbols symbolsInPageOrder(LargeTableStorage storage = {});
    // What the pages print of a symbol that symbolsInPageOrder listed.
    uint16_t listedValue(const ListedSymbol& symbol) const
    {
        if (!classic_) return symbol.value();
        const LongName* name = longNameOf(symbol.ref());
        return name ? name->listedValue : records_[symbol.ref()].value;
    }
    bool listedInSymbolFile(const ListedSymbol& symbol) const
    {
        if (!classic_) return symbol.inSymbolFile();
        const LongName* name = longNameOf(symbol.ref());
        return name ? name->listedInSymbolFile : records_[symbol.ref()].inSymbolFile;
    }
    // The length of the longest classic name that symbolsInPageOrder listed
    // (0 in the native dialect): found in its walk in the order of the
    // names' entries, instead of at their random places in page order.
    size_t longestListedName() const { return longestListedName_; }
    // Start bringing what the pages print of a classic `symbol` into the
    // cache, in two steps a while apart: its name's entry, and then, once
    // that entry is in, the spelling that the entry locates.
    void prefetchListedName(const ListedSymbol& symbol) const
    {
        if (symbol.ref() < longNames_.size()) prefetchAddress(&longNames_[symbol.ref()]);
    }
    void prefetchListedSpelling(const ListedSymbol& symbol) const
    {
        if (const LongName* name = longNameOf(symbol.ref()))
            prefetchAddress(arena_.at(name->offset + name->length, 0).data());
    }
    // Ends the lookups of names (the symbol pages, printed after the last
    // lookup, take the storage of the index that the user's names grew):
    // from here on the table finds none of the names it holds, until it is
    // loaded again. The records stay as they are.
    LargeTableStorage releaseNameIndex();

    void clear();
    // Makes room in the index of the user's names for `count` more, so that
    // it does not double on the way: each doubling moves every name the
    // index holds, and a large program's index would double ten times. The
    // room made stops at MOST_SLOTS_EXPECTED (8 MiB); past that the index
    // doubles as it fills. Only the slots change, never an output.
    void expectUserNames(size_t count);
    static constexpr size_t MOST_SLOTS_EXPECTED = size_t {1} << 20;
    // Empties the table and loads the target's keyword rows of machine level
    // 1 up to `level`, the directives and the word operators.
    void loadKeywords(std::span<const KeywordEntry> targetRows, int level = 1);
    // Adds the target's rows of the levels above those loaded, up to `level`.
    // A name that the source has used already (a user symbol, defined or
    // only referenced, a segment name, a name made a keyword by .OPDEF)
    // keeps its record: the row is left out.
    void admitKeywords(std::span<const KeywordEntry> targetRows, int level);

    // The classic syntax. The keywords of its opcode field are records of
    // the 8-character index, as in the native dialect; the user's names
    // (labels, symbols, segments) live in a name space of their own, keyed
    // by up to 32 upper-case characters, so that a label may be named COMA.
    // Empties the table, loads the keywords and opens the user name space.
    // Only the target's rows up to the machine level are keywords, as in the
    // native dialect; admitClassicKeywords adds those of a higher level.
    void loadClassicKeywords(std::span<const ClassicKeyword> targetRows, std::span<const ClassicKeyword> directives,
                             int level = 1);
    void admitClassicKeywords(std::span<const ClassicKeyword> targetRows, int level);
    bool classic() const { return classic_; }
    // The native dialect's directives beyond its first nineteen (.IF, .MACRO,
    // .INCLUDE, ...) are keywords only in the opcode field: a name that a
    // source written before them used as a label or symbol stays its own.
    // Turns such a keyword's record into a fresh user name and returns true;
    // any other record is left as it is.
    // Every label asks: the test is inline, the release is not.
    bool releaseLateDirective(SymbolRef ref)
    {
        return ref != NO_SYMBOL && records_[ref].kind == DIR_TABLE && !classic_ && releaseDirective(ref);
    }
    // Finds the user's name `upper` (upper case, at most 32 characters);
    // inserts it when it is absent and `insert` is set, with `spelling` (the
    // name as written) as the spelling shown until a definition gives one.
    SymbolRef lookupUser(std::string_view upper, std::string_view spelling, bool insert);
    // Starts bringing the index slot of the user's name `upper` into the
    // cache, for a lookupUser of it a while later (see prefetch).
    void prefetchUser(std::string_view upper) const { userIndex_.prefetch(hashUserName(upper)); }
    // The spelling of the name's first definition: the first call wins.
    void setDefinitionSpelling(SymbolRef ref, std::string_view spelling);
    // A user name of the classic syntax, upper case and as shown; for any
    // other record the 8-character name without its padding.
    std::string_view upperName(SymbolRef ref) const;
    std::string_view spelling(SymbolRef ref) const;

private:
    // The empty asm tells the compiler that the prefetch matters: a
    // function whose only effect is a prefetch is otherwise taken for a
    // pure one, and its calls dropped.
    static void prefetchAddress(const void* address)
    {
        __builtin_prefetch(address);
        asm volatile("" : : "r"(address));
    }

    // A slot of a name index: the record, and 32 bits of the name's hash,
    // so that a probe passes other names over without reading their
    // records. Eight bytes a slot keep the index of 600,000 names at 8 MiB.
    // A name's hash is never EMPTY_HASH, so that a slot of zero bytes is
    // empty: the slots that fresh pages add to the index need no clearing.
    static constexpr uint32_t EMPTY_HASH = 0;
    struct IndexSlot {
        uint32_t hash;  // EMPTY_HASH: empty
        SymbolRef ref;
    };
    // An open-addressing hash of 2^n slots, at most three quarters full,
    // probed linearly from the slot that the top n bits of the hash pick.
    // Top bits, not bottom ones: a multiplicative hash mixes every bit of
    // the name into them, and when the slots are doubled a name's new home
    // is twice its old one (or one more), so that the table doubles in its
    // own storage, its entries moved up from the top down.
    class NameIndex {
    public:
        void reset();
        size_t home(uint32_t hash) const { return hash >> shift_; }
        size_t next(size_t slot) const { return (slot + 1) & mask_; }
        IndexSlot operator[](size_t slot) const { return slots_[slot]; }
        // The ref of the first slot with `hash` that `same(ref)` accepts;
        // `slot` ends at that slot, or at the empty one that ends the probe.
        template <class Same>
        SymbolRef find(uint32_t hash, Same&& same, size_t& slot) const
        {
            for (slot = home(hash);; slot = next(slot)) {
                IndexSlot entry = slots_[slot];
                if (entry.hash == EMPTY_HASH) return NO_SYMBOL;
                if (entry.hash == hash && same(entry.ref)) return entry.ref;
            }
        }
        // Enters `ref` in `slot`, the empty slot that the probe for `hash`
        // ended at (another one when the slots are doubled first).
        void insert(uint32_t hash, SymbolRef ref, size_t slot)
        {
            if ((used_ + 1) * 4 > slots_.size() * 3) return growAndInsert(hash, ref);
            slots_[slot] = {hash, ref};
            ++used_;
        }
        // The line of the name's home slot, and the next one, which a probe
        // from the last slots of a line goes on into.
        [[gnu::always_inline]] void prefetch(uint32_t hash) const
        {
            size_t slot = home(hash);
            prefetchAddress(slots_.data() + slot);
            prefetchAddress(slots_.data() + next(slot | (SLOTS_PER_LINE - 1)));
        }
        // Doubles the slots, in one step and to `mostSlots` at most, until
        // `count` more names fit.
        void reserve(size_t count, size_t mostSlots);
        // Hands the slots' storage on; the index is left empty and small.
        LargeTableStorage release();

    private:
        static constexpr unsigned INITIAL_BITS = 10;
        static constexpr size_t SLOTS_PER_LINE = 64 / sizeof(IndexSlot);
        static constexpr IndexSlot EMPTY {EMPTY_HASH, 0};
        void put(IndexSlot entry);
        // The probe's shift and mask for the slots' count.
        void fitToSize();
        // The slots become `size` fresh ones, every entry entered again.
        void enterIntoFresh(size_t size);
        void growAndInsert(uint32_t hash, SymbolRef ref);
        void moveUp(size_t count);
        LargeArray<IndexSlot> slots_;
        unsigned shift_ = 32;
        size_t mask_ = 0;
        size_t used_ = 0;
    };

    // One multiply by an odd constant (the golden ratio's 2^64 fraction),
    // whose top 32 bits depend on every character of the name. The lowest
    // bit, which no slot number takes, is set: no hash is EMPTY_HASH.
    static uint32_t hashOfKey(uint64_t key)
    {
        return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) | 1u;
    }
    // The hash of a user's name: eight characters at a time where the name
    // has them. The last multiply carries every character into the top
    // bits, which pick the slot. Only the slots depend on it, never an
    // output.
    static uint32_t hashUserName(std::string_view upper)
    {
        constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ULL;
        uint64_t hash = 0xCBF29CE484222325ULL;
        size_t at = 0;
        for (; at + 8 <= upper.size(); at += 8) {
            uint64_t chunk;
            std::memcpy(&chunk, upper.data() + at, 8);
            hash = (hash ^ chunk) * MULTIPLIER;
        }
        for (; at < upper.size(); ++at) hash = (hash ^ static_cast<uint8_t>(upper[at])) * MULTIPLIER;
        hash ^= hash >> 32;
        return static_cast<uint32_t>((hash * MULTIPLIER) >> 32) | 1u;  // never an empty slot's
    }
    SymbolRef insertName(const SymbolName& name, uint32_t hash, size_t slot);
    bool releaseDirective(SymbolRef ref);
    SymbolRef appendRecord(const SymbolName& name);
    void setKeyword(SymbolRef ref, const KeywordEntry& row);
    void setClassicKeyword(const ClassicKeyword& row);

    // The records, and beside them an open-addressing hash from name to
    // record, so that a lookup never walks a chain (generated code puts
    // 100,000 labels with one prefix into a single bucket). The order of
    // the symbol pages is made when they are printed.
    RecordStore records_;
    int keywordLevel_ = 1;  // the highest machine level whose rows are loaded
    NameIndex index_;

    // The classic syntax's user names: for each record an entry of the
    // arena (the upper-case name, then as many characters of its spelling),
    // and an open-addressing hash of the upper-case names.
    // The value and symbol-file mark that the symbol pages print are copied
    // here as their order is made (a walk in the order of the records), so
    // that printing a classic entry reads its name's entry and no record.
    struct LongName {
        uint32_t offset = 0;
        uint16_t listedValue = 0;
        uint8_t length = 0;  // 0: no user name (a keyword)
        bool definitionSpelling : 1 = false;
        bool listedInSymbolFile : 1 = false;
    };
    static_assert(sizeof(LongName) == 8);
    // Names in chunks that a name never straddles, so that the arena grows
    // without copying what it holds.
    class NameArena {
    public:
        void clear()
        {
            chunks_.clear();
            fill_ = CHUNK_SIZE;
        }
        // Stores the upper-case name and its spelling, padded to the same
        // length, and returns where they start.
        uint32_t append(std::string_view upper, std::string_view spelling);
        std::string_view at(uint32_t offset, size_t length) const
        {
            return {chunks_[offset >> CHUNK_BITS].get() + (offset & CHUNK_MASK), length};
        }
        char* mutableAt(uint32_t offset) { return chunks_[offset >> CHUNK_BITS].get() + (offset & CHUNK_MASK); }

    private:
        static constexpr unsigned CHUNK_BITS = 16;
        static constexpr uint32_t CHUNK_SIZE = uint32_t {1} << CHUNK_BITS;
        static constexpr uint32_t CHUNK_MASK = CHUNK_SIZE - 1;
        static_assert(2 * LONG_NAME_LENGTH <= CHUNK_SIZE);
        std::vector<std::unique_ptr<char[]>> chunks_;
        uint32_t fill_ = CHUNK_SIZE;  // used bytes of the last chunk
    };
    std::string_view trimmedName(SymbolRef ref) const;
    // Copies what the pages print of a listed classic name to its entry.
    void noteListedClassicName(SymbolRef ref, const SymbolRecord& symbol);
    const LongName* longNameOf(SymbolRef ref) const
    {
        return ref < longNames_.size() && longNames_[ref].length != 0 ? &longNames_[ref] : nullptr;
    }

    bool classic_ = false;
    size_t longestListedName_ = 0;
    ChunkedStore<LongName> longNames_;
    NameArena arena_;
    NameIndex userIndex_;
};

// The redefinition rule of labels and symbol directives (inline: it is
// asked at every label's definition).
inline bool mayDefine(const SymbolRecord& symbol)
{
    return (!symbol.defined || symbol.redefinable) && !symbol.externalFlag;
}

}  // namespace xasm
