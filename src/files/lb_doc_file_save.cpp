// File > Save and File > Save As: the present data set goes into a data-file record built on
// the stack and from there into a ".bin" file, through the Save As dialog or, for the
// unattended saves, to a path the caller prepared. The file is always written through a
// temporary file and a rename, so a refused or failed save leaves the previous file whole.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/file_io.h"
#include "document/idle_update.h"
#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "files/text/list_data.h"
#include "platform/paths/paths.h"
#include "platform/text/codec.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// Index just past the last folder separator of `path` (0 when there is none).
size_t NameStart(const std::string& path)
{
    const size_t sep = path.find_last_of('/');
    return sep == std::string::npos ? 0 : sep + 1;
}

// The extension of the file name part without the dot ("" when the name has none).
std::string ExtensionOf(const std::string& path)
{
    const size_t start = NameStart(path);
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < start) return "";
    return path.substr(dot + 1);
}

// The path without the extension of its file name part.
std::string WithoutExtension(const std::string& path)
{
    const size_t start = NameStart(path);
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < start) return path;
    return path.substr(0, dot);
}

// The file title: the name without folder and extension.
std::string FileTitleOf(const std::string& path) { return WithoutExtension(path).substr(NameStart(path)); }

// The folder part of a path ("" when it has none before the name).
std::string FolderOf(const std::string& path)
{
    const size_t start = NameStart(path);
    return start <= 1 ? std::string() : path.substr(0, start - 1);
}

// The file that stands for `path` on disk: `path` itself when it exists, else a file of the
// same folder whose name differs only in letter case (the first in name order), else "".
// Names that differ only in case are one file to the user of the Save As dialog: the title
// it offers is in capitals, and a name typed in other letters must not make a second file.
std::string ExistingFileFor(const std::string& path)
{
    if (FileExists(path)) return path;
    const std::string name = path.substr(NameStart(path));
    std::error_code ec;
    const std::filesystem::path folder = FolderOf(path).empty() ? "." : FolderOf(path);
    std::string found, foundName;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string other = it->path().filename().string();
        if (!platform::EqualsNoCase(other, name) || (!foundName.empty() && other >= foundName)) continue;
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        found = it->path().string();
        foundName = other;
    }
    return found;
}

bool IsBinPath(const std::string& path)
{
    return path.find('.') != std::string::npos && path.size() >= 4 && EqualNoCase(path.substr(path.size() - 4), ".bin");
}

// The four file types of the Save As dialog and the extension each gives.
struct SaveType {
    const char* name;
    const char* pattern;
    const char* extension;
};
constexpr SaveType kSaveTypes[] = {
    {"Data Files (*.bin) ", "*.bin", "bin"},
    {"Text Files (*.txt) ", "*.txt", "txt"},
    {"Excel Comma-Separated Value (*.csv) ", "*.csv", "csv"},
    {"All Files(*.*) ", "*.*", "bin"},
};

} // namespace

int CDataFileRec::SaveAsDialog(std::string& path, std::string& extension, const std::string& currentPath)
{
    // A "No" to a confirmation, or a name refused, shows the dialog again with the name the
    // user typed, not the one first offered.
    std::string offered = m_strTitle;
    int offeredType = 0;
    for (;;) {
        platform::FileDialogRequest request;
        request.save = true;
        request.title = "Save As";
        for (const SaveType& t : kSaveTypes) request.filters.push_back({t.name, t.pattern});
        // The data folder; one that does not exist (never set, or from another machine)
        // gives way to the default data folder, not the working directory.
        request.initialFolder = platform::DataFolderOrDefault(m_strFolder);
        request.initialName = offered;
        request.filterIndex = offeredType;
        request.overwritePrompt = false; // the confirmations below ask instead
        const platform::FileDialogResult result = platform::RunFileDialog(request);
        if (!result.ok || result.Path().empty()) return 0;

        std::string p = result.Path();
        offered = p.substr(NameStart(p));
        m_strPath = p;
        SetFolderFromPath();
        const std::string current = IsBinPath(currentPath) ? currentPath : std::string();
        const int type = std::clamp(result.filterIndex, 0, int(std::size(kSaveTypes)) - 1);
        offeredType = type;
        const std::string d = kSaveTypes[type].extension;
        const std::string typed = ExtensionOf(p);
        if (typed.empty()) p += "." + d;
        else if (!EqualNoCase(typed, d)) p = EqualNoCase(p, current) ? WithoutExtension(p) + "." + d : p + "." + d;

        // A file of that name, or of a name in other letters, is the file replaced: the
        // question names it, and Yes writes it under its own name.
        if (const std::string existing = ExistingFileFor(p); !existing.empty()) {
            platform::Beep();
            if (platform::MessageBox(existing + " already exists.\nDo you want to replace it?", "Confirm Save As",
                                     platform::MbButtons::YesNo, platform::MbIcon::Warning) != platform::MbResult::Yes)
                continue;
            p = existing;
        }
        // The name with the extension it got here may be longer than the file system holds
        // (the dialog checked the name as typed): say so and ask again.
        if (const std::string limit = platform::FileNameLimitText(p); !limit.empty()) {
            platform::MessageBox(limit, "Save As", platform::MbButtons::Ok, platform::MbIcon::Warning);
            continue;
        }
        std::string bin = p;
        if (d != "bin") {
            bin = WithoutExtension(p) + ".bin";
            if (const std::string existing = ExistingFileFor(bin); !existing.empty()) {
                platform::Beep();
                if (platform::MessageBox("Corresponding binary data file\n" + existing + "\nalready exists. Overwrite?",
                                         "Confirm Binary Data Overwrite", platform::MbButtons::YesNo,
                                         platform::MbIcon::Warning) != platform::MbResult::Yes)
                    continue;
                bin = existing;
            }
        }

        // The whole file is built in memory first: a record that cannot be written leaves
        // the target untouched, and the rename replaces an existing file only when complete.
        if (!TransferFile()) return 0;
        if (int error = 0; !WriteFileAtomically(bin, m_file.bytes, &error)) {
            // Which file, where and why: a folder that does not exist or cannot be written is
            // the usual cause, and the user chooses again knowing it.
            const std::string folder = FolderOf(bin);
            platform::MessageBox(
                platform::SaveRefusalText("Can not open bin file for write.\nFile: " + bin.substr(NameStart(bin)) +
                                              "\nFolder: " + (folder.empty() ? std::string("/") : folder),
                                          {}, error),
                "Error");
            return 0;
        }
        m_strTitle = platform::Utf8ToUpper(FileTitleOf(p));
        path = p;
        extension = d;
        return 1;
    }
}

bool CLbDoc::SaveDataFile()
{
    // A data set without points is never written over a file. Save As is greyed then; File >
    // Save, which is never greyed, says why nothing happens. The unattended saves of runs,
    // series and macros have nothing to write and go on.
    if (HasNoData()) {
        if (m_nSaveMode == 0)
            platform::MessageBox("There are no data to save.", "Save", platform::MbButtons::Ok,
                                 platform::MbIcon::Information);
        return false;
    }
    // X values that the file's reader would put elsewhere are stored, never dropped.
    SettleDataSetX(*this, false);
    auto rec = std::make_unique<CDataFileRec>();
    rec->m_bLoading = 0;
    rec->m_strFolder = g_appSettings.g_strDataFolder;
    FillRecordFromDocument(*rec, *this, g_appSettings.g_strRefElectrode, m_nModel);

    if (m_nSaveMode != 0) {
        // Unattended: no dialog, and a file that cannot be written is the document's error.
        // The data are then named after the file that holds them, as after Save As.
        switch (rec->WriteByName(m_strAutoSavePath)) {
        case CDataFileRec::WriteResult::Written:
            NameDataAfterFile(*this, m_strAutoSavePath, platform::FileNamePart(m_strAutoSavePath));
            return true;
        case CDataFileRec::WriteResult::CannotWrite:
            ShowSaveRefusal(m_strAutoSavePath, rec->m_nWriteError);
            return false;
        case CDataFileRec::WriteResult::Refused: return false;
        }
        return false;
    }

    // The dialog offers the file the data came from (opened or saved last), under its own
    // name and in its own folder: the title on display is in capitals, and on this system a
    // name in other letters, or the same name in the data folder another command chose
    // since, is another file.
    const std::string own = !m_strLastDataPath.empty() ? m_strLastDataPath : m_strFilePath;
    if (!own.empty() && NameStart(own) < own.size()) {
        rec->m_strTitle = FileTitleOf(own);
        if (!FolderOf(own).empty()) rec->m_strFolder = FolderOf(own);
    } else {
        rec->m_strTitle = m_strDataFileName;
    }
    std::string path, extension;
    const int saved = rec->SaveAsDialog(path, extension, m_strLastDataPath);
    // The data folder follows the folder of a file written; a save cancelled or failed
    // (a folder that does not exist or cannot be written) leaves it where it was.
    if (!saved) return false;
    g_appSettings.g_strDataFolder = rec->m_strFolder;

    // The data file written: the chosen path, or for a text type the ".bin" the dialog wrote
    // beside it (under the name in other letters that it found, if it did).
    std::string written = path;
    if (extension != "bin") {
        written = ExistingFileFor(WithoutExtension(path) + ".bin");
        if (written.empty()) written = WithoutExtension(path) + ".bin";
    }
    const bool text = extension == "txt" || extension == "csv";
    if (text) {
        // The ".bin" file is written; the listing goes beside it. A comma-separated file is
        // written with commas, and the separator option is the user's again afterwards.
        struct SeparatorGuard {
            int32_t saved = g_appSettings.g_nTextSeparator;
            ~SeparatorGuard() { g_appSettings.g_nTextSeparator = saved; }
        } guard;
        if (extension == "csv") g_appSettings.g_nTextSeparator = 0;
        // A listing that cannot be written has said why, and that the ".bin" file was written:
        // the data are safe in it.
        TextFileWriter(written)(*rec, path);
    }
    // The window and the recent-file list stand for the data file, whatever type was chosen:
    // Ctrl+S rewrites it and Open gives it back whole (a listing read back is a text import).
    NameDataAfterFile(*this, written, rec->m_strTitle);
    if (m_onDataFileSaved) m_onDataFileSaved(written);
    return true;
}

std::function<bool(const CDataFileRec&, const std::string&)> CLbDoc::TextFileWriter(const std::string& writtenBeside)
{
    if (m_writeTextFile) return m_writeTextFile;
    return [this, writtenBeside](const CDataFileRec& rec, const std::string& path) {
        return WriteTextFile(rec, path, writtenBeside) != 0;
    };
}

int CLbDoc::WriteTextFile(const CDataFileRec& rec, const std::string& path, const std::string& writtenBeside)
{
    // The record's header words and parameters as a parameter set; the model printed and the
    // peak settings are the document's present ones, not the record's.
    auto set = std::make_unique<ParamSet>();
    CopyRecordToParamSet(rec, *set);
    auto list = std::make_unique<CListData>();
    FillListData(*list, g_appSettings, RecordListingSource(*this, rec, *set, path));
    list->m_strWrittenBeside = writtenBeside;
    platform::WaitCursor wait;
    return list->WriteToFile();
}

void CLbDoc::OnSave()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    m_nSaveMode = 0;
    const bool saved = SaveDataFile();
    // The save named the window after the file just written; a save that wrote nothing leaves
    // the name of the data on display (an unsaved run's or processing step's is not a file's).
    // The views name the file too (the plot's "File: " line, the interactive 3-D plot's panel):
    // they take the new name.
    if (saved) UpdateAllViews();
    m_bIdlePassDone = 0;
    // "Save Text File As Well": a listing beside the file just written, never beside an
    // older file when the save was cancelled or failed.
    if (g_appSettings.g_bSaveTextAsWell && saved) {
        m_strListingPath = WithoutExtension(m_strFilePath) + ".txt";
        // A listing that cannot be written has said so, and that the data file was written: it
        // is saved all the same.
        WriteDataListing(1, m_strFilePath);
    }
}

void RegisterDocumentFileSaveCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_FILE_SAVE, [d] { d->OnSave(); });
    target.OnCommand(ID_FILE_SAVE_AS, [d] { d->OnSave(); });
    // The text reader belongs to the listing service: without it the command stays greyed.
    target.OnCommand(ID_IMPORT_TEXT_FILE, [d] { d->OnImportTextFile(); });
    // The overlay and parallel plot lists are the document's file lists.
    if (!doc.m_stateHooks.plotFileList)
        doc.m_stateHooks.plotFileList = [d](int kind) -> const std::vector<std::string>* {
            return kind == 0 ? &d->m_overlayFiles : kind == 1 ? &d->m_parallelFiles : nullptr;
        };
}

} // namespace qrx
