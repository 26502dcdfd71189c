// Axes of CGraphRenderer: the rounded ("nice") range of an axis, its tick marks, labels,
// title and grid, the decade and tick-step arithmetic, and the three number formatters.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/gfx/gfx_backend.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "techniques/technique_id.h"
#include "view/renderer/graph_renderer.h"

namespace qrx {

using namespace platform;

namespace {

// Largest magnitude an axis end may have; wider ranges are clipped to it.
constexpr double kMaxAxisValue = 1e30;
// Division options above these are treated as these (a corrupt setting must not draw
// millions of ticks).
constexpr int kMaxDivisions = 100;
constexpr int kMaxMinorDivisions = 99;
// Bounds the ticks of a whole axis: with 100 labelled intervals each gets at most 2000 / 100 = 20
// minor ones, even if 99 minor divisions were asked for.
constexpr int kMaxTicks = 2000;

int Trunc(double v) { return platform::TruncHeld<int>(v); }

// Brings |v| into (1, 10.000001] by factors of ten; `p` follows the shifts.
double ToDecade(double v, double* p)
{
    // The caller can rely on |v| = result * p: 250 gives 2.5 and 100, 0.04 gives 4 and 0.01.
    // Exactly 1 becomes 10 with 0.1, because the lower end is not part of the interval.
    double scale = 1.0;
    v = std::fabs(v);
    // Zero and infinity would keep the loops below running for ever, so they go back unscaled with
    // p = 1; RoundUpStep checks for them.
    if (!(v > 0) || !std::isfinite(v)) {
        if (p != nullptr) *p = 1.0;
        return v;
    }
    while (v > 10.000001) {
        v /= 10.0;
        scale *= 10.0;
    }
    while (v <= 1.0) {
        v *= 10.0;
        scale /= 10.0;
    }
    if (p != nullptr) *p = scale;
    return v;
}

// Exponent of a power of ten produced by ToDecade.
int DecadeExponent(double p) { return platform::RoundHeld<int>(std::log10(p)); }

// True when the number text has no non-zero digit in its mantissa.
bool ReadsAsZero(const std::string& s)
{
    for (char c : s) {
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') return false;
    }
    return true;
}

// Removes up to `count` leading zeros of the exponent ("e-005" -> "e-5" for two).
void ShortenExponent(std::string& s, int count)
{
    const size_t e = s.rfind('e');
    if (e == std::string::npos) return;
    size_t digits = e + 1;
    if (digits < s.size() && (s[digits] == '+' || s[digits] == '-')) ++digits;
    for (int i = 0; i < count; ++i) {
        if (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
        else break;
    }
}

struct TickRow {
    double bound;
    float step;
    int count;
};

// Rows run from large to small and ChooseTickStep takes the first bound below the span, so the
// order matters. A span of 7.3 passes 7.00000001 and gets 8 steps of 1. Bounds sit just above
// round numbers, so rounding noise in a span of 8 does not add a step.
constexpr TickRow kTickRows[] = {
    {2000.000001, 300, 7},  {1800.000001, 200, 10}, {1600.000001, 200, 9},  {1400.000001, 200, 8},
    {1200.000001, 200, 7},  {1100.000001, 100, 12}, {1000.000001, 100, 11}, {900.000001, 100, 10},
    {800.000001, 100, 9},   {700.000001, 100, 8},   {600.000001, 100, 7},   {500.000001, 100, 6},
    {450.000001, 50, 10},   {400.000001, 50, 9},    {350.000001, 50, 8},    {320.000001, 40, 9},
    {300.000001, 40, 8},    {270.000001, 30, 10},   {240.000001, 30, 9},    {210.000001, 30, 8},
    {200.0000001, 30, 7},   {180.0000001, 20, 10},  {160.0000001, 20, 9},   {140.0000001, 20, 8},
    {120.0000001, 20, 7},   {110.0000001, 10, 12},  {100.0000001, 10, 11},  {90.0000001, 10, 10},
    {80.0000001, 10, 9},    {70.0000001, 10, 8},    {60.0000001, 10, 7},    {50.0000001, 10, 6},
    {45.0000001, 5, 10},    {40.0000001, 5, 9},     {35.0000001, 5, 8},     {32.0000001, 4, 9},
    {30.0000001, 4, 8},     {27.0000001, 3, 10},    {24.0000001, 3, 9},     {21.0000001, 3, 8},
    {20.00000001, 3, 7},    {18.00000001, 2, 10},   {16.00000001, 2, 9},    {14.00000001, 2, 8},
    {12.00000001, 2, 7},    {11.00000001, 1, 12},   {10.00000001, 1, 11},   {9.00000001, 1, 10},
    {8.00000001, 1, 9},     {7.00000001, 1, 8},     {6.00000001, 1, 7},     {5.00000001, 1, 6},
    {4.50000001, 0.5f, 10}, {4.00000001, 0.5f, 9},  {3.50000001, 0.5f, 8},  {3.20000001, 0.4f, 9},
    {3.00000001, 0.4f, 8},  {2.70000001, 0.3f, 10}, {2.40000001, 0.3f, 9},  {2.10000001, 0.3f, 8},
    {2.00000001, 0.3f, 7},  {1.80000001, 0.2f, 10}, {1.60000001, 0.2f, 9},  {1.40000001, 0.2f, 8},
    {1.20000001, 0.2f, 7},  {1.00000001, 0.2f, 6},
};

// Techniques whose X axis is a potential shown plainly in volts in scale-factor mode.
bool IsPlainPotentialTechnique(int tech)
{
    // NiceRange asks this for the X axis in label mode 0 only. A range of 0 to 0.005 then keeps
    // labels like 0.005, where other techniques would show 5 and put 1e-3 in the title.
    switch (tech) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_SCV:
    case TECH_TAFEL:
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    case TECH_ACV:
    case TECH_SHACV:
    case TECH_HMV:
    case TECH_DNPV:
    case TECH_SSF:
    case TECH_IMPE:
    case TECH_SISECM: return true;
    default: return false;
    }
}

} // namespace

// --- Arithmetic ------------------------------------------------------------------------------

float CGraphRenderer::DecadeScale(float value, int mode)
{
    double p = 1.0;
    ToDecade(value, &p);
    // Mode 1 lowers the power to one whose exponent is a multiple of three, to suit the unit
    // prefixes: 2.5e-5 first gives 1e-5 and then 1e-6, so it reads 25. The quotient can reach 1000
    // here instead of 10.
    if (mode == 1) {
        const int e = DecadeExponent(p);
        if (e < 0) {
            const int k = (-e) % 3;
            if (k == 1) p /= 100.0;
            else if (k == 2) p /= 10.0;
        } else {
            const int k = e % 3;
            if (k == 1) p /= 10.0;
            else if (k == 2) p /= 100.0;
        }
    }
    return static_cast<float>(p);
}

int CGraphRenderer::ChooseTickStep(float span)
{
    // There are two results: the number of intervals is returned and their size is left in
    // m_fTickStep, which has to be read at once, as the axis methods later put the minor step
    // there.
    for (const TickRow& row : kTickRows) {
        if (span > row.bound) {
            m_fTickStep = row.step;
            return row.count;
        }
    }
    m_fTickStep = 0.1f;
    return 10;
}

int CGraphRenderer::RoundUpToNiceCount(float value, float step)
{
    const double r = static_cast<double>(value) / step;
    if (std::isnan(r)) return 1;
    // Counts go up to 20 by one, to 200 by ten, then by a hundred, so 6.4 steps become 7 and 23
    // become 30. Larger ratios are held at 2000.
    for (int n = 1; n <= 2000; n += (n < 20 ? 1 : n < 200 ? 10 : 100)) {
        if (r <= n + 0.00001) return n;
    }
    return 2000;
}

float CGraphRenderer::RoundUpStep(float step)
{
    double p = 1.0;
    const double v = ToDecade(step, &p);
    if (!(v > 0) || !std::isfinite(v)) return 0.0f;
    // Rounds up to two significant digits: 0.1234 has v = 1.234 and q = 1234, d goes from 12 to
    // 13, and the result is 0.13. A remainder below 2 is taken as rounding noise, so 2.501 becomes
    // 2.5.
    const int q = Trunc(v * 1000 + 0.5);
    int d = q / 100;
    if (q % 100 >= 2) ++d;
    return static_cast<float>(p * d / 10.0);
}

void CGraphRenderer::SetUnitPrefix(float a, float b)
{
    const double m = std::max(std::fabs(static_cast<double>(a)), std::fabs(static_cast<double>(b)));
    if (!(m > 0) || !std::isfinite(m)) return;
    double p = 1.0;
    ToDecade(m, &p);
    const int e = DecadeExponent(p);
    // The index follows DecadeScale's mode 1: 25e-6 has e = -5 and index (5 + 2) / 3 = 2, which is
    // u. Exponents outside the two tables leave the prefix as it was.
    if (e > -16 && e < 0) {
        static const char* const kSmall[] = {"", "m", "u", "n", "p", "f"};
        m_strPrefix = kSmall[(-e + 2) / 3];
    } else if (e >= 0 && e < 15) {
        static const char* const kLarge[] = {"", "k", "M", "G", "T"};
        m_strPrefix = kLarge[e / 3];
    }
}

// --- Number text -----------------------------------------------------------------------------

const std::string& CGraphRenderer::FormatValue(float xf)
{
    const double x = xf;
    const double ax = std::fabs(x);
    if (ax == 0) {
        m_szNumber = "0";
        return m_szNumber;
    }
    // Very small and very large values go to exponent form with idle zeros removed: 1500 is
    // printed as 1.500e+03 and shortened to 1.5e+3, 2000 to 2e+3.
    if (ax < 0.001 || ax > 1000 || !std::isfinite(x)) {
        m_szNumber = Format("%.3e", x);
        const size_t e = m_szNumber.rfind('e');
        if (e != std::string::npos) {
            std::string mant = m_szNumber.substr(0, e);
            std::string exp = m_szNumber.substr(e);
            int removed = 0;
            while (removed < 3 && !mant.empty() && mant.back() == '0') {
                mant.pop_back();
                ++removed;
            }
            if (removed == 3 && !mant.empty() && mant.back() == '.') mant.pop_back();
            m_szNumber = mant + exp;
            ShortenExponent(m_szNumber, 2);
        }
    } else if (std::fabs(x - std::trunc(x)) < 0.001) {
        m_szNumber = Format("%.0f", x);
    } else if (ax >= 100) {
        m_szNumber = Format("%.0f", x);
    } else {
        const char* fmt = ax < 0.01 ? "%.6f" : ax < 0.1 ? "%.5f" : ax < 1 ? "%.4f" : ax < 10 ? "%.3f" : "%.1f";
        m_szNumber = Format(fmt, x);
        while (m_szNumber.size() > 2 && m_szNumber.back() == '0') m_szNumber.pop_back();
    }
    if (ReadsAsZero(m_szNumber)) m_szNumber = "0";
    return m_szNumber;
}

const std::string& CGraphRenderer::FormatFixed(float x, int digits)
{
    if (x == 0) {
        m_szNumber = "0";
        return m_szNumber;
    }
    static const char* const kFormats[] = {"%.0f", "%.1f", "%.2f", "%.3f", "%.4f", "%.5f", "%.6f"};
    // A digit count outside 0 to 6 gets seven decimals. A tick meant to be at zero may come out as
    // 1e-17, or as a tiny negative value; its text then reads 0 and has no minus sign.
    m_szNumber = Format(digits >= 0 && digits <= 6 ? kFormats[digits] : "%.7f", static_cast<double>(x));
    if (ReadsAsZero(m_szNumber)) m_szNumber = "0";
    return m_szNumber;
}

const std::string& CGraphRenderer::FormatExp(float x, int digits)
{
    static const char* const kFormats[] = {"%.0e", "%.1e", "%.2e", "%.3e", "%.4e", "%.5e", "%.6e"};
    m_szNumber = Format(digits >= 0 && digits <= 6 ? kFormats[digits] : "%.7e", static_cast<double>(x));
    ShortenExponent(m_szNumber, 2);
    return m_szNumber;
}

// --- Nice range ------------------------------------------------------------------------------

CGraphRenderer::AxisLayout CGraphRenderer::NiceRange(bool xAxis, float& rangeMin, float& rangeMax, int divisions,
                                                     int minorDivisions, int mode)
{
    // The arithmetic below needs a finite range with min < max. Callers normally supply
    // one; anything else is made into one here so that nothing divides by zero or loops:
    // non-finite ends become 0, ends are clipped to +-1e30, an inverted range is swapped
    // (the direction is the reversal flag's business) and an empty range is widened.
    double mn = std::isfinite(rangeMin) ? rangeMin : 0.0;
    double mx = std::isfinite(rangeMax) ? rangeMax : 0.0;
    mn = std::clamp(mn, -kMaxAxisValue, kMaxAxisValue);
    mx = std::clamp(mx, -kMaxAxisValue, kMaxAxisValue);
    if (mn > mx) std::swap(mn, mx);
    if (!(mx - mn > std::max(std::fabs(mn), std::fabs(mx)) * 1e-9)) {
        const double c = (mn + mx) / 2;
        const double half = c == 0 ? 1.0 : std::fabs(c) * 0.1;
        mn = c - half;
        mx = c + half;
    }
    const int n = std::min(divisions, kMaxDivisions);

    AxisLayout ax;
    // Both ends move inward by a hundred-thousandth of the span, so an end that already lies on a
    // tick is not pushed a whole step further by rounding noise.
    const double t = std::max(std::fabs(mx - mn) * 1e-5, 1e-30);
    double hi = mx - t;
    double lo = mn + t;
    double span = hi - lo;
    double p = 1.0;
    double q = 1.0;
    double s = 0.1;
    int count = 1;

    if (!(mx > 0 && mn < 0)) {
        p = DecadeScale(static_cast<float>(span), mode);
        span /= p;
        hi /= p;
        lo /= p;
        count = ChooseTickStep(static_cast<float>(span));
        s = m_fTickStep;
        // The ends move outward to whole multiples of the step. For 0 to 7.3 the step is 1, j goes
        // from 7 to 8, and the axis becomes 0 to 8. Negative ranges are worked on magnitudes, so
        // there the lower end is the one rounded up.
        if (n < 1) {
            const double a = std::fabs(lo / s);
            const double b = std::fabs(hi / s);
            double i = std::trunc(a);
            double j = std::trunc(b);
            if (mn < 0) {
                if (a - i >= 1e-5) i += 1;
                lo = -i * s;
                hi = -j * s;
            } else {
                lo = i * s;
                if (b - j >= 1e-5) j += 1;
                hi = j * s;
            }
            count = platform::TruncHeld<int>(std::fabs(j - i));
        } else {
            // With the user's divisions the axis starts at the data's lower end rather than at a
            // multiple of the step. Adding 0.9 before truncating gives a part of a step its own
            // interval once it reaches a tenth, so 3.05 steps make 3 and 3.2 make 4.
            s = RoundUpStep(static_cast<float>(span / n));
            if (!(s > 0)) s = span / n;
            count = Trunc(std::fabs((hi - lo) / s + 0.9));
            hi = lo + count * s;
        }
        // p came from the span, but labels show the ends, which may be far larger: 5000 to 5010
        // has a span of only 10. The end of larger magnitude sets q, the lower one when the range
        // is negative.
        if (hi > 0) q = DecadeScale(static_cast<float>(hi), mode);
        if (lo < 0) q = DecadeScale(static_cast<float>(lo), mode);
        hi /= q;
        lo /= q;
        s /= q;
    } else {
        // Each side of zero gets its own number of intervals of one shared step, so that automatic
        // divisions put a tick on zero. The larger side G chooses the step and the smaller side E
        // is rounded up to it.
        const double N = -lo;
        const bool positiveLarger = hi > N;
        double G = positiveLarger ? hi : N;
        double E = positiveLarger ? N : hi;
        p = DecadeScale(static_cast<float>(G), mode);
        G /= p;
        E /= p;
        int nG = ChooseTickStep(static_cast<float>(G));
        s = m_fTickStep;
        int nE = RoundUpToNiceCount(static_cast<float>(E), static_cast<float>(s));
        // With too many intervals the step doubles and both counts halve, odd ones rounded up
        // first so that the data stays covered. For -0.32 to 0.85 the counts are 9 and 4; on X
        // their 13 exceed 12 and become 5 and 2, so the axis runs from -0.4 to 1.0. On Y it runs
        // from -0.4 to 0.9.
        if (nG + nE > (xAxis ? 12 : 16)) {
            nG = (nG + (nG & 1)) / 2;
            nE = (nE + (nE & 1)) / 2;
            s *= 2;
        }
        if (n < 1) {
            hi = (positiveLarger ? nG : nE) * s;
            lo = -(positiveLarger ? nE : nG) * s;
            count = nG + nE;
        } else {
            // With the user's divisions the axis starts at the lower end, so zero need not fall on
            // a tick. A range of -1 to 1 in 4 divisions gets steps of 0.5.
            s = RoundUpStep(static_cast<float>(span / p / n));
            if (!(s > 0)) s = span / p / n;
            lo = (mn + t) / p;
            count = n;
            hi = lo + n * s;
        }
    }
    if (count < 1 || !(s > 0)) {
        count = 1;
        s = hi > lo ? hi - lo : 1.0;
        hi = lo + s;
    }

    // Plain numbers or numbers in units of a power of ten.
    const double f = p * q;
    const int tech = m_bXYPlot ? TECH_IMP : m_nTechnique;
    const double a = std::fabs(hi * f);
    const double b = std::fabs(lo * f);
    const bool plainPotential = xAxis && mode == 0 && IsPlainPotentialTechnique(tech);
    // Labels carry a power of ten when an end exceeds 10000, when both are below 0.01, or in any
    // mode but 0. A range of 0 to 5e-6 is labelled 0 to 5 with a factor of 1e-6; 0 to 8 stays as
    // it is.
    if (!plainPotential && (a > 10000 || b > 10000 || (a < 0.01 && b < 0.01) || mode != 0)) {
        ax.factor = f;
    } else {
        lo *= f;
        hi *= f;
        s *= f;
        ax.factor = 1.0;
    }
    // The rounded range replaces the caller's, in data units, and PlotPoint maps by it; points
    // plotted before this call would not match the ticks.
    rangeMin = static_cast<float>(lo * ax.factor);
    rangeMax = static_cast<float>(hi * ax.factor);
    if (mode == 1) SetUnitPrefix(rangeMax, rangeMin);

    // Decimals of the labels (a range that is 1 up to float rounding counts as 1).
    double d = hi - lo;
    ax.digits = d < 100 ? 1 : 0;
    // One more decimal for each power of ten the range lies below 1: a range of 0.05 with steps of
    // 0.005 gets 3.
    while (d < 0.99999 && d > 0 && ax.digits < 12) {
        d *= 10;
        ++ax.digits;
    }

    // Divisions chosen by the user may give a step with more decimals than the range
    // asks for (0.25 on a range of 1); the labels get enough of them to show it.
    if (n >= 1) {
        for (double m = s * std::pow(10.0, ax.digits);
             ax.digits < 6 && std::fabs(m - std::round(m)) > 1e-4 * std::max(1.0, std::fabs(m)); m *= 10)
            ++ax.digits;
    }

    // Minor ticks.
    int per = 1;
    if (minorDivisions > 0) {
        // At most kMaxTicks minor intervals in all.
        per = std::max(1, std::min(std::min(minorDivisions, kMaxMinorDivisions) + 1, kMaxTicks / count));
    } else {
        // Indexed by the step's leading digit, so minor ticks fall on round values: a step of 2
        // gets 4 parts of 0.5. A step of 1 comes out of ToDecade as 10 and gets 5 parts of 0.2.
        static constexpr int kPerLabel[11] = {5, 5, 4, 3, 4, 5, 6, 7, 4, 3, 5};
        const int v = std::clamp(Trunc(ToDecade(s, nullptr)), 0, 10);
        per = kPerLabel[v];
    }
    ax.lo = lo;
    ax.hi = hi;
    ax.perLabel = per;
    ax.step = s / per;
    ax.count = count * per;
    return ax;
}

// Joins title, separator, factor or prefix, and unit. With title Current and unit A, a factor of
// 1e-6 gives "Current / 1e-6A" in mode 0, and a prefix u gives "Current / uA" in mode 1.
// Formatting the factor overwrites m_szNumber.
std::string CGraphRenderer::CompleteTitle(const std::string& title, const std::string& unit, double factor, int mode)
{
    std::string text = title;
    if (mode == 0) {
        const bool scaled = factor < 0.999 || factor > 1.001;
        const std::string factorText = scaled ? FormatExp(static_cast<float>(factor), 0) : "";
        if (scaled || !unit.empty()) text += m_strSeparator;
        text += factorText;
    } else if (mode == 1) {
        if (!m_strPrefix.empty() || !unit.empty()) text += m_strSeparator;
        text += m_strPrefix;
    } else if (!unit.empty()) {
        text += m_strSeparator;
    }
    return text + unit;
}

// Text metrics of the selected font; readings of 10 or less are not trusted (a font too
// small on this device) and the remembered values are used instead.
void CGraphRenderer::ReadLabelMetrics(DeviceContext* dc, int* height, int* charWidth)
{
    TextMetrics tm;
    dc->GetTextMetrics(&tm);
    const int h = tm.tmHeight + tm.tmExternalLeading;
    if (h >= 11) m_nLabelTextHeight = h;
    if (tm.tmAveCharWidth >= 11) m_nLabelCharWidth = tm.tmAveCharWidth;
    *height = m_nLabelTextHeight;
    *charWidth = m_nLabelCharWidth;
}

void CGraphRenderer::ReadTitleMetrics(DeviceContext* dc, int* height, int* charWidth)
{
    TextMetrics tm;
    dc->GetTextMetrics(&tm);
    const int h = tm.tmHeight + tm.tmExternalLeading;
    if (h >= 11) m_nTitleTextHeight = h;
    if (tm.tmAveCharWidth >= 11) m_nTitleCharWidth = tm.tmAveCharWidth;
    *height = m_nTitleTextHeight;
    *charWidth = m_nTitleCharWidth;
}

// The old drawing API turns the escapement of a font the other way when the mapping flips
// the Y axis; the plot mapping does, and the Y title is laid out for text that reads from
// bottom to top. The DC measures escapement on the device, so the angle is mirrored here.
Font CGraphRenderer::TitleFontY(DeviceContext* dc) const
{
    // Opposite signs of the two vertical extents mean a flipped Y axis. Fixed mapping modes ignore
    // the extents, so only the two modes that use them count.
    const bool flipped = (static_cast<int64_t>(dc->GetViewportExt().cy) * dc->GetWindowExt().cy < 0) &&
                         (dc->GetMapMode() == MM_ANISOTROPIC || dc->GetMapMode() == MM_ISOTROPIC);
    if (!flipped || !m_pFontTitleY.IsValid()) return m_pFontTitleY;
    LogFont lf = m_pFontTitleY.Desc();
    lf.escapement = (3600 - lf.escapement % 3600) % 3600;
    lf.orientation = lf.escapement;
    return Font(lf);
}

// --- X axis ----------------------------------------------------------------------------------

void CGraphRenderer::DrawXAxis(DeviceContext* dc)
{
    const int L = m_nFrameLeft, R = m_nFrameRight, B = m_nFrameBottom, T = m_nFrameTop;
    if (m_bDrawAxes) {
        dc->SelectObject(m_pPenAxis);
        dc->MoveTo(L, B);
        dc->LineTo(L, T);
        dc->LineTo(R, T);
        dc->LineTo(R, B);
        dc->LineTo(L, B);
    }
    const int mode = m_nXAxisLabelMode;
    const AxisLayout ax = NiceRange(true, m_fXMin, m_fXMax, m_nXDivisions, m_nXMinorDivisions, mode);
    // Without axes the call still rounds the range, which PlotPoint needs, and draws nothing.
    if (!m_bDrawAxes) return;

    // Kept for DrawYAxis, which draws the grid of both axes and needs the X tick positions, so
    // DrawXAxis has to run first.
    m_nXMinorPerMajor = ax.perLabel;
    m_nXIntervals = ax.count;
    m_fTickStep = static_cast<float>(ax.step);
    dc->SelectObject(m_pPenTick);
    const double w = static_cast<double>(R - L) / ax.count;
    m_fXTickSpacing = static_cast<float>(w);

    for (int i = 0; i <= ax.count; ++i) {
        const int x = L + Trunc(i * w);
        dc->MoveTo(x, T);
        dc->LineTo(x, T + (i % ax.perLabel == 0 ? 150 : 80));
    }

    CreateScaledFont(m_pFontLabel, m_lfLabel);
    dc->SelectObject(m_pFontLabel);
    dc->SetTextColor(m_crLabel);
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    size_t longest = 0;
    bool skipping = false;
    int label = 0;
    for (int i = 0; i <= ax.count; ++i) {
        const int x = L + Trunc(i * w);
        const bool labelled = i % ax.perLabel == 0;
        dc->MoveTo(x, B);
        dc->LineTo(x, B - (labelled ? 150 : 80));
        if (!labelled) continue;
        const double value = m_bXReversed ? ax.hi - i * ax.step : ax.lo + i * ax.step;
        // Long labels would run into each other: the longest so far (as formatted) decides
        // whether only every other label is drawn from here on.
        std::string text = FormatFixed(static_cast<float>(value), ax.digits);
        longest = std::max(longest, text.size());
        if (text.size() > 7 && text.back() == '0') text.pop_back();
        if (longest > 7) skipping = true;
        if (!skipping || label % 2 == 0) dc->TextOut(x, B - 200, text);
        ++label;
    }

    dc->SelectObject(m_pPenThin);
    if (m_bUserXTitle) {
        m_strXTitle = m_strXTitleUser;
        m_strXUnit = m_strXUnitUser;
    }
    // The finished text replaces the title, so the title has to be set afresh before each pass;
    // otherwise the factor and unit would be added to a text that already has them.
    m_strXTitle = CompleteTitle(m_strXTitle, m_strXUnit, ax.factor, mode);
    dc->SetTextColor(m_crTitle);
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    dc->SelectObject(m_pFontTitle);
    dc->TextOut((R - L) / 2 + L, B - 1000, m_strXTitle);
}

// --- Y axis ----------------------------------------------------------------------------------

void CGraphRenderer::DrawYAxis(DeviceContext* dc)
{
    if (m_nTechnique != TECH_SWG) {
        const int L = m_nFrameLeft, R = m_nFrameRight, B = m_nFrameBottom, T = m_nFrameTop;
        const int mode = m_nYAxisLabelMode;
        const AxisLayout ax = NiceRange(false, m_fYMin, m_fYMax, m_nYDivisions, m_nYMinorDivisions, mode);
        if (m_bDrawAxes) {
            m_fTickStep = static_cast<float>(ax.step);
            dc->SelectObject(m_pPenTick);
            const double w = static_cast<double>(T - B) / ax.count;
            m_nYTickCount = ax.count;
            m_nYPerLabel = ax.perLabel;
            m_fYTickSpacing = w;
            for (int i = 0; i <= ax.count; ++i) {
                const int y = B + Trunc(i * w);
                dc->MoveTo(R, y);
                dc->LineTo(R + (i % ax.perLabel == 0 ? 80 : 50), y);
            }
            dc->SelectObject(m_pFontLabel);
            int h = 0, cL = 0;
            ReadLabelMetrics(dc, &h, &cL);
            dc->SetTextColor(m_crLabel);
            dc->SetTextAlign(TA_RIGHT | TA_TOP);
            size_t longest = 1;
            for (int i = 0; i <= ax.count; ++i) {
                const int y = T - Trunc(i * w);
                const bool labelled = i % ax.perLabel == 0;
                dc->MoveTo(L, y);
                dc->LineTo(L - (labelled ? 80 : 50), y);
                if (!labelled) continue;
                // Labels run from the top down, so the first value is the upper end, or the lower
                // end when reversed, as PlotPoint mirrors the points.
                const double value = m_bYReversed ? ax.lo + i * ax.step : ax.hi - i * ax.step;
                const std::string& text = FormatFixed(static_cast<float>(value), ax.digits);
                longest = std::max(longest, Utf8Length(text));
                // With Y up, adding half the text height centres a top-aligned label on its tick.
                dc->TextOut(L - 150, y + h / 2, text);
            }

            dc->SelectObject(m_pPenThin);
            if (m_bUserYTitle) {
                m_strYTitle = m_strYTitleUser;
                m_strYUnit = m_strYUnitUser;
            }
            m_strYTitle = CompleteTitle(m_strYTitle, m_strYUnit, ax.factor, mode);

            dc->SetTextColor(m_crTitle);
            dc->SetTextAlign(TA_LEFT | TA_TOP);
            dc->SelectObject(m_pFontTitle);
            int hT = 0, cT = 0;
            ReadTitleMetrics(dc, &hT, &cT);
            dc->SelectObject(TitleFontY(dc));
            const double W = std::max(m_nDeviceWidth, 1);
            const double H = std::max(m_nDeviceHeight, 1);
            // Turned text swaps directions, so its character width has to be expressed in vertical
            // units and its height in horizontal ones: on 800 x 400, 100 units across equal 8
            // pixels and so 200 units up.
            const int cT2 = Trunc(cT * W / H);
            const int hT2 = Trunc(hT * H / W);
            const int x = L - 600 - hT2 - Trunc(longest * 0.9 * cL);
            // The text starts at its lower end, so half its estimated length is taken off the
            // frame's middle: ten characters of 200 units start at 5750 - 200 - 1000 = 4550.
            const int y =
                B + (T - B) / 2 - 200 - static_cast<int>(static_cast<int64_t>(Utf8Length(m_strYTitle)) * cT2 / 2);
            dc->TextOut(x, y, m_strYTitle);

            // Grid: lines (or rows of dots) at the interior labelled ticks.
            dc->SelectObject(m_pPenGrid);
            const int xPer = std::max(m_nXMinorPerMajor, 1);
            const double xw = m_fXTickSpacing;
            if (m_bGridX) {
                // Only interior labelled ticks get a line: 40 minor intervals at 5 per label give
                // columns 1 to 7.
                for (int c = 1; c <= m_nXIntervals / xPer - 1; ++c) {
                    const int x = L + Trunc(c * xPer * xw);
                    const bool down = c % 2 == 0;
                    if (m_nGridStyle == 0) {
                        for (int j = 1; j < ax.count; ++j) {
                            const int k = down ? ax.count - j : j;
                            dc->SetPixel(x, B + Trunc(k * w), m_crGrid);
                        }
                    } else {
                        dc->MoveTo(x, down ? T : B);
                        dc->LineTo(x, down ? B : T);
                    }
                }
            }
            if (m_bGridY) {
                for (int c = 1; c <= ax.count / ax.perLabel - 1; ++c) {
                    const int y = B + Trunc(c * ax.perLabel * w);
                    const bool leftwards = c % 2 == 0;
                    if (m_nGridStyle == 0) {
                        for (int j = 1; j < m_nXIntervals; ++j) {
                            const int k = leftwards ? m_nXIntervals - j : j;
                            dc->SetPixel(L + Trunc(k * xw), y, m_crGrid);
                        }
                    } else {
                        dc->MoveTo(leftwards ? R : L, y);
                        dc->LineTo(leftwards ? L : R, y);
                    }
                }
            }
        }
        // Runs even when the axes are not drawn, so marker sizes are worked out for the first
        // curve.
        PrepareCurveStyle(dc);
    }
    FinishAxes(dc);
}

void CGraphRenderer::FinishAxes(DeviceContext* dc)
{
    // Opaque text uses the background colour FillBackground set, so text the caller adds
    // afterwards covers the lines beneath it.
    dc->SetBkMode(OPAQUE);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->SelectObject(m_pFontText);
}

} // namespace qrx
