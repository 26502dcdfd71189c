/*
 * Describes each cyclic voltammetry dialog with a second electrode, or with electrodes 2 to 8, as
 * a table of rows, and hands that table to its dialog class. A table function fills an E2Class or
 * MultiClass record; E2Table or MultiTable turns it into rows in screen order, while the record's
 * id list separately fixes the exchange order and decides which optional rows exist. Tables are
 * built on first use and then shared read-only. Two base classes add work at open: one derives the
 * mode of electrode 2 from its flags, the other settles the two All boxes.
 */
#include "series/dialogs/cv_electrode_dialogs.h"

#include "platform/ui/data_exchange.h"
#include "series/dialogs/cv_rows.h"

namespace qrx {

using namespace cv;

namespace {

constexpr const char* kCaption = "Cyclic Voltammetry Parameters";
constexpr const char* kCaptionFor = "Parameters for Cyclic Voltammetry";
// The two dialogs that use this text append one or two trailing blanks to it, so their labels are
// not identical strings.
constexpr const char* kSwapIfRate = "Swap Electrode 1 and 2 if Scan Rate is <= 25 V/s";

// ---------------------------------------------------------------- check boxes

Row AutoSens(const Order& o, const char* label = kAutoSensLabel)
{
    // The position comes from the class's id list, and o yields 0 for an id that is not in it.
    // Neither this helper nor the ones below test for that, so a class that lists a box must also
    // have the box's id in its order.
    return R::Check(kIdAutoSens, label, o(kIdAutoSens), CV_M(m_bAutoSens));
}
Row Cycles(const Order& o)
{
    return R::Check(kIdCompleteCycles, "Scan Complete Cycles", o(kIdCompleteCycles), CV_M(m_bCompleteCycles));
}
Row EnableFinalE(const Order& o)
{
    return R::Check(kIdEnableFinalE, "Enable Final E", o(kIdEnableFinalE), CV_M(m_bEnableFinalE));
}
Row Aux(const Order& o, const std::string& threshold)
{
    // The threshold is text and goes into the label alone: "0.5" gives "Auxiliary Signal Recording
    // if Scan Rate <= 0.5 V/s". The row gets no number to compare with the scan rate, so editing
    // the string changes only the wording.
    return R::Check(kIdAuxRecording, AuxLabel(threshold), o(kIdAuxRecording), CV_M(m_bAuxRecord));
}
Row HighRes(const Order& o, const std::string& threshold)
{
    return R::Check(kIdHighResAdc, HighResLabel(threshold), o(kIdHighResAdc), CV_M(m_bHighResAdc));
}
Row Swap(const Order& o, const std::string& label)
{
    return R::Check(kIdSwapElectrodes, label, o(kIdSwapElectrodes), CV_M(m_bSwapElectrodes));
}

// Enable Final E governs the Final E edit, which opens disabled with the flag clear.
void TieFinalE(std::vector<Row>& rows)
{
    // Works on rows already in the vector, so it has to run after both the edit and its check box
    // have been added. The two tests are independent: a table with a Final E edit but no Enable
    // Final E box would still get the edit disabled, with nothing to enable it. A table with
    // neither row is left unchanged.
    for (Row& r : rows) {
        if (r.id == kIdEnableFinalE && r.kind == RowKind::Check) r = r.Toggles(kIdFinalE, 1);
        if (r.id == kIdFinalE && r.kind == RowKind::Real) r.disabled = true;
    }
}

// ---------------------------------------------------------------- second electrode

const char* const kE2Potential = "Potential (V) ...........";
const char* const kE2Sens = "Sensitivity (A/V) .....";

// The first form: potential, sensitivity, On and, when the class has it, Scan, which disables
// the potential while set.
std::vector<Row> FirstFormBox(const Order& o, double e, const std::string& sens2)
{
    // The rows are collected in a vector, not returned as one list, because the Scan box is
    // optional and must land between On and the end of the group.
    std::vector<Row> rows{
        R::Group("Electrode 2"),
        R::Real(kIdE2Potential, kE2Potential, -e, e, o(kIdE2Potential), CV_M(m_fE2)),
        R::List(kIdSens2, kE2Sens, o(kIdSens2), CV_M(m_nSensIndex2)).Loads(sens2),
        R::Check(kIdE2On, "On", o(kIdE2On), CV_M(m_bE2On)),
    };
    // The id list alone decides this: a class drops its Scan box by leaving the id out of its
    // order, with no separate flag to keep in step.
    if (o.Has(kIdE2ScanBox))
        rows.push_back(R::Check(kIdE2ScanBox, "Scan", o(kIdE2ScanBox), CV_M(m_bE2Scan)).Toggles(kIdE2Potential));
    rows.push_back(R::EndGroup());
    return rows;
}

// The second form: potential and differential potential (both disabled in the Off mode the
// flags give by default), sensitivity and the four mode radios; the three flags are members of
// their own.
std::vector<Row> SecondFormBox(const Order& o, double e, double diff, const std::string& sens2)
{
    // The four radios share m_nE2Mode, so only the first, Off, takes an exchange position and a
    // member; the RadioNext rows continue its group and must follow it directly. The Member rows
    // at the end have no control id: they put the three flags in the table although no control
    // shows them.
    return {
        R::Group("Electrode 2"),
        R::Real(kIdE2Potential, kE2Potential, -e, e, o(kIdE2Potential), CV_M(m_fE2)).Disabled(),
        R::Real(kIdE2DiffE, "Differential E (V) ...", -diff, diff, o(kIdE2DiffE), CV_M(m_fDiffE)).Disabled(),
        R::List(kIdSens2, kE2Sens, o(kIdSens2), CV_M(m_nSensIndex2)).Loads(sens2),
        R::Radio(kIdE2Off, "Off", o(kIdE2Off), CV_M(m_nE2Mode)),
        R::RadioNext(kIdE2Constant, "Constant E"),
        R::RadioNext(kIdE2Scan, "Scan"),
        R::RadioNext(kIdE2DiffScan, "Diff Scan"),
        R::EndGroup(),
        R::Member(CV_M(m_bE2On)),
        R::Member(CV_M(m_bE2Scan)),
        R::Member(CV_M(m_bE2DiffScan)),
    };
}

// Filled by position in the table functions, so the member order matters. diff stands last with a
// default of 0, which lets the first-form classes simply omit it. sens and sens2 name the lists
// loaded into the sensitivity boxes of electrodes 1 and 2.
struct E2Class {
    int templateId;
    const char* caption;
    int width, height;
    std::vector<int> order;
    Ranges ranges;
    std::string sens, sens2;
    double diff = 0; // second form: differential potential -diff..diff; 0 the first form
};

// Parameter column, sensitivity, the "Electrode 2" box, the buttons, then the class's check
// boxes in template order.
DialogTable<CvFields> E2Table(const E2Class& c, std::vector<Row> (*further)(const Order&))
{
    // Screen order and exchange order are separate: rows are appended below as they appear, and o
    // supplies each one's 1-based place in the class's list. With kHh02Order, control 521 is
    // exchanged first, 128 second and the sensitivity box 321 thirteenth, though 321 is laid out
    // before the whole Electrode 2 box.
    const Order o(c.order);
    DialogTable<CvFields> t{c.templateId, c.caption, c.width, c.height, ParameterRows(o, c.ranges)};
    t.rows.push_back(SensRow(o, c.sens));
    // A positive diff selects the second form, so 0.2 gives the mode radios and a differential
    // potential of -0.2 to 0.2. Electrode 2's own potential uses the same -e to e range as the
    // parameter column in both forms.
    Append(t.rows, c.diff > 0 ? SecondFormBox(o, c.ranges.e, c.diff, c.sens2) : FirstFormBox(o, c.ranges.e, c.sens2));
    t.rows.push_back(R::Buttons(platform::IDOK));
    // further is a plain function pointer, so a lambda passed for it cannot capture anything; what
    // a class needs there must be a constant or come from o.
    Append(t.rows, further(o));
    return t;
}

// These lists are filled during static initialisation. A table function that uses one must not be
// called from another source file's static initialiser, where the list could still be empty.
const std::vector<int> kHh02Order{521, 128, 522, 149, 134, 150, 139, 138, 137, 538, 1069, 436, 321, 510};
// Has no 1069, the Scan Complete Cycles box, so the classes built on this list must not add the
// Cycles row.
const std::vector<int> kDt02COrder{128, 522, 149,  134, 150, 139,  138,  137, 436,
                                   321, 510, 1257, 201, 523, 1062, 1461, 135};

std::vector<Row> OnlyCycles(const Order& o) { return {Cycles(o)}; }
std::vector<Row> SwapAndCycles(const Order& o) { return {Swap(o, kSwapLabel), Cycles(o)}; }

// ---------------------------------------------------------------- electrodes 2 to 8

struct ElectrodeIds {
    int potential, sens, on, scan;
};
// Indexed by k for electrode k + 2: k = 4 is electrode 6, with potential 536, sensitivity 514, On
// 527 and Scan 1203. The potential ids follow no sequence, so they are looked up here and not
// computed.
constexpr ElectrodeIds kElectrodes[7] = {
    {522, 510, 521, 1199}, {535, 511, 524, 1200}, {532, 512, 525, 1201}, {523, 513, 526, 1202},
    {536, 514, 527, 1203}, {533, 515, 528, 1204}, {529, 516, 530, 1205},
};

// The box of electrode k + 2: potential, sensitivity, On, and Scan disabling the potential.
std::vector<Row> ElectrodeBox(const Order& o, int k, double e)
{
    // k must be 0 to 6; it is not checked. The same k picks the ids, the title and the array
    // elements, so k = 0 gives "Electrode 2", control 522 and m_fElectrodeE[0].
    const ElectrodeIds& ids = kElectrodes[k];
    return {
        R::Group("Electrode " + std::to_string(k + 2)),
        R::Real(ids.potential, "Potential (V)", -e, e, o(ids.potential), CV_E(m_fElectrodeE, k)),
        R::List(ids.sens, "Sensitivity (A/V)", o(ids.sens), CV_E(m_nElectrodeSensIndex, k)).Loads("seven decades"),
        R::Check(ids.on, "On", o(ids.on), CV_E(m_bElectrodeOn, k)),
        R::Check(ids.scan, "Scan", o(ids.scan), CV_E(m_bElectrodeScan, k)).Toggles(ids.potential),
        R::EndGroup(),
    };
}

// Electrodes 5 to 8 of the Fy instrument: AC Coupling, Gain 10 and On only.
std::vector<Row> CouplingBox(const Order& o, int k)
{
    // Two indexes are in use: the coupling and gain arrays start at electrode 5, the On array at
    // electrode 2. For electrode 5, k = 3 and j = 0, giving controls 1701 and 1697 with element 0,
    // but m_bElectrodeOn[3]. k must be at least 3, or j goes negative.
    const int j = k - 3;
    return {
        R::Group("Electrode " + std::to_string(k + 2)),
        R::Check(1701 + j, "AC Coupling", o(1701 + j), CV_E(m_bAcCoupling, j)),
        R::Check(1697 + j, "Gain 10", o(1697 + j), CV_E(m_bGain10, j)),
        R::Check(kElectrodes[k].on, "On", o(kElectrodes[k].on), CV_E(m_bElectrodeOn, k)),
        R::EndGroup(),
    };
}

// The electrode potentials have a limit of their own, apart from ranges.e: CCvMu checks the
// parameter column against 3.276 V but its electrodes against 2 V.
struct MultiClass {
    int templateId;
    int width, height;
    std::vector<int> order;
    Ranges ranges;
    double electrodeE; // electrode potentials and E2-8: -electrodeE..electrodeE
    bool coupling;     // electrodes 5 to 8 with AC Coupling and Gain 10, no All row
};

DialogTable<CvFields> MultiTable(const MultiClass& c)
{
    // The first column takes the parameters, E1 On and electrodes 2 to 4; the second takes the
    // cell and scan options and electrodes 5 to 8. Columns, NextColumn and EndColumns must stay in
    // this sequence around the rows they divide. Optional boxes appear only if their ids are in
    // the class's order.
    const Order o(c.order);
    DialogTable<CvFields> t{c.templateId, kCaption, c.width, c.height, {R::Columns(2)}};
    auto& rows = t.rows;
    Append(rows, ParameterRows(o, c.ranges));
    rows.push_back(SensRow(o, "seven decades"));
    rows.push_back(R::Check(kIdE1On, "E1 On", o(kIdE1On), CV_M(m_bE1On)));
    if (o.Has(kIdCompleteCycles)) rows.push_back(Cycles(o));
    for (int k = 0; k < 3; ++k) Append(rows, ElectrodeBox(o, k, c.electrodeE));
    rows.push_back(R::NextColumn());
    if (o.Has(kIdIndependentCell))
        rows.push_back(
            R::Check(kIdIndependentCell, "Independent Cell", o(kIdIndependentCell), CV_M(m_bIndependentCell)));
    if (o.Has(kIdEnableFinalE)) rows.push_back(EnableFinalE(o));
    rows.push_back(R::Group("Scan Mode"));
    rows.push_back(R::Radio(201, "Simultaneous", o(201), CV_M(m_nScanMode)));
    rows.push_back(R::RadioNext(202, "Sequential"));
    rows.push_back(R::EndGroup());
    for (int k = 3; k < 7; ++k) Append(rows, c.coupling ? CouplingBox(o, k) : ElectrodeBox(o, k, c.electrodeE));
    rows.push_back(R::EndColumns());
    if (!c.coupling) {
        const double e = c.electrodeE;
        // The All row sits below both columns. Its targets are given as member names in strings,
        // which the compiler does not check, so renaming one of these arrays in CvFields means
        // changing the string here too. The copy button takes no exchange position.
        Append(rows, {
                         R::Group("Channel 2-8 All "),
                         R::Real(kIdAllE, "E2-8 (V):", -e, e, o(kIdAllE), CV_M(m_fAllE)),
                         R::CopyToAll(kIdCopyAllE, "^", kIdAllE, "m_fElectrodeE"),
                         R::List(kIdAllSens, "Sensitivity (A/V):", o(kIdAllSens), CV_M(m_nAllSensIndex))
                             .Loads("seven decades")
                             .SetsAll("m_nElectrodeSensIndex"),
                         R::Check(kIdAllOn, "On", o(kIdAllOn), CV_M(m_bAllOn)).SetsAll("m_bElectrodeOn"),
                         R::Check(kIdAllScan, "Scan", o(kIdAllScan), CV_M(m_bAllScan)).SetsAll("m_bElectrodeScan"),
                         R::EndGroup(),
                     });
    }
    rows.push_back(R::Buttons(platform::IDOK));
    // Done last, when the Final E edit and its box are both in rows; they were added at different
    // points above.
    TieFinalE(rows);
    return t;
}

// Control `id` written from its member through the exchange.
void ShowOne(platform::Dialog& d, int id)
{
    // Runs the exchange on a subset holding just this control's bindings, so the other controls
    // are not rewritten. Every binding with the id is taken; an id without one leaves the subset
    // empty.
    platform::Bindings one;
    for (const platform::Binding& b : d.GetBindings().List())
        if (b.controlId == id) one.Add(b);
    platform::RunExchange(d, one, false);
}

} // namespace

// ---------------------------------------------------------------- first form

const DialogTable<CvFields>& CCvHh02Table()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and all instances share one table. Ranges not named keep their defaults: here the
    // sample interval stays 0.001 to 0.064 V and the lowest scan rate 1e-6 V/s.
    static const auto t = E2Table(
        {480, kCaption, 219, 208, kHh02Order, {.e = 2, .rateHi = 10}, "seven decades", "seven decades"}, OnlyCycles);
    return t;
}

const DialogTable<CvFields>& CCvDt02Table()
{
    static const auto t =
        E2Table({189, kCaption, 216, 209, kHh02Order, {.e = 2, .rateHi = 0.5}, "Dt ladder", "Dt ladder"}, OnlyCycles);
    return t;
}

const DialogTable<CvFields>& CCvSm02Table()
{
    static const auto t = E2Table({310,
                                   kCaption,
                                   216,
                                   220,
                                   {521, 538, 128, 522, 149, 134, 150, 139, 138, 137, 1063, 1069, 436, 321, 510},
                                   {.e = 3.275, .rateHi = 25},
                                   "low decades",
                                   "low decades"},
                                  SwapAndCycles);
    return t;
}

const DialogTable<CvFields>& CCvBpTable()
{
    static const auto t = E2Table({187,
                                   kCaption,
                                   216,
                                   222,
                                   {128, 522, 149, 134, 150, 139, 138, 137, 523, 521, 1069, 436, 321, 510},
                                   {.rateLo = 0.001, .rateHi = 10000},
                                   "decade ladder",
                                   "decades 1.e-001 to 1.e-007"},
                                  [](const Order& o) {
                                      return std::vector<Row>{AutoSens(o, kBpAutoSensLabel), Cycles(o)};
                                  });
    return t;
}

const DialogTable<CvFields>& CCvBpATable()
{
    static const auto t =
        E2Table({347,
                 kCaption,
                 226,
                 250,
                 {523, 1062, 521, 1069, 128, 522, 149, 134, 150, 139, 138, 137, 436, 321, 510, 1111},
                 {.rateHi = 10000},
                 "1-2-5 ladder",
                 "1-5-2 ladder 1.e-001 to 1.e-010"},
                [](const Order& o) {
                    return std::vector<Row>{AutoSens(o, kBpAutoSensLabel), Cycles(o), Aux(o, "0.5"), HighRes(o, "0.2")};
                });
    return t;
}

// ---------------------------------------------------------------- second form

const DialogTable<CvFields>& CCvHh02ATable()
{
    static const auto t = E2Table({603,
                                   kCaptionFor,
                                   221,
                                   233,
                                   {128, 522, 149, 134, 150, 139, 138, 137, 1069, 436, 321, 510, 1257, 201},
                                   {.e = 2.4, .rateHi = 10},
                                   "Hh decades",
                                   "Hh decades",
                                   0.2},
                                  OnlyCycles);
    return t;
}

const DialogTable<CvFields>& CCvBpBTable()
{
    static const auto t =
        E2Table({520,
                 kCaption,
                 230,
                 278,
                 {523, 1062, 1069, 128, 149, 134, 150, 139, 138, 137, 436, 321, 1111, 522, 510, 1257, 201},
                 {.siLo = 1e-6},
                 "1-2-5 ladder",
                 "1-2-5 ladder",
                 0.2},
                [](const Order& o) {
                    return std::vector<Row>{AutoSens(o, kBpAutoSensLabel), Cycles(o), Aux(o, "0.5"), HighRes(o, "0.5")};
                });
    return t;
}

const DialogTable<CvFields>& CCvBpCTable()
{
    // E2Table does not link Final E to its check box, so the link is made here on a local copy,
    // before the table becomes the constant static. The empty ranges mean every default applies,
    // including potentials of -10 to 10 V.
    static const auto t = [] {
        auto d = E2Table({636,
                          kCaption,
                          231,
                          279,
                          {523, 1062, 128, 134, 139, 138, 137, 436, 321, 522, 510, 1257, 201, 1461, 135, 149, 150},
                          {},
                          "decade ladder",
                          "decade ladder",
                          0.4},
                         [](const Order& o) {
                             return std::vector<Row>{AutoSens(o, kBpAutoSensLabel), EnableFinalE(o), Aux(o, "0.25")};
                         });
        TieFinalE(d.rows);
        return d;
    }();
    return t;
}

const DialogTable<CvFields>& CCvDt02CTable()
{
    static const auto t =
        E2Table({744, kCaption, 229, 273, kDt02COrder, {.rateHi = 5000}, "low decades", "low decades", 0.2},
                [](const Order& o) {
                    return std::vector<Row>{AutoSens(o), EnableFinalE(o), Aux(o, "0.1")};
                });
    return t;
}

const DialogTable<CvFields>& CCvDt02DTable()
{
    // Copies the shared list before extending it, so CCvDt02C keeps its order. The swap box is
    // exchanged last, in position 18, although its row is the first of the check boxes on screen.
    static const auto t = [] {
        std::vector<int> order = kDt02COrder;
        order.push_back(kIdSwapElectrodes);
        return E2Table(
            {829, kCaption, 229, 286, order, {.rateHi = 5000, .siLo = 0.0001}, "low decades", "low decades", 0.2},
            [](const Order& o) {
                return std::vector<Row>{Swap(o, std::string(kSwapIfRate) + "  "), AutoSens(o), EnableFinalE(o),
                                        Aux(o, "0.1")};
            });
    }();
    return t;
}

const DialogTable<CvFields>& CCvSm02ATable()
{
    static const auto t = E2Table({510,
                                   kCaption,
                                   216,
                                   245,
                                   {128, 522, 149, 134, 150, 139, 138, 137, 1063, 1069, 436, 321, 510, 1257, 201},
                                   {.e = 3.275, .rateHi = 500, .siLo = 0.0002},
                                   "low decades",
                                   "low decades",
                                   0.2},
                                  SwapAndCycles);
    return t;
}

const DialogTable<CvFields>& CCvSm02BTable()
{
    static const auto t =
        E2Table({548,
                 kCaptionFor,
                 220,
                 274,
                 {128, 522, 149, 134, 150, 139, 138, 137, 1063, 1069, 436, 321, 510, 1257, 201, 1062, 1111},
                 {.rateHi = 30},
                 "low decades",
                 "low decades",
                 0.2},
                [](const Order& o) {
                    return std::vector<Row>{Swap(o, kSwapLabel), Cycles(o), Aux(o, "0.1"), HighRes(o, "0.5")};
                });
    return t;
}

const DialogTable<CvFields>& CCvSm02CTable()
{
    static const auto t =
        E2Table({722,
                 kCaption,
                 229,
                 288,
                 {128, 522, 149, 134, 150, 139, 138, 137, 436, 321, 510, 1257, 201, 523, 1062, 1461, 135, 1063},
                 {.rateHi = 10000},
                 "decade ladder",
                 "decade ladder",
                 0.2},
                [](const Order& o) {
                    return std::vector<Row>{AutoSens(o), EnableFinalE(o), Aux(o, "0.25"),
                                            Swap(o, std::string(kSwapIfRate) + " ")};
                });
    return t;
}

// ---------------------------------------------------------------- electrodes 2 to 8

const DialogTable<CvFields>& CCvMuTable()
{
    // The list is the exchange order, not electrode order: 515 stands before 514, so electrode 7's
    // sensitivity is exchanged 22nd and electrode 6's 23rd. Each value still reaches its own
    // element, because the row carries the index.
    static const auto t =
        MultiTable({425,
                    300,
                    374,
                    {521, 524, 525, 526, 527, 528, 530, 1069, 1199, 1200, 1201, 1202, 1203, 1204, 1205,
                     436, 321, 510, 511, 512, 513, 515, 514,  516,  128,  522,  535,  532,  523,  536,
                     533, 529, 149, 134, 150, 139, 138, 137,  201,  1012, 531,  1206, 517,  534},
                    {.e = 3.276, .rateHi = 10, .siHi = 0.02},
                    2,
                    false});
    return t;
}

const DialogTable<CvFields>& CCvMuATable()
{
    static const auto t =
        MultiTable({685,
                    349,
                    388,
                    {521, 524, 525, 526, 527,  528,  530,  1199, 1200, 1201, 1202, 1203, 1204, 1205, 436, 321,
                     510, 511, 512, 513, 515,  514,  516,  128,  522,  535,  532,  523,  536,  533,  529, 134,
                     139, 138, 137, 201, 1012, 1449, 1461, 135,  149,  150,  531,  1206, 517,  534},
                    {.siHi = 0.02},
                    10,
                    false});
    return t;
}

const DialogTable<CvFields>& CCvFyTable()
{
    // With coupling true, electrodes 5 to 8 have no potential, sensitivity or Scan ids in this
    // list, and the All row's ids are absent too. AC Coupling and Gain 10 alternate by electrode:
    // 1701 and 1697 are positions 31 and 32, for electrode 5.
    static const auto t = MultiTable(
        {843,
         316,
         345,
         {521, 524, 525, 526, 527, 528,  530,  1199, 1200, 1201, 436, 321,  510,  511,  512,  128,  522,  535,  532,
          134, 139, 138, 137, 201, 1012, 1449, 1461, 135,  149,  150, 1701, 1697, 1702, 1698, 1703, 1699, 1704, 1700},
         {.siHi = 0.02},
         10,
         true});
    return t;
}

// ---------------------------------------------------------------- classes

CCvE2ModeDialog::CCvE2ModeDialog(const DialogTable<CvFields>& table) : CCvSeriesDialog(table) { Connect(*this); }

bool CCvE2ModeDialog::OnInitDialog()
{
    // The base opens the dialog first; the mode is then worked out from the flags, and Show brings
    // the controls into line with it. Showing before DeriveMode would present the old mode.
    CCvSeriesDialog::OnInitDialog();
    DeriveMode();
    Show(*this);
    return true;
}

bool CCvAllElectrodesDialog::OnInitDialog()
{
    // Saved before the base call, which may overwrite both members. Given m_bAllOn = 1 with only
    // six electrodes on, the box ends up as 1 again; given 0 with all seven on, the 1 set by the
    // base stays.
    const int allOn = m_bAllOn;
    const int allScan = m_bAllScan;
    CCvSeriesDialog::OnInitDialog();
    // The table checks an All box whose seven electrodes are all set; any other box keeps the
    // value it was given.
    if (m_bAllOn != 1) m_bAllOn = allOn;
    if (m_bAllScan != 1) m_bAllScan = allScan;
    // The base has already filled the controls, so a restored value must be written again to be
    // seen. Only the two All boxes are refreshed.
    ShowOne(*this, kIdAllOn);
    ShowOne(*this, kIdAllScan);
    return true;
}

// The classes differ only in table and base class. A new one needs its table function and
// constructor here, a QRX_CV_DIALOG_OF line in the header and an entry in AddCvFamily.
CCvHh02::CCvHh02() : CCvSeriesDialog(CCvHh02Table()) {}
CCvDt02::CCvDt02() : CCvSeriesDialog(CCvDt02Table()) {}
CCvSm02::CCvSm02() : CCvSeriesDialog(CCvSm02Table()) {}
CCvBp::CCvBp() : CCvSeriesDialog(CCvBpTable()) {}
CCvBpA::CCvBpA() : CCvSeriesDialog(CCvBpATable()) {}
CCvHh02A::CCvHh02A() : CCvE2ModeDialog(CCvHh02ATable()) {}
CCvBpB::CCvBpB() : CCvE2ModeDialog(CCvBpBTable()) {}
CCvBpC::CCvBpC() : CCvE2ModeDialog(CCvBpCTable()) {}
CCvDt02C::CCvDt02C() : CCvE2ModeDialog(CCvDt02CTable()) {}
CCvDt02D::CCvDt02D() : CCvE2ModeDialog(CCvDt02DTable()) {}
CCvSm02A::CCvSm02A() : CCvE2ModeDialog(CCvSm02ATable()) {}
CCvSm02B::CCvSm02B() : CCvE2ModeDialog(CCvSm02BTable()) {}
CCvSm02C::CCvSm02C() : CCvE2ModeDialog(CCvSm02CTable()) {}
CCvMu::CCvMu() : CCvAllElectrodesDialog(CCvMuTable()) {}
CCvMuA::CCvMuA() : CCvAllElectrodesDialog(CCvMuATable()) {}
// Takes the plain series base because its table has no All boxes for CCvAllElectrodesDialog to
// settle.
CCvFy::CCvFy() : CCvSeriesDialog(CCvFyTable()) {}

} // namespace qrx
