// The kinetics, equilibrium and variables dialogs (see sim_param_dialogs.h).
#include "sim/cv/dialogs/sim_param_dialogs.h"

#include <algorithm>
#include <cstring>

#include "sim/cv/dialogs/cv_sim_dialogs.h"

namespace qrx {

using namespace sim_param_ids;
using platform::ControlKind;
using platform::MakeControl;

namespace {

constexpr unsigned kTab = platform::kStyleTabStop;
constexpr int kRowPitch = 14;

void AddOkCancel(platform::DialogTemplate& t, int x, int y)
{
    t.controls.push_back(MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {x, y, 50, 14},
                                     platform::kStyleDefault | platform::kStyleGroup | kTab));
    t.controls.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {x + 60, y, 50, 14}, kTab));
}

// OK and Cancel one above the other at the top right: the dialogs shrink to their rows, and
// the buttons stay in view.
void AddButtonColumn(platform::DialogTemplate& t, int x)
{
    t.controls.push_back(MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {x, 8, 50, 14},
                                     platform::kStyleDefault | platform::kStyleGroup | kTab));
    t.controls.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {x, 26, 50, 14}, kTab));
}

} // namespace

std::string ReactionSlot(const char* texts, int r)
{
    if (r < 1 || r > kRows) return std::string();
    const char* slot = texts + 8 * (r - 1);
    return std::string(slot, strnlen(slot, 8));
}

int SimKHeight(int designed, int rows)
{
    const int h = designed;
    int height = h * 7 / 17;
    if (rows > 3) height += (rows - 3) * h / 16;
    return height;
}

// ---------------------------------------------------------------- kinetics

platform::DialogTemplate SimKTemplate()
{
    platform::DialogTemplate t;
    t.id = kKineticsTemplate;
    t.caption = "Potentials and Rate Constants";
    t.width = 386;
    t.height = 250;
    auto& c = t.controls;
    for (int i = 0; i < kRows; ++i) {
        const int y = 8 + kRowPitch * i;
        const unsigned hidden = kTab | platform::kStyleHidden;
        c.push_back(MakeControl(kEquationLabel[i], ControlKind::Static, "", {8, y + 2, 70, 10}));
        c.push_back(MakeControl(kFirstLabel[i], ControlKind::Static, "", {80, y + 2, 20, 10}));
        c.push_back(MakeControl(kFirstEdit[i], ControlKind::Edit, "", {102, y, 56, 12}, hidden));
        c.push_back(MakeControl(kSecondLabel[i], ControlKind::Static, "", {162, y + 2, 20, 10}));
        c.push_back(MakeControl(kSecondEdit[i], ControlKind::Edit, "", {184, y, 56, 12}, hidden));
        c.push_back(MakeControl(kDetermined[i], ControlKind::Static, "Determined", {184, y + 2, 56, 10},
                                platform::kStyleHidden));
        c.push_back(MakeControl(kThirdLabel[i], ControlKind::Static, "", {244, y + 2, 22, 10}));
        c.push_back(MakeControl(kThirdEditK[i], ControlKind::Edit, "", {268, y, 54, 12}, hidden));
    }
    AddButtonColumn(t, 330);
    return t;
}

CSimK::CSimK() : platform::Dialog(SimKTemplate())
{
    platform::Bindings& b = Bind();
    for (int r = 1; r <= kRows; ++r) {
        b.Float(kFirstEdit[r - 1], &m_fRate[r]);
        b.Float(kSecondEdit[r - 1], &m_fSecond[r]);
        b.Float(kThirdEditK[r - 1], &m_fAlpha[r], 0.0f, 1.0f);
    }
}

bool CSimK::IsDependent(int r) const
{
    for (int i = 1; i <= m_nDependent && i <= kRows; ++i)
        if (m_dependent[i] == r) return true;
    return false;
}

bool CSimK::OnInitDialog()
{
    Dialog::OnInitDialog();
    m_nRows = 0;
    for (int r = 1; r <= kRows; ++r) {
        const std::string text = ReactionSlot(m_szReactions, r);
        if (text.empty()) break;
        ++m_nRows;
        const int i = r - 1;
        SetItemText(kEquationLabel[i], SpacedReaction(text));
        Item(kFirstEdit[i]).Show(true);
        const bool electron = text.find_first_of("eE") != std::string::npos;
        if (electron) {
            SetItemText(kFirstLabel[i], "ko");
            SetItemText(kSecondLabel[i], "Eo");
            SetItemText(kThirdLabel[i], "alpha");
            Item(kThirdEditK[i]).Show(true);
        } else {
            SetItemText(kFirstLabel[i], "kf");
            SetItemText(kSecondLabel[i], "kb");
        }
        if (IsDependent(r)) Item(kDetermined[i]).Show(true);
        else Item(kSecondEdit[i]).Show(true);
    }
    platform::PixelRect rect = GetWindowRect();
    rect.height = SimKHeight(rect.height, m_nRows);
    m_nHeight = rect.height;
    SetWindowRect(rect);
    return true;
}

// ---------------------------------------------------------------- equilibrium

platform::DialogTemplate SimEqTemplate()
{
    platform::DialogTemplate t;
    t.id = kEquilibriumTemplate;
    t.caption = "Concentration at Equilibrium";
    t.width = 270;
    t.height = 240;
    auto& c = t.controls;
    c.push_back(MakeControl(-1, ControlKind::Static, "Reactions", {8, 8, 80, 10}));
    c.push_back(MakeControl(-1, ControlKind::Static, "Species", {100, 8, 30, 10}));
    c.push_back(MakeControl(-1, ControlKind::Static, "Conc/M", {134, 8, 60, 10}));
    for (int r = 0; r < kRows; ++r)
        c.push_back(MakeControl(kEquationLabel[r], ControlKind::Static, "", {8, 22 + 14 * r, 86, 10}));
    for (int s = 0; s < 9; ++s) {
        const int y = 20 + 14 * s;
        c.push_back(MakeControl(kEqSpeciesLabel[s], ControlKind::Static, "", {100, y + 2, 30, 10}));
        c.push_back(MakeControl(kEqConcEdit[s], ControlKind::Edit, "", {134, y, 70, 12},
                                kTab | platform::kStyleHidden | platform::kStyleReadOnly));
    }
    AddButtonColumn(t, 212);
    return t;
}

CSimEq::CSimEq() : platform::Dialog(SimEqTemplate())
{
    platform::Bindings& b = Bind();
    for (int s = 1; s <= 9; ++s) b.Float(kEqConcEdit[s - 1], &m_fEqConc[s]);
}

bool CSimEq::OnInitDialog()
{
    Dialog::OnInitDialog();
    for (int s = 0; s < 9; ++s) EnableItem(kEqConcEdit[s], false);
    const int species = std::clamp(m_nSpecies, 0, 9);
    for (int s = 1; s <= species; ++s) {
        SetItemText(kEqSpeciesLabel[s - 1], std::string(1, m_szSpecies[s]) + ":");
        Item(kEqConcEdit[s - 1]).Show(true);
    }
    m_nRows = 0;
    for (int r = 1; r <= kRows; ++r) {
        const std::string text = ReactionSlot(m_szReactions, r);
        if (text.empty()) break;
        ++m_nRows;
        SetItemText(kEquationLabel[r - 1], SpacedReaction(text));
    }
    platform::PixelRect rect = GetWindowRect();
    rect.height = ConcDialogHeight(rect.height, species, m_nRows);
    m_nHeight = rect.height;
    SetWindowRect(rect);
    return true;
}

// ---------------------------------------------------------------- variables

platform::DialogTemplate SimVarTemplate()
{
    platform::DialogTemplate t;
    t.id = kVariablesTemplate;
    t.caption = "Simulation Variables";
    t.width = 190;
    t.height = 100;
    auto& c = t.controls;
    c.push_back(MakeControl(-1, ControlKind::Static, "&Temperature (Deg C)", {8, 10, 100, 10}));
    c.push_back(MakeControl(kTemperature, ControlKind::Edit, "", {112, 8, 68, 12}, kTab));
    c.push_back(MakeControl(-1, ControlKind::Static, "Electrode &Area (cm2)", {8, 26, 100, 10}));
    c.push_back(MakeControl(kArea, ControlKind::Edit, "", {112, 24, 68, 12}, kTab));
    c.push_back(MakeControl(-1, ControlKind::Static, "&Capacitance (uF)", {8, 42, 100, 10}));
    c.push_back(MakeControl(kCapacitance, ControlKind::Edit, "", {112, 40, 68, 12}, kTab));
    c.push_back(MakeControl(-1, ControlKind::Static, "&Resistance (ohm)", {8, 58, 100, 10}, platform::kStyleHidden));
    c.push_back(MakeControl(kResistance, ControlKind::Edit, "", {112, 56, 68, 12}, kTab | platform::kStyleHidden));
    AddOkCancel(t, 35, 78);
    return t;
}

CSimVar::CSimVar() : platform::Dialog(SimVarTemplate())
{
    Bind()
        .Float(kTemperature, &m_fTemperature, -273.0f, 1000.0f)
        .Float(kArea, &m_fArea)
        .Float(kCapacitance, &m_fCapacitance)
        .Float(kResistance, &m_fResistance);
}

bool CSimVar::OnInitDialog()
{
    Dialog::OnInitDialog();
    // The resistance is kept but not offered.
    EnableItem(kResistance, false);
    return true;
}

} // namespace qrx
