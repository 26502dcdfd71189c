// A screenshot of the main frame on a real X server: menu, toolbar, MDI child, status bar.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QSet>

#include <cstdlib>
#include <filesystem>

#include "platform/clock/clock.h"
#include "platform/qt/qt_ui_frame_fixture.h"
#include "platform/qt/qt_ui_host.h"
#include "platform/qt/qt_ui_test_support.h"

using namespace qrx::platform;
using namespace qrx::platform::testing;

namespace {

std::string TestDir()
{
    const char* base = std::getenv("QRX_TEST_TMP");
    std::filesystem::path p = std::filesystem::path(base ? base : "/tmp") / "qt_ui_xvfb";
    std::filesystem::create_directories(p);
    return p.string();
}

TEST(QtFrameScreenshot, MainFrameWithMenuToolbarChildAndStatusBar)
{
    EnsureQtApp();
    const std::string dir = TestDir();
    const std::string strip = dir + "/toolbar.png";
    ASSERT_TRUE(WriteImageStrip(strip));

    SampleFrame sample(strip);
    QtUiHost host;
    host.Install();
    ASSERT_TRUE(GetUiHost()->ShowMainFrame(sample.frame));
    sample.frame.CreateChild("data1");
    QtUiMainWindow* win = host.MainWindow();
    for (int i = 0; i < 20; ++i) PumpEvents();
    win->IdleNow();

    const QString shot = QString::fromStdString(dir + "/main_frame.png");
    QPixmap pixmap = win->grab();
    ASSERT_FALSE(pixmap.isNull());
    ASSERT_TRUE(pixmap.save(shot, "PNG"));
    ASSERT_TRUE(QFileInfo(shot).exists());

    QImage img(shot);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), win->width());
    // Not blank: the bars, the tab and the button images give many colours.
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    // The toolbar's Run button image (green) made it into the picture.
    bool green = false;
    for (QRgb c : colours) green |= qGreen(c) == 160 && qRed(c) == 20 && qBlue(c) == 40;
    EXPECT_TRUE(green);
}

} // namespace
