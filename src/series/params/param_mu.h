// The parameter record of the multi-channel series (Mu), first generation: one technique's
// parameters for electrode 1, which carries the waveform, and electrodes 2 to 8, each with its
// own sensitivity and on switch and either a fixed potential or a flag that makes it follow
// electrode 1. It edits 13 techniques in the series' dialogs (open circuit potential in the
// dialog of series Wk), counts the electrodes in use and, when several are measured
// simultaneously, slows the scan or lengthens the sample interval with a warning.
#pragma once

#include <array>

#include "series/params/eight_electrode_channels.h"
#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/adjust_messages.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamMu : public EightElectrodeChannels<CParamMu> {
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
    int m_bCompleteCycles = 0;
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
    float m_fStepSampleInterval = 0.001f;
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
    // Electrodes 2..8 keep their fixed potentials at elements 1..7, except in sweep-step
    // functions and multi-potential steps, whose six step potentials take elements 0..5 and
    // push electrode 2 to element 7 and electrodes 3..8 to elements 8..13.
    std::array<float, 14> m_fStepE{};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    std::array<float, 6> m_fSweepInitE{};
    std::array<float, 6> m_fSweepFinalE{};
    std::array<float, 6> m_fSweepScanRate{};

    FieldList Fields();
    static const TechniqueTable& Table();
    static const AdjustMessageTable& Messages(); // warnings 0..2

    // 1 after OK (or for an id without a dialog), 0 after Cancel.
    int EditParameters();
    void CheckParameters();
    void ShowAdjustMessage(int index);
};

} // namespace qrx
