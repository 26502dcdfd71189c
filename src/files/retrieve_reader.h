// The record reader of the retrieve files: reads a run's records from the document's open
// retrieve file into preallocated X and Y arrays of a fixed capacity, so that a run of any
// length fits in bounded memory.
//
// Three kinds (RetrieveReadKind): fixed reading stops at the capacity and leaves the rest
// unread; thinning keeps every record until the capacity fills, then keeps every second point
// and doubles its stride; averaging stores the mean of each group of g records (X of the last
// one), and when the capacity fills averages neighbouring points pairwise and doubles g. The
// data end at the first record that cannot be read whole (a record being skipped included);
// the records of an unfinished averaging group are dropped. Nothing is stored for a record
// before it was read whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/retrieve_layout.h"

namespace qrx {

class CLbDoc;

// Where one curve goes: y[at + i] for point i.
struct RetrieveCurve {
    float* y = nullptr;
    size_t at = 0;
};

inline constexpr int kMaxRetrieveCurves = 3 * kMultiElectrodeCount;

struct RetrieveReadPlan {
    RetrieveReadKind kind = RetrieveReadKind::Thinning;
    float* x = nullptr; // X of point i at x[i]
    const RetrieveCurve* curves = nullptr;
    int curveCount = 0;  // 0 .. kMaxRetrieveCurves; a record is 1 + curveCount values
    size_t capacity = 0; // points each array can take from its start offset
    // A record of zeros (X included) ends the data, as the end of the file does; with fixed
    // reading the records past the capacity are then read up to that record and dropped.
    bool zeroRecordEnds = false;
    // The records the data hold at most: further values of the file are no records of
    // points (a chronopotentiometry run's hold currents follow them).
    size_t recordLimit = SIZE_MAX;
    // As the run kept its points (averaging): the records of the first point (a group doubles
    // from there), the curves (bit c) whose point takes the group's last value rather than
    // its mean, and whether a full capacity keeps the later point of each pair rather than
    // the pair's mean. The curves of `negatedCurves` are stored negated (every kind).
    size_t group = 1;
    uint32_t latestCurves = 0;
    bool laterOfPair = false;
    uint32_t negatedCurves = 0;
};

struct RetrieveReadResult {
    size_t points = 0;   // points stored, 0 .. capacity
    int compactions = 0; // times the capacity filled and the points were halved
};

// Reads records through doc.ReadRetrieveValue as the plan says.
RetrieveReadResult ReadRetrieveRecords(CLbDoc& doc, const RetrieveReadPlan& plan);

// Moves `curves` curves of n points from their reading offsets `at` (at[0] == 0, each offset
// at least c * n) into consecutive blocks y[c * n .. c * n + n - 1], in place; with `x` given,
// the X values are repeated in every block above the first.
void PackRetrieveCurves(float* x, float* y, const size_t* at, int curves, size_t n);

} // namespace qrx
