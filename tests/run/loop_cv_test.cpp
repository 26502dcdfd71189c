// Cyclic and linear sweep voltammetry against the emulated instrument with a resistor as the
// cell: every regime of the sweep gives i = -E/R (cathodic positive) at the right potentials,
// the set-up's rules (sample interval, regimes, the fast bands, Final E, values per point),
// stop, reverse, and a silent, hung-up or babbling instrument.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "files/data_file_doc.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/instr_command.h"
#include "link/instr_command_code.h"
#include "platform/gfx/recording_backend.h"
#include "platform/ui/message_box.h"
#include "run/document_run_fixture.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "run/run_messages.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

constexpr double kOhm = 10000.0;
// One converter step at 1e-4 A/V: 10 V / 32768 of the converter, times the A/V.
constexpr double kStep = 10.0 / 32768.0 * 1e-4;

class Boxes : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest& r) override
    {
        boxes.push_back(r);
        return platform::MbResult::Ok;
    }
    void Beep() override { ++beeps; }
    std::vector<platform::MessageBoxRequest> boxes;
    int beeps = 0;
};

class LoopCvTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ClearRunControlFlags();
        platform::SetMessageBoxHost(&boxes_);
        savedOffset_ = g_fAdcOffset[0];
        g_fAdcOffset[0] = 1e-7f; // a calibration is loaded: no calibration read
        g_bInstrumentInfoRead = 0;
        g_strInstrumentInfo.clear();
        RegisterRunLoop(RunLoop::Cv, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCv(dc); });
        RegisterRunLoop(RunLoop::CvDual, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCvDual(dc); });
        RegisterRunLoop(RunLoop::CvDualSwapped,
                        [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCvDualSwapped(dc); });
    }
    void TearDown() override
    {
        platform::SetEventPump({});
        platform::SetMessageBoxHost(nullptr);
        g_fAdcOffset[0] = savedOffset_;
        g_bInstrumentInfoRead = 0;
        g_strInstrumentInfo.clear();
        ClearRunControlFlags();
        EmulatorPortsTest::TearDown();
    }
    // The emulator with a 10 kOhm resistor as its cell, `scale` times faster than real time
    // (`stepped`: `scale` emulated milliseconds to each of the program's fake ones).
    void Begin(double scale = 100.0, bool stepped = false)
    {
        SwitchOn(scale, stepped);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    // The same instrument run in step with the program's fake clock, at the pace of a
    // user's run: its values fall due on the program's time, however the machine is loaded.
    void BeginInStep()
    {
        SwitchOn(1.0, true);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    // The instrument switched on (again) on COM1, without the program touching its port.
    void SwitchOn(double scale, bool stepped = false)
    {
        emulator::EmulatorOptions o;
        o.timeScale = scale;
        o.cell.resistorOnly = true;
        o.cell.ru = kOhm;
        if (!model_.empty()) o.model = model_;
        if (const char* log = std::getenv("QRX_DEBUG_LOG")) o.logPath = log;
        if (stepped) StartSteppedEmulatorOn(1, o);
        else StartEmulatorOn(1, o);
    }
    // A CV from -0.5 V up to 0.5 V and back at 0.1 V/s, 1 mV a point, 1e-4 A/V.
    std::unique_ptr<CRunEngine> Engine(int technique = TECH_CV)
    {
        auto e = std::make_unique<CRunEngine>();
        e->m_nModel = kModelNumberSm00;
        e->m_nTechnique = technique;
        e->m_fInitE = -0.5f;
        e->m_fHighE = 0.5f;
        e->m_fLowE = -0.5f;
        e->m_fFinalE = -0.5f;
        e->m_fInitPN = 1.0f;
        e->m_fScanRate = 0.1f;
        e->m_fSegments = e->m_fSegmentsParam = 2.0f;
        e->m_fSampleInterval = e->m_fSampleIntervalParam = 0.001f;
        e->m_nSensIndex = 3; // code 4: 1e-4 A/V
        e->m_fSens = 1e-4f;
        e->m_fQuietTime = 0.0f;
        e->m_nDropCount = 0;
        e->m_bCathodicPositive = 1;
        return e;
    }
    // An LSV from 0 to 0.5 V.
    std::unique_ptr<CRunEngine> Lsv(float rate)
    {
        auto e = Engine(TECH_LSV);
        e->m_fInitE = 0.0f;
        e->m_fFinalE = 0.5f;
        e->m_fScanRate = rate;
        return e;
    }
    // The data mode the instrument was asked for in the last sweep.
    int SweepMode()
    {
        Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [](emulator::Instrument& i) {
            int mode = -1;
            for (const auto& f : i.Frames())
                if (f.code == CMD_RUN_SWEEP && f.words.size() > 19) mode = f.words[19];
            return mode;
        });
    }
    emulator::InstrumentState State()
    {
        Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    }
    // Every point's current is -E/R within `tolerance` amperes of the potential `shift` volts
    // on in the point's direction.
    static void ExpectResistor(const CRunEngine& e, double tolerance)
    {
        for (int k = 0; k < e.m_nPointCount; ++k) {
            const double x = e.XBuffer()[k], y = e.YBuffer()[k];
            ASSERT_NEAR(y, -x / kOhm, tolerance) << "point " << k << " at " << x;
        }
    }

    Boxes boxes_;
    float savedOffset_ = 0.0f;
    std::string model_; // the model the instrument answers as (empty: the emulator's default)
};

TEST_F(LoopCvTest, CvOnAResistorGives2000PointsOfMinusEOverR)
{
    Begin();
    auto e = Engine();
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_TRUE(boxes_.boxes.empty());
    ASSERT_EQ(e->m_nPointCount, 2000);
    EXPECT_EQ(SweepMode(), 4); // 0.1 V/s with manual sensitivity: sums of conversions
    const float* x = e->XBuffer();
    EXPECT_NEAR(x[0], -0.5, 1e-5);
    EXPECT_NEAR(x[999], 0.499, 1e-5);
    EXPECT_NEAR(x[1000], 0.5, 1e-5);
    EXPECT_NEAR(x[1001], 0.499, 1e-5);
    EXPECT_NEAR(x[1999], -0.499, 1e-5);
    ExpectResistor(*e, kStep);
    EXPECT_FLOAT_EQ(e->m_fSegments, 2.0f);
    // The charge: the sum of i dt over the triangle; a resistor's up and down legs cancel but
    // for the one point at -0.5 V.
    EXPECT_NEAR(e->m_block.F(71), 0.5 / kOhm * 0.001 / 0.1, 2e-6);
    EXPECT_EQ(g_bScanStarted, 1);
}

TEST_F(LoopCvTest, StatusLineShowsTheSegmentPotentialCurrentAndCharge)
{
    Begin();
    auto e = Engine();
    e->m_fHighE = -0.48f;
    platform::RecordingBackend rec;
    platform::DeviceContext dc(rec);
    ASSERT_EQ(e->Run(&dc), 1);
    ASSERT_EQ(e->m_nPointCount, 40);
    EXPECT_EQ(e->m_szStatus.rfind("Seg = 2  E = -0.4990V  i = +4.990e-005A  Q = ", 0), 0u) << e->m_szStatus;
}

struct RegimeCase {
    const char* name;
    float rate, interval;
    bool autoSens;
    int mode;
    double tolerance; // A
};

// The regimes on the fast port (the program's default): real time up to 3.0006 V/s and 3000
// points a second.
TEST_F(LoopCvTest, EveryRegimeGivesTheResistorsCurrentsOnAnLsv)
{
    const RegimeCase cases[] = {
        {"fast", 1000.0f, 0.001f, false, 0, kStep},
        {"post-run", 10.0f, 0.001f, false, 1, kStep},
        {"post-run in DAC steps", 100.0f, 0.002f, false, 1, 2e-3 / kOhm},
        {"averaged", 0.3f, 0.001f, false, 2, kStep},
        {"one conversion", 5.0f, 0.004f, false, 3, 4e-3 / kOhm},
        {"sums", 0.1f, 0.001f, false, 4, kStep},
        {"five-byte sums", 0.005f, 0.001f, false, 5, kStep},
        {"slow sums", 0.0005f, 0.001f, false, 6, 1e-3 / kOhm},
        {"automatic sensitivity", 0.1f, 0.001f, true, 14, kStep},
    };
    Begin(2000.0);
    for (const RegimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = Lsv(c.rate);
        e->m_fSampleInterval = e->m_fSampleIntervalParam = c.interval;
        e->m_bAutoSens = c.autoSens ? 1 : 0;
        ASSERT_EQ(e->Run(nullptr), 1);
        EXPECT_TRUE(boxes_.boxes.empty());
        EXPECT_EQ(SweepMode(), c.mode);
        EXPECT_EQ(e->m_nPointCount, static_cast<int>(std::lround(0.5 / c.interval)));
        EXPECT_NEAR(e->XBuffer()[0], 0.0, c.interval);
        ExpectResistor(*e, c.tolerance);
    }
}

TEST_F(LoopCvTest, StopAfterTwoOfFiveSegmentsWritesBackThree)
{
    Begin(10.0);
    auto e = Engine();
    e->m_fInitE = e->m_fLowE = -0.1f;
    e->m_fHighE = 0.1f;
    e->m_fSegments = e->m_fSegmentsParam = 5.0f;
    CRunEngine* engine = e.get();
    platform::SetEventPump([engine] {
        if (engine->m_nPointCount >= 450) g_bStopRequest = 1;
    });
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_FLOAT_EQ(e->m_fSegments, 3.0f);
    EXPECT_GE(e->m_nPointCount, 450);
    EXPECT_LT(e->m_nPointCount, 460);
    EXPECT_EQ(e->m_block.I(172), 1); // the stop bytes went out
}

TEST_F(LoopCvTest, ReverseInRealTimeTurnsTheSweepWithOneBeep)
{
    // At a user's pace, the instrument in step with the program's clock: the sweep turns
    // where the instrument stands when the reverse byte reaches it, and the program, which
    // sees no further value within its 2 ms, turns its potentials at the same point.
    BeginInStep();
    auto e = Engine();
    CRunEngine* engine = e.get();
    // The press reaches the program with the first pump after point 30 (the run pumps while it
    // waits for the next value); the loop serves it once that value is in, and the value under
    // way when the byte reaches the instrument is the sweep's highest.
    int askedAt = -1;
    platform::SetEventPump([&] {
        if (askedAt < 0 && engine->m_nPointCount >= 30) {
            askedAt = engine->m_nPointCount;
            g_bReverseRequest = 1;
        }
    });
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_TRUE(boxes_.boxes.empty()) << (boxes_.boxes.empty() ? "" : boxes_.boxes.front().text);
    EXPECT_EQ(State().reverses, 1);
    EXPECT_EQ(boxes_.beeps, 1);
    EXPECT_EQ(e->m_bScanReversed, 1);
    // The sweep went up from -0.5 V a millivolt a point, turned after the press was served,
    // well before the high limit of 0.5 V, and ran down to the low limit, where the second
    // segment ended the run.
    ASSERT_GE(askedAt, 30);
    const float* x = e->XBuffer();
    const int n = e->m_nPointCount;
    const int top = static_cast<int>(std::max_element(x, x + n) - x);
    EXPECT_EQ(top, askedAt + 1);
    EXPECT_LT(x[top], 0.4f);
    for (int k = 1; k <= top; ++k) ASSERT_NEAR(x[k] - x[k - 1], 0.001, 0.0002) << k;
    for (int k = top + 1; k < n; ++k) ASSERT_NEAR(x[k] - x[k - 1], -0.001, 0.0002) << k;
    EXPECT_NEAR(n, 2 * top, 2);
    EXPECT_NEAR(x[n - 1], -0.5, 0.0015);
    ExpectResistor(*e, kStep);
}

TEST_F(LoopCvTest, ReverseInThePostRunRegimeChangesNothing)
{
    Begin(10.0);
    auto e = Lsv(10.0f);
    g_bReverseRequest = 1;
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_EQ(SweepMode(), 1);
    EXPECT_EQ(State().reverses, 0);
    EXPECT_EQ(boxes_.beeps, 0);
    EXPECT_EQ(e->m_nPointCount, 500);
    ExpectResistor(*e, kStep);
}

// The second channel beside the working electrode: a stop after n points leaves the n points
// of channel 1 followed by the n of channel 2, each with the run's potentials.
TEST_F(LoopCvTest, SecondChannelStoppedAfterNPointsLeavesTwoN)
{
    Begin(10.0);
    auto e = Engine();
    e->m_bSecondChannel = 1;
    e->m_fSens2 = 1e-4f;
    e->m_nSensIndex2 = 3;
    CRunEngine* engine = e.get();
    platform::SetEventPump([engine] {
        if (engine->m_nPointCount >= 300) g_bStopRequest = 1;
    });
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_EQ(SweepMode(), 44);
    const int n = e->m_nPointCount;
    ASSERT_GE(n, 300);
    ASSERT_LT(n, 320);
    const float* x = e->XBuffer();
    const float* y = e->YBuffer();
    for (int k = 0; k < n; ++k) {
        ASSERT_FLOAT_EQ(x[n + k], x[k]) << k;
        ASSERT_NEAR(y[k], -x[k] / kOhm, kStep) << k;
        ASSERT_TRUE(std::isfinite(y[n + k])) << k;
    }
}

TEST_F(LoopCvTest, OneOverflowBeepForBothChannels)
{
    Begin(10.0);
    auto e = Engine();
    e->m_bSecondChannel = 1;
    e->m_fSens = 1e-6f; // 0.5 V on 10 kOhm overflows channel 1 at 1e-6 A/V
    e->m_nSensIndex = 5;
    e->m_fHighE = -0.4f;
    ASSERT_EQ(e->Run(nullptr), 1);
    EXPECT_EQ(boxes_.beeps, 1);
    EXPECT_EQ(e->m_block.I(173), 1);
}

// Swapped working electrodes: the second electrode's converter sweeps, the first holds E2; after
// the swap channel 1 is the sweeping electrode's current, -E/R one sample on from Init E (E2's
// DAC is a third of a millivolt coarse), and channel 2 the held electrode's, -E2/R.
TEST_F(LoopCvTest, SwappedElectrodesSweepTheSecondElectrodeInEveryRegime)
{
    struct SwappedCase {
        const char* name;
        float rate;
        bool autoSens;
        int mode;
    };
    const SwappedCase cases[] = {
        {"post-run", 10.0f, false, 60},        {"post-run below the line's limit", 2.5f, false, 61},
        {"real time", 0.2f, false, 62},        {"sums", 0.05f, false, 64},
        {"five-byte sums", 0.001f, false, 65}, {"automatic sensitivity", 0.05f, true, 74},
    };
    constexpr double kE2 = 0.2;
    Begin(2000.0);
    for (const SwappedCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.boxes.clear();
        auto e = Lsv(c.rate);
        e->m_bSecondChannel = e->m_bSwapElectrodes = 1;
        e->m_block.F(1) = static_cast<float>(kE2); // the E2 parameter
        e->m_fSens2 = 1e-4f;
        e->m_nSensIndex2 = 3;
        e->m_bAutoSens = c.autoSens ? 1 : 0;
        ASSERT_EQ(e->Run(nullptr), 1);
        EXPECT_TRUE(boxes_.boxes.empty());
        EXPECT_EQ(SweepMode(), c.mode);
        const int n = e->m_nPointCount;
        ASSERT_EQ(n, 500);
        const float* x = e->XBuffer();
        const float* y = e->YBuffer();
        EXPECT_NEAR(x[0], 0.001, 1e-6);
        EXPECT_NEAR(x[n - 1], 0.5, 1e-6);
        // With automatic sensitivity each value has its own range: a thousandth of it, and half
        // a step of E2's DAC (10.26 V / 32767 on 10 kOhm).
        const auto tolerance = [&](double amps) {
            return c.autoSens ? 1e-3 * std::fabs(amps) + 0.5 * 10.2564 / 32767.0 / kOhm : 2.0 * kStep;
        };
        for (int k = 0; k < n; ++k) {
            ASSERT_NEAR(y[k], -x[k] / kOhm, tolerance(x[k] / kOhm)) << "point " << k << " at " << x[k];
            ASSERT_FLOAT_EQ(x[n + k], x[k]) << k;
            ASSERT_NEAR(y[n + k], -kE2 / kOhm, tolerance(kE2 / kOhm)) << k;
        }
    }
}

// What a user does from the main window: Run Experiment with CV from -0.5 V to 0.5 V and back on
// the 10 kOhm resistor; the document then holds the run's 2000 points as the plot view draws
// them, named "Run Unsaved".
TEST_F(LoopCvTest, RunExperimentLeavesTheVoltammogramInTheDocument)
{
    Begin(100.0);
    const CAppSettings saved = g_appSettings;
    auto doc = std::make_unique<CLbDoc>();
    ASSERT_TRUE(doc->AllocateDataArrays(size_t(g_nDataLength)));
    doc->m_nModel = kModelNumberSm00;
    ParamSet& p = doc->m_presentParams;
    p.m_nTechnique = TECH_CV;
    p.m_fInitE = -0.5f;
    p.m_fHighE = 0.5f;
    p.m_fLowE = -0.5f;
    p.m_fFinalE = -0.5f;
    p.m_fInitPN = 1.0f;
    p.m_fScanRate = 0.1f;
    p.m_fSegments = 2;
    p.m_fSampleInterval = 0.001f;
    p.m_nSensIndex = 3;
    p.m_fSensitivity = 1e-4f;
    p.m_fQuietTime = 0.0f;
    InstallRunExecutor(*doc);
    OnRunExperiment(*doc);
    ASSERT_EQ(doc->m_bRunning, 1);
    doc->m_bRunStarted = 1;
    ASSERT_EQ(ExecuteRun(*doc, nullptr), 1);
    g_appSettings = saved;
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(doc->m_strTitleText, "Run Unsaved");
    ASSERT_EQ(doc->m_presentParams.m_nLastIndex, 2000);
    const float* x = doc->m_pXRaw.data();
    const float* y = doc->m_pYRaw.data();
    // From Init E up to High E, then back down a millivolt at a time.
    EXPECT_NEAR(x[0], -0.5, 1e-6);
    EXPECT_NEAR(x[1000], 0.5, 1e-5);
    // The potentials as the saved file gives them back: a reader steps them in single
    // precision.
    EXPECT_NEAR(x[1999], -0.499, 2e-4);
    for (int k = 0; k < 2000; ++k) ASSERT_NEAR(y[k], -x[k] / kOhm, kStep) << "point " << k << " at " << x[k];
}

// A document for Run Experiment: CV on the 10 kOhm resistor from Init E up, 0.1 V/s, 1 mV a
// point, 1e-4 A/V.
std::unique_ptr<CLbDoc> CvDocument(float highE, float lowE, float segments)
{
    auto doc = std::make_unique<CLbDoc>();
    if (!doc->AllocateDataArrays(size_t(g_nDataLength))) return nullptr;
    doc->m_nModel = kModelNumberSm00;
    ParamSet& p = doc->m_presentParams;
    p.m_nTechnique = TECH_CV;
    p.m_fInitE = p.m_fFinalE = lowE;
    p.m_fHighE = highE;
    p.m_fLowE = lowE;
    p.m_fInitPN = 1.0f;
    p.m_fScanRate = 0.1f;
    p.m_fSegments = segments;
    p.m_fSampleInterval = 0.001f;
    p.m_nSensIndex = 3;
    p.m_fSensitivity = 1e-4f;
    p.m_fQuietTime = 0.0f;
    InstallRunExecutor(*doc);
    return doc;
}

// Control > Reverse Scan during a CV, then File > Save and File > Open: the document, the file
// and the reopened data hold the potentials the run really swept (up from -0.5 V, back down
// after the turn), so that every current is still -E/R of its potential, and the segments run.
TEST_F(LoopCvTest, AReversedScanKeepsItsPotentialsThroughSaveAndOpen)
{
    BeginInStep(); // at a user's pace: the turn lands where the program expects it
    const CAppSettings saved = g_appSettings;
    g_appSettings.g_bAutoSaveAfterRun = 0;
    auto doc = CvDocument(0.5f, -0.5f, 2.0f);
    ASSERT_TRUE(doc);
    doc->m_presentParams.m_bElectrodeOn[0] = 1; // the current is stored, as the set-up's default
    // The request goes in once some 30 points of 4 bytes have come (a sum a point).
    ASSERT_EQ(test::RunReversingAfter(*doc, Emu(1), 120), 1);
    EXPECT_EQ(State().reverses, 1);
    EXPECT_EQ(doc->m_bScanReversed, 1);
    const ParamSet& run = doc->m_presentParams;
    const int n = run.m_nPointCount;
    ASSERT_GT(n, 20);
    ASSERT_LT(n, 400); // turned well before the high limit
    EXPECT_FLOAT_EQ(run.m_fSegments, 2.0f);
    const std::vector<float> x(doc->m_pXRaw.begin(), doc->m_pXRaw.begin() + n);
    const std::vector<float> y(doc->m_pYRaw.begin(), doc->m_pYRaw.begin() + n);
    // Up from -0.5 V, turned well below High E, and down again (where the sweep turns
    // depends on when the instrument took the request, not on the plan).
    const int top = static_cast<int>(std::max_element(x.begin(), x.end()) - x.begin());
    EXPECT_NEAR(x[0], -0.5, 1e-6);
    EXPECT_LT(x[size_t(top)], 0.0f);
    EXPECT_LT(x[size_t(n - 1)], x[size_t(top)] - 0.01f);
    EXPECT_EQ(run.m_bUnsegmented, 1); // no planned segments to show or smooth one by one

    const std::string path = (std::filesystem::path(std::getenv("QRX_TEST_TMP")) / "reversed-cv.bin").string();
    doc->m_strAutoSavePath = path;
    doc->m_nSaveMode = 1;
    ASSERT_TRUE(doc->SaveDataFile());
    g_appSettings = saved;

    auto reopened = std::make_unique<CLbDoc>();
    ASSERT_TRUE(reopened->AllocateDataArrays(size_t(g_nDataLength)));
    ASSERT_EQ(ReadDataFileIntoDocument(*reopened, path, kModelNumberSm00), 1);
    const ParamSet& file = reopened->m_displayedParams;
    ASSERT_EQ(file.m_nPointCount, n);
    EXPECT_FLOAT_EQ(file.m_fSegments, 2.0f);
    EXPECT_EQ(file.m_bUnsegmented, 1);
    for (int k = 0; k < n; ++k) {
        ASSERT_EQ(reopened->m_pXDisp[size_t(k)], x[size_t(k)]) << "point " << k;
        ASSERT_EQ(reopened->m_pYDisp[size_t(k)], y[size_t(k)]) << "point " << k;
    }
    EXPECT_TRUE(boxes_.boxes.empty());
}

// Reverse Scan while the points come faster than the loop looks at the line (the instrument a
// hundred times faster than real time, its queue never empty): the loop turns where the
// instrument turned, after the points that were on their way, so every current is still -E/R
// of its potential and the run ends as planned, with no box.
TEST_F(LoopCvTest, AReversedScanAtSpeedTurnsWhereTheInstrumentTurned)
{
    // A hundred times faster than real time, in step with the program's fake clock: the points
    // the reverse byte meets on its way are the same however loaded the machine is.
    SwitchOn(100.0, true);
    ASSERT_EQ(CSerialLink().OpenPort(), 1);
    const CAppSettings saved = g_appSettings;
    g_appSettings.g_bAutoSaveAfterRun = 0;
    auto doc = CvDocument(0.5f, -0.5f, 2.0f);
    ASSERT_TRUE(doc);
    doc->m_presentParams.m_bElectrodeOn[0] = 1;
    // The request goes in once some 300 points of 4 bytes have come.
    ASSERT_EQ(test::RunReversingAfter(*doc, Emu(1), 1200), 1);
    g_appSettings = saved;
    EXPECT_TRUE(boxes_.boxes.empty()) << (boxes_.boxes.empty() ? "" : boxes_.boxes.front().text);
    EXPECT_EQ(State().reverses, 1);
    const ParamSet& run = doc->m_presentParams;
    const int n = run.m_nPointCount;
    const float* x = doc->m_pXRaw.data();
    const float* y = doc->m_pYRaw.data();
    const int top = static_cast<int>(std::max_element(x, x + n) - x);
    EXPECT_LT(x[top], 0.4f);
    // Down again to Low E: the second segment is run whole.
    EXPECT_NEAR(x[n - 1], -0.5, 0.0015);
    for (int k = 0; k < n; ++k) ASSERT_NEAR(y[k], -x[k] / kOhm, kStep) << "point " << k << " at " << x[k];
}

// A link lost in the third of five segments: the run keeps its points, and the segment count
// written back is three, the segments that hold points, not the five planned.
TEST_F(LoopCvTest, ALinkLostInTheThirdOfFiveSegmentsWritesBackThree)
{
    BeginInStep(); // the line drops where the program has counted, not where a busy machine let it read
    auto e = Engine();
    e->m_fInitE = e->m_fLowE = -0.1f;
    e->m_fHighE = 0.1f;
    e->m_fSegments = e->m_fSegmentsParam = 5.0f;
    CRunEngine* engine = e.get();
    emulator::Emulator* emu = &Emu(1);
    bool set = false;
    platform::SetEventPump([&] {
        if (set || engine->m_nPointCount < 450) return;
        emu->SetStreamHangupAfter(static_cast<long>(emu->Counts().sent));
        set = true;
    });
    ASSERT_EQ(e->Run(nullptr), 1);
    platform::SetEventPump({});
    EXPECT_EQ(e->m_bLinkLost, 1);
    // 200 points a segment: the third holds points 400 to 599.
    ASSERT_GE(e->m_nPointCount, 450);
    ASSERT_LT(e->m_nPointCount, 600);
    EXPECT_FLOAT_EQ(e->m_fSegments, 3.0f);
}

// The instrument switched off and on again (or its adapter plugged in again): the run in
// between says which port and device failed and what to check, and the next run finds the
// instrument without Setup > System.
TEST_F(LoopCvTest, AfterTheInstrumentIsSwitchedOffAndOnTheNextRunFindsIt)
{
    Begin(20.0);
    auto before = Lsv(0.1f);
    ASSERT_EQ(before->Run(nullptr), 1);
    ASSERT_TRUE(boxes_.boxes.empty());

    const std::string device = PathOf(1);
    emus_.clear(); // switched off: the line is gone
    ClearRunControlFlags();
    auto off = Lsv(0.1f);
    EXPECT_EQ(off->Run(nullptr), 0);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    const std::string& text = boxes_.boxes[0].text;
    EXPECT_EQ(text.rfind("Link failed.", 0), 0u) << text;
    EXPECT_NE(text.find("COM1 (" + device + ")"), std::string::npos) << text;
    EXPECT_NE(text.find("switched on"), std::string::npos) << text;
    // Still off: the same message, now for a device that cannot be opened.
    boxes_.boxes.clear();
    ClearRunControlFlags();
    auto stillOff = Lsv(0.1f);
    EXPECT_EQ(stillOff->Run(nullptr), 0);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    // The system may hand the freed terminal number to another program's new terminal in the
    // meantime (tests run side by side): then the device opens and stays silent.
    const std::string& again = boxes_.boxes[0].text;
    EXPECT_EQ(again.rfind("Link failed.", 0), 0u) << again;
    EXPECT_TRUE(again.find("could not be opened") != std::string::npos ||
                again.find("did not answer on COM1 (" + device + ")") != std::string::npos)
        << again;

    SwitchOn(20.0);
    boxes_.boxes.clear();
    ClearRunControlFlags();
    auto after = Lsv(0.1f);
    ASSERT_EQ(after->Run(nullptr), 1);
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(after->m_nPointCount, 500);
    ExpectResistor(*after, kStep);
}

// An instrument of another model on the port echoes the link check's sync byte and refuses the
// identification: the box says that an instrument answered, but not as the model the program
// drives (named as the main window's title names it), rather than sending the user to the
// power switch and the cable.
TEST_F(LoopCvTest, AnInstrumentOfAnotherModelIsNamedAsSuch)
{
    const int32_t savedExt = g_nInstrumentModelExt;
    g_nInstrumentModelExt = 5; // generation letter "E"
    const std::string title = "QRX" + std::to_string(kModelNumberSm00) + "E Scanning Electrochemical Microscope";
    for (const char* other : {"Wk60", "Bp10", "Hh90"}) {
        emus_.clear();
        model_ = other;
        Begin(20.0);
        const std::string device = PathOf(1);
        boxes_.boxes.clear();
        ClearRunControlFlags();
        auto e = Lsv(0.1f); // the program drives model Sm00
        EXPECT_EQ(e->Run(nullptr), 0) << other;
        ASSERT_EQ(boxes_.boxes.size(), 1u) << other;
        const std::string& text = boxes_.boxes[0].text;
        EXPECT_EQ(text.rfind("Link failed.\n", 0), 0u) << text;
        EXPECT_NE(text.find("An instrument answered on COM1 (" + device + "), but not as the " + title + " "),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("did not answer"), std::string::npos) << text;
        EXPECT_EQ(text.find("switched on"), std::string::npos) << text;
    }
    g_nInstrumentModelExt = savedExt;

    // The instrument of the right model on the same port: the next run goes through.
    emus_.clear();
    model_.clear();
    Begin(20.0);
    boxes_.boxes.clear();
    ClearRunControlFlags();
    auto after = Lsv(0.1f);
    ASSERT_EQ(after->Run(nullptr), 1);
    EXPECT_TRUE(boxes_.boxes.empty());
}

// The set-up's rules without an instrument.
class CvPlanTest : public ::testing::Test {
protected:
    CRunEngine e;
    void SetUp() override
    {
        e.m_nTechnique = TECH_CV;
        e.m_fInitE = -0.5f;
        e.m_fHighE = 0.5f;
        e.m_fLowE = -0.5f;
        e.m_fInitPN = 1.0f;
        e.m_fScanRate = 0.1f;
        e.m_fSegmentsParam = 2.0f;
        e.m_fSampleIntervalParam = 0.001f;
    }
};

TEST_F(CvPlanTest, SampleIntervalRoundsWithPoint49)
{
    e.m_fSampleIntervalParam = 0.0015f;
    e.PlanCvSweep();
    EXPECT_FLOAT_EQ(e.m_fSampleInterval, 0.001f);
    e.m_fSampleIntervalParam = 0.0016f;
    e.PlanCvSweep();
    EXPECT_FLOAT_EQ(e.m_fSampleInterval, 0.002f);
}

TEST_F(CvPlanTest, ScanRateBandsPickTheRegimeAndTheFastRate)
{
    struct Case {
        float rate;
        int mode;
        float used;
    };
    const Case cases[] = {
        {500.0f, 1, -1.0f},    {500.01f, 0, 800.0f},    {1999.99f, 0, 1600.0f},
        {2000.0f, 0, 2000.0f}, {25000.0f, 0, 20000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        TearDown(); // puts back what SetUp saved before it saves again
        SetUp();
        e.m_fScanRate = c.rate;
        EXPECT_EQ(e.PlanCvSweep().mode, c.mode);
        if (c.used > 0.0f) {
            EXPECT_FLOAT_EQ(e.m_fScanRate, c.used);
        }
    }
}

TEST_F(CvPlanTest, FastSweepFitsTheInstrumentsMemoryOnWholeIncrements)
{
    e.m_fScanRate = 1000.0f;
    e.PlanCvSweep();
    const ParamBlock& b = e.m_block;
    // 1 mV samples of 0.2 mV increments (two DAC steps of 0.1 mV): 5 increments a sample.
    EXPECT_EQ(b.I(178), 2);
    EXPECT_EQ(b.I(296), 5);
    EXPECT_EQ(b.I(293), 5000);
    EXPECT_EQ(b.I(294), 5000);
    EXPECT_LT(b.I(293) + 2 * b.I(294) + 100, 65536);
    EXPECT_NEAR(e.m_fHighE, 0.5, 1e-6);
    EXPECT_NEAR(e.m_fLowE, -0.5, 1e-6);
    EXPECT_EQ(b.I(292), 2000);
}

TEST_F(CvPlanTest, FinalEOnAnOddCountStartingNegativeLeavesOutTheTailToLowE)
{
    e.m_fInitE = 0.0f;
    e.m_fInitPN = 0.0f;
    e.m_fSegmentsParam = 3.0f;
    e.m_fFinalE = -0.2f;
    e.PlanCvSweep();
    // 0.5 V down, 1 V up, 1 V down: 2500 points, less the 300 from -0.2 V to -0.5 V.
    EXPECT_EQ(e.m_block.I(292), 2500);
    e.m_bEnableFinalE = 1;
    e.PlanCvSweep();
    EXPECT_EQ(e.m_block.I(292), 2200);
}

TEST_F(CvPlanTest, IntervalsBelowOneMillivoltStillReadOneValueAPoint)
{
    e.m_fScanRate = 0.3f; // the averaging regime
    e.m_fSampleIntervalParam = 0.0005f;
    const CRunEngine::CvSweepPlan averaged = e.PlanCvSweep();
    EXPECT_EQ(averaged.mode, 2);
    EXPECT_EQ(averaged.values, 1);
    TearDown(); // puts back what SetUp saved before it saves again
    SetUp();
    e.m_fSampleIntervalParam = 0.0005f; // sums at 0.1 V/s turn into the slow sums
    const CRunEngine::CvSweepPlan slow = e.PlanCvSweep();
    EXPECT_EQ(slow.mode, 6);
    EXPECT_EQ(slow.values, 5);
    EXPECT_GE(e.m_block.F(465), 1.0f);
}

TEST_F(CvPlanTest, LsvRunsOneSegmentOfFiveHundredPoints)
{
    e.m_nTechnique = TECH_LSV;
    e.m_fInitE = e.m_fLowE = 0.0f;
    e.m_fHighE = 0.5f;
    e.m_fSegmentsParam = 2.0f;
    e.PlanCvSweep();
    EXPECT_EQ(e.m_block.I(292), 500);
    EXPECT_FLOAT_EQ(e.m_fSegments, 1.0f);
}

// A silent, hung-up or babbling instrument in the middle of a sweep: the run ends with its
// message and the points so far, and the next run goes through. A babbling one gives noise in
// place of the rest of its points (taken as points: nothing tells them apart) and of every
// answer after them: the teardown's first command finds no instrument, the others check once
// each, and the user is told once that the link failed. None of them takes the teardown's
// commands, so the one message says too that the cell may still be on and that the data may
// hold values the instrument did not send.
struct FaultCase {
    const char* name;
    float rate;
    int fault;           // 0 silent, 1 hang-up, 2 garbage
    const char* message; // the run message shown
};

bool Says(const platform::MessageBoxRequest& box, const char* text) { return box.text.find(text) != std::string::npos; }

TEST_F(LoopCvTest, AFailingInstrumentEndsTheRunWithItsPointsAndTheNextRunWorks)
{
    const FaultCase cases[] = {
        {"silent in real time", 0.1f, 0, "The instrument stopped sending data."},
        {"silent during the transfer", 10.0f, 0, "The instrument stopped sending data."},
        {"hang-up", 0.1f, 1, "Link failed."},
        {"garbage", 0.1f, 2, "Link failed."},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        emus_.clear();
        boxes_.boxes.clear();
        const bool postRun = c.rate >= 1.0f;
        // The fault is set while the instrument sweeps, in step with the program's clock so that
        // it lands inside the data however late the machine runs either side.
        Begin(postRun ? 1.0 : 20.0, true);
        auto e = Lsv(c.rate);
        e->m_fHighE = e->m_fFinalE = 1.0f;
        CRunEngine* engine = e.get();
        emulator::Emulator* emu = &Emu(1);
        bool set = false;
        size_t receivedAtFault = 0;
        platform::SetEventPump([&] {
            if (set) return;
            receivedAtFault = emu->ReceivedBytes().size();
            const long sent = static_cast<long>(emu->Counts().sent);
            if (postRun && g_bScanStarted) {
                emu->SetStreamSilentAfter(sent + 1000); // 500 points of 2 bytes
                set = true;
            } else if (!postRun && engine->m_nPointCount >= 500) {
                if (c.fault == 0) emu->SetStreamSilentAfter(sent);
                if (c.fault == 1) emu->SetStreamHangupAfter(sent);
                if (c.fault == 2) emu->SetStreamGarbageAfter(sent);
                set = true;
            }
        });
        ASSERT_EQ(e->Run(nullptr), 1);
        platform::SetEventPump({});
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text.rfind(c.message, 0), 0u) << boxes_.boxes[0].text;
        EXPECT_TRUE(Says(boxes_.boxes[0], kCellMayBeOnText)) << boxes_.boxes[0].text;
        EXPECT_TRUE(Says(boxes_.boxes[0], kEndNotConfirmedText)) << boxes_.boxes[0].text;
        EXPECT_EQ(e->m_bLinkLost, 1);
        if (c.fault != 2) {
            // About 500 points: the count of bytes sent runs a little behind what the
            // instrument has queued when the fault is set during the transfer.
            EXPECT_GE(e->m_nPointCount, postRun ? 450 : 500);
            EXPECT_LT(e->m_nPointCount, postRun ? 501 : 1000);
        } else {
            // The teardown's commands (about twenty) checked the link 11 times for the first
            // and once for each of the others, not 11 times each.
            const std::vector<uint8_t> received = emu->ReceivedBytes();
            const auto checks =
                std::count(received.begin() + static_cast<long>(receivedAtFault), received.end(), kLinkSyncByte);
            EXPECT_LT(checks, 60) << "link checks after the babble began";
        }
        for (int k = 0; k < e->m_nPointCount; ++k) ASSERT_TRUE(std::isfinite(e->YBuffer()[k]));
        for (int k = 0; k < std::min(e->m_nPointCount, 450); ++k)
            ASSERT_NEAR(e->YBuffer()[k], -e->XBuffer()[k] / kOhm, kStep) << k;
        if (c.fault == 1) {
            // The line is gone: the instrument is plugged in again.
            emus_.clear();
            Begin(20.0);
        } else {
            emu->SetStreamSilentAfter(-1);
            emu->SetStreamGarbageAfter(-1);
        }
        boxes_.boxes.clear();
        ClearRunControlFlags();
        auto next = Lsv(0.1f);
        ASSERT_EQ(next->Run(nullptr), 1);
        EXPECT_TRUE(boxes_.boxes.empty());
        EXPECT_EQ(next->m_nPointCount, 500);
        ExpectResistor(*next, kStep);
    }
}

// The teardown against an instrument that leaves link checks unanswered from a given frame
// on: a command that found no instrument through its retries goes out again once a later one
// finds the instrument answering; what never reached it is said in the run's one message,
// the cell only when its cell-off is among it, and such a run counts as one whose link was
// lost. The 500 points stay, and as every one of them came whole from a silent instrument (no
// noise in the checks), the message casts no doubt on them.
TEST_F(LoopCvTest, TheTeardownLeavesTheInstrumentIdleOrSaysWhatDidNotReachIt)
{
    constexpr int kToTheEnd = 100000;
    struct Row {
        const char* name;
        uint16_t after;  // the checks after the first frame of this code go unanswered ...
        bool armInRun;   // ... (armed at the first point: the code came in the setup too)
        int refused;     // ... this many of them
        bool keepCellOn; // the cell kept on after the run
        bool cellOn;     // at the instrument afterwards
        bool told;       // one message, "Link failed." with the end not confirmed
        bool cellSaid;   // ... and that the cell may still be on
    };
    const Row rows[] = {
        {"the cell-off refused through its retries, then answered", CMD_RUN_SWEEP, false, 11, false, false, false,
         false},
        {"the cell-off and everything after it refused", CMD_RUN_SWEEP, false, kToTheEnd, false, true, true, true},
        {"the last command refused", CMD_SET_RANGES, true, 11, false, false, true, false},
        {"the cell kept on, everything after the sweep refused", CMD_RUN_SWEEP, false, kToTheEnd, true, true, true,
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        emus_.clear();
        boxes_.boxes.clear();
        ClearRunControlFlags();
        g_bRotatorOn = 0; // the teardown's last two commands: ranges, then the run's end
        Begin(20.0);
        auto e = Lsv(0.1f);
        e->m_bKeepCellOn = r.keepCellOn ? 1 : 0;
        CRunEngine* engine = e.get();
        emulator::Emulator* emu = &Emu(1);
        if (!r.armInRun) emu->RefuseLinkChecksAfterFrame(r.after, r.refused);
        bool armed = !r.armInRun;
        platform::SetEventPump([&] {
            if (armed || engine->m_nPointCount == 0) return;
            emu->RefuseLinkChecksAfterFrame(r.after, r.refused);
            armed = true;
        });
        ASSERT_EQ(e->Run(nullptr), 1);
        platform::SetEventPump({});
        EXPECT_EQ(e->m_nPointCount, 500);
        ASSERT_TRUE(Eventually([&] { return test::EmulatorSettled(*emu, *device_); }));
        EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }), r.cellOn);
        EXPECT_EQ(e->m_block.I(171), r.told ? 0 : 1);
        EXPECT_EQ(e->m_bLinkLost, r.told ? 1 : 0);
        ASSERT_EQ(boxes_.boxes.size(), r.told ? 1u : 0u);
        if (!r.told) continue;
        const platform::MessageBoxRequest& box = boxes_.boxes[0];
        EXPECT_EQ(box.text.rfind("Link failed.", 0), 0u) << box.text;
        EXPECT_FALSE(Says(box, kEndNotConfirmedText)) << box.text;
        EXPECT_EQ(Says(box, kCellMayBeOnText), r.cellSaid) << box.text;
    }
}

// A babbling instrument in an i-t run: its noise is taken for points up to the run's end, and
// the teardown that finds no instrument says so once, with the cell and the data.
TEST_F(LoopCvTest, ABabblingInstrumentInAnItRunIsToldOnce)
{
    RegisterRunLoop(RunLoop::Amperometry, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunAmperometry(dc); });
    Begin(100.0, true);
    auto e = Engine(TECH_IT);
    e->m_fInitE = 0.1f;
    e->m_fSampleInterval = e->m_fSampleIntervalParam = 0.1f;
    e->m_fRunTimeParam = 5.0f;
    CRunEngine* engine = e.get();
    emulator::Emulator* emu = &Emu(1);
    bool armed = false;
    platform::SetEventPump([&] {
        if (armed || engine->m_nPointCount < 12) return;
        emu->SetStreamGarbageAfter(static_cast<long>(emu->Counts().sent) + 40);
        armed = true;
    });
    ASSERT_EQ(e->Run(nullptr), 1);
    platform::SetEventPump({});
    EXPECT_TRUE(armed);
    EXPECT_GE(e->m_nPointCount, 12);
    EXPECT_EQ(e->m_bLinkLost, 1);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    const platform::MessageBoxRequest& box = boxes_.boxes[0];
    EXPECT_EQ(box.text.rfind("Link failed.", 0), 0u) << box.text;
    EXPECT_TRUE(Says(box, kCellMayBeOnText)) << box.text;
    EXPECT_TRUE(Says(box, kEndNotConfirmedText)) << box.text;
}

} // namespace
} // namespace qrx
