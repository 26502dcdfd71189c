// The computations behind Peak Parameter Plot, Semilog Plot and Special Plots, apart from the
// commands so that each can be checked on its own.
#pragma once

#include "document/param_set.h"

namespace qrx {

class CProcEngine;

// The index range [first, end) a peak search looks at and the scan direction it is given:
// all points of a linear sweep; the last segment of a cyclic or staircase sweep (found from
// Init E, High E, Low E, the segment count, the initial polarity and the sample interval;
// its direction is the initial one for an odd segment count, the other for an even one).
// The end never passes `count`.
struct PeakRange {
    int first = 0;
    int end = 0;
    float scanDirection = 0.0f; // 0 negative-going, 1 positive-going
};
PeakRange AnalysedPeakRange(const ParamSet& p, int count);

// Copies the range of x and y into the engine at their own indexes, runs the potential-scan
// search with the set's peak settings and the peak method `method`, and answers the row of
// the first peak in [lo, hi] whose current is not zero; -1 when there is none.
int SearchPeakInWindow(CProcEngine& e, const float* x, const float* y, const ParamSet& p, const PeakRange& range,
                       float lo, float hi, int method);

// One point of a peak parameter plot of type 0..4 (ip against the scan rate, its square root,
// Ep against its logarithm, the Levich and the Koutecky-Levich plots, with w = rpm / 60 x 2
// pi); false when the values give no finite point.
bool PeakParameterPoint(int type, float scanRate, float rotation, float ep, float ip, float& x, float& y);

// A potential brought to whole millivolts, halves away from zero (0.1234 -> 0.123,
// -0.1236 -> -0.124).
float RoundToMillivolts(float e);

// The potential of the first change of the current's sign (a zero counts as either sign):
// the nearer to zero of the two points; false when the current never changes sign.
bool ZeroCurrentPotential(const float* x, const float* y, int count, float& e);

} // namespace qrx
