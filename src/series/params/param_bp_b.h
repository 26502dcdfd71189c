// The parameter record of bipotentiostat generation B (CParamBpB): the second electrode on
// (m_bElectrodeOn2), scanning or stepping with the first (m_bScan2) or scanning at
// m_fDifferentialE from it (m_bDiffScan2), 31 techniques, and 1-2-5 scales of 34 steps with
// chronocoulometry's charge ranges after channel 1's.
#pragma once

#include <array>

#include "link/protocol_constants.h"
#include "series/params/param_bp.h"
#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/check_families.h"
#include "techniques/param_check_environment.h"
#include "techniques/sensitivity.h"
#include "techniques/technique_id.h"

namespace qrx {

class CParamBpB {
public:
    int m_bElectrodeOn2 = 0;
    int m_bI2On = 0;
    int m_bScan2 = 0;
    int m_bDiffScan2 = 0;
    int m_bOpenCircuitCleaning = 0;
    int m_bOpenCircuitCleaning2 = 0;
    int m_bAutoSens = 0;
    int m_bFtMode = 0;
    int m_bAuxRecording = 0;
    int m_bCompleteCycles = 0;
    int m_bHighResolutionAdc = 0;
    int m_bOcpCenter = 0;
    std::array<int, 10> m_iImpSensIndex{}; // per decade, 0 automatic; [0] IMPT and IMPE
    int m_iBiasCurrent = 0;
    std::array<int, 5> m_iBandPoints{}; // 0.1-1 Hz down to 0.00001-0.0001 Hz
    int m_iModel = kModelNumberWk00;
    int m_iSensIndex2 = 0;
    int m_iScalesDuringRun = 3;
    int m_iTechnique = 0;
    int m_iSensIndex = 15;
    int m_iCurrentSwitchingPriority = 0;
    float m_fInitE = 0.0f;
    float m_fFinalE = 0.0f;
    float m_fHighE = 0.0f;
    float m_fLowE = 0.0f;
    float m_fDifferentialE = 0.0f;
    float m_fScanRate = 0.1f;
    float m_fIncrE = 0.004f;
    float m_fInitPolarity = 0.0f;
    float m_fCycles = 1.0f;
    float m_fSegments = 1.0f;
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
    std::array<float, 6> m_fBandCycles{10, 5, 2, 1, 1, 1}; // below 10 Hz, then 0.1-1 Hz down
    float m_fDepositE = 0.0f;
    float m_fDepositTime = 0.0f;
    float m_fCathodicCurrent = 0.0f;
    float m_fAnodicCurrent = 0.0f;
    float m_fRotationRate = 0.0f;
    std::array<float, 6> m_fStepE{};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    std::array<float, 6> m_fSweepInitE{};
    std::array<float, 6> m_fSweepFinalE{};
    std::array<float, 6> m_fSweepScanRate{};

    FieldList Fields();
    static const TechniqueTable& Table();
    static const SensitivityScale& Scale();  // 1-2-5, 0.1 .. 1e-12 A/V, charge ranges 34..43
    static const SensitivityScale& Scale2(); // 1-2-5, 0.1 .. 1e-12 A/V

    int EditParameters();
    void CheckParameters();
    void CheckParameters(const ParamCheckEnvironment& environment);
    void SetSensitivityIndex();
    void SetSensitivityIndex2();
    void ApplySensitivityIndexes();
};

namespace bp {

// The checks generations B and C share after their potential windows: the option rules of
// the second electrode, each technique's grids and the timing relations.
template <class R>
void CheckOptionsGridsAndTiming(R& r, const ParamCheckEnvironment& env)
{
    switch (r.m_iTechnique) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_CA:
        // Auxiliary recording and the second electrode exclude each other.
        if (r.m_bAuxRecording) r.m_bElectrodeOn2 = r.m_bScan2 = r.m_bDiffScan2 = 0;
        break;
    case TECH_IT:
        if (r.m_bAuxRecording) r.m_bI2On = 0;
        break;
    case TECH_SSF: LimitSweepStepsForElectrode2(r.m_bElectrodeOn2, r.m_fSweepScanRate, r.m_fRunTime); break;
    case TECH_STEP: RaiseStepSampleInterval(r.m_fSampleInterval); break;
    default: break;
    }

    switch (r.m_iTechnique) {
    case TECH_CV:
    case TECH_LSV: CheckSweepIntervalLadder(r.m_fSampleInterval); break;
    case TECH_SCV: CheckStaircaseIncrement(r.m_fIncrE, r.m_fPulsePeriod); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(r.m_fPulseWidth); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    case TECH_DNPV: SnapPulseGrid(r.m_fIncrE, r.m_fPulseWidth, r.m_fPulseWidth2, r.m_fPulsePeriod); break;
    case TECH_ACV:
    case TECH_SHACV: SnapIncrement(r.m_fIncrE); break;
    case TECH_IT: CheckTimeBaseRunTime(r.m_fRunTime, r.m_fSampleInterval, ZeroValuePolicy::SkipRule); break;
    case TECH_BE: CheckBulkElectrolysis(r.m_fSampleInterval, r.m_fPreelecTime); break;
    case TECH_HMV: CheckHydrodynamicModulation(r.m_fIncrE, r.m_fRotationRate, r.m_fAmplitude); break;
    case TECH_IMP: CheckImpedanceDecades(r.m_fHighFreq, r.m_fLowFreq, ImpedanceDecades::UpTo100kHz); break;
    case TECH_IMPT:
        // A frequency no dialog allows divides nothing: the rule is skipped.
        CheckImpedanceTimeInterval(r.m_fFrequency, r.m_fSampleInterval, r.m_fBandCycles[0], 5.0f,
                                   ZeroValuePolicy::SkipRule);
        break;
    case TECH_TPA: CheckTriplePulsePolarity(r.m_fIncrE, r.m_fFinalE, r.m_fStepE[2], r.m_fInitPolarity); break;
    case TECH_SSTEP:
        CheckSpecialSteps(std::span<float, 6>(r.m_fStepTime), std::span<float, 6>(r.m_fSweepScanRate), r.m_fCycles,
                          env.dataLength);
        break;
    default: break;
    }

    switch (r.m_iTechnique) {
    case TECH_SCV: CheckStaircaseSampleWidth(r.m_fSampleWidth, r.m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV: CheckPulseTiming(r.m_fPulseWidth, r.m_fSampleWidth, r.m_fPulsePeriod); break;
    case TECH_DNPV:
        CheckDoublePulseThirds(r.m_fPulseWidth, r.m_fPulseWidth2, r.m_fSampleWidth, r.m_fPulsePeriod);
        break;
    default: break;
    }
}

} // namespace bp

} // namespace qrx
