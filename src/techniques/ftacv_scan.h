// The potential axis of an FT A.C. voltammetry scan.
#pragma once

#include "platform/text/checked_number.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace qrx {

// The potential step between two points of an FT A.C. voltammetry scan: the scan from Init E
// to Final E, times the segment count, over the total data points taken whole; 0 when there
// is not one point. The run steps by it; a listing gives no interval, and its import gives the
// run's potentials back through this step.
inline float FtacvPotentialStep(float initE, float finalE, float segments, float totalPoints)
{
    if (!(totalPoints >= 1.0f)) return 0.0f;
    const int n = platform::TruncHeld<int>(std::trunc(std::min(static_cast<double>(totalPoints), double(INT_MAX))));
    return (finalE - initE) * segments / static_cast<float>(n);
}

// The potential an FT A.C. voltammetry run applies at point i: Init E plus i steps, and with two
// segments, past the middle of the total points, back down from Final E by the steps since.
// The run's first point lies at Init E, a step before the first X a data file computes, so its
// data store these values; the import of its listing gives them back.
inline float FtacvRunPotential(float initE, float finalE, float segments, float totalPoints, int64_t i)
{
    const float step = FtacvPotentialStep(initE, finalE, segments, totalPoints);
    const int64_t n =
        totalPoints >= 1.0f
            ? platform::TruncHeld<int64_t>(std::trunc(std::min(static_cast<double>(totalPoints), double(INT_MAX))))
            : 0;
    const bool twoSegments = segments >= 2.0f && segments < 3.0f;
    const int64_t half = n / 2;
    if (twoSegments && i > half) return finalE - static_cast<float>(i - half) * step;
    return initE + static_cast<float>(i) * step;
}

} // namespace qrx
