// The first generation's inchworm probe control: the motor arithmetic by hand, then the probe
// control and its status window driven headless against the emulated inchworm instrument
// (generation A), run in step with the fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/emulator_ports.h"
#include "platform/clock/clock.h"
#include "platform/scripted/scripted_host.h"
#include "run/secm/dialogs/stepper_control.h"
#include "series/probe/inchworm_motor.h"
#include "series/probe/inchworm_probe_dialog.h"
#include "series/probe/inchworm_status_dialog.h"

namespace qrx {
namespace {

using platform::DialogScript;

// ---- the arithmetic ------------------------------------------------------------------------

TEST(InchwormArithmetic, Conversions)
{
    ResetInchwormState();
    // E / 3.2768 x 32768 + 32768 + 0.01: 3.0 V is 30000 above mid-scale, -3.0 V below.
    EXPECT_EQ(InchwormPotentialToCode(0.0f), 32768);
    EXPECT_EQ(InchwormPotentialToCode(3.0f), 62768);
    EXPECT_EQ(InchwormPotentialToCode(-3.0f), 2768);
    // V / 10 x 65535 + 0.1: 1 V is 6553.6.
    EXPECT_EQ(InchwormMotorVoltsToCode(1.0f), 6553);
    EXPECT_EQ(InchwormMotorVoltsToCode(10.0f), 65535);
    struct Sens {
        int index, code, extra;
        double scale;
    } sens[] = {{0, 0, 0, 1e-3}, {3, 3, 0, 1e-6}, {6, 6, 0, 1e-9}, {7, 6, 1, 1e-10}, {9, 6, 3, 1e-12}};
    for (const Sens& c : sens) {
        int code = -1, extra = -1;
        float scale = 0;
        ASSERT_TRUE(InchwormSensitivityToCode(c.index, code, extra, scale));
        EXPECT_EQ(code, c.code) << c.index;
        EXPECT_EQ(extra, c.extra) << c.index;
        EXPECT_NEAR(scale, c.scale, c.scale * 1e-6) << c.index;
    }
    int code = 5, extra = 2;
    float scale = 7.0f;
    EXPECT_FALSE(InchwormSensitivityToCode(10, code, extra, scale));
    EXPECT_EQ(extra, 2);
    EXPECT_EQ(scale, 7.0f);
    // Offset binary over +-20 V.
    EXPECT_DOUBLE_EQ(InchwormAdcVolts(8388608.0), 0.0);
    EXPECT_DOUBLE_EQ(InchwormAdcVolts(0.0), -20.0);
    EXPECT_DOUBLE_EQ(InchwormAdcVolts(8388608.0 + 419430.4), 1.0);
}

TEST(InchwormArithmetic, StepsStrokesAndAnswers)
{
    ResetInchwormState();
    // trunc(47000 x f / (1000 - 10 f)) at 1 um per click; above 1000/12 clicks/s the stroke.
    EXPECT_EQ(InchwormStep(47000, 5.0, 1.0), 247);     // 235000 / 950
    EXPECT_EQ(InchwormStep(47000, 10.0, 1.0), 522);    // 470000 / 900
    EXPECT_EQ(InchwormStep(47000, 83.3, 1.0), 23443);  // 3915100 / 167
    EXPECT_EQ(InchwormStep(47000, 83.34, 1.0), 47000); // 1000.08 > 1000
    EXPECT_EQ(InchwormStep(47000, 0.001, 1.0), 1);     // at least one code
    EXPECT_EQ(InchwormStep(47000, 10.0, 2.0), 247);    // 5 clicks/s
    EXPECT_EQ(InchwormAnswers(47000, 10.0, 1.0, 522), 900);
    EXPECT_EQ(InchwormAnswers(47000, -10.0, 1.0, 522), 900);
    // 3000 + trunc(47000 x 0.9375 + 0.0001) = 3000 + 44062.
    EXPECT_EQ(InchwormStrokeEnd(0, 0, 0.9375f), 47062);
    EXPECT_EQ(InchwormStrokeEnd(1, 0, 0.9375f), 47062);
    EXPECT_EQ(InchwormStrokeEnd(0, 1, 0.9375f), 50000);
    EXPECT_EQ(InchwormStrokeEnd(2, 0, 0.9375f), 50000);
}

TEST(InchwormArithmetic, TheWaveformReflectsAtItsTurningPoints)
{
    struct Case {
        InchwormWave before;
        int step, direction;
        InchwormWave after;
    } cases[] = {
        // Rising at 49990 by 100 under 50000: 100000 - 100 - 49990.
        {{49990, 0, 4, 1}, 100, 1, {49910, 1, 5, 0}},
        {{49990, 1, 4, 1}, 100, 0, {49910, 0, 3, 0}},
        // Falling at 3050 by 100 above 3000: 100 + 6000 - 3050.
        {{3050, 1, 0, 0}, 100, 0, {3050, 0, -1, 1}},
        // A step larger than the position itself turns as well.
        {{3200, 0, 2, 0}, 47000, 1, {49800, 1, 3, 1}},
        // Inside the stroke: plain steps.
        {{10000, 0, 0, 1}, 100, 1, {10100, 0, 0, 1}},
        {{10000, 0, 0, 0}, 100, 1, {9900, 0, 0, 0}},
        {{49900, 0, 0, 1}, 100, 1, {50000, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        InchwormWave w = c.before;
        InchwormAdvance(w, c.step, 50000, 3000, c.direction);
        EXPECT_EQ(w.pos, c.after.pos) << c.before.pos;
        EXPECT_EQ(w.phase, c.after.phase) << c.before.pos;
        EXPECT_EQ(w.clicks, c.after.clicks) << c.before.pos;
        EXPECT_EQ(w.rising, c.after.rising) << c.before.pos;
    }
}

TEST(InchwormArithmetic, PositionFromClicksAndFraction)
{
    ResetInchwormState();
    // At start: a whole click, (50000 - 3000) / 47000.
    for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(InchwormPositionUm(a), 1.0);
    g_nInchwormClickCount[0] = 2;
    g_nInchwormPhase[0] = 1;
    g_nInchwormDacPos[0] = 26500; // half way up
    EXPECT_DOUBLE_EQ(InchwormPositionUm(0), 2.5);
    // X lifts its stroke end to a position beyond it; 2 um per click on Y.
    g_nInchwormStrokeEnd[1] = 47062;
    g_nInchwormDacPos[1] = 48000;
    g_nInchwormPhase[1] = 1;
    g_fInchwormDistance[1] = 20000.0f;
    EXPECT_DOUBLE_EQ(InchwormPositionUm(1), 2.0);
    EXPECT_EQ(g_nInchwormStrokeEnd[1], 48000);
    ResetInchwormState();
}

// ---- the dialogs against the inchworm instrument ------------------------------------------------

class InchwormProbeTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ResetInchwormState();
        g_dProbeZero[0] = g_dProbeZero[1] = g_dProbeZero[2] = 0;
    }
    void TearDown() override
    {
        platform::SetEventPump(nullptr);
        ResetInchwormState();
        EmulatorPortsTest::TearDown();
    }
    void Start(const std::function<void(emulator::ProbeProfile&)>& profile = {})
    {
        emulator::EmulatorOptions o;
        o.model = "Sm00";
        o.probeGeneration = 'A';
        StartSteppedEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        host_.Install();
        if (profile) SetProfile(profile);
    }
    void SetProfile(const std::function<void(emulator::ProbeProfile&)>& f)
    {
        OnInstrument(1, [&](emulator::Instrument& i) {
            f(emulator::ProbeStageOf(i).profile);
            return 0;
        });
    }
    std::vector<emulator::ReceivedFrame> Frames()
    {
        Settle();
        return OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); });
    }
    std::vector<emulator::ReceivedFrame> FramesOf(uint16_t code)
    {
        std::vector<emulator::ReceivedFrame> out;
        for (const auto& f : Frames())
            if (f.code == code) out.push_back(f);
        return out;
    }
    std::vector<uint16_t> Codes()
    {
        std::vector<uint16_t> out;
        for (const auto& f : Frames()) out.push_back(f.code);
        return out;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> t;
        for (const auto& b : host_.MessageBoxes()) t.push_back(b.request.text);
        return t;
    }
    // A move of `axis` typed into a fresh dialog; what the rate box showed after it.
    std::string Move(int axis, const std::string& travel, const std::string& rate,
                     const std::function<void(DialogScript&)>& more = {})
    {
        CProbe d;
        std::string shownRate;
        DialogScript s(302);
        if (more) more(s);
        s.SetText(kIdInchwormTravel[axis], travel)
            .SetText(kIdInchwormRate[axis], rate)
            .Click(kIdInchwormMove[axis])
            .Do([&](platform::Dialog& dlg) { shownRate = dlg.GetItemText(kIdInchwormRate[axis]); })
            .Cancel();
        host_.QueueDialog(std::move(s));
        d.DoModal();
        return shownRate;
    }
    platform::ScriptedHost host_;
};

TEST_F(InchwormProbeTest, FreshDialogMovesAndTheRateIsHeldToTwiceTheTravel)
{
    Start();
    // Rate 50 with travel 10 becomes 10: f = 10 clicks/s, step 522, 900 answers.
    EXPECT_EQ(Move(0, "10", "50"), "10");
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(Codes(), (std::vector<uint16_t>{99, 50, 73, 70}));
    const auto move = FramesOf(70);
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(move[0].words, (std::vector<uint16_t>{54, 25, 118, 40, 180, 10, 522, 0, 1, 900, 0, 50000}));
    EXPECT_EQ(FramesOf(50)[0].words, (std::vector<uint16_t>{3000}));
    // 900 steps of 522 codes past a whole click: 1 + 469800 / 47000 um.
    EXPECT_NEAR(InchwormPositionUm(0), 1.0 + 469800.0 / 47000.0, 1e-9);
    EXPECT_EQ(g_nInchwormClickCount[0], 10);
    // The instrument's waveform ended where the program's did.
    const int instrumentPos =
        OnInstrument(1, [](emulator::Instrument& i) { return emulator::ProbeStageOf(i).inchworm.axes[0].pos; });
    EXPECT_EQ(instrumentPos, g_nInchwormDacPos[0]);
}

TEST_F(InchwormProbeTest, StepsAndStrokeEndsOfMoves)
{
    Start();
    struct Case {
        int axis;
        const char *travel, *rate, *ratio;
        std::vector<uint16_t> tail; // step, rising, direction, count low, high, stroke end
    } cases[] = {
        // 5 um/s: trunc(47000 x 5 / 950) = 247; trunc(47000 x 5 / 247) = 951.
        {1, "5", "5", "1", {247, 0, 1, 951, 0, 50000}},
        // Reverse X with ratio 0.9375: stroke 44062, step trunc(44062 / 990) = 44, 1001 answers;
        // reverse in phase 0 starts rising.
        {0, "-1", "1", "0.9375", {44, 1, 0, 1001, 0, 47062}},
        // Above 83.33 um/s every answer is a whole stroke.
        {2, "100", "100", "1", {47000, 0, 1, 100, 0, 50000}},
    };
    for (const Case& c : cases) {
        ResetInchwormState();
        const size_t before = FramesOf(static_cast<uint16_t>(70 + c.axis)).size();
        Move(c.axis, c.travel, c.rate, [&](DialogScript& s) { s.SetText(kIdInchwormRatio[0], c.ratio); });
        const auto moves = FramesOf(static_cast<uint16_t>(70 + c.axis));
        ASSERT_EQ(moves.size(), before + 1) << c.travel;
        const std::vector<uint16_t> tail(moves.back().words.begin() + 6, moves.back().words.end());
        EXPECT_EQ(tail, c.tail) << c.travel;
    }
    // The reverse move kept its stroke end for the read-out.
    EXPECT_TRUE(Texts().empty());
}

TEST_F(InchwormProbeTest, ZeroTravelSendsNothingNotEvenThePoll)
{
    Start();
    Move(0, "0", "1");
    EXPECT_TRUE(Texts().empty());
    // A rate of 0 is outside the field's range: the exchange refuses it before anything goes out.
    Move(1, "5", "0");
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(InchwormProbeTest, LimitsEndTheMoveWithTheirMessages)
{
    // X two clicks above its reverse end; Y one click below its forward end.
    Start([](emulator::ProbeProfile& p) {
        p.inchwormStartClicks = {2, 39999, 1000};
        p.inchwormTravelClicks = 40000;
    });
    g_nInchwormClickCount[0] = 7;
    Move(0, "-10", "10");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Reverse limit hit!"}));
    EXPECT_EQ(host_.MessageBoxes().back().request.caption, "Inform");
    EXPECT_EQ(g_nInchwormClickCount[0], 0);
    EXPECT_EQ(g_nInchwormDacPos[0], 3000);

    g_nInchwormClickCount[1] = 5;
    Move(1, "10", "10");
    EXPECT_EQ(Texts().back(), "Forward limit hit!");
    // The count and the position stay where the steps left them: the first step turned (6),
    // the limit came at the next click.
    EXPECT_EQ(g_nInchwormClickCount[1], 6);
    EXPECT_NE(g_nInchwormDacPos[1], 3000);
}

TEST_F(InchwormProbeTest, ProbePotentialAndOffsetTest)
{
    struct Case {
        double offset1, offset2;
        bool passes;
    } cases[] = {{0.04, 0.04, true}, {0.06, 0.01, false}, {0.01, -0.06, false}};
    Start();
    for (const Case& c : cases) {
        ResetInchwormState();
        SetProfile([&](emulator::ProbeProfile& p) {
            p.inchwormAdcOffset = {c.offset1, c.offset2, 0.02};
            p.inchwormAdcGain = {1.0, 0.98};
        });
        const size_t boxes = Texts().size(), statusBefore = FramesOf(49).size(), potentialsBefore = FramesOf(3).size();
        std::string probeCurrentDuring;
        CProbe d;
        // The read-out during the move, taken on the first pump after a current reading came.
        platform::SetEventPump([&] {
            if (d.m_bBusy && g_fProbeCurrent != 0.0f && probeCurrentDuring.empty()) {
                d.UpdateReadout();
                probeCurrentDuring = d.GetItemText(kIdInchwormProbeCurrent);
            }
        });
        std::string after;
        host_.QueueDialog(DialogScript(302)
                              .Check(kIdInchwormProbeOn, 1)
                              .SetText(kIdInchwormProbeE, "0.5")
                              .Select(kIdInchwormProbeSens, 6)
                              .SetText(kIdInchwormTravel[0], "10")
                              .SetText(kIdInchwormRate[0], "10")
                              .Click(kIdInchwormMove[0])
                              .Do([&](platform::Dialog& dlg) {
                                  static_cast<CProbe&>(dlg).UpdateReadout();
                                  after = dlg.GetItemText(kIdInchwormProbeCurrent);
                              })
                              .Cancel());
        d.DoModal();
        platform::SetEventPump(nullptr);
        const auto status = FramesOf(49);
        ASSERT_EQ(status.size(), statusBefore + 1) << c.offset1;
        EXPECT_EQ(status.back().words[0], c.passes ? 8 : 9) << c.offset1;
        // The test sets 0 V, then 3.0 V on the probe for the gains, then 0 V; the cell 0.5 V.
        std::vector<uint16_t> words3;
        const auto potentials = FramesOf(3);
        for (size_t k = potentialsBefore; k < potentials.size(); ++k) words3.push_back(potentials[k].words[0]);
        EXPECT_EQ(words3, (std::vector<uint16_t>{32768, 62768, 32768, 37768})) << c.offset1;
        const std::vector<std::string> all = Texts();
        const std::vector<std::string> shown(all.begin() + static_cast<long>(boxes), all.end());
        if (c.passes) {
            EXPECT_NEAR(inchworm::g_fAdcOffset[0], c.offset1, 1e-5);
            EXPECT_NEAR(inchworm::g_fAdcOffset[1], c.offset2, 1e-5);
            EXPECT_NEAR(inchworm::g_fAdcOffset[2], 0.02, 1e-5);
            EXPECT_NEAR(inchworm::g_fAdcGain[0], 1.0, 1e-5);
            EXPECT_NEAR(inchworm::g_fAdcGain[1], 0.98, 1e-5);
            EXPECT_TRUE(shown.empty());
            // 1 nA on the probe at 1e-9 A/V: 1 V at the converter.
            EXPECT_EQ(probeCurrentDuring, "1.000e-009");
        } else {
            EXPECT_EQ(inchworm::g_fAdcOffset[0], 0.0f);
            EXPECT_EQ(inchworm::g_fAdcGain[0], 1.0f);
            EXPECT_EQ(shown, (std::vector<std::string>{
                                 "ADC offset test error!\n Turn off the instrument and turn on again."}));
        }
        // The cell is off after the move: six blanks, not 0.
        EXPECT_EQ(after, std::string(6, ' '));
        EXPECT_EQ(g_bProbeCellOn, 0);
        EXPECT_EQ(Codes().back(), 1);
        if (!c.passes) {
            // Offset 1 is 0 again, so the next move with a cell on tests again.
            Move(0, "1", "1", [](DialogScript& s) { s.Check(kIdInchwormProbeOn, 1); });
            EXPECT_EQ(FramesOf(49).size(), statusBefore + 2);
        }
    }
}

TEST_F(InchwormProbeTest, AStreamCutMidMoveEndsWithLinkFailedAndBusyClear)
{
    Start([](emulator::ProbeProfile& p) { p.inchwormCutAfter = 100; });
    CProbe d;
    int busyAfter = -1;
    host_.QueueDialog(DialogScript(302)
                          .Click(kIdInchwormMove[0])
                          .Do([&](platform::Dialog& dlg) { busyAfter = static_cast<CProbe&>(dlg).m_bBusy; })
                          .Cancel());
    d.DoModal();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Link failed."}));
    EXPECT_EQ(busyAfter, 0);
    // 100 steps of trunc(47000 / 990) = 47 codes were taken: the first turned at 3000.
    EXPECT_EQ(g_nInchwormDacPos[0], 3000 + 100 * 47);
    EXPECT_EQ(g_nInchwormClickCount[0], 1);
}

TEST_F(InchwormProbeTest, AFreshDialogMovesWithoutTypingAndStopSendsEscape)
{
    Start();
    CProbe d;
    int pumps = 0;
    platform::SetEventPump([&] {
        if (++pumps == 20) d.UserClick(kIdInchwormStop[1]);
    });
    int abortsAfterMove = -1, busyAfterMove = -1;
    host_.QueueDialog(DialogScript(302)
                          .Click(kIdInchwormMove[0])
                          .Do([&](platform::Dialog&) {
                              Settle();
                              abortsAfterMove =
                                  OnInstrument(1, [](emulator::Instrument& i) { return i.State().aborts; });
                              busyAfterMove = d.m_bBusy;
                          })
                          .Cancel());
    d.DoModal();
    platform::SetEventPump(nullptr);
    EXPECT_TRUE(Texts().empty());
    // The calibration fields start valid: the move went out as typed nothing.
    ASSERT_EQ(FramesOf(70).size(), 1u);
    EXPECT_EQ(FramesOf(70)[0].words[9], 10000); // 10 um at 1 um/s: 47000 x 10 / 47
    EXPECT_EQ(abortsAfterMove, 1);
    EXPECT_EQ(busyAfterMove, 0);
    // Stopped long before the 10 clicks of the move.
    EXPECT_LT(g_nInchwormClickCount[0], 2);
}

TEST_F(InchwormProbeTest, ASilentInstrumentIsLinkFailed)
{
    Start([](emulator::ProbeProfile& p) { p.inchwormSilent = true; });
    Move(0, "10", "1");
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().front(), "Link failed.");
}

TEST_F(InchwormProbeTest, CalibrationRunsBackToTheLimitThenForwardByTheClicks)
{
    Start([](emulator::ProbeProfile& p) { p.inchwormStartClicks = {30, 1000, 1000}; });
    g_fInchwormClicks[0] = 20.0f;
    host_.QueueDialog(DialogScript(302).Click(kIdInchwormCalib[0]).Cancel());
    CProbe d;
    d.DoModal();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Please measure the X motor position 1.",
                                                 "Please measure the X motor position 2.\nEnter the motor moving "
                                                 "distance to the X edit box on the left."}));
    const auto runs = FramesOf(76);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].words, (std::vector<uint16_t>{47000, 1, 0, 50000, 50000}));
    EXPECT_EQ(runs[1].words, (std::vector<uint16_t>{47000, 0, 1, 20, 50000}));
    // 20 clicks and the end answer each count one.
    EXPECT_EQ(g_nInchwormClickCount[0], 21);
    EXPECT_EQ(FramesOf(50).front().words[0], 6553);
}

TEST_F(InchwormProbeTest, ACalibrationRunBeyondItsClicksIsStopped)
{
    Start([](emulator::ProbeProfile& p) {
        p.inchwormStartClicks = {5, 1000, 1000};
        p.inchwormCalibrationOverrun = 1000;
    });
    g_fInchwormClicks[0] = 20.0f;
    CProbe d;
    int aborts = -1, busy = -1;
    host_.QueueDialog(DialogScript(302)
                          .Click(kIdInchwormCalib[0])
                          .Do([&](platform::Dialog&) {
                              Settle();
                              aborts = OnInstrument(1, [](emulator::Instrument& i) { return i.State().aborts; });
                              busy = d.m_bBusy;
                          })
                          .Cancel());
    d.DoModal();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Please measure the X motor position 1.", "Link failed."}));
    // 20 clicks asked for and 16 more taken, each counted; then ESC.
    EXPECT_EQ(g_nInchwormClickCount[0], 20 + kInchwormExtraAnswers);
    EXPECT_EQ(aborts, 1);
    EXPECT_EQ(busy, 0);
}

TEST_F(InchwormProbeTest, StatusWindowReadsTheSharedStateAndZeroes)
{
    Start();
    CXyz x;
    std::vector<std::string> seen;
    bool timer = false;
    host_.QueueDialog(DialogScript(297)
                          .Do([&](platform::Dialog& dlg) {
                              timer = dlg.HasTimer(kInchwormTimer);
                              seen.push_back(dlg.GetItemText(kIdXyzAbsolute[0]));
                              seen.push_back(dlg.GetItemText(kIdXyzProbeCurrent));
                              g_nInchwormClickCount[2] = 3;
                              g_bSubstrateCellOn = 1;
                              g_fSubstrateCurrent = -2.5e-9f;
                          })
                          .Timer(kInchwormTimer)
                          .Click(kIdXyzZero[2])
                          .Do([&](platform::Dialog& dlg) {
                              seen.push_back(dlg.GetItemText(kIdXyzAbsolute[2]));
                              seen.push_back(dlg.GetItemText(kIdXyzRelative[2]));
                              seen.push_back(dlg.GetItemText(kIdXyzSubstrateCurrent));
                          })
                          .Cancel());
    x.DoModal();
    EXPECT_EQ(seen, (std::vector<std::string>{"1.0000", std::string(6, ' '), "4.0000", "0.0000", "-2.500e-009"}));
    EXPECT_DOUBLE_EQ(g_dProbeZero[2], 4.0);
    EXPECT_TRUE(timer);
    // Modeless as well, with the same read-out at once.
    CXyz modeless;
    ASSERT_TRUE(modeless.CreateModeless());
    EXPECT_EQ(modeless.GetItemText(kIdXyzRelative[2]), "0.0000");
    EXPECT_EQ(modeless.GetItemText(kIdXyzAbsolute[1]), "1.0000");
    modeless.DestroyWindow();
    EXPECT_TRUE(Codes().empty());
}

} // namespace
} // namespace qrx
