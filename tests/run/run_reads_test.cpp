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
#include <utility>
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

// ---- pacing: a stream of points on a fake clock ------------------------------------------------

// An instrument streaming 2-byte points with 10 bytes per fake millisecond (the clock moves on
// after every tenth byte), with optional gaps; it notes the fake time of every byte the host
// writes.
class StreamingPort final : public platform::SerialDevice {
public:
    std::vector<std::pair<uint8_t, uint32_t>> written; // byte, fake time
    uint32_t gapAtByte = 0, gapMs = 0;                 // a silence before byte gapAtByte
    bool Open(const std::string&) override { return true; }
    bool Configure(int) override { return true; }
    bool SetBaud(int) override { return true; }
    bool Purge() override { return true; }
    int BytesQueued() override { return 1; }
    platform::ReadResult ReadByte(uint8_t& byte, uint32_t timeout_ms) override
    {
        if (gapMs > 0 && sent_ == gapAtByte) {
            const uint32_t step = std::min(gapMs, timeout_ms);
            platform::GetClock().Sleep(step);
            gapMs -= step;
            return platform::ReadResult::TimedOut;
        }
        byte = static_cast<uint8_t>(sent_ & 0x7f);
        if (++sent_ % 10 == 0) platform::GetClock().Sleep(1);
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
    bool Write(const uint8_t* data, size_t size, uint32_t, size_t* written_) override
    {
        for (size_t k = 0; k < size; ++k) written.emplace_back(data[k], platform::GetClock().TickCount());
        if (written_) *written_ = size;
        return true;
    }
    void Close() override {}
    bool IsOpen() const override { return true; }
    int Baud() const override { return 115200; }
    const std::string& LastError() const override { return error_; }

private:
    uint32_t sent_ = 0;
    std::string error_;
};

// Points stream in at 5 per fake millisecond, read as a loop does (a 2-byte value, then the
// stop and pause poll). The user's Stop or Pause arrives with the event the pump delivers at
// fake time 37 ms: the instrument hears ESC or DC3 within the 10 ms pump interval and one
// point, while the pump runs about once per interval instead of once per byte. A byte that
// is late is waited for with the pump at every 1 ms look.
TEST(RunReadsPacing, StopAndPauseAreServedWithinThePumpIntervalWhileDataStream)
{
    struct Case {
        const char* what;
        std::function<void()> user; // what the event at 37 ms does
        uint8_t heard;              // the first control byte the instrument gets
    };
    const Case cases[] = {
        {"stop", [] { g_bStopRequest = 1; }, CTL_ABORT},
        {"pause", [] { g_bPaused = 1; }, CTL_PAUSE},
    };
    constexpr uint32_t kUserAt = 37;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FakeClock clock(1000);
        platform::ScopedClock use(clock);
        ClearRunControlFlags();
        auto owned = std::make_unique<StreamingPort>();
        StreamingPort& port = *owned;
        g_hComPort = std::move(owned);
        int pumps = 0, pumpsBefore = 0;
        bool delivered = false;
        platform::SetEventPump([&] {
            ++pumps;
            const uint32_t t = clock.Now() - 1000;
            if (!delivered && t >= kUserAt) {
                delivered = true;
                pumpsBefore = pumps;
                c.user();
            }
            if (g_bPaused && t >= kUserAt + 500) g_bStopRequest = 1; // ends the pause
        });
        CRunEngine e;
        e.m_nTechnique = 11;
        e.ExpectDataEvery(0.1f);
        int points = 0;
        for (; points < 100000; ++points) {
            e.ReadUInt16();
            if (e.m_block.I(172) || e.CheckStopPause()) break;
        }
        ASSERT_LT(points, 100000);
        ASSERT_FALSE(port.written.empty());
        EXPECT_EQ(port.written.front().first, c.heard);
        const uint32_t heardAt = port.written.front().second - 1000;
        EXPECT_GE(heardAt, kUserAt);
        EXPECT_LE(heardAt, kUserAt + platform::PacedPump::kDefaultIntervalMs + 1);
        // Up to the user's event: a pump per 10 ms or per 64 polls (3 per point: two bytes and
        // the point's poll), not one per byte.
        EXPECT_GE(points, int(kUserAt) * 5 - 10);
        EXPECT_LE(pumpsBefore, int(kUserAt) / 10 + int(kUserAt) * 5 * 3 / 64 + 2);
        g_hComPort.reset();
        platform::SetEventPump({});
        ClearRunControlFlags();
    }

    // A gap of 20 ms in the stream: while the byte is late, the wait pumps at every look.
    platform::FakeClock clock(1000);
    platform::ScopedClock use(clock);
    auto owned = std::make_unique<StreamingPort>();
    owned->gapAtByte = 400; // 40 ms into the stream
    owned->gapMs = 20;
    g_hComPort = std::move(owned);
    std::vector<uint32_t> pumpTimes;
    platform::SetEventPump([&] { pumpTimes.push_back(clock.Now() - 1000); });
    CRunEngine e;
    e.ExpectDataEvery(0.1f);
    for (int k = 0; k < 400; ++k) e.ReadUInt16(); // 80 ms of data
    EXPECT_EQ(e.m_block.I(172), 0);
    const auto inGap = std::count_if(pumpTimes.begin(), pumpTimes.end(), [](uint32_t t) { return t >= 40 && t <= 60; });
    EXPECT_GE(inGap, 18);
    EXPECT_LE(pumpTimes.size(), size_t(8 + 800 / 64 + 20 + 3)); // paced outside the gap
    g_hComPort.reset();
    platform::SetEventPump({});
}

} // namespace
} // namespace qrx
