// The plot view painting a document onto a recording view surface: the CV plot with frame,
// axis titles and curve inside the frame, the empty document, indices beyond the arrays, the
// point thinning and its end snap, the slot legend, the size of a minimised window, the
// technique-change round trip, the clipboard copy and the view's number text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "support/small_cv.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::GfxRecord;
using platform::Point;

class PlotView : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        g_bCvTimeDisplay = 0;
        g_bAllChannels = 0;
        ASSERT_TRUE(doc_.AllocateDataArrays(4096));
    }
    void TearDown() override { g_appSettings = CAppSettings(); }

    // A cyclic voltammogram of `n` points: -0.2 V up to 0.5 V and back, a peaked current.
    void FillCv(int n)
    {
        test::FillSmallCv(doc_, n, -0.2f, 0.5f, [](float t, float e) {
            const float z = (e - 0.15f) / 0.05f;
            return (t < 0.5f ? 1.0f : -1.0f) * 2e-6f * std::exp(-z * z) + 1e-7f * e;
        });
        doc_.PrepareDisplayData();
    }
    // The plot frame in device units, as the last paint mapped it.
    platform::Rect FrameBox() const
    {
        const auto dx = [&](int lx) { return view_.m_ptPlotOrg.x + lx * view_.m_szPlotExt.cx / 10000; };
        const auto dy = [&](int ly) { return view_.m_ptPlotOrg.y - ly * view_.m_szPlotExt.cy / 10000; };
        return {dx(view_.m_nFrameLeft), dy(view_.m_nFrameTop), dx(view_.m_nFrameRight), dy(view_.m_nFrameBottom)};
    }
    // Line records drawn with the pen colour `color`.
    std::vector<const GfxRecord*> LinesIn(platform::COLORREF color)
    {
        std::vector<const GfxRecord*> out;
        for (const GfxRecord& r : surface_.Recorder().Records())
            if (r.kind == GfxRecord::Kind::Polyline && r.state.pen.color == color) out.push_back(&r);
        return out;
    }
    bool HasText(const std::string& text)
    {
        const auto texts = surface_.Recorder().Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    void Paint()
    {
        surface_.Recorder().Clear();
        surface_.Paint();
    }

    CLbDoc doc_;
    platform::RecordingViewSurface surface_{{640, 480}};
    CLbView view_{doc_};
};

TEST_F(PlotView, CvDataDrawsFrameAxesTitlesAndOneCurveInsideTheFrame)
{
    FillCv(400);
    view_.Attach(&surface_);
    Paint();

    ASSERT_TRUE(view_.m_lastPaint.drewPlot);
    EXPECT_EQ(view_.m_lastPaint.curvePoints, 400);
    EXPECT_EQ(view_.m_lastPaint.slotsUsed, 1);
    // Axis titles of a CV.
    const auto texts = surface_.Recorder().Texts();
    const bool xTitle = std::any_of(texts.begin(), texts.end(),
                                    [](const std::string& t) { return t.find("Potential") != std::string::npos; });
    const bool yTitle = std::any_of(texts.begin(), texts.end(),
                                    [](const std::string& t) { return t.find("Current") != std::string::npos; });
    EXPECT_TRUE(xTitle);
    EXPECT_TRUE(yTitle);
    // The frame in the axis colour, the curve in the colour of slot 0, wholly inside it.
    EXPECT_FALSE(LinesIn(g_appSettings.g_clrAxis).empty());
    const auto curve = LinesIn(g_appSettings.g_clrCurve[0]);
    ASSERT_FALSE(curve.empty());
    const platform::Rect f = FrameBox();
    for (const GfxRecord* r : curve)
        for (const Point& pt : r->device) {
            EXPECT_GE(pt.x, f.left - 1);
            EXPECT_LE(pt.x, f.right + 1);
            EXPECT_GE(pt.y, f.top - 1);
            EXPECT_LE(pt.y, f.bottom + 1);
        }
    // Potential axis to the left: the first point (-0.2 V, the lowest potential) lies on the
    // right-hand side of the frame.
    EXPECT_GT(curve.front()->device.front().x, (f.left + f.right) / 2);
    // Axis ranges went back to the view and the document as the rounded ranges.
    EXPECT_LE(view_.m_fXMin, -0.2f);
    EXPECT_GE(view_.m_fXMax, 0.5f);
    EXPECT_EQ(doc_.m_presentParams.m_fFreezeX[0], view_.m_fXMin);
    // No legend for a single-slot plot.
    EXPECT_FALSE(HasText("Forward"));
}

TEST_F(PlotView, HeaderLineIsWrittenCentredWhenShownAndNotEmpty)
{
    FillCv(100);
    doc_.m_displayedParams.m_strHeader = "Ferrocene in MeCN";
    view_.Attach(&surface_);
    Paint();
    EXPECT_TRUE(HasText("Ferrocene in MeCN"));
    const int fullHeight = view_.m_szPlotExt.cy;

    doc_.m_displayedParams.m_strHeader.clear();
    Paint();
    // With an empty header the plot keeps its full height.
    EXPECT_GT(view_.m_szPlotExt.cy, fullHeight);
    EXPECT_EQ(view_.m_szPlotExt.cy, 480);
}

TEST_F(PlotView, EmptyAndBrokenDataDrawNoCurveAndNeverReadPastTheArrays)
{
    view_.Attach(&surface_);
    Paint(); // a document without data
    EXPECT_FALSE(view_.m_lastPaint.drewPlot);
    EXPECT_TRUE(LinesIn(g_appSettings.g_clrCurve[0]).empty());

    // A displayed range that a damaged file could give: far beyond the 4096-point arrays,
    // reversed, negative.
    struct Case {
        int count, first, last;
    };
    for (const Case c : {Case{10, 0, 1 << 30}, Case{10, 50, 5}, Case{10, -100, 8}, Case{1 << 30, 4000, 1 << 30}}) {
        ParamSet& d = doc_.m_displayedParams;
        d.m_nPointCount = c.count;
        d.m_nFirstIndex = c.first;
        d.m_nLastIndex = c.last;
        Paint();
        EXPECT_LE(view_.m_lastPaint.curvePoints, 4096) << c.first << ".." << c.last;
    }
}

TEST_F(PlotView, PointThinningDrawsTheStepAndAlwaysTheLastPoint)
{
    EXPECT_EQ(CLbView::PointIntervalStep(1), 1);
    EXPECT_EQ(CLbView::PointIntervalStep(6), 10);
    EXPECT_EQ(CLbView::PointIntervalStep(17), 512);
    EXPECT_EQ(CLbView::PointIntervalStep(0), 1);
    EXPECT_EQ(CLbView::PointIntervalStep(18), 1);

    FillCv(1005);
    doc_.m_nCurveInterval[0] = 6; // every 10th point
    view_.Attach(&surface_);
    Paint();
    // 0, 10, ..., 1000, then 1004.
    EXPECT_EQ(view_.m_lastPaint.curvePoints, 102);

    // A long chronoamperogram is thinned to about 64000 drawn points.
    doc_.m_presentParams.m_nTechnique = 4;
    doc_.m_nCurveInterval[0] = 1;
    doc_.m_displayedParams.m_nFirstIndex = 0;
    doc_.m_displayedParams.m_nLastIndex = 640000;
    EXPECT_EQ(view_.ComputePointStep(), 10);
}

TEST_F(PlotView, TechniqueChangeOnlyAsksForAnUpdateThenTwoCurvesGetTwoSlotsAndALegend)
{
    // A square-wave data set of two curves (forward and reverse), c points each.
    const int c = 50;
    ParamSet& d = doc_.m_displayedParams;
    doc_.m_presentParams.m_nTechnique = 8;
    d.m_nTechnique = 8;
    d.m_nDisplayMode = 4;
    d.m_nPointCount = c;
    d.m_nFirstIndex = 0;
    d.m_nLastIndex = 2 * c;
    for (int i = 0; i < 2 * c; ++i) {
        doc_.m_pXDisp[size_t(i)] = -0.5f + 0.01f * float(i % c);
        doc_.m_pYDisp[size_t(i)] = (i < c ? 1e-6f : -1e-6f) * float(i % c) / c;
    }
    int updates = 0;
    doc_.m_hooks.updateAllViews = [&] { ++updates; };
    view_.Attach(&surface_);
    const int invalidations = surface_.Invalidations();
    Paint();
    EXPECT_EQ(updates, 1);
    EXPECT_GT(surface_.Invalidations(), invalidations);
    EXPECT_FALSE(view_.m_lastPaint.drewPlot);
    EXPECT_EQ(g_nCurrentTechnique, 0) << "nothing is taken over before the fresh update";

    Paint();
    ASSERT_TRUE(view_.m_lastPaint.drewPlot);
    EXPECT_EQ(g_nCurrentTechnique, 8);
    EXPECT_EQ(view_.m_lastPaint.slotsUsed, 2);
    EXPECT_FALSE(LinesIn(g_appSettings.g_clrCurve[0]).empty());
    EXPECT_FALSE(LinesIn(g_appSettings.g_clrCurve[1]).empty());
    EXPECT_TRUE(HasText("Forward"));
    EXPECT_TRUE(HasText("Reverse"));
}

TEST_F(PlotView, MinimisedWindowKeepsTheLastSizeAndTinySurfacesDrawNothing)
{
    FillCv(100);
    view_.Attach(&surface_);
    surface_.Resize({800, 600});
    Paint();
    surface_.Resize({0, 0});
    Paint();
    EXPECT_TRUE(view_.m_lastPaint.drewPlot);
    EXPECT_EQ(view_.m_nClientWidth, 800);
    EXPECT_EQ(view_.m_nClientHeight, 600);

    platform::RecordingViewSurface tiny({9, 300});
    CLbView small(doc_);
    small.Attach(&tiny);
    tiny.Paint();
    EXPECT_FALSE(small.m_lastPaint.drewPlot);
}

TEST_F(PlotView, CopyToClipboardWhileIdleCopiesAfterThePaint)
{
    FillCv(100);
    view_.Attach(&surface_);
    view_.OnCopyToClipboard();
    EXPECT_EQ(surface_.ClipboardCopies(), 0);
    Paint();
    EXPECT_EQ(surface_.ClipboardCopies(), 0) << "the picture is not complete inside the paint";
    surface_.RunDeferred();
    EXPECT_EQ(surface_.ClipboardCopies(), 1);
    Paint();
    surface_.RunDeferred();
    EXPECT_EQ(surface_.ClipboardCopies(), 1) << "one copy per request";
}

TEST_F(PlotView, UpdateAllViewsHookInvalidatesTheAttachedSurface)
{
    doc_.m_hooks.updateAllViews = [this] { view_.Invalidate(); };
    view_.Attach(&surface_);
    const int before = surface_.Invalidations();
    doc_.UpdateAllViews();
    EXPECT_EQ(surface_.Invalidations(), before + 1);
}

TEST_F(PlotView, PrintingDrawsOnTheWholePageAndRefusesAPortraitPage)
{
    platform::ScriptedHost host;
    host.Install();
    FillCv(200);
    platform::DeviceCaps caps;
    caps.printer = true;
    caps.width = 3300;
    caps.height = 2550;
    caps.dpiX = caps.dpiY = 300;
    caps.pixelScale = 300.0 / 96.0;
    platform::RecordingBackend page(caps);
    platform::DeviceContext dc(page);

    view_.m_bPrinting = 1;
    view_.m_bLandscape = 0;
    view_.OnDraw(dc);
    EXPECT_EQ(host.LastMessageText(),
              "The print orientation should be landscape.\nPlease use Print Setup command to set it properly.");
    EXPECT_FALSE(view_.m_lastPaint.drewPlot);
    EXPECT_EQ(view_.m_bPrinting, 0);
    EXPECT_TRUE(page.Records().empty());

    view_.m_bPrinting = 1;
    view_.m_bLandscape = 1;
    view_.OnDraw(dc);
    EXPECT_TRUE(view_.m_lastPaint.drewPlot);
    EXPECT_EQ(view_.m_nClientWidth, 3300);
    EXPECT_EQ(view_.m_nFontScale, 20);
    EXPECT_EQ(view_.m_szPlotExt.cx, 2640); // the page less the text column
}

TEST(PlotViewNumbers, FormattersFollowTheViewsOwnLimits)
{
    CLbDoc doc;
    CLbView v(doc);
    struct Case {
        float x;
        int digits;
        int kind;
        const char* text;
    }; // kind 0 value, 1 fixed, 2 exp
    const Case cases[] = {
        {0.0009995f, 0, 0, "0.001"}, // "%.6f" where the renderer writes an exponent
        {0.00005f, 0, 0, "5e-5"},    {0.0f, 0, 0, "0"},           {2.5f, 0, 0, "2.5"},   {99.99995f, 0, 0, "100"},
        {1500.0f, 0, 0, "1.5e+3"},   {2.5f, 7, 1, "2.500000"},    {0.0f, 3, 1, "0.000"}, {-0.0001f, 2, 1, "-0.00"},
        {0.001f, 0, 2, "1e-3"},      {12345.0f, 2, 2, "1.23e+4"},
    };
    for (const Case& c : cases) {
        const std::string& s = c.kind == 0   ? v.FormatValue(c.x)
                               : c.kind == 1 ? v.FormatFixed(c.x, c.digits)
                                             : v.FormatExp(c.x, c.digits);
        EXPECT_EQ(s, c.text) << c.x << " kind " << c.kind;
    }
}

TEST_F(PlotView, FittedLineOfDerivedPlotsOnlyWithTheirLineFitFlag)
{
    ParamSet& d = doc_.m_displayedParams;
    for (int i = 0; i < 5; ++i) doc_.m_pXDisp[size_t(i)] = float(i), doc_.m_pYDisp[size_t(i)] = 2.0f * float(i) + 1.0f;
    d.m_nPointCount = 5, d.m_nFirstIndex = 0, d.m_nLastIndex = 5;
    view_.Attach(&surface_);
    struct Case {
        int32_t CLbDoc::*plot;
        int32_t CLbDoc::*fit; // none: always drawn
    } cases[] = {{&CLbDoc::m_bXyPlot, &CLbDoc::m_bXyLineFit},
                 {&CLbDoc::m_bPeakParamPlot, &CLbDoc::m_bPeakParamLineFit},
                 {&CLbDoc::m_bSemilogPlot, &CLbDoc::m_bSemilogLineFit},
                 {&CLbDoc::m_bSpecialPlot, nullptr}};
    for (const Case& c : cases) {
        for (int fit : {0, 1}) {
            doc_.ResetPlotModes();
            doc_.*c.plot = 1;
            if (c.fit) doc_.*c.fit = fit;
            Paint();
            ASSERT_TRUE(view_.m_lastPaint.drewPlot);
            EXPECT_EQ(HasText("Cor = 1.00000"), fit == 1 || !c.fit) << fit;
        }
    }
}

} // namespace
} // namespace qrx
