/*
 * Builds the eleven chronopotentiometry dialog tables and the constructors that hand them to
 * CTableDialog. Ten tables come from CpTable, which lays out one common sequence of rows from a
 * CpClass description; the battery tester's table is written out by hand. Rows are pushed in
 * display order, while the exchange order travels separately as a position number on each row.
 * Every table is a function-local static, built on the first call and shared by reference from
 * then on.
 */
#include "series/pulse_step_dialogs/cp_dialogs.h"

#include <algorithm>
#include <vector>

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using F = CpFields;
using R = Rows<CpFields>;
using Row = FieldRow<CpFields>;

#define M(m) QRX_MEMBER(CpFields, m)

// Control ids have a meaning only within a template: 524 and 525 are times here, but On checks of
// electrodes 3 and 4 in the multi-channel dialogs.
constexpr int kIdCathodicCurrent = 449;
constexpr int kIdAnodicCurrent = 450;
constexpr int kIdCathodicTime = 524;
constexpr int kIdAnodicTime = 525;
constexpr int kIdCurrentPolarity = 377;
constexpr int kIdPotentialFirst = 201;
constexpr int kIdTimeFirst = 202;
constexpr int kIdQcmOn = 1113;
constexpr int kIdHighHold = 1550;
constexpr int kIdLowHold = 1551;
// First of eight consecutive ids: channel k (0..7) uses 1744 + k, so CH8 has 1751 and "All" takes
// the next number.
constexpr int kIdApplyCh1 = 1744;
constexpr int kIdApplyAll = 1752;

constexpr const char* kCaption = "Chronopotentiometry Parameters";
// The cathodic time labels differ only in the length of their dot run; the ampersand marks the
// shortcut letter.
constexpr const char* kCathodicTime = "Cathodic &Time (sec) ............";
constexpr const char* kCathodicTimeLong = "Cathodic &Time (sec) ................";
// The interval named in these captions is text only: CpTable passes it on as the label and ties no
// condition to it.
constexpr const char* kAux5ms = "Auxiliary Signal Recording When Sample Interval >= 0.005 s";
constexpr const char* kAux500us = "Auxiliary Signal Recording When Sample Interval >= 0.0005 s";
constexpr const char* kAux10ms = "Auxiliary Signal Recording When Sample Interval >= 0.01 s";

// The nine fields every class but the quartz-crystal one and the battery tester exchanges
// first, in that order.
const std::vector<int> kNine = {kIdSegments,       kIdHighE,        kIdLowE,       kIdCathodicCurrent, kIdAnodicCurrent,
                                kIdSampleInterval, kIdCathodicTime, kIdAnodicTime, kIdCurrentPolarity};

// Takes `a` by value, so a shared list such as kNine is copied before the ids of `b` go on its
// end.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What sets one class apart: template, caption, ranges, labels, the checks it adds and its
// exchange order (control ids; a control not named is not exchanged).
struct CpClass {
    int templateId;
    const char* caption;
    double current;       // currents -current..current
    double siLow, siHigh; // data storage interval
    const char* cathodicTimeLabel;
    const char* auxLabel; // nullptr: no auxiliary signal check
    // Each flag only adds rows. The ids of those rows must also stand in `order`, or they are
    // displayed with position 0 and not exchanged.
    bool qcm;
    bool holdTimes;
    std::vector<int> order;
};

// Gives the 1-based place of an id, keeping 0 for "not exchanged". In kNine, kIdSegments gives 1
// and kIdCurrentPolarity 9, while kIdHighHold is absent and gives 0.
int Position(const std::vector<int>& order, int id)
{
    auto it = std::find(order.begin(), order.end(), id);
    return it == order.end() ? 0 : int(it - order.begin()) + 1;
}

// Turns a class description into its table. The push order is the display order and stays the same
// for all ten classes; only the positions looked up in c.order vary. In CpWkBTable, for example,
// the cathodic current is the first row but gets position 10.
DialogTable<F> CpTable(const CpClass& c)
{
    // Holds `c` by reference, which is enough because the lambda is used only during this call.
    auto at = [&c](int id) { return Position(c.order, id); };
    DialogTable<F> t{c.templateId, c.caption, 250, 200, {}};
    auto& rows = t.rows;
    rows.push_back(R::Real(kIdCathodicCurrent, "&Cathodic Current (A) .............", -c.current, c.current,
                           at(kIdCathodicCurrent), M(m_fCathodicCurrent)));
    rows.push_back(R::Real(kIdAnodicCurrent, "&Anodic Current (A) ................", -c.current, c.current,
                           at(kIdAnodicCurrent), M(m_fAnodicCurrent)));
    rows.push_back(R::Real(kIdHighE, "&High E Limit (V) .....................", -10, 10, at(kIdHighE), M(m_fHighE)));
    // Each hold time sits directly below the limit it belongs to, hence two separate tests of the
    // same flag.
    if (c.holdTimes)
        rows.push_back(
            R::Real(kIdHighHold, "High E Hold Time (sec) ......", 0, 100000, at(kIdHighHold), M(m_fHighEHoldTime)));
    rows.push_back(R::Real(kIdLowE, "&Low E Limit (V) .....................", -10, 10, at(kIdLowE), M(m_fLowE)));
    if (c.holdTimes)
        rows.push_back(
            R::Real(kIdLowHold, "Low E Hold time (sec) .........", 0, 100000, at(kIdLowHold), M(m_fLowEHoldTime)));
    // The two time ranges are fixed here for all ten classes, as are the -10..10 V limits; a class
    // can vary only its currents and storage interval.
    rows.push_back(
        R::Real(kIdCathodicTime, c.cathodicTimeLabel, 0.005, 100000, at(kIdCathodicTime), M(m_fCathodicTime)));
    rows.push_back(R::Real(kIdAnodicTime, "Anodic Ti&me (sec) .................", 0.005, 100000, at(kIdAnodicTime),
                           M(m_fAnodicTime)));
    // The items are named by a key; the battery tester, with its own wording, passes its two
    // strings instead.
    rows.push_back(R::List(kIdCurrentPolarity, "&Initial Polarity ........................", at(kIdCurrentPolarity),
                           M(m_nInitPolarity))
                       .Loads("current polarity"));
    rows.push_back(R::Real(kIdSampleInterval, "&Data Storage Intvl (sec) .......", c.siLow, c.siHigh,
                           at(kIdSampleInterval), M(m_fSampleInterval)));
    rows.push_back(
        R::Whole(kIdSegments, "&Number of Segments ...........", 1, 1000000, at(kIdSegments), M(m_nSegments)));
    rows.push_back(R::Group("Current Switching Priority"));
    // Bound to the member, or, where the class does not exchange it, set by the clicks alone.
    Row potential = R::Radio(kIdPotentialFirst, "&Potential", at(kIdPotentialFirst), M(m_nSwitchPriority));
    // True for CCpQz and CCpWk, whose orders leave the radio out. The row then changes role, and
    // their constructors supply the starting value.
    if (!at(kIdPotentialFirst)) potential = potential.As(RowRole::FollowRadio);
    rows.push_back(potential);
    // Carries no member or position of its own: it continues the radio pushed just before it, so
    // the two rows must stay adjacent. Choosing it corresponds to 1 in m_nSwitchPriority.
    rows.push_back(R::RadioNext(kIdTimeFirst, "Tim&e"));
    rows.push_back(R::EndGroup());
    if (c.auxLabel) rows.push_back(R::Check(kIdAuxRecording, c.auxLabel, at(kIdAuxRecording), M(m_bAuxSignal)));
    if (c.qcm) rows.push_back(R::Check(kIdQcmOn, "QCM On if Sample Interval >= 0.005s", at(kIdQcmOn), M(m_bQcmOn)));
    rows.push_back(R::Buttons(platform::IDOK));
    return t;
}

// Must stay below kNine, and kAuxFirst below this: objects at namespace scope in one source file
// are initialized from top to bottom. The radio gets position 10 here; in kAuxFirst the auxiliary
// check takes 1, the nine fields 2..10 and the radio 11.
const std::vector<int> kNineAndRadio = Join(kNine, {kIdPotentialFirst});
const std::vector<int> kAuxFirst = Join({kIdAuxRecording}, kNineAndRadio);

// The template of a class whose priority radios only the clicks set: "&Potential" does not
// start a group there, the two buttons form one by their run.
platform::DialogTemplate UngroupedPriorityTemplate(const DialogTable<F>& t)
{
    // The change is made on the built template, so the table itself keeps its rows as they are.
    platform::DialogTemplate tmpl = BuildTemplate(t);
    for (platform::ControlTemplate& c : tmpl.controls)
        if (c.id == kIdPotentialFirst) c.style &= ~platform::kStyleGroup;
    return tmpl;
}

} // namespace

// The braces fill CpClass by position: template 469, currents -2..2 A, interval 0.0025..32 s, no
// auxiliary check, no QCM, no hold times. Keep the order when editing, since two swapped numbers
// can still compile.
const DialogTable<CpFields>& CpPwTable()
{
    static const auto t =
        CpTable({469, kCaption, 2, 0.0025, 32, kCathodicTimeLong, nullptr, false, false, kNineAndRadio});
    return t;
}
// Lowers the smallest interval to 0.0001 s and adds the auxiliary check, which is exchanged first.
const DialogTable<CpFields>& CpPwATable()
{
    static const auto t = CpTable({600, kCaption, 2, 0.0001, 32, kCathodicTimeLong, kAux5ms, false, false, kAuxFirst});
    return t;
}
// Has an order of its own: QCM first, polarity second, then the segments and the other fields. The
// priority radio is left out on purpose of the FollowRadio branch in CpTable.
const DialogTable<CpFields>& CpQzTable()
{
    static const auto t = CpTable({377,
                                   kCaption,
                                   0.25,
                                   0.0025,
                                   32,
                                   kCathodicTimeLong,
                                   nullptr,
                                   true,
                                   false,
                                   {kIdQcmOn, kIdCurrentPolarity, kIdSegments, kIdHighE, kIdLowE, kIdCathodicCurrent,
                                    kIdAnodicCurrent, kIdSampleInterval, kIdCathodicTime, kIdAnodicTime}});
    return t;
}
// The auxiliary check is exchanged at 1 and QCM at 2, which moves the nine fields to 3..11 and the
// radio to 12.
const DialogTable<CpFields>& CpQzATable()
{
    static const auto t = CpTable({586, kCaption, 0.25, 0.0001, 32, kCathodicTimeLong, kAux5ms, true, false,
                                   Join({kIdAuxRecording, kIdQcmOn}, kNineAndRadio)});
    return t;
}
// The longest order CpTable handles: the nine fields, auxiliary check 10, radio 11, hold times 12
// and 13, QCM 14.
const DialogTable<CpFields>& CpQzBTable()
{
    static const auto t =
        CpTable({777, kCaption, 0.25, 0.0001, 500, kCathodicTime, kAux500us, true, true,
                 Join(kNine, {kIdAuxRecording, kIdPotentialFirst, kIdHighHold, kIdLowHold, kIdQcmOn})});
    return t;
}
// Uses kNine as it stands, without the priority radio, so CCpWk needs the same treatment as CCpQz.
const DialogTable<CpFields>& CpWkTable()
{
    static const auto t = CpTable({150, kCaption, 2, 0.0025, 32, kCathodicTime, nullptr, false, false, kNine});
    return t;
}
const DialogTable<CpFields>& CpWkaTable()
{
    static const auto t = CpTable({447, "Parameters of Chronopotentiometry", 2, 0.0025, 32,
                                   "Cathodic &Time (sec) .............", kAux5ms, false, false, kAuxFirst});
    return t;
}
// The two currents are exchanged last, at 10 and 11, after the radio; no shared list fits this
// order.
const DialogTable<CpFields>& CpWkBTable()
{
    static const auto t =
        CpTable({530,
                 kCaption,
                 2,
                 0.0001,
                 500,
                 kCathodicTime,
                 kAux500us,
                 false,
                 false,
                 {kIdAuxRecording, kIdSegments, kIdHighE, kIdLowE, kIdSampleInterval, kIdCathodicTime, kIdAnodicTime,
                  kIdCurrentPolarity, kIdPotentialFirst, kIdCathodicCurrent, kIdAnodicCurrent}});
    return t;
}
// Follows the order of CpQzBTable up to the hold times and ends there at 13, having no QCM check.
const DialogTable<CpFields>& CpWkCTable()
{
    static const auto t = CpTable({760, kCaption, 2, 0.0001, 500, kCathodicTime, kAux500us, false, true,
                                   Join(kNine, {kIdAuxRecording, kIdPotentialFirst, kIdHighHold, kIdLowHold})});
    return t;
}
const DialogTable<CpFields>& CpSmBTable()
{
    static const auto t = CpTable({572, kCaption, 0.01, 0.0001, 32, kCathodicTime, kAux10ms, false, false, kAuxFirst});
    return t;
}

// The battery tester labels the currents and times for charge and discharge, binds them in
// its own order and lets the user choose further channels that take the same parameters.
const DialogTable<CpFields>& CpBtTable()
{
    // The lambda runs once, when the static is initialized. Its positions are written by hand and
    // must stay unique: fields and radio use 1..12, the channels 13..20 and "All" 21.
    static const DialogTable<CpFields> t = [] {
        DialogTable<F> d{802, kCaption, 400, 200, {}};
        auto& rows = d.rows;
        rows.push_back(R::Columns(2));
        rows.push_back(
            R::Real(kIdCathodicCurrent, "&Discharging Current (A) .......", -3, 3, 5, M(m_fDischargingCurrent)));
        rows.push_back(
            R::Real(kIdAnodicCurrent, "&Charging Current (A) ............", -3, 3, 4, M(m_fChargingCurrent)));
        rows.push_back(R::Real(kIdHighE, "&High E Limit (V) .....................", -5, 5, 2, M(m_fHighE)));
        rows.push_back(R::Real(kIdHighHold, "High E Hold Time (sec) ......", 0, 100000, 11, M(m_fHighEHoldTime)));
        rows.push_back(R::Real(kIdLowE, "&Low E Limit (V) .....................", -5, 5, 3, M(m_fLowE)));
        rows.push_back(R::Real(kIdLowHold, "Low E Hold Time (sec) .........", 0, 100000, 12, M(m_fLowEHoldTime)));
        // The ids do not pair as they do for the currents: the cathodic current control holds the
        // discharging current, but the cathodic time control holds the charge time. Go by label
        // and member, which agree.
        rows.push_back(R::Real(kIdCathodicTime, "Charge &Time (sec) ...............", 1, 100000, 8, M(m_fChargeTime)));
        rows.push_back(R::Real(kIdAnodicTime, "Discharge Ti&me (sec) ..........", 1, 100000, 7, M(m_fDischargeTime)));
        // The index of the string is the stored value: 0 for "Discharge", 1 for "Charge".
        rows.push_back(R::List(kIdCurrentPolarity, "&Initial Polarity ........................", 9, M(m_nInitPolarity),
                               {"Discharge", "Charge"}));
        rows.push_back(
            R::Real(kIdSampleInterval, "&Data Storage Intvl (sec) .......", 0.2, 500, 6, M(m_fSampleInterval)));
        rows.push_back(R::Whole(kIdSegments, "&Number of Segments ...........", 1, 1000000, 1, M(m_nSegments)));
        rows.push_back(R::Group("Current Switching Priority"));
        rows.push_back(R::Radio(kIdPotentialFirst, "&Potential", 10, M(m_nSwitchPriority)));
        rows.push_back(R::RadioNext(kIdTimeFirst, "Tim&e"));
        rows.push_back(R::EndGroup());
        rows.push_back(R::NextColumn());
        rows.push_back(R::Group("Also apply to"));
        // Id, label, position and array slot all follow from k: k = 2 gives id 1746, "CH3",
        // position 15 and m_bApplyCh[2].
        for (int k = 0; k < 8; ++k) {
            rows.push_back(
                R::Check(kIdApplyCh1 + k, "CH" + std::to_string(k + 1), 13 + k, QRX_ELEMENT(F, m_bApplyCh, k))
                    .Style(k < 2 ? CheckStyle::ThreeState : CheckStyle::ProgramSet)
                    .As(RowRole::ChannelCheck));
        }
        rows.push_back(R::Check(kIdApplyAll, "All", 21, M(m_bApplyAll)).As(RowRole::ChannelAll));
        rows.push_back(R::EndGroup());
        rows.push_back(R::EndColumns());
        // A row without a control or an exchange position; it ties the channel number, set by the
        // caller, to its role in the channel group.
        rows.push_back(R::Member(M(m_nCurrentChannel)).As(RowRole::CurrentChannel));
        rows.push_back(R::Buttons(platform::IDOK));
        return d;
    }();
    return t;
}

CCpPw::CCpPw() : CTableDialog<CpFields>(CpPwTable()) {}
CCpPwA::CCpPwA() : CTableDialog<CpFields>(CpPwATable()) {}
// The radio is not exchanged, so nothing else here would replace the default of -1; 0 stands for
// "&Potential". Both calls to CpQzTable return the same static table.
CCpQz::CCpQz() : CTableDialog<CpFields>(CpQzTable(), UngroupedPriorityTemplate(CpQzTable())) { m_nSwitchPriority = 0; }
CCpQzA::CCpQzA() : CTableDialog<CpFields>(CpQzATable()) {}
CCpQzB::CCpQzB() : CTableDialog<CpFields>(CpQzBTable()) {}
// Starts from 0 for the same reason as CCpQz.
CCpWk::CCpWk() : CTableDialog<CpFields>(CpWkTable(), UngroupedPriorityTemplate(CpWkTable())) { m_nSwitchPriority = 0; }
CCpWka::CCpWka() : CTableDialog<CpFields>(CpWkaTable()) {}
CCpWkB::CCpWkB() : CTableDialog<CpFields>(CpWkBTable()) {}
CCpWkC::CCpWkC() : CTableDialog<CpFields>(CpWkCTable()) {}
CCpSmB::CCpSmB() : CTableDialog<CpFields>(CpSmBTable()) {}
CCpBt::CCpBt() : CTableDialog<CpFields>(CpBtTable()) {}

} // namespace qrx
