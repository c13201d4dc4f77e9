// SPDX-License-Identifier: MIT
// A small target table that compiles only while it keeps the rules of the
// target contract. Built with TABLE_FAULT set to one of the names below, it
// breaks one rule, and the build must stop with the fault's name in the
// compiler's message (tests/table_checks/CMakeLists.txt).
#include "statements/classic_rows.h"
#include "statements/target.h"

namespace xasm {
namespace {

void encode(AsmState&, uint8_t) {}
void other(AsmState&, uint8_t) {}
void complete(AsmState&, uint8_t) {}

constexpr InstructionRow ROWS[] = {
    {"LDA", 0x43, encode, 0x86, 1},
    {"BCC", 0x44, encode, 0x24, 1},
    {"BHS", 0x44, encode, 0x24, 1, Alias::Yes},
    {"X", 0x45, nullptr, 0, 1},
    {"ADDA", 0x50, encode, 0x8B, 1},
    {"ADDB", 0x51, encode, 0xCB, 1},
#if defined(TABLE_FAULT_keywordCodeRepeatedWithoutAliasMark)
    {"STA", 0x43, encode, 0x87, 1},
#elif defined(TABLE_FAULT_keywordCodeInTheNonMnemonicRange)
    {"STA", TK_LAST_NON_MNEMONIC, encode, 0x87, 1},
#elif defined(TABLE_FAULT_keywordNameRepeated)
    {"LDA", 0x46, encode, 0x87, 1},
#elif defined(TABLE_FAULT_keywordNameRepeatedAsDirective)
    {".ORG", 0x46, encode, 0x87, 1},
#elif defined(TABLE_FAULT_aliasRowWithoutAnEarlierRowOfItsCode)
    {"BLO", 0x47, encode, 0x25, 1, Alias::Yes},
#elif defined(TABLE_FAULT_aliasRowWithAnotherHandlerOrArgument)
    {"BHI", 0x44, other, 0x22, 1, Alias::Yes},
#elif defined(TABLE_FAULT_machineLevelBeyondNine)
    {"STA", 0x46, encode, 0x87, 10},
#endif
};

constexpr MachineRecord RECORDS[] = {
    {28, RecordPayload::Opcode, complete},
#if defined(TABLE_FAULT_machineRecordNumberRepeated)
    {28, RecordPayload::None, complete},
#elif defined(TABLE_FAULT_machineRecordNumberOutsideTheMachineRange)
    {RT_END, RecordPayload::None, complete},
#endif
};

// The classic syntax's names of the rows.
constexpr ClassicAlias ALIASES[] = {
    {"LOAD", "LDA"},
#if defined(TABLE_FAULT_classicAliasOfAnUnknownRow)
    {"STORE", "STA"},
#elif defined(TABLE_FAULT_classicKeywordNameRepeated)
    {"BCC", "BHS"},
#elif defined(TABLE_FAULT_classicNameOfADirective)
    {"FCB", "LDA"},
#endif
};

constexpr auto KEYWORD_ROWS = keywordEntriesOf(ROWS);
constexpr InstructionHandler OPERANDLESS[] = {encode};
constexpr auto CLASSIC_KEYWORDS = classicKeywordsOf<classicKeywordCount(ROWS, ALIASES)>(ROWS, ALIASES, OPERANDLESS);
static_assert(CLASSIC_KEYWORDS.size() == std::size(ROWS) + std::size(ALIASES) + 1, "ADDA and ADDB make the stem ADD");
static_assert(CLASSIC_KEYWORDS.back().name == makeName("ADD") && CLASSIC_KEYWORDS.back().accumulatorStem);
static_assert(CLASSIC_KEYWORDS[3].registerName, "a row without a handler is a register name");
constexpr InstructionTable INSTRUCTIONS = instructionTableOf(ROWS);
constexpr MachineRecordTable MACHINE_RECORD_TABLE = machineRecordTableOf(RECORDS);

static_assert(KEYWORD_ROWS.size() == std::size(ROWS));
static_assert(INSTRUCTIONS[0x44]->name == "BCC", "an alias leaves its code to the row it shares it with");
static_assert(MACHINE_RECORD_TABLE[28] == &RECORDS[0]);

}  // namespace
}  // namespace xasm
