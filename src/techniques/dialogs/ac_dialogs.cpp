#include "techniques/dialogs/ac_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

constexpr int kIdTotalPoints = 1629;
constexpr int kIdPointsPerSine = 1630;

using F = AcFields;
using P = CParamSmD;
using R = Rows<AcFields>;
using Row = FieldRow<AcFields>;

// The A.C. voltammetry rows; the two dialogs differ in the frequency's and the sample
// period's ranges.
std::vector<Row> AcvRows(double maxFrequency, double minPeriod)
{
    return {
        R::Real(kIdInitE, "&Init E (V) ........................", -10, 10, 4, &F::m_fInitE).Record(&P::m_fInitE),
        R::Real(kIdFinalE, "&Final E (V) .....................", -10, 10, 3, &F::m_fFinalE).Record(&P::m_fFinalE),
        R::Real(kIdIncrE, "Incr &E (V) .......................", 0.001, 0.05, 6, &F::m_fIncrE).Record(&P::m_fIncrE),
        R::Real(154, "&Amplitude (V) .................", 0.001, 0.5, 2, &F::m_fAmplitude).Record(&P::m_fAmplitude),
        R::Real(157, "&Frequency (Hz) .............", 0.1, maxFrequency, 5, &F::m_fFrequency).Record(&P::m_fFrequency),
        R::Real(156, "&Sample Period (sec) ......", minPeriod, 50, 9, &F::m_fSamplePeriod).Record(&P::m_fPulsePeriod),
        R::Real(kIdQuietTime, "&Quiet Time (sec) ............", 0, 100000, 7, &F::m_fQuietTime)
            .Record(&P::m_fQuietTime),
        R::List(kIdBiasCurrent, "Bias DC Current .........", 10, &F::m_nBias).Record(&P::m_nBiasDcCurrent),
        R::List(kIdSens, "&Sensitivity (A/V) ............", 8, &F::m_nSens).Record(&P::m_nSensIndex),
        R::Check(523, "&Auto Sensitivity Scale", 1, &F::m_bAutoSens).Record(&P::m_bAutoSens),
        R::Buttons(platform::IDOK),
    };
}

std::vector<std::string> Texts(const std::vector<int>& values)
{
    std::vector<std::string> out;
    for (int v : values) out.push_back(std::to_string(v));
    return out;
}

} // namespace

std::vector<std::string> AcBiasItems() { return {"Off", "Below 1 Hz", "Below 100 Hz", "On"}; }

const std::vector<int>& FtTotalPointsValues()
{
    static const std::vector<int> v = {8192, 16384, 32768, 65536};
    return v;
}

const std::vector<int>& FtPointsPerSineValues()
{
    static const std::vector<int> v = {4, 8, 16, 32, 64, 128, 256};
    return v;
}

const DialogTable<AcFields>& AcvWkCTable()
{
    static const DialogTable<AcFields> t{631, "AC Voltammetry Parameters", 216, 155, AcvRows(10000, 0.1)};
    return t;
}

const DialogTable<AcFields>& ShacvWkCTable()
{
    static const DialogTable<AcFields> t{650, "Second Harmonic A.C. Voltammetry Parameters", 216, 157,
                                         AcvRows(5000, 1)};
    return t;
}

const DialogTable<AcFields>& FtAcvTable()
{
    static const DialogTable<AcFields> t{
        784,
        "FT AC Voltammetry Parameters",
        216,
        145,
        {
            R::Real(kIdInitE, "&Init E (V) .......................", -10, 10, 7, &F::m_fInitE).Record(&P::m_fInitE),
            R::Real(kIdFinalE, "&Final E (V) ....................", -10, 10, 6, &F::m_fFinalE).Record(&P::m_fFinalE),
            R::Real(157, "&Frequency (Hz) ............", 0.1, 50, 8, &F::m_fFrequency).Record(&P::m_fFrequency),
            R::Real(154, "&Amplitude (V) ...............", 0.001, 0.5, 4, &F::m_fAmplitude).Record(&P::m_fAmplitude),
            R::List(kIdTotalPoints, "&Total Data Points ........", 3, &F::m_nTotalPoints),
            R::List(kIdPointsPerSine, "&Data Points Per Sine ..", 1, &F::m_nPointsPerSine),
            R::Whole(128, "S&weep Segments ........", 1, 2, 5, &F::m_nSegments).Record(&P::m_fCycles),
            R::Real(kIdQuietTime, "&Quiet Time (sec) ..........", 0, 100000, 9, &F::m_fQuietTime)
                .Record(&P::m_fQuietTime),
            R::List(kIdSens, "&Sensitivity (A/V) ...........", 2, &F::m_nSens).Record(&P::m_nSensIndex),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

const DialogTable<AcFields>& ActbTable()
{
    static const DialogTable<AcFields> t{
        888,
        "AC Amperometry Parameters",
        195,
        114,
        {
            R::Real(kIdInitE, "&Init E (V) .........................", -10, 10, 2, &F::m_fInitE).Record(&P::m_fInitE),
            R::Real(138, "S&ample Interval (sec) .", 1e-6, 1000, 5, &F::m_fSampleInterval)
                .Record(&P::m_fSampleInterval),
            R::Real(158, "Run &Time (sec) ............", 0.0001, 1000000, 6, &F::m_fRunTime).Record(&P::m_fRunTime),
            R::Real(154, "&Amplitude (V) ..............", 0.001, 0.7, 1, &F::m_fAmplitude).Record(&P::m_fAmplitude),
            R::Real(157, "&Frequency (Hz) ..........", 0.01, 100000, 3, &F::m_fFrequency).Record(&P::m_fFrequency),
            R::Real(kIdQuietTime, "&Quiet Time (sec) .......", 0, 1000000, 4, &F::m_fQuietTime)
                .Record(&P::m_fQuietTime),
            R::List(kIdSens, "&Sensitivity (A/V) .........", 7, &F::m_nSens).Record(&P::m_nSensIndex),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

const DialogTable<AcFields>& HmvWkCTable()
{
    static const DialogTable<AcFields> t{
        641,
        "Hydrodynamic Modulation Voltammetry Parameters",
        225,
        142,
        {
            R::Real(kIdInitE, "&Init E (V) .............................", -10, 10, 4, &F::m_fInitE)
                .Record(&P::m_fInitE),
            R::Real(kIdFinalE, "&Final E (V) ...........................", -10, 10, 3, &F::m_fFinalE)
                .Record(&P::m_fFinalE),
            R::Real(kIdIncrE, "Incr &E (V) ............................", 0.001, 0.02, 5, &F::m_fIncrE)
                .Record(&P::m_fIncrE),
            R::Real(155, "&Rotation Rate (rpm).............", 0, 10000, 7, &F::m_fRotationRate)
                .Record(&P::m_fRotationRate),
            R::Whole(157, "Modul &Frequency (Hz) ........", 1, 5, 8, &F::m_nModulationFrequency)
                .Record(&P::m_fFrequency),
            R::Real(154, "Modul &Amplitude (rpm) ........", 0, 3600, 1, &F::m_fAmplitude).Record(&P::m_fAmplitude),
            R::Whole(465, "&Number of cycles ...............", 1, 10, 2, &F::m_nCycles).Record(&P::m_fCycles),
            R::Real(kIdQuietTime, "&Quiet Time (sec) .................", 0, 100000, 6, &F::m_fQuietTime)
                .Record(&P::m_fQuietTime),
            R::List(kIdSens, "&Sensitivity (A/V) ..................", 9, &F::m_nSens).Record(&P::m_nSensIndex),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

// ---------------------------------------------------------------- classes

CAcvWkC::CAcvWkC() : CAcvWkC(AcvWkCTable()) {}
CAcvWkC::CAcvWkC(const DialogTable<AcFields>& table) : CTableDialog<AcFields>(table) {}

bool CAcvWkC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    platform::Control bias = Item(kIdBiasCurrent);
    bias.SetItems(AcBiasItems());
    bias.SetCurSel(m_nBias);
    FillSensitivityList(kIdSens, m_nSensList, m_nSens);
    return true;
}

CShacvWkC::CShacvWkC() : CAcvWkC(ShacvWkCTable()) {}

CFtAcv::CFtAcv() : CTableDialog<AcFields>(FtAcvTable()) {}

bool CFtAcv::OnInitDialog()
{
    // Its lists are fixed: the twelve decades from 0.1 A/V and the two point counts.
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(kIdSens, 1, m_nSens);
    platform::Control perSine = Item(kIdPointsPerSine);
    perSine.SetItems(Texts(FtPointsPerSineValues()));
    perSine.SetCurSel(m_nPointsPerSine);
    platform::Control total = Item(kIdTotalPoints);
    total.SetItems(Texts(FtTotalPointsValues()));
    total.SetCurSel(m_nTotalPoints);
    return true;
}

CActb::CActb() : CTableDialog<AcFields>(ActbTable()) {}

bool CActb::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(kIdSens, m_nSensList, m_nSens);
    return true;
}

CHmvWkC::CHmvWkC() : CTableDialog<AcFields>(HmvWkCTable()) {}

bool CHmvWkC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(kIdSens, m_nSensList, m_nSens);
    return true;
}

} // namespace qrx
