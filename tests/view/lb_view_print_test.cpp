// Printing the plot view under the test host, whose printer has no device behind it: each
// job draws on a recording page, a high-resolution page gets strokes and text at the
// page's scale, and a job with an output file becomes a one-page PDF.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::GfxRecord;

class PlotViewPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        g_bReapplyToolbars = 0;
        host_.Install();
        ASSERT_TRUE(doc_.AllocateDataArrays(2048));
        ParamSet& p = doc_.m_presentParams;
        p.m_nTechnique = 0;
        p.m_nPointCount = 300;
        p.m_fInitE = p.m_fLowE = -0.2f;
        p.m_fHighE = 0.6f;
        p.m_fInitPN = 1.0f;
        p.m_fSampleInterval = 0.005f;
        p.m_nFirstSegment = 1;
        p.m_nLastSegment = 2;
        for (int i = 0; i < 300; ++i) {
            const float t = float(i) / 300.0f;
            const float e = t < 0.5f ? -0.2f + 1.6f * t : 0.6f - 1.6f * (t - 0.5f);
            doc_.m_pXRaw[size_t(i)] = e;
            doc_.m_pYRaw[size_t(i)] = 2e-6f * std::sin(8.0f * e) * (t < 0.5f ? 1.0f : -1.0f);
        }
        doc_.PrepareDisplayData();
        doc_.m_displayedParams.m_strHeader = "Printed voltammogram";
        g_appSettings.g_bPrintHeader = 1;
    }
    void TearDown() override
    {
        g_appSettings = CAppSettings();
        g_bReapplyToolbars = 0;
    }

    platform::ScriptedHost host_;
    CLbDoc doc_;
    CLbView view_{doc_};
};

TEST_F(PlotViewPrint, AHighResolutionPageGetsStrokesAndTextAtItsScale)
{
    platform::DeviceCaps page{13200, 10200, 1200, 1200, true, 1200.0 / 96.0};
    host_.SetPrintPage(page);
    view_.OnFilePrint(false);
    ASSERT_EQ(host_.PrintJobs().size(), 1u);
    const platform::RecordingBackend& job = *host_.PrintJobs()[0];
    ASSERT_TRUE(view_.m_lastPaint.drewPlot);
    EXPECT_EQ(view_.m_nClientWidth, 13200);
    int strokes = 0, thin = 0;
    for (const GfxRecord& r : job.Records()) {
        if (r.kind != GfxRecord::Kind::Polyline || r.state.pen.style == platform::PS_NULL) continue;
        ++strokes;
        if (r.state.pen.width < 12) ++thin; // 1200 / 96 = 12.5 dots per screen pixel
    }
    EXPECT_GT(strokes, 100);
    EXPECT_EQ(thin, 0) << "no hairlines on a 1200 dpi page";
    // The header text is about as tall on paper as on a 96 dpi screen of the page's width:
    // at least a tenth of an inch.
    bool header = false;
    for (const GfxRecord& r : job.Records())
        if (r.kind == GfxRecord::Kind::Text && r.text.text == "Printed voltammogram") {
            header = true;
            EXPECT_GE(std::abs(r.text.font.height), 120);
        }
    EXPECT_TRUE(header);
    EXPECT_EQ(g_bReapplyToolbars, 1) << "the toolbars come back after printing";
    EXPECT_EQ(view_.m_bPrinting, 0);
}

TEST_F(PlotViewPrint, APortraitPageIsRefusedAndAJobWithAnOutputFileBecomesAOnePagePdf)
{
    platform::PrintSettings portrait;
    portrait.landscape = false;
    host_.AnswerPrintDialog(true, portrait);
    view_.OnFilePrint(true);
    EXPECT_EQ(host_.LastMessageText(),
              "The print orientation should be landscape.\nPlease use Print Setup command to set it properly.");
    EXPECT_EQ(doc_.m_bPrintContinue, 0);

    const char* base = std::getenv("QRX_TEST_TMP");
    std::filesystem::path dir = base != nullptr ? base : std::filesystem::temp_directory_path();
    const std::string path = (dir / "plot_view_print.pdf").string();
    std::filesystem::remove(path);
    platform::PrintSettings toFile;
    toFile.outputFile = path;
    host_.AnswerPrintDialog(true, toFile);
    view_.OnFilePrint(true);
    EXPECT_EQ(doc_.m_bPrintContinue, 1);
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    const std::string pdf = text.str();
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
    EXPECT_NE(pdf.find("(Printed voltammogram) Tj"), std::string::npos);
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
}

TEST_F(PlotViewPrint, PreviewDrawsOnItsOwnPageAndAsksForTheToolbars)
{
    int sent = 0;
    view_.m_sendToMainFrame = [&](int id) { sent = id; };
    view_.OnFilePrintPreview();
    ASSERT_EQ(host_.PrintJobs().size(), 1u);
    EXPECT_FALSE(host_.PrintJobs()[0]->Records().empty());
    EXPECT_EQ(sent, 32992);
    EXPECT_EQ(host_.PagesPrinted(), 0);
}

TEST_F(PlotViewPrint, APrinterPageStartsNoRequestedRun)
{
    doc_.m_bRunning = 1;
    doc_.m_bRunStarted = 0;
    view_.OnFilePrint(false);
    EXPECT_EQ(doc_.m_bRunStarted, 0) << "the run waits for the view's own paint";
    EXPECT_EQ(view_.m_nRequestsStarted, 0);
    doc_.m_bRunning = 0;
}

} // namespace
} // namespace qrx
