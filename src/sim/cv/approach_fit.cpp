#include "sim/cv/approach_fit.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "sim/cv/approach_theory.h"

namespace qrx {

namespace {

// A search that keeps improving while it walks away (data that do not look like an approach
// curve) ends here; a search on approach data ends after about fifty passes.
constexpr int kMaxPasses = 2000;
constexpr float kReferenceDistance = 5.0f; // radii
constexpr float kStartError = 1e20f;
constexpr float kLastStep = 0.0001f;
constexpr float kConductorNearest = 0.01f; // radii: the conductor curve's closest distance
constexpr float kConductorFarthest = 10.0f;

// The distances in tip radii starting at 0 and the current without its sign, as the search
// wants them. Measured data: a record whose distance grows along it is taken from its end.
void Normalise(std::vector<float>& X, std::vector<float>& Y, const ApproachFitSettings& s)
{
    const size_t n = X.size();
    const float a = s.tipRadius;
    if (s.computedCurve) {
        // A computed curve in amperes has its distance in um.
        if (Y[n - 1] < 0.001f)
            for (float& v : X) v /= a;
        const float x0 = X[0];
        for (float& v : X) v -= x0;
        return;
    }
    if (X[1] > X[0]) {
        const float xLast = X[n - 1];
        std::reverse(X.begin(), X.end());
        std::reverse(Y.begin(), Y.end());
        for (size_t i = 0; i < n; ++i) {
            X[i] = (xLast - X[i]) / a;
            Y[i] = std::fabs(Y[i]);
        }
    }
    if (X[1] < X[0]) {
        const float x0 = X[0];
        for (size_t i = 0; i < n; ++i) {
            X[i] = (x0 - X[i]) / a;
            Y[i] = std::fabs(Y[i]);
        }
    }
}

} // namespace

ApproachFitResult FitApproachCurve(std::span<float> x, std::span<float> y, int n, const ApproachFitSettings& s)
{
    ApproachFitResult result;
    const bool conductor = s.substrate == 1;
    std::optional<ConductorCoefficients> k;
    if (conductor) {
        k = ConductorCoefficientsFor(s.rg);
        if (!k) {
            result.status = ApproachFitStatus::RgOutsideTable;
            return result;
        }
    }
    auto theory = [&](float L) { return conductor ? ApproachCurveConductor(L, *k) : ApproachCurveInsulator(L, s.rg); };

    const size_t count = size_t(n);
    std::vector<float> X(x.begin(), x.begin() + n);
    std::vector<float> Yref(y.begin(), y.begin() + n);
    Normalise(X, Yref, s);

    int o = n - 1;
    for (int i = 0; i < n; ++i)
        if (X[i] >= kReferenceDistance) {
            o = i;
            break;
        }
    result.reference = o;

    // Each pass scales the current to the theory at the reference point and measures the
    // squared difference over the points nearer than it; a pass that does not improve on
    // the previous one turns the search round with half the step.
    const float nearest = conductor ? kConductorNearest : 0.001f;
    std::vector<float> Ys(count);
    float previous = kStartError, best = kStartError, step = 1.0f, q = 0.0f, r = 0.0f;
    int direction = 1;
    while (result.passes < kMaxPasses) {
        ++result.passes;
        q = theory(X[o]);
        r = Yref[o];
        if (r == 0.0f || q == 0.0f || !std::isfinite(r) || !std::isfinite(q)) {
            result.status = ApproachFitStatus::NoReferenceScale;
            return result;
        }
        for (size_t i = 0; i < count; ++i) Ys[i] = Yref[i] / r * q;
        float sum = 0.0f;
        for (int i = 0; i < o; ++i) {
            const float d = theory(std::max(X[i], nearest)) - Ys[i];
            sum += d * d;
        }
        if (previous <= sum) {
            direction = -direction;
            step /= 2.0f;
        }
        if (step < kLastStep) break;
        if (!s.computedCurve) {
            for (float& v : X) v += float(direction) * step;
            if (conductor && X[0] < kConductorNearest) {
                const float lift = kConductorNearest - X[0];
                for (float& v : X) v += lift;
            }
        }
        previous = sum;
        best = std::min(best, sum);
        if (conductor && X[0] > kConductorFarthest) break;
    }
    result.bestError = best;
    result.scale = r / q;

    std::vector<float> Yth(count);
    for (size_t i = 0; i < count; ++i) Yth[i] = conductor ? theory(std::max(X[i], 0.001f)) : theory(X[i]);
    if (!s.dimensionless) {
        for (float& v : X) v *= s.tipRadius;
        for (float& v : Ys) v *= result.scale;
        for (float& v : Yth) v *= result.scale;
    }
    std::copy(X.begin(), X.end(), x.begin());
    std::copy(X.begin(), X.end(), x.begin() + n);
    std::copy(Ys.begin(), Ys.end(), y.begin());
    std::copy(Yth.begin(), Yth.end(), y.begin() + n);
    return result;
}

} // namespace qrx
