/*
 * Describes the current-time dialogs of four instrument series as static row tables that the
 * constructors at the end pass to CTableDialog. Small templates produce the rows the
 * multi-electrode tables have in common, and MuTable joins them into the two full tables. Exchange
 * numbers are written directly into the rows, independent of their place on screen, so each
 * table's numbers must stay unique and without gaps when a row is added or removed. The battery
 * table shares only the caption and some control ids.
 */
#include "series/pulse_step_dialogs/it_multi_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

constexpr int kIdScales = 377;
constexpr int kIdE1On = 1012;
constexpr int kIdIndependentCell = 1449;
constexpr int kIdSimultaneous = 201, kIdSequential = 202;
constexpr int kIdAllOn = 531, kIdAllSens = 517, kIdAllE = 541, kIdCopyToAll = 1760;

// Electrodes 2..8: "On" boxes, potential edits; sensitivity list k is 510 + k.
constexpr int kOn[7] = {521, 524, 525, 526, 527, 528, 530};
// The position in the array, not the id, ties a control to its electrode. Electrode 5 is k = 3, so
// its potential is control 523 and its On box 526.
constexpr int kE[7] = {522, 535, 532, 523, 536, 533, 529};

constexpr const char* kCaption = "Amperometric i-t Curve Parameters";
// Selections are stored as an index into this list: index 0 is 1.e-003, so the default m_nAllSens
// of 3 means 1.e-006.
constexpr const char* kSevenDecades = "decades 1.e-003 to 1.e-009";

// What differs between the two full tables. The structs are filled by position, so the order of
// these members matters: elecE limits electrodes 2 to 8, initE the initial potential, and the two
// Low values are the shortest sample interval and run time.
struct MuRanges {
    int templateId;
    double elecE, initE, siLow, runLow;
    bool generationA;
};

// The rows both multi-electrode tables and the Fy table open with, in template order.
template <class F>
std::vector<FieldRow<F>> TopRows(int initOrder, double initE, double siLow, double runLow, int sensOrder)
{
    using R = Rows<F>;
    // Uses five consecutive numbers from initOrder: Init E, quiet time, sample interval, run time
    // and E1 On. With 24 they take 24 to 28, so the caller's next free number is 29. The
    // sensitivity number is passed separately because it comes earlier in the exchange. The column
    // set opened here is left open for the caller to close.
    return {
        R::Columns(2),
        R::Real(kIdInitE, "&Init E (V) .........................", -initE, initE, initOrder, QRX_MEMBER(F, m_fInitE)),
        R::Real(kIdSampleInterval, "S&ample Interval (sec) .....", siLow, 100, initOrder + 2,
                QRX_MEMBER(F, m_fSampleInterval)),
        R::Real(158, "Sampling &Time (sec) .......", runLow, 10000000, initOrder + 3, QRX_MEMBER(F, m_fRunTime)),
        R::NextColumn(),
        R::Real(kIdQuietTime, "&Quiet Time (sec) .............", 0, 100000, initOrder + 1, QRX_MEMBER(F, m_fQuietTime)),
        R::List(kIdSens, "&Sensitivity (A/V) .............", sensOrder, QRX_MEMBER(F, m_nSensitivity))
            .Loads(kSevenDecades),
        R::Check(kIdE1On, "E1 On", initOrder + 4, QRX_MEMBER(F, m_bE1On)),
    };
}

// The "Scales during Run" list, last in the template.
template <class F>
FieldRow<F> ScalesRow(int order)
{
    // Comes last in the rows but is exchanged early: both callers pass 8, right after the seven On
    // boxes.
    return Rows<F>::List(kIdScales, "Scales &during Run .........", order, QRX_MEMBER(F, m_nScales))
        .Loads("scales during run")
        .Sorted();
}

// Electrode k + 2's group: potential, sensitivity and "On".
template <class F>
std::vector<FieldRow<F>> ElectrodeGroup(int k, double e, int onOrder, int sensOrder, int eOrder)
{
    using R = Rows<F>;
    // k counts from 0 for electrode 2 and selects the controls as well as the array elements. The
    // three order numbers come from the caller, because the exchange runs through all On boxes,
    // then all lists, then all potentials, not electrode by electrode.
    return {
        R::Group("Electrode " + std::to_string(k + 2)),
        R::Real(kE[k], "Potential (V) ...........", -e, e, eOrder, QRX_ELEMENT(F, m_fElecE, k)),
        R::List(kIdSens2 + k, "Sensitivity (A/V) .....", sensOrder, QRX_ELEMENT(F, m_nElecSens, k))
            .Loads(kSevenDecades),
        R::Check(kOn[k], "On", onOrder, QRX_ELEMENT(F, m_bElecOn, k)),
    };
}

DialogTable<ItMuFields> MuTable(const MuRanges& c)
{
    using F = ItMuFields;
    using R = Rows<F>;
    // Exchange: the seven On (1..7), scales, sensitivity, the seven lists (10..16), the seven
    // potentials (17..23), Init E, quiet time, sample interval, run time, E1 On, then the
    // mode and Independent Cell of generation A, then the All row.
    const int all = c.generationA ? 31 : 29;
    // The top rows take 9 for sensitivity and 24 to 28 for the fields from Init E to E1 On.
    DialogTable<F> t{c.templateId, kCaption, 520, 200, TopRows<F>(24, c.initE, c.siLow, c.runLow, 9)};
    auto& rows = t.rows;
    // These two fields fill 29 and 30, which is why the All row starts at 31 for generation A and
    // at 29 otherwise. The box is shown before the mode but exchanged after it.
    if (c.generationA) {
        rows.push_back(R::Check(kIdIndependentCell, "Independent Cell", 30, QRX_MEMBER(F, m_bIndependentCell)));
        rows.push_back(R::Group("Mode"));
        rows.push_back(R::Radio(kIdSimultaneous, "Simultaneous", 29, QRX_MEMBER(F, m_nScanMode)));
        rows.push_back(R::RadioNext(kIdSequential, "Sequential"));
        rows.push_back(R::EndGroup());
    }
    // k = 0, 3 and 6 start a new line of three columns, and k = 0 also closes the two columns left
    // open by TopRows. Electrode 8 (k = 6) is then alone in the first column of the third line,
    // and the All group takes the second.
    for (int k = 0; k < 7; ++k) {
        if (k % 3 == 0) rows.insert(rows.end(), {R::EndColumns(), R::Columns(3)});
        else rows.push_back(R::NextColumn());
        for (const auto& r : ElectrodeGroup<F>(k, c.elecE, 1 + k, 10 + k, 17 + k)) rows.push_back(r);
    }
    // The targets of the copy button and of the two SetsAll rows are given as strings, which the
    // compiler does not check against the member names; a renamed array needs its string changed
    // as well. The All potential has the same limits as the electrode potentials it is copied
    // into.
    rows.insert(rows.end(), {
                                R::NextColumn(),
                                R::Group("Channel 2-8 All "),
                                R::Real(kIdAllE, "E2-8 (V):", -c.elecE, c.elecE, all + 2, QRX_MEMBER(F, m_fAllE)),
                                R::CopyToAll(kIdCopyToAll, "^", kIdAllE, "m_fElecE"),
                                R::Check(kIdAllOn, "On", all, QRX_MEMBER(F, m_bAllOn)).SetsAll("m_bElecOn"),
                                R::List(kIdAllSens, "Sensitivity (A/V):", all + 1, QRX_MEMBER(F, m_nAllSens))
                                    .Loads(kSevenDecades)
                                    .SetsAll("m_nElecSens"),
                                R::EndColumns(),
                                R::Buttons(platform::IDOK),
                                ScalesRow<F>(8),
                            });
    return t;
}

} // namespace

const DialogTable<ItMuFields>& CItMuTable()
{
    // Electrodes 2 to 8 are limited to ±2 V while Init E may reach ±3.276 V. The sample interval
    // starts at 0.0002 s and the run time at 10 s.
    static const DialogTable<ItMuFields> t = MuTable({427, 2, 3.276, 0.0002, 10, false});
    return t;
}

const DialogTable<ItMuFields>& CItMuATable()
{
    // Both potential limits are 10 V here, and the times start much lower, at 0.000001 s and 0.002
    // s.
    static const DialogTable<ItMuFields> t = MuTable({688, 10, 10, 0.000001, 0.002, true});
    return t;
}

const DialogTable<ItFyFields>& CItFyTable()
{
    using F = ItFyFields;
    using R = Rows<F>;
    static const DialogTable<F> t = [] {
        // Exchange: the seven On (1..7), scales, sensitivity, three lists (10..12), three
        // potentials (13..15), Init E .. run time (16..19), E1 On, mode, Independent Cell,
        // then AC coupling and gain of electrodes 5..8 pair by pair (23..30).
        DialogTable<F> d{839, kCaption, 520, 200, TopRows<F>(16, 10, 0.000001, 0.002, 9)};
        auto& rows = d.rows;
        rows.insert(rows.end(), {R::EndColumns(), R::Columns(3)});
        // Electrodes 2 to 4 take On numbers 1 to 3, lists 10 to 12 and potentials 13 to 15; Init E
        // follows at 16.
        for (int k = 0; k < 3; ++k) {
            if (k > 0) rows.push_back(R::NextColumn());
            for (const auto& r : ElectrodeGroup<F>(k, 10, 1 + k, 10 + k, 13 + k)) rows.push_back(r);
        }
        // Electrodes 5 to 8 continue the On numbers at 4 and the On arrays at index 3, while their
        // coupling and gain arrays start at 0. Electrode 6 (k = 1) thus has On number 5 in element
        // 4, and coupling 25 and gain 26 in element 1.
        for (int k = 0; k < 4; ++k) {
            // Electrodes 5 to 7 fill one line. Electrode 8 starts the next, whose second column
            // holds the cell and mode controls.
            if (k == 0 || k == 3) rows.insert(rows.end(), {R::EndColumns(), R::Columns(3)});
            else rows.push_back(R::NextColumn());
            rows.insert(rows.end(), {
                                        R::Group("Electrode " + std::to_string(k + 5)),
                                        R::Check(1701 + k, "AC Coupling", 23 + 2 * k, QRX_ELEMENT(F, m_bAcCoupling, k)),
                                        R::Check(1697 + k, "Gain 10", 24 + 2 * k, QRX_ELEMENT(F, m_bGain10, k)),
                                        R::Check(kOn[k + 3], "On", 4 + k, QRX_ELEMENT(F, m_bElecOn, k + 3)),
                                    });
        }
        // Mode takes 21 and the cell box 22, between E1 On at 20 and the first coupling switch at
        // 23. Only the first radio button has a number; it stands for the whole group.
        rows.insert(rows.end(),
                    {
                        R::NextColumn(),
                        R::Check(kIdIndependentCell, "Independent Cell", 22, QRX_MEMBER(F, m_bIndependentCell)),
                        R::Group("Scan Mode"),
                        R::Radio(kIdSimultaneous, "Simultaneous", 21, QRX_MEMBER(F, m_nScanMode)),
                        R::RadioNext(kIdSequential, "Sequential"),
                        R::EndColumns(),
                        R::Buttons(platform::IDOK),
                        ScalesRow<F>(8),
                    });
        return d;
    }();
    return t;
}

const DialogTable<ItBtFields>& CItBtTable()
{
    using F = ItBtFields;
    using R = Rows<F>;
    static const DialogTable<F> t = [] {
        // Run time is exchanged second and the sample interval third, the reverse of their order
        // on screen. The sensitivity items are written out here and start at 1.0e+1, so an index
        // means something else than in the other tables: 1.0e-6 is index 7, not 3.
        DialogTable<F> d{
            803,
            kCaption,
            200,
            120,
            {
                R::Real(kIdInitE, "&Charge-Discharge E (V) ......", -5, 5, 1, QRX_MEMBER(F, m_fInitE)),
                R::Real(kIdSampleInterval, "S&ample Interval (sec) .........", 0.2, 50, 3,
                        QRX_MEMBER(F, m_fSampleInterval)),
                R::Real(158, "Run &Time (sec) ....................", 1, 10000000, 2, QRX_MEMBER(F, m_fRunTime)),
                // The list comes with the template, so the first exchange already selects it.
                R::List(kIdSens, "&Sensitivity (A/V) ...................", 4, QRX_MEMBER(F, m_nSensitivity),
                        {"1.0e+1", "1.0e-0", "1.0e-1", "1.0e-2", "1.0e-3", "1.0e-4", "1.0e-5", "1.0e-6", "1.0e-7",
                         "1.0e-8", "1.0e-9"}),
                R::Group("Also apply to"),
            }};
        auto& rows = d.rows;
        // The eight boxes have consecutive ids from 1744 and numbers 5 to 12, so CH3 (k = 2) is
        // control 1746 with number 7. The first two get a different check style from the other
        // six, but all share the ChannelCheck role.
        for (int k = 0; k < 8; ++k) {
            rows.push_back(R::Check(1744 + k, "CH" + std::to_string(k + 1), 5 + k, QRX_ELEMENT(F, m_bApplyCh, k))
                               .Style(k < 2 ? CheckStyle::ThreeState : CheckStyle::ProgramSet)
                               .As(RowRole::ChannelCheck));
        }
        // The All box takes 13, the last exchange number. The row for m_nCurrentChannel has no
        // control and no number; it is in the table so that the edited channel can be found by its
        // role.
        rows.insert(rows.end(), {
                                    R::Check(1752, "All", 13, QRX_MEMBER(F, m_bApplyAll)).As(RowRole::ChannelAll),
                                    R::Buttons(platform::IDOK),
                                    R::Member(QRX_MEMBER(F, m_nCurrentChannel)).As(RowRole::CurrentChannel),
                                });
        return d;
    }();
    return t;
}

CItMu::CItMu() : CTableDialog<ItMuFields>(CItMuTable()) {}
CItMuA::CItMuA() : CTableDialog<ItMuFields>(CItMuATable()) {}
CItFy::CItFy() : CTableDialog<ItFyFields>(CItFyTable()) {}
CItBt::CItBt() : CTableDialog<ItBtFields>(CItBtTable()) {}

} // namespace qrx
