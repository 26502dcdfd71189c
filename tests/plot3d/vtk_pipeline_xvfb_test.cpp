// The interactive impedance plot in a real render child of the Qt host under an X server: the
// pictures of both Z-plot types, the rebuild on a type change, hiding the curve, the camera
// kept between updates, a drag through Qt events, printing, and switching the plot on and off.
#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkActorCollection.h>
#include <vtkCamera.h>
#include <vtkCubeSource.h>
#include <vtkOutputWindow.h>
#include <vtkPropCollection.h>
#include <vtkRenderer.h>
#include <vtkTextMapper.h>
#include <vtkTextProperty.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPalette>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/doc_window.h"
#include "platform/gfx/recording_backend.h"
#include "platform/qt/qt_view_host.h"
#include "platform/scripted/scripted_host.h"
#include "plot3d/vtk_cube_axes_actor_qrx.h"
#include "plot3d/vtk_pipeline_zplot.h"
#include "plot3d/vtk_zplot_source.h"
#include "view/plot/lb_view.h"
#include "vtk_xvfb_app.h"
#include "zplot_fixture.h"

namespace qrx {
namespace {

using platform::RgbImage;

// `file` holds the face that fontconfig itself picks on this machine for `family` asked by
// name in regular weight, upright (whichever installed font it substitutes), and that face is
// regular and upright.
void ExpectRegularFaceOfFamily(const char* file, const std::string& family)
{
    SCOPED_TRACE(family);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(FcInit());
    const std::string name = family + ":weight=regular:slant=roman";
    FcPattern* asked = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    ASSERT_NE(asked, nullptr);
    FcConfigSubstitute(nullptr, asked, FcMatchPattern);
    FcDefaultSubstitute(asked);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, asked, &result);
    FcPatternDestroy(asked);
    ASSERT_NE(match, nullptr);
    FcChar8* expected = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &expected) == FcResultMatch)
        EXPECT_EQ(std::string(file), reinterpret_cast<const char*>(expected));
    else ADD_FAILURE() << "fontconfig names no file";
    FcPatternDestroy(match);

    int faces = 0;
    FcPattern* face = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file), 0, nullptr, &faces);
    ASSERT_NE(face, nullptr) << file;
    int weight = -1, slant = -1;
    EXPECT_EQ(FcPatternGetInteger(face, FC_WEIGHT, 0, &weight), FcResultMatch);
    EXPECT_EQ(FcPatternGetInteger(face, FC_SLANT, 0, &slant), FcResultMatch);
    FcPatternDestroy(face);
    EXPECT_GE(weight, FC_WEIGHT_BOOK) << file;
    EXPECT_LE(weight, FC_WEIGHT_MEDIUM) << file;
    EXPECT_EQ(slant, FC_SLANT_ROMAN) << file;
}

void Pump()
{
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

// VTK's errors and warnings (an OpenGL error among them) are kept for the test to see.
class KeptOutput : public vtkOutputWindow {
public:
    static KeptOutput* New();
    vtkTypeMacro(KeptOutput, vtkOutputWindow);
    void DisplayErrorText(const char* text) override { texts += std::string("error: ") + text; }
    void DisplayWarningText(const char* text) override { texts += std::string("warning: ") + text; }
    void DisplayGenericWarningText(const char* text) override { texts += std::string("warning: ") + text; }
    std::string texts;
};
vtkStandardNewMacro(KeptOutput);

struct Pixel {
    int r, g, b;
};
Pixel At(const RgbImage& image, int x, int y)
{
    const size_t i = (size_t(y) * size_t(image.width) + size_t(x)) * 3;
    return {image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
}
bool IsRed(Pixel p) { return p.r > 180 && p.g < 80 && p.b < 80; }
bool IsDark(Pixel p) { return p.r < 90 && p.g < 90 && p.b < 90; }
bool IsWhite(Pixel p) { return p.r > 235 && p.g > 235 && p.b > 235; }

// Pixels of a kind inside the window's share (x0, y0)-(x1, y1), measured from the top left.
template <class Test>
int Count(const RgbImage& image, double x0, double y0, double x1, double y1, Test test)
{
    int n = 0;
    for (int y = int(y0 * image.height); y < int(y1 * image.height); ++y)
        for (int x = int(x0 * image.width); x < int(x1 * image.width); ++x) n += test(At(image, x, y));
    return n;
}

bool Contains(vtkRenderer* renderer, vtkProp* prop) { return renderer->GetViewProps()->IsItemPresent(prop) != 0; }

class ZplotPipeline : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureVtkApp();
        host_.Install();
        InstallVtkZplotSource();
        output_ = KeptOutput::New();
        vtkOutputWindow::SetInstance(output_);
        surface_ = std::make_unique<platform::QtViewHost>();
        surface_->resize(kWidth, kHeight);
        surface_->show();
        Pump();
        doc_ = test::MakeRrcDocument();
        doc_->m_bVtkZplotActive = 1;
        ASSERT_TRUE(doc_->vtk_makeSource_Zplot());
        doc_->m_bVtkSourceBuilt = 1;
        pipeline_ = std::make_unique<CVTKpipelineZplot>();
    }
    void TearDown() override
    {
        pipeline_.reset();
        surface_.reset();
        Pump();
        doc_.reset();
        EXPECT_EQ(output_->texts, "");
        vtkOutputWindow::SetInstance(nullptr);
        output_->Delete();
    }
    // What the view's update does while the document wants the plot.
    void Sync()
    {
        pipeline_->SetViewAndDoc(surface_.get(), doc_.get());
        pipeline_->SetActive(true);
        if (pipeline_->m_bBuilt) pipeline_->SyncWithDoc();
        if (surface_->RenderChildWidget()) {
            test::WaitForFirstFrame(*surface_);
        }
        Pump();
    }
    RgbImage Picture()
    {
        RgbImage picture;
        EXPECT_TRUE(surface_->RenderChildPicture(picture));
        return picture;
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QWindow* child = surface_->RenderChildWidget()->InputWindow();
        QMouseEvent event(type, QPointF(at), child->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(child, &event);
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& box : host_.MessageBoxes()) texts.push_back(box.request.text);
        return texts;
    }

    static constexpr int kWidth = 900, kHeight = 600;
    platform::ScriptedHost host_;
    KeptOutput* output_ = nullptr;
    std::unique_ptr<platform::QtViewHost> surface_;
    std::unique_ptr<CLbDoc> doc_;
    std::unique_ptr<CVTKpipelineZplot> pipeline_;
};

TEST_F(ZplotPipeline, BothTypesDrawTheCurveTheAxesTheTitleAndThePanel)
{
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        doc_->m_iVtkZplotType = type;
        Sync();
        ASSERT_TRUE(pipeline_->m_bBuilt);
        const RgbImage picture = Picture();
        ASSERT_EQ(picture.width, kWidth);
        ASSERT_EQ(picture.height, kHeight);
        // The 3-D scene: left 79 %, below the top 10 %.
        EXPECT_GT(Count(picture, 0.0, 0.1, 0.79, 1.0, IsRed), 200) << "curve and shadows";
        EXPECT_GT(Count(picture, 0.0, 0.1, 0.79, 1.0, IsDark), 300) << "drop lines, axes and their text";
        // The title band: white, with the header's letters.
        const double bandPixels = 0.79 * 0.1 * kWidth * kHeight;
        EXPECT_GT(Count(picture, 0.0, 0.0, 0.79, 0.1, IsWhite), 0.8 * bandPixels);
        EXPECT_GT(Count(picture, 0.3, 0.0, 0.5, 0.1, IsDark), 30) << "title letters near the middle";
        EXPECT_EQ(Count(picture, 0.0, 0.0, 0.2, 0.1, IsDark), 0) << "a centred title leaves the left end white";
        // The panel: white with the annotation's letters at its top.
        EXPECT_GT(Count(picture, 0.8, 0.1, 1.0, 0.4, IsDark), 100);
        EXPECT_EQ(Count(picture, 0.79, 0.0, 1.0, 1.0, IsRed), 0);
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ZplotPipeline, TheTitleIsTheWholeHeaderInTheSerifFaceAndThePanelInTheSansFace)
{
    // A long header in UTF-8 reaches the title unchanged.
    std::string header = "Cell \xce\xa9 ";
    while (header.size() < 1000) header += "0123456789";
    doc_->m_presentParams.m_strHeader = header;
    Sync();
    EXPECT_EQ(std::string(pipeline_->m_pTitleMapper->GetInput()), header);
    EXPECT_EQ(std::string(pipeline_->m_pInfoMapper->GetInput()).rfind("Jan. 5, 2024   09:07:03\nTech: IMP\n", 0), 0u);

    vtkTextProperty* title = pipeline_->m_pTitleMapper->GetTextProperty();
    EXPECT_EQ(title->GetFontFamily(), VTK_FONT_FILE);
    ExpectRegularFaceOfFamily(title->GetFontFile(), "Times");
    EXPECT_EQ(title->GetFontSize(), 24);
    EXPECT_EQ(title->GetJustification(), VTK_TEXT_CENTERED);
    vtkTextProperty* info = pipeline_->m_pInfoMapper->GetTextProperty();
    EXPECT_EQ(info->GetFontFamily(), VTK_FONT_FILE);
    ExpectRegularFaceOfFamily(info->GetFontFile(), "Arial");
    EXPECT_EQ(info->GetJustification(), VTK_TEXT_LEFT);
    // A serif title over a sans-serif panel: two faces.
    if (title->GetFontFile() && info->GetFontFile()) { EXPECT_STRNE(title->GetFontFile(), info->GetFontFile()); }
    double* at = pipeline_->m_pInfoActor->GetPosition();
    EXPECT_DOUBLE_EQ(at[0], 0.8);
    EXPECT_DOUBLE_EQ(at[1], 0.9);
    double viewport[4];
    pipeline_->m_pRenderer->GetViewport(viewport);
    EXPECT_DOUBLE_EQ(viewport[2], 0.79);
    EXPECT_DOUBLE_EQ(viewport[3], 0.9);
    EXPECT_TRUE(pipeline_->m_pRenderer->GetInteractive());
    EXPECT_FALSE(pipeline_->m_pTitleRenderer->GetInteractive());
    EXPECT_FALSE(pipeline_->m_pInfoRenderer->GetInteractive());
    EXPECT_FALSE(pipeline_->m_pBackRenderer->GetInteractive());
}

TEST_F(ZplotPipeline, ATypeChangeRebuildsOnceWithTheNewAxisTitles)
{
    Sync();
    ASSERT_EQ(pipeline_->m_nBuilds, 1);
    EXPECT_STREQ(pipeline_->m_cubeAxes->GetXUnits(), "ohm");
    EXPECT_STREQ(pipeline_->m_cubeAxes->GetZTitle(), "-Z\"");
    const uint32_t generation = doc_->m_nVtkSourceGeneration;

    doc_->m_iVtkZplotType = 1;
    Sync();
    EXPECT_EQ(pipeline_->m_nBuilds, 2);
    EXPECT_EQ(doc_->m_nVtkSourceGeneration, generation + 1);
    EXPECT_EQ(doc_->m_iVtkZplotTypeBuilt, 1);
    EXPECT_EQ(doc_->m_bVtkSourceBuilt, 1);
    vtkCubeAxesActorQRX* axes = pipeline_->m_cubeAxes;
    EXPECT_STREQ(axes->GetXTitle(), "log (freq / Hz)");
    EXPECT_EQ(axes->GetXUnits(), nullptr);
    EXPECT_STREQ(axes->GetYTitle(), "Phase");
    EXPECT_STREQ(axes->GetYUnits(), "deg");
    EXPECT_STREQ(axes->GetZTitle(), "|Z|");
    EXPECT_STREQ(axes->GetZUnits(), "ohm");

    // Later updates keep what was built.
    Sync();
    EXPECT_EQ(pipeline_->m_nBuilds, 2);
    EXPECT_EQ(doc_->m_nVtkSourceGeneration, generation + 1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ZplotPipeline, HidingTheCurveLeavesShadowsAndAxesWithoutARebuild)
{
    Sync();
    vtkRenderer* scene = pipeline_->m_pRenderer;
    vtkActor** a = pipeline_->m_actors;
    EXPECT_EQ(scene->GetViewProps()->GetNumberOfItems(), 6);
    const int redBefore = Count(Picture(), 0.0, 0.1, 0.79, 1.0, IsRed);

    doc_->m_bVtkHideCurve = 1;
    Sync();
    EXPECT_EQ(pipeline_->m_nBuilds, 1);
    EXPECT_EQ(scene->GetViewProps()->GetNumberOfItems(), 4);
    for (int k : {1, 2, 3}) EXPECT_TRUE(Contains(scene, a[k])) << k;
    EXPECT_TRUE(Contains(scene, pipeline_->m_cubeAxes));
    EXPECT_FALSE(Contains(scene, a[0]));
    EXPECT_FALSE(Contains(scene, a[4]));
    EXPECT_LT(Count(Picture(), 0.0, 0.1, 0.79, 1.0, IsRed), redBefore);

    doc_->m_bVtkHideCurve = 0;
    Sync();
    EXPECT_EQ(pipeline_->m_nBuilds, 1);
    EXPECT_TRUE(Contains(scene, a[0]));
    EXPECT_TRUE(Contains(scene, a[4]));
    EXPECT_EQ(scene->GetViewProps()->GetNumberOfItems(), 6);
    // The glyphs and the box are never shown.
    for (vtkActor* g : pipeline_->m_glyphActors) EXPECT_FALSE(Contains(scene, g));
    EXPECT_FALSE(Contains(scene, pipeline_->m_boundsActor));
}

TEST_F(ZplotPipeline, TheCameraIsSetOnlyOnTheFirstUpdateOfABuild)
{
    Sync();
    vtkCamera* camera = pipeline_->m_pRenderer->GetActiveCamera();
    ASSERT_TRUE(pipeline_->m_cameraState.IsValid());
    // The user turns the scene between two updates.
    camera->Azimuth(40);
    double turned[3];
    camera->GetPosition(turned);
    Sync();
    double after[3];
    camera->GetPosition(after);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[k], turned[k], 1e-6 * (1 + std::abs(turned[k]))) << k;

    // A new build forgets the turn.
    pipeline_->SetActive(false);
    EXPECT_FALSE(pipeline_->m_cameraState.IsValid());
    Sync();
    pipeline_->m_pRenderer->GetActiveCamera()->GetPosition(after);
    double saved[11];
    pipeline_->m_cameraState.GetState(saved);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[k], saved[5 + k], 1e-6 * (1 + std::abs(saved[5 + k])));
    EXPECT_GT(std::hypot(after[0] - turned[0], after[1] - turned[1], after[2] - turned[2]), 1e-3);
}

TEST_F(ZplotPipeline, ADragInTheSceneTurnsIt)
{
    Sync();
    const RgbImage before = Picture();
    vtkCamera* camera = pipeline_->m_pRenderer->GetActiveCamera();
    double position[3];
    camera->GetPosition(position);
    const QPoint from(int(0.4 * kWidth), int(0.55 * kHeight));
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 8; ++step)
        Mouse(QEvent::MouseMove, from + QPoint(12 * step, 4 * step), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, from + QPoint(96, 32), Qt::LeftButton, Qt::NoButton);
    Pump();
    double after[3];
    camera->GetPosition(after);
    EXPECT_GT(std::hypot(after[0] - position[0], after[1] - position[1], after[2] - position[2]), 1e-3);
    const RgbImage turned = Picture();
    int changed = 0;
    for (int y = int(0.1 * kHeight); y < kHeight; ++y)
        for (int x = 0; x < int(0.79 * kWidth); ++x) {
            const Pixel p = At(before, x, y), q = At(turned, x, y);
            changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60;
        }
    EXPECT_GT(changed, 200);

    // The wheel away from the user brings the camera closer.
    const double distance = camera->GetDistance();
    QWindow* child = surface_->RenderChildWidget()->InputWindow();
    QWheelEvent wheel(QPointF(from), child->mapToGlobal(QPointF(from)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(child, &wheel);
    EXPECT_LT(camera->GetDistance(), distance);
}

TEST_F(ZplotPipeline, AFlatBoxKeepsAFiniteScale)
{
    Sync();
    // A spectrum whose box has no y extent: that direction is not stretched.
    doc_->m_vtkBoundsCube->SetBounds(0, 10, 3, 3, -1, 4);
    pipeline_->Update();
    double scale[3];
    pipeline_->m_actors[0]->GetScale(scale);
    EXPECT_EQ(scale[0], 1.0);
    EXPECT_EQ(scale[1], 1.0);
    EXPECT_EQ(scale[2], 2.0);
    pipeline_->m_cubeAxes->GetScale(scale);
    EXPECT_EQ(scale[1], 1.0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ZplotPipeline, AnUnknownTypeIsReportedOncePerValue)
{
    Sync();
    doc_->m_iVtkZplotType = 5;
    Sync();
    Sync();
    Sync();
    const std::vector<std::string> expected = {"vtk_makeSource_Zplot unknown m_iVtkZplotType",
                                               "zplot SyncWithDoc unknown m_iVtkZplotType"};
    EXPECT_EQ(Messages(), expected);
    EXPECT_TRUE(pipeline_->m_bBuilt) << "the title and the panel still show";
    EXPECT_GT(Count(Picture(), 0.8, 0.1, 1.0, 0.4, IsDark), 100);
    doc_->m_iVtkZplotType = 0;
    Sync();
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_GT(Count(Picture(), 0.0, 0.1, 0.79, 1.0, IsRed), 200);
}

TEST_F(ZplotPipeline, APrintedPageGetsTheSceneScaledToFitIt)
{
    Sync();
    platform::DeviceCaps caps;
    caps.width = 6600;
    caps.height = 5100;
    caps.dpiX = caps.dpiY = 600;
    caps.printer = true;
    caps.pixelScale = 600.0 / 96;
    platform::RecordingBackend page(caps);
    platform::DeviceContext dc(page);
    pipeline_->OnDraw(dc);
    ASSERT_EQ(page.Records().size(), 1u);
    const platform::GfxRecord& r = page.Records()[0];
    ASSERT_EQ(r.kind, platform::GfxRecord::Kind::Image);
    EXPECT_EQ(r.image.width, kWidth);
    EXPECT_EQ(r.image.height, kHeight);
    // 900 x 600 into 6600 x 5100: the width fills the page, the height is 4400, centred.
    EXPECT_EQ(r.box, (platform::Rect{0, 350, 6600, 4750}));
    EXPECT_GT(Count(r.image, 0.0, 0.1, 0.79, 1.0, IsRed), 200);

    // A screen context gets nothing.
    platform::RecordingBackend screen;
    platform::DeviceContext sdc(screen);
    pipeline_->OnDraw(sdc);
    EXPECT_TRUE(screen.Records().empty());
}

// The plot in a window beside a painted panel, as the main window holds a view among its other
// parts. The first OpenGL surface that a window gets must leave the rest of the window on
// screen: the panel keeps its pixels from the moment the plot is chosen until the scene's first
// frame is shown, and the render child is shown only with that frame.
class ZplotInAWindow : public ZplotPipeline {
protected:
    void SetUp() override
    {
        ZplotPipeline::SetUp();
        surface_.reset();
        window_ = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        panel_ = new QWidget;
        panel_->setFixedWidth(kPanelWidth);
        QPalette palette = panel_->palette();
        palette.setColor(QPalette::Window, kPanelColour);
        panel_->setPalette(palette);
        panel_->setAutoFillBackground(true);
        layout->addWidget(panel_);
        surface_ = std::make_unique<platform::QtViewHost>();
        layout->addWidget(surface_.get());
        window_->resize(kPanelWidth + kWidth, kHeight);
        window_->show();
        test::PeerClock::Await([this] { return PanelOnScreen(); }, [] { QApplication::processEvents(); });
    }
    void TearDown() override
    {
        ZplotPipeline::TearDown();
        window_.reset();
    }
    // What the X server shows in the widget's area (not what the widget believes it drew).
    static QImage OnScreen(QWidget* widget)
    {
        const QPoint at = widget->mapToGlobal(QPoint(0, 0));
        return widget->screen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
    }
    // The panel's colour fills its area on screen.
    bool PanelOnScreen() const
    {
        const QImage shown = OnScreen(panel_);
        if (shown.width() != kPanelWidth || shown.height() != kHeight) return false;
        for (int y = 0; y < shown.height(); y += 4)
            for (int x = 0; x < shown.width(); x += 4)
                if (shown.pixelColor(x, y).rgb() != kPanelColour.rgb()) return false;
        return true;
    }

    static constexpr int kPanelWidth = 120;
    inline static const QColor kPanelColour{40, 160, 90};
    std::unique_ptr<QWidget> window_;
    QWidget* panel_ = nullptr;
};

TEST_F(ZplotInAWindow, TheRestOfTheWindowStaysOnScreenWhileTheFirstPlotComesUp)
{
    // What the view's update does when the plot is chosen: the child is made, the scene built.
    pipeline_->SetViewAndDoc(surface_.get(), doc_.get());
    pipeline_->SetActive(true);
    ASSERT_TRUE(pipeline_->m_bBuilt);
    pipeline_->SyncWithDoc();
    EXPECT_TRUE(PanelOnScreen()) << "the window was blacked out as the render child was made";
    platform::QtVtkRenderWidget* child = surface_->RenderChildWidget();
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->isVisible()) << "shown only with its first frame";
    EXPECT_FALSE(child->FrameShown());

    int rounds = 0, blackedOut = 0;
    test::WaitForFirstFrame(*surface_, [&] {
        ++rounds;
        blackedOut += !PanelOnScreen();
    });
    EXPECT_TRUE(child->isVisible());
    EXPECT_TRUE(PanelOnScreen());
    // The scene's frame reaches the view on screen: the curve's red in the scene, the title band
    // white. The swap only hands the frame to the X server, which puts it on screen in its own
    // time (a loaded machine may still show the window's background at the first look), so the
    // screen is looked at until it shows the frame; the panel stays on screen meanwhile.
    const auto viewShown = [this] {
        const QImage shown = OnScreen(surface_.get()).convertToFormat(QImage::Format_RGB888);
        RgbImage picture;
        picture.width = shown.width();
        picture.height = shown.height();
        for (int y = 0; y < shown.height(); ++y)
            picture.rgb.insert(picture.rgb.end(), shown.constScanLine(y), shown.constScanLine(y) + 3 * shown.width());
        return picture;
    };
    const auto sceneOnScreen = [](const RgbImage& picture) {
        return Count(picture, 0.0, 0.1, 0.79, 1.0, IsRed) > 200 &&
               Count(picture, 0.0, 0.0, 0.2, 0.1, IsWhite) > 0.8 * 0.2 * 0.1 * kWidth * kHeight;
    };
    test::PeerClock::Await([&] { return sceneOnScreen(viewShown()); },
                           [&] {
                               QApplication::processEvents();
                               ++rounds;
                               blackedOut += !PanelOnScreen();
                               std::this_thread::yield();
                           });
    EXPECT_EQ(blackedOut, 0) << "rounds of events with the panel not on screen, of " << rounds;
}

// The plot view with its hooks installed as the program does, printing to a PDF file and
// switching the plot on and off.
class ZplotView : public ZplotPipeline {
protected:
    void SetUp() override
    {
        ZplotPipeline::SetUp();
        pipeline_.reset();
        view_ = std::make_unique<CLbView>(*doc_);
        InstallVtkZplotView(*view_, *doc_);
        view_->Attach(surface_.get());
        doc_->m_hooks.updateAllViews = [this] { view_->OnUpdate(); };
    }
    void TearDown() override
    {
        doc_->m_hooks.updateAllViews = nullptr;
        view_.reset();
        ZplotPipeline::TearDown();
    }
    // No OpenGL error is pending in the render child's context.
    void ExpectNoGlError()
    {
        platform::QtVtkRenderWidget* child = surface_->RenderChildWidget();
        QOpenGLContext* context = child ? child->MakeCurrent() : nullptr;
        if (!context) return;
        EXPECT_EQ(context->functions()->glGetError(), GLenum(GL_NO_ERROR));
        child->DoneCurrent();
    }
    std::unique_ptr<CLbView> view_;
};

TEST_F(ZplotView, PrintingToAPdfFilePutsTheSceneOnThePage)
{
    doc_->ApplyVtkZplotWish(4, false);
    ASSERT_TRUE(view_->m_vtkZplot.isBuilt());
    test::WaitForFirstFrame(*surface_);
    ASSERT_TRUE(surface_->RenderChildWidget());
    const char* tmp = std::getenv("QRX_TEST_TMP");
    const std::filesystem::path pdf = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "zplot-print.pdf";
    std::filesystem::remove(pdf);
    platform::PrinterSetup().outputFile = pdf.string();
    platform::PrinterSetup().landscape = true;
    view_->OnFilePrint(false);
    platform::PrinterSetup().outputFile.clear();
    ASSERT_EQ(host_.PrintJobs().size(), 1u);
    const auto& records = host_.PrintJobs()[0]->Records();
    ASSERT_EQ(records.size(), 1u) << "the page holds the scene's picture and nothing else";
    EXPECT_EQ(records[0].kind, platform::GfxRecord::Kind::Image);
    std::ifstream in(pdf, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("/Subtype /Image /Width 900 /Height 600"), std::string::npos);
    EXPECT_NE(text.find("/Im1 Do"), std::string::npos);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ZplotView, SwitchingThePlotOffAndOnTwentyTimesLeavesNothingBehind)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        doc_->m_nPlotKind = 4;
        doc_->ApplyVtkZplotWish(4, false);
        ASSERT_TRUE(view_->m_vtkZplot.isBuilt());
        test::WaitForFirstFrame(*surface_);
        RgbImage picture;
        ASSERT_TRUE(surface_->RenderChildPicture(picture));
        EXPECT_GT(Count(picture, 0.0, 0.1, 0.79, 1.0, IsRed), 200);
        ExpectNoGlError();
        doc_->m_nPlotKind = 0;
        doc_->ApplyVtkZplotWish(0, false);
        Pump();
        ASSERT_FALSE(view_->m_vtkZplot.isBuilt());
        EXPECT_EQ(surface_->RenderChildWidget(), nullptr);
        EXPECT_EQ(doc_->m_vtkSource_testing, nullptr);
    }
    EXPECT_TRUE(surface_->findChildren<platform::QtVtkRenderWidget*>().isEmpty());
    EXPECT_TRUE(Messages().empty());
}

} // namespace
} // namespace qrx
