#include "sim/impedance/element_dialogs.h"
#include "platform/text/checked_number.h"

#include <algorithm>
#include <cmath>

namespace qrx {

namespace {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;

constexpr const char* kY0Half = "Y0(Siemens.sec^(1/2))";
constexpr const char* kDelta = "delta/sqrt(D) (sec^(1/2))";

const std::array<ImpElementDialogRow, 10> kDialogs = {{
    {IMP_R,
     "CSimR",
     392,
     "Resistor",
     9,
     {{{kIdElementValueA, "&Value (ohm) .......", -1e12f, 1e12f, kIdElementFixA}, {}, {}}}},
    {IMP_C,
     "CSimC",
     393,
     "Capacitor",
     9,
     {{{kIdElementValueA, "&Value (Farad) ...", 1e-12f, 1.0f, kIdElementFixA}, {}, {}}}},
    {IMP_L,
     "CSimL",
     394,
     "Inductor",
     9,
     {{{kIdElementValueA, "&Value (Henry) ...", 1e-12f, 1.0f, kIdElementFixA}, {}, {}}}},
    {IMP_W, "CSimW", 395, "Warburg", 9, {{{kIdElementValueA, kY0Half, 1e-12f, 1e12f, kIdElementFixA}, {}, {}}}},
    {IMP_Q,
     "CSimQ",
     396,
     "Constant Phase Component",
     9,
     {{{kIdElementValueB, "&Yo (Siemens.sec^n) ........", 1e-12f, 1000.0f, kIdElementFixA},
       {kIdElementValueA, "n &Value ...............", 0.0f, 1.0f, kIdElementFixB},
       {}}}},
    {IMP_CC,
     "CSimCC",
     766,
     "Cole-Cole",
     11,
     {{{kIdElementValueA, "&R(ohm) ", 0.001f, 1e12f, kIdElementFixA},
       {kIdElementValueB, "&Alpha", 0.0f, 1.0f, kIdElementFixC},
       {kIdElementValueC, "&Tau", 0.0001f, 10.0f, kIdElementFixB}}}},
    {IMP_CD,
     "CSimCD",
     767,
     "Cole-Davidson",
     11,
     {{{kIdElementValueA, "&R(ohm) ", 0.001f, 1e12f, kIdElementFixA},
       {kIdElementValueB, "&Alpha", 0.0f, 1.0f, kIdElementFixC},
       {kIdElementValueC, "&Tau", 0.0001f, 10.0f, kIdElementFixB}}}},
    {IMP_OFD,
     "CSimO",
     398,
     "Open Finite Length Diffusion",
     11,
     {{{kIdElementValueA, kY0Half, 1e-12f, 1e12f, kIdElementFixA},
       {kIdElementValueB, kDelta, 1e-6f, 1000.0f, kIdElementFixC},
       {}}}},
    {IMP_FD,
     "CSimT",
     397,
     "Finite Length Diffusion",
     11,
     {{{kIdElementValueB, kY0Half, 1e-12f, 1e12f, kIdElementFixA},
       {kIdElementValueA, kDelta, 1e-6f, 1000.0f, kIdElementFixB},
       {}}}},
    {IMP_GI,
     "CSimG",
     792,
     "Gerischer Impedance",
     11,
     {{{kIdElementValueB, kY0Half, 1e-12f, 1e12f, kIdElementFixA},
       {kIdElementValueA, "k &Value ...............", 1e-12f, 1e12f, kIdElementFixB},
       {}}}},
}};

ControlTemplate Ctl(int id, ControlKind kind, std::string caption, int x, int y, int w, int h,
                    unsigned style = platform::kStyleNone)
{
    return platform::MakeControl(id, kind, std::move(caption), {x, y, w, h}, style);
}

} // namespace

const std::array<ImpElementDialogRow, 10>& ElementDialogTable() { return kDialogs; }

const ImpElementDialogRow* FindElementDialog(int type)
{
    if (type < IMP_R || type > IMP_GI) return nullptr;
    return &kDialogs[type - 1];
}

DialogTemplate MakeElementDialogTemplate(const ImpElementDialogRow& row)
{
    using namespace platform;
    DialogTemplate t;
    t.id = row.dialogId;
    t.caption = row.caption;
    t.width = 230;
    int rows = 0;
    for (const ImpValueField& f : row.fields) rows += f.controlId ? 1 : 0;
    t.height = 52 + 18 * rows;
    t.controls.push_back(Ctl(-1, ControlKind::Static, "&Name", 7, 9, 100, 8));
    t.controls.push_back(Ctl(kIdElementName, ControlKind::Edit, "", 110, 7, 70, 12, kStyleTabStop | kStyleGroup));
    int y = 25;
    for (const ImpValueField& f : row.fields) {
        if (!f.controlId) continue;
        t.controls.push_back(Ctl(-1, ControlKind::Static, f.label, 7, y + 2, 100, 8));
        t.controls.push_back(Ctl(f.controlId, ControlKind::Edit, "", 110, y, 70, 12, kStyleTabStop));
        t.controls.push_back(Ctl(f.fixControlId, ControlKind::CheckBox, "Fix", 188, y + 1, 30, 10, kStyleTabStop));
        y += 18;
    }
    y += 4;
    t.controls.push_back(
        Ctl(platform::IDOK, ControlKind::PushButton, "OK", 20, y, 50, 14, kStyleTabStop | kStyleDefault | kStyleGroup));
    t.controls.push_back(Ctl(platform::IDCANCEL, ControlKind::PushButton, "Cancel", 90, y, 50, 14, kStyleTabStop));
    t.controls.push_back(Ctl(platform::ID_HELP, ControlKind::PushButton, "&Help", 160, y, 50, 14, kStyleTabStop));
    return t;
}

CSimElementDialog::CSimElementDialog(int type)
    : platform::Dialog(MakeElementDialogTemplate(*FindElementDialog(FindElementDialog(type) ? type : IMP_R))),
      row_(FindElementDialog(FindElementDialog(type) ? type : IMP_R))
{
    // The name edit takes at most the row's number of characters, as the edit's text limit
    // keeps the user from typing more.
    const size_t limit = static_cast<size_t>(row_->nameMaxChars);
    Bind().Text(
        kIdElementName, [this] { return m_strName; },
        [this, limit](const std::string& s) { m_strName = s.substr(0, limit); });
    for (int p = 0; p < 3; ++p) {
        const ImpValueField& f = row_->fields[p];
        if (f.controlId) Bind().Float(f.controlId, &m_fValue[p], f.min, f.max);
    }
    for (int p = 0; p < 3; ++p) {
        const ImpValueField& f = row_->fields[p];
        if (f.controlId) Bind().Check(f.fixControlId, &m_bFix[p]);
    }
}

void CSimElementDialog::LoadFromElement(const CImpElement& e)
{
    m_strName = e.Name().substr(0, static_cast<size_t>(row_->nameMaxChars));
    for (int p = 0; p < 3; ++p) {
        m_fValue[p] = e.m_fValue[p];
        m_bFix[p] = e.m_bFixed[p] ? 1 : 0;
    }
}

void CSimElementDialog::StoreToElement(CImpElement& e) const
{
    e.SetName(m_strName, static_cast<size_t>(row_->nameMaxChars));
    int fixed = 0;
    int params = 0;
    for (int p = 0; p < 3; ++p) {
        if (!row_->fields[p].controlId) continue;
        ++params;
        e.m_fValue[p] = m_fValue[p];
        e.m_bFixed[p] = m_bFix[p] ? 1 : 0;
        fixed += m_bFix[p] ? 1 : 0;
    }
    e.m_nFree = params - fixed;
}

} // namespace qrx

namespace qrx {

namespace {
// The points per decade the Param dialog accepts, and the simulation's own.
constexpr int kMinPerDecade = 2, kMaxPerDecade = 200, kDefaultPerDecade = 12;
// The frequencies the Param dialog accepts (Hz).
constexpr float kMinFreq = 0.00001f, kMaxFreq = 1e8f;
} // namespace

platform::DialogTemplate MakeSimParamDialogTemplate()
{
    using namespace platform;
    DialogTemplate t;
    t.id = kIdSimParamDialog;
    t.caption = "Impedance Simulation Param";
    t.width = 210;
    t.height = 100;
    struct Row {
        int id;
        const char* label;
    };
    const Row rows[] = {{kIdSimHighFreq, "&High Freq (Hz) ........................"},
                        {kIdSimLowFreq, "&Low Freq (Hz) .........................."},
                        {kIdSimPerDecade, "&Point per Decade Freq ........"}};
    int y = 9;
    for (const Row& r : rows) {
        t.controls.push_back(MakeControl(-1, ControlKind::Static, r.label, {7, y + 2, 110, 8}));
        t.controls.push_back(MakeControl(r.id, ControlKind::Edit, "", {120, y, 70, 12}, kStyleTabStop));
        y += 18;
    }
    y += 6;
    t.controls.push_back(
        MakeControl(IDOK, ControlKind::PushButton, "OK", {15, y, 50, 14}, kStyleTabStop | kStyleDefault | kStyleGroup));
    t.controls.push_back(MakeControl(IDCANCEL, ControlKind::PushButton, "Cancel", {80, y, 50, 14}, kStyleTabStop));
    t.controls.push_back(MakeControl(ID_HELP, ControlKind::PushButton, "&Help", {145, y, 50, 14}, kStyleTabStop));
    return t;
}

CSIPar::CSIPar() : platform::Dialog(MakeSimParamDialogTemplate())
{
    Bind().Float(kIdSimHighFreq, &m_fHighFreq, kMinFreq, kMaxFreq);
    Bind().Float(kIdSimLowFreq, &m_fLowFreq, kMinFreq, kMaxFreq);
    Bind().Int(kIdSimPerDecade, &m_nPerDecade, kMinPerDecade, kMaxPerDecade);
}

float CSIPar::FrequencyToOffer(double hz, float ownDefault)
{
    if (std::isnan(hz)) return ownDefault;
    return float(std::clamp(hz, double(kMinFreq), double(kMaxFreq)));
}

int CSIPar::PerDecadeToOffer(double perDecade)
{
    const int n = platform::TruncOr<int>(perDecade, 0);
    if (n < 1) return kDefaultPerDecade;
    return std::clamp(n, kMinPerDecade, kMaxPerDecade);
}

} // namespace qrx
