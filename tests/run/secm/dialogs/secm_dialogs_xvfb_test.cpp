// The three positioner service dialogs on a real X server, each opened by its button's
// handler in the Hardware Test dialog, and the approach curve simulation settings: each is
// pictured into $QRX_TEST_TMP/secm_dialogs_xvfb and checked in layout and pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

#include "link/test_sm_d.h"
#include "platform/qt/qt_ui_host.h"
#include "platform/qt/qt_ui_test_support.h"
#include "run/secm/dialogs/closed_loop_dialog.h"
#include "run/secm/dialogs/pac_fit_dialog.h"
#include "run/secm/dialogs/positioner_dialogs.h"
#include "run/secm/dialogs/stepper_dialog.h"
#include "support/dialog_picture_checks.h"

namespace qrx {
namespace {

// Runs `open` (which shows a modal dialog) and returns the caption of the modal window it
// showed, closing it once it is up.
std::string OpenedCaption(const std::function<void()>& open)
{
    std::string caption;
    std::function<void()> close;
    close = [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window) {
            QTimer::singleShot(20, close);
            return;
        }
        caption = window->windowTitle().toStdString();
        window->close();
    };
    QTimer::singleShot(0, close);
    open();
    return caption;
}

TEST(SecmDialogScreenshots, TheHardwareTestButtonsOpenThePositionerDialogs)
{
    platform::testing::EnsureQtApp();
    platform::QtUiHost host;
    host.Install();
    InstallPositionerDialogs();
    CTestSmD test;
    EXPECT_EQ(OpenedCaption([&] { test.OnMotor85(); }), "8.5V Stepper Motor Control");
    EXPECT_EQ(OpenedCaption([&] { test.OnMotor56(); }), "5.6V Stepper Motor Control");
    EXPECT_EQ(OpenedCaption([&] { test.OnClosedLoop(); }), "Closed Loop Controller");
    SetPositionerDialogs(nullptr);
}

TEST(SecmDialogScreenshots, PositionerDialogsAndApproachCurveSettingsShowClean)
{
    CStepper stepper85;
    test::CheckDialogPicture(stepper85, "secm_dialogs_xvfb", "stepper_85");
    CStepper2 stepper56;
    test::CheckDialogPicture(stepper56, "secm_dialogs_xvfb", "stepper_56");
    CCloseLp closedLoop;
    test::CheckDialogPicture(closedLoop, "secm_dialogs_xvfb", "closed_loop");
    CPacFit pacFit;
    test::CheckDialogPicture(pacFit, "secm_dialogs_xvfb", "pac_fit");
}

} // namespace
} // namespace qrx
