// The record in use's parameter checks written out pass by pass as free functions over the
// record, without the shared check families, so that the differential test can run this
// reference and the record's own checks side by side on the same random records.

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/text/format.h"
#include "techniques/adjust_messages.h"
#include "techniques/param_checks_frozen.h"
#include "techniques/param_rules.h"
#include "techniques/param_sm_d.h"

namespace qrx::test::frozen {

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

// The passes, in the order CheckParameters runs them.
void CheckRounding(CParamSmD& r);
void CheckLimitsAndDirection(CParamSmD& r);
void CheckCyclicLimits(CParamSmD& r);
void CheckChronoamperometryLimits(CParamSmD& r);
void CheckChannelOptions(CParamSmD& r);
void CheckStepsAndIntervals(CParamSmD& r, const ParamCheckEnvironment& env);
void CheckSweepSampleInterval(CParamSmD& r);
void CheckStaircaseIncrement(CParamSmD& r);
void CheckPulseWidthLadder(CParamSmD& r);
void CheckImpedanceFrequencies(CParamSmD& r);
void CheckImpedanceTimeInterval(CParamSmD& r);
void CheckAcAmperometryPoints(CParamSmD& r, const ParamCheckEnvironment& env);
void CheckSpecialSteps(CParamSmD& r, const ParamCheckEnvironment& env);
void CheckProbeGrid(CParamSmD& r);
void CheckProbeScanCurve(CParamSmD& r);
void CheckPulseTiming(CParamSmD& r);
void CheckProbeChannels(CParamSmD& r);
void CheckMultiStepPoints(CParamSmD& r, const ParamCheckEnvironment& env);
void CheckProbeMotorSpeed(CParamSmD& r);

void CheckParameters(CParamSmD& r, const ParamCheckEnvironment& env)
{
    CheckRounding(r);
    CheckLimitsAndDirection(r);
    CheckChannelOptions(r);
    CheckStepsAndIntervals(r, env);
    CheckPulseTiming(r);
    if (r.m_nTechnique == TECH_STEP) CheckMultiStepPoints(r, env);
    if (r.m_nTechnique == TECH_SECM || r.m_nTechnique == TECH_PSC) CheckProbeMotorSpeed(r);
}

// Pass 1, every technique: potentials to 1 mV, quiet time to 0.1 s.
void CheckRounding(CParamSmD& r)
{
    r.m_fInitE = RoundNearest(r.m_fInitE, 0.001f);
    r.m_fHighE = RoundNearest(r.m_fHighE, 0.001f);
    r.m_fLowE = RoundNearest(r.m_fLowE, 0.001f);
    r.m_fFinalE = RoundNearest(r.m_fFinalE, 0.001f);
    r.m_fQuietTime = RoundDownTolerant(r.m_fQuietTime, 0.1f);
}

// Pass 2: limits and the initial direction.
void CheckLimitsAndDirection(CParamSmD& r)
{
    switch (r.m_nTechnique) {
    case TECH_CV: CheckCyclicLimits(r); return;
    case TECH_CA: CheckChronoamperometryLimits(r); return;
    case TECH_CP:
        if (r.m_fLowE > r.m_fHighE) std::swap(r.m_fLowE, r.m_fHighE);
        if (r.m_bAuxRecording) {
            r.m_fStepTime[2] = 0.0f; // high E hold time
            r.m_fStepTime[3] = 0.0f; // low E hold time
        }
        return;
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP:
        if (r.m_fLowE > r.m_fHighE) std::swap(r.m_fLowE, r.m_fHighE);
        return;
    default:
        // Every other id, valid or not: the window and direction follow Init E and Final E.
        if (r.m_fInitE < r.m_fFinalE) {
            r.m_fHighE = r.m_fFinalE;
            r.m_fLowE = r.m_fInitE;
            r.m_fInitPolarity = 1.0f;
        } else {
            r.m_fHighE = r.m_fInitE;
            r.m_fLowE = r.m_fFinalE;
            r.m_fInitPolarity = 0.0f;
        }
        return;
    }
}

void CheckCyclicLimits(CParamSmD& r)
{
    if (r.m_fSegments == 1.0f) r.m_bEnableFinalE = 0;

    // A collapsed window is opened towards the initial potential.
    if (r.m_fLowE == r.m_fHighE) {
        if (r.m_fHighE < r.m_fInitE) {
            r.m_fHighE = r.m_fInitE;
            r.m_fInitPolarity = 0.0f;
        }
        if (r.m_fHighE > r.m_fInitE) {
            r.m_fLowE = r.m_fInitE;
            r.m_fInitPolarity = 1.0f;
        }
    }
    if (r.m_fLowE > r.m_fHighE) std::swap(r.m_fLowE, r.m_fHighE);
    DeriveInitialDirection(r.m_fHighE, r.m_fLowE, r.m_fInitE, r.m_fInitPolarity);

    if (!r.m_bEnableFinalE) return;
    if (r.m_fFinalE > r.m_fHighE) r.m_fFinalE = r.m_fHighE;
    if (r.m_fFinalE < r.m_fLowE) r.m_fFinalE = r.m_fLowE;

    // A final potential within 10 mV of the vertex where the scan ends anyway replaces the
    // extra final segment by dropping one segment.
    const int segments = TruncToInt(static_cast<double>(r.m_fCycles) + 0.001);
    const bool even = segments % 2 == 0;
    const bool nearLow = static_cast<double>(r.m_fFinalE) < static_cast<double>(r.m_fLowE) + 0.01;
    const bool nearHigh = static_cast<double>(r.m_fFinalE) > static_cast<double>(r.m_fHighE) - 0.01;
    auto dropSegment = [&r] {
        r.m_fCycles -= 1.0f;
        r.m_fSegments -= 1.0f;
        r.m_bEnableFinalE = 0;
    };
    if (even) {
        if (r.m_fInitPolarity == 0.0f && nearLow) dropSegment();
        if (r.m_fInitPolarity == 1.0f && nearHigh) dropSegment();
    } else {
        if (r.m_fInitPolarity == 0.0f && nearHigh) dropSegment();
        if (r.m_fInitPolarity == 1.0f && nearLow) dropSegment();
    }
}

void CheckChronoamperometryLimits(CParamSmD& r)
{
    if (r.m_fLowE > r.m_fHighE) std::swap(r.m_fLowE, r.m_fHighE);
    DeriveInitialDirection(r.m_fHighE, r.m_fLowE, r.m_fInitE, r.m_fInitPolarity);
    // A collapsed window away from the initial potential is widened to take it in.
    if (r.m_fLowE == r.m_fHighE && r.m_fLowE != r.m_fInitE) {
        if (r.m_fHighE < r.m_fInitE) r.m_fHighE = r.m_fInitE;
        if (r.m_fLowE > r.m_fInitE) r.m_fLowE = r.m_fInitE;
    }
}

// Pass 3: second-channel and auxiliary-signal options.
void CheckChannelOptions(CParamSmD& r)
{
    switch (r.m_nTechnique) {
    case TECH_CV:
    case TECH_LSV:
        if (r.m_bAuxRecording) {
            r.m_bSwapElectrodes = 0;
            r.m_bE2On = 0;
            r.m_bE2Scan = 0;
            r.m_bE2DiffScan = 0;
        }
        if (r.m_bSwapElectrodes && !r.m_bE2On && !r.m_bE2Scan && !r.m_bE2DiffScan &&
            static_cast<double>(r.m_fScanRate) > 6.25) {
            r.m_bSwapElectrodes = 0;
            r.ShowAdjustMessage(18);
        }
        return;
    case TECH_CA:
        if (r.m_bAuxRecording) {
            r.m_bE2On = 0;
            r.m_bE2Scan = 0;
            r.m_bSwapElectrodes = 0;
        }
        return;
    case TECH_IT:
        if (r.m_bAuxRecording) {
            r.m_bE2On = 0;
            r.m_bI2On = 0;
        }
        return;
    case TECH_SSF: {
        const bool fastSweep = std::any_of(r.m_fSweepRate.begin(), r.m_fSweepRate.end(),
                                           [](float r) { return static_cast<double>(r) > 1.0001; });
        if (fastSweep) r.m_bAuxRecording = 0;
        if (static_cast<double>(r.m_fRunTime) < 0.000999) r.m_bAuxRecording = 0;
        return;
    }
    case TECH_STEP:
        if ((r.m_bE2On || r.m_bE2Scan || r.m_bE2DiffScan) && static_cast<double>(r.m_fSampleInterval) < 0.0002)
            r.m_fSampleInterval = 0.0002f;
        return;
    default: return;
    }
}

// Pass 4: steps, sample intervals and data length.
void CheckStepsAndIntervals(CParamSmD& r, const ParamCheckEnvironment& env)
{
    switch (r.m_nTechnique) {
    case TECH_CV:
    case TECH_LSV: CheckSweepSampleInterval(r); return;
    case TECH_SCV: CheckStaircaseIncrement(r); return;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(r); return;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    case TECH_DNPV:
        r.m_fIncrE = RoundDownTolerant(r.m_fIncrE, 0.001f);
        r.m_fPulseWidth = RoundDownTolerant(r.m_fPulseWidth, 0.001f);
        r.m_fPulseWidth2 = RoundDownTolerant(r.m_fPulseWidth2, 0.001f);
        r.m_fPulsePeriod = RoundDownTolerant(r.m_fPulsePeriod, 0.001f);
        return;
    case TECH_ACV:
    case TECH_SHACV: r.m_fIncrE = RoundDownTolerant(r.m_fIncrE, 0.001f); return;
    case TECH_HMV:
        r.m_fIncrE = RoundDownTolerant(r.m_fIncrE, 0.001f);
        if (r.m_fRotationRate < r.m_fAmplitude) r.m_fAmplitude = r.m_fRotationRate;
        return;
    case TECH_BE:
        r.m_fSampleInterval = RoundNearestMinus(r.m_fSampleInterval, 0.01f);
        r.m_fHoldTime = RoundNearestMinus(r.m_fHoldTime, 1.0f);
        return;
    case TECH_IT:
    case TECH_OCPT:
        // A zero or negative run time would make the sample interval zero or negative.
        r.m_fRunTime = PositiveOrMinimum(r.m_fRunTime, kTimeBaseRunTimeMin);
        r.m_fSampleInterval = PositiveOrMinimum(r.m_fSampleInterval, kTimeBaseSampleIntervalMin);
        if (static_cast<double>(r.m_fRunTime) <= 1000000.0) r.m_fRunTime = RoundDownTolerant(r.m_fRunTime, 0.001f);
        if (r.m_fSampleInterval > r.m_fRunTime / 10.0f) r.m_fSampleInterval = r.m_fRunTime / 10.0f;
        return;
    case TECH_TPA:
        r.m_fIncrE = RoundDownTolerant(r.m_fIncrE, 0.001f);
        if (r.m_fIncrE != 0.0f) r.m_fInitPolarity = r.m_fFinalE >= r.m_fStepE[2] ? 1.0f : 0.0f;
        return;
    case TECH_SSTEP: CheckSpecialSteps(r, env); return;
    case TECH_IMP: CheckImpedanceFrequencies(r); return;
    case TECH_IMPT: CheckImpedanceTimeInterval(r); return;
    case TECH_ACTB: CheckAcAmperometryPoints(r, env); return;
    case TECH_SECM:
    case TECH_SPC: CheckProbeGrid(r); return;
    case TECH_PSC: CheckProbeScanCurve(r); return;
    default: return;
    }
}

void CheckSweepSampleInterval(CParamSmD& r)
{
    if (r.m_bAutoSens && static_cast<double>(r.m_fSampleInterval) < 0.001) {
        r.ShowAdjustMessage(24);
        r.m_fSampleInterval = 0.001f;
    }
    if (r.m_bSwapElectrodes && !r.m_bE2Scan && !r.m_bE2DiffScan && static_cast<double>(r.m_fSampleInterval) < 0.001)
        r.m_fSampleInterval = 0.001f;

    if (static_cast<double>(r.m_fSampleInterval) > 0.0009999) {
        r.m_fSampleInterval = RoundNearestMinus(r.m_fSampleInterval, 0.001f);
        return;
    }
    for (const IntervalRung& rung : kSweepIntervalLadder) {
        const double v = r.m_fSampleInterval;
        if (v > rung.above && v <= rung.atMost) r.m_fSampleInterval = rung.becomes;
    }
    if (static_cast<double>(r.m_fScanRate) > 0.0010001) {
        r.ShowAdjustMessage(21);
        r.m_fSampleInterval = 0.001f;
    }
    const double window = static_cast<double>(r.m_fHighE) - static_cast<double>(r.m_fLowE);
    if (window > 6.5535 && r.m_fSampleInterval == 0.0005f) {
        r.ShowAdjustMessage(22);
        r.m_fSampleInterval = 0.001f;
    }
    if (window > 6.5535 && r.m_fSampleInterval == 0.0001f) {
        r.ShowAdjustMessage(23);
        r.m_fSampleInterval = 0.0002f;
    }
}

void CheckStaircaseIncrement(CParamSmD& r)
{
    r.m_fIncrE = RoundDownTolerant(r.m_fIncrE, 0.0001f);
    const auto within = [&r](double lo, double hi) {
        const double v = r.m_fIncrE;
        return v > lo && v < hi;
    };
    if (within(0.00011, 0.00049)) r.m_fIncrE = 0.0002f;
    if (within(0.00051, 0.00099)) r.m_fIncrE = 0.0005f;
    if (static_cast<double>(r.m_fIncrE) > 0.00101) r.m_fIncrE = RoundDownTolerant(r.m_fIncrE, 0.001f);
    r.m_fPulsePeriod = RoundDownTolerant(r.m_fPulsePeriod, 0.001f);
}

void CheckPulseWidthLadder(CParamSmD& r)
{
    r.m_fPulseWidth = RoundDownTolerant(r.m_fPulseWidth, 0.0001f);
    for (const WidthRung& rung : kPulseWidthLadder) {
        if (static_cast<double>(r.m_fPulseWidth) > rung.above)
            r.m_fPulseWidth = RoundDownTolerant(r.m_fPulseWidth, rung.step);
    }
    if (static_cast<double>(r.m_fPulseWidth) > 100.0) r.m_fPulseWidth = std::trunc(r.m_fPulseWidth);
}

void CheckImpedanceFrequencies(CParamSmD& r)
{
    if (r.m_fHighFreq < r.m_fLowFreq) std::swap(r.m_fHighFreq, r.m_fLowFreq);
    if (r.m_fHighFreq == r.m_fLowFreq) r.m_fLowFreq = r.m_fHighFreq / 10.0f;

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
        if (r.m_nImpMode != limit.mode || !(r.m_fHighFreq > limit.maxHigh)) continue;
        r.m_fHighFreq = limit.maxHigh;
        if (r.m_fLowFreq > r.m_fHighFreq / 10.0f) r.m_fLowFreq = r.m_fHighFreq / 10.0f;
        r.ShowAdjustMessage(limit.warning);
    }
}

void CheckImpedanceTimeInterval(CParamSmD& r)
{
    // The division below needs a positive frequency.
    r.m_fFrequency = PositiveOrMinimum(r.m_fFrequency, kImptFrequencyMin);
    r.m_fSampleInterval = PositiveOrMinimum(r.m_fSampleInterval, kImptSampleIntervalMin);
    r.m_fAvrgCycles[5] = FiniteOr(r.m_fAvrgCycles[5], kImptCyclesMin);

    if (static_cast<double>(r.m_fFrequency) > 1000.01 && static_cast<double>(r.m_fSampleInterval) < 2.0) {
        r.m_fSampleInterval = 2.0f;
        ShowInformBox("When frequency above 1000 Hz, minimum sample interval is 2 sec.");
    }
    if (static_cast<double>(r.m_fFrequency) < 10.01) {
        // The time the measuring cycles take, plus half a second.
        const double t = static_cast<double>(r.m_fAvrgCycles[5] / r.m_fFrequency) + 0.5;
        if (t > static_cast<double>(r.m_fSampleInterval)) {
            r.m_fSampleInterval = static_cast<float>(std::trunc(t + 0.5));
            ShowApplicationInfoBox(
                platform::Format("Sample interval is adjusted to %.0f sec.", static_cast<double>(r.m_fSampleInterval)));
        } else {
            r.m_fSampleInterval = static_cast<float>(std::trunc(static_cast<double>(r.m_fSampleInterval) + 0.5));
        }
    }
}

void CheckAcAmperometryPoints(CParamSmD& r, const ParamCheckEnvironment& env)
{
    r.m_fSampleInterval = PositiveOrMinimum(r.m_fSampleInterval, kAcAmpSampleIntervalMin);
    r.m_fRunTime = PositiveOrMinimum(r.m_fRunTime, kAcAmpRunTimeMin);

    const double shortest = env.fastComPort ? 0.00199999 / 6.0 : 0.00199999;
    const double runTime = r.m_fRunTime;
    const auto points = [runTime](float s) { return std::trunc(runTime / static_cast<double>(s) + 0.01); };
    const float entry = r.m_fSampleInterval;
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
    r.m_fSampleInterval = s;
    if (static_cast<double>(s) > 1.1 * static_cast<double>(entry))
        ShowInformBox("Sample interval is adjusted due to long data length.");
    if (1.0 / static_cast<double>(s) < 2.0 * static_cast<double>(r.m_fFrequency))
        ShowInformBox("Sample frequency is less than twice of signal frequency. Aliasing will occur.");
}

// Special step functions: six step times in r.m_fStepTime with companion times in r.m_fSweepRate.
void CheckSpecialSteps(CParamSmD& r, const ParamCheckEnvironment& env)
{
    int active = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        float& a = r.m_fStepTime[i];
        float& b = r.m_fSweepRate[i];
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
        if (r.m_fCycles > static_cast<float>(perStep)) r.m_fCycles = static_cast<float>(perStep);
    }
}

void CheckProbeGrid(CParamSmD& r)
{
    r.m_fIncrDist = PositiveOrMinimum(r.m_fIncrDist, kProbeImageIncrDistMin);
    const float x = std::fabs(r.m_fXDistance);
    const float y = std::fabs(r.m_fYDistance);
    // At most 512 increments in either direction.
    r.m_fIncrDist = DoubleWhile(r.m_fIncrDist, [x](float d) { return x / d > 512.0f; });
    r.m_fIncrDist = DoubleWhile(r.m_fIncrDist, [y](float d) { return y / d > 512.0f; });
    if (x / r.m_fIncrDist < 2.0f) r.ShowAdjustMessage(2);
    if (y / r.m_fIncrDist < 2.0f) r.ShowAdjustMessage(3);
}

void CheckProbeScanCurve(CParamSmD& r)
{
    if (r.m_fXDistance == 0.0f) {
        r.m_fXDistance = 1.0f;
        r.ShowAdjustMessage(4);
    }
    if (r.m_nModel == kModelNumberSm20 && r.m_nScanDirection == 2) {
        // A Z scan cannot regulate on current or impedance.
        if (r.m_nSecmMode == 2) {
            r.m_nSecmMode = 0;
            r.ShowAdjustMessage(8);
        }
        if (r.m_nSecmMode == 4) {
            r.m_nSecmMode = 0;
            r.ShowAdjustMessage(8);
        }
    }
}

// Pass 5: pulse timing and the probe's second channel.
void CheckPulseTiming(CParamSmD& r)
{
    switch (r.m_nTechnique) {
    case TECH_SCV:
        if (static_cast<double>(r.m_fSampleWidth) >= static_cast<double>(r.m_fPulsePeriod) - 0.0001)
            r.m_fSampleWidth = r.m_fPulsePeriod / 2.0f;
        return;
    case TECH_DPV:
    case TECH_NPV:
        if (r.m_fPulsePeriod < 2.0f * r.m_fPulseWidth) r.m_fPulseWidth = r.m_fPulsePeriod / 2.0f;
        if (r.m_fSampleWidth >= r.m_fPulseWidth) r.m_fSampleWidth = r.m_fPulseWidth / 2.0f;
        {
            const double minPeriod =
                static_cast<double>(r.m_fPulseWidth) + static_cast<double>(r.m_fSampleWidth) + 0.0025;
            if (static_cast<double>(r.m_fPulsePeriod) < minPeriod) r.m_fPulsePeriod = static_cast<float>(minPeriod);
        }
        return;
    case TECH_DNPV:
        if (static_cast<double>(r.m_fPulseWidth) + static_cast<double>(r.m_fPulseWidth2) + 0.01 >
            static_cast<double>(r.m_fPulsePeriod)) {
            r.m_fPulseWidth = r.m_fPulsePeriod / 3.0f;
            r.m_fPulseWidth2 = r.m_fPulsePeriod / 3.0f;
        }
        if (r.m_fSampleWidth >= r.m_fPulseWidth) r.m_fSampleWidth = r.m_fPulseWidth / 2.0f;
        if (r.m_fSampleWidth >= r.m_fPulseWidth2) r.m_fSampleWidth = r.m_fPulseWidth2 / 2.0f;
        return;
    case TECH_SECM:
    case TECH_PSC: CheckProbeChannels(r); return;
    default: return;
    }
}

void CheckProbeChannels(CParamSmD& r)
{
    if (r.m_nSecmMode == 1 && (r.m_bI2On || r.m_bE2On)) {
        r.ShowAdjustMessage(10);
        r.m_bI2On = 0;
        r.m_bE2On = 0;
    }
    // Second current channel refused per mode: constant current, impedance, constant impedance.
    struct ModeRule {
        int mode;
        int warning;
    };
    static constexpr std::array<ModeRule, 3> kNoSecondCurrent{{{2, 11}, {3, 14}, {4, 11}}};
    for (const ModeRule& rule : kNoSecondCurrent) {
        if (r.m_nSecmMode == rule.mode && r.m_bI2On) {
            r.ShowAdjustMessage(rule.warning);
            r.m_bI2On = 0;
        }
    }
}

// Pass 6, multi-potential steps: keep the number of points inside the data length and every
// step's points inside a 16-bit count.
void CheckMultiStepPoints(CParamSmD& r, const ParamCheckEnvironment& env)
{
    if (env.dataPointInterval == kSparseStepRecordingDataPointInterval) return;

    r.m_fSampleInterval = PositiveOrMinimum(r.m_fSampleInterval, kStepSampleIntervalMin);
    r.m_fCycles = FiniteOr(r.m_fCycles, kStepCyclesMin);
    for (float& t : r.m_fStepTime) t = FiniteOr(t, 0.0f);
    for (float& t : r.m_fStepTime2) t = FiniteOr(t, 0.0f);

    double total = 0.0;
    for (float t : r.m_fStepTime) total += t;
    for (float t : r.m_fStepTime2) total += t;

    double limit = env.dataLength;
    const double shortest = env.fastComPort ? 0.002 / 6.0 : 0.002;
    if (static_cast<double>(r.m_fSampleInterval) < shortest - 0.00001) limit = 262120.0;

    const double cycles = r.m_fCycles;
    float s =
        DoubleWhile(r.m_fSampleInterval, [&](float v) { return total / static_cast<double>(v) * cycles > limit; });
    // Each step's point count must fit a 16-bit word.
    const auto fitStep = [&s](float t) {
        s = DoubleWhile(s, [t](float v) { return static_cast<double>(t) / v > 65535.0; });
    };
    std::for_each(r.m_fStepTime.begin(), r.m_fStepTime.end(), fitStep);
    std::for_each(r.m_fStepTime2.begin(), r.m_fStepTime2.end(), fitStep);
    if (r.m_fSampleInterval < s) {
        r.ShowAdjustMessage(20);
        r.m_fSampleInterval = s;
    }
}

// Pass 7, probe imaging and scan curve: the motor moves at most 1500 um/s. Only when neither
// probe pulse is timed.
void CheckProbeMotorSpeed(CParamSmD& r)
{
    if (r.m_fPulseDuration > 0.0f || r.m_fPulse2Duration > 0.0f) return;
    const float minDist = r.m_nTechnique == TECH_PSC ? kScanCurveIncrDistMin : kProbeImageIncrDistMin;
    r.m_fIncrDist = PositiveOrMinimum(r.m_fIncrDist, minDist);
    r.m_fIncrTime = PositiveOrMinimum(r.m_fIncrTime, kProbeIncrTimeMin);

    const float dist = r.m_fIncrDist;
    const auto tooFast = [dist](float time) { return dist / time > 1500.0f; };
    if (tooFast(r.m_fIncrTime)) {
        r.m_fIncrTime *= 2.0f;
        r.ShowAdjustMessage(19);
    }
    r.m_fIncrTime = DoubleWhile(r.m_fIncrTime, tooFast);
}

} // namespace qrx::test::frozen
