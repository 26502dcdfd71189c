// Pictures of the self test's results dialog and the DAC calibration dialog on a real X
// server, for looking at their layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

#include "link/dac_mu_b.h"
#include "link/self_test_report.h"
#include "platform/clock/clock.h"
#include "platform/qt/qt_ui_host.h"
#include "platform/qt/qt_ui_test_support.h"

namespace qrx {
namespace {

std::string ShotPath(const char* name)
{
    const char* base = std::getenv("QRX_TEST_TMP");
    std::filesystem::path p = std::filesystem::path(base ? base : "/tmp") / "link_dialogs_xvfb";
    std::filesystem::create_directories(p);
    return (p / name).string();
}

// Shows `dialog` modeless, grabs its window into `name` and checks the picture is not blank.
void Shoot(platform::Dialog& dialog, const char* name)
{
    ASSERT_TRUE(dialog.Create());
    for (int i = 0; i < 20; ++i) platform::PumpEvents();
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QString::fromStdString(dialog.Caption())) window = w;
    ASSERT_NE(window, nullptr) << dialog.Caption();
    const QPixmap pixmap = window->grab();
    ASSERT_FALSE(pixmap.isNull());
    const std::string path = ShotPath(name);
    ASSERT_TRUE(pixmap.save(QString::fromStdString(path), "PNG"));
    const QImage img(QString::fromStdString(path));
    EXPECT_GT(img.width(), 200);
    EXPECT_GT(img.height(), 150);
    dialog.DestroyWindow();
}

TEST(LinkDialogScreenshots, SelfTestReportAndDacCalibration)
{
    platform::testing::EnsureQtApp();
    platform::QtUiHost host;
    host.Install();

    CSelftest report;
    SelfTestResults& r = report.m_results;
    r.bSecondChannel = 1;
    r.bGalvanostatTest = 1;
    r.bDetailed = 1;
    r.nRomVersion = 258;
    r.nRomYear = 2018;
    r.nRomMonth = 3;
    r.nRomDay = 5;
    r.fEOffset = 0.0012f;
    r.fSensRatio = {1.01f, 1.05f, 1.005f, 1.0f, 0.98f, 1.03f};
    r.fGalvanostat = 2.02f;
    r.fI1Offset = {0.001f, -0.002f, 0.0f, 0.0f, 0.003f, 0.005f};
    Shoot(report, "self_test_report.png");

    CDacMuB dac;
    dac.m_fPlus10.fill(10.02f);
    dac.m_fMinus10.fill(-9.98f);
    dac.m_fZero.fill(0.004f);
    dac.m_fGain.fill(1.0f);
    dac.m_fOffset.fill(0.004f);
    Shoot(dac, "dac_calibration.png");
}

} // namespace
} // namespace qrx
