// The drawn 3-D impedance plot's model: view frames, turning, axis assignment, ranges,
// projection, wheel steps and picking. Expected values are worked out by hand from the key
// rows and the rules, in the comments beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "plot3d/plot3d.h"

namespace qrx {
namespace {

using platform::Point;

class Plot3DModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPlot3D::s_bZoomFromFull = true;
        CPlot3D::s_nLastAngle = 0;
    }
    void TearDown() override { SetUp(); }

    // n points of curve c: frequency 1000 / (i + 1), Z' = zr(i), Z'' = zi(i); all shown.
    template <class FR, class FI>
    void Fill(int c, int n, FR zr, FI zi)
    {
        for (int i = 0; i < n; ++i) {
            p.m_data[c][0][i] = 1000.0f / float(i + 1);
            p.m_data[c][1][i] = zr(i);
            p.m_data[c][2][i] = zi(i);
        }
        p.m_nPoints = n;
        p.m_nFirst = 0;
        p.m_nLast = n;
        p.m_bHasData = 1;
    }
    bool InBox(Point q) const
    {
        return q.x >= CPlot3D::kBoxLeft && q.x <= CPlot3D::kBoxRight && q.y >= CPlot3D::kBoxBottom &&
               q.y <= CPlot3D::kBoxTop;
    }

    std::unique_ptr<CPlot3D> holder = std::make_unique<CPlot3D>();
    CPlot3D& p = *holder;
};

TEST_F(Plot3DModel, FramesFollowTheKeyRowsByIntegerInterpolation)
{
    struct Case {
        int frame;
        char face;
        int corner;
        Point expected;
    };
    const Case cases[] = {
        // Key rows as stored.
        {0, 'A', 1, {3468, 4935}},
        {16, 'B', 0, {3031, 1200}},
        {56, 'A', 0, {7000, 4617}}, // the first labelling
        {72, 'B', 1, {4717, 4618}},
        // 1..15 from 0 to 16: A0 1200 + 3100 x 8 / 16; A1 3468 + 2499 x 8 / 16 = 4717 (1249.5
        // truncated), 4935 - 635 x 8 / 16 = 4618 (-317.5 truncated toward zero).
        {8, 'A', 0, {2000, 2750}},
        {8, 'A', 1, {4717, 4618}},
        {8, 'B', 0, {4499, 1200}}, // 5967 - 2936 / 2
        // 17..23 from 16 to 24: A1 5967 + 1033 x 4 / 8, 4300 + 317 x 4 / 8.
        {20, 'A', 1, {6483, 4458}},
        // 41..47 from 40 to 48: A0 4717 + 1250 x 4 / 8 = 5342, 4618 - 318 x 4 / 8 = 4459;
        // B1 4499 - 1468 x 4 / 8 = 3765.
        {44, 'A', 0, {5342, 4459}},
        {44, 'B', 1, {3765, 1200}},
        // 57..63 from the second labelling of 56 to 64: A0 7000 - 1033 x 4 / 8 = 6484;
        // B1 2000 + 1468 x 4 / 8 = 2734, 4617 + 318 x 4 / 8 = 4776.
        {60, 'A', 0, {6484, 1200}},
        {60, 'B', 1, {2734, 4776}},
        // 65..71 from 64 to 72: A1 y 1200 + 1550 x 6 / 8 = 2362.
        {70, 'A', 1, {2000, 2362}},
    };
    for (const Case& c : cases) {
        const Point got = c.face == 'A' ? p.A(c.frame, c.corner) : p.B(c.frame, c.corner);
        EXPECT_EQ(got, c.expected) << "frame " << c.frame << " " << c.face << c.corner;
    }
    for (int f = 0; f < CPlot3D::kFrames; ++f) {
        EXPECT_EQ(p.m_leftFace[f * 5 + 4], p.m_leftFace[f * 5]) << "the fifth point repeats the first, frame " << f;
        EXPECT_EQ(p.m_rightFace[f * 5 + 4], p.m_rightFace[f * 5]) << f;
    }
    for (int f = 73; f < CPlot3D::kFrames; ++f)
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(p.m_leftFace[f * 5 + k], p.m_leftFace[k]) << "frame " << f;
            EXPECT_EQ(p.m_rightFace[f * 5 + k], p.m_rightFace[k]) << "frame " << f;
        }
}

TEST_F(Plot3DModel, ConstructionStateIsAssignmentZero)
{
    EXPECT_EQ(p.m_nAngle, 0);
    EXPECT_EQ(p.m_nPermutation, 0);
    EXPECT_EQ(p.m_nCurves, 1);
    const int data[3] = {1, 0, 2};
    const char* names[3] = {"Z'", "Freq", "-Z\""};
    const char* units[3] = {"Ohm", "Hz", "Ohm"};
    const float divisions[3] = {10, 6, 10};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(p.m_axisData[k], data[k]);
        EXPECT_EQ(p.m_axisName[k], names[k]);
        EXPECT_EQ(p.m_axisUnit[k], units[k]);
        EXPECT_EQ(p.m_axisDivisions[k], divisions[k]);
        EXPECT_EQ(p.m_sign[k], 1.0f);
        EXPECT_TRUE(p.m_tickLabel[k][0].empty());
    }
    EXPECT_EQ(p.m_crBox, platform::RGB(63, 63, 127));
}

// The edge list of the model as one table of scripted steps.
TEST_F(Plot3DModel, EdgeCases)
{
    // Turning: 100 units keep the frame, 101 step it down from 0 to 79.
    p.m_ptLastDrag = {3000, 5000};
    p.m_ptMouse = {3100, 5000};
    EXPECT_FALSE(p.RotateByMouse());
    EXPECT_EQ(p.m_nAngle, 0);
    p.m_ptMouse = {3101, 5000};
    p.m_bPermuteRequest = 1;
    EXPECT_TRUE(p.RotateByMouse());
    EXPECT_EQ(p.m_nAngle, 79);
    EXPECT_EQ(p.m_ptLastDrag, (Point{3101, 5000})) << "the drag start follows";
    EXPECT_EQ(p.m_bPermuteRequest, 0);
    EXPECT_EQ(CPlot3D::s_nLastAngle, 79);
    // Slow drags accumulate: 60 units, then 60 more, step once.
    p.m_ptMouse = {3161, 5000};
    EXPECT_FALSE(p.RotateByMouse());
    p.m_ptMouse = {3221, 5000};
    EXPECT_TRUE(p.RotateByMouse());
    EXPECT_EQ(p.m_nAngle, 78);
    // Stepping up from 78 gives 0, and from 79 too.
    p.m_ptMouse = {3221 - 101, 5000};
    EXPECT_TRUE(p.RotateByMouse());
    EXPECT_EQ(p.m_nAngle, 0);
    p.m_nAngle = 79;
    p.m_ptMouse.x -= 101;
    EXPECT_TRUE(p.RotateByMouse());
    EXPECT_EQ(p.m_nAngle, 0);
    p.m_ptMouse.x -= 101;
    EXPECT_TRUE(p.RotateByMouse());
    EXPECT_EQ(p.m_nAngle, 1);

    // The sixth key press returns to assignment 0, the seventh gives assignment 1: Z'' on
    // axis 0, Z' on axis 1, the frequency on axis 2.
    for (int press = 1; press <= 7; ++press) {
        p.m_bPermuteRequest = 1;
        p.CycleAxisAssignment();
        EXPECT_EQ(p.m_bPermuteRequest, 0);
        if (press == 6) {
            EXPECT_EQ(p.m_nPermutation, 0);
        }
    }
    EXPECT_EQ(p.m_nPermutation, 1);
    EXPECT_EQ(p.m_axisData[0], 2);
    EXPECT_EQ(p.m_axisData[1], 1);
    EXPECT_EQ(p.m_axisData[2], 0);
    EXPECT_EQ(p.m_axisName[0], "-Z\"");
    EXPECT_EQ(p.m_axisName[2], "Freq");
    EXPECT_EQ(p.m_axisUnit[2], "Hz");
    EXPECT_EQ(p.m_axisDivisions[2], 6.0f);
    EXPECT_EQ(p.m_axisDivisions[0], 10.0f);
}

TEST_F(Plot3DModel, TheZDoublePrimeTitleFollowsSignAndMinimum)
{
    struct Case {
        float zi; // every Z'' value
        float sign;
        const char* title;
    };
    const Case cases[] = {
        {0.0f, -1.0f, "-Z\""}, // a minimum of 0 counts as negative
        {5.0f, 1.0f, "Z\""},
        {-5.0f, -1.0f, "-Z\""},
    };
    for (const Case& c : cases) {
        Fill(
            0, 10, [](int i) { return 10.0f + float(i); }, [&](int) { return c.zi; });
        p.ComputeRanges();
        EXPECT_EQ(p.m_sign[2], c.sign) << c.zi;
        EXPECT_EQ(p.m_axisName[2], c.title) << c.zi;
    }
}

TEST_F(Plot3DModel, RangesShareExtremesWhenAllPointsShowAndCollapseWhenConstant)
{
    // All shown: Z' 10..19 and Z'' 1..4 share 1..19, so both ranges are 18.
    Fill(
        0, 10, [](int i) { return 10.0f + float(i); }, [](int i) { return 1.0f + float(i % 4); });
    p.ComputeRanges();
    EXPECT_EQ(p.m_min[1], 1.0f);
    EXPECT_EQ(p.m_max[2], 19.0f);
    EXPECT_EQ(p.m_range[1], 18.0f);
    EXPECT_EQ(p.m_range[2], 18.0f);

    // Narrowed to points 2..5, where Z' is constant: Z' gets -111 and every point lies on the
    // start of axis 0, the left face's floor edge A0-A1 (frame 0, assignment 0).
    Fill(
        0, 10, [](int i) { return i >= 2 && i <= 5 ? 7.0f : float(i); }, [](int i) { return 1.0f + float(i); });
    p.m_nFirst = 2;
    p.m_nLast = 6;
    p.ComputeRanges();
    EXPECT_EQ(p.m_range[1], -111.0f);
    EXPECT_EQ(p.m_range[2], 3.0f); // Z'' 3..6
    p.ProjectCurve(0, 0);
    for (int i = 2; i < 6; ++i) {
        // Depth step per point: (A1 - A0) / 3 = (1468, 3735) / 3.
        const double t = double(i - 2) / 3.0;
        EXPECT_NEAR(p.m_floorPts[0][i].x, 2000 + 1468 * t, 1.0) << i;
        EXPECT_NEAR(p.m_floorPts[0][i].y, 1200 + 3735 * t, 1.0) << i;
    }
    EXPECT_EQ(p.m_floorPts[0][2], (Point{2000, 1200}));
}

TEST_F(Plot3DModel, ProjectionOfThreeCornersAndOneShownPoint)
{
    // Frame 0, assignment 0: Z' across, frequency in depth, Z'' up. Z' 0..2, Z'' 0..2 with
    // all shown: sign -1 (minimum 0), signed values -2..0, so w = v + 2 after negation.
    Fill(
        0, 3, [](int i) { return float(2 - i); }, [](int i) { return float(i); });
    p.ComputeRanges();
    ASSERT_EQ(p.m_range[1], 2.0f);
    p.ProjectCurve(0, 0);
    // Point 0: Z' 2 -> signed -2 -> w0 0; depth 0; Z'' 0 -> w2 2: the front-left top A3.
    EXPECT_EQ(p.m_curvePts[0][0], (Point{2000, 7400}));
    EXPECT_EQ(p.m_floorPts[0][0], (Point{2000, 1200}));
    // Point 2: w0 2 (right face), depth 2 of 2 (back), w2 0 (floor): B1.
    EXPECT_EQ(p.m_curvePts[0][2], (Point{6998, 4935}));
    EXPECT_EQ(p.m_floorPts[0][2], (Point{6998, 4935}));
    // Point 1: w0 1, depth half, w2 1: the middle of the box's middle section.
    // L = A0 + (734, 1867), R = B0 + (515, 1867), U = A3 + (734, 915), T = B3 + (515, 915);
    // F = L + (R - L) / 2, P = U + (T - U) / 2, D = F + (P - F) / 2.
    const Point l{2734, 3067}, r{6482, 3067}, u{2734, 8315}, t{6482, 8315};
    const Point f{l.x + (r.x - l.x) / 2, l.y + (r.y - l.y) / 2};
    const Point top{u.x + (t.x - u.x) / 2, u.y + (t.y - u.y) / 2};
    EXPECT_EQ(p.m_floorPts[0][1], f);
    EXPECT_EQ(p.m_curvePts[0][1], (Point{f.x + (top.x - f.x) / 2, f.y + (top.y - f.y) / 2}));

    // One shown point projects nothing.
    p.m_curvePts[0][1] = p.m_floorPts[0][1] = {-1, -1};
    p.m_nFirst = 1;
    p.m_nLast = 2;
    p.ProjectCurve(0, 0);
    EXPECT_EQ(p.m_curvePts[0][1], (Point{-1, -1}));
    EXPECT_EQ(p.m_floorPts[0][1], (Point{-1, -1}));
}

// Two spectra whose Z'' lie on opposite sides of zero: one sign per quantity over both
// keeps every point of both curves inside the box.
TEST_F(Plot3DModel, TwoCurvesOfOppositeSignsStayInTheBox)
{
    Fill(
        0, 10, [](int i) { return 10.0f + float(i); }, [](int i) { return -1.0f - float(i); });
    Fill(
        1, 10, [](int i) { return 12.0f + float(i); }, [](int i) { return 1.0f + 0.5f * float(i); });
    p.m_nCurves = 2;
    p.m_nFirst = 1; // narrowed, so that Z' and Z'' keep their own extremes
    p.ComputeRanges();
    EXPECT_EQ(p.m_sign[2], -1.0f);
    EXPECT_EQ(p.m_axisName[2], "-Z\"");
    // Signed Z'': curve 0 2..10, curve 1 -5.5..-1.5; together -5.5..10.
    EXPECT_FLOAT_EQ(p.m_min[2], -5.5f);
    EXPECT_FLOAT_EQ(p.m_max[2], 10.0f);
    for (int f : {0, 16, 40, 60}) {
        p.ProjectCurve(0, f);
        p.ProjectCurve(1, f);
        for (int c = 0; c < 2; ++c)
            for (int i = 1; i < 10; ++i) {
                EXPECT_TRUE(InBox(p.m_curvePts[c][i])) << "curve " << c << " point " << i << " frame " << f;
                EXPECT_TRUE(InBox(p.m_floorPts[c][i])) << "curve " << c << " point " << i << " frame " << f;
            }
    }
}

TEST_F(Plot3DModel, SecondCurveCollapsesRepeatedPoints)
{
    // Points 0..2 equal, 3 differs, 4 repeats 3, 5 differs.
    const float zr[6] = {1, 1, 1, 2, 2, 3}, zi[6] = {1, 1, 1, 4, 4, 5};
    Fill(
        0, 6, [](int i) { return 1.0f + float(i); }, [](int i) { return 1.0f + float(i); });
    Fill(
        1, 6, [&](int i) { return zr[i]; }, [&](int i) { return zi[i]; });
    p.m_nCurves = 2;
    p.ComputeRanges();
    p.ProjectCurve(1, 0);
    EXPECT_EQ(p.m_curvePts[1][4], p.m_curvePts[1][3]);
    EXPECT_EQ(p.m_floorPts[1][4], p.m_floorPts[1][3]);
    EXPECT_EQ(p.m_curvePts[1][0], p.m_curvePts[1][3]) << "the leading run moves onto the first that differs";
    EXPECT_EQ(p.m_curvePts[1][2], p.m_curvePts[1][3]);
    EXPECT_NE(p.m_curvePts[1][5], p.m_curvePts[1][3]);
}

TEST_F(Plot3DModel, ValuesThatAreNotNumbersTakeNoPart)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Fill(
        0, 10, [](int i) { return 10.0f + float(i); }, [](int i) { return -1.0f - float(i); });
    p.m_data[0][1][3] = nan;
    p.m_data[0][2][5] = inf;
    p.m_data[0][1][7] = 1e38f;
    p.m_data[0][2][0] = -1e38f;
    p.m_nFirst = 0;
    p.m_nLast = 9; // narrowed: each part keeps its own extremes
    p.ComputeRanges();
    // Usable points 1, 2, 4, 6, 8: Z' 11..18, Z'' -2..-9 signed 2..9.
    EXPECT_EQ(p.m_min[1], 11.0f);
    EXPECT_EQ(p.m_max[1], 18.0f);
    EXPECT_EQ(p.m_min[2], 2.0f);
    EXPECT_EQ(p.m_max[2], 9.0f);
    for (int f = 0; f < CPlot3D::kFrames; f += 7) {
        p.ProjectCurve(0, f);
        for (int i = 0; i < 9; ++i) EXPECT_TRUE(InBox(p.m_curvePts[0][i])) << i << " frame " << f;
    }
    // A double click on the place a left-out point took finds the usable point before it.
    p.ProjectCurve(0, 0);
    const Point at = p.m_curvePts[0][3];
    EXPECT_EQ(p.m_curvePts[0][3], p.m_curvePts[0][2]);
    EXPECT_EQ(p.HitTestPoint(at.x, at.y), 2) << "3 is left out: its place is 2's";
}

TEST_F(Plot3DModel, WheelStepWithoutSelectionNarrowsAroundTheMiddle)
{
    Fill(
        0, 100, [](int i) { return 1.0f + float(i); }, [](int i) { return 1.0f + float(i); });
    p.m_nZoomDelta = 120;
    p.ApplyZoom();
    EXPECT_EQ(p.m_nFirst, 5);
    EXPECT_EQ(p.m_nLast, 95);
    EXPECT_EQ(p.m_nSelected, 50);
}

TEST_F(Plot3DModel, WheelSequences)
{
    struct Step {
        int delta, first, last;
    };
    struct Case {
        int selected;
        Step steps[3];
    };
    const Case cases[] = {
        // No selection, 100 points. In: the middle 50 is selected, steps 100 / 20 = 5: 5..95.
        // In again: now 50 counts as a selection made while zooming from the whole range,
        // so the range is rebuilt as 0..101; steps (50 - 0) / 20 = 2 and (101 - 50) / 20 = 2,
        // raised to 100, lowered to 100 / 25 = 4: 4..97. Out: (50 - 4) / 20 and
        // (97 - 50) / 20 give 2, hence 4 again: 0..101, clamped to 0..100.
        {0, {{120, 5, 95}, {120, 4, 97}, {-120, 0, 100}}},
        // Point 20 selected. In: rebuilt as 0..41, steps 4: 4..37. In: 8..33. Out: 4..37.
        {20, {{120, 4, 37}, {120, 8, 33}, {-120, 4, 37}}},
        // Point 80 selected, past the middle: rebuilt as 100 - 80 = 20 .. 100, steps 4:
        // 24..96. In: 28..92. Out: 24..96.
        {80, {{120, 24, 96}, {120, 28, 92}, {-120, 24, 96}}},
    };
    for (const Case& c : cases) {
        Fill(
            0, 100, [](int i) { return 1.0f + float(i); }, [](int i) { return 1.0f + float(i); });
        CPlot3D::s_bZoomFromFull = true;
        p.m_nSelected = c.selected;
        int k = 0;
        for (const Step& s : c.steps) {
            p.m_nZoomDelta = int16_t(s.delta);
            p.ApplyZoom();
            EXPECT_EQ(p.m_nFirst, s.first) << "selected " << c.selected << " step " << k;
            EXPECT_EQ(p.m_nLast, s.last) << "selected " << c.selected << " step " << k;
            ++k;
        }
    }
}

TEST_F(Plot3DModel, WheelStepsOnFewerThanFivePointsKeepTheRangeInside)
{
    // A selection on 4 points: no fifth of the points to step by, the range stays.
    Fill(
        0, 4, [](int i) { return 1.0f + float(i); }, [](int i) { return 1.0f + float(i); });
    p.m_nSelected = 2;
    p.m_nZoomDelta = 120;
    p.ApplyZoom();
    EXPECT_EQ(p.m_nFirst, 0);
    EXPECT_EQ(p.m_nLast, 4);
    // No selection on 3 points: the window never starts before point 0.
    Fill(
        0, 3, [](int i) { return 1.0f + float(i); }, [](int i) { return 1.0f + float(i); });
    p.m_nSelected = 0;
    for (int delta : {120, -120, 120}) {
        p.m_nZoomDelta = int16_t(delta);
        p.ApplyZoom();
        EXPECT_EQ(p.m_nFirst, 0);
        EXPECT_EQ(p.m_nLast, 3);
    }
}

TEST_F(Plot3DModel, DoubleClickPicking)
{
    Fill(
        0, 1, [](int) { return 1.0f; }, [](int) { return 1.0f; });
    p.m_curvePts[0][0] = {4000, 5000};
    struct Case {
        Point at;
        int expected;
    };
    const Case cases[] = {
        {{1999, 5000}, CPlot3D::kHitOutside},
        {{2000, 5000}, CPlot3D::kHitNothing},
        {{4100, 5000}, CPlot3D::kHitNothing},
        {{4099, 5000}, 0},
        {{4000, 4901}, 0},
        {{3900, 5000}, CPlot3D::kHitNothing},
        {{4000, 10501}, CPlot3D::kHitOutside},
    };
    for (const Case& c : cases) EXPECT_EQ(p.HitTestPoint(c.at.x, c.at.y), c.expected) << c.at.x << ", " << c.at.y;
    p.m_bHasData = 0;
    EXPECT_EQ(p.HitTestPoint(4000, 5000), CPlot3D::kHitOutside);
}

TEST_F(Plot3DModel, DrawAppliesRequestsAndResetsARangeThatNoLongerFits)
{
    platform::RecordingBackend backend;
    platform::DeviceContext dc(backend);
    Fill(
        0, 50, [](int i) { return 1.0f + float(i); }, [](int i) { return 1.0f + float(i); });
    p.m_rcWindow = {0, 0, 800, 400};
    p.m_nLast = 80; // beyond the points: all points, frame 0, assignment 0
    p.m_nAngle = 33;
    p.m_nPermutation = 4;
    EXPECT_TRUE(p.Draw(dc));
    EXPECT_EQ(p.m_nFirst, 0);
    EXPECT_EQ(p.m_nLast, 50);
    EXPECT_EQ(p.m_nAngle, 0);
    EXPECT_EQ(p.m_nPermutation, 0);
    EXPECT_FLOAT_EQ(p.m_fAspect, 2.0f);
    EXPECT_EQ(p.DeviceToLogical(400, 100), (Point{5000, 7500}));

    // A wheel step is applied once, and the plot area erased first.
    backend.Clear();
    p.m_bZoomRequest = 1;
    p.m_nZoomDelta = 120;
    p.m_nSelected = 0;
    p.Draw(dc);
    EXPECT_EQ(p.m_bZoomRequest, 0);
    EXPECT_EQ(p.m_nFirst, 2); // 50 / 20 = 2
    EXPECT_EQ(p.m_nLast, 48);
    ASSERT_FALSE(backend.Records().empty());
    EXPECT_EQ(backend.Records().front().kind, platform::GfxRecord::Kind::Rectangle);

    // An axis step erases first and cycles once.
    backend.Clear();
    p.m_bPermuteRequest = 1;
    p.Draw(dc);
    EXPECT_EQ(p.m_nPermutation, 1);
    EXPECT_EQ(p.m_bPermuteRequest, 0);
    ASSERT_FALSE(backend.Records().empty());
    EXPECT_EQ(backend.Records().front().kind, platform::GfxRecord::Kind::Rectangle);

    // Without data Draw answers false.
    p.m_bHasData = 0;
    EXPECT_FALSE(p.Draw(dc));
}

} // namespace
} // namespace qrx
