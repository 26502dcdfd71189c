/*
 * Builds the row tables of the triple pulse amperometry dialogs and the constructors that hand
 * them to CTableDialog. Two builders do the work: one for a single working electrode, one for
 * several electrodes, and both take a small parameter struct and share the three potential groups.
 * Each builder first collects rows in the order they are laid out, then gives ExchangeOrder a
 * separate list of control ids, and returns the finished table. Accessor functions keep one table
 * per class in a function-local static, so it is built on the first call and shared by later
 * dialogs of that class.
 */
#include "series/pulse_step_dialogs/tpa_dialogs.h"

#include "series/pulse_step_dialogs/pulse_amperometry_rows.h"

namespace qrx {

namespace {

using namespace pulse_amp;

// The two wordings are not interchangeable by layout: CTpaMu and CTpaHh use the second, the
// remaining classes the first.
constexpr const char* kCaption = "Triple Pulse Amperometry Parameters";
constexpr const char* kCaptionFor = "Parameters for Triple Pulse Amperometry";

// The three "Potential n" groups: potential, duration (the third from 0.01 s) and, in the
// third, the increment; `first` is the Open Circuit box of group 1 (none: no box).
template <class F>
std::vector<FieldRow<F>> PotentialGroups(double e, double durationMax, int e2Id, int e3Id,
                                         std::vector<FieldRow<F>> first = {})
{
    using R = Rows<F>;
    // Group 1 is left open here so that the rows in `first` land inside it, below the duration;
    // the next append closes it.
    std::vector<FieldRow<F>> rows = {
        R::Group("Potential 1"),
        R::Real(531, "E (V) ..................", -e, e, 0, QRX_MEMBER(F, m_fPotE1)),
        R::Real(524, "Duration (s) .......", 0, durationMax, 0, QRX_MEMBER(F, m_fPotT1)),
    };
    Append(rows, first);
    // The ids of potentials 2 and 3 are parameters because the two builders use different
    // controls: 522 and 535 for one electrode, 537 and 539 for several. The third duration cannot
    // be zero; with a maximum of 20 its range is 0.01 to 20 s, while the first two run from 0 to
    // 20 s.
    Append(rows, {
                     R::EndGroup(),
                     R::Group("Potential 2"),
                     R::Real(e2Id, "E (V) ..................", -e, e, 0, QRX_MEMBER(F, m_fPotE2)),
                     R::Real(525, "Duration (s) .......", 0, durationMax, 0, QRX_MEMBER(F, m_fPotT2)),
                     R::EndGroup(),
                     R::Group("Potential 3"),
                     R::Real(e3Id, "E (V) ..................", -e, e, 0, QRX_MEMBER(F, m_fPotE3)),
                     R::Real(526, "Duration (s) .......", 0.01, durationMax, 0, QRX_MEMBER(F, m_fPotT3)),
                     R::Real(153, "Incr E (V) ...........", 0, 0.02, 0, QRX_MEMBER(F, m_fIncrE)),
                     R::EndGroup(),
                 });
    return rows;
}

// Selects whether the run length is a whole number in m_nCycles (control 128) or a real number in
// m_fRunTime (control 158), both from 10 to 100000. The member not selected gets no row. The
// choice also selects the id order.
enum class Layout { Cycles, RunTime };

// Filled by position from the macro lines at the end, so the field order must match them. Swapping
// two of the three flags would still compile and silently change the dialogs.
struct SingleClass {
    int templateId;
    const char* caption;
    Layout layout;
    double e;           // potentials, Init E and Final E: -e..e
    double durationMax; // durations 1 and 2 from 0, 3 from 0.01 s
    const char* list;   // "" chosen by m_nSensList
    bool openCircuit;   // 450 is "Open Circuit" in group 1
    bool toggles;       // ... and disables the first potential while checked
    bool trigger;       // External Trigger Start (451 beside the Open Circuit box, else 450)
};

DialogTable<TpaFields> SingleTable(const SingleClass& c)
{
    using F = TpaFields;
    using R = Rows<F>;
    std::vector<FieldRow<F>> first;
    // `toggles` counts only when the box exists. With it the box is tied to control 531, the first
    // potential; without it, as in CTpaSmB, that field stays editable.
    if (c.openCircuit) {
        FieldRow<F> oc = R::Check(450, "Open Circuit", 0, QRX_MEMBER(F, m_bOpenCircuit));
        first.push_back(c.toggles ? oc.Toggles(531) : oc);
    }
    std::vector<FieldRow<F>> rows = {R::Columns(2)};
    Append(rows, PotentialGroups<F>(c.e, c.durationMax, 522, 535, first));
    rows.push_back(R::NextColumn());
    rows.push_back(R::Real(134, "&Init E (V) ......................", -c.e, c.e, 0, QRX_MEMBER(F, m_fInitE)));
    rows.push_back(R::Real(135, "Final E (V) ....................", -c.e, c.e, 0, QRX_MEMBER(F, m_fFinalE)));
    if (c.layout == Layout::Cycles)
        rows.push_back(R::Whole(128, "Number of Cycles ...........", 10, 100000, 0, QRX_MEMBER(F, m_nCycles)));
    else rows.push_back(R::Real(158, "Running &Time (sec) ........", 10, 100000, 0, QRX_MEMBER(F, m_fRunTime)));
    rows.push_back(R::Real(139, "&Quiet Time (sec) .............", 0, 100000, 0, QRX_MEMBER(F, m_fQuietTime)));
    rows.push_back(ScalesRow<F>("Scales &during Run ........."));
    FieldRow<F> sens = R::List(321, "&Sensitivity (A/V) .............", 0, QRX_MEMBER(F, m_nSensitivity));
    // A named list is loaded directly. An empty name makes the choice depend on m_nSensList: 0
    // loads the ladder, other values the "PwA list".
    sens = *c.list ? sens.Loads(c.list) : sens.LoadsBy(QRX_MEMBER(F, m_nSensList), {{0, kLadder}}, "PwA list");
    rows.push_back(sens);
    if (c.trigger)
        rows.push_back(R::Check(c.openCircuit ? 451 : 450, "&External Trigger Start", 0, QRX_MEMBER(F, m_bExtTrigger)));
    rows.push_back(R::EndColumns());
    // The list selector has no control of its own, so it gets a bare member row, and only where
    // the sensitivity combo depends on it.
    if (!*c.list) rows.push_back(R::Member(QRX_MEMBER(F, m_nSensList)));
    rows.push_back(R::Buttons(0));

    // This differs from the layout: Final E (135) comes before Init E (134), for example. Id 450
    // is the Open Circuit box in the Cycles order but the trigger in the RunTime order. That holds
    // because the Cycles classes below have the Open Circuit box and the RunTime classes do not; a
    // new class must keep to this pairing.
    std::vector<int> order;
    if (c.layout == Layout::Cycles) order = {450, 128, 531, 522, 535, 135, 134, 153, 139, 524, 525, 526, 321, 377};
    else {
        if (c.trigger) order.push_back(450);
        for (int id : {531, 522, 535, 135, 134, 153, 139, 158, 524, 525, 526, 321, 377}) order.push_back(id);
    }
    // Next to an Open Circuit box the trigger is 451 and goes last; for CTpaSmB the list ends 321,
    // 377, 451.
    if (c.layout == Layout::Cycles && c.trigger) order.push_back(451);
    ExchangeOrder(rows, order);
    return {c.templateId, c.caption, 360, 160, rows};
}

// `e` bounds the three potentials, Init E and Final E; `elecE` bounds the potentials of the
// further electrodes. CTpaMuA, for instance, allows 3.276 V either way for the first and 10 V for
// the second.
struct MultiClass {
    int templateId;
    const char* caption;
    double e, elecE;
    bool generationA; // Scan Mode and Independent Cell
    bool allRow;      // the "Channel 2-8 All " row
};

// `n` must equal the array size of F: 7 for TpaMuFields, 3 for TpaFyFields. The tests on `n` are
// ordinary run-time ones, so every branch is compiled for both types, and both need all the
// members named here.
template <class F>
DialogTable<F> MultiTable(const MultiClass& c, int n)
{
    using R = Rows<F>;
    std::vector<FieldRow<F>> rows = {R::Columns(3)};
    Append(rows, PotentialGroups<F>(c.e, 32, 537, 539));
    // With the all row, these controls go in the first column under the potentials; without it,
    // they follow the electrode groups, after the columns are closed.
    if (c.generationA && c.allRow)
        Append(rows, {
                         R::Check(kIdIndependentCell, "Independent Cell", 0, QRX_MEMBER(F, m_bIndependentCell)),
                         R::Group("Scan Mode"),
                         R::Radio(kIdSimultaneous, "Simultaneous", 0, QRX_MEMBER(F, m_nScanMode)),
                         R::RadioNext(kIdSequential, "Sequential"),
                         R::EndGroup(),
                     });
    Append(rows,
           {
               R::NextColumn(),
               R::Real(134, "&Init E (V) ......................", -c.e, c.e, 0, QRX_MEMBER(F, m_fInitE)),
               R::Real(135, "Final E (V) ....................", -c.e, c.e, 0, QRX_MEMBER(F, m_fFinalE)),
               R::Whole(128, "Number of Cycles ...........", 10, 100000, 0, QRX_MEMBER(F, m_nCycles)),
               R::Real(139, "&Quiet Time (sec) .............", 0, 100000, 0, QRX_MEMBER(F, m_fQuietTime)),
               ScalesRow<F>("Scales &during Run ........."),
               R::List(321, "&Sensitivity (A/V) .............", 0, QRX_MEMBER(F, m_nSensitivity)).Loads(kSevenDecades),
               R::Check(kIdE1On, "E1 On", 0, QRX_MEMBER(F, m_bE1On)),
               R::EndColumns(),
           });
    AddElectrodeGroups<F>(rows, n, c.elecE, kTpaElecOnIds, kSevenDecades);
    if (n == 3) {
        for (int k = 0; k < 4; ++k) {
            // Starts a new block of three columns at k = 0 and k = 3, so electrodes 5, 6 and 7
            // stand side by side and electrode 8 begins the next block. Each pass leaves its block
            // open; the EndColumns after the loop closes the last one.
            if (k % 3 == 0) rows.insert(rows.end(), {R::EndColumns(), R::Columns(3)});
            else rows.push_back(R::NextColumn());
            Append(rows, FyOuterGroup<F>(k, 527 + k, QRX_ELEMENT(F, m_bElecOn5to8, k)));
        }
    }
    if (c.allRow) {
        rows.push_back(R::NextColumn());
        Append(rows, AllGroup<F>(c.elecE, 534, 538, kSevenDecades));
    }
    rows.push_back(R::EndColumns());
    if (c.generationA && !c.allRow)
        Append(rows, {
                         R::Check(kIdIndependentCell, "Independent Cell", 0, QRX_MEMBER(F, m_bIndependentCell)),
                         R::Group("Scan Mode"),
                         R::Radio(kIdSimultaneous, "Simultaneous", 0, QRX_MEMBER(F, m_nScanMode)),
                         R::RadioNext(kIdSequential, "Sequential"),
                         R::EndGroup(),
                     });
    rows.push_back(R::Buttons(0));

    // The electrode block goes first, then the common fields, then the ids of the optional parts.
    // Each condition below repeats the one that added the rows, so a change to one must be made in
    // both places.
    std::vector<int> order = ElectrodeBlockOrder(kTpaElecOnIds, n, n);
    for (int id : {128, 531, 537, 539, 135, 134, 153, 139, 524, 525, 526, 377, 1012}) order.push_back(id);
    if (c.generationA) order.insert(order.end(), {201, 1449});
    if (c.allRow) order.insert(order.end(), {538, 1206, 517, 534});
    // The On boxes of electrodes 5 to 8 are 527 to 530, the same sum as in the row loop; they fit
    // exactly between duration 526 and potential 531.
    if (n == 3)
        for (int k = 0; k < 4; ++k) order.insert(order.end(), {kAcCouplingIds[k], kGain10Ids[k], 527 + k});
    ExchangeOrder(rows, order);
    return {c.templateId, c.caption, 440, 200, rows};
}

} // namespace

const DialogTable<TpaMuFields>& CTpaMuTable()
{
    static const auto t = MultiTable<TpaMuFields>({443, kCaptionFor, 3.276, 2, false, true}, 7);
    return t;
}
const DialogTable<TpaMuFields>& CTpaMuATable()
{
    static const auto t = MultiTable<TpaMuFields>({690, kCaption, 3.276, 10, true, true}, 7);
    return t;
}
const DialogTable<TpaFyFields>& CTpaFyTable()
{
    static const auto t = MultiTable<TpaFyFields>({853, kCaption, 3.276, 2, true, false}, 3);
    return t;
}
CTpaMu::CTpaMu() : CTableDialog<TpaMuFields>(CTpaMuTable()) {}
CTpaMuA::CTpaMuA() : CTableDialog<TpaMuFields>(CTpaMuATable()) {}
CTpaFy::CTpaFy() : CTableDialog<TpaFyFields>(CTpaFyTable()) {}

// Defines the accessor and the constructor of one class; the header must already declare both
// through QRX_TPA_CLASS. The variable arguments keep the commas of the initializer list together,
// so they reach SingleClass as one braced list.
#define QRX_TPA_SINGLE(Name, ...)                                                                                      \
    const DialogTable<TpaFields>& Name##Table()                                                                        \
    {                                                                                                                  \
        static const auto t = SingleTable({__VA_ARGS__});                                                              \
        return t;                                                                                                      \
    }                                                                                                                  \
    Name::Name() : CTableDialog<TpaFields>(Name##Table()) {}

// class: template, caption, layout, E, duration maximum, list, Open Circuit box, its toggle,
// trigger.
QRX_TPA_SINGLE(CTpaPw, 468, kCaption, Layout::Cycles, 10, 32, "Pw list", true, true, false)
QRX_TPA_SINGLE(CTpaHh, 495, kCaptionFor, Layout::RunTime, 2, 20, "decades 1.e-003 to 1.e-009", false, false, false)
QRX_TPA_SINGLE(CTpaHhA, 626, kCaption, Layout::RunTime, 2.4, 20, "decades 1.e-002 to 1.e-009", false, false, false)
QRX_TPA_SINGLE(CTpaWk, 217, kCaption, Layout::Cycles, 10, 32, "", true, true, false)
QRX_TPA_SINGLE(CTpaDt, 218, kCaption, Layout::RunTime, 2, 32, "1-5-2 ladder 1.e-003 to 5.e-011", false, false, true)
QRX_TPA_SINGLE(CTpaSm, 324, kCaption, Layout::RunTime, 3.275, 32, "decades 1.e-003 to 1.e-012", false, false, true)
QRX_TPA_SINGLE(CTpaSmB, 570, kCaption, Layout::Cycles, 10, 32, "decades 1.e-003 to 1.e-012", true, false, true)

} // namespace qrx
