// The check families on their own, over plain variables: the worked cases of the records that
// use them and values worked out by hand from the rules (doublings as powers of two, quotients
// by hand). Each table row is one case; the warnings a family shows are recorded by number.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "support/recording_message_box_host.h"
#include "techniques/check_families.h"

namespace qrx {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Collects the warning numbers a family shows.
struct Shown {
    std::vector<int> numbers;
    WarningNotifier Notifier()
    {
        return [this](int n) { numbers.push_back(n); };
    }
};

TEST(CheckFamilies, RoundingOfPotentialsAndQuietTime)
{
    float init = 0.0005f, high = -0.0005f, low = 0.0004f, final = 1.2346f;
    RoundPotentialsToMillivolt(init, high, low, final);
    EXPECT_FLOAT_EQ(init, 0.001f); // halves away from zero
    EXPECT_FLOAT_EQ(high, -0.001f);
    EXPECT_EQ(low, 0.0f);
    EXPECT_FLOAT_EQ(final, 1.235f);

    struct Row {
        float in, out;
    };
    for (const Row& r : {Row{0.05f, 0.0f}, Row{0.09f, 0.1f}, Row{2.0f, 2.0f}, Row{1.75f, 1.7f}}) {
        float q = r.in;
        SnapQuietTime(q);
        EXPECT_FLOAT_EQ(q, r.out) << r.in;
    }
}

TEST(CheckFamilies, WindowAndDirection)
{
    struct Row {
        const char* name;
        float init, high, low, polarity;
        float wantHigh, wantLow, wantPolarity;
    };
    // Limits moved to the start (analyzer CV/CA): the polarity follows the moved limit.
    const Row toInit[] = {
        {"high below init", 0.5f, 0.2f, -0.2f, 1.0f, 0.5f, -0.2f, 0.0f},
        {"swapped, start inside keeps", 0.5f, 0.2f, 0.6f, 1.0f, 0.6f, 0.2f, 1.0f},
        {"low above init", 0.5f, 0.8f, 0.6f, 0.0f, 0.8f, 0.5f, 1.0f},
        {"start on the low edge", 0.2f, 0.8f, 0.2f, 0.0f, 0.8f, 0.2f, 1.0f},
        {"start on the high edge", 0.8f, 0.8f, 0.2f, 1.0f, 0.8f, 0.2f, 0.0f},
    };
    for (const Row& r : toInit) {
        SCOPED_TRACE(r.name);
        float high = r.high, low = r.low, polarity = r.polarity;
        LimitsToInit(r.init, high, low, polarity);
        EXPECT_EQ(high, r.wantHigh);
        EXPECT_EQ(low, r.wantLow);
        EXPECT_EQ(polarity, r.wantPolarity);
    }

    // Chronoamperometry of the record in use: a collapsed window away from Init E is widened.
    const Row widen[] = {
        {"collapsed below init", 0.5f, 0.2f, 0.2f, 1.0f, 0.5f, 0.2f, 0.0f},
        {"collapsed above init", -0.1f, 0.3f, 0.3f, 0.0f, 0.3f, -0.1f, 1.0f},
        {"reversed, start outside", 0.0f, 0.2f, 0.4f, 0.0f, 0.4f, 0.2f, 1.0f},
    };
    for (const Row& r : widen) {
        SCOPED_TRACE(r.name);
        float high = r.high, low = r.low, polarity = r.polarity;
        CheckChronoamperometryLimits(r.init, high, low, polarity);
        EXPECT_EQ(high, r.wantHigh);
        EXPECT_EQ(low, r.wantLow);
        EXPECT_EQ(polarity, r.wantPolarity);
    }

    float high = 9, low = 9, polarity = 1;
    WindowFromInitAndFinal(0.2f, -0.3f, high, low, polarity);
    EXPECT_EQ(high, 0.2f);
    EXPECT_EQ(low, -0.3f);
    EXPECT_EQ(polarity, 0.0f);
    WindowFromInitAndFinal(-0.3f, 0.2f, high, low, polarity);
    EXPECT_EQ(high, 0.2f);
    EXPECT_EQ(low, -0.3f);
    EXPECT_EQ(polarity, 1.0f);

    float holdHigh = 5, holdLow = 6;
    EXPECT_FALSE(ClearHoldTimesForAuxRecording(0, holdHigh, holdLow));
    EXPECT_EQ(holdHigh, 5.0f);
    EXPECT_TRUE(ClearHoldTimesForAuxRecording(1, holdHigh, holdLow));
    EXPECT_EQ(holdHigh, 0.0f);
    EXPECT_EQ(holdLow, 0.0f);
}

TEST(CheckFamilies, CyclicFinalPotentialDropsOneSegment)
{
    struct Row {
        const char* name;
        float init, high, low, final, polarity, segments;
        int enable;
        float wantFinal, wantSegments;
        int wantEnable;
    };
    const Row rows[] = {
        // Even count, negative start, ending near the low vertex: the final segment goes.
        {"4 segments, final at low", 0.0f, 0.5f, -0.5f, -0.5f, 0.0f, 4.0f, 1, -0.5f, 3.0f, 0},
        {"2 segments, final -0.495", 0.0f, 0.5f, -0.5f, -0.495f, 0.0f, 2.0f, 1, -0.495f, 1.0f, 0},
        {"2 segments, final -0.3 kept", 0.0f, 0.5f, -0.5f, -0.3f, 0.0f, 2.0f, 1, -0.3f, 2.0f, 1},
        // Odd count: the pairing is crossed; a final above the window is clamped first.
        {"3 segments, final clamped to high", 0.0f, 0.5f, -0.5f, 0.8f, 0.0f, 3.0f, 1, 0.5f, 2.0f, 0},
        {"one segment switches final off", 0.0f, 0.5f, -0.5f, 0.8f, 0.0f, 1.0f, 1, 0.8f, 1.0f, 0},
        {"final off: nothing", 0.0f, 0.5f, -0.5f, 0.8f, 0.0f, 4.0f, 0, 0.8f, 4.0f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        float high = r.high, low = r.low, final = r.final, polarity = r.polarity;
        float cycles = r.segments, segments = r.segments;
        int enable = r.enable;
        CheckCyclicLimits(r.init, high, low, final, polarity, cycles, segments, enable);
        EXPECT_EQ(final, r.wantFinal);
        EXPECT_EQ(segments, r.wantSegments);
        EXPECT_EQ(cycles, r.wantSegments);
        EXPECT_EQ(enable, r.wantEnable);
    }

    // A collapsed window opens towards the start.
    float high = 0.2f, low = 0.2f, final = 0, polarity = 0, cycles = 2, segments = 2;
    int enable = 0;
    CheckCyclicLimits(0.5f, high, low, final, polarity, cycles, segments, enable);
    EXPECT_EQ(high, 0.5f);
    EXPECT_EQ(low, 0.2f);
    EXPECT_EQ(polarity, 0.0f);
}

TEST(CheckFamilies, CyclicVariants)
{
    struct Row {
        const char* name;
        CyclicLimitOptions options;
        float init, high, low, final, polarity;
        float wantPolarity, wantSegments;
    };
    const CyclicLimitOptions fromStart{};
    const CyclicLimitOptions fromOrder{CyclicPolarity::FromWindowOrder, MarginPrecision::Double};
    const CyclicLimitOptions singleMargins{CyclicPolarity::FromStart, MarginPrecision::Single};
    const Row rows[] = {
        {"inside keeps the choice", fromStart, 0.0f, 0.5f, -0.5f, 0.2f, 0.0f, 0.0f, 2.0f},
        {"inside: window order sets 1", fromOrder, 0.0f, 0.5f, -0.5f, 0.2f, 0.0f, 1.0f, 2.0f},
        {"reversed: window order sets 0", fromOrder, 0.0f, -0.5f, 0.5f, 0.2f, 1.0f, 0.0f, 2.0f},
        {"all equal: the choice survives", fromOrder, 0.3f, 0.3f, 0.3f, 0.3f, 1.0f, 1.0f, 1.0f},
        // Final E 10 mV above Low E 0: near with a double margin, not with the single one.
        {"10 mV, double margin", fromStart, 0.3f, 0.5f, 0.0f, 0.01f, 0.0f, 0.0f, 1.0f},
        {"10 mV, single margin", singleMargins, 0.3f, 0.5f, 0.0f, 0.01f, 0.0f, 0.0f, 2.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        float high = r.high, low = r.low, final = r.final, polarity = r.polarity, cycles = 2, segments = 2;
        int enable = 1;
        CheckCyclicLimits(r.init, high, low, final, polarity, cycles, segments, enable, r.options);
        EXPECT_EQ(polarity, r.wantPolarity);
        EXPECT_EQ(segments, r.wantSegments);
    }
}

TEST(CheckFamilies, CurrentTimesHalveTheInterval)
{
    float s = 0.1f;
    EXPECT_TRUE(HalveIntervalForShortCurrentTimes(s, 0.01f, 1.0f)); // 0.01 / 0.1 < 2
    EXPECT_FLOAT_EQ(s, 0.005f);
    s = 0.1f;
    HalveIntervalForShortCurrentTimes(s, 1.0f, 0.1f); // the anodic time: 0.1 / 0.1 < 2
    EXPECT_FLOAT_EQ(s, 0.05f);
    s = 0.1f;
    EXPECT_FALSE(HalveIntervalForShortCurrentTimes(s, 0.2f, 0.3f)); // both exactly 2 or more
    EXPECT_FLOAT_EQ(s, 0.1f);
    s = 0.0f;
    EXPECT_FALSE(HalveIntervalForShortCurrentTimes(s, 0.0f, 0.0f)); // 0 / 0 is no quotient
    EXPECT_EQ(s, 0.0f);
}

TEST(CheckFamilies, SweepIntervalSnapAndLadder)
{
    struct Row {
        float in, snapped, laddered;
    };
    const Row rows[] = {
        {0.0007f, 0.001f, 0.001f}, {0.0015f, 0.001f, 0.001f}, {0.00152f, 0.002f, 0.002f}, {0.0006f, 0.001f, 0.001f},
        {0.0003f, 0.0f, 0.0005f},  {0.00015f, 0.0f, 0.0002f}, {4e-7f, 0.0f, 4e-7f},       {0.0042f, 0.004f, 0.004f},
        {0.00008f, 0.0f, 0.0001f}, {3e-5f, 0.0f, 5e-5f},      {1.5e-5f, 0.0f, 2e-5f},     {7e-6f, 0.0f, 1e-5f},
        {3e-6f, 0.0f, 5e-6f},      {1.5e-6f, 0.0f, 2e-6f},    {8e-7f, 0.0f, 1e-6f},
    };
    for (const Row& r : rows) {
        float a = r.in, b = r.in;
        SnapSweepInterval(a);
        CheckSweepIntervalLadder(b);
        EXPECT_FLOAT_EQ(a, r.snapped) << r.in;
        EXPECT_FLOAT_EQ(b, r.laddered) << r.in;
    }
}

TEST(CheckFamilies, SweepIntervalWarnings)
{
    struct Row {
        const char* name;
        float interval, scanRate, window;
        bool needsMillivolt, silent;
        float want;
        std::vector<int> warnings;
    };
    const Row rows[] = {
        {"ladder then too fast", 0.0004f, 0.1f, 1.0f, false, false, 0.001f, {21}},
        {"slow scan keeps 0.5 mV", 0.0005f, 0.001f, 1.0f, false, false, 0.0005f, {}},
        {"settings first, then no 21", 0.0002f, 0.1f, 1.0f, true, false, 0.001f, {24}},
        {"wide window at 0.5 mV", 0.0005f, 0.001f, 7.0f, false, false, 0.001f, {22}},
        {"wide window at 0.1 mV", 0.0001f, 0.001f, 7.0f, false, false, 0.0002f, {23}},
        {"silent raise", 0.0002f, 0.1f, 1.0f, false, true, 0.001f, {}},
        {"above 1 mV only snapped", 0.0042f, 10.0f, 7.0f, true, false, 0.004f, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Shown shown;
        float s = r.interval;
        CheckSweepSampleInterval(s, r.scanRate, r.window / 2, -r.window / 2, r.needsMillivolt, r.silent,
                                 SweepIntervalWarnings{}, shown.Notifier());
        EXPECT_FLOAT_EQ(s, r.want);
        EXPECT_EQ(shown.numbers, r.warnings);
    }
    // The numbers are the record's.
    Shown shown;
    float s = 0.0002f;
    CheckSweepSampleInterval(s, 0.1f, 0.5f, -0.5f, false, false, SweepIntervalWarnings{1, 2, 3, 4}, shown.Notifier());
    EXPECT_EQ(shown.numbers, std::vector<int>{2});
}

TEST(CheckFamilies, StepAndPulseGrids)
{
    struct Row {
        float in, out;
    };
    for (const Row& r : {Row{0.0003f, 0.0002f}, Row{0.0007f, 0.0005f}, Row{0.0025f, 0.002f}, Row{0.00037f, 0.0002f},
                         Row{0.0001f, 0.0001f}}) {
        float incr = r.in, period = 0.2047f;
        CheckStaircaseIncrement(incr, period);
        EXPECT_FLOAT_EQ(incr, r.out) << r.in;
        EXPECT_FLOAT_EQ(period, 0.204f);
    }
    for (const Row& r : {Row{0.0036f, 0.0035f}, Row{0.1234f, 0.123f}, Row{1.2345f, 1.23f}, Row{12.345f, 12.3f},
                         Row{123.45f, 123.0f}, Row{0.0123f, 0.012f}, Row{150.7f, 150.0f}}) {
        float w = r.in;
        CheckPulseWidthLadder(w);
        EXPECT_FLOAT_EQ(w, r.out) << r.in;
    }

    float se = 0.0123f, b = 0.2f, c = 0.29995f, d = 0.1f;
    SnapPulseGrid(se, b, c, d);
    EXPECT_FLOAT_EQ(se, 0.012f);
    EXPECT_FLOAT_EQ(c, 0.3f); // within a tenth of a step below a multiple goes up to it
    float si = 0.123f, hold = 2.5f;
    CheckBulkElectrolysis(si, hold);
    EXPECT_FLOAT_EQ(si, 0.12f);
    EXPECT_EQ(hold, 2.0f); // 2.99 truncated
    hold = 2.52f;
    CheckBulkElectrolysis(si, hold);
    EXPECT_EQ(hold, 3.0f);

    float incr = 0.00495f, amplitude = 200;
    CheckHydrodynamicModulation(incr, 100, amplitude);
    EXPECT_FLOAT_EQ(incr, 0.005f);
    EXPECT_EQ(amplitude, 100.0f);

    // A signed increment: magnitude snapped and sign kept, or snapped as it is.
    float signedIncr = -0.00295f, plain = -0.00295f;
    SnapIncrement(signedIncr, IncrementSign::MagnitudeSignKept);
    SnapIncrement(plain, IncrementSign::AsIs);
    EXPECT_FLOAT_EQ(signedIncr, -0.003f);
    EXPECT_FLOAT_EQ(plain, -0.002f);

    struct Tpa {
        float incr, final, third, polarity, wantPolarity;
    };
    for (const Tpa& t : {Tpa{0.001f, 0.1f, 0.2f, 1, 0}, Tpa{0.001f, 0.3f, 0.2f, 0, 1}, Tpa{0.001f, 0.2f, 0.2f, 0, 1},
                         Tpa{0.0004f, 0.1f, 0.2f, 1, 1}}) {
        float i = t.incr, p = t.polarity;
        CheckTriplePulsePolarity(i, t.final, t.third, p);
        EXPECT_EQ(p, t.wantPolarity) << t.incr << " " << t.final;
    }
}

TEST(CheckFamilies, TimeBaseRunTime)
{
    float rt = 10, si = 2;
    CheckTimeBaseRunTime(rt, si, ZeroValuePolicy::SkipRule);
    EXPECT_EQ(si, 1.0f);
    rt = 0;
    si = 0;
    CheckTimeBaseRunTime(rt, si, ZeroValuePolicy::RaiseToDialogMinimum);
    EXPECT_FLOAT_EQ(rt, kTimeBaseRunTimeMin);
    EXPECT_FLOAT_EQ(si, kTimeBaseSampleIntervalMin);
    rt = 0;
    si = 0.5f;
    CheckTimeBaseRunTime(rt, si, ZeroValuePolicy::SkipRule);
    EXPECT_EQ(si, 0.0f);
    rt = 2e6f; // beyond 1e6 s the run time is not snapped
    si = 1;
    CheckTimeBaseRunTime(rt, si, ZeroValuePolicy::SkipRule);
    EXPECT_EQ(rt, 2e6f);
}

TEST(CheckFamilies, SpecialSteps)
{
    // Steps 1..6: times and companion values (widths in the odd slots).
    std::array<float, 6> times{0.005f, 1, 0, 2, 0.5f, 0.3f};
    std::array<float, 6> widths{0, 0.5f, 0, 0.1f, 0, 0.3f};
    float cycles = 1e6f;
    EXPECT_EQ(CheckSpecialSteps(times, widths, cycles, 262144), 3);
    EXPECT_EQ(times[0], 0.0f);
    EXPECT_EQ(widths[1], 0.5f);
    EXPECT_EQ(widths[3], 0.1f);
    EXPECT_FLOAT_EQ(widths[5], 0.295f);
    EXPECT_EQ(cycles, 87381.0f); // 262144 / 3

    times = {1, 0.5f, 1, 0.005f, 1, 1};
    widths = {0, 0.498f, 0, 0.002f, 0, 0.003f};
    cycles = 200000;
    EXPECT_EQ(CheckSpecialSteps(times, widths, cycles, 262144), 2);
    EXPECT_EQ(times[3], 0.0f);
    EXPECT_EQ(widths[3], 0.0f);
    EXPECT_FLOAT_EQ(widths[1], 0.495f);
    EXPECT_FLOAT_EQ(widths[5], 0.005f);
    EXPECT_EQ(cycles, 131072.0f);

    times.fill(0);
    widths.fill(0);
    cycles = 1e9f;
    EXPECT_EQ(CheckSpecialSteps(times, widths, cycles, 262144), 0);
    EXPECT_EQ(cycles, 1e9f); // nothing sampled, nothing limited
}

TEST(CheckFamilies, PulseTiming)
{
    struct Row {
        const char* name;
        PulseConflict conflict;
        float width, sample, period;
        float wantWidth, wantSample, wantPeriod;
    };
    const Row rows[] = {
        {"width gives way", PulseConflict::WidthGivesWay, 0.15f, 0.2f, 0.2f, 0.1f, 0.05f, 0.2f},
        {"width gives way 2", PulseConflict::WidthGivesWay, 0.08f, 0.05f, 0.1f, 0.05f, 0.025f, 0.1f},
        {"period grows", PulseConflict::PeriodGrows, 0.05f, 0.01f, 0.05f, 0.05f, 0.01f, 0.1f},
        // 0.03 + 0.029 + 0.0025 = 0.0615 > 0.06: the period becomes the sum.
        {"period below the sum", PulseConflict::WidthGivesWay, 0.03f, 0.029f, 0.06f, 0.03f, 0.029f, 0.0615f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        float w = r.width, s = r.sample, p = r.period;
        CheckPulseTiming(w, s, p, r.conflict);
        EXPECT_FLOAT_EQ(w, r.wantWidth);
        EXPECT_FLOAT_EQ(s, r.wantSample);
        EXPECT_FLOAT_EQ(p, r.wantPeriod);
    }
    float w1 = 0.1f, w2 = 0.2f, s = 0.0167f;
    CheckDoublePulseThirds(w1, w2, s, 0.3f); // 0.31 > 0.3
    EXPECT_FLOAT_EQ(w1, 0.1f);
    EXPECT_FLOAT_EQ(w2, 0.1f);
    EXPECT_FLOAT_EQ(s, 0.0167f);
    s = 0.2f;
    CheckDoublePulseThirds(w1, w2, s, 0.3f);
    EXPECT_FLOAT_EQ(s, 0.05f);

    s = 0.1f;
    EXPECT_TRUE(CheckStaircaseSampleWidth(s, 0.1f));
    EXPECT_FLOAT_EQ(s, 0.05f);
    s = 0.0998f;
    EXPECT_FALSE(CheckStaircaseSampleWidth(s, 0.1f));
}

TEST(CheckFamilies, ImpedanceDecades)
{
    struct Row {
        ImpedanceDecades decades;
        float high, low, wantHigh, wantLow;
    };
    const Row rows[] = {
        {ImpedanceDecades::UpTo100kHz, 100, 100, 1000, 100},
        {ImpedanceDecades::UpTo100kHz, 5000, 500, 10000, 100},
        {ImpedanceDecades::UpTo100kHz, 5000, 5000, 100000, 1000},
        {ImpedanceDecades::UpTo100kHz, 500, 3000, 10000, 100},
        {ImpedanceDecades::UpTo100kHz, 10050, 5, 10050, 5}, // between the bands: kept
        {ImpedanceDecades::UpTo1MHz, 50000, 5000, 100000, 1000},
        {ImpedanceDecades::UpTo1MHz, 100500, 20000, 100500, 20000},
        {ImpedanceDecades::UpTo1MHz, 200000, 1, 1000000, 1},
        {ImpedanceDecades::UpTo1MHz, 10000, 1, 10000, 1},
    };
    for (const Row& r : rows) {
        float high = r.high, low = r.low;
        CheckImpedanceDecades(high, low, r.decades);
        EXPECT_EQ(high, r.wantHigh) << r.high << "/" << r.low;
        EXPECT_EQ(low, r.wantLow) << r.high << "/" << r.low;
    }
}

TEST(CheckFamilies, ImpedanceTimeInterval)
{
    struct Row {
        const char* name;
        float frequency, cycles, interval, runTime, floor;
        float wantInterval, wantRunTime;
    };
    const Row rows[] = {
        {"analyzer: ten periods", 1, 10, 3, 50, 5, 10, 100},
        {"analyzer: 5 s floor above 10 Hz", 100, 10, 0.5f, 100, 5, 5, 100},
        {"no floor: five periods", 1, 5, 2, 30, 0, 5, 50},
        {"2 s floor", 100, 10, 0.5f, 100, 2, 2, 100},
        {"no floor: 0.5 s becomes whole seconds, at least 1", 100, 10, 0.5f, 5, 0, 1, 10},
        {"bias 0.4: 2.61 s up to 3", 100, 10, 2.61f, 100, 0, 3, 100},
        {"bias 0.4: 2.59 s down to 2", 100, 10, 2.59f, 100, 0, 2, 100},
        // A frequency of 0 or infinity is taken as the dialog's 0.0001 Hz: 10 / 0.0001 s.
        {"frequency 0", 0, 10, 3, 50, 5, 100000, 1000000},
        {"frequency inf", kInf, 10, 3, 50, 5, 100000, 1000000},
        {"frequency NaN", kNan, 1, 3, 50, 5, 10000, 100000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        float f = r.frequency, cycles = r.cycles, s = r.interval, rt = r.runTime;
        CheckImpedanceTimeInterval(f, s, cycles, r.floor);
        CheckImpedanceTimeRunTime(s, rt);
        EXPECT_FLOAT_EQ(s, r.wantInterval);
        EXPECT_FLOAT_EQ(rt, r.wantRunTime);
        EXPECT_TRUE(std::isfinite(f));
    }
    // Skipped with a frequency of 0 when the record says so.
    float f = 0, cycles = 10, s = 3;
    CheckImpedanceTimeInterval(f, s, cycles, 2, ZeroValuePolicy::SkipRule);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(s, 3.0f);
    // Infinite cycles count as one.
    f = 0.5f;
    cycles = kInf;
    s = 0;
    CheckImpedanceTimeInterval(f, s, cycles, 5);
    EXPECT_EQ(cycles, kImptCyclesMin);
    EXPECT_EQ(s, 2.0f);
}

TEST(CheckFamilies, AcFrequencyOneTwoFive)
{
    struct Row {
        float in;
        float raised; // AcBelowOneHz::RaiseToOne
        float kept;   // AcBelowOneHz::Keep
    };
    const Row rows[] = {
        {75, 50, 50},    {700, 500, 500}, {99.9f, 50, 50}, {300, 200, 200},       {19.99f, 10, 10},   {1.5f, 1, 1},
        {0.5f, 1, 0.5f}, {0, 1, 0},       {5, 5, 5},       {20000, 20000, 20000}, {kInf, kInf, kInf},
    };
    for (const Row& r : rows) {
        float a = r.in, b = r.in;
        NormaliseAcFrequency(a, AcBelowOneHz::RaiseToOne);
        NormaliseAcFrequency(b, AcBelowOneHz::Keep);
        // The power of ten is built by repeated single-precision division: a few ulps off.
        const auto near = [](float got, float want) {
            if (std::isinf(want)) return got == want;
            return std::fabs(got - want) <= std::fabs(want) * 1e-6f;
        };
        EXPECT_TRUE(near(a, r.raised)) << r.in << " -> " << a;
        EXPECT_TRUE(near(b, r.kept)) << r.in << " -> " << b;
    }
    float nan = kNan;
    NormaliseAcFrequency(nan, AcBelowOneHz::RaiseToOne);
    EXPECT_TRUE(std::isnan(nan));

    float period = 1;
    EXPECT_TRUE(CheckAcSamplePeriod(2.0f, period));
    EXPECT_EQ(period, 2.0f);
    period = 1;
    EXPECT_FALSE(CheckAcSamplePeriod(5.0f, period));
    EXPECT_EQ(period, 1.0f);
    period = 3;
    EXPECT_FALSE(CheckAcSamplePeriod(0.5f, period));
    EXPECT_EQ(period, 3.0f);
}

TEST(CheckFamilies, StepPointBudget)
{
    struct Row {
        const char* name;
        int steps;      // first `steps` durations set, the rest 0
        float duration; // each set duration, s
        float interval; // s
        int fastComPort;
        bool skip;
        float want;
        int notices;
    };
    // Doublings by hand: 12 x 100 s at 0.1 ms under the 262120 limit needs 1200 / s <= 262120,
    // s >= 0.00458 -> 0.0001 x 64; one 10000 s step at 0.01 s needs 10000 / s <= 262144, then
    // 10000 / s <= 65535 -> 0.01 x 16; 6 x 100 s at 1 ms -> 0.004; 12 x 100 s at 1 ms -> 0.008.
    const Row rows[] = {
        {"twelve 100 s steps at 0.1 ms", 12, 100, 0.0001f, 0, false, 0.0001f * 64, 1},
        {"one 10000 s step at 10 ms", 1, 10000, 0.01f, 0, false, 0.01f * 16, 1},
        {"six 100 s steps at 1 ms", 6, 100, 0.001f, 0, false, 0.004f, 1},
        {"twelve 100 s steps at 1 ms", 12, 100, 0.001f, 0, false, 0.008f, 1},
        {"fits: no notice", 2, 10, 0.01f, 0, false, 0.01f, 0},
        // Fast port: 0.001 is not below 0.002 / 6 - 0.00001, the limit is the data length.
        {"fast port, twelve 100 s at 1 ms", 12, 100, 0.001f, 1, false, 0.008f, 1},
        {"zero interval raised to 0.1 ms", 12, 100, 0.0f, 0, false, 0.0001f * 64, 1},
        {"zero interval skipped", 12, 100, 0.0f, 0, true, 0.0f, 0},
        {"NaN interval skipped", 12, 100, kNan, 0, true, kNan, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::array<float, 6> a{}, b{};
        for (int i = 0; i < r.steps; ++i) (i < 6 ? a[std::size_t(i)] : b[std::size_t(i - 6)]) = r.duration;
        float s = r.interval, cycles = 1;
        int notices = 0;
        ParamCheckEnvironment env;
        env.fastComPort = r.fastComPort;
        CheckStepPointBudget(
            s, cycles, a, b, env, [&notices] { ++notices; }, StepSumPrecision::Single,
            r.skip ? ZeroValuePolicy::SkipRule : ZeroValuePolicy::RaiseToDialogMinimum);
        if (std::isnan(r.want)) EXPECT_TRUE(std::isnan(s));
        else EXPECT_FLOAT_EQ(s, r.want);
        EXPECT_EQ(notices, r.notices);
    }
    // Garbage in the durations and cycles: counted as 0 and one cycle; huge values stop before
    // overflow.
    std::array<float, 6> a{kInf, kNan, 3e38f, 3e38f, 3e38f, 3e38f}, b{};
    float s = 1e-30f, cycles = kNan;
    CheckStepPointBudget(s, cycles, a, b, ParamCheckEnvironment{}, {});
    EXPECT_TRUE(std::isfinite(s));
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[1], 0.0f);
    EXPECT_EQ(cycles, kStepCyclesMin);
}

// The records' notifier: the plain "Warning" box, warning icon, no beep.
TEST(CheckFamilies, StepBudgetPlainBox)
{
    testing_support::RecordingHost host;
    std::array<float, 6> a{100, 100, 100, 100, 100, 100}, b{};
    float s = 0.001f, cycles = 1;
    CheckStepPointBudget(s, cycles, a, b, ParamCheckEnvironment{}, PlainWarningBox(kTooManyDataPointsText));
    EXPECT_FLOAT_EQ(s, 0.004f);
    const std::vector<testing_support::ShownBox> want{
        {false, "Warning", "Too many data points. Automatically increase the sample interval.",
         platform::MbIcon::Warning}};
    EXPECT_EQ(host.Boxes(), want);
}

TEST(CheckFamilies, ProbeGridAndTravel)
{
    struct Row {
        const char* name;
        ZeroValuePolicy policy;
        float incr, x, y;
        float wantIncr;
        std::vector<int> warnings;
    };
    const Row rows[] = {
        {"1500 x 100 at 1 um", ZeroValuePolicy::SkipRule, 1, 1500, 100, 4, {}},
        {"X of 1 um", ZeroValuePolicy::SkipRule, 1, 1, 100, 1, {2}},
        {"both short", ZeroValuePolicy::SkipRule, 1, -1, 0, 1, {2, 3}},
        {"increment 0 skipped", ZeroValuePolicy::SkipRule, 0, 1000, 1000, 0, {}},
        // Raised to 0.1 nm, then doubled until 1000 / d <= 512: 2^15 doublings.
        {"increment 0 raised", ZeroValuePolicy::RaiseToDialogMinimum, 0, 1000, 0, 0.0001f * 32768, {3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Shown shown;
        float incr = r.incr;
        CheckProbeGrid(incr, r.x, r.y, r.policy, kProbeImageIncrDistMin, ProbeGridWarnings{}, shown.Notifier());
        EXPECT_FLOAT_EQ(incr, r.wantIncr);
        EXPECT_EQ(shown.numbers, r.warnings);
    }

    Shown shown;
    float x = 0;
    EXPECT_TRUE(CheckProbeZeroTravel(x, 4, shown.Notifier()));
    EXPECT_EQ(x, 1.0f);
    x = -3;
    EXPECT_FALSE(CheckProbeZeroTravel(x, 4, shown.Notifier()));
    EXPECT_EQ(shown.numbers, std::vector<int>{4});

    constexpr std::array<int, 2> refused{2, 4};
    int mode = 4;
    EXPECT_TRUE(CheckProbeZScanMode(mode, refused, 8, shown.Notifier()));
    EXPECT_EQ(mode, 0);
    mode = 3;
    EXPECT_FALSE(CheckProbeZScanMode(mode, refused, 8, shown.Notifier()));
    EXPECT_EQ(shown.numbers, (std::vector<int>{4, 8}));
}

TEST(CheckFamilies, ProbeChannelsAndMotorSpeed)
{
    static constexpr std::array<ProbeModeRule, 3> kCurrentOnly{{{2, 11}, {3, 14}, {4, 11}}};
    static constexpr std::array<ProbeModeRule, 1> kBoth{{{2, 11, ProbeSecondChannel::CurrentOrE2}}};
    struct Row {
        const char* name;
        std::span<const ProbeModeRule> rules;
        int mode, i2, e2;
        int wantI2, wantE2;
        std::vector<int> warnings;
    };
    const Row rows[] = {
        {"potentiometry with i2", kCurrentOnly, 1, 1, 0, 0, 0, {10}},
        {"potentiometry with E2", kCurrentOnly, 1, 0, 1, 0, 0, {10}},
        {"constant current with i2", kCurrentOnly, 2, 1, 1, 0, 1, {11}},
        {"impedance with i2", kCurrentOnly, 3, 1, 0, 0, 0, {14}},
        {"constant current with E2 only", kCurrentOnly, 2, 0, 1, 0, 1, {}},
        {"both refused: E2 only", kBoth, 2, 0, 1, 0, 0, {11}},
        {"amperometry keeps both", kCurrentOnly, 0, 1, 1, 1, 1, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Shown shown;
        int i2 = r.i2, e2 = r.e2;
        CheckProbeChannels(r.mode, i2, e2, ProbeChannelRules{1, 10, r.rules}, shown.Notifier());
        EXPECT_EQ(i2, r.wantI2);
        EXPECT_EQ(e2, r.wantE2);
        EXPECT_EQ(shown.numbers, r.warnings);
    }

    // 10 um in 1 ms is 10000 um/s: doubled to 2 ms with the warning, then to 4 ms (2500 um/s).
    Shown shown;
    float dist = 10, time = 0.001f;
    EXPECT_TRUE(CheckProbeMotorSpeed(dist, time, ZeroValuePolicy::SkipRule, kProbeImageIncrDistMin, 17,
                                     shown.Notifier(), 3000.0f));
    EXPECT_FLOAT_EQ(time, 0.004f);
    EXPECT_EQ(shown.numbers, std::vector<int>{17});
    // The record in use's limit of 1500 um/s: 10 / 0.008 = 1250.
    dist = 10;
    time = 0.001f;
    CheckProbeMotorSpeed(dist, time, ZeroValuePolicy::SkipRule, kProbeImageIncrDistMin, 19, {});
    EXPECT_FLOAT_EQ(time, 0.008f);
    // Zero time: skipped, or raised to the dialog's 2 ms.
    dist = 10;
    time = 0;
    EXPECT_FALSE(CheckProbeMotorSpeed(dist, time, ZeroValuePolicy::SkipRule, kProbeImageIncrDistMin, 19, {}));
    EXPECT_EQ(time, 0.0f);
    CheckProbeMotorSpeed(dist, time, ZeroValuePolicy::RaiseToDialogMinimum, kProbeImageIncrDistMin, 19, {});
    EXPECT_FLOAT_EQ(time, 0.008f);
}

} // namespace
} // namespace qrx
