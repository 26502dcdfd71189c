// The parameter record of the quartz-crystal-microbalance series, generation A: the first
// generation's record with auxiliary signal recording, the high resolution ADC and a bias DC
// current choice, tighter microbalance limits (0.25 V/s, 5 ms), a fixed precedence among the
// three recording options (microbalance over auxiliary recording over the high resolution ADC)
// and twelve multi-potential and multi-current steps. Scale, ladder and checks are the first
// generation's; the checks touch none of the three fields added here.
#pragma once

#include "series/params/param_qz.h"

namespace qrx {

class CParamQzA : public CParamQz {
public:
    int m_bAuxRecording = 0;
    int m_bHighResolutionAdc = 0;
    int m_iBiasCurrent = 0; // "Off", "Below 1 Hz", "Below 100 Hz", "On"

    FieldList Fields();
    static const TechniqueTable& Table();

    int EditParameters();
};

} // namespace qrx
