// The arithmetic of the probe scan and approach curves: increments, stop levels, the step
// law, the conversions per reading and the storage that halves its points when full. Expected
// values are worked out by hand from the rules.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "run/secm/secm_curves.h"

namespace qrx {
namespace {

TEST(ScanCurveArithmetic, IncrementDoublesUntilFewerThan64000Points)
{
    struct Case {
        float travel, incr, want;
        int points;
    } cases[] = {
        {100, 1, 1, 100},           {-50, 1, 1, 50}, {50000, 0.5f, 1, 50000}, // 100000 points: doubled once
        {63999, 1, 1, 63999},                                                 // just below the limit
        {64000, 1, 2, 32000},                                                 // at it: doubled
        {50000, 0.1f, 0.8f, 62500},                                           // 500000 -> 250000 -> 125000 -> 62500
    };
    for (const Case& c : cases) {
        const float incr = ScanCurveIncrement(c.travel, c.incr);
        EXPECT_FLOAT_EQ(incr, c.want) << c.travel << " " << c.incr;
        EXPECT_EQ(ScanCurvePointCount(c.travel, incr), c.points) << c.travel << " " << c.incr;
    }
    EXPECT_EQ(ScanCurvePointCount(100, 0), 0);
}

TEST(ApproachArithmetic, StopLevelsByRatioOrAbsoluteCurrent)
{
    struct Case {
        int mode;
        float ratio, absolute, i0, hi, lo;
    } cases[] = {
        {0, 50, 0, 1e-9f, 1.25f, 0.5f},     // insulator: down to half
        {0, 200, 0, 1e-9f, 2.0f, 0.75f},    // conductor: up to twice
        {0, 100, 0, 1e-9f, 1.25f, 1.0f},    // T = 1 is not above 1
        {1, 50, 2e-9f, 1e-9f, 2.0f, 0.75f}, // Absolute 2 |i0| is Ratio 200 %
        {1, 200, 3e-10f, 1e-9f, 1.25f, 0.3f},
    };
    for (const Case& c : cases) {
        const ApproachStopLevels l = ApproachStopLevelsOf(c.mode, c.ratio, c.absolute, c.i0);
        EXPECT_FLOAT_EQ(l.hi, c.hi) << c.mode << " " << c.ratio;
        EXPECT_FLOAT_EQ(l.lo, c.lo) << c.mode << " " << c.ratio;
    }
}

TEST(ApproachArithmetic, StepLawFirstStepBandAndClamps)
{
    // The first point: r0 = 0 gives a negative step, which becomes 0.9 x Max. Incr.
    for (float m : {0.5f, 1.0f, 2.0f}) {
        ApproachStepLaw law = MakeApproachStepLaw(m, 50, {1.25f, 0.5f});
        EXPECT_FLOAT_EQ(law.Next(0.0f), 0.9f * m);
    }
    // In the band, history 0.675, 0.675 and r = 1.05, Max. Incr 1 (Kp 4, Kd 8, K2 0.08):
    // D(2) = 0.375 x 8 + (1.05 - 2) x 4 + (1.05 - 1.35 + 0.675) x 0.08 = -0.77, negated for
    // Ratio 200 %: 0.77.
    auto inBand = [](float ratio, ApproachStopLevels l) {
        ApproachStepLaw law = MakeApproachStepLaw(1.0f, ratio, l);
        law.r0 = law.r1 = 0.675f;
        return law.Next(1.05f);
    };
    EXPECT_NEAR(inBand(200, {2.0f, 0.75f}), 0.77f, 1e-5f);
    // Absolute mode with the same levels: the band still takes the Ratio parameter (50 %):
    // D(0.5) = 3 + 2.2 + 0.03 > Max. Incr.
    EXPECT_FLOAT_EQ(inBand(50, {2.0f, 0.75f}), 1.0f);
    // Below the band with the current falling: D(0.5) = -0.2 x 8 + 0.3 x 4 - 0.2 x 0.08 < 0,
    // so the step is 0.9 of the last one.
    {
        ApproachStepLaw law = MakeApproachStepLaw(1.0f, 50, {1.25f, 0.5f});
        law.r0 = law.r1 = 1.0f;
        law.lastStep = 0.4f;
        EXPECT_FLOAT_EQ(law.Next(0.8f), 0.36f);
    }
    // Above the band (a conductor): F = -D(hi) with r steady at 1.5 and hi 2: -(1.5 - 2) x 4 = 2,
    // held at Max. Incr 1.
    {
        ApproachStepLaw law = MakeApproachStepLaw(1.0f, 200, {2.0f, 0.75f});
        law.r0 = law.r1 = 1.5f;
        EXPECT_FLOAT_EQ(law.Next(1.5f), 1.0f);
    }
    // Nearly at the level: 4 x 0.001 = 0.004 is raised to the least step 0.005 um.
    {
        ApproachStepLaw law = MakeApproachStepLaw(1.0f, 50, {1.25f, 0.501f - 0.001f});
        law.r0 = law.r1 = 0.501f;
        EXPECT_NEAR(law.Next(0.501f), 0.005f, 1e-7f);
    }
}

TEST(ApproachArithmetic, ConversionsFromWholeMainsPeriods)
{
    // 60 Hz, 0.05 s, Normal: c = 0.1 / 0.0166667 = 5.99999, whole periods 6 (the 0.0001 added
    // before truncation makes it 6, not 5); N = trunc(6 x 0.0166667 / 5e-5 + 0.499) = 2000.
    EXPECT_EQ(ApproachConversions(0.05f, false, 60, 5e-5f), 2000);
    // Fast on the stepper halves it: c = 2.99999 -> 3, N = trunc(3 x 0.0166667 / 5e-5 + 0.499).
    EXPECT_EQ(ApproachConversions(0.05f, true, 60, 5e-5f), 1000);
    // 50 Hz: 0.05 x 2 / 0.02 = 5 periods, 0.1 s / 1e-4 = 1000.
    EXPECT_EQ(ApproachConversions(0.05f, false, 50, 1e-4f), 1000);
    // Less than one period stays a fraction: 0.005 x 2 / 0.02 = 0.5, 0.01 s / 1e-4 = 100.
    EXPECT_EQ(ApproachConversions(0.005f, false, 50, 1e-4f), 100);
    // Caps: more than 65536 at 50 Hz is 60000, more than 65535 at 60 Hz 58333.
    EXPECT_EQ(ApproachConversions(0.2f, false, 50, 1e-6f), 60000);
    EXPECT_EQ(ApproachConversions(0.2f, false, 60, 1e-6f), 58333);
    // Never 0 conversions.
    EXPECT_EQ(ApproachConversions(0.001f, true, 50, 1.0f), 1);
}

TEST(ApproachArithmetic, EightPointBufferAveragesPairsAndDoublesTheStride)
{
    std::vector<float> x(8, -1), y(8, -1), y2(8, -1);
    ApproachStore store;
    std::vector<bool> stored;
    for (int p = 0; p < 13; ++p)
        stored.push_back(store.Offer(x.data(), y.data(), y2.data(), 8, float(p), float(10 * p), float(-p)));
    // Points 0..6 stored; at index 7 = capacity - 1 the pairs (0,1) (2,3) (4,5) are averaged
    // and point 6 is dropped; then every second point: 8 to index 3, 10 to 4, 12 to 5.
    const std::vector<bool> want = {true, true, true, true, true, true, true, false, true, false, true, false, true};
    EXPECT_EQ(stored, want);
    EXPECT_EQ(store.next, 6);
    EXPECT_EQ(store.stride, 2);
    const std::vector<float> wantX = {0.5f, 2.5f, 4.5f, 8, 10, 12};
    for (size_t j = 0; j < wantX.size(); ++j) {
        EXPECT_FLOAT_EQ(x[j], wantX[j]) << j;
        EXPECT_FLOAT_EQ(y[j], 10 * wantX[j]) << j;
        EXPECT_FLOAT_EQ(y2[j], -wantX[j]) << j;
    }
}

TEST(ApproachArithmetic, SecondChannelMovesBehindTheFirst)
{
    // Buffer of 8, half 4, three points: X 1 2 3, probe 10 20 30, substrate -1 -2 -3 at 4..6.
    std::vector<float> x = {1, 2, 3, 0, 0, 0, 0, 0};
    std::vector<float> y = {10, 20, 30, 0, -1, -2, -3, 0};
    MoveSecondChannelBehind(x.data(), y.data(), 3, 4);
    EXPECT_EQ(x, (std::vector<float>{1, 2, 3, 1, 2, 3, 0, 0}));
    EXPECT_EQ(y, (std::vector<float>{10, 20, 30, -1, -2, -3, -3, 0}));
}

} // namespace
} // namespace qrx
