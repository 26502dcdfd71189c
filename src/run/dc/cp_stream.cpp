// The status-byte stream of the current-controlled runs and the set-up both loops share.
#include "run/dc/cp_stream.h"

#include <algorithm>
#include <cmath>

#include "link/data_mode.h"
#include "platform/text/checked_number.h"
#include "run/run_engine.h"

namespace qrx::cpstream {

namespace {
constexpr float kRangeStep = 0.1f;
// A value that a whole number of steps reaches but for rounding takes that number.
constexpr float kStepSlack = 0.001f;
constexpr float kThresholdVoltsLimit = 9.999f;
constexpr float kLargestSum = 65535.0f;
} // namespace

int ValueWidth(int mode)
{
    switch (mode) {
    case 3:
    case 13:
    case 18: return 3;
    case 4:
    case 14:
    case 19: return 4;
    default: return 2;
    }
}

bool HasDroppedByte(int mode) { return mode == 1 || mode == 11 || mode == 16; }

// Word 172 is tested after each read because a reader also returns on a stop, and its result is
// then no real value. The status is stored first, so after false the record can hold a new status
// beside old values.
bool ReadRecord(CRunEngine& e, platform::DeviceContext* dc, int mode, bool dual, bool update, Record& rec)
{
    ParamBlock& b = e.m_block;
    const int status = e.AwaitByte(dc);
    if (status < 0 || status == kDataEndStatus || b.I(172)) return false;
    rec.status = status;
    // The byte the averaging modes put ahead of the value is awaited like any other.
    if (HasDroppedByte(mode) && (e.AwaitByte(dc) < 0 || b.I(172))) return false;
    const int width = ValueWidth(mode);
    rec.r1 = e.ReadValue(dc, width);
    if (b.I(172)) return false;
    if (dual) {
        rec.r2 = e.ReadValue(dc, width);
        if (b.I(172)) return false;
    }
    if (update) e.UpdateRunDisplay(dc);
    return true;
}

float SelectPotentialGain(CRunEngine& e, bool select)
{
    ParamBlock& b = e.m_block;
    // The larger limit decides, and g brings it up towards the input range: 0.5 V takes stage 215
    // and g = 10, giving 5 V on the 10 V range; 0.15 V takes the same stage with range 0, giving
    // 1.5 V; 0.05 V takes two stages and g = 100, giving 5 V.
    const float m = std::max(std::fabs(e.m_fHighE), std::fabs(e.m_fLowE));
    int range = 1; // 10 V
    float g = 1.0f;
    b.I(213) = b.I(214) = b.I(215) = 0;
    if (!select || m >= 2.2f) {
    } else if (m >= 0.95f) {
        range = 0;
    } else if (m >= 0.22f) {
        b.I(215) = 1;
        g = 10.0f;
    } else if (m >= 0.095f) {
        range = 0;
        b.I(215) = 1;
        g = 10.0f;
    } else {
        b.I(214) = b.I(215) = 1;
        g = 100.0f;
    }
    e.SetGainStages(b.I(213), b.I(214), b.I(215));
    e.SetRanges(range, 1);
    e.SleepMs(5);
    return g;
}

// Word 465 has to be set by ChooseDataMode first, and g has to be the factor that
// SelectPotentialGain returned.
void SetLimitThresholds(CRunEngine& e, float g)
{
    ParamBlock& b = e.m_block;
    auto put = [&](int word, float limit) {
        float v = -limit * g * b.F(76) + b.F(74);
        v = std::clamp(std::isfinite(v) ? v : 0.0f, -kThresholdVoltsLimit, kThresholdVoltsLimit);
        // 0 V is mid scale, 32768 per conversion: with N = 100 that makes 3276800, stored as low
        // half 0 and high half 50.
        const double t = (static_cast<double>(v) * 32768.0 / b.F(106) + 32768.0) * b.F(465);
        const uint32_t raw =
            std::isfinite(t) && t > 0.0 ? platform::TruncHeld<uint32_t>(std::min(t, 4294967295.0)) : 0u;
        b.I(word) = static_cast<int32_t>(raw & 0xFFFF);
        b.I(word + 1) = static_cast<int32_t>(raw >> 16);
    };
    put(321, e.m_fLowE);
    put(323, e.m_fHighE);
}

void ChooseDataMode(CRunEngine& e, float iv, bool powerOfTwo)
{
    ParamBlock& b = e.m_block;
    b.I(289) = 0;
    if (iv < b.F(468)) {
        b.I(295) = 1;
        b.I(288) = 1;
        if (powerOfTwo) e.ChooseSampleCount(iv - 2e-6f);
        b.F(465) = 1.0f;
        return;
    }
    b.I(295) = 3;
    // The time left after sending three bytes, divided by the time of one conversion, is the
    // number of conversions that fit. Above 255 a fourth byte is sent, so the count is worked out
    // again with its time taken off too.
    float r = (iv - 3.0f * b.F(466)) / b.F(73);
    if (r > 255.0f) {
        b.I(295) = 4;
        r = std::min((iv - 4.0f * b.F(466)) / b.F(73), kLargestSum);
    }
    // A window shorter than one conversion still sums one: a count of 0 divides by nothing.
    if (!(r >= 1.0f)) r = 1.0f;
    b.I(288) = platform::TruncHeld<int32_t>(r);
    b.F(465) = static_cast<float>(b.I(288));
}

void CompactPairs(float* X, float* Y, int first, int m)
{
    // Working forward in place is possible because slot q never lies beyond the pair at 2q and 2q
    // + 1 being read. Times 1, 2, 3, 4 with values 1, 3, 5, 7 become times 2, 4 with values 2, 6;
    // an odd last point is left out.
    for (int q = 0; q < m / 2; ++q) {
        X[first + q] = X[first + 2 * q + 1];
        Y[first + q] = (Y[first + 2 * q] + Y[first + 2 * q + 1]) / 2.0f;
    }
}

void CompactValues(float* Y, int first, int m)
{
    for (int q = 0; q < m / 2; ++q) Y[first + q] = (Y[first + 2 * q] + Y[first + 2 * q + 1]) / 2.0f;
}

bool GrowPotentialRange(float v, float& yMin, float& yMax)
{
    if (!std::isfinite(v)) return false;
    bool grown = false;
    if (v > yMax) {
        // From an edge of 0.5 V a value of 0.72 V needs 2.2 steps, rounded up to 3, so the edge
        // moves to 0.8 V.
        yMax += std::ceil((v - yMax) / kRangeStep - kStepSlack) * kRangeStep;
        // The slack can leave the edge one step short: from 0.5 V, a value of 0.70005 V gives two
        // steps and 0.7 V, and this adds the third.
        if (yMax < v) yMax += kRangeStep;
        grown = true;
    }
    if (v < yMin) {
        yMin -= std::ceil((yMin - v) / kRangeStep - kStepSlack) * kRangeStep;
        if (yMin > v) yMin -= kRangeStep;
        grown = true;
    }
    return grown;
}

} // namespace qrx::cpstream
