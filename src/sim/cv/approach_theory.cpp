#include "sim/cv/approach_theory.h"

#include <cmath>

namespace qrx {

float ApproachCurveInsulator(float distance, float rg)
{
    if (!(distance > 0.0f)) return 0.0f;
    constexpr float kPi = 3.14159265358979f;
    const float L = distance;
    const float m = 2.08f / std::pow(rg, 0.358f);
    const float num = m * (L - 0.145f / rg) + 1.585f;
    const float den = m * (L + 0.0023f * rg) + 1.57f + std::log(rg) / L +
                      (2.0f / (kPi * rg)) * std::log(1.0f + kPi * rg / (2.0f * L));
    return num / den;
}

namespace {

// One band of the table: the ratios it spans, its k values at the lower ratio and their
// change across the band.
struct Band {
    float rgLow, rgHigh;
    float k1, d1, k2, d2, k3, d3, k4, d4;
};

constexpr Band kBands[] = {
    {1.1f, 1.5f, 0.5882629f, 0.048573077f, 0.6007009f, 0.067037165f, 0.3872741f, -0.029090494f, -0.869822f, -0.627043f},
    {1.5f, 2.0f, 0.636836f, 0.03182441f, 0.6677381f, 0.029660344f, 0.3581836f, -0.036366493f, -1.496865f, -0.24782598f},
    {2.0f, 5.1f, 0.6686604f, 0.051689625f, 0.6973984f, 0.053881586f, 0.3218171f, -0.05530709f, -1.744691f,
     0.123780966f},
    {5.1f, 10.0f, 0.72035f, 0.024643183f, 0.75128f, 0.0070142746f, 0.26651f, -0.031205803f, -1.62091f, -0.062176943f},
};

} // namespace

std::optional<ConductorCoefficients> ConductorCoefficientsFor(float rg)
{
    if (!(rg <= kConductorMaxRg)) return std::nullopt; // above the table, or not a number
    const Band* band = &kBands[0];
    for (const Band& b : kBands) {
        band = &b;
        if (rg <= b.rgHigh) break;
    }
    const float t = (rg - band->rgLow) / (band->rgHigh - band->rgLow);
    return ConductorCoefficients{band->k1 + band->d1 * t, band->k2 + band->d2 * t, band->k3 + band->d3 * t,
                                 band->k4 + band->d4 * t};
}

float ApproachCurveConductor(float distance, const ConductorCoefficients& k)
{
    return k.k1 + k.k2 / distance + k.k3 * std::exp(k.k4 / distance);
}

} // namespace qrx
