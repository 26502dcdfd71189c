// The live plot drawn offscreen through the Qt backend: a cyclic voltammogram with its
// auxiliary signal in two panes, drawn point by point with the rescales as a run draws it and
// then redrawn whole, and an amperometric i-t run in three stacked rows. Each picture is
// written as a PNG to the test folder (run/ below QRX_TEST_TMP) for a look, and checked for
// points in every pane.
#include <QApplication>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/qt/qt_gfx_surface.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

constexpr int kW = 900, kH = 600;
constexpr platform::COLORREF kCurve1 = platform::RGB(220, 0, 0);
constexpr platform::COLORREF kCurve2 = platform::RGB(0, 0, 220);

void EnsureApp()
{
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "run_plot_image_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

std::string SavePicture(const QImage& image, const std::string& name)
{
    const char* base = std::getenv("QRX_TEST_TMP");
    std::filesystem::path dir = base != nullptr ? base : std::filesystem::temp_directory_path();
    dir /= "run";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    EXPECT_TRUE(platform::SaveImagePng(image, path)) << path;
    return path;
}

// Pixels of the colour inside the device rectangle.
int CountColour(const QImage& image, int x0, int y0, int x1, int y1, platform::COLORREF c)
{
    const QColor want(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (image.valid(x, y) && image.pixelColor(x, y) == want) ++n;
    return n;
}

class LivePlotImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        saved_ = g_appSettings;
        savedLength_ = g_nDataLength;
        savedW_ = g_nPlotWidth;
        savedH_ = g_nPlotHeight;
        g_nDataLength = 4096;
        g_nPlotWidth = kW;
        g_nPlotHeight = kH;
        g_appSettings.g_nGridLine = 1;
        image_ = QImage(kW, kH, QImage::Format_RGB32);
        image_.fill(Qt::white);
        dc_ = std::make_unique<platform::QtPaintDeviceContext>(&image_, false);
        ASSERT_TRUE(dc_->IsActive());
        e_ = std::make_unique<CRunEngine>();
        CRunEngine& e = *e_;
        e.m_nClientWidth = kW;
        e.m_nClientHeight = kH;
        e.m_crCurve1 = kCurve1;
        e.m_crCurve2 = kCurve2;
        e.m_nMarkerStyleOpt = kStyleFilledCircle;
        e.m_nCurveWidthOpt = 4;
        e.m_bPotAxisLeft = 1;
        e.m_bCurrentAxisUp = 1;
    }
    void TearDown() override
    {
        e_.reset();
        dc_.reset();
        g_appSettings = saved_;
        g_nDataLength = savedLength_;
        g_nPlotWidth = savedW_;
        g_nPlotHeight = savedH_;
        g_bRedrawRequest = 0;
    }
    // Ends painting and returns the picture.
    const QImage& Finish()
    {
        dc_->End();
        return image_;
    }

    QImage image_;
    std::unique_ptr<platform::QtPaintDeviceContext> dc_;
    std::unique_ptr<CRunEngine> e_;
    CAppSettings saved_;
    int32_t savedLength_ = 0, savedW_ = 0, savedH_ = 0;
};

// A reversible couple at 0.25 V, forward and back.
float CvCurrent(float e, bool forward)
{
    const float z = (e - 0.25f) / 0.0257f;
    const float wave = 1.0f / (1.0f + std::exp(-z));
    const float peak = std::exp(-z * z / 8.0f);
    return forward ? 4e-6f * (0.6f * wave + 0.5f * peak) - 0.3e-6f
                   : -4e-6f * (0.6f * (1 - wave) + 0.5f * peak) + 2.2e-6f * wave - 0.3e-6f;
}

void UseColour(CRunEngine& e, platform::DeviceContext* dc, platform::COLORREF c)
{
    e.m_plot.m_crCurve = c;
    e.m_plot.UpdateCurvePens(dc);
    e.m_plot.PrepareCurveStyle(dc);
}

TEST_F(LivePlotImage, TwoPanesPointByPointAndRedrawn)
{
    CRunEngine& e = *e_;
    platform::DeviceContext* dc = dc_.get();
    e.m_nTechnique = TECH_CV;
    e.m_block.I(175) = 1; // an auxiliary signal in the right pane
    e.m_fLowE = -0.2f;
    e.m_fHighE = 0.7f;
    e.m_fSens = 1e-6f; // too small: the left pane rescales as the peak grows
    e.m_fSens2 = 0.5f;
    e.PrepareLivePlot(dc);
    for (int w : {86, 90}) {
        e.m_block.F(w) = e.m_fLowE;
        e.m_block.F(w + 1) = e.m_fHighE;
    }
    e.m_block.F(88) = -1e-6f;
    e.m_block.F(89) = 1e-6f;
    e.m_block.F(92) = -0.5f;
    e.m_block.F(93) = 0.5f;
    e.RedrawLivePlot(dc); // the empty axes before the first point

    const int n = 180;
    const int half = e.m_nMaxPoints / 2;
    for (int i = 0; i < 2 * n; ++i) {
        const bool forward = i < n;
        const float pot = forward ? -0.2f + 0.9f * i / n : 0.7f - 0.9f * (i - n) / n;
        const float cur = CvCurrent(pot, forward);
        const float aux = 0.8f * std::sin(6.0f * pot); // grows past the right pane's range
        e.XBuffer()[i] = pot;
        e.YBuffer()[i] = cur;
        e.YBuffer()[half + i] = aux;
        e.m_nPointCount = i + 1;
        // Each pane in its own colour, set before a rescale draws the pane's points again.
        e.SelectLeftPane(dc);
        e.m_plot.m_nPlotKind = 21;
        e.m_plot.m_bShowVoltage = false;
        UseColour(e, dc, kCurve1);
        e.ScaleLivePlot(dc, cur);
        e.PlotWrapped(dc, pot, cur);
        e.SelectRightPane(dc);
        UseColour(e, dc, kCurve2);
        e.ScaleLivePlot2(dc, aux);
        e.PlotWrapped(dc, pot, aux);
    }
    EXPECT_FLOAT_EQ(e.m_block.F(463), 5e-6f);
    EXPECT_FLOAT_EQ(e.m_block.F(464), 1.0f);
    {
        const QImage& live = image_;
        dc_->End();
        SavePicture(live, "live_two_panes_point_by_point.png");
        EXPECT_GT(CountColour(live, 0, 0, kW / 2, kH, kCurve1), 200);
        EXPECT_GT(CountColour(live, kW / 2, 0, kW, kH, kCurve2), 200);
    }

    // A paint during the run: the whole plot again from the buffers.
    image_.fill(Qt::white);
    dc_ = std::make_unique<platform::QtPaintDeviceContext>(&image_, false);
    dc = dc_.get();
    e.m_plot.CreatePens(dc);
    UseColour(e, dc, kCurve1);
    g_bRedrawRequest = 1;
    e.RedrawLivePlot(dc);
    EXPECT_EQ(g_bRedrawRequest, 0);
    const QImage& redrawn = Finish();
    SavePicture(redrawn, "live_two_panes_redrawn.png");
    EXPECT_GT(CountColour(redrawn, 0, 0, kW / 2, kH, kCurve1), 200);
    EXPECT_GT(CountColour(redrawn, kW / 2, 0, kW, kH, kCurve1), 200);
}

TEST_F(LivePlotImage, ThreeRows)
{
    CRunEngine& e = *e_;
    platform::DeviceContext* dc = dc_.get();
    e.m_nTechnique = TECH_IT;
    e.m_block.I(179) = 3;
    e.m_fLowE = 0.0f;
    e.m_fHighE = 10.0f;
    e.m_fSens = 1e-6f;
    // One current at three scales: +-10, +-1 and +-0.1 times the sensitivity.
    const float scale[3] = {10.0f, 1.0f, 0.1f};
    for (int r = 0; r < 3; ++r) {
        e.m_fPaneYMin[r] = -scale[r] * e.m_fSens;
        e.m_fPaneYMax[r] = scale[r] * e.m_fSens;
    }
    e.PrepareLivePlot(dc);
    const int n = 400;
    for (int i = 0; i < n; ++i) {
        const float t = 10.0f * i / n;
        e.XBuffer()[i] = t;
        // A decaying step with a slow oscillation: large at first, small at the end.
        e.YBuffer()[i] = 8e-6f * std::exp(-t) + 0.05e-6f * std::sin(3.0f * t);
    }
    e.m_nPointCount = n;
    e.RedrawLivePlot(dc);
    const QImage& image = Finish();
    SavePicture(image, "live_three_rows.png");
    // Points in every row band (row 3 on top, row 1 at the bottom).
    EXPECT_GT(CountColour(image, 0, 0, kW, kH / 3, kCurve1), 100);
    EXPECT_GT(CountColour(image, 0, kH / 3, kW, 2 * kH / 3, kCurve1), 100);
    EXPECT_GT(CountColour(image, 0, 2 * kH / 3, kW, kH, kCurve1), 100);
}

// A status text ends in blanks so that it covers a longer one drawn before it: the line after
// a long text and then a shorter one must look exactly as if only the shorter one had been
// drawn, whatever background mode and colour the plot's drawing left in the device context
// and however narrow the blanks of the font are.
TEST_F(LivePlotImage, AShorterStatusTextLeavesNothingOfTheLongerOne)
{
    const std::string longer = "Quiet Time = 12.3s  i= -1.234e-006A        ";
    auto draw = [&](const std::vector<std::string>& texts) {
        QImage image(kW, kH, QImage::Format_RGB32);
        image.fill(Qt::white);
        platform::QtPaintDeviceContext dc(&image, false);
        CRunEngine e;
        e.m_nClientWidth = kW;
        e.m_nClientHeight = kH;
        e.m_nTechnique = TECH_IT;
        e.m_fLowE = 0.0f;
        e.m_fHighE = 10.0f;
        e.PrepareLivePlot(&dc);
        e.SelectWholeArea(&dc);
        e.m_block.I(180) = 9000;
        for (const std::string& text : texts) {
            // As a background fill leaves it: transparent, another colour.
            dc.SetBkMode(platform::TRANSPARENT);
            dc.SetBkColor(platform::RGB(0, 200, 0));
            e.StatusText(&dc, text);
            EXPECT_EQ(dc.GetBkMode(), platform::TRANSPARENT);
        }
        dc.End();
        return image;
    };
    auto differing = [](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    };
    const QImage empty = draw({});
    // The texts are on the picture.
    EXPECT_GT(differing(draw({longer}), empty), 100);
    const struct {
        const char* shorter;
        const char* picture;
    } cases[] = {
        // The same text with a shorter number, and the time alone (fewer blanks than
        // characters it must cover).
        {"Quiet Time = 12.4s  i= 1.2e-006A        ", "status_text_shorter_number.png"},
        {"Quiet Time = 12.4s         ", "status_text_time_alone.png"},
        // The blank line at the end of a stage leaves the line empty.
        {"                                                           ", "status_text_blanked.png"},
    };
    for (const auto& c : cases) {
        const QImage both = draw({longer, c.shorter});
        SavePicture(both, c.picture);
        EXPECT_EQ(differing(both, draw({c.shorter})), 0) << c.shorter;
    }
}

} // namespace
} // namespace qrx
