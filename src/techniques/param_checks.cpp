// CParamSmD::CheckParameters: rounds potentials and times to what the hardware resolves, puts
// limits in order, derives the initial direction, clamps intervals, pulse timings and
// frequencies and keeps the point count inside the data length. It never refuses a value:
// each rule corrects silently or corrects and shows its warning.
//
// The checks also run on the macro's run command, with values that no dialog range has seen.
// Wherever a loop or a division depends on a field, a zero, negative or non-finite value is
// first replaced by the smallest value the field's dialog accepts, and every doubling loop
// stops before its value would overflow, so the checks always end with finite values.

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/text/format.h"
#include "techniques/adjust_messages.h"
#include "techniques/check_families.h"
#include "techniques/param_rules.h"
#include "techniques/param_sm_d.h"

namespace qrx {

namespace {

// The smallest values the technique dialogs accept for the fields that loops and divisions
// depend on, beside those of the shared families.
constexpr float kAcAmpSampleIntervalMin = 1e-6f; // AC amperometry "Sample Interval (sec)"
constexpr float kAcAmpRunTimeMin = 0.0001f;      // AC amperometry "Run Time (sec)"

// The record in use's numbered warning `index` as a notifier for the families.
WarningNotifier Warnings(CParamSmD& record)
{
    return [&record](int index) { record.ShowAdjustMessage(index); };
}

} // namespace

void CParamSmD::CheckParameters(const ParamCheckEnvironment& env)
{
    CheckRounding();
    CheckLimitsAndDirection();
    CheckChannelOptions();
    CheckStepsAndIntervals(env);
    CheckPulseTiming();
    if (m_nTechnique == TECH_STEP) CheckMultiStepPoints(env);
    if (m_nTechnique == TECH_SECM || m_nTechnique == TECH_PSC) CheckProbeMotorSpeed();
}

// Pass 1, every technique: potentials to 1 mV, quiet time to 0.1 s.
void CParamSmD::CheckRounding()
{
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    SnapQuietTime(m_fQuietTime);
}

// Pass 2: limits and the initial direction.
void CParamSmD::CheckLimitsAndDirection()
{
    switch (m_nTechnique) {
    case TECH_CV: CheckCyclicLimits(); return;
    case TECH_CA: CheckChronoamperometryLimits(); return;
    case TECH_CP:
        SwapLimitsIfReversed(m_fLowE, m_fHighE);
        // Elements 2 and 3: the hold times at the high and the low limit.
        ClearHoldTimesForAuxRecording(m_bAuxRecording, m_fStepTime[2], m_fStepTime[3]);
        return;
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP: SwapLimitsIfReversed(m_fLowE, m_fHighE); return;
    default:
        // Every other id, valid or not: the window and direction follow Init E and Final E.
        WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity);
        return;
    }
}

void CParamSmD::CheckCyclicLimits()
{
    qrx::CheckCyclicLimits(m_fInitE, m_fHighE, m_fLowE, m_fFinalE, m_fInitPolarity, m_fCycles, m_fSegments,
                           m_bEnableFinalE);
}

void CParamSmD::CheckChronoamperometryLimits()
{
    qrx::CheckChronoamperometryLimits(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity);
}

// Pass 3: second-channel and auxiliary-signal options.
void CParamSmD::CheckChannelOptions()
{
    switch (m_nTechnique) {
    case TECH_CV:
    case TECH_LSV:
        if (m_bAuxRecording) {
            m_bSwapElectrodes = 0;
            m_bE2On = 0;
            m_bE2Scan = 0;
            m_bE2DiffScan = 0;
        }
        if (m_bSwapElectrodes && !m_bE2On && !m_bE2Scan && !m_bE2DiffScan && static_cast<double>(m_fScanRate) > 6.25) {
            m_bSwapElectrodes = 0;
            ShowAdjustMessage(18);
        }
        return;
    case TECH_CA:
        if (m_bAuxRecording) {
            m_bE2On = 0;
            m_bE2Scan = 0;
            m_bSwapElectrodes = 0;
        }
        return;
    case TECH_IT:
        if (m_bAuxRecording) {
            m_bE2On = 0;
            m_bI2On = 0;
        }
        return;
    case TECH_SSF: {
        const bool fastSweep = std::any_of(m_fSweepRate.begin(), m_fSweepRate.end(),
                                           [](float r) { return static_cast<double>(r) > 1.0001; });
        if (fastSweep) m_bAuxRecording = 0;
        if (static_cast<double>(m_fRunTime) < 0.000999) m_bAuxRecording = 0;
        return;
    }
    case TECH_STEP:
        if ((m_bE2On || m_bE2Scan || m_bE2DiffScan) && static_cast<double>(m_fSampleInterval) < 0.0002)
            m_fSampleInterval = 0.0002f;
        return;
    default: return;
    }
}

// Pass 4: steps, sample intervals and data length.
void CParamSmD::CheckStepsAndIntervals(const ParamCheckEnvironment& env)
{
    switch (m_nTechnique) {
    case TECH_CV:
    case TECH_LSV: CheckSweepSampleInterval(); return;
    case TECH_SCV: CheckStaircaseIncrement(); return;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(); return;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    case TECH_DNPV: SnapPulseGrid(m_fIncrE, m_fPulseWidth, m_fPulseWidth2, m_fPulsePeriod); return;
    case TECH_ACV:
    case TECH_SHACV: SnapIncrement(m_fIncrE); return;
    case TECH_HMV: CheckHydrodynamicModulation(m_fIncrE, m_fRotationRate, m_fAmplitude); return;
    case TECH_BE: CheckBulkElectrolysis(m_fSampleInterval, m_fHoldTime); return;
    case TECH_IT:
    case TECH_OCPT: CheckTimeBaseRunTime(m_fRunTime, m_fSampleInterval, ZeroValuePolicy::RaiseToDialogMinimum); return;
    case TECH_TPA: CheckTriplePulsePolarity(m_fIncrE, m_fFinalE, m_fStepE[2], m_fInitPolarity); return;
    case TECH_SSTEP: CheckSpecialSteps(env); return;
    case TECH_IMP: CheckImpedanceFrequencies(); return;
    case TECH_IMPT: CheckImpedanceTimeInterval(); return;
    case TECH_ACTB: CheckAcAmperometryPoints(env); return;
    case TECH_SECM:
    case TECH_SPC: CheckProbeGrid(); return;
    case TECH_PSC: CheckProbeScanCurve(); return;
    default: return;
    }
}

void CParamSmD::CheckSweepSampleInterval()
{
    // Electrode swap without a second-electrode scan needs 1 mV too, but says nothing.
    const bool swapNeedsMillivolt = m_bSwapElectrodes && !m_bE2Scan && !m_bE2DiffScan;
    qrx::CheckSweepSampleInterval(m_fSampleInterval, m_fScanRate, m_fHighE, m_fLowE, m_bAutoSens != 0,
                                  swapNeedsMillivolt, SweepIntervalWarnings{}, Warnings(*this));
}

void CParamSmD::CheckStaircaseIncrement() { qrx::CheckStaircaseIncrement(m_fIncrE, m_fPulsePeriod); }

void CParamSmD::CheckPulseWidthLadder() { qrx::CheckPulseWidthLadder(m_fPulseWidth); }

void CParamSmD::CheckImpedanceFrequencies()
{
    if (m_fHighFreq < m_fLowFreq) std::swap(m_fHighFreq, m_fLowFreq);
    if (m_fHighFreq == m_fLowFreq) m_fLowFreq = m_fHighFreq / 10.0f;

    struct ModeLimit {
        int mode;
        float maxHigh;
        int warning;
    };
    static constexpr std::array<ModeLimit, 2> kLimits{{
        {2, 10000.0f, 15},  // galvanostatic
        {0, 100000.0f, 17}, // FT
    }};
    for (const ModeLimit& limit : kLimits) {
        if (m_nImpMode != limit.mode || !(m_fHighFreq > limit.maxHigh)) continue;
        m_fHighFreq = limit.maxHigh;
        if (m_fLowFreq > m_fHighFreq / 10.0f) m_fLowFreq = m_fHighFreq / 10.0f;
        ShowAdjustMessage(limit.warning);
    }
}

void CParamSmD::CheckImpedanceTimeInterval()
{
    // The division below needs a positive frequency.
    m_fFrequency = PositiveOrMinimum(m_fFrequency, kImptFrequencyMin);
    m_fSampleInterval = PositiveOrMinimum(m_fSampleInterval, kImptSampleIntervalMin);
    m_fAvrgCycles[5] = FiniteOr(m_fAvrgCycles[5], kImptCyclesMin);

    if (static_cast<double>(m_fFrequency) > 1000.01 && static_cast<double>(m_fSampleInterval) < 2.0) {
        m_fSampleInterval = 2.0f;
        ShowInformBox("When frequency above 1000 Hz, minimum sample interval is 2 sec.");
    }
    if (static_cast<double>(m_fFrequency) < 10.01) {
        // The time the measuring cycles take, plus half a second.
        const double t = static_cast<double>(m_fAvrgCycles[5] / m_fFrequency) + 0.5;
        if (t > static_cast<double>(m_fSampleInterval)) {
            m_fSampleInterval = static_cast<float>(std::trunc(t + 0.5));
            ShowApplicationInfoBox(
                platform::Format("Sample interval is adjusted to %.0f sec.", static_cast<double>(m_fSampleInterval)));
        } else {
            m_fSampleInterval = static_cast<float>(std::trunc(static_cast<double>(m_fSampleInterval) + 0.5));
        }
    }
}

void CParamSmD::CheckAcAmperometryPoints(const ParamCheckEnvironment& env)
{
    m_fSampleInterval = PositiveOrMinimum(m_fSampleInterval, kAcAmpSampleIntervalMin);
    m_fRunTime = PositiveOrMinimum(m_fRunTime, kAcAmpRunTimeMin);

    const double shortest = env.fastComPort ? 0.00199999 / 6.0 : 0.00199999;
    const double runTime = m_fRunTime;
    const auto points = [runTime](float s) { return std::trunc(runTime / static_cast<double>(s) + 0.01); };
    const float entry = m_fSampleInterval;
    float s = entry;
    if (static_cast<double>(s) < shortest) {
        // Fast sampling: as few doublings as keep the points in the fast recording's buffer,
        // then back down while the interval stays above twice the shortest and the points fill
        // less than half the data length.
        const float doubled = DoubleWhile(s, [&](float v) { return points(v) > 262120.0; });
        if (doubled != s) {
            s = doubled;
            while (static_cast<double>(s) > 2.0 * shortest && points(s) < env.dataLength / 2) s /= 2.0f;
        }
    } else {
        s = DoubleWhile(s, [&](float v) { return points(v) > static_cast<double>(env.dataLength); });
    }
    m_fSampleInterval = s;
    if (static_cast<double>(s) > 1.1 * static_cast<double>(entry))
        ShowInformBox("Sample interval is adjusted due to long data length.");
    if (1.0 / static_cast<double>(s) < 2.0 * static_cast<double>(m_fFrequency))
        ShowInformBox("Sample frequency is less than twice of signal frequency. Aliasing will occur.");
}

// Special step functions: six step times in m_fStepTime with companion times in m_fSweepRate.
void CParamSmD::CheckSpecialSteps(const ParamCheckEnvironment& env)
{
    qrx::CheckSpecialSteps(m_fStepTime, m_fSweepRate, m_fCycles, env.dataLength);
}

void CParamSmD::CheckProbeGrid()
{
    qrx::CheckProbeGrid(m_fIncrDist, m_fXDistance, m_fYDistance, ZeroValuePolicy::RaiseToDialogMinimum,
                        kProbeImageIncrDistMin, ProbeGridWarnings{}, Warnings(*this));
}

void CParamSmD::CheckProbeScanCurve()
{
    CheckProbeZeroTravel(m_fXDistance, 4, Warnings(*this));
    if (m_nModel == kModelNumberSm20 && m_nScanDirection == 2) {
        // A Z scan cannot regulate on current (2) or impedance (4).
        static constexpr std::array<int, 2> kNoZScan{2, 4};
        CheckProbeZScanMode(m_nSecmMode, kNoZScan, 8, Warnings(*this));
    }
}

// Pass 5: pulse timing and the probe's second channel.
void CParamSmD::CheckPulseTiming()
{
    switch (m_nTechnique) {
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); return;
    case TECH_DPV:
    case TECH_NPV: qrx::CheckPulseTiming(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod); return;
    case TECH_DNPV: CheckDoublePulseThirds(m_fPulseWidth, m_fPulseWidth2, m_fSampleWidth, m_fPulsePeriod); return;
    case TECH_SECM:
    case TECH_PSC: CheckProbeChannels(); return;
    default: return;
    }
}

void CParamSmD::CheckProbeChannels()
{
    // Second current channel refused per mode: constant current, impedance, constant impedance.
    static constexpr std::array<ProbeModeRule, 3> kNoSecondCurrent{{{2, 11}, {3, 14}, {4, 11}}};
    qrx::CheckProbeChannels(m_nSecmMode, m_bI2On, m_bE2On, ProbeChannelRules{1, 10, kNoSecondCurrent}, Warnings(*this));
}

// Pass 6, multi-potential steps: keep the number of points inside the data length and every
// step's points inside a 16-bit count.
void CParamSmD::CheckMultiStepPoints(const ParamCheckEnvironment& env)
{
    if (env.dataPointInterval == kSparseStepRecordingDataPointInterval) return;

    CheckStepPointBudget(m_fSampleInterval, m_fCycles, m_fStepTime, m_fStepTime2, env,
                         [this] { ShowAdjustMessage(20); });
}

// Pass 7, probe imaging and scan curve: the motor moves at most 1500 um/s. Only when neither
// probe pulse is timed.
void CParamSmD::CheckProbeMotorSpeed()
{
    if (m_fPulseDuration > 0.0f || m_fPulse2Duration > 0.0f) return;
    const float minDist = m_nTechnique == TECH_PSC ? kScanCurveIncrDistMin : kProbeImageIncrDistMin;
    qrx::CheckProbeMotorSpeed(m_fIncrDist, m_fIncrTime, ZeroValuePolicy::RaiseToDialogMinimum, minDist, 19,
                              Warnings(*this));
}

} // namespace qrx
