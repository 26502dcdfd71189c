/*
 * Corrects technique parameters in place: the functions here take the caller's fields by
 * reference, rewrite values that break a rule and report through a notifier where they are given
 * one. No state is kept between calls, so what links the functions is the order in which the
 * caller runs them on the same fields. Order matters inside them too, because a later test reads
 * the value an earlier one has just stored. Limits have to be ordered before a direction or a
 * window width is taken from them, and CheckImpedanceTimeRunTime divides by the interval that
 * CheckImpedanceTimeInterval has made positive.
 */
#include "techniques/check_families.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "techniques/adjust_messages.h"
#include "techniques/param_rules.h"

namespace qrx {

namespace {

void Warn(const WarningNotifier& warn, int index)
{
    // Calling an empty std::function throws std::bad_function_call, so this test is what allows a
    // caller to pass no notifier.
    if (warn) warn(index);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rounding

void RoundPotentialsToMillivolt(float& initE, float& highE, float& lowE, float& finalE)
{
    // All four potentials go to the same grid because the limit rules compare them with ==. Inputs
    // of 0.1001 and 0.1004 both land on 0.100 and then count as equal.
    initE = RoundNearest(initE, 0.001f);
    highE = RoundNearest(highE, 0.001f);
    lowE = RoundNearest(lowE, 0.001f);
    finalE = RoundNearest(finalE, 0.001f);
}

void SnapQuietTime(float& quietTime) { quietTime = RoundDownTolerant(quietTime, 0.1f); }

// ---------------------------------------------------------------------------------------------
// Limits and the initial direction

bool SwapLimitsIfReversed(float& lowE, float& highE)
{
    // The negated form also covers NaN, which fails the comparison and leaves both limits in
    // place. Equal limits return false.
    if (!(lowE > highE)) return false;
    std::swap(lowE, highE);
    return true;
}

void WindowFromInitAndFinal(float initE, float finalE, float& highE, float& lowE, float& initPolarity)
{
    // Equal potentials take the else branch, which gives a collapsed window and polarity 0.
    if (initE < finalE) {
        highE = finalE;
        lowE = initE;
        initPolarity = 1.0f;
    } else {
        highE = initE;
        lowE = finalE;
        initPolarity = 0.0f;
    }
}

void DeriveInitialDirection(float highE, float lowE, float initE, float& initPolarity)
{
    // The tests are independent and a later one overrides an earlier one, so the limits must
    // already be ordered: with high below init and low above init, the first two would both fire
    // and the second would win. When all three potentials are equal none fires and the polarity
    // stays as it was.
    if (highE < initE) initPolarity = 0.0f;
    if (lowE > initE) initPolarity = 1.0f;
    if (lowE == initE && highE != initE) initPolarity = 1.0f;
    if (highE == initE && lowE != initE) initPolarity = 0.0f;
}

void LimitsToInit(float initE, float& highE, float& lowE, float& initPolarity)
{
    // Once the limits are ordered, at most one of the two range tests below can fire. Example:
    // init 0.5 with limits -0.1 and 0.2 raises high to 0.5 and sets polarity 0, and the last
    // equality test confirms that 0.
    SwapLimitsIfReversed(lowE, highE);
    if (highE < initE) {
        highE = initE;
        initPolarity = 0.0f;
    }
    if (lowE > initE) {
        lowE = initE;
        initPolarity = 1.0f;
    }
    if (lowE == initE && highE != initE) initPolarity = 1.0f;
    if (highE == initE && lowE != initE) initPolarity = 0.0f;
}

void CheckCyclicLimits(float initE, float& highE, float& lowE, float& finalE, float& initPolarity, float& cycles,
                       float& segments, int& enableFinalE)
{
    CheckCyclicLimits(initE, highE, lowE, finalE, initPolarity, cycles, segments, enableFinalE, CyclicLimitOptions{});
}

void CheckCyclicLimits(float initE, float& highE, float& lowE, float& finalE, float& initPolarity, float& cycles,
                       float& segments, int& enableFinalE, const CyclicLimitOptions& options)
{
    // With one segment the function returns before the clamp and the segment drop, so segments
    // cannot go from 1 to 0 here.
    if (segments == 1.0f) enableFinalE = 0;

    // A collapsed window is opened towards the initial potential.
    if (lowE == highE) {
        // With init 0 and both limits at 0.3, low becomes 0 and the polarity 1. If the first test
        // raises high to init, the second no longer holds. A window collapsed exactly on init
        // stays collapsed.
        if (highE < initE) {
            highE = initE;
            initPolarity = 0.0f;
        }
        if (highE > initE) {
            lowE = initE;
            initPolarity = 1.0f;
        }
    }
    if (options.polarity == CyclicPolarity::FromWindowOrder) {
        // This test must see the limits before the swap. After it a reversed pair would look like
        // an ordered one and get polarity 1 instead of 0.
        if (lowE < highE) initPolarity = 1.0f;
        if (SwapLimitsIfReversed(lowE, highE)) initPolarity = 0.0f;
    } else {
        SwapLimitsIfReversed(lowE, highE);
    }
    // Runs after either polarity source, so a start on or outside a limit overrides the direction
    // taken from the window order.
    DeriveInitialDirection(highE, lowE, initE, initPolarity);

    if (!enableFinalE) return;
    // The clamp relies on the limits being ordered by now. With finalE inside the window, the
    // one-sided comparisons for nearLow and nearHigh are enough.
    if (finalE > highE) finalE = highE;
    if (finalE < lowE) finalE = lowE;

    // A final potential within 10 mV of the vertex where the scan ends anyway replaces the
    // extra final segment by dropping one segment.
    const bool single = options.margins == MarginPrecision::Single;
    // 0.01f widened to double is about 0.0099999998, a little under 0.01. For a lowE of 0 and a
    // finalE of 0.01f, the strict comparison is therefore true with the double margin and false
    // with the single one, where both sides are equal.
    const double addend = single ? static_cast<double>(0.001f) : 0.001;
    const double margin = single ? static_cast<double>(0.01f) : 0.01;
    // The addend lets a cycle count just under a whole number count as that number: 3.9995 gives
    // 4.
    const int n = TruncToInt(static_cast<double>(cycles) + addend);
    const bool even = n % 2 == 0;
    const bool nearLow = static_cast<double>(finalE) < static_cast<double>(lowE) + margin;
    const bool nearHigh = static_cast<double>(finalE) > static_cast<double>(highE) - margin;
    auto dropSegment = [&] {
        cycles -= 1.0f;
        segments -= 1.0f;
        enableFinalE = 0;
    };
    // Example: low -0.2, high 0.6, polarity 0, cycles 4 and finalE -0.195. The count is even and
    // -0.195 is below -0.19, so cycles becomes 3, segments loses one and finalE is switched off.
    // In a window narrower than 20 mV both near flags can be true, but the polarity selects only
    // one test, so one segment at most goes. A polarity other than exactly 0 or 1 drops nothing.
    if (even) {
        if (initPolarity == 0.0f && nearLow) dropSegment();
        if (initPolarity == 1.0f && nearHigh) dropSegment();
    } else {
        if (initPolarity == 0.0f && nearHigh) dropSegment();
        if (initPolarity == 1.0f && nearLow) dropSegment();
    }
}

void CheckChronoamperometryLimits(float initE, float& highE, float& lowE, float& initPolarity)
{
    SwapLimitsIfReversed(lowE, highE);
    // Unlike LimitsToInit, this leaves an open window that excludes the start as it is: limits 0.1
    // and 0.3 with init 0.5 keep their values and only the polarity becomes 0.
    DeriveInitialDirection(highE, lowE, initE, initPolarity);
    // A collapsed window away from the initial potential is widened to take it in.
    if (lowE == highE && lowE != initE) {
        if (highE < initE) highE = initE;
        if (lowE > initE) lowE = initE;
    }
}

bool ClearHoldTimesForAuxRecording(int auxRecording, float& highHoldTime, float& lowHoldTime)
{
    if (!auxRecording) return false;
    highHoldTime = 0.0f;
    lowHoldTime = 0.0f;
    return true;
}

bool HalveIntervalForShortCurrentTimes(float& sampleInterval, float cathodicTime, float anodicTime)
{
    bool changed = false;
    // The anodic time is tested against the interval the cathodic time may already have shortened.
    // Example: interval 0.1, cathodic 0.15 and anodic 0.1 give 0.075 first, then 0.1 / 0.075 is
    // below 2 and the interval ends at 0.05, which suits both times.
    for (const float t : {cathodicTime, anodicTime}) {
        if (static_cast<double>(t) / static_cast<double>(sampleInterval) < 2.0) {
            sampleInterval = t / 2.0f;
            changed = true;
        }
    }
    return changed;
}

// ---------------------------------------------------------------------------------------------
// Sweep sample interval

void SnapSweepInterval(float& sampleInterval) { sampleInterval = RoundNearestMinus(sampleInterval, 0.001f); }

bool CheckSweepIntervalLadder(float& sampleInterval)
{
    // The bound lies just under 1 mV, so a stored 0.001f is snapped and does not enter the ladder.
    if (static_cast<double>(sampleInterval) > 0.0009999) {
        SnapSweepInterval(sampleInterval);
        return false;
    }
    for (const IntervalRung& rung : kSweepIntervalLadder) {
        // The rung bounds lie just above the nominal values, so an interval already on the ladder
        // maps to itself: 0.0002 is not above 0.0002001 and stays, while 0.0003 becomes 0.0005.
        // The stored values are the exact float constants that CheckSweepSampleInterval later
        // compares with ==.
        const double v = sampleInterval;
        if (v > rung.above && v <= rung.atMost) sampleInterval = rung.becomes;
    }
    return true;
}

void CheckSweepSampleInterval(float& sampleInterval, float scanRate, float highE, float lowE, bool needsMillivolt,
                              bool silentMillivolt, const SweepIntervalWarnings& warnings, const WarningNotifier& warn)
{
    // 0.001f widens to slightly more than 0.001, so an interval already at 1 mV passes this test
    // and the next without a warning or a change.
    if (needsMillivolt && static_cast<double>(sampleInterval) < 0.001) {
        Warn(warn, warnings.raisedForSettings);
        sampleInterval = 0.001f;
    }
    if (silentMillivolt && static_cast<double>(sampleInterval) < 0.001) sampleInterval = 0.001f;

    if (!CheckSweepIntervalLadder(sampleInterval)) return;
    // This and the two window tests each store a value that the tests after them reject, so one
    // call shows at most one warning.
    if (static_cast<double>(scanRate) > 0.0010001) {
        Warn(warn, warnings.slowScanOnly);
        sampleInterval = 0.001f;
    }
    // Needs ordered limits: with high below low the difference is negative and neither wide-window
    // test can fire.
    const double window = static_cast<double>(highE) - static_cast<double>(lowE);
    if (window > 6.5535 && sampleInterval == 0.0005f) {
        Warn(warn, warnings.wideWindow500);
        sampleInterval = 0.001f;
    }
    if (window > 6.5535 && sampleInterval == 0.0001f) {
        Warn(warn, warnings.wideWindow100);
        sampleInterval = 0.0002f;
    }
}

// ---------------------------------------------------------------------------------------------
// Steps and pulses

void CheckStaircaseIncrement(float& incrE, float& pulsePeriod)
{
    // Rounding to 0.1 mV comes first and the ranges then pick the final step: 0.00037 becomes
    // 0.0003 and then 0.0002, 0.0007 becomes 0.0005, and 0.0037 becomes 0.003. The gaps around
    // 0.0001, 0.0005 and 0.001 keep those values from being moved by float error.
    incrE = RoundDownTolerant(incrE, 0.0001f);
    const auto within = [&incrE](double lo, double hi) {
        const double v = incrE;
        return v > lo && v < hi;
    };
    if (within(0.00011, 0.00049)) incrE = 0.0002f;
    if (within(0.00051, 0.00099)) incrE = 0.0005f;
    if (static_cast<double>(incrE) > 0.00101) incrE = RoundDownTolerant(incrE, 0.001f);
    pulsePeriod = RoundDownTolerant(pulsePeriod, 0.001f);
}

void CheckPulseWidthLadder(float& pulseWidth)
{
    pulseWidth = RoundDownTolerant(pulseWidth, 0.0001f);
    // The rungs work as a cascade, each rounding what the previous one left: 12.3456 goes to
    // 12.3455, 12.345, 12.34 and finally 12.3.
    for (const WidthRung& rung : kPulseWidthLadder) {
        if (static_cast<double>(pulseWidth) > rung.above) pulseWidth = RoundDownTolerant(pulseWidth, rung.step);
    }
    if (static_cast<double>(pulseWidth) > 100.0) pulseWidth = std::trunc(pulseWidth);
}

void SnapPulseGrid(float& incrE, float& pulseWidth, float& pulseWidth2, float& pulsePeriod)
{
    incrE = RoundDownTolerant(incrE, 0.001f);
    pulseWidth = RoundDownTolerant(pulseWidth, 0.001f);
    pulseWidth2 = RoundDownTolerant(pulseWidth2, 0.001f);
    pulsePeriod = RoundDownTolerant(pulsePeriod, 0.001f);
}

void SnapIncrement(float& incrE) { incrE = RoundDownTolerant(incrE, 0.001f); }

void CheckHydrodynamicModulation(float& incrE, float rotationRate, float& amplitude)
{
    SnapIncrement(incrE);
    if (rotationRate < amplitude) amplitude = rotationRate;
}

void CheckBulkElectrolysis(float& sampleInterval, float& holdTime)
{
    sampleInterval = RoundNearestMinus(sampleInterval, 0.01f);
    holdTime = RoundNearestMinus(holdTime, 1.0f);
}

void CheckTimeBaseRunTime(float& runTime, float& sampleInterval, ZeroValuePolicy policy)
{
    if (policy == ZeroValuePolicy::RaiseToDialogMinimum) {
        // A zero or negative run time would make the sample interval zero or negative.
        runTime = PositiveOrMinimum(runTime, kTimeBaseRunTimeMin);
        sampleInterval = PositiveOrMinimum(sampleInterval, kTimeBaseSampleIntervalMin);
    }
    // Near 1000000 a float can only step by 0.0625, so a 1 ms grid has no meaning for longer run
    // times. The rounding comes before the next line so that the tenth is taken from the final run
    // time: 0.5 s limits the interval to 0.05 s.
    if (static_cast<double>(runTime) <= 1000000.0) runTime = RoundDownTolerant(runTime, 0.001f);
    if (sampleInterval > runTime / 10.0f) sampleInterval = runTime / 10.0f;
}

void SnapIncrement(float& incrE, IncrementSign sign)
{
    // Rounding the magnitude gives mirrored results for both signs: 0.00295 and -0.00295 end at
    // 0.003 and -0.003.
    if (sign == IncrementSign::MagnitudeSignKept && incrE < 0.0f) incrE = -RoundDownTolerant(-incrE, 0.001f);
    else SnapIncrement(incrE);
}

void CheckTriplePulsePolarity(float& incrE, float finalE, float thirdPulseE, float& initPolarity, IncrementSign sign)
{
    SnapIncrement(incrE, sign);
    // The test runs on the snapped increment, so a small one such as 0.0004, which snaps to 0,
    // leaves the polarity alone.
    if (incrE != 0.0f) initPolarity = finalE >= thirdPulseE ? 1.0f : 0.0f;
}

int CheckSpecialSteps(std::span<float, 6> stepTimes, std::span<float, 6> widths, float& cycles, int dataLength)
{
    int sampled = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        float& a = stepTimes[i];
        float& b = widths[i];
        // The two thresholds lie just under 0.01 and 0.005, so those values stored as floats are
        // kept. A positive step time that survives is therefore at least about 0.01, which keeps
        // the reduced width below positive.
        if (a > 0.0f && static_cast<double>(a) < 0.009999) a = 0.0f;
        if (b > 0.0f && static_cast<double>(b) < 0.004999) b = 0.005f;
        if (i % 2 == 1) {
            if (a == 0.0f) b = 0.0f;
            // Example: a step time of 0.02 with a width of 0.018 leaves only 0.002, so the width
            // becomes 0.015 and the step still counts as sampled.
            if (a > 0.0f && static_cast<double>(a) - static_cast<double>(b) < 0.005)
                b = static_cast<float>(static_cast<double>(a) - 0.005);
            if (b > 0.0f) ++sampled;
        }
    }
    if (sampled > 0) {
        // The check on sampled prevents a division by zero. The division is an integer one: 1000
        // points over 3 sampled steps allow 333 cycles.
        const int perStep = dataLength / sampled;
        if (cycles > static_cast<float>(perStep)) cycles = static_cast<float>(perStep);
    }
    return sampled;
}

bool CheckStaircaseSampleWidth(float& sampleWidth, float pulsePeriod)
{
    // Example: with a period of 0.1 a width of 0.09995 reaches the bound of 0.0999 and becomes
    // 0.05.
    if (!(static_cast<double>(sampleWidth) >= static_cast<double>(pulsePeriod) - 0.0001)) return false;
    sampleWidth = pulsePeriod / 2.0f;
    return true;
}

void CheckPulseTiming(float& pulseWidth, float& sampleWidth, float& pulsePeriod, PulseConflict conflict)
{
    // The steps depend on each other in this order: pulse width, then the sampling width below it,
    // then the period that must hold both. The period can grow even with WidthGivesWay: period
    // 0.006, width 0.003 and sampling width 0.002 pass the first two tests, but their minimum of
    // 0.0075 replaces the period.
    if (pulsePeriod < 2.0f * pulseWidth) {
        if (conflict == PulseConflict::WidthGivesWay) pulseWidth = pulsePeriod / 2.0f;
        else pulsePeriod = 2.0f * pulseWidth;
    }
    if (sampleWidth >= pulseWidth) sampleWidth = pulseWidth / 2.0f;
    const double minPeriod = static_cast<double>(pulseWidth) + static_cast<double>(sampleWidth) + 0.0025;
    if (static_cast<double>(pulsePeriod) < minPeriod) pulsePeriod = static_cast<float>(minPeriod);
}

void CheckDoublePulseThirds(float& pulseWidth, float& pulseWidth2, float& sampleWidth, float pulsePeriod)
{
    if (static_cast<double>(pulseWidth) + static_cast<double>(pulseWidth2) + 0.01 > static_cast<double>(pulsePeriod)) {
        pulseWidth = pulsePeriod / 3.0f;
        pulseWidth2 = pulsePeriod / 3.0f;
    }
    // The second test sees the result of the first, so a positive sampling width ends below both
    // pulse widths. With widths 0.04 and 0.01, a sampling width of 0.05 becomes 0.02 and then
    // 0.005.
    if (sampleWidth >= pulseWidth) sampleWidth = pulseWidth / 2.0f;
    if (sampleWidth >= pulseWidth2) sampleWidth = pulseWidth2 / 2.0f;
}

// ---------------------------------------------------------------------------------------------
// A.C. and impedance

void OrderImpedanceFrequencies(float& highFreq, float& lowFreq)
{
    if (highFreq < lowFreq) std::swap(highFreq, lowFreq);
    if (highFreq == lowFreq) highFreq = 10.0f * lowFreq;
}

void CheckImpedanceDecades(float& highFreq, float& lowFreq, ImpedanceDecades decades)
{
    OrderImpedanceFrequencies(highFreq, lowFreq);
    const auto high = [&highFreq] { return static_cast<double>(highFreq); };
    // The tests run from the highest decade down, and a value just moved to a decade falls outside
    // the ranges below it: 5000 becomes 10000 and stays there. Values slightly above a decade are
    // left alone, such as 10050 in the first table or 100500 in the second.
    if (decades == ImpedanceDecades::UpTo100kHz) {
        if (high() > 10100.0) highFreq = 100000.0f;
        if (high() < 10000.0 && high() > 1010.0) highFreq = 10000.0f;
        if (high() < 1000.0 && high() > 101.0) highFreq = 1000.0f;
        if (high() < 100.0 && high() > 10.1) highFreq = 100.0f;
    } else {
        if (high() > 101000.0) highFreq = 1000000.0f;
        if (high() > 10010.0 && high() <= 100000.0) highFreq = 100000.0f;
        if (high() > 1001.0 && high() <= 10000.0) highFreq = 10000.0f;
        if (high() > 100.1 && high() <= 1000.0) highFreq = 1000.0f;
        if (high() > 10.01 && high() <= 100.0) highFreq = 100.0f;
    }
    const auto low = [&lowFreq] { return static_cast<double>(lowFreq); };
    // Each lower bound is one percent under a decade, so a value just short of it goes up to it
    // while the others go down: 995 becomes 1000, but 500 becomes 100.
    if (low() < 10000.0 && low() > 990.0) lowFreq = 1000.0f;
    if (low() < 1000.0 && low() > 99.0) lowFreq = 100.0f;
    if (low() < 100.0 && low() > 9.9) lowFreq = 10.0f;
}

void CheckImpedanceTimeInterval(float& frequency, float& sampleInterval, float& cycles, float floorAbove10Hz)
{
    // The division below needs a positive frequency.
    frequency = PositiveOrMinimum(frequency, kImptFrequencyMin);
    cycles = FiniteOr(cycles, kImptCyclesMin);
    sampleInterval = FiniteOr(sampleInterval, kImptSampleIntervalMin);

    if (static_cast<double>(frequency) > 10.01) {
        if (floorAbove10Hz > 0.0f && sampleInterval < floorAbove10Hz) sampleInterval = floorAbove10Hz;
    } else {
        // The time of that many periods, stored as a float.
        const float periods = static_cast<float>(1.0 / static_cast<double>(frequency) * static_cast<double>(cycles));
        // Example: 3 cycles at 0.1 Hz take 30 s, so an interval of 5 becomes 30. A cycle count so
        // large that the product overflows to infinity is ignored and the interval is kept.
        if (std::isfinite(periods) && periods > sampleInterval) sampleInterval = periods;
    }
    sampleInterval = SnapToStep(sampleInterval, 1.0, 0.4);
    // Whole seconds: an interval below 0.6 s would become 0 and the run time rule divides by it.
    if (!(sampleInterval >= 1.0f)) sampleInterval = 1.0f;
}

void CheckImpedanceTimeInterval(float& frequency, float& sampleInterval, float& cycles, float floorAbove10Hz,
                                ZeroValuePolicy policy)
{
    // The test comes before the call because the other form would replace the bad frequency and go
    // on to change the interval.
    if (policy == ZeroValuePolicy::SkipRule && !(std::isfinite(frequency) && frequency > 0.0f)) return;
    CheckImpedanceTimeInterval(frequency, sampleInterval, cycles, floorAbove10Hz);
}

void CheckImpedanceTimeRunTime(float sampleInterval, float& runTime)
{
    // The interval must not be 0. When it is in whole seconds, ten intervals are whole seconds too
    // and the snap below keeps them: an interval of 3 turns a run time of 20 into 30.
    if (static_cast<double>(runTime) / static_cast<double>(sampleInterval) < 10.0) runTime = 10.0f * sampleInterval;
    runTime = SnapToStep(runTime, 1.0, 0.4);
}

void NormaliseAcFrequency(float& frequency, AcBelowOneHz belowOne)
{
    // Infinity divided by 10 stays infinity, so without this return the loop below would never
    // end.
    if (!std::isfinite(frequency)) return;
    if (belowOne == AcBelowOneHz::RaiseToOne && frequency < 1.0f) frequency = 1.0f;
    float t = frequency;
    float u = 1.0f;
    while (t >= 10.0f) {
        t /= 10.0f;
        u /= 10.0f;
    }
    // Example: 730 is divided twice, leaving t at 7.3 and u at 0.01, and the frequency becomes
    // about 500. With Keep, a frequency below 1 matches no branch and is unchanged.
    if (t >= 5.0f) frequency = 5.0f / u;
    else if (t >= 2.0f) frequency = 2.0f / u;
    else if (t >= 1.0f) frequency = 1.0f / u;
}

bool CheckAcSamplePeriod(float frequency, float& pulsePeriod)
{
    // Of the normalised frequencies 1, 2 and 5 Hz, the bound of 2.1 catches the first two.
    if (!(static_cast<double>(frequency) < 2.1 && pulsePeriod < 2.0f)) return false;
    pulsePeriod = 2.0f;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Multi-potential steps: the data-point budget

PlainNotifier PlainWarningBox(const char* text)
{
    // The lambda holds the pointer, not a copy of the characters, so the text must outlive the
    // notifier, as a string literal does. It must not be null, since a std::string is built from
    // it when the box is shown.
    return [text] { ShowWarningWithoutBeep(text); };
}

bool CheckStepPointBudget(float& sampleInterval, float& cycles, std::span<float> durations,
                          std::span<float> moreDurations, const ParamCheckEnvironment& env, const PlainNotifier& notify,
                          StepSumPrecision sum)
{
    return CheckStepPointBudget(sampleInterval, cycles, durations, moreDurations, env, notify, sum,
                                ZeroValuePolicy::RaiseToDialogMinimum);
}

bool CheckStepPointBudget(float& sampleInterval, float& cycles, std::span<float> durations,
                          std::span<float> moreDurations, const ParamCheckEnvironment& env, const PlainNotifier& notify,
                          StepSumPrecision sum, ZeroValuePolicy policy)
{
    if (policy == ZeroValuePolicy::SkipRule && !(std::isfinite(sampleInterval) && sampleInterval > 0.0f)) return false;
    sampleInterval = PositiveOrMinimum(sampleInterval, kStepSampleIntervalMin);
    cycles = FiniteOr(cycles, kStepCyclesMin);
    // An infinite duration would keep the point count above the limit and double the interval
    // almost to the largest float, and a NaN would make the comparison false and disable the
    // limit.
    for (float& t : durations) t = FiniteOr(t, 0.0f);
    for (float& t : moreDurations) t = FiniteOr(t, 0.0f);

    double total = 0.0;
    if (sum == StepSumPrecision::Double) {
        for (float t : durations) total += t;
        for (float t : moreDurations) total += t;
    } else {
        // Each addition rounds to float, so the total can differ slightly from the double sum and
        // tip a comparison that lies close to the limit.
        float single = 0.0f;
        for (float t : durations) single += t;
        for (float t : moreDurations) single += t;
        total = single;
    }

    double limit = env.dataLength;
    const double shortest = env.fastComPort ? 0.002 / 6.0 : 0.002;
    // The limit is chosen once from the interval as entered and is not reconsidered while the
    // interval doubles. Without the fast port the bound is 0.00199, so 0.001 gets 262120 while
    // 0.002 gets env.dataLength.
    if (static_cast<double>(sampleInterval) < shortest - 0.00001) limit = 262120.0;

    const double n = cycles;
    // Example: a total of 10 s, 100 cycles and an interval of 0.001 with the limit 262120 give
    // 1000000 points, then 500000 at 0.002 and 250000 at 0.004, where the doubling stops.
    float s = DoubleWhile(sampleInterval, [&](float v) { return total / static_cast<double>(v) * n > limit; });
    // Each step's point count must fit a 16-bit word.
    const auto fitStep = [&s](float t) {
        s = DoubleWhile(s, [t](float v) { return static_cast<double>(t) / v > 65535.0; });
    };
    // The interval s only grows from step to step, so a step that was fitted earlier still fits,
    // and so does the total.
    std::for_each(durations.begin(), durations.end(), fitStep);
    std::for_each(moreDurations.begin(), moreDurations.end(), fitStep);
    // The result reports doubling alone: an interval replaced by the minimum at the top and not
    // doubled afterwards still returns false.
    if (!(sampleInterval < s)) return false;
    // The notifier runs before the new interval is stored, so code that reads the field from it
    // sees the value before doubling.
    if (notify) notify();
    sampleInterval = s;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Scanning probe

void CheckProbeGrid(float& incrDist, float xDistance, float yDistance, ZeroValuePolicy policy, float incrDistMin,
                    const ProbeGridWarnings& warnings, const WarningNotifier& warn)
{
    if (policy == ZeroValuePolicy::RaiseToDialogMinimum) incrDist = PositiveOrMinimum(incrDist, incrDistMin);
    else if (!(std::isfinite(incrDist) && incrDist > 0.0f)) return;
    const float x = std::fabs(xDistance);
    const float y = std::fabs(yDistance);
    // At most 512 increments in either direction.
    incrDist = DoubleWhile(incrDist, [x](float d) { return x / d > 512.0f; });
    // Continues from the distance the X rule left, so both directions end within 512. Example: X
    // 2000, Y 3000 and a distance of 1 give 4 after X (500 increments) and 8 after Y (375).
    incrDist = DoubleWhile(incrDist, [y](float d) { return y / d > 512.0f; });
    // The warnings judge the final distance and change nothing. Doubling for a long direction can
    // leave too few steps in a short one: with X 2000 the distance 1 becomes 4, and a Y of 5 then
    // has only 1.25 increments.
    if (x / incrDist < 2.0f) Warn(warn, warnings.fewXSteps);
    if (y / incrDist < 2.0f) Warn(warn, warnings.fewYSteps);
}

bool CheckProbeZeroTravel(float& xDistance, int warning, const WarningNotifier& warn)
{
    if (xDistance != 0.0f) return false;
    xDistance = 1.0f;
    Warn(warn, warning);
    return true;
}

bool CheckProbeZScanMode(int& secmMode, std::span<const int> refusedModes, int warning, const WarningNotifier& warn)
{
    bool changed = false;
    // The comparison uses the current mode, so after a match the remaining entries are tested
    // against 0. A 0 later in the list would warn a second time.
    for (const int mode : refusedModes) {
        if (secmMode != mode) continue;
        secmMode = 0;
        Warn(warn, warning);
        changed = true;
    }
    return changed;
}

bool CheckProbeChannels(int secmMode, int& i2On, int& e2On, const ProbeChannelRules& rules, const WarningNotifier& warn)
{
    bool cleared = false;
    // Clearing both channels here also keeps the rules below from warning again for the same mode.
    if (secmMode == rules.potentiometryMode && (i2On || e2On)) {
        Warn(warn, rules.potentiometryWarning);
        i2On = 0;
        e2On = 0;
        cleared = true;
    }
    for (const ProbeModeRule& rule : rules.noSecondCurrent) {
        if (secmMode != rule.mode) continue;
        const bool both = rule.refuses == ProbeSecondChannel::CurrentOrE2;
        // With Current, E2 being on alone does not trigger the rule, and E2 keeps its setting when
        // i2 is cleared.
        if (!(i2On || (both && e2On))) continue;
        Warn(warn, rule.warning);
        i2On = 0;
        if (both) e2On = 0;
    }
    return cleared;
}

bool CheckProbeMotorSpeed(float& incrDist, float& incrTime, ZeroValuePolicy policy, float incrDistMin, int warning,
                          const WarningNotifier& warn, float maxSpeed)
{
    if (policy == ZeroValuePolicy::RaiseToDialogMinimum) {
        incrDist = PositiveOrMinimum(incrDist, incrDistMin);
        incrTime = PositiveOrMinimum(incrTime, kProbeIncrTimeMin);
    } else if (!(std::isfinite(incrDist) && incrDist > 0.0f && std::isfinite(incrTime) && incrTime > 0.0f)) {
        return false;
    }
    const float dist = incrDist;
    const auto tooFast = [dist, maxSpeed](float time) { return dist / time > maxSpeed; };
    if (!tooFast(incrTime)) return false;
    // The first doubling is done apart from the loop so that the warning appears once however many
    // follow. Example: a distance of 10 in 0.002 s is 5000, then 2500 at 0.004 and 1250 at 0.008,
    // which is within the default 1500. The notifier runs while the time is still 0.004.
    incrTime *= 2.0f;
    Warn(warn, warning);
    incrTime = DoubleWhile(incrTime, tooFast);
    return true;
}

} // namespace qrx
