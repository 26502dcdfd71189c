// The parameter record of the quartz-crystal-microbalance series, first generation: one
// current channel, 29 technique ids (0 to 22, 26 to 30 and 32) in the series' own dialogs for
// cyclic and linear sweep, chronoamperometry, i-t and chronopotentiometry, analyzer-series
// dialogs for most others and the shared sweep-step, multi-potential and multi-current step
// dialogs. Its mark is the microbalance flag `m_bQcmOn`: the microbalance technique sets it,
// five dialogs offer it, and the record clears it whenever the scan is too fast or the sample
// interval too short for the microbalance. It checks silently: no warning table.
#pragma once

#include <array>

#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamQz {
public:
    int m_bOpenCircuitCleaning = 0;
    int m_bOpenCircuitCleaning2 = 0;
    int m_bAutoSens = 0;
    int m_bFtMode = 0;
    int m_bQcmOn = 0;
    int m_bCompleteCycles = 0;
    std::array<int, 9> m_iImpSensIndex{};
    std::array<int, 4> m_iBandPoints{};
    int m_iTechnique = 0;
    int m_iSensIndex = 15; // 1e-6 A/V
    int m_iCurrentSwitchingPriority = 0;
    float m_fInitE = 0.0f;
    float m_fFinalE = 0.0f;
    float m_fHighE = 0.0f;
    float m_fLowE = 0.0f;
    float m_fScanRate = 0.1f;
    float m_fIncrE = 0.004f;
    float m_fInitPolarity = 0.0f;
    float m_fCycles = 1.0f;
    float m_fSegments = 1.0f;
    float m_fItSampleInterval = 0.001f;
    float m_fSampleInterval = 0.001f;
    // Not the value of the default index: the first confirmed edit or SetSensitivityIndex
    // brings the two into step.
    float m_fSensitivity = 2.0f;
    float m_fQuietTime = 2.0f;
    float m_fPulseWidth = 0.25f;
    float m_fPulseWidth2 = 0.25f;
    float m_fSampleWidth = 0.0167f;
    float m_fRunTime = 400.0f;
    float m_fPulsePeriod = 0.2f;
    float m_fAmplitude = 0.025f;
    float m_fFrequency = 100.0f;
    float m_fEndCurrentRatio = 0.0f;
    float m_fPreelecE = 0.0f;
    float m_fPreelecTime = 0.0f;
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
    // 0.1, 0.05, 0.02 .. 1e-12 A/V (34 entries), each value raised to the next entry above
    // it, with a tolerance of one unit in the fourth digit.
    static const SensitivityScale& Scale();

    // 1 after OK (or for an id without a dialog), 0 after Cancel.
    int EditParameters();
    // Rounds, orders and adjusts the fields for m_iTechnique; shows nothing.
    void CheckParameters();
    void SetSensitivityIndex();
    void ApplySensitivityIndexes();
};

} // namespace qrx
