// The plot view showing a probe image as the surface plot (technique SECM, plot kind 8): the
// paint loads and draws the program's surface plot, and mouse scripts through the recording
// view surface turn, zoom and pick it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/doc_window.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "plot3d/surface_plot.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::GfxRecord;
using platform::MouseMessage;
using platform::Point;

constexpr int kSide = 20;                     // a 20 x 20 image, 1 um apart
constexpr int kPeakColumn = 12, kPeakRow = 7; // its largest value

class SurfaceView : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        host_.Install();
        ASSERT_TRUE(doc_.AllocateDataArrays(4096));
        doc_.m_hooks.updateAllViews = [this] {
            ++updates_;
            view_.Invalidate();
        };
        view_.Attach(&surface_);
        InstallSurfacePlotView(view_);

        ParamSet& p = doc_.m_presentParams;
        ParamSet& d = doc_.m_displayedParams;
        p.m_nTechnique = d.m_nTechnique = TECH_SECM;
        doc_.m_nPlotKind = 8;
        d.m_fXDistance = p.m_fXDistance = kSide;
        d.m_fYDistance = p.m_fYDistance = kSide;
        d.m_fIncrDist = p.m_fIncrDist = 1.0f;
        d.m_nPointCount = p.m_nPointCount = kSide * kSide;
        d.m_nFirstIndex = 0;
        d.m_nLastIndex = kSide * kSide;
        for (int k = 0; k < kSide * kSide; ++k) {
            const int c = k % kSide, r = k / kSide;
            doc_.m_pYRaw[size_t(k)] = (c == kPeakColumn && r == kPeakRow) ? 5e-8f : 1e-9f * float(c + r + 1);
        }
        doc_.m_bPlotReady = 1;
        surface_.Paint(); // takes the technique over; the next paint draws

        // The one surface plot lives for the whole program: start each case from its defaults.
        CSurfacePlot& s = g_surfacePlot;
        s.m_nAzimuth = 0;
        s.m_bSelected = false;
        s.m_bPrevZoomCentred = s.m_bZoomCentred = true;
        s.m_nValueCount = 0; // the next load finds changed data
        s.m_ptLastMouse = {};
    }
    void TearDown() override { g_appSettings = CAppSettings(); }

    void Paint()
    {
        surface_.Recorder().Clear();
        surface_.Paint();
    }
    // The colour bar's boxes: 200 units wide at x = plot left / 2 - 200.
    size_t BarBoxes()
    {
        const auto& rec = surface_.Recorder().Records();
        return size_t(std::count_if(rec.begin(), rec.end(), [](const GfxRecord& r) {
            return r.kind == GfxRecord::Kind::Rectangle && std::min(r.logical[0].x, r.logical[1].x) == 1050;
        }));
    }
    size_t Count(GfxRecord::Kind kind)
    {
        const auto& rec = surface_.Recorder().Records();
        return size_t(std::count_if(rec.begin(), rec.end(), [&](const GfxRecord& r) { return r.kind == kind; }));
    }
    bool HasText(const std::string& text)
    {
        const auto texts = surface_.Recorder().Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // The client point the view turns into the device point of a logical point (the view
    // adds 16 to a double click's point).
    static Point ClientOf(Point logical, int add = 0)
    {
        const CSurfacePlot& s = g_surfacePlot;
        return {int(float(logical.x) / s.m_fScaleX) - add, int((10000.0f - float(logical.y)) / s.m_fScaleY) - add};
    }

    platform::ScriptedHost host_;
    CLbDoc doc_;
    platform::RecordingViewSurface surface_{platform::Size{1000, 800}};
    CLbView view_{doc_};
    int updates_ = 0;
};

TEST_F(SurfaceView, PaintLoadsAndDrawsTheImage)
{
    Paint();
    const CSurfacePlot& s = g_surfacePlot;
    EXPECT_EQ(s.m_nSize[0], kSide);
    EXPECT_EQ(s.m_nSize[1], kSide);
    EXPECT_EQ(s.m_fGrid[kPeakColumn][kPeakRow], 5e-8f);
    EXPECT_EQ(s.m_fGrid[3][2], 1e-9f * 6.0f);
    EXPECT_TRUE(view_.m_lastPaint.drewPlot);
    EXPECT_EQ(Count(GfxRecord::Kind::Polygon), size_t(kSide * kSide));
    EXPECT_EQ(BarBoxes(), 59u);
    EXPECT_TRUE(HasText("X/um"));
    EXPECT_TRUE(HasText("Y/um"));
    EXPECT_TRUE(HasText("Current/A"));
    EXPECT_EQ(s.m_bRecompute, 0);
}

TEST_F(SurfaceView, DisplayOptionsComeFromTheDocument)
{
    doc_.m_displayedParams.m_nSecmMode = 3;     // impedance
    doc_.m_displayedParams.m_nReservedD[0] = 1; // phase
    doc_.m_bInvertX = 1;
    doc_.m_bInvert3 = 1;
    doc_.m_b3dColor = 0;
    doc_.m_nSecmColorBar = 3;
    doc_.m_nProbeGridDensity = 3;
    doc_.m_nSecm3DOrientation = 2;
    doc_.m_bSecm3DWireFrame = 1;
    Paint();
    const CSurfacePlot& s = g_surfacePlot;
    EXPECT_EQ(s.m_strTitle[2], "Phase/deg");
    EXPECT_EQ(s.m_bInvert[0], 1);
    EXPECT_EQ(s.m_bInvert[1], 0);
    EXPECT_EQ(s.m_bInvert[2], 1);
    EXPECT_EQ(s.m_bColor, 0);
    EXPECT_EQ(s.m_nPalette, 3);
    EXPECT_EQ(s.m_nGridDivisions, 3);
    EXPECT_EQ(s.m_nOrientation, 1);
    EXPECT_EQ(s.m_bWireFrame, 1);
    EXPECT_EQ(Count(GfxRecord::Kind::Polygon), 0u);
    EXPECT_EQ(BarBoxes(), 0u);

    // Another plot kind draws no surface.
    doc_.m_nPlotKind = 0;
    const int before = s.m_nValueCount;
    doc_.m_pYRaw[0] = 1.0f;
    Paint();
    EXPECT_FALSE(HasText("Phase/deg"));
    EXPECT_EQ(g_surfacePlot.m_fGrid[0][0], 1e-9f);
    EXPECT_EQ(g_surfacePlot.m_nValueCount, before);
}

TEST_F(SurfaceView, DragTurnsTheBoxAndRepaints)
{
    Paint();
    const int updates = updates_;
    surface_.Inject(MouseMessage::LButtonDown, {600, 400}, platform::MK_LBUTTON);
    EXPECT_EQ(g_surfacePlot.m_ptLastMouse, (Point{600, 400}));
    surface_.Inject(MouseMessage::MouseMove, {520, 400}, platform::MK_LBUTTON); // 80 left: 2 steps up
    EXPECT_EQ(g_surfacePlot.m_nAzimuth, 2);
    surface_.Inject(MouseMessage::MouseMove, {420, 400}, platform::MK_LBUTTON); // 100 more: 3 steps
    EXPECT_EQ(g_surfacePlot.m_nAzimuth, 5);
    EXPECT_EQ(updates_, updates + 2);
    // A move without the button held, or with another one too, turns nothing.
    surface_.Inject(MouseMessage::MouseMove, {100, 400}, 0);
    surface_.Inject(MouseMessage::MouseMove, {100, 400}, platform::MK_LBUTTON | 0x0008);
    EXPECT_EQ(g_surfacePlot.m_nAzimuth, 5);
    EXPECT_EQ(updates_, updates + 2);
    // The next paint projects at the new azimuth: the floor's front corner of step 5.
    Paint();
    EXPECT_EQ(g_surfacePlot.m_bRecompute, 0);
    EXPECT_EQ(g_surfacePlot.m_nDrawOrder, 0); // band 5..7, no reversal
}

TEST_F(SurfaceView, WheelNarrowsTheWindow)
{
    Paint();
    const int updates = updates_;
    surface_.Inject(MouseMessage::MouseWheel, {500, 400}, 0, 120);
    // 20 cells: a step of 1 on each side, centre 10.
    EXPECT_EQ(g_surfacePlot.m_nWinFirst[0], 1);
    EXPECT_EQ(g_surfacePlot.m_nWinEnd[0], 19);
    EXPECT_EQ(updates_, updates + 1);
    Paint();
    EXPECT_EQ(Count(GfxRecord::Kind::Polygon), 18u * 18u);
}

TEST_F(SurfaceView, DoubleClickPicksTheLargestValueNearItAndMarksIt)
{
    Paint();
    ASSERT_EQ(Count(GfxRecord::Kind::Ellipse), 0u);
    // A click a little beside the peak's node: smaller values are in reach too.
    const Point peak = g_surfacePlot.m_ptNode[kPeakColumn][kPeakRow];
    const Point near{peak.x - 100, peak.y + 60};
    surface_.Inject(MouseMessage::LButtonDblClk, ClientOf(near, 16), platform::MK_LBUTTON);
    EXPECT_TRUE(g_surfacePlot.m_bSelected);
    EXPECT_EQ(g_surfacePlot.m_nSel[0], kPeakColumn);
    EXPECT_EQ(g_surfacePlot.m_nSel[1], kPeakRow);
    Paint();
    ASSERT_EQ(Count(GfxRecord::Kind::Ellipse), 1u);
    for (const GfxRecord& r : surface_.Recorder().Records())
        if (r.kind == GfxRecord::Kind::Ellipse) {
            EXPECT_EQ(r.logical[0].x, g_surfacePlot.m_ptNode[kPeakColumn][kPeakRow].x - 30);
        }
}

TEST_F(SurfaceView, NothingReachesThePlotWhilePrintingOrInAnotherPlotKind)
{
    Paint();
    for (int kind : {-1, 0, 7}) {
        SCOPED_TRACE(kind);
        if (kind < 0) view_.m_bPrinting = 1;
        else doc_.m_nPlotKind = kind;
        surface_.Inject(MouseMessage::LButtonDown, {600, 400}, platform::MK_LBUTTON);
        surface_.Inject(MouseMessage::MouseMove, {400, 400}, platform::MK_LBUTTON);
        surface_.Inject(MouseMessage::MouseWheel, {500, 400}, 0, 120);
        surface_.Inject(MouseMessage::LButtonDblClk, {500, 400}, platform::MK_LBUTTON);
        EXPECT_EQ(g_surfacePlot.m_ptLastMouse, (Point{0, 0}));
        EXPECT_EQ(g_surfacePlot.m_nAzimuth, 0);
        EXPECT_EQ(g_surfacePlot.m_nWinFirst[0], 0);
        EXPECT_FALSE(g_surfacePlot.m_bSelected);
        view_.m_bPrinting = 0;
        doc_.m_nPlotKind = 8;
    }
}

TEST_F(SurfaceView, TurningCursorOverThePlotArea)
{
    Paint();
    surface_.Inject(MouseMessage::MouseMove, {500, 400}, 0);
    EXPECT_TRUE(view_.m_bCustomCursor);
    surface_.Inject(MouseMessage::MouseMove, {50, 400}, 0); // left of the plot area
    EXPECT_FALSE(view_.m_bCustomCursor);
}

} // namespace
} // namespace qrx
