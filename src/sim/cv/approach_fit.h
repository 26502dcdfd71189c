// The fit of an approach curve theory to a measured (or computed) probe approach curve. The
// distance axis is normalised by the tip radius and made to start at 0, the current is
// scaled so that it meets the theory at a reference point (the first point at 5 radii or
// more, else the last point), and the distance axis is shifted by a one-dimensional search
// (steps of 1 radius, reversed and halved whenever the squared difference between measured
// and theoretical current over the points before the reference does not improve, until the
// step is below 0.0001) to where both agree best. A computed curve keeps its distances; only
// its current scale adapts.
#pragma once

#include <span>

namespace qrx {

struct ApproachFitSettings {
    float tipRadius = 5.0f; // um
    float rg = 5.0f;        // RG ratio of the tip
    int substrate = 0;      // 0 insulator, 1 conductor
    int dimensionless = 1;  // 0: the result goes back to um and amperes
    int computedCurve = 0;  // the data are a computed approach curve (distance in radii or um)
};

enum class ApproachFitStatus {
    Fitted,
    RgOutsideTable,   // conductor with an RG ratio above the table: nothing changed
    NoReferenceScale, // the reference current (or the theory there) is 0 or not a number
};

struct ApproachFitResult {
    ApproachFitStatus status = ApproachFitStatus::Fitted;
    int reference = 0;      // index of the reference point
    float scale = 0.0f;     // measured / theoretical current at the reference (last pass)
    float bestError = 0.0f; // smallest squared difference met by the search
    int passes = 0;
};

// Fits the n points of x (distance) and y (tip current); both spans hold at least 2n values.
// On success points 0..n-1 hold the normalised (then shifted) distance and the current scaled
// to the theory, points n..2n-1 the same distances and the theoretical current; unless the
// settings ask for dimensionless values, the distances are multiplied by the tip radius and
// both currents by the scale (back to amperes). On a refusal x and y are left as they were.
// n must be at least 2 (callers demand 10).
ApproachFitResult FitApproachCurve(std::span<float> x, std::span<float> y, int n, const ApproachFitSettings& s);

} // namespace qrx
