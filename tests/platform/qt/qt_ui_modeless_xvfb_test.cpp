// A modal dialog that no window owns, beside a modeless window that no window owns either (a
// panel and its status window): the status window keeps taking clicks while the panel runs,
// and the panel does not open over it. On a real X server, with clicks that go through the
// window system's path (where a modal dialog blocks the windows it owns).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <string>

#include "platform/clock/clock.h"
#include "platform/qt/qt_ui_dialog.h"
#include "platform/qt/qt_ui_host.h"
#include "platform/qt/qt_ui_test_support.h"
#include "platform/ui/dialog.h"

using namespace qrx::platform;
using namespace qrx::platform::testing;

namespace {

constexpr int kIdZero = 1001;

DialogTemplate StatusTemplate()
{
    DialogTemplate t;
    t.id = 9001;
    t.caption = "Status";
    t.width = 160;
    t.height = 90;
    t.controls.push_back(MakeControl(kIdZero, ControlKind::PushButton, "&Zero", {10, 10, 50, 14}, kStyleTabStop));
    return t;
}

DialogTemplate PanelTemplate()
{
    DialogTemplate t;
    t.id = 9002;
    t.caption = "Panel";
    t.width = 300;
    t.height = 160;
    t.controls.push_back(
        MakeControl(IDOK, ControlKind::PushButton, "OK", {240, 140, 50, 14}, kStyleDefault | kStyleTabStop));
    return t;
}

class StatusWindow : public Dialog {
public:
    StatusWindow() : Dialog(StatusTemplate())
    {
        OnCommand(kIdZero, [this] { ++zeros; });
    }
    int zeros = 0;
};

TEST(QtModelessBesideModal, TheStatusWindowTakesClicksWhileThePanelRunsAndLiesBesideIt)
{
    EnsureQtApp();
    QtUiHost host;
    host.Install();
    StatusWindow status;
    ASSERT_TRUE(status.Create());
    for (int i = 0; i < 10; ++i) PumpEvents();
    QtUiDialog* statusWindow = host.ModelessWindow(status);
    ASSERT_NE(statusWindow, nullptr);

    Dialog panel(PanelTemplate());
    bool ran = false;
    QRect panelFrame, statusFrame;
    WhenModal([&](QWidget* modal) {
        ASSERT_NE(modal, nullptr);
        ran = true;
        for (int i = 0; i < 10; ++i) PumpEvents();
        panelFrame = modal->frameGeometry();
        statusFrame = statusWindow->frameGeometry();
        QWidget* zero = statusWindow->ControlWidget(kIdZero);
        ASSERT_NE(zero, nullptr);
        QWindow* handle = statusWindow->windowHandle();
        ASSERT_NE(handle, nullptr);
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, zero->mapTo(statusWindow, zero->rect().center()));
        for (int i = 0; i < 10; ++i) PumpEvents();
        panel.EndDialog(IDCANCEL);
    });
    panel.DoModal();
    ASSERT_TRUE(ran);
    EXPECT_EQ(status.zeros, 1);
    // Side by side on the screen: neither covers the other, and both lie on the screen.
    EXPECT_FALSE(panelFrame.intersects(statusFrame)) << "panel " << panelFrame.x() << "," << panelFrame.y() << " "
                                                      << panelFrame.width() << "x" << panelFrame.height() << ", status "
                                                      << statusFrame.x() << "," << statusFrame.y();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(panelFrame));
    EXPECT_TRUE(area.contains(statusFrame));
    status.DestroyWindow();
}

} // namespace
