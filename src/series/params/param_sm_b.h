// The parameter record of the scanning electrochemical microscope series Sm, generation B: the
// first generation's job for the generation-B dialogs. 24 techniques, eight of them with a
// two-channel dialog (two-channel triple pulse amperometry holds the second electrode's
// potential in Substrate E2); motor selection and approach speed for the probe; a
// constant-current probe mode, a differential second-electrode scan, auxiliary-signal
// recording and the high-resolution converter. Channel 1 adds chronocoulometry's four charge
// ranges (indexes 10 to 13, C/V) to the decades; any other id is refused with the
// invalid-technique box.
#pragma once

#include <array>

#include "link/protocol_constants.h"
#include "series/params/field_vocabulary.h"
#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/adjust_messages.h"
#include "techniques/param_check_environment.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamSmB {
public:
    int m_bTwoChannel = 0;
    int m_bElectrodeOn2 = 0; // CV and LSV: electrode 2 "Constant E"
    int m_bI2On = 0;
    int m_bScan2 = 0;     // CV and LSV: electrode 2 "Scan"; TPA: electrode 2 pulses
    int m_bDiffScan2 = 0; // CV and LSV: electrode 2 "Diff Scan" at Differential E
    int m_bProbePulse = 0;
    int m_bExtTrigger = 0;
    int m_bReturnToOrigin = 0;
    int m_bSwapElectrodes = 0;
    int m_iApproachSpeed = 0; // approach curve: 0 normal, 1 fast
    int m_bCompleteCycles = 0;
    int m_bHighResolutionAdc = 0;
    int m_bAuxRecording = 0;
    int m_bNewPattern = 0;
    int m_iModel = kModelNumberDt00;
    int m_iScalesDuringRun = 3;
    int m_iLongMove = 0;       // 0 X, 1 Y
    int m_iProbeMode = 0;      // 0 amperometry, 1 potentiometry, 2 constant current
    int m_iScanAxis = 0;       // scan curve: 0 X, 1 Y, 2 Z
    int m_iStopMode = 0;       // approach curve: 0 ratio, 1 level; scan curve: 0 none, 1 window
    int m_iMotorSelection = 0; // 0 automatic, 1 stepper motor, 2 piezo
    int m_iTechnique = 0;
    int m_iSensIndex = 4;  // 0..9 decades; chronocoulometry 10..13 charge ranges
    int m_iSensIndex2 = 4; // 0..9
    float m_fInitE = 0.0f;
    float m_fFinalE = 0.0f;
    float m_fHighE = 0.0f; // CP, CPCR, OCPT, ISTEP: the potential limits
    float m_fLowE = 0.0f;
    float m_fDifferentialE = 0.0f;
    float m_fScanRate = 0.1f; // V/s; CPCR: A/s
    float m_fIncrE = 0.004f;
    float m_fInitPolarity = 0.0f;
    float m_fCycles = 2.0f;
    float m_fSegments = 2.0f;
    float m_fItSampleInterval = 0.001f;
    float m_fSampleInterval = 0.001f;
    float m_fSensitivity = 1e-6f; // A/V (C/V for indexes 10..13)
    float m_fSensitivity2 = 1e-6f;
    float m_fQuietTime = 2.0f;
    float m_fPulseWidth = 0.25f;
    float m_fPulseWidth2 = 0.25f;
    float m_fSampleWidth = 0.0167f;
    float m_fRunTime = 400.0f; // i-t, OCPT; SSF: step sample interval
    float m_fPulsePeriod = 0.2f;
    float m_fAmplitude = 0.025f; // HMV: modulation amplitude, rpm
    float m_fFrequency = 100.0f; // HMV: modulation frequency, whole hertz
    float m_fEndCurrentRatio = 0.0f;
    float m_fPreelecE = 0.0f;
    float m_fPreelecTime = 0.0f;
    float m_fLowFreq = 1.0f;
    float m_fHighFreq = 10000.0f;
    float m_fTime1To100Hz = 1.0f;
    std::array<float, 5> m_fBandCycles{10, 5, 2, 1, 1}; // below 10 Hz (IMPT), then 0.1-1 Hz down
    float m_fDepositE = 0.0f;
    float m_fDepositTime = 0.0f;
    float m_fCathodicCurrent = 0.0f; // CP cathodic, CPCR initial, PSA stripping, probe constant current
    float m_fAnodicCurrent = 0.0f;   // CP anodic, CPCR final
    float m_fRotationRate = 0.0f;
    std::array<float, 6> m_fStepE{}; // also STEP steps 1..6, ISTEP currents 1..6; [1] electrode 2
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100}; // also CP times, SPC hold times
    std::array<float, 6> m_fSweepInitE{};    // SSF sweeps' Init E; STEP steps, ISTEP currents 7..12
    std::array<float, 6> m_fSweepFinalE{};   // SSF sweeps' Final E; STEP, ISTEP times 7..12
    std::array<float, 6> m_fSweepScanRate{}; // SSF sweeps' scan rates
    float m_fProbeE = 0.0f;
    float m_fProbeE2 = 0.0f;
    float m_fSubstrateE = 0.0f;
    float m_fSubstrateE2 = 0.0f; // also two-channel TPA's electrode 2 potential
    float m_fPulseE = 0.0f;
    float m_fPulseDuration = 0.0f;
    float m_fDelayTime = 0.0f;
    float m_fIncrDist = 0.0f;
    float m_fIncrTime = 0.0f;
    float m_fXDistance = 0.0f;
    float m_fYDistance = 0.0f;
    float m_fMaxIncr = 0.5f; // um: imaging and scan curve's largest Z step
    float m_fWithdrawDist = 50.0f;
    float m_fEndCurrentLevel = 0.0f;
    float m_fEndCurrentLevel2 = 0.0f;
    float m_fCurrentTolerance = 5.0f;
    int m_bOpenCircuitCleaning = 0;  // DPA, DDPA cleaning; TPA open circuit
    int m_bOpenCircuitCleaning2 = 0; // DDPA second cleaning
    int m_iCurrentSwitchingPriority = 0;

    FieldList Fields();
    static const TechniqueTable& Table();
    static const TechniqueTable& TwoChannelTable();
    static const SensitivityScale& Scale();  // channel 1, with the charge ranges
    static const SensitivityScale& Scale2(); // channel 2
    static const AdjustMessageTable& Messages();

    // 1 after OK (or for an id without a case, after the invalid-technique box), 0 after Cancel.
    int EditParameters();
    void CheckParameters();
    void SetSensitivityIndex();
    void SetSensitivityIndex2();
    void ApplySensitivityIndexes();
    void ShowAdjustMessage(int index);
};

} // namespace qrx
