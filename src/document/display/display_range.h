// The arithmetic of the display ranges: segments of a sweep into an index range, and the
// widening of flat axis ranges. The document's range operations are built on these.
#pragma once

#include <cstdint>
#include <vector>

#include "document/param_set.h"

namespace qrx {

struct IndexRange {
    int32_t first = 0;
    int32_t last = 0; // exclusive
};

// The index range of segments firstSegment..lastSegment (from 1; below 1 counts as 1, a last
// below the first as the first) of a sweep described by `set` (initial, high and low E,
// initial direction, sample interval in V per point), clipped to [0, pointCount]. A sweep
// whose sample interval is 0 or not finite, or whose high and low E coincide, has no
// segment structure: the whole data [0, pointCount) are the range.
IndexRange SegmentIndexRange(const ParamSet& set, int firstSegment, int lastSegment, int32_t pointCount);

// One segment a sweep really ran: its index range and whether its potential rises.
struct SweptSegment {
    IndexRange range;
    bool rising = false;
};
// The segments of the potentials x[first..last) as they were swept, in order: a segment
// ends where the potential turns, and the point it turns at (the vertex) begins the next
// one, as in a planned sweep. Equal neighbours do not turn the sweep. A sweep the user
// reversed is divided this way, wherever the turns fell. Empty for an empty range.
std::vector<SweptSegment> SweptSegments(const float* x, int32_t first, int32_t last);

// Widens [lo, hi] so that a plot never gets equal limits: a range narrower than 1e-8 of its
// mean magnitude grows by that much on both sides; equal limits then move apart by 1 % of
// their value, or by `zeroGap` when they are 0.
void WidenFlatRange(float& lo, float& hi, float zeroGap);

} // namespace qrx
