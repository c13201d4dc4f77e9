// SPDX-License-Identifier: MIT
// The 6800 back-end of asm68.
#pragma once

#include "statements/target.h"

namespace xasm {

const TargetSpec& m6800Target();

}  // namespace xasm
