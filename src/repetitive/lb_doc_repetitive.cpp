// Control > Repetitive Runs: the settings dialog and the series it starts. Every run of the
// series is an ordinary Run Experiment, carried out by the plot view's paint while the series
// pumps the event queue; the series saves each run silently under its number, waits before
// the next one as asked, averages the runs and writes the report at the end.
#include <unistd.h>

#include <algorithm>
#include <new>
#include <vector>

#include "repetitive/repetitive_commands.h"
#include "repetitive/repetitive_report.h"
#include "cell/repetitive_dialogs.h"
#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/doc_messages.h"
#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "document/ui_mode_flags.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_box.h"
#include "run/run_executor.h"

namespace qrx {

namespace {

constexpr const char* kNoBaseName =
    "No file base name is given. Data will not be saved. Do you still want to continue?";
constexpr const char* kOverridden = " files will be overridden. Do you still want to continue?";

bool Readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

// How one run of the series went.
enum class RunOutcome { Done, NotStarted, FailedOrStopped };

// Run Experiment, then the events until the run has ended. A run that was refused (its own
// question answered Cancel, a setting it cannot run with) never sets the running flag; one
// that no paint starts within the deadline is dropped as failed.
RunOutcome RunAndPump(CLbDoc& doc)
{
    doc.m_bRunFailed = 0;
    doc.m_bStopRequested = 0;
    OnRunExperiment(doc);
    if (!doc.m_bRunning) return RunOutcome::NotStarted;
    doc.PumpMessages();
    platform::Clock& clock = platform::GetClock();
    const uint32_t start = clock.TickCount();
    while (doc.m_bRunning) {
        if (!doc.m_bRunStarted && platform::TicksSince(start) > kSeriesRunStartDeadlineMs) {
            doc.m_bRunning = 0;
            g_bRunning = 0;
            doc.m_bRunFailed = 1;
            break;
        }
        clock.Sleep(5);
        doc.PumpMessages();
    }
    return doc.m_bRunFailed || doc.m_bStopRequested ? RunOutcome::FailedOrStopped : RunOutcome::Done;
}

class Series {
public:
    explicit Series(CLbDoc& doc) : doc_(doc) {}

    void Run();

private:
    // Saves the present data as base + n + ".bin" (and the listing beside it when wanted).
    void Save(int n);
    // Shows the wait that comes after run i (0-based); false when the user ended the series.
    bool WaitAfter(int i);
    bool WaitForTrigger(int i);

    CLbDoc& doc_;
    std::string base_;
    int runs_ = 1;
    bool saving_ = true;
    std::vector<float> sum_;
    std::vector<int> saved_;
    std::string lastWritten_; // the last file the series wrote
};

void Series::Save(int n)
{
    const std::string bin = base_ + std::to_string(n) + ".bin";
    doc_.m_strAutoSavePath = bin;
    const int32_t mode = doc_.m_nSaveMode;
    doc_.m_nSaveMode = 1;
    doc_.m_bAutoSaving = 1;
    // A file written names the data after it; the data on display stand for no file once
    // one was not written.
    const bool written = doc_.SaveDataFile();
    doc_.m_bAutoSaving = 0;
    doc_.m_nSaveMode = mode;
    lastWritten_ = written ? bin : std::string();
    if (written) saved_.push_back(n);
    if (g_appSettings.g_bSaveTextAsWell) {
        doc_.CommitSetupToData();
        const std::string txt = base_ + std::to_string(n) + ".txt";
        doc_.m_strAutoSavePath = txt;
        doc_.m_strListingPath = txt;
        doc_.WriteDataListing(1, lastWritten_);
    }
}

bool Series::WaitForTrigger(int i)
{
    CMrunPrm3 dlg;
    dlg.m_strBaseName = base_;
    dlg.m_nNextRun = i + 1;
    dlg.m_nTotalRuns = runs_;
    dlg.m_nModel = doc_.m_nModel;
    dlg.SendCommand(CMD_WAIT_TRIGGER);
    if (dlg.DoModal() == platform::IDOK) return true;
    // The instrument still waits for its trigger: ESC ends that.
    doc_.m_serial.WriteByte(CTL_ABORT);
    return false;
}

bool Series::WaitAfter(int i)
{
    if (i >= runs_ - 1) return true;
    if (doc_.m_nRepPrompt == 0 && doc_.m_nRepInterval > 0) {
        CMrunPrm1 dlg;
        dlg.m_strBaseName = base_;
        dlg.m_nNextRun = i + 2;
        dlg.m_nInterval = dlg.m_nRemaining = doc_.m_nRepInterval;
        dlg.m_nTotalRuns = runs_;
        return dlg.DoModal() == platform::IDOK;
    }
    if (doc_.m_nRepPrompt == 1) {
        CMrunPrm2 dlg;
        dlg.m_strBaseName = base_;
        dlg.m_nNextRun = i + 2;
        dlg.m_nTotalRuns = runs_;
        return dlg.DoModal() == platform::IDOK;
    }
    return true;
}

void Series::Run()
{
    CLbDoc& d = doc_;
    d.m_strRepBaseName = RepetitiveBaseName(d.m_strRepBaseName);
    base_ = d.m_strRepBaseName;
    runs_ = std::clamp(d.m_nRepRuns, 1, mrun_ids::kMaxRuns);
    if (base_.empty()) {
        if (!AskWarningYesNo(kNoBaseName)) return;
        saving_ = false;
    } else {
        int existing = 0;
        for (int n = 0; n <= runs_; ++n)
            if (Readable(base_ + std::to_string(n) + ".bin")) ++existing;
        if (existing > 0 && !AskWarningYesNo(std::to_string(existing) + kOverridden)) return;
    }

    d.m_bInSeries = true;
    d.m_bSeriesRun = 1; // the run executor leaves commit, title and display to the series
    bool averaging = d.m_bRepAverage && saving_;
    if (averaging) {
        try {
            sum_.assign(d.m_pYRaw.size(), 0.0f);
        } catch (const std::bad_alloc&) {
            averaging = false; // no room for the sum: the runs are still saved
        }
    }

    bool endDisplay = true;
    bool partialRun = false; // a stopped or failed run's points are the present data
    int completed = 0;
    for (int i = 0; i < runs_; ++i) {
        if (d.m_nRepPrompt == 2 && !WaitForTrigger(i)) break;
        const RunOutcome outcome = RunAndPump(d);
        if (outcome == RunOutcome::FailedOrStopped) {
            endDisplay = false; // the partial run is neither saved nor averaged
            partialRun = d.m_bRunDataKept != 0;
            break;
        }
        // A run that did not take place ends the series: the data present are the last
        // run's, saved already, and must not be saved or averaged again.
        if (outcome == RunOutcome::NotStarted) break;
        ++completed;
        if (saving_) {
            if (averaging)
                for (size_t j = 0; j < sum_.size() && j < d.m_pYRaw.size(); ++j) sum_[j] += d.m_pYRaw[j];
            Save(i + 1);
        }
        if (!WaitAfter(i)) break;
        if (averaging && i == runs_ - 1) {
            const float count = static_cast<float>(runs_);
            for (size_t j = 0; j < sum_.size() && j < d.m_pYRaw.size(); ++j) d.m_pYRaw[j] = sum_[j] / count;
            Save(0);
        }
    }

    if (endDisplay && completed > 0) {
        d.CommitSetupToData();
        d.m_nPlotMode = 0;
        d.PrepareDisplayData();
        if (lastWritten_.empty()) {
            // No file holds them: no earlier file's name stays with them either.
            NameUnsavedDataSet(d, kRunUnsavedTitle);
            d.m_bDataSaved = 0;
        } else {
            // The window is named after the file that holds the data on display, as an opened
            // file is (a listing beside it is not that file).
            NameDataAfterFile(d, lastWritten_, platform::FileNamePart(lastWritten_));
        }
    }
    if (partialRun) {
        // The points the stopped run measured replaced the data set: they are shown as a
        // stopped run's are, in no file, so that neither the last run's file nor its name is
        // taken for them (a Save would otherwise write them over that file).
        d.CommitSetupToData();
        d.m_nPlotMode = 0;
        d.PrepareDisplayData();
        NameUnsavedDataSet(d, kRunUnsavedTitle);
        d.m_bDataSaved = 0;
    }
    bool reportComplete = true;
    if (saving_ && d.m_bRepReport) {
        // Run 0 (the average) is not a run of the series: the report covers runs 1..N.
        std::vector<int> runs;
        for (int n : saved_)
            if (n > 0) runs.push_back(n);
        reportComplete = RepetitiveRunReport(d, base_, runs);
    }
    d.m_nPlotMode = 0;
    d.m_bSeriesRun = 0;
    d.m_bInSeries = false;
    d.UpdateAllViews();
    if (reportComplete) platform::Beep();
}

} // namespace

void CLbDoc::OnRepetitiveRuns()
{
    if (m_bRunning || m_bInSeries || g_bCircuitEditorMode) return;
    CMrun dlg;
    dlg.m_bAverage = m_bRepAverage;
    dlg.m_strBaseName = m_strRepBaseName;
    dlg.m_nRuns = m_nRepRuns;
    dlg.m_nPrompt = m_nRepPrompt;
    dlg.m_bReport = m_bRepReport;
    dlg.m_nDataType = g_nRepDataType;
    dlg.m_nPeakShape = g_nRepPeakShape;
    dlg.m_nInterval = m_nRepInterval;
    dlg.m_strFolder = g_appSettings.g_strDataFolder;
    if (dlg.DoModal() != platform::IDOK) return;
    m_bRepAverage = dlg.m_bAverage;
    m_strRepBaseName = dlg.m_strBaseName;
    m_nRepRuns = dlg.m_nRuns;
    m_nRepPrompt = dlg.m_nPrompt;
    m_bRepReport = dlg.m_bReport;
    g_nRepDataType = dlg.m_nDataType;
    g_nRepPeakShape = dlg.m_nPeakShape;
    m_nRepInterval = dlg.m_nInterval;
    g_appSettings.g_strDataFolder = dlg.m_strFolder;
    if (!dlg.m_bStartRuns) return;
    Series(*this).Run();
}

void RegisterDocumentSeriesCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    InstallRepetitiveRunPrompt();
    CLbDoc* d = &doc;
    target.OnCommand(ID_REPETITIVE_RUNS, [d] { d->OnRepetitiveRuns(); });
}

} // namespace qrx
