// The sequence table's shared pieces: sample counts, the potential window and the timer slots.
#include "run/dc/step_table.h"

#include <algorithm>
#include <cmath>

#include "platform/text/checked_number.h"
#include "run/run_engine.h"

namespace qrx::steptable {

namespace {
constexpr float kCoarseStep = 0.0002f;
constexpr float kDacReachCodes = 32767.0f;
constexpr float kCoarseThreshold = 0.0001001f;
constexpr int kRunErrorPotentialSpan = 18;
constexpr uint32_t kDropSettleMs = 600;
constexpr uint32_t kLastDropSettleMs = 100;
} // namespace

int32_t CyclesOf(float segments)
{
    // The negated test sends NaN to 0 too.
    if (!(segments >= 1.0f)) return 0;
    return platform::TruncHeld<int32_t>(std::min(segments, 1.0e6f));
}

int32_t SamplesOf(float span, float interval)
{
    // The 0.001 makes up for rounding: a quotient of 99.9995 counts as 100 samples.
    const double n = static_cast<double>(span) / static_cast<double>(interval) + 0.001;
    if (!(n >= 0.0) || !std::isfinite(n)) return 0;
    return platform::TruncHeld<int32_t>(std::min(n, 2.0e9));
}

float DoubledUntil(float span, float interval, double most)
{
    // For 100 s at 0.001 s and at most 65535 samples, one doubling to 0.002 s gives 50,000. A zero
    // or negative interval is returned as it is.
    for (int k = 0; k < 64 && interval > 0.0f && static_cast<double>(span) / interval > most; ++k) interval *= 2.0f;
    return interval;
}

bool PlacePotentials(CRunEngine& e, float lo, float hi, float initE, float& shift)
{
    ParamBlock& b = e.m_block;
    const float span = hi - lo;
    if (span > b.F(105)) {
        b.F(102) = kCoarseStep;
        // The coarse step reaches 0.0002 * 32767 = 6.5534 V to either side.
        b.F(103) = b.F(102) * kDacReachCodes;
    }
    if (span > 2.0f * b.F(105)) {
        e.ShowRunError(kRunErrorPotentialSpan);
        return false;
    }
    const float reach = b.F(103);
    shift = 0.0f;
    // With a reach of 6.5534 V, a window of -2..8 V gets a shift of 1.4466 V and lies at
    // -3.4466..6.5534 V on E1; the bias supplies the rest.
    if (hi > reach) shift = hi - reach;
    if (lo < -reach) shift = lo + reach;
    b.F(458) = initE - shift;
    b.F(459) = shift;
    if (b.F(102) > kCoarseThreshold) e.SetERange(0);
    e.SetPotentials(b.F(458), b.F(459));
    return true;
}

void CopyTimerSlot(CRunEngine& e, int slot)
{
    ParamBlock& b = e.m_block;
    // Copies whatever the last SetTimerWords call left, so the caller must set the interval first.
    b.I(332 + slot) = b.I(258);
    b.I(344 + slot) = b.I(263);
    b.I(356 + slot) = b.I(264);
}

void MercuryDrops(CRunEngine& e)
{
    for (int k = 0; k < e.m_nDropCount; ++k) {
        e.NewMercuryDrop();
        e.Wait(k + 1 < e.m_nDropCount ? kDropSettleMs : kLastDropSettleMs);
    }
}

} // namespace qrx::steptable
