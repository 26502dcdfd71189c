#pragma once

#include <QApplication>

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

} // namespace qrx::test
