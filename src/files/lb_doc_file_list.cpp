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

int CLbDoc::BrowseDataFiles(std::vector<std::string>& chosen)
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
        chosen = result.paths;
        m_strSelFilesChosen = chosen.front();
        for (size_t i = 1; i < chosen.size(); ++i) m_strSelFilesChosen += "|" + NameOf(chosen[i]);
        SetDataFolderFromPath(chosen.front());
        return 1;
    }
}

int CLbDoc::BrowsePlotFiles()
{
    std::vector<std::string> chosen;
    if (!BrowseDataFiles(chosen)) return 0;
    SetPlotSelection(std::move(chosen));
    return 1;
}

void CLbDoc::SetPlotSelection(std::vector<std::string> files)
{
    m_selFiles = std::move(files);
    m_nSelFileCount = int32_t(m_selFiles.size());
    m_nSelNext = 0;
    m_reportedPlotFiles.clear();
    if (!m_selFiles.empty()) m_strSelFolder = FolderOf(m_selFiles.front());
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

void CLbDoc::SetDataFolderFromPath(const std::string& path)
{
    const std::string folder = FolderOf(path);
    if (!folder.empty()) g_appSettings.g_strDataFolder = folder;
}

void CLbDoc::OnDelete()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    m_strFileDlgFilter = kDeleteFilter;
    m_strFileDlgInitialName = "*.bin";
    m_strFileDlgTitle = "File Deletion";
    std::vector<std::string> files;
    if (!BrowseDataFiles(files)) return;

    const size_t count = files.size();
    std::string question;
    if (m_strSelFilesChosen.size() > 65535)
        question = std::to_string(count) + "files will be deleted. Are you sure?";
    else
        question = std::to_string(count) + " files: \n" + m_strSelFilesChosen + "\nwill be deleted. Are you sure?";
    if (!AskWarningYesNo(question)) return;
    // Every chosen file is deleted that can be; those that cannot (gone since they were
    // chosen, or in a folder that cannot be written) are named once, together, afterwards.
    std::string failed;
    for (const std::string& path : files) {
        if (std::remove(path.c_str()) != 0) {
            const int err = errno;
            failed += path + " could not be deleted: " + std::strerror(err) + ".\n";
        }
    }
    if (!failed.empty()) {
        failed.pop_back();
        platform::MessageBox(failed, "QRX", platform::MbButtons::Ok, platform::MbIcon::Warning);
    }
}

int CLbDoc::LoadOverlayFile()
{
    auto rec = std::make_unique<CDataFileRec>();
    PopNextSelectedFile();
    rec->m_bLoading = 1;
    rec->m_hdr[4] = DATA_FILE_ID;
    // Every paint loads the selection again: a file that is gone or does not read is named
    // once, left out, and the caller goes on with the others.
    const bool reported = std::find(m_reportedPlotFiles.begin(), m_reportedPlotFiles.end(), m_strSelFile) !=
                          m_reportedPlotFiles.end();
    rec->m_bReportErrors = !reported;
    const auto failed = [&] {
        if (!reported) m_reportedPlotFiles.push_back(m_strSelFile);
        return 0;
    };
    rec->m_strPath = m_strSelFile;
    rec->m_bNameFileInErrors = true;
    if (!rec->OpenForRead(m_strSelFile)) {
        if (!reported) platform::MessageBox("Can not open file for read.\n" + m_strSelFile, "Error");
        return failed();
    }

    ParamSet& d = m_displayedParams;
    if (m_bXyPlot) {
        if (!rec->TransferXYFile()) return failed();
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
        if (!rec->TransferFile()) return failed();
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
    // The files of this command are its own: the plot selection, which the overlay and
    // parallel drawing reads at every paint, stays as it was.
    std::vector<std::string> files;
    if (!BrowseDataFiles(files)) return;
    for (const std::string& path : files)
        if (!ConvertFileToText(path, writer)) break;
}

int CLbDoc::ConvertFileToText(const std::string& path,
                              const std::function<bool(const CDataFileRec&, const std::string&)>& writer)
{
    auto rec = std::make_unique<CDataFileRec>();
    // The extension of the name is replaced; a '.' in a folder name is not an extension.
    const size_t sep = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (sep == std::string::npos || dot > sep);
    const std::string listing = (hasExtension ? path.substr(0, dot) : path) + ".txt";
    // The configured model stays 0: a file of any technique is converted.
    rec->m_bLoading = 1;
    rec->m_hdr[4] = DATA_FILE_ID;
    // A file gone or unreadable since it was chosen is named once, and the others go on.
    if (!rec->ReadNamedFile(path)) return 1;
    return writer(*rec, listing) ? 1 : 0;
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
