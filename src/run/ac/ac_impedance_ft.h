// The multi-frequency (FT) impedance run as data: the twelve tones of the multi-sine, the three
// decades measured at once above 100 Hz (10-100 kHz, 1-10 kHz, 100-1000 Hz), the seven decades
// measured one frequency at a time below it (10-100 Hz down to 0.00001-0.0001 Hz), the entries
// of the four tables the run uploads, its amplitude limit, the run-time estimate and the status
// lines.
//
// The run itself is CRunEngine::RunImpedanceFt (ac_impedance_ft.cpp): above 100 Hz the
// instrument plays the multi-sine, records the current and then the potential of one table
// period (command 56) and the run takes the twelve impedances from two FFTs; below 100 Hz it
// plays the single sine with a step period per frequency and answers four quarter sums
// (command 55), which give the in-phase and quadrature current against the known amplitude.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrx {

inline constexpr int kFtTones = 12;
inline constexpr int kFtHighDecades = 3;
inline constexpr int kFtLowDecades = 7;

// Cycles of tone k per table period (and its FFT bin), and its start phase in degrees.
inline constexpr int kFtToneBins[kFtTones] = {99, 83, 68, 56, 47, 38, 32, 26, 22, 18, 15, 12};
inline constexpr int kFtTonePhases[kFtTones] = {75, 282, 145, 211, 47, 345, 184, 258, 310, 106, 324, 12};
// The frequency of step k of a decade below 100 Hz is the decade's base divided by r_k.
inline constexpr float kDecadeRatios[kFtTones] = {1.0f,  1.21f, 1.47f, 1.78f, 2.15f, 2.61f,
                                                  3.16f, 3.83f, 4.64f, 5.62f, 6.81f, 8.25f};

// Where the uploaded tables lie: the multi-sine (one period of 5120 entries from address 0),
// the single sine (5120 entries a period and 100 more) and two short tables of mid-scale.
inline constexpr int kFtTablePeriod = 5120;
inline constexpr int kFtSingleSineAddress = 23232;
struct FtTableSpec {
    int count = 0;
    int address = 0;
};
inline constexpr FtTableSpec kFtTables[4] = {{5121, 0}, {5220, kFtSingleSineAddress}, {2, 65534}, {4, 32766}};

// The amplitude of an FT run: the peak A of the rms amplitude, lowered to 0.93614286 V when 7 A
// would pass 6.553 V (the rms amplitude then written back), and the amplitude code
// trunc(7 A x 10000 + 0.1).
struct FtAmplitude {
    float peak = 0, rms = 0;
    int code = 0;
    bool limited = false;
};
FtAmplitude FtAmplitudeFor(float rms);

// Entry j (1 .. count) of upload `table` (0 multi-sine, 1 single sine, 2 and 3 the short ones)
// for peak A and `step` volts per DAC count: the inverted waveform, trunc(32768 - s / step +
// 0.001), clamped to 0 .. 65535; the sines' arguments, products and sum in single precision.
uint16_t FtTableEntry(int table, int j, float peak, float step);

// ---- the decades above 100 Hz ------------------------------------------------------------------

struct FtHighDecade {
    int band;         // the per-band settings used (2, 3, 4)
    double highAbove; // measured when High lies above this ...
    double lowBelow;  // ... and Low below this (0: no Low limit)
    float timerStep;  // table step (s)
    int sampleStep;   // table entries per sample
    int samples;      // samples N of a record (5120 / sampleStep)
    float toneScale;  // tone frequency of bin k: k x toneScale / 1.024
    int convCount, convCountHigh;
    int potentialFilter, signalFilter;
    float sensHz;          // the frequency of the sensitivity split
    int filterShift;       // of the filter code by sensitivity
    int pretestPeriods;    // periods of the sensitivity pre-test (command 52)
    float overloadLimit;   // of the pre-test (V)
    int highestAutoIndex;  // the automatic search climbs no higher
    int periods;           // H
    int currentAddressPer; // TableAddress of the current pass: this x points per decade of the band
    int potentialAddress;  // TableAddress of the potential pass: trunc(this / H), at least 1
    bool rangesAtCurrentPass;
    const char* autoStatus;
    const char* manualStatus;
};
const FtHighDecade& FtHighDecadeOf(int d); // 0 .. 2, highest first
bool FtEntersHighDecade(int d, float high, float low);
// Tone k of decade d: k x toneScale / 1.0240000486 in single precision.
float FtToneFrequency(int d, int k);
// The first status line of a decade's current pass.
std::string FtHighStatusLine(int d, bool manual, float ampsPerVolt);

// ---- the decades below 100 Hz ------------------------------------------------------------------

struct FtLowDecade {
    int band;                // 5 .. 11
    double highAbove;        // measured when High lies above this ...
    double lowBelow;         // ... and Low below this
    float baseHz;            // step k: baseHz / r_k, the frequency its step period plays
    float stepFactor;        // step period: r_k x this (s)
    int filters[2][2];       // potential, signal filter: for k below splitK, and from it on
    int filterSplitK;        // 12: one pair for every step
    int compensateFrom;      // DC offset compensation when the bias mode is at least this
    int tableStep;           // table entries per sample
    int conv[3][2];          // ConvCount, ConvCountHigh for k 0..3, 4..7, 8..11
    bool periodsByFrequency; // H = trunc(f x average), else trunc(average + 0.001)
    float sensHz;
    int filterShift;
    int preCompensation; // 0 none; 1 (pf, code, sf); 2 (pf, code, 5) before DC offset compensation
    float divisorIndex1; // limits divided by 40 at index 0 and by this at index 1
    int stepUpBound;     // the automatic search steps up only while i is at most this
    const char* autoFormat;
    const char* manualFormat;
    bool strided; // below 1 Hz: the steps by the points-per-decade stride
};
const FtLowDecade& FtLowDecadeOf(int d); // 0 .. 6, highest first
bool FtEntersLowDecade(int d, float high, float low, int pointsPerDecade);
// Step k's frequency, as played and stored: baseHz / r_k.
float FtLowFrequency(int d, int k);
float FtLowStepPeriod(int d, int k);
// 1 -> 12, 2 -> 6, 3 -> 4, 4 -> 3, 5 and 6 -> 2, anything else 1.
int FtLowStride(int pointsPerDecade);
// The steps k a decade measures.
std::vector<int> FtLowSteps(int d, int pointsPerDecade);
// Periods H of step k at frequency f with the band's average setting; may be 0.
int FtLowPeriods(int d, float f, float average);
struct FtFilterPair {
    int potential = 0, signal = 0;
};
FtFilterPair FtLowFilters(int d, int k);
struct FtConv {
    int count = 1, high = 0;
};
FtConv FtLowConv(int d, int k);
std::string FtLowStatusLine(int d, bool manual, float hz, float zmag, float phase, float ampsPerVolt);

// ---- impedances -----------------------------------------------------------------------------------

// Z' and Z''; not ok when nothing flowed or a value is not finite (an overload: nothing stored).
struct FtImpedance {
    bool ok = false;
    float zre = 0, zim = 0;
};
// A tone: the potential spectrum's bin (vr, vi) over the current's (ir, ii).
FtImpedance FtToneImpedance(float vr, float vi, float ir, float ii);
// A quarter-sum point: peak A x 2/pi over the current's in-phase N and quadrature O parts,
// Z' = A 0.63661999 N / (N^2 + O^2), Z'' = -A 0.63661999 O / (N^2 + O^2).
FtImpedance FtQuadratureImpedance(float peak, float n, float o);

// ---- run-time estimate ---------------------------------------------------------------------------

struct FtEstimateInput {
    float high = 0, low = 0;
    int pointsPerDecade[11] = {};
    float average[11] = {};
};
// Seconds; `speed` the port speed setting (0 standard, 1 fast; any other value takes only the
// terms below 1 Hz).
float FtRunTimeEstimate(const FtEstimateInput& in, int speed);

} // namespace qrx
