// The analytical approach curves of a disk-shaped probe tip over a flat substrate: the tip
// current normalised by its value far from the substrate, against the tip-substrate distance
// normalised by the tip radius (L). An insulating substrate blocks diffusion (the current
// falls towards 0 as the tip closes in); a conducting one regenerates the mediator (the
// current grows without bound). Both depend on the tip's RG ratio (glass sheath radius over
// tip radius). Every value is computed in single precision, as the stored curves are.
#pragma once

#include <optional>

namespace qrx {

// The insulator curve at distance L for the RG ratio `rg`:
//   m = 2.08 / rg^0.358,
//   I = (m (L - 0.145/rg) + 1.585) / (m (L + 0.0023 rg) + 1.57 + ln(rg)/L + (2/(pi rg)) ln(1 + pi rg/(2L))).
// At L = 0 and below (the tip on or in the substrate) the current is 0, the limit of the
// formula as L falls to 0; the formula itself would divide by 0 there.
float ApproachCurveInsulator(float distance, float rg);

// The four coefficients of the conductor curve I = k1 + k2/L + k3 exp(k4/L).
struct ConductorCoefficients {
    float k1 = 0.0f, k2 = 0.0f, k3 = 0.0f, k4 = 0.0f;
};

// The coefficients for an RG ratio, interpolated linearly between the tabulated ratios 1.1,
// 1.5, 2, 5.1 and 10 (below 1.5 the first interval is used, also below 1.1). Above 10 there
// is no table: the result is empty, and callers refuse the computation.
std::optional<ConductorCoefficients> ConductorCoefficientsFor(float rg);

// The conductor curve at distance L (L > 0; callers keep L away from 0).
float ApproachCurveConductor(float distance, const ConductorCoefficients& k);

// The largest RG ratio the conductor table covers.
inline constexpr float kConductorMaxRg = 10.0f;

} // namespace qrx
