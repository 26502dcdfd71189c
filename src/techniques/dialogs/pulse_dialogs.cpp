#include "techniques/dialogs/pulse_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using F = PulseFields;
using P = CParamSmD;
using R = Rows<PulseFields>;
using Row = FieldRow<PulseFields>;

// The "Electrode 2" group of the bipotentiostat dialogs, with its exchange positions.
std::vector<Row> Electrode2Rows(int potential, int sens, int on, int scan)
{
    return {
        R::Group("Electrode 2"),
        R::Real(kIdE2Potential, "Potential (V) ...........", -10, 10, potential, &F::m_fE2).Record({&P::m_fStepE, 1}),
        R::List(kIdSens2, "Sensitivity (A/V) ......", sens, &F::m_nSens2).Record(&P::m_nSensIndex2),
        R::Check(kIdE2On, "On", on, &F::m_bE2On).Record(&P::m_bE2On),
        R::Check(kIdE2ScanBox, "Scan", scan, &F::m_bE2Scan).Record(&P::m_bE2Scan).Toggles(kIdE2Potential),
        R::EndGroup()};
}

std::vector<Row> Concat(std::vector<Row> a, const std::vector<Row>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Row> DpvRows()
{
    return {
        R::Real(kIdInitE, "&Init E (V) ........................", -10, 10, 3, &F::m_fInitE).Record(&P::m_fInitE),
        R::Real(kIdFinalE, "&Final E (V) .....................", -10, 10, 2, &F::m_fFinalE).Record(&P::m_fFinalE),
        R::Real(kIdIncrE, "Incr &E (V) .......................", 0.001, 0.05, 4, &F::m_fIncrE).Record(&P::m_fIncrE),
        R::Real(154, "&Amplitude (V) .................", -0.5, 0.5, 1, &F::m_fAmplitude).Record(&P::m_fAmplitude),
        R::Real(152, "Pulse &Width (sec) ..........", 0.001, 10, 6, &F::m_fPulseWidth).Record(&P::m_fPulseWidth),
        R::Real(155, "&Sampling Width (sec) ....", 0.0001, 10, 8, &F::m_fSampleWidth).Record(&P::m_fSampleWidth),
        R::Real(156, "&Pulse Period (sec) .........", 0.01, 50, 5, &F::m_fPulsePeriod).Record(&P::m_fPulsePeriod),
        R::Real(kIdQuietTime, "&Quiet Time (sec) ............", 0, 100000, 7, &F::m_fQuietTime)
            .Record(&P::m_fQuietTime),
        R::List(kIdSens, "&Sensitivity (A/V) ............", 9, &F::m_nSens).Record(&P::m_nSensIndex),
    };
}

std::vector<Row> NpvRows()
{
    return {
        R::Real(kIdInitE, "&Init E (V) ........................", -10, 10, 2, &F::m_fInitE).Record(&P::m_fInitE),
        R::Real(kIdFinalE, "&Final E (V) .....................", -10, 10, 1, &F::m_fFinalE).Record(&P::m_fFinalE),
        R::Real(kIdIncrE, "Incr &E (V) .......................", 0.001, 0.05, 3, &F::m_fIncrE).Record(&P::m_fIncrE),
        R::Real(152, "Pulse &Width (sec) ..........", 0.001, 10, 5, &F::m_fPulseWidth).Record(&P::m_fPulseWidth),
        R::Real(155, "&Sampling Width (sec) ....", 0.0001, 10, 7, &F::m_fSampleWidth).Record(&P::m_fSampleWidth),
        R::Real(156, "&Pulse Period (sec) .........", 0.01, 50, 4, &F::m_fPulsePeriod).Record(&P::m_fPulsePeriod),
        R::Real(kIdQuietTime, "&Quiet Time (sec) ............", 0, 100000, 6, &F::m_fQuietTime)
            .Record(&P::m_fQuietTime),
        R::List(kIdSens, "&Sensitivity (A/V) ............", 8, &F::m_nSens).Record(&P::m_nSensIndex),
    };
}

std::vector<Row> SwvRows()
{
    return {
        R::Real(kIdInitE, "&Init E (V) ........................", -10, 10, 3, &F::m_fInitE).Record(&P::m_fInitE),
        R::Real(kIdFinalE, "&Final E (V) .....................", -10, 10, 2, &F::m_fFinalE).Record(&P::m_fFinalE),
        R::Real(kIdIncrE, "Incr &E (V) ......................", 0.001, 0.05, 5, &F::m_fIncrE).Record(&P::m_fIncrE),
        R::Real(154, "&Amplitude (V) .................", 0.001, 0.5, 1, &F::m_fAmplitude).Record(&P::m_fAmplitude),
        R::Real(157, "&Frequency (Hz) .............", 1, 100000, 4, &F::m_fFrequency).Record(&P::m_fFrequency),
        R::Real(kIdQuietTime, "&Quiet Time (sec) ............", 0, 100000, 6, &F::m_fQuietTime)
            .Record(&P::m_fQuietTime),
        R::List(kIdSens, "&Sensitivity (A/V) ............", 7, &F::m_nSens).Record(&P::m_nSensIndex),
    };
}

std::vector<Row> DnpvRows()
{
    return {
        R::Real(kIdInitE, "&Init E (V) ..........................", -10, 10, 4, &F::m_fInitE).Record(&P::m_fInitE),
        R::Real(kIdFinalE, "&Final E (V) .......................", -10, 10, 3, &F::m_fFinalE).Record(&P::m_fFinalE),
        R::Real(kIdIncrE, "Incr &E (V) .........................", 0.001, 0.05, 5, &F::m_fIncrE).Record(&P::m_fIncrE),
        R::Real(154, "&Amplitude (V) ...................", 0.001, 0.5, 2, &F::m_fAmplitude).Record(&P::m_fAmplitude),
        R::Real(157, "1st Pulse &Width (sec) ......", 0.01, 10, 7, &F::m_fPulseWidth).Record(&P::m_fPulseWidth),
        R::Real(540, "2nd Pulse &Width (sec) ......", 0.01, 10, 8, &F::m_fPulseWidth2).Record(&P::m_fPulseWidth2),
        R::Real(155, "&Sampling Width (sec) .......", 0.001, 0.5, 10, &F::m_fSampleWidth).Record(&P::m_fSampleWidth),
        R::Real(156, "&Pulse Period (sec) ...........", 0.05, 50, 6, &F::m_fPulsePeriod).Record(&P::m_fPulsePeriod),
        R::Real(kIdQuietTime, "&Quiet Time (sec) ..............", 0, 100000, 9, &F::m_fQuietTime)
            .Record(&P::m_fQuietTime),
        R::List(kIdSens, "&Sensitivity (A/V) ..............", 11, &F::m_nSens).Record(&P::m_nSensIndex),
        R::Check(450, "Open Circuit at Initial E", 1, &F::m_bOpenCircuit).Record(&P::m_bOpenCircuit),
    };
}

} // namespace

const DialogTable<PulseFields>& DpvWkCTable()
{
    static const DialogTable<PulseFields> t{640, "Differential Pulse Voltammetry Parameters", 216, 145,
                                            Concat(DpvRows(), {R::Buttons(platform::IDOK)})};
    return t;
}

const DialogTable<PulseFields>& DpvBpCTable()
{
    static const DialogTable<PulseFields> t{
        659, "Differential Pulse Voltammetry", 216, 196,
        Concat(Concat(DpvRows(), Electrode2Rows(12, 13, 10, 11)), {R::Buttons(platform::IDOK)})};
    return t;
}

const DialogTable<PulseFields>& NpvWkCTable()
{
    static const DialogTable<PulseFields> t{648, "Normal Pulse Voltammetry Parameters", 216, 129,
                                            Concat(NpvRows(), {R::Buttons(platform::IDOK)})};
    return t;
}

const DialogTable<PulseFields>& NpvBpCTable()
{
    static const DialogTable<PulseFields> t{
        657, "Normal Pulse Voltammetry Parameters", 218, 184,
        Concat(Concat(NpvRows(), Electrode2Rows(11, 12, 9, 10)), {R::Buttons(platform::IDOK)})};
    return t;
}

const DialogTable<PulseFields>& SwvWkCTable()
{
    static const DialogTable<PulseFields> t{652, "Square Wave Voltammetry Parameters", 216, 115,
                                            Concat(SwvRows(), {R::Buttons(platform::IDOK)})};
    return t;
}

const DialogTable<PulseFields>& SwvBpCTable()
{
    static const DialogTable<PulseFields> t{
        653, "Square Wave Voltammetry Parameters", 216, 166,
        Concat(Concat(SwvRows(), Electrode2Rows(10, 11, 8, 9)), {R::Buttons(platform::IDOK)})};
    return t;
}

const DialogTable<PulseFields>& DnpvWkCTable()
{
    static const DialogTable<PulseFields> t{638, "Differential Normal Pulse Voltammetry", 226, 171,
                                            Concat(DnpvRows(), {R::Buttons(platform::IDOK)})};
    return t;
}
bool CPulseWkDialog::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(kIdSens, m_nSensList, m_nSens);
    return true;
}

CPulseBpDialog::CPulseBpDialog(const DialogTable<PulseFields>& table) : CTableDialog<PulseFields>(table) {}

bool CPulseBpDialog::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(kIdSens, m_nSensList, m_nSens);
    FillSensitivityList(kIdSens2, m_nSensList, m_nSens2);
    ApplyRolesAtOpen(); // the "Scan" / "Step" box enables the potential while clear
    return true;
}

CDpvWkC::CDpvWkC() : CPulseWkDialog(DpvWkCTable()) {}
CDpvBpC::CDpvBpC() : CPulseBpDialog(DpvBpCTable()) {}
CNpvWkC::CNpvWkC() : CPulseWkDialog(NpvWkCTable()) {}
CNpvBpC::CNpvBpC() : CPulseBpDialog(NpvBpCTable()) {}
CSwvWkC::CSwvWkC() : CPulseWkDialog(SwvWkCTable()) {}
CSwvBpC::CSwvBpC() : CPulseBpDialog(SwvBpCTable()) {}
CDnpvWkC::CDnpvWkC() : CPulseWkDialog(DnpvWkCTable()) {}

} // namespace qrx
