// The parameter record of the power potentiostat series, generation A: the first generation's
// record with the impedance settings, the bias DC current of A.C. voltammetry and the
// auxiliary signal recording its dialogs show. It edits 28 technique ids, most in analyzer
// dialogs asked to list this record's own scale (0.2, 0.1, 0.04, then 1-2-5 values from 0.01
// down to 1e-12 A/V, 34 entries). Its checks are the first generation's without the special
// step functions and with only second harmonic A.C. voltammetry normalised, followed by the
// data-point budget of multi-potential steps, its one warning.
#pragma once

#include <array>

#include "series/params/param_pw.h"

namespace qrx {

class CParamPwA : public CParamPw {
public:
    int m_bFtMode = 0;
    std::array<int, 9> m_iImpSensIndex{};
    int m_iBiasCurrent = 0; // "Off", "Below 1 Hz", "Below 100 Hz", "On"
    std::array<int, 4> m_iBandPoints{};

    FieldList Fields();
    static const TechniqueTable& Table();
    static const SensitivityScale& Scale();

    int EditParameters();
    void CheckParameters();
    void CheckParameters(const ParamCheckEnvironment& environment);
    void SetSensitivityIndex();
    void ApplySensitivityIndexes();
};

} // namespace qrx
