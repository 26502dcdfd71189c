#include "techniques/dialogs/step_dialogs.h"

#include <cstdio>

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using F = StepFields;
using P = CParamSmD;
using R = Rows<StepFields>;
using Row = FieldRow<StepFields>;

std::vector<Row> Concat(std::vector<Row> a, const std::vector<Row>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Row> CaRows()
{
    return {
        R::Real(kIdInitE, "&Init E (V) ........................", -10, 10, 4, &F::m_fInitE).Record(&P::m_fInitE),
        R::Real(149, "&High E (V) .....................", -10, 10, 3, &F::m_fHighE).Record(&P::m_fHighE),
        R::Real(150, "&Low E (V) ......................", -10, 10, 5, &F::m_fLowE).Record(&P::m_fLowE),
        R::List(436, "Initial Step &Polarity.........", 9, &F::m_nPolarity).Record(&P::m_fInitPolarity),
        R::Whole(128, "&Number of Steps ...........", 1, 320, 2, &F::m_nSteps).Record(&P::m_fSegments),
        R::Real(152, "Pulse &Width (sec) ..........", 0.0001, 1000, 6, &F::m_fPulseWidth).Record(&P::m_fPulseWidth),
        R::Real(138, "Sample Inter&val (sec) ....", 1e-6, 10, 8, &F::m_fSampleInterval).Record(&P::m_fSampleInterval),
        R::Real(kIdQuietTime, "&Quiet Time (sec) ............", 0, 100000, 7, &F::m_fQuietTime)
            .Record(&P::m_fQuietTime),
        R::List(kIdSens, "&Sensitivity (A/V) ............", 10, &F::m_nSens).Record(&P::m_nSensIndex),
    };
}

const Row kCaAux = R::Check(1062, "Auxiliary Signal Recording When Sample Interval >= 0.005 s", 1, &F::m_bAuxRecording)
                       .Record(&P::m_bAuxRecording);

// Step n (0-based) of a multi-potential steps dialog in its group box.
std::vector<Row> StepGroup(int n)
{
    // Only the first step's time has a minimum above 0.
    return {R::Group("Step " + std::to_string(n + 1)),
            R::Real(kStepLevelIds[n], "Step E (V) .............", -10, 10, 3 + n, {&F::m_fStepE, n})
                .Record(TwelveStepLevel(n)),
            R::Real(kStepTimeIds[n], "Step Time (s) ........", n == 0 ? 0.001 : 0, 10000, 16 + n, {&F::m_fStepTime, n})
                .Record(TwelveStepTime(n)),
            R::EndGroup()};
}

// Sequence n (0-based) of a sweep-step dialog: even sequences sweep, odd ones step.
std::vector<Row> SequenceGroup(int n)
{
    const int k = n / 2; // the sweep's or the step's own number, 0-based
    // The seventh group's caption is the template's own, colon and all.
    const std::string caption =
        "Sequence " + std::to_string(n + 1) + (n == 6 ? " " : ": ") + (n % 2 == 0 ? "Sweep" : "Step");
    static constexpr int kInitIds[6] = {1070, 1073, 1078, 1082, 1086, 1090};
    static constexpr int kFinalIds[6] = {1071, 1074, 1079, 1083, 1087, 1091};
    if (n % 2 == 0)
        return {R::Group(caption),
                R::Real(kInitIds[k], "Init E (V) ................", -10, 10, 7 + k, {&F::m_fSweepInitE, k})
                    .Record({&P::m_fStepE2, k}),
                R::Real(kFinalIds[k], "Final E (V) .............", -10, 10, 1 + k, {&F::m_fSweepFinalE, k})
                    .Record({&P::m_fStepTime2, k}),
                R::Real(351 + k, "Scan Rate (V/s) ...", 0.0001, 50, 25 + k, {&F::m_fSweepRate, k})
                    .Record({&P::m_fSweepRate, k}),
                R::EndGroup()};
    return {R::Group(caption),
            R::Real(kStepLevelIds[k], "Step E (V) .............", -10, 10, 13 + k, {&F::m_fStepE, k})
                .Record({&P::m_fStepE, k}),
            R::Real(kStepTimeIds[k], "Step Time (s) ........", 0, 10000, 19 + k, {&F::m_fStepTime, k})
                .Record({&P::m_fStepTime, k}),
            R::EndGroup()};
}

// Twelve groups in four columns of three.
template <class Make>
std::vector<Row> TwelveGroups(Make group)
{
    std::vector<Row> rows{R::Columns(4)};
    for (int n = 0; n < 12; ++n) {
        if (n > 0 && n % 3 == 0) rows.push_back(R::NextColumn());
        rows = Concat(rows, group(n));
    }
    rows.push_back(R::EndColumns());
    return rows;
}

} // namespace

std::vector<std::string> ChargeSensitivityListItems(int which)
{
    std::vector<std::string> items;
    if (which < 0 || which > 3) return items;
    items = SensitivityListItems(which == 3 ? 1 : which);
    if (which <= 1)
        for (int k = 6; k <= 9; ++k) items.push_back("1.e-" + std::to_string(k) + " C/V");
    return items;
}

const DialogTable<StepFields>& CaWkCTable()
{
    static const DialogTable<StepFields> t{632, "Chronoamperometry Parameters", 222, 156,
                                           Concat(CaRows(), {kCaAux, R::Buttons(platform::IDOK)})};
    return t;
}

const DialogTable<StepFields>& CaBpCTable()
{
    static const DialogTable<StepFields> t{
        634, "Chronoamperometry Parameters", 231, 217,
        Concat(CaRows(),
               {R::Group("Electrode 2"),
                R::Real(kIdE2Potential, "Potential (V) ...........", -10, 10, 13, &F::m_fE2).Record({&P::m_fStepE, 1}),
                R::List(kIdSens2, "Sensitivity (A/V) ......", 12, &F::m_nSens2).Record(&P::m_nSensIndex2),
                R::Check(kIdE2On, "On", 11, &F::m_bE2On).Record(&P::m_bE2On),
                R::Check(kIdE2ScanBox, "Step", 14, &F::m_bE2Scan).Record(&P::m_bE2Scan).Toggles(kIdE2Potential),
                R::EndGroup(), kCaAux, R::Buttons(platform::IDOK)})};
    return t;
}

const DialogTable<StepFields>& CcWkCTable()
{
    static const DialogTable<StepFields> t{
        633,
        "Chronocoulometry Parameters",
        216,
        114,
        {
            R::Real(kIdInitE, "&Init E (V) ........................", -10, 10, 3, &F::m_fInitE).Record(&P::m_fInitE),
            R::Real(kIdFinalE, "&Final E (V) .....................", -10, 10, 2, &F::m_fFinalE).Record(&P::m_fFinalE),
            R::Whole(128, "&Number of Steps ...........", 1, 320, 1, &F::m_nSteps).Record(&P::m_fSegments),
            R::Real(152, "Pulse Width (sec) ..........", 0.0001, 1000, 4, &F::m_fPulseWidth).Record(&P::m_fPulseWidth),
            R::Real(138, "Sample Inter&val (sec) ....", 1e-6, 10, 6, &F::m_fSampleInterval)
                .Record(&P::m_fSampleInterval),
            R::Real(kIdQuietTime, "&Quiet Time (sec) ............", 0, 100000, 5, &F::m_fQuietTime)
                .Record(&P::m_fQuietTime),
            R::List(kIdSens, "&Sensitivity (C or A/V) ....", 7, &F::m_nSens).Record(&P::m_nSensIndex),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

const DialogTable<StepFields>& BeWkCTable()
{
    static const DialogTable<StepFields> t{
        725,
        "Bulk Electrolysis with Coulometry Parameters",
        231,
        129,
        {
            R::Real(kIdInitE, "&Electrolysis E (V) .................", -10, 10, 3, &F::m_fInitE).Record(&P::m_fInitE),
            R::Real(477, "End Current &Ratio (%) .........", 0, 100, 4, &F::m_fEndCurrentRatio)
                .Record(&P::m_fEndCurrentRatio),
            R::Real(1681, "Run Time (s) ......................", 10, 1e8, 8, &F::m_fRunTime).Record(&P::m_fRunTime),
            R::Real(138, "&Data Storage Interval (s)......", 0.01, 100, 5, &F::m_fSampleInterval)
                .Record(&P::m_fSampleInterval),
            R::Real(503, "&Preelectrolysis E (V) ............", -10, 10, 1, &F::m_fPreElectrolysisE)
                .Record(&P::m_fPreElectrolysisE),
            R::Real(504, "Preelectrolysis &Time (s) .......", 0, 100000, 2, &F::m_fPreElectrolysisTime)
                .Record(&P::m_fHoldTime),
            R::List(kIdSens, "&Sensitivity (A/V) ................", 6, &F::m_nSens).Record(&P::m_nSensIndex),
            R::Check(kIdAutoSens, "&Auto Sens", 7, &F::m_bAutoSens).Record(&P::m_bAutoSens),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

const DialogTable<StepFields>& StepWkCTable()
{
    static const DialogTable<StepFields> t{
        651, "Multi-Potential Steps Parameters", 524, 197,
        Concat(TwelveGroups(StepGroup),
               {
                   R::Columns(3),
                   R::Real(kIdInitE, "Init E (V) ...............", -10, 10, 2, &F::m_fInitE).Record(&P::m_fInitE),
                   R::Whole(128, "No. of Cycles .......", 1, 10000, 1, &F::m_nCycles).Record(&P::m_fCycles),
                   R::NextColumn(),
                   R::Real(1095, "Smpl Intv (s) .........", 0.0001, 1, 28, &F::m_fSampleInterval)
                       .Record(&P::m_fSampleInterval),
                   R::Real(kIdQuietTime, "Quiet Time (s) ......", 0, 100000, 15, &F::m_fQuietTime)
                       .Record(&P::m_fQuietTime),
                   R::NextColumn(),
                   R::List(kIdSens, "Sensitivity (A/V) ...", 29, &F::m_nSens).Record(&P::m_nSensIndex),
                   R::EndColumns(),
                   R::Buttons(platform::IDOK),
               })};
    return t;
}

const DialogTable<StepFields>& SsfTable()
{
    static const DialogTable<StepFields> t{
        343, "Sweep-Step Function Parameters", 537, 227,
        Concat(TwelveGroups(SequenceGroup),
               {
                   R::Columns(3),
                   R::Real(kIdInitE, "Init E (V) ...............", -10, 10, 31, &F::m_fInitE).Record(&P::m_fInitE),
                   R::Real(1094, "Sweep S.I. (V) .....", 0.001, 0.05, 34, &F::m_fSampleInterval)
                       .Record(&P::m_fSampleInterval),
                   R::NextColumn(),
                   R::Real(1095, "Step S.I. (s) ..........", 0.0001, 1, 33, &F::m_fStepSampleInterval)
                       .Record(&P::m_fRunTime),
                   R::Real(kIdQuietTime, "Quiet Time (S) ......", 0, 100000, 32, &F::m_fQuietTime)
                       .Record(&P::m_fQuietTime),
                   R::NextColumn(),
                   R::List(kIdSens, "Sensitivity (A/V) ...", 35, &F::m_nSens).Record(&P::m_nSensIndex),
                   R::Check(1062, "Aux Rec On if v<=0.2 and Step SI>=0.005", 36, &F::m_bAuxRecording)
                       .Record(&P::m_bAuxRecording),
                   R::EndColumns(),
                   R::Buttons(platform::IDOK),
               })};
    return t;
}

// ---------------------------------------------------------------- classes

CCaWkC::CCaWkC() : CCaWkC(CaWkCTable()) {}

CCaWkC::CCaWkC(const DialogTable<StepFields>& table) : CTableDialog<StepFields>(table) {}

bool CCaWkC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillPolarityList(kIdPolarity, m_nPolarity);
    FillSensitivityList(kIdSens, m_nSensList, m_nSens);
    return true;
}

CCaBpC::CCaBpC() : CCaWkC(CaBpCTable()) {}

bool CCaBpC::OnInitDialog()
{
    CCaWkC::OnInitDialog();
    FillSensitivityList(kIdSens2, m_nSensList, m_nSens2);
    ApplyRolesAtOpen(); // the "Scan" / "Step" box enables the potential while clear
    return true;
}

CCcWkC::CCcWkC() : CTableDialog<StepFields>(CcWkCTable()) {}

bool CCcWkC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    platform::Control list = Item(kIdSens);
    list.SetItems(ChargeSensitivityListItems(m_nSensList));
    list.SetCurSel(m_nSens);
    return true;
}

CBeWkC::CBeWkC() : CTableDialog<StepFields>(BeWkCTable()) {}

bool CBeWkC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(kIdSens, m_nSensList, m_nSens);
    return true;
}

CStepWkC::CStepWkC() : CTableDialog<StepFields>(StepWkCTable()) {}

bool CStepWkC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(kIdSens, m_nSensList, m_nSens);
    return true;
}

CSsf::CSsf() : CTableDialog<StepFields>(SsfTable()) {}

bool CSsf::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(kIdSens, m_bSensList02 ? 2 : 1, m_nSens);
    return true;
}

} // namespace qrx
