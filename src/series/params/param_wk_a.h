// The parameter record of the analyzer series, generation A: the record of the first
// generation with special step functions and integrated pulsed amperometric detection, the
// auxiliary recording, high resolution ADC and open-circuit centre options, the impedance FT
// mode and points per decade, and a finer sweep interval ladder. Its sensitivity scale is that
// of the first generation. Every adjustment is silent.
#pragma once

#include <array>

#include "series/params/param_wk.h"
#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/param_check_environment.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamWkA {
public:
    int m_bOpenCircuitCleaning = 0;
    int m_bOpenCircuitCleaning2 = 0;
    int m_bAutoSens = 0;
    int m_bFtMode = 0;
    int m_bAuxRecording = 0;
    int m_bCompleteCycles = 0;
    int m_bHighResolutionAdc = 0;
    int m_bOcpCenter = 0;
    std::array<int, 9> m_iImpSensIndex{};
    std::array<int, 4> m_iBandPoints{};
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
    float m_fCycles = 1.0f;
    float m_fSegments = 1.0f;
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
    // Elements 1, 3 and 5 also hold the sampling widths of special step functions.
    std::array<float, 6> m_fSweepScanRate{};

    FieldList Fields();
    static const TechniqueTable& Table();
    static const SensitivityScale& Scale(); // the scale of CParamWk

    // 1 after OK (or for an id without a dialog), 0 after Cancel.
    int EditParameters();
    void CheckParameters();
    void CheckParameters(const ParamCheckEnvironment& environment);
    void SetSensitivityIndex();
    void ApplySensitivityIndexes();
};

} // namespace qrx
