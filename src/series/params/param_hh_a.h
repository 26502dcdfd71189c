// The parameter record of the hand-held series, generation A: the two channels and the pairs of
// one- and two-channel dialogs of the first generation (param_hh.h), eighteen techniques (the
// first generation's and staircase, A.C. and second harmonic A.C. voltammetry, sweep-step
// functions and multi-potential steps), a differential scan of electrode 2 in cyclic
// voltammetry, a list one decade higher, its own grids and pulse timings, and the data-point
// budget of multi-potential steps with its warning.
#pragma once

#include <array>

#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/adjust_messages.h"
#include "techniques/param_check_environment.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamHhA {
public:
    int m_bTwoChannel = 0;
    // Electrode 2 of the two-channel cyclic voltammetry: "Constant E" (on, held at
    // m_fStepE[1]), "Scan" or "Diff Scan" (at m_fDifferentialE from electrode 1); none is "Off".
    int m_bElectrodeOn2 = 0;
    int m_bI2On = 0;
    int m_bScan2 = 0;
    int m_bDiffScan2 = 0;
    int m_bAutoSens = 0;
    int m_bCompleteCycles = 0;
    int m_iScalesDuringRun = 3;
    int m_iTechnique = 0;
    int m_iSensIndex = 4;
    int m_iSensIndex2 = 4;
    float m_fInitE = 0.0f;
    float m_fFinalE = 0.0f;
    float m_fHighE = 0.0f;
    float m_fLowE = 0.0f;
    float m_fDifferentialE = 0.0f;
    float m_fScanRate = 0.1f;
    float m_fIncrE = 0.004f;
    float m_fInitPolarity = 0.0f;
    float m_fCycles = 2.0f; // also the "No. of Cycles" of multi-potential steps
    float m_fSegments = 2.0f;
    float m_fItSampleInterval = 0.001f;
    float m_fSampleInterval = 0.001f;
    float m_fSensitivity = 1e-6f;
    float m_fSensitivity2 = 1e-6f;
    float m_fQuietTime = 2.0f;
    float m_fPulseWidth = 0.25f;
    float m_fPulseWidth2 = 0.25f;
    float m_fSampleWidth = 0.0167f;
    float m_fRunTime = 400.0f; // also the "Step S.I. (s)" of sweep-step functions
    float m_fPulsePeriod = 0.2f;
    float m_fAmplitude = 0.025f;
    float m_fFrequency = 100.0f;
    // Pulse potentials and durations as the first generation; the step sequences of sweep-step
    // functions and steps 1 to 6 of multi-potential steps.
    std::array<float, 6> m_fStepE{};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    // The sweep sequences of sweep-step functions; "Step E (V)" and "Step Time (s)" of steps 7
    // to 12 of multi-potential steps.
    std::array<float, 6> m_fSweepInitE{};
    std::array<float, 6> m_fSweepFinalE{};
    std::array<float, 6> m_fSweepScanRate{};

    FieldList Fields();
    static const TechniqueTable& Table();
    // Both channels: 0.01 .. 1e-10 A/V; a value not above 5.001e-11 keeps index and value.
    static const SensitivityScale& Scale();
    static const AdjustMessageTable& Messages(); // warnings 1 to 4 and 20

    // 1 after OK (or for an id without a dialog), 0 after Cancel.
    int EditParameters();
    void CheckParameters();
    void CheckParameters(const ParamCheckEnvironment& environment);
    void SetSensitivityIndex();
    void SetSensitivityIndex2();
    void ApplySensitivityIndexes();
    void ShowAdjustMessage(int index);
};

} // namespace qrx
