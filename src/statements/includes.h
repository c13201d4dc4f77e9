// SPDX-License-Identifier: MIT
// .INCLUDE and .INCBIN: the files a source names, found beside the file
// that names them or in the include folders.
#pragma once

namespace xasm {

struct AsmState;

void assembleInclude(AsmState& state);
void assembleIncbin(AsmState& state);

}  // namespace xasm
