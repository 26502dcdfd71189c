// The Nyquist semicircle drawn over a painted impedance plot in the Qt view host: three
// clicks on the arc of a Randles cell, the picture written as a PNG for a look.
#include <QApplication>
#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "platform/qt/qt_gfx_surface.h"
#include "platform/qt/qt_view_host.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

// Fills a document with the computed impedance of a known cell, paints it in a real Qt window and
// sends synthetic mouse events at three points of the arc. The fitted circle is then compared with
// the cell's own figures. The painting must come before the clicks, because they are placed with
// the plot origin and extent held by the view.
TEST(MouseModesQt, NyquistSemicirclePng)
{
    if (QApplication::instance() == nullptr) {
        // QApplication keeps a reference to argc and uses argv for its whole life, so these are
        // static.
        static int argc = 1;
        static char name[] = "view_plot_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    g_appSettings = CAppSettings();
    SetDefaultColors(g_appSettings);
    SetDefaultFonts(g_appSettings);
    CLbDoc doc;
    const int n = 60;
    ASSERT_TRUE(doc.AllocateDataArrays(4096));
    ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = TECH_IMP;
    p.m_nDisplayMode = 0;
    p.m_nPointCount = n;
    p.m_nFirstIndex = 0;
    p.m_nLastIndex = n;
    p.m_fHighFreq = 1e5f;
    p.m_fLowFreq = 0.1f;
    // Randles cell: 10 ohm in series with 100 ohm parallel to 10 uF.
    const auto z = [](double f) {
        const std::complex<double> jw(0.0, 2 * M_PI * f);
        return 10.0 + 100.0 / (1.0 + jw * 100.0 * 1e-5);
    };
    for (int i = 0; i < n; ++i) {
        // Log-spaced from high to low: i = 0 gives 1e5 Hz, i = 59 gives 0.1 Hz.
        const double f = 1e5 * std::pow(10.0, -6.0 * i / (n - 1));
        doc.m_pXRaw[size_t(i)] = float(f);
        doc.m_pYRaw[size_t(i)] = float(z(f).real());
        // One array holds both parts: real in 0..n-1, imaginary in n..2n-1.
        doc.m_pYRaw[size_t(n + i)] = float(z(f).imag());
    }
    doc.PrepareDisplayData();
    doc.m_bManualResultsMode = 1;

    platform::QtViewHost host;
    host.resize(800, 560);
    host.show();
    CLbView view(doc);
    view.Attach(&host);
    // Showing and painting need the event loop to run.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(view.m_lastPaint.drewPlot);

    const auto click = [&](double f) {
        const std::complex<double> v = z(f);
        // Nyquist plots -Z", hence the sign change.
        const int lx = view.XValueToPixel(float(v.real())), ly = view.YValueToPixel(float(-v.imag()));
        // Scales logical units of 10000 per plot side to device pixels; device y grows downward,
        // so it is subtracted.
        const platform::Point c{view.m_ptPlotOrg.x + int(std::lround(double(lx) * view.m_szPlotExt.cx / 10000.0)),
                                view.m_ptPlotOrg.y - int(std::lround(double(ly) * view.m_szPlotExt.cy / 10000.0))};
        for (platform::MouseMessage m : {platform::MouseMessage::MouseMove, platform::MouseMessage::LButtonDown,
                                         platform::MouseMessage::LButtonUp}) {
            platform::MouseEvent e;
            e.message = m;
            e.point = c;
            view.OnMouseMessage(e);
        }
    };
    click(2000.0);
    // Near the arc's top: RC = 1e-3 s gives 1 / (2 pi RC) = 159 Hz, where Z is about 60 - 50j.
    click(159.0);
    click(20.0);
    // The 100 ohm arc spans 10 to 110 on the real axis, so its radius is 50; the tolerances absorb
    // rounding to whole pixels.
    EXPECT_NEAR(view.m_fCircleR, 50.0, 3.0);
    EXPECT_NEAR(view.m_fCircleX1, 10.0, 4.0);
    EXPECT_NEAR(view.m_fCircleX2, 110.0, 4.0);

    const char* base = std::getenv("QRX_TEST_TMP");
    std::filesystem::path dir = base != nullptr ? base : std::filesystem::temp_directory_path();
    dir /= "view";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(platform::SaveImagePng(host.BackingImage(), (dir / "nyquist_semicircle.png").string()));
    view.Attach(nullptr);
}

} // namespace
} // namespace qrx
