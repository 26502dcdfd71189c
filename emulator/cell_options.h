// The emulator's options for the electrode reactions of the DC cell: a mechanism of the CV
// simulator's language, its rate constants, potentials, concentrations and the electrode area.
#pragma once

#include <string>

#include "emulator/cell_model.h"

namespace qrx::emulator {

// Reads option `name` of the reaction group. `known` tells whether the name is one of them;
// its value is `value` (then `usedValue` is set). False with `error` set on a bad value.
bool ParseCellOption(const std::string& name, const std::string* value, CellParams& cell, bool& known, bool& usedValue,
                     std::string& error);
// The lines of --help for these options.
std::string CellHelpText();

} // namespace qrx::emulator
