// The program's link check and command frames against the emulated instrument on a
// pseudo-terminal. The program side runs on a fake clock, so retries and time-outs cost no real
// time; the emulator answers from its own thread, and a wait runs out only once it has settled.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "emulator/emulator.h"
#include "link/command_frame.h"
#include "link/emulator_ports.h"
#include "link/link_fixture.h"
#include "link/protocol_constants.h"
#include "platform/serial/serial_device.h"

namespace qrx {
namespace {

using Bytes = std::vector<uint8_t>;

using test::Eventually;

class LinkAgainstEmulator : public test::LinkStateTest {
protected:
    // `stepped`: the instrument without a thread of its own, in step with the fake clock.
    void StartEmulator(emulator::EmulatorOptions options = {}, bool stepped = false)
    {
        emu_ = std::make_unique<emulator::Emulator>(options);
        ASSERT_TRUE(stepped ? emu_->StartStepped() : emu_->Start()) << emu_->LastError();
        if (stepped) clock_.SetPeerStep([this](uint32_t now) { emu_->StepTo(now); });
        MapCom1(emu_->DevicePath());
        auto device = std::make_unique<test::RecordingDevice>(platform::CreateSerialDevice());
        device_ = device.get();
        g_hComPort = std::move(device);
        clock_.SetSettled([this] { return test::EmulatorSettled(*emu_, *device_); });
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        link_.m_nModel = kModelNumberSm00;
    }
    void TearDown() override
    {
        if (emu_) emu_->Stop();
        test::LinkStateTest::TearDown();
    }
    Bytes Handshake() const { return {kLinkSyncByte, IdentByteForModel(kModelNumberSm00)}; }
    Bytes Received(size_t n)
    {
        EXPECT_TRUE(Eventually([&] { return emu_->BytesReceived() >= n; }));
        return emu_->ReceivedBytes();
    }
    size_t FrameCount()
    {
        return emu_->WithInstrument([](emulator::Instrument& i) { return i.Frames().size(); });
    }

    test::PeerClock clock_;
    platform::ScopedClock useClock_{clock_};
    std::unique_ptr<emulator::Emulator> emu_;
    test::RecordingDevice* device_ = nullptr;
    CSerialLink link_;
};

TEST_F(LinkAgainstEmulator, LinkCheckAnswersOnlyTheEmulatedModel)
{
    StartEmulator();
    EXPECT_EQ(link_.Link(), 1);
    EXPECT_EQ(g_bLinkOk, 1);
    EXPECT_EQ(Received(2), Handshake());

    link_.m_nModel = kModelNumberWk60;
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(link_.Link(), 0);
    EXPECT_EQ(g_bLinkOk, 0);
    EXPECT_GE(clock_.Now() - t0, kLinkAnswerWaitMs);
}

TEST_F(LinkAgainstEmulator, FrameWithCountAndWordsAndItsAnswer)
{
    StartEmulator();
    emu_->WithInstrument([](emulator::Instrument& i) {
        i.State().cellOn = false; // no current: the ADC sits at its zero code
        return 0;
    });
    ASSERT_EQ(SendCommand(link_, CommandSender::RunEngine, CMD_READ_ADC_SUM, {0, 100}), 1);
    bool failed = true;
    EXPECT_EQ(link_.ReadUInt32Timed(1000, &failed), 3276800.0f);
    EXPECT_FALSE(failed);
    Bytes want = Handshake();
    for (uint8_t b : {0x07, 0x00, 0x02, 0x00, 0x00, 0x00, 0x64, 0x00}) want.push_back(b);
    EXPECT_EQ(Received(want.size()), want);
}

TEST_F(LinkAgainstEmulator, BareCodeAboveTheTableAnd65536AsZero)
{
    StartEmulator();
    ASSERT_EQ(SendCommand(link_, CommandSender::CommandObject, 85, {1}), 1);
    ASSERT_TRUE(Eventually([&] { return FrameCount() == 1; }));
    ASSERT_EQ(SendCommand(link_, CommandSender::CommandObject, CMD_SET_SENSITIVITY, {65536}), 1);
    ASSERT_TRUE(Eventually([&] { return FrameCount() == 2; }));

    Bytes want = Handshake();
    for (uint8_t b : {85, 0}) want.push_back(b);
    for (uint8_t b : Handshake()) want.push_back(b);
    for (uint8_t b : {0, 0, 1, 0, 0, 0}) want.push_back(b);
    EXPECT_EQ(Received(want.size()), want);
    emu_->WithInstrument([](emulator::Instrument& i) {
        EXPECT_FALSE(i.Frames()[0].hasCount);
        EXPECT_EQ(i.Frames()[0].code, 85);
        EXPECT_TRUE(i.Frames()[1].hasCount);
        EXPECT_EQ(i.Frames()[1].words, std::vector<uint16_t>{0});
        return 0;
    });
}

TEST_F(LinkAgainstEmulator, SilentInstrumentCostsElevenChecksOfFakeTime)
{
    emulator::EmulatorOptions o;
    o.silentAfter = 0;
    StartEmulator(o);
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(SendCommand(link_, CommandSender::CommandObject, CMD_CELL_ON), 0);
    const uint32_t spent = clock_.Now() - t0;
    // Ten 200 ms pauses plus eleven 110 ms echo waits.
    EXPECT_GE(spent, 10 * kLinkRetryWaitMs + 11 * kLinkAnswerWaitMs);
    EXPECT_LT(spent, 10 * kLinkRetryWaitMs + 11 * kLinkAnswerWaitMs + 500);
    EXPECT_EQ(g_bLinkOk, 0);
    EXPECT_EQ(Received(11), Bytes(11, kLinkSyncByte));

    // The hardware test checks once.
    EXPECT_EQ(SendCommand(link_, CommandSender::HardwareTest, CMD_CELL_ON), 0);
    EXPECT_EQ(Received(12), Bytes(12, kLinkSyncByte));
}

TEST_F(LinkAgainstEmulator, EchoWithoutAcknowledgeFailsTheCheck)
{
    emulator::EmulatorOptions o;
    o.silentAfter = 1; // echoes the sync, ignores the identification
    StartEmulator(o);
    EXPECT_EQ(link_.Link(), 0);
    EXPECT_EQ(g_bLinkOk, 0);
}

TEST_F(LinkAgainstEmulator, StrayBytesBeforeTheAnswersCostNothing)
{
    emulator::EmulatorOptions o;
    o.garbage = 7;
    StartEmulator(o);
    EXPECT_EQ(SendCommand(link_, CommandSender::HardwareTest, CMD_CELL_ON), 1);
    ASSERT_TRUE(Eventually([&] { return FrameCount() == 1; }));
    EXPECT_TRUE(emu_->WithInstrument([](emulator::Instrument& i) { return i.State().cellOn; }));
}

TEST_F(LinkAgainstEmulator, RetryRecoversWhenTheInstrumentWakesUp)
{
    emulator::EmulatorOptions o;
    o.silentAfter = 0;
    StartEmulator(o);
    EXPECT_EQ(link_.Link(), 0);
    emu_->SetSilentAfter(-1);
    EXPECT_EQ(SendCommand(link_, CommandSender::RunEngine, CMD_CELL_ON), 1);
    EXPECT_EQ(g_bLinkOk, 1);
}

TEST_F(LinkAgainstEmulator, HangUpMidFrameEndsInLinkFailureNotAHang)
{
    emulator::EmulatorOptions o;
    o.hangupAfter = 4; // handshake and the code word, then the line drops
    StartEmulator(o);
    // The frame's bytes may still fit the line's buffer; the answer can never come.
    SendCommand(link_, CommandSender::RunEngine, CMD_READ_ADC_SUM, {0, 100});
    ASSERT_TRUE(Eventually([&] { return emu_->HungUp(); }));
    const uint32_t t0 = clock_.Now();
    bool failed = false;
    link_.ReadUInt32(&failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(link_.m_lastRead, platform::ReadResult::HungUp);
    EXPECT_LT(clock_.Now() - t0, 100u);
    EXPECT_EQ(SendCommand(link_, CommandSender::CommandObject, CMD_CELL_OFF), 0);
    EXPECT_EQ(g_bLinkOk, 0);
}

TEST_F(LinkAgainstEmulator, AnswerLaterThanTheCheckWaitsFailsIt)
{
    emulator::EmulatorOptions o;
    o.answerDelayMs = 60000; // far beyond the 110 ms the check waits
    StartEmulator(o);
    EXPECT_EQ(link_.Link(), 0);
    EXPECT_EQ(g_bLinkOk, 0);
    EXPECT_EQ(Received(1), Bytes{kLinkSyncByte});
}

// An instrument that takes its time but answers within the check's waits: in step with the
// program's clock, each answer arrives exactly its delay after the byte it answers.
TEST_F(LinkAgainstEmulator, SlowAnswersWithinTheWaitsPassTheCheckAtTheirOwnTime)
{
    emulator::EmulatorOptions o;
    o.answerDelayMs = 100; // below the 110 ms the check waits for each answer
    StartEmulator(o, true);
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(link_.Link(), 1);
    EXPECT_EQ(g_bLinkOk, 1);
    EXPECT_EQ(clock_.Now() - t0, 200u); // the echo, then the acknowledge
}

TEST_F(LinkAgainstEmulator, HangUpDuringTheCheckFailsItAtOnce)
{
    emulator::EmulatorOptions o;
    o.hangupAfter = 2;
    StartEmulator(o);
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(link_.Link(), 0);
    EXPECT_LT(clock_.Now() - t0, kLinkAnswerWaitMs);
}

TEST_F(LinkAgainstEmulator, StageInstructionReachesTheInstrumentAsCode73)
{
    StartEmulator();
    ASSERT_EQ(SendStageInstruction(link_, 73, {1, 2, 3, 4, 5, 6}), 1);
    ASSERT_TRUE(Eventually([&] { return FrameCount() == 1; }));
    emu_->WithInstrument([](emulator::Instrument& i) {
        EXPECT_EQ(i.Frames()[0].words, (std::vector<uint16_t>{0x0201, 0x0403, 0x0605}));
        return 0;
    });
}

} // namespace
} // namespace qrx
