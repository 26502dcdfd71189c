// The drawn 3-D impedance plot inside the plot view: the view fills the plot's input from the
// document, routes drags, wheel steps, double clicks and Up / Down to it in the 3-D state
// only, and paints it; two windows keep their own circuit-editor state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/doc_window.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "plot3d/plot3d.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::GfxRecord;
using platform::MouseMessage;
using platform::Point;

// One document window: the document, a view of 10000 x 10000 pixels (one logical unit per
// pixel, so that drags are counted in units) and its installed 3-D plot.
struct Window {
    explicit Window(int points = 20, size_t arrayLength = 4096, platform::Size client = {10000, 10000})
        : surface(client)
    {
        EXPECT_TRUE(doc.AllocateDataArrays(arrayLength));
        view.Attach(&surface);
        InstallPlot3DView(view);
        const auto inner = view.m_plot3D.draw;
        view.m_plot3D.draw = [this, inner](platform::DeviceContext& dc) {
            ++draws;
            return inner(dc);
        };
        view.m_circuit.paint = [this](platform::DeviceContext&, const platform::Rect&, bool) { ++editorPaints; };
        doc.m_hooks.updateAllViews = [this] { ++updates; };
        SetSpectrum(points, "cell.bin");
    }
    ~Window() { view.Attach(nullptr); }

    // n points: frequency 1e5 / (i + 1), Z' = 10 + i, Z'' = -1 - i (row c of the raw array).
    void SetSpectrum(int n, const std::string& name)
    {
        ParamSet& p = doc.m_presentParams;
        ParamSet& d = doc.m_displayedParams;
        p.m_nTechnique = d.m_nTechnique = TECH_IMP;
        d.m_nDisplayMode = 14;
        p.m_nPointCount = d.m_nPointCount = n;
        d.m_nFirstIndex = 0;
        d.m_nLastIndex = n;
        const size_t size = doc.m_pYRaw.size();
        for (int i = 0; i < n; ++i) {
            if (size_t(i) < doc.m_pXRaw.size()) doc.m_pXRaw[size_t(i)] = 1e5f / float(i + 1);
            if (size_t(i) < size) doc.m_pYRaw[size_t(i)] = 10.0f + float(i);
            if (size_t(n + i) < size) doc.m_pYRaw[size_t(n + i)] = -1.0f - float(i);
        }
        doc.m_strDataFileName = name;
    }
    // Paints until a technique change has been taken over (which updates the views), then
    // once more; the update count starts afresh.
    void Paint()
    {
        surface.Paint();
        surface.Recorder().Clear();
        surface.Paint();
        updates = 0;
    }
    CPlot3D& Plot() { return *view.m_plot3D.plot; }
    bool ErasedPlotArea()
    {
        for (const GfxRecord& r : surface.Recorder().Records())
            if (r.kind == GfxRecord::Kind::Rectangle && r.state.pen.width == 2) return true;
        return false;
    }

    CLbDoc doc;
    platform::RecordingViewSurface surface;
    CLbView view{doc};
    int draws = 0, updates = 0, editorPaints = 0;
};

class Plot3DView : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        g_bCircuitEditorMode = 0;
        g_bSimToolbarShown = 0;
        CPlot3D::s_bZoomFromFull = true;
        host_.Install();
    }
    void TearDown() override
    {
        g_bCircuitEditorMode = 0;
        g_bSimToolbarShown = 0;
        g_appSettings = CAppSettings();
    }
    platform::ScriptedHost host_;
};

TEST_F(Plot3DView, ADragTurnsThePlotOnlyInTheThreeDimensionalState)
{
    Window w;
    w.Paint();
    ASSERT_EQ(w.draws, 1);
    CPlot3D& plot = w.Plot();
    EXPECT_EQ(plot.m_nCurves, 1);
    EXPECT_EQ(plot.m_nLast, 20);
    // The plot takes the pointer moved by (16, 16): device (2984, 5000) is logical
    // (3000, 10000 - 5016).
    w.surface.Inject(MouseMessage::LButtonDown, {2984, 5000}, platform::MK_LBUTTON);
    EXPECT_EQ(plot.m_bRotating, 1);
    EXPECT_EQ(plot.m_ptLastDrag, (Point{3000, 4984})) << "the drag starts at the press";
    struct Step {
        int x;         // device x of a move with the left button held
        int angle;     // the frame after it
        int updates;   // views updated so far
        bool rotating; // the turn flags the next draw consumes
    };
    const Step steps[] = {
        {2984 + 100, 0, 0, false}, // 100 units: no turn
        {2984 + 101, 79, 1, true}, // 101 units: one frame down
        {2984 + 150, 79, 1, false},
        {2984 + 202, 78, 2, true}, // 101 from where the frame last changed
    };
    for (const Step& s : steps) {
        w.surface.Inject(MouseMessage::MouseMove, {s.x, 5000}, platform::MK_LBUTTON);
        EXPECT_EQ(plot.m_nAngle, s.angle) << s.x;
        EXPECT_EQ(w.updates, s.updates) << s.x;
        EXPECT_EQ(plot.m_bRotating != 0 && plot.m_bAngleChanged != 0, s.rotating) << s.x;
    }
    EXPECT_TRUE(w.view.m_bCustomCursor) << "over the box";
    // The redraw erases the plot area once and clears the turn.
    w.surface.Recorder().Clear();
    w.surface.Paint();
    EXPECT_TRUE(w.ErasedPlotArea());
    EXPECT_EQ(plot.m_bRotating, 0);
    // Outside the box the cursor is the usual one; a move without the button does not turn.
    w.surface.Inject(MouseMessage::MouseMove, {9000, 5000});
    EXPECT_FALSE(w.view.m_bCustomCursor);
    EXPECT_EQ(plot.m_nAngle, 78);

    // In another state, or with the circuit editor on, nothing reaches the plot.
    for (int state = 0; state < 2; ++state) {
        if (state == 0) g_bCircuitEditorMode = 1;
        else w.doc.m_presentParams.m_nTechnique = 0;
        const int updates = w.updates;
        plot.m_bPermuteRequest = 0;
        w.surface.Inject(MouseMessage::MouseMove, {2984 + 600, 5000}, platform::MK_LBUTTON);
        w.surface.Inject(MouseMessage::MouseWheel, {5000, 5000}, 0, 120);
        w.view.OnKeyDown(platform::KeyEvent{platform::kScanUp});
        EXPECT_EQ(plot.m_nAngle, 78) << state;
        EXPECT_EQ(plot.m_bZoomRequest, 0) << state;
        EXPECT_EQ(plot.m_bPermuteRequest, 0) << state;
        EXPECT_EQ(w.updates, updates) << state;
        g_bCircuitEditorMode = 0;
        w.doc.m_presentParams.m_nTechnique = TECH_IMP;
    }
}

TEST_F(Plot3DView, WheelKeysAndDoubleClickReachThePlotsNextDraw)
{
    Window w(100);
    w.Paint();
    CPlot3D& plot = w.Plot();
    w.surface.Inject(MouseMessage::MouseWheel, {5000, 5000}, 0, 120);
    EXPECT_EQ(plot.m_bZoomRequest, 1);
    EXPECT_EQ(plot.m_nZoomDelta, 120);
    EXPECT_EQ(w.updates, 1);
    w.surface.Paint();
    EXPECT_EQ(plot.m_nFirst, 5);
    EXPECT_EQ(plot.m_nLast, 95);
    EXPECT_EQ(plot.m_nSelected, 50);

    w.view.OnKeyDown(platform::KeyEvent{platform::kScanDown});
    EXPECT_EQ(plot.m_bPermuteRequest, 1);
    EXPECT_EQ(w.updates, 2);
    w.surface.Paint();
    EXPECT_EQ(plot.m_nPermutation, 1);
}

TEST_F(Plot3DView, ADoubleClickSelectsTheDrawnPointUnderThePointer)
{
    Window w(8); // points about 700 units apart
    w.Paint();
    CPlot3D& plot = w.Plot();
    plot.ProjectCurve(0, plot.m_nAngle);
    // The view converts the click moved by (16, 16).
    const Point at = plot.m_curvePts[0][3];
    w.surface.Inject(MouseMessage::LButtonDblClk, {at.x - 16, 10000 - at.y - 16}, platform::MK_LBUTTON);
    EXPECT_EQ(plot.m_nSelected, 3);
    EXPECT_EQ(w.updates, 1);
    w.surface.Inject(MouseMessage::LButtonDblClk, {100, 5000}, platform::MK_LBUTTON);
    EXPECT_EQ(plot.m_nSelected, CPlot3D::kHitOutside);
}

TEST_F(Plot3DView, TheSameFileKeepsItsPointRangeAndAnotherStartsAfresh)
{
    Window w(100);
    w.Paint();
    CPlot3D& plot = w.Plot();
    plot.m_nFirst = 10;
    plot.m_nLast = 40;
    w.SetSpectrum(100, "cell.bin"); // reopened
    w.surface.Paint();
    EXPECT_EQ(plot.m_nFirst, 10);
    EXPECT_EQ(plot.m_nLast, 40);
    w.SetSpectrum(100, "other.bin");
    w.surface.Paint();
    EXPECT_EQ(plot.m_strFileName, "other.bin");
    EXPECT_EQ(plot.m_nFirst, 0);
    EXPECT_EQ(plot.m_nLast, 100);
    // A new spectrum of another length under the same name shows all its points too.
    plot.m_nLast = 40;
    w.SetSpectrum(60, "other.bin");
    w.surface.Paint();
    EXPECT_EQ(plot.m_nPoints, 60);
    EXPECT_EQ(plot.m_nLast, 60);
}

TEST_F(Plot3DView, ArraysShorterThanFourRowsAreReadInBounds)
{
    struct Case {
        int points;
        size_t length;
        int curves;
    };
    const Case cases[] = {
        {100, 250, 1},  // Z' and Z'' fit, the second spectrum does not
        {100, 399, 1},  // one value short of the second spectrum
        {100, 400, 1},  // the second spectrum is read, all zero: still one curve
        {3000, 4000, 0} // longer than a curve holds, and Z'' does not fit
    };
    for (const Case& c : cases) {
        Window w(c.points, c.length);
        w.Paint();
        EXPECT_EQ(w.Plot().m_nCurves, c.curves) << c.points << " in " << c.length;
        EXPECT_EQ(w.draws, c.curves > 0 ? 1 : 0);
    }
}

TEST_F(Plot3DView, OnlyTheEditorsWindowShowsTheEditorAndTheStateFollowsTheGlobalFlag)
{
    Window editor, plot;
    editor.Paint();
    plot.Paint();
    plot.draws = editor.draws = 0;
    // The first window's document switches the circuit editor on.
    editor.doc.m_bCircuitEditorOn = 1;
    g_bCircuitEditorMode = 1;
    editor.Paint();
    editor.surface.RunDeferred(); // the editor's pass follows the paint
    plot.Paint();
    plot.surface.RunDeferred();
    EXPECT_GT(editor.editorPaints, 0);
    EXPECT_EQ(plot.editorPaints, 0) << "its own document has no editor";
    EXPECT_EQ(plot.draws, 0) << "the 3-D plot rests while the editor is on anywhere";
    // The editor is left: the other window's plot draws again.
    editor.doc.m_bCircuitEditorOn = 0;
    g_bCircuitEditorMode = 0;
    plot.Paint();
    EXPECT_GT(plot.draws, 0);
}

// Stroke widths (device units) by colour, and the height of a text, in one drawing.
struct Look {
    std::map<platform::COLORREF, int> thinnest, thickest;
    int titleHeight = 0;
};
Look LookOf(const platform::RecordingBackend& records)
{
    Look look;
    for (const GfxRecord& r : records.Records()) {
        if (r.kind == GfxRecord::Kind::Text && r.text.text == "Freq(Hz)")
            look.titleHeight = std::abs(r.text.font.height);
        if (r.kind != GfxRecord::Kind::Polyline) continue;
        const int w = r.state.pen.width;
        auto [thin, newThin] = look.thinnest.emplace(r.state.pen.color, w);
        if (!newThin) thin->second = std::min(thin->second, w);
        auto [thick, newThick] = look.thickest.emplace(r.state.pen.color, w);
        if (!newThick) thick->second = std::max(thick->second, w);
    }
    return look;
}

TEST_F(Plot3DView, APrintedPageIsDrawnAtThePrintersScale)
{
    Window w(20, 4096, {640, 480});
    w.Paint();
    ASSERT_EQ(w.draws, 1);
    const Look screen = LookOf(w.surface.Recorder());

    // A landscape letter page at 1200 dpi.
    const platform::DeviceCaps page{13200, 10200, 1200, 1200, true, 1200.0 / 96.0};
    host_.SetPrintPage(page);
    w.view.OnFilePrint(false);
    ASSERT_EQ(host_.PrintJobs().size(), 1u);
    ASSERT_EQ(w.draws, 2);
    // The page rectangle: its width in dots, its height as the page's millimetres give it
    // (279 x 216 mm): 13200 x 216 / 279.
    const CPlot3D& plot = w.Plot();
    EXPECT_EQ(plot.m_rcWindow.right, 13200);
    EXPECT_NEAR(plot.m_rcWindow.bottom, 13200.0 * 216.0 / 279.0, 1.0);
    const Look printed = LookOf(*host_.PrintJobs()[0]);
    for (const auto& [colour, width] : screen.thickest) {
        if (!printed.thinnest.count(colour)) continue;
        EXPECT_GE(printed.thinnest.at(colour), 1200.0 / 96.0 * width) << std::hex << colour;
    }
    EXPECT_TRUE(printed.thinnest.count(platform::RGB(255, 0, 0))) << "the curve is printed";
    ASSERT_GT(screen.titleHeight, 0);
    EXPECT_GE(printed.titleHeight, 1200.0 / 96.0 * screen.titleHeight) << "the fonts scale with the page";

    // A job with an output file becomes a one-page PDF with the plot's titles.
    const char* base = std::getenv("QRX_TEST_TMP");
    const std::filesystem::path dir = base != nullptr ? base : std::filesystem::temp_directory_path();
    const std::string path = (dir / "plot3d_print.pdf").string();
    std::filesystem::remove(path);
    platform::PrintSettings toFile;
    toFile.outputFile = path;
    host_.AnswerPrintDialog(true, toFile);
    w.view.OnFilePrint(true);
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    const std::string pdf = text.str();
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
    EXPECT_NE(pdf.find("(Freq\\(Hz\\)) Tj"), std::string::npos);
}

} // namespace
} // namespace qrx
