// The arithmetic of patterned conditioning (secm_conditioning.h).
#include <cmath>

#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "run/secm/secm_conditioning.h"

namespace qrx::probe {

// Turns distances, positions and point data into the counts, DAC words and text a conditioning run
// uses, as plain functions without shared state. Unusable increments or ranges give 0 instead of a
// division by zero.
int ConditioningGridCount(float distance, float incr)
{
    if (!(incr > 0.0f) || !std::isfinite(distance)) return 0;
    // The 0.001 absorbs rounding: a quotient of 2.9999 becomes 3.0009 and counts as 3 points.
    const float n = std::fabs(distance) / incr + 0.001f;
    return n >= 2.0e9f ? 2000000000 : platform::TruncHeld<int>(n);
}

int32_t ConditioningPiezoStart(float p, float r)
{
    if (!(r > 0.0f)) return 0;
    // Position 0 gives 0.5 and code 3276, full range 9.5 and code 62258, so both ends keep a
    // margin.
    const float volts = p / r * 9.0f + 0.5f;
    return platform::TruncHeld<int32_t>(std::trunc(static_cast<double>(volts) * 65535.0 / 10.0));
}

int64_t ConditioningPiezoIncrement(float incr, float r, bool negative)
{
    if (!(r > 0.0f)) return 0;
    auto step = platform::TruncHeld<int64_t>(std::trunc(static_cast<double>(incr) / r * 0.9 * 65535.0 * 65536.0));
    // Two's complement in 32 bits: 65536 becomes 4294901760. Zero is left out, as 2^32 itself
    // would need a 33rd bit.
    if (negative && step != 0) step = 4294967296LL - step;
    return step;
}

std::string ConditioningStatus(const ConditioningPoint& p)
{
    // The level picks the label Ep1 or Ep2; the substrate potential is shown only with two
    // channels.
    const bool two = p.level != 0;
    if (!p.twoChannels) {
        return two ? platform::Format("X=%.4fum  Y=%.4fum  Ep2=%.3f  T2=%.3f  i=%.3e      ", p.x, p.y, p.probeE,
                                      p.holdTime, p.i1)
                   : platform::Format("X=%.4fum  Y=%.4fum  Ep1=%.3f  T1=%.3f  i=%.3e      ", p.x, p.y, p.probeE,
                                      p.holdTime, p.i1);
    }
    return two ? platform::Format("X=%.4fum  Y=%.4fum  Ep2=%.3f  Es2=%.3f  T2=%.3f  i1=%.3e  i2=%.3e     ", p.x, p.y,
                                  p.probeE, p.substrateE, p.holdTime, p.i1, p.i2)
               : platform::Format("X=%.4fum  Y=%.4fum  Ep1=%.3f  Es1=%.3f  T1=%.3f  i1=%.3e   i2=%.3e    ", p.x, p.y,
                                  p.probeE, p.substrateE, p.holdTime, p.i1, p.i2);
}

} // namespace qrx::probe
