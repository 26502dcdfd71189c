/*
 * Turns intervals, frequencies and cycle counts into step sizes and integer words, and conversion
 * sums into volts. The functions are independent of each other; those that make whole numbers
 * truncate, often after adding a small offset.
 */
#include "run/dc/unlisted_loops.h"
#include "platform/text/checked_number.h"

#include <algorithm>
#include <cmath>

namespace qrx::unlisted {

float SisecmSweepInterval(float entered, float span, float segments, int32_t halfPoints)
{
    float s = static_cast<float>(platform::TruncHeld<int32_t>(entered / 0.001f + 0.49f)) * 0.001f;
    // A run that does not fit half the buffers takes whole millivolts more per point.
    const float wanted = s > 0.0f ? span * segments / s : 0.0f;
    // The negated test also sends a NaN count into the widening. With 2 V in total and 1000
    // points, 1 mV needs 2000 points, so wide becomes 3 mV.
    if (!(wanted <= static_cast<float>(halfPoints))) {
        const int32_t perMillivolt = std::max<int32_t>(halfPoints / 1000, 1);
        float wide =
            static_cast<float>(platform::TruncHeld<int64_t>(span * segments / static_cast<float>(perMillivolt))) /
                1000.0f +
            0.001f;
        wide = std::min(wide, 0.02f);
        s = std::max(s, wide);
    }
    return s;
}

float SisecmRoundStepInterval(float interval)
{
    float unit = 0.0f;
    if (interval > 0.0001f && interval <= 0.001f) unit = 0.00001f;
    else if (interval > 0.001f && interval <= 0.01f) unit = 0.0001f;
    if (unit == 0.0f) return interval;
    const float q = interval / unit;
    const float n = static_cast<float>(platform::TruncHeld<int32_t>(q + 1e-6f));
    // A quotient just under a whole number still ends on it, through n + 1. For 0.000234, q is
    // 23.4 and the result 0.00024.
    return q - n > 0.001f ? (n + 1.0f) * unit : n * unit;
}

CycleWords SwgCycleWords(double cycles)
{
    CycleWords w;
    // The cap lies below 2^48, so high fits 16 bits; infinity gives 0, not the cap. 70000 splits
    // into middle 1, low 4464.
    const double c = std::isfinite(cycles) ? std::clamp(cycles, 0.0, 1e14) : 0.0;
    const auto n = platform::TruncHeld<uint64_t>(c);
    if (n < 65535u) {
        w.low = static_cast<int32_t>(n);
        return w;
    }
    w.high = static_cast<int32_t>(n >> 32);
    w.middle = static_cast<int32_t>((n >> 16) & 0xFFFFu);
    w.low = static_cast<int32_t>(n & 0xFFFFu);
    return w;
}

int32_t SmplClockWord(float sampleInterval)
{
    // The offset keeps a product just below a whole tick from losing one: 1 us gives 100 ticks,
    // word 156.
    const float ticks = sampleInterval * 1e8f + 0.001f;
    return 256 - platform::TruncHeld<int32_t>(ticks);
}

int32_t SmplDiagnosticDivider(float hz)
{
    int32_t best = 50;
    float bestRatio = 100.0f;
    for (int32_t p = 50; p <= 254; ++p) {
        const float c = static_cast<float>(p) / 5e7f * 2048.0f * hz;
        const float d = std::trunc(c);
        const float below = d > 0.0f ? c / d : INFINITY;
        const float above = c / (d + 1.0f);
        const float r = std::fabs(below - 1.0f) <= std::fabs(above - 1.0f) ? below : above;
        // Strict comparison keeps the smaller divider on a tie: at 1000 Hz, 122 and 244 both give
        // 0.99942, and 122 stays.
        if (std::fabs(r - 1.0f) < std::fabs(bestRatio - 1.0f)) {
            bestRatio = r;
            best = p;
        }
    }
    return best;
}

float LvdtVolts(float a, float b)
{
    constexpr float kSums = 25000.0f, kFullScale = 2.5f;
    // Mean code 32768 is 0 V; 49152 gives 1.25 V.
    const float va = (a / kSums - 32768.0f) * kFullScale / 32768.0f;
    const float vb = (b / kSums - 32768.0f) * kFullScale / 32768.0f;
    return va / 2.0f - vb / 2.0f;
}

} // namespace qrx::unlisted
