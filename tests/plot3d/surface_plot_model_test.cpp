// The surface plot's model: palettes, loading, ranges and colour indices, tick texts, box
// tables, projection, draw order, turning, zooming and picking.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "document/param_set.h"
#include "document/secm_image.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "plot3d/surface_plot.h"

namespace qrx {
namespace {

using platform::Point;

std::unique_ptr<CSurfacePlot> NewPlot() { return std::make_unique<CSurfacePlot>(); }

// Maps the plot onto a 1000 x 800 window: the plot area is 2500..8900 x 1500..9500.
void MapOntoTestArea(CSurfacePlot& plot)
{
    platform::RecordingBackend backend;
    platform::DeviceContext dc(backend);
    plot.m_rcWindow = {0, 0, 1000, 800};
    plot.SetupMapping(dc);
}

// An image of rows of 512 floats filled by value(column, row).
template <typename F>
std::vector<float> Image(int columns, int rows, F value)
{
    std::vector<float> image(static_cast<size_t>(kSurfaceImageRow) * kSurfaceImageRow, 0.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) image[static_cast<size_t>(r) * kSurfaceImageRow + c] = value(c, r);
    return image;
}

SurfacePlotInput InputFor(const std::vector<float>& image, float step, float xExtent, float yExtent)
{
    SurfacePlotInput in;
    in.window = {0, 0, 1000, 800};
    in.step = step;
    in.xExtent = xExtent;
    in.yExtent = yExtent;
    in.image = image;
    return in;
}

TEST(SurfacePlotPalette, KeyRowsComeOutAsListed)
{
    auto plot = NewPlot();
    struct Row {
        int palette, entry, r, g, b;
    } rows[] = {
        {0, 1, 0, 20, 255},     {0, 2, 0, 38, 255},     {0, 16, 0, 255, 255},  {0, 31, 24, 255, 8},
        {0, 46, 255, 255, 8},   {0, 62, 195, 0, 8},     {0, 63, 210, 0, 0},    {2, 1, 251, 251, 251},
        {2, 31, 134, 134, 134}, {2, 63, 100, 100, 100}, {0, 0, 255, 255, 255}, {0, 64, 0, 0, 0},
    };
    for (const Row& row : rows) {
        plot->BuildPalette(row.palette);
        SCOPED_TRACE(testing::Message() << "palette " << row.palette << " entry " << row.entry);
        EXPECT_EQ(plot->m_nRGB[row.entry][0], row.r);
        EXPECT_EQ(plot->m_nRGB[row.entry][1], row.g);
        EXPECT_EQ(plot->m_nRGB[row.entry][2], row.b);
        EXPECT_EQ(plot->m_pBrush[row.palette][row.entry].Desc().color, platform::RGB(row.r, row.g, row.b));
        EXPECT_EQ(plot->m_pPen[row.palette][row.entry].Desc().color, platform::RGB(row.r, row.g, row.b));
    }
    // The dark pen of palette 0 entry 62 (195, 0, 8) is 90 % of each component.
    EXPECT_EQ(plot->m_pDarkPen[0][62].Desc().color, platform::RGB(175, 0, 7));
    EXPECT_EQ(plot->m_pPen[3][64].Desc().color, platform::RGB(0, 0, 0));
}

TEST(SurfacePlotColours, FlatImageGivesEntry21AndEqualLabels)
{
    auto plot = NewPlot();
    const auto image = Image(4, 3, [](int, int) { return 2500.0f; });
    plot->Load(InputFor(image, 1.0f, 4.0f, 3.0f));
    ASSERT_EQ(plot->m_nValueCount, 12);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(plot->m_nColorIndex[i][j], 21);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(plot->m_szBarLabels[k], "2.500e3");
}

TEST(SurfacePlotColours, IndicesRunFrom62AtTheMinimumTo1AtTheMaximum)
{
    auto plot = NewPlot();
    // Values 0..63 along X: c = 1, t = v, index 64 - t held to 1..62.
    const auto image = Image(64, 2, [](int c, int) { return static_cast<float>(c); });
    plot->Load(InputFor(image, 1.0f, 64.0f, 2.0f));
    ASSERT_EQ(plot->m_nSize[0], 64);
    EXPECT_EQ(plot->m_nColorIndex[0][0], 62);
    EXPECT_EQ(plot->m_nColorIndex[10][1], 54);
    EXPECT_EQ(plot->m_nColorIndex[63][0], 1);
    EXPECT_EQ(plot->m_szBarLabels[0], "0.000");
    EXPECT_EQ(plot->m_szBarLabels[1], "1.260e1");
    EXPECT_EQ(plot->m_szBarLabels[5], "6.300e1");
}

TEST(SurfacePlotColours, ValuesThatAreNotNumbersStayOutOfRangesAndIndices)
{
    auto plot = NewPlot();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto image = Image(3, 3, [&](int c, int r) {
        if (c == 1 && r == 1) return nan;
        if (c == 2 && r == 0) return -inf;
        return static_cast<float>(c + r);
    });
    plot->Load(InputFor(image, 1.0f, 3.0f, 3.0f));
    EXPECT_EQ(plot->m_fMin[2], 0.0f);
    EXPECT_EQ(plot->m_fMax[2], 4.0f);
    EXPECT_EQ(plot->m_nColorIndex[1][1], 0);
    EXPECT_EQ(plot->m_nColorIndex[2][0], 0);
    EXPECT_EQ(plot->m_nColorIndex[0][0], 62);

    MapOntoTestArea(*plot);
    plot->Recompute();
    EXPECT_EQ(plot->m_fWinMin[2], 0.0f);
    EXPECT_EQ(plot->m_fWinMax[2], 4.0f);
    // On the floor: the node of the missing value sits where a value of the minimum does.
    const Point floor = plot->m_ptNode[1][1];
    plot->m_fGrid[1][1] = 0.0f;
    plot->Project();
    EXPECT_EQ(plot->m_ptNode[1][1], floor);
    // Nor is such a value ever picked, however large.
    plot->m_fGrid[1][1] = inf;
    plot->m_fGrid[0][0] = plot->m_fGrid[1][0] = plot->m_fGrid[0][1] = 0.0f;
    const Point at = plot->m_ptNode[1][1];
    EXPECT_FALSE(plot->SelectPointAt(static_cast<int>(at.x / plot->m_fScaleX),
                                     static_cast<int>((10000 - at.y) / plot->m_fScaleY)));
}

TEST(SurfacePlotTicks, FullRangeWindowIsWidenedByTheStep)
{
    auto plot = NewPlot();
    plot->m_nSize[0] = plot->m_nSize[1] = 2;
    plot->m_fAxisX[0] = -2.0f;
    plot->m_fAxisX[1] = 5.0f;
    plot->m_fAxisY[0] = 0.0f;
    plot->m_fAxisY[1] = 10.0f;
    plot->m_nWinFirst[0] = plot->m_nWinFirst[1] = 0;
    plot->m_nWinEnd[0] = plot->m_nWinEnd[1] = 2;
    plot->m_fStep = 1.5f;
    plot->ComputeTickTexts();
    EXPECT_FLOAT_EQ(plot->m_fWinRange[0], 8.5f);
    const char* expected[] = {"-2", "-0.3", "1.4", "3.1", "4.8", "6.5"};
    for (int e = 0; e < 6; ++e) EXPECT_EQ(plot->m_szTickText[0][e], expected[e]) << e;
    // A range of 10 over 5 intervals is a multiple: no widening.
    EXPECT_FLOAT_EQ(plot->m_fWinRange[1], 10.0f);
    EXPECT_EQ(plot->m_szTickText[1][5], "10");

    // A reversed axis is labelled from its maximum down: max - (n - e) x d.
    plot->m_bReverse[0] = 1;
    plot->ComputeTickTexts();
    const char* reversed[] = {"-3.5", "-1.8", "-0.1", "1.6", "3.3", "5"};
    for (int e = 0; e < 6; ++e) EXPECT_EQ(plot->m_szTickText[0][e], reversed[e]) << e;
}

TEST(SurfacePlotTicks, WindowRangesRoundXAndYOutward)
{
    auto plot = NewPlot();
    plot->m_nSize[0] = plot->m_nSize[1] = 2;
    plot->m_fAxisX[0] = -1.5f;
    plot->m_fAxisX[1] = 2.25f;
    plot->m_fAxisY[0] = 0.5f;
    plot->m_fAxisY[1] = -0.25f;
    plot->m_nWinEnd[0] = plot->m_nWinEnd[1] = 2;
    plot->m_fGrid[0][0] = 0.25f;
    plot->m_fGrid[1][1] = 0.75f;
    plot->ComputeWindowRanges();
    EXPECT_EQ(plot->m_fWinMin[0], -2.0f);
    EXPECT_EQ(plot->m_fWinMax[0], 3.0f);
    // A negative maximum... here 0.5 rounds up to 1, -0.25 truncates to 0 and so goes to -1.
    EXPECT_EQ(plot->m_fWinMax[1], 1.0f);
    EXPECT_EQ(plot->m_fWinMin[1], -1.0f);
    EXPECT_EQ(plot->m_fWinMin[2], 0.0f);
    EXPECT_EQ(plot->m_fWinMax[2], 0.75f);
    EXPECT_EQ(plot->m_fWinRange[2], 0.75f);
}

TEST(SurfacePlotBox, MappingAndBoxFacesOnTheTestArea)
{
    auto plot = NewPlot();
    MapOntoTestArea(*plot);
    EXPECT_EQ(plot->m_nPlotLeft, 2500);
    EXPECT_EQ(plot->m_nPlotRight, 8900);
    EXPECT_EQ(plot->m_nPlotBottom, 1500);
    EXPECT_EQ(plot->m_nPlotTop, 9500);
    EXPECT_FLOAT_EQ(plot->m_fAspect, 1.25f);
    EXPECT_EQ(plot->m_logFont.height, -10 * 18);
    EXPECT_EQ(plot->m_logFont.faceName, "Arial Narrow");

    const Point xmin0[5] = {{2819, 1500}, {4204, 4804}, {4204, 9500}, {2500, 6832}, {2819, 1500}};
    const Point xmax0[5] = {{7834, 1500}, {8581, 4804}, {8900, 9500}, {7834, 6832}, {7834, 1500}};
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(plot->m_ptBoxXMin[0][0][p], xmin0[p]) << p;
        EXPECT_EQ(plot->m_ptBoxXMax[0][0][p], xmax0[p]) << p;
    }
    // Step 4's X-minimum point 0 is (X0 + f, Y0 + b + c) = (2819, 4804); step 2 lies halfway
    // from step 0, steps 1 and 3 halfway again.
    EXPECT_EQ(plot->m_ptBoxXMin[0][4][0], (Point{2819, 4804}));
    EXPECT_EQ(plot->m_ptBoxXMin[0][2][0], (Point{2819, 3152}));
    EXPECT_EQ(plot->m_ptBoxXMin[0][1][0], (Point{2819, 2326}));
    EXPECT_EQ(plot->m_ptBoxXMin[0][3][0], (Point{2819, 3978}));
    // Step 8's X-maximum point 1 is (X0 + f, Y0); step 7 lies halfway from step 6's (m + u, Y0).
    EXPECT_EQ(plot->m_ptBoxXMax[0][8][1], (Point{2819, 1500}));
    EXPECT_EQ(plot->m_ptBoxXMax[0][7][1], (Point{5763 + (2819 - 5763) / 2, 1500}));
}

TEST(SurfacePlotBox, MappingRecomputesOnlyWhenTheSizeChanges)
{
    auto plot = NewPlot();
    MapOntoTestArea(*plot);
    plot->m_bRecompute = 0;
    MapOntoTestArea(*plot);
    EXPECT_EQ(plot->m_bRecompute, 0);
    platform::RecordingBackend backend;
    platform::DeviceContext dc(backend);
    plot->m_rcWindow = {0, 0, 600, 900};
    plot->SetupMapping(dc);
    EXPECT_EQ(plot->m_bRecompute, 1);
    // Taller than wide: left 2500, right 8500, bottom 2000 / aspect, top bottom + 6000 / aspect.
    EXPECT_EQ(plot->m_nPlotRight, 8500);
    EXPECT_EQ(plot->m_nPlotBottom, 3000);
    EXPECT_EQ(plot->m_nPlotTop, 12000);
    // An empty window maps without a division by zero.
    plot->m_rcWindow = {};
    plot->SetupMapping(dc);
    EXPECT_TRUE(std::isfinite(plot->m_fScaleX));
}

TEST(SurfacePlotBox, AxisLayoutAtAzimuth0)
{
    auto plot = NewPlot();
    MapOntoTestArea(*plot);
    plot->m_fTicks[0] = 3;
    plot->m_fTicks[1] = 4;
    plot->m_fTicks[2] = 5;
    plot->LayoutAxes();
    struct Axis {
        int x0, y0;
        float sx, sy;
        int dx, dy;
    } axes[3] = {
        {2819, 1500, 1671.67f, 0.0f, 0, -100},
        {7834, 1500, 186.75f, 826.0f, 80, 0},
        {2819, 1500, -63.8f, 1066.4f, -80, 0},
    };
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(plot->m_nTickX0[r], axes[r].x0);
        EXPECT_EQ(plot->m_nTickY0[r], axes[r].y0);
        EXPECT_NEAR(plot->m_fTickStepX[r], axes[r].sx, 0.01);
        EXPECT_NEAR(plot->m_fTickStepY[r], axes[r].sy, 0.01);
        EXPECT_EQ(plot->m_nTickDX[r], axes[r].dx);
        EXPECT_EQ(plot->m_nTickDY[r], axes[r].dy);
    }
}

// The 2 x 2 grid X 0, 1, Y 0, 1, values 0, 1 (X index 0) and 2, 3 (X index 1).
void LoadTwoByTwo(CSurfacePlot& plot)
{
    plot.m_nSize[0] = plot.m_nSize[1] = 2;
    plot.m_fAxisX[0] = plot.m_fAxisY[0] = 0.0f;
    plot.m_fAxisX[1] = plot.m_fAxisY[1] = 1.0f;
    plot.m_fGrid[0][0] = 0;
    plot.m_fGrid[0][1] = 1;
    plot.m_fGrid[1][0] = 2;
    plot.m_fGrid[1][1] = 3;
    plot.m_nWinFirst[0] = plot.m_nWinFirst[1] = 0;
    plot.m_nWinEnd[0] = plot.m_nWinEnd[1] = 2;
    plot.m_nValueCount = 4;
}

TEST(SurfacePlotProjection, TwoByTwoGridOnTheTestArea)
{
    auto plot = NewPlot();
    MapOntoTestArea(*plot);
    LoadTwoByTwo(*plot);
    plot->ComputeWindowRanges();
    plot->Project();
    EXPECT_EQ(plot->m_ptNode[0][0], (Point{2819, 1500}));
    EXPECT_EQ(plot->m_ptNode[0][1], (Point{4204, 6369}));
    EXPECT_EQ(plot->m_ptNode[1][0], (Point{7834, 5054}));
    EXPECT_EQ(plot->m_ptNode[1][1], (Point{8900, 9500}));
    // Cell (1, 0) takes its neighbours' nodes: 0 = (0, 0), 1 = itself, 2 = (1, 1), 3 = (0, 1).
    const Point* cell = plot->m_ptCell[1][0];
    EXPECT_EQ(cell[0], plot->m_ptNode[0][0]);
    EXPECT_EQ(cell[1], plot->m_ptNode[1][0]);
    EXPECT_EQ(cell[2], plot->m_ptNode[1][1]);
    EXPECT_EQ(cell[3], plot->m_ptNode[0][1]);
    EXPECT_EQ(cell[4], cell[0]);
    // The last column collapses: cell (1, 1) has no node above it.
    EXPECT_EQ(plot->m_ptCell[1][1][2], plot->m_ptNode[1][1]);
}

TEST(SurfacePlotProjection, OrientationOneRunsYUpwardsAndTheValueInDepth)
{
    auto plot = NewPlot();
    MapOntoTestArea(*plot);
    LoadTwoByTwo(*plot);
    plot->m_nOrientation = 1;
    plot->ComputeWindowRanges();
    plot->Project();
    // Face A becomes XMin0, XMin3, XMin2, XMin1: node (0, 1) of value 1 lies on the 3-2 edge
    // at Y 1 (XMin3 = (2500, 6832)), a third of the way towards XMin2 = (4204, 9500).
    EXPECT_EQ(plot->m_ptNode[0][0], (Point{2819, 1500}));
    EXPECT_EQ(plot->m_ptNode[0][1], (Point{2500 + 1704 / 3, 6832 + 2668 / 3}));
    // Orientation 1 at azimuth 0 sweeps X and Y upwards.
    EXPECT_EQ(plot->m_nDrawOrder, 0);
    plot->Recompute();
    EXPECT_EQ(plot->m_nAxisOf[1], 2);
    EXPECT_EQ(plot->m_nAxisOf[2], 1);
}

TEST(SurfacePlotProjection, FlatWindowPutsEveryNodeOnTheFloorAtTheAxisStart)
{
    auto plot = NewPlot();
    MapOntoTestArea(*plot);
    LoadTwoByTwo(*plot);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) plot->m_fGrid[i][j] = 7.0f;
    plot->m_fAxisX[1] = 0.0f; // equal X values: a range of 0
    plot->ComputeWindowRanges();
    ASSERT_EQ(plot->m_fWinRange[0], 0.0f);
    ASSERT_EQ(plot->m_fWinRange[2], 0.0f);
    plot->Project();
    // X stays on face A; Y still runs from corner 0 to corner 1; values on the floor.
    EXPECT_EQ(plot->m_ptNode[0][0], (Point{2819, 1500}));
    EXPECT_EQ(plot->m_ptNode[1][0], (Point{2819, 1500}));
    EXPECT_EQ(plot->m_ptNode[1][1], (Point{4204, 4804}));
}

TEST(SurfacePlotProjection, DrawOrderTable)
{
    // Second transcription: per (orientation, fx, fy) the orders of azimuth bands 0..4, 5..7,
    // 8..12, 13..16.
    struct Row {
        int orientation, fx, fy, order[4];
    } rows[] = {
        {0, 0, 0, {1, 0, 2, 3}}, {0, 0, 1, {0, 1, 3, 2}}, {0, 1, 0, {3, 2, 0, 1}}, {0, 1, 1, {2, 3, 1, 0}},
        {1, 0, 0, {0, 0, 2, 2}}, {1, 0, 1, {0, 0, 2, 2}}, {1, 1, 0, {2, 2, 0, 0}}, {1, 1, 1, {2, 2, 0, 0}},
    };
    const int azimuths[4][2] = {{0, 4}, {5, 7}, {8, 12}, {13, 16}};
    auto plot = NewPlot();
    for (const Row& row : rows)
        for (int band = 0; band < 4; ++band)
            for (int az : azimuths[band]) {
                plot->m_nOrientation = row.orientation;
                // The flags come from the scan reversal or from the user's inversion alike.
                plot->m_bReverse[0] = row.fx;
                plot->m_bInvert[0] = 0;
                plot->m_bReverse[1] = 0;
                plot->m_bInvert[1] = row.fy;
                plot->m_nAzimuth = az;
                plot->ChooseDrawOrder();
                EXPECT_EQ(plot->m_nDrawOrder, row.order[band])
                    << row.orientation << row.fx << row.fy << " azimuth " << az;
            }
    // Both flags set cancel out.
    plot->m_nOrientation = 0;
    plot->m_bReverse[0] = plot->m_bInvert[0] = 1;
    plot->m_bReverse[1] = plot->m_bInvert[1] = 0;
    plot->m_nAzimuth = 0;
    plot->ChooseDrawOrder();
    EXPECT_EQ(plot->m_nDrawOrder, 1);
}

TEST(SurfacePlotMouse, RotateByMouse)
{
    auto plot = NewPlot();
    plot->m_nAzimuth = 5;
    plot->m_ptLastMouse = {100, 100};
    plot->m_bRecompute = 0;
    EXPECT_FALSE(plot->RotateByMouse(129, 100));
    EXPECT_EQ(plot->m_nAzimuth, 5);
    EXPECT_EQ(plot->m_ptLastMouse, (Point{100, 100}));
    EXPECT_EQ(plot->m_bRecompute, 0);
    EXPECT_FALSE(plot->RotateByMouse(0, 50)); // a zero coordinate is no drag

    EXPECT_TRUE(plot->RotateByMouse(200, 120)); // 100 units right: 3 steps down
    EXPECT_EQ(plot->m_nAzimuth, 2);
    EXPECT_EQ(plot->m_ptLastMouse, (Point{200, 120}));
    EXPECT_EQ(plot->m_bRecompute, 1);

    EXPECT_TRUE(plot->RotateByMouse(140, 120)); // 60 left: 2 steps up
    EXPECT_EQ(plot->m_nAzimuth, 4);

    plot->m_nAzimuth = 1;
    EXPECT_TRUE(plot->RotateByMouse(400, 120));
    EXPECT_EQ(plot->m_nAzimuth, 16); // below 0 goes to 16, not 1 - 3 mod 17
    plot->m_nAzimuth = 15;
    EXPECT_TRUE(plot->RotateByMouse(200, 120));
    EXPECT_EQ(plot->m_nAzimuth, 0); // above 16 goes to 0
}

// A 200 x 200 grid of value i + j + 1 on the test area, projected.
std::unique_ptr<CSurfacePlot> FullGrid()
{
    auto plot = NewPlot();
    const auto image = Image(200, 200, [](int c, int r) { return static_cast<float>(c + r + 1); });
    plot->Load(InputFor(image, 1.0f, 200.0f, 200.0f));
    MapOntoTestArea(*plot);
    plot->Recompute();
    return plot;
}

TEST(SurfacePlotMouse, WheelAboutTheCentre)
{
    auto plot = FullGrid();
    EXPECT_FALSE(plot->ZoomByWheel(0x10000)); // the low word is 0
    ASSERT_TRUE(plot->ZoomByWheel(120));
    EXPECT_EQ(plot->m_nWinFirst[0], 10);
    EXPECT_EQ(plot->m_nWinEnd[0], 190);
    EXPECT_EQ(plot->m_nWinFirst[1], 10);
    EXPECT_EQ(plot->m_nWinEnd[1], 190);
    EXPECT_FALSE(plot->m_bFullRange[0]);
    for (int n = 2; n <= 31; ++n) plot->ZoomByWheel(120);
    EXPECT_EQ(plot->m_nWinFirst[0], 95);
    EXPECT_EQ(plot->m_nWinEnd[0], 106);
    EXPECT_FALSE(plot->ZoomByWheel(120));
    // Zooming out widens again; the low word -120 is a negative step.
    EXPECT_TRUE(plot->ZoomByWheel(-120));
    EXPECT_EQ(plot->m_nWinFirst[0], 94);
    EXPECT_EQ(plot->m_nWinEnd[0], 107);
    // The tick texts follow the window: X runs 94..106 now.
    EXPECT_EQ(plot->m_fWinMin[0], 94.0f);
}

TEST(SurfacePlotMouse, ZoomAfterASelectionRebuildsTheWindowAroundIt)
{
    auto plot = FullGrid();
    plot->m_bSelected = true;
    plot->m_nSel[0] = 150;
    plot->m_nSel[1] = 60;
    ASSERT_TRUE(plot->ZoomByWheel(120));
    // X: 150 > 100, so 50..200; Y: 0..121. Then g = 40, steps min(max(100, ..), 8) = 8.
    EXPECT_EQ(plot->m_nWinFirst[0], 58);
    EXPECT_EQ(plot->m_nWinEnd[0], 192);
    EXPECT_EQ(plot->m_nWinFirst[1], 8);
    EXPECT_EQ(plot->m_nWinEnd[1], 113);
    EXPECT_FALSE(plot->m_bPrevZoomCentred);
    // The next zoom keeps the window and steps 8 again.
    ASSERT_TRUE(plot->ZoomByWheel(120));
    EXPECT_EQ(plot->m_nWinFirst[0], 66);
    EXPECT_EQ(plot->m_nWinEnd[0], 184);
}

TEST(SurfacePlotMouse, ZoomAboutASelectionOnANarrowGrid)
{
    auto plot = NewPlot();
    const auto image = Image(3, 40, [](int c, int r) { return static_cast<float>(c + r + 1); });
    plot->Load(InputFor(image, 1.0f, 3.0f, 40.0f));
    MapOntoTestArea(*plot);
    plot->Recompute();
    plot->m_bSelected = true;
    plot->m_nSel[0] = 1;
    plot->m_nSel[1] = 30;
    plot->ZoomByWheel(120); // g would be 3 / 5 = 0
    for (int k = 0; k < 2; ++k) {
        EXPECT_GE(plot->m_nWinFirst[k], 0);
        EXPECT_LE(plot->m_nWinEnd[k], plot->m_nSize[k]);
        EXPECT_LE(plot->m_nWinFirst[k], plot->m_nSel[k]);
        EXPECT_GT(plot->m_nWinEnd[k], plot->m_nSel[k]);
    }
}

TEST(SurfacePlotMouse, DoubleClickPicksTheLargestMagnitudeInReach)
{
    auto plot = FullGrid();
    // The device point of node (120, 80): logical / scale, with the view's +16 left out.
    const Point node = plot->m_ptNode[120][80];
    const int dx = static_cast<int>(node.x / plot->m_fScaleX);
    const int dy = static_cast<int>((10000 - node.y) / plot->m_fScaleY);
    ASSERT_TRUE(plot->SelectPointAt(dx, dy));
    // Every node within the radii is a candidate; the largest value i + j + 1 wins.
    const Point clicked = plot->m_ptClicked;
    const int rx = std::max(50, (6400 / 200) / 2), ry = std::max(50, (8000 / 200) / 2);
    float best = 0;
    int bi = -1, bj = -1;
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 200; ++j) {
            const Point p = plot->m_ptNode[i][j];
            if (std::abs(p.x - clicked.x) < rx && std::abs(p.y - clicked.y) < ry && plot->m_fGrid[i][j] > best) {
                best = plot->m_fGrid[i][j];
                bi = i;
                bj = j;
            }
        }
    EXPECT_EQ(plot->m_nSel[0], bi);
    EXPECT_EQ(plot->m_nSel[1], bj);
    EXPECT_TRUE(plot->m_bSelected);

    // Far from every node: the selection is cleared.
    EXPECT_FALSE(plot->SelectPointAt(1, 1));
    EXPECT_FALSE(plot->m_bSelected);
}

TEST(SurfacePlotMouse, TiesKeepTheFirstAndZeroIsNeverPicked)
{
    auto plot = NewPlot();
    MapOntoTestArea(*plot);
    LoadTwoByTwo(*plot);
    plot->ComputeWindowRanges();
    plot->Project();
    // Nodes placed by hand around logical (5000, 5000); radii are 3200 / 2 and 4000 / 2.
    plot->m_ptNode[0][0] = {5000, 5000};
    plot->m_ptNode[0][1] = {5100, 5000};
    plot->m_ptNode[1][0] = {5000, 5100};
    plot->m_ptNode[1][1] = {9000, 9000};
    plot->m_fGrid[0][0] = 0.0f;
    plot->m_fGrid[0][1] = -4.0f;
    plot->m_fGrid[1][0] = 4.0f;
    plot->m_fGrid[1][1] = 100.0f; // out of reach
    const int x = static_cast<int>(5000 / plot->m_fScaleX), y = static_cast<int>(5000 / plot->m_fScaleY);
    ASSERT_TRUE(plot->SelectPointAt(x, y));
    EXPECT_EQ(plot->m_nSel[0], 0);
    EXPECT_EQ(plot->m_nSel[1], 1);
    plot->m_fGrid[0][1] = 0.0f;
    plot->m_fGrid[1][0] = 0.0f;
    EXPECT_FALSE(plot->SelectPointAt(x, y));
    // An empty window: the least radii, no division.
    plot->m_nWinEnd[0] = plot->m_nWinFirst[0];
    EXPECT_FALSE(plot->SelectPointAt(x, y));
}

TEST(SurfacePlotLoad, StepsThatCannotPlaceAPointLoadNothing)
{
    const auto image = Image(10, 10, [](int, int) { return 1.0f; });
    for (float step : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::max()}) {
        auto plot = NewPlot();
        plot->Load(InputFor(image, step, 10.0f, 10.0f));
        EXPECT_EQ(plot->m_nSize[0], 0) << step;
        EXPECT_EQ(plot->m_nSize[1], 0) << step;
        EXPECT_EQ(plot->m_nValueCount, 0) << step;
    }
    // Extents that are not numbers load nothing either.
    auto plot = NewPlot();
    plot->Load(InputFor(image, 1.0f, std::numeric_limits<float>::quiet_NaN(), 10.0f));
    EXPECT_EQ(plot->m_nValueCount, 0);
}

TEST(SurfacePlotLoad, LongScansAreHeldTo200Points)
{
    auto plot = NewPlot();
    const auto image = Image(300, 300, [](int c, int r) { return static_cast<float>(c * 1000 + r); });
    plot->Load(InputFor(image, 2.0f, 600.0f, 7.0f)); // 300 and 3.5 steps
    EXPECT_EQ(plot->m_nSize[0], 200);
    EXPECT_EQ(plot->m_nSize[1], 3);
    EXPECT_EQ(plot->m_nValueCount, 600);
    EXPECT_EQ(plot->m_fAxisX[199], 398.0f);
    EXPECT_EQ(plot->m_fGrid[199][2], 199002.0f);
    EXPECT_EQ(plot->m_nWinEnd[0], 200);
    EXPECT_EQ(plot->m_nWinEnd[1], 3);
}

TEST(SurfacePlotLoad, NegativeXExtentReversesTheAxisAndTheColumns)
{
    auto plot = NewPlot();
    const auto image = Image(3, 2, [](int c, int r) { return static_cast<float>(10 * c + r + 1); });
    SurfacePlotInput in = InputFor(image, 0.5f, -1.5f, 1.0f);
    in.dataKind = 3;
    in.impQuantity = 4;
    in.invert[2] = 1;
    in.palette = 4;
    in.orientation = 7;
    plot->Load(in);
    ASSERT_EQ(plot->m_nSize[0], 3);
    ASSERT_EQ(plot->m_nSize[1], 2);
    EXPECT_EQ(plot->m_bReverse[0], 1);
    EXPECT_EQ(plot->m_bReverse[1], 0);
    EXPECT_EQ(plot->m_bReverse[2], 1);
    // Axis values -(size - j - 1) x s; columns taken from the far end.
    EXPECT_EQ(plot->m_fAxisX[0], -1.0f);
    EXPECT_EQ(plot->m_fAxisX[1], -0.5f);
    EXPECT_EQ(plot->m_fAxisX[2], 0.0f);
    EXPECT_EQ(plot->m_fAxisY[1], 0.5f);
    EXPECT_EQ(plot->m_fGrid[0][0], 21.0f);
    EXPECT_EQ(plot->m_fGrid[2][1], 2.0f);
    EXPECT_EQ(plot->m_strTitle[0], "X/um");
    EXPECT_EQ(plot->m_strTitle[2], "Z\"/Ohm");
    EXPECT_EQ(plot->m_bInvert[2], 1);
    EXPECT_EQ(plot->m_nPalette, 4);
    EXPECT_EQ(plot->m_nOrientation, 1);
    // Reversed values: the minimum gets entry 1 and the maximum entry 62.
    EXPECT_EQ(plot->m_nColorIndex[2][0], 1);
    EXPECT_EQ(plot->m_nColorIndex[0][1], 62);
}

TEST(SurfacePlotLoad, TitlesByDataKind)
{
    // nullptr: an unknown kind, sub-kind or quantity leaves the title as it was.
    struct Case {
        int kind, sub, quantity;
        const char* title;
    } cases[] = {
        {0, 0, 0, "Current/A"}, {0, 1, 0, "Distance/um"}, {0, 2, 0, "Impedance/Ohm"}, {1, 0, 0, "Potential/V"},
        {2, 0, 0, "Height/um"}, {3, 0, 0, "Log Z/Ohm"},   {3, 0, 1, "Phase/deg"},     {3, 0, 2, "Z/Ohm"},
        {3, 0, 3, "Z'/Ohm"},    {0, 5, 0, nullptr},       {3, 0, 9, nullptr},         {7, 0, 0, nullptr},
    };
    auto plot = NewPlot();
    const auto image = Image(2, 2, [](int, int) { return 1.0f; });
    for (const Case& c : cases) {
        SurfacePlotInput in = InputFor(image, 1.0f, 2.0f, 2.0f);
        in.dataKind = c.kind;
        in.currentKind = c.sub;
        in.impQuantity = c.quantity;
        plot->m_strTitle[2] = "before";
        plot->Load(in);
        EXPECT_EQ(plot->m_strTitle[2], c.title ? c.title : "before") << c.kind << c.sub << c.quantity;
        EXPECT_EQ(plot->m_strTitle[1], "Y/um");
    }
}

TEST(SurfacePlotLoad, ChangedValuesResetTheZoomAndUnchangedKeepIt)
{
    auto plot = NewPlot();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto image = Image(40, 40, [&](int c, int r) { return c == 3 && r == 4 ? nan : static_cast<float>(c * r); });
    plot->Load(InputFor(image, 1.0f, 40.0f, 40.0f));
    MapOntoTestArea(*plot);
    plot->Recompute();
    ASSERT_TRUE(plot->ZoomByWheel(120));
    const int first = plot->m_nWinFirst[0];
    ASSERT_GT(first, 0);
    plot->m_bRecompute = 0;

    plot->Load(InputFor(image, 1.0f, 40.0f, 40.0f)); // the same image, NaN included
    EXPECT_EQ(plot->m_nWinFirst[0], first);
    EXPECT_FALSE(plot->m_bFullRange[0]);
    EXPECT_EQ(plot->m_bRecompute, 1);

    image[5 * kSurfaceImageRow + 6] = -3.0f;
    plot->Load(InputFor(image, 1.0f, 40.0f, 40.0f));
    EXPECT_EQ(plot->m_nWinFirst[0], 0);
    EXPECT_EQ(plot->m_nWinEnd[0], 40);
    EXPECT_TRUE(plot->m_bFullRange[0]);
    EXPECT_EQ(plot->m_fMin[2], -3.0f);
}

TEST(SurfacePlotLoad, DataSetReadThroughTheImageGrids)
{
    // A 4 x 3 image of 12 points, point k = row x 4 + column, as an imaging run leaves it.
    ParamSet set;
    set.m_fXDistance = 4.0f;
    set.m_fYDistance = 3.0f;
    set.m_fIncrDist = 1.0f;
    std::vector<float> y(12);
    float expected[4][3] = {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            y[static_cast<size_t>(r * 4 + c)] = 1e-9f * static_cast<float>(1 + c + 10 * r);
            expected[c][r] = 1e-9f * static_cast<float>(1 + c + 10 * r);
        }
    std::vector<float> image1, image2;
    SecmImageGrids(set, y, 12, image1, image2);

    auto plot = NewPlot();
    plot->Load(InputFor(image1, set.m_fIncrDist, set.m_fXDistance, set.m_fYDistance));
    ASSERT_EQ(plot->m_nSize[0], 4);
    ASSERT_EQ(plot->m_nSize[1], 3);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(plot->m_fGrid[i][j], expected[i][j]) << i << "," << j;
    EXPECT_EQ(plot->m_strTitle[2], "Current/A");
    EXPECT_EQ(plot->m_szBarLabels[0], "1.000e-9");
    EXPECT_EQ(plot->m_szBarLabels[5], "2.400e-8");
}

TEST(SurfacePlotLoad, StepThatDividesTheExtentUpToRoundingKeepsItsLastColumn)
{
    // 0.9 / 0.3 is 2.9999998 in single precision: the imaging run scans 3 cells and the
    // document's image layout counts 3, so the plot shows 3 columns, not 2.
    ParamSet set;
    set.m_fXDistance = 0.9f;
    set.m_fYDistance = 0.6f;
    set.m_fIncrDist = 0.3f;
    const SecmImageLayout layout = SecmImageLayoutOf(set);
    ASSERT_EQ(layout.nx, 3);
    ASSERT_EQ(layout.ny, 2);
    auto plot = NewPlot();
    plot->Load(InputFor(Image(3, 2, [](int c, int r) { return float(1 + c + r); }), 0.3f, 0.9f, 0.6f));
    EXPECT_EQ(plot->m_nSize[0], 3);
    EXPECT_EQ(plot->m_nSize[1], 2);
    EXPECT_EQ(plot->m_fGrid[2][1], 4.0f);
}

TEST(SurfacePlotLoad, ShortImageReadsAsZeros)
{
    auto plot = NewPlot();
    std::vector<float> image(kSurfaceImageRow + 2, 5.0f); // one row and two cells
    plot->Load(InputFor(image, 1.0f, 4.0f, 3.0f));
    EXPECT_EQ(plot->m_fGrid[1][1], 5.0f);
    EXPECT_EQ(plot->m_fGrid[2][1], 0.0f);
    EXPECT_EQ(plot->m_fGrid[3][2], 0.0f);
}

} // namespace
} // namespace qrx
