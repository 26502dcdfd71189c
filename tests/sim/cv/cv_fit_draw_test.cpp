// The CV fit's progress display on a recording DC: the error line and the window labels,
// the markers of the limits inside the plot, the simulated trace with its band rule, the
// erase of the previous trace and the breaks where the sweep turns, and the elapsed time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/clock/fake_clock.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "sim/cv/cv_fit_engine.h"

namespace qrx {
namespace {

using platform::GfxRecord;
using platform::Point;

constexpr platform::COLORREF kFit = platform::RGB(0, 63, 63);
constexpr platform::COLORREF kRed = platform::RGB(255, 0, 0);
constexpr platform::COLORREF kWindow = platform::RGB(127, 127, 255);
constexpr platform::COLORREF kWhite = platform::RGB(255, 255, 255);

// y of a current with the test's mapping, i * 1e9 + 2000, truncated toward zero.
int SimY(float i) { return int(double(i) * double(1e9f)) + 2000; }

class CvFitDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc_.SetMapMode(platform::MM_ANISOTROPIC);
        dc_.SetWindowExt(10000, 10000);
        dc_.SetViewportOrg(0, 1000);
        dc_.SetViewportExt(1000, -1000);
        // The usual CV plot: +0.6 V at the left edge, -0.4 V at the right, 0 A at the bottom;
        // x = (E - 0.6) * -7500 + 2000, y = i * 1e9 + 2000.
        e_.m_fPlotLeftE = 0.6f;
        e_.m_fPlotRightE = -0.4f;
        e_.m_fXScale = -7500.0f;
        e_.m_fPlotBottomI = 0.0f;
        e_.m_fYScale = 1e9f;
        e_.m_fSampleInterval = 0.01f;
    }
    // A curve of `n` points: potentials down from 0.5 V and back after n/2 points, sweep
    // sign +1 on the way down and -1 on the way up, the measured current 2e-6 A and the
    // simulated `sim(h)`.
    template <typename Sim>
    void SetCurve(int n, Sim sim)
    {
        std::vector<float> measured(size_t(n), 2e-6f);
        e_.LoadMeasured(measured.data(), n);
        for (int h = 0; h < n; ++h) {
            const bool down = h < n / 2;
            const double E = down ? 0.5 - 0.8 * h / (n / 2) : -0.3 + 0.8 * (h - n / 2) / (n / 2);
            e_.m_pSweepSign[size_t(h)] = down ? 1.0f : -1.0f;
            e_.m_pPlotX[size_t(h)] = int((E - 0.6) * -7500.0) + 2000;
            e_.m_pPlotYMeasured[size_t(h)] = 4000;
            e_.m_pSimulated[size_t(h)] = sim(h);
            e_.m_pPlotYSim[size_t(h)] = -10;
        }
    }
    std::vector<const GfxRecord*> LinesIn(platform::COLORREF color) const
    {
        std::vector<const GfxRecord*> out;
        for (const GfxRecord& r : backend_.Records())
            if (r.kind == GfxRecord::Kind::Polyline && r.state.pen.color == color) out.push_back(&r);
        return out;
    }
    // The points the lines of a colour visit, run by run.
    std::vector<std::vector<Point>> RunsIn(platform::COLORREF color) const
    {
        std::vector<std::vector<Point>> out;
        for (const GfxRecord* r : LinesIn(color)) out.push_back(r->logical);
        return out;
    }
    std::vector<std::string> Texts() const { return backend_.Texts(); }
    const GfxRecord* TextRecord(const std::string& text) const
    {
        for (const GfxRecord& r : backend_.Records())
            if (r.kind == GfxRecord::Kind::Text && r.text.text == text) return &r;
        return nullptr;
    }

    platform::RecordingBackend backend_;
    platform::DeviceContext dc_{backend_};
    CCvFitEngine e_;
};

TEST_F(CvFitDraw, ErrorLineAndWindowLabelShowTrimmedNumbers)
{
    SetCurve(40, [](int) { return 3e-6f; });
    e_.m_fShownFitLow = 0.25f;  // inside: x = (0.25 - 0.6) * -7500 + 2000 = 4625
    e_.m_fShownFitHigh = 0.59f; // within 2 dE of the left edge: no label
    e_.m_dFitErr = 1.234e-5;
    e_.DrawFitRangeLabels(dc_, 1);

    const GfxRecord* error = TextRecord("FitError=1.234e-5   ");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->logical.at(0), (Point{0, 1350}));
    EXPECT_TRUE(error->text.opaque);
    EXPECT_EQ(error->text.color, kFit);
    const GfxRecord* label = TextRecord("0.25V");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->logical.at(0), (Point{4625, 10050}));
    EXPECT_EQ(label->text.color, kWindow);
    EXPECT_EQ(TextRecord("0.59V"), nullptr);
    EXPECT_EQ(e_.m_dShownErr, 1.234e-5);

    // No improvement of 1e-9 while iterating: nothing drawn; the final call draws.
    backend_.Clear();
    e_.m_dFitErr = 1.234e-5 - 1e-10;
    e_.DrawFitRangeLabels(dc_, 2);
    EXPECT_TRUE(Texts().empty());
    e_.DrawFitRangeLabels(dc_, 0);
    EXPECT_TRUE(Texts().empty());
    e_.DrawFitRangeLabels(dc_, 200001);
    EXPECT_NE(TextRecord("FitError=1.234e-5   "), nullptr);

    // An error above 1e20 is shown as 1e20.
    backend_.Clear();
    e_.m_dShownErr = 1e30;
    e_.m_dFitErr = 1e30;
    e_.DrawFitRangeLabels(dc_, 3);
    EXPECT_EQ(e_.m_dFitErr, double(1e20f));
    EXPECT_TRUE(Texts().empty()) << "no improvement once both are 1e20";
}

TEST_F(CvFitDraw, MarkersOnlyForLimitsMoreThanTwoStepsInside)
{
    // dE = 0.01 V; the right (lower) edge -0.4 V, the left (upper) edge 0.6 V.
    struct Case {
        float low, high;
        bool lowShown, highShown;
    };
    const Case cases[] = {
        {-0.375f, 0.575f, true, true},   // 2.5 dE inside
        {-0.385f, 0.585f, false, false}, // 1.5 dE inside
        {0.1f, 0.3f, true, true},
    };
    for (const Case& c : cases) {
        backend_.Clear();
        e_.m_fShownFitLow = c.low;
        e_.m_fShownFitHigh = c.high;
        e_.DrawFitRangeMarkers(dc_);
        std::vector<int> xs;
        for (const GfxRecord* r : LinesIn(kWindow)) {
            ASSERT_EQ(r->logical.size(), 2u);
            EXPECT_EQ(r->logical[0].y, 2000);
            EXPECT_EQ(r->logical[1].y, 9400);
            EXPECT_EQ(r->logical[0].x, r->logical[1].x);
            EXPECT_EQ(r->state.pen.style, platform::PS_DASHDOTDOT);
            xs.push_back(r->logical[0].x);
        }
        std::vector<int> want;
        for (int k = 0; k < 2; ++k) {
            if (!(k == 0 ? c.lowShown : c.highShown)) continue;
            const int x = int((double(k == 0 ? c.low : c.high) - double(0.6f)) * -7500.0) + 2000;
            for (int dx : {0, 4, 12}) want.push_back(x + dx);
        }
        EXPECT_EQ(xs, want) << c.low << " " << c.high;
    }

    // The erase draws the window shown before the dialog in white, labels too.
    backend_.Clear();
    e_.m_fPrevFitLow = 0.1f;
    e_.m_fPrevFitHigh = 0.3f;
    e_.EraseFitRangeMarkers(dc_);
    EXPECT_EQ(LinesIn(kWhite).size(), 6u);
    EXPECT_TRUE(LinesIn(kWindow).empty());
    // "%.3f" loses one trailing zero: 0.100 -> "0.10".
    const GfxRecord* label = TextRecord("0.10V");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text.color, kWhite);
}

TEST_F(CvFitDraw, SimulatedTraceBandRuleEraseAndBreaks)
{
    const int n = 400;
    // 3e-6 A: y = 5000, inside the band.
    SetCurve(n, [](int) { return 3e-6f; });
    e_.DrawCurves(dc_);

    // The measured curve in red, broken where the sweep turns (points 0..199, 200..399).
    const auto red = RunsIn(kRed);
    ASSERT_EQ(red.size(), 2u);
    EXPECT_EQ(red[0].size(), 200u);
    EXPECT_EQ(red[1].size(), 200u);
    EXPECT_EQ(red[1].front().x, e_.m_pPlotX[200]);
    // The simulated trace, the same two runs at y 5000, remembered for the next erase.
    const auto fit = RunsIn(kFit);
    ASSERT_EQ(fit.size(), 2u);
    EXPECT_EQ(fit[0].front(), (Point{e_.m_pPlotX[0], SimY(3e-6f)}));
    EXPECT_EQ(e_.m_pPlotYSim[399], SimY(3e-6f));
    // The first trace has nothing to erase (the kept places lie below the band).
    EXPECT_TRUE(LinesIn(kWhite).empty());

    // The next drawable trace first erases this one in the background colour.
    backend_.Clear();
    for (int h = 0; h < n; ++h) e_.m_pSimulated[size_t(h)] = 4e-6f; // y = 6000
    e_.DrawCurves(dc_);
    const auto erased = RunsIn(kWhite);
    ASSERT_EQ(erased.size(), 2u);
    EXPECT_EQ(erased[0].front().y, SimY(3e-6f));
    EXPECT_EQ(RunsIn(kFit).at(0).front().y, SimY(4e-6f));

    // 101 of 400 points above the band (more than a quarter): not drawable, the kept places
    // stay, nothing is erased; the measured curve is drawn all the same.
    backend_.Clear();
    for (int h = 0; h < n; ++h) e_.m_pSimulated[size_t(h)] = h >= 1 && h <= 101 ? 9e-6f : 1e-6f;
    e_.DrawCurves(dc_);
    EXPECT_TRUE(LinesIn(kFit).empty());
    EXPECT_TRUE(LinesIn(kWhite).empty());
    EXPECT_EQ(RunsIn(kRed).size(), 2u);
    EXPECT_EQ(e_.m_pPlotYSim[50], SimY(4e-6f));

    // Exactly 100 above: drawable; the clipped points lie on the band edge and the segments
    // with both ends there are left out.
    backend_.Clear();
    for (int h = 0; h < n; ++h) e_.m_pSimulated[size_t(h)] = h >= 1 && h <= 100 ? 9e-6f : 1e-6f;
    e_.DrawCurves(dc_);
    EXPECT_EQ(e_.m_pPlotYSim[50], 9490);
    EXPECT_EQ(e_.m_pPlotYSim[150], SimY(1e-6f));
    const auto clipped = RunsIn(kFit);
    // Runs: 0..1 (up to the edge), 100..199 (from the edge down), 200..399.
    ASSERT_EQ(clipped.size(), 3u);
    EXPECT_EQ(clipped[0].size(), 2u);
    EXPECT_EQ(clipped[1].front(), (Point{e_.m_pPlotX[100], 9490}));

    // A current of exactly 0 counts on both sides of the band.
    backend_.Clear();
    for (int h = 0; h < n; ++h) e_.m_pSimulated[size_t(h)] = h <= 101 ? 0.0f : 1e-6f;
    e_.DrawCurves(dc_);
    EXPECT_TRUE(LinesIn(kFit).empty());
}

// With the X range frozen narrower than the run, the curves reach far past the frame: every
// trace is drawn clipped to the frame (logical 2000..9500, here device x 200..950, y 50..800),
// the window's markers and texts are not.
TEST_F(CvFitDraw, CurvesAreClippedToTheFrameWithAFrozenRange)
{
    e_.m_fPlotLeftE = 0.2f;
    e_.m_fPlotRightE = 0.0f;
    e_.m_fXScale = -37500.0f; // 0.2 V .. 0 V over 7500 units
    SetCurve(40, [](int) { return 3e-6f; });
    for (int h = 0; h < 40; ++h) {
        const bool down = h < 20;
        const double E = down ? 0.5 - 0.8 * h / 20 : -0.3 + 0.8 * (h - 20) / 20;
        e_.m_pPlotX[size_t(h)] = int((E - 0.2) * -37500.0) + 2000;
    }
    e_.DrawCurves(dc_);
    e_.DrawCurves(dc_); // the second draw erases the first trace too
    const platform::Rect frame{200, 50, 950, 800};
    for (platform::COLORREF color : {kRed, kFit, kWhite}) {
        ASSERT_FALSE(LinesIn(color).empty()) << std::hex << color;
        for (const GfxRecord* r : LinesIn(color)) {
            EXPECT_TRUE(r->state.clipped);
            EXPECT_EQ(r->state.clip, frame);
        }
    }
    // Nothing after the curves stays clipped.
    backend_.Clear();
    e_.m_fShownFitLow = 0.05f;
    e_.m_fShownFitHigh = 0.15f;
    e_.DrawFitRangeMarkers(dc_);
    e_.m_dFitErr = 0.5;
    e_.DrawFitRangeLabels(dc_, 200001);
    for (const GfxRecord& r : backend_.Records())
        if (r.kind != GfxRecord::Kind::Polyline || r.state.pen.color == kWindow) { EXPECT_FALSE(r.state.clipped); }
}

// Every text of the display is Arial 10 pt: at 96 dpi 13 pixels, in this mapping 130 units.
TEST_F(CvFitDraw, TextsAreArialTenPoint)
{
    SetCurve(40, [](int) { return 3e-6f; });
    e_.m_fShownFitLow = 0.25f;
    e_.m_dFitErr = 0.5;
    e_.DrawFitRangeLabels(dc_, 200001);
    const int dpi = dc_.GetDeviceCaps(platform::LOGPIXELSY);
    const int pixels = (10 * dpi + 36) / 72;
    for (const std::string& text : {std::string("FitError="), std::string("0.25V")}) {
        const GfxRecord* r = nullptr;
        for (const GfxRecord& k : backend_.Records())
            if (k.kind == GfxRecord::Kind::Text && k.text.text.rfind(text, 0) == 0) r = &k;
        ASSERT_NE(r, nullptr) << text;
        EXPECT_EQ(r->text.font.desc.faceName, "Arial") << text;
        EXPECT_EQ(std::abs(r->text.font.height), pixels) << text;
    }
}

TEST_F(CvFitDraw, StrideDrawsEveryStrideThPointAndTheElapsedTime)
{
    platform::FakeClock clock;
    platform::ScopedClock use(clock);
    SetCurve(40, [](int) { return 3e-6f; });
    e_.m_nStride = 4;
    e_.DrawCurves(dc_);
    const auto red = RunsIn(kRed);
    ASSERT_EQ(red.size(), 2u);
    EXPECT_EQ(red[0].size(), 5u); // 0, 4, .., 16
    EXPECT_EQ(red[1].size(), 5u); // 20, .., 36
    EXPECT_EQ(red[0][1].x, e_.m_pPlotX[4]);

    e_.m_nStartTick = clock.TickCount();
    clock.Advance(3723 * 1000 + 999); // 1 h 2 min 3.999 s
    e_.DrawElapsedTime(dc_, 1);
    const GfxRecord* t = TextRecord("Time = 01:02:03    ");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->logical.at(0), (Point{10, 900}));
    EXPECT_EQ(t->text.color, kFit);
    // Without the update flag the kept time is shown again.
    backend_.Clear();
    clock.Advance(5000);
    e_.DrawElapsedTime(dc_, 0);
    EXPECT_NE(TextRecord("Time = 01:02:03    "), nullptr);
}

} // namespace
} // namespace qrx
