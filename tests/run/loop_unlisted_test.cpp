// Surface interrogation, LVDT, the sampling scheme, the square wave generator and the SSTEP
// steps: their arithmetic, and whole runs started by Run Experiment against the emulated
// instrument (the loops' data checked in the document), with stops, the action between the
// surface interrogation runs and the faults of a silent, hung-up or babbling instrument.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "platform/paths/paths.h"
#include "run/dc/unlisted_loops.h"
#include "run/document_run_fixture.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "run/stage_setups.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

// ---- arithmetic -------------------------------------------------------------------------------

TEST(UnlistedLoopArithmetic, SweepIntervalIsWholeMillivoltsAndFitsHalfTheBuffers)
{
    struct Case {
        float entered, span, segments;
        int32_t half;
        float want;
    };
    const Case cases[] = {
        {0.0015f, 0.5f, 2, 131072, 0.001f}, // 1.5 + 0.49 = 1.99 mV
        {0.0016f, 0.5f, 2, 131072, 0.002f}, // 2.09 mV
        {0.005f, 0.5f, 2, 131072, 0.005f},
        // 1 V x 100 segments at 1 mV is 100000 points, more than 10000: 100 / 10 = 10 mV
        // more, plus one.
        {0.001f, 1.0f, 100, 10000, 0.011f},
        // Never wider than 20 mV by that rule.
        {0.001f, 10.0f, 100, 10000, 0.02f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(unlisted::SisecmSweepInterval(c.entered, c.span, c.segments, c.half), c.want, 1e-7)
            << c.entered << " V over " << c.span << " V";
}

TEST(UnlistedLoopArithmetic, StepIntervalGoesUpToWholeUnitsOfItsBand)
{
    const struct {
        float in, want;
    } cases[] = {
        {0.00023f, 0.00023f}, {0.000234f, 0.00024f}, {0.0012f, 0.0012f},       {0.00123f, 0.0013f},
        {0.00005f, 0.00005f}, {0.05f, 0.05f},        {0.0100001f, 0.0100001f},
    };
    for (const auto& c : cases) EXPECT_NEAR(unlisted::SisecmRoundStepInterval(c.in), c.want, 1e-9) << c.in;
}

TEST(UnlistedLoopArithmetic, CycleCountAsThreeWords)
{
    const struct {
        double cycles;
        int32_t high, middle, low;
    } cases[] = {
        {70000, 0, 1, 4464}, {65534, 0, 0, 65534}, {65535, 0, 0, 65535}, {4294967296.0 * 2 + 65536.0 * 3 + 5, 2, 3, 5},
        {-1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const unlisted::CycleWords w = unlisted::SwgCycleWords(c.cycles);
        EXPECT_EQ(w.high, c.high) << c.cycles;
        EXPECT_EQ(w.middle, c.middle) << c.cycles;
        EXPECT_EQ(w.low, c.low) << c.cycles;
    }
}

TEST(UnlistedLoopArithmetic, SampleClockAndLvdtVolts)
{
    EXPECT_EQ(unlisted::SmplClockWord(1e-6f), 156);
    EXPECT_EQ(unlisted::SmplClockWord(2e-6f), 56);
    // Sums at mid-scale are 0 V; a at +1 mV and b at -1 mV are a V0 of 1 mV, 20.12 um.
    const float mid = 32768.0f * 25000.0f;
    EXPECT_NEAR(unlisted::LvdtVolts(mid, mid), 0.0f, 1e-7f);
    const float mv = 0.001f * 32768.0f / 2.5f * 25000.0f;
    EXPECT_NEAR(unlisted::LvdtVolts(mid + mv, mid - mv), 0.001f, 2e-7f);
    EXPECT_NEAR(0.001f * unlisted::kLvdtMicronsPerVolt, 20.12f, 1e-4f);
}

// ---- runs -------------------------------------------------------------------------------------

class UnlistedRunsTest : public test::DocumentRunTest<> {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        if (HasFatalFailure()) return;
        emulator::EmulatorOptions o;
        o.timeScale = 100.0;
        // A plain 10 kOhm resistor: the surface interrogation runs connect the cell only as
        // they start.
        o.cell.resistorOnly = true;
        o.cell.ru = 1e4;
        StartInstrument(o);
    }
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
        return OnInstrument(1, [code](emulator::Instrument& i) { return i.State().lastWords[code]; });
    }
    emulator::UnlistedRunState& Unlisted(emulator::Instrument& i) { return i.State().unlisted; }
    // Sets `flag` once `due` holds (checked at every pump of the program).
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

    // Surface interrogation of two sweeps (the shared set-up) at a 1.5 mV sample interval for
    // the substrate and 1.6 mV for the probe, with the probe's channel sampled.
    void SisecmSweeps(float delay = 0.05f)
    {
        ParamSet& p = doc_->m_presentParams;
        test::SurfaceInterrogation(p);
        p.m_fSampleInterval = 0.0015f;
        p.m_fSampleWidth = 0.0016f;
        doc_->m_nSmplChannel = 0; // probe sweeps
        p.m_fDelayTime = delay;
    }
    // The engine's run entry with what the executor would fill for the sweeps above.
    void FillSisecmEngine(CRunEngine& e)
    {
        e.m_nTechnique = TECH_SISECM;
        e.m_nModel = kModelNumberSm00;
        e.m_nDropCount = 0;
        e.m_bCheckConnection = 0;
        e.m_bCathodicPositive = 1;
        e.m_block.F(24) = 0.0f;
        e.m_block.F(36) = 0.05f;
        e.m_block.F(25) = 0.1f;
        e.m_block.F(37) = 0.0f;
        e.m_block.F(48) = e.m_block.F(49) = 0.1f;
        e.m_block.F(12) = e.m_block.F(13) = 0.01f;
        e.m_fSegments = e.m_fSegmentsParam = 1;
        e.m_fSegments2 = 3;
        e.m_fSampleInterval = e.m_fSampleIntervalParam = 0.001f;
        e.m_fSampleWidth = 0.001f;
        e.m_fQuietTime = 0.0f;
        e.m_fSens = e.m_fSens2 = 1e-4f;
        e.m_nSensIndex = e.m_nSensIndex2 = 3;
        e.m_nSiSubstrateMode = 0;
        e.m_nTechOption = 0;
        e.m_nSiBetweenRuns = 0;
        e.m_fSiDelay = 0.0f;
    }
};

TEST_F(UnlistedRunsTest, SurfaceInterrogationLaysTheSubstrateThenTheProbe)
{
    SisecmSweeps();
    g_appSettings.g_bSaveRetrieveData = 1;
    ASSERT_EQ(RunOnce(), 1) << LastBox();
    const ParamSet& d = doc_->m_presentParams;
    // 0.0015 V became 1 mV: 50 points from 0 V; 0.0016 V became 2 mV: 50 points from 0.1 V
    // down, the first half a step in.
    ASSERT_EQ(d.m_nPointCount, 50);
    ASSERT_EQ(d.m_nExtraPoints, 50);
    EXPECT_NEAR(d.m_fSampleInterval, 0.002f, 1e-7f);
    const float* X = doc_->m_pXRaw.data();
    const float* Y = doc_->m_pYRaw.data();
    const int half = g_nDataLength / 2;
    for (int k = 0; k < 50; ++k) {
        EXPECT_NEAR(X[k], 0.001f * k, 1e-5f) << k;
        EXPECT_NEAR(X[50 + k], 0.099f - 0.002f * k, 1e-5f) << k;
        // The probe's points once more in the second halves.
        EXPECT_FLOAT_EQ(X[half + k], X[50 + k]);
        EXPECT_FLOAT_EQ(Y[half + k], Y[50 + k]);
    }
    // On the 10 kOhm cell: E / R.
    EXPECT_NEAR(std::fabs(Y[40]), 0.040f / 1e4f, 1e-6f);
    EXPECT_NEAR(std::fabs(Y[50 + 10]), 0.079f / 1e4f, 1e-6f);
    // Both runs went out, the substrate's marked; only the probe's points were logged.
    EXPECT_EQ(Count(CMD_RUN_SWEEP), 2);
    EXPECT_EQ(test::RetrievedValues().size(), 50u * 2u);
}

TEST_F(UnlistedRunsTest, SurfaceInterrogationStepIntervalsRoundToTheirBand)
{
    const struct {
        float probePulse, wantInterval, wantPulse;
        int wantPoints;
    } cases[] = {
        {0.00115f, 0.00023f, 0.00115f, 10}, // 0.00115 / 5 stays
        {0.00117f, 0.00024f, 0.00096f, 8},  // 0.000234 goes up to 0.00024, 4 samples a step
    };
    for (const auto& c : cases) {
        SisecmSweeps(0.0f);
        ParamSet& p = doc_->m_presentParams;
        p.m_nScanDirection = 1;
        doc_->m_nSmplChannel = 1;
        p.m_fStepT[0] = p.m_fStepT[1] = 0.002f;
        p.m_fPulseWidth = 0.01f;
        p.m_fPulseWidth2 = c.probePulse;
        p.m_fSegments = 2;
        p.m_fCycles[6] = 2;
        ASSERT_EQ(RunOnce(), 1) << LastBox();
        const ParamSet& d = doc_->m_presentParams;
        EXPECT_NEAR(d.m_fSampleInterval, c.wantInterval, 1e-8f) << c.probePulse;
        EXPECT_NEAR(d.m_fPulseWidth2, c.wantPulse, 1e-8f) << c.probePulse;
        EXPECT_EQ(d.m_nPointCount, 10) << c.probePulse; // the substrate: 5 samples of 2 ms a step
        EXPECT_EQ(d.m_nExtraPoints, c.wantPoints) << c.probePulse;
        EXPECT_NEAR(doc_->m_pXRaw[10], c.wantInterval, 1e-8f);
    }
}

TEST_F(UnlistedRunsTest, SurfaceInterrogationStopsKeepWhatWasMeasured)
{
    // In the first of three probe segments: one segment recorded. The probe's values come in
    // a burst of short segments, which the run serves about every 10 ms of transfer time; the
    // press is given at the pump that sees the probe's first point, as the first value after
    // the start command is awaited with a pump before every byte.
    {
        CRunEngine e;
        FillSisecmEngine(e);
        int pressedAt = 0; // probe points stored when the press was given
        platform::SetEventPump([&e, &pressedAt] {
            if (pressedAt == 0 && e.m_nSegmentCount > 0 && e.m_nPointCount >= 1) {
                pressedAt = e.m_nPointCount;
                g_bStopRequest = 1;
            }
        });
        ASSERT_EQ(e.Run(nullptr), 1) << LastBox();
        platform::SetEventPump({});
        EXPECT_FLOAT_EQ(e.m_fSegmentsParam, 1.0f);
        EXPECT_EQ(e.m_nPointCount, 50);
        ASSERT_GE(pressedAt, 1);
        EXPECT_GE(e.m_nSegmentCount, pressedAt);
        EXPECT_LE(e.m_nSegmentCount, pressedAt + 1);
        EXPECT_NEAR(e.XBuffer()[50], 0.1f, 1e-5f);
        ClearRunControlFlags();
    }
    // In the substrate run: its points so far are the data, nothing of a probe run.
    {
        CRunEngine e;
        FillSisecmEngine(e);
        RaiseWhen([&e] { return e.m_nPointCount >= 10; }, &g_bStopRequest);
        ASSERT_EQ(e.Run(nullptr), 1) << LastBox();
        EXPECT_GE(e.m_nPointCount, 10);
        EXPECT_LT(e.m_nPointCount, 50);
        EXPECT_EQ(e.m_nSegmentCount, 0);
        EXPECT_NEAR(e.XBuffer()[0], 0.0f, 1e-6f);
        EXPECT_NEAR(e.XBuffer()[9], 0.009f, 1e-5f);
        ClearRunControlFlags();
    }
    // While the user is asked to start the next run.
    {
        const int sweepsBefore = Count(CMD_RUN_SWEEP);
        CRunEngine e;
        FillSisecmEngine(e);
        e.m_nSiBetweenRuns = 1;
        RaiseWhen([&e] { return e.m_szStatus.rfind("Click Run", 0) == 0; }, &g_bStopRequest);
        ASSERT_EQ(e.Run(nullptr), 1) << LastBox();
        EXPECT_EQ(e.m_nPointCount, 50);
        EXPECT_EQ(e.m_nSegmentCount, 0);
        EXPECT_NEAR(e.XBuffer()[49], 0.049f, 1e-5f);
        EXPECT_EQ(Count(CMD_RUN_SWEEP), sweepsBefore + 1); // the substrate run only
        ClearRunControlFlags();
    }
}

TEST_F(UnlistedRunsTest, SurfaceInterrogationWaitsForTheOpenCircuitLevel)
{
    OnInstrument(1, [this](emulator::Instrument& i) {
        Unlisted(i).ocpRamp = true;
        Unlisted(i).ocpStartVolts = 0.1;
        Unlisted(i).ocpStepVolts = 0.01;
    });
    CRunEngine e;
    FillSisecmEngine(e);
    e.m_fSegments2 = 1;
    e.m_nSiBetweenRuns = 2;
    e.m_fTotalPoints = 0.145f; // above the first reading: reached by the sixth
    ASSERT_EQ(e.Run(nullptr), 1) << LastBox();
    EXPECT_EQ(OnInstrument(1, [this](emulator::Instrument& i) { return Unlisted(i).ocpReads; }), 6);
    EXPECT_EQ(e.m_nPointCount, 50);
    EXPECT_EQ(e.m_nSegmentCount, 100);
    EXPECT_EQ(LastWords(CMD_READ_ADC_SUM).at(0), 3);
}

TEST_F(UnlistedRunsTest, SurfaceInterrogationNeedsTheFastPortAboveHalfAVoltASecond)
{
    g_bFastComPort = 0;
    CRunEngine e;
    FillSisecmEngine(e);
    e.m_block.F(49) = 0.6f;
    const size_t before = Emu(1).BytesReceived();
    e.RunSisecm(nullptr);
    ASSERT_FALSE(boxes_.boxes.empty());
    EXPECT_EQ(boxes_.boxes.back().text, "Fast Com Port Speed is required for scan rate > 0.5V/s.");
    EXPECT_EQ(boxes_.boxes.back().caption, "Error");
    EXPECT_EQ(Emu(1).BytesReceived(), before);
    EXPECT_EQ(e.m_nPointCount, 0);
}

TEST_F(UnlistedRunsTest, LvdtRecordsDistanceThenV0)
{
    OnInstrument(1, [this](emulator::Instrument& i) {
        Unlisted(i).lvdtMode = true;
        Unlisted(i).lvdtStartMicrons = 100.0;
        Unlisted(i).lvdtMicronsPerPoint = 20.12; // 1 mV of V0 a point
    });
    ParamSet& p = doc_->m_presentParams;
    p.m_nTechnique = TECH_LVDT;
    p.m_fRunTime = 10.0f;
    p.m_fPulsePeriod = 0.5f;
    ASSERT_EQ(RunOnce(), 1) << LastBox();
    const ParamSet& d = doc_->m_presentParams;
    ASSERT_EQ(d.m_nPointCount, 20);
    const float* X = doc_->m_pXRaw.data();
    const float* Y = doc_->m_pYRaw.data();
    for (int k = 0; k < 20; ++k) {
        EXPECT_NEAR(X[k], 0.5f * (k + 1), 1e-5f) << k;
        EXPECT_NEAR(Y[k], 20.12f * k, 0.05f) << k;
        EXPECT_FLOAT_EQ(X[20 + k], X[k]);
        EXPECT_NEAR(Y[20 + k], (100.0 + 20.12 * k) / 20120.0, 1e-6) << k;
    }
    EXPECT_EQ(OnInstrument(1, [this](emulator::Instrument& i) { return Unlisted(i).lvdtTables; }), 1);
    const std::vector<uint16_t> table =
        OnInstrument(1, [this](emulator::Instrument& i) { return Unlisted(i).lvdtTable; });
    ASSERT_EQ(table.size(), 400u);
    // One period of 4.9 V on the 5 V / 32768 scale, falling first.
    EXPECT_EQ(table[0], 32768);
    EXPECT_EQ(table[100], static_cast<uint16_t>(std::trunc(32768.0 - 4.9 / (5.0 / 32768.0) + 0.001)));
    EXPECT_EQ(table[300], static_cast<uint16_t>(std::trunc(32768.0 + 4.9 / (5.0 / 32768.0) + 0.001)));
    // Its own stop sequence, and none of the run entry's setup.
    EXPECT_TRUE(
        Eventually([&] { return OnInstrument(1, [](emulator::Instrument& i) { return i.State().aborts; }) >= 2; }));
    EXPECT_EQ(Count(CMD_SET_SENSITIVITY), 0);
}

TEST_F(UnlistedRunsTest, LvdtStoppedInTheFirstReadLeavesNoPoint)
{
    OnInstrument(1, [this](emulator::Instrument& i) {
        Unlisted(i).lvdtMode = true;
        Unlisted(i).lvdtPointMs = 60000.0;
    });
    CRunEngine e;
    e.m_nTechnique = TECH_LVDT;
    e.m_nModel = kModelNumberSm00;
    e.m_fRunTimeParam = 10.0f;
    e.m_fPeriod = 0.5f;
    RaiseWhen(
        [this] { return OnInstrument(1, [this](emulator::Instrument& i) { return Unlisted(i).lvdtStarts; }) > 0; },
        &g_bStopRequest);
    ASSERT_EQ(e.Run(nullptr), 1);
    EXPECT_EQ(e.m_nPointCount, 0);
}

TEST_F(UnlistedRunsTest, SamplingSchemeReadsTheGeneratorsSine)
{
    ParamSet& p = doc_->m_presentParams;
    p.m_nTechnique = TECH_SMPL;
    p.m_fSampleInterval = 1e-5f;
    p.m_fFrequency = 1000.0f;
    p.m_fAmplitude = 0.01f;
    doc_->m_nSmplPoints = 1024;
    doc_->m_bSimulation = 0;
    doc_->m_nSmplChannel = 0;
    ASSERT_EQ(RunOnce(), 1) << LastBox();
    const ParamSet& d = doc_->m_presentParams;
    ASSERT_EQ(d.m_nPointCount, 1024);
    EXPECT_FLOAT_EQ(doc_->m_pXRaw[0], 0.0f);
    EXPECT_NEAR(doc_->m_pXRaw[1023], 0.01023f, 1e-7f);
    // The generator's own frequency; the peak 10 x 0.01 V x 1.414 of the x10 range, read back
    // through the generator's 0.1 V scale.
    CRunEngine ref;
    ref.m_fAmplitude = 0.01f;
    ref.m_fFrequency = 1000.0f;
    const double hz = ref.SetSineGenerator();
    const double peak = static_cast<int>(0.1f * 1.414f * 4095.0f) / 4095.0 * 0.1;
    for (int k : {0, 25, 100, 517, 1023})
        EXPECT_NEAR(doc_->m_pYRaw[k], peak * std::sin(2 * M_PI * hz * 1e-5 * k), 4e-4) << k;
    const std::vector<uint16_t> w = LastWords(99);
    ASSERT_EQ(w.size(), 17u);
    EXPECT_EQ(w[7], 1024);                             // samples
    EXPECT_EQ(static_cast<int16_t>(w[9]), 256 - 1000); // 1000 ticks of 100 MHz
    EXPECT_EQ(w[12], 2);
    EXPECT_EQ(w[13], 256);
    EXPECT_TRUE(Eventually([&] { return Count(47) >= 1; }));
}

TEST_F(UnlistedRunsTest, SamplingDiagnosticComputesWithoutTheInstrument)
{
    ParamSet& p = doc_->m_presentParams;
    p.m_nTechnique = TECH_SMPL;
    p.m_fFrequency = 1000.0f;
    p.m_fAmplitude = 0.01f;
    p.m_fPhase = 90.0f;
    doc_->m_bSimulation = 1;
    ASSERT_EQ(RunOnce(), 1) << LastBox();
    CRunEngine ref;
    ref.m_fAmplitude = 0.01f;
    ref.m_fFrequency = 1000.0f;
    const double hz = ref.SetSineGenerator();
    ASSERT_FALSE(boxes_.boxes.empty());
    const platform::MessageBoxRequest& box = boxes_.boxes.back();
    EXPECT_EQ(box.caption, "Inform");
    EXPECT_NE(box.text.find("m_iNN=2048 "), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("point=2048 "), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("iCnt=131072 "), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("phase=90.00 "), std::string::npos) << box.text;
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 2048);
    // A phase of 90 degrees: the first sample is the mean of the cosines at the starts of the
    // 64 blocks of 2048 samples.
    const double si = doc_->m_presentParams.m_fSampleInterval;
    double mean = 0.0;
    for (int k = 0; k < 64; ++k) mean += std::cos(2 * M_PI * hz * 2048 * k * si) / 64;
    EXPECT_NEAR(doc_->m_pYRaw[0], mean, 2e-3);
    EXPECT_NEAR(doc_->m_pXRaw[2047], 2047 * si, 1e-7);
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.Frames().size(); }), 0u);
}

TEST_F(UnlistedRunsTest, SquareWaveGeneratorShowsProgressAndEndsOnStop)
{
    ParamSet& p = doc_->m_presentParams;
    p.m_nTechnique = TECH_SWG;
    p.m_fInitE = -0.2f; // the window runs from Init E to Final E
    p.m_fFinalE = 0.2f;
    p.m_fSegments = 70000.0f;
    p.m_fFrequency = 1000.0f;
    RaiseWhen([this] { return OnInstrument(1, [this](emulator::Instrument& i) { return Unlisted(i).swgRuns; }) > 0; },
              &g_bStopRequest);
    ASSERT_EQ(RunOnce(), 1) << LastBox();
    const std::vector<uint16_t> w = LastWords(CMD_RUN_SWG);
    ASSERT_EQ(w.size(), 9u);
    EXPECT_EQ(w[2], 0);    // bits 32 and up
    EXPECT_EQ(w[3], 4464); // bits 0..15
    EXPECT_EQ(w[4], 1);    // bits 16..31
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 0);
    EXPECT_TRUE(
        Eventually([&] { return OnInstrument(1, [](emulator::Instrument& i) { return i.State().aborts; }) >= 2; }));
    EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.Running(); }));
}

TEST_F(UnlistedRunsTest, SquareWaveGeneratorTextsTakeExponentFormsForHugeCounts)
{
    for (double cycles : {2147418112.0, 3e9}) {
        CRunEngine e;
        e.m_nTechnique = TECH_SWG;
        e.m_nModel = kModelNumberSm00;
        e.m_link.m_nModel = kModelNumberSm00;
        e.m_fHighE = 0.2f;
        e.m_fLowE = -0.2f;
        e.m_fSegments = static_cast<float>(cycles);
        e.m_fFrequency = 1.0f;
        platform::RecordingBackend rec;
        platform::DeviceContext dc(rec);
        e.PrepareLivePlot(&dc);
        const uint32_t t0 = clock_.Now();
        platform::SetEventPump([this, t0] {
            if (clock_.Now() - t0 > 1500) g_bStopRequest = 1;
        });
        e.RunSwg(&dc);
        platform::SetEventPump({});
        ClearRunControlFlags();
        const std::vector<std::string> texts = rec.Texts();
        const bool huge = cycles > 2147418112.0;
        auto has = [&](const std::string& start) {
            return std::any_of(texts.begin(), texts.end(),
                               [&](const std::string& t) { return t.rfind(start, 0) == 0; });
        };
        EXPECT_TRUE(has("Cycles = 0 ")) << cycles;
        if (huge) {
            EXPECT_TRUE(has("Remaining Cycles = 3.000000000000e+009")) << cycles;
            EXPECT_TRUE(has("3.00000000000e+009 sec remaining")) << cycles;
        } else {
            EXPECT_TRUE(has("Remaining Cycles = 2147418112 ")) << cycles;
            EXPECT_TRUE(has("2147418112.0 sec remaining")) << cycles;
        }
    }
}

TEST_F(UnlistedRunsTest, SstepPreparesTheInstrumentAndAcquireNothing)
{
    ParamSet& p = doc_->m_presentParams;
    p.m_nTechnique = TECH_SSTEP;
    p.m_fInitE = 0.0f;
    p.m_fFinalE = 0.5f;
    ASSERT_EQ(RunOnce(), 1) << LastBox();
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 0);
    // The setup and the teardown went out, no start command between them.
    EXPECT_GE(Count(CMD_SET_SENSITIVITY), 2);
    EXPECT_TRUE(Eventually([&] { return Count(CMD_CELL_OFF) >= 1; }));
    EXPECT_EQ(Count(CMD_RUN_SWEEP) + Count(CMD_RUN_CA), 0);
}

TEST_F(UnlistedRunsTest, SilenceHangUpAndGarbageEndTheLoopsWithTheirPoints)
{
    const char* kFaults[] = {"silent", "hang-up", "garbage"};
    const char* kLoops[] = {"SISECM", "LVDT", "SMPL"};
    for (int fault = 0; fault < 3; ++fault) {
        for (int loop = 0; loop < 3; ++loop) {
            SCOPED_TRACE(std::string(kFaults[fault]) + " " + kLoops[loop]);
            for (auto& [port, emu] : emus_) emu->Stop();
            emus_.clear();
            if (g_hComPort) g_hComPort->Close();
            emulator::EmulatorOptions o;
            o.timeScale = 100.0;
            o.cell.resistorOnly = true;
            o.cell.ru = 1e4;
            // In step with the program's clock, so the fault lands inside the stream however
            // late the machine runs either side.
            StartSteppedEmulatorOn(1, o);
            ASSERT_EQ(CSerialLink().OpenPort(), 1);
            CRunEngine e;
            int32_t atLeast = 0;
            if (loop == 0) {
                FillSisecmEngine(e);
                e.m_block.F(48) = 0.01f; // 10 points a second
                atLeast = 12;
            } else if (loop == 1) {
                OnInstrument(1, [this](emulator::Instrument& i) { Unlisted(i).lvdtMode = true; });
                e.m_nTechnique = TECH_LVDT;
                e.m_nModel = kModelNumberSm00;
                e.m_fRunTimeParam = 100.0f;
                e.m_fPeriod = 0.1f;
                atLeast = 12;
            } else {
                e.m_nTechnique = TECH_SMPL;
                e.m_nModel = kModelNumberSm00;
                e.m_bCheckConnection = 0;
                e.m_fSampleInterval = 1e-5f;
                e.m_fFrequency = 1000.0f;
                e.m_fAmplitude = 0.01f;
                e.m_nSegmentPoints = 4096;
                atLeast = 12;
            }
            // The fault strikes in the middle of the data.
            auto armed = std::make_shared<bool>(false);
            platform::SetEventPump([this, &e, fault, armed] {
                if (*armed && fault == 2 && e.m_nPointCount >= 30) Emu(1).SetStreamGarbageAfter(-1);
                if (*armed || e.m_nPointCount < 12) return;
                *armed = true;
                const long sent = static_cast<long>(Emu(1).Counts().sent) + 40;
                if (fault == 0) Emu(1).SetStreamSilentAfter(sent);
                else if (fault == 1) Emu(1).SetStreamHangupAfter(sent);
                else Emu(1).SetStreamGarbageAfter(sent);
            });
            const uint32_t t0 = clock_.Now();
            e.Run(nullptr);
            platform::SetEventPump({});
            EXPECT_TRUE(*armed);
            EXPECT_LT(clock_.Now() - t0, 200000u);
            EXPECT_GE(e.m_nPointCount, atLeast);
            for (int k = 0; k < e.m_nPointCount + e.m_nSegmentCount; ++k)
                ASSERT_TRUE(std::isfinite(e.YBuffer()[k])) << k;
            if (fault < 2) {
                EXPECT_EQ(e.m_bLinkLost, 1);
            }
            ClearRunControlFlags();
        }
    }
}

} // namespace
} // namespace qrx
