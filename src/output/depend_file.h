// SPDX-License-Identifier: MIT
// The make rule of --depend: the object files of the run depend on the
// source and on every file it included, as the -MD of C compilers writes it.
#pragma once

#include <string>
#include <vector>

#include "core/output_set.h"

namespace xasm {

// "OBJ: SOURCE INCLUDED..." with the names escaped for make, one line.
std::string dependRule(const std::vector<std::string>& targets, const std::string& source,
                       const std::vector<std::string>& included);
// Written as an output of the run: put in place with the others.
void writeDependFile(OutputSet& outputs, const std::string& path, const std::string& rule);

}  // namespace xasm
