// The parameter record of the single-channel workstation series Wk, generation C: the fields
// of generation B with the cyclic voltammogram's Enable Final E, the noise measurement's mode
// and gain and ten impedance bands; 33 techniques (electrochemical noise added) in that
// generation's dialogs; the decade sensitivity scale from 0.1 A/V to 1e-12 A/V with the four
// charge ranges of chronocoulometry; and a plain warning when multi-potential steps would
// produce more data points than the arrays hold.
#pragma once

#include <array>

#include "link/protocol_constants.h"
#include "series/params/field_vocabulary.h"
#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/param_check_environment.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamWkC {
public:
    int m_bOpenCircuitCleaning = 0;  // DNPV at Init E, DPA and DDPA cleaning, TPA
    int m_bOpenCircuitCleaning2 = 0; // DDPA second cleaning
    int m_bAutoSens = 0;
    int m_bFtMode = 0; // IMP above 100 Hz: 1 FT, 0 single frequency
    int m_bAuxRecording = 0;
    int m_bCompleteCycles = 0;
    int m_bEnableFinalE = 0; // CV ends its last segment at Final E
    int m_bHighResolutionAdc = 0;
    int m_bOcpCenter = 0;
    std::array<int, 10> m_iImpSensIndex{}; // IMP per band, 0 automatic; [0] IMPT and IMPE
    int m_iBiasCurrent = 0;                // list index; SONIC: 0 current off, 1 on
    int m_iMeasurementMode = 0;            // ECN: 0 current, 1 potential, 2 both
    // IMP points per decade: 0.1-1 Hz down to 0.00001-0.0001 Hz, then 1-10 Hz up to 10K-100K Hz.
    std::array<int, 10> m_iBandPoints{0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    int m_iTechnique = 0;
    int m_iSensIndex = 5;
    int m_iCurrentSwitchingPriority = 0; // CP: 0 potential, 1 time
    float m_fInitE = 0.0f;
    float m_fFinalE = 0.0f;
    float m_fHighE = 0.0f;
    float m_fLowE = 0.0f;
    float m_fScanRate = 0.1f; // V/s (CPCR: A/s)
    float m_fIncrE = 0.004f;
    float m_fInitPolarity = 0.0f;
    float m_fCycles = 1.0f;
    float m_fSegments = 1.0f;
    float m_fItSampleInterval = 0.001f;
    float m_fSampleInterval = 0.001f;
    float m_fSensitivity = 1e-6f; // the value of the default index
    float m_fQuietTime = 2.0f;
    float m_fPulseWidth = 0.25f;
    float m_fPulseWidth2 = 0.25f;
    float m_fSampleWidth = 0.0167f;
    float m_fRunTime = 400.0f; // SSF: the step sample interval
    float m_fPulsePeriod = 0.2f;
    float m_fAmplitude = 0.025f; // HMV: rpm; SONIC: intensity in %
    float m_fFrequency = 100.0f;
    float m_fEndCurrentRatio = 0.0f;
    float m_fPreelecE = 0.0f;
    float m_fPreelecTime = 0.0f; // TAFEL: the hold time at Final E
    float m_fLowFreq = 1.0f;
    float m_fHighFreq = 10000.0f;
    float m_fTime1To100Hz = 1.0f;
    std::array<float, 4> m_fHighBandCycles{1, 1, 1, 1};    // IMP: 10K-100K Hz down to 10-100 Hz
    std::array<float, 6> m_fBandCycles{10, 5, 2, 1, 1, 1}; // 1-10 Hz, then 0.1-1 Hz down
    float m_fDepositE = 0.0f;
    float m_fDepositTime = 0.0f;
    float m_fCathodicCurrent = 0.0f; // CPCR initial, PSA stripping, SONIC current
    float m_fAnodicCurrent = 0.0f;   // CPCR final
    float m_fRotationRate = 0.0f;
    int m_iModel = kModelNumberWk00;
    int m_iPotentialGain = 0; // ECN: 0..3 for 1, 10, 100, 1000
    int m_iScalesDuringRun = 3;
    std::array<float, 6> m_fStepE{};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    std::array<float, 6> m_fSweepInitE{};    // STEP, ISTEP steps 7..12; SSF sweep Init E
    std::array<float, 6> m_fSweepFinalE{};   // their times; SSF sweep Final E
    std::array<float, 6> m_fSweepScanRate{}; // SSF sweep scan rates; SSTEP sampling widths

    FieldList Fields();
    static const TechniqueTable& Table();
    static const SensitivityScale& Scale();

    // 1 after OK (or for an id without a case), 0 after Cancel.
    int EditParameters();
    void CheckParameters();
    void CheckParameters(const ParamCheckEnvironment& environment);
    void SetSensitivityIndex();
    void ApplySensitivityIndexes();
};

} // namespace qrx
