// The emulated instrument fed byte by byte with chosen times: handshake, frame reading
// (including codes whose count depends on the sender), control bytes and data that follows
// outside a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emulator/instrument.h"
#include "link/command_frame.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"

namespace qrx::emulator {
namespace {

using Bytes = std::vector<uint8_t>;

class InstrumentTest : public ::testing::Test {
protected:
    InstrumentTest() : ins_(*FindModelByNumber(kModelNumberSm10)) {}
    Bytes Feed(const Bytes& bytes)
    {
        for (uint8_t b : bytes) ins_.Feed(b, now_, static_cast<double>(now_));
        return ins_.TakeOutput();
    }
    void Advance(uint64_t ms)
    {
        now_ += ms;
        ins_.Tick(now_, static_cast<double>(now_));
    }
    Bytes Handshake() const { return {kLinkSyncByte, IdentByteForModel(kModelNumberSm10)}; }
    Bytes Frame(CommandSender s, uint16_t code, std::initializer_list<int64_t> v)
    {
        Bytes b = Handshake();
        for (uint8_t x : InstrCommandFrame::Build(s, code, std::span<const int64_t>(v.begin(), v.size())).Bytes())
            b.push_back(x);
        return b;
    }

    Instrument ins_;
    uint64_t now_ = 1000;
};

TEST_F(InstrumentTest, HandshakeEchoesSyncAndAcknowledgesOnlyItsOwnModel)
{
    EXPECT_EQ(Feed({kLinkSyncByte}), Bytes{kLinkSyncByte});
    EXPECT_EQ(Feed({IdentByteForModel(kModelNumberSm10)}), Bytes{kLinkAckByte});
    Feed({CMD_CELL_ON, 0, 0, 0});
    EXPECT_TRUE(ins_.State().cellOn);

    EXPECT_EQ(Feed({kLinkSyncByte, IdentByteForModel(kModelNumberWk60)}), Bytes{kLinkSyncByte});
    // Without the acknowledge what follows is no frame.
    Feed({CMD_CELL_OFF, 0, 0, 0});
    EXPECT_TRUE(ins_.State().cellOn);
    EXPECT_EQ(ins_.Frames().size(), 1u);
}

TEST_F(InstrumentTest, RefusedLinkChecksGetNoEchoAndTheNextIsAnswered)
{
    ins_.RefuseLinkChecks(2);
    EXPECT_EQ(Feed({kLinkSyncByte}), Bytes{});
    EXPECT_EQ(Feed({kLinkSyncByte}), Bytes{}); // the program's retry: still refused
    EXPECT_EQ(Feed({kLinkSyncByte}), Bytes{kLinkSyncByte});
    EXPECT_EQ(Feed({IdentByteForModel(kModelNumberSm10)}), Bytes{kLinkAckByte});
    Feed({CMD_CELL_ON, 0, 0, 0});
    EXPECT_TRUE(ins_.State().cellOn);
    EXPECT_EQ(ins_.RefusedLinkChecks(), 2);
}

TEST_F(InstrumentTest, FramesOfEverySenderAreReadWithTheirCounts)
{
    Feed(Frame(CommandSender::RunEngine, CMD_SET_GAIN_STAGES, {1, 2, 3}));
    Feed(Frame(CommandSender::CommandObject, CMD_SELECT_ADC_CHANNEL, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    Feed(Frame(CommandSender::CommandObject, CMD_START_STEP_FUNCTIONS, {})); // 20 zero words
    ASSERT_EQ(ins_.Frames().size(), 3u);
    EXPECT_EQ(ins_.State().gainStages, (std::array<uint16_t, 3>{1, 2, 3}));
    EXPECT_EQ(ins_.Frames()[1].words.size(), 12u);
    EXPECT_EQ(ins_.Frames()[2].words.size(), 20u);
}

TEST_F(InstrumentTest, BareCodeThatOthersSendWithACountWaitsForTheWindow)
{
    // The run engine sends 66 alone; the command object would send a count of 20.
    Feed(Frame(CommandSender::RunEngine, CMD_START_STEP_FUNCTIONS, {}));
    EXPECT_TRUE(ins_.Frames().empty());
    // The next command's check starts: one sync byte, not a count.
    EXPECT_EQ(Feed({kLinkSyncByte}), Bytes{});
    Advance(WireParser::kCountWindowMs);
    ASSERT_EQ(ins_.Frames().size(), 1u);
    EXPECT_FALSE(ins_.Frames()[0].hasCount);
    EXPECT_EQ(ins_.TakeOutput(), Bytes{kLinkSyncByte}); // the sync was read afresh and echoed
    EXPECT_EQ(Feed({IdentByteForModel(kModelNumberSm10)}), Bytes{kLinkAckByte});
}

TEST_F(InstrumentTest, CountReadLateIsStillACount)
{
    // The count was queued in time but the reader got to it only after the window: the bytes
    // that are there decide, not the time the reader took.
    Bytes b = Frame(CommandSender::CommandObject, CMD_SET_E_RANGE, {1});
    const Bytes head(b.begin(), b.end() - 4);
    const Bytes rest(b.end() - 4, b.end());
    Feed(head);
    now_ += 10 * WireParser::kCountWindowMs;
    Feed(rest);
    ASSERT_EQ(ins_.Frames().size(), 1u);
    EXPECT_TRUE(ins_.Frames()[0].hasCount);
    EXPECT_EQ(ins_.State().eRange, 1);
}

TEST_F(InstrumentTest, BareCodeFollowedByAWholeHandshakeIsReadAgain)
{
    Bytes b = Frame(CommandSender::HardwareTest, 59, {});
    for (uint8_t x : Frame(CommandSender::RunEngine, CMD_CELL_ON, {})) b.push_back(x);
    Feed(b);
    ASSERT_EQ(ins_.Frames().size(), 2u);
    EXPECT_EQ(ins_.Frames()[0].code, 59);
    EXPECT_FALSE(ins_.Frames()[0].hasCount);
    EXPECT_TRUE(ins_.State().cellOn);
}

TEST_F(InstrumentTest, SyncInsteadOfACodeRestartsTheCheck)
{
    Feed(Handshake());
    EXPECT_EQ(Feed(Handshake()), (Bytes{kLinkSyncByte, kLinkAckByte}));
    Feed({CMD_CELL_ON, 0, 0, 0});
    EXPECT_TRUE(ins_.State().cellOn);
}

// The notes that say a partial frame was dropped.
int DroppedNotes(const std::vector<std::string>& notes)
{
    return static_cast<int>(std::count_if(
        notes.begin(), notes.end(), [](const std::string& n) { return n.rfind("partial frame dropped", 0) == 0; }));
}

TEST_F(InstrumentTest, SenderFallingSilentInsideAFrameIsDroppedAndLogged)
{
    // Silence after the code's low byte, and in the middle of the words.
    const Bytes cuts[] = {{CMD_SET_GAIN_STAGES}, {CMD_SET_GAIN_STAGES, 0, 3, 0, 7}};
    for (const Bytes& cut : cuts) {
        Feed(Handshake());
        Feed(cut);
        Advance(WireParser::kFrameGapMs);
        EXPECT_TRUE(ins_.Frames().empty());
        EXPECT_EQ(DroppedNotes(ins_.TakeNotes()), 1) << cut.size();
        EXPECT_EQ(Feed({kLinkSyncByte}), Bytes{kLinkSyncByte});
        Feed({IdentByteForModel(kModelNumberSm10)});
        Advance(WireParser::kFrameGapMs);
        ins_.TakeNotes();
    }
}

TEST_F(InstrumentTest, ALinkCheckThatNoFrameFollowsDropsNothing)
{
    // The program's check whether the instrument is there: sync, identification, acknowledge.
    EXPECT_EQ(Feed(Handshake()), (Bytes{kLinkSyncByte, kLinkAckByte}));
    Advance(WireParser::kFrameGapMs);
    Advance(10 * WireParser::kFrameGapMs);
    EXPECT_EQ(DroppedNotes(ins_.TakeNotes()), 0);
    // The next command is read whole.
    Feed(Frame(CommandSender::RunEngine, CMD_CELL_ON, {}));
    EXPECT_TRUE(ins_.State().cellOn);
    EXPECT_EQ(DroppedNotes(ins_.TakeNotes()), 0);
}

TEST_F(InstrumentTest, ControlBytesAndTheZeroCurrentWord)
{
    Feed({CTL_PAUSE});
    EXPECT_TRUE(ins_.State().paused);
    Feed({CTL_RESUME, CTL_REVERSE, CTL_ABORT, CTL_ABORT});
    EXPECT_FALSE(ins_.State().paused);
    EXPECT_EQ(ins_.State().reverses, 1);
    EXPECT_EQ(ins_.State().aborts, 2);
    EXPECT_EQ(Feed({CTL_ZERO_CURRENT}), (Bytes{kZeroCurrentAnswerByte, kZeroCurrentAnswerByte}));
    Feed({0x34, 0x12}); // the new bias word, bare
    EXPECT_EQ(ins_.State().iBiasCode, 0x1234);
    EXPECT_EQ(Feed({kLinkSyncByte}), Bytes{kLinkSyncByte}); // the parser is idle again
}

TEST_F(InstrumentTest, CalibrationMemoryWriteAndReadBack)
{
    Feed(Frame(CommandSender::HardwareTest, CMD_WRITE_CALIBRATION, {16, 3}));
    Bytes hs(std::begin(kMemoryHandshakeBytes), std::end(kMemoryHandshakeBytes));
    Bytes echo = Feed(hs);
    Bytes want = hs;
    want.push_back(kMemoryReadyByte);
    EXPECT_EQ(echo, want);
    EXPECT_EQ(Feed({7, 8, 9}), Bytes{kMemoryDoneByte});
    EXPECT_EQ(Feed(Frame(CommandSender::HardwareTest, CMD_READ_CALIBRATION, {15, 5})),
              (Bytes{kLinkSyncByte, kLinkAckByte, 0xFF, 7, 8, 9, 0xFF}));
}

TEST_F(InstrumentTest, QueriesAnswer)
{
    Bytes out = Feed(Frame(CommandSender::CommandObject, CMD_QUERY_HARDWARE_OPTION, {}));
    EXPECT_EQ(out, (Bytes{kLinkSyncByte, kLinkAckByte, kNoHardwareOptionByte}));
    out = Feed(Frame(CommandSender::RunEngine, CMD_READ_INSTRUMENT_INFO, {}));
    EXPECT_EQ(out.size(), 2u + 26u);
    out = Feed(Frame(CommandSender::HardwareTest, CMD_READ_CALIBRATION, {0, 4}));
    EXPECT_EQ(out, (Bytes{kLinkSyncByte, kLinkAckByte, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(InstrumentTest, AdcSumFollowsTheCell)
{
    // 1 V on a cell of 100 ohm in series with 100 kohm || 1 uF, sensitivity 1e-3 A/V.
    Feed(Frame(CommandSender::RunEngine, CMD_SET_SENSITIVITY, {3}));
    Feed(Frame(CommandSender::RunEngine, CMD_SET_E_RANGE, {1})); // 0.1 mV steps
    Feed(Frame(CommandSender::RunEngine, CMD_SET_E1, {42768}));
    Feed(Frame(CommandSender::RunEngine, CMD_CELL_ON, {}));
    Advance(1000); // many time constants
    Bytes out = Feed(Frame(CommandSender::RunEngine, CMD_READ_ADC_SUM, {0, 1}));
    ASSERT_EQ(out.size(), 6u);
    const uint32_t code = out[2] | (out[3] << 8) | (out[4] << 16) | (out[5] << 24);
    // 1 V / 100.1 kohm = 9.99 uA -> 9.99 mV at 1e-3 A/V.
    EXPECT_NEAR(CodeToVolts(static_cast<uint16_t>(code)), 1.0 / 100100.0 / 1e-3, 1e-3);
}

} // namespace
} // namespace qrx::emulator
