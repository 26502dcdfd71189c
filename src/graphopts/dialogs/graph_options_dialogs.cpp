#include "graphopts/dialogs/graph_options_dialogs.h"

#include <utility>

#include "platform/ui/command.h"

namespace qrx {

namespace {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;
using platform::MakeControl;

constexpr unsigned kTab = platform::kStyleTabStop;
constexpr unsigned kGroup = platform::kStyleGroup;

// ---------------------------------------------------------------- templates

// The dialog's controls in tab order; every template is laid out in dialog units on a grid of
// two columns: the left one holds the element groups, freezes, titles, scales and the cursor
// group, the right one the electrode area, reference electrode and the technique's controls,
// with the buttons on the far right and the header and note across the foot.
class GoLayout {
public:
    GoLayout(int id, int height) : t_()
    {
        t_.id = id;
        t_.caption = "Graph Options";
        t_.width = 412;
        t_.height = height;
    }
    void Add(int id, ControlKind kind, std::string caption, int x, int y, int w, int h, unsigned style = 0)
    {
        if (kind != ControlKind::Static && kind != ControlKind::GroupBox) style |= kTab;
        t_.controls.push_back(MakeControl(id, kind, std::move(caption), {x, y, w, h}, style));
    }
    void Label(const std::string& caption, int x, int y, int w)
    {
        Add(-1, ControlKind::Static, caption, x, y + 2, w, 9);
    }
    void Edit(int id, int x, int y, int w) { Add(id, ControlKind::Edit, "", x, y, w, 12); }
    void Check(int id, const std::string& caption, int x, int y, int w, unsigned style = 0)
    {
        Add(id, ControlKind::CheckBox, caption, x, y, w, 10, style);
    }
    void Group(const std::string& caption, int x, int y, int w, int h)
    {
        Add(-1, ControlKind::GroupBox, caption, x, y, w, h, kGroup);
    }
    void List(int id, int x, int y, int w) { Add(id, ControlKind::DropList, "", x, y, w, 12, kGroup); }
    DialogTemplate Take() { return std::move(t_); }

private:
    DialogTemplate t_;
};

constexpr int kRight = 212; // the right column
constexpr int kButtons = 356;

// The element groups, freezes, titles and scales (left column); y of the next free row.
int SharedLeft(GoLayout& l, bool probe)
{
    const char* names[5] = {"H&eader", "A&xis", "&Baseline", "Para&m", "&Result"};
    const int screen[5] = {IDC_GO_SHOW_HEADER, IDC_GO_SHOW_AXIS, IDC_GO_SHOW_BASELINE, IDC_GO_SHOW_PARAMS,
                           IDC_GO_SHOW_RESULTS};
    const int printer[5] = {IDC_GO_PRINT_HEADER, IDC_GO_PRINT_AXIS, IDC_GO_PRINT_BASELINE, IDC_GO_PRINT_PARAMS,
                            IDC_GO_PRINT_RESULTS};
    l.Group("Screen", 7, 4, 198, 24);
    for (int i = 0; i < 5; ++i) l.Check(screen[i], names[i], 13 + i * 38, 14, 37, i == 0 ? kGroup : 0);
    l.Group("Printer", 7, 30, 198, 24);
    for (int i = 0; i < 5; ++i) l.Check(printer[i], names[i], 13 + i * 38, 40, 37, i == 0 ? kGroup : 0);
    l.Group("Grid and Inv", 7, 56, 198, 24);
    l.Check(IDC_GO_XGRID, "X &Grid", 13, 66, 34, kGroup);
    l.Check(IDC_GO_YGRID, "Y &Grid", 49, 66, 34);
    l.Check(IDC_GO_XINVERT, "X &Invert", 85, 66, 38);
    l.Check(IDC_GO_YINVERT, "Y &Invert", 125, 66, 38);
    if (probe) l.Check(IDC_GO_ZINVERT, "Z &Invert", 165, 66, 38);

    l.Check(IDC_GO_XFREEZE, "X &Freeze:", 7, 86, 46, kGroup);
    l.Edit(IDC_GO_XFREEZE_FROM, 56, 85, 60);
    l.Label("T&o:", 122, 85, 14);
    l.Edit(IDC_GO_XFREEZE_TO, 140, 85, 60);
    l.Check(IDC_GO_YFREEZE, "Y &Freeze:", 7, 102, 46);
    l.Edit(IDC_GO_YFREEZE_FROM, 56, 101, 60);
    l.Label("T&o:", 122, 101, 14);
    l.Edit(IDC_GO_YFREEZE_TO, 140, 101, 60);
    int y = 118;
    if (probe) {
        l.Check(IDC_GO_ZFREEZE, "Z &Freeze", 7, y + 1, 46);
        l.Edit(IDC_GO_ZFREEZE_FROM, 56, y, 60);
        l.Label("To:", 122, y, 14);
        l.Edit(IDC_GO_ZFREEZE_TO, 140, y, 60);
    } else {
        l.Check(IDC_GO_YFREEZE_RUN, "Y Freeze during Run", 7, y + 1, 100);
    }
    y += 17;
    l.Check(IDC_GO_XTITLE_ON, "X &Title:", 7, y + 1, 40);
    l.Edit(IDC_GO_XTITLE, 49, y, 96);
    l.Label("Unit:", 149, y, 18);
    l.Edit(IDC_GO_XUNIT, 168, y, 32);
    y += 16;
    l.Check(IDC_GO_YTITLE_ON, "Y &Title:", 7, y + 1, 40);
    l.Edit(IDC_GO_YTITLE, 49, y, 96);
    l.Label("Unit:", 149, y, 18);
    l.Edit(IDC_GO_YUNIT, 168, y, 32);
    y += 17;
    l.Label("X &Scale:", 7, y, 32);
    l.Edit(IDC_GO_XSCALE, 42, y, 40);
    l.Label("Y &Scale:", 104, y, 32);
    l.Edit(IDC_GO_YSCALE, 139, y, 40);
    return y + 18;
}

// The electrode area, current density and reference electrode (right column).
int SharedRight(GoLayout& l, bool probe)
{
    l.Label("Electr&ode Area:", kRight, 7, 58);
    l.Edit(IDC_GO_AREA, kRight + 62, 6, 50);
    l.Check(IDC_GO_CURRENT_DENSITY, "C&urrent Density", kRight, 22, 80);
    if (probe) return 38;
    l.Check(IDC_GO_EVS_REF, "E &vs Reference Electrode", kRight, 36, 120);
    l.Label("Ref. Ele&ctrode:", kRight, 50, 58);
    l.Edit(IDC_GO_REF_ELECTRODE, kRight + 62, 49, 72);
    return 68;
}

// The cursor group, the header and note and the buttons; `y` is the first free row of the
// left column.
void SharedFoot(GoLayout& l, int y, bool probe)
{
    if (!probe) {
        l.Group("Cursor Lock to Data Points", 7, y, 198, 24);
        l.Add(IDC_GO_LOCK, ControlKind::RadioButton, "Lock", 15, y + 10, 40, 10, kGroup);
        l.Add(IDC_GO_FREE, ControlKind::RadioButton, "Free", 70, y + 10, 40, 10);
        y += 28;
    }
    l.Label("Hea&der:", 7, y, 30);
    l.Add(IDC_GO_HEADER, ControlKind::Edit, "", 40, y, 300, 12, kGroup);
    l.Label("&Note:", 7, y + 16, 30);
    l.Edit(IDC_GO_NOTE, 40, y + 16, 300);
    l.Add(platform::IDOK, ControlKind::PushButton, "OK", kButtons, 6, 50, 14, platform::kStyleDefault | kGroup);
    l.Add(platform::IDCANCEL, ControlKind::PushButton, "Cancel", kButtons, 23, 50, 14);
    l.Add(platform::ID_HELP, ControlKind::PushButton, "&Help", kButtons, 40, 50, 14);
}

// The foot after the left column that ends at `leftEnd`, then the template with its height.
DialogTemplate FinishTemplate(GoLayout& l, int leftEnd, bool probe)
{
    SharedFoot(l, leftEnd, probe);
    DialogTemplate t = l.Take();
    t.height = leftEnd + (probe ? 0 : 28) + 36;
    return t;
}

// The segment row of the sweep dialogs.
int SegmentRow(GoLayout& l, int y)
{
    l.Label("Segments:", kRight, y, 36);
    l.Add(IDC_GO_FIRST_SEGMENT, ControlKind::Edit, "", kRight + 38, y, 34, 12, kGroup);
    l.Label("T&o:", kRight + 76, y, 14);
    l.Edit(IDC_GO_LAST_SEGMENT, kRight + 92, y, 34);
    return y + 17;
}

DialogTemplate SweepTemplate(int id, bool overlayAndTime, bool dataList)
{
    GoLayout l(id, 0);
    const int left = SharedLeft(l, false);
    int y = SharedRight(l, false);
    y = SegmentRow(l, y);
    if (overlayAndTime) {
        l.Check(IDC_GO_APPLY_OVERLAY, "Apply to Overlay", kRight, y, 90, kGroup);
        l.Check(IDC_GO_CV_TIME, "CV Time Display", kRight, y + 14, 90);
        y += 30;
    }
    if (dataList) {
        l.Label("D&ata:", kRight, y, 24);
        l.List(IDC_GO_DATA, kRight + 26, y, 110);
    }
    return FinishTemplate(l, left, false);
}

DialogTemplate OptionCCTemplate()
{
    GoLayout l(175, 0);
    const int left = SharedLeft(l, false);
    int y = SharedRight(l, false);
    l.Label("D&ata:", kRight, y, 28);
    l.List(IDC_GO_DATA, kRight + 30, y, 162);
    l.Label("Data &2:", kRight, y + 16, 28);
    l.List(IDC_GO_DATA2, kRight + 30, y + 16, 162);
    y += 36;
    l.Group("3D Options", kRight, y, 136, 38);
    l.Add(IDC_GO_NYQUIST, ControlKind::RadioButton, "Nyquist", kRight + 8, y + 11, 50, 10, kGroup);
    l.Add(IDC_GO_BODE, ControlKind::RadioButton, "Bode", kRight + 64, y + 11, 50, 10);
    l.Check(IDC_GO_PROJECTIONS, "Projections Only", kRight + 8, y + 24, 90, kGroup);
    return FinishTemplate(l, left, false);
}

DialogTemplate OptionACTemplate()
{
    GoLayout l(174, 0);
    const int left = SharedLeft(l, false);
    int y = SharedRight(l, false);
    l.Label("D&ata:", kRight, y, 28);
    l.List(IDC_GO_DATA, kRight + 30, y, 110);
    l.Label("Data &2:", kRight, y + 16, 28);
    l.List(IDC_GO_DATA2, kRight + 30, y + 16, 110);
    l.Label("&Phase:", kRight, y + 33, 28);
    l.Add(IDC_GO_PHASE, ControlKind::Edit, "", kRight + 30, y + 32, 50, 12, kGroup);
    return FinishTemplate(l, left, false);
}

DialogTemplate OptionGETemplate()
{
    GoLayout l(178, 0);
    const int left = SharedLeft(l, false);
    SharedRight(l, false);
    return FinishTemplate(l, left, false);
}

DialogTemplate OptionSECMTemplate()
{
    GoLayout l(326, 0);
    const int left = SharedLeft(l, true);
    int y = SharedRight(l, true);
    l.Label("&Plot:", kRight, y, 28);
    l.List(IDC_GO_DATA, kRight + 30, y, 110);
    l.Label("D&ata:", kRight, y + 16, 28);
    l.List(IDC_GO_DATA2, kRight + 30, y + 16, 110);
    l.Label("Overlay Delay (ms):", kRight, y + 33, 70);
    l.Add(IDC_GO_OVERLAY_DELAY, ControlKind::Edit, "", kRight + 72, y + 32, 50, 12, kGroup);
    y += 50;
    l.Group("Interactive 3D Options ", kRight, y, 194, 84);
    l.Check(IDC_GO_3D_COLOR, "Color", kRight + 8, y + 11, 50, kGroup);
    l.Check(IDC_GO_3D_YSCALE, "Y Scale", kRight + 8, y + 23, 50);
    l.Check(IDC_GO_3D_GRIDLINES, "Gridlines", kRight + 8, y + 35, 50);
    l.Check(IDC_GO_3D_TRIANGULATE, "Triangulate", kRight + 60, y + 11, 56);
    l.Check(IDC_GO_3D_SMOOTHING, "Smoothing", kRight + 60, y + 23, 56);
    l.Check(IDC_GO_3D_GLASSES, "3D Glasses", kRight + 60, y + 35, 56);
    l.Label("Z Scale:", kRight + 8, y + 51, 30);
    l.Edit(IDC_GO_3D_ZSCALE, kRight + 40, y + 50, 36);
    l.Label("Axes:", kRight + 8, y + 67, 30);
    l.List(IDC_GO_3D_AXES, kRight + 40, y + 66, 60);
    l.Add(-1, ControlKind::Static, "Mouse clicks:\nLeft-drag rotate\nMid-drag move\nRight-drag zoom\nWheel zoom",
          kRight + 122, y + 10, 70, 44);
    y += 90;
    l.Group("Z Data", kRight, y, 110, 24);
    l.Add(IDC_GO_ZDATA_CURRENT, ControlKind::RadioButton, "Current", kRight + 8, y + 10, 44, 10, kGroup);
    l.Add(IDC_GO_ZDATA_DISTANCE, ControlKind::RadioButton, "Distance", kRight + 56, y + 10, 46, 10);
    DialogTemplate t = FinishTemplate(l, std::max(left, y + 28), true);
    // The list items of the template (the axes of the interactive view).
    for (ControlTemplate& c : t.controls)
        if (c.id == IDC_GO_3D_AXES) c.items = OptionSECMAxesList();
    return t;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> kTwoChannel = {"Current 1", "Current 2", "Current 1 & 2"};
const std::vector<std::string> kSixPotential = {"Potential - time",          "dE/dt - time",
                                                "dt/dE - potential",         "Potential - capacity",
                                                "Potential - capacity_zero", "Potential - time_zero"};
const std::vector<std::string> kThreePotential = {"Potential - time", "dE/dt - time", "dt/dE - potential"};

} // namespace

// ---------------------------------------------------------------- the lists

std::vector<std::string> OptCV2DataList(bool singleSweep, bool voltageChannel, bool qcmData, bool qcmResistance)
{
    if (singleSweep) return {"Current - E", "Linear Pol Res", "Solar Plot", "Power - E"};
    std::vector<std::string> items;
    if (!voltageChannel && !qcmData) items = kTwoChannel;
    if (voltageChannel) items = Join(items, {"Current - E", "Voltage - E", "Current & Voltage - E"});
    if (qcmData) {
        items = Join(items, {"Current - E", "Charge - E", "Freq - E", "Mass - E", "Current & Freq - E",
                             "Charge & Freq - E", "Current & Mass - E", "Charge & Mass - E"});
        if (qcmResistance) items = Join(items, {"Res - E", "Freq & Res - E"});
    }
    return items;
}

std::vector<std::string> OptTafelDataList() { return {"Log i - E", "E - log i", "i - E"}; }

CcDataList OptionCCDataList(int t, bool two, bool volt, bool qcm, bool qcmRes, bool appended, int probeKind,
                            int noiseKind, int appendedPoints)
{
    switch (t) {
    case 4:
        if (volt) return {{"Current - time", "Current - 1/sqrt(time)", "Voltage - time", "Current & Voltage - time"}};
        if (qcm) {
            std::vector<std::string> six = {"Current - time", "Current - 1/sqrt(time)", "Freq - time",
                                            "Mass - time",    "Current & Freq - Time",  "Current & Mass - Time"};
            return {qcmRes ? Join(six, {"Res - time", "Freq & Res - time"}) : six};
        }
        if (two) return {kTwoChannel};
        return {{"Current - time", "Current - 1/sqrt(time)", "Log Current - time"}};
    case 5: return {{"Charge - time", "Charge - sqrt(time)"}};
    case 6:
    case 7:
    case 19:
    case 22:
    case 24:
    case 29: return {kTwoChannel};
    case 8:
        if (two) return {kTwoChannel};
        return {{"Difference", "Summation", "Forward", "Reverse", "Forward & Reverse", "For, Rev & Diff",
                 "For, Rev & Sum"}};
    case 11:
        if (volt) return {{"Current - time", "Voltage - time", "Current & Voltage - time"}};
        if (qcm) {
            std::vector<std::string> eight = {"Current - time",        "Charge - time",         "Freq - time",
                                              "Mass - time",           "Current & Freq - time", "Charge & Freq - time",
                                              "Current & Mass - time", "Charge & Mass - time"};
            return {qcmRes ? Join(eight, {"Res - time", "Freq & Res - time"}) : eight};
        }
        if (two) return {kTwoChannel};
        return {{"Current - time", "Charge - time"}};
    case 12: return {{"Charge - time", "Current - time", "log(current) - time"}};
    case 14:
        return {{"Nyquist:   Z\"  -  Z'", "Bode: log Z & Phase  -  log freq", "log Z  -  log freq",
                 "phase  -  log freq", "Interactive 3D Plot - log freq", "log Z\" & Z'  -  log freq",
                 "log Y  -  log freq", "Admittance:   Y\"  -  Y'", "Warburg:   Z\" & Z'  -  1 / sqrt (w)",
                 "Z'  -  w Z\"", "Z'  -  Z\" / w", "cot (phase)  -  sqrt (w)", "1 / wZ\"  -  1 / wZ'",
                 "Y\" / w  -  Y' / w", "Interactive 3D Graphics"}};
    case 15:
        if (two) return {Join(kSixPotential, {"Current - time", "Potential & Current - time"})};
        if (volt) return {Join(kSixPotential, {"Voltage - time", "Potential & Voltage - time"})};
        if (appended) return {Join(kSixPotential, {"Current - time"})};
        if (qcm) {
            std::vector<std::string> ten = Join(
                kSixPotential, {"Freq - time", "Mass - time", "Potential & Freq - time", "Potential & Mass - time"});
            return {qcmRes ? Join(ten, {"Res - time", "Freq & Res - time"}) : ten};
        }
        return {kSixPotential};
    case 16: return {kThreePotential};
    case 17:
        return {{"log Z  -  t", "phase  -  t", "Z  -  t", "Z'  -  t", "Z\"  -  t", "Z\" & Z'  -  t",
                 "log (Z\" & Z')  -  t", "log Y  -  t", "Y  -  t", "Y'  -  t", "Y\"  -  t", "Y\" & Y'  -  t",
                 "log (Y\" & Y')  -  t", "Rs  -  t", "Cs  -  t", "Rp  -  t", "Cp  -  t"}};
    case 18:
        if (two) return {kTwoChannel};
        return {{"Difference", "Forward", "Reverse", "Forward & Reverse"}};
    case 20:
        return {{"Difference 1", "Difference 2", "Difference 1 & 2", "Forward 1", "Reverse 1", "Forward and Reverse 1",
                 "Forward 2", "Reverse 2", "Forward and Reverse 2", "Forward and Reverse 1 & 2"}};
    case 21: return {Join(kThreePotential, {"Potential - Current", "Power - Current"})};
    case 25:
        if (probeKind == 3)
            return {{"log Z  -  dist", "phase  -  dist", "Z  -  dist", "Z'  -  dist", "Z\"  -  dist",
                     "Z\" & Z'  -  dist", "log (Z\" & Z')  -  dist"}};
        if (probeKind == 4) return {{"Height - dist", "Current  -  dist"}};
        if (two) return {kTwoChannel, true};
        return {};
    case 26:
        if (qcm) {
            std::vector<std::string> seven = Join(
                kThreePotential, {"Freq - time", "Mass - time", "Potential & Freq - time", "Potential & Mass - time"});
            return {qcmRes ? Join(seven, {"Res - time", "Freq & Res - time"}) : seven};
        }
        return {kThreePotential};
    case 27:
        if (two) return {kTwoChannel, true};
        return {{"Segment 1:  Sweep", "Segment 2:  Step", "Segment 3:  Sweep", "Segment 4:  Step", "Segment 5:  Sweep",
                 "Segment 6:  Step", "Segment 7:  Sweep", "Segment 8:  Step", "Segment 9:  Sweep", "Segment 10: Step",
                 "Segment 11: Sweep", "Segment 12: Step", "All Sweep Segments", "All Step Segments", "All Segments"}};
    case 28:
        return {{"log Z  -  E", "phase  -  E", "Z  -  E", "Z'  -  E", "Z\"  -  E", "Z\" & Z'  -  E",
                 "log (Z\" & Z')  -  E", "log Y  -  E", "Y  -  E", "Y'  -  E", "Y\"  -  E", "Y\" & Y'  -  E",
                 "log (Y\" & Y')  -  E", "Rs  -  E", "Cs  -  E", "Rp  -  E", "Cp  -  E",
                 "1/(Cs*Cs)  -  E     Mott-Schottky", "1/(Cp*Cp)  -  E     Mott-Schottky"}};
    case 30:
        if (qcmRes) return {{"Freq  -  time", "Mass  -  time", "Res - time", "Freq & Res - time"}};
        return {{"Freq  -  time", "Mass  -  time"}};
    case 31: return {{"Current 1", "Current 2", "Current 3", "All Current"}};
    case 32: return {Join(kThreePotential, {"Potential - Time"})};
    case 37:
        if (noiseKind == 0) return {{"Current - time", "Current Spectrum"}};
        if (noiseKind == 1) return {{"Potential - time", "Potential Spectrum"}};
        if (noiseKind == 2)
            return {{"Current - time", "Potential - time", "Current & Voltage - time", "Current Spectrum",
                     "Potential Spectrum", "Impedance Spectrum"}};
        return {};
    case 39: return {{"First Run", "Second Run"}, true};
    case 40: return {{"Distance", "Voltage"}};
    case 41:
        return {{"Original", "ACV", "DCV", "1st Harmonic", "1st Harmonic ACV", "2nd Harmonic", "2nd Harmonic ACV",
                 "3rd Harmonic", "3rd Harmonic ACV", "4th Harmonic", "4th Harmonic ACV", "5th Harmonic",
                 "5th Harmonic ACV", "6th Harmonic", "6th Harmonic ACV", "Spectrum"}};
    case 42: return {{"Current", "Distance"}};
    case 43:
        if (appendedPoints > 1) return {Join(kSixPotential, {"Current - time"})};
        return {kSixPotential};
    default: return {};
    }
}

std::vector<std::string> OptionCCData2List(int technique, bool voltageChannel)
{
    if (technique == 27 && voltageChannel) return {"Current", "voltage"};
    return {};
}

bool OptionCCMapsSecondSignal(int technique, bool twoChannels, bool voltageChannel)
{
    return (technique == 15 || technique == 43) && (twoChannels || voltageChannel);
}

int OptionCCPositionOfValue(int value, bool mapped)
{
    // The second-signal entries share their values with the resistance entries of QCM data.
    if (mapped && (value == 10 || value == 11)) return value - 4;
    return value;
}

int OptionCCValueOfPosition(int position, bool mapped)
{
    if (mapped && (position == 6 || position == 7)) return position + 4;
    return position;
}

std::vector<std::string> OptionACDataList(int technique, bool qcmData)
{
    if (technique == 9) {
        std::vector<std::string> items = {"Absolute Current", "Phase Selective", "Phase -  E", "Capacitance",
                                          "Resistance"};
        if (qcmData) items = Join(items, {"QCM Freq", "QCM Resistance", "Abs i and QCM F"});
        return items;
    }
    if (technique == 10) return {"Absolute Current", "Phase Selective", "Phase -  E"};
    return {};
}

std::vector<std::string> OptionACData2List(int technique, bool twoChannels)
{
    if (technique == 9 && twoChannels) return {"Channel 1", "Channel 2", "Channel 1 & 2"};
    return {};
}

std::vector<std::string> OptionSECMPlotList()
{
    return {"Color Scale Plot",
            "Interactive 3D Graphics",
            "3D Surface Plot - Front View",
            "3D Surface Plot - Rear View",
            "3D Surface Plot - Left View",
            "3D Surface Plot - Right View",
            "3D Surface Plot - Top View",
            "3D Surface Plot - Bottom View",
            "Interactive 3D Graphics 2"};
}

std::vector<std::string> OptionSECMDataList(int probeDataKind, bool twoChannels)
{
    if (probeDataKind >= 0 && probeDataKind <= 2)
        return twoChannels ? kTwoChannel : std::vector<std::string>{"Current 1"};
    if (probeDataKind == 3) return {"log Z", "phase", "Z", "Z'", "Z\""};
    return {};
}

std::vector<std::string> OptionSECMAxesList() { return {"Outer", "Closest", "Furthest", "Static", "All", "None"}; }

// ---------------------------------------------------------------- the shared block

CGraphOptionsDlg::CGraphOptionsDlg(DialogTemplate tmpl, bool probe) : platform::Dialog(std::move(tmpl)), probe_(probe)
{
    if (!probe_) {
        OnCommand(IDC_GO_LOCK, [this] { m_bCursorLock = 1; });
        OnCommand(IDC_GO_FREE, [this] { m_bCursorLock = 0; });
    }
}

void CGraphOptionsDlg::BindChecks()
{
    Bind()
        .Check(IDC_GO_SHOW_HEADER, &m_bShowHeader)
        .Check(IDC_GO_SHOW_AXIS, &m_bShowAxis)
        .Check(IDC_GO_SHOW_BASELINE, &m_bShowBaseline)
        .Check(IDC_GO_SHOW_PARAMS, &m_bShowParams)
        .Check(IDC_GO_SHOW_RESULTS, &m_bShowResults)
        .Check(IDC_GO_PRINT_HEADER, &m_bPrintHeader)
        .Check(IDC_GO_PRINT_AXIS, &m_bPrintAxis)
        .Check(IDC_GO_PRINT_BASELINE, &m_bPrintBaseline)
        .Check(IDC_GO_PRINT_PARAMS, &m_bPrintParams)
        .Check(IDC_GO_PRINT_RESULTS, &m_bPrintResults)
        .Check(IDC_GO_XGRID, &m_bXGrid)
        .Check(IDC_GO_YGRID, &m_bYGrid)
        .Check(IDC_GO_XINVERT, &m_bInvertX)
        .Check(IDC_GO_YINVERT, &m_bInvertY)
        .Check(IDC_GO_XFREEZE, &m_bFreezeX)
        .Check(IDC_GO_YFREEZE, &m_bFreezeY)
        .Check(IDC_GO_XTITLE_ON, &m_bXTitleOn)
        .Check(IDC_GO_YTITLE_ON, &m_bYTitleOn)
        .Check(IDC_GO_CURRENT_DENSITY, &m_bCurrentDensity);
    if (!probe_) Bind().Check(IDC_GO_YFREEZE_RUN, &m_bYFreezeDuringRun).Check(IDC_GO_EVS_REF, &m_bEvsRefElectrode);
}

// The electrode area has no limits here: the command turns 0 or less into 1.0.
void CGraphOptionsDlg::BindArea() { Bind().Float(IDC_GO_AREA, &m_fElectrodeArea); }

void CGraphOptionsDlg::BindHeaderNote()
{
    Bind().Text(IDC_GO_HEADER, &m_strHeader, kGoHeaderChars).Text(IDC_GO_NOTE, &m_strNote, kGoNoteChars);
}

void CGraphOptionsDlg::BindRefElectrode()
{
    if (!probe_) Bind().Text(IDC_GO_REF_ELECTRODE, &m_strRefElectrode, kGoRefElectrodeChars);
}

void CGraphOptionsDlg::BindXGroup()
{
    Bind()
        .Float(IDC_GO_XFREEZE_TO, &m_fXFreezeTo)
        .Float(IDC_GO_XFREEZE_FROM, &m_fXFreezeFrom)
        .Float(IDC_GO_XSCALE, &m_fXScale, 0.1f, 1.0f)
        .Text(IDC_GO_XTITLE, &m_strXTitle, kGoTitleChars)
        .Text(IDC_GO_XUNIT, &m_strXUnit, kGoUnitChars);
}

void CGraphOptionsDlg::BindYGroup(bool unitBeforeTitle)
{
    Bind()
        .Float(IDC_GO_YFREEZE_TO, &m_fYFreezeTo)
        .Float(IDC_GO_YFREEZE_FROM, &m_fYFreezeFrom)
        .Float(IDC_GO_YSCALE, &m_fYScale, 0.1f, 1.0f);
    if (unitBeforeTitle)
        Bind().Text(IDC_GO_YUNIT, &m_strYUnit, kGoUnitChars).Text(IDC_GO_YTITLE, &m_strYTitle, kGoTitleChars);
    else Bind().Text(IDC_GO_YTITLE, &m_strYTitle, kGoTitleChars).Text(IDC_GO_YUNIT, &m_strYUnit, kGoUnitChars);
}

bool CGraphOptionsDlg::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    if (!probe_) CheckRadioButton(IDC_GO_LOCK, IDC_GO_FREE, m_bCursorLock ? IDC_GO_LOCK : IDC_GO_FREE);
    return true;
}

void CGraphOptionsDlg::FillList(int id, const std::vector<std::string>& items, int position)
{
    platform::Control list = Item(id);
    list.SetItems(items);
    list.SetCurSel(position); // outside the list: nothing selected
}

// ---------------------------------------------------------------- sweep dialogs

COptionCV::COptionCV() : CGraphOptionsDlg(SweepTemplate(176, true, false), false)
{
    BindChecks();
    Bind().Check(IDC_GO_APPLY_OVERLAY, &m_bApplyToOverlay).Check(IDC_GO_CV_TIME, &m_bCvTimeDisplay);
    BindArea();
    Bind().Int(IDC_GO_FIRST_SEGMENT, &m_nFirstSegment, 1, 9999).Int(IDC_GO_LAST_SEGMENT, &m_nLastSegment, 1, 9999);
    BindHeaderNote();
    BindRefElectrode();
    BindXGroup();
    BindYGroup(false);
}

COptCV2::COptCV2() : CGraphOptionsDlg(SweepTemplate(177, true, true), false)
{
    BindChecks();
    Bind().Check(IDC_GO_APPLY_OVERLAY, &m_bApplyToOverlay).Check(IDC_GO_CV_TIME, &m_bCvTimeDisplay);
    BindArea();
    Bind().Int(IDC_GO_FIRST_SEGMENT, &m_nFirstSegment, 1, 9999).Int(IDC_GO_LAST_SEGMENT, &m_nLastSegment, 1, 9999);
    BindHeaderNote();
    BindRefElectrode();
    BindXGroup();
    BindYGroup(false);
    OnChange(IDC_GO_DATA, [this] { m_nChannelSel = Item(IDC_GO_DATA).GetCurSel(); });
}

bool COptCV2::OnInitDialog()
{
    CGraphOptionsDlg::OnInitDialog();
    FillList(IDC_GO_DATA, OptCV2DataList(m_bSingleSweep, m_bVoltageChannel, m_bQcmData, m_bQcmResistance),
             m_nChannelSel);
    return true;
}

COptTafel::COptTafel() : CGraphOptionsDlg(SweepTemplate(179, false, true), false)
{
    BindChecks();
    BindArea();
    Bind().Int(IDC_GO_FIRST_SEGMENT, &m_nFirstSegment, 1, 999).Int(IDC_GO_LAST_SEGMENT, &m_nLastSegment, 1, 999);
    BindHeaderNote();
    BindRefElectrode();
    BindXGroup();
    BindYGroup(false);
    OnChange(IDC_GO_DATA, [this] { m_nDataSel = Item(IDC_GO_DATA).GetCurSel(); });
}

bool COptTafel::OnInitDialog()
{
    CGraphOptionsDlg::OnInitDialog();
    FillList(IDC_GO_DATA, OptTafelDataList(), m_nDataSel);
    return true;
}

// ---------------------------------------------------------------- other dialogs

COptionCC::COptionCC() : CGraphOptionsDlg(OptionCCTemplate(), false)
{
    BindChecks();
    Bind().Check(IDC_GO_PROJECTIONS, &m_bProjectionsOnly);
    BindArea();
    BindHeaderNote();
    BindRefElectrode();
    BindXGroup();
    BindYGroup(false);
    Bind().ComboIndex(IDC_GO_DATA2, &m_nDataSel2).Radio(IDC_GO_NYQUIST, &m_nZplotType);
    OnChange(IDC_GO_DATA, [this] {
        m_nSel = OptionCCValueOfPosition(Item(IDC_GO_DATA).GetCurSel(),
                                         OptionCCMapsSecondSignal(m_nTechnique, m_bTwoChannels, m_bVoltageChannel));
    });
}

bool COptionCC::OnInitDialog()
{
    // The exchange's first load selects list 270 and the 3-D type: fill the lists before it.
    const CcDataList data =
        OptionCCDataList(m_nTechnique, m_bTwoChannels, m_bVoltageChannel, m_bQcmData, m_bQcmResistance,
                         m_bAppendedRecord, m_nProbeDataKind, m_nNoiseDataKind, m_nAppendedPoints);
    if (data.clampAbove2 && m_nSel > 2) m_nSel = 0;
    const bool mapped = OptionCCMapsSecondSignal(m_nTechnique, m_bTwoChannels, m_bVoltageChannel);
    FillList(IDC_GO_DATA, data.entries, OptionCCPositionOfValue(m_nSel, mapped));
    FillList(IDC_GO_DATA2, OptionCCData2List(m_nTechnique, m_bVoltageChannel), m_nDataSel2);
    CGraphOptionsDlg::OnInitDialog();
    return true;
}

COptionAC::COptionAC() : CGraphOptionsDlg(OptionACTemplate(), false)
{
    BindChecks();
    BindArea();
    BindHeaderNote();
    Bind().Float(IDC_GO_PHASE, &m_fPhase, -360.0f, 360.0f);
    BindRefElectrode();
    BindXGroup();
    BindYGroup(true);
    Bind().ComboIndex(IDC_GO_DATA2, &m_nChannelSel);
    OnChange(IDC_GO_DATA, [this] { m_nDataSel = Item(IDC_GO_DATA).GetCurSel(); });
}

bool COptionAC::OnInitDialog()
{
    FillList(IDC_GO_DATA, OptionACDataList(m_nTechnique, m_bQcmData), m_nDataSel);
    FillList(IDC_GO_DATA2, OptionACData2List(m_nTechnique, m_bTwoChannels), m_nChannelSel);
    CGraphOptionsDlg::OnInitDialog();
    return true;
}

COptionGE::COptionGE() : CGraphOptionsDlg(OptionGETemplate(), false)
{
    BindChecks();
    BindArea();
    BindHeaderNote();
    BindRefElectrode();
    BindXGroup();
    BindYGroup(false);
}

COptionSECM::COptionSECM() : CGraphOptionsDlg(OptionSECMTemplate(), true)
{
    BindChecks();
    Bind()
        .Check(IDC_GO_ZFREEZE, &m_bFreezeZ)
        .Check(IDC_GO_ZINVERT, &m_bInvertZ)
        .Check(IDC_GO_3D_COLOR, &m_b3dColor)
        .Check(IDC_GO_3D_YSCALE, &m_b3dYScale)
        .Check(IDC_GO_3D_GRIDLINES, &m_b3dGridlines)
        .Check(IDC_GO_3D_TRIANGULATE, &m_b3dTriangulate)
        .Check(IDC_GO_3D_SMOOTHING, &m_b3dSmoothing)
        .Check(IDC_GO_3D_GLASSES, &m_b3dGlasses);
    BindArea();
    BindHeaderNote();
    BindXGroup();
    BindYGroup(false);
    Bind()
        .Float(IDC_GO_ZFREEZE_TO, &m_fZFreezeTo)
        .Float(IDC_GO_ZFREEZE_FROM, &m_fZFreezeFrom)
        .Float(IDC_GO_3D_ZSCALE, &m_f3dZScale, 0.25f, 3.0f)
        .Float(IDC_GO_OVERLAY_DELAY, &m_fOverlayDelay, 0.0f, 100000.0f)
        .ComboIndex(IDC_GO_3D_AXES, &m_n3dAxes);
    OnChange(IDC_GO_DATA, [this] { m_nDataSel = Item(IDC_GO_DATA).GetCurSel(); });
    OnChange(IDC_GO_DATA2, [this] { m_nProbeDataSel = Item(IDC_GO_DATA2).GetCurSel(); });
    OnChange(IDC_GO_3D_AXES, [this] { m_n3dAxes = Item(IDC_GO_3D_AXES).GetCurSel(); });
    OnCommand(IDC_GO_ZDATA_CURRENT, [this] { m_nZData = 0; });
    OnCommand(IDC_GO_ZDATA_DISTANCE, [this] { m_nZData = 1; });
}

bool COptionSECM::OnInitDialog()
{
    CGraphOptionsDlg::OnInitDialog();
    FillList(IDC_GO_DATA, OptionSECMPlotList(), m_nDataSel);
    FillList(IDC_GO_DATA2, OptionSECMDataList(m_nProbeDataKind, m_bTwoChannels), m_nProbeDataSel);
    if (m_nZData == 0) CheckRadioButton(IDC_GO_ZDATA_CURRENT, IDC_GO_ZDATA_DISTANCE, IDC_GO_ZDATA_CURRENT);
    else if (m_nZData == 1) CheckRadioButton(IDC_GO_ZDATA_CURRENT, IDC_GO_ZDATA_DISTANCE, IDC_GO_ZDATA_DISTANCE);
    return true;
}

} // namespace qrx
