// The symbol table: keywords, user symbols and segment names in 38 x 38
// buckets of ascending chains.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "symbols/symbol_name.h"

namespace xasm {

struct SymbolRecord {
    SymbolRef next = NO_SYMBOL;  // greater name in the chain
    SymbolRef prev = NO_SYMBOL;
    SymbolName name = BLANK_NAME;
    uint8_t kind = 0x42;  // TK_UNDEFINED
    bool valueKnown = false;
    bool externalFlag = false;
    bool reservedFlag = false;
    bool defined = false;
    bool redefinable = true;
    uint8_t level = 1;
    uint8_t symClass = 0;
    uint16_t value = 0;
    uint8_t segmentNumber = 0;
    uint16_t segmentOrigin = 0;
    bool inSymbolFile = false;
};

// One row of the built-in keyword table.
struct KeywordEntry {
    char name[NAME_LENGTH + 1];  // upper case, blank padded to 8
    uint8_t code;
    uint8_t redefinable;
    uint8_t symClass;
    uint16_t value;
    uint8_t level;
};

constexpr int BUCKET_CLASSES = 38;

// The class (0..37) of a name character for the bucket index.
uint8_t bucketClass(uint8_t c);

class SymbolTable {
public:
    SymbolTable();

    // Finds the record of `name`; inserts a fresh one in chain order when it
    // is absent and `insert` is set, else returns NO_SYMBOL.
    SymbolRef lookup(const SymbolName& name, bool insert);

    SymbolRecord& operator[](SymbolRef ref) { return records_[ref]; }
    const SymbolRecord& operator[](SymbolRef ref) const { return records_[ref]; }

    SymbolRef head(int c1, int c2) const { return heads_[static_cast<size_t>(c1 * BUCKET_CLASSES + c2)]; }
    size_t size() const { return records_.size(); }

    void clear();
    // Empties the table and loads every keyword row.
    void loadKeywords(std::span<const KeywordEntry> targetRows);

private:
    SymbolRef find(uint64_t key) const;
    void indexInsert(uint64_t key, SymbolRef ref);
    void growIndex();

    std::deque<SymbolRecord> records_;  // a deque: references stay valid as it grows
    std::array<SymbolRef, BUCKET_CLASSES * BUCKET_CLASSES> heads_ {};
    // Beside the chains: an open-addressing hash from name to record, and
    // the ordered names of each bucket, so that neither a lookup nor an
    // insertion walks a chain (generated code puts 100,000 labels with one
    // prefix into a single bucket).
    std::vector<uint64_t> indexKeys_;
    std::vector<SymbolRef> indexRefs_;
    size_t indexUsed_ = 0;
    std::vector<std::map<uint64_t, SymbolRef>> bucketOrder_;
};

// The 19 directive rows and the 7 operator rows, shared by both programs.
std::span<const KeywordEntry> directiveRows();
std::span<const KeywordEntry> operatorRows();

struct AsmState;
// The redefinition rule of labels and symbol directives.
bool mayDefine(const SymbolRecord& symbol);

}  // namespace xasm
