/*
 * Reports the peaks of a set of chosen data files as one text, which is written to disk and then
 * shown in a window. RunDataFileReport fills CReport from the program-wide memory and copies the
 * settings back only when the dialog ends with OK. Inside the dialog, OnReport checks the
 * settings, queues the chosen paths and lets RunReport empty the queue, adding a row for each file
 * that yields peaks. Read and Save exchange the same settings with a definition file through a
 * ReportFileContent and leave the dialog open.
 */
#include "processing/analysis/report_dialogs.h"

#include <filesystem>
#include <utility>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/file_io.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_rec.h"
#include "platform/paths/paths.h"
#include "platform/text/codec.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "processing/analysis/data_report.h"
#include "processing/analysis/definition_file_dialogs.h"
#include "processing/analysis/report_dialog_parts.h"
#include "processing/analysis/report_files.h"
#include "processing/analysis/report_run.h"
#include "processing/analysis/timedep_dialog.h"

namespace qrx {

// Holds the settings between uses of the dialog while the program runs. RunDataFileReport is where
// they are loaded and kept.
ReportMemory g_reportMemory;

namespace {

using platform::ControlKind;
using platform::DialogTemplate;
using report_dialog::kGroup;
using report_dialog::kTab;
using report_dialog::WithCrLf;

// The lists users read; the stored indexes stay 0 Gaussian, 1 Diffusive, 2 Sigmoidal and
// 0 Original, 1 Semi-derivative, 2 Derivative.
const std::vector<std::string> kPeakShapes = {"Gaussian", "Diffusive", "Sigmoidal"};
const std::vector<std::string> kDataTypes = {"Original", "Semi-derivative", "Derivative"};

} // namespace

// Lays out a grid of five rows by four species, then the common settings in rows below it, with
// the buttons in a column at the right.
DialogTemplate DataFileReportDialogTemplate()
{
    report_dialog::TemplateBuilder b;
    b.t.id = IDD_DATA_FILE_REPORT;
    b.t.caption = "Data File Report";
    b.t.width = 400;
    b.t.height = 206;
    static const char* const heads[4] = {"Species 1", "Species 2", "Species 3", "Species 4"};
    static const char* const rows[5] = {"Species:", "Ep From (V):", "Ep To (V):", "Slope:", "Intercept:"};
    // Must stay in the order of the row captions above, since r indexes both. Slope of Species 3
    // is r = 3, k = 2, which lands at x = 62 + 124 = 186 and y = 22 + 48 = 70.
    const int* const ids[5] = {IDC_REP_SPECIES, IDC_REP_EP_FROM, IDC_REP_EP_TO, IDC_REP_SLOPE, IDC_REP_INTERCEPT};
    for (int k = 0; k < 4; ++k) b.Label(heads[k], 62 + 62 * k, 8, 58);
    for (int r = 0; r < 5; ++r) {
        b.Label(rows[r], 8, 22 + 16 * r, 52);
        for (int k = 0; k < 4; ++k) b.Edit(ids[r][k], 62 + 62 * k, 22 + 16 * r, 58);
    }
    // From here y runs down the rows: 110, 126, 142, 166 and 182.
    int y = 110;
    b.Label("Peak Shape:", 8, y, 52);
    b.Add(IDC_REP_PEAK_SHAPE, ControlKind::DropList, "", {62, y, 80, 60}, kTab | kGroup, kPeakShapes);
    b.Label("Data Type:", 152, y, 46);
    b.Add(IDC_REP_DATA_TYPE, ControlKind::DropList, "", {200, y, 80, 60}, kTab | kGroup, kDataTypes);
    y += 16;
    b.Label("Number of Species:", 8, y, 70);
    b.Add(IDC_REP_SPECIES_COUNT, ControlKind::Edit, "", {80, y, 24, 12}, kTab | kGroup);
    b.Label("Concentration Uni&t:", 112, y, 70);
    b.Edit(IDC_REP_CONC_UNIT, 184, y, 58);
    y += 16;
    b.Label("Report Filename:", 8, y, 70);
    b.Edit(IDC_REP_REPORT_NAME, 80, y, 162);
    // Below the Data Type list, beside the unit and file name rows.
    b.Add(-1, ControlKind::GroupBox, "Report Data Type", {250, 125, 72, 36});
    b.Add(IDC_REP_CONC, ControlKind::RadioButton, "Conc.", {256, 136, 60, 10}, kTab | kGroup);
    b.Add(IDC_REP_CURRENT, ControlKind::RadioButton, "Current", {256, 148, 60, 10});
    // A wider step than the usual 16: the header row at 166 has to clear the group box, which ends
    // at 125 + 36 = 161.
    y += 24;
    b.Label("&Header:", 8, y, 52);
    b.Edit(IDC_REP_HEADER, 62, y, 252);
    y += 16;
    b.Label("&Note:", 8, y, 52);
    b.Edit(IDC_REP_NOTE, 62, y, 252);
    b.Button(platform::IDOK, "OK", 330, 8, platform::kStyleDefault | kGroup);
    b.Button(platform::IDCANCEL, "Cancel", 330, 26);
    b.Button(platform::ID_HELP, "&Help", 330, 44);
    b.Button(IDC_REP_READ, "&Read", 330, 76);
    b.Button(IDC_REP_SAVE, "&Save", 330, 94);
    b.Button(IDC_REP_REPORT, "R&eport", 330, 126);
    // b.t is a member of a local object, so a plain return would copy it with all its controls;
    // the move avoids that.
    return std::move(b.t);
}

DialogTemplate AnalyticalReportDialogTemplate()
{
    report_dialog::TemplateBuilder b;
    b.t.id = IDD_ANALYTICAL_REPORT;
    b.t.caption = "Analytical Report";
    b.t.width = 400;
    b.t.height = 240;
    // Read-only, so the text can be scrolled and selected but not altered; the file on disk is
    // already written when this window opens.
    b.Add(IDC_LISTREP_TEXT, ControlKind::Edit, "", {6, 6, 388, 206},
          platform::kStyleMultiline | platform::kStyleReadOnly | platform::kStyleVScroll | platform::kStyleHScroll |
              platform::kStyleFixedFont | kTab);
    b.Button(platform::IDOK, "OK", 172, 218, platform::kStyleDefault | kGroup);
    return std::move(b.t);
}

// =============================================================== CListRep

CListRep::CListRep() : platform::Dialog(AnalyticalReportDialogTemplate()) {}

// m_strText must be set before DoModal, because it is put into the edit control once, here. The
// control needs CR LF to break lines, while the report text is kept with bare LF.
bool CListRep::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    SetItemText(IDC_LISTREP_TEXT, WithCrLf(m_strText));
    // The report opens to be read, not with its whole text selected: OK holds the focus.
    Item(platform::IDOK).SetFocus();
    // False tells the dialog that the focus has been set already; true would let it move the focus
    // to its first control, the report text.
    return false;
}

// =============================================================== CReport

CReport::CReport() : platform::Dialog(DataFileReportDialogTemplate())
{
    // Index k ties the five values of one species together. Slope and intercept have no limits
    // here: a slope of zero can be entered and saved, and OnReport refuses it only where it would
    // be used.
    for (size_t k = 0; k < 4; ++k) {
        Bind()
            .Text(IDC_REP_SPECIES[k], &m_strSpecies[k], 14)
            .Float(IDC_REP_EP_FROM[k], &m_fEpFrom[k], -10.0f, 10.0f)
            .Float(IDC_REP_EP_TO[k], &m_fEpTo[k], -10.0f, 10.0f)
            .Float(IDC_REP_SLOPE[k], &m_fCalSlope[k])
            .Float(IDC_REP_INTERCEPT[k], &m_fCalIntercept[k]);
    }
    // The radio value counts from the Conc. button, so 0 is a concentration report and 1 a current
    // report; RunReport and OnReport test for 0.
    Bind()
        .ComboIndex(IDC_REP_PEAK_SHAPE, &m_nPeakShape)
        .ComboIndex(IDC_REP_DATA_TYPE, &m_nDataType)
        .Int(IDC_REP_SPECIES_COUNT, &m_nSpecies, 1, 4)
        .Text(IDC_REP_CONC_UNIT, &m_strConcUnit)
        .Text(IDC_REP_REPORT_NAME, &m_strReportName)
        .Radio(IDC_REP_CONC, &m_nReportDataType)
        .Text(IDC_REP_HEADER, &m_strHeader, kDefinitionTextChars)
        .Text(IDC_REP_NOTE, &m_strNote, kDefinitionTextChars);
    OnCommand(IDC_REP_READ, [this] { OnRead(); });
    OnCommand(IDC_REP_SAVE, [this] { OnSave(); });
    OnCommand(IDC_REP_REPORT, [this] { OnReport(); });
}

// Supplies the file kind, so that codes 7 and 8 name a report file and the .rep extension.
void CReport::ShowError(int code)
{
    report_dialog::ShowDefinitionDialogError(code, {"report", "rep", "Data File Report Error"});
}

void CReport::OnRead()
{
    const std::optional<std::string> bytes = ReadDefinitionFile({"rep", {}, [this](int e) { ShowError(e); }});
    if (!bytes) return;
    // Read whole into a temporary: a wrong signature or a damaged file changes nothing.
    m_bLoading = 1;
    ReportFileContent c;
    // Only c is filled here; the dialog's members are assigned after the status has been found
    // good.
    const DefinitionReadStatus status = ParseReportFile(*bytes, c);
    m_bLoading = 0;
    if (status != DefinitionReadStatus::Ok) {
        ShowError(7);
        return;
    }
    // The same field list serves OnSave with the assignment turned round, so a field added to it
    // is both read and saved.
    ForEachSharedDefinitionField(*this, c, [](auto& member, const auto& field) { member = field; });
    m_nSpecies = c.species;
    // The first four texts are the species names; the remaining ones are reached by their named
    // indexes.
    for (size_t k = 0; k < 4; ++k) m_strSpecies[k] = c.texts[k];
    m_strReportName = c.texts[kRepReportName];
    m_strConcUnit = c.texts[kRepConcUnit];
    m_strHeader = c.texts[kRepHeader];
    m_strNote = c.texts[kRepNote];
    // Puts the new members on screen. Without it the controls would keep the old values, and the
    // next UpdateData(true) would write those over what was read.
    UpdateData(false);
}

void CReport::OnSave()
{
    // Takes the controls into the members first, so what is on screen is what gets saved; an entry
    // that is refused stops the save before a path is asked for.
    if (!UpdateData(true)) return;
    const std::string path =
        ChooseDefinitionSavePath({"rep", m_strDataFolder, [this](int e) { ShowError(e); }}, true, true);
    if (path.empty()) return;
    ReportFileContent c;
    ForEachSharedDefinitionField(*this, c, [](const auto& member, auto& field) { field = member; });
    c.species = m_nSpecies;
    for (size_t k = 0; k < 4; ++k) c.texts[k] = m_strSpecies[k];
    c.texts[kRepReportName] = m_strReportName;
    c.texts[kRepConcUnit] = m_strConcUnit;
    c.texts[kRepHeader] = m_strHeader;
    c.texts[kRepNote] = m_strNote;
    m_bLoading = 0;
    SaveDefinitionFile(path, BuildReportFile(c));
}

// Takes the paths in the order they were chosen and uses them up: after the last one the queue is
// empty, while m_nFileCount still holds the number chosen.
bool CReport::NextSelectedFile()
{
    if (m_selection.empty()) return false;
    m_strFilePath = std::move(m_selection.front());
    m_selection.pop_front();
    return true;
}

void CReport::UpdateDataFolder(const std::string& firstPath)
{
    // Only the folder part counts: "data/a.bin" gives "data". A bare file name gives an empty
    // folder, and the earlier one is kept.
    const std::filesystem::path folder = std::filesystem::path(firstPath).parent_path();
    if (!folder.empty()) {
        m_strDataFolder = folder.string();
        // The program-wide folder changes at once, so it stays changed even if the report fails or
        // the dialog is cancelled later.
        g_appSettings.g_strDataFolder = m_strDataFolder;
    }
}

// Needs m_selection filled and the controls already taken into the members. Returns whether the
// file was written; the text stays in m_strReportText for the report window.
bool CReport::RunReport(const std::string& reportPath, int* error)
{
    ReportSettings s;
    s.species = m_nSpecies;
    // All four columns are copied, whatever the number of species; s.species carries how many were
    // asked for.
    for (size_t k = 0; k < 4; ++k)
        s.sp[k] = {m_strSpecies[k], m_fEpFrom[k], m_fEpTo[k], m_fCalSlope[k], m_fCalIntercept[k]};
    s.concentration = m_nReportDataType == 0;
    s.concUnit = m_strConcUnit;
    s.header = m_strHeader;
    s.note = m_strNote;

    // Assigned, not appended, so a second attempt after a failed write starts a new text.
    m_strReportText = ReportHead(s);
    while (NextSelectedFile()) {
        std::unique_ptr<CDataFileRec> rec;
        {
            // The inner block limits the wait cursor to the loading of one file.
            platform::WaitCursor wait;
            rec = LoadReportDataFile(m_strFilePath);
        }
        // A file that does not load is passed over without a message, as is one whose peaks yield
        // no result below; the report goes on with the next.
        if (!rec) continue;
        const auto peaks = ReportFilePeaks(*rec, s, m_nPeakShape, m_nDataType);
        if (peaks) m_strReportText += ReportRow(s, m_strFilePath, *peaks);
    }
    m_strReportText += ReportTail(s);
    // The CRs go only into the copy for the disk. CListRep adds its own to the member's text, so
    // storing the converted text would double them.
    return WriteFileAtomically(reportPath, WithCrLf(m_strReportText), error);
}

// The order matters: settings are checked and the name confirmed before files are chosen, and the
// dialog closes only after the report has been written and shown. Each early return leaves the
// dialog open with its values.
void CReport::OnReport()
{
    if (!UpdateData(true)) return;
    // Slope and intercept turn a current into a concentration, so a current report skips these
    // checks.
    if (m_nReportDataType == 0) {
        // Runs from the last species in use to the first and stops at the first error. With three
        // species, equal potentials in Species 3 are reported before a zero slope in Species 1.
        // Columns beyond the species count are not looked at.
        for (int k = m_nSpecies - 1; k >= 0; --k) {
            if (m_fCalSlope[size_t(k)] <= 0.0f) {
                ShowError(1);
                return;
            }
            if (m_fEpFrom[size_t(k)] == m_fEpTo[size_t(k)]) {
                ShowError(2);
                return;
            }
        }
    }
    if (!report_dialog::ConfirmReportName(m_strReportName)) return;

    platform::FileDialogRequest request;
    request.title = "Data File Report";
    request.filters = platform::ParseFilterString("Data Files (*.bin) |*.bin||");
    request.initialFolder = m_strDataFolder;
    request.initialName = "*.bin";
    request.multiSelect = true;
    request.fileMustExist = true;
    const platform::FileDialogResult chosen = platform::RunFileDialog(request);
    if (!chosen.ok) return;
    // Replaces whatever the queue held, so paths of an earlier attempt cannot enter this report.
    m_selection.assign(chosen.paths.begin(), chosen.paths.end());
    m_nFileCount = int(m_selection.size());
    if (m_nFileCount < 1) {
        ShowError(3);
        return;
    }
    // Must come before RunReport, which moves the paths out of the queue. The count check above
    // guarantees that there is a first one.
    UpdateDataFolder(m_selection.front());

    // Without a name the text still goes to a file, at the path UnnamedReportPath gives.
    const std::string reportPath = m_strReportName.empty() ? UnnamedReportPath() : m_strReportName + ".txt";
    // A refused write is explained with the path and the error, and the report window is not
    // opened.
    if (int error = 0; !RunReport(reportPath, &error)) {
        platform::MessageBox(platform::SaveRefusalText("Can not open file for write.", reportPath, error), "Error",
                             platform::MbButtons::Ok);
        return;
    }
    CListRep list;
    list.m_strText = m_strReportText;
    list.DoModal();
    // Reached once the report window is closed; ending with OK is what makes RunDataFileReport
    // keep the settings.
    OnOK();
}

// =============================================================== the menu command

void RunDataFileReport(CLbDoc& doc)
{
    // The command does nothing while a run is in progress or the circuit editor is open.
    if (doc.m_bRunning || g_bCircuitEditorMode) return;
    ReportMemory& m = g_reportMemory;
    CReport dlg;
    dlg.m_nSpecies = m.species;
    dlg.m_nPeakShape = m.peakShape;
    dlg.m_nDataType = m.dataType;
    dlg.m_nReportDataType = m.reportDataType;
    dlg.m_fEpFrom = m.epFrom;
    dlg.m_fEpTo = m.epTo;
    dlg.m_fCalSlope = m.slope;
    dlg.m_fCalIntercept = m.intercept;
    dlg.m_strSpecies = m.names;
    dlg.m_strReportName = m.reportName;
    dlg.m_strConcUnit = m.concUnit;
    dlg.m_strDataFolder = g_appSettings.g_strDataFolder;
    // Cancel drops the edited settings, including those that Read brought in from a definition
    // file.
    if (dlg.DoModal() != platform::IDOK) return;
    // The same fields as loaded above; a setting added to one list needs its line in the other.
    // The header and the note are in neither, so they are not carried to the next use.
    m.species = dlg.m_nSpecies;
    m.peakShape = dlg.m_nPeakShape;
    m.dataType = dlg.m_nDataType;
    m.reportDataType = dlg.m_nReportDataType;
    m.epFrom = dlg.m_fEpFrom;
    m.epTo = dlg.m_fEpTo;
    m.slope = dlg.m_fCalSlope;
    m.intercept = dlg.m_fCalIntercept;
    m.names = dlg.m_strSpecies;
    m.reportName = dlg.m_strReportName;
    m.concUnit = dlg.m_strConcUnit;
}

// The handlers hold a plain pointer to the document, so it must outlive their registration in the
// target.
void RegisterDocumentReportCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_DATA_FILE_REPORT, [d] { RunDataFileReport(*d); });
    target.OnCommand(ID_TIME_DEPENDENCE, [d] { RunTimeDependence(*d); });
}

} // namespace qrx
