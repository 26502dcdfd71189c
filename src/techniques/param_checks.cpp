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
#include "techniques/param_rules.h"
#include "techniques/param_sm_d.h"

namespace qrx {

namespace {

// The smallest values the technique dialogs accept for the fields that loops and divisions
// depend on.
constexpr float kStepSampleIntervalMin = 0.0001f;   // multi-potential steps, "Smpl Intv (s)"
constexpr float kStepCyclesMin = 1.0f;              // "No. of Cycles"
constexpr float kAcAmpSampleIntervalMin = 1e-6f;    // AC amperometry "Sample Interval (sec)"
constexpr float kAcAmpRunTimeMin = 0.0001f;         // AC amperometry "Run Time (sec)"
constexpr float kTimeBaseRunTimeMin = 0.001f;       // i-t and OCPT "Run Time (sec)"
constexpr float kTimeBaseSampleIntervalMin = 1e-6f; // i-t and OCPT "Sample Interval (sec)"
constexpr float kImptFrequencyMin = 0.0001f;        // impedance - time "Frequency (Hz)"
constexpr float kImptSampleIntervalMin = 1.0f;      // impedance - time "Sample Interval (sec)"
constexpr float kImptCyclesMin = 1.0f;              // impedance - time "Cycles (below 10 Hz)"
constexpr float kProbeImageIncrDistMin = 0.0001f;   // imaging / patterned conditioning
constexpr float kScanCurveIncrDistMin = 0.001f;     // probe scan curve
constexpr float kProbeIncrTimeMin = 0.002f;         // imaging and scan curve "Incr. Time (s)"

// Doubles `value` while `tooSmall(value)` holds and the result stays finite.
template <typename T, typename Pred>
T DoubleWhile(T value, Pred tooSmall)
{
    while (tooSmall(value) && std::isfinite(value * 2)) value *= 2;
    return value;
}

// The ladder that raises a sweep sample interval below 1 mV to the next hardware value; rows
// are tested in order on the current value.
struct IntervalRung {
    double above;
    double atMost;
    float becomes;
};
constexpr std::array<IntervalRung, 10> kSweepIntervalLadder{{
    {0.0005001, 0.0009999, 0.001f},
    {0.0002001, 0.0005001, 0.0005f},
    {0.0001001, 0.0002001, 0.0002f},
    {5.001e-05, 0.0001001, 0.0001f},
    {2.001e-05, 5.001e-05, 5e-05f},
    {1.001e-05, 2.001e-05, 2e-05f},
    {5.001e-06, 1.001e-05, 1e-05f},
    {2.001e-06, 5.001e-06, 5e-06f},
    {1.001e-06, 2.001e-06, 2e-06f},
    {5.001e-07, 1.001e-06, 1e-06f},
}};

// Chronoamperometry / chronocoulometry pulse width: above each threshold the width is rounded
// down with tolerance to a coarser step.
struct WidthRung {
    double above;
    float step;
};
constexpr std::array<WidthRung, 4> kPulseWidthLadder{{
    {0.003, 0.0005f},
    {0.1, 0.001f},
    {1.0, 0.01f},
    {10.0, 0.1f},
}};

// The initial direction of a step or cycle from the window and the start: a start outside or
// on one edge of the window sets it, a start inside keeps the user's choice.
void DeriveInitialDirection(float high, float low, float init, float& polarity)
{
    if (high < init) polarity = 0.0f;
    if (low > init) polarity = 1.0f;
    if (low == init && high != init) polarity = 1.0f;
    if (high == init && low != init) polarity = 0.0f;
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
    m_fInitE = RoundNearest(m_fInitE, 0.001f);
    m_fHighE = RoundNearest(m_fHighE, 0.001f);
    m_fLowE = RoundNearest(m_fLowE, 0.001f);
    m_fFinalE = RoundNearest(m_fFinalE, 0.001f);
    m_fQuietTime = RoundDownTolerant(m_fQuietTime, 0.1f);
}

// Pass 2: limits and the initial direction.
void CParamSmD::CheckLimitsAndDirection()
{
    switch (m_nTechnique) {
    case TECH_CV: CheckCyclicLimits(); return;
    case TECH_CA: CheckChronoamperometryLimits(); return;
    case TECH_CP:
        if (m_fLowE > m_fHighE) std::swap(m_fLowE, m_fHighE);
        if (m_bAuxRecording) {
            m_fStepTime[2] = 0.0f; // high E hold time
            m_fStepTime[3] = 0.0f; // low E hold time
        }
        return;
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP:
        if (m_fLowE > m_fHighE) std::swap(m_fLowE, m_fHighE);
        return;
    default:
        // Every other id, valid or not: the window and direction follow Init E and Final E.
        if (m_fInitE < m_fFinalE) {
            m_fHighE = m_fFinalE;
            m_fLowE = m_fInitE;
            m_fInitPolarity = 1.0f;
        } else {
            m_fHighE = m_fInitE;
            m_fLowE = m_fFinalE;
            m_fInitPolarity = 0.0f;
        }
        return;
    }
}

void CParamSmD::CheckCyclicLimits()
{
    if (m_fSegments == 1.0f) m_bEnableFinalE = 0;

    // A collapsed window is opened towards the initial potential.
    if (m_fLowE == m_fHighE) {
        if (m_fHighE < m_fInitE) {
            m_fHighE = m_fInitE;
            m_fInitPolarity = 0.0f;
        }
        if (m_fHighE > m_fInitE) {
            m_fLowE = m_fInitE;
            m_fInitPolarity = 1.0f;
        }
    }
    if (m_fLowE > m_fHighE) std::swap(m_fLowE, m_fHighE);
    DeriveInitialDirection(m_fHighE, m_fLowE, m_fInitE, m_fInitPolarity);

    if (!m_bEnableFinalE) return;
    if (m_fFinalE > m_fHighE) m_fFinalE = m_fHighE;
    if (m_fFinalE < m_fLowE) m_fFinalE = m_fLowE;

    // A final potential within 10 mV of the vertex where the scan ends anyway replaces the
    // extra final segment by dropping one segment.
    const int segments = TruncToInt(static_cast<double>(m_fCycles) + 0.001);
    const bool even = segments % 2 == 0;
    const bool nearLow = static_cast<double>(m_fFinalE) < static_cast<double>(m_fLowE) + 0.01;
    const bool nearHigh = static_cast<double>(m_fFinalE) > static_cast<double>(m_fHighE) - 0.01;
    auto dropSegment = [this] {
        m_fCycles -= 1.0f;
        m_fSegments -= 1.0f;
        m_bEnableFinalE = 0;
    };
    if (even) {
        if (m_fInitPolarity == 0.0f && nearLow) dropSegment();
        if (m_fInitPolarity == 1.0f && nearHigh) dropSegment();
    } else {
        if (m_fInitPolarity == 0.0f && nearHigh) dropSegment();
        if (m_fInitPolarity == 1.0f && nearLow) dropSegment();
    }
}

void CParamSmD::CheckChronoamperometryLimits()
{
    if (m_fLowE > m_fHighE) std::swap(m_fLowE, m_fHighE);
    DeriveInitialDirection(m_fHighE, m_fLowE, m_fInitE, m_fInitPolarity);
    // A collapsed window away from the initial potential is widened to take it in.
    if (m_fLowE == m_fHighE && m_fLowE != m_fInitE) {
        if (m_fHighE < m_fInitE) m_fHighE = m_fInitE;
        if (m_fLowE > m_fInitE) m_fLowE = m_fInitE;
    }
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
    case TECH_DNPV:
        m_fIncrE = RoundDownTolerant(m_fIncrE, 0.001f);
        m_fPulseWidth = RoundDownTolerant(m_fPulseWidth, 0.001f);
        m_fPulseWidth2 = RoundDownTolerant(m_fPulseWidth2, 0.001f);
        m_fPulsePeriod = RoundDownTolerant(m_fPulsePeriod, 0.001f);
        return;
    case TECH_ACV:
    case TECH_SHACV: m_fIncrE = RoundDownTolerant(m_fIncrE, 0.001f); return;
    case TECH_HMV:
        m_fIncrE = RoundDownTolerant(m_fIncrE, 0.001f);
        if (m_fRotationRate < m_fAmplitude) m_fAmplitude = m_fRotationRate;
        return;
    case TECH_BE:
        m_fSampleInterval = RoundNearestMinus(m_fSampleInterval, 0.01f);
        m_fHoldTime = RoundNearestMinus(m_fHoldTime, 1.0f);
        return;
    case TECH_IT:
    case TECH_OCPT:
        // A zero or negative run time would make the sample interval zero or negative.
        m_fRunTime = PositiveOrMinimum(m_fRunTime, kTimeBaseRunTimeMin);
        m_fSampleInterval = PositiveOrMinimum(m_fSampleInterval, kTimeBaseSampleIntervalMin);
        if (static_cast<double>(m_fRunTime) <= 1000000.0) m_fRunTime = RoundDownTolerant(m_fRunTime, 0.001f);
        if (m_fSampleInterval > m_fRunTime / 10.0f) m_fSampleInterval = m_fRunTime / 10.0f;
        return;
    case TECH_TPA:
        m_fIncrE = RoundDownTolerant(m_fIncrE, 0.001f);
        if (m_fIncrE != 0.0f) m_fInitPolarity = m_fFinalE >= m_fStepE[2] ? 1.0f : 0.0f;
        return;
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
    if (m_bAutoSens && static_cast<double>(m_fSampleInterval) < 0.001) {
        ShowAdjustMessage(24);
        m_fSampleInterval = 0.001f;
    }
    if (m_bSwapElectrodes && !m_bE2Scan && !m_bE2DiffScan && static_cast<double>(m_fSampleInterval) < 0.001)
        m_fSampleInterval = 0.001f;

    if (static_cast<double>(m_fSampleInterval) > 0.0009999) {
        m_fSampleInterval = RoundNearestMinus(m_fSampleInterval, 0.001f);
        return;
    }
    for (const IntervalRung& rung : kSweepIntervalLadder) {
        const double v = m_fSampleInterval;
        if (v > rung.above && v <= rung.atMost) m_fSampleInterval = rung.becomes;
    }
    if (static_cast<double>(m_fScanRate) > 0.0010001) {
        ShowAdjustMessage(21);
        m_fSampleInterval = 0.001f;
    }
    const double window = static_cast<double>(m_fHighE) - static_cast<double>(m_fLowE);
    if (window > 6.5535 && m_fSampleInterval == 0.0005f) {
        ShowAdjustMessage(22);
        m_fSampleInterval = 0.001f;
    }
    if (window > 6.5535 && m_fSampleInterval == 0.0001f) {
        ShowAdjustMessage(23);
        m_fSampleInterval = 0.0002f;
    }
}

void CParamSmD::CheckStaircaseIncrement()
{
    m_fIncrE = RoundDownTolerant(m_fIncrE, 0.0001f);
    const auto within = [this](double lo, double hi) {
        const double v = m_fIncrE;
        return v > lo && v < hi;
    };
    if (within(0.00011, 0.00049)) m_fIncrE = 0.0002f;
    if (within(0.00051, 0.00099)) m_fIncrE = 0.0005f;
    if (static_cast<double>(m_fIncrE) > 0.00101) m_fIncrE = RoundDownTolerant(m_fIncrE, 0.001f);
    m_fPulsePeriod = RoundDownTolerant(m_fPulsePeriod, 0.001f);
}

void CParamSmD::CheckPulseWidthLadder()
{
    m_fPulseWidth = RoundDownTolerant(m_fPulseWidth, 0.0001f);
    for (const WidthRung& rung : kPulseWidthLadder) {
        if (static_cast<double>(m_fPulseWidth) > rung.above)
            m_fPulseWidth = RoundDownTolerant(m_fPulseWidth, rung.step);
    }
    if (static_cast<double>(m_fPulseWidth) > 100.0) m_fPulseWidth = std::trunc(m_fPulseWidth);
}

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
    int active = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        float& a = m_fStepTime[i];
        float& b = m_fSweepRate[i];
        if (a > 0.0f && static_cast<double>(a) < 0.009999) a = 0.0f;
        if (b > 0.0f && static_cast<double>(b) < 0.004999) b = 0.005f;
        if (i % 2 == 1) {
            if (a == 0.0f) b = 0.0f;
            if (a > 0.0f && static_cast<double>(a) - static_cast<double>(b) < 0.005)
                b = static_cast<float>(static_cast<double>(a) - 0.005);
            if (b > 0.0f) ++active;
        }
    }
    if (active > 0) {
        const int perStep = env.dataLength / active;
        if (m_fCycles > static_cast<float>(perStep)) m_fCycles = static_cast<float>(perStep);
    }
}

void CParamSmD::CheckProbeGrid()
{
    m_fIncrDist = PositiveOrMinimum(m_fIncrDist, kProbeImageIncrDistMin);
    const float x = std::fabs(m_fXDistance);
    const float y = std::fabs(m_fYDistance);
    // At most 512 increments in either direction.
    m_fIncrDist = DoubleWhile(m_fIncrDist, [x](float d) { return x / d > 512.0f; });
    m_fIncrDist = DoubleWhile(m_fIncrDist, [y](float d) { return y / d > 512.0f; });
    if (x / m_fIncrDist < 2.0f) ShowAdjustMessage(2);
    if (y / m_fIncrDist < 2.0f) ShowAdjustMessage(3);
}

void CParamSmD::CheckProbeScanCurve()
{
    if (m_fXDistance == 0.0f) {
        m_fXDistance = 1.0f;
        ShowAdjustMessage(4);
    }
    if (m_nModel == kModelNumberSm20 && m_nScanDirection == 2) {
        // A Z scan cannot regulate on current or impedance.
        if (m_nSecmMode == 2) {
            m_nSecmMode = 0;
            ShowAdjustMessage(8);
        }
        if (m_nSecmMode == 4) {
            m_nSecmMode = 0;
            ShowAdjustMessage(8);
        }
    }
}

// Pass 5: pulse timing and the probe's second channel.
void CParamSmD::CheckPulseTiming()
{
    switch (m_nTechnique) {
    case TECH_SCV:
        if (static_cast<double>(m_fSampleWidth) >= static_cast<double>(m_fPulsePeriod) - 0.0001)
            m_fSampleWidth = m_fPulsePeriod / 2.0f;
        return;
    case TECH_DPV:
    case TECH_NPV:
        if (m_fPulsePeriod < 2.0f * m_fPulseWidth) m_fPulseWidth = m_fPulsePeriod / 2.0f;
        if (m_fSampleWidth >= m_fPulseWidth) m_fSampleWidth = m_fPulseWidth / 2.0f;
        {
            const double minPeriod = static_cast<double>(m_fPulseWidth) + static_cast<double>(m_fSampleWidth) + 0.0025;
            if (static_cast<double>(m_fPulsePeriod) < minPeriod) m_fPulsePeriod = static_cast<float>(minPeriod);
        }
        return;
    case TECH_DNPV:
        if (static_cast<double>(m_fPulseWidth) + static_cast<double>(m_fPulseWidth2) + 0.01 >
            static_cast<double>(m_fPulsePeriod)) {
            m_fPulseWidth = m_fPulsePeriod / 3.0f;
            m_fPulseWidth2 = m_fPulsePeriod / 3.0f;
        }
        if (m_fSampleWidth >= m_fPulseWidth) m_fSampleWidth = m_fPulseWidth / 2.0f;
        if (m_fSampleWidth >= m_fPulseWidth2) m_fSampleWidth = m_fPulseWidth2 / 2.0f;
        return;
    case TECH_SECM:
    case TECH_PSC: CheckProbeChannels(); return;
    default: return;
    }
}

void CParamSmD::CheckProbeChannels()
{
    if (m_nSecmMode == 1 && (m_bI2On || m_bE2On)) {
        ShowAdjustMessage(10);
        m_bI2On = 0;
        m_bE2On = 0;
    }
    // Second current channel refused per mode: constant current, impedance, constant impedance.
    struct ModeRule {
        int mode;
        int warning;
    };
    static constexpr std::array<ModeRule, 3> kNoSecondCurrent{{{2, 11}, {3, 14}, {4, 11}}};
    for (const ModeRule& rule : kNoSecondCurrent) {
        if (m_nSecmMode == rule.mode && m_bI2On) {
            ShowAdjustMessage(rule.warning);
            m_bI2On = 0;
        }
    }
}

// Pass 6, multi-potential steps: keep the number of points inside the data length and every
// step's points inside a 16-bit count.
void CParamSmD::CheckMultiStepPoints(const ParamCheckEnvironment& env)
{
    if (env.dataPointInterval == kSparseStepRecordingDataPointInterval) return;

    m_fSampleInterval = PositiveOrMinimum(m_fSampleInterval, kStepSampleIntervalMin);
    m_fCycles = FiniteOr(m_fCycles, kStepCyclesMin);
    for (float& t : m_fStepTime) t = FiniteOr(t, 0.0f);
    for (float& t : m_fStepTime2) t = FiniteOr(t, 0.0f);

    double total = 0.0;
    for (float t : m_fStepTime) total += t;
    for (float t : m_fStepTime2) total += t;

    double limit = env.dataLength;
    const double shortest = env.fastComPort ? 0.002 / 6.0 : 0.002;
    if (static_cast<double>(m_fSampleInterval) < shortest - 0.00001) limit = 262120.0;

    const double cycles = m_fCycles;
    float s = DoubleWhile(m_fSampleInterval, [&](float v) { return total / static_cast<double>(v) * cycles > limit; });
    // Each step's point count must fit a 16-bit word.
    const auto fitStep = [&s](float t) {
        s = DoubleWhile(s, [t](float v) { return static_cast<double>(t) / v > 65535.0; });
    };
    std::for_each(m_fStepTime.begin(), m_fStepTime.end(), fitStep);
    std::for_each(m_fStepTime2.begin(), m_fStepTime2.end(), fitStep);
    if (m_fSampleInterval < s) {
        ShowAdjustMessage(20);
        m_fSampleInterval = s;
    }
}

// Pass 7, probe imaging and scan curve: the motor moves at most 1500 um/s. Only when neither
// probe pulse is timed.
void CParamSmD::CheckProbeMotorSpeed()
{
    if (m_fPulseDuration > 0.0f || m_fPulse2Duration > 0.0f) return;
    const float minDist = m_nTechnique == TECH_PSC ? kScanCurveIncrDistMin : kProbeImageIncrDistMin;
    m_fIncrDist = PositiveOrMinimum(m_fIncrDist, minDist);
    m_fIncrTime = PositiveOrMinimum(m_fIncrTime, kProbeIncrTimeMin);

    const float dist = m_fIncrDist;
    const auto tooFast = [dist](float time) { return dist / time > 1500.0f; };
    if (tooFast(m_fIncrTime)) {
        m_fIncrTime *= 2.0f;
        ShowAdjustMessage(19);
    }
    m_fIncrTime = DoubleWhile(m_fIncrTime, tooFast);
}

} // namespace qrx
