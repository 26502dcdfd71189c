// The parameter record of the electrochemical detector series Dt, first generation: one or two
// working electrodes. The Two-Channel flag picks, for seven techniques, the two-channel dialog
// with the second electrode's controls; 14 techniques in all. Both channels use the 1-2-5
// sensitivity scale of 23 steps from 0.001 A/V down to 5e-11 A/V. With the second electrode
// switched on, pulses and square waves are held to what two channels can do, with a warning.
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

class CParamDt {
public:
    int m_bTwoChannel = 0;
    int m_bElectrodeOn2 = 0; // "On" of the Electrode 2 group ("E2 On" in i-t)
    int m_bI2On = 0;         // i-t: the second current is recorded
    int m_bScan2 = 0;        // "Scan" of the Electrode 2 group
    int m_bExtTrigger = 0;   // i-t, DPA, DDPA, TPA "External Trigger Start"
    int m_bCompleteCycles = 0;
    int m_iModel = kModelNumberDt00;
    int m_iScalesDuringRun = 3;
    int m_iTechnique = 0;
    int m_iSensIndex = 4;
    int m_iSensIndex2 = 4;
    float m_fInitE = 0.0f;
    float m_fFinalE = 0.0f;
    float m_fHighE = 0.0f; // OCPT: High E Limit
    float m_fLowE = 0.0f;  // OCPT: Low E Limit
    float m_fScanRate = 0.1f;
    float m_fIncrE = 0.004f;
    float m_fInitPolarity = 0.0f;
    float m_fCycles = 2.0f;
    float m_fSegments = 2.0f;
    float m_fItSampleInterval = 0.001f;
    float m_fSampleInterval = 0.001f; // V or s; BE: the data storage interval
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
    float m_fTime1To100Hz = 1.0f;
    std::array<float, 5> m_fBandCycles{10, 5, 2, 1, 1}; // below 10 Hz, then 0.1-1 Hz down
    float m_fDepositE = 0.0f;
    float m_fDepositTime = 0.0f;
    float m_fCathodicCurrent = 0.0f;
    float m_fAnodicCurrent = 0.0f;
    float m_fRotationRate = 0.0f;
    // Two floats no dialog shows; the triple pulse check clears values below 10 ms.
    std::array<float, 2> m_fReserved{};
    std::array<float, 6> m_fStepE{}; // DPA, DDPA, TPA potentials; [1] electrode 2's potential
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    std::array<float, 6> m_fSweepInitE{};
    std::array<float, 6> m_fSweepFinalE{};
    std::array<float, 6> m_fSweepScanRate{};

    FieldList Fields();
    // The cases of one channel (every technique with a dialog) and the seven two-channel
    // cases that replace them when the Two-Channel flag is set.
    static const TechniqueTable& Table();
    static const TechniqueTable& TwoChannelTable();
    static const SensitivityScale& Scale(); // both channels
    static const AdjustMessageTable& Messages();

    // 1 after OK (or for an id without a case), 0 after Cancel.
    int EditParameters();
    void CheckParameters();
    void SetSensitivityIndex();
    void SetSensitivityIndex2();
    void ApplySensitivityIndexes();
    void ShowAdjustMessage(int index);
};

} // namespace qrx
