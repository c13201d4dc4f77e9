// SPDX-License-Identifier: MIT
// The contract between the shared assembler and one processor's back-end.
//
// A target gives its program's names, its instruction rows and its machine
// records; the tables are built while the program is compiled, and a row or
// record that breaks a rule below stops the build.
//
// Instruction rows (one per mnemonic or register name):
//  - `name` is the mnemonic as the user writes it, at most 8 characters, and
//    no other keyword's name. A mnemonic spelled like a word operator (AND)
//    is found in the opcode field; the symbol table keeps it under a name of
//    its own (symbols/keywords.h), and the row needs no special spelling.
//  - `code` lies above TK_LAST_NON_MNEMONIC and is the row's alone, except
//    on a row marked Alias::Yes, which shares the code (and so the handler
//    and argument) of an earlier row: BHS of BCC.
//  - `level` is the machine level the mnemonic needs: with +M below it the
//    statement is still assembled and draws diagnostic 45. A row above level
//    1 is a keyword only once its level has been selected (when pass 1
//    starts, or by .COMMAND from that line on), and not when the source has
//    used its name as a symbol before; up to `maxMachineLevel` of TargetSpec.
//    A handler that reads a register name of a higher level (Y) reports it
//    with needOperandLevel.
//  - `encode` is null for a register name: such a row is no instruction, and
//    in the opcode field it assembles nothing and defines no label.
//  - `value` is the keyword's value in the symbol table (nothing reads it).
//
// Pass 1. The shared dispatcher has defined the line's labels with the
// statement's location and moved to the token after the mnemonic when it
// calls `encode(state, argument)`. The handler then
//  - reads its operands with parseOperand and the scanner, and leaves the
//    token after them: anything but the line end there is diagnostic 7;
//  - advances state.statement.locationCounter by the instruction's length
//    and writes exactly that many bytes into the record stream, as literal
//    bytes (records.writeLiteralBytes) for what pass 1 knows and as machine
//    records for what waits for pass 2, in the order of the bytes;
//  - reports a fault with warnAtColumn (or recordDiagnostic and a column)
//    and still writes every byte, so that both passes stay in step.
//
// Machine records (pass 2 finishes what pass 1 left open):
//  - `number` lies in RT_FIRST_MACHINE..RT_LAST_MACHINE and is the target's
//    alone; `payload` is what pass 1 writes after it (writeMachineRecord):
//    the opcode, or nothing;
//  - `complete(state, opcode)` takes the next expression(s) of the stream
//    (evaluateNextExpression), emits every byte of the record with
//    emitObjectByte and reports range faults with column 0. It is given the
//    opcode that pass 1 wrote (0 for a record without one).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/record_stream.h"
#include "core/token_codes.h"
#include "symbols/classic_keywords.h"
#include "symbols/keywords.h"

namespace xasm {

struct AsmState;

using InstructionHandler = void (*)(AsmState& state, uint8_t argument);

struct InstructionRow {
    std::string_view name;
    TokenCode code;
    InstructionHandler encode;  // null for a register name
    uint8_t argument;           // what the handler is given: an opcode, a column, a base
    uint8_t level;
    Alias alias = Alias::No;
    uint16_t value = 0;
};

enum class RecordPayload : uint8_t { None, Opcode };

struct MachineRecord {
    RecordType number;
    RecordPayload payload;
    void (*complete)(AsmState& state, uint8_t opcode);
};

using InstructionTable = std::array<const InstructionRow*, 256>;
using MachineRecordTable = std::array<const MachineRecord*, RT_LAST_MACHINE + 1>;

namespace table_faults {
void aliasRowWithAnotherHandlerOrArgument();
void machineRecordNumberOutsideTheMachineRange();
void machineRecordNumberRepeated();
}  // namespace table_faults

// The row of each instruction code (an alias leaves its code to the row it
// shares it with).
template <size_t N>
consteval InstructionTable instructionTableOf(const InstructionRow (&rows)[N])
{
    InstructionTable table {};
    for (const InstructionRow& row : rows) {
        if (row.alias == Alias::No) {
            table[row.code] = &row;
            continue;
        }
        const InstructionRow* original = table[row.code];
        if (original && (original->encode != row.encode || original->argument != row.argument))
            table_faults::aliasRowWithAnotherHandlerOrArgument();
    }
    return table;
}

template <size_t N>
consteval MachineRecordTable machineRecordTableOf(const MachineRecord (&records)[N])
{
    MachineRecordTable table {};
    for (const MachineRecord& record : records) {
        if (record.number < RT_FIRST_MACHINE || record.number > RT_LAST_MACHINE)
            table_faults::machineRecordNumberOutsideTheMachineRange();
        if (table[record.number]) table_faults::machineRecordNumberRepeated();
        table[record.number] = &record;
    }
    return table;
}

// A processor that --cpu names, and the machine level it selects.
struct CpuLevel {
    std::string_view name;  // as --cpu takes it, in either case
    int16_t level;
};

struct TargetSpec {
    std::string_view programName;  // "asm685"
    std::string_view bannerWord;   // "6805"
    std::span<const KeywordEntry> keywordRows;  // keywordEntriesOf(the instruction rows)
    const InstructionTable& instructions;       // instructionTableOf(the instruction rows)
    const MachineRecordTable& machineRecords;   // machineRecordTableOf(the machine records)
    // The machine levels: the highest one that +M accepts (the rows of a
    // level above 1 join the keyword table when it is selected), the names
    // of --cpu, and the line of --help that describes +M.
    int16_t maxMachineLevel;
    std::span<const CpuLevel> cpus;
    std::string_view levelHelp;
    // The opcode-field keywords of the classic syntax (statements/classic_rows.h).
    std::span<const ClassicKeyword> classicKeywords;
};

// Pass 1: a machine record's number and, when it carries one, the opcode.
void writeMachineRecord(AsmState& state, const MachineRecord& record, uint8_t opcode = 0);

}  // namespace xasm
