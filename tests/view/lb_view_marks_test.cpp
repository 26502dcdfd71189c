// The plot view's conversions between logical plot units and data values, and the mark
// lines that the result texts and the Tafel lines store through them. Expected points are
// worked out by hand from the frame 2000..9500 and the axis ranges each case sets.
#include <gtest/gtest.h>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::Point;

class PlotViewMarks : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        g_appSettings.g_bCurrentAxisUp = 1;    // Y runs upwards
        doc_.m_presentParams.m_nTechnique = 4; // a time axis: X is never turned round
        doc_.m_displayedParams.m_nTechnique = 4;
        SetRanges(0.0f, 1.0f, 0.0f, 0.5f);
    }
    void TearDown() override { g_appSettings = CAppSettings(); }
    void SetRanges(float x0, float x1, float y0, float y1)
    {
        view_.m_fXMin = x0, view_.m_fXMax = x1, view_.m_fYMin = y0, view_.m_fYMax = y1;
    }

    CLbDoc doc_;
    CLbView view_{doc_};
};

TEST_F(PlotViewMarks, TransformsMapTheFrameOntoTheAxisRanges)
{
    EXPECT_FLOAT_EQ(view_.XPixelToValue(2000), 0.0f);
    EXPECT_FLOAT_EQ(view_.XPixelToValue(5750), 0.5f);
    EXPECT_FLOAT_EQ(view_.XPixelToValue(9500), 1.0f);
    EXPECT_FLOAT_EQ(view_.YPixelToValue(3875), 0.125f);
    EXPECT_EQ(view_.XValueToPixel(0.5f), 5750);
    EXPECT_EQ(view_.YValueToPixel(0.25f), 5750);
    // Truncated toward zero, and no clamping outside the range.
    EXPECT_EQ(view_.XValueToPixel(-0.0001f), 2000);
    EXPECT_EQ(view_.XValueToPixel(2.0f), 17000);
    EXPECT_EQ(view_.YValueToPixel(-0.5f), -5500);

    // Reversed X: the left edge is the maximum, and the maximum maps to the left edge.
    doc_.m_bInvertX = 1;
    EXPECT_FLOAT_EQ(view_.XPixelToValue(2000), 1.0f);
    EXPECT_FLOAT_EQ(view_.XPixelToValue(9500), 0.0f);
    EXPECT_EQ(view_.XValueToPixel(1.0f), 2000);
    EXPECT_EQ(view_.XValueToPixel(0.25f), 7625);
    // Reversed Y (currents down).
    g_appSettings.g_bCurrentAxisUp = 0;
    EXPECT_FLOAT_EQ(view_.YPixelToValue(2000), 0.5f);
    EXPECT_EQ(view_.YValueToPixel(0.5f), 2000);

    // A collapsed range or frame gives no infinities.
    doc_.m_bInvertX = 0;
    SetRanges(1.0f, 1.0f, 0.0f, 0.5f);
    EXPECT_EQ(view_.XValueToPixel(3.0f), 2000);
    view_.m_nFrameRight = view_.m_nFrameLeft;
    EXPECT_FLOAT_EQ(view_.XPixelToValue(4000), 1.0f);
}

TEST_F(PlotViewMarks, MarkPointsFillTheNextLineClampedOrOnlyWhenVisible)
{
    view_.m_nClickCount = 1;
    view_.StoreMarkPoint(0.2f, 0.1f, 0);
    view_.StoreMarkPoint(3.0f, -1.0f, 1); // clamped into the frame
    EXPECT_EQ(view_.m_ptClick[2], (Point{3500, 3500}));
    EXPECT_EQ(view_.m_ptClick[3], (Point{9500, 2000}));
    EXPECT_EQ(view_.m_nClickCount, 2);
    view_.StoreMarkPoint(0.0f, 0.5f, 0);
    view_.StoreMarkPoint(1.0f, 0.0f, 1);
    EXPECT_EQ(view_.m_ptClick[4], (Point{2000, 9500}));
    EXPECT_EQ(view_.m_ptClick[5], (Point{9500, 2000}));
    EXPECT_EQ(view_.m_nClickCount, 3);
    view_.StoreMarkPoint(0.5f, 0.25f, 1); // no line left: nothing changes
    EXPECT_EQ(view_.m_nClickCount, 3);
    EXPECT_EQ(view_.m_ptClick[5], (Point{9500, 2000}));

    // Edges count as visible; outside stores (0, 0); the count stays.
    view_.StoreMarkPointIfVisible(1.0f, 0.5f, 0);
    view_.StoreMarkPointIfVisible(1.01f, 0.25f, 1);
    EXPECT_EQ(view_.m_ptClick[4], (Point{9500, 9500}));
    EXPECT_EQ(view_.m_ptClick[5], (Point{0, 0}));
    EXPECT_EQ(view_.m_nClickCount, 3);
}

TEST_F(PlotViewMarks, FitLineIsClippedToTheAxesAndALevelLineOutsideStoresNothing)
{
    struct Case {
        float slope, intercept, a, b, c;
        bool stored;
        Point start, end;
    };
    const Case cases[] = {
        // y = x over 0.2..1 (2 clipped to the X maximum): the end moves back to y = 0.5.
        {1.0f, 0.0f, 0.8f, 0.2f, 2.0f, true, {3500, 5000}, {5750, 9500}},
        // y = -x + 0.6 from -1 (clipped to 0): y 0.6 above the top moves to x 0.1; at x 1
        // y -0.4 below the bottom moves to x 0.6.
        {-1.0f, 0.6f, -1.0f, 0.5f, 1.0f, true, {2750, 9500}, {6500, 2000}},
        // A level line inside the range runs across.
        {0.0f, 0.25f, 0.0f, 0.5f, 1.0f, true, {2000, 5750}, {9500, 5750}},
        // Level lines above and below the range: no line (no division by zero).
        {0.0f, 2.0f, 0.0f, 0.5f, 1.0f, false, {}, {}},
        {0.0f, -1.0f, 0.0f, 0.5f, 1.0f, false, {}, {}},
    };
    for (const Case& c : cases) {
        view_.m_nClickCount = 1;
        view_.m_ptClick[2] = view_.m_ptClick[3] = {};
        view_.m_fSlope = c.slope;
        view_.m_fIntercept = c.intercept;
        view_.ClipFitLine(c.a, c.b, c.c);
        EXPECT_EQ(view_.m_nClickCount, c.stored ? 2 : 1) << c.slope << " " << c.intercept;
        EXPECT_EQ(view_.m_ptClick[2], c.start) << c.slope << " " << c.intercept;
        EXPECT_EQ(view_.m_ptClick[3], c.end) << c.slope << " " << c.intercept;
    }
}

} // namespace
} // namespace qrx
