// The document's VTK source of the interactive impedance plot: coordinates of both Z-plot
// types, bounds and their margins, cells, glyph scale, refusals, and when the document makes
// and deletes it (file open, Graph Options' steps, Sim > Mechanism).
#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkCubeSource.h>
#include <vtkGlyph3D.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "../document/test_support.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/protocol_constants.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "plot3d/vtk_zplot_source.h"

namespace qrx {
namespace {

// Loads small spectra into a document and checks the VTK objects it builds from them: point
// positions, bounds, shadows, drop lines and glyphs. A spectrum goes in as frequency, Z' and Z'',
// one value of each per point, and the results are read straight from the document's VTK members.
// A build is refused while a source exists, so tests that build in a loop delete between rounds.
// Further tests follow the wish call that makes and drops the source, and the render child
// requests that a recording surface logs without a window.
struct Spectrum {
    std::vector<float> f, re, im;
};

class VtkZplotSource : public test::DocumentTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, around what this class adds.
        DocumentTest::SetUp();
        host_.Install();
        InstallVtkZplotSource();
        g_bCircuitEditorMode = 0;
        ASSERT_TRUE(doc_.AllocateDataArrays(256));
        doc_.m_hooks.updateAllViews = [this] { ++redraws_; };
    }
    void TearDown() override
    {
        g_bCircuitEditorMode = 0;
        DocumentTest::TearDown();
    }
    // Writes Z' and Z'' one after the other into m_pYRaw: with three points Z' takes 0 to 2 and
    // Z'' 3 to 5. The point count must be that of the spectrum, since it also marks where Z''
    // begins. Loading does not touch a source already built.
    void Load(const Spectrum& s)
    {
        const size_t n = s.f.size();
        doc_.m_presentParams.m_nTechnique = 14;
        doc_.m_presentParams.m_nPointCount = int32_t(n);
        for (size_t q = 0; q < n; ++q) {
            doc_.m_pXRaw[q] = s.f[q];
            doc_.m_pYRaw[q] = s.re[q];
            doc_.m_pYRaw[n + q] = s.im[q];
        }
    }
    std::array<double, 6> Bounds()
    {
        std::array<double, 6> b{};
        doc_.m_vtkBoundsCube->GetBounds(b.data());
        return b;
    }
    static std::array<double, 3> Point(vtkPolyData* data, vtkIdType i)
    {
        std::array<double, 3> p{};
        data->GetPoints()->GetPoint(i, p.data());
        return p;
    }
    // Checks every VTK member one by one, so a build that was refused halfway or a deletion that
    // missed an object shows up by name.
    void ExpectNothingBuilt()
    {
        EXPECT_EQ(doc_.m_vtkSource_testing, nullptr);
        EXPECT_EQ(doc_.m_vtkFloorShadow, nullptr);
        EXPECT_EQ(doc_.m_vtkBackShadow, nullptr);
        EXPECT_EQ(doc_.m_vtkSideShadow, nullptr);
        EXPECT_EQ(doc_.m_vtkDropLines, nullptr);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(doc_.m_vtkGlyphs[k], nullptr);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(doc_.m_vtkPoints[k], nullptr);
        EXPECT_EQ(doc_.m_vtkGlyphCube, nullptr);
        EXPECT_EQ(doc_.m_vtkBoundsCube, nullptr);
    }

    platform::ScriptedHost host_;
    CLbDoc doc_;
    int redraws_ = 0;
};

// Single-precision values worked out apart from the program (numpy float32): log10(0.05),
// atan2(-3.75, 12.5) in degrees, log10(|12.5 - 3.75j|).
TEST_F(VtkZplotSource, BothTypesPlaceAPointAsComputedInSinglePrecision)
{
    Load({{0.05f}, {12.5f}, {-3.75f}});
    struct Case {
        int type;
        float x, y, z;
    };
    // Type 0 puts Z' on x, log f on y and -Z'' on z. Type 1 puts log f on x, the phase in degrees
    // on y and log of the magnitude on z: the magnitude of 12.5 - 3.75j is about 13.05, whose
    // logarithm is 1.11562.
    for (const Case c : {Case{0, 12.5f, -1.30103f, 3.75f}, Case{1, -1.30103f, -16.69924f, 1.11562f}}) {
        SCOPED_TRACE(c.type);
        doc_.m_iVtkZplotType = c.type;
        ASSERT_TRUE(doc_.vtk_makeSource_Zplot());
        const auto p = Point(doc_.m_vtkSource_testing, 0);
        EXPECT_NEAR(p[0], c.x, 2e-5);
        EXPECT_NEAR(p[1], c.y, 2e-5);
        EXPECT_NEAR(p[2], c.z, 2e-5);
        // Without this the next round would be refused, because a source would still exist.
        doc_.vtk_deleteSource_Zplot();
    }
}

TEST_F(VtkZplotSource, TypeZeroSharesTheScaleOfZRealAndMinusZImaginary)
{
    // Z' 10..50, -Z'' 0..20, log f 1..5.
    Load({{10, 100, 1000, 1e4f, 1e5f}, {10, 20, 30, 40, 50}, {0, -5, -10, -15, -20}});
    ASSERT_TRUE(doc_.vtk_makeSource_Zplot());
    const auto b = Bounds();
    // x and z take the union of both ranges: 10..50 and 0..20 give 0..50 on either axis, so an ohm
    // is equally long along both. The frequency axis keeps its own range, 1..5.
    EXPECT_DOUBLE_EQ(b[0], 0);
    EXPECT_DOUBLE_EQ(b[1], 50);
    EXPECT_NEAR(b[2], 1, 1e-6);
    EXPECT_NEAR(b[3], 5, 1e-6);
    EXPECT_DOUBLE_EQ(b[4], 0);
    EXPECT_DOUBLE_EQ(b[5], 50);
    // 0.1 x the smallest span (y: 4).
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(doc_.m_vtkGlyphs[k]->GetScaleFactor(), 0.4, 1e-6);
}

TEST_F(VtkZplotSource, EqualEndsGetAMarginOnEveryAxis)
{
    struct Case {
        // minusIm is -Z'', the value plotted, and is negated again when loaded.
        float re, minusIm, f;
        double lo, hi, ylo, yhi;
    };
    // One point: x and z widened by a tenth (1 around zero), and y alike, so the glyph
    // scale is not 0.
    for (const Case c : {Case{5, 5, 10, 4.5, 5.5, 0.9, 1.1}, Case{0, 0, 1, -1, 1, -1, 1}}) {
        SCOPED_TRACE(c.re);
        Load({{c.f}, {c.re}, {-c.minusIm}});
        ASSERT_TRUE(doc_.vtk_makeSource_Zplot());
        const auto b = Bounds();
        // In the first case 5 is widened by 0.5 to 4.5..5.5, and log 10 = 1 by 0.1 to 0.9..1.1. In
        // the second both values are 0, where a tenth would add nothing, so the margin is 1 and
        // the range -1..1.
        EXPECT_NEAR(b[0], c.lo, 1e-6);
        EXPECT_NEAR(b[1], c.hi, 1e-6);
        EXPECT_NEAR(b[4], c.lo, 1e-6);
        EXPECT_NEAR(b[5], c.hi, 1e-6);
        EXPECT_NEAR(b[2], c.ylo, 1e-6);
        EXPECT_NEAR(b[3], c.yhi, 1e-6);
        EXPECT_GT(doc_.m_vtkGlyphs[0]->GetScaleFactor(), 0.0);
        doc_.vtk_deleteSource_Zplot();
    }
}

TEST_F(VtkZplotSource, ShadowsLieOnTheirWallsAndEveryPointHasADropLine)
{
    const int n = 6;
    Spectrum s;
    for (int q = 0; q < n; ++q) {
        // The frequencies are whole decades, so y runs 0..5. Z' runs 1..11 and -Z'' 0..25, which
        // makes the shared range 0..25. The side wall at x = 0 thus lies apart from the first
        // point, whose Z' is 1.
        s.f.push_back(std::pow(10.0f, float(q)));
        s.re.push_back(2.0f * float(q) + 1);
        s.im.push_back(-float(q * q));
    }
    Load(s);
    ASSERT_TRUE(doc_.vtk_makeSource_Zplot());
    const auto b = Bounds();
    // The order matters: the glyph at index k is expected to take the curve at index k.
    vtkPolyData* curves[4] = {doc_.m_vtkSource_testing, doc_.m_vtkFloorShadow, doc_.m_vtkBackShadow,
                              doc_.m_vtkSideShadow};
    for (vtkPolyData* d : curves) {
        EXPECT_EQ(d->GetNumberOfPoints(), n);
        // Each stretch between neighbours is a line cell of its own, so six points make five cells
        // rather than one long polyline.
        EXPECT_EQ(d->GetNumberOfLines(), n - 1);
    }
    // Drop lines share no points: point 2q lies on the curve and 2q + 1 straight below it on the
    // floor, giving 12 points and 6 cells here.
    EXPECT_EQ(doc_.m_vtkDropLines->GetNumberOfPoints(), 2 * n);
    EXPECT_EQ(doc_.m_vtkDropLines->GetNumberOfLines(), n);
    for (int q = 0; q < n; ++q) {
        const auto p = Point(doc_.m_vtkSource_testing, q);
        // A shadow keeps two coordinates of its point and takes the third from a wall: the low z
        // for the floor, the high y for the back and the low x for the side. The comparison is
        // exact, with no tolerance.
        EXPECT_EQ(Point(doc_.m_vtkFloorShadow, q), (std::array<double, 3>{p[0], p[1], b[4]}));
        EXPECT_EQ(Point(doc_.m_vtkBackShadow, q), (std::array<double, 3>{p[0], b[3], p[2]}));
        EXPECT_EQ(Point(doc_.m_vtkSideShadow, q), (std::array<double, 3>{b[0], p[1], p[2]}));
        EXPECT_EQ(Point(doc_.m_vtkDropLines, 2 * q), p);
        EXPECT_EQ(Point(doc_.m_vtkDropLines, 2 * q + 1), (std::array<double, 3>{p[0], p[1], b[4]}));
    }
    // The last line cell joins the last two points; the glyphs take the curves and the cube.
    vtkIdType count = 0;
    const vtkIdType* ids = nullptr;
    // Cells count from 0, so with six points the last is cell 4 and joins points 4 and 5.
    doc_.m_vtkSource_testing->GetLines()->GetCellAtId(n - 2, count, ids);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ids[0], n - 2);
    EXPECT_EQ(ids[1], n - 1);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(doc_.m_vtkGlyphs[k]->GetInput(), curves[k]);
        // A VTK filter fills its output when it is updated, so the point count means nothing
        // before this call.
        doc_.m_vtkGlyphs[k]->Update();
        EXPECT_GT(doc_.m_vtkGlyphs[k]->GetOutput()->GetNumberOfPoints(), 0);
    }
}

TEST_F(VtkZplotSource, ASecondBuildIsRefusedAndDeletingTwiceIsHarmless)
{
    Load({{1, 10}, {1, 2}, {-1, -2}});
    ASSERT_TRUE(doc_.vtk_makeSource_Zplot());
    // Pointer and generation are kept to show that the refused call neither replaced the source
    // nor counted as a new one.
    vtkPolyData* first = doc_.m_vtkSource_testing;
    const uint32_t generation = doc_.m_nVtkSourceGeneration;
    EXPECT_FALSE(doc_.vtk_makeSource_Zplot());
    EXPECT_EQ(host_.LastMessageText(),
              "aborting: CLbDoc::vtk_makeSource_Zplot called with non-trivial m_vtkSource_testing");
    EXPECT_EQ(doc_.m_vtkSource_testing, first);
    EXPECT_EQ(doc_.m_nVtkSourceGeneration, generation);
    // Two points still make one line, so the refused call added no cells to the existing source
    // either.
    EXPECT_EQ(doc_.m_vtkSource_testing->GetNumberOfLines(), 1);
    doc_.vtk_deleteSource_Zplot();
    ExpectNothingBuilt();
    doc_.vtk_deleteSource_Zplot();
    ExpectNothingBuilt();
}

TEST_F(VtkZplotSource, AnUnknownTypeOrNoPlottablePointBuildsNothing)
{
    Load({{1, 10}, {1, 2}, {-1, -2}});
    doc_.m_iVtkZplotType = 2;
    EXPECT_FALSE(doc_.vtk_makeSource_Zplot());
    EXPECT_EQ(host_.LastMessageText(), "vtk_makeSource_Zplot unknown m_iVtkZplotType");
    ExpectNothingBuilt();

    // Zero frequencies have no logarithm; a zero magnitude none in type 1.
    doc_.m_iVtkZplotType = 0;
    // Both frequencies are 0, so no point is left to place, although the impedances themselves are
    // fine.
    Load({{0, 0}, {1, 2}, {-1, -2}});
    EXPECT_FALSE(doc_.vtk_makeSource_Zplot());
    ExpectNothingBuilt();
    doc_.m_iVtkZplotType = 1;
    // Here the frequencies are usable, but type 1 also needs the logarithm of the magnitude, and
    // that is 0 for both points.
    Load({{1, 10}, {0, 0}, {0, 0}});
    EXPECT_FALSE(doc_.vtk_makeSource_Zplot());
    ExpectNothingBuilt();
    // The records are never cleared in this test, so the three boxes are one for each of the three
    // refusals above.
    EXPECT_EQ(host_.MessageBoxes().size(), 3u);

    // Only the points without a logarithm are left out.
    Load({{0, 10, 100}, {1, 2, 3}, {-1, -2, -3}});
    doc_.m_iVtkZplotType = 0;
    ASSERT_TRUE(doc_.vtk_makeSource_Zplot());
    // The point at 0 Hz drops out, and the remaining two are joined by a single line.
    EXPECT_EQ(doc_.m_vtkSource_testing->GetNumberOfPoints(), 2);
    EXPECT_EQ(doc_.m_vtkSource_testing->GetNumberOfLines(), 1);
}

TEST_F(VtkZplotSource, TheWishFollowsTechniqueAndPlotKindAndNewDataMakeANewGeneration)
{
    Load({{1, 10, 100}, {1, 2, 3}, {-1, -2, -3}});
    doc_.ApplyVtkZplotWish(3, false);
    EXPECT_EQ(doc_.m_bVtkZplotActive, 0);
    EXPECT_EQ(doc_.m_bVtkSourceBuilt, 0);
    // The views are updated even though this wish neither builds nor removes a source.
    EXPECT_EQ(redraws_, 1);

    doc_.ApplyVtkZplotWish(4, false);
    EXPECT_EQ(doc_.m_bVtkZplotActive, 1);
    EXPECT_EQ(doc_.m_bVtkSourceBuilt, 1);
    const uint32_t generation = doc_.m_nVtkSourceGeneration;
    // The same wish with no new data leaves the existing source alone. With the second argument
    // true, as below, the source is made anew and the generation rises by one.
    doc_.ApplyVtkZplotWish(4, false);
    EXPECT_EQ(doc_.m_nVtkSourceGeneration, generation);
    doc_.ApplyVtkZplotWish(4, true);
    EXPECT_EQ(doc_.m_nVtkSourceGeneration, generation + 1);
    EXPECT_EQ(doc_.m_bVtkSourceBuilt, 1);

    // A failed build is not counted as built.
    doc_.m_iVtkZplotType = 5;
    doc_.ApplyVtkZplotWish(4, true);
    // The wish and the result are separate flags: the plot stays chosen while no source exists.
    // The former source is gone too, because it was deleted before the failed build.
    EXPECT_EQ(doc_.m_bVtkZplotActive, 1);
    EXPECT_EQ(doc_.m_bVtkSourceBuilt, 0);
    ExpectNothingBuilt();

    doc_.m_iVtkZplotType = 0;
    // Plot kind 4 alone is not enough: with a technique other than impedance the plot is switched
    // off.
    doc_.m_presentParams.m_nTechnique = 0;
    doc_.ApplyVtkZplotWish(4, false);
    EXPECT_EQ(doc_.m_bVtkZplotActive, 0);
}

TEST_F(VtkZplotSource, TheGuardCommandOnlySaysItWasReached)
{
    platform::CmdUI ui(32997);
    doc_.OnUpdateGraphicsTestvtk(ui);
    doc_.OnGraphicsTestvtk();
    // The two handlers each show one message, checked below in the order of the calls.
    ASSERT_EQ(host_.MessageBoxes().size(), 2u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "CLbDoc::OnUpdateGraphicsTestvtk - should not be here");
    EXPECT_EQ(host_.MessageBoxes()[1].request.text, "CLbDoc::OnGraphicsTestvtk - should not be here");
}

// The recording surface keeps the render child's requests and makes no window.
TEST(VtkRenderChild, TheRecordingSurfaceRecordsTheRequestsOnly)
{
    platform::RecordingViewSurface surface;
    // The request is logged even though the call reports failure, as there is no window to make.
    // The picture call below behaves the same way: it returns false and still counts.
    EXPECT_FALSE(surface.CreateRenderChild());
    EXPECT_EQ(surface.RenderChildWindow(), nullptr);
    EXPECT_EQ(surface.RenderChildInteractor(), nullptr);
    surface.ResizeRenderChild({300, 200});
    surface.RepaintRenderChild();
    platform::RgbImage picture;
    EXPECT_FALSE(surface.RenderChildPicture(picture));
    EXPECT_TRUE(surface.RenderChild().requested);
    surface.DestroyRenderChild();
    // A second destroy is counted as well, so the log holds calls made and not windows removed.
    surface.DestroyRenderChild();
    const auto& log = surface.RenderChild();
    EXPECT_FALSE(log.requested);
    EXPECT_EQ(log.creates, 1);
    EXPECT_EQ(log.resizes, 1);
    EXPECT_EQ(log.lastSize.cx, 300);
    EXPECT_EQ(log.repaints, 1);
    EXPECT_EQ(log.pictures, 1);
    EXPECT_EQ(log.destroys, 2);
}

} // namespace
} // namespace qrx
