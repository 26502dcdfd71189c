// Control > Repetitive Runs end to end against the emulated instrument: the settings dialog
// starts the series; every run is a Run Experiment carried out by a stand-in for the plot
// view's paint inside the event pump, with a test loop reading the emulator's data stream.
// Seen afterwards: the numbered files, the average, the report, the waits between runs on
// the fake clock, the trigger wait with the emulator's trigger byte and ESC, and the ends of
// a series (Stop Run, "&End Run", a run that never starts, no base name).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "repetitive/repetitive_commands.h"
#include "cell/repetitive_dialogs.h"
#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "document/ui_mode_flags.h"
#include "emulator/data_encoder.h"
#include "files/data_file_rec.h"
#include "link/calibration_values.h"
#include "link/data_mode.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "link/repetitive_prompt.h"
#include "platform/scripted/scripted_host.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using platform::DialogScript;
using test::Eventually;
namespace ids = mrun_ids;
namespace pids = mrun_prompt_ids;

struct Settings {
    std::string base;
    int runs = 1;
    int prompt = 0;
    int interval = 0;
    bool average = false;
    bool report = false;
};

std::unique_ptr<CDataFileRec> Load(const std::string& path)
{
    auto rec = std::make_unique<CDataFileRec>();
    rec->m_bLoading = 1;
    rec->m_hdr[4] = DATA_FILE_ID;
    if (!rec->OpenForRead(path) || rec->TransferFile() != 1) return nullptr;
    return rec;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class RepetitiveRuns : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ClearRunControlFlags();
        host_.Install();
        savedSettings_ = g_appSettings;
        savedOffset_ = g_fAdcOffset[0];
        g_fAdcOffset[0] = 1e-7f; // a calibration is loaded: no calibration read
        g_bInstrumentInfoRead = 0;
        g_strInstrumentInfo.clear();
        g_appSettings.g_bAutoSaveAfterRun = 0;
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_bSaveTextAsWell = 0;
        doc_ = std::make_unique<CLbDoc>();
        ASSERT_TRUE(doc_->AllocateDataArrays(size_t(g_nDataLength)));
        doc_->m_nModel = kModelNumberSm00;
        ParamSet& p = doc_->m_presentParams;
        p.m_nTechnique = TECH_CV;
        p.m_fInitE = 0.0f;
        p.m_fHighE = 0.5f;
        p.m_fLowE = 0.0f;
        p.m_fScanRate = 0.1f;
        p.m_fSegments = 2;
        p.m_fSampleInterval = 0.001f;
        p.m_nSensIndex = 5;
        p.m_fSensitivity = 1e-6f;
        p.m_bElectrodeOn[0] = 1; // the files keep the currents of the electrodes that are on
        InstallRunExecutor(*doc_);
        // The test loop: the instrument streams the points, the loop reads them; x and y carry
        // the run's number so that the runs differ.
        RegisterRunLoop(RunLoop::Cv, [this](CRunEngine& e, platform::DeviceContext*) {
            const int run = ++loops_;
            DataModeLayout layout;
            ASSERT_TRUE(DataModeLayoutOf(DataLoop::CvLsv, 3, &layout));
            OnInstrument(1, [&](emulator::Instrument& i) {
                i.StartActivity(std::make_unique<emulator::DataStreamActivity>(layout, emulator::PointFeed{}, kPoints,
                                                                               1.0, i.NowMs()));
                return 0;
            });
            for (int k = 0; k < kPoints && !e.m_bLinkLost; ++k) {
                const float v = e.ReadValue(nullptr, 2);
                e.XBuffer()[k] = float(k) * 0.001f + float(run);
                e.YBuffer()[k] = v + float(100 * run + k);
                e.m_nPointCount = k + 1;
            }
            if (during_) during_(run);
        });
        RegisterDocumentSeriesCommands(target_, *doc_);
        // The event pump, standing in for the plot view too: a requested run starts in the paint.
        platform::SetEventPump([this] {
            host_.Pump();
            if (doc_ && doc_->m_bRunning && !doc_->m_bRunStarted) {
                doc_->m_bRunStarted = 1;
                ExecuteRun(*doc_, nullptr);
            }
        });
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root && *root ? root : "/tmp") / "series-runs" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        base_ = (dir_ / "cv").string();
        emulator::EmulatorOptions o;
        o.model = "Sm00";
        StartEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    void TearDown() override
    {
        platform::SetEventPump({});
        SetRepetitivePrompt({});
        RegisterBuiltInRunLoops();
        doc_.reset();
        g_appSettings = savedSettings_;
        g_fAdcOffset[0] = savedOffset_;
        g_bInstrumentInfoRead = 0;
        g_strInstrumentInfo.clear();
        ClearRunControlFlags();
        g_bRunning = 0;
        EmulatorPortsTest::TearDown();
    }

    // Opens Repetitive Runs, enters the settings and presses "Repetitive Run"; the scripts of
    // the waits follow.
    void StartSeries(const Settings& s, std::vector<DialogScript> waits = {})
    {
        DialogScript script(ids::kTemplateId);
        script.SetText(ids::kBaseName, s.base)
            .SetText(ids::kRuns, std::to_string(s.runs))
            .SetText(ids::kInterval, std::to_string(s.interval))
            .Check(ids::kAverage, s.average ? 1 : 0)
            .Check(ids::kReport, s.report ? 1 : 0)
            .Check(ids::kPromptNone + s.prompt)
            .Click(ids::kStartRuns);
        host_.QueueDialog(script);
        for (DialogScript& w : waits) host_.QueueDialog(std::move(w));
        ASSERT_TRUE(target_.ExecuteCommand(ID_REPETITIVE_RUNS));
    }
    bool Exists(int n, const char* ext = ".bin") const { return fs::exists(base_ + std::to_string(n) + ext); }
    int Count(int dialogId) const
    {
        int n = 0;
        for (const auto& d : host_.Dialogs()) n += d.templateId == dialogId;
        return n;
    }
    emulator::InstrumentState State()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    }
    // Lets `ms` pass on the fake clock, then the prompt's timer fires.
    DialogScript& Tick(DialogScript& s, uint32_t ms)
    {
        return s.Do([this, ms](platform::Dialog&) { clock_.Advance(ms); }).Timer(pids::kTimerId);
    }

    static constexpr int kPoints = 40;
    platform::ScriptedHost host_;
    platform::CommandTarget target_;
    std::unique_ptr<CLbDoc> doc_;
    CAppSettings savedSettings_;
    float savedOffset_ = 0.0f;
    int loops_ = 0;
    std::function<void(int run)> during_;
    fs::path dir_;
    std::string base_;
};

TEST(RepetitiveBaseNames, AreCutAtTheFirstDotOfTheLastComponent)
{
    struct Row {
        const char* in;
        const char* out;
    } const rows[] = {{"/data/cv.bin", "/data/cv"},
                      {"/data/v1.2/cv.bin", "/data/v1.2/cv"},
                      {"/data/v1.2/cv", "/data/v1.2/cv"},
                      {"/data/cv.x.bin", "/data/cv"},
                      {"/data/.hidden", "/data/.hidden"},
                      {"cv.bin", "cv"},
                      {"", ""}};
    for (const Row& r : rows) EXPECT_EQ(RepetitiveBaseName(r.in), r.out) << r.in;
}

TEST_F(RepetitiveRuns, ThreeRunsWithAveragingWriteTheFilesTheMeanAndTheReport)
{
    StartSeries({base_ + ".bin", 3, 0, 0, true, true});
    EXPECT_EQ(loops_, 3);
    EXPECT_EQ(doc_->m_strRepBaseName, base_); // stored without its extension
    std::unique_ptr<CDataFileRec> runs[4];
    for (int n = 0; n <= 3; ++n) {
        runs[n] = Load(base_ + std::to_string(n) + ".bin");
        ASSERT_TRUE(runs[n]) << n;
        EXPECT_EQ(runs[n]->m_hdr[38], kPoints);
    }
    for (int k = 0; k < kPoints; ++k) {
        float sum = 0.0f;
        for (int n = 1; n <= 3; ++n) sum += runs[n]->m_pDataY[size_t(k)];
        EXPECT_EQ(runs[0]->m_pDataY[size_t(k)], sum / 3.0f) << k;
        EXPECT_EQ(runs[0]->m_pDataX[size_t(k)], runs[3]->m_pDataX[size_t(k)]) << k;
    }
    EXPECT_NE(runs[1]->m_pDataY[5], runs[3]->m_pDataY[5]);
    // Afterwards the average is the present data, committed for display.
    EXPECT_EQ(doc_->m_pYRaw[7], runs[0]->m_pDataY[7]);
    EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, kPoints);
    EXPECT_EQ(doc_->m_strTitleText, "cv0.bin"); // the bare name, as an opened file shows
    EXPECT_EQ(doc_->m_nSaveMode, 0);
    EXPECT_FALSE(doc_->m_bInSeries);
    EXPECT_EQ(doc_->m_bSeriesRun, 0);
    // The report: one CR LF line per run (the average is no run of the series).
    const std::string report = ReadText(base_ + "Rep.txt");
    size_t at = 0;
    for (int n = 1; n <= 3; ++n) {
        const std::string head = base_ + std::to_string(n) + ".bin\t";
        ASSERT_EQ(report.compare(at, head.size(), head), 0) << report;
        at = report.find("\r\n", at);
        ASSERT_NE(at, std::string::npos);
        at += 2;
    }
    EXPECT_EQ(at, report.size());
    EXPECT_GE(host_.Beeps(), 1);
}

TEST_F(RepetitiveRuns, TextFilesAsWellLeaveTheAverageAsItIs)
{
    g_appSettings.g_bSaveTextAsWell = 1;
    StartSeries({base_, 2, 0, 0, true, false});
    EXPECT_EQ(loops_, 2);
    for (int n = 0; n <= 2; ++n) {
        EXPECT_TRUE(Exists(n)) << n;
        EXPECT_TRUE(Exists(n, ".txt")) << n;
    }
    auto r0 = Load(base_ + "0.bin"), r1 = Load(base_ + "1.bin"), r2 = Load(base_ + "2.bin");
    ASSERT_TRUE(r0 && r1 && r2);
    for (int k = 0; k < kPoints; ++k)
        EXPECT_EQ(r0->m_pDataY[size_t(k)], (r1->m_pDataY[size_t(k)] + r2->m_pDataY[size_t(k)]) / 2.0f) << k;
    // Named after the data file that holds the average, not after the listing beside it.
    EXPECT_EQ(doc_->m_strTitleText, "cv0.bin");
    EXPECT_EQ(doc_->m_strFilePath, base_ + "0.bin");
    EXPECT_EQ(doc_->m_strLastDataPath, base_ + "0.bin");
}

TEST_F(RepetitiveRuns, StopRunInRunTwoKeepsRunOneOnlyAndAOneLineReport)
{
    during_ = [this](int run) {
        if (run == 2) OnStopRun(*doc_);
    };
    StartSeries({base_, 3, 0, 0, true, true});
    EXPECT_EQ(loops_, 2);
    EXPECT_TRUE(Exists(1));
    EXPECT_FALSE(Exists(2));
    EXPECT_FALSE(Exists(3));
    EXPECT_FALSE(Exists(0)); // no average
    const std::string report = ReadText(base_ + "Rep.txt");
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    EXPECT_FALSE(doc_->m_bInSeries);
    // The stopped run's points are the data on display, in no file: run one's file keeps its
    // own points and neither its name nor its path stays with them.
    EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, kPoints);
    EXPECT_EQ(doc_->m_pYRaw[3], doc_->m_pYDisp[3]);
    EXPECT_EQ(doc_->m_strTitleText, kRunUnsavedTitle);
    EXPECT_EQ(doc_->m_bDataSaved, 0);
    EXPECT_EQ(doc_->m_strFilePath, "");
    EXPECT_EQ(doc_->m_strLastDataPath, "");
    const auto first = Load(base_ + "1.bin");
    ASSERT_TRUE(first);
    // Each run adds a hundred times its number to its currents: these are run two's.
    EXPECT_NEAR(doc_->m_pYRaw[3] - first->m_pDataY[3], 100.0f, 50.0f);
}

TEST_F(RepetitiveRuns, EndRunInTheManualPromptAfterRunOneShowsRunOne)
{
    DialogScript ready(pids::kManualTemplate);
    std::string shown[3];
    ready.Do([&](platform::Dialog& d) {
        shown[0] = d.GetItemText(pids::kBaseName);
        shown[1] = d.GetItemText(pids::kNextRun);
        shown[2] = d.GetItemText(pids::kTotalRuns);
    });
    Tick(ready, 2500).Do([&](platform::Dialog& d) { shown[0] += "|" + d.GetItemText(pids::kTimeShown); }).Cancel();
    StartSeries({base_, 3, 1, 0, true, true}, {ready});
    EXPECT_EQ(loops_, 1);
    EXPECT_EQ(shown[0], base_ + "|2");
    EXPECT_EQ(shown[1], "2");
    EXPECT_EQ(shown[2], "3");
    EXPECT_TRUE(Exists(1));
    EXPECT_FALSE(Exists(2));
    EXPECT_FALSE(Exists(0));
    // The display is rebuilt from run 1, named after its file.
    EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, kPoints);
    EXPECT_EQ(doc_->m_strTitleText, "cv1.bin");
    const std::string report = ReadText(base_ + "Rep.txt");
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
}

TEST_F(RepetitiveRuns, AnEmptyBaseNameAnsweredYesRunsButWritesNothing)
{
    host_.AnswerMessageBox(platform::MbResult::Yes);
    StartSeries({"", 2, 0, 0, true, true});
    EXPECT_EQ(loops_, 2);
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text,
              "No file base name is given. Data will not be saved. Do you still want to continue?");
    EXPECT_TRUE(fs::is_empty(dir_));
    EXPECT_EQ(doc_->m_strTitleText, "Run Unsaved");
    EXPECT_EQ(doc_->m_bDataSaved, 0);
}

TEST_F(RepetitiveRuns, ExistingFilesAreCountedAndNoKeepsThem)
{
    for (int n : {0, 2}) std::ofstream(base_ + std::to_string(n) + ".bin") << "old";
    host_.AnswerMessageBox(platform::MbResult::No);
    StartSeries({base_, 3, 0, 0, false, false});
    EXPECT_EQ(loops_, 0);
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "2 files will be overridden. Do you still want to continue?");
    EXPECT_EQ(ReadText(base_ + "2.bin"), "old");
}

TEST_F(RepetitiveRuns, NextRunAndPauseInTheCountdownOnTheFakeClock)
{
    DialogScript wait(pids::kCountdownTemplate);
    std::vector<std::string> remaining;
    auto look = [&](platform::Dialog& d) { remaining.push_back(d.GetItemText(pids::kRemaining)); };
    wait.Do(look);
    Tick(wait, 2000).Do(look);          // 5 - 2 = 3
    wait.Click(pids::kPauseResume);     // paused at 2 s
    Tick(wait, 10000).Do(look);         // held at 3
    wait.Click(pids::kPauseResume);     // resumed: a new start
    Tick(wait, 1000).Do(look);          // 2
    wait.Do([this](platform::Dialog&) { // a second series is refused meanwhile
        doc_->OnRepetitiveRuns();
    });
    wait.Ok(); // "&Next Run" goes on at once
    StartSeries({base_, 2, 0, 5, false, false}, {wait});
    EXPECT_EQ(loops_, 2);
    EXPECT_EQ(remaining, (std::vector<std::string>{"5", "3", "3", "2"}));
    EXPECT_EQ(Count(ids::kTemplateId), 1);
    EXPECT_EQ(Count(pids::kCountdownTemplate), 1); // none after the last run
    EXPECT_TRUE(Exists(1));
    EXPECT_TRUE(Exists(2));
}

TEST_F(RepetitiveRuns, TheCountdownEndsByItselfWhenItsTimeIsUp)
{
    DialogScript wait(pids::kCountdownTemplate);
    Tick(wait, 2999);
    Tick(wait, 1); // 3 whole seconds: closes with "&Next Run"
    StartSeries({base_, 2, 0, 3, false, false}, {wait});
    EXPECT_EQ(loops_, 2);
    ASSERT_FALSE(host_.Dialogs().empty());
    for (const auto& d : host_.Dialogs())
        if (d.templateId == pids::kCountdownTemplate) { EXPECT_EQ(d.result, platform::IDOK); }
}

TEST_F(RepetitiveRuns, TheTriggerPromptClosesOnTheInstrumentsTriggerByte)
{
    OnInstrument(1, [](emulator::Instrument& i) { return i.State().triggerDelayMs = -1.0; }); // only when pulled
    DialogScript trigger(pids::kTriggerTemplate);
    bool closed = false;
    trigger.Do([&](platform::Dialog& d) {
        ASSERT_TRUE(Eventually([&] { return State().triggerWaitsOpen == 1; }));
        // Nothing came yet: the prompt stays.
        d.OnTimer(pids::kTimerId);
        EXPECT_TRUE(d.IsOpen());
        OnInstrument(1, [](emulator::Instrument& i) { return i.State().triggerPulled = true; });
        closed = Eventually([&] {
            d.OnTimer(pids::kTimerId);
            return !d.IsOpen();
        });
    });
    StartSeries({base_, 1, 2, 0, false, false}, {trigger});
    EXPECT_TRUE(closed);
    EXPECT_EQ(host_.Dialogs().back().result, platform::IDOK);
    EXPECT_EQ(loops_, 1);
    EXPECT_EQ(State().triggersSent, 1);
    EXPECT_EQ(State().triggerWaits, 1);
    EXPECT_TRUE(Exists(1));
}

// The bytes after the trigger command (code 101, word count 0) on the wire.
std::vector<uint8_t> AfterTriggerCommand(const std::vector<uint8_t>& wire)
{
    const std::vector<uint8_t> frame = {101, 0, 0, 0};
    const auto it = std::search(wire.begin(), wire.end(), frame.begin(), frame.end());
    if (it == wire.end()) return {};
    return std::vector<uint8_t>(it + 4, wire.end());
}

TEST_F(RepetitiveRuns, ResumeAndEndRunInTheTriggerPromptEndTheInstrumentsWaitWithEsc)
{
    OnInstrument(1, [](emulator::Instrument& i) { return i.State().triggerDelayMs = -1.0; });
    // "&Resume": ESC, then the run without the trigger.
    auto armed = [&](platform::Dialog&) { ASSERT_TRUE(Eventually([&] { return State().triggerWaitsOpen == 1; })); };
    StartSeries({base_, 1, 2, 0, false, false}, {DialogScript(pids::kTriggerTemplate).Do(armed).Ok()});
    EXPECT_EQ(loops_, 1);
    std::vector<uint8_t> after = AfterTriggerCommand(Emu(1).ReceivedBytes());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], CTL_ABORT);
    EXPECT_TRUE(Eventually([&] { return State().triggerWaitsOpen == 0; }));
    EXPECT_EQ(State().triggersSent, 0);

    // "&End Run": ESC, and no run.
    host_.ClearRecords();
    host_.AnswerMessageBox(platform::MbResult::Yes); // run 1 of the first series exists
    const size_t before = Emu(1).ReceivedBytes().size();
    StartSeries({base_, 2, 2, 0, false, false}, {DialogScript(pids::kTriggerTemplate).Do(armed).Cancel()});
    EXPECT_EQ(loops_, 1);
    // The ESC is the last byte sent: wait until the instrument has read it.
    EXPECT_TRUE(Eventually([&] {
        const std::vector<uint8_t> wire = Emu(1).ReceivedBytes();
        after = AfterTriggerCommand(std::vector<uint8_t>(wire.begin() + long(before), wire.end()));
        return !after.empty();
    }));
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], CTL_ABORT);
    EXPECT_TRUE(Eventually([&] { return State().triggerWaitsOpen == 0; }));
}

TEST_F(RepetitiveRuns, ARunThatDoesNotTakePlaceEndsTheSeriesWithoutSavingTheOldData)
{
    // Run Experiment asks about the unsaved data, and the user cancels: nothing runs, and the
    // data of before the series are not saved as run 1.
    g_appSettings.g_bOverrideWarning = 1;
    doc_->m_bDataSaved = 0;
    host_.AnswerMessageBox(platform::MbResult::Cancel);
    StartSeries({base_, 3, 0, 0, true, true});
    EXPECT_EQ(loops_, 0);
    EXPECT_FALSE(Exists(1));
    EXPECT_FALSE(Exists(0));
    EXPECT_FALSE(doc_->m_bInSeries);
    EXPECT_EQ(ReadText(base_ + "Rep.txt"), ""); // an empty report: no run was saved
}

TEST_F(RepetitiveRuns, OkStoresTheSettingsWithoutRunningAndCancelChangesNothing)
{
    DialogScript ok(ids::kTemplateId);
    ok.SetText(ids::kBaseName, "/x/run.bin")
        .SetText(ids::kRuns, "7")
        .Check(ids::kPromptNone + 2)
        .Select(ids::kPeakShape, 3)
        .Select(ids::kDataType, 1)
        .Ok();
    host_.QueueDialog(ok);
    ASSERT_TRUE(target_.ExecuteCommand(ID_REPETITIVE_RUNS));
    EXPECT_EQ(loops_, 0);
    EXPECT_EQ(doc_->m_nRepRuns, 7);
    EXPECT_EQ(doc_->m_nRepPrompt, 2);
    EXPECT_EQ(doc_->m_strRepBaseName, "/x/run.bin"); // cut only when a series starts
    host_.QueueDialog(DialogScript(ids::kTemplateId).SetText(ids::kRuns, "9").Cancel());
    ASSERT_TRUE(target_.ExecuteCommand(ID_REPETITIVE_RUNS));
    EXPECT_EQ(doc_->m_nRepRuns, 7);
    // Refused while a run is busy: no dialog.
    doc_->m_bRunning = 1;
    const size_t shown = host_.Dialogs().size();
    ASSERT_TRUE(target_.ExecuteCommand(ID_REPETITIVE_RUNS));
    EXPECT_EQ(host_.Dialogs().size(), shown);
    doc_->m_bRunning = 0;
}

} // namespace
} // namespace qrx
