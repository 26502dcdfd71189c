// Analysis > Special Analysis: the "Corrosion Rate Calculation" dialog (CCorr, 387) over one
// segment of displayed current-potential data. It finds the equilibrium (corrosion)
// potential, fits a cathodic and an anodic Tafel line (log10 |i| against E) in two potential
// windows, measures the polarization resistance within 10 mV of the equilibrium potential,
// and derives the corrosion current and three corrosion rates. Fit moves the windows until
// both Tafel lines meet at the equilibrium potential.
//
// A window is bad when it lies outside the data or on the wrong side of the equilibrium
// potential, is narrower than 10 mV, or holds fewer than 3 points or gives a flat line; the
// calculation then uses the other window alone.
#pragma once

#include <vector>

#include "document/corrosion_values.h"
#include "platform/ui/dialog.h"

namespace qrx {

inline constexpr int IDD_CORROSION = 387;
inline constexpr int IDC_CORR_RP = 1189;
inline constexpr int IDC_CORR_EEQ = 535;
inline constexpr int IDC_CORR_CATHODIC_FROM = 1183;
inline constexpr int IDC_CORR_CATHODIC_TO = 1184;
inline constexpr int IDC_CORR_ANODIC_FROM = 1185;
inline constexpr int IDC_CORR_ANODIC_TO = 1186;
inline constexpr int IDC_CORR_CATHODIC_SLOPE = 1187;
inline constexpr int IDC_CORR_ANODIC_SLOPE = 1188;
inline constexpr int IDC_CORR_ICORR = 1190;
inline constexpr int IDC_CORR_SEGMENT = 377;
inline constexpr int IDC_CORR_RATE_ANGS = 1390;
inline constexpr int IDC_CORR_AREA = 520;
inline constexpr int IDC_CORR_DENSITY = 1389;
inline constexpr int IDC_CORR_FORMULA_WEIGHT = 1387;
inline constexpr int IDC_CORR_ELECTRONS = 1388;
inline constexpr int IDC_CORR_RATE_MIL = 1391;
inline constexpr int IDC_CORR_FIX_ANODIC = 1427;
inline constexpr int IDC_CORR_FIX_CATHODIC = 1426;
inline constexpr int IDC_CORR_TAFEL_RANGE = 1428;
inline constexpr int IDC_CORR_ANODIC_INTERCEPT = 1430;
inline constexpr int IDC_CORR_CATHODIC_INTERCEPT = 1429;
inline constexpr int IDC_CORR_RATE_GRAM = 1431;
inline constexpr int IDC_CORR_CALCULATE = 1147;
inline constexpr int IDC_CORR_FIT = 1148;
inline constexpr int IDC_CORR_DEFAULT = 207;

platform::DialogTemplate CorrosionDialogTemplate();

// The three corrosion rates of a corrosion current `icorr` (A) on `area` cm^2 of a metal of
// `formulaWeight` g/mol, `electrons` per atom and `density` g/cm^3 (Faraday 96484 C/mol).
// All 0 when any of the four properties is 0.
struct CorrosionRates {
    double milPerYear = 0, angsPerMin = 0, gramPerHour = 0;
};
CorrosionRates ComputeCorrosionRates(double icorr, double area, double formulaWeight, double electrons, double density);

class CCorr : public platform::Dialog {
public:
    CCorr();
    bool OnInitDialog() override;
    // Calculate; only a successful calculation closes the dialog.
    void OnOK() override;

    // Fields (exchanged with the controls).
    float m_fRp = 0, m_fEeq = 0;
    float m_fAnodicTo = 0, m_fCathodicTo = 0, m_fAnodicFrom = 0, m_fCathodicFrom = 0;
    float m_fAnodicSlope = 0, m_fCathodicSlope = 0, m_fIcorr = 0;
    int m_nSegment = -1;
    float m_fRateAngsPerMin = 0, m_fArea = 0, m_fDensity = 0, m_fFormulaWeight = 0, m_fElectrons = 0;
    float m_fRateMilPerYear = 0;
    int m_bFixAnodic = 0, m_bFixCathodic = 0;
    float m_fTafelRange = 0.06f;
    float m_fAnodicIntercept = 0, m_fCathodicIntercept = 0, m_fRateGramPerHour = 0;
    // State.
    int m_bCathodicBad = 0, m_bAnodicBad = 0;
    int m_nStart = 0, m_nEnd = 0, m_nPoints = 0, m_nSegments = 1;
    int m_nFitFirst = 0, m_nFitLast = 0;
    int m_nAnodicFirst = 0, m_nAnodicLast = 0, m_nCathodicFirst = 0, m_nCathodicLast = 0;
    int m_nEeqIndex = 0;
    float m_fInitE = 0, m_fFinalE = 0, m_fMaxE = 0, m_fMinE = 0, m_fSampleInterval = 0.001f;
    float m_fFitSlope = 0, m_fFitIntercept = 0, m_fFitCorrelation = 0;
    float m_fAnodicLogSlope = 0, m_fCathodicLogSlope = 0;
    // Copies of the displayed potentials and currents (m_nPoints of them are used).
    std::vector<float> m_pE, m_pI;

    // The settings and results kept by the document, both ways.
    void LoadValues(const CorrosionValues& v);
    CorrosionValues Values() const;

    // [m_nStart, m_nEnd) of the chosen segment.
    void SegmentRange();
    // The equilibrium potential at the smallest |current| of the segment and the windows
    // around it (also "&Default Setting" and a change of segment).
    void AutoRanges();
    // The line through points first..last (inclusive): mode 0 current, mode 1 log10 |current|
    // against potential. False (line zero) for fewer than 3 points or a flat line.
    bool FitIndexRange(int first, int last, int mode);
    // The points of the segment between two potentials (rounded to whole millivolts toward
    // zero unless `exact`), fitted as FitIndexRange.
    bool FitPotentialRange(float upper, float lower, int mode, bool exact = false);
    // The whole calculation; false after an error or a failed validation.
    bool Calculate();
    void OnCalculate() { Calculate(); }
    void OnFit();
    void OnDefaultSetting() { AutoRanges(); }
    void OnSelchangeSegment();
    // 1..5 in a warning box captioned "Error".
    void ShowError(int code);

private:
    bool FindZeroCrossing() const;
    // Index of the smallest |current| in the segment (the first of equals); -1 when empty.
    int SmallestCurrentIndex() const;
    // Fits one Tafel window in mode 1 and keeps its range, signed and absolute slope and its
    // value at the equilibrium potential; a bad fit clears them.
    bool FitTafelWindow(bool anodic);
    void Show(int id, const char* format, double value);
    void PlaceCathodic(float eeq);
    void PlaceAnodic(float eeq);
};

} // namespace qrx
