// The circuit editor printed from the plot view: the page gets the circuit at the printer's
// resolution (no hairlines, labels raised by the printed offset) and a PDF file names its
// elements.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "sim/impedance/circuit_view_entry.h"
#include "sim/impedance/imp_sim.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::GfxRecord;

class CircuitPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.Install();
        doc.m_presentParams.m_nTechnique = TECH_IMP;
        doc.m_bCircuitEditorOn = 1;
        view.m_circuit.paint = [this](platform::DeviceContext& dc, const platform::Rect& client, bool printing) {
            CircuitEditorPaint(doc, dc, client, printing);
        };
        view.Attach(&surface);
        CImpSim& s = doc.ImpSim();
        auto place = [&s](int command, int x, int y, const char* name) {
            s.m_nPendingCommand = command;
            s.AddElement();
            CImpElement& e = s.m_elements[s.m_nElements];
            e.m_nX = x;
            e.m_nY = y;
            e.SetName(name);
            return s.m_nElements;
        };
        const int rs = place(6, 2000, 5000, "Rs");
        const int rct = place(6, 5000, 4000, "Rct");
        const int cdl = place(7, 5000, 6000, "Cdl");
        platform::RecordingBackend scratch;
        platform::DeviceContext dc(scratch);
        for (auto [a, b] :
             {std::pair{1, -rs}, std::pair{rs, -rct}, std::pair{rs, -cdl}, std::pair{rct, -2}, std::pair{cdl, -2}}) {
            s.AddWire(dc, a, b);
            s.AppendLink(a, b);
            s.AppendLink(b, a);
        }
        // The view's own paint once, so that the editor knows the view.
        surface.Paint();
        surface.RunDeferred();
    }
    void TearDown() override { g_bReapplyToolbars = 0; }

    platform::ScriptedHost host;
    CLbDoc doc;
    platform::RecordingViewSurface surface{{900, 500}};
    CLbView view{doc};
};

TEST_F(CircuitPrint, OnScreenThePassRunsAfterThePaint)
{
    surface.Recorder().Clear();
    surface.Paint();
    EXPECT_EQ(surface.PendingDeferred(), 1u);
    surface.Paint(); // a second paint before the pass does not queue another
    EXPECT_EQ(surface.PendingDeferred(), 1u);
    surface.Recorder().Clear();
    surface.RunDeferred();
    EXPECT_FALSE(surface.Recorder().Texts().empty());
    EXPECT_GE(surface.Shows(), 1);
}

TEST_F(CircuitPrint, AHighResolutionPageHasNoHairlines)
{
    host.SetPrintPage(platform::DeviceCaps{13200, 10200, 1200, 1200, true, 1200.0 / 96.0});
    view.OnFilePrint(false);
    ASSERT_EQ(host.PrintJobs().size(), 1u);
    const platform::RecordingBackend& job = *host.PrintJobs()[0];
    int strokes = 0, thin = 0;
    for (const GfxRecord& r : job.Records()) {
        if (r.kind != GfxRecord::Kind::Polyline) continue;
        ++strokes;
        if (r.state.pen.width < 12) ++thin; // 12.5 dots per screen pixel
    }
    EXPECT_GT(strokes, 20);
    EXPECT_EQ(thin, 0);
    bool labelled = false;
    for (const GfxRecord& r : job.Records())
        if (r.kind == GfxRecord::Kind::Text && r.text.text == "Rct") {
            labelled = true;
            EXPECT_GT(-r.text.font.height, 100); // a readable size on a 1200 dpi page
        }
    EXPECT_TRUE(labelled);
    // The page is mapped over its whole width.
    int right = 0;
    for (const GfxRecord& r : job.Records())
        for (const platform::Point& p : r.device) right = std::max(right, p.x);
    EXPECT_GT(right, 13200 * 9 / 10);

    const char* base = std::getenv("QRX_TEST_TMP");
    const std::filesystem::path dir = base ? base : std::filesystem::temp_directory_path();
    const std::string path = (dir / "circuit_print.pdf").string();
    std::filesystem::remove(path);
    platform::PrintSettings toFile;
    toFile.outputFile = path;
    host.AnswerPrintDialog(true, toFile);
    view.OnFilePrint(true);
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("%PDF-", 0), 0u);
    EXPECT_NE(text.str().find("(Cdl) Tj"), std::string::npos);
}

} // namespace
} // namespace qrx
