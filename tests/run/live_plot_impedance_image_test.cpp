// The live impedance plot of a Randles cell drawn offscreen through the Qt backend: the
// spectrum from the emulator's cell model point by point in the Bode view, then the double
// click's Nyquist view. Both pictures are written as PNG files to the test folder (run/ below
// QRX_TEST_TMP) for a look, and checked for points in their panes.
#include <QApplication>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "emulator/ac_cell.h"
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
    // Qt allows one application object per process, so an existing one is kept. The name and
    // argument array are static because QApplication holds on to argc and argv for as long as it
    // lives.
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "run_impedance_image_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

void SavePicture(const QImage& image, const std::string& name)
{
    // Without the variable the pictures go below the system's temporary folder.
    const char* base = std::getenv("QRX_TEST_TMP");
    std::filesystem::path dir = base != nullptr ? base : std::filesystem::temp_directory_path();
    dir /= "run";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(platform::SaveImagePng(image, (dir / name).string()));
}

// Counts exact matches over the full height, from column x0 up to but not including x1. Blended
// edge pixels do not count, and both columns must lie within the image.
int CountColour(const QImage& image, int x0, int x1, platform::COLORREF c)
{
    const QColor want(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = x0; x < x1; ++x)
            if (image.pixelColor(x, y) == want) ++n;
    return n;
}

TEST(LiveImpedanceImage, RandlesCellBodeThenNyquist)
{
    EnsureApp();
    // These globals outlive the test, so their values are kept for the restore at the end.
    const CAppSettings saved = g_appSettings;
    const int32_t savedLength = g_nDataLength, savedW = g_nPlotWidth, savedH = g_nPlotHeight;
    g_nDataLength = 4096;
    g_nPlotWidth = kW;
    g_nPlotHeight = kH;
    g_appSettings.g_nGridLine = 1;

    emulator::AcCell cell;
    emulator::AcCellOptions o;
    o.spec = "randles:10,100,1e-6";
    std::string error;
    ASSERT_TRUE(cell.Configure(o, emulator::CellParams{}, error)) << error;

    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(Qt::white);
    auto dc = std::make_unique<platform::QtPaintDeviceContext>(&image, false);
    ASSERT_TRUE(dc->IsActive());
    {
        // The engine lives in this inner block, so it is gone before the globals are restored and
        // before the device context is destroyed.
        CRunEngine e;
        e.m_nClientWidth = kW;
        e.m_nClientHeight = kH;
        e.m_crCurve1 = kCurve1;
        e.m_crCurve2 = kCurve2;
        e.m_nTechnique = TECH_IMP;
        e.m_fImpFrequency[0] = 0.1f;
        e.m_fImpFrequency[1] = 100000.0f;
        e.PrepareLivePlot(dc.get());
        // Both panes against log f from 0.1 Hz to 100 kHz, the phase from -5 to 45 degrees.
        e.m_block.F(86) = e.m_block.F(90) = -1.0f;
        // The limits are base 10 logarithms of the sweep's ends: 0.1 Hz gives -1 and 100000 Hz
        // gives 5.
        e.m_block.F(87) = e.m_block.F(91) = 5.0f;
        e.m_block.F(92) = -5.0f;
        e.m_block.F(93) = 45.0f;
        e.SelectRightPane(dc.get());
        e.m_plot.m_nPlotKind = 3;
        e.m_plot.SetAxisTitles();
        e.m_plot.DrawXAxis(dc.get());
        e.m_plot.DrawYAxis(dc.get());

        // The Y buffer holds two series: real parts from index 0, imaginary parts from half on.
        // The 61 points must therefore fit in one half.
        const int half = e.m_nMaxPoints / 2;
        for (int k = 0; k <= 60; ++k) {
            // Ten points per decade from high to low: k = 0 gives 100000 Hz, k = 10 gives 10000 Hz
            // and k = 60 gives 0.1 Hz.
            const float f = static_cast<float>(std::pow(10.0, 5.0 - k / 10.0));
            const std::complex<double> z = cell.Impedance(f);
            const int n = e.m_nPointCount;
            e.XBuffer()[n] = f;
            e.YBuffer()[n] = static_cast<float>(z.real());
            e.YBuffer()[half + n] = static_cast<float>(z.imag());
            e.PlotImpedancePoint(dc.get(), f, e.YBuffer()[n], e.YBuffer()[half + n]);
            // The count goes up only after the plot call, so during that call it is still the
            // index of the new point.
            e.m_nPointCount = n + 1;
        }
        // Ending the painting first completes the picture for saving and counting, and frees the
        // image for the next context, as Qt lets only one painter at a time work on it.
        dc->End();
        SavePicture(image, "live_impedance_randles_bode.png");
        EXPECT_GT(CountColour(image, 0, kW / 2, kCurve1), 200);
        EXPECT_GT(CountColour(image, kW / 2, kW, kCurve2), 200);

        // A double click: the Nyquist view of the same points.
        image.fill(Qt::white);
        dc = std::make_unique<platform::QtPaintDeviceContext>(&image, false);
        // The engine keeps its buffers and point count, but the context is new, so the pens are
        // created again for it.
        e.m_plot.CreatePens(dc.get());
        g_bPlotToggleRequest = 1;
        e.ToggleImpedancePlot(dc.get());
        EXPECT_EQ(e.m_bBodePlot, 0);
        dc->End();
        SavePicture(image, "live_impedance_randles_nyquist.png");
        EXPECT_GT(CountColour(image, 0, kW, kCurve1), 400);
        // No pixel of the second colour may remain, which shows that the Nyquist view uses the
        // first colour alone.
        EXPECT_EQ(CountColour(image, 0, kW, kCurve2), 0);
    }
    // Cleared so that no later test in the process starts with a pending toggle.
    g_bPlotToggleRequest = 0;
    g_appSettings = saved;
    g_nDataLength = savedLength;
    g_nPlotWidth = savedW;
    g_nPlotHeight = savedH;
}

} // namespace
} // namespace qrx
