// Polynomial baselines under a curve: the orthogonal-polynomial least-squares fit over all
// baseline points and the best of the evenly spaced exact-degree subsets, with the small
// linear algebra the subset fit needs.
#include <algorithm>
#include <cmath>
#include <vector>

#include "processing/proc_engine.h"

namespace qrx {

namespace {

// Doubles as the starting score of the subset search, so a subset whose error reaches 1e20 is
// rejected like one with no value.
constexpr double kNoValue = 1e20; // what the fits take for a value they cannot form
constexpr double kZeroPivot = 1e-40;

} // namespace

// Coefficients are read from c[0] up to the clamped m_nSgOrder, so the fits must set that member
// before they call this. Points past the shorter of the curve and m_pAux are not written.
void CProcEngine::EvaluateBaseline(const double* c)
{
    if (!IsReady()) return;
    const int degree = std::clamp(m_nSgOrder, 0, kMaxBaselineDegree);
    const int count = std::clamp(m_nCount, 0, m_nDataLength);
    const int auxCount = std::min(count, m_nTransformLength);
    for (int i = 0; i < auxCount; ++i) {
        const double x = m_pX[i];
        double v = 0.0;
        // Horner's scheme from the highest power down: c = 1, 2, 3 at x = 2 runs 3, 8, 17.
        for (int k = degree; k >= 0; --k) v = v * x + c[k];
        m_pAux[i] = float(v);
    }
}

// Each round adds the projection of y onto one more polynomial. As these are mutually orthogonal
// over the points, a higher degree never requires the earlier projections to be recomputed.
void CProcEngine::OrthoPolyFit(int points, int degree)
{
    if (!IsReady() || degree < 0 || degree > kMaxBaselineDegree || points < 1 || points > m_nTransformLength) return;
    m_nSgOrder = degree;
    std::fill(std::begin(m_dCoef), std::end(m_dCoef), 0.0);
    // p_(j-2), p_(j-1) and p_j in monomial coefficients, and their values at every point by
    // the same three-term recurrence (values from the recurrence stay accurate where the
    // monomial form would cancel).
    std::vector<double> pPrev2(kMaxCoef, 0.0), pPrev1(kMaxCoef, 0.0), p(kMaxCoef, 0.0);
    std::vector<double> vPrev2(size_t(points), 0.0), vPrev1(size_t(points), 0.0), v(size_t(points), 1.0);
    double alphaPrev = 0.0, betaPrev = 0.0, sPrev = 0.0;
    for (int j = 0; j <= degree; ++j) {
        p.assign(kMaxCoef, 0.0);
        if (j == 0) {
            p[0] = 1.0;
        } else {
            // p_j = (x - alpha_(j-1)) p_(j-1) - beta_(j-1) p_(j-2)
            for (int k = 0; k < kMaxCoef - 1; ++k) {
                // Multiplying by x moves each coefficient up one power; the next line subtracts
                // alpha times the same polynomial.
                p[k + 1] += pPrev1[k];
                p[k] -= alphaPrev * pPrev1[k];
                if (j >= 2) p[k] -= betaPrev * pPrev2[k];
            }
            for (int i = 0; i < points; ++i) {
                v[size_t(i)] = (double(m_pRe[i]) - alphaPrev) * vPrev1[size_t(i)];
                if (j >= 2) v[size_t(i)] -= betaPrev * vPrev2[size_t(i)];
            }
        }
        // With x = 0, 1, 2 and y = 1, 3, 5, round 0 gives s = 3, sy = 9, sx = 3, so c = 3 and
        // alpha = 1. Round 1 has values -1, 0, 1, s = 2, sy = 4, c = 2, and the sum 3 + 2(x - 1)
        // is 1 + 2x.
        double s = 0.0, sy = 0.0, sx = 0.0;
        for (int i = 0; i < points; ++i) {
            const double vi = v[size_t(i)];
            s += vi * vi;
            sy += double(m_pIm[i]) * vi;
            sx += double(m_pRe[i]) * vi * vi;
        }
        const double c = s > 0.0 ? sy / s : kNoValue;
        const double alpha = s > 0.0 ? sx / s : kNoValue;
        // Round 0 has no predecessor; its filler value is never used because the recurrence reads
        // beta only from j = 2.
        const double beta = (j == 0 || !(sPrev > 0.0)) ? kNoValue : s / sPrev;
        // A polynomial that vanishes on every point adds nothing (fewer distinct points
        // than the degree asks for): the fit stops at the degree the points carry.
        if (!(s > 0.0)) break;
        for (int k = 0; k <= j; ++k) m_dCoef[k] += c * p[k];
        pPrev2.swap(pPrev1);
        pPrev1 = p;
        vPrev2.swap(vPrev1);
        vPrev1 = v;
        alphaPrev = alpha;
        betaPrev = beta;
        sPrev = s;
    }
    EvaluateBaseline(m_dCoef);
}

void CProcEngine::GaussJordan(double* a, int n)
{
    std::vector<int> pivoted(size_t(n), 0), rowOf(size_t(n), 0), colOf(size_t(n), 0);
    for (int step = 0; step < n; ++step) {
        // Starting below zero lets an all-zero remainder still yield an unused row and column.
        double big = -1.0;
        int row = 0, col = 0;
        for (int r = 0; r < n; ++r) {
            if (pivoted[size_t(r)]) continue;
            for (int c = 0; c < n; ++c) {
                if (pivoted[size_t(c)]) continue;
                const double v = std::fabs(a[r * n + c]);
                if (v > big) big = v, row = r, col = c;
            }
        }
        pivoted[size_t(col)] = 1;
        // Brings the pivot onto the diagonal; the interchange is recorded because it must be
        // undone on the columns of the inverse.
        if (row != col)
            for (int c = 0; c < n; ++c) std::swap(a[row * n + c], a[col * n + c]);
        rowOf[size_t(step)] = row;
        colOf[size_t(step)] = col;
        double pivot = a[col * n + col];
        if (pivot == 0.0) pivot = kZeroPivot;
        const double inv = 1.0 / pivot;
        // Writing 1 here before scaling builds the inverse in the space of the matrix itself: a
        // lone 4 becomes 1, then 0.25.
        a[col * n + col] = 1.0;
        for (int c = 0; c < n; ++c) a[col * n + c] *= inv;
        for (int r = 0; r < n; ++r) {
            if (r == col) continue;
            // The factor is saved before its cell is cleared, since that cell then collects its
            // part of the inverse.
            const double f = a[r * n + col];
            a[r * n + col] = 0.0;
            for (int c = 0; c < n; ++c) a[r * n + c] -= a[col * n + c] * f;
        }
    }
    // Undo the column interchanges in reverse order.
    for (int step = n - 1; step >= 0; --step) {
        const int r = rowOf[size_t(step)], c = colOf[size_t(step)];
        if (r == c) continue;
        for (int k = 0; k < n; ++k) std::swap(a[k * n + r], a[k * n + c]);
    }
}

// Points (1, 3) and (2, 5) give the matrix 2, 3, 3, 5 and right side 8, 13, which solve to c = 1,
// 2. Only c[0..degree] is written.
void CProcEngine::SolvePolyThroughPoints(int degree, const double* x, const double* y, double* c)
{
    if (degree < 0 || degree > kMaxCoef - 1) return;
    const int n = degree + 1;
    std::vector<double> a(size_t(n * n), 0.0), b(size_t(n), 0.0);
    for (int i = 0; i < n; ++i) {
        std::vector<double> powers(size_t(2 * n), 1.0);
        for (int k = 1; k < 2 * n; ++k) powers[size_t(k)] = powers[size_t(k - 1)] * x[i];
        for (int r = 0; r < n; ++r) {
            for (int col = 0; col < n; ++col) a[size_t(r * n + col)] += powers[size_t(r + col)];
            b[size_t(r)] += powers[size_t(r)] * y[i];
        }
    }
    // Degree 0, or x values such as -1 and 1, leave no off-diagonal terms, and plain reciprocals
    // suffice.
    bool diagonal = true;
    for (int r = 0; r < n && diagonal; ++r)
        for (int col = 0; col < n; ++col)
            if (r != col && a[size_t(r * n + col)] != 0.0) diagonal = false;
    if (diagonal) {
        for (int r = 0; r < n; ++r) {
            const double d = a[size_t(r * n + r)];
            a[size_t(r * n + r)] = 1.0 / (d == 0.0 ? kZeroPivot : d);
        }
    } else {
        GaussJordan(a.data(), n);
    }
    for (int r = 0; r < n; ++r) {
        double v = 0.0;
        for (int col = 0; col < n; ++col) v += a[size_t(r * n + col)] * b[size_t(col)];
        c[r] = v;
    }
}

double CProcEngine::PolyFitError(const double* c) const
{
    if (!IsReady()) return kNoValue;
    const int degree = std::clamp(m_nSgOrder, 0, kMaxBaselineDegree);
    const int n = std::clamp(m_nFitPoints, 0, m_nTransformLength);
    double e = 0.0;
    for (int i = 0; i < n; ++i) {
        const double y = m_pIm[i];
        // Also skips NaN and values whose square underflows to zero, which could not be divided
        // by.
        if (!(y * y > 0.0)) continue;
        const double x = m_pRe[i];
        double v = 0.0;
        for (int k = degree; k >= 0; --k) v = v * x + c[k];
        e += (v - y) * (v - y) / (y * y);
    }
    return e;
}

void CProcEngine::BestSubsetPolyFit()
{
    if (!IsReady()) return;
    const int d = m_nSgOrder;
    const int n = m_nFitPoints;
    if (d < 0 || d > kMaxBaselineDegree || n < d + 1 || n > m_nTransformLength) return;
    // Ten points at degree 2 give step 3: offset 0 takes points 0, 3, 6 and offset 2 takes 2, 5,
    // 8. Point 9 joins no subset but still counts in the error.
    const int step = n / (d + 1);
    double best = kNoValue;
    double kept[kMaxCoef] = {};
    bool found = false;
    double x[kMaxCoef], y[kMaxCoef], c[kMaxCoef];
    for (int s = 0; s < step; ++s) {
        for (int k = 0; k <= d; ++k) {
            x[k] = m_pRe[s + k * step];
            y[k] = m_pIm[s + k * step];
        }
        std::fill(std::begin(c), std::end(c), 0.0);
        SolvePolyThroughPoints(d, x, y, c);
        const double e = PolyFitError(c);
        // A NaN error fails this test, and equal errors keep the earlier offset.
        if (e < best) {
            best = e;
            std::copy(std::begin(c), std::end(c), kept);
            found = true;
        }
    }
    if (!found) {
        // No subset gave a usable polynomial (overflowing or non-finite errors): the
        // least-squares fit over every baseline point stands in.
        OrthoPolyFit(n, d);
        return;
    }
    // Entries above d are zero in the kept set, so copying the whole array clears what a
    // higher-degree fit left.
    std::copy(std::begin(kept), std::end(kept), m_dCoef);
    EvaluateBaseline(m_dCoef);
}

} // namespace qrx
