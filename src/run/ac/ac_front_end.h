// The AC front end as data: the potential range for a waveform's largest excursion, the
// potential-channel gain for an AC amplitude, the split of a current sensitivity into a
// feedback-resistor code and x10 gain stages by frequency (single-frequency and FT tables), the
// RC filter decade of a frequency and the settling wait after a filter change.
//
// Every frequency and potential here is a single-precision value compared with a
// double-precision limit written with a small excess (100000.1, 0.0890 ...): the float is
// widened before the comparison, so 0.089f (0.0890000015) lies above 0.089.
#pragma once

#include <cstdint>

namespace qrx {

// ---- potential range and potential gain -----------------------------------------------------

// The potential range code 0..5 whose span just holds `largest` volts: 0 above 3.2767 V, 1 above
// 0.58 V, 2 above 0.089 V, 3 above 0.045 V, 4 above 0.0089 V, 5 below. -1 for a value that is not
// a number (the range is then left as it is).
int PotentialRangeFor(float largest);

// The x10 stages of the potential channel (or of the current channel in the FT mode) for an AC
// peak of `peak` volts at `hz` in measurement mode `mode` (0 FT, 1 single frequency, 2
// galvanostatic), and their total gain 1, 10, 100 or 1000.
struct StageChoice {
    int s1 = 0, s2 = 0, s3 = 0;
    float gain = 1.0f;
};
StageChoice PotentialGainFor(float peak, float hz, int mode);

// ---- sensitivity, gain stages and filters -----------------------------------------------------

// Highest sensitivity index.
inline constexpr int kMaxSensIndex = 12;

// A resistor code with its gain stages, as the one word of the cell configuration command:
// code + 16 s1 + 32 s2 + 64 s3.
struct GainSplit {
    int code = 0;
    int s1 = 0, s2 = 0, s3 = 0;
    int Word() const { return code + 16 * s1 + 32 * s2 + 64 * s3; }
};

// The table split of sensitivity index `index` at `hz` for the single-frequency measurement
// (before the hardware options). An index of 0 or below is the code itself without stages; one
// above 12 is taken as 12.
GainSplit GainSplitFor(int index, float hz);
// The same for the FT (multi-frequency) mode; never a negative code.
GainSplit GainSplitFtFor(int index, float hz);

// The filter decade of a frequency: 3 above 100 kHz, one more per decade down to 13 above
// 0.00001 Hz, and 0 at or below 0.00001 Hz.
int FilterDecadeFor(float hz);
// The first RC filter code for a decade and resistor code: decade - code, at most 6, 0 below 1.
int RcCodeFor(int decade, int code);
// shift + 5 - code, clamped to 0..6.
int FilterCodeForShift(int shift, int code);

// The wait after an RC filter change by s = RC code + resistor code; `pumping` waits keep the
// window alive and see Stop.
struct SettlingWait {
    uint32_t ms = 0;
    bool pumping = false;
};
SettlingWait SettlingWaitFor(int sum);

} // namespace qrx
