// The document's selection of several data files (one multi-select dialog, then one path at
// a time), File > Delete on it, and the loading of overlay and parallel files for drawing.
//
// The selection is kept as the dialog's list of full paths and is never re-split: a name
// without an extension, or one that holds a '|', is taken whole. The '|' form (first path,
// then the other names) exists only for the Delete question.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/doc_messages.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "files/text/list_data.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx {

namespace {

// The folder part of a path: the text before its last '/', or "" when the path has no
// folder before its name.
std::string FolderOf(const std::string& path)
{
    const size_t sep = path.find_last_of('/');
    return sep == std::string::npos || sep == 0 ? std::string() : path.substr(0, sep);
}

std::string NameOf(const std::string& path)
{
    const size_t sep = path.find_last_of('/');
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

constexpr const char* kDeleteFilter =
    "Data Files (*.bin)|*.bin|Text Files (*.txt)|*.txt|Macro Files (*.mcr)|*.mcr|Sim Files (*.sim)|*.sim|"
    "XY Files (*.xy)|*.xy|Calibration Curve Files (*.cal)|*.cal|Standard addition Files (*.sa)|*.sa|"
    "Report Files (*.rep)|*.rep|Time Dependence Files (*.td)|*.td|All Files (*.*)|*.*||";

// What an overlay or parallel file brings into the displayed set: these option words,
// header words and float parameters (each to its twin), besides the tables, the electrode
// area, the axis strings and the data.
constexpr int kOverlayOpts[] = {6, 7, 23, 60, 65, 66, 67};
constexpr int kOverlayHdrs[] = {0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 38, 39, 40, 41, 51, 52, 53};
constexpr int kOverlayPars[] = {0, 1, 2, 4, 5, 6, 9, 12, 13, 29, 30, 31, 90, 91, 92, 93, 94, 95, 96, 97, 99, 100, 101};

// Copies the first `count` values (at most what both hold) of `from` into `to`.
template <class From, class To>
void CopyValues(const From& from, To& to, int64_t count)
{
    const int64_t n = std::clamp<int64_t>(count, 0, int64_t(std::min(from.size(), to.size())));
    std::copy_n(from.begin(), n, to.begin());
}

void TakeOverlayFields(const CDataFileRec& rec, ParamSet& d)
{
    for (int k : kOverlayOpts)
        if (int32_t* v = OptTwin(d, k)) *v = rec.m_opt[k];
    for (int k : kOverlayHdrs)
        if (int32_t* v = HdrTwin(d, k)) *v = rec.m_hdr[k];
    for (int k : kOverlayPars)
        if (float* v = ParTwin(d, k)) *v = rec.m_par[k];
    // The tables: the same copy a load makes, on a set that keeps everything else.
    ParamSet tables = d;
    CopyRecordToParamSet(rec, tables);
    std::copy(std::begin(tables.m_nPartEnd), std::end(tables.m_nPartEnd), std::begin(d.m_nPartEnd));
    std::copy(std::begin(tables.m_fStepE), std::end(tables.m_fStepE), std::begin(d.m_fStepE));
    std::copy(std::begin(tables.m_fStepT), std::end(tables.m_fStepT), std::begin(d.m_fStepT));
    std::copy(std::begin(tables.m_fSegInitE), std::end(tables.m_fSegInitE), std::begin(d.m_fSegInitE));
    std::copy(std::begin(tables.m_fSegFinalE), std::end(tables.m_fSegFinalE), std::begin(d.m_fSegFinalE));
    std::copy(std::begin(tables.m_fSegScanRate), std::end(tables.m_fSegScanRate), std::begin(d.m_fSegScanRate));
    d.m_fElectrodeArea = rec.m_mechArea;
    d.m_strTitleX = rec.m_strText1;
    d.m_strUnitX = rec.m_strText2;
    d.m_strTitleY = rec.m_strText3;
    d.m_strUnitY = rec.m_strText4;
    d.m_strRefElectrode = rec.m_strRefElectrode;
    d.m_strSerialNumber = rec.m_strText5;
}

} // namespace

int CLbDoc::BrowseDataFiles()
{
    platform::FileDialogRequest request;
    request.title = m_strFileDlgTitle;
    request.filters = platform::ParseFilterString(m_strFileDlgFilter);
    request.initialFolder = g_appSettings.g_strDataFolder;
    request.initialName = m_strFileDlgInitialName;
    request.multiSelect = true;
    request.fileMustExist = true;
    for (;;) {
        const platform::FileDialogResult result = platform::RunFileDialog(request);
        if (!result.ok) return 0;
        if (result.paths.empty()) {
            // The dialog could not hand back what was chosen: say so and ask again.
            platform::MessageBox("Buffer overflow - directory/file name(s) too long or too many files selected.", "",
                                 platform::MbButtons::Ok);
            continue;
        }
        m_selFiles = result.paths;
        m_nSelNext = 0;
        m_nSelFileCount = int32_t(m_selFiles.size());
        m_strSelFilesChosen = m_selFiles.front();
        for (size_t i = 1; i < m_selFiles.size(); ++i) m_strSelFilesChosen += "|" + NameOf(m_selFiles[i]);
        m_strSelFolder = FolderOf(m_selFiles.front());
        SetDataFolderFromPath();
        return 1;
    }
}

void CLbDoc::PopNextSelectedFile()
{
    if (m_nSelNext >= m_selFiles.size()) {
        m_strSelFile = m_strSelFolder + "/";
        return;
    }
    m_strSelFile = m_selFiles[m_nSelNext++];
    const std::string folder = FolderOf(m_strSelFile);
    if (!folder.empty()) m_strSelFolder = folder;
}

void CLbDoc::SetDataFolderFromPath()
{
    if (m_selFiles.empty()) return;
    const std::string folder = FolderOf(m_selFiles.front());
    if (!folder.empty()) g_appSettings.g_strDataFolder = folder;
}

void CLbDoc::OnDelete()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    m_strFileDlgFilter = kDeleteFilter;
    m_strFileDlgInitialName = "*.bin";
    m_strFileDlgTitle = "File Deletion";
    if (!BrowseDataFiles()) return;

    std::string question;
    if (m_strSelFilesChosen.size() > 65535)
        question = std::to_string(m_nSelFileCount) + "files will be deleted. Are you sure?";
    else
        question =
            std::to_string(m_nSelFileCount) + " files: \n" + m_strSelFilesChosen + "\nwill be deleted. Are you sure?";
    if (!AskWarningYesNo(question)) return;
    for (int32_t i = 0; i < m_nSelFileCount; ++i) {
        PopNextSelectedFile();
        if (std::remove(m_strSelFile.c_str()) != 0) {
            const int err = errno;
            platform::MessageBox(m_strSelFile + " could not be deleted: " + std::strerror(err) + ".", "QRX",
                                 platform::MbButtons::Ok, platform::MbIcon::Warning);
            return;
        }
    }
}

int CLbDoc::LoadOverlayFile()
{
    auto rec = std::make_unique<CDataFileRec>();
    PopNextSelectedFile();
    rec->m_bLoading = 1;
    rec->m_hdr[4] = DATA_FILE_ID;
    rec->m_strPath = m_strSelFile;
    // A file that is not there is left out without a word; the caller goes on.
    if (!rec->OpenForRead(m_strSelFile)) return 0;

    ParamSet& d = m_displayedParams;
    if (m_bXyPlot) {
        if (!rec->TransferXYFile()) return 0;
        // The points, their count and the strings: the other displayed parameters stay.
        const int64_t n = std::clamp<int64_t>(
            rec->m_hdr[38], 0, int64_t(std::min({size_t(rec->DataLength()), m_pXDisp.size(), m_pYDisp.size()})));
        CopyValues(rec->m_pDataX, m_pXDisp, n);
        CopyValues(rec->m_pDataY, m_pYDisp, n);
        d.m_nPointCount = int32_t(n);
        d.m_nFirstIndex = 0;
        d.m_nLastIndex = int32_t(n);
        d.m_strTitleX = rec->m_strText1;
        d.m_strUnitX = rec->m_strText2;
        d.m_strTitleY = rec->m_strText3;
        d.m_strUnitY = rec->m_strText4;
        d.m_strHeader = rec->m_strHeader;
        return 1;
    }

    {
        platform::WaitCursor wait;
        if (!rec->TransferFile()) return 0;
    }
    TakeOverlayFields(*rec, d);
    if (int32_t* v = HdrTwin(m_presentParams, 53)) *v = rec->m_hdr[53];
    CopyHeldValues(rec->m_pDataX, m_pXDisp);
    CopyHeldValues(rec->m_pDataY, m_pYDisp);
    d.m_nFirstIndex = 0;
    d.m_nLastIndex = d.m_nPointCount;

    const ParamSet& p = m_presentParams;
    if (g_appSettings.g_bApplyToOverlay) {
        d.m_nFirstSegment = p.m_nFirstSegment;
        d.m_nLastSegment = p.m_nLastSegment;
    }
    const int32_t plotMode = m_nPlotMode;
    if (m_nPlotMode == 1) {
        // An overlay is drawn the way the present data are, whatever its own technique.
        d.m_nDisplayMode = p.m_nDisplayMode;
        if (p.m_nTechnique >= 0 && p.m_nTechnique <= 2) d.m_nChannelShown = p.m_nChannelShown;
    }
    PrepareOverlayDisplayData();
    if (m_nPlotMode == 3) {
        if (int32_t* v = OptTwin(d, 54)) *v = 0;
        if (int32_t* v = OptTwin(d, 57)) *v = 0;
        m_nPlotMode = plotMode;
    }
    return 1;
}

void CLbDoc::AddToPlotList(int kind)
{
    std::vector<std::string>* list = kind == 0 ? &m_overlayFiles : kind == 1 ? &m_parallelFiles : nullptr;
    if (!list || std::find(list->begin(), list->end(), m_strSelFile) != list->end()) return;
    list->push_back(m_strSelFile);
    m_bDataSaved = 0;
}

void CLbDoc::OnConvertToText()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    const auto writer = TextFileWriter();
    m_strFileDlgFilter = "Data Files (*.bin) |*.bin||";
    m_strFileDlgInitialName = "*.bin";
    m_strFileDlgTitle = "File Conversion";
    if (!BrowseDataFiles()) return;
    for (int32_t i = 0; i < m_nSelFileCount; ++i)
        if (!ConvertNextFileToText(writer)) break;
}

int CLbDoc::ConvertNextFileToText(const std::function<bool(const CDataFileRec&, const std::string&)>& writer)
{
    auto rec = std::make_unique<CDataFileRec>();
    PopNextSelectedFile();
    // The extension of the name is replaced; a '.' in a folder name is not an extension.
    const size_t sep = m_strSelFile.find_last_of('/');
    const size_t dot = m_strSelFile.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (sep == std::string::npos || dot > sep);
    m_strListingPath = (hasExtension ? m_strSelFile.substr(0, dot) : m_strSelFile) + ".txt";
    // The configured model stays 0: a file of any technique is converted.
    rec->m_bLoading = 1;
    rec->m_hdr[4] = DATA_FILE_ID;
    rec->m_strPath = m_strSelFile;
    if (!rec->OpenForRead(m_strSelFile)) return 1;
    int read = 0;
    {
        platform::WaitCursor wait;
        read = rec->TransferFile();
    }
    if (!read) return 1;
    return writer(*rec, m_strListingPath) ? 1 : 0;
}

void RegisterDocumentFileListCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_DELETE, [d] { d->OnDelete(); });
    target.OnCommand(ID_CONVERT_TO_TEXT, [d] { d->OnConvertToText(); });
    target.OnCommand(ID_TEXT_FILE_FORMAT, [d] { d->OnTextFileFormat(); });
    target.OnCommand(ID_PRINT_MULTIPLE_FILES, [d] { d->OnPrintMultipleFiles(); });
    target.OnCommand(ID_DATA_INFORMATION, [d] { d->OnDataInformation(); });
    target.OnCommand(ID_LIST_DATA_FILE, [d] { d->OnListDataFile(); });
    target.OnCommand(ID_DATA_LISTING, [d] { d->OnDataListing(); });
}

} // namespace qrx
