/*
 * Builds and runs the dialogs for X-Y plots, for the overlay and parallel file lists, and for
 * three derived plots. A template function lays out each dialog through Builder, and the matching
 * constructor ties the controls to members or handlers. In the X-Y dialog the edited text is
 * parsed into m_x, m_y and m_nPointCount before a save and before most plots, while reading a file
 * fills text and arrays together. The file list keeps m_files and the list box in the same order,
 * with the present data at position 0, so one index serves both. The derived-plot dialogs collect
 * potentials, and one of them also a plot type and files, for their caller.
 */
#include "graphopts/dialogs/plot_dialogs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "document/file_io.h"
#include "files/xy_file.h"
#include "platform/paths/paths.h"
#include "platform/text/codec.h"
#include "platform/text/format.h"
#include "platform/text/parse.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx {

namespace {

using platform::ControlKind;
using platform::DialogTemplate;
using platform::MakeControl;

constexpr unsigned kTab = platform::kStyleTabStop;
// A control with this style begins a new group, which runs up to the next control that has it.
// Radio buttons depend on this to exclude one another.
constexpr unsigned kGroup = platform::kStyleGroup;

// Collects the controls of one template in dialog units. The helpers fix the height and styles of
// each kind, so the template functions give little more than id, caption and position.
struct Builder {
    DialogTemplate t;
    Builder(int id, const char* caption, int width, int height)
    {
        t.id = id;
        t.caption = caption;
        t.width = width;
        t.height = height;
    }
    void Add(int id, ControlKind kind, std::string caption, platform::DluRect r, unsigned style = 0)
    {
        t.controls.push_back(MakeControl(id, kind, std::move(caption), r, style));
    }
    // Labels share the id -1, so no handler can address one. The text sits 2 units lower than the
    // given y, which lets a label and its 12-unit edit be placed with the same y and still line
    // up.
    void Label(const char* caption, int x, int y, int w) { Add(-1, ControlKind::Static, caption, {x, y + 2, w, 9}); }
    void Edit(int id, int x, int y, int w) { Add(id, ControlKind::Edit, "", {x, y, w, 12}, kTab | kGroup); }
    void Check(int id, const char* caption, int x, int y, int w)
    {
        Add(id, ControlKind::CheckBox, caption, {x, y, w, 10}, kTab | kGroup);
    }
    void Button(int id, const char* caption, int x, int y, unsigned style = 0)
    {
        Add(id, ControlKind::PushButton, caption, {x, y, 56, 14}, kTab | style);
    }
    // OK, Cancel and Help one below the other from (x, y).
    void Buttons(int x, int y)
    {
        // OK begins a group of its own, which ends any group before it; Cancel and Help stay in
        // that group.
        Button(platform::IDOK, "OK", x, y, platform::kStyleDefault | kGroup);
        Button(platform::IDCANCEL, "Cancel", x, y + 18);
        Button(platform::ID_HELP, "&Help", x, y + 36);
    }
};

// Tests single characters, not the form of a number: "1-2" passes whole, and ToFloat then takes
// the leading 1.
bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'; }

// The number characters of one side of a pair, up to the first other character that follows
// them (blanks, tabs, a carriage return or a further comma before the number are skipped).
std::string NumberPart(std::string_view part)
{
    std::string kept;
    for (char c : part) {
        if (IsNumberChar(c)) kept += c;
        else if (!kept.empty()) break;
    }
    return kept;
}

// The longest number at the start of `kept`, 0 when there is none; false for a value beyond
// the float range.
bool ToFloat(const std::string& kept, float& value)
{
    const double v = platform::ParseDouble(kept).value_or(0.0);
    // The range is tested while the value is still a double, because converting one beyond the
    // float range is undefined. 1e39 is refused here, as FLT_MAX is about 3.4e38, and `value` then
    // keeps its old content.
    if (!std::isfinite(v) || std::fabs(v) > double(FLT_MAX)) return false;
    value = float(v);
    return true;
}

std::string ExtensionOf(const std::string& path)
{
    const size_t sep = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/data.v2/run" has no extension, while
    // "/data/run.a.xy" gives "xy". The result carries no dot.
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
    return path.substr(dot + 1);
}

} // namespace

// =============================================================== X-Y Plot

XyLineKind ParseXyLine(std::string_view line, float& x, float& y)
{
    if (line.empty()) return XyLineKind::Empty;
    // The separators are tried in the order comma, tab, blank, and one found at position 0 counts
    // as not found, because nothing would be left for x. In "1.5, 2e-3" the comma at 3 splits the
    // line into "1.5" and " 2e-3"; in ",1 2" the leading comma is passed over and the blank splits
    // it.
    size_t sep = line.find(',');
    if (sep == std::string_view::npos || sep == 0) sep = line.find('\t');
    if (sep == std::string_view::npos || sep == 0) sep = line.find(' ');
    if (sep == std::string_view::npos || sep == 0) return XyLineKind::Error;
    const std::string xs = NumberPart(line.substr(0, sep));
    const std::string ys = NumberPart(line.substr(sep + 1));
    if (xs.empty() || ys.empty()) return XyLineKind::Error;
    float fx = 0, fy = 0;
    if (!ToFloat(xs, fx) || !ToFloat(ys, fy)) return XyLineKind::Error;
    // The outputs are written only once both numbers have passed, so a caller never gets half a
    // pair.
    x = fx;
    y = fy;
    return XyLineKind::Pair;
}

DialogTemplate XyPlotTemplate()
{
    Builder b(IDD_XY_PLOT, "X-Y Plot", 330, 262);
    b.Check(IDC_XY_LINE_FIT, "&Linear Curve Fitting", 8, 8, 100);
    b.Label("&Header:", 8, 24, 40);
    b.Edit(IDC_XY_HEADER, 52, 24, 200);
    b.Label("&Note:", 8, 40, 40);
    b.Edit(IDC_XY_NOTE, 52, 40, 200);
    b.Label("&X Axis Title:", 8, 58, 50);
    b.Edit(IDC_XY_XTITLE, 60, 58, 110);
    b.Label("&Unit:", 176, 58, 20);
    b.Edit(IDC_XY_XUNIT, 198, 58, 54);
    b.Label("&Y Axis Title:", 8, 74, 50);
    b.Edit(IDC_XY_YTITLE, 60, 74, 110);
    b.Label("Uni&t:", 176, 74, 20);
    b.Edit(IDC_XY_YUNIT, 198, 74, 54);
    b.Label("X, Y Data Array &Editor:", 8, 92, 120);
    b.Add(IDC_XY_DATA, ControlKind::Edit, "", {8, 104, 244, 150},
          kTab | kGroup | platform::kStyleMultiline | platform::kStyleVScroll);
    b.Buttons(264, 8);
    b.Button(IDC_XY_READ, "&Read", 264, 70);
    b.Button(IDC_XY_SAVE, "&Save", 264, 88);
    b.Button(IDC_XY_OVERLAY, "&Overlay Plot", 264, 200);
    b.Button(IDC_XY_PARALLEL, "P&arallel Plot", 264, 218);
    b.Button(IDC_XY_PLOT, "&Plot", 264, 236);
    // The move is explicit because a member of a local object is not moved by a plain return;
    // without it the whole control list would be copied.
    return std::move(b.t);
}

CXYPlot::CXYPlot() : platform::Dialog(XyPlotTemplate())
{
    Bind()
        .Check(IDC_XY_LINE_FIT, &m_bLineFit)
        .Text(IDC_XY_HEADER, &m_strHeader, kXyHeaderChars)
        .Text(IDC_XY_NOTE, &m_strNote, kXyHeaderChars)
        .Text(IDC_XY_XTITLE, &m_strXTitle, kXyTitleChars)
        .Text(IDC_XY_XUNIT, &m_strXUnit, kXyUnitChars)
        .Text(IDC_XY_YUNIT, &m_strYUnit, kXyUnitChars)
        .Text(IDC_XY_DATA, &m_strData, kXyDataChars)
        .Text(IDC_XY_YTITLE, &m_strYTitle, kXyTitleChars);
    // The three plot buttons share one handler and differ in its arguments: overlay flag, parallel
    // flag, and whether an empty data text must be parsed too.
    OnCommand(IDC_XY_READ, [this] { OnRead(); });
    OnCommand(IDC_XY_SAVE, [this] { OnSave(); });
    OnCommand(IDC_XY_OVERLAY, [this] { OnPlotButton(1, 0, true); });
    OnCommand(IDC_XY_PARALLEL, [this] { OnPlotButton(0, 1, true); });
    OnCommand(IDC_XY_PLOT, [this] { OnPlotButton(0, 0, false); });
}

// Code 1 quotes m_nLine and m_strLine, so both must be set before the call. An unlisted code
// returns before the beep and shows nothing.
void CXYPlot::ShowError(int code)
{
    std::string text;
    switch (code) {
    case 1:
        text = platform::Format("Error in line %i: %s\n", m_nLine, m_strLine.c_str()) +
               "Both X and Y data should appear in the line.";
        break;
    case 2: text = "No data found."; break;
    case 3: text = "Present data not available."; break;
    case 7: text = "Not a xy data file."; break;
    case 8: text = "File must have a .xy extension."; break;
    case 9: text = "File exists, please select from list directory."; break;
    default: return;
    }
    platform::Beep();
    platform::MessageBox(text, "XY Plot Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

// Returns 1 to go on and 0 to stop, after the error has been shown. An empty line adds no point
// but counts as success, so blank lines and a final line feed are accepted.
int CXYPlot::ParseLine(const std::string& line)
{
    // Stored before parsing because ShowError(1) quotes it.
    m_strLine = line;
    float x = 0, y = 0;
    const XyLineKind kind = ParseXyLine(line, x, y);
    if (kind == XyLineKind::Empty) return 1;
    // The data text holds at most 4095 characters, so no more than 1024 pairs can come;
    // the buffers are never written past that all the same.
    if (kind == XyLineKind::Error || m_nPointCount >= kXyMaxPairs) {
        // The shortest pair line, such as "1,2" with its line feed, takes 4 characters. 1023 of
        // them and a last one without line feed make 4095 characters, hence 1024 pairs at most.
        ShowError(1);
        return 0;
    }
    // Both arrays are sized from m_nPointCount, so the three stay in step and the new pair lands
    // in the last element.
    m_x.resize(size_t(m_nPointCount) + 1);
    m_y.resize(size_t(m_nPointCount) + 1);
    m_x[size_t(m_nPointCount)] = x;
    m_y[size_t(m_nPointCount)] = y;
    ++m_nPointCount;
    return 1;
}

// Replaces the earlier points with those of the text and stops at the first bad line; the pairs
// before that line stay in the arrays. An empty text succeeds with no points, so callers test
// m_nPointCount as well.
int CXYPlot::ParseDataText(const std::string& text)
{
    m_nPointCount = 0;
    m_nLine = 0;
    m_x.clear();
    m_y.clear();
    std::string_view rest = text;
    for (;;) {
        ++m_nLine;
        const size_t lf = rest.find('\n');
        // The piece after the last line feed is parsed here, and its result is that of the whole
        // text. This is the only way out with success.
        if (lf == std::string_view::npos) return ParseLine(std::string(rest));
        if (!ParseLine(std::string(rest.substr(0, lf)))) return 0;
        rest = rest.substr(lf + 1);
    }
}

// Reads the control itself rather than m_strData, so the buttons work on what is typed at that
// moment, cut to the length the bound field allows.
std::string CXYPlot::DataText() { return platform::Utf8Prefix(GetItemText(IDC_XY_DATA), kXyDataChars); }

void CXYPlot::OnPlotButton(int overlay, int parallel, bool parseAlways)
{
    const std::string text = DataText();
    // With parseAlways false, an empty text leaves the arrays alone, so Plot can still use pairs
    // from an earlier read or parse. Overlay and Parallel parse the empty text, which clears the
    // points and leads to error 3.
    if ((parseAlways || !text.empty()) && !ParseDataText(text)) return;
    if (m_nPointCount <= 0) {
        ShowError(3);
        return;
    }
    // The choice is recorded before OnOK, so it is in place when the dialog ends.
    m_bPlotRequested = 1;
    m_bOverlay = overlay;
    m_bParallel = parallel;
    OnOK();
}

void CXYPlot::OnSave()
{
    // The text is parsed before the file chooser opens, so a bad line or an empty table is
    // reported before a name is asked for.
    if (!ParseDataText(DataText())) return;
    if (m_nPointCount <= 0) {
        ShowError(2);
        return;
    }
    platform::FileDialogRequest request;
    request.save = true;
    request.filters = platform::ParseFilterString("Data Files (*.xy) |*.xy||");
    request.initialFolder = m_strInitialFolder;
    // The chooser does not ask about existing files; the name is judged below. Typing "run"
    // becomes "run.xy" and is refused if that file exists, whereas choosing "run.xy" with its
    // extension replaces it.
    request.overwritePrompt = false;
    const platform::FileDialogResult chosen = platform::RunFileDialog(request);
    if (!chosen.ok || chosen.Path().empty()) return;
    std::string path = chosen.Path();
    const std::string ext = ExtensionOf(path);
    if (ext.empty()) {
        path += ".xy";
        if (FileExists(path)) {
            ShowError(9);
            return;
        }
    } else if (!platform::EqualsNoCase(ext, "xy")) {
        ShowError(8);
        return;
    }

    XyFileContent c;
    // The file gets the pairs just parsed as well as the text they came from, both taken from the
    // same state of the editor.
    c.x.assign(m_x.begin(), m_x.begin() + m_nPointCount);
    c.y.assign(m_y.begin(), m_y.begin() + m_nPointCount);
    const auto field = [this](int id, size_t chars) { return platform::Utf8Prefix(GetItemText(id), chars); };
    c.texts[kXyDataText] = DataText();
    c.texts[kXyXTitle] = field(IDC_XY_XTITLE, kXyHeaderChars);
    c.texts[kXyXUnit] = field(IDC_XY_XUNIT, kXyHeaderChars);
    c.texts[kXyYTitle] = field(IDC_XY_YTITLE, kXyHeaderChars);
    c.texts[kXyYUnit] = field(IDC_XY_YUNIT, kXyHeaderChars);
    c.texts[kXyHeader] = field(IDC_XY_HEADER, kXyHeaderChars);
    c.texts[kXyNote] = field(IDC_XY_NOTE, kXyHeaderChars);
    c.lineFit = Item(IDC_XY_LINE_FIT).GetCheck() ? 1 : 0;
    std::string bytes;
    // Written whole beside the target and renamed over it: a failed save leaves the old file.
    if (!BuildXyFile(c, bytes)) {
        // The error number is 0 because building the bytes touches no file, so there is no system
        // error to report.
        platform::MessageBox(platform::SaveRefusalText("Can not open file for write.", path, 0), "Error",
                             platform::MbButtons::Ok);
        return;
    }
    if (int error = 0; !WriteFileAtomically(path, bytes, &error)) {
        platform::MessageBox(platform::SaveRefusalText("Can not open file for write.", path, error), "Error",
                             platform::MbButtons::Ok);
        return;
    }
    Item(IDC_XY_DATA).SetFocus();
}

void CXYPlot::OnRead()
{
    platform::FileDialogRequest request;
    request.filters = platform::ParseFilterString("Data Files (*.xy) |*.xy||");
    request.initialFolder = m_strInitialFolder;
    request.fileMustExist = true;
    const platform::FileDialogResult chosen = platform::RunFileDialog(request);
    if (!chosen.ok || chosen.Path().empty()) return;
    const std::string path = chosen.Path();
    // Checked even with the filter set, since a name of another kind can still be typed into the
    // chooser.
    if (!platform::EqualsNoCase(ExtensionOf(path), "xy")) {
        ShowError(7);
        return;
    }
    // An ".xy" file is at most some 37 KB; anything much longer is not one.
    const std::optional<std::string> bytes = ReadFileBytes(path, size_t(1) << 20);
    if (!bytes) {
        platform::MessageBox("Can not open file for read.", "Error", platform::MbButtons::Ok);
        return;
    }
    XyFileContent c;
    // A file of another kind, or one whose counts or lengths exceed what the dialog holds,
    // is refused whole.
    if (ParseXyFile(*bytes, c) != XyReadStatus::Ok) {
        ShowError(7);
        return;
    }
    // Nothing in the dialog changes until every check above has passed, so a refused file leaves
    // the current text and points as they were.
    m_nVersion = c.version;
    // The pairs come from the file, not from its text. If that text is empty, Plot skips parsing
    // and draws these; otherwise the text is parsed again and replaces them.
    m_nPointCount = int(c.x.size());
    m_x = c.x;
    m_y = c.y;
    SetItemText(IDC_XY_DATA, c.texts[kXyDataText]);
    SetItemText(IDC_XY_XTITLE, c.texts[kXyXTitle]);
    SetItemText(IDC_XY_XUNIT, c.texts[kXyXUnit]);
    SetItemText(IDC_XY_YTITLE, c.texts[kXyYTitle]);
    SetItemText(IDC_XY_YUNIT, c.texts[kXyYUnit]);
    SetItemText(IDC_XY_HEADER, c.texts[kXyHeader]);
    SetItemText(IDC_XY_NOTE, c.texts[kXyNote]);
    CheckItem(IDC_XY_LINE_FIT, c.lineFit ? 1 : 0);
    Item(IDC_XY_DATA).SetFocus();
}

// =============================================================== Manage Overlay / Parallel

DialogTemplate FileListTemplate()
{
    Builder b(IDD_FILE_LIST, "Manage Overlay Files", 320, 160);
    b.Add(IDC_FL_LIST, ControlKind::ListBox, "", {8, 8, 240, 144},
          kTab | kGroup | platform::kStyleExtendedSel | platform::kStyleVScroll | platform::kStyleHScroll);
    b.Buttons(256, 8);
    b.Button(IDC_FL_ADD, "Add", 256, 70);
    b.Button(IDC_FL_UP, "Move &Up", 256, 88);
    b.Button(IDC_FL_DOWN, "Move &Down", 256, 106);
    b.Button(IDC_FL_REMOVE, "Remove", 256, 124);
    return std::move(b.t);
}

CFileList::CFileList() : platform::Dialog(FileListTemplate())
{
    OnChange(IDC_FL_LIST, [this] { OnSelChangeList(); });
    OnCommand(IDC_FL_REMOVE, [this] { OnRemove(); });
    OnCommand(IDC_FL_UP, [this] { MoveSelected(true); });
    OnCommand(IDC_FL_DOWN, [this] { MoveSelected(false); });
    OnCommand(IDC_FL_ADD, [this] { OnAdd(); });
}

bool CFileList::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    // The same dialog serves both lists: kind 1 is the parallel list and every other value the
    // overlay list, whose caption the template already has.
    SetCaption(m_nListKind == 1 ? "Manage Parallel Files" : "Manage Overlay Files");
    Item(IDC_FL_LIST).SetItems(m_files);
    UpdateHorizontalExtent();
    return true;
}

void CFileList::UpdateHorizontalExtent()
{
    size_t longest = 0;
    for (const std::string& f : m_files) longest = std::max(longest, platform::Utf8Length(f));
    // The list's font is the dialog's: an average character is 4 dialog units wide.
    m_nHorizontalExtent = DluToPixelX(4) * int(std::min<size_t>(longest, 100000));
}

void CFileList::OnSelChangeList()
{
    // The present data can never be moved or removed.
    platform::Control list = Item(IDC_FL_LIST);
    // A range selection can take in entry 0, so it is deselected after each change while the other
    // entries stay selected.
    if (list.IsItemSelected(0)) list.SetSelected(0, false);
}

std::vector<int> CFileList::GetSelectedIndexes() { return Item(IDC_FL_LIST).GetSelectedIndices(); }

void CFileList::OnRemove()
{
    const std::vector<int> selected = GetSelectedIndexes();
    if (selected.empty()) return;
    platform::Control list = Item(IDC_FL_LIST);
    // Removal runs from the last index down, because each deletion shifts the entries after it.
    // With entries 0 to 3 and 1 and 3 selected, removing 1 first would leave no entry 3.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        // Entry 0 is skipped here as well, so the present data stays even if it is still selected.
        if (*it < 1 || size_t(*it) >= m_files.size()) continue;
        list.DeleteString(*it);
        m_files.erase(m_files.begin() + *it);
    }
    UpdateHorizontalExtent();
}

// Moves the selected entries one place as a block, and does nothing if the foremost one is already
// at its limit. The tests of front and back rely on the indexes being in ascending order.
void CFileList::MoveSelected(bool up)
{
    const std::vector<int> selected = GetSelectedIndexes();
    if (selected.empty()) return;
    // Nothing moves above the present data, and nothing below the last entry.
    if (up && selected.front() < 2) return;
    if (!up && selected.back() >= int(m_files.size()) - 1) return;
    platform::Control list = Item(IDC_FL_LIST);
    std::vector<int> moved;
    const auto moveOne = [&](int i) {
        const int to = up ? i - 1 : i + 1;
        // The vector is swapped first, so the path to insert is then found at `to`. In the list
        // box, deleting entry i and inserting it again at `to` gives the same order for both
        // directions.
        std::swap(m_files[size_t(i)], m_files[size_t(to)]);
        list.DeleteString(i);
        list.InsertString(to, m_files[size_t(to)]);
        moved.push_back(to);
    };
    // The entry nearest the target goes first. Moving 2 and 3 up in P, A, B, C gives P, B, A, C
    // and then P, B, C, A; in the reverse order C would move two places and B none.
    if (up)
        for (int i : selected) moveOne(i);
    else
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) moveOne(*it);
    UpdateHorizontalExtent();
    // Index -1 stands for all entries. The selection is cleared and set again at the new
    // positions, so pressing the button repeatedly carries the same files along.
    list.SetSelected(-1, false);
    for (int i : moved) list.SetSelected(i, true);
}

void CFileList::OnAdd()
{
    platform::FileDialogRequest request;
    request.title = "Add Files";
    request.filters = platform::ParseFilterString("Data Files (*.bin) |*.bin||");
    request.initialFolder = m_strInitialFolder;
    request.multiSelect = true;
    request.fileMustExist = true;
    // A confirmed choice without paths means the selection was too large; after the message the
    // chooser opens again. Cancel or a usable choice ends the loop.
    for (;;) {
        const platform::FileDialogResult chosen = platform::RunFileDialog(request);
        if (!chosen.ok) return;
        if (chosen.paths.empty()) {
            platform::MessageBox("Buffer overflow - directory/file name(s) too long or too many files selected.", "",
                                 platform::MbButtons::Ok);
            continue;
        }
        for (const std::string& path : chosen.paths) {
            // Each path goes to the end of both the list box and m_files, which keeps their
            // indexes equal. The list must therefore stay unsorted.
            Item(IDC_FL_LIST).AddString(path);
            m_files.push_back(path);
        }
        return;
    }
}

// =============================================================== derived plots

const std::array<PeakPlotType, 5> kPeakPlotTypes = {{
    {"ip vs S&can Rate", "Scan Rate", "(V/s)", "Peak Current", "A"},
    {"ip vs &Sqrt (Scan Rate)", "Sqrt (Scan Rate)", "", "Peak Current", "A"},
    {"&Ep vs log (Scan Rate)", "Log (Scan Rate)", "", "Peak Potential", "V"},
    {"Le&vich Plot (i-sqrt(rpm)", "Sqrt (Angular Freq)", "", "Current", "A"},
    {"&Koutecky-Levich Plot", "1 / sqrt(Angular Freq)", "", "1 / Current (A)", ""},
}};

namespace {

// The two potential fields of the three dialogs: a label and an edit, -10 to 10 V.
struct PotentialRow {
    int id;
    const char* label;
};

// Places the rows 18 units apart, starting at y: with y = 24 they lie at 24 and 42.
void PotentialRows(Builder& b, const PotentialRow (&rows)[2], int y)
{
    for (const PotentialRow& r : rows) {
        b.Label(r.label, 8, y, 80);
        b.Edit(r.id, 92, y, 60);
        y += 18;
    }
}

} // namespace

DialogTemplate PeakParametersTemplate()
{
    Builder b(IDD_PEAK_PARAMETERS, "Peak Parameters Plot", 260, 170);
    b.Check(IDC_DP_LINE_FIT, "&Linear Curve Fitting", 8, 8, 110);
    PotentialRows(b, {{IDC_DP_FROM, "Ep F&rom (V) ......"}, {IDC_DP_TO, "Ep &To (V) ........."}}, 24);
    b.Add(-1, ControlKind::GroupBox, "Plot", {8, 62, 180, 76});
    int y = 72;
    // The button ids run on from IDC_DP_TYPE in table order, so the bound radio index is also the
    // index into kPeakPlotTypes. Only the first button begins a group, which makes the five one
    // exclusive set.
    for (size_t k = 0; k < kPeakPlotTypes.size(); ++k, y += 12)
        b.Add(IDC_DP_TYPE + int(k), ControlKind::RadioButton, kPeakPlotTypes[k].radio, {14, y, 168, 10},
              k == 0 ? kTab | kGroup : 0);
    b.Check(IDC_DP_TWO_ES, "Use current at two Es", 8, 144, 120);
    b.Buttons(196, 8);
    b.Button(IDC_DP_SELECT_FILES, "Select &Files", 196, 70);
    return std::move(b.t);
}

DialogTemplate SemilogTemplate()
{
    Builder b(IDD_SEMILOG, "Current-Potential Semilog Plot", 230, 70);
    b.Check(IDC_DP_LINE_FIT, "&Linear Curve Fitting", 8, 8, 110);
    PotentialRows(b, {{IDC_DP_FROM, "E &From (V) ........"}, {IDC_DP_TO, "E &To (V) ..........."}}, 24);
    b.Buttons(166, 8);
    return std::move(b.t);
}

DialogTemplate PolarizationTemplate()
{
    // The ids of the other derived plots are used again with another meaning: IDC_DP_FROM holds
    // the potential of zero current and IDC_DP_TO the window. Each dialog has its own template, so
    // they do not collide.
    Builder b(IDD_POLARIZATION, "Polarization Resistance Plot", 230, 70);
    PotentialRows(b, {{IDC_DP_FROM, "E (V, i=0) .........."}, {IDC_DP_TO, "Window (V) ......."}}, 10);
    b.Buttons(166, 8);
    return std::move(b.t);
}

CIpV::CIpV() : platform::Dialog(PeakParametersTemplate())
{
    // A failed check is reported and keeps the dialog open, as in the other two dialogs.
    Bind()
        .Check(IDC_DP_LINE_FIT, &m_bLineFit)
        .Float(IDC_DP_FROM, &m_fEFrom, -10.0f, 10.0f)
        .Float(IDC_DP_TO, &m_fETo, -10.0f, 10.0f)
        .Radio(IDC_DP_TYPE, &m_nPlotType)
        .Check(IDC_DP_TWO_ES, &m_bTwoEs);
    OnCommand(IDC_DP_SELECT_FILES, [this] { OnSelectFiles(); });
}

bool CIpV::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    // The index is clamped so that one button is always marked: -1 selects the first and 7 the
    // last, number 4.
    SetRadioIndex(IDC_DP_TYPE, std::clamp(m_nPlotType, 0, int(kPeakPlotTypes.size()) - 1));
    return true;
}

void CIpV::OnSelectFiles()
{
    platform::FileDialogRequest request;
    request.title = "Peak Parameter vs Scan Rate Plot";
    request.filters = platform::ParseFilterString("Data Files (*.bin) |*.bin||");
    request.initialFolder = m_strInitialFolder;
    request.initialName = "*.bin";
    request.multiSelect = true;
    request.fileMustExist = true;
    const platform::FileDialogResult chosen = platform::RunFileDialog(request);
    // Cancel keeps an earlier choice.
    if (!chosen.ok || chosen.paths.empty()) return;
    // The choice is stored at once, not when the dialog is confirmed, and the count is set with it
    // so that the two agree.
    m_files = chosen.paths;
    m_nFileCount = int(m_files.size());
}

CSemilog::CSemilog() : platform::Dialog(SemilogTemplate())
{
    Bind()
        .Check(IDC_DP_LINE_FIT, &m_bLineFit)
        .Float(IDC_DP_FROM, &m_fEFrom, -10.0f, 10.0f)
        .Float(IDC_DP_TO, &m_fETo, -10.0f, 10.0f);
}

CPolarR::CPolarR() : platform::Dialog(PolarizationTemplate())
{
    Bind().Float(IDC_DP_FROM, &m_fZeroCurrentE, -10.0f, 10.0f).Float(IDC_DP_TO, &m_fWindow, -10.0f, 10.0f);
}

bool CPolarR::OnInitDialog()
{
    const bool result = platform::Dialog::OnInitDialog();
    // Runs after the base class has filled the bound fields, which would otherwise overwrite this
    // text. The potential is shown with three decimals: 0.12345 appears as 0.123.
    SetItemText(IDC_DP_FROM, platform::Format("%.3f", double(m_fZeroCurrentE)));
    return result;
}

} // namespace qrx
