/*
 * Builds the control tables of the double differential pulse amperometry dialogs from one short
 * spec per class. DdpaTable turns a spec into rows in screen order, then hands them to
 * ExchangeOrder with a separate list of control ids, so the place of a control and its turn in the
 * data exchange are set independently. The macro at the end ties this together for a class: a
 * function that builds the table at its first call and keeps it, and a constructor that passes
 * that table to CTableDialog. A new control therefore needs a row, a bound member of DdpaFields
 * and a place in the id list.
 */
#include "series/pulse_step_dialogs/ddpa_dialogs.h"

#include "series/pulse_step_dialogs/pulse_amperometry_rows.h"

namespace qrx {

namespace {

using namespace pulse_amp;
using F = DdpaFields;
using R = Rows<F>;

constexpr const char* kCaption = "Double Differential Pulse Amperometry Parameters";

enum class Layout { Cycles, RunTime };
// The value also decides the control id: First and AfterT4 put the box on 450, Beside puts it on
// 451 because 450 is then the first Open Circuit box.
enum class Trigger { None, First, AfterT4, Beside }; // where External Trigger Start is exchanged

// Filled by position from the macro arguments, so the member order here must match the argument
// lists below. Two neighbouring numbers or flags swapped there would still compile.
struct DdpaClass {
    int templateId;
    const char* caption;
    Layout layout;
    double e;                  // the seven potentials: -e..e
    double cleanMax, pulseMax; // cleaning times 0..cleanMax, pulse times 0.01..pulseMax
    const char* list;          // "" chosen by m_nSensList
    bool openCircuit;          // 450 and 452 are "Open Circuit during Cleaning"
    bool toggles;              // ... and disable their block's cleaning potential while checked
    Trigger trigger;
};

// The rows run down the screen: two columns with one pulse group in each, then a second pair of
// columns with the settings common to both groups.
DialogTable<F> DdpaTable(const DdpaClass& c)
{
    // A block's cleaning potential and cleaning time.
    auto block = [&c](int eId, const char* eLabel, FieldMember<F> e, int tId, const char* tLabel, FieldMember<F> t) {
        // A cleaning time may be 0, whereas the four pulse times start at 0.01 s.
        return std::vector<FieldRow<F>>{
            R::Real(eId, eLabel, -c.e, c.e, 0, std::move(e)),
            R::Real(tId, tLabel, 0, c.cleanMax, 0, std::move(t)),
        };
    };
    std::vector<FieldRow<F>> rows = {R::Columns(2), R::Group("First DPA")};
    Append(rows, block(531, "&Cleaning E1 (V) ..............", QRX_MEMBER(F, m_fCleaningE), 524,
                       "Cleaning &Time (sec) ........", QRX_MEMBER(F, m_fCleaningTime)));
    Append(rows, {
                     R::Real(522, "Pulse E&1 (V) ...................", -c.e, c.e, 0, QRX_MEMBER(F, m_fPulseE1)),
                     R::Real(525, "&Pulse T1 (sec) ...............", 0.01, c.pulseMax, 0, QRX_MEMBER(F, m_fPulseT1)),
                     R::Real(535, "Pulse E&2 (V) ...................", -c.e, c.e, 0, QRX_MEMBER(F, m_fPulseE2)),
                     R::Real(526, "P&ulse T2 (sec) ...............", 0.01, c.pulseMax, 0, QRX_MEMBER(F, m_fPulseT2)),
                 });
    if (c.openCircuit) {
        FieldRow<F> oc = R::Check(450, "Open Circuit during Cleaning", 0, QRX_MEMBER(F, m_bOpenCircuitClean));
        // Toggles names the control that this box disables, here the first block's cleaning
        // potential 531. The second block does the same with 452 and 532, which keeps the two
        // blocks independent.
        rows.push_back(c.toggles ? oc.Toggles(531) : oc);
    }
    rows.insert(rows.end(), {R::EndGroup(), R::NextColumn(), R::Group("Second DPA")});
    Append(rows, block(532, "Cleanin&g E2 (V) ..............", QRX_MEMBER(F, m_fCleaningE2), 527,
                       "Clea&ning Time (sec) ........", QRX_MEMBER(F, m_fCleaningTime2)));
    Append(rows, {
                     R::Real(523, "Pulse E&3 (V) ...................", -c.e, c.e, 0, QRX_MEMBER(F, m_fPulseE3)),
                     R::Real(528, "Pu&lse T3 (sec) ................", 0.01, c.pulseMax, 0, QRX_MEMBER(F, m_fPulseT3)),
                     R::Real(536, "Pulse E&4 (V) ...................", -c.e, c.e, 0, QRX_MEMBER(F, m_fPulseE4)),
                     R::Real(529, "Puls&e T4 (sec) ................", 0.01, c.pulseMax, 0, QRX_MEMBER(F, m_fPulseT4)),
                 });
    if (c.openCircuit) {
        FieldRow<F> oc = R::Check(452, "Open Circuit during Cleaning", 0, QRX_MEMBER(F, m_bOpenCircuitClean2));
        rows.push_back(c.toggles ? oc.Toggles(532) : oc);
    }
    // The group has to be closed before its columns end, and the new Columns(2) starts the common
    // settings below both groups: potential and times on the left, scales, sensitivity and trigger
    // on the right.
    rows.insert(rows.end(),
                {R::EndGroup(), R::EndColumns(), R::Columns(2),
                 R::Real(134, "&Init E (V) .........................", -c.e, c.e, 0, QRX_MEMBER(F, m_fInitE))});
    if (c.layout == Layout::Cycles)
        rows.push_back(R::Whole(128, "Number of Cycles ...........", 10, 100000, 0, QRX_MEMBER(F, m_nCycles)));
    else rows.push_back(R::Real(158, "&Running Time (sec) ........", 1, 100000, 0, QRX_MEMBER(F, m_fRunTime)));
    rows.push_back(R::Real(139, "&Quiet Time (sec) .............", 0, 100000, 0, QRX_MEMBER(F, m_fQuietTime)));
    rows.push_back(R::NextColumn());
    rows.push_back(ScalesRow<F>("Scales &during Run ........."));
    FieldRow<F> sens = R::List(321, "&Sensitivity (A/V) .............", 0, QRX_MEMBER(F, m_nSensitivity));
    // A named list is loaded directly. Otherwise m_nSensList decides: 0 loads kLadder and any
    // other value the PwA list.
    sens = *c.list ? sens.Loads(c.list) : sens.LoadsBy(QRX_MEMBER(F, m_nSensList), {{0, kLadder}}, "PwA list");
    rows.push_back(sens);
    if (c.trigger == Trigger::Beside)
        rows.push_back(R::Check(451, "&External Trigger Start", 0, QRX_MEMBER(F, m_bExtTrigger)));
    else if (c.trigger != Trigger::None)
        rows.push_back(R::Check(450, "&External Trigger Start", 0, QRX_MEMBER(F, m_bExtTrigger)));
    rows.push_back(R::EndColumns());
    // m_nSensList has no control, so this row is what enters it in the table. It is added only
    // where the sensitivity list depends on it.
    if (!*c.list) rows.push_back(R::Member(QRX_MEMBER(F, m_nSensList)));
    rows.push_back(R::Buttons(0));

    std::vector<int> order;
    // The cycles control 128 is placed here along with the two boxes, not by layout. That works
    // because the specs below with Open Circuit boxes are exactly those with Layout::Cycles; a
    // Cycles class without the boxes would leave 128 out of the list.
    if (c.openCircuit) order = {450, 452, 128};
    if (c.trigger == Trigger::First) order.push_back(450);
    // The potentials go before the times, as DdpaFields declares them, although the screen mixes
    // them. For CDdpaSm the list is 450, the seven potentials, 139, 158, the six times, 321 and
    // 377; for CDdpaDt, 450 moves to just after 529.
    for (int id : {531, 522, 535, 532, 523, 536, 134, 139}) order.push_back(id);
    if (c.layout == Layout::RunTime) order.push_back(158);
    for (int id : {524, 525, 526, 527, 528, 529}) order.push_back(id);
    if (c.trigger == Trigger::AfterT4) order.push_back(450);
    order.insert(order.end(), {321, 377});
    if (c.trigger == Trigger::Beside) order.push_back(451);
    // Runs last because it needs the complete set of rows.
    ExchangeOrder(rows, order);
    return {c.templateId, c.caption, 380, 160, rows};
}

} // namespace

// The static local is built once and shared by later calls, and the constructor receives a
// reference to it. The arguments go into braces as one DdpaClass.
#define QRX_DDPA_TABLE(Name, ...)                                                                                      \
    const DialogTable<DdpaFields>& Name##Table()                                                                       \
    {                                                                                                                  \
        static const auto t = DdpaTable({__VA_ARGS__});                                                                \
        return t;                                                                                                      \
    }                                                                                                                  \
    Name::Name() : CTableDialog<DdpaFields>(Name##Table()) {}

// class: template, caption, layout, E, cleaning and pulse time maxima, list, Open Circuit
// boxes, their toggles, trigger.
QRX_DDPA_TABLE(CDdpaPw, 456, kCaption, Layout::Cycles, 10, 32, 32, "Pw list", true, true, Trigger::None)
QRX_DDPA_TABLE(CDdpaHh, 494, "Parameters for Double Differential Pulse Amperometry", Layout::RunTime, 2, 20, 20,
               "decades 1.e-003 to 1.e-009", false, false, Trigger::None)
QRX_DDPA_TABLE(CDdpaHhA, 625, kCaption, Layout::RunTime, 2.4, 20, 20, "decades 1.e-002 to 1.e-009", false, false,
               Trigger::None)
QRX_DDPA_TABLE(CDdpaWk, 191, "Double Differential Pulse Amperometry", Layout::Cycles, 10, 32, 32, "", true, true,
               Trigger::None)
QRX_DDPA_TABLE(CDdpaDt, 192, kCaption, Layout::RunTime, 2, 32, 32, "1-5-2 ladder 1.e-003 to 5.e-011", false, false,
               Trigger::AfterT4)
QRX_DDPA_TABLE(CDdpaSm, 316, kCaption, Layout::RunTime, 3.275, 32, 32, "decades 1.e-003 to 1.e-012", false, false,
               Trigger::First)
QRX_DDPA_TABLE(CDdpaSmB, 569, "Double Differential Pulse Amperometry", Layout::Cycles, 10, 32, 32,
               "decades 1.e-003 to 1.e-012", true, false, Trigger::Beside)

} // namespace qrx
