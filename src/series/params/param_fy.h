// The parameter record of series Fy: up to eight electrodes in one cell. Electrode 1 carries
// the waveform; electrodes 2 to 4 each have a sensitivity and either a fixed potential or a
// flag that makes them follow electrode 1; electrodes 5 to 8 have only an on switch, AC
// coupling and gain 10. Electrodes 1 to 4 are the four current channels. The record edits 16
// techniques in the series' dialogs and, with several electrodes measured simultaneously,
// lowers scan rates and frequencies and widens sample intervals, with a warning each time.
#pragma once

#include <array>

#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/adjust_messages.h"

namespace qrx {

class CParamFy {
public:
    int m_bElectrodeOn = 1;
    int m_bElectrodeOn2 = 0;
    int m_bElectrodeOn3 = 0;
    int m_bElectrodeOn4 = 0;
    int m_bElectrodeOn5 = 0;
    int m_bElectrodeOn6 = 0;
    int m_bElectrodeOn7 = 0;
    int m_bElectrodeOn8 = 0;
    int m_bScan2 = 0;
    int m_bScan3 = 0;
    int m_bScan4 = 0;
    int m_bAcCoupling5 = 0;
    int m_bAcCoupling6 = 0;
    int m_bAcCoupling7 = 0;
    int m_bAcCoupling8 = 0;
    int m_bGainTen5 = 0;
    int m_bGainTen6 = 0;
    int m_bGainTen7 = 0;
    int m_bGainTen8 = 0;
    int m_bIndependentCell = 0; // carried, never tested
    int m_bEnableFinalE = 0;
    int m_iScanMode = 0; // 0 simultaneous, 1 sequential
    int m_iScalesDuringRun = 3;
    int m_iTechnique = 0;
    int m_iSensIndex = 3;
    int m_iSensIndex2 = 3;
    int m_iSensIndex3 = 3;
    int m_iSensIndex4 = 3;
    float m_fInitE = 0.0f;
    float m_fFinalE = 0.0f;
    float m_fHighE = 0.0f;
    float m_fLowE = 0.0f;
    float m_fScanRate = 0.1f;
    float m_fIncrE = 0.004f;
    float m_fInitPolarity = 0.0f;
    float m_fCycles = 2.0f;
    float m_fSegments = 2.0f;
    float m_fSampleInterval = 0.001f;
    float m_fSensitivity = 1e-6f;
    float m_fSensitivity2 = 1e-6f;
    float m_fSensitivity3 = 1e-6f;
    float m_fSensitivity4 = 1e-6f;
    float m_fQuietTime = 2.0f;
    float m_fPulseWidth = 0.25f;
    float m_fSampleWidth = 0.0167f;
    float m_fRunTime = 400.0f;
    float m_fPulsePeriod = 0.2f;
    float m_fAmplitude = 0.025f;
    float m_fFrequency = 100.0f;
    float m_fTotalDataPoints = 0.0f; // FT A.C. voltammetry: 8192, 16384, 32768 or 65536
    // Element 0 the DPA cleaning and first TPA potential, 1..3 the fixed potentials of
    // electrodes 2..4, 8..13 the sweep-step potentials, 8..19 the twelve step potentials.
    std::array<float, 20> m_fStepE{};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    std::array<float, 6> m_fSweepInitE{};
    std::array<float, 6> m_fSweepFinalE{}; // also the durations of steps 7..12
    std::array<float, 6> m_fSweepScanRate{};

    FieldList Fields();
    static const TechniqueTable& Table();
    static const AdjustMessageTable& Messages(); // warnings 0..3 and 10..13

    // 1 after OK (or for an id without a dialog), 0 after Cancel.
    int EditParameters();
    void CheckParameters();
    void ApplySensitivityIndexes();
    // The ladder on channel 1 .. 4 (electrode n's value and index).
    void SetSensitivityIndex();
    void SetSensitivityIndex2();
    void SetSensitivityIndex3();
    void SetSensitivityIndex4();
    // SetSensitivityIndex of channel n (1..4); false for any other n.
    bool SetChannelSensitivityIndex(int n);
    void ShowAdjustMessage(int index);

    // The electrodes in use: electrode 1 when on, electrodes 2..4 when on or following
    // electrode 1, electrodes 5..8 when on.
    int ActiveElectrodes() const;
};

} // namespace qrx
