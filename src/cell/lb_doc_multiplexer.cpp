// Control > Multiplexer: the dialog, and the channel sequence that runs the present experiment
// once on every selected channel and saves each run as base name + channel + ".bin".
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cell/multiplexer.h"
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

namespace qrx {

namespace {

constexpr const char* kNoBaseNameQuestion =
    "No file base name is given. Data will not be saved. Do you still want to continue?";
constexpr const char* kOverrideQuestion = " files will be overridden. Do you still want to continue?";
// A run that no paint has started after this long counts as failed: the sequence ends.
constexpr uint32_t kRunStartDeadlineMs = 20000;
constexpr uint8_t kEscape = 27;
constexpr int kSettleMs = 500; // before each channel is selected

bool CanOpenForReading(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return in.is_open();
}

// Starts the present experiment and serves events until it has ended. False when no run took
// place (refused, or no run engine), or when none started within the deadline.
bool RunOneExperiment(CLbDoc& doc)
{
    if (!doc.m_runExperiment) return false;
    doc.m_runExperiment();
    if (!doc.m_bRunning) return false;
    platform::Clock& clock = platform::GetClock();
    const uint32_t start = clock.TickCount();
    doc.PumpMessages();
    while (doc.m_bRunning) {
        if (!doc.m_bRunStarted && platform::TicksSince(start) > kRunStartDeadlineMs) {
            doc.m_bRunning = 0;
            g_bRunning = 0;
            doc.m_bRunFailed = 1;
            break;
        }
        clock.Sleep(5);
        doc.PumpMessages();
    }
    return true;
}

// The plain run prompts the channel sequence shows when the cell control's are not installed.
int AskReady(const std::string& base, int next, int total)
{
    const std::string text =
        "Base name: " + base + "\nNext run: " + std::to_string(next) + " of " + std::to_string(total) + "\n\nReady?";
    return platform::MessageBox(text, "Run Prompt", platform::MbButtons::OkCancel, platform::MbIcon::None) ==
                   platform::MbResult::Ok
               ? 1
               : 0;
}

int WaitForTrigger(int model, const std::string& base, int next, int total)
{
    CSerialLink link;
    link.m_nModel = model;
    if (link.Link()) {
        link.WriteWord(CMD_WAIT_TRIGGER);
        link.WriteWord(0);
    }
    const std::string text = "Base name: " + base + "\nNext run: " + std::to_string(next) + " of " +
                             std::to_string(total) + "\n\nWaiting for the external trigger. OK runs without it.";
    if (platform::MessageBox(text, "Run External Trigger Waiting", platform::MbButtons::OkCancel,
                             platform::MbIcon::None) != platform::MbResult::Ok)
        return 0;
    link.WriteByte(kEscape); // the instrument stops waiting and the run starts
    return 1;
}

// Clears the series flags on every way out of the sequence.
struct SeriesScope {
    CLbDoc& doc;
    explicit SeriesScope(CLbDoc& d) : doc(d)
    {
        doc.m_bInSeries = true;
        doc.m_bSeriesRun = 1;
    }
    ~SeriesScope()
    {
        doc.m_bInSeries = false;
        doc.m_bSeriesRun = 0;
    }
};

// True when the channel's data file was written.
bool SaveChannelRun(CLbDoc& doc, const std::string& base, int channel)
{
    const std::string stem = base + std::to_string(channel);
    const std::string bin = stem + ".bin";
    const int32_t mode = doc.m_nSaveMode;
    doc.m_strAutoSavePath = bin;
    doc.m_nSaveMode = 1;
    doc.m_bAutoSaving = 1;
    const bool written = doc.SaveDataFile();
    doc.m_bAutoSaving = 0;
    doc.m_nSaveMode = mode;
    // A file written names the data after it (the listing beside it does not).
    if (g_appSettings.g_bSaveTextAsWell) {
        doc.CommitSetupToData();
        doc.m_strAutoSavePath = doc.m_strListingPath = stem + ".txt";
        doc.WriteDataListing(1, written ? bin : std::string());
    }
    return written;
}

void RunChannelSequence(CLbDoc& doc)
{
    doc.m_strRepBaseName = CutBaseName(doc.m_strRepBaseName);
    const std::string base = doc.m_strRepBaseName;
    const int32_t* selected = g_appSettings.g_bMuxChannelSelected;
    bool saving = true;
    if (base.empty()) {
        if (!AskWarningYesNo(kNoBaseNameQuestion)) return;
        saving = false;
    } else {
        int existing = 0;
        for (int n = 1; n <= kMuxChannels; ++n)
            if (selected[n - 1] && CanOpenForReading(base + std::to_string(n) + ".bin")) ++existing;
        if (existing > 0 && !AskWarningYesNo(std::to_string(existing) + kOverrideQuestion)) return;
    }

    SeriesScope series(doc);
    for (int n = kMuxChannels; n >= 1; --n)
        if (selected[n - 1]) {
            doc.m_nRepRuns = n;
            break;
        }

    const SeriesPrompts& prompts = MultiplexerPrompts();
    bool first = true;
    bool ran = false;     // a run of the sequence measured the data on display
    bool written = false; // and they were saved
    for (int n = 1; n <= kMuxChannels; ++n) {
        if (!selected[n - 1]) continue;
        doc.SleepMs(kSettleMs);
        if (doc.m_nRepPrompt == 1 && !first) {
            const int goOn = prompts.ready ? prompts.ready(base, n, doc.m_nRepRuns) : AskReady(base, n, doc.m_nRepRuns);
            if (!goOn) break;
        }
        if (doc.m_nRepPrompt == 2) {
            const int goOn = prompts.trigger ? prompts.trigger(doc.m_nModel, base, n, doc.m_nRepRuns)
                                             : WaitForTrigger(doc.m_nModel, base, n, doc.m_nRepRuns);
            if (!goOn) {
                // The instrument is still waiting for its trigger: cancel that wait.
                doc.m_serial.WriteByte(kEscape);
                break;
            }
        }
        first = false;
        doc.m_bRunFailed = 0;
        doc.m_bStopRequested = 0;
        doc.m_nMuxChannelWord = MultiplexerChannelWord(n);
        doc.SendInstrumentCommand(CMD_SELECT_MUX_CHANNEL);
        if (!doc.m_nLinkResult) {
            doc.ShowError(12);
            return;
        }
        if (doc.m_nAnswerWord == 0) {
            doc.ShowError(31);
            return;
        }
        // A run that did not take place leaves nothing to save under this channel's name.
        if (!RunOneExperiment(doc)) break;
        ran = true;
        written = false;
        if (doc.m_bRunFailed || doc.m_bStopRequested) break;
        if (saving) written = SaveChannelRun(doc, base, n);
    }

    doc.CommitSetupToData();
    doc.m_nPlotMode = 0;
    doc.PrepareDisplayData();
    // Named after the file that holds the last channel's run once its save wrote it; a run
    // that measured nothing left the data before with their name.
    if (!written && ran && doc.m_bRunDataKept) {
        // The data on display are in no file (the sequence did not save, or not this run).
        NameUnsavedDataSet(doc, kRunUnsavedTitle);
        doc.m_bDataSaved = 0;
    }
    doc.UpdateAllViews();
}

} // namespace

void CLbDoc::SleepMs(int ms)
{
    if (ms > 0) platform::GetClock().Sleep(static_cast<uint32_t>(ms));
}

void CLbDoc::OnMultiplexer()
{
    // One series at a time, and never under a run: the channel switch would cut into it.
    if (m_bRunning || m_bInSeries) return;
    CMplexer dlg;
    for (int i = 0; i < kMuxChannels; ++i) dlg.m_bChannel[i] = g_appSettings.g_bMuxChannelSelected[i];
    dlg.m_strBaseName = m_strRepBaseName;
    dlg.m_nPrompt = m_nRepPrompt;
    dlg.m_strFolder = g_appSettings.g_strDataFolder;
    dlg.m_nModel = m_nModel;
    dlg.m_nImmediateChannel = m_nMuxImmediateChannel;
    dlg.m_nCounterRef = m_nMuxSwitch;
    if (dlg.DoModal() != platform::IDOK) return;
    for (int i = 0; i < kMuxChannels; ++i) g_appSettings.g_bMuxChannelSelected[i] = dlg.m_bChannel[i];
    m_nRepPrompt = dlg.m_nPrompt;
    m_strRepBaseName = dlg.m_strBaseName;
    g_appSettings.g_strDataFolder = dlg.m_strFolder;
    m_nMuxImmediateChannel = dlg.m_nImmediateChannel;
    m_nMuxSwitch = dlg.m_nCounterRef;
    if (!dlg.m_bStartRuns || m_bRunning || m_bInSeries) return;
    RunChannelSequence(*this);
}

} // namespace qrx
