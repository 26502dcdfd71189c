// Shared set-up of the tests that run the program's real windows: the emulator on COM1, the
// program's Qt application around a CLbApp, a fixture of both, and a driver of the modal
// windows as they come up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "app/app_fixture.h"
#include "app/lb_app.h"
#include "emulator/emulator.h"
#include "platform/profile/profile.h"
#include "platform/qt/qt_app_main.h"

namespace qrx::test {

// Starts the emulator and points COM1 at it; the profile at `iniPath` turns the search at
// start-up off. Fails with the emulator's error when it does not start.
inline ::testing::AssertionResult StartEmulatorOnCom1(emulator::Emulator& emu, const std::string& iniPath)
{
    if (!emu.Start()) return ::testing::AssertionFailure() << emu.LastError();
    setenv("QRX_COM1", emu.DevicePath().c_str(), 1);
    platform::Profile(iniPath).WriteProfileInt("CLbApp", "AutoscanDisabledOnStartup", 1);
    platform::Profile::ClearCache();
    return ::testing::AssertionSuccess();
}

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
        ASSERT_TRUE(StartEmulatorOnCom1(emu_, Path("qrx.ini")));
    }

    emulator::Emulator emu_;
    const std::string shots_ = std::getenv("QRX_TEST_TMP");
};

// Every 50 ms hands the modal window shown to `act`, until Stop(). A window still up 20 s after
// the start (or the last Restart()) is one the test does not wait for: the test fails, naming
// it and `stage`, and the window is rejected.
class ModalWindowDriver {
public:
    ModalWindowDriver(const int& stage, std::function<void(QWidget*)> act) : stage_(stage), act_(std::move(act))
    {
        since_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(50);
    }
    // A new window is awaited: the 20 s count from now.
    void Restart() { since_.restart(); }
    void Stop() { timer_.stop(); }

private:
    void Tick()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        if (since_.elapsed() > 20000) { // something else came up: give up on it
            ADD_FAILURE() << "unexpected window " << w->objectName().toStdString() << " at stage " << stage_;
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            return;
        }
        act_(w);
    }

    const int& stage_;
    std::function<void(QWidget*)> act_;
    QTimer timer_;
    QElapsedTimer since_;
};

} // namespace qrx::test
