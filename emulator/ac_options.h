// The emulator's options for the AC cell, the table memory and the AC faults.
#pragma once

#include <string>

#include "emulator/ac_cell.h"

namespace qrx::emulator {

class Instrument;

struct AcOptions {
    AcCellOptions cell;
    int hardwareOption = -1; // the byte answered to command 63 (-1: none fitted)
    bool throttleUploads = false;
    int answerLengthError = 0;
    double dcOffsetVolts = 0.0;
    bool overload = false;
    bool frozenCode = false;
    bool idealGalvanostat = false; // no lag of the galvanostat's potential path (command 58)
    std::string tableDumpPath;
};

// Reads option `name` of the AC group. `known` tells whether the name is one of them; an AC
// option that takes a value takes `value` (and sets `usedValue`). False with `error` set on a
// bad value.
bool ParseAcOption(const std::string& name, const std::string* value, AcOptions& options, bool& known, bool& usedValue,
                   std::string& error);
// The lines of --help for these options.
std::string AcHelpText();
// Puts the options into the instrument; false with `error` set when the cell cannot be built.
bool ApplyAcOptions(const AcOptions& options, const CellParams& dcCell, int baud, double timeScale,
                    Instrument& instrument, std::string& error);

} // namespace qrx::emulator
