// The arithmetic of the constant-impedance runs worked by hand: the excitation bands, the
// generator's 0.5 % rule, the tolerance band's edges, the law's steps and limits, the Z piezo
// re-centring and the scan plan.
#include <gtest/gtest.h>

#include "run/secm/secm_constant_impedance.h"

namespace qrx {
namespace {

using namespace probe;

TEST(ConstantImpedanceLaw, BandsOfTheFrequencyAfterTheFactor)
{
    // 1000 Hz runs at 999.9 Hz, in the low band; 100000 Hz at 99990 Hz, in the middle band.
    const CiBand low = CiBandOf(0.9999f * 1000.0f);
    EXPECT_EQ(low.band, 1);
    EXPECT_FLOAT_EQ(low.rangeVolts, 10.0f);
    EXPECT_EQ(low.dividerStart, 100);
    EXPECT_EQ(low.bandWord, 65516); // -20
    EXPECT_EQ(low.signalFilter, 1);
    const CiBand mid = CiBandOf(0.9999f * 100000.0f);
    EXPECT_EQ(mid.band, 2);
    EXPECT_FLOAT_EQ(mid.rangeVolts, 2.5f);
    EXPECT_EQ(mid.dividerStart, 90);
    EXPECT_EQ(mid.bandWord, 65486); // -50
    EXPECT_FALSE(mid.runSetup);
    const CiBand high = CiBandOf(200000.0f);
    EXPECT_EQ(high.band, 3);
    EXPECT_EQ(high.bandWord, 65336); // -200
    EXPECT_TRUE(high.runSetup);
    // At or below 900 Hz no band applies.
    EXPECT_EQ(CiBandOf(900.0f).band, 0);
    EXPECT_EQ(CiBandOf(900.5f).band, 1);
}

TEST(ConstantImpedanceLaw, GeneratorBinAndBand)
{
    // 0.5 %: 1000 asked, 1004 produced keeps 1000; 1006 replaces it.
    EXPECT_FLOAT_EQ(CiFrequencyAfterGenerator(1000.0f, 1004.0f), 1000.0f);
    EXPECT_FLOAT_EQ(CiFrequencyAfterGenerator(1000.0f, 1006.0f), 1006.0f);
    // 2048 samples at 2 us: 1000 Hz -> 2048 x 0.002 = 4.096 -> 4; above 250 kHz aliased:
    // |300000 - 500000| x 2048 x 2e-6 = 819.2 -> 819.
    EXPECT_EQ(CiExpectedBin(2048, 1000.0f, 2e-6f), 4);
    EXPECT_EQ(CiExpectedBin(2048, 300000.0f, 2e-6f), 819);
    // Zset 1e5 at 5 %: 95000 and 105000 are outside, just inside is in.
    EXPECT_FALSE(CiInBand(95000.0f, 1e5f, 5.0f));
    EXPECT_FALSE(CiInBand(105000.0f, 1e5f, 5.0f));
    EXPECT_TRUE(CiInBand(95001.0f, 1e5f, 5.0f));
    EXPECT_TRUE(CiInBand(104999.0f, 1e5f, 5.0f));
}

TEST(ConstantImpedanceLaw, StepsAndLimits)
{
    // m = 1: A 2, B 4, C 0.04. r = 1.2, 1, 1: -(4 x 0.2 + 2 x 0.2 + 0.04 x 0.2) = -1.208.
    const CiGains g = CiGainsOf(1.0f);
    EXPECT_FLOAT_EQ(g.a, 2.0f);
    EXPECT_FLOAT_EQ(g.b, 4.0f);
    EXPECT_FLOAT_EQ(g.c, 0.04f);
    EXPECT_NEAR(CiStep(g, 1.2f, 1.0f, 1.0f, 10.0f), -1.208f, 1e-5);
    // |Z| below Zset with a steady history: a positive step.
    EXPECT_NEAR(CiStep(g, 0.9f, 0.9f, 0.9f, 10.0f), 0.2f, 1e-5);
    // The first five steps are limited to m / 5, later ones to m.
    EXPECT_FLOAT_EQ(CiStep(g, 1.2f, 1.0f, 1.0f, CiLimit(1.0f, true)), -0.2f);
    EXPECT_FLOAT_EQ(CiStep(g, 1.2f, 1.0f, 1.0f, CiLimit(1.0f, false)), -1.0f);
    EXPECT_FLOAT_EQ(CiStep(g, 0.5f, 1.0f, 1.0f, 0.2f), 0.2f);
}

TEST(ConstantImpedanceLaw, ZPiezoRecentringAndScanPlan)
{
    // 44 um stays; 46 um ramps -6 um first and the stepper moves 6 - 10 m.
    EXPECT_FALSE(CiRecentreZ(44.0f, 0.5f).moves);
    EXPECT_FALSE(CiRecentreZ(36.0f, 0.5f).moves);
    const CiRecentre high = CiRecentreZ(46.0f, 0.5f);
    EXPECT_TRUE(high.moves);
    EXPECT_TRUE(high.piezoFirst);
    EXPECT_FLOAT_EQ(high.piezo, -6.0f);
    EXPECT_DOUBLE_EQ(high.stepper, 6.0 - 5.0);
    // 10 um: the stepper first by -30 - 10 m, then the piezo up 30 um.
    const CiRecentre low = CiRecentreZ(10.0f, 0.5f);
    EXPECT_FALSE(low.piezoFirst);
    EXPECT_FLOAT_EQ(low.piezo, 30.0f);
    EXPECT_DOUBLE_EQ(low.stepper, -35.0);
    // 40000 um at 1 um: 2 um steps, 20000 points; 31999 um stays at 1 um.
    EXPECT_FLOAT_EQ(CiPlanScan(40000.0f, 1.0f).incr, 2.0f);
    EXPECT_EQ(CiPlanScan(40000.0f, 1.0f).points, 20000);
    EXPECT_EQ(CiPlanScan(-31999.0f, 1.0f).points, 31999);
    EXPECT_EQ(CiPlanScan(0.5f, 1.0f).points, 0);
    EXPECT_EQ(CiPlanScan(10.0f, 0.0f).points, 0);
}

} // namespace
} // namespace qrx
