#include "run/secm/secm_curves.h"
#include "platform/text/checked_number.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qrx {

float ScanCurveIncrement(float travel, float increment)
{
    if (!(increment > 0.0f)) return increment;
    const float s = std::fabs(travel);
    while (s / increment >= 64000.0f) increment *= 2.0f;
    return increment;
}

int32_t ScanCurvePointCount(float travel, float increment)
{
    if (!(increment > 0.0f)) return 0;
    const float n = std::fabs(travel) / increment + 0.001f;
    return n >= 2.0e9f ? 2000000000 : platform::TruncHeld<int32_t>(n);
}

ApproachStopLevels ApproachStopLevelsOf(int stopMode, float ratioPercent, float absolute, float i0Magnitude)
{
    const float t = stopMode == 1 ? absolute / i0Magnitude : ratioPercent / 100.0f;
    ApproachStopLevels l;
    if (t > 1.0f) {
        l.hi = t;
        l.lo = 0.75f;
    } else {
        l.hi = 1.25f;
        l.lo = t;
    }
    return l;
}

ApproachStepLaw MakeApproachStepLaw(float maxIncr, float ratioPercent, ApproachStopLevels levels)
{
    ApproachStepLaw law;
    law.maxIncr = maxIncr;
    law.ratioPercent = ratioPercent;
    law.levels = levels;
    law.lastStep = maxIncr;
    return law;
}

float ApproachStepLaw::Next(float r)
{
    r2 = r1;
    r1 = r0;
    r0 = r;
    // Gains from the largest step: far from the surface the ratio barely moves and the step
    // stays at its largest; as the ratio departs from 1 the step shrinks toward the stop.
    const float kp = 4.0f * maxIncr, kd = 8.0f * maxIncr, k2 = 4.0f * maxIncr / 50.0f;
    auto d = [&](float setpoint) { return (r0 - r1) * kd + (r0 - setpoint) * kp + (r0 - 2.0f * r1 + r2) * k2; };
    float f = 0.0f;
    if (r0 > 0.9f && r0 < 1.1f) {
        f = d(ratioPercent / 100.0f);
        if (ratioPercent > 100.0f) f = -f;
    } else if (r0 > 1.0f) {
        f = -d(levels.hi);
    } else {
        f = d(levels.lo);
    }
    if (f < 0.0f) f = 0.9f * lastStep;
    if (f < 0.005f) f = 0.005f;
    if (f > maxIncr) f = maxIncr;
    lastStep = f;
    return f;
}

int32_t ApproachConversions(float incrTime, bool fastOnStepper, int lineFrequency, float samplePeriod)
{
    const bool fifty = lineFrequency == 50;
    const float mains = fifty ? 0.02f : 0.0166667f;
    const float u = fastOnStepper ? 1.0f : 2.0f;
    float c = incrTime * u / mains;
    if (c > 1.0f) c = std::trunc(c + 0.0001f);
    float s = samplePeriod > 0.0f ? c * mains / samplePeriod : 1.0f;
    if (fifty && s > 65536.0f) s = 60000.0f;
    if (!fifty && s > 65535.0f) s = 58333.0f;
    // A reading of no conversions would divide by zero.
    return std::max<int32_t>(1, platform::TruncHeld<int32_t>(std::trunc(std::max(s, 0.0f) + 0.499f)));
}

bool ApproachStore::Offer(float* x, float* y, float* y2, int32_t capacity, float xv, float yv, float y2v)
{
    if (capacity < 4 || !x || !y) return false;
    if (--countdown > 0) return false;
    x[next] = xv;
    y[next] = yv;
    if (y2) y2[next] = y2v;
    countdown = stride;
    ++next;
    if (next >= capacity - 1) {
        // Full: pairs become their means, so the curve keeps its whole length at half the
        // density, and from now on only every second point (then every fourth, ...) is kept.
        const int32_t half = capacity / 2;
        for (int32_t j = 0; j <= half - 2; ++j) {
            x[j] = (x[2 * j] + x[2 * j + 1]) / 2.0f;
            y[j] = (y[2 * j] + y[2 * j + 1]) / 2.0f;
            if (y2) y2[j] = (y2[2 * j] + y2[2 * j + 1]) / 2.0f;
        }
        next = half - 1;
        stride *= 2;
        countdown = stride;
    }
    return true;
}

void MoveSecondChannelBehind(float* x, float* y, int32_t k, int32_t half)
{
    if (!x || !y || k <= 0) return;
    // The second channel may overlap where it goes (k > half never happens: the capacity of a
    // two-channel run is half the buffer), so it is copied through a scratch array.
    std::vector<float> second(y + half, y + half + k);
    for (int32_t j = 0; j < k; ++j) {
        x[k + j] = x[j];
        y[k + j] = second[static_cast<size_t>(j)];
    }
}

} // namespace qrx
