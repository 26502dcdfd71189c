// Helpers of the Qt host's user-interface tests: one QApplication, a recording box host,
// and a way to act on the modal window that the code under test is about to show.
#pragma once

#include <QApplication>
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
