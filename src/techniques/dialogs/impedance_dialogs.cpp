#include "techniques/dialogs/impedance_dialogs.h"

#include <algorithm>
#include <cstdio>

#include "techniques/dialogs/control_ids.h"
#include "techniques/dialogs/manual_sensitivity.h"

namespace qrx {

namespace {

using F = ImpedanceFields;
using P = CParamSmD;
using R = Rows<ImpedanceFields>;
using Row = FieldRow<ImpedanceFields>;
using SR = Rows<BandSensFields>;

// The band grid of the A.C. impedance dialog, band 0 first.
struct BandRow {
    const char* label;
    int cyclesId;
    double cyclesMin, cyclesMax;
    int cyclesOrder;
    int pointsId;
    int pointsMax;
    int pointsOrder;
};

constexpr BandRow kBands[kImpedanceBands] = {
    {"100K - 1M Hz :", 283, 0.1, 4, 27, 1419, 1024, 22},
    {"10K - 100K Hz :", 279, 0.1, 4, 24, 1420, 1024, 19},
    {"1K - 10K Hz :", 280, 0.1, 4, 25, 1421, 100, 20},
    {"100 - 1K Hz :", 281, 1, 256, 26, 1422, 100, 21},
    {"10 - 100 Hz :", 282, 1, 256, 28, 1423, 100, 18},
    {"1 - 10 Hz :", 1409, 1, 256, 23, 1424, 100, 17},
    {"0.1 - 1 Hz (cycles)", 466, 1, 25, 6, 1425, 100, 16},
    {"0.01 - 0.1 Hz (cycles)", 467, 1, 25, 7, 1426, 100, 15},
    {"0.001 - 0.01 Hz (cycles)", 468, 1, 25, 8, 1427, 100, 14},
    {".0001 - .001 Hz (cycles)", 470, 1, 16, 9, 1428, 100, 13},
    {".00001 - .0001 Hz (cyc)", 471, 1, 4, 10, 1429, 100, 12},
};

// The sub-dialog's lists, band 0 first.
struct BandList {
    int id;
    const char* label;
};

constexpr BandList kBandLists[kImpedanceBands] = {
    {520, "100K - 1&M Hz ................."},      {509, "10&K - 100K Hz ................."},
    {510, "1K - 10K &Hz ....................."},   {511, "100 - 1000 H&z .................."},
    {512, "1&0 - 100 Hz ......................"},  {513, "&1 - 10 Hz .........................."},
    {514, "0.1 - 1 Hz ........................."}, {515, "0.01 - 0.1 Hz ...................."},
    {516, "0.001 - 0.01 Hz ................"},     {517, "0.0001 - 0.001 Hz ............"},
    {518, "0.00001 - 0.0001 Hz ......."},
};

constexpr int kIdManual = 507;
constexpr int kIdAutomaticBox = 508;
constexpr int kIdAutomaticButton = 519;

// The record keeps points per decade with bands 6..10 first and then bands 5 down to 0: the
// record element of band `b`.
int PointsElementOfBand(int b) { return b >= 6 ? b - 6 : 10 - b; }

std::vector<Row> BandGrid()
{
    std::vector<Row> rows{R::Group("Measuring Time or Cycles and Points"),
                          R::Heads("Freq Range", {"Avrg/Cycles", "Points / Decade Freq"})};
    for (int b = 0; b < kImpedanceBands; ++b) {
        const BandRow& k = kBands[b];
        if (b < 6)
            rows.push_back(R::Real(k.cyclesId, k.label, k.cyclesMin, k.cyclesMax, k.cyclesOrder, {&F::m_fBandAvrg, b})
                               .Record({&P::m_fAvrgCycles, b}));
        else
            rows.push_back(
                R::Whole(k.cyclesId, k.label, k.cyclesMin, k.cyclesMax, k.cyclesOrder, {&F::m_nBandCycles, b - 6}));
        rows.push_back(R::Beside(R::Whole(k.pointsId, "", 0, k.pointsMax, k.pointsOrder, {&F::m_nPointsPerDecade, b})
                                     .Record({&P::m_nPointsPerDecade, PointsElementOfBand(b)})));
    }
    rows.push_back(R::EndGroup());
    return rows;
}

std::vector<Row> Concat(std::vector<Row> a, const std::vector<Row>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The sub-dialog's template: list 520 (band 0) stands at the top, but it comes last of the
// lists in tab order, after the "&Automatic" button.
platform::DialogTemplate ImpSnsLxATemplate()
{
    platform::DialogTemplate t = BuildTemplate(ImpSnsLxATable());
    auto& c = t.controls;
    auto list = std::find_if(c.begin(), c.end(), [](const platform::ControlTemplate& x) { return x.id == 520; });
    auto button =
        std::find_if(c.begin(), c.end(), [](const platform::ControlTemplate& x) { return x.id == kIdAutomaticButton; });
    if (list == c.end() || button == c.end() || list == c.begin()) return t;
    // The list and its label, moved to just after the button.
    std::vector<platform::ControlTemplate> moved(list - 1, list + 1);
    const auto buttonIndex = (button - c.begin()) - 2;
    c.erase(list - 1, list + 1);
    c.insert(c.begin() + buttonIndex + 1, moved.begin(), moved.end());
    return t;
}

std::vector<std::string> Decades(int first, int last, bool automatic)
{
    std::vector<std::string> items;
    if (automatic) items.push_back("Automatic");
    for (int k = first; k <= last; ++k) {
        char text[16];
        std::snprintf(text, sizeof text, "1.e-%03d", k);
        items.push_back(text);
    }
    return items;
}

} // namespace

std::vector<std::string> BandSensitivityItems() { return Decades(0, 12, true); }
std::vector<std::string> ImpedanceSensitivityItems() { return Decades(1, 12, true); }
std::vector<std::string> ImpedanceBiasItems() { return {"Off", "Below 0.01 Hz", "Below 1 Hz", "Below 100 Hz", "On"}; }

const DialogTable<BandSensFields>& ImpSnsLxATable()
{
    static const DialogTable<BandSensFields> t = [] {
        std::vector<FieldRow<BandSensFields>> rows{SR::Heads("Frequency Range", {"Sensitivity (A/V)"})};
        for (int b = 0; b < kImpedanceBands; ++b)
            rows.push_back(SR::List(kBandLists[b].id, kBandLists[b].label, b + 1,
                                    {&BandSensFields::m_nBandSens, b, "m_nBandSens"}));
        rows.push_back(SR::ZeroAll(kIdAutomaticButton, "&Automatic", "m_nBandSens"));
        // The callers' flag that every band is automatic, carried through unshown.
        rows.push_back(SR::Member({&BandSensFields::m_bAutoSensScale, "m_bAutoSens"}));
        rows.push_back(SR::Buttons(platform::IDOK));
        return DialogTable<BandSensFields>{674, "Manual Sensitivity Setting", 231, 187, rows};
    }();
    return t;
}

const DialogTable<ImpedanceFields>& ImpSmDTable()
{
    static const DialogTable<ImpedanceFields> t{
        826, "A.C. Impedance Parameters", 250, 378,
        Concat(
            {
                R::Real(kIdInitE, "&Init E (V) ............................", -10, 10, 2, &F::m_fInitE)
                    .Record(&P::m_fInitE),
                R::Real(159, "&High Frequency (Hz) .........", 0.0001, 1000000, 3, &F::m_fHighFreq)
                    .Record(&P::m_fHighFreq),
                R::Real(469, "&Low Frequency (Hz) ..........", 1e-5, 100000, 4, &F::m_fLowFreq).Record(&P::m_fLowFreq),
                R::Real(154, "&Amplitude (V) .....................", 1e-5, 0.7, 1, &F::m_fAmplitude)
                    .Record(&P::m_fAmplitude),
                R::Real(kIdQuietTime, "&Quiet Time (sec) ...............", 0, 100000, 5, &F::m_fQuietTime)
                    .Record(&P::m_fQuietTime),
                R::Group("Sensitivity Scale Setting"),
                R::Check(kIdAutomaticBox, "Automatic", 0, {}), // shows m_bAutoSensScale, not exchanged
                R::Button(kIdManual, "Manual"),
            },
            Concat(BandGrid(), {
                                   R::List(kIdBiasCurrent, "Bias DC Current During Run :", 11, &F::m_nBias)
                                       .Record(&P::m_nBiasDcCurrent),
                                   R::Group("Measurement Mode above 100 Hz"),
                                   R::Radio(201, "FT", 29, &F::m_nImpMode).Record(&P::m_nImpMode),
                                   R::RadioNext(202, "Single Freq."),
                                   R::RadioNext(203, "Galvanostatic"),
                                   R::EndGroup(),
                                   R::Buttons(platform::IDOK),
                               }))};
    return t;
}

const DialogTable<ImpedanceFields>& ImpeWkCTable()
{
    static const DialogTable<ImpedanceFields> t{
        642,
        "Impedance - Potential Parameters",
        216,
        142,
        {
            R::Real(kIdInitE, "&Init E (V) ........................", -10, 10, 3, &F::m_fInitE).Record(&P::m_fInitE),
            R::Real(kIdFinalE, "&Final E (V) .....................", -10, 10, 2, &F::m_fFinalE).Record(&P::m_fFinalE),
            R::Real(kIdIncrE, "Incr &E (V) .......................", 0.001, 0.25, 5, &F::m_fIncrE).Record(&P::m_fIncrE),
            R::Real(154, "&Amplitude (V) .................", 0.001, 1.5, 1, &F::m_fAmplitude).Record(&P::m_fAmplitude),
            R::Real(157, "&Frequency (Hz) .............", 0.0001, 100000, 4, &F::m_fFrequency).Record(&P::m_fFrequency),
            R::Whole(465, "&Cycles (below 10 Hz) ....", 1, 100, 8, &F::m_nCycles).Record({&P::m_fAvrgCycles, 5}),
            R::Real(kIdQuietTime, "&Quiet Time (sec) ............", 0, 100000, 6, &F::m_fQuietTime)
                .Record(&P::m_fQuietTime),
            R::List(kIdBiasCurrent, "Bias DC Current ..........", 9, &F::m_nBias).Record(&P::m_nBiasDcCurrent),
            R::List(kIdSens, "&Sensitivity (A/V) ............", 7, &F::m_nSens).Record({&P::m_nImpSens, 1}),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

const DialogTable<ImpedanceFields>& ImptWkCTable()
{
    static const DialogTable<ImpedanceFields> t{
        643,
        "Impedance - Time Parameters",
        232,
        141,
        {
            R::Real(kIdInitE, "&Init E (V) .............................", -10, 10, 3, &F::m_fInitE)
                .Record(&P::m_fInitE),
            R::Real(154, "&Amplitude (V) ......................", 0.0001, 1.5, 1, &F::m_fAmplitude)
                .Record(&P::m_fAmplitude),
            R::Real(157, "&Frequency (Hz) ..................", 0.0001, 1000000, 4, &F::m_fFrequency)
                .Record(&P::m_fFrequency),
            R::Real(156, "&Sample Interval (sec) .........", 1, 20000, 5, &F::m_fSampleInterval)
                .Record(&P::m_fSampleInterval),
            R::Real(158, "&Run Time (sec) ..................", 1, 500000, 7, &F::m_fRunTime).Record(&P::m_fRunTime),
            R::Whole(465, "&Cycles (below 10 Hz) .........", 1, 100, 2, &F::m_nCycles).Record({&P::m_fAvrgCycles, 5}),
            R::Real(kIdQuietTime, "&Quiet Time (sec) .................", 0, 100000, 6, &F::m_fQuietTime)
                .Record(&P::m_fQuietTime),
            R::List(kIdBiasCurrent, "Bias DC Current ...............", 9, &F::m_nBias).Record(&P::m_nBiasDcCurrent),
            R::List(kIdSens, "&Sensitivity (A/V) .................", 8, &F::m_nSens).Record({&P::m_nImpSens, 1}),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

// ---------------------------------------------------------------- classes

CImpSnsLxA::CImpSnsLxA() : CTableDialog<BandSensFields>(ImpSnsLxATable(), ImpSnsLxATemplate()) {}

bool CImpSnsLxA::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    // A position outside the list (an old record's -1 or 20) selects nothing.
    for (int b = 0; b < kImpedanceBands; ++b) {
        platform::Control list = Item(kBandLists[b].id);
        list.SetItems(BandSensitivityItems());
        list.SetCurSel(m_nBandSens[size_t(b)]);
    }
    return true;
}

CImpSmD::CImpSmD() : CTableDialog<ImpedanceFields>(ImpSmDTable())
{
    m_nBias = 0;
    OnCommand(kIdManual, [this] { OnManual(); });
    OnCommand(kIdAutomaticBox, [this] { OnAutomatic(); });
}

void CImpSmD::DeriveAutoSensScale() { m_bAutoSensScale = AutoSensFlag(m_nBandSens); }

bool CImpSmD::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    platform::Control bias = Item(kIdBiasCurrent);
    bias.SetItems(ImpedanceBiasItems());
    bias.SetCurSel(m_nBias);
    DeriveAutoSensScale();
    SetRadioIndex(201, m_nImpMode);
    CheckItem(kIdAutomaticBox, m_bAutoSensScale);
    return true;
}

void CImpSmD::OnManual()
{
    // Whatever the sub-dialog carries back, the box says whether every band is automatic.
    CImpSnsLxA manual;
    if (EditBandSensitivities(manual, m_nBandSens, m_bAutoSensScale) != platform::IDOK) return;
    CheckItem(kIdAutomaticBox, m_bAutoSensScale);
}

void CImpSmD::OnAutomatic()
{
    // The box toggled itself; it only ever sets every band to automatic.
    if (!m_bAutoSensScale) {
        m_bAutoSensScale = 1;
        m_nBandSens.fill(0);
    }
    CheckItem(kIdAutomaticBox, m_bAutoSensScale);
}

CImpeWkC::CImpeWkC() : CTableDialog<ImpedanceFields>(ImpeWkCTable()) {}

bool CImpeWkC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    platform::Control bias = Item(kIdBiasCurrent);
    bias.SetItems(ImpedanceBiasItems());
    bias.SetCurSel(m_nBias);
    platform::Control sens = Item(kIdSens);
    sens.SetItems(ImpedanceSensitivityItems());
    sens.SetCurSel(m_nSens);
    return true;
}

CImptWkC::CImptWkC() : CTableDialog<ImpedanceFields>(ImptWkCTable()) {}

bool CImptWkC::OnInitDialog()
{
    CTechniqueDialog::OnInitDialog();
    platform::Control bias = Item(kIdBiasCurrent);
    bias.SetItems(ImpedanceBiasItems());
    bias.SetCurSel(m_nBias);
    platform::Control sens = Item(kIdSens);
    sens.SetItems(ImpedanceSensitivityItems());
    sens.SetCurSel(m_nSens);
    return true;
}

} // namespace qrx
