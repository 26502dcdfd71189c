// Graphics > Present Data Plot and the overlay and parallel plot commands. They only choose
// the files (the document's selection), keep the overlay and parallel file lists and set the
// plot mode; the plot view loads and draws the chosen files at its next paint and adds each
// file it drew to the list of its layout.
#include <algorithm>
#include <string>
#include <vector>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/file_io.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "graphopts/dialogs/plot_dialogs.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"

namespace qrx {

namespace {

constexpr const char* kPlotFilter = "Data Files (*.bin) |*.bin||";

std::string FileNameOf(const std::string& path)
{
    const size_t sep = path.find_last_of('/');
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

} // namespace

std::vector<std::string>* CLbDoc::GetPlotFileList(int kind)
{
    return kind == 0 ? &m_overlayFiles : kind == 1 ? &m_parallelFiles : nullptr;
}

void CLbDoc::ShowPlotInMode(int mode)
{
    ResetPlotModes();
    PrepareDisplayData();
    const ParamSet& d = m_displayedParams;
    if (d.m_nLastIndex - d.m_nFirstIndex < 1) {
        ShowError(37);
        return;
    }
    m_nPlotMode = mode;
    UpdateAllViews();
}

void CLbDoc::OnPresentDataPlot()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    // The lists and the selection stay, so Replot brings the overlay back.
    ShowPlotInMode(0);
}

bool CLbDoc::OpenFirstSelectedFile()
{
    if (m_nSelFileCount <= 1) {
        platform::MessageBox("Error: Overlay/Parallel Plot requires 2 or more data files.", "Error",
                             platform::MbButtons::Ok, platform::MbIcon::Error);
        return false;
    }
    const std::string path = m_selFiles.front();
    m_strSelFile = path;
    // The rest of the selection is drawn beside it.
    SetPlotSelection(std::vector<std::string>(m_selFiles.begin() + 1, m_selFiles.end()));
    if (!OnOpenDocument(path)) return false;
    SetTitle(FileNameOf(path));
    return true;
}

void CLbDoc::OnOverlayPlots()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    m_strFileDlgFilter = kPlotFilter;
    m_strFileDlgInitialName = "*.bin";
    m_strFileDlgTitle = "Overlay Data Display";
    if (!BrowsePlotFiles()) return;
    m_overlayFiles.clear();
    m_parallelFiles.clear();
    if (HasNoData() && !OpenFirstSelectedFile()) return;
    ShowPlotInMode(1);
}

void CLbDoc::OnParallelPlots()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    if (m_nPlotMode == 2 || !m_parallelFiles.empty()) {
        const platform::MbResult answer = platform::MessageBox(
            "Overwrite existing parallel plots?\n\nThis will remove all but the first plot; to add data series, use "
            "the Add Data to Parallel command instead.\nTo display the current plot, use the Replot Parallel command.",
            "Warning", platform::MbButtons::YesNoCancel, platform::MbIcon::Warning, 1);
        if (answer != platform::MbResult::Yes) return;
    }
    m_strFileDlgFilter = kPlotFilter;
    m_strFileDlgInitialName = "*.bin";
    m_strFileDlgTitle = "Parallel Data Display";
    if (!BrowsePlotFiles()) return;
    m_parallelFiles.clear();
    if (HasNoData() && !OpenFirstSelectedFile()) return;
    ShowPlotInMode(2);
}

namespace {

// The files chosen now join the earlier selection.
void AddToSelection(CLbDoc& doc, const char* title, int mode)
{
    if (doc.m_bRunning || g_bCircuitEditorMode) return;
    doc.m_strFileDlgFilter = kPlotFilter;
    doc.m_strFileDlgInitialName = "*.bin";
    doc.m_strFileDlgTitle = title;
    std::vector<std::string> added;
    if (!doc.BrowseDataFiles(added)) return;
    std::vector<std::string> all = doc.m_selFiles;
    all.insert(all.end(), added.begin(), added.end());
    doc.SetPlotSelection(std::move(all));
    doc.ShowPlotInMode(mode);
}

} // namespace

void CLbDoc::OnAddDataToOverlay() { AddToSelection(*this, "Add Data to Overlay", 1); }

void CLbDoc::OnAddDataToParallel() { AddToSelection(*this, "Add Data to Parallel Plots", 2); }

void CLbDoc::ReplotFileList(int kind)
{
    std::vector<std::string>* list = GetPlotFileList(kind);
    if (!list) return;
    std::vector<std::string> missing;
    for (size_t i = list->size(); i-- > 0;) {
        if (FileExists((*list)[i])) continue;
        missing.insert(missing.begin(), (*list)[i]);
        list->erase(list->begin() + std::ptrdiff_t(i));
        m_bDataSaved = 0;
    }
    if (!missing.empty()) {
        std::string text = "The following files could not be found:\n\n";
        for (const std::string& path : missing) text += path + "\n";
        text += "\nPress Ctrl+C to copy this information.";
        platform::MessageBox(text, "Warning", platform::MbButtons::Ok, platform::MbIcon::Warning);
    }
    // Every file gone: nothing is left to draw, and the plot stays as it was.
    if (list->empty()) return;
    SetPlotSelection(*list);
    ShowPlotInMode(kind == 0 ? 1 : 2);
}

void CLbDoc::ManageFileList(int kind)
{
    std::vector<std::string>* list = GetPlotFileList(kind);
    if (!list) return;
    CFileList dlg;
    dlg.m_files.reserve(list->size() + 1);
    dlg.m_files.push_back(GetTitle());
    dlg.m_files.insert(dlg.m_files.end(), list->begin(), list->end());
    dlg.m_nListKind = kind;
    dlg.m_strInitialFolder = g_appSettings.g_strDataFolder;
    if (dlg.DoModal() == platform::IDCANCEL) return;
    std::vector<std::string> edited(
        dlg.m_files.begin() + std::min<std::ptrdiff_t>(1, std::ptrdiff_t(dlg.m_files.size())), dlg.m_files.end());
    if (edited != *list) m_bDataSaved = 0;
    *list = std::move(edited);
    if (!list->empty()) ReplotFileList(kind);
}

void RegisterDocumentPlotListCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_PRESENT_DATA_PLOT, [d] { d->OnPresentDataPlot(); });
    target.OnCommand(ID_OVERLAY_PLOTS, [d] { d->OnOverlayPlots(); });
    target.OnCommand(ID_PARALLEL_PLOTS, [d] { d->OnParallelPlots(); });
    target.OnCommand(ID_ADD_DATA_TO_OVERLAY, [d] { d->OnAddDataToOverlay(); });
    target.OnCommand(ID_ADD_DATA_TO_PARALLEL, [d] { d->OnAddDataToParallel(); });
    target.OnCommand(ID_REPLOT_OVERLAY, [d] { d->OnReplotOverlay(); });
    target.OnCommand(ID_REPLOT_PARALLEL, [d] { d->OnReplotParallel(); });
    target.OnCommand(ID_MANAGE_OVERLAY, [d] { d->OnManageOverlay(); });
    target.OnCommand(ID_MANAGE_PARALLEL, [d] { d->OnManageParallel(); });
    target.OnCommand(ID_XY_PLOT, [d] { d->OnXyPlot(); });
    target.OnCommand(ID_PEAK_PARAMETER_PLOT, [d] { d->OnPeakParameterPlot(); });
    target.OnCommand(ID_SEMILOG_PLOT, [d] { d->OnSemilogPlot(); });
    target.OnCommand(ID_SPECIAL_PLOTS, [d] { d->OnSpecialPlots(); });
}

} // namespace qrx
