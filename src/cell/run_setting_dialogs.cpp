// The run-setting dialogs (see run_setting_dialogs.h): templates first, then the classes.
#include "cell/run_setting_dialogs.h"

namespace qrx {

using platform::ControlKind;
using K = platform::ControlKind;

namespace {

constexpr unsigned kTab = platform::kStyleTabStop;
constexpr unsigned kGroup = platform::kStyleGroup | platform::kStyleTabStop;

struct Builder {
    platform::DialogTemplate& t;
    void Add(int id, K kind, const char* caption, int x, int y, int w, int h, unsigned style = 0)
    {
        t.controls.push_back(platform::MakeControl(id, kind, caption, {x, y, w, h}, style));
    }
    // OK, Cancel and Help in a row at `y`, ending at the right edge of a `width` dialog.
    void Buttons(int width, int y)
    {
        // Buttons are 50 wide and 6 apart, with 8 left at the edge. At width 250 they start at 80,
        // 136 and 192, and the last ends at 242.
        Add(platform::IDOK, K::PushButton, "OK", width - 170, y, 50, 14, platform::kStyleDefault | kGroup);
        Add(platform::IDCANCEL, K::PushButton, "Cancel", width - 114, y, 50, 14, kTab);
        Add(platform::ID_HELP, K::PushButton, "&Help", width - 58, y, 50, 14, kTab);
    }
};

} // namespace

// The hand-held form has its own id and no row for stir and purge. The button row and height
// follow from y: 140 and 160 in the full form, 124 and 144 in the hand-held one.
platform::DialogTemplate PreCondTemplate(bool hh)
{
    using namespace precond_ids;
    platform::DialogTemplate t;
    t.id = hh ? 819 : kTemplateId;
    t.caption = "Preconditioning before Run";
    t.width = 250;
    Builder b{t};
    b.Add(kEnable, K::CheckBox, "&Enable Preconditioning", 8, 8, 110, 10, kGroup);
    b.Add(kElectrode2, K::CheckBox, "Electrode 2", 130, 8, 60, 10, kTab);
    static constexpr const char* kSteps[3] = {"First step", "Second step", "Third step"};
    for (int k = 0; k < 3; ++k) {
        // The steps start at y 24, 56 and 88. Each box is 28 high, which leaves 4 between boxes,
        // and the last ends at 116, above the row at 124.
        const int y = 24 + 32 * k;
        b.Add(-1, K::GroupBox, kSteps[k], 8, y, 234, 28);
        b.Add(-1, K::Static, "E (V)", 16, y + 13, 24, 10);
        // The step ids are not consecutive, so they come from arrays; index k must mean the same
        // step here and in the CPreCond constructor.
        b.Add(kPotential[k], K::Edit, "", 42, y + 11, 60, 12, kGroup);
        b.Add(-1, K::Static, "Time (s)", 120, y + 13, 34, 10);
        b.Add(kTime[k], K::Edit, "", 156, y + 11, 60, 12, kGroup);
    }
    int y = 124;
    if (!hh) {
        b.Add(kStir, K::CheckBox, "Stir On", 8, y, 50, 10, kGroup);
        b.Add(kPurge, K::CheckBox, "Purge On", 70, y, 50, 10, kTab);
        y += 16;
    }
    b.Buttons(t.width, y);
    t.height = y + 20;
    return t;
}

// Ids such as 450 and 452 stand for other controls in the other dialogs, so use the rde_ids names
// with this form only.
platform::DialogTemplate RdeTemplate()
{
    using namespace rde_ids;
    platform::DialogTemplate t;
    t.id = kTemplateId;
    t.caption = "Rotating Disk Electrode Control";
    t.width = 200;
    t.height = 104;
    Builder b{t};
    b.Add(kDuringDeposition, K::CheckBox, "Rotate during &Deposition Time", 8, 8, 130, 10, kGroup);
    b.Add(kDuringQuiet, K::CheckBox, "Rotate during &Quiet Time", 8, 21, 130, 10, kTab);
    b.Add(kDuringRun, K::CheckBox, "Rotate during &Run", 8, 34, 130, 10, kTab);
    b.Add(kBetweenRuns, K::CheckBox, "Rotate &between Run", 8, 47, 130, 10, kTab);
    b.Add(-1, K::Static, "Rotation Speed (rpm)", 8, 65, 80, 10);
    b.Add(kSpeed, K::Edit, "", 92, 63, 60, 12, kGroup);
    b.Buttons(t.width, 84);
    return t;
}

platform::DialogTemplate StripTemplate(bool hh)
{
    using namespace strip_ids;
    platform::DialogTemplate t;
    t.id = hh ? 505 : kTemplateId;
    t.caption = "Stripping Control";
    t.width = 250;
    Builder b{t};
    b.Add(kStrippingEnabled, K::CheckBox, "Stripping &Mode Enabled", 8, 8, 110, 10, kGroup);
    // From here y is the top of the next row. The deposition row lands at 38 in the full form and
    // 22 in the hand-held one, and as the rest is placed relative to it, the buttons land at 102
    // or 86.
    int y = 22;
    if (!hh) {
        b.Add(kPurgeDuringDeposition, K::CheckBox, "&Purge During Deposition", 8, y, 110, 10, kTab);
        b.Add(kStirDuringDeposition, K::CheckBox, "&Stir During Deposition", 126, y, 110, 10, kTab);
        y += 16;
    }
    b.Add(-1, K::Static, "Deposition E (V)", 8, y + 2, 70, 10);
    b.Add(kDepositionE, K::Edit, "", 80, y, 50, 12, kGroup);
    b.Add(-1, K::Static, "Deposition Time (s)", 8, y + 18, 70, 10);
    b.Add(kDepositionTime, K::Edit, "", 80, y + 16, 50, 12, kGroup);
    b.Add(-1, K::Static, "Quiet E (V)", 8, y + 34, 70, 10);
    b.Add(kQuietE, K::Edit, "", 80, y + 32, 50, 12, kGroup);
    b.Add(-1, K::GroupBox, "Deposition Potential", 140, y + 2, 102, 26);
    // Each pair has consecutive ids and opens its own group with its first button, which keeps the
    // deposition choice and the quiet choice independent.
    b.Add(kDepositionChoice, K::RadioButton, "&Initial E", 146, y + 14, 44, 10, kGroup);
    b.Add(kDepositionChoice + 1, K::RadioButton, "&Deposition E", 190, y + 14, 50, 10);
    b.Add(-1, K::GroupBox, "Quiet Potential", 140, y + 32, 102, 26);
    b.Add(kQuietChoice, K::RadioButton, "&Initial E", 146, y + 44, 44, 10, kGroup);
    b.Add(kQuietChoice + 1, K::RadioButton, "&Quiet E", 190, y + 44, 50, 10);
    y += 64;
    b.Buttons(t.width, y);
    t.height = y + 20;
    return t;
}

// Stacks the requested groups from y 4 down, 42 units each. With both, the buttons are at 90 and
// the height is 110; with one, 48 and 68.
platform::DialogTemplate OtherTemplate(int templateId, const char* caption, bool fan, bool protection)
{
    using namespace other_ids;
    platform::DialogTemplate t;
    t.id = templateId;
    t.caption = caption;
    t.width = 200;
    Builder b{t};
    int y = 4;
    if (fan) {
        b.Add(-1, K::GroupBox, "Fan Control ", 8, y, 184, 38);
        b.Add(kFanDuringRun, K::CheckBox, "Fan On during Run", 16, y + 12, 120, 10, kGroup);
        b.Add(kFanBetweenRuns, K::CheckBox, "Fan On between Runs", 16, y + 24, 120, 10, kTab);
        y += 42;
    }
    if (protection) {
        b.Add(-1, K::GroupBox, "WE Static Discharge Protection ", 8, y, 184, 38);
        b.Add(kWeProtection, K::RadioButton, "Off at High Sensitivity", 16, y + 12, 120, 10, kGroup);
        b.Add(kWeProtection + 1, K::RadioButton, "On All Times", 16, y + 24, 120, 10);
        y += 42;
    }
    b.Buttons(t.width, y + 2);
    t.height = y + 22;
    return t;
}

CPreCond::CPreCond() : CPreCond(false) {}

CPreCond::CPreCond(bool hh) : platform::Dialog(PreCondTemplate(hh))
{
    using namespace precond_ids;
    // The same hh picks the template and this limit, so the form and its accepted potentials
    // agree: -2.4 to 2.4 V or -10 to 10 V.
    const float limit = hh ? 2.4f : 10.0f;
    Bind().Check(kEnable, &m_bEnabled);
    for (int k = 0; k < 3; ++k) Bind().Float(kPotential[k], &m_fPotential[k], -limit, limit);
    for (int k = 0; k < 3; ++k) Bind().Float(kTime[k], &m_fTime[k], 0.0f, 6400.0f);
    // Stir and purge are bound in both forms, although PreCondTemplate(true) adds neither box, so
    // the binding relies on the exchange accepting an id without a control.
    Bind().Check(kElectrode2, &m_bElectrode2).Check(kStir, &m_bStir).Check(kPurge, &m_bPurge);
}

bool CPreCond::OnInitDialog()
{
    // Runs first because it fills the controls from the members. m_bElectrode2Available is read
    // only after it, at opening, so the caller sets it beforehand; its default 0 leaves the box
    // disabled.
    const bool focus = Dialog::OnInitDialog();
    EnableItem(precond_ids::kElectrode2, m_bElectrode2Available != 0);
    return focus;
}

CRde::CRde() : platform::Dialog(RdeTemplate())
{
    using namespace rde_ids;
    // The four boxes are independent flags, so rotation can be chosen for several phases at once,
    // all with the one speed of 0 to 10000 rpm.
    Bind()
        .Check(kDuringDeposition, &m_bDuringDeposition)
        .Check(kDuringQuiet, &m_bDuringQuiet)
        .Check(kDuringRun, &m_bDuringRun)
        .Check(kBetweenRuns, &m_bBetweenRuns)
        .Float(kSpeed, &m_fSpeed, 0.0f, 10000.0f);
}

CStrip::CStrip() : CStrip(false) {}

CStrip::CStrip(bool hh) : platform::Dialog(StripTemplate(hh))
{
    using namespace strip_ids;
    const float quietLimit = hh ? 2.4f : 10.0f;
    // Radio stores the offset within a pair: 202 gives 1 and 203 gives 0. Both choices start at
    // -1, which names neither button, so the caller sets them before opening.
    Bind()
        .Check(kPurgeDuringDeposition, &m_bPurgeDuringDeposition)
        .Check(kStirDuringDeposition, &m_bStirDuringDeposition)
        .Check(kStrippingEnabled, &m_bStripping)
        .Float(kDepositionE, &m_fDepositionE, -10.0f, 10.0f)
        .Float(kDepositionTime, &m_fDepositionTime, 0.0f, 100000.0f)
        .Radio(kDepositionChoice, &m_nDepositionChoice)
        .Radio(kQuietChoice, &m_nQuietChoice)
        .Float(kQuietE, &m_fQuietE, -quietLimit, quietLimit);
}

COther::COther() : COther(other_ids::kTemplateId, "Other Controls", true, true) {}

COther::COther(int templateId, const char* caption, bool fan, bool protection)
    : platform::Dialog(OtherTemplate(templateId, caption, fan, protection))
{
    using namespace other_ids;
    // All three members are bound whichever groups the template has: COther2 shows no fan boxes
    // and COther4 no protection buttons.
    Bind()
        .Check(kFanDuringRun, &m_bFanDuringRun)
        .Check(kFanBetweenRuns, &m_bFanBetweenRuns)
        .Radio(kWeProtection, &m_nWeProtection);
}

} // namespace qrx
