// The plot view painting a CV document offscreen through the Qt backend, written as a PNG for
// a look and checked for a curve inside the plot area.
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/qt/qt_gfx_surface.h"
#include "platform/qt/qt_ui_host.h"
#include "platform/qt/qt_view_host.h"
#include "support/small_cv.h"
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

    CLbView view(doc); // no surface: the plot size is the frame's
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

// Copy to Clipboard while idle: after the paint that served the request the clipboard holds
// exactly the view's backing image.
TEST(PlotViewQt, ClipboardImageEqualsTheBackingImage)
{
    EnsureApp();
    g_appSettings = CAppSettings();
    platform::QtUiHost ui;
    ui.Install();
    CLbDoc doc;
    ASSERT_TRUE(doc.AllocateDataArrays(1024));
    ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = 0;
    p.m_nPointCount = 200;
    p.m_fInitE = p.m_fLowE = -0.2f;
    p.m_fHighE = 0.6f;
    p.m_fInitPN = 1.0f;
    p.m_nFirstSegment = 1;
    p.m_nLastSegment = 2;
    for (int i = 0; i < 200; ++i) {
        const float t = float(i) / 200.0f;
        doc.m_pXRaw[size_t(i)] = t < 0.5f ? -0.2f + 1.6f * t : 0.6f - 1.6f * (t - 0.5f);
        doc.m_pYRaw[size_t(i)] = 1e-6f * std::sin(9.0f * t);
    }
    doc.PrepareDisplayData();
    platform::QtViewHost host;
    host.resize(400, 300);
    host.show();
    CLbView view(doc);
    view.Attach(&host);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    view.OnCopyToClipboard();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(view.m_lastPaint.drewPlot);
    const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    const QImage backing = host.BackingImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), backing.size());
    EXPECT_TRUE(copied == backing);
    view.Attach(nullptr);
}

} // namespace
} // namespace qrx
