// The instrument command object: its conversions, the step block, every operation against
// the emulated instrument, and the document's direct command path.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "link/calibration_values.h"
#include "link/command_frame.h"
#include "link/emulator_ports.h"
#include "link/instr_command.h"
#include "link/instr_command_code.h"
#include "link/timer_formula.h"

namespace qrx {
namespace {

using test::Eventually;

// ---------------------------------------------------------------------------------------------
// Conversions (no wire)

TEST(InstrCommandConversion, TimerWordsOfTheThreePrescaleBands)
{
    struct Case {
        float seconds;
        int prescale;
        int64_t divider;
        int64_t reload;
    } cases[] = {
        {0.0001f, 0, 1, 55536},        // a = 10000
        {0.005f, 1, 1, 65536 - 41666}, // a = 500000, twelve ticks a count
        {1.0f, 2, 1526, 6},            // 65536 - 100000000 / 1526
    };
    for (const Case& c : cases) {
        CInstrCommand cmd;
        cmd.SetTimerWords(c.seconds);
        EXPECT_EQ(cmd.m_nTimer[0], c.prescale) << c.seconds;
        EXPECT_EQ(cmd.m_nTimer[1], c.divider) << c.seconds;
        EXPECT_EQ(cmd.m_nTimer[2], c.reload) << c.seconds;
    }
}

TEST(InstrCommandConversion, LongDurationsTakeTheFourthBandAndShortOnesKeepTheDivider)
{
    CInstrCommand cmd;
    cmd.SetTimerWords(100000.0f); // a = 1e13: the divider would not fit 16 bits at prescale 2
    EXPECT_EQ(cmd.m_nTimer[0], 3);
    const int64_t d = cmd.m_nTimer[1];
    EXPECT_GT(d, 65535);
    EXPECT_GE(cmd.m_nTimer[2], 0);
    EXPECT_LE(cmd.m_nTimer[2], 65536);
    cmd.SetTimerWords(0.0001f); // prescale 0 leaves the divider as the last conversion left it
    EXPECT_EQ(cmd.m_nTimer[1], d);
}

TEST(InstrCommandConversion, CurrentToSensitivityCode)
{
    struct Case {
        float amps;
        int code;
        float scaled;
    } cases[] = {
        {-2e-6f, 6, -2.0f}, {1e-10f, 9, 0.1f}, {2.5e-9f, 9, 2.5f}, {2.5e-3f, 3, 2.5f},
        {0.02f, 2, 2.0f},   {0.25f, 1, 2.5f},  {0.5f, 0, 0.25f},   {-4.0f, 0, -2.0f},
    };
    for (const Case& c : cases) {
        CInstrCommand cmd;
        EXPECT_FLOAT_EQ(cmd.CurrentToSensitivityCode(c.amps), c.scaled) << c.amps;
        EXPECT_EQ(cmd.m_nSensitivityCode, c.code) << c.amps;
    }
    CInstrCommand cmd;
    cmd.m_nSensitivityCode = 4;
    EXPECT_EQ(cmd.CurrentToSensitivityCode(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(cmd.m_nSensitivityCode, 4);
}

TEST(InstrCommandConversion, PotentialToCodeUsesTheDacScale)
{
    CInstrCommand cmd;
    cmd.PotentialToCode(0.0f);
    EXPECT_EQ(cmd.m_nBiasWord, 32768);
    cmd.PotentialToCode(1.0f); // 3276.7 / 1.02564 above zero
    EXPECT_EQ(cmd.m_nBiasWord, 35962);
    cmd.PotentialToCode(-1.0f);
    EXPECT_EQ(cmd.m_nBiasWord, 29573); // trunc(29573.2)
    g_fDacScale = 0.5f;
    cmd.PotentialToCode(1.0f);
    EXPECT_EQ(cmd.m_nBiasWord, 32768 + 6389);
    g_fDacScale = 1.0f;
}

// ---------------------------------------------------------------------------------------------
// Against the emulator

class CommandObjectTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        g_bRotatorOn = 0;
    }
    void Start(emulator::EmulatorOptions options = {})
    {
        StartEmulatorOn(1, options);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    // A command object set up as the dialogs do.
    static void Prepare(CInstrCommand& cmd) { cmd.m_nModel = kModelNumberSm00; }
    size_t Frames()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.Frames().size(); });
    }
    bool AwaitFrames(size_t n)
    {
        return Eventually([&] { return Frames() >= n; });
    }
    emulator::InstrumentState State()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    }
};

TEST_F(CommandObjectTest, StepBlockOfTheThreePotentialPairs)
{
    struct Case {
        float es, x1, x2;
        int rangeCode;
        uint16_t w1, w2, w3, bias;
    } cases[] = {
        {0, 1, 2, 1, 32768, 42768, 52768, 32768},
        {0, 5, -1, 0, 32768, 57768, 27768, 32768},
        {0, 8, 1, 0, 25535, 65535, 30535, 37389}, // offset 8 - 6.5535 in single precision
    };
    Start();
    size_t frames = 0;
    for (const Case& c : cases) {
        CInstrCommand cmd;
        Prepare(cmd);
        cmd.m_fStartPotential = c.es;
        cmd.m_fStartDuration = 1.0f;
        cmd.m_fStep1 = c.x1;
        cmd.m_fStep2 = c.x2;
        cmd.m_fStepTime1 = 0.5f;
        cmd.m_fStepTime2 = 0.25f;
        cmd.m_nSegments = 70000;
        EXPECT_EQ(cmd.PrepareStepBlock(), 1);
        EXPECT_EQ(cmd.m_nLinkResult, 1);
        frames += 4; // E range, bias, E1, step block
        ASSERT_TRUE(AwaitFrames(frames));
        const auto st = State();
        EXPECT_EQ(st.eRange, c.rangeCode) << c.x1;
        EXPECT_EQ(st.eBiasCode, c.bias) << c.x1;
        EXPECT_EQ(st.e1Code, c.w1) << c.x1;
        const auto& b = st.stepBlock;
        EXPECT_EQ(b[0], c.w1);
        EXPECT_EQ(b[1], c.w2);
        EXPECT_EQ(b[2], c.w3);
        EXPECT_EQ(b[3], 1); // a start stage
        EXPECT_EQ(b[4], 0); // potentiostatic
        EXPECT_EQ(b[5], 70000 % 65536);
        EXPECT_EQ(b[6], 1);
        EXPECT_EQ(b[7], 0);
        // Each stage: reload, prescale, divider low, divider high, as SetTimerWords gives them.
        const float times[3] = {1.0f, 0.5f, 0.25f};
        for (int s = 0; s < 3; ++s) {
            CInstrCommand t;
            t.SetTimerWords(times[s] - 0.0000035f);
            EXPECT_EQ(b[8 + 4 * s], static_cast<uint16_t>(t.m_nTimer[2])) << s;
            EXPECT_EQ(b[9 + 4 * s], t.m_nTimer[0]) << s;
            EXPECT_EQ(b[10 + 4 * s], t.m_nTimer[1] & 0xFFFF) << s;
            EXPECT_EQ(b[11 + 4 * s], t.m_nTimer[1] >> 16) << s;
        }
        EXPECT_EQ(st.stepStarts, static_cast<int>(frames / 4));
    }
}

TEST_F(CommandObjectTest, StageTimersOfLongStagesFollowTheFormula)
{
    // Stages of 43 s (the tick count past 32 bits), 500 s, 600 s (a twelfth of it past 32
    // bits) and 3600 s, as the instrument receives them in the step block.
    Start();
    const float stages[][3] = {{43.0f, 500.0f, 3600.0f}, {600.0f, 43.0f, 500.0f}};
    size_t frames = 0;
    for (const auto& times : stages) {
        CInstrCommand cmd;
        Prepare(cmd);
        cmd.m_fStartDuration = times[0];
        cmd.m_fStep1 = 0.1f;
        cmd.m_fStep2 = 0.2f;
        cmd.m_fStepTime1 = times[1];
        cmd.m_fStepTime2 = times[2];
        cmd.m_nSegments = 1;
        ASSERT_EQ(cmd.PrepareStepBlock(), 1);
        frames += 4;
        ASSERT_TRUE(AwaitFrames(frames));
        const auto b = State().stepBlock;
        for (int s = 0; s < 3; ++s) {
            SCOPED_TRACE(times[s]);
            const test::TimerFormula want = test::TimerFormulaOf(times[s] - 0.0000035f, 0.0f);
            EXPECT_EQ(b[8 + 4 * s], uint16_t(want.reload));
            EXPECT_EQ(b[9 + 4 * s], want.prescale);
            EXPECT_EQ(b[10 + 4 * s], want.divider & 0xFFFF);
            EXPECT_EQ(b[11 + 4 * s], want.divider >> 16);
            EXPECT_NEAR(want.Seconds(), double(times[s]), double(times[s]) * 2e-5);
        }
    }
}

TEST_F(CommandObjectTest, NoStartStageUsesTheStep1WordAndTheInitialTimer)
{
    Start();
    CInstrCommand cmd;
    Prepare(cmd);
    cmd.m_fStartPotential = 0.5f;
    cmd.m_fStartDuration = 0.0f;
    cmd.m_fStep1 = 1.0f;
    cmd.m_fStep2 = 2.0f;
    cmd.m_fStepTime1 = cmd.m_fStepTime2 = 0.001f;
    cmd.m_nSegments = 3;
    ASSERT_EQ(cmd.PrepareStepBlock(), 1);
    ASSERT_TRUE(AwaitFrames(4));
    const auto st = State();
    EXPECT_EQ(st.e1Code, 42768);
    EXPECT_EQ(st.stepBlock[0], 42768);
    EXPECT_EQ(st.stepBlock[3], 0);
    EXPECT_EQ(st.stepBlock[5], 3);
    // The start stage keeps its initial timer: reload 0, prescale 0, divider 1.
    EXPECT_EQ(st.stepBlock[8], 0);
    EXPECT_EQ(st.stepBlock[9], 0);
    EXPECT_EQ(st.stepBlock[10], 1);
    EXPECT_EQ(st.stepBlock[11], 0);
}

TEST_F(CommandObjectTest, GalvanostaticStepsBecomeCurrentWordsOfTheLargerRange)
{
    Start();
    CInstrCommand cmd;
    Prepare(cmd);
    cmd.m_bGalvanostatic = 1;
    cmd.m_fStartPotential = 0.0f;
    cmd.m_fStartDuration = 1.0f;
    cmd.m_fStep1 = 2e-6f;
    cmd.m_fStep2 = 1e-6f;
    cmd.m_fStepTime1 = cmd.m_fStepTime2 = 0.01f;
    cmd.m_nSegments = 1;
    ASSERT_EQ(cmd.PrepareStepBlock(), 1);
    ASSERT_TRUE(AwaitFrames(4));
    const auto st = State();
    EXPECT_EQ(cmd.m_nSensitivityCode, 6); // from 2e-6 A
    EXPECT_EQ(st.stepBlock[0], 32768);
    EXPECT_EQ(st.stepBlock[1], static_cast<uint16_t>(32768 + 2.0 / 0.0001525879 + 0.1));
    EXPECT_EQ(st.stepBlock[2], static_cast<uint16_t>(32768 + 1.0 / 0.0001525879 + 0.1));
    EXPECT_EQ(st.stepBlock[4], 1);

    // A zero current as the larger value must not give a word from 0 / 0.
    CInstrCommand zero;
    Prepare(zero);
    zero.m_bGalvanostatic = 1;
    zero.m_fStartDuration = 1.0f;
    zero.m_fStep1 = 0.0f;
    zero.m_fStep2 = -1e-9f;
    zero.m_fStepTime1 = zero.m_fStepTime2 = 0.01f;
    zero.m_nSegments = 1;
    ASSERT_EQ(zero.PrepareStepBlock(), 1);
    EXPECT_EQ(zero.m_nStepWord[0], 32768);
    EXPECT_EQ(zero.m_nStepWord[1], static_cast<int>(32768 - 1.0 / 0.0001525879 + 0.1));
}

TEST_F(CommandObjectTest, StepsThatNoWordCanHoldAreRefusedBeforeAnythingIsSent)
{
    Start();
    struct Case {
        float es, x1, x2;
    } cases[] = {
        {-5.0f, 9.0f, 0.0f},   // 14 V span
        {-10.0f, 10.0f, 0.0f}, // 20 V span
        {0.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (const Case& c : cases) {
        boxes_.boxes.clear();
        CInstrCommand cmd;
        Prepare(cmd);
        cmd.m_nLinkResult = 1;
        cmd.m_fStartPotential = c.es;
        cmd.m_fStep1 = c.x1;
        cmd.m_fStep2 = c.x2;
        cmd.m_fStartDuration = cmd.m_fStepTime1 = cmd.m_fStepTime2 = 1.0f;
        cmd.m_nSegments = 1;
        EXPECT_EQ(cmd.PrepareStepBlock(), 0);
        EXPECT_EQ(cmd.m_bInputRefused, 1);
        EXPECT_EQ(cmd.m_nLinkResult, 0);
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text, kStepRangeMessage);
        EXPECT_EQ(boxes_.boxes[0].caption, "Error");
    }
    EXPECT_EQ(Emu(1).BytesReceived(), 0u);

    // Just inside the span: -6.5535 .. 6.5535 V still fits range 0 without an offset.
    CInstrCommand edge;
    Prepare(edge);
    edge.m_fStartPotential = -6.5535f;
    edge.m_fStep1 = 6.5535f;
    edge.m_fStep2 = 0.0f;
    edge.m_fStartDuration = edge.m_fStepTime1 = edge.m_fStepTime2 = 1.0f;
    edge.m_nSegments = 1;
    EXPECT_EQ(edge.PrepareStepBlock(), 1);
    EXPECT_EQ(edge.m_bInputRefused, 0);
    EXPECT_EQ(edge.m_nStartWord, 0);
    EXPECT_EQ(edge.m_nStepWord[0], 65535);
}

TEST_F(CommandObjectTest, CellPurgeStirDropAndRotatorChangeTheInstrument)
{
    Start();
    CInstrCommand cmd;
    Prepare(cmd);
    cmd.PurgeOn();
    cmd.m_nStirLineLevel = 5; // any set level goes out as 1
    cmd.StirOn();
    cmd.NewMercuryDrop();
    cmd.m_fRotationRate = 5000.0f;
    cmd.RotatorOn();
    EXPECT_EQ(g_bRotatorOn, 1);
    cmd.m_fCellOnPotential = 0.5f;
    cmd.StartCellOnPrompt();
    EXPECT_EQ(cmd.m_nLinkResult, 1);
    ASSERT_TRUE(AwaitFrames(5));
    auto st = State();
    EXPECT_TRUE(st.purging);
    EXPECT_TRUE(st.stirring);
    EXPECT_EQ(st.stirLevel, 1);
    EXPECT_EQ(st.mercuryDrops, 1);
    EXPECT_EQ(st.rde, 48741); // trunc(5000 * 32767 / 10000 / 1.02564 + 32768)
    EXPECT_TRUE(st.cellOn);
    EXPECT_EQ(st.eBiasCode, 34365); // trunc(0.5 * 3276.7 / 1.02564 + 32768)
    EXPECT_EQ(st.cellOnTimeWord, 0);

    cmd.PurgeOff();
    cmd.StirOff();
    cmd.RotatorOff();
    EXPECT_EQ(g_bRotatorOn, 0);
    cmd.EndCellOnPrompt();
    ASSERT_TRUE(AwaitFrames(10));
    st = State();
    EXPECT_FALSE(st.purging);
    EXPECT_FALSE(st.stirring);
    EXPECT_EQ(st.rde, 32768);
    EXPECT_FALSE(st.cellOn);
    EXPECT_EQ(st.eBiasCode, 32768);
    cmd.CellOn();
    cmd.CellOff();
    ASSERT_TRUE(AwaitFrames(12));
    EXPECT_FALSE(State().cellOn);
}

TEST_F(CommandObjectTest, ExactFramesOfStirAndRotatorOff)
{
    Start();
    CInstrCommand cmd;
    Prepare(cmd);
    cmd.StirOn();
    cmd.RotatorOff();
    std::vector<uint8_t> want = Handshake();
    for (uint8_t b : {33, 0, 1, 0, 0, 0}) want.push_back(b);
    for (uint8_t b : Handshake()) want.push_back(b);
    for (uint8_t b : {84, 0, 1, 0, 0x00, 0x80}) want.push_back(b);
    EXPECT_EQ(Received(1, want.size()), want);
}

TEST_F(CommandObjectTest, AbortAndZeroEndsTheStepFunctions)
{
    Start();
    CInstrCommand cmd;
    Prepare(cmd);
    cmd.m_fStartPotential = 0.2f;
    cmd.m_fStartDuration = 1.0f;
    cmd.m_fStep1 = 0.4f;
    cmd.m_fStep2 = 0.6f;
    cmd.m_fStepTime1 = cmd.m_fStepTime2 = 1.0f;
    cmd.m_nSegments = 10;
    ASSERT_EQ(cmd.PrepareStepBlock(), 1);
    ASSERT_TRUE(AwaitFrames(4));
    EXPECT_TRUE(OnInstrument(1, [](emulator::Instrument& i) { return i.Running(); }));

    CInstrCommand end;
    Prepare(end);
    end.AbortAndZero();
    ASSERT_TRUE(AwaitFrames(6));
    const auto st = State();
    EXPECT_EQ(st.aborts, 1);
    EXPECT_EQ(st.e1Code, 32768);
    EXPECT_EQ(st.eBiasCode, 32768);
    EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.Running(); }));
}

TEST_F(CommandObjectTest, HardwareOptionAnswers)
{
    Start();
    struct Case {
        uint8_t answer;
        int result;
    } cases[] = {{20, 22}, {0, 2}, {255, 1}};
    for (const Case& c : cases) {
        OnInstrument(1, [&](emulator::Instrument& i) { return i.State().hardwareOption = c.answer; });
        CInstrCommand cmd;
        Prepare(cmd);
        EXPECT_EQ(cmd.QueryHardwareOption(), c.result) << int(c.answer);
    }
    // No answer within 200 ms counts as no option: the instrument falls silent before the
    // frame's last byte.
    Emu(1).SetSilentAfter(static_cast<long>(Emu(1).BytesReceived()) + 5);
    CInstrCommand cmd;
    Prepare(cmd);
    EXPECT_EQ(cmd.QueryHardwareOption(), 1);
}

TEST_F(CommandObjectTest, FailedLinkSendsNoFrameAndQueriesGiveZero)
{
    emulator::EmulatorOptions o;
    o.model = "Wk60";
    Start(o);
    OnInstrument(1, [](emulator::Instrument& i) {
        i.SetModel(*FindModelByNumber(kModelNumberWk60));
        return 0;
    });
    CInstrCommand cmd;
    Prepare(cmd); // announces Sm00: not acknowledged
    const uint32_t t0 = clock_.Now();
    cmd.PurgeOn();
    EXPECT_EQ(cmd.m_nLinkResult, 0);
    EXPECT_GE(clock_.Now() - t0, 10 * kLinkRetryWaitMs);
    EXPECT_EQ(cmd.QueryHardwareOption(), 0);
    EXPECT_EQ(cmd.MeasureDifference(), 0.0f);
    // The object's next frames (a stirrer set with the gas) check once each: the instrument
    // already went unanswered through every retry.
    const uint32_t t1 = clock_.Now();
    cmd.StirOn();
    cmd.PurgeOff();
    EXPECT_EQ(cmd.m_nLinkResult, 0);
    // One check and the two-unit pause each, far below one frame's ten retry waits.
    EXPECT_LT(clock_.Now() - t1, kLinkCheckRetries * kLinkRetryWaitMs);
    EXPECT_EQ(Frames(), 0u);
    EXPECT_FALSE(State().purging);
    // The instrument comes back: the first frame answered gives the next ones their retries,
    // so one lost echo after it costs a retry, not the frame.
    cmd.m_nModel = kModelNumberWk60;
    cmd.PurgeOn();
    EXPECT_EQ(cmd.m_nLinkResult, 1);
    Emu(1).RefuseLinkChecks(1);
    cmd.PurgeOff();
    EXPECT_EQ(cmd.m_nLinkResult, 1);
    EXPECT_TRUE(AwaitFrames(2));
    EXPECT_FALSE(State().purging);
}

TEST_F(CommandObjectTest, DocumentDirectPathFramesAndAnswers)
{
    Start();
    CSerialLink link;
    DocumentCommandWords words;
    words.muxSwitch = 0x1FF; // only the low byte goes out
    words.muxChannelWord = 7;
    words.outputCode = 3;
    words.outputPulse = 250;
    int answer = -1;
    EXPECT_EQ(SendDocumentCommand(link, kModelNumberSm00, CMD_MUX_SWITCH, words, answer), 1);
    EXPECT_EQ(answer, 1);
    answer = -1;
    EXPECT_EQ(SendDocumentCommand(link, kModelNumberSm00, CMD_SELECT_MUX_CHANNEL, words, answer), 1);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(SendDocumentCommand(link, kModelNumberSm00, CMD_SET_OUTPUT_LINES, words, answer), 1);
    EXPECT_EQ(SendDocumentCommand(link, kModelNumberSm00, CMD_RUN_END, words, answer), 1);
    EXPECT_EQ(SendDocumentCommand(link, kModelNumberSm00, CMD_PURGE_ON, words, answer), 1);

    std::vector<uint8_t> want;
    auto frame = [&](std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : Handshake()) want.push_back(b);
        want.insert(want.end(), bytes);
    };
    frame({108, 0, 1, 0, 0xFF, 0});
    frame({109, 0, 1, 0, 7, 0});
    frame({114, 0, 2, 0, 3, 0, 250, 0});
    frame({145, 0, 1, 0, 0, 0});
    frame({31, 0});
    EXPECT_EQ(Received(1, want.size()), want);
    ASSERT_TRUE(AwaitFrames(5));
    const auto st = State();
    EXPECT_EQ(st.muxSwitch, 0xFF);
    EXPECT_EQ(st.muxChannel, 7);
    EXPECT_EQ(st.outputCode, 3);
    EXPECT_EQ(st.outputPulse, 250);
    EXPECT_TRUE(st.purging);

    // No link: nothing sent, result 0. A silent multiplexer: the answer reads 0.
    EXPECT_EQ(SendDocumentCommand(link, kModelNumberWk60, CMD_MUX_SWITCH, words, answer), 0);
    Emu(1).SetSilentAfter(static_cast<long>(Emu(1).BytesReceived()) + 7);
    answer = 5;
    EXPECT_EQ(SendDocumentCommand(link, kModelNumberSm00, CMD_MUX_SWITCH, words, answer), 1);
    EXPECT_EQ(answer, 0);
}

} // namespace
} // namespace qrx
