/*
 * Builds the control tables for 25 chronoamperometry dialogs and registers a factory for each. A
 * CaClass value carries what differs between dialogs; BaseRows turns it into nine common input
 * rows, and CaTable, MuTable or CCaFyTable adds electrode groups, checks and buttons before
 * applying the exchange order. Each table is a function-local static built on the first call, and
 * the dialog's constructor hands it to CTableDialog. The shared order vectors are initialised at
 * program start, so a table function must not be called from another file's static initialiser.
 */
#include "series/pulse_step_dialogs/chrono_ca_dialogs.h"

#include "series/pulse_step_dialogs/chrono_rows.h"
#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using namespace chrono;

// Both ids appear again as plain numbers in the order lists below, 1113 for the QCM check and 1233
// for the Step box, so a changed id has to be changed there too.
constexpr int kIdQcmOn = 1113;
constexpr int kIdE2StepHh = 1233; // the hand-held two-electrode dialogs' Step box

constexpr const char* kCaption = "Chronoamperometry Parameters";
constexpr const char* kCaptionFor = "Parameters for Chronoamperometry";
// Label text only: nothing in this code compares the sample interval with 0.005. CCaWkA and CCaBpA
// pass their own text, which names 0.01 s.
constexpr const char* kAux005 = "Auxiliary Signal Recording When Sample Interval >= 0.005 s";

// What sets one dialog apart: template, caption, ranges, lists and exchange order.
struct CaClass {
    int templateId;
    const char* caption;
    double e;     // High, Init and Low E: -e..e
    // 0 in the one-electrode classes, whose tables do not call E2Group and so do not read it.
    double e2;    // electrode potentials: -e2..e2
    int steps;    // 1..steps
    double pwMin; // pulse width pwMin..1000
    double siLow, siHigh;
    // Null, as in CCaBpE, makes BaseRows leave the list open; CaTable then lets m_nSensList choose
    // it.
    const char* sens;  // list of 321
    // Null counts only where E2Group is called, and there hands the choice to m_nSensList.
    // One-electrode classes also pass null, but have no such row.
    const char* sens2; // list of 510 (the second electrode's, or electrodes 2..8's)
    // Control ids, one for each input; group headings, column marks and buttons have no entry. The
    // nine ids of kBaseOrder go with the nine rows of BaseRows, so a table that gains an input
    // needs its id here too.
    std::vector<int> order;
};

// The base template's rows, in template order: potentials, polarity, steps, times, sensitivity.
template <class F>
std::vector<FieldRow<F>> BaseRows(const CaClass& c)
{
    using R = Rows<F>;
    std::vector<FieldRow<F>> rows = {
        R::Real(kIdInitE, "&Init E (V) ........................", -c.e, c.e, 0, QRX_MEMBER(F, m_fInitE)),
        R::Real(kIdHighE, "&High E (V) .....................", -c.e, c.e, 0, QRX_MEMBER(F, m_fHighE)),
        R::Real(kIdLowE, "&Low E (V) ......................", -c.e, c.e, 0, QRX_MEMBER(F, m_fLowE)),
        R::List(kIdPolarity, "Initial Step &Polarity.........", 0, QRX_MEMBER(F, m_nInitPolarity))
            .Loads("step polarity")
            .Sorted(),
        R::Whole(kIdSegments, "&Number of Steps ...........", 1, c.steps, 0, QRX_MEMBER(F, m_nSteps)),
        R::Real(152, "Pulse &Width (sec) ..........", c.pwMin, 1000, 0, QRX_MEMBER(F, m_fPulseWidth)),
        R::Real(kIdSampleInterval, "Sample Inter&val (sec) ....", c.siLow, c.siHigh, 0,
                QRX_MEMBER(F, m_fSampleInterval)),
        R::Real(kIdQuietTime, "&Quiet Time (sec) ............", 0, 100000, 0, QRX_MEMBER(F, m_fQuietTime)),
    };
    FieldRow<F> sens = R::List(kIdSens, "&Sensitivity (A/V) ............", 0, QRX_MEMBER(F, m_nSensitivity));
    if (c.sens) sens = sens.Loads(c.sens); // else chosen by CCaBpE's list selector (CaTable)
    // Must stay the last row: CaTable reaches it through rows.back() when c.sens is null.
    rows.push_back(sens);
    return rows;
}

using R = Rows<CaFields>;
using Row = FieldRow<CaFields>;
// Bound to CaFields, so it serves only the non-template helpers and tables; the templates pass
// their own struct F to QRX_MEMBER.
#define M(m) QRX_MEMBER(CaFields, m)

Row Aux(const char* text) { return R::Check(kIdAuxRecording, text, 0, M(m_bAuxSignal)); }
Row Qcm(const char* text) { return R::Check(kIdQcmOn, text, 0, M(m_bQcmOn)); }

// The second electrode's Step box `id`: while it is set the potential is disabled.
Row StepBox(int id) { return R::Check(id, "Step", 0, M(m_bE2Step)).Toggles(kIdE2Potential); }

// The "Electrode 2" group, with its Step box `stepId` inside (0: none there).
std::vector<Row> E2Group(const CaClass& c, int stepId)
{
    // With no fixed list, selector values 1 and 2 load the same decades here, whereas the main
    // list in CaTable has a separate choice for 2.
    Row sens = R::List(kIdSens2, "Sensitivity (A/V) ......", 0, M(m_nE2Sens));
    if (c.sens2) sens = sens.Loads(c.sens2);
    else
        sens = sens.LoadsBy(
            M(m_nSensList),
            {{0, "decades 1.e-003 to 1.e-012"}, {1, "decades 1.e-001 to 1.e-012"}, {2, "decades 1.e-001 to 1.e-012"}},
            "");
    std::vector<Row> rows = {
        R::Group("Electrode 2"),
        R::Real(kIdE2Potential, "Potential (V) ...........", -c.e2, c.e2, 0, M(m_fE2)),
        sens,
        R::Check(kIdE2On, "On", 0, M(m_bE2On)),
    };
    // Pushed before EndGroup so that the box lies inside the group. Callers pass 0 when there is
    // no Step box, as in CCaBp, or when it belongs elsewhere, as in CCaHh02.
    if (stepId) rows.push_back(StepBox(stepId));
    rows.push_back(R::EndGroup());
    return rows;
}

// Lays out a one- or two-electrode dialog as base rows, added rows, buttons, then afterButtons.
// CCaHh02 thus gets nine base rows, the Electrode 2 group, the buttons and finally its Step box.
DialogTable<CaFields> CaTable(const CaClass& c, std::vector<Row> added, std::vector<Row> afterButtons = {})
{
    DialogTable<CaFields> t{c.templateId, c.caption, 222, 150, BaseRows<CaFields>(c)};
    // Has to run before anything is appended, while the sensitivity row is still the last;
    // afterwards back() would be a different row.
    if (!c.sens)
        t.rows.back() = t.rows.back().LoadsBy(M(m_nSensList),
                                              {{0, "decades 1.e-003 to 1.e-012"},
                                               {1, "decades 1.e-001 to 1.e-012"},
                                               {2, "2.e-001 and decades 1.e-002 to 1.e-012"}},
                                              "");
    Append(t.rows, added);
    t.rows.push_back(R::Buttons(platform::IDOK));
    Append(t.rows, afterButtons);
    // Applied last, when the rows from all three sources are in place.
    ExchangeOrder(t.rows, c.order);
    return t;
}

// The exchange orders several classes share.
const std::vector<int> kBaseOrder = {128, 149, 134, 150, 152, 139, 138, 436, 321};
// kBaseOrder with 1062, the auxiliary recording check, put in front.
const std::vector<int> kAuxFirstOrder = {1062, 128, 149, 134, 150, 152, 139, 138, 436, 321};
// The same nine ids as kBaseOrder with 436 and 321 moved to the front. Its users append the ids of
// their option checks through With.
const std::vector<int> kPolarityFirstOrder = {436, 321, 128, 149, 134, 150, 152, 139, 138};
// Nine base ids plus 521, 510 and 522 for the second electrode. There is no Step id among them, so
// CCaDt02 uses the list unchanged while CCaHh02 and CCaHh02A append 1233.
const std::vector<int> kHh02Order = {521, 436, 321, 510, 128, 522, 149, 134, 150, 152, 139, 138};
// The ten ids of kAuxFirstOrder followed by the four of an Electrode 2 group that contains its
// Step box.
const std::vector<int> kStepE2Order = {1062, 128, 149, 134, 150, 152, 139, 138, 436, 321, 521, 510, 522, 538};

// Takes the order by value, so the shared constant stays unchanged. With(kPolarityFirstOrder,
// {1113, 1062}) returns 436, 321, 128 and so on to 138, then 1113 and 1062.
std::vector<int> With(std::vector<int> order, std::initializer_list<int> more)
{
    order.insert(order.end(), more);
    return order;
}

// ---------------------------------------------------------------- electrodes 2..8

// Electrodes 2..8 in columns beside the base fields, then the "All" row.
template <class F>
DialogTable<F> MuTable(const CaClass& c, bool independentCell)
{
    using RF = Rows<F>;
    DialogTable<F> t{c.templateId, c.caption, 680, 200, {RF::Columns(4)}};
    Append(t.rows, BaseRows<F>(c));
    t.rows.push_back(RF::Check(kIdE1On, "E1 On", 0, QRX_MEMBER(F, m_bE1On)));
    if (independentCell)
        t.rows.push_back(RF::Check(kIdIndependentCell, "Independent Cell", 0, QRX_MEMBER(F, m_bIndependentCell)));
    // The two buttons share m_nStepMode, 0 for Simultaneous and 1 for Sequential, which is why
    // RadioNext names no member.
    Append(t.rows, {RF::Group("Step Mode"), RF::Radio(kIdSimultaneous, "Simultaneous", 0, QRX_MEMBER(F, m_nStepMode)),
                    RF::RadioNext(kIdSequential, "Sequential"), RF::EndGroup()});
    for (int k = 0; k < 7; ++k) {
        // k runs from 0 to 6 for electrodes 2 to 8, and a column opens at 0, 3 and 6. Electrodes 2
        // to 4 fill the second column, 5 to 7 the third, and 8 shares the fourth with the All
        // group.
        if (k % 3 == 0) t.rows.push_back(RF::NextColumn());
        Append(t.rows, ElectrodeGroup<F>(k, c.e2));
    }
    Append(t.rows, AllGroup<F>(c.e2));
    t.rows.push_back(RF::EndColumns());
    t.rows.push_back(RF::Buttons(platform::IDOK));
    ExchangeOrder(t.rows, c.order);
    return t;
}

// 515 precedes 514, in line with kElecSensSlotElectrode, where slot 4 is electrode 7 and slot 5
// electrode 6, so do not sort the list. It stops at 201 because the tail depends on the class:
// CCaMuA has 1449 between 1012 and 531, CCaMu does not.
const std::vector<int> kMuOrder = {521,  524, 525, 526, 527, 528, 530, 1199, 1200, 1201, 1202, 1203, 1204,
                                   1205, 436, 321, 510, 511, 512, 513, 515,  514,  516,  128,  522,  535,
                                   532,  523, 536, 533, 529, 149, 134, 150,  139,  138,  152,  201};

} // namespace

// The base potentials reach 3.276 V either way but those of electrodes 2 to 8 only 2 V, hence two
// separate ranges in CaClass.
const DialogTable<CaMuFields>& CCaMuTable()
{
    static const auto t = MuTable<CaMuFields>({435, kCaptionFor, 3.276, 2, 32, 0.0002, 2e-5, 50, kSevenDecades,
                                               kSevenDecades, With(kMuOrder, {1012, 531, 1206, 517, 534})},
                                              false);
    return t;
}
// The final true adds the Independent Cell row and 1449 in the order belongs to it; change the two
// together.
const DialogTable<CaMuFields>& CCaMuATable()
{
    static const auto t = MuTable<CaMuFields>({683, kCaption, 10, 10, 320, 0.0001, 1e-6, 50, kSevenDecades,
                                               kSevenDecades, With(kMuOrder, {1012, 1449, 531, 1206, 517, 534})},
                                              true);
    return t;
}

// MuTable does not fit this layout: only electrodes 2 to 4 get an ElectrodeGroup, electrodes 5 to
// 8 use FyOuterGroup, and there is no All row.
const DialogTable<CaFyFields>& CCaFyTable()
{
    using F = CaFyFields;
    using RF = Rows<F>;
    // The lambda is called on the spot, so the table can be put together in several statements and
    // still be a constant that is initialised once.
    static const auto t = [] {
        const CaClass c{
            841, kCaption, 10, 10, 320, 0.0001, 1e-6, 50, kSevenDecades, kSevenDecades, {521,  524,  525,  526,  527,
                                                                                         528,  530,  1199, 1200, 1201,
                                                                                         436,  321,  510,  511,  512,
                                                                                         128,  522,  535,  532,  149,
                                                                                         134,  150,  139,  138,  152,
                                                                                         201,  1012, 1449, 1701, 1697,
                                                                                         1702, 1698, 1703, 1699, 1704,
                                                                                         1700}};
        DialogTable<F> d{c.templateId, c.caption, 680, 200, {RF::Columns(4)}};
        Append(d.rows, BaseRows<F>(c));
        d.rows.push_back(RF::Check(kIdE1On, "E1 On", 0, QRX_MEMBER(F, m_bE1On)));
        d.rows.push_back(RF::NextColumn());
        for (int k = 0; k < 3; ++k) Append(d.rows, ElectrodeGroup<F>(k, c.e2));
        d.rows.push_back(RF::NextColumn());
        for (int k = 0; k < 4; ++k) {
            // k is 0 to 3 for electrodes 5 to 8. The break at 2 leaves 5 and 6 in the third column
            // and moves 7 and 8 to the fourth.
            if (k == 2) d.rows.push_back(RF::NextColumn());
            Append(d.rows, FyOuterGroup<F>(k));
        }
        // EndColumns comes after the Step Mode group, so these controls stay in the fourth column
        // below electrode 8; in MuTable they stand in the first.
        Append(d.rows,
               {RF::Check(kIdIndependentCell, "Independent Cell", 0, QRX_MEMBER(F, m_bIndependentCell)),
                RF::Group("Step Mode"), RF::Radio(kIdSimultaneous, "Simultaneous", 0, QRX_MEMBER(F, m_nStepMode)),
                RF::RadioNext(kIdSequential, "Sequential"), RF::EndGroup(), RF::EndColumns(),
                RF::Buttons(platform::IDOK)});
        ExchangeOrder(d.rows, c.order);
        return d;
    }();
    return t;
}

// ---------------------------------------------------------------- one and two electrodes

namespace {
// These strings name lists for Loads, so their spelling is a key and not text to be reworded.
constexpr const char* kPw = "Pw list";
constexpr const char* kPwA = "PwA list";
constexpr const char* kDec3To9 = "decades 1.e-003 to 1.e-009";
constexpr const char* kDec2To9 = "decades 1.e-002 to 1.e-009";
constexpr const char* kDec1To12 = "decades 1.e-001 to 1.e-012";
constexpr const char* kDec3To12 = "decades 1.e-003 to 1.e-012";
constexpr const char* kLadder = "1-5-2 ladder 1.e-001 to 1.e-012";
constexpr const char* kDtLadder = "1-5-2 ladder 1.e-003 to 5.e-011";
} // namespace

// Defines the table function that the header declares for Class. The parameter is variadic because
// the preprocessor splits arguments at commas inside braces, and the lambda bodies below contain
// such commas.
#define QRX_CA_TABLE(Class, ...)                                                                                       \
    const DialogTable<CaFields>& Class##Table()                                                                        \
    {                                                                                                                  \
        static const auto t = __VA_ARGS__;                                                                             \
        return t;                                                                                                      \
    }

// The values follow the field order of CaClass. Here they mean potentials of -10 to 10 V, no
// second electrode, 1 to 320 steps, a pulse width of 0.001 to 1000 s and a sample interval of 2e-5
// to 10 s; the empty braces add no rows.
QRX_CA_TABLE(CCaPw, CaTable({453, kCaption, 10, 0, 320, 0.001, 2e-5, 10, kPw, nullptr, kBaseOrder}, {}))
QRX_CA_TABLE(CCaPwA,
             CaTable({598, kCaption, 10, 0, 320, 0.0001, 5e-6, 10, kPwA, nullptr, With(kPolarityFirstOrder, {1062})},
                     {Aux(kAux005)}))
QRX_CA_TABLE(CCaHh, CaTable({478, kCaption, 2, 0, 320, 0.001, 5e-5, 5, kDec3To9, nullptr, kBaseOrder}, {}))
QRX_CA_TABLE(CCaHh02, [] {
    // The Step box comes last in the template, after the buttons.
    const CaClass c{479, kCaption, 2, 2, 320, 0.001, 5e-5, 5, kDec3To9, kDec3To9, With(kHh02Order, {1233})};
    // The 0 keeps the Step box out of the group, since it is passed separately as the row after
    // the buttons.
    return CaTable(c, E2Group(c, 0), {StepBox(kIdE2StepHh)});
}())
QRX_CA_TABLE(CCaHhA, CaTable({605, kCaption, 2.4, 0, 320, 0.001, 1e-4, 5, kDec2To9, nullptr, kBaseOrder}, {}))
QRX_CA_TABLE(CCaHh02A, [] {
    const CaClass c{604, kCaption, 2.4, 2.4, 320, 0.001, 1e-4, 5, kDec2To9, kDec2To9, With(kHh02Order, {1233})};
    return CaTable(c, E2Group(c, 0), {StepBox(kIdE2StepHh)});
}())
QRX_CA_TABLE(CCaQz,
             CaTable({365, kCaption, 10, 0, 320, 0.0001, 5e-6, 10, kLadder, nullptr, With(kPolarityFirstOrder, {1113})},
                     {Qcm("QCM On When Sample Interval >= 0.001 s")}))
QRX_CA_TABLE(CCaQzA, CaTable({584, kCaption, 10, 0, 320, 0.0001, 5e-6, 10, kLadder, nullptr,
                              With(kPolarityFirstOrder, {1113, 1062})},
                             {Aux(kAux005), Qcm("QCM On When Sample Interval >= 0.005 s")}))
QRX_CA_TABLE(CCaQzB,
             CaTable({776, kCaption, 10, 0, 320, 0.0001, 1e-6, 10, kDec1To12, nullptr, With(kAuxFirstOrder, {1113})},
                     {Aux(kAux005), Qcm("QCM On When Sample Interval >= 0.005 s")}))
QRX_CA_TABLE(
    CCaWk,
    CaTable(
        {138, kCaption, 10, 0, 2, 0.0001, 3e-6, 10, kLadder, nullptr, {128, 149, 134, 150, 152, 139, 138, 321, 436}},
        {}))
QRX_CA_TABLE(CCaWkA, CaTable({333, kCaption, 10, 0, 320, 0.0001, 2e-6, 10, kLadder, nullptr, kAuxFirstOrder},
                             {Aux("Auxiliary Signal Recording When Sample Interval >= 0.01 s")}))
QRX_CA_TABLE(CCaWkB,
             CaTable({526, kCaption, 10, 0, 320, 0.0001, 4e-7, 10, kLadder, nullptr, kAuxFirstOrder}, {Aux(kAux005)}))
QRX_CA_TABLE(CCaBp, [] {
    // Allows at most 2 steps, where CCaBpA, CCaBpB and CCaBpE allow 320.
    const CaClass c{182,
                    kCaption,
                    10,
                    10,
                    2,
                    0.0001,
                    3e-6,
                    10,
                    kDec1To12,
                    "decades 1.e-001 to 1.e-007",
                    {128, 522, 149, 134, 150, 152, 139, 138, 521, 436, 321, 510}};
    return CaTable(c, E2Group(c, 0));
}())
QRX_CA_TABLE(CCaBpA, [] {
    const CaClass c{349,
                    kCaption,
                    10,
                    10,
                    320,
                    0.0001,
                    2e-6,
                    10,
                    kLadder,
                    "1-5-2 ladder 1.e-001 to 1.e-010",
                    {1062, 521, 128, 522, 149, 134, 150, 152, 139, 138, 436, 321, 510}};
    std::vector<Row> added = E2Group(c, 0);
    // Added after E2Group has closed its group, so the check stands outside the Electrode 2 frame.
    added.push_back(Aux("Auxiliary Signal Recording if Sample Interval >= 0.01 s"));
    return CaTable(c, added);
}())
QRX_CA_TABLE(CCaBpB, [] {
    const CaClass c{527, kCaption, 10, 10, 320, 0.0001, 4e-7, 10, kLadder, kLadder, kStepE2Order};
    std::vector<Row> added = E2Group(c, kIdE2ScanBox);
    added.push_back(Aux(kAux005));
    return CaTable(c, added);
}())
QRX_CA_TABLE(CCaBpE, [] {
    // Both lists are null, so m_nSensList chooses 321 and 510 together.
    const CaClass c{895,
                    kCaption,
                    10,
                    10,
                    320,
                    0.0001,
                    1e-6,
                    10,
                    nullptr,
                    nullptr,
                    {1062, 1063, 128, 149, 134, 150, 152, 139, 138, 436, 321, 521, 510, 522, 538}};
    std::vector<Row> added = E2Group(c, kIdE2ScanBox);
    // The condition is stated only in the label; the table does not test it against the steps or
    // the interval.
    added.push_back(R::Check(kIdSwapElectrodes, "Swap electrodes when one step and one hold, and SI >=0.001s", 0,
                             M(m_bSwapElectrodes)));
    added.push_back(Aux(kAux005));
    // The selector has no control of its own, so it enters as a Member row and has no id in the
    // order above.
    added.push_back(R::Member(M(m_nSensList)));
    return CaTable(c, added);
}())
QRX_CA_TABLE(CCaDt, CaTable({183, kCaption, 2, 0, 2, 0.1, 0.005, 10, kDtLadder, nullptr, kBaseOrder}, {}))
QRX_CA_TABLE(CCaDt02, [] {
    const CaClass c{370, kCaption, 2, 2, 2, 0.1, 0.005, 10, kDtLadder, kDtLadder, kHh02Order};
    return CaTable(c, E2Group(c, 0));
}())
QRX_CA_TABLE(CCaSm, CaTable({299, kCaption, 3.275, 0, 320, 0.1, 0.005, 10, kDec3To12, nullptr, kBaseOrder}, {}))
QRX_CA_TABLE(CCaSm02, [] {
    // The order is kStepE2Order without its leading 1062, because this dialog has no auxiliary
    // check.
    const CaClass c{502,
                    kCaptionFor,
                    3.275,
                    3.275,
                    320,
                    0.1,
                    0.005,
                    10,
                    kDec3To12,
                    kDec3To12,
                    {128, 149, 134, 150, 152, 139, 138, 436, 321, 521, 510, 522, 538}};
    return CaTable(c, E2Group(c, kIdE2ScanBox));
}())
QRX_CA_TABLE(CCaSm00B,
             CaTable({556, kCaption, 10, 0, 320, 0.001, 2e-5, 10, kDec3To12, nullptr, kAuxFirstOrder}, {Aux(kAux005)}))
QRX_CA_TABLE(CCaSm02B, [] {
    const CaClass c{557, kCaption, 10, 10, 320, 0.001, 2e-5, 10, kDec3To12, kDec3To12, kStepE2Order};
    std::vector<Row> added = E2Group(c, kIdE2ScanBox);
    added.push_back(Aux(kAux005));
    return CaTable(c, added);
}())

#undef QRX_CA_TABLE

CCaMu::CCaMu() : CTableDialog<CaMuFields>(CCaMuTable()) {}
CCaMuA::CCaMuA() : CTableDialog<CaMuFields>(CCaMuATable()) {}
CCaFy::CCaFy() : CTableDialog<CaFyFields>(CCaFyTable()) {}
CCaPw::CCaPw() : CTableDialog<CaFields>(CCaPwTable()) {}
CCaPwA::CCaPwA() : CTableDialog<CaFields>(CCaPwATable()) {}
CCaHh::CCaHh() : CTableDialog<CaFields>(CCaHhTable()) {}
CCaHh02::CCaHh02() : CTableDialog<CaFields>(CCaHh02Table()) {}
CCaHhA::CCaHhA() : CTableDialog<CaFields>(CCaHhATable()) {}
CCaHh02A::CCaHh02A() : CTableDialog<CaFields>(CCaHh02ATable()) {}
CCaQz::CCaQz() : CTableDialog<CaFields>(CCaQzTable()) {}
CCaQzA::CCaQzA() : CTableDialog<CaFields>(CCaQzATable()) {}
CCaQzB::CCaQzB() : CTableDialog<CaFields>(CCaQzBTable()) {}
CCaWk::CCaWk() : CTableDialog<CaFields>(CCaWkTable()) {}
CCaWkA::CCaWkA() : CTableDialog<CaFields>(CCaWkATable()) {}
CCaWkB::CCaWkB() : CTableDialog<CaFields>(CCaWkBTable()) {}
CCaBp::CCaBp() : CTableDialog<CaFields>(CCaBpTable()) {}
CCaBpA::CCaBpA() : CTableDialog<CaFields>(CCaBpATable()) {}
CCaBpB::CCaBpB() : CTableDialog<CaFields>(CCaBpBTable()) {}
// The field's default of 0 would select the decades from 1.e-003; 1 selects those from 1.e-001 for
// both electrodes.
CCaBpE::CCaBpE() : CTableDialog<CaFields>(CCaBpETable()) { m_nSensList = 1; }
CCaDt::CCaDt() : CTableDialog<CaFields>(CCaDtTable()) {}
CCaDt02::CCaDt02() : CTableDialog<CaFields>(CCaDt02Table()) {}
CCaSm::CCaSm() : CTableDialog<CaFields>(CCaSmTable()) {}
CCaSm02::CCaSm02() : CTableDialog<CaFields>(CCaSm02Table()) {}
CCaSm00B::CCaSm00B() : CTableDialog<CaFields>(CCaSm00BTable()) {}
CCaSm02B::CCaSm02B() : CTableDialog<CaFields>(CCaSm02BTable()) {}

namespace {
// Gives each class a plain function that the catalogue can store. No dialog exists until it is
// called, and the caller owns the result.
template <class D>
std::unique_ptr<CTechniqueDialog> Make()
{
    return std::make_unique<D>();
}
} // namespace

// Appends to whatever the catalogue already holds and does not look for duplicates, so a second
// call would add the 25 entries again.
void AddChronoamperometryDialogs(std::vector<TechniqueDialogEntry>& entries)
{
    // Each number repeats the templateId in that class's table, so the two must change together.
    entries.insert(
        entries.end(),
        {
            {435, "CCaMu", Make<CCaMu>},       {683, "CCaMuA", Make<CCaMuA>},   {841, "CCaFy", Make<CCaFy>},
            {453, "CCaPw", Make<CCaPw>},       {598, "CCaPwA", Make<CCaPwA>},   {478, "CCaHh", Make<CCaHh>},
            {479, "CCaHh02", Make<CCaHh02>},   {605, "CCaHhA", Make<CCaHhA>},   {604, "CCaHh02A", Make<CCaHh02A>},
            {365, "CCaQz", Make<CCaQz>},       {584, "CCaQzA", Make<CCaQzA>},   {776, "CCaQzB", Make<CCaQzB>},
            {138, "CCaWk", Make<CCaWk>},       {333, "CCaWkA", Make<CCaWkA>},   {526, "CCaWkB", Make<CCaWkB>},
            {182, "CCaBp", Make<CCaBp>},       {349, "CCaBpA", Make<CCaBpA>},   {527, "CCaBpB", Make<CCaBpB>},
            {895, "CCaBpE", Make<CCaBpE>},     {183, "CCaDt", Make<CCaDt>},     {370, "CCaDt02", Make<CCaDt02>},
            {299, "CCaSm", Make<CCaSm>},       {502, "CCaSm02", Make<CCaSm02>}, {556, "CCaSm00B", Make<CCaSm00B>},
            {557, "CCaSm02B", Make<CCaSm02B>},
        });
}

} // namespace qrx
