// The parameter record of the electrochemical detector series Dt, generation C: one working
// electrode or, with the Two-Channel flag, two (a second potential, held, stepped, pulsed or
// scanned along, a second current and a second sensitivity). 27 techniques; the i-t curve
// with its real-time filters; the decade scale from 0.001 A/V to 1e-12 A/V on both channels,
// with chronocoulometry's four charge ranges on channel 1; warnings where two channels or the
// data arrays set a limit.
#pragma once

#include <array>

#include "link/protocol_constants.h"
#include "series/params/field_vocabulary.h"
#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/adjust_messages.h"
#include "techniques/check_families.h"
#include "techniques/param_check_environment.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamDtC {
public:
    int m_bTwoChannel = 0;
    int m_bElectrodeOn2 = 0; // electrode 2 at a constant potential ("On", "Constant E", "E2 On")
    int m_bI2On = 0;         // i-t: the second current is recorded
    int m_bScan2 = 0;        // electrode 2 scans, steps or pulses with electrode 1
    int m_bDiffScan2 = 0;    // electrode 2 scans Differential E away from electrode 1
    int m_bExtTrigger = 0;   // two-channel TPA "External Trigger Start"
    int m_bAutoSens = 0;
    int m_bOcpCenter = 0;      // LSV: the open circuit potential as the center
    int m_bSwapElectrodes = 0; // generation D: swap electrodes 1 and 2 in slow sweeps
    int m_bEnableFinalE = 0;   // CV ends its last segment at Final E
    int m_bAuxRecording = 0;
    int m_iFilter1Type = 0; // i-t real-time filters: 0 none, 1 moving average, 2 Blackman, 3 Hamming
    int m_iFilter2Type = 0;
    int m_iFilter1Points = 0;
    int m_iFilter2Points = 0;
    int m_iModel = kModelNumberSm00;
    int m_iScalesDuringRun = 3;
    int m_iMeasurementMode = 0; // ECN: 0 current, 1 potential, 2 both
    int m_iBiasCurrent = 0;     // ACV, SHACV list index
    int m_iTechnique = 0;
    int m_iSensIndex = 4;
    int m_iSensIndex2 = 4; // ECN: the potential gain 0..3 for 1, 10, 100, 1000
    float m_fInitE = 0.0f;
    float m_fFinalE = 0.0f;
    float m_fHighE = 0.0f;
    float m_fLowE = 0.0f;
    float m_fDifferentialE = 0.0f;
    float m_fScanRate = 0.1f; // V/s (CPCR: A/s)
    float m_fIncrE = 0.004f;
    float m_fInitPolarity = 0.0f;
    float m_fCycles = 2.0f;
    float m_fSegments = 2.0f;
    float m_fItSampleInterval = 0.001f;
    float m_fSampleInterval = 0.001f;
    float m_fSensitivity = 1e-6f;
    float m_fSensitivity2 = 1e-6f;
    float m_fQuietTime = 2.0f;
    float m_fPulseWidth = 0.25f;
    float m_fPulseWidth2 = 0.25f;
    float m_fSampleWidth = 0.0167f;
    float m_fRunTime = 400.0f; // SSF: the step sample interval
    float m_fPulsePeriod = 0.2f;
    float m_fAmplitude = 0.025f; // HMV: rpm
    float m_fFrequency = 100.0f;
    float m_fEndCurrentRatio = 0.0f;
    float m_fPreelecE = 0.0f;
    float m_fPreelecTime = 0.0f; // TAFEL: the hold time at Final E
    float m_fLowFreq = 1.0f;
    float m_fHighFreq = 10000.0f;
    float m_fTime1To100Hz = 1.0f;
    std::array<float, 6> m_fBandCycles{10, 5, 2, 1, 1, 1}; // below 10 Hz, then 0.1-1 Hz down
    float m_fDepositE = 0.0f;
    float m_fDepositTime = 0.0f;
    float m_fCathodicCurrent = 0.0f; // CP cathodic, CPCR initial, PSA stripping current
    float m_fAnodicCurrent = 0.0f;   // CP anodic, CPCR final current
    float m_fFilter1Cutoff = 0.0f;   // Hz
    float m_fFilter2Cutoff = 0.0f;
    float m_fRotationRate = 0.0f;
    std::array<float, 6> m_fStepE{}; // [1] also electrode 2's potential
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    std::array<float, 6> m_fSweepInitE{};    // STEP, ISTEP steps 7..12; SSF sweep Init E
    std::array<float, 6> m_fSweepFinalE{};   // their times; SSF sweep Final E
    std::array<float, 6> m_fSweepScanRate{}; // SSF sweep scan rates; SSTEP sampling widths
    float m_fPotential2 = 0.0f;              // two-channel DPA and TPA: electrode 2's potential
    int m_bOpenCircuitCleaning = 0;          // DNPV at Init E, DPA and DDPA cleaning, TPA
    int m_bOpenCircuitCleaning2 = 0;         // DDPA second cleaning
    int m_iCurrentSwitchingPriority = 0;     // CP: 0 potential, 1 time

    FieldList Fields();
    // The cases of one channel (every technique with a dialog) and the two-channel cases that
    // replace them when the Two-Channel flag is set.
    static const TechniqueTable& Table();
    static const TechniqueTable& TwoChannelTable();
    static const SensitivityScale& Scale();  // channel 1, with the charge ranges 10..13
    static const SensitivityScale& Scale2(); // channel 2
    static const AdjustMessageTable& Messages();

    // 1 after OK (or for an id without a case), 0 after Cancel.
    int EditParameters();
    void CheckParameters();
    void CheckParameters(const ParamCheckEnvironment& environment);
    void SetSensitivityIndex();
    void SetSensitivityIndex2();
    void ApplySensitivityIndexes();
    void ShowAdjustMessage(int index);

protected:
    enum class Generation { C, D };
    // The edit with generation `g`'s tables, checks and warnings.
    int Edit(const TechniqueTable& oneChannel, const TechniqueTable& twoChannel, Generation g,
             const AdjustMessageTable& messages);
    // The checks of generation `g`, its warnings from `messages`.
    void Check(const ParamCheckEnvironment& environment, Generation g, const AdjustMessageTable& messages);
};

} // namespace qrx
