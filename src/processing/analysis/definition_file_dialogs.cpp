/*
 * Runs the file dialogs for reading and saving a definition file and moves its bytes to or from
 * disk, without looking at the contents. Reading is one call, while saving takes two:
 * ChooseDefinitionSavePath settles the name and any replace question, then SaveDefinitionFile
 * writes. An empty path from the first means there is nothing to save. Failures are reported to
 * the user here, or through the dialog's showError when it is set.
 */
#include "processing/analysis/definition_file_dialogs.h"

#include "document/file_io.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "processing/analysis/report_files.h"

namespace qrx {

namespace {

// A definition file is a few kilobytes; more than this is not one.
constexpr size_t kMostDefinitionBytes = size_t(1) << 16;

platform::FileDialogRequest RequestFor(const DefinitionFileDialog& d)
{
    platform::FileDialogRequest request;
    request.filters = platform::ParseFilterString("Data Files (*." + d.extension + ") |*." + d.extension + "||");
    request.initialFolder = d.folder;
    return request;
}

// The name after the last separator has no '.'.
bool WithoutExtension(const std::string& path)
{
    // The search starts after the last slash so that a dot in a folder name does not count:
    // "/data.old/run" has no extension.
    const size_t slash = path.find_last_of('/');
    return path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos;
}

} // namespace

std::optional<std::string> ReadDefinitionFile(const DefinitionFileDialog& d)
{
    platform::FileDialogRequest request = RequestFor(d);
    request.fileMustExist = true;
    const platform::FileDialogResult chosen = platform::RunFileDialog(request);
    if (!chosen.ok || chosen.Path().empty()) return std::nullopt;
    const std::string path = chosen.Path();
    if (!HasExtensionNoCase(path, d.extension)) {
        if (d.showError) d.showError(7);
        return std::nullopt;
    }
    std::optional<std::string> bytes = ReadFileBytes(path, kMostDefinitionBytes);
    if (!bytes) platform::MessageBox("Can not open file for read.", "Error", platform::MbButtons::Ok);
    return bytes;
}

std::string ChooseDefinitionSavePath(const DefinitionFileDialog& d, bool overwritePrompt, bool beep)
{
    platform::FileDialogRequest request = RequestFor(d);
    request.save = true;
    request.overwritePrompt = overwritePrompt;
    const platform::FileDialogResult chosen = platform::RunFileDialog(request);
    if (!chosen.ok || chosen.Path().empty()) return {};
    std::string path = chosen.Path();
    if (WithoutExtension(path)) {
        path += "." + d.extension;
        // The file dialog saw the name as typed, so its own overwrite prompt could not cover the
        // completed one: for "run" it checks "run", while the file to be replaced is "run.cal".
        if (FileExists(path)) {
            if (beep) platform::Beep();
            if (platform::MessageBox("This file already exists.\n\nReplace existing file?", "Save As",
                                     platform::MbButtons::OkCancel,
                                     platform::MbIcon::Warning) != platform::MbResult::Ok)
                return {};
        }
    } else if (!HasExtensionNoCase(path, d.extension)) {
        if (d.showError) d.showError(8);
        return {};
    }
    return path;
}

void SaveDefinitionFile(const std::string& path, const std::string& bytes)
{
    // The caller gets no result, so the message box is the only sign that the save failed; the
    // error number goes into its text.
    if (int error = 0; !WriteFileAtomically(path, bytes, &error))
        platform::MessageBox(platform::SaveRefusalText("Can not open file for write.", path, error), "Error",
                             platform::MbButtons::Ok);
}

} // namespace qrx
