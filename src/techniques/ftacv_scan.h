// The potential axis of an FT A.C. voltammetry scan.
#pragma once

#include "platform/text/checked_number.h"
#include <algorithm>
#include <climits>
#include <cmath>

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

} // namespace qrx
