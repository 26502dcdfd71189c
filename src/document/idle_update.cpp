// The idle pass of the document (the update rule of Graphics > Present Data Plot).
#include "document/idle_update.h"

#include "document/app_settings.h"
#include "document/command_states.h"
#include "document/lb_doc.h"
#include "document/startup_replay.h"
#include "link/protocol_constants.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/ui/frame.h"

namespace qrx {

bool MainFrameDocLink::SetStatusPaneText(int pane, const std::string& text)
{
    if (pane < 0 || pane >= frame_.StatusPaneCount()) return false;
    frame_.SetPaneText(pane, text);
    return true;
}

void MainFrameDocLink::SetMainTitle(const std::string& title) { frame_.SetTitle(title); }

void MainFrameDocLink::RestoreMainWindow() { frame_.SetMinimized(false); }

void MainFrameDocLink::ShowForQuestion()
{
    RestoreMainWindow();
    if (onShowForQuestion) onShowForQuestion();
}

void MainFrameDocLink::SetDocumentTitle(const std::string& title)
{
    if (onDocumentTitle) onDocumentTitle(title);
}

namespace {

// The kind of instrument each series is; a series without one is named neutrally.
struct SeriesKind {
    std::string_view tag;
    const char* kind;
};
constexpr SeriesKind kSeriesKinds[] = {
    {"Qz", "Quartz Crystal Microbalance"},
    {"Wk", "Electrochemical Analyzer"},
    {"Bp", "Bipotentiostat"},
    {"Dt", "Electrochemical Detector"},
    {"Sm", "Scanning Electrochemical Microscope"},
    {"Mu", "Multi-Channel Potentiostat"},
    {"Pw", "Power Potentiostat"},
    {"Hh", "Hand-held Potentiostat"},
    {"Bt", "Battery Tester"},
};
constexpr const char* kNeutralKind = "Electrochemical Workstation";

} // namespace

std::string ModelTitleText(int32_t model)
{
    const InstrumentModel* entry = FindModelByNumber(model);
    if (!entry) return {};
    const char* kind = kNeutralKind;
    for (const SeriesKind& s : kSeriesKinds)
        if (entry->name.substr(0, 2) == s.tag) kind = s.kind;
    // The designation: the program's prefix, the model number and the generation letter.
    return "QRX" + std::to_string(entry->number) + "E " + kind;
}

std::string ApplyModelLetter(std::string title, int32_t modelExt)
{
    const size_t blank = title.find(' ');
    if (blank == std::string::npos || blank == 0) return title;
    if (modelExt == 0) title.erase(blank - 1, 1);
    else if (modelExt >= 1 && modelExt <= 7) title[blank - 1] = char('A' + modelExt - 1);
    return title;
}

std::string MainTitleText(int32_t model) { return ApplyModelLetter(ModelTitleText(model), g_nInstrumentModelExt); }

void CLbDoc::PumpMessages() { platform::PumpEvents(); }

void CLbDoc::IdleUpdate(platform::CmdUI& ui)
{
    // 1. The start-up replay of the model that has one, one step per pass.
    StepStartupReplay(*this);

    // 2. The mirror of the present technique.
    g_nCurrentTechnique = m_presentParams.m_nTechnique;

    // 3. The replot asked for when the circuit editor was left.
    if (g_bReplotRequest) {
        UpdateAllViews();
        g_bReplotRequest = 0;
        if (m_stateHooks.presentDataPlot) m_stateHooks.presentDataPlot();
    }

    // 4. Technique and electrode mode.
    std::string status = m_strTechAbbrev;
    status += g_appSettings.g_bFourElectrode ? kFourElectrodeText : kThreeElectrodeText;

    // 5. The link state. The port is reopened only when nothing else uses it: closing and
    // purging it under a run or a search (whose event pumps run this pass too) would cut
    // their dialogue with the instrument. Then the last known state is shown.
    if (g_appSettings.g_bCheckComWhenIdle) {
        if (!IsRunBusy() && g_nPortSearchDepth == 0) {
            platform::GetClock().Sleep(1);
            const int32_t showErrors = m_bShowErrors;
            m_bShowErrors = 0;
            g_bLinkOk = 0;
            OpenComPort();
            m_bShowErrors = showErrors;
        }
        status += g_bLinkOk ? kComOkText : kNoComText;
    }

    // 6. The status bar's technique pane.
    if (m_pFrameLink) m_pFrameLink->SetStatusPaneText(kTechniqueStatusPane, status);

    // 7. A pending document title.
    if (m_bTitlePending) {
        SetTitle(m_strTitleText);
        if (m_pFrameLink) m_pFrameLink->SetDocumentTitle(m_strTitleText);
        m_bTitlePending = 0;
    }
    // A text import names the window after the data at the next pass.
    if (m_bTitleRefresh) {
        SetTitle(m_strDataFileName);
        if (m_pFrameLink) m_pFrameLink->SetDocumentTitle(m_strDataFileName);
        m_bTitleRefresh = 0;
    }

    // 8. The main window's title, once until something clears the flag.
    if (m_bMainTitleSet != 1) {
        m_bMainTitleSet = 1;
        if (m_pFrameLink) m_pFrameLink->SetMainTitle(MainTitleText(m_nModel));
    }

    // 9. Present Data Plot's own rule.
    ui.Enable(!(m_bRunning || HasNoData()));
}

} // namespace qrx
