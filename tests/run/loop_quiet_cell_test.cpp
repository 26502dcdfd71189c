// Electrochemical noise, bulk electrolysis and hydrodynamic modulation voltammetry: whole runs
// started by Run Experiment against the emulated instrument (the data checked in the document),
// the loops run directly where the buffers must be small or the live plot is watched, and the
// faults of a silent, hung-up or babbling instrument.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "platform/paths/paths.h"
#include "run/dc/hmv_table.h"
#include "run/document_run_fixture.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

constexpr float kConversion = 2e-6f; // s per conversion of the run's converter

class QuietCellTest : public test::DocumentRunTest<> {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        if (HasFatalFailure()) return;
        g_appSettings.g_bCathodicPositive = 0;
    }
    // The instrument 100 times faster than life unless told otherwise; `stepped`: in step with
    // the program's fake clock.
    void Start(emulator::EmulatorOptions o = {}, bool stepped = false)
    {
        if (o.timeScale == 1.0) o.timeScale = 100.0;
        if (stepped) StartSteppedInstrument(o);
        else StartInstrument(o);
    }
    ParamSet& P() { return doc_->m_presentParams; }
    std::string LastBox() const { return boxes_.boxes.empty() ? "" : boxes_.boxes.back().text; }
    int Count(uint16_t code)
    {
        return OnInstrument(1, [code](emulator::Instrument& i) {
            int n = 0;
            for (const auto& f : i.Frames()) n += f.code == code;
            return n;
        });
    }
    std::vector<uint16_t> LastWords(uint16_t code)
    {
        return OnInstrument(1, [code](emulator::Instrument& i) {
            std::vector<uint16_t> w;
            for (const auto& f : i.Frames())
                if (f.code == code) w = f.words;
            return w;
        });
    }
    // The words of the last `code` sent before the last `before` (a run's start command).
    std::vector<uint16_t> WordsBefore(uint16_t code, uint16_t before)
    {
        return OnInstrument(1, [code, before](emulator::Instrument& i) {
            std::vector<uint16_t> w, kept;
            for (const auto& f : i.Frames()) {
                if (f.code == code) w = f.words;
                if (f.code == before) kept = w;
            }
            return kept;
        });
    }
    template <typename Fn>
    void Quiet(Fn fn)
    {
        OnInstrument(1, [fn](emulator::Instrument& i) {
            fn(i.State().quietCell);
            return 0;
        });
    }
    void RaiseWhen(std::function<bool()> due, int32_t* flag)
    {
        auto done = std::make_shared<bool>(false);
        platform::SetEventPump([due, flag, done] {
            if (!*done && due()) {
                *flag = 1;
                *done = true;
            }
        });
    }
    void Noise(int mode, float interval, float runTime, int gainIndex = 0)
    {
        P().m_nTechnique = TECH_ECN;
        P().m_nEcnMode = mode;
        P().m_fSampleInterval = interval;
        P().m_fRunTime = runTime;
        P().m_nSensIndex = 5; // 1 uA/V
        P().m_fSensitivity = 1e-6f;
        P().m_nSensIndex2 = gainIndex;
        P().m_fQuietTime = 0.0f;
    }
    void Electrolysis(float interval, float runTime, float ratio = 0.0f, float holdTime = 0.0f)
    {
        P().m_nTechnique = TECH_BE;
        P().m_fInitE = 0.2f;
        P().m_fPreelecE = -0.1f;
        P().m_fHoldTime = holdTime;
        P().m_fSampleInterval = interval;
        P().m_fRunTime = runTime;
        P().m_fEndCurrentRatio = ratio;
        P().m_nSensIndex = 2; // 1 mA/V
        P().m_fSensitivity = 1e-3f;
        P().m_bAutoSensitivity = 0;
    }
    void Modulation(float initE, float finalE, float incr, float hz = 2.0f, float cycles = 1.0f)
    {
        P().m_nTechnique = TECH_HMV;
        P().m_fInitE = initE;
        P().m_fFinalE = finalE;
        P().m_fIncrE = incr;
        P().m_fRdeRate = 1000.0f;
        P().m_fAmplitude = 400.0f;
        P().m_fFrequency = hz;
        P().m_fSegments = cycles;
        P().m_fQuietTime = 0.0f;
        P().m_nSensIndex = 5;
        P().m_fSensitivity = 1e-6f;
    }
    const float* X() const { return doc_->m_pXRaw.data(); }
    const float* Y() const { return doc_->m_pYRaw.data(); }
};

// ---- electrochemical noise ------------------------------------------------------------------

TEST_F(QuietCellTest, NoiseStoresACellCurrentWithOneSignInCurrentAndBothMode)
{
    emulator::EmulatorOptions o;
    o.hasRestPotential = true;
    o.restPotential = 0.3;
    Start(o);
    Quiet([](emulator::QuietCellRunState& q) { q.noiseMeanAmps = 2e-7; });
    g_appSettings.g_bSaveRetrieveData = 1;
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        Noise(mode, 0.1f, 2.0f, 2);
        ASSERT_EQ(RunOnce(), 1) << LastBox();
        const int n = P().m_nPointCount;
        ASSERT_EQ(n, 20);
        // Anodic positive: the emulated cell's anodic 0.2 uA is stored as +0.2 uA.
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(X()[k], 0.1f * static_cast<float>(k + 1), 1e-4f);
            EXPECT_NEAR(Y()[k], 2e-7f, 2e-9f) << k;
        }
        // The retrieve file keeps the current before the convention: -0.2 uA.
        const std::vector<float> log = test::RetrievedValues();
        ASSERT_GE(log.size(), 3u);
        EXPECT_NEAR(log[1], -Y()[0], 1e-12f);
        if (mode == 2) {
            // The potentials follow the currents with the same times: the noise (below 0.1 mV)
            // around what the offset output leaves of the rest potential (its step is 0.31 mV).
            double mean = 0.0;
            for (int k = 0; k < n; ++k) mean += Y()[n + k] / n;
            EXPECT_LT(std::fabs(mean), 0.32e-3);
            for (int k = 0; k < n; ++k) {
                EXPECT_FLOAT_EQ(X()[n + k], X()[k]);
                EXPECT_LT(std::fabs(Y()[n + k] - mean), 1e-4) << k;
            }
        }
    }
    EXPECT_EQ(Count(CMD_CELL_ON), 0); // the cell is left alone
    EXPECT_TRUE(Eventually([&] { return Count(47) >= 1; }));
}

TEST_F(QuietCellTest, NoiseOffsetCancelsTheOpenCircuitPotentialAheadOfTheGain)
{
    // The potential input reads the rest potential negated: -1.2 V at rest reads 1.2 V.
    struct Case {
        int gainIndex;
        float wantOffset;
        std::array<uint16_t, 3> stages;
    };
    const Case cases[] = {{3, -9.999f, {1, 1, 1}}, {2, -1.2f, {0, 1, 1}}};
    emulator::EmulatorOptions o;
    o.hasRestPotential = true;
    o.restPotential = -1.2;
    Start(o);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gainIndex);
        Noise(1, 0.1f, 0.5f, c.gainIndex);
        ASSERT_EQ(RunOnce(), 1) << LastBox();
        EXPECT_NEAR(P().m_fCenterE, 1.2f, 1e-3f); // the open-circuit potential of the run
        CRunEngine ref;
        const int want = ref.IBiasToCode(c.wantOffset);
        EXPECT_EQ(WordsBefore(CMD_SET_I_BIAS, CMD_RUN_ECN).at(0), want);
        const std::vector<uint16_t> stages = WordsBefore(CMD_SET_GAIN_STAGES, CMD_RUN_ECN);
        ASSERT_EQ(stages.size(), 3u);
        EXPECT_EQ(stages[0], c.stages[0]);
        EXPECT_EQ(stages[1], c.stages[1]);
        EXPECT_EQ(stages[2], c.stages[2]);
    }
    // At the gain of 100 what remains is the noise (below 0.1 mV) around what the offset output
    // leaves of the rest potential (its step is 0.31 mV).
    const int n = P().m_nPointCount;
    ASSERT_EQ(n, 5);
    double mean = 0.0;
    for (int k = 0; k < n; ++k) mean += Y()[k] / n;
    EXPECT_LT(std::fabs(mean), 0.32e-3);
    for (int k = 0; k < n; ++k) EXPECT_LT(std::fabs(Y()[k] - mean), 1e-4) << k;
}

TEST_F(QuietCellTest, NoiseIntegratesOverTheIntervalLessTheTransfers)
{
    Start();
    // 1 s with 0.0006 s a byte and 1e-5 s a conversion: 1 - 8 x 0.0006 - 0.0003 = 0.9949 s in
    // modes 0 and 1; 0.5 - 5 x 0.0006 = 0.497 s a channel in both-mode.
    const struct {
        int mode;
        uint32_t n;
    } cases[] = {{0, 99490}, {1, 99490}, {2, 49700}};
    for (const auto& c : cases) {
        CRunEngine e;
        e.m_link.m_nModel = kModelNumberSm00;
        e.m_nTechnique = TECH_ECN;
        e.m_nNoiseMode = c.mode;
        e.m_nDropCount = 0;
        e.m_fQuietTime = 0.0f;
        e.m_block.F(73) = 1e-5f;
        e.m_block.F(466) = 0.0006f;
        e.m_fSampleIntervalParam = 1.0f;
        e.m_fRunTimeParam = 1.0f;
        if (c.mode == 2) e.RunEcnDual(nullptr);
        else e.RunEcn(nullptr);
        const std::vector<uint16_t> w = LastWords(CMD_RUN_ECN);
        ASSERT_GE(w.size(), 23u);
        const uint32_t n = w[21] | (static_cast<uint32_t>(w[22]) << 16);
        EXPECT_NEAR(static_cast<double>(n), c.n, 1.0) << c.mode;
        EXPECT_EQ(w[19], 5);      // data mode
        EXPECT_EQ(w[20], c.mode); // the mode word
        EXPECT_EQ(e.m_nPointCount, 1) << c.mode;
    }
}

TEST_F(QuietCellTest, NoiseTakesAFirstRestReadingNearZeroAtOnce)
{
    const struct {
        double rest;
        int reads;
    } cases[] = {{0.0, 1}, {0.3, 2}};
    for (const auto& c : cases) {
        for (auto& [port, emu] : emus_) emu->Stop();
        emus_.clear();
        if (g_hComPort) g_hComPort->Close();
        emulator::EmulatorOptions o;
        o.hasRestPotential = true;
        o.restPotential = c.rest;
        Start(o);
        Noise(1, 0.1f, 0.3f);
        ASSERT_EQ(RunOnce(), 1) << LastBox();
        int reads = OnInstrument(1, [](emulator::Instrument& i) {
            int n = 0;
            for (const auto& f : i.Frames()) n += f.code == CMD_READ_ADC_SUM && !f.words.empty() && f.words[0] == 9;
            return n;
        });
        EXPECT_EQ(reads, c.reads) << c.rest;
    }
}

TEST_F(QuietCellTest, NoiseCompactsByAveragingPairs)
{
    emulator::EmulatorOptions o;
    o.timeScale = 100.0;
    o.hasRestPotential = true;
    o.restPotential = 0.0;
    Start(o);
    Quiet([](emulator::QuietCellRunState& q) {
        q.noiseMeanAmps = 1e-7;
        q.noiseAmps = 1e-8;
    });
    CRunEngine e;
    e.m_link.m_nModel = kModelNumberSm00;
    e.m_nTechnique = TECH_ECN;
    e.m_bCathodicPositive = 1;
    e.m_nMaxPoints = 16;
    e.m_block.F(473) = 1e-6f;
    e.SetRanges(1, 1);
    e.SetSensitivityIndex(6);
    e.m_fSampleIntervalParam = 0.1f;
    e.m_fRunTimeParam = 3.0f;
    e.m_fQuietTime = 0.0f;
    g_appSettings.g_bSaveRetrieveData = 0;
    e.RunEcn(nullptr);
    // 16 points, halved to 8, then a point per two samples: 7 more.
    ASSERT_EQ(e.m_nPointCount, 15);
    EXPECT_NEAR(e.m_fSampleInterval, 0.2f, 1e-6f);
    for (int p = 0; p < 15; ++p) {
        EXPECT_NEAR(e.XBuffer()[p], 0.2f * static_cast<float>(p + 1), 1e-4f) << p;
        // Cathodic positive: the anodic 0.1 uA is stored negative, its noise halved by the mean.
        EXPECT_NEAR(e.YBuffer()[p], -1e-7f, 3e-8f) << p;
    }
}

TEST_F(QuietCellTest, NoisePotentialIsTheMeanOfItsSamplesAloneAndTheLatestBesideTheCurrent)
{
    emulator::EmulatorOptions o;
    o.hasRestPotential = true;
    o.restPotential = 0.2;
    Start(o);
    g_appSettings.g_bSaveRetrieveData = 1;
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        CRunEngine e;
        e.m_link.m_nModel = kModelNumberSm00;
        e.m_nTechnique = TECH_ECN;
        e.m_nNoiseMode = mode;
        e.m_nPotentialGainIndex = 2;
        e.m_nDropCount = 0;
        e.m_fQuietTime = 0.0f;
        e.SetRanges(1, 1);
        e.m_block.F(473) = 1e-6f;
        e.m_nMaxPoints = mode == 1 ? 8 : 16; // 8 points of each curve
        e.m_fSampleIntervalParam = 0.1f;
        e.m_fRunTimeParam = 1.2f;
        ASSERT_EQ(e.OpenRetrieveFile(), 1);
        if (mode == 1) e.RunEcn(nullptr);
        else e.RunEcnDual(nullptr);
        e.CloseRetrieveFile();
        // 12 samples: 8 points, averaged to 4 in pairs, then one point per two samples.
        ASSERT_EQ(e.m_nPointCount, 6);
        const std::vector<float> log = test::RetrievedValues();
        const size_t per = mode == 1 ? 2 : 3; // time, value (and potential)
        ASSERT_EQ(log.size(), 12 * per);
        auto potential = [&](int sample) { return log[static_cast<size_t>(sample - 1) * per + per - 1]; };
        const int n = e.m_nPointCount;
        const float* Y = e.YBuffer();
        // The first point after the compaction merges the first two samples in either mode.
        const float first = (potential(1) + potential(2)) / 2.0f;
        EXPECT_NEAR(Y[mode == 1 ? 0 : n], first, 1e-7f);
        const float fifth = mode == 1 ? (potential(9) + potential(10)) / 2.0f : potential(10);
        EXPECT_NEAR(Y[mode == 1 ? 4 : n + 4], fifth, 1e-7f);
        // Samples differ: the mean and the latest are told apart.
        EXPECT_GT(std::fabs(potential(9) - potential(10)), 1e-6f);
    }
}

// ---- bulk electrolysis ------------------------------------------------------------------------

TEST_F(QuietCellTest, ElectrolysisStorageIntervalsBelowATenthTakeReadingsEvery10Ms)
{
    Start();
    for (float si : {0.05f, 0.055f}) {
        SCOPED_TRACE(si);
        Electrolysis(si, 1.0f);
        ASSERT_EQ(RunOnce(), 1) << LastBox();
        const std::vector<uint16_t> w = LastWords(CMD_RUN_BE);
        ASSERT_GE(w.size(), 23u);
        EXPECT_EQ(w[19], 3);  // 3-byte sums
        EXPECT_EQ(w[21], 10); // of 10 conversions
        EXPECT_NEAR(P().m_fSampleInterval, 0.05f, 1e-6f);
        const int n = P().m_nPointCount;
        EXPECT_EQ(n, 20);
        // Charge curve then current curve with the same times; the charge grows by the mean
        // current times 0.05 s a point.
        for (int k = 1; k < n; ++k) {
            EXPECT_FLOAT_EQ(X()[n + k], X()[k]);
            EXPECT_NEAR(Y()[k] - Y()[k - 1], Y()[n + k] * 0.05f, 2e-3f * std::fabs(Y()[k] - Y()[k - 1]));
        }
    }
}

TEST_F(QuietCellTest, ElectrolysisLongIntervalsTakeFiveByteSums)
{
    Start();
    // 1 s without automatic sensitivity, 1e-5 s a conversion, 0.0006 s a byte:
    // (1 - 0.0024) / 1e-5 = 99760 is above 65536, so 5 bytes of (1 - 0.003) / 1e-5 = 99700.
    CRunEngine e;
    e.m_link.m_nModel = kModelNumberSm00;
    e.m_nTechnique = TECH_BE;
    e.m_nDropCount = 0;
    e.m_block.I(209) = 3;
    e.m_block.F(73) = 1e-5f;
    e.m_block.F(466) = 0.0006f;
    e.m_fSampleIntervalParam = 1.0f;
    e.m_fRunTimeParam = 2.0f;
    e.RunBe(nullptr);
    const std::vector<uint16_t> w = LastWords(CMD_RUN_BE);
    ASSERT_GE(w.size(), 23u);
    EXPECT_EQ(w[19], 5);
    const uint32_t n = w[21] | (static_cast<uint32_t>(w[22]) << 16);
    EXPECT_NEAR(static_cast<double>(n), 99700.0, 1.0);
    EXPECT_EQ(e.m_nPointCount, 2);
}

TEST_F(QuietCellTest, ElectrolysisEndsWhenTheCurrentFallsBelowTheRatio)
{
    Start();
    Quiet([](emulator::QuietCellRunState& q) {
        q.electrolysisAmps = 1e-4;
        q.electrolysisTauSeconds = 0.95;
    });
    Electrolysis(0.1f, 100.0f, 1.0f);
    ASSERT_EQ(RunOnce(), 1) << LastBox();
    // Reading k at 0.1 k s: exp(-(0.1 k - 0.1) / 0.95) falls below 0.01 first at k = 45.
    int want = 1;
    while (std::exp(-(0.1 * want - 0.1) / 0.95) >= 0.01) ++want;
    ASSERT_EQ(want, 45);
    const int n = P().m_nPointCount;
    EXPECT_EQ(n, want);
    EXPECT_NEAR(X()[n - 1], 4.5f, 1e-4f);
    // The charge: the decaying current's sum over the readings times 0.1 s (anodic positive).
    double q = 0.0;
    for (int k = 1; k <= n; ++k) q += 1e-4 * std::exp(-0.1 * k / 0.95) * 0.1;
    EXPECT_NEAR(Y()[n - 1], q, 0.01 * q);
    EXPECT_NEAR(Y()[n], 1e-4 * std::exp(-0.1 / 0.95), 1e-6);
}

TEST_F(QuietCellTest, ElectrolysisFollowsTheRangesTheInstrumentPicks)
{
    Start();
    // From 0.1 mA down three decades in 2 s: the instrument changes its range on the way.
    Quiet([](emulator::QuietCellRunState& q) {
        q.electrolysisAmps = 1e-4;
        q.electrolysisTauSeconds = 0.3;
    });
    Electrolysis(0.1f, 2.0f);
    P().m_bAutoSensitivity = 1;
    ASSERT_EQ(RunOnce(), 1) << LastBox();
    const std::vector<uint16_t> w = LastWords(CMD_RUN_BE);
    ASSERT_GE(w.size(), 31u);
    EXPECT_EQ(w[30], 1); // the instrument picks its range
    const int n = P().m_nPointCount;
    ASSERT_EQ(n, 20);
    for (int k = 0; k < n; ++k) {
        const double model = 1e-4 * std::exp(-0.1 * (k + 1) / 0.3);
        EXPECT_NEAR(Y()[n + k], model, 0.01 * model) << k;
    }
}

TEST_F(QuietCellTest, ElectrolysisWithoutAFirstCurrentRunsItsTimeAndShowsNoRatio)
{
    Start();
    Quiet([](emulator::QuietCellRunState& q) { q.electrolysisAmps = 0.0; });
    // No converter offset: the first current is exactly 0, and there is nothing to compare
    // the later currents with.
    CRunEngine e;
    e.m_link.m_nModel = kModelNumberSm00;
    e.m_nTechnique = TECH_BE;
    e.m_nDropCount = 0;
    e.SetRanges(1, 1);
    e.m_block.I(209) = 3;
    e.m_block.F(74) = 0.0f;
    e.m_block.F(76) = 1.0f;
    e.m_fSampleIntervalParam = 0.1f;
    e.m_fRunTimeParam = 1.0f;
    e.m_fEndCurrentRatio = 50.0f;
    platform::RecordingBackend rec;
    platform::DeviceContext dc(rec);
    e.PrepareLivePlot(&dc);
    e.RunBe(&dc);
    ASSERT_EQ(e.m_nPointCount, 10);
    EXPECT_EQ(e.YBuffer()[10], 0.0f); // the first mean current
    EXPECT_EQ(e.m_szStatus.find("i%="), std::string::npos) << e.m_szStatus;
    EXPECT_NE(e.m_szStatus.find("Q="), std::string::npos) << e.m_szStatus;
    float q = 0.0f;
    EXPECT_FALSE(e.RelativeCurrent(5, &q));
}

TEST_F(QuietCellTest, ElectrolysisSkipsAPreelectrolysisOfATenthOfAMillisecond)
{
    Start();
    const struct {
        float hold;
        std::vector<int> stages;
    } cases[] = {{0.0001f, {1}}, {0.5f, {0, 1}}};
    for (const auto& c : cases) {
        Quiet([](emulator::QuietCellRunState& q) { q.electrolysisStages.clear(); });
        Electrolysis(0.1f, 0.5f, 0.0f, c.hold);
        P().m_fRunResult2 = 0.0f;
        ASSERT_EQ(RunOnce(), 1) << LastBox();
        const std::vector<int> stages =
            OnInstrument(1, [](emulator::Instrument& i) { return i.State().quietCell.electrolysisStages; });
        EXPECT_EQ(stages, c.stages) << c.hold;
        if (c.hold > 0.001f) {
            // 0.5 s of readings: at most 1 s, so the mean of all five currents.
            double mean = 0.0;
            for (int k = 1; k <= 5; ++k) mean += 1e-4 * std::exp(-0.1 * k / 10.0) / 5.0;
            EXPECT_NEAR(P().m_fRunResult2, mean, 0.01 * mean);
        } else {
            EXPECT_EQ(P().m_fRunResult2, 0.0f);
        }
    }
}

TEST_F(QuietCellTest, ElectrolysisStopInThePreelectrolysisEndsOnlyIt)
{
    Start();
    CRunEngine e;
    e.m_link.m_nModel = kModelNumberSm00;
    e.m_nTechnique = TECH_BE;
    e.m_nDropCount = 0;
    e.SetRanges(1, 1);
    e.m_block.I(209) = 3;
    e.m_fInitE = 0.2f;
    e.m_fPreelectrolysisE = -0.1f;
    e.m_fHoldTime = 100.0f;
    e.m_fSampleIntervalParam = 0.1f;
    e.m_fRunTimeParam = 0.5f;
    RaiseWhen([&e] { return e.m_block.I(296) == 0 && e.m_nPointCount >= 3; }, &g_bStopRequest);
    e.RunBe(nullptr);
    platform::SetEventPump({});
    const std::vector<int> stages =
        OnInstrument(1, [](emulator::Instrument& i) { return i.State().quietCell.electrolysisStages; });
    EXPECT_EQ(stages, (std::vector<int>{0, 1}));
    EXPECT_EQ(e.m_nPointCount, 5); // the whole electrolysis
    EXPECT_GT(e.m_fPreelectrolysisCurrent, 0.0f);
}

TEST_F(QuietCellTest, ElectrolysisCompactsAtHalfTheBuffersAndTogglesItsView)
{
    Start();
    CRunEngine e;
    e.m_link.m_nModel = kModelNumberSm00;
    e.m_nTechnique = TECH_BE;
    e.m_nDropCount = 0;
    e.m_bCathodicPositive = 0;
    e.m_nMaxPoints = 16;
    e.m_block.I(209) = 3;
    e.m_fInitE = 0.2f;
    e.m_fSampleIntervalParam = 0.1f;
    e.m_fRunTimeParam = 1.2f;
    platform::RecordingBackend rec;
    platform::DeviceContext dc(rec);
    e.PrepareLivePlot(&dc);
    RaiseWhen([&e] { return e.m_nPointCount >= 4; }, &g_bPlotToggleRequest);
    e.RunBe(&dc);
    platform::SetEventPump({});
    // Readings 1..8 fill half of 16; the 8th compacts to 4 (the even readings), then a point
    // every two readings: 10 and 12.
    ASSERT_EQ(e.m_nPointCount, 6);
    EXPECT_NEAR(e.m_fSampleInterval, 0.2f, 1e-6f);
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(e.XBuffer()[j], 0.2f * static_cast<float>(j + 1), 1e-5f);
    // The double click switched the live plot to the charge.
    EXPECT_EQ(g_bPlotToggleRequest, 0);
    EXPECT_EQ(e.m_bChargePlot, 1);
}

// ---- hydrodynamic modulation voltammetry --------------------------------------------------

TEST(RotationTable, SinusoidalInTheSquareRootOfTheRate)
{
    const float k = 1.02564f;
    // Amplitude 0: every word is the base rate's.
    const auto flat = RotationTable(2500.0f, 0.0f, k);
    const auto base = static_cast<uint16_t>(2500.0 * 32767.0 / 10000.0 / k + 32768.0 + 0.001);
    for (uint16_t w : flat) EXPECT_EQ(w, base);
    // 1000 rpm +- 400: entry 50 (a quarter period) is the fastest, 150 the slowest.
    const auto t = RotationTable(1000.0f, 400.0f, k);
    const double fastest = std::pow(std::sqrt(1000.0) + std::sqrt(400.0), 2.0);
    const double slowest = std::pow(std::sqrt(1000.0) - std::sqrt(400.0), 2.0);
    EXPECT_NEAR(t[49], fastest * 32767.0 / 10000.0 / k + 32768.0, 1.0);
    EXPECT_NEAR(t[149], slowest * 32767.0 / 10000.0 / k + 32768.0, 1.0);
    EXPECT_NEAR(t[199], 1000.0 * 32767.0 / 10000.0 / k + 32768.0, 1.0); // sin(2 pi) = 0
}

TEST_F(QuietCellTest, ModulationStepsAndCountsItsPoints)
{
    Start();
    const struct {
        float initE, finalE, incr;
        int points;
        float first, last;
    } cases[] = {
        {0.0f, 0.5f, 0.01f, 50, 0.01f, 0.5f},
        {0.0f, 0.5f, 0.03f, 16, 0.03f, 0.48f},
        {0.5f, 0.0f, 0.01f, 50, 0.49f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        Modulation(c.initE, c.finalE, c.incr, 5.0f);
        ASSERT_EQ(RunOnce(), 1) << LastBox();
        const int n = P().m_nPointCount;
        ASSERT_EQ(n, c.points);
        EXPECT_NEAR(X()[0], c.first, 1e-5f);
        EXPECT_NEAR(X()[n - 1], c.last, 1e-5f);
        for (int k = 1; k < n; ++k) EXPECT_NEAR(X()[k] - X()[k - 1], c.finalE > c.initE ? c.incr : -c.incr, 1e-5f);
        EXPECT_EQ(LastWords(51).at(15), c.points);
    }
    // The table went out once a run, 200 words, and the instrument answered it.
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.State().quietCell.rotationTables; }), 3);
}

TEST_F(QuietCellTest, ModulationSumsCoverHalfOfEveryCycle)
{
    emulator::EmulatorOptions o;
    o.cell.resistorOnly = true;
    o.cell.ru = 1e5; // 1 uA a 0.1 V
    Start(o);
    Modulation(0.0f, 0.2f, 0.05f, 2.0f, 3.0f);
    ASSERT_EQ(RunOnce(), 1) << LastBox();
    const std::vector<uint16_t> w = LastWords(51);
    ASSERT_GE(w.size(), 23u);
    // 2 Hz: 0.0025 s a table step; (0.0025 - 0.00001) / 2e-6 = 1245 conversions a step.
    const int perStep = static_cast<int>((0.0025 - 0.00001) / kConversion);
    EXPECT_NEAR(w[21], perStep, 1); // 0.0025 - 0.00001 is a hair below its whole count in floats
    EXPECT_EQ(w[17], 3);
    // Half the difference of the halves: the fast half's mean root rate over the period's,
    // less the slow half's, over two, times the current (anodic positive).
    const auto table = RotationTable(1000.0f, 400.0f, 1.02564f);
    double sums[2] = {0, 0};
    for (int i = 0; i < 200; ++i) sums[i < 100 ? 0 : 1] += std::sqrt(table[static_cast<size_t>(i)] - 32768.0);
    const double mean = (sums[0] + sums[1]) / 2.0;
    const double factor = (sums[0] - sums[1]) / mean / 2.0;
    const int n = P().m_nPointCount;
    ASSERT_EQ(n, 4);
    for (int k = 0; k < n; ++k) {
        const double amps = static_cast<double>(X()[k]) / 1e5;
        EXPECT_NEAR(Y()[k], amps * factor, 0.02 * amps * factor + 1e-10) << k;
    }
}

TEST_F(QuietCellTest, ModulationSumCountOfThreeCyclesAt2Hz)
{
    Start();
    // 2 Hz: t = 0.0025 s; at 5e-5 s a conversion trunc(0.00249 / 0.00005) = 49 a step, and
    // with 3 cycles N = 3 x 49 x 100 = 14700.
    CRunEngine e;
    e.m_link.m_nModel = kModelNumberSm00;
    e.m_nTechnique = TECH_HMV;
    e.m_block.F(73) = 5e-5f;
    e.m_fInitE = 0.0f;
    e.m_fFinalE = 0.02f;
    e.m_fIncrE = 0.01f;
    e.m_fFrequency = 2.0f;
    e.m_fSegments = 3.0f;
    e.m_fQuietTime = 0.0f;
    e.RunHmv(nullptr);
    EXPECT_EQ(e.m_block.I(288), 49);
    EXPECT_EQ(e.m_block.I(293), 3);
    EXPECT_FLOAT_EQ(e.m_block.F(465), 14700.0f);
    EXPECT_EQ(e.m_nPointCount, 2);
}

TEST_F(QuietCellTest, ModulationBeyondTheBuffersIsRefusedBeforeAnythingIsSent)
{
    Start();
    CRunEngine e;
    e.m_link.m_nModel = kModelNumberSm00;
    e.m_nTechnique = TECH_HMV;
    e.m_nMaxPoints = 40;
    e.m_fInitE = 0.0f;
    e.m_fFinalE = 0.5f; // 50 points
    e.m_fIncrE = 0.01f;
    e.m_fFrequency = 5.0f;
    e.m_fSegments = 1.0f;
    const int framesBefore = OnInstrument(1, [](emulator::Instrument& i) { return int(i.Frames().size()); });
    e.RunHmv(nullptr);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(LastBox(), "Not enough memory for data.");
    EXPECT_EQ(e.m_nPointCount, 0);
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return int(i.Frames().size()); }), framesBefore);
}

TEST_F(QuietCellTest, ModulationBeepsOnceForTwoOverflows)
{
    Start();
    Modulation(0.0f, 0.05f, 0.01f, 5.0f);
    // The beeps of a run without overflows, then of one with an overflow byte on two points.
    int beeps[2] = {0, 0};
    int overflowTexts[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        if (run == 1) Quiet([](emulator::QuietCellRunState& q) { q.overflowPoints = {1, 3}; });
        platform::RecordingBackend rec;
        platform::DeviceContext dc(rec);
        OnRunExperiment(*doc_);
        doc_->m_bRunStarted = 1;
        const int before = boxes_.beeps;
        ASSERT_EQ(ExecuteRun(*doc_, &dc), 1) << LastBox();
        beeps[run] = boxes_.beeps - before;
        for (const std::string& t : rec.Texts()) overflowTexts[run] += t.rfind("Overflow!", 0) == 0;
    }
    EXPECT_EQ(overflowTexts[0], 0);
    EXPECT_EQ(overflowTexts[1], 2);
    EXPECT_EQ(beeps[1] - beeps[0], 1);
}

TEST_F(QuietCellTest, ModulationWithoutATableAnswerEndsWithItsMessage)
{
    Start();
    Quiet([](emulator::QuietCellRunState& q) { q.rotationTableSilent = true; });
    Modulation(0.0f, 0.05f, 0.01f, 5.0f);
    const uint32_t t0 = clock_.Now();
    RunOnce();
    EXPECT_LT(clock_.Now() - t0, 60000u);
    EXPECT_EQ(P().m_nPointCount, 0);
    ASSERT_FALSE(boxes_.boxes.empty());
    EXPECT_EQ(Count(51), 0);
}

// ---- faults -------------------------------------------------------------------------------------

TEST_F(QuietCellTest, SilenceHangUpAndGarbageEndTheLoopsWithTheirPoints)
{
    const char* kFaults[] = {"silent", "hang-up", "garbage"};
    const char* kLoops[] = {"ECN", "ECN both", "BE", "HMV"};
    for (int fault = 0; fault < 3; ++fault) {
        for (int loop = 0; loop < 4; ++loop) {
            SCOPED_TRACE(std::string(kFaults[fault]) + " " + kLoops[loop]);
            for (auto& [port, emu] : emus_) emu->Stop();
            emus_.clear();
            if (g_hComPort) g_hComPort->Close();
            // In step with the program's clock, so the fault lands inside the stream however
            // late the machine runs either side.
            Start({}, true);
            CRunEngine e;
            e.m_nModel = kModelNumberSm00;
            e.m_nDropCount = 0;
            e.m_fQuietTime = 0.0f;
            e.m_block.F(473) = 1e-6f;
            e.m_fSampleIntervalParam = 0.05f;
            e.m_fRunTimeParam = 5.0f;
            if (loop < 2) {
                e.m_nTechnique = TECH_ECN;
                e.m_nNoiseMode = loop == 0 ? 0 : 2;
            } else if (loop == 2) {
                e.m_nTechnique = TECH_BE;
                e.m_block.I(209) = 6;
                e.m_fSampleIntervalParam = 0.1f;
            } else {
                e.m_nTechnique = TECH_HMV;
                e.m_fInitE = 0.0f;
                e.m_fFinalE = 2.0f;
                e.m_fIncrE = 0.01f;
                e.m_fFrequency = 5.0f;
                e.m_fSegments = 1.0f;
                e.m_fRdeRate = 1000.0f;
                e.m_fAmplitude = 100.0f;
            }
            auto armed = std::make_shared<bool>(false);
            platform::SetEventPump([this, &e, fault, armed] {
                if (*armed && fault == 2 && e.m_nPointCount >= 30) Emu(1).SetStreamGarbageAfter(-1);
                if (*armed || e.m_nPointCount < 12) return;
                *armed = true;
                const long sent = static_cast<long>(Emu(1).Counts().sent) + 7;
                if (fault == 0) Emu(1).SetStreamSilentAfter(sent);
                else if (fault == 1) Emu(1).SetStreamHangupAfter(sent);
                else Emu(1).SetStreamGarbageAfter(sent);
            });
            const uint32_t t0 = clock_.Now();
            e.Run(nullptr);
            platform::SetEventPump({});
            EXPECT_TRUE(*armed) << LastBox();
            EXPECT_LT(clock_.Now() - t0, 200000u);
            EXPECT_GE(e.m_nPointCount, 12);
            for (int k = 0; k < e.m_nPointCount; ++k) ASSERT_TRUE(std::isfinite(e.YBuffer()[k])) << k;
            if (fault < 2) {
                EXPECT_EQ(e.m_bLinkLost, 1);
            }
            ClearRunControlFlags();
        }
    }
}

} // namespace
} // namespace qrx
