// Control > Run Status against the emulated instrument: the locked three-state boxes, the iR
// test dropped on opening, the range check of the levels, the greyed bias choices and the
// purge and stir commands sent on OK.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/emulator_ports.h"
#include "link/instr_command.h"
#include "platform/scripted/scripted_host.h"
#include "run/run_executor.h"
#include "run/run_status_dialog.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using namespace run_status_ids;
using platform::DialogScript;
using test::Eventually;

// Each test starts an emulated instrument, queues a scripted dialog, opens Run Status through its
// command and then checks the document, the global settings or the instrument's state. SetUp
// leaves the emulator out because its model differs between cases, so a test must call Start
// before it opens the dialog.
class RunStatusTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        // The settings are one global object that OK writes to; the whole of it is saved here and
        // put back in TearDown, so a test may change any setting.
        savedSettings_ = g_appSettings;
        host_.Install();
        doc_ = std::make_unique<CLbDoc>();
        doc_->m_nModel = kModelNumberSm00;
        ParamSet& p = doc_->m_presentParams;
        p.m_nTechnique = TECH_CV;
        p.m_fScanRate = 0.1f;
        p.m_fSampleInterval = 0.001f;
        p.m_nSensIndex = 5;
        RegisterRunControlCommands(target_, *doc_);
    }
    void TearDown() override
    {
        g_appSettings = savedSettings_;
        EmulatorPortsTest::TearDown();
    }
    // A failed ASSERT here leaves only this helper, not the test that called it, so the test body
    // would run on without a link.
    void Start(const char* model)
    {
        emulator::EmulatorOptions options;
        options.model = model;
        StartEmulatorOn(1, options);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    // Opens Run Status through the command, as the menu does.
    void RunStatus(DialogScript script)
    {
        // The script has to be queued before the command, because the dialog plays it while the
        // command is still executing; results captured by a script can be read as soon as this
        // returns.
        host_.QueueDialog(std::move(script));
        ASSERT_TRUE(target_.ExecuteCommand(ID_RUN_STATUS));
    }
    emulator::InstrumentState State()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    }
    // Counts completed frames of every kind since this emulator started, so a caller compares
    // totals and not one command's count.
    size_t Frames()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.Frames().size(); });
    }

    CAppSettings savedSettings_;
    platform::ScriptedHost host_;
    platform::CommandTarget target_;
    std::unique_ptr<CLbDoc> doc_;
};

// A new document knocks one mercury drop before a run: Run Status shows 1.
TEST_F(RunStatusTest, ANewDocumentStartsWithOneDrop)
{
    Start("Sm00");
    std::string shown;
    // Cancel stores nothing from the boxes, so the count checked in the document below is the one
    // it was created with.
    RunStatus(DialogScript(kTemplateId).Do([&](platform::Dialog& d) { shown = d.GetItemText(kDrops); }).Cancel());
    EXPECT_EQ(shown, "1");
    EXPECT_EQ(doc_->m_nDropCount, 1);
}

TEST_F(RunStatusTest, BulkElectrolysisKeepsSmoothingOffAndOkStoresZero)
{
    Start("Sm00");
    g_appSettings.g_bSmoothAfterRun = 1;
    doc_->m_presentParams.m_nTechnique = TECH_BE;
    int shown = -1, afterClick = -1;
    // Two clicks tell a locked box from a live one: a three-state box starting at 2 would step to
    // 0 and then to 1, while this one must still read 2.
    RunStatus(DialogScript(kTemplateId)
                  .Do([&](platform::Dialog& d) { shown = d.Item(kSmoothAfterRun).GetCheck(); })
                  .Click(kSmoothAfterRun)
                  .Click(kSmoothAfterRun)
                  .Do([&](platform::Dialog& d) { afterClick = d.Item(kSmoothAfterRun).GetCheck(); })
                  .Ok());
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(afterClick, 2);
    // The setting was 1 before the dialog, so 0 shows that OK neither kept the old value nor
    // stored the box's 2.
    EXPECT_EQ(g_appSettings.g_bSmoothAfterRun, 0);

    // Another technique toggles it as usual.
    doc_->m_presentParams.m_nTechnique = TECH_CV;
    // The box opens at the 0 stored by the first half, and a single click makes it 1.
    RunStatus(DialogScript(kTemplateId)
                  .Do([&](platform::Dialog& d) { shown = d.Item(kSmoothAfterRun).GetCheck(); })
                  .Click(kSmoothAfterRun)
                  .Ok());
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(g_appSettings.g_bSmoothAfterRun, 1);
}

TEST_F(RunStatusTest, AutomaticIrTestOfAnotherStageIsDroppedOnOpeningEvenOnCancel)
{
    Start("Sm00");
    doc_->m_bIrAutomatic = 1;
    doc_->m_nIrStage = 99; // no converter stage has this number
    doc_->m_bIrTested = 1;
    doc_->m_nIrNextRun = 1;
    doc_->m_presentParams.m_fIrCompTestR = 120.0f;
    int shown = -1, afterClick = -1;
    RunStatus(DialogScript(kTemplateId)
                  .Do([&](platform::Dialog& d) { shown = d.Item(kIrCompNextRun).GetCheck(); })
                  .Click(kIrCompNextRun)
                  .Do([&](platform::Dialog& d) { afterClick = d.Item(kIrCompNextRun).GetCheck(); })
                  .Cancel());
    EXPECT_EQ(shown, 2); // automatic without a valid test: indeterminate, not switchable
    EXPECT_EQ(afterClick, 2);
    // The dialog ended with Cancel, so these three fields can only have been cleared by the
    // opening itself.
    EXPECT_EQ(doc_->m_nIrNextRun, 0);
    EXPECT_EQ(doc_->m_bIrTested, 0);
    EXPECT_EQ(doc_->m_presentParams.m_fIrCompTestR, 0.0f);

    // Manual compensation: the box toggles and OK keeps it.
    doc_->m_bIrAutomatic = 0;
    // The first half left the next-run flag at 0, so the box opens clear and one click gives the 1
    // checked below.
    RunStatus(DialogScript(kTemplateId)
                  .Do([&](platform::Dialog& d) { shown = d.Item(kIrCompNextRun).GetCheck(); })
                  .Click(kIrCompNextRun)
                  .Ok());
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(doc_->m_nIrNextRun, 1);
}

TEST_F(RunStatusTest, LevelOutOfRangeIsRefusedAndTheDialogStays)
{
    Start("Sm00");
    doc_->m_fAbortCurrentAbove = 0.5f;
    bool openAfterOk = false;
    // The refused OK leaves the dialog open, so the script needs the Cancel to end it. 11 is
    // refused here and 10 accepted below, so the upper limit itself is a legal level.
    RunStatus(DialogScript(kTemplateId)
                  .SetText(kLevelCurrentAbove, "11")
                  .Ok()
                  .Do([&](platform::Dialog& d) { openAfterOk = d.IsOpen(); })
                  .Cancel());
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(doc_->m_fAbortCurrentAbove, 0.5f);
    ASSERT_FALSE(host_.MessageBoxes().empty()); // the range message

    RunStatus(DialogScript(kTemplateId).SetText(kLevelCurrentAbove, "10").Click(kAbortCurrentAbove).Ok());
    EXPECT_EQ(doc_->m_fAbortCurrentAbove, 10.0f);
    // Mode 2 is the number for which CheckAbortLevel compares the current with the high limit.
    EXPECT_EQ(doc_->m_nAbortMode, 2);
}

TEST_F(RunStatusTest, UnusedBiasChoicesAreGreyedButTheirValuesKept)
{
    Start("Sm00");
    doc_->m_nIBiasMode = 3;
    doc_->m_fIBiasManual = 0.25f;
    // Each flag starts at the opposite of its expected value, so a script step that never ran
    // would fail the checks.
    bool beforeRunEnabled = true, manualEnabled = true, currentEnabled = true, afterQuietEnabled = false;
    RunStatus(DialogScript(kTemplateId)
                  .Do([&](platform::Dialog& d) {
                      beforeRunEnabled = d.Item(kBiasBeforeRun).IsEnabled();
                      manualEnabled = d.Item(kBiasManual).IsEnabled();
                      currentEnabled = d.Item(kBiasCurrent).IsEnabled();
                      afterQuietEnabled = d.Item(kBiasAfterQuiet).IsEnabled();
                  })
                  .Ok());
    EXPECT_FALSE(beforeRunEnabled);
    EXPECT_FALSE(manualEnabled);
    EXPECT_FALSE(currentEnabled);
    EXPECT_TRUE(afterQuietEnabled);
    // OK must not take a greyed choice as cleared: the mode and the manual value come back as they
    // went in.
    EXPECT_EQ(doc_->m_nIBiasMode, 3);
    EXPECT_FLOAT_EQ(doc_->m_fIBiasManual, 0.25f);
}

// One case names its model twice, as the emulator's text and as the document's number, and the two
// must agree. The last field is the stirrer state expected after OK.
struct StirCase {
    const char* emulatorModel;
    int model;
    int stirBetweenRuns;
    bool stirring;
};

TEST_F(RunStatusTest, OkSwitchesPurgeAndStirBetweenRuns)
{
    // The Lx00 series has its stirrer switched off even with stirring between runs.
    for (const StirCase c : {StirCase{"Sm00", kModelNumberSm00, 1, true}, StirCase{"Lx00", kModelNumberLx00, 1, false},
                             StirCase{"Sm00", kModelNumberSm00, 0, false}}) {
        SCOPED_TRACE(c.emulatorModel);
        Start(c.emulatorModel);
        doc_->m_nModel = c.model;
        // The stirrer and the gas are on before the dialog opens.
        {
            // Both are switched on first so that an off state at the end proves a command was sent
            // and is not just the emulator's starting state.
            CInstrCommand cmd;
            cmd.m_nModel = c.model;
            cmd.m_nStirLineLevel = 1;
            cmd.StirOn();
            cmd.PurgeOn();
        }
        // The instrument takes frames in on its own time. Waiting for the stir and purge frames,
        // then for two more after OK, makes four in total and keeps the state from being read too
        // early.
        ASSERT_TRUE(Eventually([&] { return Frames() >= 2; }));
        g_appSettings.g_bPurgeBetweenRuns = 0;
        g_appSettings.g_bStirBetweenRuns = c.stirBetweenRuns;
        RunStatus(DialogScript(kTemplateId).Ok());
        ASSERT_TRUE(Eventually([&] { return Frames() >= 4; }));
        const auto st = State();
        EXPECT_FALSE(st.purging);
        EXPECT_EQ(st.stirring, c.stirring);
        // Port 1 is reused by the next case with another model, so this emulator has to end first.
        Emu(1).Stop();
    }
}

TEST_F(RunStatusTest, RunClosesWithOkAndStartsARunWithoutPurgeOrStir)
{
    Start("Sm00");
    RunStatus(DialogScript(kTemplateId).SetText(kDrops, "3").Click(kRun));
    ASSERT_FALSE(host_.Dialogs().empty());
    EXPECT_EQ(host_.Dialogs().back().result, platform::IDOK);
    EXPECT_EQ(doc_->m_nDropCount, 3);
    EXPECT_EQ(doc_->m_bRunning, 1); // the experiment is requested
    // Run stores the fields as OK does, here the 3 drops, but sends neither the purge nor the stir
    // command.
    EXPECT_EQ(Frames(), 0u);
    doc_->m_bRunning = 0;
    g_bRunning = 0;

    // Nothing opens while a run is requested.
    doc_->m_bRunning = 1;
    // The document's flag alone, with the global one at 0, keeps the dialog shut. The command
    // still counts as executed, so only the unchanged number of dialogs shows it.
    const size_t dialogs = host_.Dialogs().size();
    ASSERT_TRUE(target_.ExecuteCommand(ID_RUN_STATUS));
    EXPECT_EQ(host_.Dialogs().size(), dialogs);
    doc_->m_bRunning = 0;
}

} // namespace
} // namespace qrx
