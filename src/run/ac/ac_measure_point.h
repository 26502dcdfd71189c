// Sine tables and one-frequency impedance measurements as data: the amplitude code and the
// entries of the DAC sine tables, the record of the table set the instrument holds, the
// mains-locked cycle count of the quadrature sums, the sensitivity prediction, the FFT grids of
// the sampled bands, the pick of the excitation's bin and the impedance of two phasors.
//
// The engine's operations that use them live in ac_sine_table.cpp (the upload) and
// ac_measure_point.cpp (one point below and above 100 Hz).
#pragma once

#include <cstdint>
#include <vector>

namespace qrx {

// ---- sine tables -------------------------------------------------------------------------

// Which set of tables an upload put into the instrument. The instrument reports only the
// amplitude code of the set it holds; sets of different kinds can carry equal codes, so the
// program keeps the kind of the set it sent last beside the code.
enum class SineTableKind : int {
    Unknown = 0,
    SingleFrequency, // the pair of the single-frequency sweeps (4096 + 100 and 61440 entries)
    ImpedanceTime,   // the one table of impedance against time and potential
    Ft,              // the multi-frequency set
    Galvanostatic,   // the inverted tables of the galvanostatic run
    Acv,             // AC voltammetry
    Ftacv,           // FT AC voltammetry
};

// One table of a set: its period in entries, how many entries are sent and where they go.
struct SineTableSpec {
    int period = 0;
    int count = 0;
    int address = 0;
};

// The set of the single-frequency sweeps.
inline constexpr SineTableSpec kSingleFrequencyTables[2] = {{4096, 4196, 0}, {61440, 61440, 4096}};

// The set the instrument was last sent completely, process-wide: unknown at start, set only
// after the last table of a set went out and was answered.
struct SineTableRecord {
    int code = -1;
    SineTableKind kind = SineTableKind::Unknown;
};
SineTableRecord LastSineTableSet();
void RememberSineTableSet(int code, SineTableKind kind);
// Back to unknown (a new instrument, or an upload that did not finish).
void ForgetSineTableSet();

// Peak volts of an rms amplitude (rms / 0.70710677, single precision).
float PeakOfRms(float rms);
// The amplitude code of a peak amplitude: trunc(peak x 30000 + 0.1).
int AmplitudeCodeFor(float peak);
// Entry j of a table of period `period` for a peak of `peak` volts and `step` volts per DAC
// count: the product peak x sin in single precision, the rest in extended precision; an
// offset-binary code clamped to 0..65535.
uint16_t SineTableEntry(float peak, int j, int period, float step);

// ---- conversions ---------------------------------------------------------------------------

// A float to int that never overflows: NaN gives 0, values beyond the int range the nearest
// bound; otherwise truncation toward zero.
int32_t SaturatingTrunc(double x);

// ---- the quadrature-sum measurement (below 100 Hz) ------------------------------------------

// Periods to measure for a frequency f and the mains (50 or 60 Hz) and the mains-locked
// frequency that replaces f (single precision throughout).
struct MeasuringCycles {
    int cycles = 1;
    float hz = 0;
};
MeasuringCycles ChooseMeasuringCyclesFor(float f, int lineFrequency);

// The sensitivity index predicted from the last |Z|: trunc(ln|Z| / 2.30259 + offset), one less
// above 0.15 V rms, then clamped to 0, to `highest`, to `cap` when above 0 and, with the
// decrease flag, to `current`. A |Z| that is 0 or not finite predicts index 0.
int PredictSensIndex(float lastZ, float offset, float rmsAmplitude, int highest, int cap, bool decrease, int current);

// ---- the FFT measurement (above 100 Hz) -------------------------------------------------------

// Bands 1 to 3: the grid index nearest f (ties keep the lower one), the band's unused index
// replaced by the next one, and the grid frequency.
struct GridPoint {
    int index = 0;
    float hz = 0;
};
GridPoint FftGridPoint(int band, float f);
// Band 4: the index nearest f among k x r / 1024 with r = 1 / `samplePeriod`.
GridPoint Band4GridPoint(float f, float samplePeriod);
// Band 1's amplitude factor by frequency.
float Band1AmplitudeFactor(float hz);
// Band 1's magnitude correction before the current/potential ratio is taken into account.
float Band1MagnitudeCorrection(float hz);

// The excitation's bin in a record of n samples every `samplePeriod` seconds (bands 1 to 3):
// while hz lies above the rate r, r and a multiplier m double; below r / 2 the bin is hz's,
// at or above it that of the mirror r - hz, whose phase is reversed (`mirrored`). `folded` is
// the bin before the multiplier.
struct SampledBin {
    int bin = 0, folded = 0;
    bool mirrored = false;
};
SampledBin SampledBinOf(float hz, float samplePeriod, int n);

// Records the instrument averages for the band's average setting a: min(63, trunc(a x 64 +
// 0.5)) in bands 1 to 3, min(255, trunc(a / (1024 x 0.0002) + 0.5)) in band 4; at least 1.
int RecordsAveraged(int band, float average);

// The bin of the largest power among k - 1, k and k + 1 of re/im[0..n), each clamped to
// 0..n-1: the first bin examined unless a later one is strictly larger (a tie keeps the earlier
// bin). -1 when n < 1.
int PickFundamentalBinOf(const float* re, const float* im, int n, int k);

// An impedance from the current and potential phasors. `reverse`: the phase is current minus
// potential (the excitation seen mirrored at or above half the sampling rate). Not ok when a
// phasor is zero or any value is not finite: the point is an overload and stores nothing.
struct ImpedanceValue {
    bool ok = false;
    float zmag = 0, phase = 0, zre = 0, zim = 0;
};
ImpedanceValue ImpedanceOfPhasors(float ia, float ib, float ea, float eb, bool reverse);

} // namespace qrx
