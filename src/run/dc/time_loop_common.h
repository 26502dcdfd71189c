// Small pieces the time-based loops share (chronoamperometry, chronocoulometry, i-t, AC
// amperometry, open circuit potential): interval quantisation, the value width of a data
// mode, the drawing of one value and the growth of the time axis.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/device_context.h"

namespace qrx {

class CRunEngine;

namespace timeloop {

// `t` rounded to a whole number of `unit`: up to the next whole unit unless it lies less than
// a thousandth of a unit above one (q and the unit in single precision).
float QuantiseToUnit(float t, float unit);

// Bytes of one value of the time loops' data modes (2 for the single conversions and
// averages, 3, 4 or 5 for the sums; the two-channel modes are the single modes plus 20, the
// integrator modes of chronocoulometry 10 to 12).
int ValueWidthOfMode(int mode);

// The run's value as the live plot shows it: rescale (unless `rescale` is false) and draw the
// point wrapped into the present pane's range.
void PlotValue(CRunEngine& e, platform::DeviceContext* dc, float x, float y, bool rescale = true);

// Draws the axes of the present pane (titles set first), with a fresh background when `fill`.
void DrawAxes(CRunEngine& e, platform::DeviceContext* dc, bool fill);

// The time of the `n`th sample `interval` apart, worked out in double precision: times added up
// sample by sample in single precision drift by hundreds of samples over a long run, and a
// run's times are those its data file gives back.
inline float TimeOfSample(int64_t n, float interval)
{
    return static_cast<float>(static_cast<double>(n) * static_cast<double>(interval));
}

// The end of the time axis after a time `te` has passed it: doubled, and the run time plus ten
// intervals once doubling would overshoot the run time by more than half an interval.
float GrownTimeAxisEnd(float end, float te, float runTime, float interval);

// The charge of chronocoulometry through the integrator when odd readings mark its resets.
// At a marked point the charge steps by 0.06 V worth of charge against the sign of the
// previous reading, carries on with its last increment for that point and the next, and
// from then on follows the reading plus the charge at the reset. The charges before the
// first point count as 0.
class MarkedCharge {
public:
    // Point i: `mark` a reset, `v` the reading (V, baseline off), `k` the C/V over the
    // capacitor factor; updates the charge Q and the baseline z (0 after a reset).
    void Update(int i, bool mark, float v, float k, float& Q, float& z);

private:
    float q1_ = 0.0f, q2_ = 0.0f; // the charges of the two previous points
    float prev_ = 0.0f, offset_ = 0.0f;
    int countdown_ = 0;
};

} // namespace timeloop
} // namespace qrx
