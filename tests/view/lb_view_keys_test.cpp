// The plot view's keys, cursors and the hooks of the interactive three-dimensional plot:
// Esc during a CV fit only stops the fit, the circuit editor's keys ask for a redraw, Up and
// Down turn the drawn impedance plot; the mode cursors are the view's own pictures.
#include <gtest/gtest.h>

#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "plot3d/plot3d.h"
#include "view/plot/lb_view.h"
#include "view/plot/view_cursors.h"

namespace qrx {
namespace {

using platform::KeyEvent;

class PlotViewKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_bSimToolbarShown = 0;
        g_bImpFitRunning = 0;
        doc_.m_hooks.updateAllViews = [this] { ++updates_; };
        view_.m_circuit.storeKey = [this](int scan) { lastKey_ = scan; };
        view_.m_plot3D.plot = std::make_shared<CPlot3D>();
    }
    void TearDown() override
    {
        g_bSimToolbarShown = 0;
        g_bImpFitRunning = 0;
    }
    void Key(int scan) { view_.OnKeyDown(KeyEvent{scan}); }

    CLbDoc doc_;
    CLbView view_{doc_};
    int updates_ = 0;
    int lastKey_ = -1;
};

TEST_F(PlotViewKeys, EscDuringACvFitOnlyStopsTheFit)
{
    doc_.m_bCvFitRunning = 1;
    g_bSimToolbarShown = 1;
    g_bImpFitRunning = 1;
    Key(platform::kScanEsc);
    EXPECT_EQ(doc_.m_cvFit.m_bStopRequest, 1);
    EXPECT_EQ(updates_, 0) << "not passed on to the circuit editor";
    EXPECT_EQ(lastKey_, platform::kScanEsc) << "the circuit object still keeps every key";
    Key(platform::kScanDel);
    EXPECT_EQ(updates_, 0);
}

TEST_F(PlotViewKeys, CircuitEditorAndDrawnPlotKeysAskForARedraw)
{
    struct Case {
        int sim, fit, tech, kind, scan, updates, plotKey;
    };
    const Case cases[] = {
        {1, 0, 14, 0, platform::kScanDel, 1, 0},
        {1, 0, 14, 0, platform::kScanLeft, 1, 0},
        {1, 0, 14, 0, platform::kScanEsc, 0, 0},
        {1, 1, 14, 0, platform::kScanDel, 0, 0},
        {1, 1, 14, 0, platform::kScanEsc, 1, 0},
        {0, 0, 14, 14, platform::kScanUp, 1, platform::kScanUp},
        {0, 0, 14, 14, platform::kScanDown, 1, platform::kScanDown},
        {0, 0, 14, 14, platform::kScanLeft, 0, 0},
        {0, 0, 0, 14, platform::kScanUp, 0, 0},
    };
    for (const Case& c : cases) {
        g_bSimToolbarShown = c.sim;
        g_bImpFitRunning = c.fit;
        doc_.m_presentParams.m_nTechnique = c.tech;
        doc_.m_displayedParams.m_nDisplayMode = c.kind;
        view_.m_plot3D.plot->m_bPermuteRequest = 99;
        updates_ = 0;
        Key(c.scan);
        EXPECT_EQ(updates_, c.updates) << "scan " << c.scan << " sim " << c.sim << " fit " << c.fit;
        if (c.tech == 14 && c.kind == 14 && !c.sim) {
            EXPECT_EQ(view_.m_plot3D.plot->m_bPermuteRequest, c.plotKey != 0 ? 1 : 0);
        }
    }
}

// The pointer moving over the view in the circuit editor shows the place and fit cursors.
TEST_F(PlotViewKeys, TheMouseOverTheViewShowsTheModeCursor)
{
    platform::ScriptedHost host;
    host.Install();
    platform::RecordingViewSurface surface({640, 480});
    view_.Attach(&surface);
    bool placing = true;
    view_.m_circuit.placingOrMoving = [&] { return placing; };
    g_bSimToolbarShown = 1;
    surface.Inject(platform::MouseMessage::MouseMove, {100, 100});
    placing = false;
    g_bImpFitRunning = 1;
    surface.Inject(platform::MouseMessage::MouseMove, {120, 100});
    g_bImpFitRunning = 0;
    g_bSimToolbarShown = 0;
    view_.Attach(nullptr);
    EXPECT_EQ(host.CursorPictures(), (std::vector<int>{kCursorCircuitPlace, kCursorCircuitFit}));
}

TEST_F(PlotViewKeys, ModeCursorsAreTheViewsOwnPictures)
{
    platform::ScriptedHost host;
    host.Install();
    bool placing = true;
    view_.m_circuit.placingOrMoving = [&] { return placing; };
    g_bSimToolbarShown = 1;
    EXPECT_EQ(view_.OnSetCursor(), 1);
    placing = false;
    g_bImpFitRunning = 1;
    EXPECT_EQ(view_.OnSetCursor(), 1);
    g_bImpFitRunning = 0;
    EXPECT_EQ(view_.OnSetCursor(), 1);
    EXPECT_EQ(platform::CurrentCursor(), platform::CursorShape::Arrow);

    g_bSimToolbarShown = 0;
    EXPECT_EQ(view_.OnSetCursor(), 0) << "no mode cursor: the default one";
    view_.m_bCustomCursor = true;
    // The drawn 3-D plot's turning cursor follows the displayed plot kind.
    doc_.m_presentParams.m_nTechnique = 14;
    doc_.m_displayedParams.m_nDisplayMode = 14;
    EXPECT_EQ(view_.OnSetCursor(), 1);
    doc_.m_displayedParams.m_nDisplayMode = 0;
    view_.OnSetCursor();
    EXPECT_EQ(platform::CurrentCursor(), platform::CursorShape::None);
    EXPECT_EQ(host.CursorPictures(), (std::vector<int>{kCursorCircuitPlace, kCursorCircuitFit, kCursorRotate}));

    // The 3-D plots pick 16 pixels right of and below the hot spot: the middle of the ring.
    EXPECT_EQ(ViewCursorImage(kCursorRotate).hotX + 16, 16);
    EXPECT_EQ(ViewCursorImage(kCursorRotate).hotY + 16, 16);

    // Each picture is 32 x 32 with ink at its hot spot's row and transparent corners.
    for (int id : {kCursorCircuitPlace, kCursorCircuitFit, kCursorRotate}) {
        const platform::CursorImage& c = ViewCursorImage(id);
        ASSERT_EQ(c.argb.size(), 32u * 32u) << id;
        EXPECT_EQ(c.argb[0] >> 24, 0u) << id;
        int ink = 0;
        for (uint32_t px : c.argb) ink += px == 0xFF000000u;
        EXPECT_GT(ink, 30) << id;
    }
}

TEST_F(PlotViewKeys, UpdatesSwitchTheInteractivePlotAndStopErasingWhileItShows)
{
    platform::RecordingViewSurface surface;
    view_.Attach(&surface);
    bool built = false;
    int synced = 0;
    platform::Size sized{};
    view_.m_vtkZplot.isBuilt = [&] { return built; };
    view_.m_vtkZplot.setActive = [&](bool on) { built = on; };
    view_.m_vtkZplot.synchronise = [&] { ++synced; };
    view_.m_vtkZplot.resize = [&](int cx, int cy) { sized = {cx, cy}; };

    doc_.m_bVtkZplotActive = 1;
    view_.OnUpdate();
    EXPECT_TRUE(built);
    EXPECT_EQ(synced, 1);
    EXPECT_EQ(view_.OnEraseBkgnd(), 1);
    view_.OnSize(300, 200);
    EXPECT_EQ(sized, (platform::Size{300, 200}));
    // While it shows, a paint draws nothing of its own.
    surface.Recorder().Clear();
    surface.Paint();
    EXPECT_FALSE(view_.m_lastPaint.drewPlot);

    doc_.m_bVtkZplotActive = 0;
    view_.OnUpdate();
    EXPECT_FALSE(built);
    EXPECT_EQ(view_.OnEraseBkgnd(), 0);
    view_.Attach(nullptr);
}

} // namespace
} // namespace qrx
