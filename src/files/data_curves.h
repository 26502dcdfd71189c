// Which curves a data set holds in the document's arrays, and where, read from the layout
// words of its parameter set as the ".bin" point layout stores them. Curve k of an array
// lies at [k·N, (k+1)·N); the extra points (techniques 15, 39 and 43) lie behind the first
// curve, at [N, N + E), unless the document keeps them apart. Every command that changes the
// point count carries each of these curves and the extra points with all their signals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/param_set.h"

namespace qrx {

struct DataCurves {
    // Curves of N points in the X, Y, third-signal (Y2) and fourth-signal arrays. X and Y
    // count the curves the arrays hold whether or not a file stores them (a reader computes
    // X values the file leaves out).
    int x = 1, y = 1, z = 0, w = 0;
    // Curves per array that a data file of this layout takes from the data length: N times
    // this must fit it.
    int perArray = 1;
    // Extra points, and the arrays that hold a value of each (X always: a file stores it or
    // a reader computes it).
    int64_t extra = 0;
    bool extraX = false, extraY = false, extraW = false;
};

DataCurves CurvesOfDataSet(const ParamSet& set);

// The most points per curve that a data file of the layout `c` holds at data length
// `dataLength`: N times the curves per array, and N + E with extra points, within it.
int64_t MostPointsPerCurve(const DataCurves& c, int64_t dataLength);

// The time axis (or potential axis) of a data set after a command changes its point count or
// its interval. A data file either says that it stores its X values (option 19, points
// removed, or 24, X changed by arithmetic; option 61 for the sweeps that store them on
// request; always for impedance data and spectra), and a reader reads them; or it stores none
// and a reader computes them from the parameters (ReaderXAxis). A command that leaves the
// file saying nothing of stored X places its values where that computed axis puts them: the
// X array holds the computed axis itself, and each signal its value at those X. The extra
// points (the hold currents of techniques 15 and 43, the probe points of 39) keep their own
// step (parameter 13 for 15 and 43: ExtraPointStep in document/param_set.h), whatever the
// points before them do; a file never stores their X for 15 and 39, so a reader computes it
// even when the points' X are stored.
//
// True when a data file of `set` stores no X values of its points and a reader computes them.
bool ReaderComputesX(const ParamSet& set);
// The X values of the first curve that a reader computes for a file of `set` holding `points`
// points (ReaderComputesX), as a file of version DATA_VERSION is read; empty when it computes
// none.
std::vector<float> ReaderXAxis(const ParamSet& set, int64_t points);
// The parameter a reader steps the computed X of the first curve by (the sample interval, the
// potential increment of the pulse techniques, the pulse period, the probe steps), nullptr
// where the axis has no single step (sweep-step functions, the multi-step techniques).
float* ComputedXStep(ParamSet& set);
// The pulse techniques, whose computed X starts at Init E and steps by the potential increment
// (parameter 8): one list for the reader and for ComputedXStep.
constexpr bool StepsByIncrE(int technique)
{
    switch (technique) {
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 13:
    case 22:
    case 23:
    case 34:
    case 35: return true;
    default: return false;
    }
}
// The X values a reader gives the data of a file of `set` holding `points` points and `extra`
// extra points: every X curve the arrays hold (curve k at [k·N, (k+1)·N), zero where a reader
// computes nothing) when the file stores no X of its points, and the extra points' X when the
// file does not store them (techniques 15 and 39; 43 with stored point X). `points` is empty
// when the file stores the points' X, `extra` when it stores theirs or there are none.
struct ReaderXValues {
    std::vector<float> points;
    std::vector<float> extra;
};
ReaderXValues ReaderXOf(const ParamSet& set, int64_t points, int64_t extra);

// The processing-history slot of option 24 (X values changed by arithmetic): a data set that
// sets it has its X values stored in its file.
inline constexpr int kHistoryXStored = 16;
// The slot of option 23 (a Fourier spectrum): its file stores each point's X and Y alone.
inline constexpr int kHistorySpectrum = 15;

// Whether each of the `n` values of `x` lies within a quarter step of the computed `axis`
// (the step at a point: the larger of its distances to the axis' neighbours).
bool LiesOnAxis(const float* x, const std::vector<float>& axis, int64_t n);

// Why a data set of N points per curve with `c`'s layout cannot be saved at data length
// `dataLength`, in words a user can act on; empty when it fits.
std::string DataLengthShortfall(const DataCurves& c, int64_t points, int64_t dataLength);

} // namespace qrx
