#include "techniques/dialogs/sweep_dialogs.h"

namespace qrx {

namespace {

constexpr const char* kInitE = "&Init E (V) ........................";
constexpr const char* kFinalE = "&Final E (V) .....................";
constexpr const char* kQuiet = "&Quiet Time (sec) ............";
constexpr const char* kSens = "&Sensitivity (A/V) ............";
constexpr const char* kAutoSens = "&Auto Sens if Scan Rate <= 0.01 V/s";
constexpr const char* kSwap = "Swap Electrode 1 and 2 if Scan Rate is <= 25 V/s ";
constexpr const char* kOcpCenter = "&Open Circuit Potential as the Center Potential";
constexpr const char* kSegments = "S&weep Segments ..........";

const std::vector<std::pair<int, std::string>> kE2Radios = {
    {201, "Off"}, {202, "Constant E"}, {203, "Scan"}, {204, "Diff Scan"}};

// The rows the two cyclic voltammetry templates share, up to the sensitivity list.
TechniqueTemplateBuilder& CvRows(TechniqueTemplateBuilder& b, const char* lowLabel)
{
    return b.Edit(134, kInitE)
        .Edit(149, "&High E (V) .....................")
        .Edit(150, lowLabel)
        .Edit(135, "Final E (V) ....................")
        .List(436, "Initial Scan &Polarity........")
        .Edit(137, "Scan &Rate (V/s) ...........")
        .Edit(128, kSegments)
        .Edit(138, "Sa&mple Interval (V) .......")
        .Edit(139, kQuiet)
        .List(321, kSens);
}

platform::DialogTemplate CvSm00dTemplate()
{
    TechniqueTemplateBuilder b(820, "Cyclic Voltammetry Parameters", 229, 198);
    CvRows(b, "&Low E (V) .....................")
        .Check(523, kAutoSens)
        .Check(1461, "Enable Final E")
        .Check(1062, "Auxiliary Signal Recording")
        .Buttons();
    return b.Build();
}

platform::DialogTemplate CvSm02DTemplate()
{
    TechniqueTemplateBuilder b(821, "Cyclic Voltammetry Parameters", 229, 286);
    CvRows(b, "&Low E (V) ......................")
        .Group("Electrode 2")
        .Edit(522, "Potential (V) ...........")
        .Edit(1257, "Differential E (V) ...")
        .List(510, "Sensitivity (A/V) .....")
        .Radios(kE2Radios)
        .EndGroup()
        .Check(523, kAutoSens)
        .Check(1461, "Enable Final E")
        .Check(1062, "Auxiliary Signal Recording")
        .Buttons()
        .Check(1063, kSwap);
    return b.Build();
}

TechniqueTemplateBuilder& LsvRows(TechniqueTemplateBuilder& b)
{
    return b.Edit(134, kInitE)
        .Edit(135, kFinalE)
        .Edit(137, "Scan &Rate (V/s) ............")
        .Edit(138, "Sa&mple Interval (V) ........")
        .Edit(139, kQuiet)
        .List(321, kSens);
}

platform::DialogTemplate LsvWkCTemplate()
{
    TechniqueTemplateBuilder b(646, "Linear Sweep Voltammetry Parameters", 216, 143);
    LsvRows(b)
        .Check(1114, kOcpCenter)
        .Check(523, kAutoSens)
        .Check(1062, "Auxiliary Signal Recording if Scan Rate <= 0.25 V/s")
        .Buttons();
    return b.Build();
}

platform::DialogTemplate LsvSm02CTemplate()
{
    TechniqueTemplateBuilder b(720, "Linear Sweep Voltammetry Parameters", 221, 235);
    LsvRows(b)
        .Group("Electrode 2")
        .Edit(522, "Potential (V) ...........")
        .Edit(1257, "Differential E (V) ...")
        .List(510, "Sensitivity (A/V) .....")
        .Radios(kE2Radios)
        .EndGroup()
        .Check(523, "&Auto Sens if Scan Rate <= 0.005 V/s")
        .Check(1114, kOcpCenter)
        .Check(1062, "Auxiliary Signal Recording if Scan Rate <= 0.1 V/s")
        .Buttons()
        .Check(1063, kSwap);
    return b.Build();
}

platform::DialogTemplate ScvTemplate(int id, bool electrode2)
{
    TechniqueTemplateBuilder b(id, "Staircase Voltammetry Parameters", 216, electrode2 ? 180 : 127);
    b.Edit(134, kInitE)
        .Edit(135, kFinalE)
        .Edit(153, "Incr &E (V) ......................")
        .Edit(128, kSegments)
        .Edit(155, "&Sampling Width (sec) ....")
        .Edit(156, "Step &Period (sec) ..........")
        .Edit(139, kQuiet)
        .List(321, kSens);
    if (electrode2)
        b.Group("Electrode 2")
            .Edit(522, "Potential (V) ...........")
            .List(510, "Sensitivity (A/V) ......")
            .Check(521, "On")
            .Check(538, "Scan");
    b.Buttons();
    return b.Build();
}

platform::DialogTemplate TafelTemplate()
{
    TechniqueTemplateBuilder b(654, "Tafel Plot Parameters", 215, 130);
    b.Edit(134, "&Init E (V) ....................................")
        .Edit(135, "&Final E (V) ................................")
        .Edit(128, "&Sweep Segment ...................")
        .Edit(278, "&Hold Time at Final E (s) .....")
        .Edit(137, "Scan &Rate (V/s) ....................")
        .Edit(139, "&Quiet Time (sec) ...................")
        .List(321, "&Sensitivity (A/V) ....................")
        .Check(523, "&Auto Sens")
        .Buttons();
    return b.Build();
}

} // namespace

// ---------------------------------------------------------------- cyclic voltammetry

CCvSm00d::CCvSm00d() : CTechniqueDialog(CvSm00dTemplate())
{
    Bind()
        .Int(128, &m_nSegments, 1, 1000000)
        .Float(149, &m_fHighE, -10.0f, 10.0f)
        .Float(134, &m_fInitE, -10.0f, 10.0f)
        .Float(150, &m_fLowE, -10.0f, 10.0f)
        .Float(139, &m_fQuietTime, 0.0f, 100000.0f)
        .Float(137, &m_fScanRate, 1e-6f, 10000.0f)
        .Float(138, &m_fSampleInterval, 0.0001f, 0.064f)
        .ComboIndex(436, &m_nPolarity)
        .ComboIndex(321, &m_nSens)
        .Check(523, &m_bAutoSens)
        .Check(1062, &m_bAuxRecording)
        .Check(1461, &m_bEnableFinalE)
        .Float(135, &m_fFinalE, -10.0f, 10.0f);
}

bool CCvSm00d::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillPolarityList(436, m_nPolarity);
    FillSensitivityList(321, m_nSensList, m_nSens);
    return true;
}

CCvSm02D::CCvSm02D() : CTechniqueDialog(CvSm02DTemplate())
{
    Bind()
        .Int(128, &m_nSegments, 1, 1000000)
        .Float(522, &m_fE2, -10.0f, 10.0f)
        .Float(149, &m_fHighE, -10.0f, 10.0f)
        .Float(134, &m_fInitE, -10.0f, 10.0f)
        .Float(150, &m_fLowE, -10.0f, 10.0f)
        .Float(139, &m_fQuietTime, 0.0f, 100000.0f)
        .Float(138, &m_fSampleInterval, 0.0001f, 0.064f)
        .Float(137, &m_fScanRate, 1e-6f, 10000.0f)
        .ComboIndex(436, &m_nPolarity)
        .ComboIndex(321, &m_nSens)
        .ComboIndex(510, &m_nSens2)
        .Float(1257, &m_fDiffE, -5.0f, 5.0f)
        .Radio(201, &m_nE2Mode)
        .Check(523, &m_bAutoSens)
        .Check(1062, &m_bAuxRecording)
        .Check(1461, &m_bEnableFinalE)
        .Float(135, &m_fFinalE, -10.0f, 10.0f)
        .Check(1063, &m_bSwapElectrodes);
    Connect(*this);
}

bool CCvSm02D::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillPolarityList(436, m_nPolarity);
    FillSensitivityList(321, 1, m_nSens);
    FillSensitivityList(510, 1, m_nSens2);
    DeriveMode();
    Show(*this);
    return true;
}

// ---------------------------------------------------------------- linear sweep

CLsvWkC::CLsvWkC() : CTechniqueDialog(LsvWkCTemplate())
{
    Bind()
        .Check(523, &m_bAutoSens)
        .Check(1062, &m_bAuxRecording)
        .Float(135, &m_fFinalE, -10.0f, 10.0f)
        .Float(134, &m_fInitE, -10.0f, 10.0f)
        .Float(139, &m_fQuietTime, 0.0f, 100000.0f)
        .Float(138, &m_fSampleInterval, 0.0001f, 0.064f)
        .Float(137, &m_fScanRate, 1e-6f, 20000.0f)
        .ComboIndex(321, &m_nSens)
        .Check(1114, &m_bOcpAsCenter);
}

bool CLsvWkC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(321, m_nSensList, m_nSens);
    return true;
}

CLsvSm02C::CLsvSm02C() : CTechniqueDialog(LsvSm02CTemplate())
{
    Bind()
        .Float(522, &m_fE2, -10.0f, 10.0f)
        .Float(134, &m_fInitE, -10.0f, 10.0f)
        .Float(139, &m_fQuietTime, 0.0f, 100000.0f)
        .Float(138, &m_fSampleInterval, 0.0001f, 0.064f)
        .Float(137, &m_fScanRate, 1e-6f, 10000.0f)
        .ComboIndex(321, &m_nSens)
        .ComboIndex(510, &m_nSens2)
        .Float(1257, &m_fDiffE, -0.2f, 0.2f)
        .Radio(201, &m_nE2Mode)
        .Check(1062, &m_bAuxRecording)
        .Float(135, &m_fFinalE, -10.0f, 10.0f)
        .Check(1114, &m_bOcpAsCenter)
        .Check(523, &m_bAutoSens)
        .Check(1063, &m_bSwapElectrodes);
    Connect(*this);
}

bool CLsvSm02C::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(321, 1, m_nSens);
    FillSensitivityList(510, 1, m_nSens2);
    DeriveMode();
    Show(*this);
    return true;
}

// ---------------------------------------------------------------- staircase

CScvWkC::CScvWkC() : CScvWkC(649, false) {}

CScvWkC::CScvWkC(int templateId, bool electrode2) : CTechniqueDialog(ScvTemplate(templateId, electrode2))
{
    Bind()
        .Int(128, &m_nSegments, 1, 1000)
        .Float(135, &m_fFinalE, -10.0f, 10.0f)
        .Float(134, &m_fInitE, -10.0f, 10.0f)
        .Float(153, &m_fIncrE, 0.001f, 0.05f)
        .Float(156, &m_fStepPeriod, 0.001f, 2500.0f)
        .Float(139, &m_fQuietTime, 0.0f, 100000.0f)
        .Float(155, &m_fSampleWidth, 0.0001f, 50.0f)
        .ComboIndex(321, &m_nSens);
}

bool CScvWkC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(321, m_nSensList, m_nSens);
    return true;
}

CScvBpC::CScvBpC() : CScvWkC(658, true)
{
    Bind()
        .Check(521, &m_bE2On)
        .Check(538, &m_bE2Scan)
        .Float(522, &m_fE2, -10.0f, 10.0f)
        .ComboIndex(510, &m_nSens2);
    // The box toggles itself; the member follows it at once, not only at the exchange.
    OnCommand(538, [this] {
        m_bE2Scan = m_bE2Scan ? 0 : 1;
        ShowElectrode2Scan(*this, m_bE2Scan);
    });
}

bool CScvBpC::OnInitDialog()
{
    CScvWkC::OnInitDialog();
    FillSensitivityList(510, m_nSensList, m_nSens2);
    ShowElectrode2Scan(*this, m_bE2Scan);
    return true;
}

// ---------------------------------------------------------------- Tafel

CTafelWkC::CTafelWkC() : CTechniqueDialog(TafelTemplate())
{
    Bind()
        .Check(523, &m_bAutoSens)
        .ComboIndex(321, &m_nSens)
        .Int(128, &m_nSegments, 1, 2)
        .Float(135, &m_fFinalE, -10.0f, 10.0f)
        .Float(134, &m_fInitE, -10.0f, 10.0f)
        .Float(139, &m_fQuietTime, 0.0f, 100000.0f)
        .Float(278, &m_fHoldTime, 0.0f, 100000.0f)
        .Float(137, &m_fScanRate, 1e-6f, 0.01f);
}

bool CTafelWkC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    FillSensitivityList(321, m_nSensList, m_nSens);
    return true;
}

} // namespace qrx
