/*
 * Builds the control tables of the differential pulse amperometry dialogs along two paths.
 * SingleTable serves the classes with one working electrode and MultiTable those with several,
 * each from a small spec of what varies. Both first collect the rows in screen order and then a
 * list of control ids, which ExchangeOrder applies to the finished rows. A table is a static local
 * of its accessor function, built at the first call and from then on shared, and the constructors
 * at the end hand it to CTableDialog.
 */
#include "series/pulse_step_dialogs/dpa_dialogs.h"

#include "series/pulse_step_dialogs/pulse_amperometry_rows.h"

namespace qrx {

namespace {

using namespace pulse_amp;

constexpr const char* kCaption = "Differential Pulse Amperometry Parameters";
constexpr const char* kCaptionFor = "Parameters for Differential Pulse Amperometry";

enum class Layout { Cycles, RunTime };

// What sets one single-electrode dialog apart.
struct SingleClass {
    // The macro lines below fill these members by position, so a member added or moved here means
    // changing those lines as well.
    int templateId;
    const char* caption;
    Layout layout;
    double e;                  // every potential: -e..e
    double cleanMax, pulseMax; // cleaning time 0..cleanMax, pulse times 0.01..pulseMax
    // Read only in the cycles layout. The running time classes pass 0, which has no effect, and
    // their time starts at a fixed 10 s.
    int cyclesMin;             // cycles layout: cyclesMin..100000
    const char* list;          // "" chosen by m_nSensList
    bool openCircuit;          // 450 is "Open Circuit during Cleaning"
    bool toggles;              // ... and disables the cleaning potential while checked
    bool trigger;              // External Trigger Start (451 beside the Open Circuit box, else 450)
};

// Puts the fields in one column, with the cycles or running time row between the pulse fields and
// the quiet time. The check boxes come after the sensitivity list and just before the buttons.
DialogTable<DpaFields> SingleTable(const SingleClass& c)
{
    using F = DpaFields;
    using R = Rows<F>;
    std::vector<FieldRow<F>> rows = {
        R::Real(134, "Initial E (V) ......................", -c.e, c.e, 0, QRX_MEMBER(F, m_fInitE)),
        R::Real(531, "&Cleaning E (V) ................", -c.e, c.e, 0, QRX_MEMBER(F, m_fCleaningE)),
        R::Real(524, "Cleaning &Time (sec) ........", 0, c.cleanMax, 0, QRX_MEMBER(F, m_fCleaningTime)),
        R::Real(522, "Pulse E&1 (V) ...................", -c.e, c.e, 0, QRX_MEMBER(F, m_fPulseE1)),
        R::Real(525, "&Pulse T1 (sec) ................", 0.01, c.pulseMax, 0, QRX_MEMBER(F, m_fPulseT1)),
        R::Real(535, "P&ulse E2 (V) ...................", -c.e, c.e, 0, QRX_MEMBER(F, m_fPulseE2)),
        R::Real(526, "Pulse T2 (sec) ................", 0.01, c.pulseMax, 0, QRX_MEMBER(F, m_fPulseT2)),
    };
    if (c.layout == Layout::Cycles)
        rows.push_back(R::Whole(128, "Number of Cycles ...........", c.cyclesMin, 100000, 0, QRX_MEMBER(F, m_nCycles)));
    else rows.push_back(R::Real(158, "Running Time (sec) ........", 10, 100000, 0, QRX_MEMBER(F, m_fRunTime)));
    rows.push_back(R::Real(139, "&Quiet Time (sec) .............", 0, 100000, 0, QRX_MEMBER(F, m_fQuietTime)));
    rows.push_back(ScalesRow<F>("Scales &during Run ........."));
    FieldRow<F> sens = R::List(321, "&Sensitivity (A/V) ..............", 0, QRX_MEMBER(F, m_nSensitivity));
    // With a list name the choice is fixed. Without one, the value of m_nSensList selects kLadder
    // for 0 and the PwA list for anything else, and the member is then added to the table further
    // down.
    sens = *c.list ? sens.Loads(c.list) : sens.LoadsBy(QRX_MEMBER(F, m_nSensList), {{0, kLadder}}, "PwA list");
    rows.push_back(sens);
    std::vector<int> order;
    // Control 450 has two meanings, so the branches exclude each other: it is the Open Circuit box
    // where the class has one, and the trigger box otherwise. In the first case a trigger box
    // moves to 451. Either way 450 is exchanged first.
    if (c.openCircuit) {
        FieldRow<F> oc = R::Check(450, "Open Circuit during Cleaning", 0, QRX_MEMBER(F, m_bOpenCircuitClean));
        rows.push_back(c.toggles ? oc.Toggles(531) : oc);
        order.push_back(450);
        if (c.trigger) rows.push_back(R::Check(451, "&External Trigger Start", 0, QRX_MEMBER(F, m_bExtTrigger)));
    } else if (c.trigger) {
        rows.push_back(R::Check(450, "&External Trigger Start", 0, QRX_MEMBER(F, m_bExtTrigger)));
        order.push_back(450);
    }
    // The number of cycles is exchanged before the potentials, but the running time only after the
    // quiet time.
    if (c.layout == Layout::Cycles)
        for (int id : {128, 531, 522, 535, 134, 139, 524, 525, 526, 321, 377}) order.push_back(id);
    else
        for (int id : {531, 522, 535, 134, 139, 158, 524, 525, 526, 321, 377}) order.push_back(id);
    // The trigger beside an Open Circuit box is exchanged last. For CDpaSmB the order is thus 450,
    // 128, the potentials, 139, the times, 321, 377, 451.
    if (c.openCircuit && c.trigger) order.push_back(451);
    if (!*c.list) rows.push_back(R::Member(QRX_MEMBER(F, m_nSensList)));
    rows.push_back(R::Buttons(0));
    ExchangeOrder(rows, order);
    return {c.templateId, c.caption, 190, 160, rows};
}

// What sets one multi-electrode dialog apart.
struct MultiClass {
    int templateId;
    const char* caption;
    // e limits the potentials in the common part of the dialog and elecE those of the further
    // electrodes. They differ in CDpaMu, with ±3.276 V against ±2 V. pulseMin is the shortest
    // pulse time; the longest is 32 s.
    double e, elecE, pulseMin;
    bool generationA; // Step Mode and Independent Cell
    bool allRow;      // the "Channel 2-8 All " row
};

// The tests on n and on the flags are made at run time, so all branches are compiled for both
// field types. DpaMuFields and DpaFyFields must therefore both have the members named here, even
// those a given dialog does not show.
template <class F>
DialogTable<F> MultiTable(const MultiClass& c, int n)
{
    using R = Rows<F>;
    std::vector<FieldRow<F>> rows = {
        R::Columns(2),
        R::Real(134, "Initial E (V) ......................", -c.e, c.e, 0, QRX_MEMBER(F, m_fInitE)),
        R::Real(531, "&Cleaning E (V) ................", -c.e, c.e, 0, QRX_MEMBER(F, m_fCleaningE)),
        R::Real(534, "Cleaning &Time (sec) ........", 0, 32, 0, QRX_MEMBER(F, m_fCleaningTime)),
        R::Real(537, "Pulse E&1 (V) ...................", -c.e, c.e, 0, QRX_MEMBER(F, m_fPulseE1)),
        R::Real(538, "&Pulse T1 (sec) ................", c.pulseMin, 32, 0, QRX_MEMBER(F, m_fPulseT1)),
        R::Real(539, "P&ulse E2 (V) ...................", -c.e, c.e, 0, QRX_MEMBER(F, m_fPulseE2)),
        R::NextColumn(),
        R::Real(540, "Pulse T2 (sec) ................", c.pulseMin, 32, 0, QRX_MEMBER(F, m_fPulseT2)),
        R::Real(158, "Running Time (sec) ........", 10, 100000, 0, QRX_MEMBER(F, m_fRunTime)),
        R::Real(139, "&Quiet Time (sec) .............", 0, 100000, 0, QRX_MEMBER(F, m_fQuietTime)),
        ScalesRow<F>("Scales &during Run ........."),
        R::List(321, "&Sensitivity (A/V) ..............", 0, QRX_MEMBER(F, m_nSensitivity)).Loads(kSevenDecades),
        R::Check(kIdE1On, "E1 On", 0, QRX_MEMBER(F, m_bE1On)),
        R::EndColumns(),
    };
    // Both radio buttons work on m_nStepMode; only the first row names the member and the second
    // continues its group.
    if (c.generationA)
        Append(rows, {
                         R::Group("Step Mode"),
                         R::Radio(kIdSimultaneous, "Simultaneous", 0, QRX_MEMBER(F, m_nStepMode)),
                         R::RadioNext(kIdSequential, "Sequential"),
                         R::EndGroup(),
                     });
    // Adds the groups of the first n further electrodes and leaves the columns open, so what
    // follows must go on with NextColumn or close them.
    AddElectrodeGroups<F>(rows, n, c.elecE, kElecOnIds, kSevenDecades);
    // n is 3 only for CDpaFy, whose remaining four electrodes get a different kind of group. They
    // use the entries 3 to 6 of kElecOnIds and m_bElecOn, after the 0 to 2 used above.
    if (n == 3) {
        for (int k = 0; k < 4; ++k) {
            // Starts a new line of three columns at k = 0 and k = 3, so the four groups stand as
            // three and one. At k = 0 the EndColumns closes the columns of the electrode groups
            // before.
            if (k % 3 == 0) rows.insert(rows.end(), {R::EndColumns(), R::Columns(3)});
            else rows.push_back(R::NextColumn());
            Append(rows, FyOuterGroup<F>(k, kElecOnIds[k + 3], QRX_ELEMENT(F, m_bElecOn, k + 3)));
        }
    }
    if (c.allRow) {
        rows.push_back(R::NextColumn());
        Append(rows, AllGroup<F>(c.elecE, 541, 542, kSevenDecades));
    }
    // Closes whichever columns are still open: those of the electrode groups, of the All group or
    // of the last outer group.
    rows.push_back(R::EndColumns());
    if (c.generationA)
        rows.push_back(R::Check(kIdIndependentCell, "Independent Cell", 0, QRX_MEMBER(F, m_bIndependentCell)));
    rows.push_back(R::Buttons(0));

    // The count stays 7 even when n is 3, because the outer electrodes of CDpaFy have on boxes
    // too. Potentials are then listed for the first n only.
    std::vector<int> order = ElectrodeBlockOrder(kElecOnIds, 7, n, false);
    order.push_back(531);
    for (int k = 0; k < n; ++k) order.push_back(kElecEIds[k]);
    // The cleaning and pulse fields have other ids here than in SingleTable, for example 534 for
    // the cleaning time instead of 524, so the id lists of the two functions cannot be exchanged.
    for (int id : {134, 537, 539, 139, 158, 534, 538, 540, 377, 1012}) order.push_back(id);
    if (c.generationA) order.insert(order.end(), {201, 1449});
    if (c.allRow) order.insert(order.end(), {542, 1206, 517, 541});
    // The outer groups' AC coupling and gain controls come last, as a pair for one electrode after
    // the other.
    if (n == 3)
        for (int k = 0; k < 4; ++k) order.insert(order.end(), {kAcCouplingIds[k], kGain10Ids[k]});
    ExchangeOrder(rows, order);
    return {c.templateId, c.caption, 440, 200, rows};
}

} // namespace

const DialogTable<DpaMuFields>& CDpaMuTable()
{
    static const auto t = MultiTable<DpaMuFields>({442, kCaptionFor, 3.276, 2, 0.03, false, true}, 7);
    return t;
}
const DialogTable<DpaMuFields>& CDpaMuATable()
{
    static const auto t = MultiTable<DpaMuFields>({689, kCaption, 10, 10, 0.01, true, true}, 7);
    return t;
}
// Passing 3 also selects the four outer groups in MultiTable, so this number is more than a count.
const DialogTable<DpaFyFields>& CDpaFyTable()
{
    static const auto t = MultiTable<DpaFyFields>({844, kCaption, 10, 10, 0.01, true, false}, 3);
    return t;
}

// Defines only the accessor; the constructor is written separately below. A class added here needs
// that line too, along with its declaration in the header.
#define QRX_DPA_SINGLE(Name, ...)                                                                                      \
    const DialogTable<DpaFields>& Name##Table()                                                                        \
    {                                                                                                                  \
        static const auto t = SingleTable({__VA_ARGS__});                                                              \
        return t;                                                                                                      \
    }

// class: template, caption, layout, E, cleaning and pulse time maxima, cycles minimum, list,
// Open Circuit box, its toggle, trigger.
QRX_DPA_SINGLE(CDpaPw, 457, kCaption, Layout::Cycles, 10, 32, 32, 1, "Pw list", true, true, false)
QRX_DPA_SINGLE(CDpaHh, 493, kCaptionFor, Layout::RunTime, 2, 20, 20, 0, "decades 1.e-003 to 1.e-009", false, false,
               false)
QRX_DPA_SINGLE(CDpaHhA, 624, kCaption, Layout::RunTime, 2.4, 20, 20, 0, "decades 1.e-002 to 1.e-009", false, false,
               false)
QRX_DPA_SINGLE(CDpaWk, 194, kCaption, Layout::Cycles, 10, 32, 32, 10, "", true, true, false)
QRX_DPA_SINGLE(CDpaDt, 195, kCaption, Layout::RunTime, 2, 32, 32, 0, "1-5-2 ladder 1.e-003 to 5.e-011", false, false,
               true)
QRX_DPA_SINGLE(CDpaSm, 315, kCaption, Layout::RunTime, 3.275, 32, 32, 0, "decades 1.e-003 to 1.e-012", false, false,
               true)
QRX_DPA_SINGLE(CDpaSmB, 568, kCaption, Layout::Cycles, 10, 32, 32, 10, "decades 1.e-003 to 1.e-012", true, false, true)

CDpaMu::CDpaMu() : CTableDialog<DpaMuFields>(CDpaMuTable()) {}
// The constructor calls the accessor, so the first dialog of a class builds its table if nothing
// has asked for it before.
CDpaMuA::CDpaMuA() : CTableDialog<DpaMuFields>(CDpaMuATable()) {}
CDpaFy::CDpaFy() : CTableDialog<DpaFyFields>(CDpaFyTable()) {}
CDpaPw::CDpaPw() : CTableDialog<DpaFields>(CDpaPwTable()) {}
CDpaHh::CDpaHh() : CTableDialog<DpaFields>(CDpaHhTable()) {}
CDpaHhA::CDpaHhA() : CTableDialog<DpaFields>(CDpaHhATable()) {}
CDpaWk::CDpaWk() : CTableDialog<DpaFields>(CDpaWkTable()) {}
CDpaDt::CDpaDt() : CTableDialog<DpaFields>(CDpaDtTable()) {}
CDpaSm::CDpaSm() : CTableDialog<DpaFields>(CDpaSmTable()) {}
CDpaSmB::CDpaSmB() : CTableDialog<DpaFields>(CDpaSmBTable()) {}

} // namespace qrx
