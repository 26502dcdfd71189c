/*
 * Runs two dialogs that fit a straight line to peak height against concentration and work out an
 * unknown's concentration from it, one from separate standards, the other from additions to the
 * unknown. Both get their layout from CalibShape and their Read and Save flows from
 * CCalibDialogBase. Calculate, Plot and Save begin with GetPoints, which moves the validated
 * fields into the slots m_fX and m_fY and counts the points; fits and saved files take their
 * points from those slots. Reading runs the other way, from parsed slots through SlotsToFields to
 * the members and controls. Plot sets m_bPlot before ending the dialog through OnOK.
 */
#include "processing/analysis/calib_dialogs.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "document/file_io.h"
#include "platform/text/codec.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "processing/analysis/definition_file_dialogs.h"
#include "processing/line_fit.h"

namespace qrx {

CalibrationMemory g_calibrationMemory;
StdAdditionMemory g_stdAdditionMemory;

namespace {

using platform::ControlKind;
using platform::DialogTemplate;
using platform::MakeControl;

constexpr unsigned kTab = platform::kStyleTabStop;
constexpr unsigned kGroup = platform::kStyleGroup;

struct Builder {
    DialogTemplate t;
    void Add(int id, ControlKind kind, std::string caption, platform::DluRect r, unsigned style = 0)
    {
        t.controls.push_back(MakeControl(id, kind, std::move(caption), r, style));
    }
    // Labels share the id -1 because nothing addresses them later. They sit 2 units lower than the
    // row so that their text lines up with the 12-unit-high edit fields.
    void Label(const char* caption, int x, int y, int w) { Add(-1, ControlKind::Static, caption, {x, y + 2, w, 9}); }
    void Edit(int id, int x, int y, int w, bool readOnly = false)
    {
        // Read-only fields get no tab stop, so the Tab key moves only through fields that can be
        // typed in.
        Add(id, ControlKind::Edit, "", {x, y, w, 12}, readOnly ? (platform::kStyleReadOnly | kGroup) : (kTab | kGroup));
    }
    void Button(int id, const char* caption, int x, int y, unsigned style = 0)
    {
        Add(id, ControlKind::PushButton, caption, {x, y, 56, 14}, kTab | style);
    }
};

// The common shape: a row per point (label, concentration, peak height), the results beside
// the rows, the axis texts, header and note below them, the buttons on the right.
struct Row {
    const char* label;
    int concId, heightId;
    bool concReadOnly;
};
DialogTemplate CalibShape(int id, const char* caption, const std::vector<Row>& rows,
                          const std::vector<std::pair<const char*, int>>& results)
{
    Builder b;
    b.t.id = id;
    b.t.caption = caption;
    b.t.width = 380;
    // The text block starts below the last point row, so the height follows the row count: 7 rows
    // give textTop 146 and height 218, 5 rows give 114 and 186. The 72 units hold four text rows
    // of 16 and a margin.
    const int textTop = 28 + 16 * int(rows.size()) + 6;
    b.t.height = textTop + 72;
    b.Label("Concentration", 62, 8, 70);
    b.Label("Peak Height", 138, 8, 70);
    int y = 24;
    for (const Row& r : rows) {
        b.Label(r.label, 8, y, 52);
        b.Edit(r.concId, 62, y, 70, r.concReadOnly);
        b.Edit(r.heightId, 138, y, 70);
        y += 16;
    }
    // Back to the height of the first point row: the results stand beside the points, not below
    // them.
    y = 24;
    for (const auto& [label, rid] : results) {
        b.Label(label, 218, y, 44);
        b.Edit(rid, 262, y, 46, true);
        y += 16;
    }
    b.Label("X Axis Title:", 8, textTop, 52);
    b.Edit(IDC_CAL_XTITLE, 62, textTop, 110);
    b.Label("X Axis &Unit:", 180, textTop, 46);
    b.Edit(IDC_CAL_XUNIT, 228, textTop, 80);
    b.Label("Y Axis Title:", 8, textTop + 16, 52);
    b.Edit(IDC_CAL_YTITLE, 62, textTop + 16, 110);
    b.Label("Y Axis Uni&t:", 180, textTop + 16, 46);
    b.Edit(IDC_CAL_YUNIT, 228, textTop + 16, 80);
    b.Label("&Header:", 8, textTop + 32, 52);
    b.Edit(IDC_CAL_HEADER, 62, textTop + 32, 246);
    b.Label("&Note:", 8, textTop + 48, 52);
    b.Edit(IDC_CAL_NOTE, 62, textTop + 48, 246);
    b.Button(platform::IDOK, "OK", 316, 8, platform::kStyleDefault | kGroup);
    b.Button(platform::IDCANCEL, "Cancel", 316, 26);
    b.Button(platform::ID_HELP, "&Help", 316, 44);
    b.Button(IDC_CAL_READ, "&Read", 316, 76);
    b.Button(IDC_CAL_SAVE, "&Save", 316, 94);
    b.Button(IDC_CAL_CALCULATE, "&Calculate", 316, 126);
    b.Button(IDC_CAL_PLOT, "&Plot", 316, 144);
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // control list would be copied.
    return std::move(b.t);
}

// Control id of the height of standard k, counted from 0. The first five run from 1172 to 1176,
// but the next number, 1177, is the correlation field, so the sixth has an id of its own.
int HeightId(int k) { return k < 5 ? IDC_CAL_HEIGHT1 + k : IDC_CAL_HEIGHT6; }

void ErrorBox(const char* text, const char* caption)
{
    platform::Beep();
    platform::MessageBox(text, caption, platform::MbButtons::Ok, platform::MbIcon::Warning);
}

} // namespace

DialogTemplate CalibrationDialogTemplate()
{
    std::vector<Row> rows;
    static const char* const labels[6] = {
        "Standard 1:", "Standard 2:", "Standard 3:", "Standard 4:", "Standard 5:", "Standard 6:"};
    // The concentration ids run from 1165 to 1170, right up to the unknown's 1171; a seventh
    // standard would collide with it.
    for (int k = 0; k < 6; ++k) rows.push_back({labels[k], IDC_CAL_CONC1 + k, HeightId(k), false});
    // The unknown's concentration is a result of the fit, hence read-only; only its peak height is
    // typed in.
    rows.push_back({"Unknown:", IDC_CAL_UNKNOWN_CONC, IDC_CAL_UNKNOWN_HEIGHT, true});
    return CalibShape(
        IDD_CALIBRATION_CURVE, "Calibration Curve", rows,
        {{"Slope:", IDC_CAL_SLOPE}, {"Intercept:", IDC_CAL_INTERCEPT}, {"Correlation:", IDC_CAL_CORRELATION}});
}

DialogTemplate StdAdditionDialogTemplate()
{
    std::vector<Row> rows;
    rows.push_back({"Unknown:", IDC_CAL_UNKNOWN_CONC, IDC_CAL_UNKNOWN_HEIGHT, true});
    static const char* const labels[4] = {"Addition 1:", "Addition 2:", "Addition 3:", "Addition 4:"};
    for (int k = 0; k < 4; ++k) rows.push_back({labels[k], IDC_CAL_CONC1 + k, IDC_CAL_HEIGHT1 + k, false});
    return CalibShape(IDD_STANDARD_ADDITION, "Standard Addition", rows,
                      {{"Slope:", IDC_CAL_SLOPE}, {"Correlation:", IDC_CAL_CORRELATION}});
}

// =============================================================== shared file flows

CCalibDialogBase::CCalibDialogBase(DialogTemplate tmpl, int fileId, const char* extension)
    : platform::Dialog(std::move(tmpl)), m_nFileId(fileId), extension_(extension)
{
    // Both handlers reach the derived class through virtual calls (GetPoints, SlotsToFields,
    // ShowError), so they are meant to run once the derived constructor is done.
    OnCommand(IDC_CAL_READ, [this] { OnReadFile(); });
    OnCommand(IDC_CAL_SAVE, [this] { OnSaveFile(); });
}

// Called from each derived constructor after the number fields are bound. The length limit is the
// one OnSaveFile applies to the same texts.
void CCalibDialogBase::BindTexts()
{
    Bind()
        .Text(IDC_CAL_XTITLE, &m_strXTitle, kDefinitionTextChars)
        .Text(IDC_CAL_XUNIT, &m_strXUnit, kDefinitionTextChars)
        .Text(IDC_CAL_YTITLE, &m_strYTitle, kDefinitionTextChars)
        .Text(IDC_CAL_YUNIT, &m_strYUnit, kDefinitionTextChars)
        .Text(IDC_CAL_HEADER, &m_strHeader, kDefinitionTextChars)
        .Text(IDC_CAL_NOTE, &m_strNote, kDefinitionTextChars);
}

bool CCalibDialogBase::AllXEqual() const
{
    // The clamp keeps the loop inside the slots. With 0 or 1 points the loop does not run and the
    // answer is true, so the callers check the point count first.
    const int n = std::clamp(m_nPoints, 0, kCalibSlots);
    for (int k = 1; k < n; ++k)
        if (m_fX[size_t(k)] != m_fX[0]) return false;
    return true;
}

namespace {
// The order is that of the texts in the file content: entry k is the control for texts[k] in both
// Read and Save. Reordering this table alone would put the texts of existing files into the wrong
// fields.
constexpr int kTextIds[kCalibTextCount] = {IDC_CAL_XTITLE, IDC_CAL_XUNIT,  IDC_CAL_YTITLE,
                                           IDC_CAL_YUNIT,  IDC_CAL_HEADER, IDC_CAL_NOTE};
}

DefinitionFileDialog CCalibDialogBase::FileDialogFor()
{
    // The callback holds this, so the result must not outlive the dialog. Going through the
    // virtual ShowError gives file errors the caption of the dialog in use.
    return {extension_, m_strInitialFolder, [this](int error) { ShowError(error); }};
}

void CCalibDialogBase::OnReadFile()
{
    const std::optional<std::string> bytes = ReadDefinitionFile(FileDialogFor());
    // Without bytes there is nothing to parse, and the dialog keeps its contents.
    if (!bytes) return;
    m_bLoading = 1;
    // Read whole into a temporary: a wrong signature, a damaged record or a file that ends
    // early leaves every value of the dialog as it was.
    CalibFileContent c;
    const CalibReadStatus status = ParseCalibFile(*bytes, m_nFileId, c);
    m_bLoading = 0;
    // Whatever made the parse fail, the user gets the single message of code 7.
    if (status != CalibReadStatus::Ok) {
        ShowError(7);
        return;
    }
    // The reserved words are not shown, only kept, so that OnSaveFile can write them back
    // unchanged.
    std::copy(std::begin(c.reserved), std::end(c.reserved), std::begin(m_nReserved));
    m_fX = c.x;
    m_fY = c.y;
    // m_nPoints is left alone here; GetPoints counts the new points before the next fit.
    SlotsToFields();
    for (int k = 0; k < kCalibTextCount; ++k) SetItemText(kTextIds[k], c.texts[size_t(k)]);
}

void CCalibDialogBase::OnSaveFile()
{
    // A field that does not validate has been reported; nothing is saved from stale values.
    if (!GetPoints()) return;
    const std::string path = ChooseDefinitionSavePath(FileDialogFor(), true, false);
    if (path.empty()) return;
    CalibFileContent c;
    c.fileId = m_nFileId;
    std::copy(std::begin(m_nReserved), std::end(m_nReserved), std::begin(c.reserved));
    // All slots are written, also those that have no field. In the calibration dialog slots 6 to 8
    // go out as last read from a file, or as 0.
    c.x = m_fX;
    c.y = m_fY;
    for (int k = 0; k < kCalibTextCount; ++k)
        c.texts[size_t(k)] = platform::Utf8Prefix(GetItemText(kTextIds[k]), kDefinitionTextChars);
    m_bLoading = 0;
    SaveDefinitionFile(path, BuildCalibFile(c));
}

// =============================================================== Calibration Curve

CCalib::CCalib() : CCalibDialogBase(CalibrationDialogTemplate(), kCalibrationFileId, "cal")
{
    for (int k = 0; k < 6; ++k) {
        Bind().Float(IDC_CAL_CONC1 + k, &m_fConc[size_t(k)]);
        Bind().Float(HeightId(k), &m_fHeight[size_t(k)]);
    }
    Bind()
        .Float(IDC_CAL_UNKNOWN_CONC, &m_fUnknownConc)
        .Float(IDC_CAL_UNKNOWN_HEIGHT, &m_fUnknownHeight)
        .Float(IDC_CAL_SLOPE, &m_fSlope)
        .Float(IDC_CAL_INTERCEPT, &m_fIntercept)
        .Float(IDC_CAL_CORRELATION, &m_fCorrelation);
    BindTexts();
    OnCommand(IDC_CAL_CALCULATE, [this] { OnCalculate(); });
    OnCommand(IDC_CAL_PLOT, [this] { OnPlot(); });
}

bool CCalib::GetPoints()
{
    // Must come first: on a failed validation the slots and the count stay as they were.
    if (!UpdateData(true)) return false;
    for (size_t k = 0; k < 6; ++k) {
        m_fX[k] = m_fConc[k];
        m_fY[k] = m_fHeight[k];
    }
    // Slot 9 holds the unknown, apart from the standards in slots 0 to 5, so it cannot enter the
    // count or the fit.
    m_fX[9] = m_fUnknownConc;
    m_fY[9] = m_fUnknownHeight;
    // Standard 1 always counts (a blank at concentration 0 is a real standard); the rest
    // count up to the first that is all zero.
    m_nPoints = 1;
    // Points must be entered without gaps: with standards 1, 2 and 4 filled and 3 all zero, the
    // count is 2 and standard 4 is left out. A point with only one zero coordinate still counts.
    for (size_t k = 1; k < 6 && !(m_fX[k] == 0 && m_fY[k] == 0); ++k) ++m_nPoints;
    return true;
}

void CCalib::FitLine()
{
    const LineFit fit = LinearRegression(m_fX.data(), m_fY.data(), 0, std::clamp(m_nPoints, 0, 6));
    m_fSlope = fit.slope;
    m_fIntercept = fit.intercept;
    m_fCorrelation = fit.correlation;
    m_fUnknownConc = 0;
    // Solves the line for concentration: with slope 2, intercept 0.5 and height 4.5 the result is
    // (4.5 - 0.5) / 2 = 2. A zero height counts as not given, and a slope that is zero, negative
    // or not a number leaves the result at 0.
    if (m_fUnknownHeight != 0 && m_fSlope > 0) m_fUnknownConc = (m_fUnknownHeight - m_fIntercept) / m_fSlope;
}

// Code 7 is raised by the shared OnReadFile, so it must mean the same in both dialogs. A code
// without a case shows nothing.
void CCalib::ShowError(int code)
{
    switch (code) {
    case 3: ErrorBox("At least 3 data points for calibration curve.", "Calibration Curve Error"); break;
    case 7: ErrorBox("Not a calib data file.", "Calibration Curve Error"); break;
    case 8: ErrorBox("File must have a .cal extension.", "Calibration Curve Error"); break;
    case 14: ErrorBox("Plot will not work if all the X points are equal.", "Calibration Curve Error"); break;
    default: break;
    }
}

void CCalib::OnCalculate()
{
    if (!GetPoints()) return;
    if (m_nPoints < 3) {
        ShowError(3);
        return;
    }
    // All standards at one concentration give no line: say so rather than showing one.
    if (AllXEqual()) {
        ShowError(14);
        return;
    }
    FitLine();
    // Writes the fit from the members to the fields; the error returns above skip it, so they
    // leave the fields as they are.
    UpdateData(false);
}

void CCalib::OnPlot()
{
    if (!GetPoints()) return;
    if (m_nPoints < 3) {
        ShowError(3);
        return;
    }
    // Set before OnOK, since the flag is what tells a Plot from a plain OK once the dialog has
    // ended.
    m_bPlot = 1;
    OnOK();
}

void CCalib::SlotsToFields()
{
    // The reverse of the mapping in GetPoints, with the standards in slots 0 to 5 and the unknown
    // in slot 9. The two must change together, or a saved file would come back in the wrong
    // fields.
    for (size_t k = 0; k < 6; ++k) {
        m_fConc[k] = m_fX[k];
        m_fHeight[k] = m_fY[k];
    }
    m_fUnknownConc = m_fX[9];
    m_fUnknownHeight = m_fY[9];
    const auto show = [this](int id, float v) { SetItemText(id, platform::FormatG(double(v), 6)); };
    for (int k = 0; k < 6; ++k) {
        show(IDC_CAL_CONC1 + k, m_fConc[size_t(k)]);
        show(HeightId(k), m_fHeight[size_t(k)]);
    }
    show(IDC_CAL_UNKNOWN_CONC, m_fUnknownConc);
    show(IDC_CAL_UNKNOWN_HEIGHT, m_fUnknownHeight);
}

// =============================================================== Standard Addition

CStdadd::CStdadd() : CCalibDialogBase(StdAdditionDialogTemplate(), kStdAdditionFileId, "sa")
{
    Bind().Float(IDC_CAL_UNKNOWN_CONC, &m_fUnknownConc).Float(IDC_CAL_UNKNOWN_HEIGHT, &m_fUnknownHeight);
    for (int k = 0; k < 4; ++k) {
        Bind().Float(IDC_CAL_CONC1 + k, &m_fConc[size_t(k)]);
        Bind().Float(IDC_CAL_HEIGHT1 + k, &m_fHeight[size_t(k)]);
    }
    Bind().Float(IDC_CAL_SLOPE, &m_fSlope).Float(IDC_CAL_CORRELATION, &m_fCorrelation);
    BindTexts();
    OnCommand(IDC_CAL_CALCULATE, [this] { OnCalculate(); });
    OnCommand(IDC_CAL_PLOT, [this] { OnPlot(); });
}

bool CStdadd::GetPoints()
{
    if (!UpdateData(true)) return false;
    // The unknown is the point at zero added concentration. The 0 is set here and not taken from
    // the read-only field, which holds the calculated result after a fit.
    m_fX[0] = 0;
    m_fY[0] = m_fUnknownHeight;
    for (size_t k = 0; k < 4; ++k) {
        m_fX[k + 1] = m_fConc[k];
        m_fY[k + 1] = m_fHeight[k];
    }
    // The unknown's point always counts, so a count of 2 means one addition. Additions count up to
    // the first that is all zero.
    m_nPoints = 1;
    for (size_t k = 1; k < 5 && !(m_fX[k] == 0 && m_fY[k] == 0); ++k) ++m_nPoints;
    return true;
}

bool CStdadd::FitLine()
{
    if (m_nPoints >= 3) {
        // The unknown's point 1001 times: the line is held to its measured height at zero
        // addition.
        const int n = std::clamp(m_nPoints, 0, 5);
        std::vector<float> x(m_fX.begin(), m_fX.begin() + n), y(m_fY.begin(), m_fY.begin() + n);
        // The first point is already in the vectors once, so 1000 copies make 1001. With three
        // additions n is 4 and the fit runs over 1004 points.
        x.insert(x.end(), 1000, m_fX[0]);
        y.insert(y.end(), 1000, m_fY[0]);
        const LineFit fit = LinearRegression(x.data(), y.data(), 0, int(x.size()));
        m_fSlope = fit.slope;
        m_fCorrelation = fit.correlation;
    } else {
        // One addition: the slope of the two points, which needs the addition's
        // concentration to be other than 0.
        if (m_fX[1] == 0) {
            m_fUnknownConc = 0;
            ShowError(6);
            return false;
        }
        // The unknown's x is 0, so the step in x is just the addition's concentration: heights 2
        // and 5 with an addition of 1.5 give a slope of 3 / 1.5 = 2.
        m_fSlope = (m_fY[1] - m_fY[0]) / m_fX[1];
        // Two points lie exactly on their line; a falling line is refused just below.
        m_fCorrelation = 1;
    }
    m_fUnknownConc = 0;
    // Written as a negation so that a slope that is not a number is refused as well.
    if (!(m_fSlope > 0)) {
        ShowError(5);
        return false;
    }
    // The line starts at the unknown's height at zero addition. Extended back to height 0 it meets
    // the x axis at minus height / slope, and that distance is the concentration: height 2 with
    // slope 2 gives 1.
    m_fUnknownConc = m_fUnknownHeight / m_fSlope;
    return true;
}

void CStdadd::ShowError(int code)
{
    const char* caption = "Standard Addition Error";
    switch (code) {
    case 3: ErrorBox("At least 2 data points for standard addition.", caption); break;
    case 4: ErrorBox("Unknown peak height can not be zero.", caption); break;
    case 5: ErrorBox("Slope should be greater than zero.", caption); break;
    case 6: ErrorBox("The concentration of Addition 1 can not be zero.", caption); break;
    case 7: ErrorBox("Not a standard addition data file.", caption); break;
    case 8: ErrorBox("File must have a .sa extension.", caption); break;
    case 14: ErrorBox("Plot will not work if all the X points are equal.", caption); break;
    default: break;
    }
}

bool CStdadd::CheckAndFit()
{
    if (!GetPoints()) return false;
    // With a zero height the division in FitLine would give 0 for any rising line, so it is
    // refused before fitting.
    if (m_fUnknownHeight == 0) {
        ShowError(4);
        return false;
    }
    // The two points are the unknown and one addition.
    if (m_nPoints < 2) {
        ShowError(3);
        return false;
    }
    // As slot 0 is at 0, equal x means that every counted addition has concentration 0. With only
    // two points the same case is left to FitLine, which reports it as code 6, naming Addition 1.
    if (m_nPoints >= 3 && AllXEqual()) {
        ShowError(14);
        return false;
    }
    return FitLine();
}

void CStdadd::OnCalculate()
{
    // The fields are rewritten only after a successful fit; otherwise the error box is the only
    // response.
    if (CheckAndFit()) UpdateData(false);
}

void CStdadd::OnPlot()
{
    if (!CheckAndFit()) return;
    m_bPlot = 1;
    OnOK();
}

void CStdadd::SlotsToFields()
{
    // The reverse of GetPoints. A file saved by this dialog has 0 in x of slot 0, so the unknown's
    // concentration shows 0 after a read until Calculate fills it.
    m_fUnknownConc = m_fX[0];
    m_fUnknownHeight = m_fY[0];
    for (size_t k = 0; k < 4; ++k) {
        m_fConc[k] = m_fX[k + 1];
        m_fHeight[k] = m_fY[k + 1];
    }
    const auto show = [this](int id, float v) { SetItemText(id, platform::FormatG(double(v), 6)); };
    show(IDC_CAL_UNKNOWN_CONC, m_fUnknownConc);
    show(IDC_CAL_UNKNOWN_HEIGHT, m_fUnknownHeight);
    for (int k = 0; k < 4; ++k) {
        show(IDC_CAL_CONC1 + k, m_fConc[size_t(k)]);
        show(IDC_CAL_HEIGHT1 + k, m_fHeight[size_t(k)]);
    }
}

} // namespace qrx
