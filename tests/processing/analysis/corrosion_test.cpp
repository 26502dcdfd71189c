// Analysis > Special Analysis: the automatic windows, the calculation's paths and errors,
// the rates against a closed form and an outside reference, and synthetic Butler-Volmer
// data whose Tafel slopes and corrosion current are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "document/lb_doc.h"
#include "platform/scripted/scripted_host.h"
#include "platform/text/format.h"
#include "processing/analysis/corrosion_dialog.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

// i(E) = icorr (10^((E - Ecorr)/ba) - 10^(-(E - Ecorr)/bc)), anodic positive.
double ButlerVolmer(double e, double ecorr, double ba = 0.06, double bc = 0.06, double icorr = 1e-6)
{
    return icorr * (std::pow(10.0, (e - ecorr) / ba) - std::pow(10.0, -(e - ecorr) / bc));
}

class Corrosion : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }
    // A scan from e0 to e1 in 1 mV steps with currents i(E).
    void Scan(CCorr& dlg, double e0, double e1, const std::function<double(double)>& current)
    {
        const int n = int(std::lround((e1 - e0) / 0.001)) + 1;
        dlg.m_pE.clear();
        dlg.m_pI.clear();
        for (int k = 0; k < n; ++k) {
            const double e = e0 + 0.001 * k;
            dlg.m_pE.push_back(float(e));
            dlg.m_pI.push_back(float(current(e)));
        }
        dlg.m_nPoints = n;
        dlg.m_fInitE = float(e0);
        dlg.m_fFinalE = float(e1);
        dlg.m_fSampleInterval = 0.001f;
        dlg.OnInitDialog();
    }
    std::string Errors() const
    {
        std::string all;
        for (const auto& m : host_.MessageBoxes()) all += "[" + m.request.caption + "] " + m.request.text + "\n";
        return all;
    }
    platform::ScriptedHost host_;
};

TEST_F(Corrosion, AutomaticWindowsAroundTheCurrentMinimum)
{
    CCorr dlg;
    Scan(dlg, -0.25, 0.25, [](double e) { return ButlerVolmer(e, -0.012); });
    EXPECT_EQ(dlg.GetItemText(IDC_CORR_EEQ), "-0.012");
    EXPECT_EQ(dlg.GetItemText(IDC_CORR_CATHODIC_FROM), "-0.132");
    EXPECT_EQ(dlg.GetItemText(IDC_CORR_CATHODIC_TO), "-0.072");
    EXPECT_EQ(dlg.GetItemText(IDC_CORR_ANODIC_FROM), "0.048");
    EXPECT_EQ(dlg.GetItemText(IDC_CORR_ANODIC_TO), "0.108");
    EXPECT_EQ(dlg.m_nEeqIndex, 238);

    // A minimum 0.4 mV below zero shows as 0.000, not -0.000.
    CCorr small;
    Scan(small, -0.2504, 0.2496, [](double e) { return ButlerVolmer(e, -0.0004); });
    EXPECT_EQ(small.GetItemText(IDC_CORR_EEQ), "0.000");
    EXPECT_EQ(small.m_fEeq, 0.0f);

    // Data ending 50 mV above the equilibrium potential: Default Setting keeps the anodic
    // window; Fit needs 80 mV and reports error 3.
    CCorr shortScan;
    shortScan.m_fAnodicFrom = 0.3f, shortScan.m_fAnodicTo = 0.4f, shortScan.m_fEeq = 1;
    Scan(shortScan, -0.25, 0.05, [](double e) { return ButlerVolmer(e, 0.0); });
    shortScan.SetItemText(IDC_CORR_ANODIC_FROM, "0.3");
    shortScan.SetItemText(IDC_CORR_ANODIC_TO, "0.4");
    shortScan.OnDefaultSetting();
    EXPECT_EQ(shortScan.GetItemText(IDC_CORR_EEQ), "0.000");
    EXPECT_EQ(shortScan.GetItemText(IDC_CORR_ANODIC_FROM), "0.3");
    EXPECT_EQ(shortScan.GetItemText(IDC_CORR_ANODIC_TO), "0.4");
    shortScan.OnFit();
    EXPECT_EQ(Errors(), "[Error] Potential at least 80 mV more positive than equilibrium potential is required "
                        "for fitting.\n");
}

TEST_F(Corrosion, RatesAgainstAClosedFormAndAnOutsideReference)
{
    // Iron: 55.85 g/mol, 2 electrons, 7.87 g/cm^3, 1 uA on 1 cm^2. 0.457 mpy per uA/cm^2 is
    // the published figure for iron; the closed forms give the rest.
    const CorrosionRates r = ComputeCorrosionRates(1e-6, 1, 55.85, 2, 7.87);
    EXPECT_NEAR(r.milPerYear, 0.457, 0.0005);
    const double v = 1e-6 * 55.85 / (2 * 96484.0 * 7.87);
    EXPECT_NEAR(r.milPerYear, v * 31536000 / 2.54 * 1000, 1e-12);
    EXPECT_NEAR(r.angsPerMin, 0.2207, 0.00005);
    EXPECT_NEAR(r.gramPerHour, 1.042e-6, 0.0005e-6);
    EXPECT_EQ(platform::Format("%.3e", r.milPerYear), "4.566e-001");
    EXPECT_EQ(platform::Format("%.3e", r.angsPerMin), "2.207e-001");
    EXPECT_EQ(platform::Format("%.3e", r.gramPerHour), "1.042e-006");
    // Any property 0: no rates.
    EXPECT_EQ(ComputeCorrosionRates(1e-6, 1, 55.85, 0, 7.87).milPerYear, 0.0);
}

TEST_F(Corrosion, ButlerVolmerSlopesAndCurrentBeforeAndAfterFit)
{
    CCorr dlg;
    Scan(dlg, -0.25, 0.25, [](double e) { return ButlerVolmer(e, -0.012); });
    dlg.SetItemText(IDC_CORR_AREA, "1");
    dlg.SetItemText(IDC_CORR_FORMULA_WEIGHT, "55.85");
    dlg.SetItemText(IDC_CORR_ELECTRONS, "2");
    dlg.SetItemText(IDC_CORR_DENSITY, "7.87");
    const auto check = [&](const char* when) {
        EXPECT_EQ(Errors(), "") << when;
        EXPECT_NEAR(dlg.m_fAnodicSlope, 0.06, 0.06 * 0.02) << when;   // V/decade
        EXPECT_NEAR(dlg.m_fCathodicSlope, 0.06, 0.06 * 0.02) << when; // V/decade
        EXPECT_NEAR(dlg.m_fIcorr, 1e-6, 1e-6 * 0.05) << when;
        // The slope fields keep decades per volt with three decimals.
        EXPECT_NEAR(std::stod(dlg.GetItemText(IDC_CORR_ANODIC_SLOPE)), 1 / dlg.m_fAnodicSlope, 0.0006) << when;
        EXPECT_EQ(dlg.GetItemText(IDC_CORR_ICORR), platform::Format("%.3e", double(dlg.m_fIcorr))) << when;
        const CorrosionRates r = ComputeCorrosionRates(dlg.m_fIcorr, 1, 55.85, 2, 7.87);
        EXPECT_FLOAT_EQ(dlg.m_fRateMilPerYear, float(r.milPerYear)) << when;
        EXPECT_GT(dlg.m_fAnodicLogSlope, 0) << when;
        EXPECT_LT(dlg.m_fCathodicLogSlope, 0) << when;
    };
    ASSERT_TRUE(dlg.Calculate());
    check("calculate");
    dlg.OnFit();
    check("fit");
    // The fitted windows stay inside the data.
    for (int id : {IDC_CORR_CATHODIC_FROM, IDC_CORR_CATHODIC_TO, IDC_CORR_ANODIC_FROM, IDC_CORR_ANODIC_TO}) {
        const double v = std::stod(dlg.GetItemText(id));
        EXPECT_GE(v, -0.25) << id;
        EXPECT_LE(v, 0.25) << id;
    }
}

TEST_F(Corrosion, OneLineAndTheErrors)
{
    // An anodic window above the highest potential: the cathodic line alone, its current
    // taken at the equilibrium potential.
    CCorr dlg;
    Scan(dlg, -0.25, 0.25, [](double e) { return ButlerVolmer(e, -0.012); });
    dlg.SetItemText(IDC_CORR_ANODIC_FROM, "0.2");
    dlg.SetItemText(IDC_CORR_ANODIC_TO, "0.3");
    ASSERT_TRUE(dlg.Calculate());
    EXPECT_EQ(dlg.m_bAnodicBad, 1);
    EXPECT_EQ(dlg.m_bCathodicBad, 0);
    // log10 i at Eeq is -6 within the cathodic line's small bend.
    EXPECT_NEAR(dlg.m_fCathodicIntercept, -6.0, 0.01);
    EXPECT_NEAR(dlg.m_fIcorr, std::exp(2.303 * dlg.m_fCathodicIntercept), 1e-12);
    EXPECT_NEAR(dlg.m_fIcorr, 1e-6, 0.05e-6);
    EXPECT_EQ(dlg.GetItemText(IDC_CORR_CATHODIC_SLOPE), platform::Format("%.3e", double(dlg.m_fCathodicSlope)));
    EXPECT_EQ(dlg.m_nAnodicFirst, 0);
    EXPECT_EQ(dlg.m_nAnodicLast, 0);
    EXPECT_EQ(dlg.GetItemText(IDC_CORR_RATE_MIL), "0") << "no electrode properties: no rates";

    // Fewer than 3 points, or a flat line, give no line: such a window is bad.
    EXPECT_FALSE(dlg.FitIndexRange(10, 11, 1));
    EXPECT_EQ(dlg.m_fFitSlope, 0.0f);
    CCorr flat;
    Scan(flat, -0.25, 0.25, [](double) { return 1e-6; });
    EXPECT_FALSE(flat.FitIndexRange(10, 40, 1));
    EXPECT_TRUE(dlg.FitIndexRange(10, 12, 1));
    // Both windows bad: error 1.
    dlg.SetItemText(IDC_CORR_CATHODIC_FROM, "-0.4");
    dlg.SetItemText(IDC_CORR_CATHODIC_TO, "-0.3");
    EXPECT_FALSE(dlg.Calculate());
    EXPECT_EQ(Errors(), "[Error] Equilibrium Potential is out of potential range.\n");

    // Both windows good, no sign change of the current: error 4.
    host_.ClearRecords();
    CCorr positive;
    Scan(positive, -0.25, 0.25, [](double e) { return std::fabs(ButlerVolmer(e, -0.012)) + 1e-9; });
    EXPECT_FALSE(positive.Calculate());
    // The second segment of single-segment data: error 5 and back to segment 1.
    positive.Item(IDC_CORR_SEGMENT).SetCurSel(1);
    positive.OnSelchangeSegment();
    EXPECT_EQ(positive.m_nSegment, 0);
    EXPECT_EQ(positive.Item(IDC_CORR_SEGMENT).GetCurSel(), 0);
    EXPECT_EQ(Errors(), "[Error] Potential at zero current not found.\n"
                        "[Error] Only 1 segment data is available.\n");
}

TEST_F(Corrosion, FieldRangesMatchTheFieldList)
{
    // Transcribed from the field list: id, low, high.
    const struct {
        int id;
        double lo, hi;
    } ranges[] = {
        {535, -10, 10},  {1183, -10, 10}, {1184, -10, 10},    {1185, -10, 10}, {1186, -10, 10},
        {520, 0, 10000}, {1389, 0, 22},   {1387, 0, 1000000}, {1388, 0, 5},    {1428, 0.02, 0.15},
    };
    CCorr dlg;
    for (const auto& r : ranges) {
        bool found = false;
        for (const platform::Binding& b : dlg.GetBindings().List())
            if (b.controlId == r.id) {
                found = true;
                ASSERT_TRUE(b.HasRange()) << r.id;
                EXPECT_DOUBLE_EQ(*b.min, double(float(r.lo))) << r.id;
                EXPECT_DOUBLE_EQ(*b.max, double(float(r.hi))) << r.id;
            }
        EXPECT_TRUE(found) << r.id;
    }
    // The result fields take whatever the calculation shows.
    for (int id : {1187, 1188, 1189, 1190, 1390, 1391, 1429, 1430, 1431})
        for (const platform::Binding& b : dlg.GetBindings().List())
            if (b.controlId == id) { EXPECT_FALSE(b.HasRange()) << id; }
    // Users read the corrected label.
    bool label = false;
    for (const auto& c : dlg.Template().controls) label = label || c.caption == "Formula Weight:";
    EXPECT_TRUE(label);
}

TEST_F(Corrosion, CommandKeepsTheResultsAndShowsTheSegment)
{
    CLbDoc doc;
    ASSERT_TRUE(doc.AllocateDataArrays(2048));
    ParamSet& d = doc.m_displayedParams;
    const int n = 501;
    for (int k = 0; k < n; ++k) {
        const double e = -0.25 + 0.001 * k;
        doc.m_pXDisp[size_t(k)] = float(e);
        doc.m_pYDisp[size_t(k)] = float(ButlerVolmer(e, -0.012));
    }
    d.m_nPointCount = n;
    d.m_fInitE = -0.25f, d.m_fFinalE = 0.25f, d.m_fSampleInterval = 0.001f;
    doc.m_presentParams.m_fSegments = 1;
    doc.m_presentParams.m_fElectrodeArea = 1;
    host_.QueueDialog(platform::DialogScript(IDD_CORROSION)
                          .SetText(IDC_CORR_FORMULA_WEIGHT, "55.85")
                          .SetText(IDC_CORR_ELECTRONS, "2")
                          .SetText(IDC_CORR_DENSITY, "7.87")
                          .SetText(IDC_CORR_AREA, "2")
                          .Ok());
    doc.OnSpecialAnalysis();
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(doc.m_bTafelAnalysis, 1);
    EXPECT_EQ(doc.m_bCorrosionShown, 1);
    EXPECT_EQ(doc.m_presentParams.m_fElectrodeArea, 2.0f);
    EXPECT_EQ(doc.m_nTafelIndex[0], 238);
    EXPECT_GT(doc.m_nTafelIndex[2], doc.m_nTafelIndex[1]);
    EXPECT_GT(doc.m_nTafelIndex[4], doc.m_nTafelIndex[3]);
    EXPECT_NEAR(doc.m_fCorrCurrent, 1e-6, 0.05e-6);
    EXPECT_GT(doc.m_fCorrRateMilYear, 0);
    EXPECT_EQ(doc.m_corrosion.formulaWeight, 55.85f);
    EXPECT_NEAR(doc.m_corrosion.eeq, -0.012f, 1e-6);
    EXPECT_EQ(d.m_nFirstIndex, 0);
    EXPECT_EQ(d.m_nLastIndex, d.m_nPointCount);

    // Tafel data are displayed as log10 |i|: the calculation takes the currents of the
    // present arrays at the same indexes.
    d.m_nTechnique = doc.m_presentParams.m_nTechnique = TECH_TAFEL;
    for (int k = 0; k < n; ++k) {
        doc.m_pXRaw[size_t(k)] = doc.m_pXDisp[size_t(k)];
        doc.m_pYRaw[size_t(k)] = doc.m_pYDisp[size_t(k)];
        doc.m_pYDisp[size_t(k)] = float(std::log10(std::max(std::fabs(double(doc.m_pYRaw[size_t(k)])), 1e-15)));
    }
    d.m_nPointCount = n;
    doc.m_fCorrCurrent = 0;
    host_.QueueDialog(platform::DialogScript(IDD_CORROSION).Ok());
    doc.OnSpecialAnalysis();
    EXPECT_EQ(Errors(), "");
    EXPECT_NEAR(doc.m_fCorrCurrent, 1e-6, 0.05e-6);
    EXPECT_EQ(doc.m_nTafelIndex[0], 238);

    // The next opening starts from the kept windows, not the automatic ones.
    doc.m_corrosion.cathodicFrom = -0.2f;
    float from = 0;
    host_.QueueDialog(platform::DialogScript(IDD_CORROSION)
                          .Do([&](platform::Dialog& dl) { from = static_cast<CCorr&>(dl).m_fCathodicFrom; })
                          .Cancel());
    doc.OnSpecialAnalysis();
    EXPECT_EQ(from, -0.2f);
}

} // namespace
} // namespace qrx
