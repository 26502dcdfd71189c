/*
 * Builds the row tables of the square wave voltammetry dialogs and the constructors that hand them
 * to CTableDialog. A short SwvClass record goes through SwvTable or SwvMultiTable, which share the
 * square-wave block; Fy has its own maker because its fields live in another struct. Exchange
 * positions are written as numbers here, not looked up in a list, so within one table they must
 * stay free of gaps and repeats when a row is added. The accessor functions build their table once
 * and return the same object to later callers.
 */
#include "series/pulse_step_dialogs/swv_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

constexpr int kIdAmplitude = 154;
// The pulse voltammetry dialogs give 157 to their first pulse width, so an id says what a control
// is only within its own dialog.
constexpr int kIdFrequency = 157;
constexpr int kIdE1On = 1012;
constexpr int kIdSimultaneous = 201;
constexpr int kIdSequential = 202;
constexpr int kIdIndependentCell = 1449;
constexpr int kIdAllOn = 531;
constexpr int kIdAllScan = 1206;
constexpr int kIdAllSens = 517;
constexpr int kIdAllE = 541;
constexpr int kIdCopyToAll = 1760;

// Electrodes 2 to 8, index 0 electrode 2.
constexpr int kOnIds[7] = {521, 524, 525, 526, 527, 528, 530};
constexpr int kScanIds[7] = {1199, 1200, 1201, 1202, 1203, 1204, 1205};
// The ids do not follow the electrode numbers, so they have to be looked up by index and cannot be
// computed from 522.
constexpr int kPotentialIds[7] = {522, 535, 532, 523, 536, 533, 529};
constexpr int kSensIds[7] = {510, 511, 512, 513, 514, 515, 516};
// The sensitivity slot of each electrode's combo: electrode 6's combo (514) fills slot 5,
// electrode 7's (515) slot 4.
constexpr int kSensSlot[7] = {0, 1, 2, 3, 5, 4, 6};
// Electrodes 5 to 8 of series Fy.
constexpr int kAcCouplingIds[4] = {1701, 1702, 1703, 1704};
constexpr int kGain10Ids[4] = {1697, 1698, 1699, 1700};

// The E2 layouts differ in where the exchange puts the second electrode: E2First has its On and
// Scan before the amplitude, E2Last has the whole group after the first sensitivity. MultiCell is
// Multi with an "Independent Cell" check, which shifts the positions after it by one.
enum class Layout { Single, E2First, E2Last, Multi, MultiCell };

// What sets one class apart.
struct SwvClass {
    // The records below fill these members by position, and five doubles follow one another, so a
    // swapped pair would still compile. For {441, ..., 3.276, 0.05, 1, 250, 2, ...} e is 3.276,
    // incr 0.05, the frequency 1 to 250 and electrodes 2.
    int templateId;
    const char* caption;
    Layout layout;
    double e;           // initial and final potential -e..e
    double incr;        // incr E 0.001..incr
    double fLow, fHigh; // frequency
    // Not read for the Single layout, whose records pass 0 when they go through SwvTable.
    double electrodes;  // second electrode, electrodes 2 to 8 and All E: -electrodes..electrodes
    const char* list;   // sensitivity list of every combo
};

constexpr const char* kCaption = "Square Wave Voltammetry Parameters";
constexpr const char* kSevenDecades = "decades 1.e-003 to 1.e-009";
constexpr const char* kHhADecades = "decades 1.e-002 to 1.e-009";
constexpr const char* kLowDecades = "decades 1.e-003 to 1.e-012";
constexpr const char* kLadder = "1-5-2 ladder 1.e-001 to 1.e-012";
constexpr const char* kDtLadder = "1-5-2 ladder 1.e-003 to 5.e-011";

// The square-wave block in template order, with the exchange positions of the amplitude, of
// the sensitivity combo, and `rest`, the one before the final E, the initial E, the frequency,
// the increment and the quiet time, which follow one another.
template <class F>
std::vector<FieldRow<F>> SquareWaveRows(const SwvClass& c, int amplitude, int rest, int sens)
{
    using R = Rows<F>;
    // Rows stand in dialog order, positions do not: with amplitude 1, rest 1 and sens 7 the
    // exchange runs amplitude 1, final E 2, initial E 3, frequency 4, increment 5, quiet time 6,
    // sensitivity 7. Callers must keep amplitude and sens outside rest + 1 to rest + 5. The 0.001
    // lower limits, the 0.5 amplitude limit and the quiet time range are the same for every class.
    return {
        R::Real(kIdInitE, "&Init E (V) ........................", -c.e, c.e, rest + 2, QRX_MEMBER(F, m_fInitE)),
        R::Real(kIdFinalE, "&Final E (V) .....................", -c.e, c.e, rest + 1, QRX_MEMBER(F, m_fFinalE)),
        R::Real(kIdIncrE, "Incr &E (V) ......................", 0.001, c.incr, rest + 4, QRX_MEMBER(F, m_fIncrE)),
        R::Real(kIdAmplitude, "&Amplitude (V) .................", 0.001, 0.5, amplitude, QRX_MEMBER(F, m_fAmplitude)),
        R::Real(kIdFrequency, "&Frequency (Hz) .............", c.fLow, c.fHigh, rest + 3, QRX_MEMBER(F, m_fFrequency)),
        R::Real(kIdQuietTime, "&Quiet Time (sec) ............", 0, 100000, rest + 5, QRX_MEMBER(F, m_fQuietTime)),
        R::List(kIdSens, "&Sensitivity (A/V) ............", sens, QRX_MEMBER(F, m_nSensitivity)).Loads(c.list),
    };
}

template <class F>
void Append(std::vector<FieldRow<F>>& rows, const std::vector<FieldRow<F>>& more)
{
    rows.insert(rows.end(), more.begin(), more.end());
}

using R = Rows<SwvFields>;
using Row = FieldRow<SwvFields>;
// Shorthands bound to SwvFields, which is why the Fy table spells out the full macros with its own
// struct. They are undefined after the last maker that needs them, so that such short names cannot
// rewrite later code.
#define M(m) QRX_MEMBER(SwvFields, m)
#define E(m, i) QRX_ELEMENT(SwvFields, m, i)

// The single layout and the two layouts of one second electrode.
DialogTable<SwvFields> SwvTable(const SwvClass& c)
{
    DialogTable<SwvFields> t{c.templateId, c.caption, 216, 120, {}};
    // The multi-channel layouts must not come here: any layout but Single is given one second
    // electrode below.
    const bool e2First = c.layout == Layout::E2First;
    // With the second electrode first, its potential comes between the amplitude and the final E.
    if (e2First) Append(t.rows, SquareWaveRows<SwvFields>(c, 3, 4, 10));
    else Append(t.rows, SquareWaveRows<SwvFields>(c, 1, 1, 7));
    if (c.layout != Layout::Single) {
        // Fills the positions the square-wave block left open. E2First: On 1, Scan 2, amplitude 3,
        // potential 4, the block 5 to 9, sensitivity 10. E2Last: the block takes 1 to 7, then On
        // 8, Scan 9, potential 10. The second sensitivity is 11 in both.
        const int on = e2First ? 1 : 8, scan = e2First ? 2 : 9, potential = e2First ? 4 : 10, sens = 11;
        Append(t.rows, {
                           R::Group("Electrode 2"),
                           R::Real(kIdE2Potential, "Potential (V) ...........", -c.electrodes, c.electrodes, potential,
                                   M(m_fE2)),
                           R::List(kIdSens2, "Sensitivity (A/V) ......", sens, M(m_nE2Sens)).Loads(c.list),
                           R::Check(kIdE2On, "On", on, M(m_bE2On)),
                           R::Check(kIdE2ScanBox, "Scan", scan, M(m_bE2Scan)).Toggles(kIdE2Potential),
                           R::EndGroup(),
                       });
    }
    t.rows.push_back(R::Buttons(platform::IDOK));
    return t;
}

// The multi-channel layouts: electrodes 2 to 8 and the "Channel 2-8 All " row.
DialogTable<SwvFields> SwvMultiTable(const SwvClass& c)
{
    const bool cell = c.layout == Layout::MultiCell;
    DialogTable<SwvFields> t{c.templateId, c.caption, 680, 220, {R::Columns(4)}};
    auto& rows = t.rows;
    // Positions 1 to 29 belong to the electrodes, apart from 15 for the first sensitivity. The
    // amplitude follows at 30 and the rest of the block takes 31 to 35.
    Append(rows, SquareWaveRows<SwvFields>(c, 30, 30, 15));
    rows.push_back(R::Check(kIdE1On, "E1 On", 36, M(m_bE1On)));
    if (cell) rows.push_back(R::Check(kIdIndependentCell, "Independent Cell", 38, M(m_bIndependentCell)));
    rows.push_back(R::Group("Scan Mode"));
    rows.push_back(R::Radio(kIdSimultaneous, "Simultaneous", 37, M(m_nScanMode)));
    rows.push_back(R::RadioNext(kIdSequential, "Sequential"));
    rows.push_back(R::EndGroup());
    for (int k = 0; k < 7; ++k) {
        // Opens a column at k = 0, 3 and 6. With the first column already in use that makes the
        // four declared above; the last holds electrode 8 and the "All" group.
        if (k % 3 == 0) rows.push_back(R::NextColumn());
        const int slot = kSensSlot[k];
        rows.push_back(R::Group("Electrode " + std::to_string(k + 2)));
        rows.push_back(R::Real(kPotentialIds[k], "Potential (V) ...........", -c.electrodes, c.electrodes, 23 + k,
                               E(m_fElecE, k)));
        // The position follows the slot, not the electrode: k = 4 (electrode 6) has slot 5 and
        // position 21, k = 5 (electrode 7) has slot 4 and position 20. Over the seven electrodes
        // this covers 16 to 22 once each.
        rows.push_back(R::List(kSensIds[k], "Sensitivity (A/V) .....", 16 + slot, E(m_nElecSens, slot)).Loads(c.list));
        rows.push_back(R::Check(kOnIds[k], "On", 1 + k, E(m_bElecOn, k)));
        rows.push_back(R::Check(kScanIds[k], "Scan", 8 + k, E(m_bElecScan, k)).Toggles(kPotentialIds[k]));
        rows.push_back(R::EndGroup());
    }
    // "Independent Cell" takes position 38 when present, so the four "All" fields occupy 39 to 42
    // with it and 38 to 41 without it.
    const int all = cell ? 39 : 38;
    rows.push_back(R::Group("Channel 2-8 All "));
    rows.push_back(R::Real(kIdAllE, "E2-8 (V):", -c.electrodes, c.electrodes, all + 3, M(m_fAllE)));
    // The button exchanges no value and so takes no position. The array names here and in the
    // SetsAll calls are strings and must follow any renaming in SwvFields.
    rows.push_back(R::CopyToAll(kIdCopyToAll, "^", kIdAllE, "m_fElecE"));
    rows.push_back(
        R::List(kIdAllSens, "Sensitivity (A/V):", all + 2, M(m_nAllSens)).Loads(c.list).SetsAll("m_nElecSens"));
    rows.push_back(R::Check(kIdAllOn, "On", all, M(m_bAllOn)).SetsAll("m_bElecOn"));
    rows.push_back(R::Check(kIdAllScan, "Scan", all + 1, M(m_bAllScan)).SetsAll("m_bElecScan"));
    rows.push_back(R::EndGroup());
    rows.push_back(R::EndColumns());
    rows.push_back(R::Buttons(platform::IDOK));
    return t;
}

#undef M
#undef E

} // namespace

const DialogTable<SwvFields>& SwvMuTable()
{
    // A function-local static is built on the first call, with initialisation guarded by the
    // language if threads race, and lasts until the program ends. The returned reference therefore
    // stays valid for the dialogs constructed from it. The other accessors work the same way.
    static const auto t = SwvMultiTable(
        {441, "Parameters for Square Wave Voltammetry", Layout::Multi, 3.276, 0.05, 1, 250, 2, kSevenDecades});
    return t;
}
const DialogTable<SwvFields>& SwvMuATable()
{
    static const auto t = SwvMultiTable({687, kCaption, Layout::MultiCell, 10, 0.05, 1, 100000, 10, kSevenDecades});
    return t;
}
const DialogTable<SwvFields>& SwvPwTable()
{
    static const auto t = SwvTable({466, kCaption, Layout::Single, 10, 0.05, 0.1, 10000, 0, "Pw list"});
    return t;
}
const DialogTable<SwvFields>& SwvHhTable()
{
    static const auto t = SwvTable({491, kCaption, Layout::Single, 2, 0.02, 1, 5000, 0, kSevenDecades});
    return t;
}
const DialogTable<SwvFields>& SwvHh02Table()
{
    // Initial and final E and the second potential share the limit 2, but they come from separate
    // members of the record, so a change to one does not move the other.
    static const auto t = SwvTable({492, kCaption, Layout::E2First, 2, 0.04, 1, 5000, 2, kSevenDecades});
    return t;
}
const DialogTable<SwvFields>& SwvHh02ATable()
{
    static const auto t = SwvTable({619, kCaption, Layout::E2First, 2.4, 0.04, 1, 5000, 2.4, kHhADecades});
    return t;
}
const DialogTable<SwvFields>& SwvHhATable()
{
    static const auto t = SwvTable({618, kCaption, Layout::Single, 2.4, 0.02, 1, 5000, 0, kHhADecades});
    return t;
}
const DialogTable<SwvFields>& SwvWkTable()
{
    // The lambda lets the table be adjusted before it is frozen as const. SwvTable knows fixed
    // lists only, so the sensitivity row is found by its id and given a choice: selector 0 loads
    // the ladder, other values the "PwA list".
    static const auto t = [] {
        DialogTable<SwvFields> d = SwvTable({250, kCaption, Layout::Single, 10, 0.05, 1, 100000, 0, kLadder});
        for (Row& r : d.rows)
            if (r.id == kIdSens) r = r.LoadsBy(QRX_MEMBER(SwvFields, m_nSensList), {{0, kLadder}}, "PwA list");
        // Added after the loop because growing the vector inside it would invalidate the loop's
        // iterators. The row makes the selector part of the table though no control shows it.
        d.rows.push_back(R::Member(QRX_MEMBER(SwvFields, m_nSensList)));
        return d;
    }();
    return t;
}
const DialogTable<SwvFields>& SwvBpTable()
{
    static const auto t = [] {
        // Selector values start at 1 here, unlike the Wk table where 0 has a list of its own. The
        // constructor of CSwvBp therefore sets the selector to 1.
        DialogTable<SwvFields> d = SwvTable({214, kCaption, Layout::Single, 10, 0.05, 1, 100000, 0, kLadder});
        // Any other selector loads nothing.
        for (Row& r : d.rows)
            if (r.id == kIdSens)
                r = r.LoadsBy(QRX_MEMBER(SwvFields, m_nSensList), {{1, "decades 1.e-001 to 1.e-012"}, {2, kLadder}},
                              "");
        d.rows.push_back(R::Member(QRX_MEMBER(SwvFields, m_nSensList)));
        return d;
    }();
    return t;
}
const DialogTable<SwvFields>& SwvBpBTable()
{
    // The second electrode is exchanged after the first sensitivity, in positions 8 to 11, which
    // leaves the first seven positions as in the Single tables.
    static const auto t = SwvTable({535, kCaption, Layout::E2Last, 10, 0.05, 1, 100000, 10, kLadder});
    return t;
}
const DialogTable<SwvFields>& SwvDt00Table()
{
    static const auto t = SwvTable({215, kCaption, Layout::Single, 2, 0.02, 1, 40, 0, kDtLadder});
    return t;
}
const DialogTable<SwvFields>& SwvDt02Table()
{
    static const auto t = SwvTable({216, kCaption, Layout::E2First, 2, 0.04, 1, 40, 2, kDtLadder});
    return t;
}
const DialogTable<SwvFields>& SwvSm00Table()
{
    static const auto t = SwvTable({322, kCaption, Layout::Single, 3.275, 0.02, 1, 40, 0, kLowDecades});
    return t;
}
const DialogTable<SwvFields>& SwvSm00BTable()
{
    static const auto t = SwvTable({564, kCaption, Layout::Single, 10, 0.05, 1, 10000, 0, kLowDecades});
    return t;
}
const DialogTable<SwvFields>& SwvSm02Table()
{
    static const auto t = SwvTable({323, kCaption, Layout::E2First, 3.275, 0.02, 1, 40, 3.275, kLowDecades});
    return t;
}
const DialogTable<SwvFields>& SwvSm02BTable()
{
    static const auto t = SwvTable({565, kCaption, Layout::E2Last, 10, 0.05, 1, 10000, 10, kLowDecades});
    return t;
}

const DialogTable<SwvFyFields>& SwvFyTable()
{
    using F = SwvFyFields;
    using RF = Rows<F>;
    static const DialogTable<F> t = [] {
        // Used as a holder of ranges, caption and list. The layout is not read, because this table
        // is not made by SwvTable, but electrodes is, for the potentials of electrodes 2 to 4.
        const SwvClass c{852, kCaption, Layout::Single, 10, 0.05, 1, 100000, 10, kSevenDecades};
        DialogTable<F> d{c.templateId, c.caption, 500, 220, {RF::Columns(3)}};
        auto& rows = d.rows;
        // Electrodes 2 to 4 and the first sensitivity use 1 to 13, so the amplitude is at 14 and
        // the block ends with the quiet time at 19.
        Append(rows, SquareWaveRows<F>(c, 14, 14, 7));
        rows.push_back(RF::Check(kIdE1On, "E1 On", 20, QRX_MEMBER(F, m_bE1On)));
        rows.push_back(RF::NextColumn());
        for (int k = 0; k < 3; ++k) {
            rows.push_back(RF::Group("Electrode " + std::to_string(k + 2)));
            rows.push_back(RF::Real(kPotentialIds[k], "Potential (V) ...........", -c.electrodes, c.electrodes, 11 + k,
                                    QRX_ELEMENT(F, m_fElecE, k)));
            // k serves as the slot directly: the crossing of slots concerns electrodes 6 and 7,
            // which have no sensitivity combo in this dialog.
            rows.push_back(
                RF::List(kSensIds[k], "Sensitivity (A/V) .....", 8 + k, QRX_ELEMENT(F, m_nElecSens, k)).Loads(c.list));
            rows.push_back(RF::Check(kOnIds[k], "On", 1 + k, QRX_ELEMENT(F, m_bElecOn, k)));
            rows.push_back(
                RF::Check(kScanIds[k], "Scan", 4 + k, QRX_ELEMENT(F, m_bElecScan, k)).Toggles(kPotentialIds[k]));
            rows.push_back(RF::EndGroup());
        }
        rows.push_back(RF::NextColumn());
        for (int j = 0; j < 4; ++j) {
            rows.push_back(RF::Group("Electrode " + std::to_string(j + 5)));
            // Three positions per electrode, in the order AC Coupling, Gain 10, On: electrode 5
            // has 23 to 25 and electrode 8 has 32 to 34. The On boxes of electrodes 2 to 4 come
            // much earlier, at 1 to 3, though they fill the same array.
            rows.push_back(RF::Check(kAcCouplingIds[j], "AC Coupling", 23 + 3 * j, QRX_ELEMENT(F, m_bAcCoupling, j)));
            rows.push_back(RF::Check(kGain10Ids[j], "Gain 10", 24 + 3 * j, QRX_ELEMENT(F, m_bGain10, j)));
            rows.push_back(RF::Check(kOnIds[3 + j], "On", 25 + 3 * j, QRX_ELEMENT(F, m_bElecOn, 3 + j)));
            rows.push_back(RF::EndGroup());
        }
        // Shown above the scan mode radios but exchanged after them, 22 against 21.
        rows.push_back(RF::Check(kIdIndependentCell, "Independent Cell", 22, QRX_MEMBER(F, m_bIndependentCell)));
        rows.push_back(RF::Group("Scan Mode"));
        rows.push_back(RF::Radio(kIdSimultaneous, "Simultaneous", 21, QRX_MEMBER(F, m_nScanMode)));
        rows.push_back(RF::RadioNext(kIdSequential, "Sequential"));
        rows.push_back(RF::EndGroup());
        rows.push_back(RF::EndColumns());
        rows.push_back(RF::Buttons(platform::IDOK));
        return d;
    }();
    return t;
}

// Set in the body because an inherited member cannot appear in the initialiser list. The value
// equals the default of m_nAllSens in MultiElectrodePulseFields.
CSwvMu::CSwvMu() : CTableDialog<SwvFields>(SwvMuTable()) { m_nAllSens = 3; }
CSwvMuA::CSwvMuA() : CTableDialog<SwvFields>(SwvMuATable()) { m_nAllSens = 3; }
CSwvPw::CSwvPw() : CTableDialog<SwvFields>(SwvPwTable()) {}
CSwvHh::CSwvHh() : CTableDialog<SwvFields>(SwvHhTable()) {}
CSwvHh02::CSwvHh02() : CTableDialog<SwvFields>(SwvHh02Table()) {}
CSwvHh02A::CSwvHh02A() : CTableDialog<SwvFields>(SwvHh02ATable()) {}
CSwvHhA::CSwvHhA() : CTableDialog<SwvFields>(SwvHhATable()) {}
CSwvWk::CSwvWk() : CTableDialog<SwvFields>(SwvWkTable()) {}
// Starts with the list "decades 1.e-001 to 1.e-012". A caller may choose 2 for the ladder; 0 would
// leave the sensitivity combo without a list.
CSwvBp::CSwvBp() : CTableDialog<SwvFields>(SwvBpTable()) { m_nSensList = 1; }
CSwvBpB::CSwvBpB() : CTableDialog<SwvFields>(SwvBpBTable()) {}
CSwvDt00::CSwvDt00() : CTableDialog<SwvFields>(SwvDt00Table()) {}
CSwvDt02::CSwvDt02() : CTableDialog<SwvFields>(SwvDt02Table()) {}
CSwvSm00::CSwvSm00() : CTableDialog<SwvFields>(SwvSm00Table()) {}
CSwvSm00B::CSwvSm00B() : CTableDialog<SwvFields>(SwvSm00BTable()) {}
CSwvSm02::CSwvSm02() : CTableDialog<SwvFields>(SwvSm02Table()) {}
CSwvSm02B::CSwvSm02B() : CTableDialog<SwvFields>(SwvSm02BTable()) {}
CSwvFy::CSwvFy() : CTableDialog<SwvFyFields>(SwvFyTable()) {}

} // namespace qrx
