// Pictures of the three positioner service dialogs on a real X server, each opened by its
// button's handler in the Hardware Test dialog, and of the approach curve simulation settings,
// for looking at their layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "link/test_sm_d.h"
#include "platform/qt/qt_ui_host.h"
#include "platform/qt/qt_ui_test_support.h"
#include "run/secm/dialogs/pac_fit_dialog.h"
#include "run/secm/dialogs/positioner_dialogs.h"

namespace qrx {
namespace {

std::string ShotPath(const char* name)
{
    const char* base = std::getenv("QRX_TEST_TMP");
    std::filesystem::path p = std::filesystem::path(base ? base : "/tmp") / "secm_dialogs_xvfb";
    std::filesystem::create_directories(p);
    return (p / name).string();
}

// Runs `open` (which shows a modal dialog) and, once the dialog is up, grabs it into `name`
// and closes it.
void ShootModal(const std::function<void()>& open, const char* caption, const char* name)
{
    bool shot = false;
    std::function<void()> grab;
    grab = [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || window->windowTitle() != QString::fromUtf8(caption)) {
            QTimer::singleShot(50, grab);
            return;
        }
        const QPixmap pixmap = window->grab();
        const std::string path = ShotPath(name);
        shot = !pixmap.isNull() && pixmap.save(QString::fromStdString(path), "PNG");
        const QImage img(QString::fromStdString(path));
        EXPECT_GT(img.width(), 200) << name;
        EXPECT_GT(img.height(), 150) << name;
        window->close();
    };
    QTimer::singleShot(200, grab);
    open();
    EXPECT_TRUE(shot) << name;
}

TEST(SecmDialogScreenshots, OpenedFromTheHardwareTest)
{
    platform::testing::EnsureQtApp();
    platform::QtUiHost host;
    host.Install();
    InstallPositionerDialogs();
    CTestSmD test;
    ShootModal([&] { test.OnMotor85(); }, "8.5V Stepper Motor Control", "stepper_85.png");
    ShootModal([&] { test.OnMotor56(); }, "5.6V Stepper Motor Control", "stepper_56.png");
    ShootModal([&] { test.OnClosedLoop(); }, "Closed Loop Controller", "closed_loop.png");
    SetPositionerDialogs(nullptr);
}

TEST(SecmDialogScreenshots, ApproachCurveSimulationSettings)
{
    platform::testing::EnsureQtApp();
    platform::QtUiHost host;
    host.Install();
    CPacFit dialog;
    ShootModal([&] { dialog.DoModal(); }, "Probe Approach Curve Simulation and Fitting", "pac_fit.png");
}

} // namespace
} // namespace qrx
