// Shared set-up of the tests that run the program's real windows: the emulator on COM1, the
// program's Qt application around a CLbApp, a fixture of both, and a driver of the modal
// windows as they come up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "app/app_fixture.h"
#include "app/emulator_on_com1.h"
#include "app/lb_app.h"
#include "emulator/emulator.h"
#include "platform/profile/profile.h"
#include "platform/qt/qt_app_main.h"

namespace qrx::test {

// Runs the program's Qt application: a CLbApp started as the program starts it, then `body`,
// whose value is the application's.
inline int RunQtProgram(const std::function<int(CLbApp&)>& body)
{
    static char arg0[] = "qrx";
    char* argv[] = {arg0, nullptr};
    return platform::RunQtApplication(1, argv, [&] {
        CLbApp app;
        EXPECT_TRUE(app.InitInstance({}));
        return body(app);
    });
}

// A test of the program's real windows: before the test the emulator answers on COM1 with no
// search at start-up; pictures of the windows go into the folder `shots_`.
class WindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(StartEmulatorOnCom1(emu_, Path("qrx.ini"), clock_));
    }

    emulator::Emulator emu_;
    const std::string shots_ = std::getenv("QRX_TEST_TMP");
};

// Every 50 ms hands the modal window shown to `act`, until Stop(). A window that `act` has been
// handed 400 times (20 s on an idle machine) and left up is one the test does not expect: the
// test fails, naming it and `stage`, and the window is rejected. The count is of `act`'s own
// looks at the window, not of time: however late a loaded machine brings up a window or runs
// the timer, `act` has as many looks at each window as on an idle one.
class ModalWindowDriver {
public:
    ModalWindowDriver(const int& stage, std::function<void(QWidget*)> act) : stage_(stage), act_(std::move(act))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(50);
    }
    // A new window is awaited: the window up now, if any, counts its looks from now.
    void Restart() { looks_ = 0; }
    void Stop() { timer_.stop(); }

private:
    void Tick()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            shown_ = nullptr;
            return;
        }
        if (w != shown_) { // a window came up (a closed one's pointer is null by now)
            shown_ = w;
            looks_ = 0;
        }
        if (++looks_ > kLooks) { // left up by `act`: not one the test expects
            ADD_FAILURE() << "unexpected window " << w->objectName().toStdString() << " at stage " << stage_;
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            return;
        }
        act_(w);
    }

    const int& stage_;
    std::function<void(QWidget*)> act_;
    QTimer timer_;
    static constexpr int kLooks = 400;
    QPointer<QWidget> shown_;
    int looks_ = 0;
};

} // namespace qrx::test
