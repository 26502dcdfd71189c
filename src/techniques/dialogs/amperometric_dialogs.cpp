#include "techniques/dialogs/amperometric_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

constexpr int kIdScales = 377; // scales during the run

using F = AmperometricFields;
using P = CParamSmD;
using R = Rows<AmperometricFields>;
using Row = FieldRow<AmperometricFields>;

std::vector<Row> Concat(std::vector<Row> a, const std::vector<Row>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr const char* kQuiet = "&Quiet Time (sec) .............";
constexpr const char* kScales = "Scales &during Run .........";
constexpr const char* kAuxRecording = "Auxiliary Signal Recording";
constexpr const char* kAuxRecordingBp = "Auxiliary Signal Recording When SI >= 0.005 s";
const std::vector<std::string> kScaleItems = {"1", "2", "3"};

// The i-t rows both i-t dialogs share, in template order.
std::vector<Row> ItRows()
{
    return {
        R::Real(kIdInitE, "&Init E (V) .........................", -10, 10, 1, &F::m_fInitE).Record(&P::m_fInitE),
        R::Real(138, "S&ample Interval (sec) .....", 1e-6, 50, 4, &F::m_fSampleInterval).Record(&P::m_fSampleInterval),
        R::Real(158, "Run &Time (sec) ..............", 0.001, 10000000, 3, &F::m_fRunTime).Record(&P::m_fRunTime),
        R::Real(kIdQuietTime, "&Quiet Time (sec) .............", 0, 100000, 2, &F::m_fQuietTime)
            .Record(&P::m_fQuietTime),
        R::List(kIdScales, kScales, 7, &F::m_nScales),
        R::List(kIdSens, "&Sensitivity (A/V) .............", 6, &F::m_nSens).Record(&P::m_nSensIndex),
    };
}

// The pulse amperometry rows both DPA dialogs share; `scalesOrder` is the exchange position
// of "Scales during Run".
std::vector<Row> DpaRows(int scalesOrder)
{
    return {
        R::Real(kIdInitE, "Initial E (V) ......................", -10, 10, 6, &F::m_fInitE).Record(&P::m_fInitE),
        R::Real(531, "&Cleaning E (V) ................", -10, 10, 3, {&F::m_fStepE, 0}).Record({&P::m_fStepE, 0}),
        R::Real(524, "Cleaning &Time (sec) ........", 0, 32, 8, {&F::m_fStepTime, 0}).Record({&P::m_fStepTime, 0}),
        R::Real(522, "Pulse E&1 (V) ...................", -10, 10, 4, {&F::m_fStepE, 1}).Record({&P::m_fStepE, 1}),
        R::Real(525, "&Pulse T1 (sec) ................", 0.01, 32, 9, {&F::m_fStepTime, 1})
            .Record({&P::m_fStepTime, 1}),
        R::Real(535, "P&ulse E&2 (V) ...................", -10, 10, 5, {&F::m_fStepE, 2}).Record({&P::m_fStepE, 2}),
        R::Real(526, "Pulse T2 (sec) ................", 0.01, 32, 10, {&F::m_fStepTime, 2})
            .Record({&P::m_fStepTime, 2}),
        R::Whole(128, "Number of Cycles ...........", 10, 100000, 2, &F::m_nCycles).Record(&P::m_fSegments),
        R::Real(kIdQuietTime, kQuiet, 0, 100000, 7, &F::m_fQuietTime).Record(&P::m_fQuietTime),
        R::List(kIdScales, kScales, scalesOrder, &F::m_nScales),
        R::List(kIdSens, "&Sensitivity (A/V) ..............", 11, &F::m_nSens).Record(&P::m_nSensIndex),
        R::Check(450, "Open Circuit during Cleaning", 1, &F::m_bOpenCircuit).Record(&P::m_bOpenCircuit).Toggles(531),
    };
}

// The triple pulse rows both TPA dialogs share, up to the sensitivity list, in two columns;
// the two-channel dialog has its trigger box after the increment.
std::vector<Row> TpaRows(bool trigger)
{
    std::vector<Row> rows = {
        R::Columns(2),
        R::Group("Potential 1"),
        R::Real(531, "E (V) ..................", -10, 10, 3, {&F::m_fStepE, 0}).Record({&P::m_fStepE, 0}),
        R::Real(524, "Duration (s) .......", 0, 32, 10, {&F::m_fStepTime, 0}).Record({&P::m_fStepTime, 0}),
        R::Check(450, "Open Circuit", 1, &F::m_bOpenCircuit).Record(&P::m_bOpenCircuit).Toggles(531),
        R::Group("Potential 2"),
        R::Real(522, "E (V) ..................", -10, 10, 4, {&F::m_fStepE, 1}).Record({&P::m_fStepE, 1}),
        R::Real(525, "Duration (s) .......", 0, 32, 11, {&F::m_fStepTime, 1}).Record({&P::m_fStepTime, 1}),
        R::EndGroup(),
        R::Whole(128, "Number of Cycles ...............", 10, 100000, 2, &F::m_nCycles).Record(&P::m_fSegments),
        R::Real(kIdQuietTime, "&Quiet Time (sec) .................", 0, 100000, 9, &F::m_fQuietTime)
            .Record(&P::m_fQuietTime),
        R::NextColumn(),
        R::Group("Potential 3"),
        R::Real(535, "E (V) ..................", -10, 10, 5, {&F::m_fStepE, 2}).Record({&P::m_fStepE, 2}),
        R::Real(526, "Duration (s) .......", 0.01, 32, 12, {&F::m_fStepTime, 2}).Record({&P::m_fStepTime, 2}),
        R::EndGroup(),
        R::Real(kIdIncrE, "Incr E (V) ...........", 0, 0.02, 8, &F::m_fIncrE).Record(&P::m_fIncrE),
    };
    if (trigger) rows.push_back(R::Check(451, "&External Trigger Start", 15, &F::m_bExtTrigger));
    return Concat(
        rows, {
                  R::Real(kIdInitE, "&Init E (V) .............................", -10, 10, 7, &F::m_fInitE)
                      .Record(&P::m_fInitE),
                  R::Real(kIdFinalE, "Final E (V) ..........................", -10, 10, 6, &F::m_fFinalE)
                      .Record(&P::m_fFinalE),
                  R::List(kIdScales, "Scales &during Run ..............", 14, &F::m_nScales),
                  R::List(kIdSens, "&Sensitivity (A/V) ..................", 13, &F::m_nSens).Record(&P::m_nSensIndex),
                  R::EndColumns(),
              });
}

// One pulsed-detection step in its group box: potential element and time element `n`.
std::vector<Row> IpadStep(int n, const char* caption, const char* eLabel, const char* tLabel, double tMin)
{
    static constexpr int kE[6] = {1076, 1077, 1080, 1084, 1088, 1092};
    static constexpr int kT[6] = {1072, 1075, 1081, 1085, 1089, 1093};
    return {R::Group(caption),
            R::Real(kE[n], eLabel, -3.276, 3.276, 2 + n, {&F::m_fStepE, n}).Record({&P::m_fStepE, n}),
            R::Real(kT[n], tLabel, tMin, 1, 8 + n, {&F::m_fStepTime, n}).Record({&P::m_fStepTime, n}), R::EndGroup()};
}

} // namespace

std::vector<std::string> NoiseSensitivityListItems(int which)
{
    std::vector<std::string> items = SensitivityListItems(which);
    // Every list ends at 1e-9 A/V: its last three decades go.
    if (items.size() >= 3) items.resize(items.size() - 3);
    return items;
}

const DialogTable<AmperometricFields>& ItWkCTable()
{
    static const DialogTable<AmperometricFields> t{
        644, "Amperometric i-t Curve Parameters", 216, 118,
        Concat(ItRows(), {R::Check(1062, kAuxRecording, 5, &F::m_bAuxRecording).Record(&P::m_bAuxRecording),
                          R::Buttons(platform::IDOK)})};
    return t;
}

const DialogTable<AmperometricFields>& ItBpCTable()
{
    static const DialogTable<AmperometricFields> t{
        645, "Amperometric i-t Curve Parameters", 228, 165,
        Concat(
            ItRows(),
            {
                R::Group("Electrode 2"),
                R::Real(522, "&Potential (V) .............", -10, 10, 11, {&F::m_fStepE, 1}).Record({&P::m_fStepE, 1}),
                R::List(kIdSens2, "Se&nsitivity (A/V) .......", 10, &F::m_nSens2).Record(&P::m_nSensIndex2),
                R::Check(521, "E2 On", 8, &F::m_bE2On).Record(&P::m_bE2On),
                R::Check(523, "i2 On", 9, &F::m_bI2On).Record(&P::m_bI2On),
                R::EndGroup(),
                R::Check(1062, kAuxRecordingBp, 5, &F::m_bAuxRecording).Record(&P::m_bAuxRecording),
                R::Buttons(platform::IDOK),
            })};
    return t;
}

const DialogTable<AmperometricFields>& DpaWkCTable()
{
    static const DialogTable<AmperometricFields> t{639, "Differential Pulse Amperometry", 218, 184,
                                                   Concat(DpaRows(12), {R::Buttons(platform::IDOK)})};
    return t;
}

const DialogTable<AmperometricFields>& DpaSmCTable()
{
    static const DialogTable<AmperometricFields> t{
        762, "Differential Pulse Amperometry Parameters", 226, 233,
        Concat(DpaRows(13),
               {
                   R::Group("Electrode 2"),
                   R::Real(1416, "&Potential (V) .............", -10, 10, 16, &F::m_fSubstrateE2)
                       .Record(&P::m_fSubstrateE2),
                   R::List(kIdSens2, "Se&nsitivity (A/V) .......", 12, &F::m_nSens2).Record(&P::m_nSensIndex2),
                   R::Check(521, "On", 14, &F::m_bE2On).Record(&P::m_bE2On),
                   R::Check(538, "Pulse", 15, &F::m_bE2Pulse).Record(&P::m_bE2Scan).Toggles(1416),
                   R::EndGroup(),
                   R::Buttons(platform::IDOK),
               })};
    return t;
}

const DialogTable<AmperometricFields>& DdpaWkCTable()
{
    static const DialogTable<AmperometricFields> t{
        637,
        "Double Differential Pulse Amperometry",
        324,
        256,
        {
            R::Columns(2),
            R::Group("First DPA"),
            R::Real(531, "&Cleaning E1 (V) ..............", -10, 10, 4, {&F::m_fStepE, 0}).Record({&P::m_fStepE, 0}),
            R::Real(524, "Cleaning &Time (sec) ........", 0, 32, 12, {&F::m_fStepTime, 0}).Record({&P::m_fStepTime, 0}),
            R::Real(522, "Pulse E&1 (V) ...................", -10, 10, 5, {&F::m_fStepE, 1}).Record({&P::m_fStepE, 1}),
            R::Real(525, "&Pulse T1 (sec) ...............", 0.01, 32, 13, {&F::m_fStepTime, 1})
                .Record({&P::m_fStepTime, 1}),
            R::Real(535, "Pulse E&2 (V) ...................", -10, 10, 6, {&F::m_fStepE, 2}).Record({&P::m_fStepE, 2}),
            R::Real(526, "P&ulse T2 (sec) ...............", 0.01, 32, 14, {&F::m_fStepTime, 2})
                .Record({&P::m_fStepTime, 2}),
            R::Check(450, "Open Circuit during Cleaning", 1, &F::m_bOpenCircuit)
                .Record(&P::m_bOpenCircuit)
                .Toggles(531),
            R::NextColumn(),
            R::Group("Second DPA"),
            R::Real(532, "Cleanin&g E2 (V) ..............", -10, 10, 7, {&F::m_fStepE, 3}).Record({&P::m_fStepE, 3}),
            R::Real(527, "Clea&ning Time (sec) ........", 0, 32, 15, {&F::m_fStepTime, 3}).Record({&P::m_fStepTime, 3}),
            R::Real(523, "Pulse E&3 (V) ...................", -10, 10, 8, {&F::m_fStepE, 4}).Record({&P::m_fStepE, 4}),
            R::Real(528, "Pu&lse T3 (sec) ................", 0.01, 32, 16, {&F::m_fStepTime, 4})
                .Record({&P::m_fStepTime, 4}),
            R::Real(536, "Pulse E&4 (V) ...................", -10, 10, 9, {&F::m_fStepE, 5}).Record({&P::m_fStepE, 5}),
            R::Real(529, "Puls&e T4 (sec) ................", 0.01, 32, 17, {&F::m_fStepTime, 5})
                .Record({&P::m_fStepTime, 5}),
            R::Check(452, "Open Circuit during Cleaning", 2, &F::m_bOpenCircuit2)
                .Record(&P::m_bOpenCircuit2)
                .Toggles(532),
            R::EndColumns(),
            R::Columns(2),
            R::Real(kIdInitE, "&Init E (V) .........................", -10, 10, 10, &F::m_fInitE).Record(&P::m_fInitE),
            R::Whole(128, "Number of Cycles ...........", 10, 100000, 3, &F::m_nCycles).Record(&P::m_fSegments),
            R::Real(kIdQuietTime, "&Quiet Time (sec) .............", 0, 100000, 11, &F::m_fQuietTime)
                .Record(&P::m_fQuietTime),
            R::NextColumn(),
            R::List(kIdScales, kScales, 19, &F::m_nScales),
            R::List(kIdSens, "&Sensitivity (A/V) .............", 18, &F::m_nSens).Record(&P::m_nSensIndex),
            R::EndColumns(),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

const DialogTable<AmperometricFields>& TpaWkCTable()
{
    static const DialogTable<AmperometricFields> t{655, "Triple Pulse Amperometry Parameters", 304, 207,
                                                   Concat(TpaRows(false), {R::Buttons(platform::IDOK)})};
    return t;
}

const DialogTable<AmperometricFields>& TpaSm02BTable()
{
    static const DialogTable<AmperometricFields> t{
        673, "Triple Pulse Amperometry Parameters", 308, 253,
        Concat(
            TpaRows(true),
            {
                R::Group("Electrode 2"),
                R::Real(1416, "Potential (V) ...........", -10, 10, 18, &F::m_fSubstrateE2).Record(&P::m_fSubstrateE2),
                R::Check(521, "On", 16, &F::m_bE2On).Record(&P::m_bE2On),
                R::List(kIdSens2, "Sensitivity (A/V) ......", 19, &F::m_nSens2).Record(&P::m_nSensIndex2),
                R::Check(538, "Pulse", 17, &F::m_bE2Pulse).Record(&P::m_bE2Scan).Toggles(1416),
                R::EndGroup(),
                R::Buttons(platform::IDOK),
            })};
    return t;
}

const DialogTable<AmperometricFields>& IpadWkCTable()
{
    static const DialogTable<AmperometricFields> t = [] {
        std::vector<Row> rows{R::Columns(3)};
        rows =
            Concat(rows, IpadStep(0, "Step 1: Start", "Start E (V) ................", "Hold Time (s) ........", 0.05));
        rows = Concat(rows, IpadStep(3, "Step 4: Hold", "Hold E (V) ...............", "Hold Time (s) ........", 0.05));
        rows.push_back(R::NextColumn());
        rows = Concat(rows,
                      IpadStep(1, "Step 2: Forward Scan", "Peak E (V) ..............", "Scan Time (s) ........", 0.15));
        rows = Concat(rows,
                      IpadStep(4, "Step 5: Oxidation", "Oxd E (V) ................", "Oxd Time (s) .........", 0.05));
        rows.push_back(R::NextColumn());
        rows = Concat(rows,
                      IpadStep(2, "Step 3: Reverse Scan", "Return E (V) ...........", "Scan Time (s) ........", 0.15));
        rows =
            Concat(rows, IpadStep(5, "Step 6: Reduction", "Red E (V) ...............", "Red Time (s) ........", 0.05));
        rows = Concat(rows,
                      {
                          R::EndColumns(),
                          R::Columns(3),
                          R::Whole(128, "No. of Cycles ..........", 5, 65535, 1, &F::m_nCycles).Record(&P::m_fCycles),
                          R::Real(kIdQuietTime, "&Quiet Time (sec) ......", 0, 100000, 15, &F::m_fQuietTime)
                              .Record(&P::m_fQuietTime),
                          R::NextColumn(),
                          R::List(kIdScales, "Scales &during Run ...", 16, &F::m_nScales, {}),
                          R::NextColumn(),
                          R::List(kIdSens, "Sensitivity (A/V) ......", 14, &F::m_nSens).Record(&P::m_nSensIndex),
                          R::EndColumns(),
                          R::Buttons(platform::IDOK),
                      });
        return DialogTable<AmperometricFields>{656, "Integrated Pulsed Amperometric Detection Parameters", 409, 154,
                                               rows};
    }();
    return t;
}

const DialogTable<AmperometricFields>& EcnWkCTable()
{
    static const DialogTable<AmperometricFields> t{
        667,
        "Parameters for Electrochemical Noise Measurement",
        216,
        149,
        {
            R::Real(138, "S&ample Interval (sec) .....", 0.01, 10, 2, &F::m_fSampleInterval)
                .Record(&P::m_fSampleInterval),
            R::Real(158, "Run &Time (sec) ..............", 10, 100000, 3, &F::m_fRunTime).Record(&P::m_fRunTime),
            R::Real(kIdQuietTime, "&Quiet Time (sec) ............", 0, 100000, 5, &F::m_fQuietTime)
                .Record(&P::m_fQuietTime),
            R::List(kIdSens, "&Sensitivity (A/V) .............", 4, &F::m_nSens).Record(&P::m_nSensIndex),
            R::Group("Potential Gain"),
            R::Radio(204, "1", 6, &F::m_nGain).Record(&P::m_nSensIndex2),
            R::RadioNext(205, "10"),
            R::RadioNext(206, "100"),
            R::RadioNext(207, "1000"),
            R::Group("Measurement Mode"),
            R::Radio(201, "Current", 1, &F::m_nNoiseMode).Record(&P::m_nNoiseMode),
            R::RadioNext(202, "Potential"),
            R::RadioNext(203, "Both"),
            R::EndGroup(),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

// ---------------------------------------------------------------- classes

CAmperometricDialog::CAmperometricDialog(const DialogTable<AmperometricFields>& table, bool electrode2)
    : CTableDialog<AmperometricFields>(table), electrode2_(electrode2)
{}

bool CAmperometricDialog::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    platform::Control scales = Item(kIdScales);
    scales.SetItems(kScaleItems);
    scales.SetCurSel(m_nScales);
    FillSensitivityList(kIdSens, m_nSensList, m_nSens);
    if (electrode2_) FillSensitivityList(kIdSens2, m_nSensList, m_nSens2);
    ApplyRolesAtOpen();
    return true;
}

CItWkC::CItWkC() : CAmperometricDialog(ItWkCTable(), false) {}

bool CItWkC::OnInitDialog()
{
    CAmperometricDialog::OnInitDialog();
    SetItemText(1062, kAuxRecording);
    return true;
}

CItBpC::CItBpC() : CAmperometricDialog(ItBpCTable(), true) {}

bool CItBpC::OnInitDialog()
{
    CAmperometricDialog::OnInitDialog();
    SetItemText(1062, std::string(kAuxRecording) + " When SI >= 0.005 s"); // == kAuxRecordingBp
    return true;
}

CDpaWkC::CDpaWkC() : CAmperometricDialog(DpaWkCTable(), false) {}

// The two-channel dialog follows its one-channel twin, and its "Pulse" box acts on the
// electrode-2 potential as the triple pulse dialog's does.
CDpaSmC::CDpaSmC() : CAmperometricDialog(DpaSmCTable(), true) {}

CDdpaWkC::CDdpaWkC() : CAmperometricDialog(DdpaWkCTable(), false) {}

CTpaWkC::CTpaWkC() : CAmperometricDialog(TpaWkCTable(), false) {}

// As CDpaSmC: the "Open Circuit" box acts as in the one-channel dialog.
CTpaSm02B::CTpaSm02B() : CAmperometricDialog(TpaSm02BTable(), true) {}

CIpadWkC::CIpadWkC() : CAmperometricDialog(IpadWkCTable(), false) {}

CEcnWkC::CEcnWkC() : CTableDialog<AmperometricFields>(EcnWkCTable()) {}

bool CEcnWkC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    platform::Control list = Item(kIdSens);
    list.SetItems(NoiseSensitivityListItems(m_nSensList));
    list.SetCurSel(m_nSens);
    return true;
}

} // namespace qrx
