// The engine's readers, waits, stop and pause against the emulated instrument on a
// pseudo-terminal with a fake clock; the deadlines of a silent or vanished instrument; and a
// fuzz pass of random streams over a fake port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/lb_doc.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "platform/clock/fake_clock.h"
#include "platform/gfx/recording_backend.h"
#include "run/run_engine.h"
#include "run/run_messages.h"

namespace qrx {
namespace {

using test::Eventually;

class RunReadsTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ClearRunControlFlags();
        StartEmulatorOn(1);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        engine_.m_link.m_nModel = kModelNumberSm00;
    }
    void TearDown() override
    {
        platform::SetEventPump({});
        ClearRunControlFlags();
        g_bMacroRunning = 0;
        EmulatorPortsTest::TearDown();
    }
    // The instrument sends `bytes` now; returns once they are on the line.
    void InstrumentSends(const std::vector<uint8_t>& bytes)
    {
        const uint64_t before = Emu(1).Counts().sent;
        OnInstrument(1, [&](emulator::Instrument& i) {
            i.Send(bytes);
            return 0;
        });
        ASSERT_TRUE(Eventually([&] { return Emu(1).Counts().sent >= before + bytes.size(); }));
    }
    // Runs `action` from the event pump once fake time reaches `atMs` after now.
    void AtTime(uint32_t atMs, std::function<void()> action)
    {
        const uint32_t due = clock_.Now() + atMs;
        platform::SetEventPump([this, due, action, done = false]() mutable {
            if (!done && clock_.Now() >= due) {
                done = true;
                action();
            }
        });
    }
    std::vector<uint8_t> ControlBytesReceived(size_t atLeast)
    {
        EXPECT_TRUE(Eventually([&] { return Emu(1).BytesReceived() >= atLeast; }));
        return Emu(1).ReceivedBytes();
    }

    CRunEngine engine_;
};

TEST_F(RunReadsTest, ValuesAssembleLowByteFirst)
{
    InstrumentSends({0x34, 0x12});
    EXPECT_EQ(engine_.ReadUInt16(), 4660.0f);
    InstrumentSends({0x01, 0x02, 0x03});
    EXPECT_EQ(engine_.ReadUInt24(), static_cast<float>(0x030201));
    // The wide values add up in single precision: 2^24 + 1 is lost to it.
    InstrumentSends({1, 0, 0, 1});
    EXPECT_EQ(engine_.ReadUInt32(), 16777216.0f);
    InstrumentSends({0xFF, 0, 0, 0, 1});
    EXPECT_EQ(engine_.ReadUInt40(), 4294967296.0f + 255.0f);
    InstrumentSends({0, 0, 0, 0, 0, 2});
    EXPECT_EQ(engine_.ReadUInt48(), 2.0f * 1099511627776.0f);
    InstrumentSends({0xC8});
    EXPECT_EQ(engine_.ReadByte(), 200);
    EXPECT_EQ(engine_.m_block.I(172), 0);
}

TEST_F(RunReadsTest, StopWhileWaitingSendsTwoEscapesAndMarksTheRunStopped)
{
    AtTime(30, [] { g_bStopRequest = 1; });
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(engine_.ReadUInt32(), 0.0f);
    const uint32_t spent = clock_.Now() - t0;
    EXPECT_EQ(engine_.m_block.I(172), 1);
    EXPECT_EQ(ControlBytesReceived(2), (std::vector<uint8_t>{CTL_ABORT, CTL_ABORT}));
    // 30 ms of waiting, then ESC, the 100 ms stop delay, ESC and 100 ms more.
    EXPECT_GE(spent, 230u);
    EXPECT_LE(spent, 260u);
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.State().aborts; }), 2);
    EXPECT_EQ(boxes_.boxes.size(), 0u);
    EXPECT_EQ(engine_.m_bLinkLost, 0);
}

TEST_F(RunReadsTest, CheckStopPauseServesStop)
{
    EXPECT_EQ(engine_.CheckStopPause(), 0);
    g_bStopRequest = 1;
    EXPECT_EQ(engine_.CheckStopPause(), 1);
    EXPECT_EQ(engine_.m_block.I(172), 1);
    EXPECT_EQ(ControlBytesReceived(2), (std::vector<uint8_t>{CTL_ABORT, CTL_ABORT}));
}

TEST_F(RunReadsTest, PauseAndResumeSendDc3Dc1AndShiftTheStartTick)
{
    engine_.m_nTechnique = 11;
    engine_.m_dwStartTick = clock_.Now();
    const uint32_t startTick = engine_.m_dwStartTick;
    g_bPaused = 1;
    AtTime(10000, [] { g_bPaused = 0; });
    EXPECT_EQ(engine_.CheckStopPause(), 0);
    EXPECT_EQ(ControlBytesReceived(2), (std::vector<uint8_t>{CTL_PAUSE, CTL_RESUME}));
    const uint32_t shift = engine_.m_dwStartTick - startTick;
    EXPECT_GE(shift, 10000u);
    EXPECT_LE(shift, 10010u);
    EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().paused; }));
    // The paused seconds do not count as run time.
    engine_.m_fRunTime = 60;
    engine_.m_fLastRemaining = 1e6f;
    engine_.UpdateRunDisplay(nullptr);
    EXPECT_NEAR(engine_.m_fLastRemaining, 60.0f - 0.1f, 0.05f); // the settle after DC1
}

TEST_F(RunReadsTest, StopDuringPauseSendsOneEscape)
{
    g_bPaused = 1;
    AtTime(500, [] { g_bStopRequest = 1; });
    EXPECT_EQ(engine_.CheckStopPause(), 1);
    EXPECT_EQ(engine_.m_block.I(172), 1);
    EXPECT_EQ(ControlBytesReceived(2), (std::vector<uint8_t>{CTL_PAUSE, CTL_ABORT}));
}

TEST_F(RunReadsTest, ReverseDuringAPausedCvLeavesWithoutResume)
{
    engine_.m_nTechnique = 0;
    g_bPaused = 1;
    AtTime(300, [] { g_bReverseRequest = 1; });
    EXPECT_EQ(engine_.CheckStopPause(), 0);
    EXPECT_EQ(g_bPaused, 0);
    EXPECT_EQ(ControlBytesReceived(1), (std::vector<uint8_t>{CTL_PAUSE}));
}

TEST_F(RunReadsTest, PauseSleepsBetweenPasses)
{
    // A pause of 2 s pumps about once per millisecond, not as fast as the processor allows.
    int pumps = 0;
    const uint32_t due = clock_.Now() + 2000;
    platform::SetEventPump([&] {
        ++pumps;
        if (clock_.Now() >= due) g_bPaused = 0;
    });
    g_bPaused = 1;
    EXPECT_EQ(engine_.PauseLoop(), 0);
    EXPECT_LE(pumps, 2100);
}

TEST_F(RunReadsTest, RemainingTimeFallsInTenthsAndNeverRises)
{
    engine_.m_nTechnique = 11;
    engine_.m_fRunTime = 10;
    engine_.m_dwStartTick = clock_.Now();
    clock_.Advance(1000);
    platform::RecordingBackend backend;
    platform::DeviceContext dc(backend);
    engine_.UpdateRunDisplay(&dc);
    EXPECT_NEAR(engine_.m_fLastRemaining, 9.0f, 1e-3f);
    EXPECT_EQ(backend.Texts(), (std::vector<std::string>{"9.0s remaining     "}));
    clock_.Advance(50); // less than a tenth: unchanged
    engine_.UpdateRunDisplay(&dc);
    EXPECT_EQ(backend.Texts().size(), 1u);
    EXPECT_NEAR(engine_.m_fLastRemaining, 9.0f, 1e-3f);
    engine_.m_fRunTime = 20; // the estimate grows: the last smaller value stays
    engine_.UpdateRunDisplay(nullptr);
    EXPECT_NEAR(engine_.m_fLastRemaining, 9.0f, 1e-3f);
    // Bulk electrolysis shows no remaining time.
    engine_.m_nTechnique = 12;
    engine_.m_fRunTime = 1;
    engine_.UpdateRunDisplay(nullptr);
    EXPECT_NEAR(engine_.m_fLastRemaining, 9.0f, 1e-3f);
}

TEST_F(RunReadsTest, RemainingTimeCountsTheStagesFromTheRunsStartAndStopsAtZero)
{
    // An hour into the clock's count; an i-t run of 10 s after 3 s of deposition and 2 s of
    // quiet time, as the run entry starts it.
    clock_.Advance(3600u * 1000u);
    engine_.m_nTechnique = 11;
    engine_.m_fRunTime = 10;
    engine_.m_bStripping = 1;
    engine_.m_fDepositionTime = 3;
    engine_.m_fQuietTime = 2;
    engine_.StartRunClock();
    const struct {
        uint32_t advance; // ms
        float shown;      // s
    } steps[] = {
        {0, 15.0f},    // the stages ahead and the estimate
        {4000, 11.0f}, // one second of quiet time left
        {3000, 10.0f}, // the stages took longer than planned: the estimate holds
    };
    for (const auto& st : steps) {
        clock_.Advance(st.advance);
        EXPECT_NEAR(engine_.RemainingSeconds(platform::GetClock().TickCount()), st.shown, 1e-3f) << st.advance;
    }
    // The acquisition starts: its estimate alone from then on, and 0 once it has passed.
    engine_.StartAcquisitionClock();
    clock_.Advance(2500);
    EXPECT_NEAR(engine_.RemainingSeconds(platform::GetClock().TickCount()), 7.5f, 1e-3f);
    clock_.Advance(60000);
    EXPECT_EQ(engine_.RemainingSeconds(platform::GetClock().TickCount()), 0.0f);
    platform::RecordingBackend backend;
    platform::DeviceContext dc(backend);
    engine_.UpdateRunDisplay(&dc);
    EXPECT_EQ(backend.Texts(), (std::vector<std::string>{"0.0s remaining     "}));
}

// ---- a silent or vanished instrument --------------------------------------------------------

TEST_F(RunReadsTest, SilenceInsideAValueEndsAtTheDeadlineWithOneMessage)
{
    engine_.ExpectDataEvery(0.5f); // max(5 s, 1.5 s)
    EXPECT_EQ(engine_.m_nDataSilenceMs, 5000u);
    InstrumentSends({0x34});
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(engine_.ReadUInt16(), 0.0f);
    const uint32_t spent = clock_.Now() - t0;
    EXPECT_GE(spent, 5000u);
    EXPECT_LE(spent, 5000u + 250u); // the deadline, then the stop sequence
    EXPECT_EQ(engine_.m_block.I(172), 1);
    EXPECT_EQ(engine_.m_bLinkLost, 1);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "The instrument stopped sending data.");
    EXPECT_EQ(boxes_.boxes[0].caption, "Error");
    EXPECT_EQ(ControlBytesReceived(2), (std::vector<uint8_t>{CTL_ABORT, CTL_ABORT}));
    // Further reads return at once, without another message.
    const uint32_t t1 = clock_.Now();
    EXPECT_EQ(engine_.ReadUInt32(), 0.0f);
    EXPECT_EQ(engine_.ReadByte(), 0);
    EXPECT_EQ(clock_.Now(), t1);
    EXPECT_EQ(boxes_.boxes.size(), 1u);
}

TEST_F(RunReadsTest, TeardownAfterALostLinkChecksOncePerCommand)
{
    engine_.ExpectDataEvery(0.001f);
    EXPECT_EQ(engine_.ReadByte(), 0);
    ASSERT_EQ(engine_.m_bLinkLost, 1);
    Emu(1).SetSilentAfter(static_cast<long>(Emu(1).BytesReceived()));
    const uint32_t t0 = clock_.Now();
    engine_.SendCommand(CMD_CELL_OFF);
    const uint32_t spent = clock_.Now() - t0;
    EXPECT_EQ(engine_.m_block.I(171), 0);
    EXPECT_LT(spent, 200u); // one 110 ms check, not eleven with their waits
}

TEST_F(RunReadsTest, HangUpEndsTheWaitAtOnceWithLinkFailed)
{
    Emu(1).Stop();
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(engine_.ReadUInt16(), 0.0f);
    EXPECT_LT(clock_.Now() - t0, 50u);
    EXPECT_EQ(engine_.m_block.I(172), 1);
    EXPECT_EQ(engine_.m_bLinkLost, 1);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text.rfind("Link failed.", 0), 0u) << boxes_.boxes[0].text;
}

TEST_F(RunReadsTest, InAMacroTheMessageGoesToTheMessageLine)
{
    g_bMacroRunning = 1;
    engine_.ExpectDataEvery(0.001f);
    EXPECT_EQ(engine_.ReadByte(), 0);
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(engine_.m_szStatus, "The instrument stopped sending data.");
}

// A measurement that answers after `delayMs` of emulated time.
class DelayedAnswer final : public emulator::Activity {
public:
    DelayedAnswer(double due, std::vector<uint8_t> bytes) : due_(due), bytes_(std::move(bytes)) {}
    bool Tick(emulator::Instrument& i, double now_ms) override
    {
        if (now_ms < due_) return true;
        i.Send(bytes_);
        return false;
    }

private:
    double due_;
    std::vector<uint8_t> bytes_;
};

TEST_F(RunReadsTest, AMeasurementInProgressIsNoSilence)
{
    // 2 s of emulated measurement at time scale 1, against a 5 s deadline on the fake clock:
    // the clock waits for the instrument instead of running out.
    engine_.ExpectDataEvery(0.001f);
    OnInstrument(1, [](emulator::Instrument& i) {
        i.StartActivity(std::make_unique<DelayedAnswer>(i.NowMs() + 2000.0, std::vector<uint8_t>{0x34, 0x12}));
        return 0;
    });
    EXPECT_EQ(engine_.ReadUInt16(), 4660.0f);
    EXPECT_EQ(engine_.m_bLinkLost, 0);
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(RunReadsTest, FaultsInsideTheDataStreamEachEndWithOneMessage)
{
    struct Case {
        const char* what;
        std::function<void(emulator::Emulator&, long)> fault; // given the bytes sent so far
        const char* message;
    } cases[] = {
        {"silence", [](emulator::Emulator& e, long sent) { e.SetStreamSilentAfter(sent + 3); },
         "The instrument stopped sending data."},
        {"hang-up", [](emulator::Emulator& e, long sent) { e.SetStreamHangupAfter(sent + 3); }, "Link failed."},
        {"garbage", [](emulator::Emulator& e, long sent) { e.SetStreamGarbageAfter(sent + 1); },
         "The instrument stopped sending data."},
    };
    int port = 2; // a fresh instrument on a port of its own for every case
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes_.boxes.clear();
        CRunEngine e;
        e.m_link.m_nModel = kModelNumberSm00;
        e.ExpectDataEvery(0.01f);
        StartEmulatorOn(port);
        g_nComPort = port;
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        c.fault(Emu(port), static_cast<long>(Emu(port).Counts().sent));
        // A stream of three 2-byte values; the fault strikes inside the second.
        OnInstrument(port++, [](emulator::Instrument& i) {
            i.StartActivity(std::make_unique<DelayedAnswer>(i.NowMs() + 50.0, std::vector<uint8_t>{1, 0, 2, 0, 3, 0}));
            return 0;
        });
        const uint32_t t0 = clock_.Now();
        int values = 0;
        for (int k = 0; k < 4 && !e.m_block.I(172); ++k) {
            e.ReadUInt16();
            if (!e.m_block.I(172)) ++values;
        }
        EXPECT_LE(clock_.Now() - t0, 5000u + 300u);
        EXPECT_EQ(e.m_bLinkLost, 1);
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text.rfind(c.message, 0), 0u) << boxes_.boxes[0].text; // a lost link adds its port
        if (std::string(c.what) == "silence") EXPECT_EQ(values, 1);
        else if (std::string(c.what) == "hang-up") EXPECT_LE(values, 1); // a hang-up may drop what was queued
        else EXPECT_EQ(values, 3);
    }
}

TEST_F(RunReadsTest, DeadlinesFollowTheLoopsWord)
{
    struct Case {
        const char* what;
        std::function<void(CRunEngine&)> set;
        uint32_t ms;
    } cases[] = {
        {"fast points", [](CRunEngine& e) { e.ExpectDataEvery(0.01f); }, 5000},
        {"slow points", [](CRunEngine& e) { e.ExpectDataEvery(4.0f); }, 12000},
        {"after a sweep", [](CRunEngine& e) { e.ExpectDataAfter(20.0f); }, 25000},
        {"trigger wait", [](CRunEngine& e) { e.ExpectDataAnyTime(); }, 0},
    };
    for (const Case& c : cases) {
        CRunEngine e;
        c.set(e);
        EXPECT_EQ(e.m_nDataSilenceMs, c.ms) << c.what;
    }
    EXPECT_EQ(CRunEngine().m_nDataSilenceMs, 10000u);
}

// ---- fuzz: random streams over a fake port ---------------------------------------------------

// A port that delivers a scripted stream: bytes, silences (fake time) and a hang-up at its end.
class ScriptedPort final : public platform::SerialDevice {
public:
    struct Item {
        int byte; // 0..255, or -1: a silence of `ms`
        uint32_t ms;
    };
    std::deque<Item> script;
    bool hangUpAtEnd = false;
    bool Open(const std::string&) override { return true; }
    bool Configure(int) override { return true; }
    bool SetBaud(int) override { return true; }
    bool Purge() override { return true; }
    int BytesQueued() override { return !script.empty() && script.front().byte >= 0 ? 1 : 0; }
    platform::ReadResult ReadByte(uint8_t& byte, uint32_t timeout_ms) override
    {
        platform::Clock& clock = platform::GetClock();
        if (script.empty()) {
            if (hangUpAtEnd) return platform::ReadResult::HungUp;
            clock.Sleep(timeout_ms);
            return platform::ReadResult::TimedOut;
        }
        Item& it = script.front();
        if (it.byte < 0) {
            const uint32_t step = std::min(it.ms, timeout_ms);
            clock.Sleep(step);
            it.ms -= step;
            if (it.ms == 0) script.pop_front();
            return platform::ReadResult::TimedOut;
        }
        byte = static_cast<uint8_t>(it.byte);
        script.pop_front();
        return platform::ReadResult::Ok;
    }
    platform::ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, uint32_t timeout_ms) override
    {
        count = 0;
        if (capacity == 0) return platform::ReadResult::Ok;
        const platform::ReadResult r = ReadByte(buffer[0], timeout_ms);
        if (r == platform::ReadResult::Ok) count = 1;
        return r;
    }
    bool Write(const uint8_t*, size_t size, uint32_t, size_t* written) override
    {
        if (written) *written = size;
        return true;
    }
    void Close() override {}
    bool IsOpen() const override { return true; }
    int Baud() const override { return 115200; }
    const std::string& LastError() const override { return error_; }

private:
    std::string error_;
};

TEST(RunReadsFuzz, RandomStreamsEndWithinTheDeadlineAndReportOnce)
{
    platform::FakeClock clock;
    platform::ScopedClock use(clock);
    test::RecordingBoxes boxes;
    platform::SetMessageBoxHost(&boxes);
    ClearRunControlFlags();
    std::mt19937 rng(20261213);
    for (int round = 0; round < 120; ++round) {
        auto port = std::make_unique<ScriptedPort>();
        ScriptedPort& p = *port;
        const int items = static_cast<int>(rng() % 40);
        for (int k = 0; k < items; ++k) {
            if (rng() % 5 == 0) p.script.push_back({-1, static_cast<uint32_t>(rng() % 7000)});
            else p.script.push_back({static_cast<int>(rng() % 256), 0});
        }
        p.hangUpAtEnd = rng() % 2 == 0;
        g_hComPort = std::move(port);
        boxes.boxes.clear();

        CRunEngine e;
        e.ExpectDataEvery(0.1f);
        for (int reads = 0; reads < 30 && !e.m_block.I(172); ++reads) {
            const uint32_t t0 = clock.Now();
            float v = 0;
            switch (rng() % 6) {
            case 0:
                v = static_cast<float>(e.ReadByte());
                EXPECT_LE(v, 255.0f);
                break;
            case 1:
                v = e.ReadUInt16();
                EXPECT_LE(v, 65535.0f);
                break;
            case 2:
                v = e.ReadUInt24();
                EXPECT_LE(v, 16777215.0f);
                break;
            case 3:
                v = e.ReadUInt32();
                EXPECT_LE(v, 4294967296.0f);
                break;
            case 4: v = e.ReadUInt40(); break;
            default: v = e.ReadUInt48(); break;
            }
            EXPECT_GE(v, 0.0f);
            // No value takes longer than its bytes' deadlines plus the stop sequence.
            EXPECT_LE(clock.Now() - t0, 6u * 5000u + 250u) << "round " << round;
        }
        EXPECT_LE(boxes.boxes.size(), 1u) << "round " << round;
        if (e.m_bLinkLost) {
            EXPECT_EQ(boxes.boxes.size(), 1u) << "round " << round;
        }
    }
    g_hComPort.reset();
    platform::SetMessageBoxHost(nullptr);
}

// ---- pacing: Stop and Pause while a stream of points flows -----------------------------------

// An instrument that always has its next byte ready, as a full line does. The fake clock moves
// on by 1 ms after every `bytesPerMs` bytes (0: it stands still while bytes flow), optionally
// with a silence before byte `gapAtByte`. Notes every byte the host writes with the fake time
// and the number of bytes sent before it.
class StreamingPort final : public platform::SerialDevice {
public:
    struct Heard {
        uint8_t byte;
        uint32_t at;  // fake time
        uint64_t pos; // bytes the instrument had sent
    };
    StreamingPort(platform::FakeClock& clock, uint32_t bytesPerMs) : clock_(clock), bytesPerMs_(bytesPerMs) {}
    std::vector<Heard> heard;
    uint64_t gapAtByte = 0;
    uint32_t gapMs = 0;
    uint64_t Sent() const { return sent_; }

    bool Open(const std::string&) override { return true; }
    bool Configure(int) override { return true; }
    bool SetBaud(int) override { return true; }
    bool Purge() override { return true; }
    int BytesQueued() override { return 1; }
    platform::ReadResult ReadByte(uint8_t& byte, uint32_t timeout_ms) override
    {
        if (gapMs > 0 && sent_ == gapAtByte) {
            const uint32_t step = std::min(gapMs, std::max<uint32_t>(timeout_ms, 1));
            clock_.Advance(step);
            gapMs -= step;
            return platform::ReadResult::TimedOut;
        }
        byte = static_cast<uint8_t>(0x40 + (sent_ & 0x0f));
        ++sent_;
        if (bytesPerMs_ != 0 && sent_ % bytesPerMs_ == 0) clock_.Advance(1);
        return platform::ReadResult::Ok;
    }
    platform::ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, uint32_t timeout_ms) override
    {
        count = 0;
        if (capacity == 0) return platform::ReadResult::Ok;
        const platform::ReadResult r = ReadByte(buffer[0], timeout_ms);
        if (r == platform::ReadResult::Ok) count = 1;
        return r;
    }
    bool Write(const uint8_t* data, size_t size, uint32_t, size_t* written) override
    {
        for (size_t k = 0; k < size; ++k) heard.push_back({data[k], clock_.Now(), sent_});
        if (written) *written = size;
        return true;
    }
    void Close() override {}
    bool IsOpen() const override { return true; }
    int Baud() const override { return 115200; }
    const std::string& LastError() const override { return error_; }

private:
    platform::FakeClock& clock_;
    uint32_t bytesPerMs_;
    uint64_t sent_ = 0;
    std::string error_;
};

// 2-byte points read as a loop reads them (the value, then the per-point poll). The user
// presses Stop or Pause at a moment on the clock, or, with the clock standing still while
// bytes flow, after a number of bytes on the wire; the press reaches the program with the
// next pump. The instrument hears ESC or DC3 within the pump interval of 10 ms - on the clock,
// or in the bytes' transfer time (0.1 ms a byte on the fast port) - and one point, while the
// pump runs about once per interval, not once per byte.
TEST(RunReadsPacing, StopAndPauseAreHeardWithinTenMillisecondsOfAStream)
{
    struct Case {
        const char* what;
        uint32_t bytesPerMs; // 0: the clock stands still while bytes flow
        int32_t* flag;
        uint8_t heard;
    };
    const Case cases[] = {
        {"stop, clock moving", 10, &g_bStopRequest, CTL_ABORT},
        {"pause, clock moving", 10, &g_bPaused, CTL_PAUSE},
        {"stop, clock still", 0, &g_bStopRequest, CTL_ABORT},
        {"pause, clock still", 0, &g_bPaused, CTL_PAUSE},
    };
    constexpr uint32_t kPressMs = 37;        // on the clock
    constexpr uint64_t kPressByte = 370;     // on the wire: 37 ms at 0.1 ms a byte
    constexpr uint64_t kIntervalBytes = 100; // 10 ms of transfer time
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FakeClock clock(1000);
        platform::ScopedClock use(clock);
        ClearRunControlFlags();
        auto owned = std::make_unique<StreamingPort>(clock, c.bytesPerMs);
        StreamingPort& port = *owned;
        g_hComPort = std::move(owned);
        int pumps = 0, pumpsBeforePress = -1;
        uint32_t deliveredAt = 0;
        uint64_t deliveredByte = 0;
        platform::SetEventPump([&] {
            ++pumps;
            const bool due = c.bytesPerMs ? clock.Now() - 1000 >= kPressMs : port.Sent() >= kPressByte;
            if (pumpsBeforePress < 0 && due) {
                pumpsBeforePress = pumps - 1;
                deliveredAt = clock.Now() - 1000;
                deliveredByte = port.Sent();
                *c.flag = 1;
            }
            // A paused run is ended after a while, so that the loop below ends.
            if (g_bPaused && clock.Now() - 1000 >= kPressMs + 500) g_bStopRequest = 1;
        });
        CRunEngine e;
        e.m_nTechnique = 11;
        e.m_block.F(466) = 0.0001f;
        e.ExpectDataEvery(0.1f);
        int points = 0;
        for (; points < 100000; ++points) {
            e.ReadUInt16();
            if (e.m_block.I(172) || e.CheckStopPause()) break;
        }
        ASSERT_LT(points, 100000);
        ASSERT_GE(pumpsBeforePress, 0);
        ASSERT_FALSE(port.heard.empty());
        const StreamingPort::Heard first = port.heard.front();
        EXPECT_EQ(first.byte, c.heard);
        if (c.bytesPerMs) {
            EXPECT_GE(deliveredAt, kPressMs);
            EXPECT_LE(deliveredAt, kPressMs + platform::PacedPump::kDefaultIntervalMs);
            EXPECT_LE(first.at - 1000, kPressMs + platform::PacedPump::kDefaultIntervalMs + 1);
            // About one pump per 10 ms before the press: the stream had 5 points a millisecond.
            EXPECT_LE(pumpsBeforePress, int(kPressMs / 10) + 2);
            EXPECT_GE(points, int(kPressMs) * 5 - 10);
        } else {
            EXPECT_EQ(first.at, 1000u); // no time passed on the clock
            EXPECT_GE(deliveredByte, kPressByte);
            EXPECT_LE(deliveredByte, kPressByte + kIntervalBytes);
            EXPECT_LE(first.pos, kPressByte + kIntervalBytes + 2);
            EXPECT_LE(pumpsBeforePress, int(kPressByte / kIntervalBytes) + 2);
        }
        g_hComPort.reset();
        platform::SetEventPump({});
        ClearRunControlFlags();
    }
}

// A silence of 20 ms inside the stream: while the byte is late the wait pumps at every 1 ms
// look, and the stream around it is paced.
TEST(RunReadsPacing, ALateBytePumpsAtEveryLook)
{
    platform::FakeClock clock(1000);
    platform::ScopedClock use(clock);
    ClearRunControlFlags();
    auto owned = std::make_unique<StreamingPort>(clock, 10);
    owned->gapAtByte = 400; // 40 ms into the stream
    owned->gapMs = 20;
    g_hComPort = std::move(owned);
    std::vector<uint32_t> pumpTimes;
    platform::SetEventPump([&] { pumpTimes.push_back(clock.Now() - 1000); });
    CRunEngine e;
    e.m_block.F(466) = 0.0001f;
    e.ExpectDataEvery(0.1f);
    for (int k = 0; k < 400; ++k) e.ReadUInt16(); // 80 ms of bytes and the gap
    EXPECT_EQ(e.m_block.I(172), 0);
    const auto inGap = std::count_if(pumpTimes.begin(), pumpTimes.end(), [](uint32_t t) { return t >= 40 && t < 60; });
    EXPECT_GE(inGap, 19);
    const auto outside = static_cast<long>(pumpTimes.size()) - inGap;
    EXPECT_LE(outside, 80 / 10 + 3);
    g_hComPort.reset();
    platform::SetEventPump({});
}

} // namespace
} // namespace qrx
