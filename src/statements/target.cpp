// SPDX-License-Identifier: MIT
#include "statements/target.h"

#include "statements/asm_state.h"

namespace xasm {

void writeMachineRecord(AsmState& state, const MachineRecord& record, uint8_t opcode)
{
    state.records.writeByte(record.number);
    if (record.payload == RecordPayload::Opcode) state.records.writeByte(opcode);
}

}  // namespace xasm
