/*
 * Builds the field tables behind the one- and two-electrode i-t dialogs from short per-class
 * records. Each table function hands an ItClass to Cached, which has ItTable turn it into rows the
 * first time and returns the same stored table afterwards; the constructors pass that table to
 * CTableDialog. The order string of a record steers the rest: it decides which optional controls
 * exist and the position at which each is exchanged, while the order of the rows decides the
 * layout. The two dialogs with real-time filters also pass a template that FilterGridTemplate
 * rearranges into a grid.
 */
#include "series/pulse_step_dialogs/it_single_dialogs.h"

#include <algorithm>
#include <sstream>
#include <type_traits>

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

// These ids have to agree with the numbers in the order strings below. ItTable looks a control up
// by its id, so a constant that no longer matches would silently drop an optional control such as
// the QCM box.
constexpr int kIdScales = 377;
constexpr int kIdHighResAdc = 1111;
constexpr int kIdQcmOn = 1113;
constexpr int kIdExtTrigger = 450;
constexpr int kIdI2On = 523;
constexpr int kIdFilter1Type = 1637, kIdFilter2Type = 1638;
constexpr int kIdFilter1Points = 1639, kIdFilter2Points = 1640;
constexpr int kIdFilter1Cutoff = 1641, kIdFilter2Cutoff = 1642;

// The generation A bipotentiostat's template orders its "Electrode 2" group potential,
// E2 On, list, i2 On.
constexpr int kTemplateItBpA = 350;

constexpr const char* kCaption = "Amperometric i-t Curve Parameters";
constexpr const char* kRunTime = "Run &Time (sec) ..............";
constexpr const char* kRunTimeBp = "Run &Time (sec) ...............";
constexpr const char* kRunningTime = "Running &Time (sec) ........";
constexpr const char* kSamplingTime = "Sampling &Time (sec) .......";
constexpr const char* kAux005 = "Auxiliary Signal Recording When SI > 0.005 s";
constexpr const char* kAuxAtLeast005 = "Auxiliary Signal Recording When SI >= 0.005 s";
constexpr const char* kAux01 = "Auxiliary Signal Recording When SI > 0.01 s";
constexpr const char* kAuxBpA = "Auxiliary Signal Recording if Sample Interval >= 0.01 s";
constexpr const char* kQcm001 = "QCM On When SI >= 0.001 s";
constexpr const char* kQcm005 = "QCM On When SI >= 0.005 s";

// What sets one class apart. `order` is its exchange order as control ids; a control that is
// not in it is not in the class's template either.
struct ItClass {
    int templateId;
    const char* caption;
    const char* order;
    double e; // Init E and E2: -e..e
    double siLow, siHigh, runLow, runHigh;
    const char* runLabel;
    const char* sens;  // list of 321 ("" for the filter dialogs: chosen by m_nSensList)
    const char* sens2; // list of 510
    // Records are filled by position, so a class that needs a later value must also give the ones
    // before it: CItQz has no auxiliary box but still fills aux to reach qcm, and CItSm00B fills
    // qcm to reach triggerLast.
    const char* aux = "";
    const char* qcm = "";
    bool triggerLast = false; // 450 after the push buttons
};

// 1-based position of `id` in `order`; 0 when the class has no such control.
int Position(const char* order, int id)
{
    // Whole numbers are compared, not text, so 52 would not be found inside 521. In "134 139 158
    // 138 321 377", id 158 gives 3, 377 gives 6 and 1062 gives 0. If an id is repeated, its first
    // place counts.
    std::istringstream s(order);
    int k = 0;
    for (int v; s >> v;) {
        ++k;
        if (v == id) return k;
    }
    return 0;
}

// Pushes the rows in layout order and takes each exchange position from at(), so the two orders
// are independent: in CItPw the sample interval stands above the run time but is exchanged fourth,
// after the run time in third place. Init E, the interval, the run time, the quiet time and the
// sensitivity are added without a test, so an order string must always name them.
template <class F>
DialogTable<F> ItTable(const ItClass& c)
{
    using R = Rows<F>;
    using Row = FieldRow<F>;
    const bool filters = *c.sens == 0;
    auto at = [&c](int id) { return Position(c.order, id); };
    auto sensList = [&](Row row, const char* list, bool second) {
        if (!filters) return row.Loads(list);
        // The list depends on m_nSensList, whose starting value of 1 gives decades 1.e-001 to
        // 1.e-012 for both electrodes. Only value 2 tells them apart: electrode 1 then gets the
        // Dt-C wide list, while electrode 2 keeps those decades.
        return row.LoadsBy(QRX_MEMBER(F, m_nSensList),
                           {{0, "decades 1.e-003 to 1.e-012"},
                            {1, "decades 1.e-001 to 1.e-012"},
                            {2, second ? "decades 1.e-001 to 1.e-012" : "Dt-C wide list"}},
                           "");
    };

    DialogTable<F> t{c.templateId, c.caption, filters ? 240 : 220, 110, {}};
    auto& rows = t.rows;
    rows.push_back(
        R::Real(kIdInitE, "&Init E (V) .........................", -c.e, c.e, at(kIdInitE), QRX_MEMBER(F, m_fInitE)));
    rows.push_back(R::Real(kIdSampleInterval, "S&ample Interval (sec) .....", c.siLow, c.siHigh, at(kIdSampleInterval),
                           QRX_MEMBER(F, m_fSampleInterval)));
    rows.push_back(R::Real(158, c.runLabel, c.runLow, c.runHigh, at(158), QRX_MEMBER(F, m_fRunTime)));
    rows.push_back(R::Real(kIdQuietTime, "&Quiet Time (sec) .............", 0, 100000, at(kIdQuietTime),
                           QRX_MEMBER(F, m_fQuietTime)));
    // This has to be if constexpr: ItCoreFields has no m_nScales, so with a plain if the
    // QRX_MEMBER line would not compile for CItWk and CItBp.
    if constexpr (std::is_same_v<F, ItFields>)
        rows.push_back(R::List(kIdScales, "Scales &during Run .........", at(kIdScales), QRX_MEMBER(F, m_nScales))
                           .Loads("scales during run")
                           .Sorted());
    rows.push_back(
        sensList(R::List(kIdSens, "&Sensitivity (A/V) .............", at(kIdSens), QRX_MEMBER(F, m_nSensitivity)),
                 c.sens, false));
    // The potential's id stands for the whole group. An order string that names it must also name
    // the second sensitivity list and both check boxes, since these are built without a test of
    // their own and would get position 0.
    if (at(kIdE2Potential)) {
        const Row e2 = R::Real(kIdE2Potential, "&Potential (V) .............", -c.e, c.e, at(kIdE2Potential),
                               QRX_MEMBER(F, m_fE2));
        const Row sens2 = sensList(
            R::List(kIdSens2, "Se&nsitivity (A/V) .......", at(kIdSens2), QRX_MEMBER(F, m_nE2Sens)), c.sens2, true);
        const Row on = R::Check(kIdE2On, "E2 On", at(kIdE2On), QRX_MEMBER(F, m_bE2On));
        const Row i2 = R::Check(kIdI2On, "i2 On", at(kIdI2On), QRX_MEMBER(F, m_bI2On));
        rows.push_back(R::Group("Electrode 2"));
        // Only the layout differs here. The exchange positions are already inside the rows, so
        // swapping the list and the E2 On box leaves the data order alone.
        if (c.templateId == kTemplateItBpA) rows.insert(rows.end(), {e2, on, sens2, i2});
        else rows.insert(rows.end(), {e2, sens2, on, i2});
        rows.push_back(R::EndGroup());
    }
    if (at(kIdAuxRecording))
        rows.push_back(R::Check(kIdAuxRecording, c.aux, at(kIdAuxRecording), QRX_MEMBER(F, m_bAuxSignal)));
    if (at(kIdHighResAdc))
        rows.push_back(R::Check(kIdHighResAdc, "High Resolution ADC if SI >= 0.002s", at(kIdHighResAdc),
                                QRX_MEMBER(F, m_bHighResAdc)));
    if (at(kIdQcmOn)) rows.push_back(R::Check(kIdQcmOn, c.qcm, at(kIdQcmOn), QRX_MEMBER(F, m_bQcmOn)));
    // Built once and pushed in one place at most: above the filter group, or below the push
    // buttons when triggerLast is set. Its exchange position comes from the order string either
    // way.
    const Row trigger =
        R::Check(kIdExtTrigger, "&External Trigger Start", at(kIdExtTrigger), QRX_MEMBER(F, m_bExtTrigger));
    if (at(kIdExtTrigger) && !c.triggerLast) rows.push_back(trigger);
    if (filters) {
        // Laid out as a grid by FilterGridTemplate: heads over the type, cutoff and points
        // columns, one line per filter. A cutoff edit is enabled only for the windowed types.
        auto type = [&](int id, const char* label, int target, FieldMember<F> m) {
            // With a limit of 1, types 0 (none) and 1 (moving average) keep the cutoff edit
            // disabled, while 2 (Blackman) and 3 (Hamming) enable it.
            return R::List(id, label, at(id), std::move(m)).Loads("filter type").As(RowRole::EnableAbove, target, 1);
        };
        // FilterGridTemplate finds these controls again by caption or id, so a change to either
        // has to be made there too. The cutoffs start disabled, which agrees with the starting
        // type of -1.
        rows.insert(
            rows.end(),
            {
                R::Group("Real-Time Filter"),
                R::Text("Type"),
                R::Text("Cutoff Freq (Hz)"),
                R::Text("Points"),
                type(kIdFilter1Type, "1st Filter", kIdFilter1Cutoff, QRX_MEMBER(F, m_nFilter1Type)),
                R::Real(kIdFilter1Cutoff, "", 0.0001, 10000, at(kIdFilter1Cutoff), QRX_MEMBER(F, m_fFilter1Cutoff))
                    .Disabled(),
                R::Whole(kIdFilter1Points, "", 3, 49, at(kIdFilter1Points), QRX_MEMBER(F, m_nFilter1Points)),
                type(kIdFilter2Type, "2nd Filter", kIdFilter2Cutoff, QRX_MEMBER(F, m_nFilter2Type)),
                R::Real(kIdFilter2Cutoff, "", 0.0001, 10000, at(kIdFilter2Cutoff), QRX_MEMBER(F, m_fFilter2Cutoff))
                    .Disabled(),
                R::Whole(kIdFilter2Points, "", 3, 49, at(kIdFilter2Points), QRX_MEMBER(F, m_nFilter2Points)),
                R::EndGroup(),
            });
    }
    rows.push_back(R::Buttons(platform::IDOK));
    if (at(kIdExtTrigger) && c.triggerLast) rows.push_back(trigger);
    // m_nSensList has no control on the dialog, yet the sensitivity lists above are chosen by it,
    // so it joins the table as a bare member.
    if (filters) rows.push_back(R::Member(QRX_MEMBER(F, m_nSensList)));
    return t;
}

// The filter group's controls, which the builder stacks one under the other, as a grid of
// two lines under three column heads; what follows the group moves up by the room saved.
platform::DialogTemplate FilterGridTemplate(const DialogTable<ItFields>& table)
{
    // Starts from the ordinary stacked template and only moves and resizes controls. None is added
    // or removed, so the iterator to the group box stays valid to the end.
    platform::DialogTemplate t = BuildTemplate(table);
    auto& controls = t.controls;
    auto group = std::find_if(controls.begin(), controls.end(), [](const platform::ControlTemplate& c) {
        return c.kind == platform::ControlKind::GroupBox && c.caption == "Real-Time Filter";
    });
    if (group == controls.end()) return t;
    const int top = group->rect.y;
    const int oldBottom = top + group->rect.height;
    const int x = group->rect.x + 5;
    // Columns: row label, type list, cutoff edit, points edit.
    const int typeX = x + 42, cutoffX = typeX + 66, pointsX = cutoffX + 66;
    // Measured from the group's top, the heads stand at 11, the first filter at 22 and the second
    // at 38, which leaves 16 units a line for controls 12 high.
    const int headY = top + 11, line1 = headY + 11, line2 = line1 + 16;
    // Moves only the first match after the group box, so a control earlier in the template with
    // the same caption is not touched. When nothing matches, it changes nothing and gives no sign
    // of it.
    auto place = [&](auto match, platform::DluRect rect) {
        for (auto it = group + 1; it != controls.end(); ++it)
            if (match(*it)) {
                it->rect = rect;
                return;
            }
    };
    auto caption = [](const char* text) {
        return [text](const platform::ControlTemplate& c) {
            return c.kind == platform::ControlKind::Static && c.caption == text;
        };
    };
    auto id = [](int n) { return [n](const platform::ControlTemplate& c) { return c.id == n; }; };
    place(caption("Type"), {typeX, headY, 60, 8});
    place(caption("Cutoff Freq (Hz)"), {cutoffX, headY, 64, 8});
    place(caption("Points"), {pointsX, headY, 38, 8});
    place(caption("1st Filter"), {x, line1 + 2, 40, 8});
    place(id(kIdFilter1Type), {typeX, line1, 60, 12});
    place(id(kIdFilter1Cutoff), {cutoffX, line1, 60, 12});
    place(id(kIdFilter1Points), {pointsX, line1, 38, 12});
    place(caption("2nd Filter"), {x, line2 + 2, 40, 8});
    place(id(kIdFilter2Type), {typeX, line2, 60, 12});
    place(id(kIdFilter2Cutoff), {cutoffX, line2, 60, 12});
    place(id(kIdFilter2Points), {pointsX, line2, 38, 12});
    group->rect.height = line2 + 16 - top;
    // The points column starts 5 + 42 + 66 + 66 = 179 units from the group's left edge, so the
    // grid needs at least 179 + 38 + 5 = 222 units.
    group->rect.width = std::max(group->rect.width, pointsX + 38 + 5 - group->rect.x);
    const int saved = oldBottom - (top + group->rect.height);
    // The new group height is 38 + 16 = 54. For a stacked height of 150, saved is therefore 96,
    // and a control that stood 7 units below the old bottom ends 7 units below the new one.
    for (platform::ControlTemplate& c : controls)
        if (c.rect.y >= oldBottom) c.rect.y -= saved;
    t.height -= saved;
    t.width = std::max(t.width, group->rect.x + group->rect.width + 7);
    return t;
}

// Each field type has its own map. std::map keeps references valid when later tables are added,
// and the returned references depend on that. Only the first record seen for a template id counts:
// a later call with the same id gets the stored table, so two classes must not share one.
template <class F>
const DialogTable<F>& Cached(const ItClass& c)
{
    // One table per template id, made once.
    static std::map<int, DialogTable<F>> tables;
    auto it = tables.find(c.templateId);
    if (it == tables.end()) it = tables.emplace(c.templateId, ItTable<F>(c)).first;
    return it->second;
}

constexpr const char* kLadder12 = "1-5-2 ladder 1.e-001 to 1.e-012";
constexpr const char* kDecades1To12 = "decades 1.e-001 to 1.e-012";
constexpr const char* kDecades3To12 = "decades 1.e-003 to 1.e-012";
constexpr const char* kDecades3To9 = "decades 1.e-003 to 1.e-009";
constexpr const char* kDecades2To9 = "decades 1.e-002 to 1.e-009";
constexpr const char* kDtLadder = "1-5-2 ladder 1.e-003 to 5.e-011";

} // namespace

// ---------------------------------------------------------------- the tables

const DialogTable<ItFields>& CItPwTable()
{
    return Cached<ItFields>(
        {460, kCaption, "134 139 158 138 321 377", 10, 0.00002, 50, 0.001, 500000, kRunTime, "Pw list", ""});
}
const DialogTable<ItFields>& CItPwATable()
{
    return Cached<ItFields>({599, kCaption, "321 377 134 139 138 158 1062", 10, 0.000005, 50, 0.001, 500000, kRunTime,
                             "PwA list", "", kAux005});
}
const DialogTable<ItFields>& CItHhTable()
{
    return Cached<ItFields>(
        {484, kCaption, "134 139 138 158 321 377", 2, 0.00005, 10, 0.01, 10000000, kRunningTime, kDecades3To9, ""});
}
const DialogTable<ItFields>& CItHh02Table()
{
    return Cached<ItFields>({485, kCaption, "521 523 522 134 139 138 158 321 510 377", 2, 0.00005, 10, 0.01, 10000000,
                             kSamplingTime, kDecades3To9, kDecades3To9});
}
const DialogTable<ItFields>& CItHh02ATable()
{
    return Cached<ItFields>({621, kCaption, "521 523 522 134 139 138 158 321 510 377", 2.4, 0.00005, 10, 0.01, 10000000,
                             kSamplingTime, kDecades2To9, kDecades2To9});
}
const DialogTable<ItFields>& CItHhATable()
{
    return Cached<ItFields>({620, kCaption, "134 139 138 158 321 377", 2.4, 0.00005, 10, 0.01, 10000000, kRunningTime,
                             "decades 1.e-002 to 1.e-010", ""});
}
const DialogTable<ItFields>& CItQzTable()
{
    return Cached<ItFields>({364, kCaption, "321 377 134 139 138 158 1113", 10, 0.000005, 50, 0.001, 500000, kRunTime,
                             kLadder12, "", "", kQcm001});
}
const DialogTable<ItFields>& CItQzATable()
{
    return Cached<ItFields>({585, kCaption, "321 377 134 139 138 158 1062 1111 1113", 10, 0.000005, 50, 0.001, 500000,
                             kRunTime, kLadder12, "", kAux005, kQcm005});
}
const DialogTable<ItFields>& CItQzBTable()
{
    return Cached<ItFields>({775, "Amperometric i-t Curve", "134 139 158 138 1062 321 377 1113", 10, 0.000001, 50,
                             0.001, 500000, kRunTime, kDecades1To12, "", kAuxAtLeast005, kQcm005});
}
const DialogTable<ItCoreFields>& CItWkTable()
{
    // ItCoreFields goes with an order string that lacks 377, the id of the scales list. Naming 377
    // here would add no row, but it would shift the positions of the ids after it.
    return Cached<ItCoreFields>(
        {253, kCaption, "134 139 138 158 321", 10, 0.000003, 50, 0.001, 500000, kRunTime, kLadder12, ""});
}
const DialogTable<ItFields>& CItWkATable()
{
    return Cached<ItFields>({335, kCaption, "134 139 158 138 1062 321 377", 10, 0.000002, 50, 0.001, 500000, kRunTime,
                             kLadder12, "", kAux01});
}
const DialogTable<ItFields>& CItWkBTable()
{
    return Cached<ItFields>({519, kCaption, "134 139 158 138 1062 321 377 1111", 10, 0.0000004, 50, 0.001, 500000,
                             kRunTime, kLadder12, "", kAux005});
}
const DialogTable<ItCoreFields>& CItBpTable()
{
    return Cached<ItCoreFields>({201, kCaption, "521 523 522 134 139 138 158 321 510", 10, 0.000003, 100, 0.001, 500000,
                                 kRunTimeBp, kDecades1To12, "decades 1.e-001 to 1.e-007"});
}
const DialogTable<ItFields>& CItBpATable()
{
    return Cached<ItFields>({350, kCaption, "1062 521 523 321 510 522 134 139 138 158 377", 10, 0.000002, 100, 0.001,
                             500000, kRunTimeBp, kLadder12, "1-5-2 ladder 1.e-001 to 1.e-010", kAuxBpA});
}
const DialogTable<ItFields>& CItBpBTable()
{
    return Cached<ItFields>({528, kCaption, "134 139 158 138 1062 321 377 1111 521 523 510 522", 10, 0.0000004, 50,
                             0.001, 500000, kRunTime, kLadder12, kLadder12, kAux005});
}
const DialogTable<ItFields>& CItDt00Table()
{
    // The run has to last at least 20 s here, against 0.001 or 0.01 s in the tables above.
    return Cached<ItFields>(
        {202, kCaption, "450 134 139 138 158 321 377", 2, 0.0025, 100, 20, 10000000, kRunningTime, kDtLadder, ""});
}
const DialogTable<ItFields>& CItDt02Table()
{
    return Cached<ItFields>({203, kCaption, "521 523 450 522 134 139 138 158 321 510 377", 2, 0.0025, 100, 20, 10000000,
                             kSamplingTime, kDtLadder, kDtLadder});
}
const DialogTable<ItFields>& CITDt2CTable()
{
    // The filter ids come as both types, both points, then both cutoffs, at positions 12 to 17,
    // while ItTable adds the rows filter by filter. The first cutoff thus follows its type as a
    // row but is exchanged 16th.
    return Cached<ItFields>({795, kCaption,
                             "134 139 158 138 1062 321 377 521 523 510 522 1637 1638 1639 1640 1641 1642", 10, 0.000001,
                             50, 0.001, 500000, kRunTime, "", "", kAux005});
}
const DialogTable<ItFields>& CITDtCTable()
{
    return Cached<ItFields>({794, kCaption, "134 139 158 138 1062 321 377 1637 1638 1639 1640 1641 1642", 10, 0.000001,
                             50, 0.001, 500000, kRunTime, "", "", kAuxAtLeast005});
}
const DialogTable<ItFields>& CItSm00Table()
{
    return Cached<ItFields>({313, kCaption, "450 134 139 138 158 321 377", 3.275, 0.0025, 100, 20, 10000000,
                             kRunningTime, kDecades3To12, ""});
}
const DialogTable<ItFields>& CItSm00BTable()
{
    // The trailing true moves only the trigger box in the layout, to below the buttons. That 450
    // is also exchanged last, as 8th, comes from the order string.
    return Cached<ItFields>({566, kCaption, "134 139 158 138 1062 321 377 450", 10, 0.00002, 50, 0.001, 500000,
                             kRunTime, kDecades3To12, "", kAux005, "", true});
}
const DialogTable<ItFields>& CItSm02Table()
{
    return Cached<ItFields>({314, kCaption, "521 523 450 522 134 139 138 158 321 510 377", 3.275, 0.0025, 100, 20,
                             10000000, kSamplingTime, kDecades3To12, kDecades3To12});
}
const DialogTable<ItFields>& CItSm02BTable()
{
    return Cached<ItFields>({567, kCaption, "134 139 158 138 1062 321 377 521 523 510 522 450", 10, 0.00002, 50, 0.001,
                             500000, kRunTime, kDecades3To12, kDecades3To12, kAux005, "", true});
}

// ---------------------------------------------------------------- the classes

CItPw::CItPw() : CTableDialog<ItFields>(CItPwTable()) {}
// The constructors only choose a table, so it is made when the first dialog of its class is
// constructed, unless its table function was called before.
CItPwA::CItPwA() : CTableDialog<ItFields>(CItPwATable()) {}
CItHh::CItHh() : CTableDialog<ItFields>(CItHhTable()) {}
CItHh02::CItHh02() : CTableDialog<ItFields>(CItHh02Table()) {}
CItHh02A::CItHh02A() : CTableDialog<ItFields>(CItHh02ATable()) {}
CItHhA::CItHhA() : CTableDialog<ItFields>(CItHhATable()) {}
CItQz::CItQz() : CTableDialog<ItFields>(CItQzTable()) {}
CItQzA::CItQzA() : CTableDialog<ItFields>(CItQzATable()) {}
CItQzB::CItQzB() : CTableDialog<ItFields>(CItQzBTable()) {}
CItWk::CItWk() : CTableDialog<ItCoreFields>(CItWkTable()) {}
CItWkA::CItWkA() : CTableDialog<ItFields>(CItWkATable()) {}
CItWkB::CItWkB() : CTableDialog<ItFields>(CItWkBTable()) {}
CItBp::CItBp() : CTableDialog<ItCoreFields>(CItBpTable()) {}
CItBpA::CItBpA() : CTableDialog<ItFields>(CItBpATable()) {}
CItBpB::CItBpB() : CTableDialog<ItFields>(CItBpBTable()) {}
CItDt00::CItDt00() : CTableDialog<ItFields>(CItDt00Table()) {}
CItDt02::CItDt02() : CTableDialog<ItFields>(CItDt02Table()) {}
// The table function is called twice but builds once, as the second call gets the stored table.
// FilterGridTemplate works on a separate template and leaves that table unchanged.
CITDt2C::CITDt2C() : CTableDialog<ItFields>(CITDt2CTable(), FilterGridTemplate(CITDt2CTable())) {}
CITDtC::CITDtC() : CTableDialog<ItFields>(CITDtCTable(), FilterGridTemplate(CITDtCTable())) {}
CItSm00::CItSm00() : CTableDialog<ItFields>(CItSm00Table()) {}
CItSm00B::CItSm00B() : CTableDialog<ItFields>(CItSm00BTable()) {}
CItSm02::CItSm02() : CTableDialog<ItFields>(CItSm02Table()) {}
CItSm02B::CItSm02B() : CTableDialog<ItFields>(CItSm02BTable()) {}

} // namespace qrx
