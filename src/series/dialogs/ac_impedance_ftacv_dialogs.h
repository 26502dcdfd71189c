// FT A.C. voltammetry dialogs of the other series: CFtacvMuB (electrodes 2 to 8 and the All
// row, its potential edit 541) and CFtacvFy (electrodes 2 to 4 in full, 5 to 8 with AC
// Coupling, Gain 10 and On), on the electrode block of the multi-electrode A.C. voltammetry
// dialogs. The two point lists exchange positions: total data points "8192" (0) .. "65536"
// (3), data points per sine "4" (0) .. "256" (6); the caller maps them to and from counts.
#pragma once

#include "series/dialogs/ac_impedance_multi_acv_dialogs.h"

namespace qrx {

class CFtacvMuB : public CTableDialog<MultiAcv7Fields> { // template 786
public:
    CFtacvMuB();
};

class CFtacvFy : public CTableDialog<MultiAcv3Fields> { // template 846
public:
    CFtacvFy();
};

const DialogTable<MultiAcv7Fields>& FtacvMuBTable();
const DialogTable<MultiAcv3Fields>& FtacvFyTable();

} // namespace qrx
