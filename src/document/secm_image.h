// The layout of an SECM image (technique 23) in the document's data arrays, as an imaging run
// leaves it and as a ".bin" file keeps it, so that the image is drawn, listed, saved and
// opened like any other data.
//
// The image has nx x ny cells: nx = trunc(|X Distance| / Incr. Dist. + 0.001), ny likewise
// (at most 512 each). Cell (column c along X, row r along Y) is point k = r x nx + c of the
// data: Y[k] holds channel 1 (probe current in A, or potential in V), and with a second
// channel (the set's m_bSecondChannel) Y[nx x ny + k] holds channel 2 (substrate current). X[k]
// is the cell's distance along the long (fast) direction in um. The point count is nx x ny; a
// cell of exactly 0 was not measured. The SECM mode (m_nSecmMode, the image kind) and the long
// direction (m_nLongMove) travel with the parameter set.
#pragma once

#include <span>
#include <vector>

#include "document/param_set.h"

namespace qrx {

inline constexpr int kSecmImageSide = 512;

struct SecmImageLayout {
    int nx = 0, ny = 0;
    int kind = 0;     // SECM mode: 0 amperometry, 1 potentiometry, ...
    int longMove = 0; // 0 X, 1 Y
    bool twoChannels = false;
    int Cells() const { return nx * ny; }
};

SecmImageLayout SecmImageLayoutOf(const ParamSet& set);

// The two 512 x 512 grids (cell r x 512 + c) of the image held in `y` (n points); missing
// points read as 0.
void SecmImageGrids(const ParamSet& set, std::span<const float> y, int n, std::vector<float>& image1,
                    std::vector<float>& image2);

// The distances of the image's `n` data points as the layout above has them (X of cell k: its
// distance along the long direction; a second channel's points behind repeat them). A data file
// keeps the values only, so an opened image takes its distances from here. Nothing is written
// unless `n` is the layout's cell count.
void SecmImageDistances(const ParamSet& set, std::span<float> x, int n);

} // namespace qrx
