// The probe's impedance at one frequency as data: the three frequency bands of the probe
// measurement, the expected bin of the excitation in a record (with its alias above half the
// sampling rate), the sensitivity codes from a seed |Z| or from the expected current, the
// limits and variants of the automatic sensitivity search and the search itself over a
// callback, the phase wrap and |Z| of two phasors with the overload rule.
//
// The engine's operations that use them live in secm_impedance.cpp (the scan curve's and the
// imaging's set-up, sensitivity and record) and secm_impedance_at_frequency.cpp (the
// constant-impedance runs' measurement).
#pragma once

#include <functional>

namespace qrx {

// Bands of the probe measurement: high above 100000.01 Hz, middle above 10000.01 Hz, low above
// 999 Hz; none at or below 999 Hz (nothing is measured there).
enum class ProbeImpedanceBand : int { None = 0, Low = 1, Middle = 2, High = 3 };
ProbeImpedanceBand ProbeImpedanceBandOf(float hz);

// Samples per channel of one record.
inline constexpr int kProbeImpedanceSamples = 2048;

// The expected bin of `hz` in a record of `n` samples every `dt` s (fs = 1 / dt): below fs / 2
// trunc(n hz dt + 0.5); at or above it the bin of the alias, trunc(|hz - fs| n dt + 0.5), with
// `alias` set. A bin outside 1 .. n - 2 cannot be picked (its neighbours leave the record).
struct ExpectedBin {
    int bin = 0;
    bool alias = false;
    bool usable = false;
};
ExpectedBin ExpectedProbeBin(float hz, float dt, int n);

// The sensitivity code (0 = 1 A/V .. 12 = 1e-12 A/V) predicted from a seed |Z| (ohm):
// trunc(ln(seed) / 2.30259 + 1.6), one less above 0.15 V amplitude, then at most `limit`
// (when limit >= 0) and at least 0.
int SeedSensitivityCode(float seed, float amplitude, int limit);
// The point search's upper limit of the seed code: 6 in the high and middle bands; in the low
// band 6 above 5000 Hz and 7 at or below it.
int SeedCodeLimit(ProbeImpedanceBand band, float hz);

// The code of the constant-impedance measurement: x = 10 x amplitude / impedance, the largest
// k in 0..12 with 10^-k >= x (an exact decade counts as reached).
int ExpectedCurrentCode(float amplitude, float impedanceOhm);

// A phase difference (degrees) brought into -180 .. 180 by one turn at most.
float WrapPhaseOnce(float degrees);

// |Z| and phase from the current and potential phasors; `reverse`: the phase is the current's
// less the potential's (the alias in the high band). A current phasor of 0 gives an overload:
// |Z| = `overloadOhm` with the phase of the potential, never a division by zero.
struct ProbeImpedance {
    float zmag = 0, phase = 0, zre = 0, zim = 0;
    bool overload = false;
};
ProbeImpedance ProbeImpedanceOf(float ir, float ii, float vr, float vi, bool reverse, float overloadOhm);

// The steps of a probe scan curve over `travel` um by `incr` um: the increment doubles while
// the scan would take 32000 steps or more; count = trunc(|travel| / incr + 0.001). An
// increment that is not above 0 (or a travel that is not a number) plans no step.
struct ProbeScanPlan {
    float incr = 0;
    int count = 0;
};
ProbeScanPlan PlanProbeScan(float travel, float incr);

// ---- the automatic sensitivity search ------------------------------------------------------

// The overload limit L and the small-signal limit P (volts at the converter) by band and code;
// `scanFirst`: the scan curve's first search (the middle band's L above code 0 is 1.25 V).
struct SearchLimits {
    float overload = 0, small = 0;
};
SearchLimits ProbeSearchLimits(ProbeImpedanceBand band, int code, bool scanFirst);

// The filters a search phase sets (`SetFilters(6, shift + 5 - code, signal)`), or none.
struct SearchFilters {
    bool set = false;
    int shift = 0, signal = 0;
};
// One row of the variant table: the filters of each probe acquisition, the filters after the
// first search, the code cap and floor, and (points only) whether the seed code has a limit.
struct SearchVariant {
    SearchFilters probe, after;
    int cap = 0, floor = 0;
};
// `imaging`: the imaging run's constants (else the scan curve's); `first`: the first
// acquisition of the run (else a stored point).
SearchVariant ProbeSearchVariant(bool imaging, bool first, ProbeImpedanceBand band);

// One quick range check: the largest and smallest converter volts and the mean volts.
struct RangeCheck {
    float max = 0, min = 0, mean = 0;
};
// The search from code `code` with pass count `passes` (carried from search to search):
// `acquire` applies a code (sensitivity, offset compensation, probe filters) and takes one
// range check; it returns false when no reading came (the run was stopped or the line fell
// silent), which ends the search with the code applied. Returns the code of the last pass.
int SearchProbeSensitivity(ProbeImpedanceBand band, const SearchVariant& v, bool scanFirst, int code, int& passes,
                           const std::function<bool(int code, RangeCheck& r)>& acquire);

} // namespace qrx
