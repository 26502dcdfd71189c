#include <gtest/gtest.h>

#include <cmath>

#include "display_support.h"

namespace qrx {
namespace {

class SegmentSmoothing : public test::DisplayTest {
protected:
    // A flat line of `n` points with a spike at each index in `spikes`.
    void Spiky(int n, std::initializer_list<int> spikes)
    {
        std::fill(YR().begin(), YR().end(), 0.0f);
        for (int i : spikes) YR()[i] = 10.0f;
        P().m_nPointCount = n;
    }
};

TEST_F(SegmentSmoothing, CvSmoothsWholeSegmentsOnly)
{
    // 10 points a segment after a first segment of 10 points.
    P().m_nTechnique = 0;
    P().m_fInitE = 0.0f;
    P().m_fHighE = 1.0f;
    P().m_fLowE = 0.0f;
    P().m_fInitPN = 1.0f;
    P().m_fSampleInterval = 0.1f;
    P().m_fSegments = 2.5f;
    Spiky(30, {5, 15, 25});
    doc_.m_bSmoothOverride = 0;
    D().m_nDisplayMode = 4;
    doc_.SmoothSegments();
    EXPECT_LT(Y()[5], 10.0f);
    EXPECT_LT(Y()[15], 10.0f);
    EXPECT_EQ(Y()[25], 10.0f); // segment 3 is beyond 2.5 segments
    EXPECT_EQ(YR()[5], 10.0f); // override off: raw data stay
    EXPECT_EQ(P().m_bProcessed[0], 0);
    EXPECT_EQ(D().m_nDisplayMode, 4);

    doc_.m_bSmoothOverride = 1;
    doc_.SmoothSegments();
    EXPECT_LT(YR()[5], 10.0f);
    EXPECT_EQ(P().m_bProcessed[0], 1);
}

TEST_F(SegmentSmoothing, StepsAndParts)
{
    struct Case {
        const char* what;
        int tech;
        float segments;
        std::initializer_list<int> spikes;
        std::initializer_list<int> smoothed, kept;
    } cases[] = {
        {"CA with 2.9995 steps smooths step 3", 4, 2.9995f, {5, 15, 25}, {5, 15, 25}, {}},
        {"CA with 1.5 steps", 4, 1.5f, {5, 15}, {5}, {15}},
        {"SSTEP with all rates 0", 31, 1.0f, {5, 35}, {5}, {35}},
        {"SSF parts of 3 points stay", 27, 1.0f, {11, 25}, {25}, {11}},
    };
    for (const Case& c : cases) {
        P() = ParamSet();
        P().m_nTechnique = c.tech;
        P().m_fSegments = c.segments;
        P().m_nPointsPerSegment = 10;
        for (int k = 0; k < 12; ++k) P().m_nPartEnd[k] = k == 0 ? 10 : k == 1 ? 13 : 40;
        Spiky(30, c.spikes);
        if (c.tech == 31) P().m_nPointCount = 30;
        doc_.SmoothSegments();
        for (int i : c.smoothed) EXPECT_LT(YR()[i], 10.0f) << c.what << " " << i;
        for (int i : c.kept) EXPECT_EQ(YR()[i], 10.0f) << c.what << " " << i;
    }
}

TEST_F(SegmentSmoothing, StepRangeIsClippedToTheData)
{
    P().m_nPointsPerSegment = 10;
    P().m_nPointCount = 25;
    doc_.ComputeStepRange(2, 3);
    EXPECT_EQ(P().m_nFirstIndex, 10);
    EXPECT_EQ(P().m_nLastIndex, 25);
    doc_.ComputeStepRange(4, 4);
    EXPECT_EQ(P().m_nFirstIndex, 25);
}

TEST_F(SegmentSmoothing, HugeSegmentCountsEndAtTheData)
{
    P().m_nTechnique = 0;
    P().m_fHighE = 1.0f;
    P().m_fLowE = 0.0f;
    P().m_fInitPN = 1.0f;
    P().m_fSampleInterval = 0.0f; // no segment structure
    P().m_fSegments = 1e9f;
    Spiky(30, {5});
    doc_.SmoothSegments();
    EXPECT_LT(YR()[5], 10.0f);
}

} // namespace
} // namespace qrx
