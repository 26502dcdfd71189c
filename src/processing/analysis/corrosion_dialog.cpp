/*
 * Estimates a corrosion rate from a current-potential curve held by the dialog. Two potential
 * windows, one on each side of the equilibrium potential, are fitted as straight lines of log
 * current; these lines and the slope of the raw current near equilibrium give a corrosion current,
 * which is then converted into rates. AutoRanges and OnFit place the windows, and Calculate does
 * the numbers. SegmentRange must run before the searches, because it sets the index span they
 * share. Each fit leaves its result in the same m_fFit fields, so a caller must copy what it needs
 * before the next fit.
 */
#include "processing/analysis/corrosion_dialog.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "processing/line_fit.h"

namespace qrx {

namespace {

using platform::ControlKind;
using platform::DialogTemplate;
using platform::MakeControl;

constexpr unsigned kTab = platform::kStyleTabStop;
constexpr unsigned kGroup = platform::kStyleGroup;

// Faraday's constant as the rates use it (C/mol).
constexpr double kFaraday = 96484.0;

// Collects controls into one template. Field creates a label and its edit box from one position,
// with the box starting two units after the label's width.
struct Builder {
    DialogTemplate t;
    void Add(int id, ControlKind kind, std::string caption, platform::DluRect r, unsigned style = 0)
    {
        t.controls.push_back(MakeControl(id, kind, std::move(caption), r, style));
    }
    void Label(const char* caption, int x, int y, int w) { Add(-1, ControlKind::Static, caption, {x, y + 2, w, 9}); }
    void Field(const char* caption, int id, int x, int y, int labelWidth, int width, bool readOnly = false)
    {
        Label(caption, x, y, labelWidth);
        // A read-only box gets no tab stop, so the Tab key passes over the results.
        Add(id, ControlKind::Edit, "", {x + labelWidth + 2, y, width, 12},
            readOnly ? (platform::kStyleReadOnly | kGroup) : (kTab | kGroup));
    }
    void Button(int id, const char* caption, int x, int y, unsigned style = 0)
    {
        Add(id, ControlKind::PushButton, caption, {x, y, 60, 14}, kTab | style);
    }
};

// Whole millivolts toward zero (a nudge of 0.001 mV keeps values such as -0.132 whole).
float RoundToMillivolts(float v)
{
    // A quotient such as -131.99999 would truncate to -131; the nudge makes it about -132.001,
    // which gives -132. Other digits are cut, not rounded: 0.1567 becomes 0.156.
    const float mv = v >= 0 ? std::trunc(v / 0.001f + 0.001f) : std::trunc(v / 0.001f - 0.001f);
    return mv / 1e3f;
}

} // namespace

// Returns default rates when a divisor or the formula weight is zero. For 1e-5 A on 1 cm^2 with
// weight 55.85, 2 electrons and density 7.87, the penetration is about 3.68e-10 cm/s, which gives
// about 4.57 mil/year, 2.21 angstroms/min and 1.04e-5 gram/hour.
CorrosionRates ComputeCorrosionRates(double icorr, double area, double formulaWeight, double electrons, double density)
{
    CorrosionRates r;
    if (area == 0 || formulaWeight == 0 || electrons == 0 || density == 0) return r;
    // Penetration in cm/s.
    const double v = (icorr / area) * formulaWeight / (electrons * kFaraday * density);
    r.milPerYear = v * 60 * 60 * 24 * 365 / 2.54 * 1e3;
    r.angsPerMin = v * 60 * 1e8;
    // This is the mass lost by the whole electrode, so neither area nor density enters.
    r.gramPerHour = icorr * 60 * 60 / kFaraday / electrons * formulaWeight;
    return r;
}

DialogTemplate CorrosionDialogTemplate()
{
    Builder b;
    b.t.id = IDD_CORROSION;
    b.t.caption = "Corrosion Rate Calculation";
    b.t.width = 420;
    b.t.height = 204;
    // Left: the segment, the equilibrium potential and the windows.
    b.Label("Data Segment:", 8, 8, 96);
    b.Add(IDC_CORR_SEGMENT, ControlKind::DropList, "", {106, 8, 40, 40}, kTab | kGroup);
    b.Field("Equilibrium Potential (V):", IDC_CORR_EEQ, 8, 26, 96, 50);
    b.Label("Cathodic E Range (V):", 8, 46, 96);
    b.Field("from", IDC_CORR_CATHODIC_FROM, 8, 60, 20, 50);
    b.Field("to", IDC_CORR_CATHODIC_TO, 84, 60, 10, 50);
    b.Label("Anodic E Range (V):", 8, 80, 96);
    b.Field("from", IDC_CORR_ANODIC_FROM, 8, 94, 20, 50);
    b.Field("to", IDC_CORR_ANODIC_TO, 84, 94, 10, 50);
    b.Field("Tafel Slope E Range:", IDC_CORR_TAFEL_RANGE, 8, 114, 96, 50);
    b.Add(IDC_CORR_FIX_CATHODIC, ControlKind::CheckBox, "Fix Cathodic E Range", {8, 132, 100, 10}, kTab | kGroup);
    b.Add(IDC_CORR_FIX_ANODIC, ControlKind::CheckBox, "Fix Anodic E Range", {8, 146, 100, 10}, kTab | kGroup);
    // Middle: the electrode and the metal.
    b.Field("Area (cm^2):", IDC_CORR_AREA, 8, 164, 46, 46);
    b.Field("Density (g/cm^3):", IDC_CORR_DENSITY, 110, 164, 62, 40);
    b.Field("Formula Weight:", IDC_CORR_FORMULA_WEIGHT, 8, 182, 56, 46);
    b.Field("No of Electrons:", IDC_CORR_ELECTRONS, 120, 182, 62, 30);
    // Right: the results.
    const int x = 172, lw = 96, w = 70;
    b.Field("Cathodic Tafel Slope:", IDC_CORR_CATHODIC_SLOPE, x, 8, lw, w, true);
    b.Field("Anodic Tafel Slope:", IDC_CORR_ANODIC_SLOPE, x, 24, lw, w, true);
    b.Field("Cathodic Intercept:", IDC_CORR_CATHODIC_INTERCEPT, x, 40, lw, w, true);
    b.Field("Anodic Intercept:", IDC_CORR_ANODIC_INTERCEPT, x, 56, lw, w, true);
    b.Field("Linear Polarization R:", IDC_CORR_RP, x, 72, lw, w, true);
    b.Field("Corrosion Current (A):", IDC_CORR_ICORR, x, 88, lw, w, true);
    b.Field("Corr Rate (mil/year):", IDC_CORR_RATE_MIL, x, 104, lw, w, true);
    b.Field("Corr Rate (Angs/min):", IDC_CORR_RATE_ANGS, x, 120, lw, w, true);
    b.Field("Corr Rate (gram/hour):", IDC_CORR_RATE_GRAM, x, 136, lw, w, true);
    // Buttons.
    const int bx = 352;
    b.Button(platform::IDOK, "OK", bx, 8, platform::kStyleDefault | kGroup);
    b.Button(platform::IDCANCEL, "Cancel", bx, 26);
    b.Button(platform::ID_HELP, "&Help", bx, 44);
    b.Button(IDC_CORR_CALCULATE, "&Calculate", bx, 80);
    b.Button(IDC_CORR_FIT, "Fit", bx, 98);
    b.Button(IDC_CORR_DEFAULT, "&Default Setting", bx, 116);
    // b.t is a member of a local object, which a plain return would copy; the move hands over its
    // control list instead.
    return std::move(b.t);
}

// Ties the controls to members so that one UpdateData call carries them all. The numbers a user
// can edit have limits; the read-only results have none.
CCorr::CCorr() : platform::Dialog(CorrosionDialogTemplate())
{
    Bind()
        .Float(IDC_CORR_RP, &m_fRp)
        .Float(IDC_CORR_EEQ, &m_fEeq, -10.0f, 10.0f)
        .Float(IDC_CORR_ANODIC_TO, &m_fAnodicTo, -10.0f, 10.0f)
        .Float(IDC_CORR_CATHODIC_TO, &m_fCathodicTo, -10.0f, 10.0f)
        .Float(IDC_CORR_ANODIC_FROM, &m_fAnodicFrom, -10.0f, 10.0f)
        .Float(IDC_CORR_CATHODIC_FROM, &m_fCathodicFrom, -10.0f, 10.0f)
        .Float(IDC_CORR_ANODIC_SLOPE, &m_fAnodicSlope)
        .Float(IDC_CORR_CATHODIC_SLOPE, &m_fCathodicSlope)
        .Float(IDC_CORR_ICORR, &m_fIcorr)
        .ComboIndex(IDC_CORR_SEGMENT, &m_nSegment)
        .Float(IDC_CORR_RATE_ANGS, &m_fRateAngsPerMin)
        .Float(IDC_CORR_AREA, &m_fArea, 0.0f, 10000.0f)
        .Float(IDC_CORR_DENSITY, &m_fDensity, 0.0f, 22.0f)
        .Float(IDC_CORR_FORMULA_WEIGHT, &m_fFormulaWeight, 0.0f, 1000000.0f)
        .Float(IDC_CORR_ELECTRONS, &m_fElectrons, 0.0f, 5.0f)
        .Float(IDC_CORR_RATE_MIL, &m_fRateMilPerYear)
        .Check(IDC_CORR_FIX_ANODIC, &m_bFixAnodic)
        .Check(IDC_CORR_FIX_CATHODIC, &m_bFixCathodic)
        .Float(IDC_CORR_TAFEL_RANGE, &m_fTafelRange, 0.02f, 0.15f)
        .Float(IDC_CORR_ANODIC_INTERCEPT, &m_fAnodicIntercept)
        .Float(IDC_CORR_CATHODIC_INTERCEPT, &m_fCathodicIntercept)
        .Float(IDC_CORR_RATE_GRAM, &m_fRateGramPerHour);
    OnCommand(IDC_CORR_CALCULATE, [this] { OnCalculate(); });
    OnCommand(IDC_CORR_FIT, [this] { OnFit(); });
    OnCommand(IDC_CORR_DEFAULT, [this] { OnDefaultSetting(); });
    OnChange(IDC_CORR_SEGMENT, [this] { OnSelchangeSegment(); });
}

// Changes members only, not controls. The segment is taken as it comes and is brought into 0..1 by
// OnInitDialog. A field added here must also be added to Values, or it is lost in a round trip.
void CCorr::LoadValues(const CorrosionValues& v)
{
    m_nSegment = v.segment;
    m_fEeq = v.eeq;
    m_fCathodicFrom = v.cathodicFrom, m_fCathodicTo = v.cathodicTo;
    m_fAnodicFrom = v.anodicFrom, m_fAnodicTo = v.anodicTo;
    m_fTafelRange = v.tafelRange;
    m_bFixAnodic = v.fixAnodic, m_bFixCathodic = v.fixCathodic;
    m_fDensity = v.density, m_fFormulaWeight = v.formulaWeight, m_fElectrons = v.electrons;
    m_fCathodicSlope = v.cathodicSlope, m_fAnodicSlope = v.anodicSlope;
    m_fCathodicIntercept = v.cathodicIntercept, m_fAnodicIntercept = v.anodicIntercept;
    // The log slopes have no control of their own. They keep the sign of each line, which the
    // displayed slopes lose.
    m_fCathodicLogSlope = v.cathodicLogSlope, m_fAnodicLogSlope = v.anodicLogSlope;
    m_fRp = v.rp, m_fIcorr = v.icorr;
    m_fRateMilPerYear = v.rateMilPerYear, m_fRateAngsPerMin = v.rateAngsPerMin;
    m_fRateGramPerHour = v.rateGramPerHour;
}

// Reads members, not controls, so typed text shows up here only after an UpdateData(true) has
// taken it in.
CorrosionValues CCorr::Values() const
{
    CorrosionValues v;
    v.segment = m_nSegment;
    v.eeq = m_fEeq;
    v.cathodicFrom = m_fCathodicFrom, v.cathodicTo = m_fCathodicTo;
    v.anodicFrom = m_fAnodicFrom, v.anodicTo = m_fAnodicTo;
    v.tafelRange = m_fTafelRange;
    v.fixAnodic = m_bFixAnodic, v.fixCathodic = m_bFixCathodic;
    v.density = m_fDensity, v.formulaWeight = m_fFormulaWeight, v.electrons = m_fElectrons;
    v.cathodicSlope = m_fCathodicSlope, v.anodicSlope = m_fAnodicSlope;
    v.cathodicIntercept = m_fCathodicIntercept, v.anodicIntercept = m_fAnodicIntercept;
    v.cathodicLogSlope = m_fCathodicLogSlope, v.anodicLogSlope = m_fAnodicLogSlope;
    v.rp = m_fRp, v.icorr = m_fIcorr;
    v.rateMilPerYear = m_fRateMilPerYear, v.rateAngsPerMin = m_fRateAngsPerMin;
    v.rateGramPerHour = m_fRateGramPerHour;
    return v;
}

bool CCorr::OnInitDialog()
{
    platform::Control list = Item(IDC_CORR_SEGMENT);
    list.ResetContent();
    list.AddString("1");
    list.AddString("2");
    // The list is filled and the index made legal before the base class initialises the controls,
    // since a selection needs an existing entry.
    if (m_nSegment < 0 || m_nSegment > 1) m_nSegment = 0;
    // Cuts the count to the shorter array, so that no loop runs past the end of either one.
    m_nPoints = std::clamp(m_nPoints, 0, int(std::min(m_pE.size(), m_pI.size())));
    const bool focus = Dialog::OnInitDialog();
    m_fMaxE = std::max(m_fInitE, m_fFinalE);
    m_fMinE = std::min(m_fInitE, m_fFinalE);
    SegmentRange();
    // All five at exactly zero means that no window has been set yet. One nonzero value is enough
    // to keep what was loaded.
    if (m_fEeq == 0 && m_fCathodicFrom == 0 && m_fCathodicTo == 0 && m_fAnodicFrom == 0 && m_fAnodicTo == 0)
        AutoRanges();
    return focus;
}

// Codes start at 1, so code 4 shows texts[3]; a code outside 1..5 is ignored without a beep.
void CCorr::ShowError(int code)
{
    static const char* const texts[] = {
        "Equilibrium Potential is out of potential range.",
        "Potential at least 80 mV more negative than equilibrium potential is required for fitting.",
        "Potential at least 80 mV more positive than equilibrium potential is required for fitting.",
        "Potential at zero current not found.",
        "Only 1 segment data is available.",
    };
    if (code < 1 || code > 5) return;
    platform::Beep();
    platform::MessageBox(texts[code - 1], "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

void CCorr::Show(int id, const char* format, double value) { SetItemText(id, platform::Format(format, value)); }

// Sets the half-open span [m_nStart, m_nEnd) for the chosen segment. A sweep from 0.2 to -0.6 V at
// 0.001 V has 800 points per segment, so index 0 covers points 0 to 799 and index 1 covers 800 to
// 1599, as far as points exist.
void CCorr::SegmentRange()
{
    const int points = std::clamp(m_nPoints, 0, int(std::min(m_pE.size(), m_pI.size())));
    // Points per segment; no sample interval (or no potential span) leaves the whole data as
    // one segment.
    double d = std::fabs(m_fInitE - m_fFinalE) / std::fabs(m_fSampleInterval);
    d = float(d); // single precision, as the data's own parameters are
    if (!std::isfinite(d) || d > points || d <= 0) d = points;
    if (m_nSegment == 1) {
        m_nStart = platform::TruncHeld<int>(d);
        m_nEnd = platform::TruncHeld<int>(2 * d);
    } else {
        m_nStart = 0;
        m_nEnd = platform::TruncHeld<int>(d);
    }
    // The end is cut first and the start is then held to it, so start never exceeds end. When the
    // whole data is one segment, index 1 therefore gives an empty span.
    m_nEnd = std::min(m_nEnd, points);
    m_nStart = std::min(m_nStart, m_nEnd);
}

// Returns -1 for an empty span. The comparison is strict, so among equal magnitudes the earliest
// point wins.
int CCorr::SmallestCurrentIndex() const
{
    if (m_nStart >= m_nEnd) return -1;
    int best = m_nStart;
    for (int i = m_nStart + 1; i < m_nEnd; ++i)
        if (std::fabs(m_pI[size_t(i)]) < std::fabs(m_pI[size_t(best)])) best = i;
    return best;
}

// The window begins 60 mV below the equilibrium potential and extends downward by the Tafel range.
// With eeq -0.3 and a range of 0.1 it runs from -0.46 to -0.36. Only the far end is held to the
// data; callers first check for more than 90 mV of data, so a shortened window still keeps over 30
// mV.
void CCorr::PlaceCathodic(float eeq)
{
    m_fCathodicFrom = eeq - (m_fTafelRange + 0.06f);
    if (m_fCathodicFrom < m_fMinE) m_fCathodicFrom = m_fMinE;
    m_fCathodicTo = eeq - 0.06f;
}

// Mirror image of PlaceCathodic above the equilibrium potential, and it relies on the same 90 mV
// check by its callers.
void CCorr::PlaceAnodic(float eeq)
{
    m_fAnodicTo = eeq + (m_fTafelRange + 0.06f);
    if (m_fAnodicTo > m_fMaxE) m_fAnodicTo = m_fMaxE;
    m_fAnodicFrom = eeq + 0.06f;
}

// Takes the potential of the smallest absolute current as the equilibrium potential and lays both
// windows around it. An empty segment leaves the potential and the windows untouched.
void CCorr::AutoRanges()
{
    m_fMaxE = std::max(m_fInitE, m_fFinalE);
    m_fMinE = std::min(m_fInitE, m_fFinalE);
    SegmentRange();
    const int k = SmallestCurrentIndex();
    if (k < 0) return;
    // A minimum at the very first point of the segment leaves the stored index as it was.
    if (k != m_nStart) m_nEeqIndex = k;
    float eeq = m_pE[size_t(k)];
    // A minimum a hair below zero would show as "-0.000".
    if (eeq > -0.00051f && eeq < 0) eeq = 0;
    m_fEeq = eeq;
    // Each new value goes to its box as well as to the member, because a later UpdateData(true)
    // reads the boxes and would otherwise bring the old number back.
    Show(IDC_CORR_EEQ, "%.3f", eeq);
    // With 90 mV of data or less on a side, that side's window keeps its earlier bounds.
    if (m_fMinE < eeq - 0.09f) {
        PlaceCathodic(eeq);
        Show(IDC_CORR_CATHODIC_FROM, "%.3f", m_fCathodicFrom);
        Show(IDC_CORR_CATHODIC_TO, "%.3f", m_fCathodicTo);
    }
    if (m_fMaxE > eeq + 0.09f) {
        PlaceAnodic(eeq);
        Show(IDC_CORR_ANODIC_FROM, "%.3f", m_fAnodicFrom);
        Show(IDC_CORR_ANODIC_TO, "%.3f", m_fAnodicTo);
    }
}

// Fits the points first..last, both included. Mode 0 fits the raw current, any other mode the
// log10 of its magnitude. Fewer than three points or an index outside the data is refused.
bool CCorr::FitIndexRange(int first, int last, int mode)
{
    // Cleared before the checks, so a refused fit leaves zeros and not the result of the previous
    // one.
    m_fFitSlope = m_fFitIntercept = m_fFitCorrelation = 0;
    const int points = int(std::min(m_pE.size(), m_pI.size()));
    if (first < 0 || last >= points || last - first + 1 < 3) return false;
    std::vector<float> x, y;
    x.reserve(size_t(last - first + 1));
    y.reserve(size_t(last - first + 1));
    for (int i = first; i <= last; ++i) {
        const float current = m_pI[size_t(i)];
        x.push_back(m_pE[size_t(i)]);
        // A current of exactly zero is replaced by 1e-15, since its logarithm would be minus
        // infinity and would spoil the whole regression.
        if (mode == 0) y.push_back(current);
        else y.push_back(float(std::log10(current == 0 ? 1e-15 : std::fabs(double(current)))));
    }
    const LineFit fit = LinearRegression(x.data(), y.data(), 0, int(x.size()));
    m_fFitSlope = fit.slope;
    m_fFitIntercept = fit.intercept;
    m_fFitCorrelation = fit.correlation;
    // A flat line counts as a failure because Calculate takes the reciprocal of the Tafel slopes.
    return fit.slope != 0 && std::isfinite(fit.slope);
}

// Turns a potential window into an index range and fits it. Upper must not be less than lower.
// Unless exact is set, both bounds are first cut to whole millivolts.
bool CCorr::FitPotentialRange(float upper, float lower, int mode, bool exact)
{
    if (!exact) {
        upper = RoundToMillivolts(upper);
        lower = RoundToMillivolts(lower);
    }
    const auto E = [this](int i) { return m_pE[size_t(i)]; };
    int first = 0, last = 0;
    // The sweep direction is read from the second and third points of the segment; a segment with
    // fewer than three points is treated as rising.
    const bool falling = m_nStart + 2 < m_nEnd && E(m_nStart + 1) > E(m_nStart + 2);
    if (falling) {
        // For a falling sweep of 0.50, 0.40, 0.30, 0.20, 0.10 V and a window from 0.42 to 0.15,
        // first becomes 1 and last becomes 3.
        for (int i = m_nStart; i < m_nEnd; ++i)
            if (E(i) <= upper) {
                first = i;
                break;
            }
        // If no sample reaches the lower bound, last stays 0 and the fit is refused for having too
        // few points. A window must therefore end inside the data.
        for (int i = m_nStart; i < m_nEnd; ++i) {
            if (E(i) == lower) {
                last = i;
                break;
            }
            if (E(i) < lower) {
                last = i - 1;
                break;
            }
        }
    } else {
        // Same search for a rising sweep, with the two bounds exchanging roles.
        for (int i = m_nStart; i < m_nEnd; ++i)
            if (E(i) >= lower) {
                first = i;
                break;
            }
        for (int i = m_nStart; i < m_nEnd; ++i) {
            if (E(i) == upper) {
                last = i;
                break;
            }
            if (E(i) > upper) {
                last = i - 1;
                break;
            }
        }
    }
    // Stored even when the fit fails; FitTafelWindow copies them only after a success.
    m_nFitFirst = first;
    m_nFitLast = last;
    return FitIndexRange(first, last, mode);
}

// A pair of neighbours with opposite signs counts, in either direction, and so does a pair in
// which one current is exactly zero.
bool CCorr::FindZeroCrossing() const
{
    for (int i = m_nStart; i + 1 < m_nEnd; ++i) {
        const float a = m_pI[size_t(i)], b = m_pI[size_t(i + 1)];
        if ((a >= 0 && b <= 0) || (a <= 0 && b >= 0)) return true;
    }
    return false;
}

// Fits one side's window and stores the line in that side's fields. From and To may be given in
// either order.
bool CCorr::FitTafelWindow(bool anodic)
{
    const float from = anodic ? m_fAnodicFrom : m_fCathodicFrom, to = anodic ? m_fAnodicTo : m_fCathodicTo;
    const bool ok = FitPotentialRange(std::max(from, to), std::min(from, to), 1);
    // These references pick the side once, so the code below cannot mix cathodic and anodic
    // fields.
    int& first = anodic ? m_nAnodicFirst : m_nCathodicFirst;
    int& last = anodic ? m_nAnodicLast : m_nCathodicLast;
    float& logSlope = anodic ? m_fAnodicLogSlope : m_fCathodicLogSlope;
    float& slope = anodic ? m_fAnodicSlope : m_fCathodicSlope;
    float& intercept = anodic ? m_fAnodicIntercept : m_fCathodicIntercept;
    if (!ok) {
        // No line from this window: nothing of it is kept to be drawn.
        first = last = 0;
        logSlope = 0;
        return false;
    }
    first = m_nFitFirst;
    last = m_nFitLast;
    logSlope = m_fFitSlope;
    slope = std::fabs(m_fFitSlope);
    // The stored intercept is the log current at the equilibrium potential, not at 0 V. A slope of
    // -8 and a fitted intercept of -9.4 at -0.3 V give 2.4 - 9.4 = -7.
    intercept = m_fFitSlope * m_fEeq + m_fFitIntercept;
    return true;
}

// Reads the boxes, checks the windows, and then uses both Tafel lines with the polarization
// resistance, or one line alone when the other is unusable. It returns false after a message or a
// failed read, and fields already updated by then stay changed.
bool CCorr::Calculate()
{
    if (!UpdateData(true)) return false;
    if (m_fEeq < m_fMinE || m_fEeq > m_fMaxE) {
        ShowError(1);
        return false;
    }
    const float eeq = m_fEeq;
    // A window is unusable if an end lies on the wrong side of the equilibrium potential or
    // outside the data, or if it is narrower than 10 mV. This is judged before the clamp below,
    // which would hide an end outside the data.
    m_bCathodicBad = m_fCathodicFrom > eeq || m_fCathodicTo > eeq || m_fCathodicFrom < m_fMinE ||
                     m_fCathodicTo < m_fMinE || std::fabs(m_fCathodicTo - m_fCathodicFrom) < 0.01f;
    m_bAnodicBad = m_fAnodicFrom < eeq || m_fAnodicTo < eeq || m_fAnodicFrom > m_fMaxE || m_fAnodicTo > m_fMaxE ||
                   std::fabs(m_fAnodicTo - m_fAnodicFrom) < 0.01f;
    if (m_bCathodicBad && m_bAnodicBad) {
        ShowError(1);
        return false;
    }
    // Keeps the bounds 2 mV inside the data so the index search can find its ends. A span under 4
    // mV would put lo above hi, which std::clamp does not allow, hence the min and max.
    const float lo = m_fMinE + 0.002f, hi = m_fMaxE - 0.002f;
    for (float* bound : {&m_fCathodicFrom, &m_fCathodicTo, &m_fAnodicFrom, &m_fAnodicTo})
        *bound = std::clamp(*bound, std::min(lo, hi), std::max(lo, hi));
    // Needed again here because UpdateData may have brought in another segment.
    SegmentRange();

    double conductance = 0;
    // Without a zero crossing there is no polarization resistance. That is an error when both
    // windows are usable, but a single line can still give a current further down.
    if (!FindZeroCrossing()) {
        if (!m_bCathodicBad && !m_bAnodicBad) {
            ShowError(4);
            return false;
        }
    } else {
        // Fits the raw current within 10 mV of the equilibrium potential. The slope is a
        // conductance: 2e-5 A/V gives 50000 ohm. A refused fit leaves slope 0, which is reported
        // as 1e20.
        FitPotentialRange(eeq + 0.01f, eeq - 0.01f, 0, true);
        conductance = std::fabs(m_fFitSlope);
        m_fRp = conductance == 0 ? 1e20f : float(1.0 / conductance);
        Show(IDC_CORR_RP, "%.1f", m_fRp);
        if (!m_bCathodicBad && !m_bAnodicBad) {
            // Both lines: a window whose fit fails falls back to the other line alone.
            if (!FitTafelWindow(false)) m_bCathodicBad = 1;
            // Runs even if the cathodic fit has failed, so that both flags are known before the
            // fallback is chosen.
            if (!FitTafelWindow(true)) m_bAnodicBad = 1;
            if (m_bCathodicBad && m_bAnodicBad) {
                ShowError(1);
                return false;
            }
            if (!m_bCathodicBad && !m_bAnodicBad) {
                Show(IDC_CORR_CATHODIC_SLOPE, "%.3f", m_fCathodicSlope);
                Show(IDC_CORR_CATHODIC_INTERCEPT, "%.3f", m_fCathodicIntercept);
                Show(IDC_CORR_ANODIC_SLOPE, "%.3f", m_fAnodicSlope);
                Show(IDC_CORR_ANODIC_INTERCEPT, "%.3f", m_fAnodicIntercept);
                // The Tafel slopes in volts per decade; the fields keep decades per volt.
                m_fAnodicSlope = 1.0f / m_fAnodicSlope;
                m_fCathodicSlope = 1.0f / m_fCathodicSlope;
                const double ba = m_fAnodicSlope, bc = m_fCathodicSlope;
                // The Stern-Geary relation, with 2.3 standing for ln 10. Slopes of 0.12 V per
                // decade each and a conductance of 2e-5 give 0.0144 / 0.552 * 2e-5, about 5.2e-7
                // A.
                m_fIcorr = float(ba * bc / (2.3 * (ba + bc)) * conductance);
                Show(IDC_CORR_ICORR, "%.3e", m_fIcorr);
            }
        }
    }
    // Also entered when a fit in the two-line branch has just failed, since that sets the flag of
    // its window.
    if (m_bCathodicBad || m_bAnodicBad) {
        // One line: the corrosion current is its current at the equilibrium potential.
        const bool anodic = m_bCathodicBad;
        if (!FitTafelWindow(anodic)) {
            ShowError(1);
            return false;
        }
        if (anodic) {
            Show(IDC_CORR_ANODIC_SLOPE, "%.3e", m_fAnodicSlope);
            Show(IDC_CORR_ANODIC_INTERCEPT, "%.3e", m_fAnodicIntercept);
        } else {
            Show(IDC_CORR_CATHODIC_SLOPE, "%.3e", m_fCathodicSlope);
            Show(IDC_CORR_CATHODIC_INTERCEPT, "%.3e", m_fCathodicIntercept);
        }
        const double logI = anodic ? m_fAnodicIntercept : m_fCathodicIntercept;
        // Undoes the log10, with 2.303 for ln 10: an intercept of -7 gives about 1e-7 A.
        m_fIcorr = float(std::exp(2.303 * logI));
        Show(IDC_CORR_ICORR, "%.3e", m_fIcorr);
    }

    // A zero in one of these means the rates cannot be formed. They are then set to 0 while the
    // corrosion current stays valid.
    if (m_fArea != 0 && m_fDensity != 0 && m_fFormulaWeight != 0 && m_fElectrons != 0) {
        const CorrosionRates r = ComputeCorrosionRates(m_fIcorr, m_fArea, m_fFormulaWeight, m_fElectrons, m_fDensity);
        m_fRateMilPerYear = float(r.milPerYear);
        m_fRateAngsPerMin = float(r.angsPerMin);
        m_fRateGramPerHour = float(r.gramPerHour);
        Show(IDC_CORR_RATE_MIL, "%.3e", m_fRateMilPerYear);
        Show(IDC_CORR_RATE_ANGS, "%.3e", m_fRateAngsPerMin);
        Show(IDC_CORR_RATE_GRAM, "%.3e", m_fRateGramPerHour);
    } else {
        m_fRateMilPerYear = m_fRateAngsPerMin = m_fRateGramPerHour = 0;
        for (int id : {IDC_CORR_RATE_MIL, IDC_CORR_RATE_ANGS, IDC_CORR_RATE_GRAM}) SetItemText(id, "0");
    }
    return true;
}

// Recalculates before closing, and a failed calculation keeps the dialog open. Then it records the
// sample nearest to the equilibrium potential; on equal distance the earlier one wins. The search
// starts at the segment's second point, so a shorter segment leaves the index unchanged.
void CCorr::OnOK()
{
    if (!Calculate()) return;
    int best = -1;
    double bestDistance = 0;
    for (int i = m_nStart + 1; i < m_nEnd; ++i) {
        const double d = std::fabs(double(m_pE[size_t(i)]) - m_fEeq);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (best >= 0) m_nEeqIndex = best;
    Dialog::OnOK();
}

void CCorr::OnSelchangeSegment()
{
    if (!UpdateData(true)) return;
    // A refused choice puts both the member and the list back to the first segment and leaves the
    // windows as they were.
    if (m_nSegment == 1 && m_nSegments <= 1) {
        ShowError(5);
        m_nSegment = 0;
        Item(IDC_CORR_SEGMENT).SetCurSel(0);
        return;
    }
    // Replaces the equilibrium potential, and each window with enough data, by values found in the
    // new segment.
    AutoRanges();
}

// Places the windows that are not fixed, then slides one of them until the cathodic and anodic
// lines give nearly the same log current at the equilibrium potential, as far as the step sizes
// and the data allow. With both windows fixed there is nothing to move and it only calculates.
void CCorr::OnFit()
{
    if (!UpdateData(true)) return;
    if (m_bFixAnodic && m_bFixCathodic) {
        OnCalculate();
        return;
    }
    m_fMaxE = std::max(m_fInitE, m_fFinalE);
    m_fMinE = std::min(m_fInitE, m_fFinalE);
    const float lo = std::min(m_fMinE + 0.002f, m_fMaxE - 0.002f), hi = std::max(m_fMinE + 0.002f, m_fMaxE - 0.002f);
    for (float* bound : {&m_fCathodicFrom, &m_fCathodicTo, &m_fAnodicFrom, &m_fAnodicTo})
        *bound = std::clamp(*bound, lo, hi);
    SegmentRange();
    const int k = SmallestCurrentIndex();
    if (k < 0) {
        ShowError(4);
        return;
    }
    float eeq = m_pE[size_t(k)];
    if (eeq > -0.00051f && eeq < 0) eeq = 0;
    if (eeq <= m_fMinE || eeq >= m_fMaxE) {
        ShowError(1);
        return;
    }
    if (!(m_fMinE < eeq - 0.08f)) {
        ShowError(2);
        return;
    }
    // With between 80 and 90 mV of data the check above passes but the window is not placed anew,
    // so it keeps the bounds from the boxes.
    if (!m_bFixCathodic && m_fMinE < eeq - 0.09f) PlaceCathodic(eeq);
    if (!(m_fMaxE > eeq + 0.08f)) {
        ShowError(3);
        return;
    }
    if (!m_bFixAnodic && m_fMaxE > eeq + 0.09f) PlaceAnodic(eeq);
    if (!FindZeroCrossing()) {
        ShowError(4);
        return;
    }

    // Sorted here because the boxes may hold the two ends in either order, while the search needs
    // low and high.
    float C1 = std::min(m_fCathodicFrom, m_fCathodicTo), C2 = std::max(m_fCathodicFrom, m_fCathodicTo);
    float A1 = std::min(m_fAnodicFrom, m_fAnodicTo), A2 = std::max(m_fAnodicFrom, m_fAnodicTo);
    // The line of a window at the equilibrium potential.
    const auto valueAt = [&](float low, float high, float& value) {
        // On a refused fit the value is left untouched, so the caller keeps its last good one.
        if (!FitPotentialRange(high, low, 1)) return false;
        value = m_fFitSlope * eeq + m_fFitIntercept;
        return true;
    };
    float c = 0, a = 0;
    // If either line cannot be fitted at the start, no search takes place and the windows go on to
    // the calculation as they are.
    if (valueAt(C1, C2, c) && valueAt(A1, A2, a)) {
        const bool startBelow = c < a;
        bool below = startBelow, changed = false;
        // One series of passes moving one window, keeping its width: down while the
        // cathodic line meets Eeq below the anodic one, up otherwise. A window never leaves
        // [MinE, MaxE]; one already at the edge it moves toward ends the series.
        const auto series = [&](bool anodic) {
            float& low = anodic ? A1 : C1;
            float& high = anodic ? A2 : C2;
            // Six passes at most, with steps of 50, 25, 12.5, 6.25, 3.125 and 1.5625 mV. One
            // window can thus travel no more than about 98 mV in one direction.
            for (float step = 0.05f; step >= 0.0015625f; step /= 2) {
                const float width = high - low, oldLow = low, oldHigh = high;
                if (below) {
                    if (low <= m_fMinE) break;
                    low = std::max(low - step, m_fMinE);
                    // The far end is derived from the held end, so the width survives even when
                    // the step was cut short at the edge.
                    high = low + width;
                } else {
                    if (high >= m_fMaxE) break;
                    high = std::min(high + step, m_fMaxE);
                    low = high - width;
                }
                float value = 0;
                if (!valueAt(low, high, value)) {
                    // Puts the window back to the one its stored value belongs to, so bounds and
                    // value still match.
                    low = oldLow, high = oldHigh;
                    break;
                }
                (anodic ? a : c) = value;
                // Checked anew after each move, so an overshoot turns the next, smaller step
                // around. With the cathodic window moving, c -7.2 and a -7.0 send it 50 mV down;
                // if c is then -6.9, it goes 25 mV up.
                below = c < a;
                if (below != startBelow) changed = true;
            }
        };
        // Taken before the first series, because that series changes these variables through
        // references.
        const float startC1 = C1, startC2 = C2, startA1 = A1, startA2 = A2, startC = c, startA = a;
        // A fixed anodic window leaves the cathodic one to move, and the reverse.
        if (m_bFixAnodic) series(false);
        else if (m_bFixCathodic) series(true);
        else {
            // The first window tried is the one whose opening step leads away from the equilibrium
            // potential: the cathodic one going down if c is below a, otherwise the anodic one
            // going up.
            series(!startBelow);
            if (!changed) {
                // The lines never crossed: back to the start, and the other window moves.
                C1 = startC1, C2 = startC2, A1 = startA1, A2 = startA2, c = startC, a = startA;
                // The second series reads its opening direction from this flag, which the first
                // one may have altered.
                below = startBelow;
                series(startBelow);
            }
        }
    }
    // Written back sorted, so each From now holds the lower end.
    m_fCathodicFrom = C1, m_fCathodicTo = C2, m_fAnodicFrom = A1, m_fAnodicTo = A2;
    // The boxes must show the new bounds before the calculation, because Calculate begins by
    // reading them back, at the three decimals shown.
    Show(IDC_CORR_CATHODIC_FROM, "%.3f", C1);
    Show(IDC_CORR_CATHODIC_TO, "%.3f", C2);
    Show(IDC_CORR_ANODIC_FROM, "%.3f", A1);
    Show(IDC_CORR_ANODIC_TO, "%.3f", A2);
    OnCalculate();
}

} // namespace qrx
