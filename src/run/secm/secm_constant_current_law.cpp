// The constant-current arithmetic (secm_constant_current.h).
#include <algorithm>
#include <cmath>

#include "platform/text/checked_number.h"
#include "run/secm/secm_constant_current.h"

namespace qrx {

// Turns currents, times and probe positions into decisions, steps and codes, without touching the
// instrument. The approach mode, chosen by comparing current magnitudes, decides the sign of the
// feedback step, the side from which the set current counts as reached and the direction of the
// safety check.
CcApproachMode CcApproachModeOf(float iq, float iset)
{
    return std::fabs(iset) < std::fabs(iq) ? CcApproachMode::Insulator : CcApproachMode::Conductor;
}

CcGains CcImagingGains(float m) { return {m, 2.0f * m, m / 50.0f, m}; }

CcGains CcZControlGains(float m) { return {m / 2.0f, m, m / 100.0f, m}; }

float CcFeedback::Step() const
{
    // Step only reads r, r1 and r2, so the caller shifts the history between readings; with all
    // three at 1 the step is zero.
    const float d = (r - r1) * gains.kd + (r - 1.0f) * gains.kp + (r - 2.0f * r1 + r2) * gains.k2;
    return mode == CcApproachMode::Insulator ? d : -d;
}

float CcLimitStep(float s, float limit)
{
    // Written so that a zero, negative or NaN limit means no limit.
    if (!(limit > 0.0f) || !(std::fabs(s) > limit)) return s;
    return std::copysign(limit, s);
}

bool CcInBand(float amps, float iset, float t)
{
    const float a = std::fabs(amps), c = std::fabs(iset);
    return c * (1.0f - t / 100.0f) < a && a < c * (1.0f + t / 100.0f);
}

bool CcApproachReached(CcApproachMode mode, float amps, float iset, float t)
{
    const float a = std::fabs(amps), c = std::fabs(iset);
    // One-sided, so an overshoot counts too: for iset 10 and t 5, Insulator is reached below 10.5
    // and Conductor above 9.5.
    return mode == CcApproachMode::Insulator ? a < c * (1.0f + t / 100.0f) : a > c * (1.0f - t / 100.0f);
}

int CcSafetyError(CcApproachMode mode, float amps, float iq, float iset)
{
    const float a = std::fabs(amps), q = std::fabs(iq), c = std::fabs(iset);
    const bool withSet = c > 0.0f;
    if (mode == CcApproachMode::Insulator) return a > 1.25f * q && (!withSet || a > 1.25f * c) ? 45 : 0;
    return a < 0.75f * q && (!withSet || a < 0.75f * c) ? 46 : 0;
}

int32_t CcConversions(float seconds, float period)
{
    if (!(period > 0.0f) || !(seconds > 0.0f)) return 1;
    const double n = std::trunc(static_cast<double>(seconds) / static_cast<double>(period));
    return platform::TruncHeld<int32_t>(std::clamp(n, 1.0, 65535.0));
}

float CcMainsPeriod(int lineFrequency) { return lineFrequency == 50 ? 1.0f / 50.0f : 1.0f / 60.0f; }

float CcThreeMainsPeriods(int lineFrequency) { return lineFrequency == 50 ? 0.06f : 0.0500001f; }

uint32_t CcStepperCount(double um, int motorType)
{
    // One count is 0.001 um and the sign is dropped; the 0.1 keeps a quotient just below a whole
    // number from losing a count.
    double c = std::trunc(std::fabs(um) / 0.001 + 0.1);
    if (motorType == 2) c *= 2.0;
    if (!(c >= 1.0)) c = 1.0; // also a step that is not a number
    return platform::TruncHeld<uint32_t>(std::min(c, 4.0e9));
}

uint16_t CcZPiezoCode(float p, float range)
{
    // Positions 0 to range map to 0.5 to 9.5 V of 10 V, which gives codes 3276 to 62258.
    const double volts = range > 0.0f ? static_cast<double>(p) / range * 9.0 + 0.5 : 0.5;
    const double code = std::trunc(volts * 65535.0 / 10.0);
    return platform::TruncHeld<uint16_t>(std::clamp(std::isfinite(code) ? code : 0.0, 0.0, 65535.0));
}

CcRecentre CcRecentreZ(float p, double backoff, bool onlyOutside)
{
    CcRecentre r;
    if (onlyOutside && p >= 20.0f && p <= 60.0f) return r;
    // Both moves add up to -backoff: p 70 with backoff 10 gives piezo -30 and stepper 20.
    r.moves = true;
    if (p > 40.0f) {
        r.piezo = -(p - 40.0f);
        r.stepper = static_cast<double>(p - 40.0f) - backoff;
    } else {
        r.piezo = 40.0f - p;
        r.stepper = -static_cast<double>(40.0f - p) - backoff;
    }
    return r;
}

CcScanPlan CcPlanScan(float travel, float incr)
{
    CcScanPlan plan;
    const float d = std::fabs(travel);
    // A zero increment stays zero when doubled, so the loop below would not end.
    if (!(incr > 0.0f) || !std::isfinite(d)) return plan;
    while (d / incr >= 64000.0f) incr *= 2.0f;
    plan.incr = incr;
    plan.points = platform::TruncHeld<int>(std::min(d / incr + 0.001f, 2.0e9f));
    return plan;
}

} // namespace qrx
