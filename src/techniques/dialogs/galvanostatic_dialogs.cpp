/*
 * Describes seven parameter dialogs for constant-current, open-circuit, transducer and sampling
 * measurements as data tables, and gives each one a small dialog class. A table row ties a control
 * id and label to its limits, to a GalvanostaticFields member and, through Record, to the
 * CParamSmD member that stores the value. Each constructor hands its table to CTableDialog, so the
 * rows rather than the classes decide what is shown and exchanged. List rows declared without
 * items stay empty until an OnInitDialog override fills them after the base initialisation has
 * run. The dialogs reuse the same field names for different quantities, so a field's meaning comes
 * from the row that binds it.
 */
#include "techniques/dialogs/galvanostatic_dialogs.h"

#include <cstdio>

#include "techniques/dialogs/control_ids.h"
#include "techniques/dialogs/step_dialogs.h"

namespace qrx {

namespace {

// Used both by the list row in CpSmCTable and by CCpSmC::OnInitDialog, which fills that list; the
// two must name the same control.
constexpr int kIdCurrentPolarity = 377; // initial polarity of the current

using F = GalvanostaticFields;
using P = CParamSmD;
using R = Rows<GalvanostaticFields>;
using Row = FieldRow<GalvanostaticFields>;

// Takes the first list by value and appends to that copy, so the caller's vector is untouched and
// passing the same vector for both arguments is harmless.
std::vector<Row> Concat(std::vector<Row> a, const std::vector<Row>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Step n (0-based) of the multi-current steps dialog in its group box; the labels' leaders
// differ between the first and the later steps, as the template has them.
std::vector<Row> CurrentStepGroup(int n)
{
    // n must stay within 0 to 11, since it indexes the id tables and the field arrays directly.
    // The numbers 2 + n and 14 + n give levels 2 to 13 and times 14 to 25, leaving 1 and 26 to 28
    // for the common rows in CpcsSmCTable; adding a step would make these ranges collide. Only the
    // first step has a time minimum of 0.001 s; later steps may be 0.
    return {R::Group("Step " + std::to_string(n + 1)),
            R::Real(kStepLevelIds[n], n < 5 ? "Step i (A) .............." : "Step i (A) .............", -2, 2, 2 + n,
                    {&F::m_fStepI, n})
                .Record(TwelveStepLevel(n)),
            R::Real(kStepTimeIds[n], n < 6 ? "Step Time (s) ......." : "Step Time (s) ........", n == 0 ? 0.001 : 0,
                    100000, 14 + n, {&F::m_fStepTime, n})
                .Record(TwelveStepTime(n)),
            R::EndGroup()};
}

// These lists are namespace-scope objects built at program start, and SmplTable copies them into
// its rows on its first call. That call must therefore come after this file's static
// initialisation.
const std::vector<std::string> kGainItems = {"1", "10"};
// The channel list as the template holds it; the second item's spelling is the template's.
const std::vector<std::string> kChannelItems = {"Current", "Potential", "i1", "i2", "Eref", "Vext", "5", "6", "7", "8"};

} // namespace

// Builds 13 entries from "1.e-000" to "1.e-012". An entry's position equals its negative exponent,
// so index 3 is "1.e-003"; CSmpl::OnInitDialog relies on this when it selects by m_nSens.
std::vector<std::string> SamplingSensitivityListItems()
{
    std::vector<std::string> items;
    for (int k = 0; k <= 12; ++k) {
        // The longest text, such as "1.e-012", needs 8 bytes with its terminator, so 16 leaves
        // room.
        char text[16];
        std::snprintf(text, sizeof text, "1.e-%03d", k);
        items.push_back(text);
    }
    return items;
}

// The four durations share the record's m_fStepTime array: slot 0 is cathodic time, 1 anodic time,
// 2 the high E hold and 3 the low E hold. The rows appear in a different order, so the slot must
// follow the quantity, not the row position. Hold times may be 0, while the cathodic and anodic
// times start at 0.005 s.
const DialogTable<GalvanostaticFields>& CpSmCTable()
{
    // Built once, on the first call, and kept until program exit, so the returned reference stays
    // valid for every dialog constructed from it. The other table functions work the same way.
    static const DialogTable<GalvanostaticFields> t{
        713,
        "Chronopotentiometry Parameters",
        258,
        249,
        {
            R::Real(449, "&Cathodic Current (A) .............", -2, 2, 4, &F::m_fCurrent).Record(&P::m_fCurrent),
            R::Real(450, "&Anodic Current (A) ................", -2, 2, 5, &F::m_fCurrent2).Record(&P::m_fCurrent2),
            R::Real(149, "&High E Limit (V) .....................", -10, 10, 2, &F::m_fHighE).Record(&P::m_fHighE),
            R::Real(1550, "High E Hold Time (sec) ......", 0, 100000, 11, &F::m_fHighHoldTime)
                .Record({&P::m_fStepTime, 2}),
            R::Real(150, "&Low E Limit (V) .....................", -10, 10, 3, &F::m_fLowE).Record(&P::m_fLowE),
            R::Real(1551, "Low E Hold time (sec) .........", 0, 100000, 12, &F::m_fLowHoldTime)
                .Record({&P::m_fStepTime, 3}),
            R::Real(524, "Cathodic &Time (sec) ............", 0.005, 100000, 7, &F::m_fCathodicTime)
                .Record({&P::m_fStepTime, 0}),
            R::Real(525, "Anodic Ti&me (sec) .................", 0.005, 100000, 8, &F::m_fAnodicTime)
                .Record({&P::m_fStepTime, 1}),
            R::List(kIdCurrentPolarity, "&Initial Polarity ........................", 9, &F::m_nPolarity)
                .Record(&P::m_fInitPolarity),
            R::Real(138, "&Data Storage Intvl (sec) .......", 1e-5, 32, 6, &F::m_fSampleInterval)
                .Record(&P::m_fSampleInterval),
            R::Whole(128, "&Number of Segments ...........", 1, 1000000, 1, &F::m_nSegments).Record(&P::m_fSegments),
            R::Group("Current Switching Priority"),
            R::Radio(201, "&Potential", 10, &F::m_nSwitchPriority).Record(&P::m_nSwitchPriority),
            R::RadioNext(202, "Tim&e"),
            R::Group("Auxiliary Signal Recording When Sample Interval >= 0.0005 s"),
            R::Radio(203, "No", 13, &F::m_nAuxSignal),
            R::RadioNext(204, "Ext Voltage"),
            R::RadioNext(205, "Current Control"),
            R::EndGroup(),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

// Here m_fCurrent and m_fCurrent2 are the start and end of the ramp, where CpSmCTable uses them
// for the cathodic and anodic currents. Both ends accept either sign, while the scan rate is
// limited to positive values, so the rate carries no direction.
const DialogTable<GalvanostaticFields>& CpcrSmCTable()
{
    static const DialogTable<GalvanostaticFields> t{
        712,
        "Chronopotentiometry with Current Ramp Parameters",
        232,
        99,
        {
            R::Real(449, "&Initial Current (A) ...................", -2, 2, 3, &F::m_fCurrent).Record(&P::m_fCurrent),
            R::Real(450, "&Final Current (A) ....................", -2, 2, 4, &F::m_fCurrent2).Record(&P::m_fCurrent2),
            R::Real(137, "Current Scan Rate (A/s) .......", 1e-12, 0.1, 6, &F::m_fScanRate).Record(&P::m_fScanRate),
            R::Real(149, "&High E Limit (V) .....................", -10, 10, 1, &F::m_fHighE).Record(&P::m_fHighE),
            R::Real(150, "&Low E Limit (V) .....................", -10, 10, 2, &F::m_fLowE).Record(&P::m_fLowE),
            R::Real(138, "&Data Storage Intvl (sec) .......", 1e-5, 32, 5, &F::m_fSampleInterval)
                .Record(&P::m_fSampleInterval),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

const DialogTable<GalvanostaticFields>& CpcsSmCTable()
{
    // The lambda lets the rows be assembled in a loop and still initialises the static table just
    // once.
    static const DialogTable<GalvanostaticFields> t = [] {
        // Twelve step groups in four columns of three, then the common fields.
        std::vector<Row> rows{R::Columns(4)};
        for (int n = 0; n < 12; ++n) {
            // Starts a new column before steps 4, 7 and 10 (n = 3, 6, 9). n = 0 is excluded
            // because Columns(4) has already opened the first column; without that test the first
            // column would be left empty.
            if (n > 0 && n % 3 == 0) rows.push_back(R::NextColumn());
            rows = Concat(rows, CurrentStepGroup(n));
        }
        // The four-column block is closed before the three-column one opens, so the common fields
        // sit below the step groups.
        rows =
            Concat(rows, {
                             R::EndColumns(),
                             R::Columns(3),
                             R::Real(149, "&High E Limit (V) ....", -10, 10, 27, &F::m_fHighE).Record(&P::m_fHighE),
                             R::Real(150, "&Low E Limit (V) .....", -10, 10, 28, &F::m_fLowE).Record(&P::m_fLowE),
                             R::NextColumn(),
                             R::Whole(128, "No. of Cycles .......", 1, 10000, 1, &F::m_nCycles).Record(&P::m_fCycles),
                             R::Real(1095, "Smpl Intv (s) .........", 1e-5, 1, 26, &F::m_fSampleInterval)
                                 .Record(&P::m_fSampleInterval),
                             R::EndColumns(),
                             R::Buttons(platform::IDOK),
                         });
        return DialogTable<GalvanostaticFields>{714, "Multi-Current Steps Parameters", 530, 200, rows};
    }();
    return t;
}

// The stripping current is limited to 0 to 2 A, unlike the signed currents of the
// chronopotentiometry tables. Deposition and quiet time may both be 0.
const DialogTable<GalvanostaticFields>& PsaWkBTable()
{
    // The sample interval follows the buttons in tab order.
    static const DialogTable<GalvanostaticFields> t{
        517,
        "Potentiometric Stripping Analysis Parameters",
        221,
        100,
        {
            R::Real(456, "Deposition &E (V) .............", -10, 10, 1, &F::m_fDepositionE).Record(&P::m_fDepositionE),
            R::Real(457, "Deposition &Time (sec) .....", 0, 100000, 2, &F::m_fDepositionTime)
                .Record(&P::m_fDepositionTime),
            R::Real(kIdFinalE, "&Final E (V) ......................", -10, 10, 3, &F::m_fFinalE).Record(&P::m_fFinalE),
            R::Real(458, "Stripping &Current (A) .......", 0, 2, 6, &F::m_fCurrent).Record(&P::m_fCurrent),
            R::Real(kIdQuietTime, "&Quiet Time (sec) .............", 0, 100000, 4, &F::m_fQuietTime)
                .Record(&P::m_fQuietTime),
            R::Buttons(platform::IDOK),
            R::Real(138, "S&ample Interval (sec) .....", 0.0001, 50, 5, &F::m_fSampleInterval)
                .Record(&P::m_fSampleInterval),
        }};
    return t;
}

// Has no current row: the run is described by its time, its sample interval and the two potential
// limits.
const DialogTable<GalvanostaticFields>& OcptWkDTable()
{
    static const DialogTable<GalvanostaticFields> t{
        832,
        "Open Circuit Potential - Time Parameters",
        218,
        75,
        {
            R::Real(158, "Run &Time (sec) ..............", 0.001, 500000, 4, &F::m_fRunTime).Record(&P::m_fRunTime),
            R::Real(138, "S&ample Interval (sec) .....", 1e-6, 50, 3, &F::m_fSampleInterval)
                .Record(&P::m_fSampleInterval),
            R::Real(149, "&High E Limit (V) ..............", -10, 10, 1, &F::m_fHighE).Record(&P::m_fHighE),
            R::Real(150, "&Low E Limit (V) ..............", -10, 10, 2, &F::m_fLowE).Record(&P::m_fLowE),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

// The sample interval is stored in the record's m_fPulsePeriod, not in m_fSampleInterval as in the
// tables above, so code reading the record must use that member. The shortest run, 5 s, equals the
// longest interval, so values within the limits always cover at least one interval.
const DialogTable<GalvanostaticFields>& LvdtTable()
{
    static const DialogTable<GalvanostaticFields> t{
        780,
        "Linear Variable Diff Transformer Parameters",
        232,
        86,
        {
            R::Real(154, "&Amplitude (V) ......................", 1, 4, 2, &F::m_fAmplitude).Record(&P::m_fAmplitude),
            R::Real(157, "&Frequency (Hz) ..................", 100, 10000, 3, &F::m_fFrequency)
                .Record(&P::m_fFrequency),
            R::Real(156, "&Sample Interval (sec) .........", 0.01, 5, 5, &F::m_fSampleInterval)
                .Record(&P::m_fPulsePeriod),
            R::Real(158, "&Run Time (sec) ..................", 5, 10000, 4, &F::m_fRunTime).Record(&P::m_fRunTime),
            R::List(kIdSens, "&Sensitivity (A/V) .................", 1, &F::m_nSens).Record(&P::m_nSensIndex),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

// The sample interval goes to the record's m_fTimeInterval here. The four gain rows fill slots 0
// to 3 of m_nGain and m_nSmplGain, with matching indices on both sides. Gain and channel rows
// carry their items, whereas the sensitivity row has none and depends on CSmpl::OnInitDialog.
const DialogTable<GalvanostaticFields>& SmplTable()
{
    static const DialogTable<GalvanostaticFields> t{
        728,
        "Sampling Scheme Parameters",
        251,
        189,
        {
            R::Real(kIdInitE, "&Init E (V) ...........................", -10, 10, 13, &F::m_fInitE)
                .Record(&P::m_fInitE),
            R::Real(138, "Sample Interval (sec) ........", 1e-6, 1, 8, &F::m_fSampleInterval)
                .Record(&P::m_fTimeInterval),
            R::Real(1529, "Signal Frequency (Hz) ......", 1e-5, 2000000, 9, &F::m_fFrequency).Record(&P::m_fFrequency),
            R::Real(273, "Phase (degree) .................", 0, 360, 6, &F::m_fPhase).Record(&P::m_fPhase),
            R::Whole(1530, "Number of Points ..............", 16, 65536, 7, &F::m_nPoints).Record(&P::m_nSmplPoints),
            R::Real(154, "&Amplitude (V) ....................", 0.0001, 1, 14, &F::m_fAmplitude)
                .Record(&P::m_fAmplitude),
            R::List(kIdSens, "Sensitivity (A/V) ...............", 5, &F::m_nSens).Record(&P::m_nSensIndex),
            R::List(1378, "Gain 0 ..............................", 2, {&F::m_nGain, 0}, kGainItems)
                .Record({&P::m_nSmplGain, 0}),
            R::List(1524, "Gain 1 .............................", 1, {&F::m_nGain, 1}, kGainItems)
                .Record({&P::m_nSmplGain, 1}),
            R::List(1525, "Gain 2 .............................", 3, {&F::m_nGain, 2}, kGainItems)
                .Record({&P::m_nSmplGain, 2}),
            R::List(1526, "Gain 3 .............................", 4, {&F::m_nGain, 3}, kGainItems)
                .Record({&P::m_nSmplGain, 3}),
            R::List(1527, "Channel .........................", 11, &F::m_nChannel, kChannelItems)
                .Record(&P::m_nSmplChannel),
            R::Check(1263, "Internal Dummy Cell", 12, &F::m_bDummyCell).Record(&P::m_bDummyCell),
            R::Check(1531, "Simulation", 10, &F::m_bSimulation).Record(&P::m_bSimulation),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

// ---------------------------------------------------------------- classes

CCpSmC::CCpSmC() : CTableDialog<GalvanostaticFields>(CpSmCTable()) {}

// Completes what the table leaves open: the polarity row has no items, so its list is filled and
// its selection set here, after the base class has prepared the dialog.
bool CCpSmC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    platform::Control list = Item(kIdCurrentPolarity);
    // The order defines the stored value: m_nPolarity 0 is Cathodic and 1 is Anodic. The items
    // must be present before SetCurSel can select one.
    list.SetItems({"Cathodic", "Anodic"});
    list.SetCurSel(m_nPolarity);
    // -1 leaves a group without a checked button.
    SetRadioIndex(201, m_nSwitchPriority);
    // The index counts from the group's first button, so 0 is "No" (203), 1 "Ext Voltage" (204)
    // and 2 "Current Control" (205).
    SetRadioIndex(203, m_nAuxSignal);
    return true;
}

// This class and the next three need no OnInitDialog override, because their tables contain no
// list rows to fill. Adding a list row without items to one of those tables would call for one.
CCpcrSmC::CCpcrSmC() : CTableDialog<GalvanostaticFields>(CpcrSmCTable()) {}
CCpcsSmC::CCpcsSmC() : CTableDialog<GalvanostaticFields>(CpcsSmCTable()) {}
CPsaWkB::CPsaWkB() : CTableDialog<GalvanostaticFields>(PsaWkBTable()) {}
COcptWkD::COcptWkD() : CTableDialog<GalvanostaticFields>(OcptWkDTable()) {}

CLvdt::CLvdt() : CTableDialog<GalvanostaticFields>(LvdtTable()) {}

// The sensitivity row in LvdtTable has no items, so the list is filled here and m_nSens is passed
// along as the current choice.
bool CLvdt::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(kIdSens, 1, m_nSens);
    return true;
}

CSmpl::CSmpl() : CTableDialog<GalvanostaticFields>(SmplTable()) {}

bool CSmpl::OnInitDialog()
{
    // The gain and channel lists come with the template, so the load exchange selects them.
    CTechniqueDialog::OnInitDialog();
    platform::Control list = Item(kIdSens);
    // Fills the list before selecting, since the base initialisation ran while it was still empty.
    // With m_nSens at 6, the selected entry is "1.e-006".
    list.SetItems(SamplingSensitivityListItems());
    list.SetCurSel(m_nSens);
    return true;
}

} // namespace qrx
