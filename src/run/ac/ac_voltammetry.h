// AC voltammetry (techniques 9 and 10) and FT AC voltammetry (technique 41): the arithmetic of
// their set-up and of the per-point answers as data, and the two loops.
//
// AC voltammetry plays a sine table of P entries a period on top of a DC staircase; for every
// step the instrument sums the current over four windows of the period for J - (J > 20) whole
// periods and sends the four 5-byte sums with the 2-byte largest and least conversion of the
// point. The loop answers each point: the DC tracking answer (when tracking is on), the
// automatic-sensitivity answer (when on), and after the pacing wait the byte 0. An answer that
// changes the gain makes the instrument measure the point again.
//
// FT AC voltammetry plays a 512-entry sine while the DC potential ramps and sends one 2-byte
// conversion every D table entries; the loop stores the raw current of every conversion.
//
// The loops live in ac_voltammetry.cpp; every wait has a deadline and every read is the
// engine's reader, so a silent or vanished instrument ends a run with the points so far.
#pragma once

#include <cstdint>

namespace qrx {

class CRunEngine;
namespace platform {
class DeviceContext;
}

// ---- AC voltammetry ------------------------------------------------------------------------

// Highest frequency the instrument paces (Hz); a run above it is refused with a message.
inline constexpr float kAcvHighestHz = 10000.001f;
// Run message of a frequency above kAcvHighestHz.
inline constexpr int kRunErrorAcvFrequency = 52;

// Table entries of one sine period: technique 9 5000 up to 10 Hz, else 500; technique 10
// (second harmonic) 10000 up to 10 Hz, else 1000.
int AcvTablePoints(int technique, float hz);
// The check code of the table of signed amplitude `a` (V): trunc(a x 10000 + 0.1).
int AcvTableCode(float a);
// Entry j of the table of period `period` for the signed amplitude `a` and `step` volts per DAC
// count: trunc(sin(2 pi j / period) x a / step + 32768 + 0.001), the sine's argument in single
// precision; clamped to 0..65535.
uint16_t AcvTableEntry(float a, int j, int period, float step);

// The timing of a run as the loop sends it.
struct AcvTiming {
    int points = 0;         // P, block word 293
    int window = 0;         // W: P / 4 (technique 9) or P / 8 (technique 10)
    int word322 = 0;        // 258 below 5.001 Hz, 517 below 10000.001 Hz, 0 above (refused)
    int perPeriod = 0;      // conversions a period: P / low byte of word 322 (block word 324)
    float tableStep = 0;    // seconds of one table entry: 1 / f / P
    float achievableHz = 0; // 1e8 / trunc(tableStep x 1e8) / P
    float hz = 0;           // the run's frequency: the achievable one truncated when
                            // that lies more than 1.5 % away from the asked one
    int cycles = 1;         // J, periods per point: trunc((period - 0.05) x f), 1 .. 65536 / perPeriod
    float period = 0;       // the sample period, raised to J / f + 0.05 when shorter
    int dropFirst = 0;      // block word 296: 1 when J > 20 (the first period is not summed)
    int summed = 0;         // J - dropFirst: block word 465
    int conversions = 0;    // perPeriod x summed: block word 294
    bool refused = false;   // above kAcvHighestHz
};
AcvTiming PlanAcvTiming(int technique, float hz, float samplePeriod);

// DC tracking from a point's largest and least signal (V) with automatic sensitivity on or off:
// 0 nothing to do (within +-1 V; or within +-9.5 V without automatic sensitivity), 1 correct
// the bias and go on (within +-9.5 V), 2 add a gain stage, correct the bias and measure again.
int AcvTrackingAnswer(float fMax, float fMin, bool autoSens);
// Automatic sensitivity at index n (V limits from block word 108, the overflow level, and the
// converter's range): -1 lower the index and measure again, +1 raise it and measure again, 0
// accept. The upper limit is `overflow`, the lower 0.6 V on the 10 V range else 0.15 V, both
// divided by 40 at n = 0 and by 2 at n = 1. An overflow at n = 0 is accepted; after the first
// lowering in a run (`lowered`), or after six changes for one point, or at n = 9 a weak signal
// is accepted.
int AcvAutoSensStep(float fMax, float fMin, int n, float overflow, bool tenVoltRange, bool lowered, int changes);
// Re-reads of one point at full gain while the signal stays beyond +-9.5 V; the point is then
// accepted (its overflow text shown).
inline constexpr int kAcvMaxFullGainRereads = 8;
// Re-reads of one point for any reason, after which it is accepted as it is (a babbling
// instrument cannot hold the run on one point).
inline constexpr int kAcvMaxRereads = 32;

// ---- FT AC voltammetry ------------------------------------------------------------------------

// Entries of the FT table's period.
inline constexpr int kFtacvPeriod = 512;
// The check code of the FT table of amplitude `a` (V): trunc(a x 20000 + 0.1).
int FtacvTableCode(float a);
// Table entries per conversion D = 512 / points per sine for 4, 8, ..., 256 points per sine, with
// block words 318 (D / 2) and 319 (log2 D); D = 0 for any other count (318 and 319 unchanged).
struct FtacvDecimation {
    int d = 0, word318 = 0, word319 = 0;
};
FtacvDecimation FtacvDecimationOf(float pointsPerSine);

// ---- the loops --------------------------------------------------------------------------------

// Technique 9 and 10. Refuses, before anything is sent, a frequency above kAcvHighestHz (run
// message kRunErrorAcvFrequency) and a point count beyond a third of the buffers (run error 5).
// Leaves n points as three curves (total current, in-phase, out-of-phase) with X three times,
// and the current bias at 0 on every way out.
void RunAcv(CRunEngine& e, platform::DeviceContext* dc);
// Technique 41. Refuses a point count beyond the buffers (run error 5) before anything is sent.
void RunFtacv(CRunEngine& e, platform::DeviceContext* dc);

} // namespace qrx
