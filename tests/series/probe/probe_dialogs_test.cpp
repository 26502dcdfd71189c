// The probe control of model Sm00 and the motor macro dialog driven headless by the scripted
// host against the emulated stage of generation C.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/emulator_ports.h"
#include "platform/scripted/scripted_host.h"
#include "run/secm/dialogs/stepper_commands.h"
#include "run/secm/dialogs/stepper_stage_fixture.h"
#include "run/secm/secm_positioners.h"
#include "series/probe/motor_macro_dialog.h"
#include "series/probe/probe_control_dialog.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::ScrollCode;

// Plays each dialog modally against an emulated stage and compares what the user would see with
// what the stage was told to do. A test first starts the stage from setting strings, then queues a
// script and any message box answers on the host, and only then calls DoModal, which plays the
// script. Script lambdas copy read-outs into locals while the dialog is open, and the assertions
// run after it has closed. Start only fixes the last two arguments of the base fixture's Start.
class ProbeDialogsTest : public test::StepperStageTest {
protected:
    void Start(std::vector<std::string> stage) { StepperStageTest::Start(std::move(stage), 0, 50.0); }
};

TEST_F(ProbeDialogsTest, ProbeControlShowsThePositionsAndScrollsAtTheEndOfScroll)
{
    Start({"stepper = 1000 2000 3000"});
    CProbeSmC d;
    std::string absX, absZ, absXAfter, relXAfter;
    int barX = -1, barXAfter = -1;
    DialogScript s(703);
    s.Do([&](platform::Dialog& dlg) {
         absX = dlg.GetItemText(kIdProbeAbsolute[0]);
         absZ = dlg.GetItemText(kIdProbeAbsolute[2]);
         barX = dlg.Item(kIdProbeScroll[0]).GetPos();
     })
        .Scroll(kIdProbeScroll[0], ScrollCode::LineRight)
        .Do([&](platform::Dialog& dlg) {
            absXAfter = dlg.GetItemText(kIdProbeAbsolute[0]);
            relXAfter = dlg.GetItemText(kIdProbeRelative[0]);
            barXAfter = dlg.Item(kIdProbeScroll[0]).GetPos();
        })
        .Cancel();
    host_.QueueDialog(std::move(s));
    d.DoModal();
    EXPECT_EQ(absX, "1000.000");
    EXPECT_EQ(absZ, "3000.000");
    EXPECT_EQ(barX, 500); // 1000 / 50000 x 25000
    // One line right: 750 of 25000, X to 1500 um.
    const auto moves = FramesOf(STEPPER_MOVE_BY_SPEED);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].words[0], 1);
    EXPECT_DOUBLE_EQ(g_dStepperPositionX, 1500.0);
    // The read-outs follow the move at once: absolute and relative (zero still 0) and the bar.
    EXPECT_EQ(absXAfter, "1500.000");
    EXPECT_EQ(relXAfter, "1500.000");
    // The bar follows the same scale as at opening: 1500 / 50000 x 25000 = 750.
    EXPECT_EQ(barXAfter, 750);
    EXPECT_EQ(g_bStageReset, 1);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(ProbeDialogsTest, OpeningBeyondTheTravelAsksForTheResetAndCancelLeavesTheBars)
{
    Start({"stepper = 50100 0 0", "limits = -1000 60000"});
    CProbeSmC d;
    // Two different cancels: this one answers the question box raised on opening, the script's
    // Cancel closes the dialog itself. The answer must be queued before DoModal.
    host_.AnswerMessageBox(platform::MbResult::Cancel);
    host_.QueueDialog(DialogScript(703).Cancel());
    d.DoModal();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Stage needs reset. Do you want to proceed?"}));
    // Declining leaves the stage marked as not reset, and no home frame may have gone out.
    EXPECT_EQ(g_bStageReset, 0);
    EXPECT_TRUE(FramesOf(STEPPER_HOME).empty());
}

TEST_F(ProbeDialogsTest, MacroDialogRunsTheEditorsProgram)
{
    Start({"stepper = 1000 0 0"});
    CMotmacro d;
    std::vector<std::string> loops;
    // The loop body is one 100 um move in X and runs twice, so two move frames go out and X ends
    // at 1000 + 2 x 100 = 1200 um.
    host_.QueueDialog(DialogScript(855)
                          .SetText(kIdMotmacroEditor, "speed: 1000\nfor: 2\nx: 100\nnext")
                          .Click(kIdMotmacroRun)
                          .Do([&](platform::Dialog& dlg) { loops.push_back(dlg.GetItemText(kIdMotmacroLoops)); })
                          .Ok());
    EXPECT_EQ(d.DoModal(), platform::IDOK);
    EXPECT_EQ(FramesOf(STEPPER_MOVE_BY_SPEED).size(), 2u);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Macro command ends."}));
    // After the run the loop box holds nine blanks, not an empty string.
    EXPECT_EQ(loops, (std::vector<std::string>{std::string(9, ' ')}));
    EXPECT_DOUBLE_EQ(g_dStepperPositionX, 1200.0);
}

} // namespace
} // namespace qrx
