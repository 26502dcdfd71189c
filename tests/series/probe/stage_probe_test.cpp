// The probe control of generation B against the emulated stage chain behind the instrument,
// headless and in step with the fake clock: read-outs, stepper moves and their limits, the
// motor length option, the opening sequences of models Sm00 and Sm10, open-loop piezo words,
// touch and fixed-range calibrations, and the deadline of an unanswered approach.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/emulator_ports.h"
#include "link/protocol_constants.h"
#include "platform/scripted/scripted_host.h"
#include "run/secm/secm_positioners.h"
#include "series/probe/inchworm_motor.h"
#include "series/probe/inchworm_probe_dialog.h"
#include "series/probe/probe_control_sm2c_dialog.h"
#include "series/probe/probe_control_smb_dialog.h"
#include "series/probe/stage_probe_control.h"
#include "series/probe/xyz_smb_dialog.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::MbResult;

// The box of a stage that does not answer.
constexpr const char* kNoResponse = "Stepper motor does not respond.\nPlease check if the stepper motor is powered and "
                                    "connected properly.\nIf so, you may need to reset the motor. ";

// Drives the generation B probe control, both directly through c_ and inside its windows, against
// an emulated stage chain on a fake clock. Start builds the emulator, opens the port, installs the
// scripted host and sets c_ to the same model and length. The tests then act on the control and
// judge it by three things: the frames the instrument received, the message boxes raised and the
// position globals that control and windows share. Those globals outlive a test, so SetUp puts
// them back before each one.
class StageProbeTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        test::EmulatorPortsTest::SetUp();
        // Stepper positions are indexed from 1 and the piezo positions and zeros from 0, hence a +
        // 1 in the first line only.
        for (int a = 0; a < 3; ++a) {
            StepperPositionOf(a + 1) = 0;
            PiezoPositionOf(a) = 0;
            g_dProbeZero[a] = 0;
            g_fPiezoZero[a] = 0;
        }
        // Starting from 1 lets a test see an opening that finds the stage out of range, which
        // turns the flag to 0.
        g_bStageReset = 1;
    }
    // Any model other than "Sm10" is treated as Sm00 by the control, and any length other than 50
    // selects the 25 mm option. A test that wants the control and the stage to disagree on length
    // calls SetLength again afterwards.
    void Start(const std::string& model, int lengthMm = 25, std::vector<std::string> stage = {})
    {
        emulator::EmulatorOptions o;
        o.model = model;
        o.probeGeneration = 'B';
        o.stageLengthMm = lengthMm;
        o.stageSettings = std::move(stage);
        StartSteppedEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        host_.Install();
        c_.m_nModel = model == "Sm10" ? kModelNumberSm10 : kModelNumberSm00;
        c_.SetLength(lengthMm == 50 ? 1 : 0);
    }
    // The frames since the last ClearFrames.
    std::vector<emulator::ReceivedFrame> Frames()
    {
        Settle();
        auto all = OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); });
        // The min keeps the erase inside the list if the mark is larger than the number of frames,
        // which can happen when a new emulator has replaced the one that was counted.
        all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, all.size())));
        return all;
    }
    // Nothing is deleted in the emulator: the present frame count becomes the mark from which
    // Frames, and so Log and AbsoluteTargets, start reading.
    void ClearFrames()
    {
        Settle();
        seen_ = OnInstrument(1, [](emulator::Instrument& i) { return i.Frames().size(); });
    }
    size_t seen_ = 0;
    // Each frame as "code" or, for 73, "73/stage command" and, for 90, "90/sub-code".
    std::vector<std::string> Log()
    {
        // The first word of a code 73 frame holds the device in its low byte and the stage command
        // in its high byte, so Move Relative to device 2 is 21 x 256 + 2 = 5378, logged as
        // "73/21".
        std::vector<std::string> out;
        for (const auto& f : Frames()) {
            std::string s = std::to_string(f.code);
            if (f.code == 73 && !f.words.empty()) s += "/" + std::to_string(f.words[0] >> 8);
            if (f.code == 90 && !f.words.empty()) s += "/" + std::to_string(f.words[0]);
            out.push_back(s);
        }
        return out;
    }
    // The Move Absolute targets (microsteps) sent to `device`.
    std::vector<int32_t> AbsoluteTargets(int device)
    {
        // The target travels as two words, low one first: 200566 arrives as 3958 and 3, and 3 x
        // 65536 + 3958 gives it back. The high word is widened to unsigned before the shift, so
        // that negative targets are also put together correctly.
        std::vector<int32_t> out;
        for (const auto& f : Frames())
            if (f.code == 73 && f.words.size() == 3 && (f.words[0] & 0xFF) == device && (f.words[0] >> 8) == 20)
                out.push_back(static_cast<int32_t>(f.words[1] | (uint32_t{f.words[2]} << 16)));
        return out;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> t;
        for (const auto& b : host_.MessageBoxes()) t.push_back(b.request.text);
        return t;
    }
    // Returns a copy taken after settling. Changes to it do not reach the emulator; a test that
    // wants to alter the stage has to do so inside OnInstrument.
    emulator::ProbeStage Stage()
    {
        Settle();
        return OnInstrument(1, [](emulator::Instrument& i) { return emulator::ProbeStageOf(i); });
    }
    platform::ScriptedHost host_;
    StageProbeControl c_;
};

TEST_F(StageProbeTest, ReadOutsByMotorLength)
{
    struct Case {
        int length;
        double x, z, expectX, expectZ;
        int scrollZ;
    } cases[] = {
        // 25 mm: references 17000; Z counts the other way. Bar Z: (28000 - 20000) / 28000 x 25000.
        {0, 17000, 20000, 0.0, -3000.0, 7142},
        // 50 mm: X reference 33000, Z reference 29000; bar Z (55000 - 20000) / 55000 x 25000.
        {1, 17000, 20000, -16000.0, 9000.0, 15909},
    };
    // Both rows use the same stored positions, so the differences in the read-outs come from the
    // length option alone. The bar value drops its fraction: 8000 / 28000 x 25000 = 7142.86 gives
    // 7142.
    for (const Case& k : cases) {
        c_.SetLength(k.length);
        StepperPositionOf(1) = k.x;
        StepperPositionOf(3) = k.z;
        EXPECT_DOUBLE_EQ(c_.StepperAbsolute(0), k.expectX);
        EXPECT_DOUBLE_EQ(c_.StepperAbsolute(2), k.expectZ);
        EXPECT_EQ(c_.StepperScroll(2), k.scrollZ);
    }
    // Relative: Z counts zero - position.
    StepperPositionOf(1) = 100;
    StepperPositionOf(3) = 100;
    // With the zero at 40 and both stages at 100, X reads 100 - 40 = 60 and Z reads 40 - 100 =
    // -60.
    g_dProbeZero[0] = g_dProbeZero[2] = 40;
    EXPECT_DOUBLE_EQ(c_.StepperRelative(0), 60.0);
    EXPECT_DOUBLE_EQ(c_.StepperRelative(2), -60.0);
    // Open-loop words: 0.5 V at 0, 5.0 V at half range, 9.5 V at the full range.
    EXPECT_EQ(OpenLoopPiezoWord(0.0f, 86.0f), 3276);
    // The words spread 10 V over 65535 and drop the fraction: 0.05 x 65535 = 3276.75 gives 3276,
    // and 0.95 x 65535 = 62258.25 gives 62258.
    EXPECT_EQ(OpenLoopPiezoWord(43.0f, 86.0f), 32767);
    EXPECT_EQ(OpenLoopPiezoWord(86.0f, 86.0f), 62258);
}

TEST_F(StageProbeTest, StepperMoveLimitsByLength)
{
    for (int mm : {25, 50}) {
        SCOPED_TRACE(mm);
        Start("Sm00", mm, {"stepper = 17000 5000 20000"});
        ClearFrames();
        // The X travel of 12000 um is chosen to separate the two options: 17000 + 12000 = 29000 um
        // lies beyond the 28000 um range of the short motor but well inside the 55000 um of the
        // long one.
        c_.m_fStepperTravel = {12000.0f, 0.0f, 100.0f};
        c_.OnMoveStepper(0);
        const auto targets = AbsoluteTargets(1);
        if (mm == 25) {
            EXPECT_TRUE(targets.empty());
            ASSERT_EQ(Texts().size(), 1u);
            EXPECT_EQ(Texts()[0], "Stepper motor would exceed its position limit.\nPlease enter a new value.");
        } else {
            // The stage stood at trunc(17000 / 0.09921875) = 171338 microsteps = 16999.9316 um;
            // + 12000 um is 28999.9316 um = 292282.7 microsteps.
            EXPECT_EQ(targets, std::vector<int32_t>{292282});
            // The tolerance is about one microstep (0.099 um), since the stage can only stand on
            // whole microsteps: 292282 of them are 28999.85 um.
            EXPECT_NEAR(StepperPositionOf(1), 28999.93, 0.1);
            EXPECT_TRUE(Texts().empty());
        }
        // Z Move +100: Move Absolute to the present Z - 100 um (19900 um = 200566 microsteps).
        ClearFrames();
        c_.OnMoveStepper(2);
        EXPECT_EQ(AbsoluteTargets(3), std::vector<int32_t>{200566});
        EXPECT_NEAR(StepperPositionOf(3), 19900.0, 0.1);
        // The refusal box of the 25 mm pass has to go, or the check for no boxes in the 50 mm pass
        // would fail.
        host_.ClearRecords();
        // Running the fixture's own tear-down and set-up by hand gives the next pass a fresh
        // emulator within one test.
        TearDown();
        SetUp();
        // SetUp does not touch this mark, and its count belongs to the emulator just torn down.
        seen_ = 0;
    }
}

TEST_F(StageProbeTest, FiftyMillimetreQuestionCancelKeepsTwentyFive)
{
    Start("Sm00");
    std::vector<int> checked;
    // The callback reports which length option is to be shown as checked. After a Cancel it must
    // report 0, because the click on 50 mm has been refused.
    c_.onLengthChecked = [&](int k) { checked.push_back(k); };
    host_.AnswerMessageBox(MbResult::Cancel);
    c_.OnLength50();
    EXPECT_EQ(checked, std::vector<int>{0});
    EXPECT_EQ(c_.m_nLength, 0);
    EXPECT_FLOAT_EQ(c_.m_fTravelRange, 28000.0f);
    host_.AnswerMessageBox(MbResult::Ok);
    c_.OnLength50();
    EXPECT_EQ(checked.back(), 1);
    EXPECT_FLOAT_EQ(c_.m_fTravelRange, 55000.0f);
    // The option moves the references together with the travel range, so a switch that changed
    // only one of them would show here.
    EXPECT_FLOAT_EQ(c_.m_fReference[1], 40000.0f);
}

TEST_F(StageProbeTest, OpeningSm00DrivesOpenLoop)
{
    Start("Sm00", 25, {"stepper = 1000 2000 3000"});
    PiezoPositionOf(0) = 43.0f; // half of the range
    c_.pz.m_fRange = {86.0f, 86.0f, 86.0f};
    ClearFrames();
    c_.Open();
    // Renumber comes first, then one position read per stage, then the three open-loop piezo
    // words, and Set Mode last. The order is part of what is checked.
    EXPECT_EQ(Log(), (std::vector<std::string>{"73/2", "73/60", "73/60", "73/60", "63", "64", "65", "73/40"}));
    EXPECT_NEAR(StepperPositionOf(2), 2000.0, 0.1);
    EXPECT_EQ(g_bStageReset, 1);
    // X at half its range went out as the word of 5.0 V.
    for (const auto& f : Frames())
        if (f.code == 63) {
            EXPECT_EQ(f.words, std::vector<uint16_t>{32767});
        }
    // Piezo moves drive 63..65 only.
    ClearFrames();
    c_.pz.m_fTravel = {1.0f, 1.0f, 1.0f};
    for (int a = 0; a < 3; ++a) c_.OnMovePiezo(a);
    for (const auto& s : Log()) EXPECT_TRUE(s == "63" || s == "64" || s == "65") << s;
    // Three moves of 1 um produce 60 frames in all, so a piezo move goes out as a series of words
    // and not as one jump.
    EXPECT_EQ(Log().size(), 60u);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(StageProbeTest, OpeningAsksForResetBeyondTheTravel)
{
    // 50 mm stages under the 25 mm option: X at 40000 um lies beyond 28000.
    Start("Sm00", 50, {"stepper = 40000 1000 1000"});
    // Start has just selected the 50 mm option to match the stage. Going back to 25 mm afterwards
    // creates the mismatch under which 40000 um is out of range.
    c_.SetLength(0);
    host_.AnswerMessageBox(MbResult::Cancel);
    c_.Open();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Stepper motor needs reset. Do you want to proceed?"});
    EXPECT_EQ(g_bStageReset, 0);
    EXPECT_EQ(Log().back(), "73/40"); // nothing moved after the question
}

TEST_F(StageProbeTest, OpeningSm10ClosedLoop)
{
    Start("Sm10", 25, {"stepper = 1000 2000 3000"});
    // Calibrations stored at 244, 246 and 248 first, so that the opening reads them.
    OnInstrument(1, [](emulator::Instrument& i) {
        // The images are keyed by address, two apart per axis: 244 for X, 246 for Y and 248 for Z.
        // They are written through the reference inside OnInstrument, before Open runs.
        for (uint16_t at : {244, 246, 248})
            emulator::ProbeStageOf(i).images[at] = PiezoCalibrationImage::Make(4388608, 12388608, 86.0).bytes;
        return 0;
    });
    c_.pz.m_bClosedLoop = 1;
    c_.pz.m_bCalibrated = {0, 0, 0};
    ClearFrames();
    c_.Open();
    std::vector<std::string> want = {"73/2", "73/60", "73/60", "73/60", "90/0"};
    // Each axis contributes two code 112 frames and then one code 90 frame. The empty entry stands
    // for that third frame, whose sub-code depends on the axis: 15, 16 and 17.
    for (int a = 0; a < 3; ++a)
        for (const char* s : {"112", "112", ""}) want.push_back(*s ? s : "90/" + std::to_string(15 + a));
    want.push_back("90/11");
    for (int a = 0; a < 3; ++a) {
        // The pairs run 1 and 7, 2 and 8, 3 and 9, one pair per axis, so the axes are handled in
        // turn and not in two blocks.
        want.push_back("90/" + std::to_string(1 + a));
        want.push_back("90/" + std::to_string(7 + a));
    }
    want.push_back("90/10");
    want.push_back("73/40");
    EXPECT_EQ(Log(), want);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(StageProbeTest, ApproachWithoutContactStillRunsEndStep)
{
    // The contact block lies far beyond 5 mm.
    Start("Sm00", 50, {"stepper = 5000 5000 20000", "contact = 40000 40000"});
    c_.pz.m_fRange = {86.0f, 86.0f, 86.0f};
    // X starts 35000 um short of its contact block, so the approach has to give up at its 5 mm
    // limit.
    c_.OnCalibrate(0);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "Travel exceeds 5 mm but not hit the boundary.");
    const auto log = Log();
    // After the approach: potential, sensitivity, cell off, -200 um, 0.5 V, Set Mode 0.
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 6, log.end()),
              (std::vector<std::string>{"3", "0", "1", "73/21", "63", "73/40"}));
    // A failed approach must leave the former range in force.
    EXPECT_FLOAT_EQ(c_.pz.m_fRange[0], 86.0f);
}

TEST_F(StageProbeTest, TouchCalibrationFindsTheRange)
{
    // Sm00: the range from the stage positions alone. X touches its block at 10000 um.
    Start("Sm00", 25, {"stepper = 9500 5000 20000", "contact = 10000 10000"});
    // The starting range is deliberately wrong, so that 86 um afterwards can only come from the
    // calibration. X starts 500 um before its block, well within the 5 mm limit of the approach.
    c_.pz.m_fRange = {50.0f, 50.0f, 50.0f};
    c_.OnCalibrate(0);
    EXPECT_TRUE(Texts().empty()) << Texts()[0];
    EXPECT_NEAR(c_.pz.m_fRange[0], 86.0, 0.1);
    EXPECT_EQ(Stage().images.count(244), 0u); // Sm00 writes nothing
}

TEST_F(StageProbeTest, TouchCalibrationsSm10WriteAllThreeImages)
{
    Start("Sm10", 25, {"stepper = 9500 9500 1000", "contact = 10000 10000", "surface = -200 insulator"});
    c_.pz.m_bClosedLoop = 1;
    c_.pz.m_fRange = {50.0f, 50.0f, 50.0f};
    // The axes are calibrated one after another on the same control, which also shows that a later
    // calibration leaves the earlier images in place.
    for (int a = 0; a < 3; ++a) c_.OnCalibrate(a);
    EXPECT_TRUE(Texts().empty()) << Texts()[0];
    const auto s = Stage();
    for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(a);
        EXPECT_NEAR(c_.pz.m_fRange[static_cast<size_t>(a)], 86.0, 0.1);
        const uint16_t at = static_cast<uint16_t>(244 + 2 * a);
        ASSERT_EQ(s.images.count(at), 1u);
        EXPECT_EQ(s.images.at(at), c_.pz.m_image[static_cast<size_t>(a)].bytes);
        PiezoCalibrationImage back;
        // The range is decoded from the bytes held by the stage, not taken from the control, so
        // the stored image is shown to be readable by itself.
        back.bytes = s.images.at(at);
        EXPECT_NEAR(back.RangeUm(), 86.0, 0.1);
        EXPECT_EQ(c_.pz.m_bCalibrated[static_cast<size_t>(a)], 1);
    }
    // Read back through the instrument, each image as written.
    const auto written = c_.pz.m_image;
    // Emptying the control's images first means that the bytes compared below must have come from
    // the instrument. The copy in `written` keeps what to compare them with.
    c_.pz.m_image = {};
    for (int a = 0; a < 3; ++a) {
        ASSERT_TRUE(c_.pz.ReadPiezoCalibration(a));
        EXPECT_EQ(c_.pz.m_image[static_cast<size_t>(a)].bytes, written[static_cast<size_t>(a)].bytes);
    }
}

TEST_F(StageProbeTest, TouchCalibrationTestedBeforeWriting)
{
    // A flat X sensor (readings 1392 counts apart), and a piezo of 200 um (beyond 150 um).
    for (const char* fault : {"sensor_x = 4388608 4390000", "range_x = 200"}) {
        SCOPED_TRACE(fault);
        Start("Sm10", 25, {"stepper = 9500 5000 20000", "contact = 10000 10000", fault});
        // Taken before the calibration so that the whole set of images can be compared afterwards:
        // a rejected result may neither add nor change an entry.
        const auto before = Stage().images;
        c_.pz.m_bClosedLoop = 1;
        c_.pz.m_fRange = {86.0f, 86.0f, 86.0f};
        c_.pz.m_bCalibrated = {0, 0, 0};
        c_.OnCalibrate(0);
        // Both faults end in the same text, and neither the calibrated flag, the range nor the
        // stored images may change.
        EXPECT_EQ(Texts(), std::vector<std::string>{"ADC does not work properly."});
        EXPECT_EQ(Stage().images, before);
        EXPECT_EQ(c_.pz.m_bCalibrated[0], 0);
        EXPECT_FLOAT_EQ(c_.pz.m_fRange[0], 86.0f);
        // The end step ran: cell off, then -200 um.
        const auto log = Log();
        ASSERT_GE(log.size(), 6u);
        // Counted from the end of the log, the cell goes off before the stage backs away. The same
        // end step runs as after an approach without contact.
        EXPECT_EQ(log[log.size() - 4], "1");
        EXPECT_EQ(log[log.size() - 3], "73/21");
        host_.ClearRecords();
        TearDown();
        SetUp();
        seen_ = 0;
    }
}

TEST_F(StageProbeTest, FixedRangeStopsAtFlatY)
{
    Start("Sm10", 25, {"sensor_y = 4388608 4390000"});
    const auto before = Stage().images;
    // The axes go in the order X, Y, Z, and the flat Y sensor stops the run in the middle. X
    // therefore keeps its new image while Y and Z must be untouched.
    c_.OnFixedCalibrate();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "Y ADC does not work properly.");
    const auto s = Stage();
    // X written with 86.0 um, Y and Z as they were.
    ASSERT_EQ(s.images.count(244), 1u);
    PiezoCalibrationImage x;
    x.bytes = s.images.at(244);
    EXPECT_DOUBLE_EQ(x.RangeUm(), 86.0);
    // The emulator may or may not hold an entry for Y beforehand, so the counts are compared first
    // and the bytes only if there was one; at() would throw on a missing key.
    EXPECT_EQ(s.images.count(246), before.count(246));
    if (before.count(246)) {
        EXPECT_EQ(s.images.at(246), before.at(246));
    }
    EXPECT_EQ(s.images.count(248), before.count(248));
    // No Z ramp was run.
    for (const auto& e : Log()) EXPECT_NE(e, "90/6");
}

TEST_F(StageProbeTest, FixedRangeOnSm00SendsNoSensorRead)
{
    Start("Sm00");
    c_.OnFixedCalibrate();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Closed loop controller does not exist."});
    // No mark was set, so this covers every frame since Start: the refusal comes before anything
    // is sent.
    EXPECT_TRUE(Log().empty());
}

TEST_F(StageProbeTest, SilentApproachEndsWithErrorFourAfterItsDeadline)
{
    Start("Sm00", 25, {"stepper = 9500 5000 20000", "contact = 10000 10000", "fault_silent_boundary = 1"});
    c_.pz.m_fRange = {86.0f, 86.0f, 86.0f};
    // The wait is measured on the fake clock, so the test does not have to sit through almost two
    // minutes.
    const auto t0 = clock_.Now();
    c_.OnCalibrate(0);
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts()[0], kNoResponse);
    // 5000 x 20 ms + 10 s.
    EXPECT_GE(clock_.Now() - t0, 110000u);
    const auto log = Log();
    ASSERT_GE(log.size(), 6u);
    // Even when the approach is never answered, the end step must still run, because otherwise the
    // cell would stay on.
    EXPECT_EQ(log[log.size() - 4], "1"); // the cell went off
}

TEST_F(StageProbeTest, SilentStageIsErrorFour)
{
    Start("Sm00", 25, {"fault_stage_silent = 1"});
    c_.m_fStepperTravel = {10.0f, 0, 0};
    c_.OnMoveStepper(0);
    EXPECT_EQ(Texts(), std::vector<std::string>{kNoResponse});
    EXPECT_EQ(c_.m_bReplyReceived, 0);
    // With no reply from the stage, the move stops before any Move Absolute is sent.
    EXPECT_TRUE(AbsoluteTargets(1).empty());
}

// ---- the windows ---------------------------------------------------------------------------

TEST_F(StageProbeTest, StatusWindowReadOutsAndSharedZero)
{
    Start("Sm00");
    StepperPositionOf(1) = 100;
    StepperPositionOf(3) = 100;
    g_dProbeZero[0] = g_dProbeZero[2] = 40;
    PiezoPositionOf(1) = 12.5f;
    // With both cells off the two current boxes hold six blanks each, which are the fifth and
    // sixth entries expected below.
    g_bProbeCellOn = g_bSubstrateCellOn = 0;
    CXyzSmB x;
    std::vector<std::string> seen;
    bool timer = false;
    host_.QueueDialog(DialogScript(kXyzSmBTemplateId)
                          .Do([&](platform::Dialog& d) {
                              timer = d.HasTimer(kInchwormTimer);
                              for (int id :
                                   {kIdSm2CStepperRelative[0], kIdSm2CStepperRelative[2], kIdSm2CStepperAbsolute[2],
                                    kIdSm2CPiezoAbsolute[1], kIdXyzSmBProbeCurrent, kIdXyzSmBSubstrateCurrent})
                                  seen.push_back(d.GetItemText(id));
                              // These globals change behind the open window. The next timer tick
                              // brings them into the boxes, and the Zero click after it takes 70
                              // as the new zero, so the relative read-out becomes 0.0.
                              g_bProbeCellOn = 1;
                              g_fProbeCurrent = 1.5e-9f;
                              StepperPositionOf(3) = 70;
                          })
                          .Timer(kInchwormTimer)
                          .Click(kIdSm2CStepperZero[2])
                          .Do([&](platform::Dialog& d) {
                              seen.push_back(d.GetItemText(kIdXyzSmBProbeCurrent));
                              seen.push_back(d.GetItemText(kIdSm2CStepperRelative[2]));
                          })
                          .Cancel());
    x.DoModal();
    EXPECT_TRUE(timer);
    // The absolute Z box shows the stored stage position, 100.0, and not a distance from the
    // motor's reference as the probe control's StepperAbsolute does.
    EXPECT_EQ(seen, (std::vector<std::string>{"60.0", "-60.0", "100.0", "12.500", std::string(6, ' '),
                                              std::string(6, ' '), "1.500e-009", "0.0"}));
    // The status window's Zero is the probe control's zero.
    EXPECT_DOUBLE_EQ(g_dProbeZero[2], 70.0);
    // c_ has had no contact with the window; it reads 0 only because both use the same zero
    // global.
    c_.SetLength(0);
    EXPECT_DOUBLE_EQ(c_.StepperRelative(2), 0.0);
    // SetUp does not reset this flag, so the test puts it back for the tests that follow.
    g_bProbeCellOn = 0;
    // Modeless, refreshed at once.
    CXyzSmB modeless;
    ASSERT_TRUE(modeless.CreateModeless());
    EXPECT_EQ(modeless.GetItemText(kIdSm2CStepperAbsolute[0]), "100.0");
    modeless.DestroyWindow();
    // The status window only displays: neither the modal nor the modeless one may send a frame.
    EXPECT_TRUE(Frames().empty());
}

TEST_F(StageProbeTest, DialogSm00HidesClosedLoopAndKeepsTwentyFive)
{
    Start("Sm00", 25, {"stepper = 17000 17000 17000"});
    CProbeSmB d(kModelNumberSm00);
    bool closedLoopShown = true, dummyShown = true;
    std::vector<std::string> seen;
    // Queued in advance because the question comes up in the middle of the script, at the click on
    // the 50 mm option.
    host_.AnswerMessageBox(MbResult::Cancel); // the 50 mm question
    host_.QueueDialog(DialogScript(kProbeSmBTemplateId)
                          .Do([&](platform::Dialog& dlg) {
                              closedLoopShown = dlg.Item(kIdSm2CClosedLoop).IsVisible();
                              dummyShown = dlg.Item(kIdSmBDummyCalib).IsVisible();
                              seen.push_back(dlg.GetItemText(kIdSm2CStepperAbsolute[0]));
                          })
                          .Click(kIdSmBLength50)
                          .Do([&](platform::Dialog& dlg) {
                              // After the refusal the 25 mm button must be checked again and the
                              // 50 mm one cleared, although the click was on the latter.
                              seen.push_back(std::to_string(dlg.Item(kIdSmBLength25).GetCheck()));
                              seen.push_back(std::to_string(dlg.Item(kIdSmBLength50).GetCheck()));
                          })
                          .Ok());
    d.DoModal();
    EXPECT_FALSE(closedLoopShown);
    EXPECT_FALSE(dummyShown);
    // 17000 um stands at 171338 microsteps = 16999.93 um: -0.1 against the 17000 reference.
    EXPECT_EQ(seen, (std::vector<std::string>{"-0.1", "1", "0"}));
    EXPECT_EQ(d.m_ctl.m_nLength, 0);
}

TEST_F(StageProbeTest, DialogScrollAndMotorTest)
{
    Start("Sm00", 25, {"stepper = 17000 17000 17000"});
    CProbeSmB d(kModelNumberSm00);
    host_.QueueDialog(DialogScript(kProbeSmBTemplateId)
                          // Z bar to its middle: Z stage to 28000 - 12500 / 25000 x 28000 = 14000 um.
                          .Scroll(kIdSm2CStepperScroll[2], platform::ScrollCode::ThumbPosition, 12500)
                          .Do([&](platform::Dialog&) { ClearFrames(); })
                          .Click(kIdSmBMotorTest)
                          .Ok());
    // The motor test opens on top of the probe dialog and takes the second script, so the scripts
    // have to be queued in the order in which the dialogs open.
    host_.QueueDialog(DialogScript(699).Cancel());
    d.DoModal();
    EXPECT_NEAR(StepperPositionOf(3), 14000.0, 0.1);
    // After the test: the piezos to 0 V (word 0), then the three positions read again.
    std::vector<std::string> tail;
    for (const auto& f : Frames()) {
        if (f.code >= 63 && f.code <= 65) {
            EXPECT_EQ(f.words, std::vector<uint16_t>{0});
        }
        // Of the stage instructions only position reads (60) are kept, so that other ones, such as
        // Set Mode (40), cannot break up the sequence compared below. The first condition also
        // ensures that words[0] is read for code 73 frames only.
        if (f.code != 73 || (f.words[0] >> 8) == 60) tail.push_back(std::to_string(f.code));
    }
    ASSERT_GE(tail.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(tail.end() - 6, tail.end()),
              (std::vector<std::string>{"63", "64", "65", "73", "73", "73"}));
    // The stored position must follow the piezo down to 0, or the next move would start from a
    // place where the piezo no longer is.
    EXPECT_FLOAT_EQ(PiezoPositionOf(0), 0.0f);
}

} // namespace
} // namespace qrx
