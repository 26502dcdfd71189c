// The arithmetic of the probe scan curve and the probe approach curve, apart from the runs
// that use it: the scan curve's increment and point count, the approach curve's stop levels,
// step law, conversions per reading and the storage that halves its points when the buffer
// fills, and the move of the substrate currents behind the probe currents.
#pragma once

#include <cstdint>

namespace qrx {

// ---- probe scan curve -----------------------------------------------------------------------
// The increment doubled while |travel| / increment >= 64000, so that fewer than 64000 points
// are taken. An increment that is not above 0 is returned unchanged.
float ScanCurveIncrement(float travel, float increment);
// trunc(|travel| / increment + 0.001); 0 for an increment that is not above 0.
int32_t ScanCurvePointCount(float travel, float increment);

// ---- probe approach curve -------------------------------------------------------------------
// The stop band of the current ratio r = |i| / |i0|: the approach ends at r >= hi or r <= lo.
struct ApproachStopLevels {
    float hi = 1.25f;
    float lo = 0.5f;
};
// T = ratio / 100 (stop mode 0) or absolute / |i0| (mode 1); T > 1 (the current is to rise):
// hi = T, lo = 0.75; otherwise hi = 1.25, lo = T. |i0| must be above 0.
ApproachStopLevels ApproachStopLevelsOf(int stopMode, float ratioPercent, float absolute, float i0Magnitude);

// The step law's state: the ratio history and the previous step.
struct ApproachStepLaw {
    float maxIncr = 1.0f;
    float ratioPercent = 50.0f;
    ApproachStopLevels levels;
    float r0 = 0, r1 = 0, r2 = 0;
    float lastStep = 1.0f; // starts at maxIncr
    // The step (um) of the next point after a ratio r (0 before the first point): the
    // history moves on, a PD law on the ratio picks the step, which is then held between
    // 0.005 um and maxIncr (a negative step becomes 0.9 x the previous one).
    float Next(float r);
};
ApproachStepLaw MakeApproachStepLaw(float maxIncr, float ratioPercent, ApproachStopLevels levels);

// Conversions per reading: whole mains periods of the increment time (u = 1 when fast on the
// stepper, else 2), the conversions capped below 65536 conversions' worth; at least 1.
int32_t ApproachConversions(float incrTime, bool fastOnStepper, int lineFrequency, float samplePeriod);

// The approach curve's storage: every `stride`-th offered point goes to the next index; when
// the index reaches capacity - 1 the points are averaged pairwise into the first half (the
// point capacity - 2 is dropped), the index drops to capacity / 2 - 1 and the stride doubles.
struct ApproachStore {
    int32_t next = 0;      // index of the next stored point (also the point count)
    int32_t stride = 1;    // offered points per stored point
    int32_t countdown = 1; // offered points until the next one is stored
    // Offers one point; y2 (may be null) is the second channel's array, whose point k is at
    // y2[k]. True when the point was stored. Capacity below 4 stores nothing.
    bool Offer(float* x, float* y, float* y2, int32_t capacity, float xv, float yv, float y2v);
};

// A two-channel curve's second channel, stored from index `half` of y, moved behind the k
// points of the first: x[k + j] = x[j], y[k + j] = y[half + j] for j < k.
void MoveSecondChannelBehind(float* x, float* y, int32_t k, int32_t half);

} // namespace qrx
