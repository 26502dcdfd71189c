// VTK rendered through the Qt host's render child under an X server: a plane shows where it
// is, agrees with an offscreen render of the same scene, and turns under a mouse drag.
#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkPlaneSource.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <string>

#include "platform/qt/qt_view_host.h"
#include "platform/qt/qt_vtk_render_widget.h"
#include "plot3d/vtk_capture.h"
#include "vtk_xvfb_app.h"

namespace qrx {
namespace {

using platform::RgbImage;

void EnsureApp() { test::EnsureVtkApp(); }

// Ten rounds, because handling one event can post further ones that a single processEvents call
// need not reach. The count is fixed and checks no condition, so the first frame is awaited with
// WaitForFirstFrame instead.
void Pump()
{
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

// A red square plane of side 2 at the origin, facing the camera, on white.
vtkRenderer* AddPlaneScene(vtkRenderWindow* window)
{
    // New hands over one reference to each object. AddActor, SetMapper, SetInputConnection and
    // AddRenderer take references of their own, so the local ones can be dropped at the end.
    vtkRenderer* renderer = vtkRenderer::New();
    renderer->SetBackground(1, 1, 1);
    vtkPlaneSource* plane = vtkPlaneSource::New();
    plane->SetOrigin(-1, -1, 0);
    plane->SetPoint1(1, -1, 0);
    plane->SetPoint2(-1, 1, 0);
    vtkPolyDataMapper* mapper = vtkPolyDataMapper::New();
    mapper->SetInputConnection(plane->GetOutputPort());
    vtkActor* actor = vtkActor::New();
    actor->SetMapper(mapper);
    actor->GetProperty()->SetColor(1, 0, 0);
    // Full ambient and no diffuse light keep the colour at pure red whatever the angle to the
    // light, so IsRed still holds after the drag has turned the plane.
    actor->GetProperty()->SetAmbient(1);
    actor->GetProperty()->SetDiffuse(0);
    renderer->AddActor(actor);
    vtkCamera* camera = renderer->GetActiveCamera();
    camera->SetPosition(0, 0, 8);
    camera->SetFocalPoint(0, 0, 0);
    camera->SetViewUp(0, 1, 0);
    camera->SetViewAngle(30);
    // The clipping range is computed from the visible actors and the camera, so it has to come
    // after the actor is added and the camera is placed; a stale range could cut the plane away.
    renderer->ResetCameraClippingRange();
    window->AddRenderer(renderer);
    actor->Delete();
    mapper->Delete();
    plane->Delete();
    renderer->Delete();
    // The pointer is borrowed: after the Delete above, the window holds the reference that keeps
    // the renderer alive.
    return renderer;
}

struct Pixel {
    int r, g, b;
};
Pixel At(const RgbImage& image, int x, int y)
{
    // Rows follow each other without padding, three bytes a pixel: at width 320, pixel (5, 5)
    // starts at byte (5 * 320 + 5) * 3 = 4815. Nothing checks x and y, so callers must stay inside
    // the image.
    const size_t i = (size_t(y) * size_t(image.width) + size_t(x)) * 3;
    return {image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
}
// A blended edge pixel is neither red nor white: halfway between the two is about (255, 128, 128),
// which fails both tests.
bool IsRed(Pixel p) { return p.r > 200 && p.g < 60 && p.b < 60; }
bool IsWhite(Pixel p) { return p.r > 230 && p.g > 230 && p.b > 230; }
int RedCount(const RgbImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) n += IsRed(At(image, x, y));
    return n;
}
// Share of pixels whose channels differ by more than `tolerance`.
double Mismatch(const RgbImage& a, const RgbImage& b, int tolerance)
{
    // Images of different size count as wholly different, which also keeps the loop from indexing
    // b by a's size.
    if (a.width != b.width || a.height != b.height) return 1.0;
    int bad = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])) > tolerance) {
                // A pixel counts once, however many of its channels differ.
                ++bad;
                break;
            }
    return double(bad) / double(a.width * a.height);
}

// Each test gets a shown host whose render child holds the plane scene and has already put a frame
// on screen. If an ASSERT in SetUp fails, the test body is skipped but TearDown still runs, hence
// its check of host_.
class VtkQtHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        host_ = std::make_unique<platform::QtViewHost>();
        host_->resize(kWidth, kHeight);
        host_->show();
        Pump();
        ASSERT_TRUE(host_->CreateRenderChild());
        ASSERT_NE(host_->RenderChildWindow(), nullptr);
        ASSERT_NE(host_->RenderChildInteractor(), nullptr);
        renderer_ = AddPlaneScene(host_->RenderChildWindow());
        test::WaitForFirstFrame(*host_);
    }
    void TearDown() override
    {
        // The child goes while its host still exists, and the last Pump handles events left over
        // from both. From here on renderer_ must not be used.
        if (host_) host_->DestroyRenderChild();
        host_.reset();
        Pump();
    }
    RgbImage Picture()
    {
        RgbImage picture;
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns a picture.
        EXPECT_TRUE(host_->RenderChildPicture(picture));
        return picture;
    }
    // Sends the event straight to the child's input window and returns once it is handled. `at` is
    // in that window's coordinates; `button` is the one that changed, `held` those down after the
    // change.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QWindow* child = host_->RenderChildWidget()->InputWindow();
        QMouseEvent event(type, QPointF(at), child->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(child, &event);
    }

    static constexpr int kWidth = 320, kHeight = 240;
    std::unique_ptr<platform::QtViewHost> host_;
    vtkRenderer* renderer_ = nullptr;
};

TEST_F(VtkQtHost, APlaneShowsWhereItIsAndMatchesTheOffscreenCapture)
{
    const RgbImage shown = Picture();
    // The sizes are asserted, not just expected, because the pixel positions below are only valid
    // in a picture of this size.
    ASSERT_EQ(shown.width, kWidth);
    ASSERT_EQ(shown.height, kHeight);
    // The plane spans 2 / (2 x 8 tan 15 deg) = 47 % of the height around the middle.
    EXPECT_TRUE(IsRed(At(shown, kWidth / 2, kHeight / 2)));
    // Half the square's side is about 56 pixels, so a point 40 left and 40 down lies inside it.
    EXPECT_TRUE(IsRed(At(shown, kWidth / 2 - 40, kHeight / 2 + 40)));
    EXPECT_TRUE(IsWhite(At(shown, 5, 5)));
    EXPECT_TRUE(IsWhite(At(shown, kWidth - 5, kHeight - 5)));
    // 240 * 2 / (16 * tan 15 deg) = 111.96, cut to 111. The red area should then be 12321 pixels,
    // give or take 1232.
    const int side = int(kHeight * 2 / (2 * 8 * std::tan(15 * 3.14159265358979 / 180)));
    EXPECT_NEAR(RedCount(shown), side * side, side * side / 10);

    // The same scene rendered offscreen, and the child's own window read back through VTK.
    vtkRenderWindow* offscreen = vtkRenderWindow::New();
    offscreen->SetOffScreenRendering(1);
    offscreen->SetSize(kWidth, kHeight);
    AddPlaneScene(offscreen);
    RgbImage captured;
    ASSERT_TRUE(CaptureRenderWindow(offscreen, captured));
    offscreen->Delete();
    // One percent of 320 x 240 is 768 pixels, more than the roughly 444 along the square's
    // outline, so differing edge smoothing passes while a shifted or missing plane does not.
    EXPECT_LT(Mismatch(shown, captured, 40), 0.01);
    RgbImage own;
    ASSERT_TRUE(CaptureRenderWindow(host_->RenderChildWindow(), own));
    EXPECT_LT(Mismatch(shown, own, 40), 0.01)
        << own.width << "x" << own.height << " centre " << At(own, kWidth / 2, kHeight / 2).r << ","
        << At(own, kWidth / 2, kHeight / 2).g << " corner " << At(own, 5, 5).r << "," << At(own, 5, 5).g;
}

TEST_F(VtkQtHost, ADragTurnsTheScene)
{
    const RgbImage before = Picture();
    double position[3];
    renderer_->GetActiveCamera()->GetPosition(position);
    const QPoint from(kWidth / 2, kHeight / 2);
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Eight moves of 10 pixels with the left button held. A move changes no button, so `button` is
    // NoButton.
    for (int step = 1; step <= 8; ++step)
        Mouse(QEvent::MouseMove, from + QPoint(10 * step, 0), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, from + QPoint(80, 0), Qt::LeftButton, Qt::NoButton);
    Pump();
    double after[3];
    renderer_->GetActiveCamera()->GetPosition(after);
    // Turned about the vertical: the camera moved sideways at the same distance.
    EXPECT_GT(std::abs(after[0] - position[0]), 1.0);
    // The camera turns about the focal point at the origin, so its distance from there stays the 8
    // set in AddPlaneScene.
    EXPECT_NEAR(std::hypot(after[0], after[1], after[2]), 8.0, 1e-6);
    const RgbImage turned = Picture();
    EXPECT_LT(RedCount(turned), RedCount(before) * 9 / 10); // seen at an angle: narrower
    EXPECT_GT(RedCount(turned), 0);
    // The click gave the scene the keyboard.
    QWindow* scene = host_->RenderChildWidget()->InputWindow();
    // The focus change arrives through window system events, so it is polled while events are
    // handled rather than checked once.
    test::PeerClock::Await([scene] { return QGuiApplication::focusWindow() == scene; },
                           [] { QApplication::processEvents(); });
}

// Moving the view into another window takes the child's native OpenGL window along: the
// scene still draws there.
TEST_F(VtkQtHost, TheSceneSurvivesAMoveToAnotherWindow)
{
    ASSERT_TRUE(IsRed(At(Picture(), kWidth / 2, kHeight / 2)));
    QWidget other;
    other.resize(kWidth, kHeight);
    other.show();
    host_->setParent(&other);
    // setParent hides a widget, so the host has to be shown again in its new window.
    host_->show();
    Pump();
    const RgbImage moved = Picture();
    EXPECT_TRUE(IsRed(At(moved, kWidth / 2, kHeight / 2)));
    EXPECT_TRUE(IsWhite(At(moved, 5, 5)));
    // `other` deletes its child widgets when it goes out of scope. Taking the host out first
    // leaves host_ as its one owner and avoids a second deletion.
    host_->setParent(nullptr);
}

TEST_F(VtkQtHost, TheChildFollowsTheViewAndGoesAway)
{
    host_->resize(400, 300);
    Pump();
    EXPECT_EQ(host_->RenderChildWidget()->size(), QSize(400, 300));
    const RgbImage picture = Picture();
    EXPECT_EQ(picture.width, 400);
    host_->DestroyRenderChild();
    EXPECT_EQ(host_->RenderChildWidget(), nullptr);
    EXPECT_EQ(host_->RenderChildWindow(), nullptr);
    // A second call with no child left must do nothing; TearDown relies on this too when it makes
    // yet another.
    host_->DestroyRenderChild();
    EXPECT_TRUE(host_->findChildren<platform::QtVtkRenderWidget*>().isEmpty());
}

} // namespace
} // namespace qrx
