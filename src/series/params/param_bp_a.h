// The parameter record of bipotentiostat generation A (CParamBpA): the first generation's
// techniques and checks, six more techniques, auxiliary recording, the second electrode's
// potential for sweep-step functions and multi-potential steps (m_fPotential2), a stripping
// dialog chosen by the model, and 1-2-5 sensitivity scales on both channels.
#pragma once

#include <array>

#include "link/protocol_constants.h"
#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamBpA {
public:
    int m_bElectrodeOn2 = 0;
    int m_bI2On = 0;
    int m_bAutoSens = 0;
    int m_bFtMode = 1; // impedance above 100 Hz: 1 FT, 0 single frequency
    int m_bCompleteCycles = 0;
    int m_bAuxRecording = 0;
    int m_bHighResolutionAdc = 0;
    std::array<int, 9> m_iImpSensIndex{}; // highest band first, 0 automatic
    std::array<int, 4> m_iBandPoints{};   // 0.1-1 Hz down to 0.0001-0.001 Hz
    int m_iTechnique = 0;
    int m_iSensIndex = 5;
    int m_iSensIndex2 = 5;
    // The dialogs' list: 1 decades, 2 1-2-5. The record's own scales are 1-2-5, so its
    // dialogs offer that list unless told otherwise.
    int m_iSensScaleSet = 2;
    float m_fInitE = 0.0f;
    float m_fPotential2 = 0.0f; // second electrode, sweep-step functions and multi-potential steps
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
    std::array<float, 5> m_fBandCycles{10, 5, 2, 1, 1}; // below 10 Hz, then the four low ranges
    float m_fDepositE = 0.0f;
    float m_fDepositTime = 0.0f;
    float m_fCathodicCurrent = 0.0f;
    float m_fAnodicCurrent = 0.0f;
    float m_fRotationRate = 0.0f;
    int m_bOpenCircuitCleaning = 0;
    int m_bOpenCircuitCleaning2 = 0;
    int m_iModel = kModelNumberBp00;
    int m_iCurrentSwitchingPriority = 0;
    int m_iScalesDuringRun = 3;
    std::array<float, 6> m_fStepE{};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    std::array<float, 6> m_fSweepInitE{};
    std::array<float, 6> m_fSweepFinalE{};
    std::array<float, 6> m_fSweepScanRate{};

    FieldList Fields();
    // Stripping analysis opens CPsaBp from this table; the models with a stripping current
    // open CPsaWk from PsaWithCurrentTable().
    static const TechniqueTable& Table();
    static const TechniqueTable& PsaWithCurrentTable();
    static bool PsaWithCurrent(int model);
    static const SensitivityScale& Scale();  // 1-2-5, 0.1 .. 1e-12 A/V
    static const SensitivityScale& Scale2(); // 1-2-5, 0.1 .. 1e-10 A/V

    int EditParameters();
    void CheckParameters();
    void SetSensitivityIndex();
    void SetSensitivityIndex2();
    void ApplySensitivityIndexes();
};

} // namespace qrx
