#include "techniques/dialogs/sweep_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using F = SweepFields;
using P = CParamSmD;
using R = Rows<SweepFields>;
using Row = FieldRow<SweepFields>;

constexpr const char* kInitE = "&Init E (V) ........................";
constexpr const char* kFinalE = "&Final E (V) .....................";
constexpr const char* kQuiet = "&Quiet Time (sec) ............";
constexpr const char* kSens = "&Sensitivity (A/V) ............";
constexpr const char* kAutoSens = "&Auto Sens if Scan Rate <= 0.01 V/s";
constexpr const char* kSwap = "Swap Electrode 1 and 2 if Scan Rate is <= 25 V/s ";
constexpr const char* kOcpCenter = "&Open Circuit Potential as the Center Potential";
constexpr const char* kSegments = "S&weep Segments ..........";
constexpr const char* kE2Potential = "Potential (V) ...........";
constexpr const char* kE2DiffE = "Differential E (V) ...";
constexpr const char* kE2Sens = "Sensitivity (A/V) .....";

// The "Electrode 2" radio group; its position goes to m_nE2Mode (the flags follow clicks).
std::vector<Row> E2Radios(int order)
{
    return {R::Radio(kIdE2Off, "Off", order, &F::m_nE2Mode), R::RadioNext(kIdE2Constant, "Constant E"),
            R::RadioNext(kIdE2Scan, "Scan"), R::RadioNext(kIdE2DiffScan, "Diff Scan")};
}

std::vector<Row> Concat(std::vector<Row> a, const std::vector<Row>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// ---------------------------------------------------------------- cyclic voltammetry

const DialogTable<SweepFields>& CvSm00dTable()
{
    static const DialogTable<SweepFields> t{
        820,
        "Cyclic Voltammetry Parameters",
        229,
        198,
        {
            R::Real(kIdInitE, kInitE, -10, 10, 3, &F::m_fInitE).Record(&P::m_fInitE),
            R::Real(kIdHighE, "&High E (V) .....................", -10, 10, 2, &F::m_fHighE).Record(&P::m_fHighE),
            R::Real(kIdLowE, "&Low E (V) .....................", -10, 10, 4, &F::m_fLowE).Record(&P::m_fLowE),
            R::Real(kIdFinalE, "Final E (V) ....................", -10, 10, 13, &F::m_fFinalE).Record(&P::m_fFinalE),
            R::List(kIdPolarity, "Initial Scan &Polarity........", 8, &F::m_nPolarity).Record(&P::m_fInitPolarity),
            R::Real(kIdScanRate, "Scan &Rate (V/s) ...........", 1e-6f, 10000, 6, &F::m_fScanRate)
                .Record(&P::m_fScanRate),
            R::Whole(kIdSegments, kSegments, 1, 1000000, 1, &F::m_nSegments).Record(&P::m_fSegments),
            R::Real(kIdSampleInterval, "Sa&mple Interval (V) .......", 0.0001f, 0.064f, 7, &F::m_fSampleInterval)
                .Record(&P::m_fSampleInterval),
            R::Real(kIdQuietTime, kQuiet, 0, 100000, 5, &F::m_fQuietTime).Record(&P::m_fQuietTime),
            R::List(kIdSens, kSens, 9, &F::m_nSens).Record(&P::m_nSensIndex),
            R::Check(kIdAutoSens, kAutoSens, 10, &F::m_bAutoSens).Record(&P::m_bAutoSens),
            R::Check(kIdEnableFinalE, "Enable Final E", 12, &F::m_bEnableFinalE).Record(&P::m_bEnableFinalE),
            R::Check(kIdAuxRecording, "Auxiliary Signal Recording", 11, &F::m_bAuxRecording)
                .Record(&P::m_bAuxRecording),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

const DialogTable<SweepFields>& CvSm02DTable()
{
    static const DialogTable<SweepFields> t{
        821, "Cyclic Voltammetry Parameters", 229, 286,
        Concat(
            Concat(
                {R::Real(kIdInitE, kInitE, -10, 10, 4, &F::m_fInitE).Record(&P::m_fInitE),
                 R::Real(kIdHighE, "&High E (V) .....................", -10, 10, 3, &F::m_fHighE).Record(&P::m_fHighE),
                 R::Real(kIdLowE, "&Low E (V) ......................", -10, 10, 5, &F::m_fLowE).Record(&P::m_fLowE),
                 R::Real(kIdFinalE, "Final E (V) ....................", -10, 10, 17, &F::m_fFinalE)
                     .Record(&P::m_fFinalE),
                 R::List(kIdPolarity, "Initial Scan &Polarity........", 9, &F::m_nPolarity).Record(&P::m_fInitPolarity),
                 R::Real(kIdScanRate, "Scan &Rate (V/s) ...........", 1e-6f, 10000, 8, &F::m_fScanRate)
                     .Record(&P::m_fScanRate),
                 R::Whole(kIdSegments, kSegments, 1, 1000000, 1, &F::m_nSegments).Record(&P::m_fSegments),
                 R::Real(kIdSampleInterval, "Sa&mple Interval (V) .......", 0.0001f, 0.064f, 7, &F::m_fSampleInterval)
                     .Record(&P::m_fSampleInterval),
                 R::Real(kIdQuietTime, kQuiet, 0, 100000, 6, &F::m_fQuietTime).Record(&P::m_fQuietTime),
                 R::List(kIdSens, kSens, 10, &F::m_nSens).Record(&P::m_nSensIndex), R::Group("Electrode 2"),
                 R::Real(kIdE2Potential, kE2Potential, -10, 10, 2, &F::m_fE2).Record({&P::m_fStepE, 1}),
                 R::Real(kIdE2DiffE, kE2DiffE, -5, 5, 12, &F::m_fDiffE).Record(&P::m_fDiffE),
                 R::List(kIdSens2, kE2Sens, 11, &F::m_nSens2).Record(&P::m_nSensIndex2)},
                E2Radios(13)),
            {
                R::EndGroup(),
                R::Check(kIdAutoSens, kAutoSens, 14, &F::m_bAutoSens).Record(&P::m_bAutoSens),
                R::Check(kIdEnableFinalE, "Enable Final E", 16, &F::m_bEnableFinalE).Record(&P::m_bEnableFinalE),
                R::Check(kIdAuxRecording, "Auxiliary Signal Recording", 15, &F::m_bAuxRecording)
                    .Record(&P::m_bAuxRecording),
                R::Buttons(platform::IDOK),
                R::Check(kIdSwapElectrodes, kSwap, 18, &F::m_bSwapElectrodes).Record(&P::m_bSwapElectrodes),
            })};
    return t;
}

CCvSm00d::CCvSm00d() : CSweepDialog(CvSm00dTable()) {}

bool CCvSm00d::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillPolarityList(kIdPolarity, m_nPolarity);
    FillSensitivityList(kIdSens, m_nSensList, m_nSens);
    return true;
}

CCvSm02D::CCvSm02D() : CSweepDialog(CvSm02DTable()) { Connect(*this); }

bool CCvSm02D::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillPolarityList(kIdPolarity, m_nPolarity);
    FillSensitivityList(kIdSens, 1, m_nSens);
    FillSensitivityList(kIdSens2, 1, m_nSens2);
    DeriveMode();
    Show(*this);
    return true;
}

// ---------------------------------------------------------------- linear sweep

const DialogTable<SweepFields>& LsvWkCTable()
{
    static const DialogTable<SweepFields> t{
        646,
        "Linear Sweep Voltammetry Parameters",
        216,
        143,
        {
            R::Real(kIdInitE, kInitE, -10, 10, 4, &F::m_fInitE).Record(&P::m_fInitE),
            R::Real(kIdFinalE, kFinalE, -10, 10, 3, &F::m_fFinalE).Record(&P::m_fFinalE),
            R::Real(kIdScanRate, "Scan &Rate (V/s) ............", 1e-6f, 20000, 7, &F::m_fScanRate)
                .Record(&P::m_fScanRate),
            R::Real(kIdSampleInterval, "Sa&mple Interval (V) ........", 0.0001f, 0.064f, 6, &F::m_fSampleInterval)
                .Record(&P::m_fSampleInterval),
            R::Real(kIdQuietTime, kQuiet, 0, 100000, 5, &F::m_fQuietTime).Record(&P::m_fQuietTime),
            R::List(kIdSens, kSens, 8, &F::m_nSens).Record(&P::m_nSensIndex),
            R::Check(kIdOcpAsCenter, kOcpCenter, 9, &F::m_bOcpAsCenter).Record(&P::m_bOcpAsCenter),
            R::Check(kIdAutoSens, kAutoSens, 1, &F::m_bAutoSens).Record(&P::m_bAutoSens),
            R::Check(kIdAuxRecording, "Auxiliary Signal Recording if Scan Rate <= 0.25 V/s", 2, &F::m_bAuxRecording)
                .Record(&P::m_bAuxRecording),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

const DialogTable<SweepFields>& LsvSm02CTable()
{
    static const DialogTable<SweepFields> t{
        720, "Linear Sweep Voltammetry Parameters", 221, 235,
        Concat(
            Concat(
                {R::Real(kIdInitE, kInitE, -10, 10, 2, &F::m_fInitE).Record(&P::m_fInitE),
                 R::Real(kIdFinalE, kFinalE, -10, 10, 11, &F::m_fFinalE).Record(&P::m_fFinalE),
                 R::Real(kIdScanRate, "Scan &Rate (V/s) ............", 1e-6f, 10000, 5, &F::m_fScanRate)
                     .Record(&P::m_fScanRate),
                 R::Real(kIdSampleInterval, "Sa&mple Interval (V) ........", 0.0001f, 0.064f, 4, &F::m_fSampleInterval)
                     .Record(&P::m_fSampleInterval),
                 R::Real(kIdQuietTime, kQuiet, 0, 100000, 3, &F::m_fQuietTime).Record(&P::m_fQuietTime),
                 R::List(kIdSens, kSens, 6, &F::m_nSens).Record(&P::m_nSensIndex), R::Group("Electrode 2"),
                 R::Real(kIdE2Potential, kE2Potential, -10, 10, 1, &F::m_fE2).Record({&P::m_fStepE, 1}),
                 R::Real(kIdE2DiffE, kE2DiffE, -0.2f, 0.2f, 8, &F::m_fDiffE).Record(&P::m_fDiffE),
                 R::List(kIdSens2, kE2Sens, 7, &F::m_nSens2).Record(&P::m_nSensIndex2)},
                E2Radios(9)),
            {
                R::EndGroup(),
                R::Check(kIdAutoSens, "&Auto Sens if Scan Rate <= 0.005 V/s", 13, &F::m_bAutoSens)
                    .Record(&P::m_bAutoSens),
                R::Check(kIdOcpAsCenter, kOcpCenter, 12, &F::m_bOcpAsCenter).Record(&P::m_bOcpAsCenter),
                R::Check(kIdAuxRecording, "Auxiliary Signal Recording if Scan Rate <= 0.1 V/s", 10, &F::m_bAuxRecording)
                    .Record(&P::m_bAuxRecording),
                R::Buttons(platform::IDOK),
                R::Check(kIdSwapElectrodes, kSwap, 14, &F::m_bSwapElectrodes).Record(&P::m_bSwapElectrodes),
            })};
    return t;
}

CLsvWkC::CLsvWkC() : CSweepDialog(LsvWkCTable()) {}

bool CLsvWkC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(kIdSens, m_nSensList, m_nSens);
    return true;
}

CLsvSm02C::CLsvSm02C() : CSweepDialog(LsvSm02CTable()) { Connect(*this); }

bool CLsvSm02C::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(kIdSens, 1, m_nSens);
    FillSensitivityList(kIdSens2, 1, m_nSens2);
    DeriveMode();
    Show(*this);
    return true;
}

// ---------------------------------------------------------------- staircase

namespace {

std::vector<Row> ScvRows()
{
    return {
        R::Real(kIdInitE, kInitE, -10, 10, 3, &F::m_fInitE).Record(&P::m_fInitE),
        R::Real(kIdFinalE, kFinalE, -10, 10, 2, &F::m_fFinalE).Record(&P::m_fFinalE),
        R::Real(kIdIncrE, "Incr &E (V) ......................", 0.001f, 0.05f, 4, &F::m_fIncrE).Record(&P::m_fIncrE),
        R::Whole(kIdSegments, kSegments, 1, 1000, 1, &F::m_nSegments).Record(&P::m_fSegments),
        R::Real(kIdSampleWidth, "&Sampling Width (sec) ....", 0.0001f, 50, 7, &F::m_fSampleWidth)
            .Record(&P::m_fSampleWidth),
        R::Real(kIdPeriod, "Step &Period (sec) ..........", 0.001f, 2500, 5, &F::m_fStepPeriod)
            .Record(&P::m_fPulsePeriod),
        R::Real(kIdQuietTime, kQuiet, 0, 100000, 6, &F::m_fQuietTime).Record(&P::m_fQuietTime),
        R::List(kIdSens, kSens, 8, &F::m_nSens).Record(&P::m_nSensIndex),
    };
}

} // namespace

const DialogTable<SweepFields>& ScvWkCTable()
{
    static const DialogTable<SweepFields> t{649, "Staircase Voltammetry Parameters", 216, 127,
                                            Concat(ScvRows(), {R::Buttons(platform::IDOK)})};
    return t;
}

const DialogTable<SweepFields>& ScvBpCTable()
{
    static const DialogTable<SweepFields> t{
        658, "Staircase Voltammetry Parameters", 216, 180,
        Concat(ScvRows(),
               {
                   R::Group("Electrode 2"),
                   R::Real(kIdE2Potential, kE2Potential, -10, 10, 11, &F::m_fE2).Record({&P::m_fStepE, 1}),
                   R::List(kIdSens2, "Sensitivity (A/V) ......", 12, &F::m_nSens2).Record(&P::m_nSensIndex2),
                   R::Check(kIdE2On, "On", 9, &F::m_bE2On).Record(&P::m_bE2On),
                   R::Check(kIdE2ScanBox, "Scan", 10, &F::m_bE2Scan).Record(&P::m_bE2Scan).Toggles(kIdE2Potential),
                   R::Buttons(platform::IDOK),
               })};
    return t;
}

CScvWkC::CScvWkC() : CScvWkC(ScvWkCTable()) {}

CScvWkC::CScvWkC(const DialogTable<SweepFields>& table) : CSweepDialog(table) {}

bool CScvWkC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(kIdSens, m_nSensList, m_nSens);
    return true;
}

CScvBpC::CScvBpC() : CScvWkC(ScvBpCTable()) {}

bool CScvBpC::OnInitDialog()
{
    CScvWkC::OnInitDialog();
    FillSensitivityList(kIdSens2, m_nSensList, m_nSens2);
    ApplyRolesAtOpen(); // the "Scan" / "Step" box enables the potential while clear
    return true;
}

// ---------------------------------------------------------------- Tafel

const DialogTable<SweepFields>& TafelWkCTable()
{
    static const DialogTable<SweepFields> t{
        654,
        "Tafel Plot Parameters",
        215,
        130,
        {
            R::Real(kIdInitE, "&Init E (V) ....................................", -10, 10, 5, &F::m_fInitE)
                .Record(&P::m_fInitE),
            R::Real(kIdFinalE, "&Final E (V) ................................", -10, 10, 4, &F::m_fFinalE)
                .Record(&P::m_fFinalE),
            R::Whole(kIdSegments, "&Sweep Segment ...................", 1, 2, 3, &F::m_nSegments)
                .Record(&P::m_fSegments),
            R::Real(kIdHoldTime, "&Hold Time at Final E (s) .....", 0, 100000, 7, &F::m_fHoldTime)
                .Record(&P::m_fHoldTime),
            R::Real(kIdScanRate, "Scan &Rate (V/s) ....................", 1e-6f, 0.01f, 8, &F::m_fScanRate)
                .Record(&P::m_fScanRate),
            R::Real(kIdQuietTime, "&Quiet Time (sec) ...................", 0, 100000, 6, &F::m_fQuietTime)
                .Record(&P::m_fQuietTime),
            R::List(kIdSens, "&Sensitivity (A/V) ....................", 2, &F::m_nSens).Record(&P::m_nSensIndex),
            R::Check(kIdAutoSens, "&Auto Sens", 1, &F::m_bAutoSens).Record(&P::m_bAutoSens),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

CTafelWkC::CTafelWkC() : CSweepDialog(TafelWkCTable()) {}

bool CTafelWkC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(kIdSens, m_nSensList, m_nSens);
    return true;
}

} // namespace qrx
