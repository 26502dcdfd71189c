// A fatal check that fails inside a callback on a modal window (WhenModal) ends the window: the
// failure is reported, the test goes on after the modal run and the later cases run, instead
// of the program waiting on the window until it is killed. The failing cases run in this test
// program started again, so that their failures are looked at rather than counted.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/qt/qt_ui_host.h"
#include "platform/qt/qt_ui_test_support.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

using namespace qrx::platform;
using namespace qrx::platform::testing;

namespace {

// Set, it makes the program the one whose callbacks fail.
constexpr const char* kFailEnv = "QRX_MODAL_CALLBACKS_FAIL";

DialogTemplate OkTemplate()
{
    DialogTemplate t;
    t.id = 9004;
    t.caption = "Guarded";
    t.width = 120;
    t.height = 60;
    t.controls.push_back(
        MakeControl(IDOK, ControlKind::PushButton, "OK", {60, 40, 50, 14}, kStyleDefault | kStyleTabStop));
    return t;
}

// A dialog whose Cancel refuses to end it: only the guard can end it.
class StubbornDialog : public Dialog {
public:
    StubbornDialog() : Dialog(OkTemplate())
    {
        OnCommand(IDCANCEL, [] {});
    }
};

// The program whose callbacks fail: each case prints a line once its modal run has returned.
TEST(ModalCallbackMadeToFail, ADialogEndsAndItsTestGoesOn)
{
    if (std::getenv(kFailEnv) == nullptr) GTEST_SKIP() << "the failing program of ModalCallbackGuard";
    EnsureQtApp();
    QtUiHost host;
    host.Install();
    StubbornDialog dialog;
    WhenModal([](QWidget* w) { ASSERT_EQ(w, nullptr) << "made to fail in a dialog"; });
    const int result = dialog.DoModal();
    std::printf("after the dialog: %s\n", result == IDCANCEL ? "cancelled" : "not cancelled");
    std::fflush(stdout);
}

TEST(ModalCallbackMadeToFail, ABoxEndsAndItsTestGoesOn)
{
    if (std::getenv(kFailEnv) == nullptr) GTEST_SKIP() << "the failing program of ModalCallbackGuard";
    EnsureQtApp();
    QtUiHost host;
    host.Install();
    WhenModal([](QWidget* w) { ASSERT_EQ(w, nullptr) << "made to fail in a box"; });
    MessageBox("Keep going?", "Warning", MbButtons::YesNo, MbIcon::Question);
    std::printf("after the box\n");
    std::fflush(stdout);
}

TEST(ModalCallbackMadeToFail, TheNextCaseRuns)
{
    if (std::getenv(kFailEnv) == nullptr) GTEST_SKIP() << "the failing program of ModalCallbackGuard";
    std::printf("the next case ran\n");
}

TEST(ModalCallbackGuard, AFailedCheckInACallbackEndsTheWindowAndTheRunGoesOn)
{
    EnsureQtApp();
    QProcess failing;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kFailEnv, "1");
    failing.setProcessEnvironment(env);
    failing.setProcessChannelMode(QProcess::MergedChannels);
    failing.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ModalCallbackMadeToFail.*")});
    ASSERT_TRUE(failing.waitForStarted(-1));
    // No bound of the test's own: the cases take a second on an idle machine and as long as a
    // loaded one needs; a window nobody ends would keep them waiting until ctest's time-out
    // ends the test and them.
    ASSERT_TRUE(failing.waitForFinished(-1));
    const std::string out = failing.readAll().toStdString();
    EXPECT_EQ(failing.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(failing.exitCode(), 1) << out;
    for (const char* seen :
         {"made to fail in a dialog", "after the dialog: cancelled", "made to fail in a box", "after the box",
          "the next case ran", "[  FAILED  ] 2 tests, listed below", "[  PASSED  ] 1 test."})
        EXPECT_NE(out.find(seen), std::string::npos) << seen << " in:\n" << out;
}

} // namespace
