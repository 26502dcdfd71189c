// The plot view painting a CV document offscreen through the Qt backend, written as a PNG for
// a look and checked for a curve inside the plot area.
#include <QApplication>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "support/small_cv.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/qt/qt_gfx_surface.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

void EnsureApp()
{
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "view_plot_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

TEST(PlotViewQt, CvDocumentPng)
{
    EnsureApp();
    g_appSettings = CAppSettings();
    g_bCvTimeDisplay = 0;
    const int w = 800, h = 560;
    g_nPlotWidth = w;
    g_nPlotHeight = h;
    CLbDoc doc;
    ASSERT_TRUE(doc.AllocateDataArrays(4096));
    test::FillSmallCv(doc, 600, -0.2f, 0.6f, [](float t, float e) {
        const float z = (e - 0.25f) / 0.04f;
        return (t < 0.5f ? 3e-6f : -2.5e-6f) * std::exp(-z * z / 2) + 2e-6f * e;
    });
    doc.PrepareDisplayData();
    doc.m_displayedParams.m_strHeader = "Sample voltammogram";

    CLbView view(doc);   // no surface: the plot size is the frame's
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        platform::QtPaintDeviceContext dc(&image, false);
        ASSERT_TRUE(dc.IsActive());
        view.OnDraw(dc);
        EXPECT_TRUE(dc.End());
    }
    ASSERT_TRUE(view.m_lastPaint.drewPlot);

    const char* base = std::getenv("QRX_TEST_TMP");
    std::filesystem::path dir = base != nullptr ? base : std::filesystem::temp_directory_path();
    dir /= "view";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "plot_view_cv.png").string();
    ASSERT_TRUE(platform::SaveImagePng(image, path));

    // Red curve pixels, all inside the plot frame.
    const int L = view.m_ptPlotOrg.x + 2000 * view.m_szPlotExt.cx / 10000;
    const int R = view.m_ptPlotOrg.x + 9500 * view.m_szPlotExt.cx / 10000;
    const int T = view.m_ptPlotOrg.y - 9500 * view.m_szPlotExt.cy / 10000;
    const int B = view.m_ptPlotOrg.y - 2000 * view.m_szPlotExt.cy / 10000;
    int red = 0, redOutside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                ++red;
                if (x < L - 2 || x > R + 2 || y < T - 2 || y > B + 2) ++redOutside;
            }
        }
    EXPECT_GT(red, 300);
    EXPECT_EQ(redOutside, 0);
}

} // namespace
} // namespace qrx
