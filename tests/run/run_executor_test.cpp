// The document's run executor and the Control commands against the emulated instrument: a
// test loop reads the points of the emulator's data stream, so runs go end to end through the
// paint hook, and the words, increments, substitutions and file names are seen afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "emulator/data_encoder.h"
#include "link/calibration_values.h"
#include "link/data_mode.h"
#include "link/emulator_ports.h"
#include "platform/clock/local_time.h"
#include "platform/paths/paths.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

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

bool AllRunWordsClear()
{
    return !g_bSkipRequest && !g_bScanStarted && !g_bStopRequest && !g_bPaused && !g_bReverseRequest &&
           !g_bZeroCurrentRequest && !g_bZeroTimeRequest && !g_bRunning;
}

class RunExecutorTest : public test::EmulatorPortsTest {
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
        savedSettings_ = g_appSettings;
        doc_ = std::make_unique<CLbDoc>();
        ASSERT_TRUE(doc_->AllocateDataArrays(size_t(g_nDataLength)));
        doc_->m_nModel = kModelNumberSm00;
        ParamSet& p = doc_->m_presentParams;
        p.m_nTechnique = TECH_CV;
        p.m_fInitE = 0.0f;
        p.m_fHighE = 0.5f;
        p.m_fLowE = 0.0f;
        p.m_fFinalE = 0.0f;
        p.m_fScanRate = 0.1f;
        p.m_fSegments = 2;
        p.m_fSampleInterval = 0.001f;
        p.m_nSensIndex = 5;
        p.m_fSensitivity = 1e-6f;
        InstallRunExecutor(*doc_);
        // The test loop: the instrument streams `points_` single 2-byte values, the loop
        // reads them into the run buffers.
        RegisterRunLoop(RunLoop::Cv, [this](CRunEngine& e, platform::DeviceContext*) {
            ++loops_;
            seenInitE_.push_back(e.m_fInitE);
            DataModeLayout layout;
            ASSERT_TRUE(DataModeLayoutOf(DataLoop::CvLsv, 3, &layout));
            if (hangAfterBytes_ >= 0)
                Emu(1).SetStreamHangupAfter(static_cast<long>(Emu(1).Counts().sent) + hangAfterBytes_);
            OnInstrument(1, [&](emulator::Instrument& i) {
                i.StartActivity(std::make_unique<emulator::DataStreamActivity>(layout, emulator::PointFeed{}, points_,
                                                                               1.0, i.NowMs()));
                return 0;
            });
            for (int k = 0; k < points_ && !e.m_bLinkLost && !e.m_block.I(172); ++k) {
                const float v = e.ReadValue(nullptr, 2);
                if (e.m_bLinkLost) break;
                e.XBuffer()[k] = static_cast<float>(k);
                e.YBuffer()[k] = v;
                e.m_nPointCount = k + 1;
            }
        });
    }
    void TearDown() override
    {
        RegisterRunLoop(RunLoop::Cv, {});
        doc_.reset();
        g_appSettings = savedSettings_;
        platform::SetMessageBoxHost(nullptr);
        g_fAdcOffset[0] = savedOffset_;
        g_bInstrumentInfoRead = 0;
        g_strInstrumentInfo.clear();
        ClearRunControlFlags();
        g_bRunning = 0;
        EmulatorPortsTest::TearDown();
    }
    void Begin(emulator::EmulatorOptions options = {})
    {
        StartEmulatorOn(1, options);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    // Run Experiment, then the paint that starts the run.
    int RunOnce()
    {
        OnRunExperiment(*doc_);
        EXPECT_EQ(doc_->m_bRunning, 1);
        EXPECT_EQ(doc_->m_bRunStarted, 0);
        doc_->m_bRunStarted = 1;
        return ExecuteRun(*doc_, nullptr);
    }

    Boxes boxes_;
    std::unique_ptr<CLbDoc> doc_;
    CAppSettings savedSettings_;
    float savedOffset_ = 0.0f;
    int points_ = 40;
    int loops_ = 0;
    long hangAfterBytes_ = -1; // the instrument hangs up this many bytes into the stream
    std::vector<float> seenInitE_;
};

TEST_F(RunExecutorTest, RunsEndToEndManyTimesWithIncrementsAndCleanWords)
{
    Begin();
    doc_->m_fRunIncr[0] = 0.05f;
    for (int run = 1; run <= 3; ++run) {
        ASSERT_EQ(RunOnce(), 1) << run;
        EXPECT_TRUE(AllRunWordsClear());
        EXPECT_EQ(doc_->m_bRunning, 0);
        EXPECT_EQ(doc_->m_bRunFailed, 0);
        EXPECT_EQ(doc_->m_presentParams.m_nPointCount, points_);
        EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, points_);
        EXPECT_EQ(doc_->m_bDataSaved, 0);
        EXPECT_FLOAT_EQ(doc_->m_pXRaw[size_t(points_ - 1)], float(points_ - 1));
    }
    EXPECT_EQ(loops_, 3);
    ASSERT_EQ(seenInitE_.size(), 3u);
    EXPECT_NEAR(seenInitE_[0], 0.05f, 1e-6);
    EXPECT_NEAR(seenInitE_[1], 0.10f, 1e-6);
    EXPECT_NEAR(seenInitE_[2], 0.15f, 1e-6);
}

TEST_F(RunExecutorTest, ARunIsStampedAndNamedAndSavedOnlyWithAutoSave)
{
    Begin();
    const platform::ScopedLocalTime at({2018, 7, 20, 14, 30, 5});
    const std::string expected = platform::ProgramBase() + "/20180720_143005_CV.bin";
    std::filesystem::remove(expected);
    g_appSettings.g_bAutoSaveAfterRun = 0;
    ASSERT_EQ(RunOnce(), 1);
    const ParamSet& p = doc_->m_presentParams;
    EXPECT_EQ(p.m_nRunYear, 2018);
    EXPECT_EQ(p.m_nRunMonth, 7);
    EXPECT_EQ(p.m_nRunDay, 20);
    EXPECT_EQ(p.m_nRunHour, 14);
    EXPECT_EQ(p.m_nRunMinute, 30);
    EXPECT_EQ(p.m_nRunSecond, 5);
    EXPECT_EQ(doc_->m_strRunFilePath, expected);
    EXPECT_FALSE(std::filesystem::exists(expected));

    g_appSettings.g_bAutoSaveAfterRun = 1;
    ASSERT_EQ(RunOnce(), 1);
    EXPECT_TRUE(std::filesystem::exists(expected));
    std::filesystem::remove(expected);
}

TEST_F(RunExecutorTest, ARunAtPointInterval2234IsMarkedAsDataPointRemoving)
{
    Begin();
    // Flag 11 of the processing history is "Data Point Removing"; no other interval sets it.
    for (const int32_t interval : {2234, 1, 2233, 1234}) {
        g_appSettings.g_nTextPointInterval = interval;
        ASSERT_EQ(RunOnce(), 1) << interval;
        for (int k = 0; k < 18; ++k) {
            const int32_t want = interval == 2234 && k == 11 ? 1 : 0;
            EXPECT_EQ(doc_->m_presentParams.m_bProcessed[k], want) << interval << " flag " << k;
            EXPECT_EQ(doc_->m_displayedParams.m_bProcessed[k], want) << interval << " flag " << k;
        }
    }
}

TEST_F(RunExecutorTest, ARefusedRunKeepsTheDisplayedDataAndClearsTheWords)
{
    // No instrument: the run entry refuses at its link check.
    doc_->m_pXRaw[0] = 7.0f;
    doc_->m_displayedParams.m_nPointCount = 12;
    doc_->m_bDataSaved = 1;
    EXPECT_EQ(RunOnce(), 0);
    EXPECT_EQ(doc_->m_bRunFailed, 1);
    EXPECT_EQ(doc_->m_bDataSaved, 1);
    EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, 12);
    EXPECT_FLOAT_EQ(doc_->m_pXRaw[0], 7.0f);
    EXPECT_TRUE(AllRunWordsClear());
    EXPECT_EQ(doc_->m_bRunning, 0);
}

TEST_F(RunExecutorTest, OpenCircuitWithoutALinkChangesNothingAndDoesNotRun)
{
    doc_->m_bInitEAtOcp = 1;
    doc_->m_bHighEAtOcp = 1;
    doc_->m_presentParams.m_fInitE = 0.2f;
    doc_->m_presentParams.m_fHighE = 0.7f;
    EXPECT_EQ(RunOnce(), 0);
    EXPECT_FLOAT_EQ(doc_->m_presentParams.m_fInitE, 0.2f);
    EXPECT_FLOAT_EQ(doc_->m_presentParams.m_fHighE, 0.7f);
    EXPECT_EQ(doc_->m_bRunFailed, 1);
    EXPECT_EQ(loops_, 0);
    EXPECT_TRUE(AllRunWordsClear());
}

TEST_F(RunExecutorTest, CentreOptionMeasuresNothingAndStartsAtZero)
{
    Begin();
    doc_->m_bInitEAtOcp = 1;
    doc_->m_bOcpCenter = 1;
    doc_->m_presentParams.m_fInitE = 0.3f;
    ASSERT_EQ(RunOnce(), 1);
    ASSERT_EQ(seenInitE_.size(), 1u);
    EXPECT_FLOAT_EQ(seenInitE_[0], 0.0f);
}

TEST_F(RunExecutorTest, OpenCircuitPotentialIsRoundedToTheMillivoltAbove)
{
    emulator::EmulatorOptions o;
    o.hasRestPotential = true;
    o.restPotential = 0.1234;
    Begin(o);
    doc_->m_bInitEAtOcp = 1;
    ASSERT_EQ(RunOnce(), 1);
    EXPECT_NEAR(doc_->m_presentParams.m_fInitE, 0.123f, 1e-6);
}

TEST_F(RunExecutorTest, OpenCircuitPotentialIsRoundedToTheMillivoltBelow)
{
    emulator::EmulatorOptions o;
    o.hasRestPotential = true;
    o.restPotential = -0.1236;
    Begin(o);
    doc_->m_bInitEAtOcp = 1;
    doc_->m_bLowEAtOcp = 1;
    ASSERT_EQ(RunOnce(), 1);
    EXPECT_NEAR(doc_->m_presentParams.m_fInitE, -0.124f, 1e-6);
    EXPECT_NEAR(doc_->m_presentParams.m_fLowE, -0.124f, 1e-6);
}

TEST_F(RunExecutorTest, AHangUpMidRunKeepsThePointsSoFarAndMarksTheRunFailed)
{
    Begin();
    hangAfterBytes_ = 20; // ten values
    points_ = 40;
    const int result = RunOnce();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(doc_->m_bRunFailed, 1);
    EXPECT_GT(doc_->m_presentParams.m_nPointCount, 0);
    EXPECT_LT(doc_->m_presentParams.m_nPointCount, points_);
    EXPECT_TRUE(AllRunWordsClear());
}

TEST_F(RunExecutorTest, CpAboveTheLimitWithoutBoosterIsClampedAndKept)
{
    doc_->m_presentParams.m_nTechnique = TECH_CP;
    doc_->m_presentParams.m_fCurrent = 0.3f;
    doc_->m_presentParams.m_fCurrent2 = -0.4f;
    RunOnce(); // no instrument: refused, but the limit stays
    EXPECT_FLOAT_EQ(doc_->m_presentParams.m_fCurrent, 0.25f);
    EXPECT_FLOAT_EQ(doc_->m_presentParams.m_fCurrent2, -0.25f);
    ASSERT_FALSE(boxes_.boxes.empty());
    EXPECT_EQ(boxes_.boxes.front().caption, "Warning");
}

TEST_F(RunExecutorTest, CcWithTheBoosterLeavesTheIntegratorForTheConverter)
{
    Begin();
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().hardwareOption = 3; // a current booster
        return 0;
    });
    doc_->m_presentParams.m_nTechnique = TECH_CC;
    doc_->m_presentParams.m_nSensIndex = 12;
    RunOnce(); // the run itself may be refused by the rules of CC; the change comes first
    ASSERT_FALSE(boxes_.boxes.empty());
    EXPECT_EQ(boxes_.boxes.front().caption, "Warning");
    EXPECT_EQ(doc_->m_presentParams.m_nSensIndex, 4);
    EXPECT_FLOAT_EQ(doc_->m_presentParams.m_fSensitivity, 1e-5f);
    EXPECT_EQ(doc_->m_nHwOptionMode, 3);
    EXPECT_TRUE(AllRunWordsClear());
}

TEST_F(RunExecutorTest, OpenCircuitPotentialCommandShowsTheRestPotentialOrTheLinkError)
{
    OnOpenCircuitPotential(*doc_);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "lbdoc: Link failed.");
    EXPECT_GE(boxes_.beeps, 1);

    boxes_.boxes.clear();
    emulator::EmulatorOptions o;
    o.hasRestPotential = true;
    o.restPotential = 0.21;
    Begin(o);
    g_fAdcOffset[0] = 1e-7f; // a calibration is loaded: no calibration read
    OnOpenCircuitPotential(*doc_);
    ASSERT_FALSE(boxes_.boxes.empty());
    EXPECT_EQ(boxes_.boxes.back().text, "Open Circuit Potential (V): 0.21000");
    EXPECT_EQ(boxes_.boxes.back().caption, "Open Circuit Potential Measurement");
}

TEST_F(RunExecutorTest, ControlCommandsSetOnlyTheirWords)
{
    // Outside a run nothing moves.
    OnPauseResume(*doc_);
    OnStopRun(*doc_);
    OnZeroCurrent(*doc_);
    EXPECT_TRUE(AllRunWordsClear());

    doc_->m_bRunning = 1;
    g_bScanStarted = 1;
    OnRunExperiment(*doc_); // a second Run Experiment skips the waiting stage
    EXPECT_EQ(g_bSkipRequest, 1);
    EXPECT_EQ(g_bScanStarted, 0);
    OnReverseScan(*doc_); // the sweep has not started
    EXPECT_EQ(g_bReverseRequest, 0);
    g_bScanStarted = 1;
    OnReverseScan(*doc_);
    EXPECT_EQ(g_bReverseRequest, 1);
    OnPauseResume(*doc_);
    EXPECT_EQ(g_bPaused, 1);
    OnPauseResume(*doc_);
    EXPECT_EQ(g_bPaused, 0);
    OnZeroCurrent(*doc_);
    OnZeroTime(*doc_);
    EXPECT_EQ(g_bZeroCurrentRequest, 1);
    EXPECT_EQ(g_bZeroTimeRequest, 1);

    // Stop during a CV fit's simulation stops only the fit.
    doc_->m_bCvFitRunning = 1;
    OnStopRun(*doc_);
    EXPECT_EQ(doc_->m_cvFit.m_bStopRequest, 1);
    EXPECT_EQ(g_bStopRequest, 0);
    EXPECT_EQ(doc_->m_bStopRequested, 0);
    doc_->m_bCvFitRunning = 0;
    OnStopRun(*doc_);
    EXPECT_EQ(g_bStopRequest, 1);
    EXPECT_EQ(doc_->m_bStopRequested, 1);
    doc_->m_bRunning = 0;
}

TEST(RunOptions, TheTriggerOptionOfTheParametersIsTheConfigurations)
{
    const int32_t was = g_appSettings.g_bExternalTrigger;
    g_bExtTrigger = 1;
    EXPECT_EQ(g_appSettings.g_bExternalTrigger, 1);
    g_appSettings.g_bExternalTrigger = 0;
    EXPECT_EQ(g_bExtTrigger, 0);
    g_appSettings.g_bExternalTrigger = was;
}

TEST_F(RunExecutorTest, RoundingToTheMillivoltTakesHalvesAwayFromZero)
{
    EXPECT_NEAR(RoundToMillivolt(0.1234f), 0.123f, 1e-7);
    EXPECT_NEAR(RoundToMillivolt(-0.1236f), -0.124f, 1e-7);
    EXPECT_NEAR(RoundToMillivolt(0.0005f), 0.001f, 1e-7);
    EXPECT_NEAR(RoundToMillivolt(-0.0005f), -0.001f, 1e-7);
}

} // namespace
} // namespace qrx
