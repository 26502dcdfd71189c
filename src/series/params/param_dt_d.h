// The parameter record of the electrochemical detector series Dt, generation D: generation C
// with electrodes 1 and 2 swappable in slow two-channel sweeps, a two-channel A.C.
// voltammetry of at most 1000 Hz, and in place of the 1 mV minimum around the sweep dialogs
// sample-interval rules in the checks that follow the options, the scan rate and the
// potential range, each with its warning.
#pragma once

#include "series/params/param_dt_c.h"

namespace qrx {

class CParamDtD : public CParamDtC {
public:
    // Generation C's tables with the sweep cases of this generation and its two-channel A.C.
    // voltammetry.
    static const TechniqueTable& Table();
    static const TechniqueTable& TwoChannelTable();
    static const AdjustMessageTable& Messages();

    int EditParameters();
    void CheckParameters();
    void CheckParameters(const ParamCheckEnvironment& environment);
    void ShowAdjustMessage(int index);
};

} // namespace qrx
