// The single-frequency impedance sweeps as data: the eleven decade bands (band 1 = 100 kHz -
// 1 MHz down to band 11 = 0.00001 - 0.0001 Hz), when a sweep enters a band, the band's grid of
// nominal frequencies and where a sweep starts or ends in it, the run-time estimate shown as
// "remaining" and the status line of a stored point.
//
// The engine's sweeps (CRunEngine::RunImpedance from High down to Low, RunImpedanceAscending
// from Low up to High) live in ac_impedance_sweep.cpp; one point is measured by
// CRunEngine::MeasureImpedancePoint (ac_measure_point.cpp).
#pragma once

#include <string>
#include <vector>

namespace qrx {

class CLbDoc;
class CRunEngine;

inline constexpr int kSweepBands = 11;

// The points-per-decade value of the lowest band that turns a single-frequency sweep upward.
inline constexpr int kAscendingSweepMark = 99;

// One band of the sweeps. Frequencies are single-precision values compared with these
// double-precision limits (the float widened first).
struct SweepBand {
    double base;       // grid base b: the band's grid is b x 10^(j/p)
    double top;        // the band's top frequency (10 b)
    double enterHigh;  // entered only when High lies above this ...
    double enterLow;   // ... and Low below this (band 1: no Low limit)
    double extraBelow; // the extra grid point j = p is admitted when High lies below this
};

// Band `band` (1..11); bands outside that range give band 11.
const SweepBand& SweepBandOf(int band);

// The band's entry test: High and Low by the band's limits and a points-per-decade setting
// other than 0.
bool SweepEntersBand(int band, float high, float low, int pointsPerDecade);

// Nominal frequency j of a band with p points per decade: 10^(j/p) in double precision rounded
// to single, then times the band's base (single precision).
float SweepGridFrequency(int band, int j, int p);

// The grid index a descending sweep starts at (an ascending sweep ends at): among j = 0 .. p - 1,
// and p as well when High lies below the band's extra-point limit (band 1: always in the
// ascending sweep, `extraAlways`), the j whose nominal frequency lies nearest
// min(High, band top) (High itself in band 1); a tie keeps the lower j. 0 for p < 1.
int SweepStartIndex(int band, int p, float high, bool extraAlways = false);

// The first grid index of the first band an ascending sweep enters: the first j whose nominal
// frequency is at least 0.9999 Low (at most `end`).
int AscendingFirstIndex(int band, int p, float low, int end);

// The grid indexes a sweep measures in a band: `from` first, `to` last (descending: the start
// index down to 0; ascending: 0, or in the first band entered its first index at Low, up to the
// end index). `entered` false: the band is passed over.
struct SweepSpan {
    bool entered = false;
    int from = 0, to = 0;
};
SweepSpan SweepBandSpan(int band, float high, float low, int pointsPerDecade, bool ascending, bool firstBand);

// The nominal frequencies of a whole sweep in the order measured (before the measurement moves
// them onto its grids, and without the descending sweep's end below Low in bands 5 to 11).
struct SweepPoint {
    int band = 0, j = 0;
    float hz = 0;
};
std::vector<SweepPoint> SweepNominalPlan(float high, float low, const int* pointsPerDecade, bool ascending);

// The run-time estimate (s) before the first point: per band the term of the port speed
// (`fastPort`: 115200 baud) with a = the band's average-or-cycles setting and p its points
// per decade. The descending sweep takes 412 s (fast port 77 s) for band 1 when a is 4 and
// High lies above 350 kHz; the ascending sweep never does.
struct SweepEstimateInput {
    float high = 0, low = 0;
    int pointsPerDecade[kSweepBands] = {};
    float average[kSweepBands] = {};
};
float SweepRunTimeEstimate(const SweepEstimateInput& in, bool fastPort, bool ascending);

// The status line of a point of band `band` (1..11): frequency, |Z|, phase and the sensitivity
// in A/V, automatic or manual form, trailing blanks as the line has them.
std::string SweepStatusLine(int band, bool manual, float hz, float zmag, float phase, float ampsPerVolt);

// The bands' settings of the document's present parameters put into the engine: the
// average-or-cycles of each band and its sensitivity (the run executor fills the rest of the
// impedance words: Low and High Frequency, points per decade, bias and measurement mode).
void FillImpedanceRunSettings(const CLbDoc& doc, CRunEngine& e);

} // namespace qrx
