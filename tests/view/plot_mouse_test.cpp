// Mouse messages of the plot view through scripts on the recording surface: the frame and
// axis-band edges, the nearest data point, the screening of fits, of the surface
// conditioning technique and of the live-plot toggle request, and capture and cursors.
#include "plot_mouse_fixture.h"

#include <algorithm>

#include "platform/ui/ui_host.h"

namespace qrx::testing_mouse {
namespace {

using platform::CursorShape;

TEST_F(PlotMouseTest, FrameKeepsItsLeftAndBottomEdgesButNotItsRightAndTop)
{
    struct Case {
        int lx, ly;
        bool inFrame;
    } cases[] = {
        {2000, 5000, true},  {5000, 2000, true},  {2000, 2000, true},  {9499, 9499, true},
        {9500, 5000, false}, {5000, 9500, false}, {1999, 5000, false}, {5000, 1999, false},
    };
    for (const Case& c : cases) {
        Send(MouseMessage::MouseMove, c.lx, c.ly);
        EXPECT_EQ(view_.m_bCursorInFrame != 0, c.inFrame) << c.lx << "," << c.ly;
        EXPECT_EQ(view_.IsInFrame({c.lx, c.ly}), c.inFrame);
    }
}

TEST_F(PlotMouseTest, AxisBandsOfTheDoubleClickAreStrictAndOfTheMoveIgnoreTheOtherCoordinate)
{
    struct Case {
        int lx, ly;
        int hit; // 1 X band, 2 Y band, 0 none
    } clicks[] = {
        {5000, 1700, 1}, {2001, 1501, 1}, {9499, 1998, 1}, {2000, 1700, 0}, {9500, 1700, 0},
        {5000, 1500, 0}, {5000, 1999, 0}, {1700, 5000, 2}, {1501, 2001, 2}, {1700, 2000, 0},
        {1500, 5000, 0}, {1999, 5000, 0}, {1700, 1700, 0},
    };
    for (const Case& c : clicks) EXPECT_EQ(view_.HitTestAxes({c.lx, c.ly}), c.hit) << c.lx << "," << c.ly;

    // The move rule: the Y band wins in the corner, and the bands reach past the frame.
    Send(MouseMessage::MouseMove, 1700, 1700);
    EXPECT_EQ(view_.m_bOverYAxis, 1);
    EXPECT_EQ(view_.m_bOverXAxis, 0);
    EXPECT_EQ(platform::CurrentCursor(), CursorShape::SizeNS);
    Send(MouseMessage::MouseMove, 9800, 1700);
    EXPECT_EQ(view_.m_bOverXAxis, 1);
    EXPECT_EQ(platform::CurrentCursor(), CursorShape::SizeWE);
    // Any mouse mode clears both.
    doc_.m_bZoomMode = 1;
    Send(MouseMessage::MouseMove, 5000, 1700);
    EXPECT_EQ(view_.m_bOverXAxis, 0);
    EXPECT_EQ(platform::CurrentCursor(), CursorShape::Arrow);
}

TEST_F(PlotMouseTest, ReversedXAxisPutsTheMaximumAtTheLeftEdge)
{
    doc_.m_bInvertX = 1;
    Send(MouseMessage::MouseMove, 2000, 3230);
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().back(), "E=0.7500V  i=1.230e-6A  ");
    EXPECT_EQ(view_.XValueToPixel(0.75f), 2000);
}

TEST_F(PlotMouseTest, NearestPointSearchTakesTheCloserNeighbourAndTheLastBeyondTheEnd)
{
    struct Case {
        float v;
        int index;
    } rising[] = {{-1.0f, 0} /* before the first point: the first */,
                  {0.1f, 0},
                  {0.125f, 0} /* tie: the earlier */,
                  {0.13f, 1},
                  {0.6f, 2},
                  {0.7f, 3},
                  {2.0f, 3}};
    for (const Case& c : rising) EXPECT_EQ(view_.NearestPointIndex(c.v), c.index) << c.v;
    // Falling data: the search runs to the first point below v.
    SetPoints({0.75f, 0.5f, 0.25f, 0.0f}, {0, 0, 0, 0});
    EXPECT_EQ(view_.NearestPointIndex(0.3f), 2);
    EXPECT_EQ(view_.NearestPointIndex(-5.0f), 3);
    EXPECT_EQ(view_.NearestPointIndex(5.0f), 0);
    // A displayed range that starts later.
    doc_.m_displayedParams.m_nFirstIndex = 2;
    EXPECT_EQ(view_.NearestPointIndex(0.9f), 2);
    doc_.m_displayedParams.m_nLastIndex = 2;
    EXPECT_EQ(view_.NearestPointIndex(0.9f), -1);
}

TEST_F(PlotMouseTest, CursorLockBeyondTheLastPointLocksOnTheLastPoint)
{
    g_appSettings.g_bCursorLocked = 1;
    Layout(0.0f, 1.5f, 0.0f, 7.5e-6f);
    for (int i = 0; i < 3; ++i) Send(MouseMessage::MouseMove, 9400, 5000); // X = 1.48, beyond 0.75
    EXPECT_EQ(view_.m_ptClick[3], (Point{view_.XValueToPixel(0.75f), view_.YValueToPixel(4e-6f)}));
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().back(), "E=0.7500V  i=4.000e-6A  ");
}

TEST_F(PlotMouseTest, CvFitAndSurfaceConditioningSwallowTheButtons)
{
    // During a CV fit a right release is taken here: no context menu opens.
    doc_.m_bCvFitRunning = 1;
    EXPECT_TRUE(Send(MouseMessage::RButtonUp, 5000, 5000));
    EXPECT_TRUE(surface_.ContextMenus().empty());
    EXPECT_TRUE(host_.PopupMenus().empty());
    doc_.m_bCvFitRunning = 0;

    // Technique 34: neither button does anything, on the plot or on an axis band.
    SetTechnique(TECH_SPC, 0);
    view_.m_bOverXAxis = 1;
    EXPECT_TRUE(Send(MouseMessage::RButtonDown, 5000, 5000));
    EXPECT_TRUE(Send(MouseMessage::RButtonUp, 5000, 5000));
    EXPECT_TRUE(surface_.ContextMenus().empty());
    Send(MouseMessage::LButtonDown, 5000, 1700);
    EXPECT_EQ(view_.m_bDragging, 0);
    Send(MouseMessage::LButtonUp, 3000, 1700);
    EXPECT_EQ(doc_.m_bZoomed, 0);

    // Otherwise a right release goes on to the context menu.
    SetTechnique(TECH_CV_ID, 0);
    EXPECT_FALSE(Send(MouseMessage::RButtonUp, 5000, 5000));
    EXPECT_EQ(surface_.ContextMenus().size(), 1u);
    EXPECT_EQ(host_.PopupMenus().size(), 1u);
}

TEST_F(PlotMouseTest, DoubleClickRaisesThePlotToggleAndRightDoubleClickWithdrawsIt)
{
    doc_.m_bRunning = 1; // a run waits for the request
    Send(MouseMessage::LButtonDblClk, 5000, 5000);
    EXPECT_EQ(g_bPlotToggleRequest, 1);
    EXPECT_FALSE(Send(MouseMessage::RButtonDblClk, 5000, 5000));
    EXPECT_EQ(g_bPlotToggleRequest, 0);
    // While a CV fit runs neither touches the request.
    g_nCvFitDepth = 1;
    Send(MouseMessage::LButtonDblClk, 5000, 5000);
    EXPECT_EQ(g_bPlotToggleRequest, 0);
    g_bPlotToggleRequest = 1;
    Send(MouseMessage::RButtonDblClk, 5000, 5000);
    EXPECT_EQ(g_bPlotToggleRequest, 1);
}

TEST_F(PlotMouseTest, CaptureAndCursorsFollowTheFrame)
{
    Send(MouseMessage::MouseMove, 5000, 5000);
    EXPECT_TRUE(surface_.HasCapture());
    EXPECT_EQ(view_.m_bMouseCaptured, 1);
    EXPECT_EQ(platform::CurrentCursor(), CursorShape::Cross);
    Send(MouseMessage::MouseMove, 5100, 5000);
    EXPECT_EQ(surface_.Captures(), 1); // taken once
    g_appSettings.g_bCursorLocked = 1;
    Send(MouseMessage::MouseMove, 5000, 5000);
    EXPECT_EQ(platform::CurrentCursor(), CursorShape::None);
    g_appSettings.g_bCursorLocked = 0;
    doc_.m_bZoomMode = 1;
    Send(MouseMessage::MouseMove, 5000, 5000);
    EXPECT_EQ(platform::CurrentCursor(), CursorShape::UpArrow);
    doc_.m_bZoomMode = 0;

    // Out of the frame: released, arrow.
    Send(MouseMessage::MouseMove, 9800, 9800);
    EXPECT_FALSE(surface_.HasCapture());
    EXPECT_EQ(platform::CurrentCursor(), CursorShape::Arrow);

    // A run or new data waiting: released and arrow, no readout.
    Send(MouseMessage::MouseMove, 5000, 5000);
    doc_.m_bRunning = 1;
    surface_.Recorder().Clear();
    Send(MouseMessage::MouseMove, 5000, 5000);
    EXPECT_FALSE(surface_.HasCapture());
    EXPECT_TRUE(Texts().empty());
    doc_.m_bRunning = 0;
    // A CV fit shows the wait cursor only.
    doc_.m_bCvFitRunning = 1;
    Send(MouseMessage::MouseMove, 5000, 5000);
    EXPECT_EQ(platform::CurrentCursor(), CursorShape::Wait);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(PlotMouseTest, ParallelAndStackedLayoutsTakeNoPlotMouse)
{
    for (int mode : {2, 3}) {
        doc_.m_nPlotMode = mode;
        surface_.Recorder().Clear();
        Send(MouseMessage::MouseMove, 5000, 5000);
        EXPECT_TRUE(Texts().empty()) << mode;
        doc_.m_bZoomMode = 1;
        Send(MouseMessage::LButtonDown, 5000, 5000);
        EXPECT_EQ(view_.m_bDragging, 0);
        doc_.m_bZoomMode = 0;
    }
}

TEST_F(PlotMouseTest, ViewsWithTheirOwnMouseTakeTheMessagesInOrder)
{
    std::vector<std::string> log;
    auto& h = view_.m_mouseHooks;
    h.surfacePress = [&](Point p) { log.push_back("surface press " + std::to_string(p.x)); };
    h.surfaceSelect = [&](Point p) { log.push_back("surface select " + std::to_string(p.x)); };
    h.surfaceMove = [&](Point, bool left) {
        log.push_back(left ? "surface turn" : "surface move");
        return left;
    };
    h.surfaceWheel = [&](int d) {
        log.push_back("surface wheel " + std::to_string(d));
        return true;
    };
    h.plot3DPress = [&](Point) { log.push_back("3d press"); };
    h.plot3DDblClk = [&](Point p) { log.push_back("3d pick " + std::to_string(p.x)); };
    h.plot3DWheel = [&](int d) { log.push_back("3d wheel " + std::to_string(d)); };
    h.circuitNotice = [&](int n, Point) {
        log.push_back("circuit " + std::to_string(n));
        return n != 2;
    };
    const auto client = [](int x) { return Point{x, 500}; };

    // The probe surface (SECM with its surface plot).
    SetTechnique(TECH_SECM, 0);
    doc_.m_nPlotKind = 8;
    surface_.Inject(MouseMessage::LButtonDown, client(100));
    surface_.Inject(MouseMessage::MouseMove, client(110), platform::MK_LBUTTON);
    surface_.Inject(MouseMessage::MouseMove, client(110), platform::MK_LBUTTON | platform::MK_SHIFT);
    surface_.Inject(MouseMessage::LButtonDblClk, client(120));
    surface_.Inject(MouseMessage::MouseWheel, client(0), 0, -120);
    doc_.m_nPlotKind = 0;
    // The drawn impedance plot.
    SetTechnique(TECH_IMP, 14);
    surface_.Inject(MouseMessage::LButtonDown, client(100));
    surface_.Inject(MouseMessage::LButtonDblClk, client(100));
    surface_.Inject(MouseMessage::MouseWheel, client(0), 0, 240);
    // The circuit editor: press, move, release, double click.
    doc_.m_bCircuitEditorOn = 1;
    g_bSimToolbarShown = 1;
    surface_.Inject(MouseMessage::LButtonDown, client(100));
    surface_.Inject(MouseMessage::MouseMove, client(100));
    surface_.Inject(MouseMessage::LButtonUp, client(100));
    surface_.Inject(MouseMessage::LButtonDblClk, client(100));
    g_bSimToolbarShown = 0;

    const std::vector<std::string> expected = {
        "surface press 100",  "surface turn", "surface move", "surface press 120", "surface select 136",
        "surface wheel -120", "3d press",     "3d pick 116",  "3d wheel 240",      "circuit 0",
        "circuit 2",          "circuit 1",    "circuit 3",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(g_bPlotToggleRequest, 1);
}

} // namespace
} // namespace qrx::testing_mouse
