// The arithmetic of the constant-impedance probe runs (secm_constant_impedance.h).
#include <cmath>
#include <cstdlib>

#include "platform/text/checked_number.h"
#include "run/secm/secm_constant_impedance.h"

namespace qrx::probe {

// Stateless arithmetic for holding |Z| at a set value. A run takes the band first, settles the
// frequency, then derives the bin from it and the sampling interval. At each reading CiInBand ends
// the regulation or CiStep turns the last three ratios into the next Z move; the open-loop code
// helpers end a regulation that cannot settle.
CiBand CiBandOf(float hz)
{
    CiBand b;
    // The extra 0.01 in the limits keeps exactly 10000 and 100000 Hz in the lower band; NaN falls
    // through to band 0.
    if (hz > 100000.01f) {
        b.band = 3;
        b.rangeVolts = 2.5f;
        b.dividerStart = 90;
        b.bandWord = 65336;
        b.runSetup = true;
        b.sensitivityFilterShift = 0;
        b.signalFilter = 0;
    } else if (hz > 10000.01f) {
        b.band = 2;
        b.rangeVolts = 2.5f;
        b.dividerStart = 90;
        b.bandWord = 65486;
        b.sensitivityFilterShift = -2;
        b.signalFilter = 0;
    } else if (hz > 900.0f) {
        b.band = 1;
    }
    return b;
}

float CiFrequencyAfterGenerator(float asked, float produced)
{
    if (!(asked > 0.0f)) return produced;
    return std::fabs(asked - produced) / asked > 0.005f ? produced : asked;
}

int CiExpectedBin(int n, float hz, float dt)
{
    if (!(dt > 0.0f)) return 0;
    if (hz < 1.0f / (2.0f * dt)) return platform::TruncHeld<int>(std::trunc(n * hz * dt + 0.5f));
    // Folds about the sampling rate: at 100 kHz, 30 and 70 kHz both land on bin 614 of 2048.
    return platform::TruncHeld<int>(std::trunc(std::fabs(hz - 1.0f / dt) * n * dt + 0.5f));
}

CiGains CiGainsOf(float m)
{
    CiGains g;
    g.a = 2.0f * m;
    g.b = 4.0f * m;
    g.c = g.a / 50.0f;
    return g;
}

bool CiInBand(float z, float zset, float tolerancePercent)
{
    const float t = tolerancePercent / 100.0f;
    return zset * (1.0f - t) < z && z < zset * (1.0f + t);
}

float CiStep(const CiGains& g, float r1, float r2, float r3, float limit)
{
    // A steady ratio of 1.1 with g.a at 2 gives -0.2, as the difference terms vanish.
    float step = -(g.b * (r1 - r2) + g.a * (r1 - 1.0f) + g.c * (r1 - 2.0f * r2 + r3));
    if (std::fabs(step) > limit) step = step > 0.0f ? limit : -limit;
    return step;
}

int CiOpenLoopCode(float p, float range)
{
    // Without a range every position gets code 0, so the crossing alone decides in
    // CiBracketedWithinTwoCodes.
    if (!(range > 0.0f)) return 0;
    const float volts = static_cast<float>(p / range * 9.0f + 0.5f);
    return platform::TruncHeld<int>(volts * 65535.0f / 10.0f);
}

bool CiBracketedWithinTwoCodes(float r1, float r2, int code1, int code2)
{
    const bool crossed = (r1 > 1.0f && r2 < 1.0f) || (r1 < 1.0f && r2 > 1.0f);
    return crossed && std::abs(code1 - code2) <= 2;
}

CiRecentre CiRecentreZ(float piezoZ, float m)
{
    CiRecentre r;
    if (piezoZ > 40.0f) {
        const float d = piezoZ - 40.0f;
        if (d < 5.0f) return r;
        r.moves = true;
        r.piezoFirst = true;
        r.piezo = -d;
        // Both moves add up to -10 m: at 50 um with m 0.5, piezo -10 and stepper 5.
        r.stepper = static_cast<double>(d) - 10.0 * m;
    } else {
        const float d = 40.0f - piezoZ;
        if (d < 5.0f) return r;
        r.moves = true;
        r.piezo = d;
        r.stepper = -static_cast<double>(d) - 10.0 * m;
    }
    return r;
}

CiScanPlan CiPlanScan(float travel, float incr)
{
    CiScanPlan p;
    const float d = std::fabs(travel);
    // The empty plan has zero points, which CiRefuse turns into an error before anything moves.
    if (!(incr > 0.0f) || !std::isfinite(d)) return p;
    while (d / incr >= 32000.0f) incr *= 2.0f;
    p.incr = incr;
    p.points = platform::TruncHeld<int>(d / incr + 0.001f);
    return p;
}

} // namespace qrx::probe
