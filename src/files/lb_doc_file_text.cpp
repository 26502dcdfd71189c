// File > Text File Format and File > List Data File: the text format options edited in their
// dialog, and one data file listed on the screen without touching the present data.
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "files/dialogs/text_form_dialog.h"
#include "files/text/list_data.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx {

namespace {

constexpr int kErrorBatteryCpInterval = 41;
constexpr int kErrorNotBinaryFile = 6;

// True when the name part of `path` ends in ".bin", in any case.
bool HasBinExtension(const std::string& path)
{
    const size_t sep = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return false;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == "bin";
}

} // namespace

void CLbDoc::OnTextFileFormat()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    CTextForm dlg;
    dlg.LoadFrom(g_appSettings);
    dlg.m_fSegments = m_presentParams.m_fSegments;
    if (dlg.DoModal() != platform::IDOK) return;
    dlg.StoreTo(g_appSettings);
    // The battery-test layout lists every point.
    if (g_appSettings.g_bTextBatteryCp && g_appSettings.g_nTextPointInterval > 1) {
        g_appSettings.g_nTextPointInterval = 1;
        ShowError(kErrorBatteryCpInterval);
    }
    // Into the file at once, as the other settings dialogs do: a window made later reads the
    // file, and would otherwise bring back the options from before this choice.
    SaveConfiguration(0);
}

void CLbDoc::OnListDataFile()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    platform::FileDialogRequest request;
    request.title = "List Data File";
    request.filters = platform::ParseFilterString("Data Files (*.bin) |*.bin||");
    request.initialFolder = g_appSettings.g_strDataFolder;
    request.fileMustExist = true;
    const platform::FileDialogResult result = platform::RunFileDialog(request);
    if (!result.ok || result.Path().empty()) return;
    const std::string path = result.Path();
    if (!HasBinExtension(path)) {
        ShowError(kErrorNotBinaryFile);
        return;
    }
    auto rec = std::make_unique<CDataFileRec>();
    rec->m_bLoading = 1;
    rec->m_hdr[4] = DATA_FILE_ID;
    rec->m_strPath = path;
    if (!rec->OpenForRead(path)) {
        platform::MessageBox("Can not open file for read.", "Error");
        return;
    }
    {
        // The configured model stays 0: a file of any technique is listed.
        platform::WaitCursor wait;
        if (!rec->TransferFile()) return;
    }
    ListRecordOnScreen(*rec, path);
}

int CLbDoc::ListRecordOnScreen(const CDataFileRec& rec, const std::string& path)
{
    // As a text file lists it (WriteTextFile), but into the "Data List" dialog.
    auto set = std::make_unique<ParamSet>();
    CopyRecordToParamSet(rec, *set);
    auto list = std::make_unique<CListData>();
    ListDataSource src = RecordListingSource(*this, rec, *set, path);
    src.outFile.clear();
    FillListData(*list, g_appSettings, src);
    return list->ShowOnScreen();
}

} // namespace qrx
