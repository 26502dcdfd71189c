/*
 * Runs the Time Dependence dialog, which turns the peak heights of chosen data files into a series
 * over run time. Report and Plot share one path: the fields are checked, files are chosen into
 * m_selection, and CollectSeries empties that list into the time, height and value vectors. Report
 * writes and shows a text, while Plot only sets a flag that RunTimeDependence acts on once the
 * dialog has closed. Reading, saving and combining files work beside this path and leave the
 * dialog open.
 */
#include "processing/analysis/timedep_dialog.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "document/app_settings.h"
#include "document/file_io.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_rec.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "processing/analysis/combine_files.h"
#include "processing/analysis/definition_file_dialogs.h"
#include "processing/analysis/report_dialog_parts.h"
#include "processing/analysis/report_dialogs.h"
#include "processing/analysis/report_files.h"
#include "processing/analysis/report_run.h"

namespace qrx {

// One set for the whole program, not one per document, so settings accepted for one document
// appear when the dialog is opened for another.
TimeDepMemory g_timeDepMemory;

namespace {

using platform::ControlKind;
using platform::DialogTemplate;
using report_dialog::kGroup;
using report_dialog::kTab;
using report_dialog::WithCrLf;

} // namespace

DialogTemplate TimeDependenceDialogTemplate()
{
    // y is the top of the current row and moves down as rows are added; the controls are placed
    // relative to it, apart from the report type group and the button column at the right.
    report_dialog::TemplateBuilder b;
    b.t.id = IDD_TIME_DEPENDENCE;
    b.t.caption = "Time Dependence";
    b.t.width = 400;
    b.t.height = 192;
    int y = 8;
    b.Label("Peak Shape:", 8, y, 52);
    b.Add(IDC_TD_PEAK_SHAPE, ControlKind::DropList, "", {62, y, 80, 60}, kTab | kGroup,
          {"Gaussian", "Diffusive", "Sigmoidal"});
    b.Label("Data Type:", 152, y, 46);
    b.Add(IDC_TD_DATA_TYPE, ControlKind::DropList, "", {200, y, 80, 60}, kTab | kGroup,
          {"Original", "Semi-derivative", "Derivative"});
    y += 18;
    b.Label("Ep From (V):", 8, y, 52);
    b.Edit(IDC_TD_EP_FROM, 62, y, 56);
    b.Label("Ep To (V):", 126, y, 40);
    b.Edit(IDC_TD_EP_TO, 168, y, 56);
    y += 16;
    b.Label("Slope:", 8, y, 52);
    b.Edit(IDC_TD_SLOPE, 62, y, 56);
    b.Label("Intercept:", 126, y, 40);
    b.Edit(IDC_TD_INTERCEPT, 168, y, 56);
    // Placed by fixed numbers beside the Ep and slope rows, at y 26 and 42, whose fields end at x
    // 224. Moving those rows does not move this box.
    b.Add(-1, ControlKind::GroupBox, "Report Data Type", {236, 24, 72, 36});
    b.Add(IDC_TD_CONC, ControlKind::RadioButton, "Conc.", {242, 34, 56, 10}, kTab | kGroup);
    // Without kGroup this button stays in the group begun by "Conc.", so the two exclude each
    // other and the bound index is 0 for Conc. and 1 for Current.
    b.Add(IDC_TD_CURRENT, ControlKind::RadioButton, "Current", {242, 46, 56, 10});
    y += 18;
    b.Label("Y Axis Title:", 8, y, 52);
    b.Edit(IDC_TD_YTITLE, 62, y, 110);
    b.Label("Y Axis Uni&t:", 180, y, 46);
    b.Edit(IDC_TD_YUNIT, 228, y, 80);
    y += 16;
    b.Label("Report Name:", 8, y, 52);
    b.Edit(IDC_TD_REPORT_NAME, 62, y, 246);
    y += 16;
    b.Label("&Header:", 8, y, 52);
    b.Edit(IDC_TD_HEADER, 62, y, 246);
    y += 16;
    b.Label("&Note:", 8, y, 52);
    b.Edit(IDC_TD_NOTE, 62, y, 246);
    y += 22;
    // y is 130 here, so the box spans 122 to 184 within the dialog height of 192. A new row above
    // needs a taller dialog.
    b.Add(-1, ControlKind::GroupBox, "Combine", {4, y - 8, 310, 62});
    b.Label("Folder and Base Filename: ", 8, y, 96);
    b.Edit(IDC_TD_BASE_NAME, 8, y + 12, 238);
    b.Button(IDC_TD_FOLDER_BROWSE, "Folder Browse", 252, y + 11);
    b.Label("Number of Files:", 8, y + 30, 60);
    b.Edit(IDC_TD_COMBINE_FILES, 70, y + 28, 40);
    b.Add(IDC_TD_ONE_POINT, ControlKind::CheckBox, "Combine to One Point per File", {118, y + 30, 120, 10},
          kTab | kGroup);
    b.Button(IDC_TD_COMBINE, "Combine", 252, y + 28);
    b.Button(platform::IDOK, "OK", 330, 8, platform::kStyleDefault | kGroup);
    b.Button(platform::IDCANCEL, "Cancel", 330, 26);
    b.Button(platform::ID_HELP, "&Help", 330, 44);
    b.Button(IDC_TD_READ, "&Read", 330, 76);
    b.Button(IDC_TD_SAVE, "&Save", 330, 94);
    b.Button(IDC_TD_REPORT, "R&eport", 330, 126);
    b.Button(IDC_TD_PLOT, "Plot", 330, 144);
    // The move is needed because a member of a local object is not moved by a plain return.
    return std::move(b.t);
}

CTimeDep::CTimeDep() : platform::Dialog(TimeDependenceDialogTemplate())
{
    // UpdateData(true) takes the controls into these members within the given limits, and
    // UpdateData(false) shows the members again. The texts that go into a ".td" file share its
    // length limit; the base name is not stored there and has none.
    Bind()
        .ComboIndex(IDC_TD_DATA_TYPE, &m_nDataType)
        .ComboIndex(IDC_TD_PEAK_SHAPE, &m_nPeakShape)
        .Float(IDC_TD_EP_FROM, &m_fEpFrom, -10.0f, 10.0f)
        .Float(IDC_TD_EP_TO, &m_fEpTo, -10.0f, 10.0f)
        .Text(IDC_TD_HEADER, &m_strHeader, kDefinitionTextChars)
        .Float(IDC_TD_INTERCEPT, &m_fCalIntercept)
        .Text(IDC_TD_NOTE, &m_strNote, kDefinitionTextChars)
        .Float(IDC_TD_SLOPE, &m_fCalSlope)
        .Text(IDC_TD_YTITLE, &m_strYTitle, kDefinitionTextChars)
        .Text(IDC_TD_YUNIT, &m_strYUnit, kDefinitionTextChars)
        .Text(IDC_TD_REPORT_NAME, &m_strReportName, kDefinitionTextChars)
        .Radio(IDC_TD_CONC, &m_nReportDataType)
        .Text(IDC_TD_BASE_NAME, &m_strBaseName)
        .Int(IDC_TD_COMBINE_FILES, &m_nCombineFiles, 3, 8192)
        .Check(IDC_TD_ONE_POINT, &m_bOnePointPerFile);
    OnCommand(IDC_TD_READ, [this] { OnRead(); });
    OnCommand(IDC_TD_SAVE, [this] { OnSave(); });
    OnCommand(IDC_TD_REPORT, [this] { OnReport(); });
    OnCommand(IDC_TD_PLOT, [this] { OnPlot(); });
    OnCommand(IDC_TD_COMBINE, [this] { OnCombine(); });
    OnCommand(IDC_TD_FOLDER_BROWSE, [this] { OnFolderBrowse(); });
}

void CTimeDep::ShowError(int code)
{
    report_dialog::ShowDefinitionDialogError(code, {"time dependence", "td", "Time Dependence Error"});
}

// Taken from the members, so it reflects the last UpdateData or file read and still works after
// the dialog has closed. The window, peak shape and data type are left out because they have done
// their work once the peak height is found.
TimeDepSettings CTimeDep::Settings() const
{
    TimeDepSettings s;
    s.concentration = m_nReportDataType == 0;
    s.slope = m_fCalSlope;
    s.intercept = m_fCalIntercept;
    s.yTitle = m_strYTitle;
    s.yUnit = m_strYUnit;
    s.header = m_strHeader;
    s.note = m_strNote;
    return s;
}

void CTimeDep::OnRead()
{
    const std::optional<std::string> bytes = ReadDefinitionFile({"td", {}, [this](int e) { ShowError(e); }});
    if (!bytes) return;
    TimeDepFileContent c;
    // A wrong signature and a damaged file give the same message, and the members are still
    // untouched at this point.
    if (ParseTimeDepFile(*bytes, c) != DefinitionReadStatus::Ok) {
        ShowError(7);
        return;
    }
    // OnSave walks the same field list with the assignment turned round, so a field added to that
    // list is both read and saved. The texts are not part of it and must be handled in both
    // methods.
    ForEachSharedDefinitionField(*this, c, [](auto& member, const auto& field) { member = field; });
    m_strReportName = c.texts[kTdReportName];
    m_strYTitle = c.texts[kTdYTitle];
    m_strYUnit = c.texts[kTdYUnit];
    m_strHeader = c.texts[kTdHeader];
    m_strNote = c.texts[kTdNote];
    UpdateData(false);
}

void CTimeDep::OnSave()
{
    if (!UpdateData(true)) return;
    const std::string path =
        ChooseDefinitionSavePath({"td", m_strDataFolder, [this](int e) { ShowError(e); }}, false, true);
    if (path.empty()) return;
    TimeDepFileContent c;
    ForEachSharedDefinitionField(*this, c, [](const auto& member, auto& field) { field = member; });
    // Filled by position, so the order must be that of the TimeDepText enum.
    c.texts = {m_strReportName, m_strYTitle, m_strYUnit, m_strHeader, m_strNote};
    SaveDefinitionFile(path, BuildTimeDepFile(c));
}

// The slope matters only for concentrations: 0 passes with Current but stops with Conc. The window
// may be given in either order, so 0.5 to 0.2 is accepted and only equal ends are refused.
bool CTimeDep::CheckLine()
{
    if (m_nReportDataType == 0 && m_fCalSlope <= 0.0f) {
        ShowError(1);
        return false;
    }
    if (m_fEpFrom == m_fEpTo) {
        ShowError(2);
        return false;
    }
    return true;
}

bool CTimeDep::ChooseFiles()
{
    platform::FileDialogRequest request;
    request.title = "Time Dependence";
    request.filters = platform::ParseFilterString("Data Files (*.bin) |*.bin||");
    request.initialFolder = m_strDataFolder;
    request.initialName = "*.bin";
    request.multiSelect = true;
    request.fileMustExist = true;
    const platform::FileDialogResult chosen = platform::RunFileDialog(request);
    if (!chosen.ok) return false;
    // Replaces the whole list, because a run that stopped at the point limit leaves its remaining
    // files there.
    m_selection.assign(chosen.paths.begin(), chosen.paths.end());
    if (m_selection.empty()) {
        ShowError(3);
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(m_selection.front()).parent_path();
    // The first chosen file decides the program's data folder; a bare file name has no parent
    // folder and leaves the setting alone.
    if (!folder.empty()) g_appSettings.g_strDataFolder = folder.string();
    return true;
}

// Uses up m_selection and fills three vectors with one entry per point. A file that does not load,
// has an unsuitable technique or has no peak in the window is passed over, so there may be fewer
// points than files, or none.
bool CTimeDep::CollectSeries()
{
    std::vector<TimePoint> points;
    bool full = false;
    while (!m_selection.empty()) {
        m_strFilePath = std::move(m_selection.front());
        // Removed before loading, so a file that is skipped cannot be tried again and hold the
        // loop.
        m_selection.pop_front();
        std::unique_ptr<CDataFileRec> rec;
        {
            platform::WaitCursor wait;
            rec = LoadReportDataFile(m_strFilePath);
        }
        if (!rec) continue;
        const auto p = TimeDepFilePoint(*rec, m_fEpFrom, m_fEpTo, m_nPeakShape, m_nDataType);
        if (!p) continue;
        // A refused point means the series is full. The remaining files stay unread, and the
        // points gathered so far are still used.
        if (!AddTimePoint(points, *p)) {
            full = true;
            break;
        }
    }
    // Sorting comes first because times are counted from the first element: runs at 10:02, 10:00
    // and 10:01 become 0, 60 and 120 seconds, whatever order the files were chosen in.
    SortByTime(points);
    m_fTime = SecondsFromFirst(points);
    // The dialog stays open when a report cannot be written, so a second run must not add to the
    // values of the first.
    m_fValue.clear();
    m_fHeight.clear();
    const TimeDepSettings s = Settings();
    for (const TimePoint& p : points) {
        m_fHeight.push_back(p.value);
        m_fValue.push_back(TimeDepValue(s, p.value));
    }
    if (full) ShowError(4);
    // False means only that the series was cut; both callers go on with what was collected.
    return !full;
}

void CTimeDep::OnReport()
{
    if (!UpdateData(true) || !CheckLine()) return;
    if (!report_dialog::ConfirmReportName(m_strReportName)) return;
    if (!ChooseFiles()) return;
    CollectSeries();
    // The report is given the measured heights together with the settings, not the converted
    // values, which serve the plot.
    m_strReportText = TimeDepReport(Settings(), m_fTime, m_fHeight);
    // A report named "run1" goes to "run1.txt".
    const std::string path = m_strReportName.empty() ? UnnamedReportPath() : m_strReportName + ".txt";
    // Only the file gets CR LF line ends; m_strReportText keeps plain "\n", as CListRep expects.
    // On failure the dialog stays open, so another name can be tried.
    if (int error = 0; !WriteFileAtomically(path, WithCrLf(m_strReportText), &error)) {
        platform::MessageBox(platform::SaveRefusalText("Can not open file for write.", path, error), "Error",
                             platform::MbButtons::Ok);
        return;
    }
    CListRep list;
    list.m_strText = m_strReportText;
    list.DoModal();
    // Ends the dialog as accepted, which lets RunTimeDependence keep the settings. The plot flag
    // is not set on this path.
    OnOK();
}

void CTimeDep::OnPlot()
{
    if (!UpdateData(true) || !CheckLine()) return;
    if (!ChooseFiles()) return;
    CollectSeries();
    // The document is not touched here; the flag and the vectors are read after DoModal returns.
    m_bPlotRequested = 1;
    OnOK();
}

void CTimeDep::OnCombine()
{
    if (!UpdateData(true)) return;
    // Leaves a stem to which ".bin" can be added: "/data/run.bin" becomes "/data/run".
    m_strBaseName = platform::CutAtFirstDotOfName(m_strBaseName);
    if (m_strBaseName.empty()) {
        platform::Beep();
        platform::MessageBox("No file base name is given.", "Error!", platform::MbButtons::Ok,
                             platform::MbIcon::Warning);
        return;
    }
    // Checked before the question about replacing, so nobody is asked to give up a file when there
    // is too little to combine.
    if (!EnoughNumberedFiles(m_strBaseName, m_nCombineFiles)) {
        ShowError(5);
        return;
    }
    const std::string target = m_strBaseName + ".bin";
    // The target name is put together here and not picked in a save dialog, so the question about
    // replacing has to be asked here too.
    if (FileExists(target)) {
        platform::Beep();
        if (platform::MessageBox(target + " already exists.\n\nReplace existing file?", "Combine",
                                 platform::MbButtons::OkCancel, platform::MbIcon::Warning) != platform::MbResult::Ok)
            return;
    }
    CombineOutcome r;
    {
        platform::WaitCursor wait;
        r = CombineNumberedFiles(m_strBaseName, m_nCombineFiles, m_bOnePointPerFile != 0);
    }
    // Shown apart from the status, since a combined file can be written and still have been cut at
    // the limit; the user then sees both messages.
    if (r.limitReached) ShowError(4);
    switch (r.status) {
    case CombineOutcome::Status::Written:
        platform::MessageBox(platform::Format("%s written with %d points.", r.path.c_str(), r.points), "Combine",
                             platform::MbButtons::Ok, platform::MbIcon::Information);
        break;
    case CombineOutcome::Status::CannotWrite:
        platform::MessageBox(platform::SaveRefusalText("Can not open file for write.", r.path, r.error), "Error",
                             platform::MbButtons::Ok);
        break;
    case CombineOutcome::Status::NoPoints: ShowError(5); break;
    case CombineOutcome::Status::LoadFailed: break; // the data-file reader has told why
    }
}

void CTimeDep::OnFolderBrowse()
{
    // Takes in what has been typed, because UpdateData(false) at the end rewrites every bound
    // field. The result is not tested, so browsing works even while another field is out of range.
    UpdateData(true);
    platform::FileDialogRequest request;
    // A save dialog accepts a name that does not exist yet, as a base name usually does not.
    // Nothing is written here, hence no overwrite prompt.
    request.save = true;
    request.overwritePrompt = false;
    request.filters = platform::ParseFilterString("Data Files (*.bin) |*.bin||");
    request.initialFolder = m_strDataFolder;
    const platform::FileDialogResult chosen = platform::RunFileDialog(request);
    if (!chosen.ok || chosen.Path().empty()) return;
    const std::string path = chosen.Path();
    m_strBaseName = platform::CutAtFirstDotOfName(path);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // Changes only this dialog's starting folder, whereas ChooseFiles changes the program's
    // setting.
    if (!folder.empty()) m_strDataFolder = folder.string();
    UpdateData(false);
}

void RunTimeDependence(CLbDoc& doc)
{
    // Does nothing during a run or in circuit editor mode, as an accepted plot would replace the
    // document's displayed data.
    if (doc.m_bRunning || g_bCircuitEditorMode) return;
    TimeDepMemory& m = g_timeDepMemory;
    CTimeDep dlg;
    dlg.m_nDataType = m.dataType;
    dlg.m_nPeakShape = m.peakShape;
    dlg.m_nReportDataType = m.reportDataType;
    dlg.m_fEpFrom = m.epFrom;
    dlg.m_fEpTo = m.epTo;
    dlg.m_fCalSlope = m.slope;
    dlg.m_fCalIntercept = m.intercept;
    dlg.m_strHeader = m.header;
    dlg.m_strNote = m.note;
    dlg.m_strReportName = m.reportName;
    dlg.m_strYTitle = m.yTitle;
    dlg.m_strYUnit = m.yUnit;
    dlg.m_strBaseName = m.baseName;
    dlg.m_nCombineFiles = m.combineFiles;
    dlg.m_bOnePointPerFile = m.onePointPerFile;
    // Cancel drops every change, including settings read from a file; the next opening starts from
    // the values kept before.
    if (dlg.DoModal() != platform::IDOK) return;
    m.dataType = dlg.m_nDataType;
    m.peakShape = dlg.m_nPeakShape;
    m.reportDataType = dlg.m_nReportDataType;
    m.epFrom = dlg.m_fEpFrom;
    m.epTo = dlg.m_fEpTo;
    m.slope = dlg.m_fCalSlope;
    m.intercept = dlg.m_fCalIntercept;
    m.header = dlg.m_strHeader;
    m.note = dlg.m_strNote;
    m.reportName = dlg.m_strReportName;
    m.yTitle = dlg.m_strYTitle;
    m.yUnit = dlg.m_strYUnit;
    m.baseName = dlg.m_strBaseName;
    m.combineFiles = dlg.m_nCombineFiles;
    m.onePointPerFile = dlg.m_bOnePointPerFile;
    if (!dlg.m_bPlotRequested) return;

    // The series as the document's X-Y plot.
    const TimeDepPlotTexts axis = TimeDepPlotAxis(dlg.Settings());
    ParamSet& d = doc.m_displayedParams;
    // A series longer than the document's display buffers is cut to fit. The values need no test
    // of their own, since CollectSeries makes one for each point, as with the times.
    const int n = int(std::min<size_t>({dlg.m_fTime.size(), doc.m_pXDisp.size(), doc.m_pYDisp.size()}));
    std::copy_n(dlg.m_fTime.begin(), n, doc.m_pXDisp.begin());
    std::copy_n(dlg.m_fValue.begin(), n, doc.m_pYDisp.begin());
    doc.m_strXyTexts[5] = dlg.m_strHeader;
    doc.m_strXyTexts[1] = "Time";
    doc.m_strXyTexts[2] = "sec";
    doc.m_strXyTexts[3] = axis.yTitle;
    // With keepUnit the document's present Y unit stays in slot 4 and is copied on below like the
    // other texts.
    if (!axis.keepUnit) doc.m_strXyTexts[4] = axis.yUnit;
    // The displayed parameters repeat the plot texts, so this must follow all the assignments
    // above.
    d.m_strHeader = doc.m_strXyTexts[5];
    d.m_strTitleX = doc.m_strXyTexts[1];
    d.m_strUnitX = doc.m_strXyTexts[2];
    d.m_strTitleY = doc.m_strXyTexts[3];
    d.m_strUnitY = doc.m_strXyTexts[4];
    d.m_nPointCount = n;
    d.m_nFirstIndex = 0;
    // The end index is the count itself: 25 points give 0 and 25.
    d.m_nLastIndex = n;
    doc.m_bXyLineFit = 0;
    doc.ResetPlotModes();
    // Set after the reset, which could otherwise clear it, and before the views are redrawn.
    doc.m_bXyPlot = 1;
    doc.UpdateAllViews();
}

} // namespace qrx
