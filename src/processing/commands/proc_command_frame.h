// What the Data Proc commands share: the busy test, the engine on the heap (its arrays are
// big), the curves of a technique, the processing-history slots and the end of a command
// (plot modes, name, history, display, "No data available." or a redraw).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "document/lb_doc.h"
#include "files/data_curves.h"
#include "processing/proc_engine.h"

namespace qrx::proccmd {

// Processing-history slots, in the order the data file keeps them.
enum History : int {
    kHistSmoothing = 0,
    kHistDerivative1 = 1, // 1st..5th derivative: 1..5
    kHistIntegration = 6,
    kHistSemiIntegral = 7,
    kHistSemiDerivative = 8,
    kHistInterpolation = 9,
    kHistBaseline = 10,
    kHistRemoving = 11,
    kHistModifying = 12,
    kHistBackground = 13,
    kHistAveraging = 14,
    kHistSpectrum = 15,
    kHistMathX = 16,
    kHistMathY = 17,
};

// A run is requested or going on, or the circuit editor is on: every command returns.
bool Busy(const CLbDoc& doc);
// Points every document array holds (the shortest of the six).
int ArrayLength(const CLbDoc& doc);
// The engine for `length` points, or nullptr when memory is short.
std::unique_ptr<CProcEngine> MakeEngine(int length);
// Curves of N points the technique's data hold: 3 for square-wave and AC voltammetry, 2 for
// bulk electrolysis and the impedance families, else 1.
int CurveCount(int technique);
// The curves of the present data, read from the layout words of the present set, and
// whether its extra points lie in the arrays behind the first curve ([N, N + E)) rather than
// kept apart. A command that changes N carries every curve, the third and fourth signals and
// the extra points with all their values.
struct PresentCurves {
    DataCurves c;
    bool extraBehind = false;
    // The most curves of N points any one array holds.
    int MostCurves() const { return std::max({c.x, c.y, c.z, c.w}); }
};
PresentCurves CurvesOfPresentData(const CLbDoc& doc);
// Puts the words of `from` that describe the present data (which curves and extra points the
// arrays hold, and the processing history) into `to`.
void KeepDataDescription(const ParamSet& from, ParamSet& to);
// Clears the raw arrays past the present data of `n` points per curve (their extra points
// behind the first curve included): nothing of the data before stays behind them.
void ClearPastPresentData(CLbDoc& doc, const PresentCurves& pc, int64_t n);
// The engine interval of the present data: the sample interval, per second of scan for
// cyclic and linear sweeps.
float EngineInterval(const ParamSet& p);

// The parts the derivative (0), integration (1) and semi (2) columns process, as [start, end)
// with, for integration of sweep-step data, whether the part is a step (odd segment).
struct Part {
    int start = 0, end = 0;
    bool step = false;
};
enum class Column { Derivative, Integration, Semi };
std::vector<Part> ProcessedParts(const ParamSet& p, Column column);

// The end of a command after its results are in the display (and, with override, the raw)
// arrays: plot modes reset; with override the "Unsaved" name, the history flags of the
// present (and, when `bothSets`, the displayed) set and a fresh display; without override
// and with `bothSets`, the flags of the displayed set alone; then "No data
// available." for an empty displayed range, else a redraw. A command whose override
// changed the raw data marks them unsaved.
void FinishCommand(CLbDoc& doc, bool override, const char* name, std::vector<int> flags, bool bothSets = true);
// "No data available." when the displayed range is empty, else a redraw; true when drawn.
bool ShowOrComplain(CLbDoc& doc);
// The data name and window title of processed data.
void SetUnsavedName(CLbDoc& doc, const char* name);

} // namespace qrx::proccmd
