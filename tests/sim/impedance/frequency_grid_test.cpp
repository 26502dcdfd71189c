#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "sim/impedance/frequency_grid.h"
#include "sim/impedance/imp_sim.h"
#include "support/recording_message_box_host.h"

namespace qrx {
namespace {

TEST(FrequencyGrid, PointCountIncludesTheAskedForEnd)
{
    struct Case {
        float low, high, perDecade;
        int points;
    };
    const Case cases[] = {
        {0.01f, 1000.0f, 12, 61}, // exact decades keep their top point
        {1.0f, 10.0f, 1, 2},      {0.1f, 1e5f, 10, 61},
        {1.0f, 1.0f, 12, 1},      {1.0f, 9.99f, 1, 1},      // short of the next step
        {1.0f, 1000.0f, 7, 22},   {1e-4f, 1e6f, 260, 2601}, // beyond 2600
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountFrequencyPoints(c.low, c.high, c.perDecade), c.points)
            << c.low << ".." << c.high << " at " << c.perDecade;
    EXPECT_EQ(CountFrequencyPoints(0, 10, 12), 0);
    EXPECT_EQ(CountFrequencyPoints(1, 10, std::nanf("")), 0);
}

TEST(FrequencyGrid, GridRunsFromHighestToLowest)
{
    const int n = 61;
    std::vector<float> w(n + 1), s(n + 1);
    FillFrequencyGrid(0.01f, 12, n, w.data(), s.data());
    EXPECT_FLOAT_EQ(w[n], 0.01f * 6.2831854820251465f);
    EXPECT_NEAR(w[1], 2 * M_PI * 1000, 2 * M_PI * 1000 * 1e-6);
    const double r = std::pow(10.0, 1.0 / 12);
    for (int k = 1; k < n; ++k) {
        EXPECT_NEAR(w[k] / w[k + 1], r, 1e-6) << k;
        EXPECT_FLOAT_EQ(s[k], std::sqrt(w[k]));
    }
    // Too few points or too coarse a density: nothing written.
    std::vector<float> untouched(4, -1.0f), t(4, -1.0f);
    FillFrequencyGrid(1, 12, 1, untouched.data(), t.data());
    FillFrequencyGrid(1, 0.5f, 3, untouched.data(), t.data());
    EXPECT_EQ(untouched[1], -1.0f);
}

TEST(FrequencyGrid, PreparingOrdersTheRangeAndRefusesBadCounts)
{
    testing_support::RecordingHost host;
    auto sim = std::make_unique<CImpSim>();
    sim->m_fLowFreq = 1000;
    sim->m_fHighFreq = 0.01f;
    sim->m_fPerDecade = -3;
    ASSERT_EQ(sim->PrepareFrequencyGrid(), 1);
    EXPECT_EQ(sim->m_fLowFreq, 0.01f);
    EXPECT_EQ(sim->m_fPerDecade, 12.0f);
    EXPECT_EQ(sim->m_nPoints, 61);
    EXPECT_EQ(sim->m_nFirst, 0);
    EXPECT_EQ(sim->m_nEnd, 61);
    EXPECT_TRUE(host.shown.empty());

    sim->m_fLowFreq = 5;
    sim->m_fHighFreq = 5;
    EXPECT_EQ(sim->PrepareFrequencyGrid(), 0);
    EXPECT_EQ(host.LastText(), "total n out of range");
    EXPECT_EQ(host.LastCaption(), "    ERROR");
    sim->m_fLowFreq = 1e-5f;
    sim->m_fHighFreq = 1e6f;
    sim->m_fPerDecade = 300;
    EXPECT_EQ(sim->PrepareFrequencyGrid(), 0);
    EXPECT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(sim->m_nPoints, 61); // the refused grid changed nothing
}

TEST(FrequencyGrid, SimulateFillsOnlyItsRange)
{
    auto sim = std::make_unique<CImpSim>();
    sim->m_nPendingCommand = 6; // a resistor
    ASSERT_EQ(sim->AddElement(), 1);
    sim->m_elements[3].m_fValue[0] = 42;
    sim->m_elements[1].m_nRight[++sim->m_elements[1].m_nRightCount] = -3;
    sim->m_elements[3].m_nLeft[++sim->m_elements[3].m_nLeftCount] = 1;
    sim->m_elements[3].m_nRight[++sim->m_elements[3].m_nRightCount] = -2;
    sim->m_elements[2].m_nLeft[++sim->m_elements[2].m_nLeftCount] = 3;
    ASSERT_EQ(sim->PrepareFrequencyGrid(), 1);
    sim->m_nFirst = 10;
    sim->m_nEnd = 20;
    sim->Simulate();
    EXPECT_EQ(sim->m_fSimRe[10], 0.0f);
    EXPECT_EQ(sim->m_fSimRe[11], 42.0f);
    EXPECT_EQ(sim->m_fSimRe[20], 42.0f);
    EXPECT_EQ(sim->m_fSimRe[21], 0.0f);
}

} // namespace
} // namespace qrx
