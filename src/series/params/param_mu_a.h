// The parameter record of the multi-channel series (Mu), generation A: the eight electrodes of
// the first generation (CParamMuA) with "Independent Cell", 16 techniques (A.C. voltammetry,
// its second harmonic and FT A.C. voltammetry added), the fixed potentials of electrodes 2..8
// always at m_fStepE elements 1..7, and its own limits: simultaneous electrodes slow the scan,
// widen the interval, lengthen the CA and CC pulses and lower the frequencies, each time with
// a warning; below limit mode 2 the absolute limits of the instrument apply as well.
#pragma once

#include <array>

#include "series/params/eight_electrode_channels.h"
#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/adjust_messages.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamMuA : public EightElectrodeChannels<CParamMuA> {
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
    int m_bScan5 = 0;
    int m_bScan6 = 0;
    int m_bScan7 = 0;
    int m_bScan8 = 0;
    int m_bIndependentCell = 0; // carried, never tested
    int m_bEnableFinalE = 0;
    // Selects the A.C. voltammetry rule and, below 2, the absolute limits; no dialog sets it.
    int m_iLimitMode = 2;
    int m_iScanMode = 0; // 0 simultaneous, 1 sequential
    int m_iScalesDuringRun = 3;
    int m_iTechnique = 0;
    int m_iSensIndex = 3;
    int m_iSensIndex2 = 3;
    int m_iSensIndex3 = 3;
    int m_iSensIndex4 = 3;
    int m_iSensIndex5 = 3;
    int m_iSensIndex6 = 3;
    int m_iSensIndex7 = 3;
    int m_iSensIndex8 = 3;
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
    float m_fSensitivity5 = 1e-6f;
    float m_fSensitivity6 = 1e-6f;
    float m_fSensitivity7 = 1e-6f;
    float m_fSensitivity8 = 1e-6f;
    float m_fQuietTime = 2.0f;
    float m_fPulseWidth = 0.25f;
    float m_fSampleWidth = 0.0167f;
    float m_fRunTime = 400.0f;
    float m_fPulsePeriod = 0.2f;
    float m_fAmplitude = 0.025f;
    float m_fFrequency = 100.0f;
    float m_fTotalDataPoints = 0.0f; // FT A.C. voltammetry: 8192, 16384, 32768 or 65536
    // Element 0 the DPA cleaning and first TPA potential, 1..7 the fixed potentials of
    // electrodes 2..8, 8..13 the sweep-step potentials, 8..19 the twelve step potentials.
    std::array<float, 20> m_fStepE{};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    std::array<float, 6> m_fSweepInitE{};
    std::array<float, 6> m_fSweepFinalE{}; // also the durations of steps 7..12
    std::array<float, 6> m_fSweepScanRate{};

    FieldList Fields();
    static const TechniqueTable& Table();
    static const AdjustMessageTable& Messages(); // warnings 0..5 and 10..13

    // 1 after OK (or for an id without a dialog), 0 after Cancel.
    int EditParameters();
    void CheckParameters();
    void ShowAdjustMessage(int index);
};

} // namespace qrx
