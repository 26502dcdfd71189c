/*
 * Fits the free parameters of an equivalent circuit to measured impedance points by minimising a
 * sum of squared relative deviations. LoadMeasuredData fills the measured arrays and sets the full
 * range, ApplyFitRange may then narrow it, and Fit needs both the data and the range in place. Fit
 * runs rounds of a simplex search or a coordinate search, optionally polishes the result, and
 * keeps an error and a snapshot per round to restore the best one. Both searches start from values
 * that EstimateInitialValues reads off the spectrum and judge trials through Evaluate. All of them
 * share the element values and bounds in CImpSim and the range, threshold and best error in its
 * m_fit.
 */
#include "sim/impedance/circuit_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/ui_mode_flags.h"
#include "platform/clock/clock.h"
#include "sim/impedance/imp_sim.h"

namespace qrx {

namespace {

// Used both to turn frequencies into angular frequencies on loading and to turn them back in
// StoreResults, so the two conversions match.
constexpr float kTwoPi = 6.283185f;
// COLORREF keeps blue in the high byte and red in the low one. Blue marks errors shown while the
// fit runs, red the final error and the time.
constexpr platform::COLORREF kBlue = 0xFF0000;
constexpr platform::COLORREF kRed = 0x0000FF;
// Polished rounds without progress that end a fit.
constexpr int kPolishedIdleRounds = 1;

// Clamped so that loops up to this count stay inside the element slots. Slots 1 and 2 stand for
// the left and right terminals, which is why loops over real elements start at 3.
int ElementCount(const CImpSim& s) { return std::clamp(int(s.m_nElements), 0, kImpMaxElementCount); }

// An element takes part in a search when both of its ends are linked and it carries no short mark;
// the searches freeze the others.
bool Usable(const CImpSim& s, int k)
{
    const CImpElement& e = s.m_elements[k];
    return e.m_nLeftCount > 0 && e.m_nRightCount > 0 && !s.m_nShortMark[k];
}

// Holds every parameter of the element at its saved value.
void Freeze(CImpSim& s, int k, int params)
{
    // A free count of zero makes the coordinate search skip the element, while the fixed flags
    // keep it out of the simplex coordinates. Equal bounds leave no room for a move either.
    CImpElement& e = s.m_elements[k];
    e.m_nFree = 0;
    for (int i = 0; i < params && i < kImpMaxParams; ++i) {
        e.m_bFixed[i] = 1;
        e.m_fValue[i] = s.m_fSavedValue[k][i];
        e.m_fLower[i] = e.m_fUpper[i] = e.m_fValue[i];
    }
}

// Walks all parameter places, not just the first m_nParams, and closes the bounds on the saved
// value as well, so a later clamp cannot move a fixed parameter.
void HoldFixedAtSaved(CImpSim& s)
{
    const int n = ElementCount(s);
    for (int k = 3; k <= n; ++k) {
        CImpElement& e = s.m_elements[k];
        for (int i = 0; i < kImpMaxParams; ++i)
            if (e.m_bFixed[i]) e.m_fValue[i] = e.m_fLower[i] = e.m_fUpper[i] = s.m_fSavedValue[k][i];
    }
}

// Copies the values of all slots, terminals included, but no bounds or fixed flags; PutParams is
// the exact reverse.
ImpParamSet TakeParams(const CImpSim& s)
{
    ImpParamSet p{};
    for (int k = 0; k < kImpElementSlots; ++k) p[k] = s.m_elements[k].m_fValue;
    return p;
}

void PutParams(CImpSim& s, const ImpParamSet& p)
{
    for (int k = 0; k < kImpElementSlots; ++k) s.m_elements[k].m_fValue = p[k];
}

// Hands the current fit range to the simulator before each run, so a range changed by
// ApplyFitRange takes effect at the next trial. The counter records how many simulations a fit has
// cost.
void Simulate(CImpSim& s)
{
    s.m_nFirst = s.m_fit.first;
    s.m_nEnd = s.m_fit.end;
    s.Simulate();
    ++s.m_fit.simulations;
}

// Returns the plain sum, not its root, so the result compares directly with F.threshold. The
// simulated points stay in s, where ErrorSum can read them again without another run.
float Evaluate(CImpSim& s)
{
    Simulate(s);
    return ErrorSum(s);
}

bool StopRequested() { return g_bImpFitStopRequest != 0; }

// The format must hold exactly one floating-point conversion, since a single double is passed.
// Text beyond the 64-byte buffer is cut off by snprintf.
std::string ErrorText(const char* format, float value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, double(value));
    std::string text = buf;
    CImpSim::CompactExponent(text);
    return text;
}

// Takes the error sum and shows its root mean square: a sum of 0.04 over 100 points appears as
// sqrt(0.0004) = 0.02. The pad becomes part of the printf format, so it must not contain a percent
// sign.
void ShowError(CImpSim& s, float sum, platform::COLORREF color, const char* pad)
{
    const ImpFitState& F = s.m_fit;
    if (!F.progress.text) return;
    std::string text =
        F.fitPoints > 0 ? ErrorText((std::string("Error = %10.4g") + pad).c_str(), std::sqrt(sum / float(F.fitPoints)))
                        : std::string("Error = 0");
    F.progress.text(1000, 9500, text, color);
}

// Stores the elapsed milliseconds even when no text callback is set, so m_nFitTimeMs is current
// either way. F.startTick must have been set first.
void ShowTime(CImpSim& s)
{
    s.m_nFitTimeMs = int(platform::TicksSince(s.m_fit.startTick));
    if (!s.m_fit.progress.text) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Time = %.1f sec     ", s.m_nFitTimeMs / 1000.0);
    s.m_fit.progress.text(3500, 9500, buf, kRed);
}

void Redraw(CImpSim& s)
{
    if (s.m_fit.progress.redraw) s.m_fit.progress.redraw();
}

// The signed-end lists: a positive end is an element's right end, a negative one its left.
const int32_t* ListOf(const CImpSim& s, int end, int& count)
{
    // The sign selects the side and the absolute value the slot, so the caller must pass an end
    // within the slots. Links are stored from index 1, hence the + 1; the clamp keeps a bad count
    // from running past the array.
    const CImpElement& e = s.m_elements[std::abs(end)];
    if (end > 0) {
        count = std::clamp(int(e.m_nRightCount), 0, kImpMaxLinks);
        return e.m_nRight.data() + 1;
    }
    count = std::clamp(int(e.m_nLeftCount), 0, kImpMaxLinks);
    return e.m_nLeft.data() + 1;
}

bool ListHas(const CImpSim& s, int end, int value)
{
    // Zero names no end, and a number beyond the slots would index outside m_elements. SameNode
    // passes link values on to here, so the check belongs in this place.
    if (end == 0 || std::abs(end) >= kImpElementSlots) return false;
    int count = 0;
    const int32_t* list = ListOf(s, end, count);
    return std::find(list, list + count, value) != list + count;
}

// Compares as a set: the count must match and every value must occur, in whatever order. A list
// holding -4, -3 therefore matches {-3, -4}, while one with a further link does not.
bool ListIs(const CImpSim& s, int end, std::initializer_list<int> values)
{
    int count = 0;
    const int32_t* list = ListOf(s, end, count);
    if (count != int(values.size())) return false;
    for (int v : values)
        if (std::find(list, list + count, v) == list + count) return false;
    return true;
}

// The two ends meet at one node: one names the other, or an end named by the first names
// the second.
bool SameNode(const CImpSim& s, int a, int b)
{
    // Looks through at most one intermediate end. If -3 lists 1 and 1 lists -4, then -3 and -4
    // share a node although neither names the other.
    if (ListHas(s, a, b) || ListHas(s, b, a)) return true;
    int count = 0;
    const int32_t* list = ListOf(s, a, count);
    for (int i = 0; i < count; ++i)
        if (list[i] != 0 && std::abs(list[i]) < kImpElementSlots && ListHas(s, list[i], b)) return true;
    return false;
}

// The element alone occupies a terminal: its left end is the left terminal's only link and
// vice versa, or the same on the right.
bool AloneAtTerminal(const CImpSim& s, int k)
{
    // Both directions are checked because a single link seen from the element does not exclude
    // other elements on the terminal's own list.
    return (ListIs(s, -k, {1}) && ListIs(s, 1, {-k})) || (ListIs(s, k, {-2}) && ListIs(s, -2, {k}));
}

bool IsReactive(int type) { return type == IMP_C || type == IMP_L; }

bool Finite(double v) { return std::isfinite(v); }

// Sets parameter 0 alone and does not look at its fixed flag; EstimateInitialValues puts fixed
// parameters back at its end.
void SetEstimate(CImpElement& e, float value, float lower, float upper)
{
    e.m_fValue[0] = value;
    e.m_fLower[0] = lower;
    e.m_fUpper[0] = upper;
}

} // namespace

// Returns 0 and changes nothing when the count is below 2 or above kImpMaxFitPoints. The point
// arrays are 1-based, but first and end form a 0-based half-open range: 50 points give first 0 and
// end 50, meaning points 1 to 50.
int LoadMeasuredData(CImpSim& s)
{
    ImpFitState& F = s.m_fit;
    const int n = F.measured.count;
    if (n < 2 || n > kImpMaxFitPoints) return 0;
    for (int k = 1; k <= n; ++k) {
        const float w = F.measured.f[k] * kTwoPi;
        s.m_fW[k] = w;
        s.m_fSqrtW[k] = std::sqrt(w);
        F.zRe[k] = F.measured.re[k];
        F.zIm[k] = F.measured.im[k];
        // The squared modulus is kept because ErrorSum divides by it at every trial.
        F.mod2[k] = F.zRe[k] * F.zRe[k] + F.zIm[k] * F.zIm[k];
    }
    F.n = n;
    s.m_nPoints = n;
    // The threshold grows with n because it is compared with a sum. It corresponds to a root mean
    // square relative deviation of sqrt(1e-12) = 1e-6 for any number of points when the whole
    // range is fitted.
    F.threshold = float(n) * 1e-12f;
    F.first = 0;
    F.end = n;
    F.fitPoints = n;
    return 1;
}

// Narrows the fit to the points between the low and high frequency limits, for data sorted either
// way, and leaves at least one point. Descending data 1000, 100, 10, 1 with limits 10 and 100 give
// first 1 and end 3, so two points are fitted. Without loaded data it does nothing.
void ApplyFitRange(CImpSim& s)
{
    ImpFitState& F = s.m_fit;
    const int n = F.n;
    if (n < 1) return;
    // Shifted by one so that the indices below are 0-based like first and end.
    const float* f = F.measured.f.data() + 1;
    const float low = s.m_fLowFreq, high = s.m_fHighFreq;
    int first = 0, end = n;
    // A middle point below the first one means descending data, where the high limit sets first
    // and the low limit sets end.
    if (f[n / 2] < f[0]) {
        // The search runs when the first point lies outside the limit; if no point qualifies,
        // first stays 0. The small tolerance lets a point equal to the limit apart from rounding
        // still count as inside.
        if (!(f[0] <= high))
            for (int i = 0; i < n; ++i)
                if (std::fabs(f[i] - high) < 0.01f || f[i] < high) {
                    first = i;
                    break;
                }
        if (!(f[n - 1] >= low))
            for (int i = n - 1; i >= 1; --i)
                if (std::fabs(f[i] - low) < 0.00001f || f[i] > low) {
                    end = i + 1;
                    break;
                }
    } else {
        // Ascending data: the same two searches with the roles of the limits exchanged.
        if (!(f[0] >= low))
            for (int i = 0; i < n; ++i)
                if (std::fabs(f[i] - low) < 0.00001f || f[i] > low) {
                    first = i;
                    break;
                }
        if (!(f[n - 1] <= high))
            for (int i = n - 1; i >= 1; --i)
                if (std::fabs(f[i] - high) < 0.01f || f[i] < high) {
                    end = i + 1;
                    break;
                }
    }
    // Limits that fall between points can make the two ends cross.
    if (end < first) std::swap(first, end);
    first = std::max(first, 0);
    end = std::min(end, n);
    // A window between two neighbours would be empty. With 1, 10, 100 and limits 20 and 50, first
    // becomes 2 and end becomes 2; end is then moved to 3 and the point at 100 is fitted alone.
    if (end - first <= 0) end = first + 1;
    F.first = first;
    F.end = end;
    F.fitPoints = end - first;
}

// Sums |simulated - measured|^2 / |measured|^2 over the fit range, so small and large impedances
// weigh alike. Measured 3 - 4i against simulated 3 - 3i contributes 1 / 25 = 0.04. It reads the
// points of the last simulation, which must belong to the current parameters.
float ErrorSum(const CImpSim& s)
{
    const ImpFitState& F = s.m_fit;
    // With nothing to compare the sum is 0, which would pass as a perfect fit; Fit therefore also
    // asks for fitPoints > 0 before it starts the rounds.
    if (F.fitPoints <= 0 || F.first == F.end) return 0;
    float sum = 0;
    for (int i = F.first; i < F.end; ++i) {
        const int k = i + 1;
        float re = s.m_fSimRe[k], im = s.m_fSimIm[k];
        if (std::fabs(re) < 1e-20f) re = 0;
        if (std::fabs(im) < 1e-20f) im = 0;
        const float m2 = F.mod2[k];
        // A measured point of zero modulus has no relative deviation, so the whole sum takes the
        // penalty value instead of dividing by zero.
        if (!(m2 > 0)) return 1e30f;
        const float dr = re - F.zRe[k], di = im - F.zIm[k];
        const float t = (dr * dr + di * di) / m2;
        if (t > 0) sum += t;
    }
    // An overflowed sum becomes a large finite number, which still orders correctly against normal
    // errors in the searches.
    if (!std::isfinite(sum) || sum < 0) return 1e30f;
    return sum;
}

// Radius of the circle through three points, found from its centre. The points (0,0), (1,1), (2,0)
// give det -8, centre (1, 0) and radius 1.
double CircleRadius(double x1, double y1, double x2, double y2, double x3, double y3)
{
    // Equal distance from the centre to points 1 and 2, and to points 1 and 3, gives two linear
    // equations, A xc + D yc = g and C xc + B yc = t, solved by determinants.
    const double A = 2 * (x2 - x1), B = 2 * (y3 - y1), C = 2 * (x3 - x1), D = 2 * (y2 - y1);
    const double det = A * B - C * D;
    // Points on one line, or coinciding ones, have no finite circle. The semicircle search accepts
    // radii strictly below 1e20, so this value is turned away there.
    if (std::fabs(det) <= 1e-20) return 1e20;
    const double g = x2 * x2 - x1 * x1 + y2 * y2 - y1 * y1;
    const double t = x3 * x3 - x1 * x1 + y3 * y3 - y1 * y1;
    const double xc = (B * g - D * t) / det, yc = (A * t - C * g) / det;
    // The square root of the sum of squares is several times quicker than hypot, which
    // is needed only where the squares overflow.
    const double dx = x1 - xc, dy = y1 - yc, d2 = dx * dx + dy * dy;
    return std::isfinite(d2) ? std::sqrt(d2) : std::hypot(dx, dy);
}

// Finds a resistor and a capacitor or inductor joined at both ends, neither of them estimated yet.
// Because est excludes pairs already used, repeated calls hand out one pair per semicircle. On
// false the two outputs keep their former values.
bool FindParallelPair(const CImpSim& s, const std::array<bool, kImpElementSlots>& est, int& resistor, int& reactive)
{
    const int n = ElementCount(s);
    auto type = [&](int k) { return int(s.m_elements[k].m_nType); };
    // The plain case first: elements 3 and 4 alone span the two terminals, left ends to the left
    // and right ends to the right.
    if (n >= 4 && ListIs(s, 1, {-3, -4}) && ListIs(s, -2, {3, 4})) {
        if (type(3) == IMP_R && !est[3] && IsReactive(type(4))) {
            resistor = 3;
            reactive = 4;
            return true;
        }
        if (type(4) == IMP_R && !est[4] && IsReactive(type(3))) {
            resistor = 4;
            reactive = 3;
            return true;
        }
    }
    auto connected = [&](int k) {
        return s.m_elements[k].m_nLeftCount > 0 && s.m_elements[k].m_nRightCount > 0 && !s.m_nShortMark[k];
    };
    for (int i = 3; i <= n; ++i) {
        if (type(i) != IMP_R || est[i] || !connected(i)) continue;
        for (int j = 3; j <= n; ++j) {
            if (j == i || !IsReactive(type(j)) || est[j] || !connected(j)) continue;
            // Elements may be placed in opposite directions, so the left end of one may meet
            // either the left or the right end of the other.
            if ((SameNode(s, -i, -j) && SameNode(s, i, j)) || (SameNode(s, -i, j) && SameNode(s, i, -j))) {
                resistor = i;
                reactive = j;
                return true;
            }
        }
    }
    return false;
}

// Reads starting values and narrow bounds off the shape of the measured curve, using all measured
// points rather than the fit range. Series reactances are found first and subtracted from a copy,
// then the series resistance is taken, and last the W or Q elements or the semicircles are
// handled. Elements whose feature is not found mostly keep their values. ResetBounds has to run
// before this, not after, or the narrow bounds are lost.
void EstimateInitialValues(CImpSim& s)
{
    const ImpFitState& F = s.m_fit;
    const int N = ElementCount(s);
    const int n = F.n;
    if (n < 2) {
        HoldFixedAtSaved(s);
        return;
    }
    // Marks elements that already have an estimate, so that later steps neither overwrite nor
    // reuse them.
    std::array<bool, kImpElementSlots> est{};
    std::array<int, 11> count{};
    for (int k = 3; k <= N; ++k) {
        // The range test protects the 11 counters; shorted elements do not count towards the
        // circuit's make-up.
        const int t = s.m_elements[k].m_nType;
        if (!s.m_nShortMark[k] && t >= 1 && t <= 10) ++count[t];
    }
    // The searches estimate at every trial: the copies reuse their storage.
    static thread_local std::vector<double> zr, zi, w;
    zr.resize(size_t(n));
    zi.resize(size_t(n));
    w.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        zr[i] = F.zRe[i + 1];
        zi[i] = F.zIm[i + 1];
        w[i] = s.m_fW[i + 1];
    }
    // Tells which end of the data holds the low frequencies, where a series capacitor dominates,
    // and which the high ones, where a series inductor does.
    const bool ascending = w[n - 1] > w[0];

    // A capacitor or inductor at one terminal shows as a vertical line at one end.
    double cEst = 0, lEst = 0;
    // Compares four successive points, from to from + 3, so the callers require n >= 4 and pass n
    // - 4 for the far end.
    auto flat = [&](int from) {
        for (int i = from; i < from + 3; ++i)
            if (!(std::fabs(zr[i + 1] - zr[i]) < 1e-6)) return false;
        return true;
    };
    // From Im Z = -1 / (wC): w = 100 and Im Z = -1000 give C = 1e-5. A positive imaginary part
    // gives a negative value, which the range test below rejects.
    auto capAt = [&](int i) { return -1 / (w[i] * zi[i]); };
    // From Im Z = wL. A zero frequency yields 1.0 to avoid the division.
    auto indAt = [&](int i) { return w[i] == 0 ? 1.0 : zi[i] / w[i]; };
    if (n >= 4 && flat(0)) {
        if (ascending) cEst = capAt(0);
        else lEst = indAt(0);
    }
    if (n >= 4 && flat(n - 4)) {
        if (ascending) lEst = indAt(n - 1);
        else cEst = capAt(n - 1);
    }
    // An estimate of 0 means that no vertical line was seen; values above 1 are not taken as a
    // capacitance either.
    if (cEst > 0 && cEst <= 1) {
        for (int k = 3; k <= N; ++k) {
            if (s.m_elements[k].m_nType != IMP_C || s.m_nShortMark[k] || !AloneAtTerminal(s, k)) continue;
            // The curve end fixes this value closely, so the bounds allow just 0.5 percent either
            // way. The first matching element takes it and the loop ends.
            SetEstimate(s.m_elements[k], float(cEst), float(0.995 * cEst), float(1.005 * cEst));
            est[k] = true;
            break;
        }
        // Takes the capacitor's reactance out of the working copy, so the later steps see the
        // curve of the remaining circuit.
        for (int i = 0; i < n; ++i) zi[i] -= -1 / (w[i] * cEst);
    }
    if (lEst > 0 && lEst <= 1) {
        for (int k = 3; k <= N; ++k) {
            if (s.m_elements[k].m_nType != IMP_L || s.m_nShortMark[k]) continue;
            // Weaker than AloneAtTerminal: it is enough that the element's own end has the
            // terminal as its sole link.
            if (!ListIs(s, -k, {1}) && !ListIs(s, k, {-2})) continue;
            SetEstimate(s.m_elements[k], float(lEst), float(0.995 * lEst), float(1.005 * lEst));
            est[k] = true;
            break;
        }
        for (int i = 0; i < n; ++i) zi[i] -= w[i] * lEst;
    }

    // Series resistance: the real axis intercept.
    const bool bothReactive = count[IMP_C] > 0 && count[IMP_L] > 0;
    if (count[IMP_R] > 0) {
        int j = 0;
        for (int i = 1; i < n; ++i)
            if (bothReactive ? zr[i] > zr[j] : zr[i] < zr[j]) j = i;
        const double rs = zr[j];
        if (rs > 0 && !bothReactive) {
            for (int k = 3; k <= N; ++k) {
                if (s.m_elements[k].m_nType != IMP_R || s.m_nShortMark[k] || !AloneAtTerminal(s, k)) continue;
                CImpElement& e = s.m_elements[k];
                // The measured point may lie off the real axis, so the bounds are centred on an
                // intercept extrapolated from a neighbour. With 20 - 10i and neighbour 22 - 20i
                // the shift is 1.07 * 2 * 20 / 10 = 4.28, giving 15.72.
                double lowered = rs;
                if (std::fabs(zi[j]) > 0.1 && std::fabs(zi[j]) > 1e-20) {
                    // The next point serves as neighbour, except when j is the last one and the
                    // previous point has to do.
                    const int j2 = j > n - 2 ? j - 1 : j + 1;
                    lowered -= 1.07 * std::fabs((zr[j2] - zr[j]) * zi[j2] / zi[j]);
                }
                e.m_fValue[0] = float(rs);
                // A lowered value that is no longer a resistance leaves the bounds alone.
                if (Finite(lowered) && lowered > 0) {
                    e.m_fLower[0] = float(lowered * (1 - 0.005));
                    e.m_fUpper[0] = float(lowered * (1 + 0.005));
                }
                est[k] = true;
                break;
            }
        }
    }

    if (count[IMP_CC] + count[IMP_CD] + count[IMP_OFD] + count[IMP_FD] + count[IMP_GI] == 0) {
        // Exactly one of the two kinds must be present; with both, a single low-frequency point
        // could not be divided between them.
        if ((count[IMP_W] > 0) != (count[IMP_Q] > 0)) {
            int k0 = 0;
            // The lowest frequency is used, as there the W or Q element contributes most.
            for (int i = 1; i < n; ++i)
                if (w[i] < w[k0]) k0 = i;
            for (int k = 3; k <= N; ++k) {
                CImpElement& e = s.m_elements[k];
                if (est[k] || s.m_nShortMark[k] || e.m_bFixed[0]) continue;
                switch (e.m_nType) {
                // Elements with no visible feature get a fixed starting value and keep their
                // bounds.
                case IMP_R: e.m_fValue[0] = 10000; break;
                case IMP_C:
                case IMP_L: e.m_fValue[0] = 0.618f; break;
                case IMP_W: {
                    // Solves Im Z = -1 / (y0 * sqrt(2w)) for y0. With Im Z = -100 and w = 0.01
                    // this gives 1 / (100 * 1.414 * 0.1), about 0.0707.
                    const double y0 = -1 / (zi[k0] * 1.414 * std::sqrt(w[k0]));
                    if (Finite(y0) && y0 > 0) {
                        SetEstimate(e, float(y0), float(0.95 * y0), float(1.05 * y0));
                        e.m_fValue[1] = 0.5f;
                    }
                    break;
                }
                case IMP_Q: {
                    const double nq = e.m_fValue[1];
                    // Solves Re Z = cos(nq * pi / 2) / (y0 * w^nq) for y0 with the exponent the
                    // element holds now. With nq = 0.5, w = 1 and Re Z = 70.7 the result is about
                    // 0.01.
                    const double y0 = std::cos(-nq * 3.1415926536 / 2) / (std::pow(w[k0], nq) * zr[k0]);
                    if (Finite(y0) && y0 > 0) SetEstimate(e, float(y0), float(0.95 * y0), float(1.05 * y0));
                    break;
                }
                default: break;
                }
            }
        } else if (count[IMP_R] > 0 && !bothReactive) {
            // Semicircles: three successive circles of nearly the same radius.
            static thread_local std::vector<char> used;
            used.assign(size_t(n), 0);
            int matches = 0;
            double previous = -1;
            // The first and the last point are left out, and i + 2 stays inside the data.
            for (int i = 1; i <= n - 4; ++i) {
                if (used[i]) continue;
                const double r = CircleRadius(zr[i], zi[i], zr[i + 1], zi[i + 1], zr[i + 2], zi[i + 2]);
                // Counts agreements between neighbouring circles, each within 3.82 percent of the
                // one before. Radii 50, 51, 50.5, 50.8 reach three agreements at the fourth
                // circle; one outlier starts the count again.
                if (r > 1e-20 && r < 1e20 && previous > 0 && std::fabs(r - previous) < 0.0382 * previous) {
                    ++matches;
                } else {
                    matches = 0;
                }
                previous = r;
                if (matches < 3) continue;
                matches = 0;
                // The points of an accepted circle are skipped as starting points, so the same arc
                // is not counted again at once.
                used[i] = used[i + 1] = used[i + 2] = true;
                // The arc's diameter is the resistance of the parallel pair.
                const double rct = 2 * r;
                double cdl = 1, lx = 1;
                if (w[i] > 1e-20) {
                    // For R parallel to C, Re Z = R / (1 + (wRC)^2), solved for C. With R = 100,
                    // Re Z = 50 and w = 10 this gives 1 / (10 * 100) = 0.001. The next line solves
                    // the R parallel to L case in the same way and gives 10 for these numbers.
                    cdl = std::sqrt(rct / zr[i] - 1) / (w[i] * rct);
                    lx = std::sqrt(zr[i]) * rct / (std::sqrt(rct - zr[i]) * w[i]);
                }
                int ri = 0, cj = 0;
                if (!FindParallelPair(s, est, ri, cj)) continue;
                const double x = s.m_elements[cj].m_nType == IMP_C ? cdl : lx;
                // Estimates that are no values (a point right of the circle) are skipped.
                if (!Finite(rct) || rct <= 0 || !Finite(x) || x <= 0) continue;
                SetEstimate(s.m_elements[ri], float(rct), float(0.8 * rct), float(1.2 * rct));
                SetEstimate(s.m_elements[cj], float(x), float(0.8 * x), float(1.2 * x));
                est[ri] = est[cj] = true;
            }
        }
    }
    // The estimates above may have written to fixed parameters, so those return to their saved
    // values last.
    HoldFixedAtSaved(s);
}

// Changes one parameter at a time by its own signed step. A better trial is kept and its step
// grows by 2.717; a worse one is undone and its step turns round and shrinks by 0.618. The round
// number a sets the sweep limit and how out-of-range values restart. Every exit goes through
// endRound, which restores the best parameters and simulates them, as Fit then calls ErrorSum
// without a new simulation.
void FitCoordinateSearch(CImpSim& s, int a)
{
    ImpFitState& F = s.m_fit;
    const int N = ElementCount(s);
    // An alias: assigning cur changes m_fBestError itself.
    float& cur = s.m_fBestError;
    const float thr = F.threshold;
    ImpParamSet step{};
    ImpParamSet best = TakeParams(s);
    float roundBest = 1e20f, lastSeen = 1e20f;
    int h = 0, g = 2;
    auto free = [&](int k, int i) { return !s.m_elements[k].m_bFixed[i]; };
    auto forFree = [&](auto&& fn) {
        for (int k = 3; k <= N; ++k) {
            CImpElement& e = s.m_elements[k];
            if (e.m_nFree == 0) continue;
            for (int i = 0; i < e.m_nParams && i < kImpMaxParams; ++i) fn(k, i, e);
        }
    };
    auto endRound = [&] {
        // At or below the threshold the current parameters are the solution and stay. Otherwise
        // the last trial may be worse than the best one, so the best set is put back.
        if (cur > thr) {
            cur = roundBest;
            PutParams(s, best);
        }
        for (int k = 3; k <= N; ++k) {
            CImpElement& e = s.m_elements[k];
            for (int i = 0; i < kImpMaxParams; ++i)
                if (e.m_bFixed[i]) e.m_fValue[i] = e.m_fLower[i] = e.m_fUpper[i] = s.m_fSavedValue[k][i];
        }
        Simulate(s);
        // Leaves no usable error behind; the next search evaluates afresh, and Fit takes the
        // round's error from ErrorSum.
        cur = 1e20f;
    };

    cur = Evaluate(s);
    if (cur <= thr) return endRound();
    for (int k = 3; k <= N; ++k) {
        CImpElement& e = s.m_elements[k];
        if (Usable(s, k)) {
            s.ResetBounds(k);
            for (int i = 0; i < e.m_nParams && i < kImpMaxParams; ++i) {
                float& p = e.m_fValue[i];
                // Odd rounds bring an outside value back into the range, even rounds set it on the
                // bound. With an upper bound of 100, a value above it becomes 61.8 in an odd round
                // and 100 in an even one.
                if (p > e.m_fUpper[i]) p = (a % 2) ? e.m_fUpper[i] * 0.618f : e.m_fUpper[i];
                else if (p < e.m_fLower[i]) p = (a % 2) ? e.m_fUpper[i] * 0.146f : e.m_fLower[i];
            }
        } else {
            Freeze(s, k, kImpMaxParams);
            step[k].fill(0);
        }
    }
    if (a == 1) {
        EstimateInitialValues(s);
        cur = Evaluate(s);
        if (cur <= thr) return endRound();
    }
    // Gives each free parameter a first step and moves it back by that step, so that the first
    // trial returns to the point just computed. A value of 10 inside its bounds gets step 6.18 and
    // starts at 3.82.
    forFree([&](int k, int i, CImpElement& e) {
        if (!free(k, i)) {
            step[k][i] = 0;
            return;
        }
        float& p = e.m_fValue[i];
        if (p >= e.m_fUpper[i]) {
            p = e.m_fUpper[i] * 0.618f;
            step[k][i] = 0.618f * p;
        } else if (p <= e.m_fLower[i]) {
            p = e.m_fUpper[i] * 0.382f;
            step[k][i] = -0.618f * p;
        } else {
            step[k][i] = 0.618f * p;
        }
        p -= step[k][i];
    });

    // Sweep limit: 12a, capped at 30, times the element count. Round 2 with 5 elements allows 120
    // sweeps, round 3 and later 150.
    const int D = std::min(12 * a, 30) * N;
    for (int it = 0; it < D; ++it) {
        cur = Evaluate(s);
        if (cur <= thr || StopRequested()) return endRound();
        if ((a == 3 || a == 4) && (it == 0 || it == D / 2)) {
            EstimateInitialValues(s);
            if (h == 2) {
                EstimateInitialValues(s);
                cur = Evaluate(s);
                if (cur <= thr) return endRound();
            }
        }
        // Counts sweeps that left the error unchanged or fall on the periodic check. Every third
        // count in a row raises g and throws the parameters to new places; once g passes 14 the
        // round gives up.
        if (cur == lastSeen || (it > g && (it - g) % 2 == 0)) {
            ++h;
            if (h % 3 == 0) {
                ++g;
                if (g > 14) return endRound();
                for (int k = 3; k <= N; ++k) {
                    CImpElement& e = s.m_elements[k];
                    for (int i = 0; i < e.m_nParams && i < kImpMaxParams; ++i) {
                        float& p = e.m_fValue[i];
                        if (e.m_bFixed[i] || e.m_nFree == 0) {
                            if (e.m_bFixed[i]) p = s.m_fSavedValue[k][i];
                            step[k][i] = 0;
                            continue;
                        }
                        const float lo = e.m_fLower[i], up = e.m_fUpper[i];
                        if (p <= lo || p >= up) {
                            // The jump inwards shrinks as g grows: for g = 3 it is 0.618^3, about
                            // 0.236 of the range, so a value at the upper bound 100 of the range 0
                            // to 100 goes to 76.4.
                            const float c = (up - lo) * std::pow(0.618f, float(g));
                            p = p >= up ? p - c : c;
                        } else {
                            p = p / (float(g) * 2.717f);
                        }
                        step[k][i] = 0.618f * p;
                        p -= step[k][i];
                    }
                }
                cur = Evaluate(s);
                if (cur <= thr) return endRound();
            }
        } else {
            lastSeen = cur;
            h = 0;
        }
        // Cycles through 1 to 5, so sweeps alternate between quick passes and more patient ones.
        const int maxFailures = it % 5 + 1;
        float lastTrial = cur;
        for (int k = 3; k <= N; ++k) {
            CImpElement& e = s.m_elements[k];
            if (e.m_nFree == 0) continue;
            for (int i = 0; i < e.m_nParams && i < kImpMaxParams; ++i) {
                float& p = e.m_fValue[i];
                if (e.m_bFixed[i]) {
                    p = s.m_fSavedValue[k][i];
                    continue;
                }
                const float lo = e.m_fLower[i], up = e.m_fUpper[i];
                float& st = step[k][i];
                const float start = p;
                int failures = 0;
                for (;;) {
                    // Pumping comes before the stop test, so a request that arrives with the
                    // messages is seen before another simulation is spent.
                    if (F.progress.pump) F.progress.pump();
                    if (StopRequested()) {
                        cur = lastTrial;
                        return endRound();
                    }
                    const float old = p;
                    p = p + st;
                    if (p > up) p = up;
                    if (p < lo) p = lo;
                    const float err = Evaluate(s);
                    lastTrial = err;
                    if (err <= thr) {
                        cur = err;
                        return endRound();
                    }
                    if (err < cur) {
                        cur = err;
                        if (err < roundBest) {
                            roundBest = err;
                            // The whole set is saved, not just this parameter, because later
                            // trials and jumps may worsen any of them.
                            best = TakeParams(s);
                        }
                        st *= 2.717f;
                        break;
                    }
                    // A failed trial at a bound steps back to the previous value, or to the
                    // sweep's start value if that was also on the bound, and the next step points
                    // into the range.
                    if (p <= lo) {
                        p = old <= lo ? start : old;
                        st = 0.618f * std::fabs(st);
                        break;
                    }
                    if (p >= up) {
                        p = old >= up ? start : old;
                        st = -0.618f * std::fabs(st);
                        break;
                    }
                    p = old;
                    // Reversing and shrinking narrows in around the old value: a step of 1 is
                    // followed by -0.618 and then 0.382.
                    st = -0.618f * st;
                    // The counter is compared before it rises, so a limit of 1 ends after three
                    // failed trials and a limit of 5 after seven.
                    if (failures++ > maxFailures) break;
                }
            }
        }
        ShowTime(s);
        // F.bestError spans all rounds, so the picture is redrawn just when the fit as a whole
        // improves.
        if (cur < F.bestError) {
            F.bestError = cur;
            Redraw(s);
        }
        ShowError(s, F.bestError, kBlue, "     ");
    }
    endRound();
}

// Downhill simplex search over the free parameters. Each evaluated vertex passes through
// EstimateInitialValues, so estimated parameters snap to their estimates and the search in effect
// varies the rest. Past the early exits, it ends with the best point placed in the elements and
// simulated, which Fit relies on.
void FitAlternate(CImpSim& s, int a)
{
    ImpFitState& F = s.m_fit;
    const int N = ElementCount(s);
    float& cur = s.m_fBestError;
    const float thr = F.threshold;

    cur = Evaluate(s);
    if (cur <= thr) return;
    for (int k = 3; k <= N; ++k) {
        if (Usable(s, k)) s.ResetBounds(k);
        else Freeze(s, k, kImpMaxParams);
    }
    EstimateInitialValues(s);
    cur = Evaluate(s);
    if (cur <= thr) return;

    // Maps one simplex coordinate to parameter i of element k.
    struct Slot {
        int k, i;
    };
    std::vector<Slot> slots;
    for (int k = 3; k <= N; ++k) {
        const CImpElement& e = s.m_elements[k];
        for (int i = 0; i < e.m_nParams && i < kImpMaxParams; ++i)
            if (!e.m_bFixed[i] && int(slots.size()) < kImpMaxSimplexCoords) slots.push_back({k, i});
    }
    const int n = int(slots.size());
    using Point = std::vector<float>;
    auto current = [&] {
        Point x(n);
        for (int j = 0; j < n; ++j) x[j] = s.m_elements[slots[j].k].m_fValue[slots[j].i];
        return x;
    };
    // Writes a point into the elements. Out-of-range coordinates land inside the bounds rather
    // than on them: for 0 to 10, 12 becomes 6.18 and -1 becomes 3.82. With estimate set, x itself
    // is rewritten to the values in use, so vertex and error belong together.
    auto assign = [&](Point& x, bool estimate) {
        for (int j = 0; j < n; ++j) {
            CImpElement& e = s.m_elements[slots[j].k];
            const float lo = e.m_fLower[slots[j].i], up = e.m_fUpper[slots[j].i];
            float v = x[j];
            if (v > up) v = lo + 0.618f * (up - lo);
            else if (!(v >= lo)) v = lo + 0.382f * (up - lo); // also a point that is no number
            e.m_fValue[slots[j].i] = v;
        }
        if (!estimate) return;
        EstimateInitialValues(s);
        for (int j = 0; j < n; ++j) x[j] = s.m_elements[slots[j].k].m_fValue[slots[j].i];
    };
    Point bestPoint = current();
    if (StopRequested() || n == 0) {
        assign(bestPoint, false);
        Simulate(s);
        return;
    }

    // The starting size changes every three rounds so that repeated simplex rounds search
    // different distances. Rounds 1 and 2 use 0.618; from round 9 it also grows, to about 2.717 *
    // 2.7172^3 = 54.5 there.
    static constexpr float kScale[7] = {0.618f, 2.71727f, 45.618f, 2.71727f, 0.618f, 2.71727f, 0.618f};
    float scale = kScale[(a / 3) % 7];
    if (a / 3 > 2)
        for (int i = 0; i < a / 3; ++i) scale *= 2.7172f;
    std::vector<Point> v(n + 1, bestPoint);
    std::vector<float> err(n + 1, 1e20f);
    const float root = std::sqrt(float(n + 1));
    for (int r = 1; r <= n; ++r) {
        // Builds the offsets of a regular simplex, with vertex r about d away from the start and d
        // growing with r squared. For n = 2, r = 1 and scale 0.618, pr is 0.597 and qr 0.160, a
        // distance of 0.618.
        const float d = float(r * r) * scale;
        const float pr = d * (root + float(n) - 1) / (float(n) * 1.414f);
        const float qr = d * (root - 1) / (float(n) * 1.414f);
        for (int j = 0; j < n; ++j) v[r][j] += j == r - 1 ? pr : qr;
    }
    std::vector<int> order(n + 1);
    auto evaluate = [&](Point& x) {
        // Messages are served here too (the pump paces itself), so that Stop and repaints
        // are heard during a long simplex round as during the coordinate search.
        if (F.progress.pump) F.progress.pump();
        assign(x, true);
        return Evaluate(s);
    };
    // Number of further victims tried when the worst vertex cannot be improved: 3 for n = 5, and 1
    // for n up to 3.
    const int S = n > 3 ? n - 2 : 1;
    auto step = [&] {
        Point centroid(n), trial(n), reflected(n);
        for (int si = 0; si <= S; ++si) {
            const int victim = order[si];
            // The centroid leaves the victim out; it is the point through which the victim is
            // mirrored.
            std::fill(centroid.begin(), centroid.end(), 0.0f);
            for (int m = 0; m <= n; ++m)
                if (m != victim)
                    for (int j = 0; j < n; ++j) centroid[j] += v[m][j];
            for (int j = 0; j < n; ++j) centroid[j] /= float(n);
            float c = 1, et = 0, er = 0;
            // First reflects, then makes at most one more trial chosen by how the reflection did.
            // With centroid 4 and victim 1 the reflection is 7, the expansion 10, the outer
            // contraction 5.5 and the inner one 2.5.
            for (;;) {
                for (int j = 0; j < n; ++j) trial[j] = centroid[j] + c * (centroid[j] - v[victim][j]);
                et = evaluate(trial);
                if (StopRequested()) return;
                if (c == 1) {
                    reflected = trial;
                    er = et;
                    if (err[order[0]] < er) c = -0.5f;
                    else if (err[order[1]] < er) c = 0.5f;
                    else if (er < err[order[n]]) c = 2;
                    else break;
                    continue;
                }
                // The second trial may be worse than the plain reflection, in which case the
                // reflection is taken.
                if (et > er) {
                    trial = reflected;
                    et = er;
                }
                break;
            }
            // Anything better than the worst vertex replaces the current victim and ends the step.
            if (et < err[order[0]]) {
                v[victim] = trial;
                err[victim] = et;
                return;
            }
            if (si < S) continue;
            for (int rk = 1; rk <= n - 1; ++rk)
                if (err[order[rk]] > et) {
                    v[order[rk]] = trial;
                    err[order[rk]] = et;
                    return;
                }
            Point& worst = v[order[0]];
            const Point& bestV = v[order[n]];
            // With no victim improved, the worst vertex is drawn towards the best: 10 and 0 give
            // 3.82. Its stored error is then out of date, and the main loop renews it because the
            // vertex has moved.
            for (int j = 0; j < n; ++j) worst[j] = 0.382f * worst[j] + 0.618f * bestV[j];
            return;
        }
    };

    std::vector<Point> evaluated(n + 1);
    std::vector<char> known(n + 1, 0);
    for (int it = 0; it < 20 * n; ++it) {
        ShowTime(s);
        if (StopRequested()) break;
        // A vertex that has not moved since its evaluation keeps its error: evaluating it
        // again would give the same estimates, the same point and the same error.
        for (int m = 0; m <= n; ++m) {
            if (known[m] && v[m] == evaluated[m]) continue;
            err[m] = evaluate(v[m]);
            evaluated[m] = v[m];
            known[m] = true;
        }
        for (int m = 0; m <= n; ++m) order[m] = m;
        // Sorts worst first, so order[0] is the worst vertex and order[n] the best; step depends
        // on this. Equal errors keep their index order.
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return err[x] > err[y]; });
        const int b = order[n];
        if (err[b] < cur) {
            cur = err[b];
            bestPoint = v[b];
            if (err[b] < F.bestError) {
                F.bestError = err[b];
                ShowError(s, F.bestError, kBlue, "     ");
                // The elements still hold the vertex evaluated last, so the best one is put in
                // before redrawing.
                assign(v[b], false);
                Redraw(s);
            }
        }
        if (F.bestError <= thr) break;
        step();
    }
    assign(bestPoint, false);
    Simulate(s);
}

// Runs the whole fit. A start that already meets the threshold, or a circuit without free
// parameters, skips the rounds and goes straight to the final report. Otherwise rounds run until
// the threshold, a stop request, lack of progress or the round limit ends them, and the best round
// is restored.
void Fit(CImpSim& s)
{
    ImpFitState& F = s.m_fit;
    const int N = ElementCount(s);
    float& cur = s.m_fBestError;
    F.simulations = 0;
    F.rounds = 0;
    F.endedDone = false;
    Redraw(s);
    cur = Evaluate(s);
    ShowError(s, cur, kBlue, "     ");

    bool run = cur > F.threshold;
    if (run) {
        // Unlinked or shorted elements are frozen before the free parameters are counted, so they
        // cannot start a fit on their own.
        for (int k = 3; k <= N; ++k) {
            const CImpElement& e = s.m_elements[k];
            if (e.m_nLeftCount == 0 || e.m_nRightCount == 0 || s.m_nShortMark[k]) Freeze(s, k, e.m_nParams);
        }
        F.startTick = platform::GetClock().TickCount();
        int freeCount = 0;
        for (int k = 3; k <= N; ++k) {
            const CImpElement& e = s.m_elements[k];
            for (int i = 0; i < e.m_nParams && i < kImpMaxParams; ++i)
                if (!e.m_bFixed[i]) ++freeCount;
        }
        run = freeCount > 0 && F.fitPoints > 0;
    }
    if (run) {
        g_bImpFitRunning = 1;
        // Cleared here so that a request left from earlier does not end the new fit at once.
        g_bImpFitStopRequest = 0;
        s.PushUndo();
        F.roundError.fill(1e20f);
        // Round 0 is the starting point; with snapshot 0 it is what the fit falls back on if no
        // round does better.
        F.roundError[0] = F.bestError = cur;
        for (int k = 0; k < kImpElementSlots; ++k) {
            CImpElement& e = s.m_elements[k];
            // A zero parameter count keeps the terminals and elements with more than 4 parameters
            // out of the loops over free parameters.
            if (k <= 2 || e.m_nParams > 4) e.m_nParams = 0;
            // Fixed parameters are held at these values throughout the rounds, so they must be
            // taken before the first search.
            s.m_fSavedValue[k] = e.m_fValue;
        }
        F.snapshot[0] = TakeParams(s);
        bool simplex = true;
        int last = 0;
        bool reached = false;
        int idleRounds = 0; // coordinate-search rounds in a row without progress
        for (int r = 1; r <= kImpFitRounds; ++r) {
            const bool lowered = r >= 2 && F.roundError[r - 1] < F.roundError[r - 2];
            // The first two rounds use the simplex. After that a search that lowered the error
            // carries on; otherwise rounds 3, 6, 9 and 12 use the simplex and the others the
            // coordinate search.
            if (r <= 2) simplex = true;
            else if (!lowered) simplex = r <= 13 && r % 3 == 0;
            if (r > 8 && !lowered) {
                bool repeated = false;
                // An error exactly equal to that of an earlier round means the fit has come back
                // to the same place. The free parameters are then divided by 6r, 54 in round 9,
                // and clamped to their bounds to leave it.
                for (int j = r - 2; j >= 1 && !repeated; --j) repeated = F.roundError[j] == F.roundError[r - 1];
                if (repeated)
                    for (int k = 3; k <= N; ++k) {
                        CImpElement& e = s.m_elements[k];
                        if (e.m_nFree == 0) continue;
                        for (int i = 0; i < e.m_nParams && i < kImpMaxParams; ++i) {
                            if (e.m_bFixed[i]) continue;
                            float& p = e.m_fValue[i];
                            p /= 6.0f * float(r);
                            p = std::max(std::min(p, e.m_fUpper[i]), e.m_fLower[i]);
                        }
                    }
            }
            if (simplex) FitAlternate(s, r);
            else FitCoordinateSearch(s, r);
            if (F.polish && !StopRequested() && FitPolish(s)) {
                const float polished = ErrorSum(s);
                if (polished < F.bestError) {
                    F.bestError = polished;
                    ShowError(s, F.bestError, kBlue, "     ");
                    Redraw(s);
                }
                ShowTime(s);
            }
            last = r;
            F.rounds = r;
            if (F.bestError <= F.threshold && F.bestError >= 0) {
                reached = true;
                break;
            }
            // No new simulation is made: the points left in s must be those of the round's final
            // parameters.
            F.roundError[r] = ErrorSum(s);
            if (F.bestError > 0 && F.bestError > F.roundError[r]) {
                F.bestError = F.roundError[r];
                if (F.bestError <= F.threshold) {
                    reached = true;
                    break;
                }
            }
            F.snapshot[r] = TakeParams(s);
            if (StopRequested()) break;
            // Noisy data never reach the threshold: once two coordinate-search rounds in a
            // row have not lowered the lowest round error by more than a tiny fraction of it,
            // the search has settled and further rounds would only repeat it. The simplex
            // rounds restart from the estimates and often end above the best round, so only
            // their progress counts. Polished, every round ends at the bottom of the basin
            // it found, so the first round that finds no lower one ends the fit, whichever
            // search it ran.
            if (F.stopWhenDone) {
                // The lowest error among rounds 0 to r - 1, so a round must beat the best so far
                // and not merely its predecessor.
                const float before = *std::min_element(F.roundError.begin(), F.roundError.begin() + r);
                const float progress = F.polish ? kImpFitPolishProgress : kImpFitProgress;
                if (before - F.roundError[r] > progress * before) idleRounds = 0;
                else if (F.polish ? ++idleRounds >= kPolishedIdleRounds : !simplex && ++idleRounds >= 2) {
                    F.endedDone = true;
                    break;
                }
            }
        }
        // The last round need not be the best. The lowest round without a negative parameter is
        // restored; if none beats round 0, the starting values return.
        if (!reached && F.roundError[last] > 0 && F.roundError[last] > F.threshold) {
            int chosen = 0;
            float lowest = F.roundError[0];
            for (int r = 1; r <= last; ++r) {
                bool negative = false;
                for (int k = 0; k < kImpElementSlots && !negative; ++k)
                    for (float p : F.snapshot[r][k]) negative = negative || p < 0;
                if (!negative && F.roundError[r] < lowest) {
                    lowest = F.roundError[r];
                    chosen = r;
                }
            }
            F.bestError = lowest;
            PutParams(s, F.snapshot[chosen]);
        }
    }
    // Simulates once more so that the stored curve belongs to the restored parameters.
    const float sum = Evaluate(s);
    // From here m_fBestError holds the root mean square error, no longer the sum used during the
    // search.
    cur = F.fitPoints > 0 ? std::sqrt(sum / float(F.fitPoints)) : 0;
    ShowError(s, sum, kRed, "         ");
    g_bImpFitRunning = 0;
    s.Alarm();
}

// Kind 1 turns the simulated curve into the measured data. Kind 2 leaves the measured points alone
// and writes the fitted curve behind them from kImpFittedOffset + 1. Any other kind just records
// the mode.
void StoreResults(CImpSim& s, int kind)
{
    ImpFitState& F = s.m_fit;
    ImpMeasuredBlock& m = F.measured;
    if (kind == 1) {
        const int n = std::clamp(s.m_nPoints, 0, kImpMaxPoints);
        m.count = n;
        for (int k = 1; k <= n; ++k) {
            m.f[k] = s.m_fW[k] / kTwoPi;
            m.re[k] = s.m_fSimRe[k];
            m.im[k] = s.m_fSimIm[k];
        }
    } else if (kind == 2) {
        const int n = std::clamp(F.n, 0, kImpMaxFitPoints);
        m.count = n;
        if (F.end > F.first && n > 0) {
            const int first = std::clamp(F.first, 0, n - 1), last = std::clamp(F.end, 1, n) - 1;
            for (int i = 0; i < n; ++i) {
                // Points outside the fit range repeat the nearest fitted one. With first 10 and
                // end 40, i = 5 reads point 11 and i = 60 reads point 40, while the frequency
                // stays the point's own.
                const int src = std::clamp(i, first, last) + 1;
                m.f[kImpFittedOffset + 1 + i] = m.f[i + 1];
                m.re[kImpFittedOffset + 1 + i] = s.m_fSimRe[src];
                m.im[kImpFittedOffset + 1 + i] = s.m_fSimIm[src];
            }
        }
    }
    s.m_nResultMode = kind;
}

} // namespace qrx
