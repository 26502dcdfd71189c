// The parameter record of bipotentiostat generation C (CParamBpC): generation B's second
// electrode and checks, cyclic voltammetry ending at Final E, electrochemical noise, cycles and
// points for the impedance ranges above 1 Hz, the data-point budget of multi-potential steps,
// and decade scales on both channels.
#pragma once

#include <array>

#include "link/protocol_constants.h"
#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/param_check_environment.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamBpC {
public:
    int m_bElectrodeOn2 = 0;
    int m_bI2On = 0;
    int m_bScan2 = 0;
    int m_bDiffScan2 = 0;
    int m_bOpenCircuitCleaning = 0;
    int m_bOpenCircuitCleaning2 = 0;
    int m_bAutoSens = 0;
    int m_bFtMode = 0;
    int m_bAuxRecording = 0;
    int m_bEnableFinalE = 0;
    int m_bHighResolutionAdc = 0; // no dialog shows it; the rules after OK clear it
    int m_bOcpCenter = 0;
    std::array<int, 10> m_iImpSensIndex{};
    int m_iBiasCurrent = 0;
    int m_iMeasurementMode = 0;                          // noise: 0 current, 1 potential, 2 both
    std::array<int, 5> m_iBandPoints{};                  // 0.1-1 Hz down to 0.00001-0.0001 Hz
    std::array<int, 5> m_iHighBandPoints{1, 1, 1, 1, 1}; // 1-10 Hz up to 10K-100K Hz
    int m_iModel = kModelNumberWk00;
    int m_iSensIndex2 = 0; // noise: the potential gain 0..3 for 1, 10, 100, 1000
    int m_iScalesDuringRun = 3;
    int m_iTechnique = 0;
    int m_iSensIndex = 5;
    int m_iCurrentSwitchingPriority = 0;
    float m_fInitE = 0.0f;
    float m_fFinalE = 0.0f;
    float m_fHighE = 0.0f;
    float m_fLowE = 0.0f;
    float m_fDifferentialE = 0.0f;
    float m_fScanRate = 0.1f;
    float m_fIncrE = 0.004f;
    float m_fInitPolarity = 0.0f;
    float m_fCycles = 1.0f;
    float m_fSegments = 1.0f;
    float m_fItSampleInterval = 0.001f;
    float m_fSampleInterval = 0.001f;
    float m_fSensitivity = 1e-6f;
    float m_fSensitivity2 = 1e-6f;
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
    std::array<float, 4> m_fHighBandCycles{1, 1, 1, 1};    // 10K-100K Hz down to 10-100 Hz
    std::array<float, 6> m_fBandCycles{10, 5, 2, 1, 1, 1}; // 1-10 Hz, then 0.1-1 Hz down
    float m_fDepositE = 0.0f;
    float m_fDepositTime = 0.0f;
    float m_fCathodicCurrent = 0.0f;
    float m_fAnodicCurrent = 0.0f;
    float m_fRotationRate = 0.0f;
    std::array<float, 6> m_fStepE{};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    std::array<float, 6> m_fSweepInitE{};
    std::array<float, 6> m_fSweepFinalE{};
    std::array<float, 6> m_fSweepScanRate{};

    FieldList Fields();
    static const TechniqueTable& Table();
    static const SensitivityScale& Scale();  // decades 0.1 .. 1e-12 A/V, charge ranges 12..15
    static const SensitivityScale& Scale2(); // decades 0.1 .. 1e-12 A/V

    int EditParameters();
    void CheckParameters();
    void CheckParameters(const ParamCheckEnvironment& environment);
    void SetSensitivityIndex();
    void SetSensitivityIndex2();
    void ApplySensitivityIndexes();
};

} // namespace qrx
