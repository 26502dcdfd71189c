// The approach curve formulas against values evaluated outside the program
// (approach_reference.py, double precision) and against the published RG-10 conductor fit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sim/cv/approach_theory.h"

namespace qrx {
namespace {

TEST(ApproachTheory, InsulatorMatchesTheOutsideEvaluation)
{
    struct Case {
        float rg, L;
        double expected;
    } const cases[] = {
        // RG 10: 0.2950, 0.4983 and 0.9718 to four places.
        {10.0f, 0.5f, 0.295016},  {10.0f, 1.0f, 0.498281}, {10.0f, 9.99f, 0.971817},
        {1.1f, 0.01f, 0.0949679}, {1.1f, 0.4f, 0.5925354}, {1.1f, 2.5f, 0.9139731},
        {5.0f, 0.01f, 0.0095649}, {5.0f, 0.4f, 0.3124916}, {5.0f, 2.5f, 0.8392243},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ApproachCurveInsulator(c.L, c.rg), c.expected, 2e-6 + 2e-6 * c.expected) << c.rg << " " << c.L;
}

TEST(ApproachTheory, InsulatorIsZeroWithTheTipOnTheSubstrate)
{
    // The formula divides by L: at L = 0 (the first point of a computed curve) and below the
    // current is 0, never infinite or not a number, also for RG 1 where ln(RG) is 0.
    for (float rg : {1.0f, 1.1f, 5.0f, 10.0f}) {
        EXPECT_EQ(ApproachCurveInsulator(0.0f, rg), 0.0f) << rg;
        EXPECT_EQ(ApproachCurveInsulator(-0.5f, rg), 0.0f) << rg;
        EXPECT_TRUE(std::isfinite(ApproachCurveInsulator(1e-6f, rg))) << rg;
    }
}

TEST(ApproachTheory, ConductorMatchesTheOutsideEvaluation)
{
    struct Case {
        float rg, L;
        double expected;
    } const cases[] = {
        // RG 10: 8.328, 1.547 and 1.020.
        {10.0f, 0.1f, 8.327936},
        {10.0f, 1.0f, 1.547007},
        {10.0f, 10.0f, 1.019677},
        // Inside each band, and below the table (the first band carried on).
        {1.3f, 0.05f, 13.2969395},
        {1.3f, 0.4f, 2.2174443},
        {1.75f, 0.4f, 2.3650809},
        {1.75f, 2.5f, 1.1035713},
        {3.55f, 0.05f, 15.1812892},
        {3.55f, 2.5f, 1.1342980},
        {7.55f, 0.05f, 15.8284146},
        {7.55f, 0.4f, 2.6236748},
        {1.0f, 0.05f, 12.2549519},
        {1.0f, 2.5f, 1.1063344},
    };
    for (const Case& c : cases) {
        const auto k = ConductorCoefficientsFor(c.rg);
        ASSERT_TRUE(k) << c.rg;
        EXPECT_NEAR(ApproachCurveConductor(c.L, *k), c.expected, 3e-6 * c.expected) << c.rg << " " << c.L;
    }
}

TEST(ApproachTheory, ConductorRg10StaysWithinFivePercentOfThePublishedFit)
{
    const auto k = ConductorCoefficientsFor(10.0f);
    ASSERT_TRUE(k);
    for (int q = 50; q <= 1000; ++q) {
        const double L = 0.01 * q;
        const double published = 0.68 + 0.78377 / L + 0.3315 * std::exp(-1.0672 / L);
        EXPECT_NEAR(ApproachCurveConductor(float(L), *k) / published, 1.0, 0.05) << L;
    }
}

TEST(ApproachTheory, ConductorTableEndsAtRg10)
{
    EXPECT_TRUE(ConductorCoefficientsFor(10.0f));
    for (float rg : {10.01f, 12.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FALSE(ConductorCoefficientsFor(rg)) << rg;
}

} // namespace
} // namespace qrx
