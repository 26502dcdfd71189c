// The Read and Save buttons of the analysis dialogs (".cal", ".sa", ".rep", ".td"): the file
// dialog for the one extension, the extension rules and the messages they share.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qrx {

struct DefinitionFileDialog {
    std::string extension;              // without the dot
    std::string folder;                 // initial folder; empty: the file dialog's own
    std::function<void(int)> showError; // the dialog's numbered error box (7, 8)
};

// Read: the chosen file's bytes. Nothing when cancelled, for another extension (error 7) or
// for a file that cannot be read ("Can not open file for read.").
std::optional<std::string> ReadDefinitionFile(const DefinitionFileDialog& d);

// Save: the path to write. A name without an extension gets the dialog's one, and when that
// names an existing file the user is asked before it is replaced; another extension is error
// 8. Empty when cancelled or refused. `overwritePrompt`: the file dialog asks as well; `beep`:
// a beep before the replace question.
std::string ChooseDefinitionSavePath(const DefinitionFileDialog& d, bool overwritePrompt, bool beep);

// The fields that the report and time-dependence dialogs share with their files (the report
// keeps four of each calibration value, the time dependence one): `copy(dialog member, file
// field)` for each, so that Read and Save walk one list.
template <class Dialog, class Content, class Copy>
void ForEachSharedDefinitionField(Dialog& d, Content& c, Copy copy)
{
    copy(d.m_nVersion, c.version);
    copy(d.m_nPeakShape, c.peakShape);
    copy(d.m_nDataType, c.dataType);
    copy(d.m_nReportDataType, c.reportDataType);
    copy(d.m_nReserved, c.reservedInt);
    copy(d.m_fReserved, c.reservedFloat);
    copy(d.m_fCalSlope, c.slope);
    copy(d.m_fCalIntercept, c.intercept);
    copy(d.m_fEpFrom, c.epFrom);
    copy(d.m_fEpTo, c.epTo);
}

// Writes `bytes` whole beside `path` and renames them over it, so a failed save leaves the old
// file; "Can not open file for write." on failure.
void SaveDefinitionFile(const std::string& path, const std::string& bytes);

} // namespace qrx
