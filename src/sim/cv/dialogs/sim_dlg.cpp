// The Digital Simulation dialog (see sim_dlg.h).
#include "sim/cv/dialogs/sim_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/paths/paths.h"
#include "platform/text/checked_number.h"
#include "platform/text/codec.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "sim/cv/dialogs/cv_sim_dialogs.h"
#include "sim/cv/dialogs/sim_param_dialogs.h"
#include "sim/cv/sim_file.h"

namespace qrx {

using namespace sim_dlg_ids;
using platform::ControlKind;
using platform::MakeControl;

namespace {

// Runs the Digital Simulation dialog, from the document's settings to the edited values and back.
// A mechanism typed or picked from the table goes from the edit box into the calculator's
// mechanism and is parsed there before the concentration, kinetics, equilibrium, save and simulate
// commands go on. Each sub-dialog edits copies, which are written back unless it is cancelled. The
// calculator holds its own initial potential and temperature, refreshed from the dialog before it
// computes. LoadSimDlg and StoreSimDlg carry the values between the settings and the dialog around
// DoModal.
struct Predefined {
    const char* name;
    const char* text;
};

// The position is the list index and also the mechanism index kept in the settings, so reordering
// entries would change what stored indexes mean. Fewer entries than the declared count would leave
// null names and texts at the end. No entry uses a species E: after D comes F, as the fitting
// dialog reads an e or E in third place as the electron.
constexpr Predefined kPredefined[kPredefinedMechanisms] = {
    {"User Input", ""},
    {"E", "A + e = B\r\n"},
    {"EE", "A + e = B\r\nB + e = C\r\n"},
    {"EEE", "A + e = B\r\nB + e = C\r\nC + e = D\r\n"},
    {"EEEE", "A + e = B\r\nB + e = C\r\nC + e = D\r\nD + e = F\r\n"},
    {"CE", "A = B\r\nB + e = C\r\n"},
    {"EC", "A + e = B\r\nB = C\r\n"},
    {"EC'", "A + e = B\r\nB = A\r\n"},
    {"ECE", "A + e = B\r\nB = C\r\nC + e = D\r\n"},
    {"ECEC", "A + e = B\r\nB = C\r\nC + e = D\r\nD = F\r\n"},
    {"Square Scheme", "A + e = B\r\nC + e = D\r\nA = C\r\nB = D\r\nA + D = C + B\r\n"},
};

constexpr unsigned kTab = platform::kStyleTabStop;

void PlainError(const std::string& text)
{
    platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::None);
}

// Taking the arrays by reference makes sizeof cover the whole array and lets only arrays of equal
// length compile. Slot 0 is copied along.
template <size_t N>
void CopyFloats(float (&to)[N], const float (&from)[N])
{
    std::memcpy(to, from, sizeof to);
}

} // namespace

// An index outside the table gives an empty string, never a null pointer.
const char* PredefinedMechanismName(int index)
{
    return index >= 0 && index < kPredefinedMechanisms ? kPredefined[index].name : "";
}

const char* PredefinedMechanismText(int index)
{
    return index >= 0 && index < kPredefinedMechanisms ? kPredefined[index].text : "";
}

// Leaves the sweep with low <= initial <= high, a polarity that fits and a positive scan rate,
// given ordinary numbers. Polarity 1 is positive and 0 negative; it stays as entered while the
// initial potential lies strictly between the limits.
void NormaliseScan(SimDlgValues& v)
{
    // The swap comes first: once low is not above high, at most one of the next two corrections
    // can apply.
    if (v.m_fLowE > v.m_fHighE) std::swap(v.m_fLowE, v.m_fHighE);
    // An initial potential beyond a limit moves that limit, not the start. With initial 1.0, high
    // 0.5 and low -0.2, high becomes 1.0 and the sweep can only go down, so the polarity is 0.
    if (v.m_fHighE < v.m_fInitE) {
        v.m_fHighE = v.m_fInitE;
        v.m_fPolarity = 0.0f;
    }
    if (v.m_fLowE > v.m_fInitE) {
        v.m_fLowE = v.m_fInitE;
        v.m_fPolarity = 1.0f;
    }
    // Starting on one limit leaves one direction to sweep in. If all three potentials are equal,
    // neither branch applies and the polarity stays.
    if (v.m_fLowE == v.m_fInitE && v.m_fHighE != v.m_fInitE) v.m_fPolarity = 1.0f;
    else if (v.m_fHighE == v.m_fInitE && v.m_fLowE != v.m_fInitE) v.m_fPolarity = 0.0f;
    if (v.m_fScanRate < 0.0f) v.m_fScanRate = -v.m_fScanRate;
    // A rate of 0 would never move the potential, so it becomes 0.1; a rate of -0.05 has already
    // become 0.05 above.
    if (v.m_fScanRate == 0.0f) v.m_fScanRate = 0.1f;
}

// The mnemonic letters h, n, c, k, q, p, v, r, s and m are taken; a new control needs another one.
platform::DialogTemplate SimDlgTemplate()
{
    platform::DialogTemplate t;
    t.id = kTemplate;
    t.caption = "Digital Simulation";
    t.width = 336;
    t.height = 214;
    auto& c = t.controls;
    c.push_back(MakeControl(-1, ControlKind::Static, "Mechanism:", {8, 6, 150, 10}));
    c.push_back(MakeControl(kMechanism, ControlKind::Edit, "", {8, 18, 160, 96},
                            kTab | platform::kStyleMultiline | platform::kStyleVScroll));
    c.push_back(MakeControl(-1, ControlKind::Static, "Mec&hanism Select", {176, 6, 76, 10}));
    c.push_back(MakeControl(kMechanismList, ControlKind::ListBox, "", {176, 18, 76, 96}, kTab));
    c.push_back(MakeControl(-1, ControlKind::Static, "System", {260, 6, 68, 10}));
    c.push_back(MakeControl(kSystemList, ControlKind::DropList, "", {260, 18, 68, 40}, kTab));
    c.push_back(MakeControl(kDimensionless, ControlKind::CheckBox, "Dime&nsionless current", {8, 120, 160, 10}, kTab));
    c.push_back(MakeControl(kEquilibriumInit, ControlKind::CheckBox, "Initial concentration at the equilibrium",
                            {8, 132, 160, 10}, kTab));
    c.push_back(MakeControl(kDisplayProfile, ControlKind::CheckBox, "Display concentration profile during run",
                            {8, 144, 160, 10}, kTab));
    const struct {
        int id;
        const char* label;
    } fields[] = {{kConcRange, "Conc Range:"}, {kDistRange, "Dist Range:"}, {kTimeDelay, "Time Delay Loop (usec):"}};
    int y = 120;
    for (const auto& f : fields) {
        c.push_back(MakeControl(-1, ControlKind::Static, f.label, {176, y + 2, 86, 10}));
        c.push_back(MakeControl(f.id, ControlKind::Edit, "", {264, y, 64, 12}, kTab));
        y += 14;
    }
    const struct {
        int id;
        const char* caption;
    } buttons[] = {{kConc, "&Conc"},          {kKinetics, "&Kinetics"},   {kEquilibrium, "E&quilibrium"},
                   {kExpParam, "Exp &Param"}, {kVariables, "&Variables"}, {kRead, "&Read"},
                   {kSave, "&Save"}};
    // Seven buttons of 44 at a pitch of 46 run from 8 to 8 + 6 x 46 + 44 = 328, which leaves the
    // same margin of 8 on the right of the 336 wide dialog. An eighth would not fit.
    int x = 8;
    for (const auto& b : buttons) {
        c.push_back(MakeControl(b.id, ControlKind::PushButton, b.caption, {x, 168, 44, 14}, kTab));
        x += 46;
    }
    // Created hidden, and disabled as well in OnInitDialog.
    c.push_back(
        MakeControl(kSimulate, ControlKind::PushButton, "Si&mulate", {8, 192, 50, 14}, kTab | platform::kStyleHidden));
    c.push_back(MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {218, 192, 50, 14},
                            platform::kStyleDefault | platform::kStyleGroup | kTab));
    c.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {278, 192, 50, 14}, kTab));
    return t;
}

CSimDlg::CSimDlg() : platform::Dialog(SimDlgTemplate())
{
    Bind()
        .Text(kMechanism, &m_strMechanism)
        .Float(kConcRange, &m_fConcRange, 0.001f, 100000.0f)
        .Float(kDistRange, &m_fDistRange, 0.001f, 10.0f)
        .Int(kTimeDelay, &m_nTimeDelay, 0, 2000000000)
        .ComboIndex(kMechanismList, &m_nMechanismSel)
        .ComboIndex(kSystemList, &m_nSystem)
        .Check(kDimensionless, &m_bDimensionless)
        .Check(kEquilibriumInit, &m_bEquilibriumInit)
        .Check(kDisplayProfile, &m_bDisplayProfile);
    OnChange(kMechanism, [this] { OnMechanismTyped(); });
    OnChange(kMechanismList, [this] { OnMechanismSelected(); });
    // Taken over at once, because OnConc chooses its dialog by m_nSystem while this dialog is
    // still open.
    OnChange(kSystemList, [this] { m_nSystem = Item(kSystemList).GetCurSel(); });
    OnCommand(kEquilibriumInit, [this] { m_bEquilibriumInit = Item(kEquilibriumInit).GetCheck(); });
    OnCommand(kConc, [this] { OnConc(); });
    OnCommand(kKinetics, [this] { OnKinetics(); });
    OnCommand(kEquilibrium, [this] { OnEquilibrium(); });
    OnCommand(kExpParam, [this] { OnExpParam(); });
    OnCommand(kVariables, [this] { OnVariables(); });
    OnCommand(kRead, [this] { OnReadFile(); });
    OnCommand(kSave, [this] { OnSaveFile(); });
    OnCommand(kSimulate, [this] { OnSimulate(); });
}

// The lists are filled before the base call, which selects the bound indexes and needs the entries
// to be there.
bool CSimDlg::OnInitDialog()
{
    platform::Control list = Item(kMechanismList);
    for (int i = 0; i < kPredefinedMechanisms; ++i) list.AddString(kPredefined[i].name);
    platform::Control system = Item(kSystemList);
    system.AddString("Diffusive");
    system.AddString("Surface");
    EnableItem(kSimulate, false);
    // Loading the box is no typing.
    m_bFillingBox = true;
    // Loading the text reports a change. Without the flag OnMechanismTyped would set the stored
    // selection back to "User Input" on every opening.
    const bool focus = Dialog::OnInitDialog();
    m_bFillingBox = false;
    return focus;
}

// Typed text no longer has to match the chosen entry, so the selection falls back to entry 0,
// "User Input". If that is already selected, there is nothing to do.
void CSimDlg::OnMechanismTyped()
{
    if (m_bFillingBox || m_nMechanismSel == 0) return;
    m_nMechanismSel = 0;
    Item(kMechanismList).SetCurSel(0);
}

// Replaces the text in the box with that of the chosen entry. Picking "User Input" therefore
// empties the box, as its text is empty.
void CSimDlg::OnMechanismSelected()
{
    const int sel = Item(kMechanismList).GetCurSel();
    if (sel < 0 || sel >= kPredefinedMechanisms) return;
    m_nMechanismSel = sel;
    FillBox(kPredefined[sel].text);
}

void CSimDlg::FillBox(const std::string& text)
{
    // Setting the text reports a change like typing does; this one is no typing.
    m_bFillingBox = true;
    SetItemText(kMechanism, text);
    m_bFillingBox = false;
}

// The dialog's values are the ones that count and the calculator's are copies. Each wrapper below
// that depends on them calls this first, so a change made in a sub-dialog reaches the next
// computation.
void CSimDlg::SyncCalculator()
{
    m_calc.m_fInitE = m_fInitE;
    m_calc.m_fTemperature = m_fTemperature;
}

// Returns 0 when the mechanism is not accepted, and the callers then stop. On success the
// calculator's mechanism matches the box, which the commands rely on when they copy species and
// reactions out of it.
int CSimDlg::TakeAndParseMechanism()
{
    // While the dialog is open the box may be ahead of m_strMechanism, so the box is read; when it
    // is closed only the member exists.
    const std::string box = IsOpen() ? GetItemText(kMechanism) : m_strMechanism;
    Mech().m_strText = platform::Utf8Prefix(box, kMechanismWorkChars);
    return ParseMechanism();
}

int CSimDlg::ParseMechanism()
{
    SyncCalculator();
    return m_calc.ParseMechanism();
}

void CSimDlg::BuildReactionTable() { m_calc.BuildReactionTable(); }

void CSimDlg::ComputeEquilibria()
{
    SyncCalculator();
    m_calc.ComputeEquilibria();
}

int CSimDlg::CheckKinetics()
{
    SyncCalculator();
    return m_calc.CheckKinetics();
}

int CSimDlg::ComputeEquilibriumConcentrations()
{
    SyncCalculator();
    return m_calc.ComputeEquilibriumConcentrations();
}

void CSimDlg::OnConc()
{
    if (!TakeAndParseMechanism()) return;
    CSimMechanism& m = Mech();
    auto fill = [&](CSimConcBase& d) {
        d.m_nSpecies = m.m_nSpecies;
        d.m_nReactions = m.m_nReactions;
        // The sizes are those of the dialog's arrays, so the mechanism's arrays must be at least
        // as large and laid out alike.
        std::memcpy(d.m_szSpecies, m.m_szSpecies, sizeof d.m_szSpecies);
        std::memcpy(d.m_szReactions, m.m_szReactions, sizeof d.m_szReactions);
    };
    if (m_nSystem == 0) {
        CSimC0 d;
        fill(d);
        CopyFloats(d.m_fConc, m.m_fConc);
        CopyFloats(d.m_fDiff, m.m_fDiff);
        if (d.DoModal() == platform::IDCANCEL) return;
        // All species are written back, not just those in use, so values entered for a longer
        // mechanism survive a change to a shorter one.
        for (int s = 1; s <= kMaxSpecies; ++s) {
            m.m_fConc[s] = d.m_fConc[s];
            m.m_fDiff[s] = d.m_fDiff[s];
        }
        return;
    }
    // The surface dialog has no diffusion coefficients, so those in the mechanism stay as they
    // are.
    CSimC1 d;
    fill(d);
    CopyFloats(d.m_fConc, m.m_fConc);
    if (d.DoModal() == platform::IDCANCEL) return;
    for (int s = 1; s <= kMaxSpecies; ++s) m.m_fConc[s] = d.m_fConc[s];
}

// The table and the equilibria are brought up to date before the dialog opens, so that the second
// values and the list of dependent reactions it receives belong to the mechanism now in the box.
void CSimDlg::OnKinetics()
{
    if (!TakeAndParseMechanism()) return;
    BuildReactionTable();
    ComputeEquilibria();
    CSimMechanism& m = Mech();
    CSimK d;
    // The count is capped so that the copy below stays within the reaction slots.
    d.m_nDependent = std::min(m.m_nDependent, kMaxReactions);
    for (int i = 1; i <= d.m_nDependent; ++i) d.m_dependent[i] = m.m_dependent[i];
    std::memcpy(d.m_szReactions, m.m_szReactions, sizeof d.m_szReactions);
    for (int r = 1; r <= kMaxReactions; ++r) {
        d.m_fRate[r] = m.m_fRate[r];
        d.m_fSecond[r] = m.m_fSecond[r];
        d.m_fAlpha[r] = m.m_fAlpha[r];
    }
    if (d.DoModal() == platform::IDCANCEL) return;
    for (int r = 1; r <= kMaxReactions; ++r) {
        m.m_fRate[r] = d.m_fRate[r];
        m.m_fSecond[r] = d.m_fSecond[r];
        m.m_fAlpha[r] = d.m_fAlpha[r];
    }
    // Its messages only inform: the values stay as entered.
    CheckKinetics();
}

void CSimDlg::OnEquilibrium()
{
    if (!TakeAndParseMechanism()) return;
    // Here a failed check ends the command, unlike in OnKinetics, and the concentrations are
    // computed only after the kinetics have passed.
    if (!CheckKinetics() || !ComputeEquilibriumConcentrations()) return;
    const CSimMechanism& m = Mech();
    CSimEq d;
    d.m_nSpecies = m.m_nSpecies;
    std::memcpy(d.m_szSpecies, m.m_szSpecies, sizeof d.m_szSpecies);
    std::memcpy(d.m_szReactions, m.m_szReactions, sizeof d.m_szReactions);
    for (int s = 1; s <= kMaxSpecies; ++s) d.m_fEqConc[s] = m.m_fEqConc[s];
    // The result is not looked at: the dialog shows copies and nothing is written back.
    d.DoModal();
}

// Needs no parsed mechanism, so it opens whatever the box holds. A new temperature reaches the
// calculator with the next SyncCalculator.
void CSimDlg::OnVariables()
{
    CSimVar d;
    d.m_fTemperature = m_fTemperature;
    d.m_fArea = m_fArea;
    d.m_fResistance = m_fResistance;
    d.m_fCapacitance = m_fCapacitance;
    if (d.DoModal() == platform::IDCANCEL) return;
    m_fTemperature = d.m_fTemperature;
    m_fArea = d.m_fArea;
    m_fResistance = d.m_fResistance;
    m_fCapacitance = d.m_fCapacitance;
}

void CSimDlg::OnExpParam()
{
    CCvSim d;
    d.m_fInitE = m_fInitE;
    d.m_fHighE = m_fHighE;
    d.m_fLowE = m_fLowE;
    d.m_fScanRate = m_fScanRate;
    d.m_nSegments = CCvSim::SegmentsToOffer(m_fSegments);
    d.m_fSampleInterval = m_fSampleInterval;
    // The stored polarity is a float and the dialog's is a list index: 0 stays 0 and any other
    // value counts as positive.
    d.m_nPolarity = m_fPolarity != 0.0f ? 1 : 0;
    if (d.DoModal() == platform::IDCANCEL) return;
    m_fInitE = d.m_fInitE;
    m_fHighE = d.m_fHighE;
    m_fLowE = d.m_fLowE;
    m_fScanRate = d.m_fScanRate;
    m_fSegments = static_cast<float>(d.m_nSegments);
    m_fSampleInterval = d.m_fSampleInterval;
    m_fPolarity = static_cast<float>(d.m_nPolarity);
    // The count used for the run follows the count asked for, so accepting this dialog makes both
    // equal.
    m_fSegmentsRun = m_fSegments;
    // Runs last, as it needs the new potentials, polarity and scan rate together. What was entered
    // may therefore come back changed at the next opening.
    NormaliseScan(*this);
}

void CSimDlg::ShowFileError(int code) { m_calc.ShowEditError(code); }

void CSimDlg::OnSaveFile()
{
    // Parsing first makes the file's text and its compiled reactions those of the box; a mechanism
    // that is refused is not saved.
    if (!TakeAndParseMechanism()) return;
    platform::FileDialogRequest request;
    request.save = true;
    request.filters = platform::ParseFilterString(kSimFileFilter);
    request.overwritePrompt = false;
    const platform::FileDialogResult result = platform::RunFileDialog(request);
    if (!result.ok || result.Path().empty()) return;
    std::string path;
    // A code other than 0 is the number of the message to show, and nothing is written.
    if (const int code = ResolveSimSavePath(result.Path(), path)) return ShowFileError(code);
    // Copies only the values part of the dialog. The check boxes are read into this copy, so
    // saving does not alter the members.
    SimDlgValues values = *this;
    // What the boxes show now is what the file keeps.
    values.m_bDimensionless = Item(kDimensionless).GetCheck();
    values.m_bDisplayProfile = Item(kDisplayProfile).GetCheck();
    if (int error = 0; WriteSimFile(path, values, Mech(), &error) != SimFileStatus::Ok)
        PlainError(platform::SaveRefusalText(kSimCannotWrite, path, error));
}

// Reads into copies and takes them over only after a complete read, so a refused file leaves the
// dialog and its mechanism as they were.
void CSimDlg::OnReadFile()
{
    platform::FileDialogRequest request;
    request.filters = platform::ParseFilterString(kSimFileFilter);
    request.fileMustExist = true;
    const platform::FileDialogResult result = platform::RunFileDialog(request);
    if (!result.ok || result.Path().empty()) return;
    const std::string path = result.Path();
    if (!HasSimExtension(path)) return ShowFileError(kErrNotSimFile);
    SimDlgValues values = *this;
    CSimMechanism mech = Mech();
    switch (ReadSimFile(path, values, mech)) {
    case SimFileStatus::Ok: break;
    case SimFileStatus::CannotOpen: return PlainError(kSimCannotRead);
    // Every status other than success and a failed open is reported as a file of the wrong kind.
    default: return ShowFileError(kErrNotSimFile);
    }
    // The cast limits the assignment to the values part; the window and its bindings are
    // untouched.
    static_cast<SimDlgValues&>(*this) = values;
    Mech() = mech;
    m_strMechanism = mech.m_strText;
    // Filling the box is no typing: the selection read stays.
    FillBox(m_strMechanism);
    // Set after the box is filled, so that the list shows the mechanism the file names.
    Item(kMechanismList).SetCurSel(m_nMechanismSel);
    Item(kSystemList).SetCurSel(m_nSystem);
}

// A mechanism that is refused keeps the dialog open; otherwise this ends like the OK button.
void CSimDlg::OnSimulate()
{
    if (!TakeAndParseMechanism()) return;
    OnOK();
}

// ---------------------------------------------------------------- the document's edit

void LoadSimDlg(const CvSimSettings& f, CSimDlg& d)
{
    d.m_bDisplayProfile = f.showProfiles;
    d.m_bEquilibriumInit = f.equilibriumInit;
    d.m_bDimensionless = f.dimensionless;
    // The index is later used on the list, so one out of range is held to the table: -3 becomes 0
    // and 99 the last entry.
    d.m_nMechanismSel = std::clamp(f.mechanismIndex, 0, kPredefinedMechanisms - 1);
    d.m_nSystem = f.system;
    d.m_nSensIndex = f.sensIndex;
    d.m_fInitE = f.initE;
    d.m_fHighE = f.highE;
    d.m_fLowE = f.lowE;
    d.m_fPolarity = f.polarity;
    // The names cross over: the settings' segments is the count of the run, and segmentsReq is the
    // one the dialog edits as m_fSegments. StoreSimDlg mirrors this.
    d.m_fSegmentsRun = f.segments;
    d.m_fSegments = f.segmentsReq;
    d.m_fScanRate = f.scanRate;
    d.m_fRunSetting = static_cast<float>(f.runOption);
    d.m_fSensitivity = f.sensitivity;
    d.m_fSampleInterval = f.sampleInterval;
    d.m_fTemperature = f.temperature;
    d.m_fArea = f.area;
    d.m_fResistance = f.resistance;
    d.m_fCapacitance = f.capacitance;
    d.m_fConcRange = f.concRange;
    d.m_fDistRange = f.distRange;
    // The document keeps the delay as a float; the dialog edits whole microseconds.
    const float delay = std::isfinite(f.timeDelay) ? f.timeDelay : 0.0f;
    // The clamp comes before the conversion, since a float beyond the int range has no int value:
    // 1e12 becomes 2000000000.
    d.m_nTimeDelay = platform::TruncHeld<int>(std::clamp(delay, -2e9f, 2e9f));
    d.m_strMechanism = f.mechanismText;
    CSimMechanism& m = d.Mech();
    m.m_strText = f.mechanismText;
    m.m_nSpecies = f.speciesCount;
    m.m_nReactions = f.reactionCount;
    // Here and in StoreSimDlg the settings' arrays set the number of bytes, so the mechanism's
    // arrays may not be smaller.
    std::memcpy(m.m_szSpecies, f.speciesLetters, sizeof f.speciesLetters);
    std::memcpy(m.m_szReactions, f.reactionTexts, sizeof f.reactionTexts);
    for (int r = 0; r <= kMaxReactions; ++r) {
        m.m_fRate[r] = f.rate[r];
        m.m_fSecond[r] = f.second[r];
        m.m_fAlpha[r] = f.alpha[r];
    }
    for (int s = 0; s <= kMaxSpecies; ++s) {
        m.m_fConc[s] = f.conc[s];
        m.m_fDiff[s] = f.diff[s];
        m.m_fEqConc[s] = f.eqConc[s];
    }
}

// Copies back what the dialog can change. The sensitivity and its index, the run option and the
// equilibrium concentrations are loaded but not stored, so the settings keep their own. A new
// setting needs a line here and in LoadSimDlg.
void StoreSimDlg(const CSimDlg& d, CvSimSettings& t)
{
    t.showProfiles = d.m_bDisplayProfile;
    t.equilibriumInit = d.m_bEquilibriumInit;
    t.dimensionless = d.m_bDimensionless;
    t.mechanismIndex = d.m_nMechanismSel;
    t.system = d.m_nSystem;
    t.initE = d.m_fInitE;
    t.highE = d.m_fHighE;
    t.lowE = d.m_fLowE;
    t.polarity = d.m_fPolarity;
    t.segments = d.m_fSegmentsRun;
    t.segmentsReq = d.m_fSegments;
    t.scanRate = d.m_fScanRate;
    t.sampleInterval = d.m_fSampleInterval;
    t.temperature = d.m_fTemperature;
    t.area = d.m_fArea;
    t.resistance = d.m_fResistance;
    t.capacitance = d.m_fCapacitance;
    t.concRange = d.m_fConcRange;
    t.distRange = d.m_fDistRange;
    // A float holds whole numbers exactly only up to 16777216, so a longer delay may come back
    // rounded: 16777217 is kept as 16777216.
    t.timeDelay = static_cast<float>(d.m_nTimeDelay);
    t.mechanismText = d.m_strMechanism;
    const CSimMechanism& m = d.m_calc.m_mech;
    t.speciesCount = m.m_nSpecies;
    t.reactionCount = m.m_nReactions;
    std::memcpy(t.speciesLetters, m.m_szSpecies, sizeof t.speciesLetters);
    std::memcpy(t.reactionTexts, m.m_szReactions, sizeof t.reactionTexts);
    for (int r = 0; r <= kMaxReactions; ++r) {
        t.rate[r] = m.m_fRate[r];
        t.second[r] = m.m_fSecond[r];
        t.alpha[r] = m.m_fAlpha[r];
    }
    for (int s = 0; s <= kMaxSpecies; ++s) {
        t.conc[s] = m.m_fConc[s];
        t.diff[s] = m.m_fDiff[s];
    }
}

// All editing happens in the local dialog, so on Cancel the caller's settings are unchanged. Any
// other result stores them.
int CSimDlgForDocument::DoModal(CvSimSettings& values)
{
    CSimDlg d;
    LoadSimDlg(values, d);
    const int result = d.DoModal();
    if (result != platform::IDCANCEL) StoreSimDlg(d, values);
    return result;
}

// Has to run before the document first asks for its mechanism dialog. The factory makes a new
// object for each request, so nothing carries over between openings except through the settings.
void InstallSimDlg()
{
    SetCvMechanismDialogFactory([] { return std::make_unique<CSimDlgForDocument>(); });
}

} // namespace qrx
