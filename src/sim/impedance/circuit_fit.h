// Fitting the circuit's parameters to measured impedance data: the measured block, the fit
// range, the error measure, the initial estimates read off the Nyquist curve, the two
// searches (bounded coordinate search and simplex), the polish that finishes each round
// (circuit_fit_polish.cpp) and the rounds that alternate the searches.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/gdi_types.h"
#include "sim/impedance/imp_element.h"

namespace qrx {

class CImpSim;

inline constexpr int kImpMeasuredSlots = 5200; // entries 1..5200 of the measured block
inline constexpr int kImpFittedOffset = 2600;  // the fitted curve starts at entry 2601
inline constexpr int kImpMaxFitPoints = 2599;
inline constexpr int kImpFitRounds = 40;
inline constexpr int kImpMaxSimplexCoords = 100;
// A round that lowers the lowest round error by no more than this fraction of it has made
// no progress; the fit ends after two coordinate-search rounds in a row without progress
// (ImpFitState::stopWhenDone).
inline constexpr float kImpFitProgress = 1e-9f;
// With the polish (ImpFitState::polish) every round ends at the bottom of its basin, whose
// error sum single precision knows to some 1e-7 of it: a round that lowers the lowest round
// error by no more than this fraction has found the same optimum again, and the fit ends
// after the first such round.
inline constexpr float kImpFitPolishProgress = 1e-6f;

// Measured points (entries 1..count) and, after a fit, the fitted curve (2601..2600+count).
struct ImpMeasuredBlock {
    int count = 0;
    std::vector<float> f = std::vector<float>(kImpMeasuredSlots + 1);
    std::vector<float> re = std::vector<float>(kImpMeasuredSlots + 1);
    std::vector<float> im = std::vector<float>(kImpMeasuredSlots + 1);
};

// What a fit shows while it runs. Unset members do nothing.
struct ImpFitProgress {
    // A status text at the editor's circuit point (x, y) in the given colour.
    std::function<void(int x, int y, const std::string& text, platform::COLORREF color)> text;
    // Redraws the circuit with its current values.
    std::function<void()> redraw;
    // Fetches and dispatches at most one pending window message.
    std::function<void()> pump;
};

using ImpParamSet = std::array<std::array<float, kImpMaxParams>, kImpElementSlots>;

struct ImpFitState {
    ImpMeasuredBlock measured;
    // Working arrays, 1-based: measured Z', Z'' and |Z|^2.
    std::vector<float> zRe = std::vector<float>(kImpMeasuredSlots + 1);
    std::vector<float> zIm = std::vector<float>(kImpMeasuredSlots + 1);
    std::vector<float> mod2 = std::vector<float>(kImpMeasuredSlots + 1);
    int n = 0;
    int first = 0; // 0-based, inclusive
    int end = 0;   // exclusive
    int fitPoints = 0;
    float threshold = 0;
    float bestError = 1e20f; // lowest error sum of the whole fit
    std::array<ImpParamSet, kImpFitRounds + 1> snapshot{};
    std::array<float, kImpFitRounds + 1> roundError{};
    uint32_t startTick = 0;
    int rounds = 0; // rounds run by the last fit
    // The fit ends once it makes no progress (kImpFitProgress) instead of running all
    // 40 rounds on data that no circuit reproduces to the threshold; off, only the threshold,
    // round 40 and Stop end it.
    bool stopWhenDone = true;
    // Every round ends with FitPolish from the round's result; off, the rounds are the two
    // searches alone.
    bool polish = true;
    bool endedDone = false; // the last fit ended on a round without progress
    long simulations = 0;   // simulations run by the last fit
    ImpFitProgress progress;
};

// 1 when the measured block holds 2..2599 points: fills the working arrays and the angular
// frequencies, sets the threshold to n * 1e-12 and the fit range to all points. Else 0.
int LoadMeasuredData(CImpSim& sim);
// The fit range from the circuit's lowest and highest frequency.
void ApplyFitRange(CImpSim& sim);
// Sum of the squared relative deviations of the current simulation over the fit range; a
// non-finite or negative sum counts as 1e30.
float ErrorSum(const CImpSim& sim);
// Radius of the circle through three points; 1e20 when they are collinear.
double CircleRadius(double x1, double y1, double x2, double y2, double x3, double y3);
// Seeds and pins parameters that can be read off the measured curve.
void EstimateInitialValues(CImpSim& sim);
// A resistor and a capacitor or inductor in parallel, neither estimated yet: true with the
// pair when one is found.
bool FindParallelPair(const CImpSim& sim, const std::array<bool, kImpElementSlots>& estimated, int& resistor,
                      int& reactive);
void FitCoordinateSearch(CImpSim& sim, int round);
void FitAlternate(CImpSim& sim, int round);
// The finishing polish of a round: Levenberg-Marquardt steps on the relative deviation of
// the simulated from the measured Z' and Z'' over the free parameters (by logarithm, each
// within its element type's bounds, the searches' narrow estimate bounds aside), from the
// current values. Pumps a message before every simulation and ends early on a stop request.
// True when it kept values with a lower error sum; else the values are as before. Either
// way the simulation of the kept values is current.
bool FitPolish(CImpSim& sim);
// The whole fit: rounds (each polished when `polish`) until the threshold, until no
// progress (when stopWhenDone), round 40 or a stop request.
void Fit(CImpSim& sim);
// Kind 1: the simulation into entries 1..n; kind 2: the fitted curve into 2601..2600+n,
// flat outside the fit range. The kind becomes the circuit's result mode.
void StoreResults(CImpSim& sim, int kind);

} // namespace qrx
