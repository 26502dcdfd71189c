// The parameter record of the scanning-probe series' previous generation (CParamSmC): the
// fields of the record in use without the probe's tilt ratios, with the patterned
// conditioning's New Pattern flag. Its technique switch opens the record in use's dialogs
// (cyclic voltammetry and A.C. impedance excepted) with rules of its own around some of them;
// its checks are the shared check families with this generation's limits and its own 20
// warnings. File > Retrieve builds one for its sensitivity conversion.
#pragma once

#include "techniques/param_check_environment.h"
#include "techniques/param_sm_d.h"

namespace qrx {

class CParamSmC : public ParamSmFields {
public:
    int m_bNewPattern = 0; // patterned conditioning: the dialog closed through "Create New Pattern"

    CParamSmC() = default;
    virtual ~CParamSmC() = default;

    // As CParamSmD::SetSensitivityIndex: chronocoulometry (m_nTechnique 5) with m_nSensIndex
    // 12..15 sets the charge sensitivity of that index; otherwise m_fSensitivity is rounded up
    // to its decade and m_nSensIndex set to match; 1.001e-13 or less changes nothing.
    void SetSensitivityIndex();
    // The decade rounding on m_fSensitivity2 / m_nSensIndex2.
    void SetSensitivityIndex2();
    // After an edit: each channel's index to its value (as the record in use does it).
    void ApplySensitivityIndexes();

    // Edits the parameters in the technique's dialog; 0 after Cancel, 1 otherwise (also when
    // no dialog was shown). Without an installed editor no dialog is shown and the result is 1.
    int EditParameters();

    // Rounds, orders and limits the set in place; never refuses. The first form reads the
    // program-wide settings from CurrentParamCheckEnvironment().
    void CheckParameters();
    void CheckParameters(const ParamCheckEnvironment& environment);

    // Beeps and shows warning `index` (1..20; 5, 18, 19 and any other number show an empty
    // text) with caption "Warning".
    void ShowAdjustMessage(int index);
};

} // namespace qrx
