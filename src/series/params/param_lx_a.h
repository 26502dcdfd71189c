// The parameter record of series Lx, generation A: one technique parameter set with one
// sensitivity channel, edited for 32 technique ids, mostly in the generation C dialogs of
// series Wk, for A.C. impedance in its own dialog (CImpLxA) and in the series-neutral dialogs
// of sweep-step functions, special steps, multi-current steps and the square wave generator.
// Its checks adjust silently: the record shows no warning.
#pragma once

#include <array>

#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/param_check_environment.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamLxA {
public:
    int m_bOpenCircuitCleaning = 0;
    int m_bOpenCircuitCleaning2 = 0;
    int m_bAutoSens = 0;
    int m_bFtMode = 0; // set by the record's owner; no dialog exchanges it
    int m_bAuxRecording = 0;
    int m_bEnableFinalE = 0;
    int m_bOcpCenter = 0;
    // Impedance bands, highest first: 100K - 1M Hz .. 0.00001 - 0.0001 Hz. Element 1
    // (10K - 100K Hz) is also the sensitivity list position of impedance - time and
    // impedance - potential.
    std::array<int, 11> m_iImpSensIndex{};
    int m_iBiasCurrent = -1; // -1 selects no bias
    int m_iMeasurementMode = 0;
    std::array<int, 11> m_iBandPoints{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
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
    float m_fSensitivity = 2.0f;
    float m_fQuietTime = 2.0f;
    float m_fPulseWidth = 0.25f;
    float m_fPulseWidth2 = 0.25f;
    float m_fSampleWidth = 0.0167f;
    float m_fRunTime = 400.0f; // sweep-step functions: the step sample interval
    float m_fPulsePeriod = 0.2f;
    float m_fAmplitude = 0.025f;
    float m_fFrequency = 100.0f;
    float m_fEndCurrentRatio = 0.0f;
    float m_fPreelecE = 0.0f;
    float m_fPreelecTime = 0.0f;
    float m_fLowFreq = 1.0f;
    float m_fHighFreq = 10000.0f;
    std::array<float, 5> m_fBandAverage{1, 1, 1, 1, 1}; // 100K - 1M Hz .. 10 - 100 Hz
    // 1 - 10 Hz .. 0.00001 - 0.0001 Hz; element 0 is also the "Cycles (below 10 Hz)" of
    // impedance - time and impedance - potential.
    std::array<float, 6> m_fBandCycles{10, 5, 2, 1, 1, 1};
    float m_fDepositE = 0.0f;
    float m_fDepositTime = 0.0f;
    float m_fCathodicCurrent = 0.0f;
    float m_fAnodicCurrent = 0.0f;
    float m_fRotationRate = 0.0f;
    int m_iPotentialGain = 0;
    int m_iScalesDuringRun = 3;
    std::array<float, 6> m_fStepE{};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    std::array<float, 6> m_fSweepInitE{};    // multi-potential steps: potentials 7 to 12
    std::array<float, 6> m_fSweepFinalE{};   // multi-potential steps: durations 7 to 12
    std::array<float, 6> m_fSweepScanRate{}; // special steps: elements 1, 3, 5 sampling widths

    FieldList Fields();
    static const TechniqueTable& Table();
    // The decades 0.1 .. 1e-12 A/V, then chronocoulometry's 1e-6 .. 1e-9 C/V at 12..15.
    static const SensitivityScale& Scale();

    // 0 after Cancel, else 1 (also for an id without a dialog).
    int EditParameters();
    void CheckParameters();
    void CheckParameters(const ParamCheckEnvironment& environment);
    void SetSensitivityIndex();
    void ApplySensitivityIndexes();
};

} // namespace qrx
