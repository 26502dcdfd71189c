// The motorized stages behind the instrument: the instruction and reply bytes, the stage panel
// and the motor and piezo test, driven headless by the scripted host against the emulated
// stage chain of generation B, run in step with the fake clock.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/emulator_ports.h"
#include "link/stage_instruction.h"
#include "platform/scripted/scripted_host.h"
#include "series/probe/motor_piezo_test_dialog.h"
#include "series/probe/stage_panel_dialog.h"

namespace qrx {
namespace {

using platform::DialogScript;

// ---- bytes ---------------------------------------------------------------------------------

TEST(StageBytes, DataBytesAndReplies)
{
    // Two's complement by hand: -10 is 0xFFFFFFF6; 2519 is 0x09D7; -1 is all ones.
    struct Case {
        int64_t value;
        std::array<uint8_t, 4> bytes;
    } cases[] = {
        {-10, {246, 255, 255, 255}},     {2519, {215, 9, 0, 0}},
        {-1, {255, 255, 255, 255}},      {0, {0, 0, 0, 0}},
        {-256, {0, 255, 255, 255}},      {2147483647, {255, 255, 255, 127}},
        {-2147483648LL, {0, 0, 0, 128}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StageDataBytes(c.value), c.bytes) << c.value;
        const std::array<uint8_t, 6> reply{1, 60, c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]};
        EXPECT_EQ(DecodeStageReply(reply).Data(), c.value) << c.value;
    }
    // trunc(um / 0.09921875): 1 um is 10 microsteps, 250 um 2519, -1 um -10.
    EXPECT_EQ(StageMicrostepsOf(1.0), 10);
    EXPECT_EQ(StageMicrostepsOf(250.0), 2519);
    EXPECT_EQ(StageMicrostepsOf(-1.0), -10);
    EXPECT_EQ(StageMicrostepsOf(1e12), 2147483647); // held, not wrapped
    EXPECT_NEAR(DecodeStageReply(std::array<uint8_t, 6>{1, 60, 255, 255, 255, 255}).PositionUm(), -0.09921875, 1e-12);
    EXPECT_FALSE(DecodeStageReply(std::array<uint8_t, 3>{1, 60, 5}).Complete());

    StageInstruction in{2, 21, {246, 255, 255, 255}};
    EXPECT_EQ(in.Words(), (std::array<int64_t, 3>{21 * 256 + 2, 255 * 256 + 246, 255 * 256 + 255}));
    const InstrCommandFrame f = StageRepeatFrame(40, in);
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{79, 0, 4, 0, 40, 0, 2, 21, 246, 255, 255, 255}));
}

TEST(StageBytes, PiezoHighVoltageWords)
{
    EXPECT_EQ(PiezoHighVoltageWord(75.0f), 32767);
    EXPECT_EQ(PiezoHighVoltageWord(150.0f), 65535);
    EXPECT_EQ(PiezoHighVoltageWord(0.0f), 0);
    EXPECT_EQ(PiezoHighVoltageWord(1.0f), 436); // 65535 / 150 = 436.9
}

// ---- the dialogs against the chain -----------------------------------------------------------

class StageChainTest : public test::EmulatorPortsTest {
protected:
    void Start(const std::string& model, std::vector<std::string> stage = {})
    {
        emulator::EmulatorOptions o;
        o.model = model;
        o.probeGeneration = 'B';
        o.stageSettings = std::move(stage);
        StartSteppedEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        host_.Install();
    }
    std::vector<emulator::ReceivedFrame> FramesOf(uint16_t code)
    {
        Settle();
        std::vector<emulator::ReceivedFrame> out;
        for (const auto& f : OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); }))
            if (f.code == code) out.push_back(f);
        return out;
    }
    // The six instruction bytes of every code-73 frame.
    std::vector<std::array<uint8_t, 6>> Instructions()
    {
        std::vector<std::array<uint8_t, 6>> out;
        for (const auto& f : FramesOf(CMD_STAGE_INSTRUCTION)) {
            std::array<uint8_t, 6> b{};
            for (size_t k = 0; k < 3 && k < f.words.size(); ++k) {
                b[2 * k] = static_cast<uint8_t>(f.words[k] & 0xFF);
                b[2 * k + 1] = static_cast<uint8_t>(f.words[k] >> 8);
            }
            out.push_back(b);
        }
        return out;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> t;
        for (const auto& b : host_.MessageBoxes()) t.push_back(b.request.text);
        return t;
    }
    void SetFault(bool silent, bool cut)
    {
        OnInstrument(1, [&](emulator::Instrument& i) {
            auto& p = emulator::ProbeStageOf(i).profile;
            p.stageSilent = silent;
            p.stageReplyCut = cut;
            return 0;
        });
    }
    platform::ScriptedHost host_;
};

// What the panel showed after one Send Instruction.
struct PanelView {
    std::array<std::string, 6> sent, received;
    std::string data, steps, um;
};

PanelView ReadPanel(platform::Dialog& d)
{
    PanelView v;
    for (size_t k = 0; k < 6; ++k) {
        v.sent[k] = d.GetItemText(kIdStageSent[k]);
        v.received[k] = d.GetItemText(kIdStageReceived[k]);
    }
    v.data = d.GetItemText(kIdStageData);
    v.steps = d.GetItemText(kIdStageReplySteps);
    v.um = d.GetItemText(kIdStageReplyUm);
    return v;
}

class StagePanelTest : public StageChainTest {
protected:
    // Sends one instruction: command index, motor radio (0 all .. 3), data text and unit.
    PanelView Send(int index, int motor, const std::string& data, int unit = 0)
    {
        CZaber d;
        PanelView v;
        host_.QueueDialog(DialogScript(540)
                              .Select(kIdStageCommand, index)
                              .Click(kIdStageMotorAll + motor)
                              .Click(kIdStageUnitUm + unit)
                              .SetText(kIdStageData, data)
                              .Click(kIdStageSend)
                              .Do([&](platform::Dialog& dlg) { v = ReadPanel(dlg); })
                              .Cancel());
        d.DoModal();
        return v;
    }
};

TEST_F(StagePanelTest, InstructionBytesFollowTheCommandsDataRules)
{
    Start("Dt00", {"stepper = 1000 2000 3000"});
    struct Case {
        int index, motor;
        std::string data;
        std::array<uint8_t, 6> bytes;
        int shown; // instruction boxes filled
    } cases[] = {
        {4, 1, "-1", {1, 21, 246, 255, 255, 255}, 6}, // Move Relative -1 um
        {3, 1, "-250", {1, 20, 215, 9, 0, 0}, 6},     // Move Absolute: the magnitude
        {18, 1, "12", {1, 53, 40, 0, 0, 0}, 3},       // Return Setting held to 40..45
        {9, 2, "0", {2, 41, 1, 0, 0, 0}, 3},          // Set Max Step Time held to 1..255
        {14, 3, "300", {3, 48, 254, 0, 0, 0}, 3},     // Set Alias held to 0..254
        {2, 2, "0", {0, 2, 0, 0, 0, 0}, 2},           // Renumber goes to every stage
        {8, 1, "-3", {1, 40, 253, 255, 255, 255}, 6}, // Set Mode: two's complement
        {19, 1, "77", {1, 60, 0, 0, 0, 0}, 2},        // Return Position: no data
    };
    for (const Case& c : cases) {
        const size_t before = Instructions().size();
        const PanelView v = Send(c.index, c.motor, c.data);
        const auto sent = Instructions();
        ASSERT_EQ(sent.size(), before + 1) << c.index;
        EXPECT_EQ(sent.back(), c.bytes) << c.index;
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(v.sent[static_cast<size_t>(k)],
                      k < c.shown ? std::to_string(c.bytes[static_cast<size_t>(k)]) : "")
                << c.index << " box " << k;
    }
    EXPECT_TRUE(Texts().empty());
}

TEST_F(StagePanelTest, DataBoxAndRepliesOfMoves)
{
    Start("Dt00", {"stepper = 0 0 0"});
    // Move Absolute -250 um: the Data box turns positive; the reply carries 2519 microsteps.
    PanelView v = Send(3, 1, "-250");
    EXPECT_DOUBLE_EQ(std::stod(v.data), 250.0);
    EXPECT_EQ(v.received, (std::array<std::string, 6>{"1", "20", "215", "9", "0", "0"}));
    EXPECT_EQ(v.steps, "2519");
    EXPECT_EQ(v.um, "249.93"); // 2519 x 0.09921875 = 249.9320...
    // Move Relative -1 um keeps -1 in the Data box.
    v = Send(4, 1, "-1");
    EXPECT_DOUBLE_EQ(std::stod(v.data), -1.0);
    EXPECT_EQ(v.steps, "2509");
    // Back to 0 and one microstep below: replies of 0 and of all ones.
    v = Send(3, 1, "0");
    EXPECT_EQ(v.steps, "0");
    EXPECT_EQ(v.um, "0.00");
    v = Send(4, 1, "-1", 1);
    EXPECT_EQ(v.received, (std::array<std::string, 6>{"1", "21", "255", "255", "255", "255"}));
    EXPECT_EQ(v.steps, "-1");
    EXPECT_EQ(v.um, "-0.10");
    // Home shows one reply byte and no data.
    v = Send(1, 1, "0");
    EXPECT_EQ(v.received, (std::array<std::string, 6>{"1", "", "", "", "", ""}));
    EXPECT_EQ(v.steps, "");
    EXPECT_TRUE(Texts().empty());
}

TEST_F(StagePanelTest, RefusalsSilenceAndCutReplies)
{
    Start("Dt00");
    // Set Max Extension Lim is refused before anything is sent.
    Send(12, 1, "5");
    EXPECT_TRUE(Instructions().empty());
    // Stages that never answer: error 4 after the reply wait, boxes empty.
    SetFault(true, false);
    uint32_t t0 = clock_.Now();
    PanelView v = Send(19, 1, "0");
    EXPECT_GE(clock_.Now() - t0, kStageReplyWaitMs);
    EXPECT_EQ(v.received[0], "");
    EXPECT_EQ(v.steps, "");
    // A reply cut after its first byte: error 4 a second later, nothing shown.
    SetFault(false, true);
    t0 = clock_.Now();
    v = Send(19, 1, "0");
    EXPECT_LT(clock_.Now() - t0, 1500u);
    EXPECT_EQ(v.received[0], "");
    const std::string noReply =
        "Stepper motor does not respond.\nPlease check if the stepper motor is powered and connected properly";
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Change maximum extension limit is not allowed.", noReply, noReply}));
    // The cut reply's first byte does not answer the next instruction.
    SetFault(false, false);
    v = Send(19, 1, "0");
    EXPECT_EQ(v.received[1], "60");
}

class MotorTestTest : public StageChainTest {
protected:
    // Opens the test, runs `script` and cancels.
    void Run(DialogScript script, int model = kModelNumberSm00)
    {
        CMptestSmB d;
        d.m_nModel = model;
        host_.QueueDialog(std::move(
            script.Do([this](platform::Dialog& dlg) { position_ = dlg.GetItemText(kIdMptestPosition); }).Cancel()));
        d.DoModal();
    }
    std::string position_;
};

TEST_F(MotorTestTest, RelativeMovesStayInsideTheTravel)
{
    Start("Sm00", {"stepper = 27500 0 0"});
    Run(DialogScript(699)
            .SetText(kIdMptestRelative, "700")
            .Click(kIdMptestMoveRelative)
            .SetText(kIdMptestRelative, "300")
            .Click(kIdMptestMoveRelative)
            .SetText(kIdMptestRelative, "-27500")
            .Click(kIdMptestMoveRelative)
            .SetText(kIdMptestRelative, "-1")
            .Click(kIdMptestMoveRelative));
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Stepper motor would exceed its position limit.\nPlease enter a new value."}));
    std::vector<std::array<uint8_t, 4>> moves;
    for (const auto& b : Instructions())
        if (b[1] == STAGE_MOVE_RELATIVE) moves.push_back({b[2], b[3], b[4], b[5]});
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0], StageDataBytes(StageMicrostepsOf(300.0)));
    EXPECT_EQ(moves[1], StageDataBytes(StageMicrostepsOf(-27500.0)));
    EXPECT_EQ(moves[2], (std::array<uint8_t, 4>{246, 255, 255, 255}));
    // 27500 um stands at 277165 microsteps; + 3023 - 277165 - 10 = 3013 microsteps = 298.95 um.
    EXPECT_EQ(position_, "298.9");
}

TEST_F(MotorTestTest, PiezoVoltagesGoByTheModel)
{
    Start("Sm00");
    Run(DialogScript(699)
            .SetText(kIdMptestPiezo[0], "75")
            .SetText(kIdMptestPiezo[1], "150")
            .SetText(kIdMptestPiezo[2], "0")
            .Click(kIdMptestSetPiezo));
    const std::pair<uint16_t, uint16_t> sm00[] = {{63, 32767}, {64, 65535}, {65, 0}};
    for (const auto& [code, word] : sm00) {
        const auto f = FramesOf(code);
        ASSERT_EQ(f.size(), 1u) << code;
        EXPECT_EQ(f[0].words, std::vector<uint16_t>{word}) << code;
    }
    EXPECT_TRUE(FramesOf(90).empty());
}

TEST_F(MotorTestTest, ClosedLoopModelSetsThePiezosByTheController)
{
    Start("Sm10");
    Run(DialogScript(699).SetText(kIdMptestPiezo[0], "75").SetText(kIdMptestPiezo[2], "150").Click(kIdMptestSetPiezo),
        kModelNumberSm10);
    const auto f = FramesOf(90);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].words, (std::vector<uint16_t>{4, 1, 32767, 0, 0}));
    EXPECT_EQ(f[1].words, (std::vector<uint16_t>{5, 1, 0, 0, 0}));
    EXPECT_EQ(f[2].words, (std::vector<uint16_t>{6, 1, 65535, 0, 0}));
    for (uint16_t code : {63, 64, 65}) EXPECT_TRUE(FramesOf(code).empty()) << code;
}

TEST_F(MotorTestTest, ResetAfterATimedOutReplyStillRenumbersAndHomes)
{
    Start("Sm00", {"stepper = 5000 0 0"});
    SetFault(true, false);                          // the opening position read times out
    host_.AnswerMessageBox(platform::MbResult::Ok); // error 4
    host_.AnswerMessageBox(platform::MbResult::Ok); // the reset question
    Run(DialogScript(699).Do([this](platform::Dialog&) { SetFault(false, false); }).Click(kIdMptestReset));
    std::vector<int> commands;
    for (const auto& b : Instructions()) commands.push_back(b[1]);
    EXPECT_EQ(commands, (std::vector<int>{60, 0, 2, 1}));
    EXPECT_EQ(Instructions()[2][0], 0); // Renumber to every stage
    EXPECT_EQ(host_.MessageBoxes().size(), 2u);
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return emulator::ProbeStageOf(i).chain[0].microsteps; }),
              0);
}

TEST_F(MotorTestTest, CancelledResetAndUnansweredRenumberStopShort)
{
    Start("Sm00");
    // Cancel at the question: nothing after the opening position read.
    host_.AnswerMessageBox(platform::MbResult::Cancel);
    Run(DialogScript(699).Click(kIdMptestReset));
    // The stages fall silent after the opening read: Renumber goes unanswered, Home is not sent.
    host_.AnswerMessageBox(platform::MbResult::Ok);
    Run(DialogScript(699).Do([this](platform::Dialog&) { SetFault(true, false); }).Click(kIdMptestReset));
    std::vector<int> commands;
    for (const auto& b : Instructions()) commands.push_back(b[1]);
    EXPECT_EQ(commands, (std::vector<int>{60, 60, 0, 2}));
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2], "Stepper motor does not respond.\nPlease check if the stepper motor is powered and connected "
                        "properly.\nIf so, you may need to reset the motor. ");
}

} // namespace
} // namespace qrx
