// Offscreen, the Qt host makes no render child: Qt's offscreen platform cannot hold an
// OpenGL surface, so the view keeps drawing itself.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/qt/qt_view_host.h"
#include "platform/qt/qt_vtk_render_widget.h"

namespace qrx {
namespace {

TEST(VtkRenderChild, TheOffscreenHostMakesNoWidget)
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "plot3d_vtk_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    ASSERT_EQ(QApplication::platformName(), "offscreen");
    platform::QtViewHost host;
    host.resize(200, 100);
    EXPECT_FALSE(host.CreateRenderChild());
    EXPECT_FALSE(host.HasRenderChild());
    EXPECT_EQ(host.RenderChildWindow(), nullptr);
    EXPECT_EQ(host.RenderChildWidget(), nullptr);
    platform::RgbImage picture;
    EXPECT_FALSE(host.RenderChildPicture(picture));
    host.DestroyRenderChild();
    EXPECT_TRUE(host.findChildren<platform::QtVtkRenderWidget*>().isEmpty());
}

} // namespace
} // namespace qrx
