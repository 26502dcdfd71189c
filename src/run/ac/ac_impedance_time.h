// Impedance against time (technique 17) and against potential (technique 28) as data: the six
// frequency bands of the run with band 6's sub-bands, the interval between stored points, the
// time axis, the ranging limits of the sampled bands and the status line of a stored point.
//
// The run itself, CRunEngine::RunImpedanceTimeOrPotential, lives in ac_impedance_time.cpp.
#pragma once

#include <string>

namespace qrx {

// The band of a run at frequency f (1: above 100 kHz .. 5: 10 - 100 Hz, 6: 10 Hz and below).
// f is a single-precision value compared with the bands' double-precision limits.
int ImpedanceTimeBandOf(float f);

// Band 6's sub-band of f: its highest sensitivity index, the code of both filters and the
// lowest DC bias mode that compensates the DC offset. Frequencies below the lowest sub-band
// take the lowest one.
struct ImpedanceTimeSubBand {
    int highest = 9;
    int filter = 4;
    int compensateFrom = 3;
};
ImpedanceTimeSubBand ImpedanceTimeSubBandOf(float f);

// The highest sensitivity index of band `band` at f (bands 1..6).
int ImpedanceTimeHighestIndex(int band, float f);
// The highest index the prediction of the sampled bands may give: the band's own, except band
// 3, which takes 7 below 5000 Hz and 6 from 5000 Hz up.
int ImpedanceTimePredictionCap(int band, float f);
// Whether the DC offset of band `band` is compensated under DC bias mode `biasMode` (0 Off ..
// 4 On).
bool ImpedanceTimeCompensates(int band, float f, int biasMode);

// The interval (s) between the stored points of impedance against time: the Sample Interval,
// widened to a whole number of seconds when the run would hold more points than the buffers'
// half (`dataLength` / 2), so that the run's due points always fit; at least 1.
float ImpedanceTimeInterval(float sampleInterval, float runTime, int dataLength);
// The end of the time axis at the start: the Run Time when it is at most 50 intervals, else 50
// intervals.
float ImpedanceTimeAxisEnd(float runTime, float interval);

// The limits of the ranging search of the sampled bands 1..4 at sensitivity index `index`:
// overflow, too large and too small (volts at the converter).
struct ImpedanceTimeSearchLimits {
    float overflow = 0, tooLarge = 0, tooSmall = 0;
};
ImpedanceTimeSearchLimits ImpedanceTimeSearchLimitsOf(int band, int index);
// Whether an overflowing range check of band `band` keeps the measurement at `index`.
bool ImpedanceTimeAcceptsOverflowAt(int band, int index);

// The status line of a stored point: technique 17 shows the time, 28 the potential; the
// automatic or the manual form of the band.
std::string ImpedanceTimeStatusLine(int technique, int band, bool manual, float x, float zmag, float phase,
                                    float ampsPerVolt);

} // namespace qrx
