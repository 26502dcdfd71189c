// The time-based loops drawing their live plot offscreen through the Qt backend against the
// emulated instrument: chronoamperometry on an RC cell (three steps) and an i-t run whose
// current is zeroed halfway by Zero Current. Each picture is written as a PNG to the test
// folder (run/ below QRX_TEST_TMP) for a look, and checked for drawn points.
#include <QApplication>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/emulator_ports.h"
#include "platform/qt/qt_gfx_surface.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

// The image, the plot size globals and the engine's client area all take this one size, so the
// plot fills the picture and Red() scans the whole of it.
constexpr int kW = 900, kH = 600;
// Red() looks for this same 220, 0, 0; change both together, or the curve is no longer counted.
constexpr platform::COLORREF kCurve = platform::RGB(220, 0, 0);

class TimeLoopImage : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ClearRunControlFlags();
        if (QApplication::instance() == nullptr) {
            // QApplication keeps references to argc and argv, so these are static and outlive this
            // call. The application itself is left alive for later tests in the process, which
            // find it through instance().
            static int argc = 1;
            static char name[] = "run_plot_image_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        // Saved ahead of the ASSERT below: TearDown runs even when that fails, and would otherwise
        // restore zeros.
        savedW_ = g_nPlotWidth;
        savedH_ = g_nPlotHeight;
        g_nPlotWidth = kW;
        g_nPlotHeight = kH;
        image_ = QImage(kW, kH, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, which could count as curve.
        image_.fill(Qt::white);
        dc_ = std::make_unique<platform::QtPaintDeviceContext>(&image_, false);
        emulator::EmulatorOptions o;
        o.timeScale = 100.0;
        // 1 kOhm in series with 20 kOhm across 10 uF: the current decays with about 9.5 ms, then
        // settles at E / 21 kOhm, some 9.5 uA at 0.2 V.
        o.cell.ru = 1000.0;
        o.cell.r = 20000.0;
        o.cell.c = 1e-5;
        StartEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        e_.m_link.m_nModel = kModelNumberSm00;
        e_.m_nDropCount = 0;
        e_.m_fQuietTime = 0.0f;
        e_.m_bCathodicPositive = 1;
        e_.m_nClientWidth = kW;
        e_.m_nClientHeight = kH;
        e_.m_crCurve1 = kCurve;
        e_.m_nCurveWidthOpt = 2;
        e_.m_bCurrentAxisUp = 1;
        e_.m_block.F(466) = 0.0006f;
        e_.m_block.F(468) = 0.0019999f;
        e_.m_block.I(180) = 9600;
        e_.m_block.I(181) = 9300;
        e_.m_block.I(182) = 9800;
        e_.SetRanges(1, 1);
        e_.SetERange(1);
        e_.SetSensitivityIndex(3);
        e_.m_block.F(473) = 1e-3f;
        e_.m_fSens = 2e-4f;
    }
    void TearDown() override
    {
        // The i-t test's pump captures this, so it must be gone before the fixture is.
        platform::SetEventPump({});
        dc_.reset();
        g_nPlotWidth = savedW_;
        g_nPlotHeight = savedH_;
        ClearRunControlFlags();
        EmulatorPortsTest::TearDown();
    }
    std::string Save(const std::string& name)
    {
        // Painting ends before the pixels are read, so a test calls Save() first and Red() after
        // it, and draws nothing more.
        dc_->End();
        const char* base = std::getenv("QRX_TEST_TMP");
        std::filesystem::path dir = base != nullptr ? base : std::filesystem::temp_directory_path();
        dir /= "run";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / name).string();
        EXPECT_TRUE(platform::SaveImagePng(image_, path)) << path;
        return path;
    }
    // Counts pixels, not data points, and just those of exactly the curve's colour; a blended edge
    // pixel does not count.
    int Red() const
    {
        int n = 0;
        const QColor want(220, 0, 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) n += image_.pixelColor(x, y) == want;
        return n;
    }

    QImage image_;
    // Paints into image_, so it is declared after it and destroyed before it.
    std::unique_ptr<platform::QtPaintDeviceContext> dc_;
    CRunEngine e_;
    int32_t savedW_ = 0, savedH_ = 0;
};

TEST_F(TimeLoopImage, ChronoamperometryOnAnRcCell)
{
    e_.m_nTechnique = TECH_CA;
    // 0.25 s at 2 ms is 125 samples a step, and three steps make the 375 points and the 0.75 s
    // axis below.
    e_.m_fSampleIntervalParam = 0.002f;
    e_.m_fPulseWidth = 0.25f;
    e_.m_fSegments = 3;
    e_.m_block.I(197) = e_.PotentialToCode(0.2f);
    e_.m_block.I(198) = e_.PotentialToCode(-0.2f);
    e_.PrepareLivePlot(dc_.get());
    e_.m_plot.m_fXMin = 0.0f;
    e_.m_plot.m_fXMax = 0.75f;
    e_.RunCa(dc_.get());
    EXPECT_EQ(e_.m_nPointCount, 375);
    const std::string path = Save("time_loop_ca.png");
    EXPECT_GT(Red(), 200) << path;
}

TEST_F(TimeLoopImage, ITWithZeroCurrentHalfway)
{
    e_.m_nTechnique = TECH_IT;
    e_.SetPotentials(0.3f, 0.0f);
    e_.CellOn();
    // 10 s at 0.05 s is 200 points, so the request at point 100 falls at 5 s.
    e_.m_fSampleIntervalParam = 0.05f;
    e_.m_fRunTimeParam = 10.0f;
    e_.PrepareLivePlot(dc_.get());
    platform::SetEventPump([this] {
        if (e_.m_nPointCount == 100) g_bZeroCurrentRequest = 1;
    });
    e_.RunAmperometry(dc_.get());
    // The samples in flight when Zero Current was answered are not stored.
    EXPECT_LE(e_.m_nPointCount, 200);
    // Leaves room for 20 dropped samples: 1 s of the instrument's time, but only 10 ms of real
    // time at 100 times its speed.
    EXPECT_GE(e_.m_nPointCount, 180);
    const std::string path = Save("time_loop_it_zero_current.png");
    EXPECT_GT(Red(), 100) << path;
}

} // namespace
} // namespace qrx
