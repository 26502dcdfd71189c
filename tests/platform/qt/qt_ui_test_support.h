// Helpers of the Qt host's user-interface tests: one QApplication, a recording box host,
// and a way to act on the modal window that the code under test is about to show.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

#include "platform/ui/message_box.h"

namespace qrx::platform::testing {

inline void EnsureQtApp()
{
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "qt_ui_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// Closes a window that a callback on a window leaves open after a fatal failure: an ASSERT_
// that fails returns from the callback before the line that closes the window, and the run
// would wait on it forever. With the guard the failure is reported and the later cases run.
// Only a fatal failure while the guard lives counts, so a callback that leaves its window
// open on purpose keeps it. A dialog is ended as rejected whatever its own Cancel does (a
// program's Cancel handler may ask or refuse); without a window it ends the active modal one.
class CloseOnFatalFailure {
public:
    explicit CloseOnFatalFailure(QWidget* w = nullptr) : w_(w), fatalBefore_(FatalFailures()) {}
    CloseOnFatalFailure(const CloseOnFatalFailure&) = delete;
    CloseOnFatalFailure& operator=(const CloseOnFatalFailure&) = delete;
    ~CloseOnFatalFailure()
    {
        if (FatalFailures() == fatalBefore_) return;
        QWidget* w = w_ ? w_.data() : QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->done(QDialog::Rejected);
        else w->close();
    }

private:
    // The fatal failures the running test has reported so far.
    static int FatalFailures()
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        if (test == nullptr) return 0;
        int n = 0;
        for (int i = 0; i < test->result()->total_part_count(); ++i)
            if (test->result()->GetTestPartResult(i).fatally_failed()) ++n;
        return n;
    }
    QPointer<QWidget> w_;
    int fatalBefore_;
};

// Runs `fn` with the active modal widget as soon as the event loop of a modal run starts.
// A fatal failure inside `fn` ends that window (CloseOnFatalFailure), so the failure is
// reported and the test goes on instead of waiting on the window for ever.
inline void WhenModal(std::function<void(QWidget*)> fn)
{
    QTimer::singleShot(0, [fn] {
        QWidget* w = QApplication::activeModalWidget();
        const CloseOnFatalFailure guard(w);
        fn(w);
    });
}

class RecordingBoxes : public MessageBoxHost {
public:
    MbResult Show(const MessageBoxRequest& request) override
    {
        shown.push_back(request);
        return MbResult::Ok;
    }
    void Beep() override { ++beeps; }
    std::vector<MessageBoxRequest> shown;
    int beeps = 0;
};

} // namespace qrx::platform::testing
