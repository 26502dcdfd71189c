// The stepper motor service dialogs driven headless by the scripted host against the emulated
// probe stage: their fields, the commands and what reaches the controller, the cycle test,
// the refusals, and the port speed around the waveform download.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/emulator_ports.h"
#include "link/template_layout.h"
#include "platform/scripted/scripted_host.h"
#include "run/secm/dialogs/stepper_dialog.h"

namespace qrx {
namespace {

using platform::DialogScript;

// Fields, defaults and ranges of the dialogs (type 0), typed a second time.
struct FieldRow {
    // The id links a row to three things: the dialog item whose text is read, the binding whose
    // range is checked, and the label in a failure message.
    int id;
    const char* def85;
    // Both bounds are kNone for a field without a range. The test looks at the lower one only, so
    // a half-filled pair would be compared against NaN and fail.
    double lo85, hi85;
    const char* def56;
    double lo56, hi56;
};
// NaN cannot be found with ==, as it is unequal even to itself; the reader of the table uses
// std::isnan.
constexpr double kNone = NAN;
const FieldRow kFields[] = {
    {1493, "2.5", 0, 5, "1.5", 0, 5},
    {1499, "3.375", 0, 5, "2.2", 0, 5},
    {1500, "1.75", 0, 5, "1.4", 0, 5},
    {1501, "1", 0.9, 1.1, "1", 0.9, 1.1},
    {1502, "1", kNone, kNone, "1", kNone, kNone},
    {1509, "0", kNone, kNone, "0", kNone, kNone},
    {357, "0", kNone, kNone, "0", kNone, kNone},
    {154, "4.7", 0.1, 5, "2.8", 0.1, 3},
    {1520, "0", 0, 2, "1", 0, 1},
    {1463, "0.02", 0.001, 0.255, "0.02", 0.001, 0.255},
    {157, "10000", 1, 32767, "10000", 1, 32767},
    {1464, "200", 1, 3000, "200", 1, 3000},
    {1019, "800", -28000, 28000, "800", -28000, 28000},
    {1540, "7.5", 3.7, 7.7, "4.4", 1.1, 4.5},
    {1542, "3.5", 1.7, 7, "1.4", 1.1, 4.5},
    {1541, "7.5", 1.7, 7.8, "4.4", 1.28, 4.5},
    {1550, "6.25", 6, 6.5, "4.25", 4, 4.3},
    {1554, "2.25", 2, 2.5, "1.55", 1.2, 1.7},
    {1553, "4.25", 4, 4.5, "2.9", 2.6, 3},
    {1563, "4.25", 4, 4.5, "2.9", 2.6, 3},
    {1564, "4.25", 4, 4.5, "2.9", 2.6, 3},
    {465, "10", 1, 1000, "10", 1, 1000},
    {1602, "3000", 200, 3000, "3000", 200, 3000},
};

// Start brings up the emulated instrument on port 1 and installs the scripted host, Run plays one
// script against a dialog, and Frames and Texts give what reached the controller and what the user
// saw. The two records live differently: ClearRecords empties the host's boxes, while the frames
// pile up for as long as the emulator runs, so tests that send repeatedly count from an earlier
// size or look at the last frame.
class StepperDialogTest : public test::EmulatorPortsTest {
protected:
    // Always leaves motor type 0 behind, so a test that needs another type has to set it after
    // this call.
    void Start(std::vector<std::string> stage, double timeScale = 1.0)
    {
        emulator::EmulatorOptions o;
        o.stageSettings = std::move(stage);
        o.timeScale = timeScale;
        StartEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        SetStepperMotorType(0);
        host_.Install();
    }
    void TearDown() override
    {
        // The motor type is global and a click in the dialog can change it; without this a test
        // that picks type 2 would hand it on to the next one.
        SetStepperMotorType(0);
        EmulatorPortsTest::TearDown();
    }
    void Run(CStepper& d, DialogScript script)
    {
        // Appending Cancel here closes the dialog after the caller's last step, so the scripts
        // passed in hold only the steps under test. The script has to be queued before DoModal,
        // which returns only once the dialog is closed.
        script.Cancel();
        host_.QueueDialog(std::move(script));
        d.DoModal();
    }
    std::vector<emulator::ReceivedFrame> Frames()
    {
        // Waits until the instrument has dealt with what was sent; reading its log straight away
        // could miss a frame still on its way.
        test::Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); });
    }
    std::vector<emulator::ReceivedFrame> FramesOf(uint16_t code)
    {
        std::vector<emulator::ReceivedFrame> out;
        for (const auto& f : Frames())
            if (f.code == code) out.push_back(f);
        return out;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> t;
        for (const auto& b : host_.MessageBoxes()) t.push_back(b.request.text);
        return t;
    }
    static uint32_t W32(const emulator::ReceivedFrame& f, size_t i)
    {
        // The low word comes first: words 636 and 885 give 636 + 885 x 65536 = 57999996. The high
        // word is widened before the shift because a 16-bit value promotes to signed int, where
        // 0x8000 and above would not fit after shifting by 16.
        return f.words[i] + (uint32_t{f.words[i + 1]} << 16);
    }
    platform::ScriptedHost host_;
};

TEST(StepperDialogTemplate, ControlsStayApartInsideTheDialog)
{
    test::ExpectControlsApartInside(StepperDialogTemplate(Stepper85Variant()));
    test::ExpectControlsApartInside(StepperDialogTemplate(Stepper56Variant()));
}

TEST(StepperDialogErrors, EveryIndexHasItsTextAndTheOthersNone)
{
    // Typed out a second time; 10 to 13 and everything beyond 15 give an empty box.
    const std::map<int, std::string> texts = {
        {1, "Link failed."},
        {2, "No position data is available. Please reset the motor."},
        {3, "Gain should not be greater than 1.1 or smaller than 0.9."},
        {4, "Offset should not be greater than 0.1V."},
        {5, "No DAC calibration data is stored."},
        {6, "Can not change baud rate to 115200."},
        {7, "Can not change baud rate to 19200."},
        {8, "Can not open the specified com port. It may be in use."},
        {9, "Motor is moving, execution of command is prohibited."},
        {14, "Improper communication with the motor controller, please check if the motor controller is on."},
        {15, "Improper adjusting factor."},
    };
    // The range runs past both ends of the table, so -1, 0, 16 and 17 are checked for an empty
    // text along with the gap from 10 to 13.
    for (int code = -1; code <= 17; ++code) {
        const auto it = texts.find(code);
        EXPECT_EQ(CStepper::ErrorText(code), it == texts.end() ? std::string() : it->second) << "code " << code;
    }
}

TEST_F(StepperDialogTest, SilentControllerMidMoveEndsAtItsDeadline)
{
    Start({"stepper_controller = silent"});
    CStepper d;
    uint32_t t0 = 0;
    // The start time is taken in a step just before the click on Move, so opening the dialog and
    // filling the fields do not count towards the deadline.
    Run(d, DialogScript(702)
               .SetText(kIdStepperTravel, "100")
               .SetText(kIdStepperSpeed, "100")
               .Do([&](platform::Dialog&) { t0 = clock_.Now(); })
               .Click(kIdStepperMove)
               .Click(kIdStepperReadPosition));
    // 1 s of travel, then the margin; the dialog takes the next command.
    EXPECT_GE(clock_.Now() - t0, 1000u + kStepperMoveMarginMs);
    // One box for the move and one for the position read. Had the moving flag stayed set after the
    // failed move, the second would be the "Motor is moving" refusal and no read frame would have
    // been sent.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Link failed.", "Link failed."}));
    EXPECT_EQ(d.m_bMoving, 0);
    EXPECT_EQ(FramesOf(STEPPER_READ_POSITION).size(), 1u);
}

TEST_F(StepperDialogTest, FieldsDefaultsAndRangesOfBothControllers)
{
    Start({"homed = 1"});
    for (int variant = 0; variant < 2; ++variant) {
        std::unique_ptr<CStepper> d = variant == 0 ? std::make_unique<CStepper>() : std::make_unique<CStepper2>();
        EXPECT_EQ(d->Template().caption, variant == 0 ? "8.5V Stepper Motor Control" : "5.6V Stepper Motor Control");
        EXPECT_EQ(d->TemplateId(), variant == 0 ? 702 : 822);
        std::map<int, std::string> shown;
        // The texts are collected in a script step, while the dialog is open, and compared after
        // it has closed. The comparison is of strings, so the number format counts too: "0.020"
        // would not pass for "0.02".
        Run(*d, DialogScript(d->TemplateId()).Do([&](platform::Dialog& dlg) {
            for (const FieldRow& r : kFields) shown[r.id] = dlg.GetItemText(r.id);
        }));
        for (const FieldRow& r : kFields) {
            EXPECT_EQ(shown[r.id], variant == 0 ? r.def85 : r.def56) << "field " << r.id << " variant " << variant;
            const double lo = variant == 0 ? r.lo85 : r.lo56, hi = variant == 0 ? r.hi85 : r.hi56;
            // Catches a field that has no binding at all; the loop would simply skip it and check
            // nothing.
            bool found = false;
            for (const platform::Binding& b : d->GetBindings().List()) {
                if (b.controlId != r.id) continue;
                found = true;
                if (std::isnan(lo)) {
                    EXPECT_FALSE(b.HasRange()) << r.id;
                } else {
                    // Fatal on purpose: the next two lines dereference the bounds, which exist
                    // only when the binding has a range.
                    ASSERT_TRUE(b.HasRange()) << r.id;
                    EXPECT_NEAR(*b.min, lo, 1e-6) << r.id;
                    EXPECT_NEAR(*b.max, hi, 1e-6) << r.id;
                }
            }
            EXPECT_TRUE(found) << r.id;
        }
    }
    // Motor type 2: speeds and travel follow, and so does the range of the speed fields.
    CStepper d;
    std::string speed, travel;
    // The click on type 2 acts at once: the texts read in the very next step are already the new
    // ones, and the global type and period stay changed after the dialog is cancelled.
    Run(d, DialogScript(702).Click(kIdStepperType2).Do([&](platform::Dialog& dlg) {
        speed = dlg.GetItemText(kIdStepperCycleSpeed);
        travel = dlg.GetItemText(kIdStepperTravel);
    }));
    EXPECT_EQ(g_nStepperMotorType, 2);
    EXPECT_EQ(g_dStepperPeriodNm, 10000.0);
    EXPECT_EQ(speed, "650");
    EXPECT_EQ(travel, "500");
}

TEST_F(StepperDialogTest, HomeWithTheFineMotorAndMovesByIncrement)
{
    Start({"stepper = 100 0 0", "limits = -1000 50000"});
    SetStepperMotorType(2);
    CStepper d;
    Run(d, DialogScript(702).Click(kIdStepperHome));
    auto homes = FramesOf(STEPPER_HOME);
    ASSERT_EQ(homes.size(), 1u);
    // Word 0 is the axis. It is 1 here, where the script picks no motor, and 2 in the moves below,
    // after the click on the Y motor.
    EXPECT_EQ(homes[0].words[0], 1);
    EXPECT_EQ(W32(homes[0], 1), 57999996u);
    EXPECT_EQ(W32(homes[0], 3), 1300000u);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Zero position reached."});
    EXPECT_EQ(d.m_bMoving, 0);

    SetStepperMotorType(0);
    struct Case {
        const char* hz;
        const char* inc;
        // The bit worth 2 appears only in the third case. Frequency times increment is 10 x 0.02 =
        // 0.2 um/s, 20 x 0.015 = 0.3 and 20 x 0.02 = 0.4, so only the fastest move carries it. The
        // bit worth 1 means forward, as the travel of 0.1 is positive.
        uint16_t flags;
    } cases[] = {{"10", "0.02", 1 + 8}, {"20", "0.015", 1 + 8}, {"20", "0.020", 1 + 2 + 8}};
    for (const Case& c : cases) {
        CStepper m;
        Run(m, DialogScript(702)
                   .Click(kIdStepperUseIncrement)
                   .SetText(kIdStepperFrequency, c.hz)
                   .SetText(kIdStepperIncrement, c.inc)
                   .SetText(kIdStepperTravel, "0.1")
                   .Click(kIdStepperMotorY)
                   .Click(kIdStepperMove));
        const auto moves = FramesOf(STEPPER_MOVE_BY_INCREMENT);
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves.back().words[0], 2);
        EXPECT_EQ(moves.back().words[8], c.flags) << c.hz << " Hz " << c.inc << " um";
    }
}

TEST_F(StepperDialogTest, CycleTestMovesInItsOrderAndCancelSendsNothing)
{
    // The stage is not put back between the rounds below, so the limits must hold the sum of the
    // moves. Counted from the start, round 1 ends at -50000 um, round 2 at -52000, and round 3
    // goes down to -102000 on its first pass.
    Start({"homed = 1", "limits = -200000 200000"}, 2000.0);
    CStepper none;
    // The answer is set before Run because the question comes up inside the modal dialog, ahead of
    // the first move.
    host_.AnswerMessageBox(platform::MbResult::Cancel);
    Run(none, DialogScript(702).SetText(kIdStepperCycles, "1").Click(kIdStepperCycle));
    EXPECT_TRUE(FramesOf(STEPPER_MOVE_BY_SPEED).empty());
    EXPECT_EQ(none.m_bMoving, 0);

    // Number of move frames already in the instrument's log; each round checks only the frames
    // after it.
    size_t before = 0;
    const int expectedAxis[9] = {1, 2, 3, 1, 2, 3, 1, 2, 3};
    // Each pass drives the three axes over the same distance, then the next pass turns round and
    // goes 2000 um less: -50000, 48000, -46000. A count of n therefore uses the first 3n entries
    // of both arrays.
    const int64_t expectedUm[9] = {-50000, -50000, -50000, 48000, 48000, 48000, -46000, -46000, -46000};
    for (int cycles = 1; cycles <= 3; ++cycles) {
        CStepper d;
        host_.ClearRecords();
        Run(d, DialogScript(702).SetText(kIdStepperCycles, std::to_string(cycles)).Click(kIdStepperCycle));
        const auto moves = FramesOf(STEPPER_MOVE_BY_SPEED);
        ASSERT_EQ(moves.size() - before, static_cast<size_t>(3 * cycles)) << cycles;
        for (size_t k = 0; k < static_cast<size_t>(3 * cycles); ++k) {
            const auto& f = moves[before + k];
            EXPECT_EQ(f.words[0], expectedAxis[k]);
            // |x| / 0.001 + 0.001 truncated; forward when x >= 0.
            EXPECT_EQ(W32(f, 1), static_cast<uint32_t>(std::llabs(expectedUm[k]) * 1000));
            // Bit 1 is the direction, so the -50000 um moves carry 10 and the 48000 um moves 11.
            EXPECT_EQ(f.words[5], (expectedUm[k] > 0 ? 1 : 0) + 2 + 8);
        }
        before = moves.size();
        EXPECT_EQ(Texts().back(), "Cycle ends.");
        EXPECT_EQ(d.m_bMoving, 0);
    }
}

TEST_F(StepperDialogTest, CommandsWhileMovingAreRefused)
{
    Start({"homed = 1"});
    const int buttons[] = {kIdStepperSet,    kIdStepperReadCal,    kIdStepperWriteCal,     kIdStepperGenerate,
                           kIdStepperHome,   kIdStepperMove,       kIdStepperReadPosition, kIdStepperCycle,
                           kIdStepper78High, kIdStepper16WriteGain};
    for (int b : buttons) {
        // A new dialog for each button, as the flag forced to 1 in the script is never cleared by
        // a refusal.
        CStepper d;
        host_.ClearRecords();
        Run(d, DialogScript(702).Do([&](platform::Dialog&) { d.m_bMoving = 1; }).Click(b));
        EXPECT_EQ(Texts(), std::vector<std::string>{"Motor is moving, execution of command is prohibited."}) << b;
    }
    // One check at the end covers every button, since the log is never emptied in between. It also
    // shows that opening and cancelling the dialog sends nothing.
    EXPECT_TRUE(Frames().empty());
}

TEST_F(StepperDialogTest, CalibrationChecksAndAnEmptyController)
{
    Start({"stepper = 32.5 0 0"});
    CStepper d;
    Run(d, DialogScript(702).SetText(kIdStepperGain1 + 1, "1.2").Click(kIdStepperWriteCal));
    CStepper e;
    // A negative offset, so the limit of 0.1 V is tested on the magnitude. Gains are reached by
    // adding to the first id, offsets through the table of ids.
    Run(e, DialogScript(702).SetText(kStepperOffsetIds[3], "-0.15").Click(kIdStepperWriteCal));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Gain should not be greater than 1.1 or smaller than 0.9.",
                                                 "Offset should not be greater than 0.1V."}));
    EXPECT_TRUE(Frames().empty());

    // Nothing stored: error 5, the fields as they were, and the next exchange is clean.
    host_.ClearRecords();
    CStepper r;
    std::string gain2;
    Run(r, DialogScript(702)
               .SetText(kIdStepperGain1 + 1, "0.97")
               .Click(kIdStepperReadCal)
               .Do([&](platform::Dialog& dlg) { gain2 = dlg.GetItemText(kIdStepperGain1 + 1); })
               .Click(kIdStepperReadPosition));
    EXPECT_EQ(gain2, "0.97");
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[0], "No DAC calibration data is stored.");
    EXPECT_NE(Texts()[1].find("Position (um) = 32.500"), std::string::npos) << Texts()[1];
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the address.
    EXPECT_EQ(Texts()[1].rfind("address = 33768,", 0), 0u) << Texts()[1];
}

TEST_F(StepperDialogTest, SettingButtonsSetLevelsAndStoreCalibration)
{
    Start({"homed = 1"});
    CStepper d;
    Run(d, DialogScript(702)
               .Click(kStepperDac16PickIds[2])
               .Click(kIdStepper16Low)
               .SetText(kIdStepperM1, "7.6")
               .Click(kIdStepper78WriteGain));
    // DAC3 at 0.5 V: trunc(0.5 / 5 x 65535 + 0.1); the others at their defaults.
    const auto sets = FramesOf(STEPPER_SET_DACS);
    ASSERT_EQ(sets.size(), 1u);
    // The last two words are the default levels of 3.375 V and 1.75 V: 3.375 / 5 x 65535 + 0.1 =
    // 44236.2 and 1.75 / 5 x 65535 + 0.1 = 22937.35, both truncated.
    EXPECT_EQ(sets[0].words, (std::vector<uint16_t>{32767, 32767, 6553, 32767, 32767, 32767, 44236, 22937}));
    // Gain 7 = 4 / (7.6 - 3.5), stored as trunc(gain x 32768).
    const auto cal = OnInstrument(1, [](emulator::Instrument& i) { return emulator::ProbeStageOf(i).dacCalibration; });
    ASSERT_EQ(cal.size(), 48u);
    // The gain is stored low byte first: 4 / 4.1 x 32768 = 31968.8, truncated to 31968. The 3.5 in
    // the divisor is a field the script leaves at its default.
    EXPECT_EQ(cal[36] | (cal[37] << 8), 31968);
    EXPECT_EQ(Texts(), std::vector<std::string>{"DAC gain and offset coefficients saved successfully."});
}

TEST_F(StepperDialogTest, CalibrationWrittenAndReadBack)
{
    Start({"homed = 1"});
    CStepper w;
    Run(w, DialogScript(702)
               .SetText(kIdStepperGain1 + 2, "1.05")
               .SetText(kStepperOffsetIds[1], "-0.1")
               .Click(kIdStepperWriteCal));
    EXPECT_EQ(Texts(), std::vector<std::string>{"DAC gain and offset coefficients saved successfully."});
    // A second dialog starts from its own defaults, so the values it shows after the read can only
    // have come from the controller.
    CStepper r;
    std::string gain3, offset2;
    Run(r, DialogScript(702).Click(kIdStepperReadCal).Do([&](platform::Dialog& dlg) {
        gain3 = dlg.GetItemText(kIdStepperGain1 + 2);
        offset2 = dlg.GetItemText(kStepperOffsetIds[1]);
    }));
    EXPECT_EQ(gain3, "1.049988"); // trunc(1.05 x 32768) = 34406, / 32768
    EXPECT_EQ(offset2, "-0.10002");
}

TEST_F(StepperDialogTest, GenerateRunsAtTheFastSpeedAndReturnsToTheStandardOne)
{
    struct Case {
        const char* what;
        std::vector<std::string> stage;
        bool fineController;
        std::string increment;
        // "Error 5." is the whole text of the box when the ready byte is missing; it is not the
        // entry that ErrorText gives for 5.
        std::string message;
        bool stored;
    } cases[] = {
        {"table stored", {"homed = 1"}, false, "0.02", "Waveform table generated successfully.", true},
        {"no ready byte", {"fault_no_ready = 1"}, false, "0.02", "Error 5.", false},
        {"wrong increment", {"homed = 1"}, true, "0.02", "Improper adjusting factor.", false},
        {"5.6 V table stored", {"homed = 1"}, true, "0.014", "Waveform table generated successfully.", true},
    };
    for (const Case& c : cases) {
        // Each case needs an emulator with its own stage settings, so the fixture is taken down
        // and set up again by hand. The pairs stay balanced: this ends the set-up made before the
        // test body, and the framework's own TearDown ends the last one.
        TearDown();
        SetUp();
        Start(c.stage);
        host_.ClearRecords();
        g_bFastComPort = 0;
        std::unique_ptr<CStepper> d = c.fineController ? std::make_unique<CStepper2>() : std::make_unique<CStepper>();
        Run(*d, DialogScript(d->TemplateId()).SetText(kIdStepperIncrement, c.increment).Click(kIdStepperGenerate));
        // Expected in all four cases: a failed download must also bring the port back to 19200, or
        // the next command would go out at the wrong speed.
        EXPECT_EQ(device_->speedChanges, (std::vector<int>{115200, 19200})) << c.what;
        ASSERT_FALSE(Texts().empty()) << c.what;
        EXPECT_EQ(Texts().front(), c.message) << c.what;
        const auto table = OnInstrument(1, [](emulator::Instrument& i) { return emulator::ProbeStageOf(i).waveform; });
        // 16000 entries of the wave plus the two reference levels behind them.
        EXPECT_EQ(table.size(), c.stored ? 16002u : 0u) << c.what;
        if (c.stored && !c.fineController) {
            // Sine about 2.5 V with amplitude 4.7 V: entry 0 at 2.5 V, entry 4000 at 4.85 V,
            // then the two reference levels 3.375 V and 1.75 V.
            EXPECT_EQ(table[0], 32768);
            // The 4.7 V is the full swing, so the peak a quarter of the way through the 16000
            // entries is 2.5 + 4.7 / 2 = 4.85 V, about 63570.
            EXPECT_NEAR(table[4000], 4.85 * 65536 / 5, 1.0);
            EXPECT_EQ(table[16000], 44236);
            EXPECT_EQ(table[16001], 22937);
        }
    }
}

} // namespace
} // namespace qrx
