// The finishing polish of a fit round: Levenberg-Marquardt on the relative complex deviation
// of the simulated from the measured impedance, over the free parameters.
//
// The rounds' two searches need no derivatives, but near an optimum they creep: a sweep
// moves one parameter at a time and the simplex re-seeds its estimated parameters at every
// vertex. The deviation is smooth in the parameters, so once a round has found the basin a
// few Gauss-Newton steps reach its bottom. The steps work on the logarithms of the values,
// which keeps every value positive and gives a capacitance of 1e-6 and a resistance of 100
// steps of the same size; each value stays within its element type's bounds.
#include <algorithm>
#include <cmath>
#include <vector>

#include "document/ui_mode_flags.h"
#include "sim/impedance/circuit_fit.h"
#include "sim/impedance/imp_sim.h"

namespace qrx {

namespace {

// One free parameter: its element and index, and its bounds as logarithms.
struct FreeParam {
    int k, i;
    double lo, hi;
    float lower, upper;
};

constexpr double kDiffStep = 1e-3;     // forward-difference step of a logarithm (0.1 %)
constexpr int kMaxIterations = 60;     // Jacobians per polish
constexpr double kStepDone = 1e-6;     // no logarithm moved more than this: converged
constexpr double kGainDone = 1e-9;     // relative gain of an accepted step: converged
constexpr double kLambdaGiveUp = 1e10; // damping at which no step lowers the deviation

class Polish {
public:
    explicit Polish(CImpSim& s) : s_(s), F_(s.m_fit) {}

    bool Run();

private:
    CImpSim& s_;
    ImpFitState& F_;
    std::vector<FreeParam> params_;
    bool stopped_ = false;

    void Collect();
    void Put(const std::vector<double>& u);
    // Simulates the current values and writes the weighted deviations (real and imaginary
    // part of every point in the range); false when the simulation gives no number or a
    // measured point has no modulus (the error sum then counts 1e30 and no polish helps).
    bool Deviations(std::vector<double>& r);
    static double SumOfSquares(const std::vector<double>& r);
};

void Polish::Collect()
{
    const int n = std::clamp(int(s_.m_nElements), 0, kImpMaxElementCount);
    for (int k = 3; k <= n; ++k) {
        const CImpElement& e = s_.m_elements[k];
        if (e.m_nLeftCount <= 0 || e.m_nRightCount <= 0 || s_.m_nShortMark[k] || e.m_nFree == 0) continue;
        const ImpElementTypeInfo* info = FindElementType(e.m_nType);
        for (int i = 0; i < e.m_nParams && i < kImpMaxParams && int(params_.size()) < kImpMaxSimplexCoords; ++i) {
            if (e.m_bFixed[i]) continue;
            // The type's bounds; a parameter the type does not know keeps the element's own.
            const bool typed = info && i < info->paramCount;
            const float lower = typed ? info->lower[i] : e.m_fLower[i];
            const float upper = typed ? info->upper[i] : e.m_fUpper[i];
            if (!(lower > 0) || !(upper >= lower) || !std::isfinite(upper)) continue;
            params_.push_back({k, i, std::log(double(lower)), std::log(double(upper)), lower, upper});
        }
    }
}

void Polish::Put(const std::vector<double>& u)
{
    for (size_t j = 0; j < params_.size(); ++j) {
        const FreeParam& p = params_[j];
        const float v = float(std::exp(std::clamp(u[j], p.lo, p.hi)));
        s_.m_elements[p.k].m_fValue[p.i] = std::clamp(v, p.lower, p.upper);
    }
}

bool Polish::Deviations(std::vector<double>& r)
{
    // Messages are served before every simulation, as between the searches' trials.
    if (F_.progress.pump) F_.progress.pump();
    if (g_bImpFitStopRequest) stopped_ = true;
    s_.m_nFirst = F_.first;
    s_.m_nEnd = F_.end;
    s_.Simulate();
    ++F_.simulations;
    r.resize(size_t(2 * (F_.end - F_.first)));
    size_t j = 0;
    for (int i = F_.first; i < F_.end; ++i) {
        const int k = i + 1;
        float re = s_.m_fSimRe[k], im = s_.m_fSimIm[k];
        if (std::fabs(re) < 1e-20f) re = 0;
        if (std::fabs(im) < 1e-20f) im = 0;
        const double m2 = F_.mod2[k];
        if (!(m2 > 0)) return false;
        const double w = 1 / std::sqrt(m2);
        r[j++] = (double(re) - F_.zRe[k]) * w;
        r[j++] = (double(im) - F_.zIm[k]) * w;
        if (!std::isfinite(r[j - 2]) || !std::isfinite(r[j - 1])) return false;
    }
    return true;
}

double Polish::SumOfSquares(const std::vector<double>& r)
{
    double sum = 0;
    for (double v : r) sum += v * v;
    return sum;
}

// Solves A x = b for the symmetric positive definite A (n x n, row-major) by Cholesky;
// false when A is not positive definite.
bool SolveCholesky(std::vector<double>& a, std::vector<double>& b, int n)
{
    for (int c = 0; c < n; ++c) {
        double d = a[size_t(c * n + c)];
        for (int k = 0; k < c; ++k) d -= a[size_t(c * n + k)] * a[size_t(c * n + k)];
        if (!(d > 0)) return false;
        d = std::sqrt(d);
        a[size_t(c * n + c)] = d;
        for (int row = c + 1; row < n; ++row) {
            double v = a[size_t(row * n + c)];
            for (int k = 0; k < c; ++k) v -= a[size_t(row * n + k)] * a[size_t(c * n + k)];
            a[size_t(row * n + c)] = v / d;
        }
    }
    for (int row = 0; row < n; ++row) {
        double v = b[size_t(row)];
        for (int k = 0; k < row; ++k) v -= a[size_t(row * n + k)] * b[size_t(k)];
        b[size_t(row)] = v / a[size_t(row * n + row)];
    }
    for (int row = n - 1; row >= 0; --row) {
        double v = b[size_t(row)];
        for (int k = row + 1; k < n; ++k) v -= a[size_t(k * n + row)] * b[size_t(k)];
        b[size_t(row)] = v / a[size_t(row * n + row)];
    }
    return true;
}

bool Polish::Run()
{
    Collect();
    const int n = int(params_.size());
    const float startSum = ErrorSum(s_);
    if (n == 0 || F_.fitPoints <= 0 || g_bImpFitStopRequest) return false;
    std::vector<float> start(static_cast<size_t>(n));
    std::vector<double> u(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        const FreeParam& p = params_[size_t(j)];
        const float v = s_.m_elements[p.k].m_fValue[p.i];
        start[size_t(j)] = v;
        u[size_t(j)] = std::clamp(v > 0 ? std::log(double(v)) : p.lo, p.lo, p.hi);
    }

    std::vector<double> r, trial, rt;
    Put(u);
    bool ok = Deviations(r);
    double f = ok ? SumOfSquares(r) : 0;
    const size_t m = r.size();
    std::vector<double> jac(m * static_cast<size_t>(n)), g(static_cast<size_t>(n)), a0(static_cast<size_t>(n * n));
    std::vector<int> active;
    double lambda = 1e-3;
    for (int it = 0; ok && !stopped_ && it < kMaxIterations; ++it) {
        // The Jacobian by forward differences, a step inwards at an upper bound.
        for (int j = 0; j < n && !stopped_; ++j) {
            const FreeParam& p = params_[size_t(j)];
            const double h = u[size_t(j)] + kDiffStep <= p.hi ? kDiffStep : -kDiffStep;
            trial = u;
            trial[size_t(j)] += h;
            Put(trial);
            const bool moved = Deviations(rt);
            for (size_t q = 0; q < m; ++q) jac[q * size_t(n) + size_t(j)] = moved ? (rt[q] - r[q]) / h : 0.0;
        }
        if (stopped_) break;
        for (int j = 0; j < n; ++j) {
            double gj = 0;
            for (size_t q = 0; q < m; ++q) gj += jac[q * size_t(n) + size_t(j)] * r[q];
            g[size_t(j)] = gj;
            for (int l = 0; l <= j; ++l) {
                double v = 0;
                for (size_t q = 0; q < m; ++q) v += jac[q * size_t(n) + size_t(j)] * jac[q * size_t(n) + size_t(l)];
                a0[size_t(j * n + l)] = a0[size_t(l * n + j)] = v;
            }
        }
        // A value at a bound that the descent would push further out stays there.
        active.clear();
        for (int j = 0; j < n; ++j) {
            const FreeParam& p = params_[size_t(j)];
            const bool outLow = u[size_t(j)] <= p.lo && g[size_t(j)] > 0;
            const bool outHigh = u[size_t(j)] >= p.hi && g[size_t(j)] < 0;
            if (!outLow && !outHigh) active.push_back(j);
        }
        const int na = int(active.size());
        if (na == 0) break;
        double largest = 0;
        for (int j : active) largest = std::max(largest, a0[size_t(j * n + j)]);
        if (!(largest > 0)) break;
        bool accepted = false, converged = false;
        while (!stopped_) {
            // (JtJ + lambda diag(JtJ)) step = -Jt r over the parameters that may move.
            std::vector<double> sub(static_cast<size_t>(na * na)), rhs(static_cast<size_t>(na));
            for (int x = 0; x < na; ++x) {
                for (int y = 0; y < na; ++y) sub[size_t(x * na + y)] = a0[size_t(active[x] * n + active[y])];
                const double d = std::max(a0[size_t(active[x] * n + active[x])], 1e-12 * largest);
                sub[size_t(x * na + x)] += lambda * d;
                rhs[size_t(x)] = -g[size_t(active[x])];
            }
            if (SolveCholesky(sub, rhs, na)) {
                trial = u;
                double moved = 0;
                for (int x = 0; x < na; ++x) {
                    const int j = active[x];
                    const FreeParam& p = params_[size_t(j)];
                    trial[size_t(j)] = std::clamp(u[size_t(j)] + rhs[size_t(x)], p.lo, p.hi);
                    moved = std::max(moved, std::fabs(trial[size_t(j)] - u[size_t(j)]));
                }
                if (moved < kStepDone) {
                    converged = true;
                    break;
                }
                Put(trial);
                if (Deviations(rt)) {
                    const double ft = SumOfSquares(rt);
                    if (ft < f) {
                        const double gain = (f - ft) / f;
                        u.swap(trial);
                        r.swap(rt);
                        f = ft;
                        lambda = std::max(lambda * 0.1, 1e-9);
                        accepted = true;
                        converged = gain < kGainDone;
                        break;
                    }
                }
            }
            lambda *= 10;
            if (lambda > kLambdaGiveUp) {
                converged = true;
                break;
            }
        }
        if (!accepted || converged) break;
    }

    // The polish keeps its values only when the fit's own error sum says they are better.
    Put(u);
    s_.m_nFirst = F_.first;
    s_.m_nEnd = F_.end;
    s_.Simulate();
    ++F_.simulations;
    const float sum = ErrorSum(s_);
    if (sum < startSum) return true;
    for (int j = 0; j < n; ++j) s_.m_elements[params_[size_t(j)].k].m_fValue[params_[size_t(j)].i] = start[size_t(j)];
    s_.Simulate();
    ++F_.simulations;
    return false;
}

} // namespace

bool FitPolish(CImpSim& sim) { return Polish(sim).Run(); }

} // namespace qrx
