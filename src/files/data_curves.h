// Which curves a data set holds in the document's arrays, and where, read from the layout
// words of its parameter set as the ".bin" point layout stores them. Curve k of an array
// lies at [k·N, (k+1)·N); the extra points (techniques 15, 39 and 43) lie behind the first
// curve, at [N, N + E), unless the document keeps them apart. Every command that changes the
// point count carries each of these curves and the extra points with all their signals.
#pragma once

#include <cstdint>
#include <string>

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

// Why a data set of N points per curve with `c`'s layout cannot be saved at data length
// `dataLength`, in words a user can act on; empty when it fits.
std::string DataLengthShortfall(const DataCurves& c, int64_t points, int64_t dataLength);

} // namespace qrx
