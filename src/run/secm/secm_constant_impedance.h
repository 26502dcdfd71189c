// The arithmetic of the constant-impedance probe runs: the excitation band of a frequency, the
// feedback law on |Z| / Zset, the tolerance band, the Z piezo re-centring and the plan of a
// scan curve. The runs themselves build on these.
#pragma once

#include <cstdint>

namespace qrx::probe {

// The excitation band of a frequency (after the 0.9999 factor). `band` 0: none (at or below
// 900 Hz nothing is measured and a run must be refused), 1 low, 2 middle, 3 high.
struct CiBand {
    int band = 0;
    float rangeVolts = 10.0f; // both converter ranges
    int dividerStart = 100;   // start of the clock divider search
    int32_t bandWord = 65516; // signed 16-bit word of the acquisition command
    bool runSetup = false;    // command 43 with the run-setup word 1 first
    int potentialFilter = 6;
    int sensitivityFilterShift = -1; // FilterCodeForSensitivity's shift (high band: none)
    int signalFilter = 1;
};
CiBand CiBandOf(float hz);

// The generator's frequency replaces the asked one when they differ by more than 0.5 %.
float CiFrequencyAfterGenerator(float asked, float produced);

// The expected bin of the fundamental in n samples at interval dt (aliased above 1 / (2 dt)).
int CiExpectedBin(int n, float hz, float dt);

// The gains from Max Z Incr m: A = 2m, B = 4m, C = A / 50.
struct CiGains {
    float a = 0, b = 0, c = 0;
};
CiGains CiGainsOf(float m);

// |Z| strictly inside Zset (1 -+ tolerance / 100).
bool CiInBand(float z, float zset, float tolerancePercent);

// The Z step from the ratio history (r1 newest): -(B (r1 - r2) + A (r1 - 1) + C (r1 - 2 r2 +
// r3)), limited to `limit` in size with its sign kept.
float CiStep(const CiGains& g, float r1, float r2, float r3, float limit);
// The DAC code an open-loop piezo stands at for position `p` (um) of range `range`: 0.5 V at 0
// to 9.5 V at the range on a 10 V, 16-bit converter (as the piezo moves send it).
int CiOpenLoopCode(float p, float range);
// An open-loop regulation that cannot settle: |Z| crossed Zset between the last two readings
// (`r1`, `r2` of |Z| / Zset) and the piezo codes of the two positions lie at most two apart, so
// no position the piezo can take lies nearer the set distance than these two by more than a
// code. The band is narrower than one code there (a 10000 um range moves 0.17 um a code).
bool CiBracketedWithinTwoCodes(float r1, float r2, int code1, int code2);
// The limit of a step: m / 5 while `cautious`, else m.
inline float CiLimit(float m, bool cautious) { return cautious ? m / 5.0f : m; }

// The Z piezo back to 40 um: nothing when it is less than 5 um away; above, the piezo ramps
// down by d first and the stepper follows by d - 10 m; below, the stepper moves by -d - 10 m
// first and the piezo ramps up by d.
struct CiRecentre {
    bool moves = false;
    bool piezoFirst = false;
    float piezo = 0;    // um, the Z piezo ramp
    double stepper = 0; // um, the Z stepper move
};
CiRecentre CiRecentreZ(float piezoZ, float m);

// A scan curve's increment doubles while |travel| / incr >= 32000; its points are
// trunc(|travel| / incr + 0.001).
struct CiScanPlan {
    float incr = 0;
    int points = 0;
};
CiScanPlan CiPlanScan(float travel, float incr);

} // namespace qrx::probe
