// Helpers of the Qt host's user-interface tests: one QApplication, a recording box host,
// and a way to act on the modal window that the code under test is about to show.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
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

// Runs `fn` with the active modal widget as soon as the event loop of a modal run starts.
inline void WhenModal(std::function<void(QWidget*)> fn)
{
    QTimer::singleShot(0, [fn] { fn(QApplication::activeModalWidget()); });
}

// Closes a window that a modal-run callback leaves open after a fatal failure: an ASSERT_
// that fails returns from the callback before the line that closes the window, and the run
// would wait on it forever. With the guard the failure is reported and the later cases run.
// Without a window it closes the active modal one.
class CloseOnFatalFailure {
public:
    explicit CloseOnFatalFailure(QWidget* w = nullptr) : w_(w) {}
    CloseOnFatalFailure(const CloseOnFatalFailure&) = delete;
    CloseOnFatalFailure& operator=(const CloseOnFatalFailure&) = delete;
    ~CloseOnFatalFailure()
    {
        if (!::testing::Test::HasFatalFailure()) return;
        QWidget* w = w_ ? w_.data() : QApplication::activeModalWidget();
        if (w && w->isVisible()) w->close();
    }

private:
    QPointer<QWidget> w_;
};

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
