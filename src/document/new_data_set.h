// The step every path goes through that puts a new data set in the present arrays' place: a
// run, a retrieve, a CV or impedance simulation, an approach curve, a text import, an opened
// file.
#pragma once

namespace qrx {

class CLbDoc;

// What the data set before kept beside the arrays goes with it, so that a save never writes
// an earlier data set's values as the new one's: the extra points kept apart and the fourth
// signal. The inserted text labels, the overlay and parallel file lists, the mechanism and the
// circuit are the user's settings and stay (the run command clears the file lists itself); the
// option words that decide a file's layout live in the parameter set, which each path sets.
void BeginNewDataSet(CLbDoc& doc);

} // namespace qrx
