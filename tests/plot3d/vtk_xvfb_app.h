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
// ready, has put a frame on screen; `each` runs after every round of events. No bound: a frame
// that never comes is a test ended by ctest's time-out.
template <class Each>
void WaitForFirstFrame(platform::QtViewHost& host, Each each)
{
    PeerClock::Await(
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
inline void WaitForFirstFrame(platform::QtViewHost& host)
{
    WaitForFirstFrame(host, [] {});
}

} // namespace qrx::test
