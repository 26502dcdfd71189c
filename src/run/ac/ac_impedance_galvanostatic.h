// The galvanostatic impedance run (technique 14, measurement mode 2) as data: its table set, its
// bands with their per-point frames, the current-ranging window, the potential gain, the phase
// and magnitude corrections of the two highest bands, the run-time estimate and the status line.
//
// The run itself lives in ac_impedance_galvanostatic.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace qrx {

class CRunEngine;
namespace platform {
class DeviceContext;
}

// The fixed peak amplitude of the table set (V) and its amplitude code, trunc(A x 40000 + 0.1).
inline constexpr float kGalvanostaticPeak = 1.5710919f;
int GalvanostaticAmplitudeCode();
// Entry j of the set's sine of period `period` for `step` volts per DAC count: the sine of the
// single-frequency tables with the opposite sign.
uint16_t GalvanostaticSineEntry(int j, int period, float step);
// The flat entries of tables 2 and 4.
inline constexpr uint16_t kGalvanostaticFlatEntry = 32767;

// The highest frequency the run measures (Hz).
inline constexpr float kGalvanostaticHighest = 10000.0f;
inline constexpr int kGalvanostaticFirstBand = 3, kGalvanostaticLastBand = 11;

// One band of the run (band numbers of the single-frequency sweep, 3 .. 11).
struct GalvanostaticBand {
    double base = 0;             // b: the grid base
    double enterHigh = 0;        // entered when High > enterHigh and Low < enterLow
    double enterLow = 0;         //
    int entries = 0;             // L: table entries per period
    int filter = 0;              // the potential and signal filter code
    float sampleFactor = 0;      // ChooseSampleCount's factor of the table step (0: not called)
    uint32_t rangeWaitMs = 0;    // the wait after a current-range change
    int sumModeStep = 0;         // added to the sum mode after a range change
    bool quarterCommand = false; // command 58 (bands 3, 4) rather than 59
};
const GalvanostaticBand& GalvanostaticBandOf(int band);
bool GalvanostaticEntersBand(int band, float high, float low, int pointsPerDecade);
// The nominal grid frequency b x 10^(j / p), both products rounded to single precision.
float GalvanostaticGridFrequency(int band, int j, int p);
// The first grid index of a band: among j = 0 .. p - 1 the one nearest min(High, 10 b); a tie
// keeps the lower j.
int GalvanostaticStartIndex(int band, int p, float high);
// The frequency the table-step timer really produces: 1e8 / (65536 - reload) / L, in extended
// precision and stored in single; band 7 divides it by 12 on prescale 1. Bands 8 to 11 keep
// the nominal frequency.
float GalvanostaticStoredFrequency(int band, float nominal, int timerReload, int timerPrescale);

// The frame words of a point that depend on the band: cycle count, table count, converter
// counts (bands 3 and 4) and the sum mode of the band's c-th point (-1: left as it is).
struct GalvanostaticFrame {
    int tableCount = 0;
    int cycleCount = 1;
    int convCount = -1, convCountHigh = -1; // -1: set by ChooseSampleCount
    int sumMode = -1;
};
GalvanostaticFrame GalvanostaticFrameOf(int band, float frequency, float average, int c);

// The current-ranging window (V) of the amplitude setting a: a / 5 .. 4 a in band 3, a / 10
// .. 2 a in the others.
struct GalvanostaticWindow {
    float low = 0, high = 0;
};
GalvanostaticWindow GalvanostaticWindowOf(int band, float amplitude);
// Where a response of |U| volts sends the current range at `index`: 0 accept, -1 a larger
// current (index down), +1 a smaller one (index up).
int GalvanostaticRangeStep(int band, float amplitude, float u, int index);

// The potential gain by the amplitude setting: the three gain-stage words and G, or no change
// (`set` false: the stages 0, 0, 1 of the reference and G = 10 stay) at exactly 0.005001 and
// 0.05001 V.
struct GalvanostaticGain {
    bool set = false;
    int stages[3] = {0, 0, 1};
    int gain = 10;
};
GalvanostaticGain GalvanostaticGainOf(float amplitude);

// The corrections of bands 3 and 4 for the stored frequency and the current-range index: the
// phase added (degrees) and the divisor of |Z|.
struct GalvanostaticCorrection {
    float phase = 0;
    float divisor = 1;
};
GalvanostaticCorrection GalvanostaticCorrectionOf(int band, float frequency, int index);

// The run-time estimate (s) of the bands included.
float GalvanostaticRunTimeEstimate(float high, float low, const int* pointsPerDecade, const float* average,
                                   bool fastPort);

// The status line of a point.
std::string GalvanostaticStatusLine(int band, float hz, float zmag, float phase, float e, float ampsPerVolt);

// Most current-range changes one point may make before its measurement is accepted as it is.
inline constexpr int kGalvanostaticMaxRangeChanges = 12;

// The run: technique 14 in measurement mode 2.
void RunImpedanceGalvanostatic(CRunEngine& e, platform::DeviceContext* dc);

} // namespace qrx
