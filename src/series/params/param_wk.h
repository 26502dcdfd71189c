// The parameter record of the analyzer series, first generation: one technique parameter set,
// the series' dialog for each of its 28 techniques, the 1-2-5 sensitivity scale from 0.1 A/V
// down to 1e-12 A/V, and the checks that fit the set to the series. Every adjustment is
// silent: the record has no warnings.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/param_check_environment.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamWk {
public:
    int m_bOpenCircuitCleaning = 0;
    int m_bOpenCircuitCleaning2 = 0;
    int m_bAutoSens = 0;
    int m_bZeroCorrection = 0;
    int m_bCompleteCycles = 0;
    std::array<int, 9> m_iImpSensIndex{};
    int m_iTechnique = 0;
    int m_iSensIndex = 15;
    int m_iCurrentSwitchingPriority = 0;
    float m_fInitE = 0.0f;
    float m_fFinalE = 0.0f;
    float m_fHighE = 0.0f;
    float m_fLowE = 0.0f;
    float m_fScanRate = 0.1f;
    float m_fIncrE = 0.004f;
    float m_fInitPolarity = 0.0f;
    float m_fCycles = 2.0f;
    float m_fSegments = 2.0f;
    float m_fItSampleInterval = 0.001f;
    float m_fSampleInterval = 0.001f;
    // Not the value of the default index: the first confirmed edit or SetSensitivityIndex
    // replaces it.
    float m_fSensitivity = 2.0f;
    float m_fQuietTime = 2.0f;
    float m_fPulseWidth = 0.25f;
    float m_fPulseWidth2 = 0.25f;
    float m_fSampleWidth = 0.0167f;
    float m_fRunTime = 400.0f; // also the step sample interval of sweep-step functions
    float m_fPulsePeriod = 0.2f;
    float m_fAmplitude = 0.025f;
    float m_fFrequency = 100.0f;
    float m_fEndCurrentRatio = 0.0f;
    float m_fPreelecE = 0.0f;
    float m_fPreelecTime = 0.0f; // also the Tafel plot's hold time at final E
    float m_fLowFreq = 1.0f;
    float m_fHighFreq = 10000.0f;
    std::array<float, 5> m_fBandCycles{10, 5, 2, 1, 1};
    float m_fDepositE = 0.0f;
    float m_fDepositTime = 0.0f;
    float m_fCathodicCurrent = 0.0f;
    float m_fAnodicCurrent = 0.0f;
    float m_fRotationRate = 0.0f;
    int m_iScalesDuringRun = 3;
    std::array<float, 6> m_fStepE{};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    std::array<float, 6> m_fSweepInitE{};
    std::array<float, 6> m_fSweepFinalE{};
    std::array<float, 6> m_fSweepScanRate{};

    FieldList Fields();
    static const TechniqueTable& Table();
    // 1, 0.5, 0.2 times the decades from 0.1 A/V down to 1e-12 A/V (34 values); a value at or
    // below 5.001e-13 A/V changes nothing.
    static const SensitivityScale& Scale();

    // 1 after OK (or for an id without a dialog), 0 after Cancel.
    int EditParameters();
    void CheckParameters();
    void CheckParameters(const ParamCheckEnvironment& environment);
    void SetSensitivityIndex();
    void ApplySensitivityIndexes();
};

// The checks of both analyzer records, in four stages: roundings, the potential window and
// polarity, the grids of each technique, and the pulse timings. Generation A differs in the
// finer sweep interval ladder, the special steps and the A.C. voltammetry frequencies.
// Defined for CParamWk and CParamWkA.
template <class R>
void CheckAnalyzerParameters(R& record, const ParamCheckEnvironment& environment);

// The makers the two analyzer tables are written with.
namespace analyzer_table {

inline MemberBinding Same(const char* member, const std::string& field)
{
    return {member, field, BindKind::Same, 0, {}};
}
inline MemberBinding Same(const char* both) { return Same(both, both); }
inline MemberBinding Whole(const char* member, const std::string& field)
{
    return {member, field, BindKind::Whole, 0, {}};
}
inline MemberBinding MinusOne(const char* member, const char* field)
{
    return {member, field, BindKind::MinusOne, 0, {}};
}
inline MemberBinding Constant(const std::string& member, double value)
{
    return {member, "", BindKind::ConstantIn, value, {}};
}
// "name[i]"
inline std::string At(const char* name, int i) { return std::string(name) + "[" + std::to_string(i) + "]"; }

// A case; `cyclesFromSegments` derives m_fCycles from m_fSegments after OK.
inline TechniqueCase Case(int id, const char* className, std::vector<MemberBinding> bindings,
                          bool cyclesFromSegments = false)
{
    TechniqueCase c;
    c.id = id;
    c.className = className;
    c.bindings = std::move(bindings);
    if (cyclesFromSegments) c.derived = {{"m_fCycles", "m_fSegments"}};
    return c;
}

} // namespace analyzer_table

} // namespace qrx
