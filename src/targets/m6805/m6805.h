// SPDX-License-Identifier: MIT
// The 6805 back-end of asm685.
#pragma once

#include "statements/target.h"

namespace xasm {

const TargetSpec& m6805Target();

}  // namespace xasm
