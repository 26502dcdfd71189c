// SECM imaging of the emulated disk array drawn offscreen through the Qt backend: a picture
// while the raster is half done and one at the end, written as PNGs to the test folder (run/
// below QRX_TEST_TMP) for a look, and checked for coloured cells.
#include <QApplication>
#include <QColor>
#include <QImage>

#include <filesystem>

#include "document/ui_mode_flags.h"
#include "platform/qt/qt_gfx_surface.h"
#include "secm_fixture.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

// The same size goes to the image, the global plot size and the engine's client area, so the plot
// is laid out for the pixels it is painted on.
constexpr int kW = 900, kH = 600;

class SecmImagePicture : public test::SecmTest {
protected:
    void SetUp() override
    {
        SecmTest::SetUp();
        // Qt allows one application object per process, so an existing one is reused. It keeps
        // references to argc and argv, hence the statics, and is left alive for later tests.
        if (QApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "run_secm_picture_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        // The plot size is global: TearDown puts the saved values back so that later tests don't
        // inherit 900 x 600.
        savedW_ = g_nPlotWidth;
        savedH_ = g_nPlotHeight;
        g_nPlotWidth = kW;
        g_nPlotHeight = kH;
        image_ = QImage(kW, kH, QImage::Format_RGB32);
        image_.fill(Qt::white);
        dc_ = std::make_unique<platform::QtPaintDeviceContext>(&image_, false);
    }
    void TearDown() override
    {
        // The context paints on image_, so it goes first, while the image still exists.
        dc_.reset();
        g_nPlotWidth = savedW_;
        g_nPlotHeight = savedH_;
        SecmTest::TearDown();
    }
    static std::string PathOf(const std::string& name)
    {
        const char* base = std::getenv("QRX_TEST_TMP");
        std::filesystem::path dir = base != nullptr ? base : std::filesystem::temp_directory_path();
        dir /= "run";
        std::filesystem::create_directories(dir);
        return (dir / name).string();
    }
    // Pixels that are neither white, black nor grey: the cells and the colour bar.
    static int Coloured(const QImage& img)
    {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // A pixel counts unless its three channels are equal: (200, 200, 200) adds 0,
                // (200, 180, 200) adds 1.
                n += !(c.red() == c.green() && c.green() == c.blue());
            }
        return n;
    }

    // Declared before dc_, so it is destroyed after the context that points to it.
    QImage image_;
    std::unique_ptr<platform::QtPaintDeviceContext> dc_;
    int32_t savedW_ = 0, savedH_ = 0;
};

TEST_F(SecmImagePicture, DiskArrayMidRunAndAtTheEnd)
{
    Begin({"surface = 20 insulator", "probe = 12.5 10", "i_inf = 2e-9", "disk = 0 0 10 1 conductor",
           "disk = 50 0 10 1 conductor", "disk = 100 0 10 1 conductor", "disk = 0 50 10 1 conductor",
           "disk = 50 50 10 1 conductor", "disk = 100 50 10 1 conductor", "disk = 0 100 10 1 conductor",
           "disk = 50 100 10 1 conductor", "disk = 100 100 10 1 conductor"});
    auto e = Engine();
    e->m_nTechnique = TECH_SECM;
    e->m_nProbeScanKind = 0;
    e->m_fXDistance = 100;
    e->m_fYDistance = 100;
    // 100 / 4 gives 25 cells a line and 25 lines.
    e->m_fIncrDistance = 4;
    e->m_fIncrTime = 0.01f;
    e->m_fQuietTime = 0.2f;
    e->m_nMotorSelection = 1;
    e->m_bCathodicPositive = 1;
    e->m_nClientWidth = kW;
    e->m_nClientHeight = kH;
    e->m_block.I(180) = 9600;
    e->m_block.I(181) = 9300;
    e->m_block.F(466) = 0.0001f;
    e->SetRanges(1, 1);
    e->m_block.I(209) = 8;
    e->m_block.F(473) = 1e-8f;
    e->PrepareLivePlot(dc_.get());
    QImage mid;
    CRunEngine* engine = e.get();
    platform::SetEventPump([&] {
        // Runs at each pump during the scan, but copies only once, at 12 complete lines of 25.
        // copy() duplicates the pixels, so later painting leaves mid as it was.
        if (mid.isNull() && engine->m_nCompleteLines == 12) mid = image_.copy();
    });
    e->RunSecmImaging(dc_.get());
    // The pump holds references to mid and engine, locals of this test, so it must not outlive
    // them.
    platform::SetEventPump({});
    dc_->End();
    // Still null if no pump came while the count stood at 12.
    ASSERT_FALSE(mid.isNull());
    EXPECT_TRUE(platform::SaveImagePng(mid, PathOf("secm_disks_mid.png")));
    EXPECT_TRUE(platform::SaveImagePng(image_, PathOf("secm_disks_end.png")));
    EXPECT_GT(Coloured(image_), Coloured(mid));
    // 25 x 25 cells.
    EXPECT_EQ(e->m_nPointCount, 625);
}

} // namespace
} // namespace qrx
