// The parameter record of the quartz-crystal-microbalance series, generation B: one technique
// parameter set with one sensitivity channel, edited in the dialogs of its series (and the
// series-neutral microbalance dialog) for 32 technique ids. Besides the auxiliary signal it
// records the microbalance signal (m_bQcmOn); scan-rate and sample-interval rules clear the
// two flags outside the ranges their check boxes name. Its checks warn through four numbered
// texts and, for multi-potential steps, through the plain "Warning" box of the point budget.
//
// The power series record of generation B (param_pw_b.h) runs the same checks:
// CheckGenerationBParameters is shared by the two.
#pragma once

#include <array>

#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/adjust_messages.h"
#include "techniques/param_check_environment.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamQzB {
public:
    int m_bAutoSens = 0;
    int m_bOcpCenter = 0;
    int m_bEnableFinalE = 0;
    int m_bAuxRecording = 0;
    int m_bQcmOn = 0;
    int m_bFtMode = 0;
    int m_bDummyCell = 0;
    int m_bSimulation = 1;
    // Impedance bands, highest first: 10K - 100K Hz .. 0.00001 - 0.0001 Hz. Element 0 is also
    // the sensitivity list position of impedance - time and impedance - potential.
    std::array<int, 10> m_iImpSensIndex{};
    // Points per decade list positions: 0.1 - 1 Hz .. 0.00001 - 0.0001 Hz, then 1 - 10 Hz ..
    // 10K - 100K Hz.
    std::array<int, 10> m_iBandPoints{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int m_iScalesDuringRun = 3;
    int m_iMeasurementMode = 0;
    int m_iBiasCurrent = 0;
    int m_iNumberOfPoints = 4096;
    std::array<int, 4> m_iGain{};
    int m_iChannel = 0;
    int m_iTechnique = 0;
    int m_iSensIndex = 4;
    int m_iPotentialGain = 4; // 4 selects none of the four gains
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
    float m_fSensitivity = 1e-6f;
    float m_fQuietTime = 2.0f;
    float m_fPulseWidth = 0.25f;
    float m_fPulseWidth2 = 0.25f;
    float m_fSampleWidth = 0.0167f;
    float m_fRunTime = 400.0f; // sweep-step functions: the step sample interval
    float m_fPulsePeriod = 0.2f;
    float m_fAmplitude = 0.025f;
    float m_fFrequency = 100.0f;
    float m_fPhase = 0.0f;
    float m_fEndCurrentRatio = 0.0f;
    float m_fPreelecE = 0.0f;
    float m_fPreelecTime = 0.0f;
    float m_fLowFreq = 1.0f;
    float m_fHighFreq = 10000.0f;
    // Impedance cycles per band, in the band order of m_iImpSensIndex; element 4 (1 - 10 Hz)
    // is also the "Cycles (below 10 Hz)" of impedance - time and impedance - potential.
    std::array<float, 10> m_fBandCycles{1, 1, 1, 1, 10, 5, 2, 1, 1, 1};
    float m_fDepositE = 0.0f;
    float m_fDepositTime = 0.0f;
    float m_fCathodicCurrent = 0.0f;
    float m_fAnodicCurrent = 0.0f;
    float m_fRotationRate = 0.0f;
    std::array<float, 6> m_fStepE{};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    std::array<float, 6> m_fSweepInitE{};    // multi-potential steps: potentials 7 to 12
    std::array<float, 6> m_fSweepFinalE{};   // multi-potential steps: durations 7 to 12
    std::array<float, 6> m_fSweepScanRate{}; // special steps: elements 1, 3, 5 sampling widths
    int m_bOpenCircuitCleaning = 0;
    int m_bOpenCircuitCleaning2 = 0;
    int m_iCurrentSwitchingPriority = 0;

    FieldList Fields();
    static const TechniqueTable& Table();
    // The decades 0.1 .. 1e-12 A/V; an index outside them leaves the value.
    static const SensitivityScale& Scale();
    // Warnings 21 to 24.
    static const AdjustMessageTable& Messages();

    // 0 after Cancel, else 1 (also for an id without a dialog).
    int EditParameters();
    void CheckParameters();
    void CheckParameters(const ParamCheckEnvironment& environment);
    void SetSensitivityIndex();
    void ApplySensitivityIndexes();
    // Beeps and shows warning `index` (21..24; any other index an empty box).
    void ShowAdjustMessage(int index);
};

// The checks of the generation B records of the microbalance and power series, on either
// record (R = CParamQzB or CParamPwB): potentials and quiet time rounded, limits and direction,
// the per-technique intervals and widths, pulse timing and the multi-potential steps' point
// budget. The microbalance flag, where the record has one, counts among the options that need
// a 1 mV sweep interval.
template <class R>
void CheckGenerationBParameters(R& record, const ParamCheckEnvironment& environment);

} // namespace qrx
