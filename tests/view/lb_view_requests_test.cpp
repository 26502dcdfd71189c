// Operations that a paint of the plot view starts: an experiment, a CV simulation, the CV
// mechanism dialog and a CV fit run right after the paint that saw the request (never
// inside it), paints during them only raise the redraw request, and the plot-ready
// handshake costs one paint. The executors are fakes installed as document hooks.
#include <gtest/gtest.h>

#include <cmath>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

class PlotViewRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        g_bAllChannels = 0;
        g_bRedrawRequest = 0;
        g_bCvMechanismRequest = 0;
        ASSERT_TRUE(doc_.AllocateDataArrays(1024));
        ParamSet& p = doc_.m_presentParams;
        p.m_nTechnique = 0;
        p.m_nPointCount = 200;
        p.m_fLowE = -0.2f;
        p.m_fHighE = 0.5f;
        p.m_fInitE = -0.2f;
        p.m_fInitPN = 1.0f;
        p.m_fSampleInterval = 0.007f;
        p.m_nFirstSegment = 1;
        p.m_nLastSegment = 2;
        for (int i = 0; i < 200; ++i) {
            const float t = float(i) / 200.0f;
            doc_.m_pXRaw[size_t(i)] = t < 0.5f ? -0.2f + 1.4f * t : 0.5f - 1.4f * (t - 0.5f);
            doc_.m_pYRaw[size_t(i)] = 1e-6f * std::sin(6.0f * t);
        }
        doc_.PrepareDisplayData();
        doc_.m_hooks.updateAllViews = [this] {
            ++updates_;
            view_.Invalidate();
        };
        view_.Attach(&surface_);
    }
    void TearDown() override
    {
        g_appSettings = CAppSettings();
        g_bAllChannels = 0;
        g_bRedrawRequest = 0;
    }
    // The fake executor: counts its calls, notes whether a paint was in progress, and lets
    // one paint arrive while it "runs".
    std::function<void(platform::DeviceContext&)> FakeRun(bool endRun)
    {
        return [this, endRun](platform::DeviceContext& dc) {
            ++calls_;
            if (surface_.InPaint()) ++callsInPaint_;
            dc.MoveTo(0, 0);
            dc.LineTo(10, 10); // the live plot goes into the view's image
            surface_.Paint();  // a paint pumped by the run's waits
            if (endRun) doc_.m_bRunning = 0;
        };
    }

    CLbDoc doc_;
    platform::RecordingViewSurface surface_{{640, 480}};
    CLbView view_{doc_};
    int updates_ = 0;
    int calls_ = 0;
    int callsInPaint_ = 0;
};

TEST_F(PlotViewRequests, ExperimentStartsOnceAfterThePaintAndLaterPaintsOnlyAskForARedraw)
{
    doc_.m_paintOps.executeRun = FakeRun(false);
    doc_.RequestExperiment();
    surface_.Paint();
    EXPECT_EQ(doc_.m_bRunStarted, 1);
    EXPECT_EQ(calls_, 0) << "nothing runs inside the paint";
    EXPECT_FALSE(view_.m_lastPaint.drewPlot);
    EXPECT_EQ(surface_.PendingDeferred(), 1u);

    const int shows = surface_.Shows();
    surface_.RunDeferred();
    EXPECT_EQ(calls_, 1);
    EXPECT_EQ(callsInPaint_, 0);
    EXPECT_EQ(g_bRedrawRequest, 1) << "the paint during the run asks the run to redraw";
    EXPECT_FALSE(view_.m_lastPaint.drewPlot);
    EXPECT_GT(surface_.Shows(), shows) << "what the run drew is shown";

    // Paints while the run still goes on start nothing more.
    g_bRedrawRequest = 0;
    surface_.Paint();
    surface_.RunDeferred();
    EXPECT_EQ(calls_, 1);
    EXPECT_EQ(g_bRedrawRequest, 1);
    EXPECT_EQ(view_.m_nRequestsStarted, 1);

    // All Ch draws the channels on while the run goes on.
    g_bAllChannels = 1;
    surface_.Paint();
    EXPECT_TRUE(view_.m_lastPaint.drewPlot);
    EXPECT_EQ(calls_, 1);
}

TEST_F(PlotViewRequests, StandInsEndTheirRequestAtOnceAndThePlotReturnsAfterOneHandshakePaint)
{
    doc_.RequestExperiment();
    surface_.Paint();
    surface_.RunDeferred(); // no run engine: the run ends at once
    EXPECT_EQ(doc_.m_bRunning, 0);
    EXPECT_EQ(doc_.m_bPlotReady, 0);

    const int updates = updates_;
    surface_.Paint(); // the handshake: ready again, one fresh update
    EXPECT_FALSE(view_.m_lastPaint.drewPlot);
    EXPECT_EQ(doc_.m_bPlotReady, 1);
    EXPECT_EQ(updates_, updates + 1);
    surface_.Paint();
    EXPECT_TRUE(view_.m_lastPaint.drewPlot);

    doc_.RequestCvSimulation();
    surface_.Paint();
    EXPECT_EQ(doc_.m_bCvSimStarted, 1);
    EXPECT_FALSE(view_.m_lastPaint.drewPlot);
    surface_.RunDeferred();
    EXPECT_EQ(doc_.m_bCvSimRequested, 0);
    surface_.Paint();
    EXPECT_TRUE(view_.m_lastPaint.drewPlot);
}

TEST_F(PlotViewRequests, SimulationMechanismAndFitRunAfterThePaintWithTheViewsImage)
{
    doc_.m_paintOps.runCvSimulation = [this](platform::DeviceContext&) {
        ++calls_;
        if (surface_.InPaint()) ++callsInPaint_;
        surface_.Paint();
        doc_.m_bCvSimRequested = 0;
    };
    doc_.RequestCvSimulation();
    surface_.Paint();
    EXPECT_EQ(calls_, 0);
    surface_.RunDeferred();
    EXPECT_EQ(calls_, 1);
    EXPECT_EQ(callsInPaint_, 0);
    EXPECT_EQ(g_bRedrawRequest, 1);

    // The mechanism dialog: the paint goes on and draws; the dialog follows.
    int mechanism = 0;
    doc_.m_paintOps.editCvMechanism = [&](platform::DeviceContext&) {
        if (!surface_.InPaint()) ++mechanism;
    };
    g_bCvMechanismRequest = 1;
    surface_.Paint();
    EXPECT_TRUE(view_.m_lastPaint.drewPlot);
    EXPECT_EQ(g_bCvMechanismRequest, 0);
    EXPECT_EQ(mechanism, 0);
    surface_.RunDeferred();
    EXPECT_EQ(mechanism, 1);

    // A CV fit gets the plot's scale and potential window.
    int fits = 0;
    doc_.m_paintOps.runCvFit = [&](platform::DeviceContext&) {
        if (!surface_.InPaint()) ++fits;
    };
    doc_.m_cvFit.m_bRequest = 1;
    surface_.Paint();
    EXPECT_EQ(doc_.m_cvFit.m_bRequest, 0);
    EXPECT_EQ(doc_.m_cvFit.m_fWindowXMax, view_.m_fXMax);
    EXPECT_FLOAT_EQ(doc_.m_cvFit.m_fScaleX, 7500.0f / (view_.m_fXMin - view_.m_fXMax));
    surface_.RunDeferred();
    EXPECT_EQ(fits, 1);
    // A stop request keeps a new request from starting.
    doc_.m_cvFit.m_bRequest = 1;
    doc_.m_cvFit.m_bStopRequest = 1;
    surface_.Paint();
    surface_.RunDeferred();
    EXPECT_EQ(fits, 1);
}

TEST_F(PlotViewRequests, AQueuedOperationOfAClosedViewDoesNothing)
{
    auto view = std::make_unique<CLbView>(doc_);
    platform::RecordingViewSurface surface({320, 240});
    view->Attach(&surface);
    doc_.m_paintOps.executeRun = FakeRun(true);
    doc_.RequestExperiment();
    surface.Paint();
    view.reset();
    surface.RunDeferred();
    EXPECT_EQ(calls_, 0);
}

TEST_F(PlotViewRequests, ZoomInTogglesRestoresTheFullRangeAndReportsAnEmptyRange)
{
    platform::ScriptedHost host;
    host.Install();
    doc_.m_bZoomMode = 1;
    doc_.m_bZoomed = 1;
    doc_.m_bManualResultsMode = 1;
    const int updates = updates_;
    doc_.OnZoomIn();
    EXPECT_EQ(doc_.m_bZoomMode, 0);
    EXPECT_EQ(doc_.m_bZoomed, 0);
    EXPECT_EQ(doc_.m_bManualResultsMode, 0);
    EXPECT_EQ(updates_, updates + 1);
    doc_.OnZoomIn(); // on again, then off without a zoom: only the mode changes
    doc_.OnZoomIn();
    EXPECT_EQ(updates_, updates + 1);

    doc_.m_displayedParams.m_nLastIndex = doc_.m_displayedParams.m_nFirstIndex;
    doc_.OnZoomIn();
    EXPECT_EQ(host.LastMessageText(), "No data available.");
    EXPECT_EQ(doc_.m_bZoomMode, 1) << "the mode still toggles";

    doc_.m_bRunning = 1;
    doc_.OnZoomIn();
    EXPECT_EQ(doc_.m_bZoomMode, 1) << "refused while running";
}

} // namespace
} // namespace qrx
