// The frame around each document's plot view: opens maximised, publishes its client size as
// the plot size, and decides what a close request means while a run, the circuit editor or a
// CV fit is active.
#pragma once

#include <string>

#include "platform/ui/frame.h"

namespace qrx {

inline constexpr const char* kChildCloseRefusal = "Please terminate experiment or simulation before close this window.";

class CChildFrame {
public:
    // Sets the one-shot skip of the next document port open.
    explicit CChildFrame(platform::MainFrame& mainFrame);

    // The platform frame this object drives (made by Create).
    platform::ChildFrame* Window() const { return window_; }
    void Create(platform::ChildFrame& window);

    // Size change: the client rectangle becomes the plot size; a minimised (empty) client
    // keeps the last non-zero size, which every reader of the plot size can draw into.
    // Dispatches no events (it runs inside the window system's layout); the view's repaint
    // is requested and runs afterwards from the event loop.
    void OnSize(int width, int height);
    // The close rule; true when the window may close.
    bool OnClose();

    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
    } m_rcClient;

private:
    platform::MainFrame& main_;
    platform::ChildFrame* window_ = nullptr;
};

} // namespace qrx
