// Sim > CV Simulate's approach curve and Sim > CV Fitting on approach and scan curves, on a
// document with the scripted host answering the approach curve dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "commands/command_ids.h"
#include "document/command_states.h"
#include "document/lb_doc.h"
#include "document/program_version.h"
#include "document/ui_mode_flags.h"
#include "platform/clock/local_time.h"
#include "platform/scripted/scripted_host.h"
#include "platform/ui/command.h"
#include "run/secm/dialogs/pac_fit_dialog.h"
#include "sim/cv/approach_curves.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;

// Each test queues its dialog answers on host_, runs the simulation directly or the fit through
// target_, then reads the outcome back from doc_ and the host's records. Nothing is drawn or typed
// by hand, so an answer has to be queued before the call that opens the dialog.
class ApproachCurvesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        InstallPacFitDialog(doc_);
        // The capacity matters to several tests: a fit stores the theory behind the data and so
        // needs twice the points. 400 points take 800 places and 1000 take 2000, while 3000 would
        // need 6000.
        ASSERT_TRUE(doc_.AllocateDataArrays(4096));
        doc_.m_presentParams.m_nTechnique = TECH_PAC;
        // The same 5 um that Answer types by default and that PutRecordedCurve uses to turn radii
        // into positions. Changing one alone puts the recorded curve on another scale than the
        // fit.
        doc_.m_presentParams.m_fTipRadius = 5.0f;
        RegisterDocumentCommandStates(target_, doc_);
        RegisterDocumentCvFitCommands(target_, doc_);
    }
    // The dialog answered with OK after the given settings.
    void Answer(float rg, int substrate, int dimensionless, const char* radius = "5", const char* io = "1e-9")
    {
        // One script answers one opening of the dialog, so a test that simulates and then fits
        // calls this twice.
        host_.QueueDialog(DialogScript(kPacFitDialogId)
                              .SetText(kIdPacTipRadius, radius)
                              .SetText(kIdPacRgRatio, std::to_string(rg))
                              .Click(substrate ? kIdPacConductor : kIdPacInsulator)
                              .SetText(kIdPacCurrentAtInfinity, io)
                              .Check(kIdPacDimensionless, dimensionless)
                              .Ok());
    }
    // n points of a recorded approach curve (insulator RG 5, tip radius 5 um) whose nearest
    // point lies 0.3 radii from the substrate, positions growing towards the substrate.
    void PutRecordedCurve(int n)
    {
        ParamSet& p = doc_.m_presentParams;
        p.m_nPointCount = n;
        p.m_bSourceExperiment = 1;
        for (int i = 0; i < n; ++i) {
            // With n = 50 the first point has L = 0.3 + 0.02 * 49 = 1.28 and lies at 100 - 6.4 =
            // 93.6 um; the last has L = 0.3 and lies at 98.5 um.
            const float L = 0.3f + 0.02f * float(n - 1 - i);
            doc_.m_pXRaw[i] = 100.0f - 5.0f * L;
            doc_.m_pYRaw[i] = 2e-9f * float(1.0 - 0.7 / (1.0 + L)); // falls towards the substrate
        }
        doc_.CommitSetupToData();
        doc_.PrepareDisplayData();
    }
    // True means the command was handled, not that a curve was fitted: it also comes back after a
    // cancelled dialog and after a refusal. Tests have to look at the message boxes and the source
    // flags for the outcome.
    bool Fit() { return target_.ExecuteCommand(ID_CV_FITTING); }
    bool Enabled()
    {
        platform::CmdUI ui(ID_CV_FITTING);
        EXPECT_TRUE(target_.UpdateCommand(ui));
        return ui.Enabled();
    }

    // Members are destroyed in reverse order, so target_ goes before the document its commands
    // were registered with, and the scripted host goes last.
    platform::ScriptedHost host_;
    CLbDoc doc_;
    platform::CommandTarget target_;
};

TEST_F(ApproachCurvesTest, InsulatorCurveStartsAtTheSubstrateAndIsStoredAsComputedData)
{
    const platform::ScopedLocalTime clock({2026, 3, 4, 5, 6, 7});
    // These flags, the plot mode and the processed mark are given non-zero values first, so that
    // the zeros expected below show that the simulation cleared them and not that they were never
    // set.
    doc_.m_bRunning = 1;
    g_bRunning = 1;
    g_bStopRequest = 1;
    doc_.m_bCvSimRequested = 1;
    doc_.m_nPlotMode = 1;
    doc_.m_presentParams.m_bProcessed[3] = 1;
    Answer(1.1f, 0, 1);
    ASSERT_TRUE(SimulateApproachCurve(doc_));

    const ParamSet& p = doc_.m_presentParams;
    ASSERT_EQ(p.m_nPointCount, 1000);
    EXPECT_EQ(doc_.m_pXRaw[0], 0.0f);
    EXPECT_EQ(doc_.m_pYRaw[0], 0.0f); // RG 1.1, L = 0
    // The insulator curve has L = 0.01 q, so point 999 lies at 9.99 and point 40 at 0.4. The
    // conductor curve starts one step later, at 0.01.
    EXPECT_NEAR(doc_.m_pXRaw[999], 9.99f, 1e-5f);
    EXPECT_NEAR(doc_.m_pYRaw[40], 0.5925354f, 2e-6f); // L 0.4, outside evaluation
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(std::isfinite(doc_.m_pYRaw[i])) << i;

    // Direction 2 is the value the fit takes as Z for a scan curve.
    EXPECT_EQ(p.m_nScanDirection, 2);
    EXPECT_NEAR(p.m_fSampleInterval, 0.01f, 1e-6f);
    EXPECT_EQ(p.m_bSourceSimulation, 1);
    EXPECT_EQ(p.m_bSourceFit, 0);
    EXPECT_EQ(p.m_bSourceExperiment, 0);
    EXPECT_EQ(p.m_bProcessed[3], 0);
    EXPECT_EQ(p.m_nRunYear, 2026);
    EXPECT_EQ(p.m_nRunMonth, 3);
    EXPECT_EQ(p.m_nRunSecond, 7);
    EXPECT_EQ(p.m_nProgramVersion, g_nProgramVersion);
    EXPECT_EQ(doc_.m_displayedParams.m_nPointCount, 1000); // committed and shown
    EXPECT_EQ(doc_.m_strTitleText, "Sim Unsaved");
    EXPECT_EQ(doc_.m_nPlotMode, 0);
    EXPECT_EQ(doc_.m_bDataSaved, 0);
    EXPECT_EQ(doc_.m_bRunning, 0);
    EXPECT_EQ(g_bRunning, 0);
    EXPECT_EQ(g_bStopRequest, 0);
    EXPECT_EQ(doc_.m_bCvSimRequested, 0);
    EXPECT_EQ(host_.Beeps(), 1);
}

TEST_F(ApproachCurvesTest, ConductorCurveInMicrometresAndAmperes)
{
    Answer(10.0f, 1, 0, "2", "4e-9");
    ASSERT_TRUE(SimulateApproachCurve(doc_));
    // L = 0.01 (q + 1): X from 0.01 to 10 radii of 2 um; Y = 4e-9 A times the theory.
    EXPECT_NEAR(doc_.m_pXRaw[0], 0.02f, 1e-6f);
    EXPECT_NEAR(doc_.m_pXRaw[999], 20.0f, 1e-4f);
    // Tolerances are scaled by the 4e-9 A reference; a plain 1e-6 would accept any current of this
    // size. Index 9 gives L = 0.01 * 10 = 0.1.
    EXPECT_NEAR(doc_.m_pYRaw[9], 4e-9f * 8.327936f, 4e-9f * 2e-5f);   // L 0.1
    EXPECT_NEAR(doc_.m_pYRaw[99], 4e-9f * 1.547007f, 4e-9f * 2e-6f);  // L 1
    EXPECT_NEAR(doc_.m_pYRaw[999], 4e-9f * 1.019677f, 4e-9f * 2e-6f); // L 10
    // The accepted answers stay in the document: the tip radius in its parameter set, replacing
    // the 5 of SetUp, and the other three in the document itself.
    EXPECT_FLOAT_EQ(doc_.m_fPacRg, 10.0f);
    EXPECT_EQ(doc_.m_nPacSubstrate, 1);
    EXPECT_FLOAT_EQ(doc_.m_fPacIo, 4e-9f);
    EXPECT_FLOAT_EQ(doc_.m_presentParams.m_fTipRadius, 2.0f);
}

TEST_F(ApproachCurvesTest, CancelLeavesTheDocumentAlone)
{
    PutRecordedCurve(50);
    const ParamSet before = doc_.m_presentParams;
    const ZeroedFloatArray x = doc_.m_pXRaw;
    host_.QueueDialog(DialogScript(kPacFitDialogId).SetText(kIdPacRgRatio, "2").Cancel());
    EXPECT_FALSE(SimulateApproachCurve(doc_));
    host_.QueueDialog(DialogScript(kPacFitDialogId).SetText(kIdPacRgRatio, "2").Cancel());
    EXPECT_TRUE(Fit());
    EXPECT_TRUE(doc_.m_presentParams == before);
    EXPECT_EQ(doc_.m_pXRaw, x);
    // The script typed 2 before cancelling, so 5 here shows that the typed value was dropped.
    EXPECT_FLOAT_EQ(doc_.m_fPacRg, 5.0f);
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

// A document without the settings dialog (one that no window has set up) computes and fits
// nothing and shows nothing.
TEST_F(ApproachCurvesTest, WithoutTheSettingsDialogNothingHappens)
{
    PutRecordedCurve(50);
    doc_.m_stateHooks.probeApproachSettings = nullptr;
    const ParamSet before = doc_.m_presentParams;
    const ZeroedFloatArray x = doc_.m_pXRaw;
    EXPECT_FALSE(SimulateApproachCurve(doc_));
    EXPECT_TRUE(Fit());
    EXPECT_TRUE(doc_.m_presentParams == before);
    EXPECT_EQ(doc_.m_pXRaw, x);
    EXPECT_TRUE(host_.Dialogs().empty());
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(ApproachCurvesTest, FitRefusesWithErrorsBeforeTheDialog)
{
    struct Case {
        const char* name;
        // Nine and ten points mark the limit from both sides. The approach curve with ten points
        // passes with direction 0, so the direction matters for the scan curve but not for it.
        int technique, points, fitted, direction;
        const char* message; // nullptr: the dialog opens
    } const cases[] = {
        {"nine points", TECH_PAC, 9, 0, 0, "No data available."},
        {"ten points", TECH_PAC, 10, 0, 0, nullptr},
        {"fitted data", TECH_PAC, 50, 1, 0, "Can not fit fitted data."},
        {"scan curve along X", TECH_PSC, 50, 0, 0, "Can not fit non-Z direction data."},
        {"scan curve along Y", TECH_PSC, 50, 0, 1, "Can not fit non-Z direction data."},
        {"scan curve along Z", TECH_PSC, 50, 0, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.ClearRecords();
        PutRecordedCurve(c.points);
        // All three are set in every round because the document is shared by the cases and would
        // otherwise keep the previous case's values.
        doc_.m_presentParams.m_nTechnique = c.technique;
        doc_.m_presentParams.m_bSourceFit = c.fitted;
        doc_.m_presentParams.m_nScanDirection = c.direction;
        // A script is queued just for the cases that reach the dialog, so none is left over to
        // answer a later one.
        if (!c.message) host_.QueueDialog(DialogScript(kPacFitDialogId).Cancel());
        ASSERT_TRUE(Fit());
        if (c.message) {
            ASSERT_EQ(host_.MessageBoxes().size(), 1u);
            EXPECT_EQ(host_.MessageBoxes()[0].request.text, c.message);
            EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Error");
            EXPECT_TRUE(host_.Dialogs().empty());
        } else {
            EXPECT_TRUE(host_.MessageBoxes().empty());
            ASSERT_EQ(host_.Dialogs().size(), 1u);
            EXPECT_EQ(host_.Dialogs()[0].templateId, kPacFitDialogId);
        }
    }
}

TEST_F(ApproachCurvesTest, FitOfRecordedDataStoresDataAndTheoryAsAFit)
{
    const int n = 400;
    PutRecordedCurve(n);
    // Differs from the 2 that a simulation stores, so the check below can tell a kept direction
    // from an overwritten one.
    doc_.m_presentParams.m_nScanDirection = 1;
    Answer(5.0f, 0, 1);
    ASSERT_TRUE(Fit());
    ASSERT_TRUE(host_.MessageBoxes().empty());
    const ParamSet& p = doc_.m_presentParams;
    EXPECT_EQ(p.m_nPointCount, n);    // kept
    EXPECT_EQ(p.m_nScanDirection, 1); // kept
    EXPECT_EQ(p.m_bSourceSimulation, 0);
    EXPECT_EQ(p.m_bSourceFit, 1);
    EXPECT_EQ(doc_.m_strTitleText, "Sim Unsaved");
    // The record grows towards the substrate: its last point is the nearest, at distance 0
    // before the search moved the axis; the theory lies behind the data on the same axis.
    for (int i = 0; i < n; i += 31) {
        EXPECT_EQ(doc_.m_pXRaw[n + i], doc_.m_pXRaw[i]) << i;
        EXPECT_NEAR(doc_.m_pXRaw[i + 1] - doc_.m_pXRaw[i], 0.02f, 1e-4f) << i;
    }
    EXPECT_NEAR(p.m_fSampleInterval, 0.02f, 1e-4f);
    // The display shows both halves.
    EXPECT_EQ(doc_.m_displayedParams.m_nLastIndex, 2 * n);

    // A second fit of the same data is refused.
    host_.ClearRecords();
    // No answer is queued: the fit flag left by the first fit stops the command before the dialog
    // opens.
    ASSERT_TRUE(Fit());
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "Can not fit fitted data.");
}

TEST_F(ApproachCurvesTest, FitOfAComputedCurveKeepsItsDistances)
{
    Answer(5.0f, 0, 0, "10", "1e-9"); // in um and amperes
    ASSERT_TRUE(SimulateApproachCurve(doc_));
    // Copied beforehand because the fit writes its distances over the same array.
    const std::vector<float> x(doc_.m_pXRaw.begin(), doc_.m_pXRaw.begin() + 1000);
    Answer(5.0f, 0, 0, "10", "1e-9");
    ASSERT_TRUE(Fit());
    ASSERT_TRUE(host_.MessageBoxes().empty());
    EXPECT_EQ(doc_.m_presentParams.m_bSourceFit, 1);
    for (int q = 0; q < 1000; q += 77) {
        EXPECT_NEAR(doc_.m_pXRaw[q], x[q], 1e-4f) << q;
        // Back in amperes: the data and the theory agree.
        EXPECT_NEAR(doc_.m_pYRaw[q], doc_.m_pYRaw[1000 + q], 1e-14f) << q;
    }
}

TEST_F(ApproachCurvesTest, ZeroReferenceCurrentIsRefusedAndTheDataStay)
{
    const int n = 400;
    PutRecordedCurve(n);
    // Low indices are the far end of this record. The zeroed points run from L = 0.3 + 0.02 * 399
    // = 8.28 down to 4.3 at index 199, while the nearer 200 points keep their current.
    for (int i = 0; i < n - 200; ++i) doc_.m_pYRaw[i] = 0.0f; // nothing measured far away
    const ParamSet before = doc_.m_presentParams;
    const ZeroedFloatArray x = doc_.m_pXRaw, y = doc_.m_pYRaw;
    Answer(5.0f, 0, 1);
    ASSERT_TRUE(Fit());
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    // Looks for one word, so the rest of the message can be reworded without breaking the test.
    EXPECT_NE(host_.MessageBoxes()[0].request.text.find("reference"), std::string::npos);
    EXPECT_TRUE(doc_.m_presentParams == before);
    EXPECT_EQ(doc_.m_pXRaw, x);
    EXPECT_EQ(doc_.m_pYRaw, y);
}

TEST_F(ApproachCurvesTest, TooLongDataAreRefusedAndTheDataStay)
{
    // 3000 points leave no room for the theory in arrays of 4096.
    PutRecordedCurve(3000);
    const ZeroedFloatArray x = doc_.m_pXRaw, y = doc_.m_pYRaw;
    Answer(5.0f, 0, 1);
    ASSERT_TRUE(Fit());
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    // With the flag still 0, a later fit of these data is not turned away as already fitted.
    EXPECT_EQ(doc_.m_presentParams.m_bSourceFit, 0);
    EXPECT_EQ(doc_.m_pXRaw, x);
    EXPECT_EQ(doc_.m_pYRaw, y);
}

TEST_F(ApproachCurvesTest, CommandIsAvailableForTheProbeCurvesOnly)
{
    struct Case {
        int technique;
        int running;
        bool enabled;
    } const cases[] = {
        {TECH_PAC, 0, true}, {TECH_PSC, 0, true}, {TECH_PAC, 1, false}, {0, 0, false}, {1, 0, false}, {4, 0, false},
    };
    // No curve is recorded here, so availability depends on the technique and the running flag;
    // too few points are reported when the command is executed.
    for (const Case& c : cases) {
        doc_.m_presentParams.m_nTechnique = c.technique;
        doc_.m_bRunning = c.running;
        EXPECT_EQ(Enabled(), c.enabled) << c.technique << " " << c.running;
    }
}

} // namespace
} // namespace qrx
