// SPDX-License-Identifier: MIT
// The symbol table: keywords, user symbols and segment names in 38 x 38
// buckets of ascending chains.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/token_codes.h"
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

struct SymbolRecord {
    SymbolRef next = NO_SYMBOL;  // greater name in the chain
    SymbolRef prev = NO_SYMBOL;
    SymbolName name = BLANK_NAME;
    uint8_t kind = TK_UNDEFINED;
    bool valueKnown = false;
    bool externalFlag = false;
    bool reservedFlag = false;
    bool defined = false;
    bool redefinable = true;
    uint8_t level = 1;
    uint8_t symClass = SYMBOL_CLASS_USER;
    uint16_t value = 0;
    uint8_t segmentNumber = 0;
    Definition definedBy = Definition::None;
    uint16_t segmentOrigin = 0;
    bool inSymbolFile = false;
    uint8_t labelSegment = 0;  // a label's: the segment it was defined in
};

constexpr int BUCKET_CLASSES = 38;

// The classic syntax keeps this many characters of a name.
constexpr size_t LONG_NAME_LENGTH = 32;

// Records in fixed chunks: references stay valid as the store grows, and an
// index finds its record with a shift and a mask.
class RecordStore {
public:
    SymbolRecord& operator[](SymbolRef ref) { return chunks_[ref >> CHUNK_BITS][ref & CHUNK_MASK]; }
    const SymbolRecord& operator[](SymbolRef ref) const { return chunks_[ref >> CHUNK_BITS][ref & CHUNK_MASK]; }
    size_t size() const { return size_; }
    SymbolRecord& append()
    {
        if ((size_ & CHUNK_MASK) == 0) chunks_.push_back(std::make_unique<SymbolRecord[]>(CHUNK_SIZE));
        return (*this)[static_cast<SymbolRef>(size_++)];
    }
    void clear()
    {
        chunks_.clear();
        size_ = 0;
    }

private:
    static constexpr unsigned CHUNK_BITS = 10;
    static constexpr size_t CHUNK_SIZE = size_t {1} << CHUNK_BITS;
    static constexpr SymbolRef CHUNK_MASK = CHUNK_SIZE - 1;
    std::vector<std::unique_ptr<SymbolRecord[]>> chunks_;
    size_t size_ = 0;
};

// The class (0..37) of a name character for the bucket index.
uint8_t bucketClass(uint8_t c);

class SymbolTable {
public:
    SymbolTable();

    // Finds the record of `name`; inserts a fresh one in chain order when it
    // is absent and `insert` is set, else returns NO_SYMBOL.
    SymbolRef lookup(const SymbolName& name, bool insert);
    // The same with insertion, for a record that no chain holds: a local
    // label, which the symbol pages and the symbol file never show.
    SymbolRef lookupHidden(const SymbolName& name);

    SymbolRecord& operator[](SymbolRef ref) { return records_[ref]; }
    const SymbolRecord& operator[](SymbolRef ref) const { return records_[ref]; }

    // The head of a bucket's chain. The chains (head, next, prev) are put in
    // order when they are first walked after an insertion.
    SymbolRef head(int c1, int c2) const
    {
        if (chainsStale_) linkChains();
        return heads_[static_cast<size_t>(c1 * BUCKET_CLASSES + c2)];
    }
    size_t size() const { return records_.size(); }

    void clear();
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
    bool releaseLateDirective(SymbolRef ref);
    // Finds the user's name `upper` (upper case, at most 32 characters);
    // inserts it when it is absent and `insert` is set, with `spelling` (the
    // name as written) as the spelling shown until a definition gives one.
    SymbolRef lookupUser(std::string_view upper, std::string_view spelling, bool insert);
    // The spelling of the name's first definition: the first call wins.
    void setDefinitionSpelling(SymbolRef ref, std::string_view spelling);
    // A user name of the classic syntax, upper case and as shown; for any
    // other record the 8-character name without its padding.
    std::string_view upperName(SymbolRef ref) const;
    std::string_view spelling(SymbolRef ref) const;

private:
    struct IndexSlot {
        uint64_t key;  // 0: empty (no name packs to 0)
        SymbolRef ref;
    };

    SymbolRef find(uint64_t key) const;
    void indexInsert(uint64_t key, SymbolRef ref);
    void growIndex();
    void linkChains() const;
    void setKeyword(SymbolRef ref, const KeywordEntry& row);
    void setClassicKeyword(const ClassicKeyword& row);

    // The records, and beside them an open-addressing hash from name to
    // record, so that a lookup never walks a chain (generated code puts
    // 100,000 labels with one prefix into a single bucket). The ordered
    // chains are only needed by the symbol listing, so each bucket merely
    // collects its members until a chain is walked.
    mutable RecordStore records_;
    mutable std::array<SymbolRef, BUCKET_CLASSES * BUCKET_CLASSES> heads_ {};
    mutable std::vector<std::vector<SymbolRef>> bucketMembers_;
    mutable bool chainsStale_ = false;
    int keywordLevel_ = 1;  // the highest machine level whose rows are loaded
    std::vector<IndexSlot> index_;
    size_t indexUsed_ = 0;

    // The classic syntax's user names: for each record an entry of the
    // arena (the upper-case name, then as many characters of its spelling),
    // and an open-addressing hash of the upper-case names.
    struct LongName {
        uint32_t offset = 0;
        uint8_t length = 0;  // 0: no user name (a keyword)
        bool definitionSpelling = false;
    };
    struct UserSlot {
        uint32_t hash;
        SymbolRef ref;  // NO_SYMBOL: empty
    };
    SymbolRef findUser(std::string_view upper, uint32_t hash) const;
    void userIndexInsert(uint32_t hash, SymbolRef ref);
    std::string_view trimmedName(SymbolRef ref) const;

    bool classic_ = false;
    std::vector<LongName> longNames_;
    std::string arena_;
    std::vector<UserSlot> userIndex_;
    size_t userIndexUsed_ = 0;
};

// The redefinition rule of labels and symbol directives.
bool mayDefine(const SymbolRecord& symbol);

}  // namespace xasm
