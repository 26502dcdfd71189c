// The "Text File Format" dialog (template 261): the template, the option rows, the exchange
// built from them and the "CV Selected Segments" click.
#include "files/dialogs/text_form_dialog.h"

#include <string>
#include <utility>

#include "platform/ui/command.h"
#include "platform/text/checked_number.h"

namespace qrx {

namespace {

using platform::ControlKind;
using platform::MakeControl;

// Runs the text format dialog from one table, kRows, that ties each control to a setting and a
// dialog member. LoadFrom copies settings into members, the constructor binds members to controls,
// and StoreTo copies members back, all by walking the same rows. The caller loads the options and
// sets m_fSegments before the dialog opens, because OnInitDialog may derive the segment range from
// it. Only the segment switch has its own click handler, which keeps From and To in step with it.
constexpr unsigned kTab = platform::kStyleTabStop;
constexpr unsigned kGroup = platform::kStyleGroup;

using Row = TextFormRow;
using K = TextFormRow::Kind;
using S = CAppSettings;
using F = CTextForm;

// In exchange order: the four sections, the digits, the two probe layouts, the interval, the
// separator, the other layouts and columns, the comparison, the segment range and its switch.
constexpr TextFormRow kRows[] = {
    {kIdTextMemo, K::Check, &S::g_bTextMemo, &F::m_bMemo},
    {kIdTextNumericData, K::Check, &S::g_bTextNumericData, &F::m_bNumericData},
    {kIdTextParameters, K::Check, &S::g_bTextParameters, &F::m_bParameters},
    {kIdTextResults, K::Check, &S::g_bTextResults, &F::m_bResults},
    {kIdTextSigFigures, K::Int, &S::g_nTextSigFigures, &F::m_nSigFigures, 3, 10},
    {kIdTextSpmHeader, K::Check, &S::g_bTextSpmHeader, &F::m_bSpmHeader},
    {kIdTextExcel3D, K::Check, &S::g_bTextExcel3D, &F::m_bExcel3D},
    {kIdTextPointInterval, K::Int, &S::g_nTextPointInterval, &F::m_nPointInterval, 1, 10000},
    {kIdTextSepComma, K::Radio, &S::g_nTextSeparator, &F::m_nSeparator},
    {kIdTextDigiSim, K::Check, &S::g_bTextDigiSim, &F::m_bDigiSim},
    {kIdText3ColumnImpedance, K::Check, &S::g_bText3ColumnImpedance, &F::m_b3ColumnImpedance},
    {kIdTextCharge, K::Check, &S::g_bTextCharge, &F::m_bCharge},
    {kIdTextSegmentSeparator, K::Check, &S::g_bTextSegmentSeparator, &F::m_bSegmentSeparator},
    {kIdTextTime, K::Check, &S::g_bTextTime, &F::m_bTime},
    {kIdTextBatteryCp, K::Check, &S::g_bTextBatteryCp, &F::m_bBatteryCp},
    {kIdTextChargeReset, K::Check, &S::g_bTextChargeResetEverySegment, &F::m_bChargeResetEverySegment},
    {kIdTextCompare, K::Int, &S::g_nTextCompareWithPrevious, &F::m_nCompareWithPrevious, 0, 500},
    {kIdTextSegmentFrom, K::Int, &S::g_nTextSegmentFrom, &F::m_nSegmentFrom, 1, 1000000},
    {kIdTextSegmentTo, K::Int, &S::g_nTextSegmentTo, &F::m_nSegmentTo, 1, 1000000},
    {kIdTextSelectedSegments, K::Check, &S::g_bTextSelectedSegments, &F::m_bSelectedSegments},
};

} // namespace

// The span points into a constant table that lives as long as the program, so callers may keep it.
std::span<const TextFormRow> TextFormRows() { return kRows; }

platform::DialogTemplate TextFormDialogTemplate()
{
    platform::DialogTemplate t;
    t.id = kTextFormDialogId;
    t.caption = "Text File Format";
    t.width = 240;
    t.height = 264;
    auto& c = t.controls;
    auto add = [&c](int id, ControlKind kind, std::string caption, platform::DluRect r, unsigned style) {
        c.push_back(MakeControl(id, kind, std::move(caption), r, style));
    };
    // Each check box starts its own group, so none is joined to the radio buttons or to its
    // neighbours.
    auto check = [&add](int id, const char* caption, int x, int y, int w) {
        add(id, ControlKind::CheckBox, caption, {x, y, w, 10}, kTab | kGroup);
    };
    auto label = [&add](const char* caption, int x, int y, int w) {
        add(-1, ControlKind::Static, caption, {x, y + 2, w, 9}, platform::kStyleNone);
    };
    auto edit = [&add](int id, int x, int y, int w) { add(id, ControlKind::Edit, "", {x, y, w, 12}, kTab | kGroup); };

    // The order here is that of the screen and differs from kRows, where Numeric Data comes
    // second. Controls and rows meet only through their ids, so either order can change without
    // the other.
    check(kIdTextMemo, "&Memo", 10, 10, 96);
    check(kIdTextParameters, "&Parameters", 10, 24, 96);
    check(kIdTextResults, "&Results", 10, 38, 96);
    check(kIdTextNumericData, "&Numeric Data", 10, 52, 96);
    add(-1, ControlKind::GroupBox, "X Y Separator", {120, 4, 112, 62}, platform::kStyleNone);
    const char* separators[4] = {"&Comma", "&TAB", "&Space", "&Linefeed"};
    // The position in this list is the value kept in m_nSeparator, so the captions must stay in
    // this order and the ids consecutive. For i = 2 the button is "&Space" with id 203 at y 40,
    // and choosing it stores 2.
    for (int i = 0; i < 4; ++i)
        add(kIdTextSepComma + i, ControlKind::RadioButton, separators[i], {128, 16 + 12 * i, 96, 10},
            kTab | (i == 0 ? kGroup : platform::kStyleNone));

    label("Number of Significant Figures ..........", 10, 72, 164);
    edit(kIdTextSigFigures, 178, 72, 54);
    label("Data Point Interval ...........................", 10, 88, 164);
    edit(kIdTextPointInterval, 178, 88, 54);
    check(kIdTextDigiSim, "DigiSim Format for CV and LSV Data", 10, 108, 222);
    check(kIdTextExcel3D, "Excel 3D Format for SECM Data", 10, 122, 222);
    check(kIdTextSpmHeader, "Nanoscope Header for SECM data", 10, 136, 222);
    check(kIdText3ColumnImpedance, "3 column impedance data", 10, 150, 222);
    check(kIdTextBatteryCp, "CP for Battery Test", 10, 164, 222);
    label("Compare with previous point: ", 10, 178, 164);
    edit(kIdTextCompare, 178, 178, 54);
    check(kIdTextCharge, "Charge", 10, 196, 96);
    check(kIdTextChargeReset, "Charge Reset Every Segment", 112, 196, 120);
    check(kIdTextTime, "Time", 10, 210, 96);
    check(kIdTextSegmentSeparator, "Segment Separator", 112, 210, 120);
    check(kIdTextSelectedSegments, "CV Selected Segments", 10, 226, 98);
    label("From", 112, 224, 20);
    edit(kIdTextSegmentFrom, 134, 224, 40);
    label("To", 180, 224, 10);
    edit(kIdTextSegmentTo, 192, 224, 40);

    add(platform::IDOK, ControlKind::PushButton, "OK", {58, 244, 54, 14}, kTab | kGroup | platform::kStyleDefault);
    add(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {118, 244, 54, 14}, kTab);
    add(platform::ID_HELP, ControlKind::PushButton, "&Help", {178, 244, 54, 14}, kTab);
    return t;
}

CTextForm::CTextForm() : platform::Dialog(TextFormDialogTemplate())
{
    for (const TextFormRow& r : kRows) {
        // The pointer to member picks the field in this very object, and the binding is given its
        // address.
        int32_t* member = &(this->*r.member);
        // There is no default case: a new kind needs its own case here, or its rows would be
        // loaded and stored but never bound to a control. The range matters only for Int rows; the
        // others leave it at 0.
        switch (r.kind) {
        case K::Check: Bind().Check(r.controlId, member); break;
        case K::Int: Bind().Int(r.controlId, member, r.min, r.max); break;
        case K::Radio: Bind().Radio(r.controlId, member); break;
        }
    }
    OnCommand(kIdTextSelectedSegments, [this] { OnSelectedSegments(); });
}

// Writing the test as "not at least 1" also catches NaN, which a plain "less than 1" would let
// through.
int32_t CTextForm::SegmentCountForTo() const
{
    // No data (0 segments) would otherwise put a value into "To" that its own check refuses.
    if (!(m_fSegments >= 1.0f)) return 1;
    // The cap equals the upper limit of the "To" row in kRows; the two must change together, or
    // the dialog could offer a value it then refuses.
    if (m_fSegments >= 1000000.0f) return 1000000;
    // Only values from 1 to just under 1,000,000 get this far, so the result fits an int32_t.
    return platform::TruncOr<int32_t>(m_fSegments, 1);
}

bool CTextForm::OnInitDialog()
{
    // The members are set before the base class runs, since it shows the bound values; set
    // afterwards, the fields would still hold the old range. With the switch on, the loaded From
    // and To are kept as they are.
    if (!m_bSelectedSegments) {
        m_nSegmentFrom = 1;
        m_nSegmentTo = SegmentCountForTo();
    }
    platform::Dialog::OnInitDialog();
    return true;
}

void CTextForm::OnSelectedSegments()
{
    // The handler turns the member over itself and then writes it to the check box below, so the
    // two agree after the click. Turning the switch on leaves both range members alone; turning it
    // off with 12 segments gives 1 and 12.
    m_bSelectedSegments = m_bSelectedSegments ? 0 : 1;
    if (!m_bSelectedSegments) {
        m_nSegmentFrom = 1;
        m_nSegmentTo = SegmentCountForTo();
    }
    CheckItem(kIdTextSelectedSegments, m_bSelectedSegments);
    // Changing the members does not alter what is on the screen, so both numbers are written out
    // as text.
    SetItemText(kIdTextSegmentFrom, std::to_string(m_nSegmentFrom));
    SetItemText(kIdTextSegmentTo, std::to_string(m_nSegmentTo));
}

void CTextForm::LoadFrom(const CAppSettings& settings)
{
    // m_fSegments has no row because it is not a setting; the caller has to supply it separately.
    for (const TextFormRow& r : kRows) this->*r.member = settings.*r.setting;
}

void CTextForm::StoreTo(CAppSettings& settings) const
{
    // Copies every row without checking ranges; the limits in kRows are applied by the dialog's
    // exchange, so this belongs after a dialog closed with OK.
    for (const TextFormRow& r : kRows) settings.*r.setting = this->*r.member;
}

} // namespace qrx
