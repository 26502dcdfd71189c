// The FT impedance run's tables and rules as data (see ac_impedance_ft.h).
#include <algorithm>
#include <cmath>

#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "run/ac/ac_impedance_ft.h"
#include "run/ac/ac_measure_point.h"

namespace qrx {

namespace {

// Stands in for a missing limit: every practical Low lies below 1e30, so the first row of
// kHighDecades is entered on High alone.
constexpr double kNoLowLimit = 1e30;

// Both limits are compared strictly, so a High of exactly 10000 stays out of the first row and one
// of exactly 1000 stays out of the second. The values fill FtHighDecade by position, so a change
// in the field order there must be repeated in each row.
constexpr FtHighDecade kHighDecades[kFtHighDecades] = {
    {2,
     10000.009765625,
     kNoLowLimit,
     2e-7f,
     10,
     512,
     1000.0f,
     1,
     0,
     1,
     1,
     100000.0f,
     -1,
     3,
     9.6f,
     6,
     127,
     8,
     1000,
     true,
     "Measuring 10-100K Hz  AutoSens=%4.0e    ",
     "Measuring 10-100K Hz  ManuSens=%4.0e    "},
    {3,
     1000.0,
     10000.0,
     2e-6f,
     5,
     1024,
     100.0f,
     1,
     0,
     2,
     2,
     10000.0f,
     0,
     2,
     9.0f,
     6,
     64,
     1,
     100,
     true,
     "Measuring 1-10K Hz  AutoSens=%4.0e    ",
     "Measuring 1-10K Hz  ManuSens=%4.0e    "},
    {4,
     100.0,
     1000.0,
     2e-5f,
     5,
     1024,
     10.0f,
     16,
     4,
     3,
     3,
     1000.0f,
     1,
     2,
     9.8f,
     7,
     16,
     1,
     10,
     false,
     "Measuring 100-1000 Hz  AutoSens=%4.0e    ",
     "Measuring 100-1000 Hz  ManuSens=%4.0e    "},
};

// In each row baseHz x stepFactor x 5120 comes to about 1, for instance 9.765625 x 2e-5 x 5120,
// which ties FtLowFrequency to FtLowStepPeriod; change the two together. In each conv pair the
// second number is the base-2 logarithm of the first, as in {8, 3} or {1024, 10}.
constexpr FtLowDecade kLowDecades[kFtLowDecades] = {
    {5,
     10.01,
     99.9,
     97.65624f,
     2e-6f,
     {{2, 3}, {2, 3}},
     12,
     3,
     10,
     {{1, 0}, {1, 0}, {1, 0}},
     true,
     100.0f,
     1,
     0,
     4.0f,
     8,
     "Freq=%.1fHz  Z=%.3e  Phase=%.1f  AutoSens=%4.0e   ",
     "Freq=%.1fHz  Z=%.3e  Phase=%.1f  ManuSens=%4.0e   ",
     false},
    {6,
     1.01,
     9.99,
     9.765625f,
     2e-5f,
     {{3, 3}, {3, 4}},
     6,
     3,
     1,
     {{8, 3}, {8, 3}, {8, 3}},
     true,
     10.0f,
     3,
     0,
     2.0f,
     11,
     "Freq=%.2fHz  Z=%.3e  Phase=%.1f  AutoSens=%4.0e      ",
     "Freq=%.2fHz  Z=%.3e  Phase=%.1f  ManuSens=%4.0e   ",
     false},
    {7,
     0.101,
     0.99,
     0.9765624f,
     2e-4f,
     {{5, 3}, {5, 4}},
     4,
     2,
     1,
     {{64, 6}, {128, 7}, {256, 8}},
     false,
     1.0f,
     4,
     0,
     2.0f,
     11,
     "Freq=%.3fHz  Z=%.3e  Phase=%.1f  AutoSens=%4.0e   ",
     "Freq=%.3fHz  Z=%.3e  Phase=%.1f  ManuSens=%4.0e   ",
     true},
    {8,
     0.0101,
     0.099,
     0.09765625f,
     0.002f,
     {{5, 4}, {6, 5}},
     4,
     2,
     1,
     {{512, 9}, {1024, 10}, {2048, 11}},
     false,
     0.1f,
     5,
     1,
     2.0f,
     11,
     "Freq=%.4fHz  Z=%.3e  Phase=%.1f  AutoSens=%4.0e   ",
     "Freq=%.4fHz  Z=%.3e  Phase=%.1f  ManuSens=%4.0e   ",
     true},
    {9,
     0.00101,
     0.0099,
     0.009765624f,
     0.02f,
     {{6, 5}, {7, 6}},
     4,
     1,
     1,
     {{8192, 13}, {16384, 14}, {32768, 15}},
     false,
     0.01f,
     6,
     2,
     2.0f,
     11,
     "Freq=%.5fHz  Z=%.3e  Phase=%.1f  AutoSens=%4.0e   ",
     "Freq=%.5fHz  Z=%.3e  Phase=%.1f  ManuSens=%4.0e   ",
     true},
    {10,
     0.000101,
     0.00099,
     0.0009765625f,
     0.2f,
     {{7, 6}, {8, 7}},
     4,
     1,
     1,
     {{65536, 16}, {65536, 16}, {65536, 16}},
     false,
     0.001f,
     7,
     2,
     2.0f,
     11,
     "Freq=%.6fHz  Z=%.3e  Phase=%.1f  AutoSens=%4.0e   ",
     "Freq=%.6fHz  Z=%.3e  Phase=%.1f  ManuSens=%4.0e   ",
     true},
    {11,
     0.0000101,
     0.000099,
     0.00009765624f,
     2.0f,
     {{8, 8}, {8, 8}},
     12,
     1,
     1,
     {{65536, 16}, {65536, 16}, {65536, 16}},
     false,
     0.0001f,
     8,
     2,
     2.0f,
     11,
     "Freq=%.6fHz  Z=%.3e  Phase=%.1f  AutoSens=%4.0e   ",
     "Freq=%.6fHz  Z=%.3e  Phase=%.1f  ManuSens=%4.0e   ",
     true},
};

// The row limits are doubles, so the comparison happens in double: a float Low of 99.9 widens to
// about 99.9000015 and is not below the limit 99.9.
double Wide(float x) { return static_cast<double>(x); }

} // namespace

// Turns the rms setting into a peak and a 16-bit code of seven times that peak in steps of 0.0001.
// An rms of 0.1 gives a peak of 0.141421, then 9899.495 + 0.1, cut to 9899.
FtAmplitude FtAmplitudeFor(float rms)
{
    FtAmplitude a;
    a.rms = rms;
    a.peak = rms / 0.70710677f;
    // The cap is 6.553 / 7 = 0.936143, which brings the code to 65530 and so keeps it within 16
    // bits. The rms is derived again from the capped peak so that both describe the same signal.
    if (7.0f * a.peak > 6.553f) {
        a.peak = 0.93614286f;
        a.rms = a.peak * 0.70710677f;
        a.limited = true;
    }
    a.code = SaturatingTrunc(static_cast<double>(7.0f * a.peak * 10000.0f + 0.1f));
    return a;
}

// Table 0 is the sum of the tones, table 1 a single sine of 5120 entries, and other numbers give
// the flat zero code 32768. The signal is subtracted from the zero code, so with peak 0.1 and step
// 0.0001 entry 1280 of table 1 is 32768 - 1000 = 31768.
uint16_t FtTableEntry(int table, int j, float peak, float step)
{
    float s = 0.0f;
    if (table == 0) {
        for (int k = 0; k < kFtTones; ++k) {
            // 0.0012271845 is 2 pi / 5120, so a tone of bin b completes b whole periods in 5120
            // entries and the table can repeat without a jump. 0.017453292 converts the phase from
            // degrees to radians.
            const float arg = static_cast<float>(j) * static_cast<float>(kFtToneBins[k]) * 0.0012271845f +
                              static_cast<float>(kFtTonePhases[k]) * 0.017453292f;
            s += std::sin(arg) * peak;
        }
    } else if (table == 1) {
        s = std::sin(static_cast<float>(j) / 5120.0f * 2.0f * 3.1415927f) * peak;
    } else {
        return 32768;
    }
    const float q = s / step;
    const double code = 32768.0 - static_cast<double>(q) + 0.001;
    // With a step of 0 the quotient is not a number only where s is 0; a positive s drives the
    // code to minus infinity and gives 0, a negative one gives 65535. Both limits must be tested
    // before the conversion to 16 bits.
    if (!(code > 0.0)) return 0; // also a step of 0 (not a number)
    if (code >= 65535.0) return 65535;
    return platform::TruncHeld<uint16_t>(code);
}

// ---- above 100 Hz ---------------------------------------------------------------------------------

const FtHighDecade& FtHighDecadeOf(int d) { return kHighDecades[std::clamp(d, 0, kFtHighDecades - 1)]; }

// A row counts as soon as the range overlaps it: High 5000 and Low 50 skip the first row and enter
// the other two.
bool FtEntersHighDecade(int d, float high, float low)
{
    const FtHighDecade& h = FtHighDecadeOf(d);
    return Wide(high) > h.highAbove && Wide(low) < h.lowBelow;
}

// Dividing by 1.024 makes a bin of 1024 correspond to 1000 x toneScale. An index outside the tones
// is clamped to the nearest one.
float FtToneFrequency(int d, int k)
{
    return static_cast<float>(kFtToneBins[std::clamp(k, 0, kFtTones - 1)]) * FtHighDecadeOf(d).toneScale /
           1.0240000486f;
}

std::string FtHighStatusLine(int d, bool manual, float ampsPerVolt)
{
    const FtHighDecade& h = FtHighDecadeOf(d);
    return platform::Format(manual ? h.manualStatus : h.autoStatus, static_cast<double>(ampsPerVolt));
}

// ---- below 100 Hz ---------------------------------------------------------------------------------

const FtLowDecade& FtLowDecadeOf(int d) { return kLowDecades[std::clamp(d, 0, kFtLowDecades - 1)]; }

// Zero points per decade switches the row off even when the frequency range overlaps it.
bool FtEntersLowDecade(int d, float high, float low, int pointsPerDecade)
{
    const FtLowDecade& l = FtLowDecadeOf(d);
    return pointsPerDecade != 0 && Wide(high) > l.highAbove && Wide(low) < l.lowBelow;
}

float FtLowFrequency(int d, int k)
{
    // The frequency the step period plays: 5120 entries of r_k x the decade's step make one
    // period. (Naming the 10-100 Hz steps by the ratio cut to one decimal would store up to 5 %
    // beside the frequency measured: 69.75 Hz for the 66.43 Hz played at r = 1.47.)
    return FtLowDecadeOf(d).baseHz / kDecadeRatios[std::clamp(k, 0, kFtTones - 1)];
}

// The time per table entry, the counterpart of FtLowFrequency: in the first row r = 1.47 gives
// 2.94e-6, and 5120 entries then last 0.01505 s, one period of 66.43 Hz.
float FtLowStepPeriod(int d, int k)
{
    return kDecadeRatios[std::clamp(k, 0, kFtTones - 1)] * FtLowDecadeOf(d).stepFactor;
}

// The stride is 12 divided by the points per decade where that divides evenly; 5 shares the stride
// of 6, and other counts use every step.
int FtLowStride(int pointsPerDecade)
{
    switch (pointsPerDecade) {
    case 1: return 12;
    case 2: return 6;
    case 3: return 4;
    case 4: return 3;
    case 5:
    case 6: return 2;
    default: return 1;
    }
}

// Three points per decade in a strided row select steps 0, 4, 8 and so on below kFtTones. A row
// that is not strided ignores the setting and lists every step.
std::vector<int> FtLowSteps(int d, int pointsPerDecade)
{
    const int stride = FtLowDecadeOf(d).strided ? FtLowStride(pointsPerDecade) : 1;
    std::vector<int> steps;
    for (int k = 0; k < kFtTones; k += stride) steps.push_back(k);
    return steps;
}

// The average is either a duration, multiplied by f to give periods, or the count itself. The
// 0.001 keeps a count stored slightly below an integer from losing one period. The result can be
// 0, since 0.5 Hz x 1 is cut to 0.
int FtLowPeriods(int d, float f, float average)
{
    const float h = FtLowDecadeOf(d).periodsByFrequency ? f * average : average + 0.001f;
    return std::max(SaturatingTrunc(static_cast<double>(h)), 0);
}

// Steps below filterSplitK take the first filter pair, the others the second.
FtFilterPair FtLowFilters(int d, int k)
{
    const FtLowDecade& l = FtLowDecadeOf(d);
    const int* p = l.filters[k < l.filterSplitK ? 0 : 1];
    return {p[0], p[1]};
}

// Each conv pair serves four neighbouring steps, so step 5 uses pair 1. The clamp on k also bounds
// the index into the pairs.
FtConv FtLowConv(int d, int k)
{
    const int* c = FtLowDecadeOf(d).conv[std::clamp(k, 0, kFtTones - 1) / 4];
    return {c[0], c[1]};
}

// The four values must keep this order, because both formats of each row print frequency,
// magnitude, phase and sensitivity in turn.
std::string FtLowStatusLine(int d, bool manual, float hz, float zmag, float phase, float ampsPerVolt)
{
    const FtLowDecade& l = FtLowDecadeOf(d);
    return platform::Format(manual ? l.manualFormat : l.autoFormat, static_cast<double>(hz), static_cast<double>(zmag),
                            static_cast<double>(phase), static_cast<double>(ampsPerVolt));
}

// ---- impedances -----------------------------------------------------------------------------------

FtImpedance FtToneImpedance(float vr, float vi, float ir, float ii)
{
    // Complex division of voltage by current: the numerator is multiplied by the conjugate of the
    // current and divided by its squared magnitude. A voltage of 2 + 0j over a current of 0 + 1j
    // gives 0 - 2j.
    FtImpedance z;
    const float m2 = ir * ir + ii * ii;
    // Written as a negated comparison so that a not-a-number current leaves here together with a
    // zero one, before the division.
    if (!(m2 > 0.0f)) return z;
    z.zre = (vr * ir + vi * ii) / m2;
    z.zim = (vi * ir - vr * ii) / m2;
    z.ok = std::isfinite(z.zre) && std::isfinite(z.zim);
    return z;
}

// Divides 2/pi x peak, the mean of a half sine, by the complex value n + jo. Peak 1 with n = o =
// 0.5 gives 0.63662 - 0.63662j.
FtImpedance FtQuadratureImpedance(float peak, float n, float o)
{
    FtImpedance z;
    const float m2 = n * n + o * o;
    if (!(m2 > 0.0f)) return z;
    z.zre = peak * 0.63661999f * n / m2;
    z.zim = -peak * 0.63661999f * o / m2;
    z.ok = std::isfinite(z.zre) && std::isfinite(z.zim);
    return z;
}

// ---- run-time estimate ----------------------------------------------------------------------------

float FtRunTimeEstimate(const FtEstimateInput& in, int speed)
{
    const double high = Wide(in.high), low = Wide(in.low);
    auto inRange = [&](double lower, double upper) { return high > lower && low < upper; };
    // Bands are numbered from 1 while the arrays start at 0, so band 5 reads element 4.
    auto p = [&](int band) { return static_cast<float>(in.pointsPerDecade[band - 1]); };
    auto a = [&](int band) { return in.average[band - 1]; };
    float t = 0.0f;
    // Only speeds 0 and 1 add the fixed start time and the bands above 1 Hz; other values leave
    // just the slow decades summed below.
    if (speed == 0 || speed == 1) {
        const bool fast = speed == 1;
        t += fast ? 4.0f : 5.0f;
        if (inRange(10000, 100000)) t += fast ? 19.0f : 22.0f;
        if (inRange(1000, 10000)) t += fast ? 12.0f : 14.0f;
        if (inRange(100, 1000)) t += fast ? 24.0f : 27.0f;
        // The cost is for twelve points and is scaled to the number chosen: at speed 1, an average
        // of 2 and 12 points give (12.2 + 16) / 12 x 12 = 28.2.
        if (inRange(10, 100)) t += ((a(5) - 1.0f) * (fast ? 12.2f : 12.5f) + 16.0f) / 12.0f * p(5);
        if (inRange(1, 10)) t += ((a(6) - 1.0f) * 11.9f + 14.0f) / 12.0f * p(6);
    }
    // Starts at the third row because bands 5 and 6, the first two, are handled above.
    for (int d = 2; d < kFtLowDecades; ++d) {
        const FtLowDecade& l = FtLowDecadeOf(d);
        if (!(high > l.highAbove && low < l.lowBelow)) continue;
        for (int k = 0; k < kFtTones; ++k) {
            const float f = FtLowFrequency(d, k);
            // A point lasts its averaged periods plus 0.3 s: 2 periods at 0.1 Hz add 20.3 s. Steps
            // exactly on a limit are not counted.
            if (Wide(f) > low && Wide(f) < high) t += a(l.band) / f + 0.3f;
        }
    }
    return t;
}

} // namespace qrx
