// A sample CV plot drawn by the graph renderer onto an image through the Qt backend, written
// as a PNG for a look and checked for the marks a plot must have.
#include <QApplication>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/qt/qt_gfx_surface.h"
#include "view/renderer/graph_renderer.h"

namespace qrx {
namespace {

void EnsureApp()
{
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "view_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// A reversible couple at 0.25 V: a logistic wave with a peak, forward and back.
float CvCurrent(float e, bool forward)
{
    const float z = (e - 0.25f) / 0.0257f;
    const float wave = 1.0f / (1.0f + std::exp(-z));
    const float peak = std::exp(-z * z / 8.0f);
    return forward ? 4e-6f * (0.6f * wave + 0.5f * peak) - 0.3e-6f
                   : -4e-6f * (0.6f * (1 - wave) + 0.5f * peak) + 2.2e-6f * wave - 0.3e-6f;
}

TEST(GraphRendererQt, SampleCvPlotPng)
{
    EnsureApp();
    const int w = 640, h = 480;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        platform::QtPaintDeviceContext dc(&image, false);
        ASSERT_TRUE(dc.IsActive());
        CGraphRenderer r;
        r.SetPlotMapping(&dc, 0, h, w, h);
        r.m_nTechnique = 0;
        r.m_nAxisWidth = 1;
        r.m_nGridStyle = 1;
        r.m_bXReversed = true;   // potential axis to the left, as the default convention has it
        r.m_fXMin = -0.2f;
        r.m_fXMax = 0.7f;
        r.m_fYMin = -3.1e-6f;
        r.m_fYMax = 3.4e-6f;
        r.SetAxisTitles();
        r.CreatePens(&dc);
        r.FillBackground(&dc);
        r.DrawXAxis(&dc);
        r.DrawYAxis(&dc);
        r.m_bDrawAxes = false;
        r.m_crCurve = platform::RGB(255, 0, 0);
        r.m_nCurveStyle = 0;
        r.m_nCurveWidth = 1;
        r.m_bPenUp = true;
        r.UpdateCurvePens(&dc);
        r.PrepareCurveStyle(&dc);
        const int n = 400;
        for (int i = 0; i <= n; ++i) {
            const float e = -0.2f + 0.9f * i / n;
            r.PlotPoint(&dc, e, CvCurrent(e, true));
        }
        for (int i = n; i >= 0; --i) {
            const float e = -0.2f + 0.9f * i / n;
            r.PlotPoint(&dc, e, CvCurrent(e, false));
        }
        // Markers of a second curve.
        r.m_crCurve = platform::RGB(0, 0, 255);
        r.m_nCurveStyle = 11;
        r.m_nCurveWidth = 5;
        r.UpdateCurvePens(&dc);
        r.PrepareCurveStyle(&dc);
        for (int i = 0; i <= 9; ++i) r.PlotPoint(&dc, -0.15f + 0.08f * i, -2.5e-6f + 0.4e-6f * i);
        r.DeletePens(&dc);
        EXPECT_TRUE(dc.End());
    }
    const char* base = std::getenv("QRX_TEST_TMP");
    std::filesystem::path dir = base != nullptr ? base : std::filesystem::temp_directory_path();
    dir /= "view";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "sample_cv_plot.png").string();
    ASSERT_TRUE(platform::SaveImagePng(image, path));
    EXPECT_GT(std::filesystem::file_size(path), 2000u);

    // Red curve pixels lie inside the frame only; axis-coloured pixels form the frame.
    int red = 0, redOutside = 0;
    const int L = 2000 * w / 10000, R = 9500 * w / 10000;
    const int T = h - 9500 * h / 10000, B = h - 2000 * h / 10000;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                ++red;
                if (x < L - 1 || x > R + 1 || y < T - 1 || y > B + 1) ++redOutside;
            }
        }
    }
    EXPECT_GT(red, 300);
    EXPECT_EQ(redOutside, 0);
    EXPECT_EQ(image.pixelColor(L, (T + B) / 2), QColor(150, 0, 105));
}

} // namespace
} // namespace qrx
