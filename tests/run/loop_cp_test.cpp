// Chronopotentiometry and potentiometric stripping started by the run entry against the
// emulated instrument under current control: an RC cell whose potential ramps at I/C, so that
// the segments, the holds and the stripping end where a closed form says. Also the set-up's
// words (interval counts, set-points, gain, thresholds), compaction of full buffers, and the
// ends by a silent, hung-up or babbling instrument.
#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/gfx/recording_backend.h"
#include "platform/ui/message_box.h"
#include "run/dc/cp_stream.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

constexpr double kAmps = 1e-5;   // the segments' current
constexpr double kFarads = 1e-5; // I/C = 1 V/s
constexpr double kRu = 100.0;    // 1 mV of iR drop
constexpr float kInterval = 0.01f;

class Boxes : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest& r) override
    {
        boxes.push_back(r);
        return platform::MbResult::Ok;
    }
    void Beep() override {}
    std::vector<platform::MessageBoxRequest> boxes;
};

class LoopCpTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ClearRunControlFlags();
        platform::SetMessageBoxHost(&boxes_);
        savedOffset_ = g_fAdcOffset[0];
        g_fAdcOffset[0] = 1e-7f; // a calibration is loaded: no calibration read
        g_bInstrumentInfoRead = 0;
        RegisterBuiltInRunLoops();
    }
    void TearDown() override
    {
        platform::SetEventPump({});
        platform::SetMessageBoxHost(nullptr);
        g_fAdcOffset[0] = savedOffset_;
        ClearRunControlFlags();
        RegisterBuiltInRunLoops();
        EmulatorPortsTest::TearDown();
    }
    // The emulator with the RC cell (R so large that the potential ramps), `scale` times faster
    // than real time; `stepped`: in step with the program's fake clock, `scale` emulated
    // milliseconds to each of its milliseconds.
    void Begin(double scale = 100.0, bool stepped = false)
    {
        ClearRunControlFlags();
        emulator::EmulatorOptions o;
        o.timeScale = scale;
        o.cell.ru = kRu;
        o.cell.r = 1e12;
        o.cell.c = kFarads;
        if (const char* log = std::getenv("QRX_DEBUG_LOG")) o.logPath = log;
        if (stepped) StartSteppedEmulatorOn(1, o);
        else StartEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    // The next case of a table on the same instrument (a new one on the same path would keep
    // the port's byte counts of the old one), its cell discharged.
    void NextCase()
    {
        ClearRunControlFlags();
        if (emus_.empty()) {
            Begin();
            return;
        }
        OnInstrument(1, [](emulator::Instrument& i) {
            i.Cell() = emulator::CellModel(i.Cell().Params());
            return 0;
        });
    }
    // Chronopotentiometry between -0.5 V and 0.5 V at 1e-5 A both ways, anodic first.
    std::unique_ptr<CRunEngine> Cp(float segments = 3)
    {
        auto e = std::make_unique<CRunEngine>();
        e->m_nModel = kModelNumberSm00;
        e->m_nTechnique = TECH_CP;
        e->m_fCurrent1 = e->m_fCurrent2 = static_cast<float>(kAmps);
        e->m_fHighE = 0.5f;
        e->m_fLowE = -0.5f;
        e->m_fInitPN = 1.0f;
        e->m_fSegments = e->m_fSegmentsParam = segments;
        e->m_fSampleInterval = e->m_fSampleIntervalParam = kInterval;
        e->m_block.F(12) = e->m_block.F(13) = 10.0f;
        e->m_nCpMode = 0;
        e->m_fQuietTime = 0.0f;
        e->m_nDropCount = 0;
        e->m_bCathodicPositive = 1;
        return e;
    }
    // Stripping from -0.2 V (deposited 10 ms) to `finalE` at 1e-5 A.
    std::unique_ptr<CRunEngine> Psa(float finalE)
    {
        auto e = std::make_unique<CRunEngine>();
        e->m_nModel = kModelNumberSm00;
        e->m_nTechnique = TECH_PSA;
        e->m_fDepositionE = -0.2f;
        e->m_fFinalE = finalE;
        e->m_fDepositionTime = 0.01f;
        e->m_bStripping = 1;
        e->m_fCurrent1 = static_cast<float>(kAmps);
        e->m_fSampleInterval = e->m_fSampleIntervalParam = kInterval;
        e->m_fQuietTime = 0.0f;
        e->m_nDropCount = 0;
        e->m_bCathodicPositive = 1;
        return e;
    }
    emulator::InstrumentState State()
    {
        Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    }
    // The words of the last start command (28).
    std::vector<uint16_t> StartWords()
    {
        Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State().lastWords[CMD_RUN_CP]; });
    }
    int Count(uint16_t code)
    {
        Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [code](emulator::Instrument& i) {
            int n = 0;
            for (const auto& f : i.Frames()) n += f.code == code;
            return n;
        });
    }
    // Stop once the loop has stored `points` points.
    void StopAtPoint(CRunEngine& e, int points)
    {
        platform::SetEventPump([&e, points] {
            if (e.m_nPointCount >= points) g_bStopRequest = 1;
        });
    }

    Boxes boxes_;
    float savedOffset_ = 0.0f;
};

// Sweep group positions of the start command.
constexpr size_t kW197 = 5, kW198 = 6, kW286 = 13, kW287 = 14, kW293 = 17, kW294 = 18, kW295 = 19, kW288 = 21,
                 kW318 = 29, kW319 = 30;

TEST(CurrentToSensitivity, BandsOfThreeAndAQuarterDecades)
{
    struct Case {
        float amps;
        int gainMode, code;
        float scaled;
    };
    const Case cases[] = {
        {3.25e-9f, 0, 9, 3.25f}, {3.26e-9f, 0, 8, 0.326f}, {-1e-6f, 0, 6, -1.0f}, {1e-8f, 0, 8, 1.0f},
        {0.0f, 0, 9, 0.0f},      {0.0325f, 0, 2, 3.25f},   {0.1f, 0, 1, 1.01f},   {0.1f, 3, 1, 1.0f},
        {0.3f, 3, 0, 0.15f},     {0.325f, 0, 1, 3.2825f},
    };
    CRunEngine e;
    for (const Case& c : cases) {
        e.m_nGainMode = c.gainMode;
        EXPECT_NEAR(e.CurrentToSensitivity(c.amps), c.scaled, 1e-5f * std::max(1.0f, std::fabs(c.scaled))) << c.amps;
        EXPECT_EQ(e.m_block.I(209), c.code) << c.amps;
    }
    // Beyond the converter without the booster: no set-point, the code as it was.
    e.m_nGainMode = 0;
    e.m_block.I(209) = 4;
    EXPECT_EQ(e.CurrentToSensitivity(0.4f), 0.0f);
    EXPECT_EQ(e.m_block.I(209), 4);
}

TEST(CpStream, OnePaneRangeGrowsInTenthsOfAVoltAtOnce)
{
    struct Case {
        float v, lo, hi;
        bool grown;
    };
    const Case cases[] = {
        {0.3f, -0.5f, 0.5f, false},  {0.73f, -0.5f, 0.8f, true}, {0.6f, -0.5f, 0.6f, true},
        {-0.61f, -0.7f, 0.5f, true}, {NAN, -0.5f, 0.5f, false},
    };
    for (const Case& c : cases) {
        float lo = -0.5f, hi = 0.5f;
        EXPECT_EQ(cpstream::GrowPotentialRange(c.v, lo, hi), c.grown) << c.v;
        EXPECT_NEAR(lo, c.lo, 1e-5f) << c.v;
        EXPECT_NEAR(hi, c.hi, 1e-5f) << c.v;
    }
    // A garbage value is taken in one step, not 10^30 steps of 0.1 V.
    float lo = -0.5f, hi = 0.5f;
    EXPECT_TRUE(cpstream::GrowPotentialRange(1e30f, lo, hi));
    EXPECT_GE(hi, 1e30f);
}

TEST_F(LoopCpTest, PotentialSwitchingRunsTheSegmentsOnTheRcCellAndEndsOn99)
{
    Begin();
    auto e = Cp(3);
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_TRUE(boxes_.boxes.empty());
    const emulator::InstrumentState s = State();
    EXPECT_EQ(s.timeRun.cpSegments, 3);
    EXPECT_FALSE(s.galvanostat);
    // Up from 0 to 0.5 V (0.5 s), down to -0.5 V (1 s), up to 0.5 V (1 s): 250 records of
    // 10 ms at 1 V/s, each segment ending on the record that reaches its limit.
    const int n = e->m_nPointCount;
    ASSERT_NEAR(n, 250, 3);
    const float* x = e->XBuffer();
    const float* y = e->YBuffer();
    for (int k = 0; k < n; ++k) ASSERT_FLOAT_EQ(x[k], (k + 1) * kInterval) << k;
    const int top = static_cast<int>(std::max_element(y, y + 120) - y);
    const int bottom = static_cast<int>(std::min_element(y, y + n) - y);
    EXPECT_NEAR(top, 49, 2);
    EXPECT_NEAR(bottom, 149, 3);
    EXPECT_NEAR(y[top], 0.5, 0.012);
    EXPECT_NEAR(y[bottom], -0.5, 0.012);
    EXPECT_NEAR(y[n - 1], 0.5, 0.012);
    // The ramp follows I/C plus the iR drop.
    EXPECT_NEAR(y[19], 0.2 + kAmps * kRu, 0.003);
}

TEST_F(LoopCpTest, TimeSwitchingGivesSegmentsOfTheirIntervalsAndTheSegmentOnTheStatusLine)
{
    Begin();
    auto e = Cp(2);
    e->m_nCpMode = 1;
    e->m_block.F(12) = 0.2f; // cathodic: 20 records
    e->m_block.F(13) = 0.3f; // anodic: 30 records, first
    // The status line as a pump finds it inside the first segment, from the fifth point on:
    // the segment and the time of the points stored so far, 10 ms each.
    std::string firstSegment;
    int seenAt = 0;
    CRunEngine* engine = e.get();
    platform::SetEventPump([engine, &firstSegment, &seenAt] {
        const int n = engine->m_nPointCount;
        if (firstSegment.empty() && n >= 5 && n < 30) {
            seenAt = n;
            firstSegment = engine->m_szStatus;
        }
    });
    platform::RecordingBackend rec;
    platform::DeviceContext dc(rec);
    ASSERT_EQ(e->Run(&dc), 1);
    platform::SetEventPump({});
    EXPECT_EQ(e->m_nPointCount, 50);
    ASSERT_GE(seenAt, 5);
    char expected[40];
    std::snprintf(expected, sizeof expected, "Seg = 1  t = +%.2fs", 0.01 * seenAt);
    EXPECT_EQ(firstSegment.rfind(expected, 0), 0u) << firstSegment;
    EXPECT_EQ(e->m_szStatus.rfind("Seg = 2  t = +0.50s", 0), 0u) << e->m_szStatus;
    // 0.3 s up, then 0.2 s down at 1 V/s.
    EXPECT_NEAR(e->YBuffer()[29], 0.3, 0.012);
    EXPECT_NEAR(e->YBuffer()[49], 0.1, 0.012);
    EXPECT_FLOAT_EQ(e->m_fRunTime, 0.5f);

    // The instrument starting with a cathodic segment against the anodic Init P/N: that first
    // segment counts as a reversal, segment 2.
    OnInstrument(1, [](emulator::Instrument& i) { i.State().timeRun.cpFirstDirection = 0; });
    e = Cp(1);
    e->m_nCpMode = 1;
    e->m_block.F(12) = 0.1f;
    ASSERT_EQ(e->Run(&dc), 1);
    EXPECT_EQ(e->m_nPointCount, 10);
    EXPECT_EQ(e->m_szStatus.rfind("Seg = 2  t = +0.10s", 0), 0u) << e->m_szStatus;
}

// Run Experiment on a document: the run's potentials and its final interval come back to it.
TEST_F(LoopCpTest, RunExperimentLeavesTheSegmentsInTheDocument)
{
    Begin();
    const CAppSettings saved = g_appSettings;
    auto doc = std::make_unique<CLbDoc>();
    ASSERT_TRUE(doc->AllocateDataArrays(size_t(g_nDataLength)));
    doc->m_nModel = kModelNumberSm00;
    ParamSet& p = doc->m_presentParams;
    p.m_nTechnique = TECH_CP;
    p.m_fCurrent = p.m_fCurrent2 = static_cast<float>(kAmps);
    p.m_fHighE = 0.5f;
    p.m_fLowE = -0.5f;
    p.m_fInitPN = 1.0f;
    p.m_fSegments = 2;
    p.m_fSampleInterval = kInterval;
    p.m_fStepT[0] = p.m_fStepT[1] = 10.0f; // cathodic and anodic time
    p.m_fQuietTime = 0.0f;
    InstallRunExecutor(*doc);
    OnRunExperiment(*doc);
    ASSERT_EQ(doc->m_bRunning, 1);
    doc->m_bRunStarted = 1;
    ExecuteRun(*doc, nullptr);
    g_appSettings = saved;
    EXPECT_TRUE(boxes_.boxes.empty());
    // Up 0.5 V, then down 1 V at 1 V/s: 150 records of 10 ms.
    const int n = doc->m_presentParams.m_nPointCount;
    ASSERT_NEAR(n, 150, 3);
    EXPECT_FLOAT_EQ(doc->m_presentParams.m_fSampleInterval, kInterval);
    // The time as the saved file gives it back: a reader steps it in single precision.
    EXPECT_NEAR(doc->m_pXRaw[n - 1], n * kInterval, 0.25 * kInterval);
    EXPECT_NEAR(doc->m_pYRaw[n - 1], -0.5, 0.012);
    EXPECT_EQ(doc->m_bCpCurrentPane, 0);
    EXPECT_EQ(State().timeRun.cpSegments, 2);
}

struct PrologueCase {
    const char* name;
    float cathodicTime, anodicTime, highHold, lowHold, current1, current2, high, low;
    // expectations
    float interval;
    int w293, w294, w286, w287;
    int sens;
    float cathodicSetPoint, anodicSetPoint;
    int stage214, stage215;
    float g;
};

TEST_F(LoopCpTest, PrologueWordsFollowTheIntervalCurrentAndLimitRules)
{
    const PrologueCase cases[] = {
        // A cathodic time of 0 is one interval.
        {"time 0", 0.0f, 1.0f, 0.0f, 0.0f, 1e-5f, 1e-5f, 0.5f, -0.5f, 0.01f, 1, 100, 0, 0, 5, 1.0f, -1.0f, 0, 1, 10},
        // 655.36 s needs 65536 intervals: iv doubles once and all four counts are computed again.
        {"65536 intervals",
         655.36f,
         1.0f,
         0.5f,
         0.3f,
         1e-5f,
         1e-5f,
         0.5f,
         -0.5f,
         0.02f,
         32768,
         50,
         25,
         15,
         5,
         1.0f,
         -1.0f,
         0,
         0,
         1},
        // 1e-6 A and 1e-8 A share code 6: the anodic set-point is -1e-8 x 1e8 x 10^(6 - 8).
        {"common sensitivity",
         1.0f,
         1.0f,
         0.0f,
         0.0f,
         1e-6f,
         1e-8f,
         2.5f,
         -0.05f,
         0.01f,
         100,
         100,
         0,
         0,
         6,
         1.0f,
         -0.01f,
         0,
         0,
         1},
        {"limits below 0.095 V",
         1.0f,
         1.0f,
         0.0f,
         0.0f,
         1e-5f,
         1e-5f,
         0.09f,
         -0.05f,
         0.01f,
         100,
         100,
         0,
         0,
         5,
         1.0f,
         -1.0f,
         1,
         1,
         100},
    };
    for (const PrologueCase& c : cases) {
        SCOPED_TRACE(c.name);
        NextCase();
        auto e = Cp(2);
        e->m_block.F(12) = c.cathodicTime;
        e->m_block.F(13) = c.anodicTime;
        e->m_block.F(14) = c.highHold;
        e->m_block.F(15) = c.lowHold;
        e->m_fCurrent1 = c.current1;
        e->m_fCurrent2 = c.current2;
        e->m_fHighE = c.high;
        e->m_fLowE = c.low;
        e->m_nCpMode = 1;
        StopAtPoint(*e, 3);
        ASSERT_EQ(e->Run(nullptr), 1);
        platform::SetEventPump({});
        const std::vector<uint16_t> w = StartWords();
        ASSERT_GT(w.size(), kW319);
        EXPECT_EQ(w[kW293], c.w293);
        EXPECT_EQ(w[kW294], c.w294);
        EXPECT_EQ(w[kW286], c.w286);
        EXPECT_EQ(w[kW287], c.w287);
        EXPECT_EQ(w[kW318], c.sens);
        EXPECT_EQ(w[kW319], c.sens);
        const float step = e->m_block.F(102);
        EXPECT_EQ(w[kW197], static_cast<int>(c.cathodicSetPoint / step + 32768.0f + 0.1f));
        EXPECT_EQ(w[kW198], static_cast<int>(c.anodicSetPoint / step + 32768.0f + 0.1f));
        EXPECT_EQ(e->m_bCpCurrentPane, c.w286 + c.w287 > 0 ? 1 : 0);
        EXPECT_EQ(e->m_block.I(214), c.stage214);
        EXPECT_EQ(e->m_block.I(215), c.stage215);
        // The thresholds: each limit as the raw sum the potential channel sends for it.
        const float n = e->m_block.F(465);
        auto threshold = [&](float limit) {
            const double v = -limit * c.g * e->m_block.F(76) + e->m_block.F(74);
            return static_cast<uint32_t>((v * 32768.0 / e->m_block.F(106) + 32768.0) * n);
        };
        EXPECT_NEAR(e->m_block.I(321) + 65536.0 * e->m_block.I(322), threshold(c.low), 1.0);
        EXPECT_NEAR(e->m_block.I(323) + 65536.0 * e->m_block.I(324), threshold(c.high), 1.0);
        EXPECT_FLOAT_EQ(e->m_fSampleInterval, c.interval);
    }
}

TEST_F(LoopCpTest, HoldTimesGiveTheHoldCurrentsBehindThePotentials)
{
    Begin();
    auto e = Cp(2);
    e->m_block.F(14) = 0.2f; // at High E, after the anodic segment: 20 currents
    e->m_block.F(15) = 0.1f; // at Low E: 10
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_EQ(e->m_bCpCurrentPane, 1);
    const int n = e->m_nPointCount;
    ASSERT_NEAR(n, 150, 3);
    ASSERT_EQ(e->m_nSegmentCount, 30);
    const float* x = e->XBuffer();
    const float* y = e->YBuffer();
    // The held cell passes the segment's current at first; it falls off as C charges through Ru
    // (tau = Ru C = 1 ms, so the first 10 ms reading is already far below it). Anodic currents
    // are negative with the cathodic-positive convention.
    for (int q = 0; q < 30; ++q) {
        EXPECT_FLOAT_EQ(x[n + q], (q + 1) * kInterval) << q;
        EXPECT_LE(std::fabs(y[n + q]), kAmps * 1.01) << q;
        EXPECT_TRUE(std::isfinite(y[n + q]));
    }
    EXPECT_NEAR(y[n - 1], -0.5, 0.012);
}

TEST_F(LoopCpTest, TheLthPointHalvesTheBufferAndDoublesCountAndInterval)
{
    for (int pane = 0; pane < 2; ++pane) {
        SCOPED_TRACE(pane ? "two panes" : "one pane");
        NextCase();
        auto e = Cp(1);
        e->m_nMaxPoints = 64;
        e->m_nCpMode = 1;
        e->m_block.F(13) = 1.0f; // 100 records
        e->m_block.F(14) = pane ? 0.05f : 0.0f;
        ASSERT_EQ(e->Run(nullptr), 1);
        // One pane: 64 points, halved to 32, then 36 records in pairs. Two panes: 32 halved to
        // 16, then 68 records in pairs.
        EXPECT_EQ(e->m_nPointCount, pane ? 50 : 50);
        EXPECT_FLOAT_EQ(e->m_fSampleInterval, 2 * kInterval);
        // Point 0 is the mean of the first two records (at 10 and 20 ms); the last the mean of
        // the last two.
        EXPECT_NEAR(e->YBuffer()[0], 0.015 + kAmps * kRu, 0.003);
        EXPECT_NEAR(e->YBuffer()[49], 0.995 - 0.5 + 0.5, 0.02);
        EXPECT_FLOAT_EQ(e->XBuffer()[49], 50 * 2 * kInterval);
    }
}

TEST_F(LoopCpTest, DualRunStoresThePotentialThenTheAuxiliarySignalWithTheSameTimes)
{
    for (int current = 0; current < 2; ++current) {
        SCOPED_TRACE(current ? "current control" : "ext voltage");
        NextCase();
        OnInstrument(1, [](emulator::Instrument& i) { i.State().timeRun.auxiliaryVolts = 0.75; });
        auto e = Cp(2);
        e->m_nCpMode = 1;
        e->m_block.F(12) = e->m_block.F(13) = 0.2f;
        if (current) e->m_bTwoChannel = 1;
        else e->m_block.I(175) = 1;
        ASSERT_EQ(e->Run(nullptr), 1);
        // Half the interval (5 ms) holds the four-byte sums of two values.
        EXPECT_EQ(StartWords()[kW295], current ? 19 : 14);
        const int n = e->m_nPointCount;
        ASSERT_EQ(n, 40);
        const float* x = e->XBuffer();
        const float* y = e->YBuffer();
        EXPECT_NEAR(y[19], 0.2, 0.012);
        for (int q = 0; q < n; ++q) {
            ASSERT_FLOAT_EQ(x[n + q], x[q]);
            // The current in A (anodic first, then cathodic), or the voltage on the input.
            const double expected = current ? (q < 20 ? kAmps : -kAmps) : 0.75;
            ASSERT_NEAR(y[n + q], expected, current ? 1e-6 : 1e-3) << q;
        }
        EXPECT_FALSE(State().galvanostat);
    }
}

TEST_F(LoopCpTest, StrippingEndsWhenTheInstrumentReachesFinalE)
{
    for (int up = 0; up < 2; ++up) {
        SCOPED_TRACE(up ? "anodic" : "cathodic");
        NextCase();
        auto e = Psa(up ? 0.3f : -0.6f);
        ASSERT_EQ(e->Run(nullptr), 1);
        EXPECT_FLOAT_EQ(e->m_fInitPN, up ? 1.0f : 0.0f);
        const std::vector<uint16_t> w = StartWords();
        ASSERT_GT(w.size(), kW319);
        // Anodic stripping drives a negative set-point.
        EXPECT_EQ(w[kW197] < 32768, up == 1);
        EXPECT_EQ(w[kW197], w[kW198]);
        EXPECT_EQ(Count(CMD_CELL_ON), up + 1); // one cell-on a run on this instrument
        EXPECT_FALSE(State().galvanostat);
        // The deposition left the capacitor at -0.2 V; under current control it ramps at 1 V/s
        // to Final E.
        const int n = e->m_nPointCount;
        EXPECT_NEAR(n, up ? 50 : 40, 2);
        ASSERT_GT(n, 0);
        EXPECT_NEAR(e->YBuffer()[n - 1], up ? 0.3 : -0.6, 0.012);
        EXPECT_FLOAT_EQ(e->XBuffer()[n - 1], n * kInterval);
    }
}

TEST_F(LoopCpTest, StrippingEdgeCases)
{
    // Deposition time 0: no cell on, no deposition, but the quiet time runs.
    Begin();
    auto e = Psa(0.3f);
    e->m_fDepositionTime = 0.0f;
    e->m_fQuietTime = 2.0f;
    const uint32_t t0 = clock_.Now();
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_GE(clock_.Now() - t0, 2000u);
    EXPECT_EQ(Count(CMD_CELL_ON), 0);
    EXPECT_NEAR(e->m_nPointCount, 30, 2);
    const float b468 = e->m_block.F(468); // as the run set it up

    // A stripping current of 0: the code of 0 and sensitivity 9; the potential never moves,
    // so the run is stopped.
    e = Psa(0.3f);
    e->m_fCurrent1 = 0.0f;
    StopAtPoint(*e, 5);
    ASSERT_EQ(e->Run(nullptr), 1);
    platform::SetEventPump({});
    ClearRunControlFlags();
    std::vector<uint16_t> w = StartWords();
    ASSERT_GT(w.size(), kW319);
    EXPECT_EQ(w[kW197], static_cast<int>(32768.1f));
    EXPECT_EQ(w[7], 9); // block word 209
    EXPECT_GE(e->m_nPointCount, 5);

    // An interval just below block word 468: the instrument's average with a byte to drop.
    e = Psa(0.3f);
    e->m_fSampleInterval = e->m_fSampleIntervalParam = b468 * 0.999f;
    StopAtPoint(*e, 200);
    ASSERT_EQ(e->Run(nullptr), 1);
    platform::SetEventPump({});
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    EXPECT_EQ(e->m_bLinkLost, 0);
    w = StartWords();
    EXPECT_EQ(w[kW295], 1);
    EXPECT_EQ(w[kW288], 1);
    // Each record: the status, a dropped byte, two bytes of value; the potential still ramps.
    ASSERT_GE(e->m_nPointCount, 200);
    EXPECT_NEAR(e->YBuffer()[199], -0.2 + 200 * b468 * 0.999, 0.01);
}

// A silent instrument (its stream stops), one that hangs up and one that babbles: each loop
// ends within its data deadline with the points so far. The instrument keeps the program's
// time, so the fault lands inside the stream however the machine is loaded.
TEST_F(LoopCpTest, SilenceHangUpAndGarbageEndBothLoopsWithTheirPoints)
{
    const char* kFaults[] = {"silent", "hang-up", "garbage"};
    for (int fault = 0; fault < 3; ++fault) {
        for (int psa = 0; psa < 2; ++psa) {
            SCOPED_TRACE(std::string(kFaults[fault]) + (psa ? " stripping" : " cp"));
            for (auto& [port, emu] : emus_) emu->Stop();
            emus_.clear();
            if (g_hComPort) g_hComPort->Close();
            Begin(20.0, true);
            auto e = psa ? Psa(5.0f) : Cp(3);
            if (psa) e->m_fFinalE = 0.9f;
            CRunEngine* engine = e.get();
            auto armed = std::make_shared<bool>(false);
            platform::SetEventPump([this, engine, fault, armed] {
                if (*armed || engine->m_nPointCount < 12) return;
                *armed = true;
                const long sent = static_cast<long>(Emu(1).Counts().sent);
                if (fault == 0) Emu(1).SetStreamSilentAfter(sent + 8);
                else if (fault == 1) Emu(1).SetStreamHangupAfter(sent + 8);
                else Emu(1).SetStreamGarbageAfter(sent + 8);
            });
            // The babble and the silence end with the loop, so that the teardown is understood.
            RegisterRunLoop(psa ? RunLoop::Psa : RunLoop::Cp, [this, psa](CRunEngine& r, platform::DeviceContext* dc) {
                if (psa) r.RunPsa(dc);
                else r.RunCp(dc);
                Emu(1).SetStreamGarbageAfter(-1);
                Emu(1).SetStreamSilentAfter(-1);
            });
            const uint32_t t0 = clock_.Now();
            ASSERT_EQ(e->Run(nullptr), 1);
            platform::SetEventPump({});
            EXPECT_TRUE(*armed);
            EXPECT_LT(clock_.Now() - t0, 60000u); // on the program's clock
            EXPECT_GE(e->m_nPointCount, 12);
            for (int k = 0; k < e->m_nPointCount; ++k) ASSERT_TRUE(std::isfinite(e->YBuffer()[k]));
            if (fault < 2) {
                EXPECT_EQ(e->m_bLinkLost, 1);
            }
        }
    }
}

} // namespace
} // namespace qrx
