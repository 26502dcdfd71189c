// The check families: the corrections that several parameter records make in their
// CheckParameters(), written once as free functions over the fields they touch. A family never
// sees a record type: the caller passes its own members by reference (float& / int&), the
// values it only reads by value, and whatever differs between the records as parameters
// (thresholds, warning numbers, a notifier, a zero-value policy). Each record thus keeps its
// own field names and calls the families in the order its checks run.
//
// Common rules of every family:
// - Computations are done in double on the float fields and stored back as float, with the
//   roundings of param_rules.h; constants that the records store are single-precision values.
// - Warnings leave through a notifier given by the caller; an empty notifier makes the family
//   silent (the records without warning texts). Warning numbers are data of the caller.
// - Loops and divisions that depend on a field are bounded: every doubling stops before
//   overflow (DoubleWhile), and where a field could make a loop endless or a quotient
//   undefined the family either replaces it by the field's dialog minimum or skips the rule, as
//   the caller's ZeroValuePolicy says. Non-finite values never hang a family.
// - A family returns true when it changed a field (or warned), for callers that chain a further
//   correction on it; the return value may be ignored.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <span>

#include "techniques/param_check_environment.h"

namespace qrx {

// ---------------------------------------------------------------------------------------------
// Shared pieces

// Shows warning `index` of the caller's table (ShowAdjustMessage, ShowAdjustWarning, or a
// recorder in tests). Empty: the rule corrects silently.
using WarningNotifier = std::function<void(int index)>;
// Shows a message without a number (the plain "Warning" box without beep of the records, or
// the record in use's numbered warning bound to its number). Empty: silent.
using PlainNotifier = std::function<void()>;

// What a family does with a field that a loop or a division depends on when the field is zero,
// negative or not finite: the record in use raises it to the dialog's minimum first; the older
// records skip the rule and leave every field as it is.
enum class ZeroValuePolicy { RaiseToDialogMinimum, SkipRule };

// Doubles `value` while `tooSmall(value)` holds and the result stays finite.
template <typename T, typename Pred>
T DoubleWhile(T value, Pred tooSmall)
{
    while (tooSmall(value) && std::isfinite(value * 2)) value *= 2;
    return value;
}

// The smallest values the technique dialogs accept for the fields the families guard.
inline constexpr float kStepSampleIntervalMin = 0.0001f;   // multi-potential steps "Smpl Intv (s)"
inline constexpr float kStepCyclesMin = 1.0f;              // "No. of Cycles"
inline constexpr float kTimeBaseRunTimeMin = 0.001f;       // i-t and OCPT "Run Time (sec)"
inline constexpr float kTimeBaseSampleIntervalMin = 1e-6f; // i-t and OCPT "Sample Interval (sec)"
inline constexpr float kImptFrequencyMin = 0.0001f;        // impedance - time "Frequency (Hz)"
inline constexpr float kImptSampleIntervalMin = 1.0f;      // impedance - time "Sample Interval (sec)"
inline constexpr float kImptCyclesMin = 1.0f;              // impedance - time "Cycles (below 10 Hz)"
inline constexpr float kProbeImageIncrDistMin = 0.0001f;   // imaging / patterned conditioning
inline constexpr float kScanCurveIncrDistMin = 0.001f;     // probe scan curve
inline constexpr float kProbeIncrTimeMin = 0.002f;         // imaging and scan curve "Incr. Time (s)"

// ---------------------------------------------------------------------------------------------
// Rounding

// Every record, first: the four potentials, in the order Init, High, Low, Final, to the
// nearest 1 mV with halves away from zero (RoundNearest 0.001).
void RoundPotentialsToMillivolt(float& initE, float& highE, float& lowE, float& finalE);

// Every record: the quiet time down to 0.1 s with the tolerance of a tenth of a step
// (RoundDownTolerant 0.1).
void SnapQuietTime(float& quietTime);

// ---------------------------------------------------------------------------------------------
// Limits and the initial direction

// A low limit above the high one: the two are exchanged (the polarity is left alone).
bool SwapLimitsIfReversed(float& lowE, float& highE);

// The techniques that sweep or step from Init E to Final E: the window follows the two and the
// direction points from Init E to Final E (Init E < Final E: high = Final E, low = Init E,
// polarity 1; otherwise high = Init E, low = Final E, polarity 0).
void WindowFromInitAndFinal(float initE, float finalE, float& highE, float& lowE, float& initPolarity);

// The initial direction from the window and the start, four tests in this order: high below
// init gives 0; low above init gives 1; low equal to init with high not gives 1; high equal to
// init with low not gives 0. A start strictly inside keeps the user's choice.
void DeriveInitialDirection(float highE, float lowE, float initE, float& initPolarity);

// Cyclic voltammetry and chronoamperometry of the analyzer-type records: limits swapped if
// reversed; a high limit below Init E becomes Init E with polarity 0, then a low limit above
// Init E becomes Init E with polarity 1; then the two equality tests of DeriveInitialDirection.
void LimitsToInit(float initE, float& highE, float& lowE, float& initPolarity);

// Cyclic voltammetry with Enable Final E (the record in use and its close relatives): one
// segment switches Final E off; a collapsed window opens towards Init E; reversed limits are
// swapped; DeriveInitialDirection; then, with Final E on, Final E is clamped into the window
// and, when it lies within 10 mV of the vertex where the last segment ends anyway (by the
// parity of trunc(cycles + 0.001) and the polarity), one segment is dropped from `cycles` and
// `segments` and Final E switched off. At most one segment is dropped.
void CheckCyclicLimits(float initE, float& highE, float& lowE, float& finalE, float& initPolarity, float& cycles,
                       float& segments, int& enableFinalE);

// Where the cyclic polarity comes from before the four tests of DeriveInitialDirection.
enum class CyclicPolarity {
    FromStart,       // the window order leaves it; a start inside the window keeps the user's choice
    FromWindowOrder, // low below high sets 1, reversed limits (swapped) set 0: the user's choice
                     // survives only when Init E, High E and Low E are all equal
};
// Whether the segment drop's margins (the 0.001 added to the cycle count, the 10 mV to the
// vertices) are double-precision or single-precision values. With single-precision margins a
// Final E exactly 10 mV inside the vertex (0.01 above a Low E of 0) is not "near" it.
enum class MarginPrecision { Double, Single };
struct CyclicLimitOptions {
    CyclicPolarity polarity = CyclicPolarity::FromStart;
    MarginPrecision margins = MarginPrecision::Double;
};
// CheckCyclicLimits with the variants of a record; the form above is the default options.
void CheckCyclicLimits(float initE, float& highE, float& lowE, float& finalE, float& initPolarity, float& cycles,
                       float& segments, int& enableFinalE, const CyclicLimitOptions& options);

// Chronoamperometry of the record in use and its relatives: reversed limits swapped,
// DeriveInitialDirection, then a collapsed window away from Init E widened to take it in.
void CheckChronoamperometryLimits(float initE, float& highE, float& lowE, float& initPolarity);

// Chronopotentiometry with auxiliary recording: both hold times (at the high and the low
// limit) become 0.
bool ClearHoldTimesForAuxRecording(int auxRecording, float& highHoldTime, float& lowHoldTime);

// Chronopotentiometry of the analyzer-type records: a cathodic time shorter than two sample
// intervals halves the interval to half that time; then the same with the anodic time. A
// quotient that is not a number (a zero interval with a zero time) leaves the interval.
bool HalveIntervalForShortCurrentTimes(float& sampleInterval, float cathodicTime, float anodicTime);

// ---------------------------------------------------------------------------------------------
// Sweep sample interval

// The 1-2-5 ladder that raises a sweep sample interval below 1 mV to the next hardware value;
// rows are tested in order on the current value, so a value moves once.
struct IntervalRung {
    double above;
    double atMost;
    float becomes;
};
inline constexpr std::array<IntervalRung, 10> kSweepIntervalLadder{{
    {0.0005001, 0.0009999, 0.001f},
    {0.0002001, 0.0005001, 0.0005f},
    {0.0001001, 0.0002001, 0.0002f},
    {5.001e-05, 0.0001001, 0.0001f},
    {2.001e-05, 5.001e-05, 5e-05f},
    {1.001e-05, 2.001e-05, 2e-05f},
    {5.001e-06, 1.001e-05, 1e-05f},
    {2.001e-06, 5.001e-06, 5e-06f},
    {1.001e-06, 2.001e-06, 2e-06f},
    {5.001e-07, 1.001e-06, 1e-06f},
}};

// CV/LSV sample interval snapped to 1 mV with bias 0.49, whatever its size (the records
// without the ladder).
void SnapSweepInterval(float& sampleInterval);

// CV/LSV sample interval: above 0.0009999 V snapped to 1 mV with bias 0.49; otherwise raised on
// kSweepIntervalLadder (a value not above 5.001e-7 stays). Returns true when the ladder ran
// (the value was not above 0.0009999), false when it was snapped.
bool CheckSweepIntervalLadder(float& sampleInterval);

// The warning numbers of CheckSweepSampleInterval, as data of the record.
struct SweepIntervalWarnings {
    int raisedForSettings = 24; // an option that needs 1 mV raised the interval to 1 mV
    int slowScanOnly = 21;      // an interval below 1 mV only up to 0.001 V/s
    int wideWindow500 = 22;     // a window above 6.5535 V with 0.5 mV
    int wideWindow100 = 23;     // a window above 6.5535 V with 0.1 mV
};

// CV/LSV sample interval of the record in use and its close relatives, in this order:
// (i) `needsMillivolt` (automatic sensitivity, auxiliary recording, microbalance: the caller's
// condition) with an interval below 1 mV: warning raisedForSettings, interval 1 mV;
// (ii) `silentMillivolt` (the record in use's electrode swap without second-electrode scan)
// with an interval below 1 mV: 1 mV without a warning; (iii) CheckSweepIntervalLadder; when it
// snapped, the rule ends; (iv) scan rate above 0.0010001 V/s: warning slowScanOnly, 1 mV;
// (v) window above 6.5535 V and 0.5 mV: warning wideWindow500, 1 mV; (vi) window above
// 6.5535 V and 0.1 mV: warning wideWindow100, 0.2 mV. After (i) the interval is 1 mV, so no
// later warning follows it.
void CheckSweepSampleInterval(float& sampleInterval, float scanRate, float highE, float lowE, bool needsMillivolt,
                              bool silentMillivolt, const SweepIntervalWarnings& warnings, const WarningNotifier& warn);

// ---------------------------------------------------------------------------------------------
// Steps and pulses

// Staircase voltammetry: the increment down to 0.1 mV; then 0.11..0.49 mV becomes 0.2 mV,
// 0.51..0.99 mV becomes 0.5 mV (bounds exclusive), above 1.01 mV down to 1 mV; then the step
// period down to 1 ms (all RoundDownTolerant).
void CheckStaircaseIncrement(float& incrE, float& pulsePeriod);

// Chronoamperometry / chronocoulometry pulse width: above each threshold the width is rounded
// down with tolerance to a coarser step; above 100 s truncated to whole seconds.
struct WidthRung {
    double above;
    float step;
};
inline constexpr std::array<WidthRung, 4> kPulseWidthLadder{{
    {0.003, 0.0005f},
    {0.1, 0.001f},
    {1.0, 0.01f},
    {10.0, 0.1f},
}};

// The width first down to 0.1 ms, then each rung of kPulseWidthLadder on the value just
// produced, then the whole-second truncation above 100 s.
void CheckPulseWidthLadder(float& pulseWidth);

// DPV, NPV, SWV, DNPV: increment, both pulse widths and the pulse period down to 1 ms
// (RoundDownTolerant 0.001).
void SnapPulseGrid(float& incrE, float& pulseWidth, float& pulseWidth2, float& pulsePeriod);

// A.C. voltammetries and others: the increment down to 1 mV (RoundDownTolerant 0.001).
void SnapIncrement(float& incrE);

// How an increment is snapped: as it is, or its magnitude with the sign kept.
enum class IncrementSign { AsIs, MagnitudeSignKept };

// The increment down to 1 mV as `sign` says: AsIs is SnapIncrement; MagnitudeSignKept snaps
// |incrE| and gives the result the sign the value had (-0.00295 becomes -0.003, where AsIs
// gives -0.002).
void SnapIncrement(float& incrE, IncrementSign sign);

// Hydrodynamic modulation: the increment down to 1 mV; a modulation amplitude above the
// rotation rate becomes the rotation rate.
void CheckHydrodynamicModulation(float& incrE, float rotationRate, float& amplitude);

// Bulk electrolysis: the data storage interval to 0.01 s and the hold time to whole seconds,
// both RoundNearestMinus (bias 0.49).
void CheckBulkElectrolysis(float& sampleInterval, float& holdTime);

// i-t and OCPT: a run time up to 1e6 s down to 1 ms; then a sample interval above a tenth of
// the run time becomes that tenth. With RaiseToDialogMinimum a run time or interval that is
// zero, negative or not finite is first replaced by kTimeBaseRunTimeMin /
// kTimeBaseSampleIntervalMin; with SkipRule the values are used as they are (no loop depends
// on them).
void CheckTimeBaseRunTime(float& runTime, float& sampleInterval, ZeroValuePolicy policy);

// Triple pulse amperometry: the increment down to 1 mV (`sign` says how); when it is not 0 the
// polarity becomes 0 when Final E is below the third pulse potential, else 1.
void CheckTriplePulsePolarity(float& incrE, float finalE, float thirdPulseE, float& initPolarity,
                              IncrementSign sign = IncrementSign::AsIs);

// Special step functions over six slots: for each i in order, a step time in (0, 0.009999)
// becomes 0, a companion value in (0, 0.004999) becomes 0.005; for the odd slots (steps 2, 4,
// 6, whose companion is the sampling width) a step time of 0 clears the width, a width leaving
// less than 5 ms of a positive step time becomes the time minus 0.005, and a width then above
// 0 counts a sampled step. With n > 0 sampled steps, cycles above dataLength / n become that
// quotient truncated. Returns the count of sampled steps.
int CheckSpecialSteps(std::span<float, 6> stepTimes, std::span<float, 6> widths, float& cycles, int dataLength);

// Staircase voltammetry: a sampling width within 0.1 ms of the step period (or above it)
// becomes half the period.
bool CheckStaircaseSampleWidth(float& sampleWidth, float pulsePeriod);

// DPV / NPV: what gives way when the period is shorter than twice the width.
enum class PulseConflict {
    WidthGivesWay, // the width becomes half the period
    PeriodGrows,   // the period becomes twice the width
};

// DPV / NPV timing: the period-width conflict resolved as `conflict` says; a sampling width not
// below the pulse width becomes half the pulse width; a period below width + sampling width +
// 0.0025 becomes that sum.
void CheckPulseTiming(float& pulseWidth, float& sampleWidth, float& pulsePeriod,
                      PulseConflict conflict = PulseConflict::WidthGivesWay);

// DNPV: two widths plus 10 ms above the period make both widths a third of the period; a
// sampling width not below the first width becomes half of it, then not below the second half
// of that.
void CheckDoublePulseThirds(float& pulseWidth, float& pulseWidth2, float& sampleWidth, float pulsePeriod);

// ---------------------------------------------------------------------------------------------
// A.C. and impedance

// The impedance frequency pair of the analyzer-type records: reversed frequencies exchanged;
// equal ones make the high frequency ten times the low one.
void OrderImpedanceFrequencies(float& highFreq, float& lowFreq);

// Which decades the impedance high frequency is moved up to.
enum class ImpedanceDecades {
    UpTo100kHz, // above 10100 -> 100000; (1010, 10000) -> 10000; (101, 1000) -> 1000; (10.1, 100) -> 100
    UpTo1MHz,   // above 101000 -> 1e6; (10010, 100000] -> 100000; (1001, 10000] -> 10000; (100.1, 1000] -> 1000;
                // (10.01, 100] -> 100
};

// IMP decades: OrderImpedanceFrequencies, then the high frequency up to a decade as `decades`
// says, then the low frequency down: (990, 10000) -> 1000, (99, 1000) -> 100, (9.9, 100) -> 10.
// Each test runs on the value left by the previous one.
void CheckImpedanceDecades(float& highFreq, float& lowFreq, ImpedanceDecades decades);

// Impedance - time sample interval in whole seconds. The frequency is first guarded: a value
// that is zero, negative or not finite becomes kImptFrequencyMin; a cycles value that is not
// finite becomes kImptCyclesMin; a sample interval that is not finite becomes
// kImptSampleIntervalMin. Above 10.01 Hz the interval is raised to `floorAbove10Hz` when below
// it (0: no floor); at or below 10.01 Hz it is raised to cycles / frequency (single precision)
// when below. Then the interval is snapped to whole seconds with bias 0.4; a result of 0 (or
// below) becomes 1 s.
void CheckImpedanceTimeInterval(float& frequency, float& sampleInterval, float& cycles, float floorAbove10Hz);
// The same with the zero-value policy a parameter: RaiseToDialogMinimum is the form above;
// SkipRule leaves all three fields as they are when the frequency is zero, negative or not
// finite, and otherwise guards cycles and interval as above.
void CheckImpedanceTimeInterval(float& frequency, float& sampleInterval, float& cycles, float floorAbove10Hz,
                                ZeroValuePolicy policy);

// Impedance - time run time: a run time shorter than ten sample intervals becomes ten; then
// snapped to whole seconds with bias 0.4. Needs the positive interval of
// CheckImpedanceTimeInterval.
void CheckImpedanceTimeRunTime(float sampleInterval, float& runTime);

// What the A.C. 1-2-5 normalisation does with a frequency below 1 Hz.
enum class AcBelowOneHz {
    RaiseToOne, // becomes 1 Hz first
    Keep,       // stays as it is
};

// A.C. voltammetry frequency lowered to 1, 2 or 5 times a power of ten: a copy t and a unit
// u = 1 are divided by 10 (single precision) until t is below 10; the frequency becomes 5 / u,
// 2 / u or 1 / u for t in [5, 10), [2, 5), [1, 2). A frequency below 1 Hz follows `belowOne`;
// a frequency that is not finite is left as it is.
void NormaliseAcFrequency(float& frequency, AcBelowOneHz belowOne);

// A.C. sample period: a frequency below 2.1 Hz needs a sample period of at least 2 s.
bool CheckAcSamplePeriod(float frequency, float& pulsePeriod);

// ---------------------------------------------------------------------------------------------
// Multi-potential steps: the data-point budget

// The records' box of the STEP budget ("Warning" caption, warning icon, no beep).
inline constexpr const char* kTooManyDataPointsText =
    "Too many data points. Automatically increase the sample interval.";
// A notifier that shows `text` in the plain "Warning" box without beep (ShowWarningWithoutBeep).
PlainNotifier PlainWarningBox(const char* text);

// How the step durations are summed.
enum class StepSumPrecision { Double, Single };

// STEP data-point budget. Durations (`durations`, then `moreDurations`, in step order) that are
// not finite count as 0 and are stored as 0; cycles that are not finite become
// kStepCyclesMin; a sample interval that is zero, negative or not finite becomes
// kStepSampleIntervalMin. The point limit is env.dataLength, but 262120 when the interval is
// shorter than the link interval (0.002 s, divided by 6 with the fast serial speed) minus
// 0.00001. The interval is doubled while total / interval x cycles exceeds the limit, then
// while any one duration / interval exceeds 65535; every doubling stops before overflow. When
// the interval grew, `notify` runs and the interval is stored. Returns true when it grew.
// The caller decides whether the rule applies at all (the record in use skips it for sparse
// recording).
bool CheckStepPointBudget(float& sampleInterval, float& cycles, std::span<float> durations,
                          std::span<float> moreDurations, const ParamCheckEnvironment& env, const PlainNotifier& notify,
                          StepSumPrecision sum = StepSumPrecision::Double);
// The same with the zero-value policy a parameter: RaiseToDialogMinimum is the form above;
// SkipRule leaves every field as it is when the sample interval is zero, negative or not
// finite (and still counts non-finite durations as 0 and non-finite cycles as
// kStepCyclesMin otherwise).
bool CheckStepPointBudget(float& sampleInterval, float& cycles, std::span<float> durations,
                          std::span<float> moreDurations, const ParamCheckEnvironment& env, const PlainNotifier& notify,
                          StepSumPrecision sum, ZeroValuePolicy policy);

// ---------------------------------------------------------------------------------------------
// Scanning probe

// The warning numbers of the imaging grid.
struct ProbeGridWarnings {
    int fewXSteps = 2; // fewer than two increments in X
    int fewYSteps = 3; // fewer than two increments in Y
};

// Probe imaging grid: at most 512 increments in either direction (the increment distance
// doubled while |X| / incr or then |Y| / incr exceeds 512), then a warning for each direction
// with fewer than two increments. An increment that is zero, negative or not finite is raised
// to `incrDistMin` (RaiseToDialogMinimum) or makes the whole rule, warnings included, skip
// (SkipRule).
void CheckProbeGrid(float& incrDist, float xDistance, float yDistance, ZeroValuePolicy policy, float incrDistMin,
                    const ProbeGridWarnings& warnings, const WarningNotifier& warn);

// Probe scan curve: a travel of 0 becomes 1 um with warning `warning`.
bool CheckProbeZeroTravel(float& xDistance, int warning, const WarningNotifier& warn);

// Probe scan curve along Z: a probe mode found in `refusedModes` becomes 0 (amperometry) with
// warning `warning`. The caller decides whether the scan is along Z (and for which model).
bool CheckProbeZScanMode(int& secmMode, std::span<const int> refusedModes, int warning, const WarningNotifier& warn);

// Which second channel a probe mode refuses.
enum class ProbeSecondChannel {
    Current,     // i2 on: warning, i2 cleared
    CurrentOrE2, // i2 or E2 on: warning, both cleared
};

// A probe mode that refuses the second current channel, and the warning it shows.
struct ProbeModeRule {
    int mode;
    int warning;
    ProbeSecondChannel refuses = ProbeSecondChannel::Current;
};

// The second-channel rules of a record.
struct ProbeChannelRules {
    int potentiometryMode = 1;                      // the mode that refuses both second channels
    int potentiometryWarning = 10;                  // its warning
    std::span<const ProbeModeRule> noSecondCurrent; // modes refusing the second current
};

// Probe second channels: in potentiometry with i2 or E2 on, the warning and both cleared; then
// for each rule of `noSecondCurrent` matching the mode with i2 on (or, for CurrentOrE2, i2 or
// E2 on), its warning and i2 (or both) cleared.
// Returns true when the potentiometry rule cleared the channels (a record that then sets its
// high-resolution ADC does so on it).
bool CheckProbeChannels(int secmMode, int& i2On, int& e2On, const ProbeChannelRules& rules,
                        const WarningNotifier& warn);

// Probe motor speed (only when neither probe pulse is timed: the caller's condition): the
// motor moves at most `maxSpeed` um/s. When incrDist / incrTime exceeds it, the time is
// doubled once with warning `warning`, then doubled silently until it is slow enough. Fields
// that are zero, negative or not finite are raised to `incrDistMin` / kProbeIncrTimeMin first
// (RaiseToDialogMinimum) or make the rule skip (SkipRule).
bool CheckProbeMotorSpeed(float& incrDist, float& incrTime, ZeroValuePolicy policy, float incrDistMin, int warning,
                          const WarningNotifier& warn, float maxSpeed = 1500.0f);

} // namespace qrx
