// The cube-axes prop rendered in the Qt host's VTK window under an X server: the missing
// camera, the drawn edges of every fly mode, inertia, labels after a range change, and one
// picture per fly mode (black axes and labels on white) saved for looking at.
#include <gtest/gtest.h>

#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkCommand.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cube_axes_probe.h"
#include "platform/qt/qt_view_host.h"
#include "platform/qt/qt_vtk_render_widget.h"
#include "vtk_xvfb_app.h"

namespace qrx {
namespace {

using test::CubeAxesProbe;

void EnsureApp() { test::EnsureVtkApp(); }

// VTK passes the message text of an ErrorEvent as callData; clientData is the string given to
// SetClientData. Texts are appended, so several errors in one render are all kept.
void OnError(vtkObject*, unsigned long, void* clientData, void* callData)
{
    if (callData) static_cast<std::string*>(clientData)->append(static_cast<const char*>(callData));
}

// Each test gets its own host window, render child, renderer and axes prop. The prop starts
// without a camera, so a test that wants axes built calls WithCamera first. The render window is
// only borrowed from the host; for the renderer and the prop the test holds references of its own,
// given back in TearDown.
class CubeAxesRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        host_ = std::make_unique<platform::QtViewHost>();
        host_->resize(480, 400);
        host_->show();
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        // When this fails, the test body is skipped but TearDown still runs, which is why it
        // checks the prop and the renderer for null.
        ASSERT_TRUE(host_->CreateRenderChild());
        window_ = host_->RenderChildWindow();
        renderer_ = vtkRenderer::New();
        renderer_->SetBackground(1, 1, 1);
        window_->AddRenderer(renderer_);
        axes_ = CubeAxesProbe::New();
        axes_->GetProperty()->SetColor(0, 0, 0);
        axes_->SetBounds(-1, 1, -1, 1, -1, 1);
        renderer_->AddActor(axes_);
        test::WaitForFirstFrame(*host_);
    }
    void TearDown() override
    {
        if (axes_) axes_->Delete();
        if (renderer_) renderer_->Delete();
        host_->DestroyRenderChild();
        host_.reset();
    }
    // The prop shares the renderer's active camera, so later moves of that camera are what the fly
    // modes choose by.
    void WithCamera() { axes_->SetCamera(renderer_->GetActiveCamera()); }
    // The camera far out beyond corner c of the box -1..1, looking at its middle.
    void LookFromCorner(int c)
    {
        vtkCamera* camera = renderer_->GetActiveCamera();
        camera->SetFocalPoint(0, 0, 0);
        // Bits 1, 2 and 4 of c pick the positive side in x, y and z: corner 5 puts the camera at
        // (6, -6, 6).
        camera->SetPosition((c & 1) ? 6 : -6, (c & 2) ? 6 : -6, (c & 4) ? 6 : -6);
        // The up vector has no y part while the line of sight always has one, so the two are never
        // parallel and can be made perpendicular.
        camera->SetViewUp((c & 4) ? -1 : 1, 0, 1);
        camera->OrthogonalizeViewUp();
        renderer_->ResetCameraClippingRange();
    }
    void Render() { window_->Render(); }

    std::unique_ptr<platform::QtViewHost> host_;
    vtkRenderWindow* window_ = nullptr;
    vtkRenderer* renderer_ = nullptr;
    CubeAxesProbe* axes_ = nullptr;
};

TEST_F(CubeAxesRender, WithoutACameraItSaysSoAndBuildsNothing)
{
    std::string errors;
    vtkCallbackCommand* observer = vtkCallbackCommand::New();
    observer->SetCallback(OnError);
    observer->SetClientData(&errors);
    axes_->AddObserver(vtkCommand::ErrorEvent, observer);
    // The prop keeps its own reference to the observer, so only the test's is released here.
    observer->Delete();
    Render();
    EXPECT_NE(errors.find("No camera!"), std::string::npos) << errors;
    EXPECT_EQ(axes_->BuildTime(), 0u);
    EXPECT_TRUE(axes_->Axis(0, 0)->Labels().empty());
}

TEST_F(CubeAxesRender, StaticEdgesDrawsAllTwelveAxes)
{
    WithCamera();
    axes_->SetFlyMode(vtkCubeAxesActorQRX::STATIC_EDGES);
    axes_->DrawXGridlinesOn();
    LookFromCorner(7);
    Render();
    // Gridlines are on for x, yet the list stays at the four axes: no twin is added when all are
    // drawn already.
    for (int d = 0; d < 3; ++d) EXPECT_EQ(axes_->Rendered(d), (std::vector<int>{0, 1, 2, 3})) << d;
    EXPECT_GT(axes_->BuildTime(), 0u);
}

TEST_F(CubeAxesRender, GridlinesAddTheDiagonalTwinWithoutTicksLabelsAndTitle)
{
    WithCamera();
    for (int mode : {vtkCubeAxesActorQRX::CLOSEST_TRIAD, vtkCubeAxesActorQRX::STATIC_TRIAD}) {
        SCOPED_TRACE(mode);
        axes_->SetFlyMode(mode);
        axes_->DrawXGridlinesOn();
        LookFromCorner(5);
        Render();
        const std::vector<int> x = axes_->Rendered(0);
        ASSERT_EQ(x.size(), 2u);
        // The four parallel axes are numbered around the box, so the diagonal one is two further
        // on: 3 gives (3 + 2) % 4 = 1.
        EXPECT_EQ(x[1], (x[0] + 2) % 4);
        test::LabelReadingAxis* twin = axes_->Axis(0, x[1]);
        EXPECT_EQ(twin->GetTickVisibility(), 0);
        EXPECT_EQ(twin->GetLabelVisibility(), 0);
        EXPECT_EQ(twin->GetTitleVisibility(), 0);
        EXPECT_EQ(twin->GetMinorTicksVisible(), 0);
        EXPECT_EQ(axes_->Axis(0, x[0])->GetLabelVisibility(), 1);
        EXPECT_EQ(axes_->Rendered(1).size(), 1u);
        axes_->DrawXGridlinesOff();
    }
}

TEST_F(CubeAxesRender, TheClosestAndFurthestTriadsMeetAtTheNearestAndFarthestCorner)
{
    WithCamera();
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        LookFromCorner(c);
        axes_->SetFlyMode(vtkCubeAxesActorQRX::CLOSEST_TRIAD);
        Render();
        // Row c of the table names, for each direction, the one of the four axes that touches
        // corner c.
        const int* near = vtkCubeAxesActorQRX::CornerEdgeTable[c];
        EXPECT_EQ(axes_->Choice(), (std::vector<int>{near[0], near[1], near[2]}));
        for (int d = 0; d < 3; ++d) EXPECT_EQ(axes_->Rendered(d), std::vector<int>{near[d]});
        axes_->SetFlyMode(vtkCubeAxesActorQRX::FURTHEST_TRIAD);
        Render();
        // c ^ 7 flips all three side bits and so names the opposite corner, such as 2 for 5.
        const int* far = vtkCubeAxesActorQRX::CornerEdgeTable[c ^ 7];
        EXPECT_EQ(axes_->Choice(), (std::vector<int>{far[0], far[1], far[2]}));
    }
}

TEST_F(CubeAxesRender, InertiaThreeChoosesOnRendersOneThreeSixAndNine)
{
    WithCamera();
    axes_->SetInertia(3);
    const int* seven = vtkCubeAxesActorQRX::CornerEdgeTable[7];
    const int* zero = vtkCubeAxesActorQRX::CornerEdgeTable[0];
    const std::vector<int> fromSeven{seven[0], seven[1], seven[2]}, fromZero{zero[0], zero[1], zero[2]};
    // Odd renders look from corner 7, even ones from corner 0; the choice follows the camera
    // of the render on which it was made.
    const std::vector<int>* expected[9] = {&fromSeven, &fromSeven, &fromSeven, &fromSeven, &fromSeven,
                                           &fromZero,  &fromZero,  &fromZero,  &fromSeven};
    // Choices fall on renders 1 and 3 (corner 7), 6 (corner 0) and 9 (corner 7). Render 2 looks
    // from corner 0 but keeps the choice of render 1, and render 7 keeps that of 6.
    for (int r = 1; r <= 9; ++r) {
        LookFromCorner(r % 2 ? 7 : 0);
        Render();
        EXPECT_EQ(axes_->Choice(), *expected[r - 1]) << "render " << r;
    }
}

TEST_F(CubeAxesRender, AFormatReachesTheLabelsAtTheNextRangeChangeAndHiddenAxesAreStillLabelled)
{
    WithCamera();
    LookFromCorner(6);
    axes_->SetXLabelFormat("%g");
    axes_->XAxisVisibilityOff();
    axes_->SetBounds(0, 10, -1, 1, -1, 1);
    Render();
    const std::vector<std::string> first{"0", "2", "4", "6", "8", "10"};
    EXPECT_EQ(axes_->Axis(0, 0)->Labels(), first);
    axes_->SetXLabelFormat("%.1f");
    Render();
    // The range has not changed, so the new format does not show yet; only the bounds set below
    // bring it in.
    EXPECT_EQ(axes_->Axis(0, 0)->Labels(), first);
    axes_->SetBounds(0, 20, -1, 1, -1, 1);
    Render();
    EXPECT_EQ(axes_->Axis(0, 3)->Labels(), (std::vector<std::string>{"0.0", "5.0", "10.0", "15.0", "20.0"}));
}

// One picture per fly mode of an impedance-like box, saved under the test folder.
TEST_F(CubeAxesRender, EveryFlyModeDrawsBlackAxesWithLabelsOnWhite)
{
    WithCamera();
    // As the plot passes it: log f (1..5) stretched by 10 to the size of the impedances.
    axes_->SetBounds(0, 50, 10, 50, 0, 50);
    axes_->SetScale(1, 10, 1);
    axes_->SetXTitle("Z'");
    axes_->SetXUnits("ohm");
    axes_->SetYTitle("log f");
    axes_->SetYUnits("Hz");
    axes_->SetZTitle("-Z''");
    axes_->SetZUnits("ohm");
    vtkCamera* camera = renderer_->GetActiveCamera();
    camera->SetFocalPoint(25, 30, 25);
    camera->SetPosition(120, -50, 90);
    camera->SetViewUp(0, 0, 1);
    renderer_->ResetCamera(axes_->GetBounds());
    // A factor below 1 widens the view, leaving room for the text around the box.
    camera->Zoom(0.8);
    // The ranges reach 20 beyond the box on each side, because ticks, labels and titles lie
    // outside it and could otherwise be clipped.
    renderer_->ResetCameraClippingRange(-20, 70, -10, 70, -20, 70);
    const char* root = std::getenv("QRX_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(root && *root ? root : "/tmp") / "plot3d";
    std::filesystem::create_directories(dir);
    const char* names[5] = {"outer_edges", "closest_triad", "furthest_triad", "static_triad", "static_edges"};
    for (int mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE(names[mode]);
        axes_->SetFlyMode(mode);
        platform::RgbImage picture;
        ASSERT_TRUE(host_->RenderChildPicture(picture));
        int dark = 0, white = 0;
        for (size_t i = 0; i < picture.rgb.size(); i += 3) {
            const int r = picture.rgb[i], g = picture.rgb[i + 1], b = picture.rgb[i + 2];
            // Blended pixels at the edges of lines and letters fall between the two limits and
            // count as neither.
            if (r < 90 && g < 90 && b < 90) ++dark;
            if (r > 240 && g > 240 && b > 240) ++white;
        }
        const int total = picture.width * picture.height;
        EXPECT_GT(dark, 800);            // lines, ticks and text drawn in black
        EXPECT_GT(white, total * 3 / 4); // on a white background
        // QImage uses the picture's bytes in place, so picture has to outlive it. The row length
        // is given because the rows are packed, while QImage would otherwise expect rows aligned
        // to four bytes.
        QImage image(picture.rgb.data(), picture.width, picture.height, picture.width * 3, QImage::Format_RGB888);
        EXPECT_TRUE(
            image.save(QString::fromStdString((dir / (std::string("cube_axes_") + names[mode] + ".png")).string())));
    }
}

} // namespace
} // namespace qrx
