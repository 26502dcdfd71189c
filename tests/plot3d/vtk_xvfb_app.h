#pragma once

#include <QApplication>

#include <thread>

#include "link/peer_clock.h"
#include "platform/qt/qt_view_host.h"
#include "platform/qt/qt_vtk_render_widget.h"

namespace qrx::test {

// The Qt application of the VTK window tests, made once with the OpenGL format VTK needs.
inline void EnsureVtkApp()
{
    if (QApplication::instance()) return;
    platform::SetVtkDefaultSurfaceFormat();
    static int argc = 1;
    static char name[] = "plot3d_vtk_xvfb_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Handles events until the host's render child, which shows itself once its first frame is
// ready, has put a frame on screen; `each` runs after every round of events. False when it
// never does (the suite's safety bound only ends a wait that would hang a broken test).
template <class Each>
bool WaitForFirstFrame(platform::QtViewHost& host, Each each)
{
    return PeerClock::Until(
        [&host] {
            const platform::QtVtkRenderWidget* child = host.RenderChildWidget();
            return child && child->FrameShown();
        },
        [&each] {
            QApplication::processEvents();
            each();
            std::this_thread::yield();
        });
}
inline bool WaitForFirstFrame(platform::QtViewHost& host)
{
    return WaitForFirstFrame(host, [] {});
}

} // namespace qrx::test
