/*
 * Checks which points of a data set are shown and which limits the axes get. The first tests call
 * SegmentIndexRange directly with a parameter set and compare half-open index ranges. The Ranges
 * tests fill the display arrays by hand, call ComputeYRange and read the limits back from the
 * present parameters; the overlay variant leaves its limits in the displayed ones. The
 * Polarization tests start from raw data and go through Prepare, which commits the setup before
 * the display arrays are built, so parameters must be set before that call. Each test gets a new
 * document, but cases looped inside one test share it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display_support.h"
#include "document/display/display_range.h"

namespace qrx {
namespace {

// A CV from 0 V up to 1 V and back down to -1 V at 10 mV per point: the first segment has
// 100 points, every later one 200.
ParamSet Sweep(float initE = 0.0f, float initPN = 1.0f, float interval = 0.01f)
{
    ParamSet s;
    s.m_fInitE = initE;
    s.m_fHighE = 1.0f;
    s.m_fLowE = -1.0f;
    // 1 sends the first segment up to the high limit and 0 down to the low one. With 0 and a start
    // at -1 V the first segment therefore has no length.
    s.m_fInitPN = initPN;
    s.m_fSampleInterval = interval;
    return s;
}

TEST(SegmentIndexRange, SegmentsToIndexes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        ParamSet set;
        int first, last, n;
        // The end is one past the last point. Segments 2 to 3 start after the 100 points of
        // segment 1 and end at 100 + 2 x 200 = 500. Segment 5 would start at 100 + 3 x 200 = 700,
        // so with 350 points both ends are cut to 350 and the range is empty.
        IndexRange expected;
    } cases[] = {
        {"first segment", Sweep(), 1, 1, 1000, {0, 100}},
        {"segments 2 to 3", Sweep(), 2, 3, 1000, {100, 500}},
        {"negative interval counts by its size", Sweep(0, 1, -0.01f), 2, 3, 1000, {100, 500}},
        {"last segment beyond the data", Sweep(), 1, 9, 350, {0, 350}},
        {"segments 0 and -3 are 1 and 1", Sweep(), 0, -3, 1000, {0, 100}},
        {"last before first becomes first", Sweep(), 3, 2, 1000, {300, 500}},
        {"downward start at E0 = L: empty first segment", Sweep(-1.0f, 0.0f), 1, 1, 1000, {0, 0}},
        {"first segment beyond the data", Sweep(), 5, 5, 350, {350, 350}},
        {"zero interval: unsegmented", Sweep(0, 1, 0.0f), 2, 3, 77, {0, 77}},
        {"nan interval: unsegmented", Sweep(0, 1, nan), 2, 3, 77, {0, 77}},
        {"no data", Sweep(), 2, 3, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        const IndexRange r = SegmentIndexRange(c.set, c.first, c.last, c.n);
        EXPECT_EQ(r.first, c.expected.first) << c.what;
        EXPECT_EQ(r.last, c.expected.last) << c.what;
    }
    // Equal limits give the later segments no length, so the segment numbers select nothing and
    // the whole data set of 55 points is returned.
    ParamSet flat = Sweep();
    flat.m_fLowE = flat.m_fHighE;
    const IndexRange r = SegmentIndexRange(flat, 2, 3, 55);
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.last, 55);
}

TEST(SegmentIndexRange, ExactSegmentEndsAreNotTruncatedBelow)
{
    // 0.3 / 0.1 is 2.9999998 in single precision: the guard keeps the end at 3.
    ParamSet s = Sweep(0.0f, 1.0f, 0.1f);
    s.m_fHighE = 0.3f;
    s.m_fLowE = 0.0f;
    // Segment 1 takes 3 points up to 0.3 V and segment 2 takes 3 back to 0 V, hence 3 to 6. A
    // length cut to 2 would shift both ends.
    const IndexRange r = SegmentIndexRange(s, 2, 2, 100);
    EXPECT_EQ(r.first, 3);
    EXPECT_EQ(r.last, 6);
}

class Ranges : public test::DisplayTest {
protected:
    void Fill(ZeroedFloatArray& v, std::initializer_list<float> values)
    {
        size_t i = 0;
        for (float f : values) v[i++] = f;
    }
};

// A flat range is widened by 1 % of its value on both sides, 5 to 4.95 and 5.05. That would leave
// zero flat, so zero gets a fixed margin instead: 0.01 on X and 1e-8 on Y.
TEST_F(Ranges, AxisLimitsWidenFlatRanges)
{
    struct Case {
        const char* what;
        float x, y;
        float xmin, xmax, ymin, ymax;
    } cases[] = {
        {"Y all 5", 1.0f, 5.0f, 0.99f, 1.01f, 4.95f, 5.05f},
        {"Y all 0", 2.0f, 0.0f, 1.98f, 2.02f, -1e-8f, 1e-8f},
        {"X all 0", 0.0f, 3.0f, -0.01f, 0.01f, 2.97f, 3.03f},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 10; ++i) X()[i] = c.x, Y()[i] = c.y;
        doc_.ComputeYRange(0, 10);
        EXPECT_FLOAT_EQ(P().m_fFreezeX[0], c.xmin) << c.what;
        EXPECT_FLOAT_EQ(P().m_fFreezeX[1], c.xmax) << c.what;
        EXPECT_FLOAT_EQ(P().m_fFreezeY[0], c.ymin) << c.what;
        EXPECT_FLOAT_EQ(P().m_fFreezeY[1], c.ymax) << c.what;
    }
}

TEST_F(Ranges, FrozenAxesKeepTheirLimitsAndEmptyRangesUseTheFirstPoint)
{
    P().m_bFreezeX = 1;
    P().m_fFreezeX[0] = -2.0f;
    P().m_fFreezeX[1] = 3.0f;
    X()[4] = 100.0f;
    Y()[4] = 7.0f;
    Y()[5] = std::numeric_limits<float>::infinity(); // substitutes never reach the axis
    doc_.ComputeYRange(4, 6);
    EXPECT_EQ(P().m_fFreezeX[0], -2.0f);
    EXPECT_EQ(P().m_fFreezeX[1], 3.0f);
    EXPECT_FLOAT_EQ(P().m_fFreezeY[0], 6.93f);
    EXPECT_FLOAT_EQ(P().m_fFreezeY[1], 7.07f);

    // An empty range still takes its limits from point 4, whose value 7 widens to 6.93 again.
    doc_.ComputeYRange(4, 4);
    EXPECT_FLOAT_EQ(P().m_fFreezeY[0], 6.93f);
    doc_.ComputeYRange(500, 900); // beyond the arrays: no read, zero limits widened
    EXPECT_FLOAT_EQ(P().m_fFreezeY[1], 1e-8f);
}

TEST_F(Ranges, NyquistAndAdmittancePlotsAreSquare)
{
    D().m_nTechnique = 14;
    for (int mode : {0, 7, 2}) {
        D().m_nDisplayMode = mode;
        for (int i = 0; i < 11; ++i) X()[i] = 10.0f + i, Y()[i] = 0.5f * i;
        doc_.ComputeYRange(0, 11);
        // The points span 10 to 20 on X and 0 to 5 on Y. A square plot runs both axes from 0 to
        // the larger maximum, 20; mode 2 keeps the limits of the data.
        const bool square = mode != 2;
        EXPECT_EQ(P().m_fFreezeX[0], square ? 0.0f : 10.0f) << mode;
        EXPECT_EQ(P().m_fFreezeY[1], square ? 20.0f : 5.0f) << mode;
        EXPECT_EQ(P().m_fFreezeY[0], 0.0f) << mode;
        EXPECT_EQ(P().m_fFreezeX[1], 20.0f) << mode;
    }
    // The overlay squares the same two forms as the present data (0 and 7), not the
    // log-admittance form 6.
    for (int mode : {0, 7, 6}) {
        D().m_nDisplayMode = mode;
        doc_.ComputeOverlayYRange(0, 11);
        EXPECT_EQ(D().m_fFreezeX[0], mode == 6 ? 10.0f : 0.0f) << mode;
    }
}

TEST_F(Ranges, AnalysisPlotsAnchorTheAxes)
{
    for (int i = 0; i < 5; ++i) X()[i] = 2.0f + i, Y()[i] = 1.0f + i;
    doc_.m_bStdAdditionPlot = 1;
    g_fAnalysisResult = 3.5f;
    doc_.ComputeYRange(0, 5);
    // The X axis reaches back to the negated analysis result, so the plot includes the intercept
    // at -3.5 although the data start at 2.
    EXPECT_EQ(P().m_fFreezeX[0], -3.5f);
    EXPECT_EQ(P().m_fFreezeY[0], 0.0f);
    doc_.m_bStdAdditionPlot = 0;

    doc_.m_bPeakParamPlot = 1;
    doc_.m_nPeakParamKind = 2; // this kind keeps its minima
    doc_.ComputeYRange(0, 5);
    EXPECT_EQ(P().m_fFreezeX[0], 2.0f);
    doc_.m_nPeakParamKind = 3;
    doc_.ComputeYRange(0, 5);
    EXPECT_EQ(P().m_fFreezeX[0], 0.0f);
    EXPECT_EQ(P().m_fFreezeY[0], 0.0f);

    // Cottrell form of CA data starts at zero.
    doc_.m_bPeakParamPlot = 0;
    P().m_nTechnique = 4;
    D().m_nDisplayMode = 1;
    doc_.ComputeYRange(0, 5);
    EXPECT_EQ(P().m_fFreezeX[0], 0.0f);
}

// An LSV from -0.2 V upwards at 1 mV per point crossing zero current at about 0.05 V.
class Polarization : public test::DisplayTest {
protected:
    // The current is a straight line of 1e-3 per volt through zero at `zeroAt`. The full sweep
    // would take 500 points, so up to 400 points stay within segment 1. Data() resets the mode and
    // the area, so a test changes those only after this call.
    void Lsv(int n, float zeroAt)
    {
        Data(1, n);
        P().m_fInitE = -0.2f;
        P().m_fLowE = -0.2f;
        P().m_fHighE = 0.3f;
        P().m_fInitPN = 1.0f;
        P().m_fSampleInterval = 0.001f;
        P().m_nFirstSegment = P().m_nLastSegment = 1;
        P().m_nChannelShown = 1;
        for (int i = 0; i < n; ++i) {
            XR()[i] = -0.2f + 0.001f * i;
            YR()[i] = (XR()[i] - zeroAt) * 1e-3f;
        }
    }
};

TEST_F(Polarization, TheWindowAroundZeroCurrentMovesToTheFront)
{
    // The fixture's arrays hold 64 points, too few for this sweep.
    ASSERT_TRUE(doc_.AllocateDataArrays(400));
    Lsv(400, 0.0504f);
    Prepare();
    // The result is a measured potential, not the interpolated 0.0504 V: the current changes sign
    // between 0.050 and 0.051 V.
    EXPECT_FLOAT_EQ(doc_.m_fZeroCurrentE, 0.050f);
    EXPECT_EQ(First(), 0);
    EXPECT_EQ(P().m_nLastIndex, Last());
    EXPECT_EQ(D().m_nPointCount, Last());
    // The window reaches 15 mV to each side, 0.035 to 0.065 V, which is 31 points at 1 mV. One
    // point of tolerance allows for single precision rounding at the ends.
    EXPECT_NEAR(Last(), 31, 1);
    EXPECT_NEAR(X()[0], 0.035f, 1.5e-3f);
    EXPECT_NEAR(X()[Last() - 1], 0.065f, 1.5e-3f);
    EXPECT_TRUE(boxes_.texts.empty());
}

TEST_F(Polarization, FailuresFallBackToTheCurrentForm)
{
    ASSERT_TRUE(doc_.AllocateDataArrays(400));
    struct Case {
        const char* what;
        int n;
        float zeroAt;
        const char* message;
        bool damagedX = false; // the potentials around the crossing are not finite
    } cases[] = {
        {"zero current near the lower limit", 400, -0.19f, "Invalid potential window."},
        {"no zero crossing", 100, 5.0f, "Potential at zero current not found."},
        {"too few points for the sweep direction", 2, -0.2f, "Potential at zero current not found."},
        {"zero current at a damaged potential", 400, 0.05f, "Invalid potential window.", true},
    };
    for (const Case& c : cases) {
        // The recorder keeps every box, so it is emptied for each case to make the count of one
        // hold.
        boxes_.texts.clear();
        Lsv(c.n, c.zeroAt);
        // Lsv has already computed the currents from finite potentials, so the sign change near
        // index 250 is still there and only the window around it fails.
        if (c.damagedX)
            for (int i = 200; i <= 300; ++i) XR()[i] = std::numeric_limits<float>::infinity();
        Prepare();
        ASSERT_EQ(boxes_.texts.size(), 1u) << c.what;
        EXPECT_EQ(boxes_.texts[0], c.message) << c.what;
        EXPECT_EQ(D().m_nChannelShown, 0) << c.what;
        EXPECT_EQ(Y()[1], YR()[1]) << c.what; // plain current form
        EXPECT_EQ(D().m_nPointCount, c.n) << c.what;
    }
    // The data without a crossing fail again, but with errors switched off no box may appear.
    doc_.m_bShowErrors = 0;
    boxes_.texts.clear();
    Lsv(100, 5.0f);
    Prepare();
    EXPECT_TRUE(boxes_.texts.empty());
}

TEST_F(Polarization, PowerFormMultipliesByThePotential)
{
    Lsv(50, 0.0f);
    P().m_nChannelShown = 3;
    P().m_bCurrentDensity = 1;
    P().m_fElectrodeArea = 2.0f;
    Prepare();
    EXPECT_EQ(D().m_nDisplayMode, 10);
    // Point 10 lies at -0.19 V with a current of -1.9e-4, so the product is 3.61e-5, and the area
    // of 2 halves it to 1.805e-5.
    EXPECT_FLOAT_EQ(Y()[10], YR()[10] * XR()[10] / 2.0f);
}

} // namespace
} // namespace qrx
