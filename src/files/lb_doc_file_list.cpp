// The document's selection of several data files (one multi-select dialog, then one path at
// a time), File > Delete on it, and the loading of overlay and parallel files for drawing.
//
// The selection is kept as the dialog's list of full paths and is never re-split: a name
// without an extension, or one that holds a '|', is taken whole. The '|' form (first path,
// then the other names) exists only for the Delete question.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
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
    platform::Beep();
    if (platform::MessageBox(question, "Warning", platform::MbButtons::YesNo, platform::MbIcon::Warning) !=
        platform::MbResult::Yes)
        return;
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

void RegisterDocumentFileListCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_DELETE, [d] { d->OnDelete(); });
}

} // namespace qrx
