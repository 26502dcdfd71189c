// The multi-plot layouts painted offscreen through the Qt backend and written as PNGs for a
// look ($QRX_PNG_DIR keeps them; otherwise the test's scratch folder): three overlaid CVs,
// a parallel grid, stacked panels, a channel grid and overlaid channels. Each picture must
// show the curve colours its layout uses.
#include <QApplication>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "platform/qt/qt_gfx_surface.h"
#include "support/small_cv.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

void EnsureApp()
{
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "view_plot_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

fs::path PictureFolder()
{
    const char* keep = std::getenv("QRX_PNG_DIR");
    const char* base = std::getenv("QRX_TEST_TMP");
    fs::path dir = keep ? fs::path(keep) : fs::path(base ? base : fs::temp_directory_path().string()) / "view";
    fs::create_directories(dir);
    return dir;
}

// A CV peak at `peak` V of height `height` A on a sloping background.
float Voltammogram(float t, float e, float peak, float height)
{
    const float z = (e - peak) / 0.05f;
    return (t < 0.5f ? height : -0.8f * height) * std::exp(-z * z / 2) + 1e-6f * e;
}

class LayoutPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        savedLength_ = g_nDataLength;
        g_nDataLength = 4096;
        g_appSettings = CAppSettings();
        g_appSettings.g_bShowHeader = 1;
        g_bCvTimeDisplay = 0;
        g_nPlotWidth = 900;
        g_nPlotHeight = 600;
        ASSERT_TRUE(doc_.AllocateDataArrays(size_t(g_nDataLength)));
        test::FillSmallCv(doc_, 400, -0.2f, 0.6f, [](float t, float e) { return Voltammogram(t, e, 0.2f, 4e-6f); });
        doc_.m_presentParams.m_strHeader = doc_.m_displayedParams.m_strHeader = "Overlaid voltammograms";
        doc_.m_strDataFileName = "present.bin";
        doc_.PrepareDisplayData();
    }
    void TearDown() override
    {
        g_appSettings = CAppSettings();
        g_nDataLength = savedLength_;
        g_bAllChannels = 0;
    }
    std::string WriteCv(const std::string& name, float peak, float height)
    {
        CLbDoc doc;
        EXPECT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
        test::FillSmallCv(doc, 400, -0.2f, 0.6f, [=](float t, float e) { return Voltammogram(t, e, peak, height); });
        doc.PrepareDisplayData();
        CDataFileRec rec;
        FillRecordFromDocument(rec, doc, "Ag/AgCl", 660);
        const std::string path = (PictureFolder() / name).string();
        EXPECT_EQ(rec.SaveByName(path), 1);
        return path;
    }
    // Paints the document into a picture, writes it and counts the pixels of each of the
    // first `slotCount` curve colours.
    std::vector<int> PaintPicture(const std::string& name, int slotCount)
    {
        CLbView view(doc_);
        QImage image(g_nPlotWidth, g_nPlotHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            platform::QtPaintDeviceContext dc(&image, false);
            EXPECT_TRUE(dc.IsActive());
            view.OnDraw(dc);
            EXPECT_TRUE(dc.End());
        }
        EXPECT_TRUE(view.m_lastPaint.drewPlot) << name;
        EXPECT_TRUE(platform::SaveImagePng(image, (PictureFolder() / name).string()));
        std::vector<int> counts(size_t(slotCount), 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                for (int j = 0; j < slotCount; ++j) {
                    const platform::COLORREF c = g_appSettings.g_clrCurve[j];
                    if (qRed(px) == int(c & 0xff) && qGreen(px) == int((c >> 8) & 0xff) &&
                        qBlue(px) == int((c >> 16) & 0xff))
                        ++counts[size_t(j)];
                }
            }
        return counts;
    }

    int savedLength_ = 0;
    CLbDoc doc_;
};

TEST_F(LayoutPictures, OverlayOfThreeVoltammograms)
{
    doc_.m_selFiles = {WriteCv("cv_b.bin", 0.3f, 6e-6f), WriteCv("cv_c.bin", 0.4f, 8e-6f)};
    doc_.m_nSelFileCount = 2;
    doc_.m_nPlotMode = 1;
    g_appSettings.g_bShowResults = 1;
    for (int n : PaintPicture("layout_overlay.png", 3)) EXPECT_GT(n, 50);
}

TEST_F(LayoutPictures, ParallelGrid)
{
    for (int j = 0; j < 5; ++j)
        doc_.m_selFiles.push_back(
            WriteCv("par_" + std::to_string(j) + ".bin", 0.0f + 0.1f * float(j), 2e-6f * float(j + 1)));
    doc_.m_nSelFileCount = 5;
    doc_.m_nPlotMode = 2;
    EXPECT_GT(PaintPicture("layout_parallel.png", 1)[0], 500);
}

TEST_F(LayoutPictures, StackedPanels)
{
    for (int i = 0; i < 400; ++i) {
        doc_.m_pXRaw[size_t(400 + i)] = doc_.m_pXRaw[size_t(i)];
        doc_.m_pYRaw[size_t(400 + i)] = 0.5f + 0.3f * std::sin(0.03f * float(i));
    }
    doc_.m_presentParams.m_bAuxSignal = doc_.m_displayedParams.m_bAuxSignal = 1;
    doc_.PrepareDisplayData();
    doc_.m_nPlotMode = 3;
    EXPECT_GT(PaintPicture("layout_stacked.png", 1)[0], 200);
}

TEST_F(LayoutPictures, ChannelGridAndOverlaidChannels)
{
    for (int n = 2; n <= 4; ++n) {
        ChannelSlot& s = doc_.m_channels[n - 1];
        s.m_pY.assign(size_t(g_nDataLength), 0.0f);
        for (int i = 0; i < 400; ++i) {
            const float t = float(i) / 400.0f;
            s.m_pY[size_t(i)] = Voltammogram(t, doc_.m_pXRaw[size_t(i)], 0.05f + 0.1f * float(n), 2e-6f * float(n));
        }
    }
    for (int n = 0; n < 4; ++n) doc_.m_bChannelShown[n] = 1;
    doc_.m_nChannelPlotCount = 4;
    doc_.m_nPlotMode = 4;
    g_bAllChannels = 1;
    EXPECT_GT(PaintPicture("layout_channels_grid.png", 1)[0], 500);
    doc_.m_bChannelsOverlaid = 1;
    g_appSettings.g_bShowResults = 1;
    for (int n : PaintPicture("layout_channels_overlaid.png", 4)) EXPECT_GT(n, 50);
}

} // namespace
} // namespace qrx
