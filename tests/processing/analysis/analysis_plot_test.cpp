// The plots that Analysis > Calibration Curve, Standard Addition and Special Analysis leave
// on display, painted by the plot view on a recording surface: the points, the fitted line
// and its result lines, and the Tafel lines with the corrosion results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "processing/analysis/calib_dialogs.h"
#include "processing/analysis/corrosion_dialog.h"
#include "processing/line_fit.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::GfxRecord;

// Runs the analysis commands with scripted dialogs, paints the plot view on a recording surface
// and looks for the results among the recorded drawing calls. A dialog's script is queued first,
// then the document's command takes it and leaves a plot behind, and the paint turns that plot
// into text and line records. Fitted lines are told from other drawing by their inverting pen
// mode. The Tafel tests use a made-up curve with known corrosion values, once placed directly in
// the document and once written to a file and opened.
class AnalysisPlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        host_.Install();
        // The dialogs keep their last values in these globals, so they are emptied lest one test
        // fill the fields of the next.
        g_calibrationMemory = {};
        g_stdAdditionMemory = {};
        ASSERT_TRUE(doc_.AllocateDataArrays(4096));
        view_.Attach(&surface_);
    }
    void TearDown() override { g_appSettings = CAppSettings(); }
    // Paints twice and keeps the records of the second paint alone. Without the clearing in
    // between, a line drawn in both paints would be counted twice by InvertedLines.
    void Paint()
    {
        surface_.Paint();
        surface_.Recorder().Clear();
        surface_.Paint();
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (const GfxRecord& r : surface_.Recorder().Records())
            if (r.kind == GfxRecord::Kind::Text) out.push_back(r.text.text);
        return out;
    }
    // Compares whole strings, so "Slp = 2" does not match a text such as "Slp = 2.5".
    bool Shows(const std::string& text)
    {
        const std::vector<std::string> t = Texts();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    // R2_NOT inverts the pixels under the pen. Counting polylines drawn that way picks out the
    // fitted lines and leaves out those drawn in other modes.
    int InvertedLines()
    {
        int n = 0;
        for (const GfxRecord& r : surface_.Recorder().Records())
            if (r.kind == GfxRecord::Kind::Polyline && r.state.rop2 == platform::R2_NOT) ++n;
        return n;
    }

    platform::ScriptedHost host_;
    CLbDoc doc_;
    platform::RecordingViewSurface surface_{{900, 600}};
    // Takes a reference to doc_, so it must stay declared after it: members are built in this
    // order and destroyed in reverse.
    CLbView view_{doc_};
};

TEST_F(AnalysisPlot, CalibrationAndStandardAdditionShowTheirLines)
{
    // The standards are (1, 3), (2, 5) and (3, 7), with an unknown height of 9. The script must be
    // queued before the command that opens the dialog.
    host_.QueueDialog(platform::DialogScript(IDD_CALIBRATION_CURVE)
                          .SetText(IDC_CAL_CONC1, "1")
                          .SetText(IDC_CAL_HEIGHT1, "3")
                          .SetText(IDC_CAL_CONC1 + 1, "2")
                          .SetText(IDC_CAL_HEIGHT1 + 1, "5")
                          .SetText(IDC_CAL_CONC1 + 2, "3")
                          .SetText(IDC_CAL_HEIGHT1 + 2, "7")
                          .SetText(IDC_CAL_UNKNOWN_HEIGHT, "9")
                          .Click(IDC_CAL_PLOT));
    doc_.OnCalibrationCurve();
    Paint();
    // y = 2x + 1 through the standards; the unknown at (9 - 1) / 2.
    EXPECT_TRUE(Shows("Slp = 2")) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(Shows("Int = 1"));
    EXPECT_TRUE(Shows("Cor = 1.00000"));
    EXPECT_TRUE(Shows("Conc. = 4"));
    EXPECT_EQ(InvertedLines(), 1) << "the fitted line";
    // The ranges include the origin.
    EXPECT_LE(view_.m_fXMin, 0.0f);

    // The unknown counts as the point (0, 2), so with (1, 4) and (2, 6) the slope is 2 and the
    // concentration 2 / 2 = 1.
    host_.QueueDialog(platform::DialogScript(IDD_STANDARD_ADDITION)
                          .SetText(IDC_CAL_UNKNOWN_HEIGHT, "2")
                          .SetText(IDC_CAL_CONC1, "1")
                          .SetText(IDC_CAL_HEIGHT1, "4")
                          .SetText(IDC_CAL_CONC1 + 1, "2")
                          .SetText(IDC_CAL_HEIGHT1 + 1, "6")
                          .Click(IDC_CAL_PLOT));
    doc_.OnStandardAddition();
    Paint();
    // Exactly y = 2x + 2: the line meets zero at -1.
    EXPECT_TRUE(Shows("Slp = 2")) << ::testing::PrintToString(Texts());
    // The line does cross at 2, but a standard addition plot does not list the intercept.
    EXPECT_FALSE(Shows("Int = 2"));
    EXPECT_TRUE(Shows("Conc. = 1"));
    EXPECT_LE(view_.m_fXMin, -1.0f) << "the x range reaches back to minus the concentration";
    // Together with the check above this keeps the left end between -2 and -1: far enough to show
    // the crossing, without a wide empty margin.
    EXPECT_GT(view_.m_fXMin, -2.0f);
}

TEST_F(AnalysisPlot, SpecialAnalysisMarksTheTafelLines)
{
    ParamSet& p = doc_.m_presentParams;
    ParamSet& d = doc_.m_displayedParams;
    const int n = 501;
    for (int k = 0; k < n; ++k) {
        const double e = -0.25 + 0.001 * k;
        // Two exponentials of 60 mV a decade that cancel at -0.012 V, each with a current of 1e-6
        // A there. These are the corrosion potential and current that the analysis should find.
        const double i = 1e-6 * (std::pow(10.0, (e + 0.012) / 0.06) - std::pow(10.0, -(e + 0.012) / 0.06));
        doc_.m_pXRaw[size_t(k)] = doc_.m_pXDisp[size_t(k)] = float(e);
        doc_.m_pYRaw[size_t(k)] = float(i);
        // The displayed data is the logarithm of the size of the current. The floor of 1e-15 keeps
        // it finite, at -15, around k = 238, where e reaches -0.012 and the two branches cancel.
        doc_.m_pYDisp[size_t(k)] = float(std::log10(std::max(std::fabs(i), 1e-15)));
    }
    p.m_nTechnique = d.m_nTechnique = TECH_TAFEL;
    p.m_nPointCount = d.m_nPointCount = n;
    // Set to the number of points, not to the index of the last one, which is 500.
    d.m_nLastIndex = n;
    d.m_fInitE = -0.25f, d.m_fFinalE = 0.25f, d.m_fSampleInterval = 0.001f;
    p.m_fSegments = 1;
    host_.QueueDialog(platform::DialogScript(IDD_CORROSION).Ok());
    doc_.OnSpecialAnalysis();
    ASSERT_EQ(doc_.m_bTafelAnalysis, 1);
    view_.m_bShowResults = 1;
    Paint();
    EXPECT_EQ(InvertedLines(), 2) << "the cathodic and the anodic line";
    bool current = false;
    // Finding the text at position 0 makes this a prefix test, so the number behind the label is
    // left open.
    for (const std::string& t : Texts()) current = current || t.rfind("Corr i (A)=", 0) == 0;
    EXPECT_TRUE(current) << ::testing::PrintToString(Texts());
}

TEST_F(AnalysisPlot, SpecialAnalysisOnATafelFileFromDisk)
{
    // A Tafel scan written as a save writes it, opened as File > Open opens it.
    const char* root = std::getenv("QRX_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(root && *root ? root : "/tmp") / "analysis";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "tafel.bin").string();
    {
        // A document of its own writes the file and is gone before doc_ opens it, so doc_ can know
        // the scan only from the disk.
        CLbDoc src;
        ASSERT_TRUE(src.AllocateDataArrays(size_t(g_nDataLength)));
        ParamSet& p = src.m_presentParams;
        const int n = 501;
        p.m_nTechnique = TECH_TAFEL;
        p.m_strTechAbbrev = "TAFEL";
        p.m_strTechName = "Tafel Plot";
        p.m_strHeader = "iron in brine";
        p.m_bElectrodeOn[0] = 1;
        p.m_nPointCount = n;
        p.m_nFirstSegment = p.m_nLastSegment = 1;
        p.m_nFirstIndex = 0;
        p.m_nLastIndex = n;
        p.m_fInitE = -0.25f;
        p.m_fFinalE = p.m_fHighE = 0.25f;
        p.m_fLowE = -0.25f;
        p.m_fInitPN = 1.0f;
        p.m_fSegments = 1;
        p.m_fScanRate = 0.001f;
        p.m_fSampleInterval = 0.001f;
        p.m_fElectrodeArea = 1;
        for (int k = 0; k < n; ++k) {
            const double e = -0.25 + 0.001 * k;
            src.m_pXRaw[size_t(k)] = float(e);
            // The same curve as in the test above: 1e-6 A at -0.012 V with 60 mV a decade on both
            // sides.
            src.m_pYRaw[size_t(k)] =
                float(1e-6 * (std::pow(10.0, (e + 0.012) / 0.06) - std::pow(10.0, -(e + 0.012) / 0.06)));
        }
        src.PrepareDisplayData();
        CDataFileRec rec;
        // The record is filled from the document and then written; SaveByName answers 1 on
        // success.
        FillRecordFromDocument(rec, src, "Ag/AgCl", src.m_nModel);
        ASSERT_EQ(rec.SaveByName(path), 1);
    }
    ASSERT_TRUE(doc_.OnOpenDocument(path));
    host_.QueueDialog(platform::DialogScript(IDD_CORROSION)
                          .SetText(IDC_CORR_FORMULA_WEIGHT, "55.85")
                          .SetText(IDC_CORR_ELECTRONS, "2")
                          .SetText(IDC_CORR_DENSITY, "7.87")
                          .Ok());
    doc_.OnSpecialAnalysis();
    // Messages are joined into one string, so a failure prints what the program complained about
    // and not just a count.
    std::string errors;
    for (const auto& m : host_.MessageBoxes()) errors += m.request.text + "\n";
    EXPECT_EQ(errors, "");
    ASSERT_EQ(doc_.m_bTafelAnalysis, 1);
    // The current comes from lines fitted to the data, so 5 percent either way is allowed.
    EXPECT_NEAR(doc_.m_fCorrCurrent, 1e-6, 0.05e-6);
    // By Faraday's law, with 55.85 / 2 = 27.925 g per mole of electrons and an area of 1: 1e-6 *
    // 27.925 / (96485 * 7.87) is 3.678e-11 cm/s. Over a year of 365 days that is 0.00116 cm, or
    // 0.4566 mil.
    EXPECT_NEAR(doc_.m_fCorrRateMilYear, 0.4566, 0.4566 * 0.05);
    view_.m_bShowResults = 1;
    Paint();
    EXPECT_EQ(InvertedLines(), 2);
}

} // namespace
} // namespace qrx
