// The document's run executor and the Control commands against the emulated instrument: a
// test loop reads the points of the emulator's data stream, so runs go end to end through the
// paint hook, and the words, increments, substitutions and file names are seen afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "document/app_settings.h"
#include "document/idle_update.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "emulator/data_encoder.h"
#include "link/calibration_values.h"
#include "link/data_mode.h"
#include "link/emulator_ports.h"
#include "platform/clock/local_time.h"
#include "platform/paths/paths.h"
#include "platform/scripted/scripted_host.h"
#include "platform/ui/frame.h"
#include "run/open_circuit_dialog.h"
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
            if (inspect_) inspect_(e);
            DataModeLayout layout;
            ASSERT_TRUE(DataModeLayoutOf(DataLoop::CvLsv, 3, &layout));
            if (silenceMs_ > 0) e.m_nDataSilenceMs = silenceMs_;
            OnInstrument(1, [&](emulator::Instrument& i) {
                i.StartActivity(std::make_unique<emulator::DataStreamActivity>(
                    layout, emulator::PointFeed{}, streamed_ >= 0 ? streamed_ : points_, 1.0, i.NowMs()));
                return 0;
            });
            for (int k = 0; k < points_ && !e.m_bLinkLost && !e.m_block.I(172); ++k) {
                const float v = e.ReadValue(nullptr, 2);
                if (e.m_bLinkLost) break;
                e.XBuffer()[k] = static_cast<float>(k);
                e.YBuffer()[k] = v;
                e.m_nPointCount = k + 1;
                if (k + 1 == hangAtPoint_) {
                    // The instrument hangs up at once, sending nothing more, and the loop
                    // reads on only once it has: the points read so far are kept.
                    Emu(1).SetStreamHangupAfter(static_cast<long>(Emu(1).Counts().sent));
                    EXPECT_TRUE(Eventually([&] { return Emu(1).HungUp(); }));
                }
            }
            if (finish_) finish_(e);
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
    int hangAtPoint_ = -1;   // the instrument hangs up once the loop has read this many points
    int streamed_ = -1;      // the instrument sends only this many points (-1: all)
    uint32_t silenceMs_ = 0; // the silence the loop allows (0: the engine's own)
    std::vector<float> seenInitE_;
    std::function<void(CRunEngine&)> inspect_; // looks at (and may change) the engine in the loop
    std::function<void(CRunEngine&)> finish_;  // the same at the loop's end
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
            // Flag 16 says the X values are stored: this loop's X (0, 1, 2, ...) lie on no
            // axis a reader computes.
            if (k == 16) continue;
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
    ASSERT_FALSE(boxes_.boxes.empty());
    EXPECT_EQ(boxes_.boxes.back().text, "lbdoc: Link failed.");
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
    hangAtPoint_ = 10;
    points_ = 40;
    streamed_ = 20; // at most 20 points can come, whatever the line holds at the hang-up
    const int result = RunOnce();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(doc_->m_bRunFailed, 1);
    EXPECT_GE(doc_->m_presentParams.m_nPointCount, 10);
    EXPECT_LE(doc_->m_presentParams.m_nPointCount, 20);
    EXPECT_TRUE(AllRunWordsClear());
}

TEST_F(RunExecutorTest, ADataTimeOutKeepsThePointsSoFarAndMarksTheRunFailed)
{
    Begin();
    points_ = 30;
    streamed_ = 12; // then the instrument falls silent
    silenceMs_ = 300;
    const int result = RunOnce();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(doc_->m_bRunFailed, 1);
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 12);
    EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, 12);
    EXPECT_EQ(doc_->m_presentParams.m_nRunYear, platform::LocalNow().year); // stamped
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
    platform::ScriptedHost host;
    host.Install();
    OnOpenCircuitPotential(*doc_);
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].request.text, "lbdoc: Link failed.");
    EXPECT_GE(host.Beeps(), 1);
    EXPECT_TRUE(host.Dialogs().empty());

    emulator::EmulatorOptions o;
    o.hasRestPotential = true;
    o.restPotential = 0.21;
    Begin(o);
    g_fAdcOffset[0] = 1e-7f; // a calibration is loaded: no calibration read
    std::string shown;
    host.QueueDialog(platform::DialogScript(open_circuit_ids::kTemplateId)
                         .Do([&](platform::Dialog& d) { shown = d.Item(open_circuit_ids::kPotential).GetText(); })
                         .Ok());
    OnOpenCircuitPotential(*doc_);
    ASSERT_EQ(host.Dialogs().size(), 1u);
    EXPECT_EQ(host.Dialogs()[0].caption, "Open Circuit Potential Measurement");
    EXPECT_EQ(shown, "0.21000");
    for (const auto& c : OpenCircuitTemplate().controls) {
        if (c.id == open_circuit_ids::kPotential) {
            EXPECT_NE(c.style & platform::kStyleReadOnly, 0u);
        }
    }
}

TEST_F(RunExecutorTest, ControlCommandsSetOnlyTheirWords)
{
    // Outside a run nothing moves.
    doc_->m_hooks.updatePauseButton = [] { ADD_FAILURE() << "no pause outside a run"; };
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
    std::vector<int32_t> buttonSaw; // the button is refreshed at once, with the new state
    doc_->m_hooks.updatePauseButton = [&] { buttonSaw.push_back(g_bPaused); };
    OnPauseResume(*doc_);
    EXPECT_EQ(g_bPaused, 1);
    OnPauseResume(*doc_);
    EXPECT_EQ(g_bPaused, 0);
    EXPECT_EQ(buttonSaw, (std::vector<int32_t>{1, 0}));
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

TEST_F(RunExecutorTest, TheEngineTakesTheSetupAndTheDocumentTakesTheRunBack)
{
    Begin();
    ParamSet& p = doc_->m_presentParams;
    for (int k = 0; k < 6; ++k) {
        p.m_fStepE[k] = 0.1f * float(k + 1);
        p.m_fStepT[k] = 1.0f + float(k);
        p.m_fSegInitE[k] = -0.1f * float(k);
        p.m_fSegFinalE[k] = 0.2f * float(k);
        p.m_fSegScanRate[k] = 0.01f * float(k + 1);
    }
    p.m_nFilter[0] = 2, p.m_nFilter[1] = 3, p.m_nFilter[2] = 4, p.m_nFilter[3] = 5, p.m_nFilter[4] = 6;
    p.m_fE2Diff = 0.05f;
    p.m_nSwitchBy = 1;
    g_appSettings.g_bCellOnBetweenRuns = 1;
    g_appSettings.g_bReturnToInitE = 0;
    g_appSettings.g_nScalesDuringRun = 2;
    g_strInstrumentInfo = std::string("SN 1234  ") + '\0' + "junk";
    g_bInstrumentInfoRead = 1;
    inspect_ = [](CRunEngine& e) {
        EXPECT_FLOAT_EQ(e.m_block.F(2), 0.3f);
        EXPECT_FLOAT_EQ(e.m_block.F(12), 1.0f);
        EXPECT_FLOAT_EQ(e.m_block.F(29), -0.5f);
        EXPECT_FLOAT_EQ(e.m_block.F(41), 1.0f);
        EXPECT_FLOAT_EQ(e.m_block.F(53), 0.06f);
        EXPECT_EQ(e.m_nPotentialFilter, 2);
        // The i/E choices pass the converter's rules; the others arrive as chosen.
        EXPECT_EQ(e.m_nSignalFilter, 4);
        EXPECT_EQ(e.m_nSignalFilter2, 6);
        EXPECT_FLOAT_EQ(e.m_fE2Offset, 0.05f);
        EXPECT_EQ(e.m_nCpMode, 1); // the switching priority
        EXPECT_EQ(e.m_bKeepCellOn, 1);
        EXPECT_EQ(e.m_bReturnToInitE, 0);
        // What the run itself changes comes back.
        e.m_block.F(3) = 0.77f;
        e.m_block.F(72) = 2.5e-6f;
        e.m_block.I(416) = 10;
        e.m_block.I(427) = 40;
        e.m_fEoc = -0.21f;
    };
    doc_->m_nPlotMode = 1;
    doc_->m_bBaselineMode = 1;
    doc_->m_bManualResultsMode = 1;
    doc_->m_strTitleText = "old.bin";
    ASSERT_EQ(RunOnce(), 1);
    EXPECT_FLOAT_EQ(p.m_fStepE[3], 0.77f);
    EXPECT_FLOAT_EQ(p.m_fStepE[0], 0.1f);
    EXPECT_FLOAT_EQ(p.m_fDepositionCharge, 2.5e-6f);
    EXPECT_EQ(p.m_nPartEnd[0], 10);
    EXPECT_EQ(p.m_nPartEnd[11], 40);
    EXPECT_FLOAT_EQ(p.m_fCenterE, -0.21f);
    EXPECT_EQ(p.m_strSerialNumber, "SN 1234");
    EXPECT_EQ(p.m_nFirstSegment, 1);
    EXPECT_EQ(p.m_nLastSegment, 2);
    EXPECT_EQ(p.m_nLastIndex, points_);
    EXPECT_EQ(p.m_bSourceExperiment, 1);
    EXPECT_EQ(doc_->m_strTitleText, "Run Unsaved");
    {
        // The next idle pass names the window after the run, not after a file.
        platform::CmdUI ui(0);
        doc_->IdleUpdate(ui);
        EXPECT_EQ(doc_->GetTitle(), "Run Unsaved");
    }
    EXPECT_EQ(doc_->m_nPlotMode, 0);
    EXPECT_EQ(doc_->m_bBaselineMode, 0);
    EXPECT_EQ(doc_->m_bManualResultsMode, 0);
    EXPECT_FLOAT_EQ(doc_->m_displayedParams.m_fStepE[3], 0.77f);
}

TEST_F(RunExecutorTest, TheSecondCurrentChannelRunsTheDualLoopAndMarksTheDataTwoChannel)
{
    Begin();
    doc_->m_presentParams.m_bSecondI = 1; // i2 recorded
    int dual = 0;
    RegisterRunLoop(RunLoop::CvDual, [&](CRunEngine& e, platform::DeviceContext*) {
        ++dual;
        EXPECT_EQ(e.m_bSecondChannel, 1);
        EXPECT_EQ(e.m_bSecondElectrode, 0);
        e.m_nPointCount = 1;
    });
    const int result = RunOnce();
    RegisterRunLoop(RunLoop::CvDual, {});
    ASSERT_EQ(result, 1);
    EXPECT_EQ(dual, 1);
    EXPECT_EQ(loops_, 0);
    EXPECT_EQ(doc_->m_presentParams.m_bSecondChannel, 1);
}

TEST_F(RunExecutorTest, SmoothAfterRunSmoothsTheNewDataEvenWithSmoothingSwitchedOff)
{
    Begin();
    // A zigzag the smoothing must flatten.
    finish_ = [](CRunEngine& e) {
        for (int k = 0; k < e.m_nPointCount; ++k) e.YBuffer()[k] = (k % 2 ? 1.0f : -1.0f) * 1e-6f;
    };
    doc_->m_bSmoothOverride = 0;
    g_appSettings.g_bSmoothAfterRun = 0;
    ASSERT_EQ(RunOnce(), 1);
    EXPECT_FLOAT_EQ(doc_->m_pYRaw[11], 1e-6f);
    g_appSettings.g_bSmoothAfterRun = 1;
    ASSERT_EQ(RunOnce(), 1);
    EXPECT_LT(std::fabs(doc_->m_pYRaw[11]), 0.9e-6f);
    EXPECT_EQ(doc_->m_bSmoothOverride, 0); // the switch is back as it was
}

TEST_F(RunExecutorTest, EveryPotentialIncrementMovesItsPotentialEachRun)
{
    Begin();
    ParamSet& p = doc_->m_presentParams;
    p.m_fFinalE = 0.1f, p.m_fHighE = 0.5f, p.m_fLowE = -0.5f, p.m_fE2 = 0.2f, p.m_fProbeE = 0.3f;
    for (int k = 0; k < 11; ++k) doc_->m_fRunIncr[k] = 0.01f * float(k + 1);
    std::vector<float> seen;
    inspect_ = [&](CRunEngine& e) {
        seen = {e.m_fFinalE, e.m_fHighE, e.m_fLowE, e.m_fE2, e.m_block.F(1), e.m_block.F(2), e.m_block.F(5)};
    };
    ASSERT_EQ(RunOnce(), 1);
    ASSERT_EQ(RunOnce(), 1);
    // Two runs: twice each increment.
    const std::vector<float> want = {0.1f + 0.04f, 0.5f + 0.06f, -0.5f + 0.08f, 0.2f + 0.10f, 0.10f, 0.12f, 0.18f};
    ASSERT_EQ(seen.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(seen[k], want[k], 1e-6) << k;
    EXPECT_NEAR(p.m_fProbeE, 0.3f + 0.02f, 1e-6);
    EXPECT_NEAR(p.m_fStepE[7], 0.22f, 1e-6); // E8
}

TEST_F(RunExecutorTest, ASeriesRunKeepsTheDisplayAndDoesNotBeep)
{
    Begin();
    doc_->m_bSeriesRun = 1;
    doc_->m_bDataSaved = 1;
    doc_->m_displayedParams.m_nPointCount = 5;
    doc_->m_strTitleText = "kept.bin";
    const int beeps = boxes_.beeps;
    ASSERT_EQ(RunOnce(), 1);
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, points_); // the run's data are there
    EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, 5);     // but not committed
    EXPECT_EQ(doc_->m_bDataSaved, 1);
    EXPECT_EQ(doc_->m_strTitleText, "kept.bin");
    EXPECT_EQ(boxes_.beeps, beeps);
    EXPECT_FALSE(doc_->m_strRunFilePath.empty());

    doc_->m_bSeriesRun = 0;
    ASSERT_EQ(RunOnce(), 1);
    EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, points_);
    EXPECT_EQ(boxes_.beeps, beeps + 1);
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

namespace qrx {
namespace {

// The iR step of the run: a manual 50 ohm at converter stage 4 (10 kOhm) is x = 50 / 10^4 x
// 100 = 0.5 of the word's 10, trunc(0.5 x 65535 / 10 + 0.1) = 3276, in range 0; Once clears
// the next-run flag after the run, Always keeps it; the run keeps the resistance it applied.
TEST_F(RunExecutorTest, ManualCompensationReachesTheInstrumentAndOnceEndsAfterTheRun)
{
    Begin();
    ParamSet& p = doc_->m_presentParams;
    p.m_nSensIndex = 3;
    p.m_fSensitivity = 1e-4f;
    doc_->m_bIrAutomatic = 0;
    doc_->m_fManualR = 50.0f;
    doc_->m_nIrRange = 0;
    doc_->m_nIrNextRun = 1;
    doc_->m_bIrAlways = 0;
    ASSERT_EQ(RunOnce(), 1);
    std::vector<std::vector<uint16_t>> comp, range;
    for (const auto& f : OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); })) {
        if (f.code == 57) comp.push_back(f.words);
        if (f.code == 46) range.push_back(f.words);
    }
    ASSERT_FALSE(comp.empty());
    ASSERT_FALSE(range.empty());
    EXPECT_EQ(comp[0], std::vector<uint16_t>{3276});
    EXPECT_EQ(range[0], std::vector<uint16_t>{0});
    EXPECT_EQ(doc_->m_nIrNextRun, 0);
    EXPECT_FLOAT_EQ(p.m_fIrCompR, 50.0f);
    EXPECT_FLOAT_EQ(doc_->m_displayedParams.m_fIrCompR, 50.0f);
    EXPECT_FLOAT_EQ(p.m_fIrCompDiffR, 0.0f);

    doc_->m_nIrNextRun = 1;
    doc_->m_bIrAlways = 1;
    ASSERT_EQ(RunOnce(), 1);
    EXPECT_EQ(doc_->m_nIrNextRun, 1);
    // A negative manual resistance is no compensation, not a wrapped word.
    doc_->m_fManualR = -50.0f;
    ASSERT_EQ(RunOnce(), 1);
    const auto frames = OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); });
    std::vector<uint16_t> last;
    for (const auto& f : frames)
        if (f.code == 57) last = f.words;
    EXPECT_EQ(last, std::vector<uint16_t>{0});
}

// A test made at one converter stage is dropped by a run at another in automatic mode.
TEST_F(RunExecutorTest, AnAutomaticTestOfAnotherStageIsDroppedBeforeTheRun)
{
    Begin();
    ParamSet& p = doc_->m_presentParams;
    doc_->m_bIrAutomatic = 1;
    doc_->m_bIrTested = 1;
    doc_->m_nIrNextRun = 1;
    doc_->m_nIrStage = p.m_nSensIndex + 2; // not the stage of this setup
    doc_->m_nIrRange = 1;
    p.m_fIrCompTestR = 80.0f;
    ASSERT_EQ(RunOnce(), 1);
    EXPECT_EQ(doc_->m_bIrTested, 0);
    EXPECT_EQ(doc_->m_nIrNextRun, 0);
    EXPECT_EQ(doc_->m_nIrRange, 0);
    EXPECT_FLOAT_EQ(p.m_fIrCompTestR, 0.0f);
    EXPECT_FLOAT_EQ(p.m_fIrCompR, 0.0f);
}

// The serial number the data carry: the information bytes as text, binary values left out.
TEST(InstrumentTextTest, KeepsTheCharactersAndLeavesBinaryBytesOut)
{
    const struct {
        std::string raw, text;
    } cases[] = {
        {std::string("SN 4711         ", 16), "SN 4711"},
        {std::string("\x84\x03              ", 16), ""}, // a model number as two bytes
        {std::string("AB\x01"
                     "C\x7F\x9F"
                     "D\0junk",
                     11),
         "ABCD"},                                           // controls out, NUL ends
        {std::string("\xE9t\xE9", 3), "\xC3\xA9t\xC3\xA9"}, // Latin-1 letters as UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(InstrumentText(c.raw), c.text);
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

// The settings of Cell Control and Other Control reach the instrument through Run Experiment:
// the stabilizing capacitor, the fan word of the run and after it, the working electrode's
// protection flag.
TEST_F(RunExecutorTest, CellAndFanSettingsReachTheInstrument)
{
    Begin();
    size_t mark = 0; // frames of the earlier runs
    auto frames = [&] {
        Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); });
    };
    auto codesOf = [&](uint16_t code) {
        std::vector<std::vector<uint16_t>> words;
        const auto all = frames();
        for (size_t k = mark; k < all.size(); ++k)
            if (all[k].code == code) words.push_back(all[k].words);
        return words;
    };
    struct Case {
        int stabCap, fanDuring, fanBetween;
        size_t capacitorOn;        // frames 38 of the run
        uint16_t setupFan, endFan; // the words of the setup's and the teardown's command 145
    };
    const Case cases[] = {
        {1, 1, 1, 1, 1, 1},
        {0, 1, 1, 0, 1, 1},
        {1, 0, 0, 1, 0, 0},
        {0, 0, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stabCap * 100 + c.fanDuring * 10 + c.fanBetween);
        mark = frames().size();
        doc_->m_bStabCapOn = c.stabCap;
        g_appSettings.g_bFanDuringRun = c.fanDuring;
        g_appSettings.g_bFanBetweenRuns = c.fanBetween;
        ASSERT_EQ(RunOnce(), 1);
        EXPECT_EQ(codesOf(38).size(), c.capacitorOn);
        const auto fan = codesOf(145);
        ASSERT_EQ(fan.size(), 2u);
        EXPECT_EQ(fan.front(), std::vector<uint16_t>{c.setupFan});
        EXPECT_EQ(fan.back(), std::vector<uint16_t>{c.endFan});
    }
}

// A CP run with hold times leaves the hold currents behind the potentials as the data's extra
// part, with their count; a run without holds has none.
TEST_F(RunExecutorTest, TheCpHoldCurrentCountComesBackWithTheData)
{
    Begin();
    ParamSet& p = doc_->m_presentParams;
    p.m_nTechnique = TECH_CP;
    RegisterRunLoop(RunLoop::Cp, [](CRunEngine& e, platform::DeviceContext*) {
        e.m_nPointCount = 5;
        e.m_nSegmentCount = 3;
        e.m_bCpCurrentPane = 1;
        for (int k = 0; k < 8; ++k) {
            e.XBuffer()[k] = 0.1f * float(k + 1);
            e.YBuffer()[k] = k < 5 ? 0.2f : 1e-6f * float(k);
        }
    });
    ASSERT_EQ(RunOnce(), 1);
    EXPECT_EQ(p.m_nPointCount, 5);
    EXPECT_EQ(p.m_bExtraData, 1);
    EXPECT_EQ(p.m_nExtraPoints, 3);
    EXPECT_EQ(doc_->m_displayedParams.m_nExtraPoints, 3);
    EXPECT_FLOAT_EQ(doc_->m_pYRaw[7], 7e-6f);

    RegisterRunLoop(RunLoop::Cp, [](CRunEngine& e, platform::DeviceContext*) {
        e.m_nPointCount = 5;
        e.m_nSegmentCount = 0;
        e.m_bCpCurrentPane = 0;
    });
    ASSERT_EQ(RunOnce(), 1);
    EXPECT_EQ(p.m_bExtraData, 0);
    EXPECT_EQ(p.m_nExtraPoints, 0);
    RegisterBuiltInRunLoops();
}

// A two-electrode run with electrode 1 off: the saved file keeps both currents, and the
// option words read back as the file holds them.
TEST_F(RunExecutorTest, ATwoElectrodeRunWithElectrodeOneOffKeepsItsCurrentsInTheFile)
{
    Begin();
    const platform::ScopedLocalTime at({2019, 3, 4, 5, 6, 7});
    ParamSet& p = doc_->m_presentParams;
    p.m_bElectrodeOn[0] = 0;
    p.m_bSecondI = 1;
    constexpr int n = 12;
    RegisterRunLoop(RunLoop::CvDual, [](CRunEngine& e, platform::DeviceContext*) {
        e.m_nPointCount = n;
        e.m_bTwoChannel = 1;
        for (int k = 0; k < n; ++k) {
            e.XBuffer()[k] = e.XBuffer()[n + k] = 0.01f * float(k);
            e.YBuffer()[k] = 1e-6f * float(k + 1);
            e.YBuffer()[n + k] = -2e-6f * float(k + 1);
        }
    });
    g_appSettings.g_bAutoSaveAfterRun = 1;
    const int result = RunOnce();
    RegisterRunLoop(RunLoop::CvDual, {});
    ASSERT_EQ(result, 1);
    const std::string path = doc_->m_strAutoSavePath;
    ASSERT_TRUE(std::filesystem::exists(path)) << path;

    CLbDoc reopened;
    ASSERT_TRUE(reopened.AllocateDataArrays(size_t(g_nDataLength)));
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    const ParamSet& q = reopened.m_presentParams;
    EXPECT_EQ(q.m_nPointCount, n);
    EXPECT_EQ(q.m_bSecondChannel, 1);
    for (int k = 0; k < n; ++k) {
        EXPECT_FLOAT_EQ(reopened.m_pYRaw[size_t(k)], 1e-6f * float(k + 1)) << k;
        EXPECT_FLOAT_EQ(reopened.m_pYRaw[size_t(n + k)], -2e-6f * float(k + 1)) << k;
    }
    // Saved again, the reopened set writes the same file.
    const std::string again = path + ".again.bin";
    reopened.m_strAutoSavePath = again;
    reopened.m_nSaveMode = 1;
    ASSERT_TRUE(reopened.SaveDataFile());
    CLbDoc third;
    ASSERT_TRUE(third.AllocateDataArrays(size_t(g_nDataLength)));
    ASSERT_TRUE(third.OnOpenDocument(again));
    for (int k = 0; k < 2 * n; ++k) EXPECT_FLOAT_EQ(third.m_pYRaw[size_t(k)], reopened.m_pYRaw[size_t(k)]) << k;
    EXPECT_EQ(third.m_presentParams.m_bElectrodeOn[0], q.m_bElectrodeOn[0]);
    EXPECT_EQ(third.m_presentParams.m_bSecondChannel, 1);
    std::filesystem::remove(path);
    std::filesystem::remove(again);
}

// Run Experiment shows a minimised main window again before the run draws.
TEST_F(RunExecutorTest, RunExperimentRestoresAMinimisedMainWindow)
{
    Begin();
    platform::MainFrame frame;
    MainFrameDocLink link(frame);
    doc_->m_pFrameLink = &link;
    frame.SetMinimized(true);
    OnRunExperiment(*doc_);
    EXPECT_FALSE(frame.Minimized());
    EXPECT_EQ(doc_->m_bRunning, 1);
    doc_->m_pFrameLink = nullptr;
}

} // namespace
} // namespace qrx
