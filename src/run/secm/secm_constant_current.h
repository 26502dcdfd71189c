// The arithmetic of the constant-current probe runs as plain functions: the feedback law that
// turns the current ratio r = |i| / |Iset| into the next Z step, its gains and step limits per
// run, the approach mode, the band and safety tests, the conversion counts, the stepper count
// of a step and the Z piezo's DAC code inside the constant-current mode (code 89), and the Z
// re-centring before a run.
//
// The engine's operations that use them (the mode's messages, the stepper approach, the
// regulation at one position) live in secm_constant_current.cpp; the runs in
// secm_imaging_constant_current.cpp, secm_scan_curve_constant_current.cpp and
// secm_z_probe_constant_current.cpp. Other height-regulating runs call the same operations.
#pragma once

#include <cstdint>

namespace qrx {

// The piezo moves of the constant-current runs go in this many steps.
inline constexpr int kCcRampSteps = 80;
// The SECM mode word of constant current (the image kind of its height data).
inline constexpr int kCcSecmMode = 2;
// The imaging run and the scan curve stand the stepper back this many Max Z Incr steps before
// the approach (the Z control, which starts nearer, stands back its own smaller distance).
inline constexpr double kCcBackoffSteps = 100.0;

// Which way the current goes on the way to the set point. Over an insulator-like substrate the
// current falls as the probe approaches (set point below the bulk current); over a
// conductor-like one it rises. Positive Z steps move toward the substrate.
enum class CcApproachMode : int { Insulator = 0, Conductor = 1 };

// Insulator-like when |iset| lies below the bulk current iq (both taken as magnitudes).
CcApproachMode CcApproachModeOf(float iq, float iset);

// The gains of the law and the largest step (um), from M = Max Z Incr.
struct CcGains {
    float kp = 0, kd = 0, k2 = 0, limit = 0;
};
// Imaging and the scan curve: Kp = M, Kd = 2M, K2 = M / 50, limit M.
CcGains CcImagingGains(float maxIncr);
// The Z control: Kp = M / 2, Kd = M, K2 = M / 100, limit M (M / 5 while it starts).
CcGains CcZControlGains(float maxIncr);

// The feedback law with its ratio history: r, r1 (the one before), r2 (before that), all 0 at
// the start. Push moves the history (r2 = r1, r1 = r) and takes the new ratio; Step gives
//   D = (r - r1) Kd + (r - 1) Kp + (r - 2 r1 + r2) K2
// as D for an insulator-like approach and -D for a conductor-like one, not yet limited.
struct CcFeedback {
    CcGains gains;
    CcApproachMode mode = CcApproachMode::Insulator;
    float r = 0, r1 = 0, r2 = 0;

    void Push(float ratio)
    {
        r2 = r1;
        r1 = r;
        r = ratio;
    }
    float Step() const;
};

// |s| limited to `limit` with its sign kept; a limit that is not above 0 leaves s as it is.
float CcLimitStep(float s, float limit);

// The band of a regulated point: |iset| (1 - t / 100) < |i| < |iset| (1 + t / 100), both ends
// excluded (a reading exactly at an edge steps again).
bool CcInBand(float amps, float iset, float tolerancePct);
// The approach is over: insulator-like |i| < |iset| (1 + t / 100); conductor-like
// |i| > |iset| (1 - t / 100).
bool CcApproachReached(CcApproachMode mode, float amps, float iset, float tolerancePct);

// The safety check: over an insulator-like approach a reading above 1.25 iq, over a
// conductor-like one a reading below 0.75 iq. With `iset` above 0 (the Z control) the reading
// must also lie beyond 1.25 iset or 0.75 iset. Returns the run error (45 insulator assumed but
// conductor observed, 46 the other way) or 0.
int CcSafetyError(CcApproachMode mode, float amps, float iq, float iset = 0.0f);

// Conversions summed per reading for `seconds` at the sample period: trunc(seconds / period),
// 1 .. 65535 (the instrument's count is one 16-bit word).
int32_t CcConversions(float seconds, float period);
// One and three mains periods by the line frequency (50 Hz, else 60 Hz).
float CcMainsPeriod(int lineFrequency);
float CcThreeMainsPeriods(int lineFrequency);

// The stepper's count of a step inside the mode: trunc(|d| / 0.001 + 0.1), doubled for the
// half-step motor (type 2), at least 1.
uint32_t CcStepperCount(double um, int motorType);
// The Z piezo's DAC code of position p on a piezo of range r (um):
// trunc((p / r x 9 + 0.5) x 65535 / 10), held to 0 .. 65535.
uint16_t CcZPiezoCode(float p, float range);

// The Z piezo brought to 40 um with the stepper taking the difference: piezo by `piezo`, stepper
// by `stepper` (um), `backoff` um further away from the substrate. `onlyOutside`: nothing when
// the piezo already stands within 20 .. 60 um (the Z control).
struct CcRecentre {
    bool moves = false;
    float piezo = 0;
    double stepper = 0;
};
CcRecentre CcRecentreZ(float piezoZ, double backoff, bool onlyOutside);

// The increment of a constant-current scan curve: doubled while |travel| / incr >= 64000;
// points = trunc(|travel| / incr + 0.001). An increment not above 0 plans no point.
struct CcScanPlan {
    float incr = 0;
    int points = 0;
};
CcScanPlan CcPlanScan(float travel, float incr);

} // namespace qrx
