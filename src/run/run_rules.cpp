/*
 * Turns the parameters held in the engine into a set the loops can use, or refuses them with a run
 * message code. The functions hand results on through engine members and block words, so their
 * order matters. The window rule settles High E, Low E and the direction that the duration
 * estimate and the checks read. The checks may then enlarge the DAC step in words 102 and 103, and
 * the potential split and the step codes both scale by those words.
 */
#include "run/run_rules.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/text/checked_number.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

bool OneOf(int technique, std::initializer_list<int> ids)
{
    return std::find(ids.begin(), ids.end(), technique) != ids.end();
}

[[maybe_unused]] constexpr float kFineStep = 0.0001f;
constexpr float kWideStep = 0.0002f;
// Steps from the middle of the E1 DAC to one end: with the wide step, word 103 becomes 0.0002 *
// 32767 = 6.5534 V.
constexpr float kDacSteps = 32767.0f;
constexpr float kBiasLimit = 10.0f;

// Largest and smallest of block words first..last and the extra values.
void SpanOf(const CRunEngine& e, int first, int last, std::initializer_list<float> extra, float& hi, float& lo)
{
    hi = e.m_block.F(first);
    lo = hi;
    for (int n = first + 1; n <= last; ++n) {
        hi = std::max(hi, e.m_block.F(n));
        lo = std::min(lo, e.m_block.F(n));
    }
    for (float v : extra) {
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
}

// The E1 range for `span` against `limit`: the wide step beyond the limit, refused (`error`)
// beyond twice the limit.
int Widen(CRunEngine& e, float span, float limit, int error)
{
    span = std::fabs(span);
    // Refusal is tested first so that a refused span leaves words 102 and 103 alone. With a limit
    // of 3, a span of 3 changes nothing, 4 selects the wide step and 6.1 returns the error.
    if (span > 2.0f * limit) return error;
    if (span > limit) {
        e.m_block.F(102) = kWideStep;
        e.m_block.F(103) = kWideStep * kDacSteps;
    }
    return 0;
}

float Clamped(float v, float limit) { return std::min(std::max(v, -limit), limit); }

} // namespace

TwoChannelFlags TwoChannelFlagsOf(const CRunEngine& e)
{
    TwoChannelFlags f;
    f.dualAllowed = 1;
    f.secondChannel = e.m_bSecondChannel;
    f.secondElectrode = e.m_bSecondElectrode;
    f.e2Scan = e.m_bE2Scan;
    f.e2Offset = e.m_bE2Offset;
    f.sensIndex2 = e.m_nSensIndex2;
    return f;
}

void NarrowTwoChannelFlags(TwoChannelFlags& f, int t, int probeScanKind)
{
    // Narrowing does nothing but clear flags, so applying it twice gives the same result and a
    // flag that came in as 0 stays 0.
    auto noSecond = [&f] { f.dualAllowed = f.secondChannel = f.secondElectrode = f.e2Scan = f.e2Offset = 0; };
    if (t == TECH_CV || t == TECH_LSV) return;
    if (OneOf(t, {TECH_SCV, TECH_CA, TECH_DPV, TECH_NPV, TECH_SWV, TECH_IT, TECH_DPA, TECH_TPA, TECH_PAC, TECH_SPC})) {
        f.e2Offset = 0;
    } else if (t == TECH_SECM || t == TECH_PSC) {
        f.e2Offset = 0;
        if (probeScanKind == 2) {
            noSecond();
            f.sensIndex2 = 0;
        }
    } else if (t == TECH_SISECM) {
        // Unlike the branch below, this one leaves the second sensitivity index in place.
        noSecond();
    } else {
        noSecond();
        f.sensIndex2 = 0;
    }
}

void ApplyTwoChannelRule(CRunEngine& e)
{
    TwoChannelFlags f = TwoChannelFlagsOf(e);
    // TwoChannelFlagsOf reports the second channel as allowed whatever the engine holds, so the
    // engine's own value is put back first. Without this a 0 there could be written back as 1.
    f.dualAllowed = e.m_bDualAllowed;
    NarrowTwoChannelFlags(f, e.m_nTechnique, e.m_nProbeScanKind);
    e.m_bDualAllowed = f.dualAllowed;
    e.m_bSecondChannel = f.secondChannel;
    e.m_bSecondElectrode = f.secondElectrode;
    e.m_bE2Scan = f.e2Scan;
    e.m_bE2Offset = f.e2Offset;
    e.m_nSensIndex2 = f.sensIndex2;
    // Multi-current steps have no reader for the auxiliary signal's data mode.
    if (e.m_nTechnique == TECH_ISTEP) e.m_block.I(175) = 0;
}

void ApplyPotentialWindowRule(CRunEngine& e)
{
    const int t = e.m_nTechnique;
    float& hi = e.m_fHighE;
    float& lo = e.m_fLowE;
    const float init = e.m_fInitE;
    if (t == TECH_CV || t == TECH_CA) {
        if (lo > hi) std::swap(hi, lo);
        // 1 starts toward High E and 0 toward Low E. An Init E outside the window, or exactly on
        // one edge, leaves one sensible direction, which overrides the one entered; strictly
        // inside the window the entered one stands.
        if (hi < init) e.m_fInitPN = 0.0f;
        if (lo > init) e.m_fInitPN = 1.0f;
        if (lo == init && hi != init) e.m_fInitPN = 1.0f;
        if (hi == init && lo != init) e.m_fInitPN = 0.0f;
        // A window of no width that misses Init E reaches out to it.
        if (hi == lo && hi != init) {
            // With High E and Low E both 0.3 and Init E 0, Low E moves to 0, giving a window of 0
            // to 0.3. The direction was already set to 1 above.
            if (hi < init) hi = init;
            else if (lo > init) lo = init;
        }
        return;
    }
    if (OneOf(t, {TECH_CP, TECH_CPCR, TECH_OCPT, TECH_ISTEP})) return;
    // Here the window is derived from Init E and Final E, replacing what High E and Low E held.
    // Equal potentials take the else branch and give a window of no width.
    if (init < e.m_fFinalE) {
        hi = e.m_fFinalE;
        lo = init;
        e.m_fInitPN = 1.0f;
    } else {
        hi = init;
        lo = e.m_fFinalE;
        e.m_fInitPN = 0.0f;
    }
}

int ApplyRunTimeRule(CRunEngine& e)
{
    const int t = e.m_nTechnique;
    const ParamBlock& b = e.m_block;
    const float hi = e.m_fHighE, lo = e.m_fLowE, init = e.m_fInitE, fin = e.m_fFinalE;
    const float rate = e.m_fScanRate;
    const float sweep = std::fabs(fin - init);
    auto sumOf = [&b](int first, int last) {
        float s = 0.0f;
        for (int n = first; n <= last; ++n) s += b.F(n);
        return s;
    };
    float& run = e.m_fRunTime;
    switch (t) {
    case TECH_CV: {
        const bool positive = e.m_fInitPN == 1.0f;
        // The first segment runs from Init E to an edge, the others cover the whole window. For
        // -0.5 to 0.5 V, Init E 0, 0.1 V/s and 3 segments this gives 20 + 5 = 25 s.
        run = (hi - lo) / rate * (e.m_fSegments - 1.0f) + (positive ? hi - init : init - lo) / rate;
        if (e.m_bEnableFinalE) {
            // The last segment stops at Final E: the part beyond it is not swept.
            const int whole = platform::TruncInt(e.m_fSegments + 0.001f);
            // An odd count ends in the direction it began. In the 25 s example with a positive
            // start the last segment heads for High E, so a Final E of 0.2 V takes off 0.3 / 0.1 =
            // 3 s.
            const bool odd = whole % 2 == 1;
            const bool endsHigh = odd == positive;
            run -= endsHigh ? (hi - fin) / rate : (fin - lo) / rate;
        }
        break;
    }
    case TECH_LSV: run = sweep / rate; break;
    case TECH_SCV: run = sweep / e.m_fIncrE * e.m_fPeriod * e.m_fSegments; break;
    case TECH_TAFEL: run = sweep / rate * e.m_fSegments + e.m_fHoldTime; break;
    case TECH_CA:
    case TECH_CC: run = e.m_fSegments * e.m_fPulseWidth; break;
    case TECH_ACV:
    case TECH_SHACV:
        // The period must hold one full cycle plus 0.1 s, so at 10 Hz anything shorter becomes 0.2
        // s. The raised value is stored in the engine and not just used for this estimate.
        if (e.m_fPeriod < 1.0f / e.m_fFrequency + 0.1f) e.m_fPeriod = 1.0f / e.m_fFrequency + 0.1f;
        run = sweep / e.m_fIncrE * e.m_fPeriod;
        break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_DNPV: run = sweep / e.m_fIncrE * e.m_fPeriod; break;
    case TECH_SWV: run = sweep / e.m_fIncrE / e.m_fFrequency; break;
    case TECH_IT:
    case TECH_BE:
    case TECH_IMPT:
    case TECH_OCPT:
    case TECH_ECN:
    case TECH_LVDT:
    case TECH_ZCCC:
    case TECH_ACTB: run = e.m_fRunTimeParam; break;
    case TECH_IMP: run = 100.0f; break;
    case TECH_DPA: run = e.m_fSegments * sumOf(12, 14); break;
    case TECH_TPA:
        // One group of three step times per increment between word 2 and Final E. A zero increment
        // means repeated groups instead, which also keeps the division from being reached.
        if (e.m_fIncrE != 0.0f) run = std::fabs(b.F(2) - fin) / e.m_fIncrE * sumOf(12, 14);
        else run = e.m_fSegments * sumOf(12, 14);
        break;
    case TECH_DDPA: run = e.m_fSegments * sumOf(12, 17); break;
    case TECH_CPCR: run = std::fabs(e.m_fCurrent1 - e.m_fCurrent2) / rate; break;
    case TECH_SSF: {
        float s = 0.0f;
        for (int k = 0; k < 6; ++k) s += std::fabs(b.F(36 + k) - b.F(24 + k)) / b.F(48 + k);
        run = s + sumOf(12, 17);
        break;
    }
    case TECH_STEP:
    case TECH_ISTEP:
        // The loop's working copies of the step values and times.
        for (int k = 0; k < 6; ++k) {
            e.m_block.F(6 + k) = b.F(24 + k);
            e.m_block.F(18 + k) = b.F(36 + k);
        }
        // The sum takes in words 18 to 23, which the loop above has just filled from 36 to 41, so
        // the copy has to come first.
        run = sumOf(12, 23) * e.m_fSegments;
        break;
    case TECH_SSTEP:
    case TECH_IPAD: run = sumOf(12, 17) * e.m_fSegments; break;
    default: break;
    }

    if (t == TECH_SECM || t == TECH_SPC) {
        // The distance must cover at least two increments: 10 with an increment of 6 is refused. X
        // is tested before Y, so 36 wins when both are too short.
        if (std::fabs(e.m_fXDistance) / e.m_fIncrDistance < 2.0f) return 36;
        if (std::fabs(e.m_fYDistance) / e.m_fIncrDistance < 2.0f) return 37;
    }
    if (t == TECH_SISECM) {
        // Word 467 is the ceiling for words 48 and 49, and word 468 the floor for words 12 and 13;
        // equality passes.
        if (b.F(467) < b.F(48) || b.F(467) < b.F(49) || b.F(12) < b.F(468) || b.F(13) < b.F(468)) return 44;
    }
    return 0;
}

void ApplyFastSweepCut(CRunEngine& e)
{
    if (e.m_nTechnique != TECH_CV && e.m_nTechnique != TECH_LSV) return;
    if (!(e.m_fScanRate > 5000.0f)) return;
    auto cut = [](float& v) {
        const float q = v / 0.01f;
        // Cuts toward zero on both sides: 0.126 becomes 0.12 and -0.126 becomes -0.12. The 0.0001
        // keeps a quotient that rounding left just under a whole number from losing a full 10 mV
        // step.
        const int n = platform::TruncHeld<int>(v >= 0.0f ? q + 0.0001f : q - 0.0001f);
        v = static_cast<float>(n) * 0.01f;
    };
    cut(e.m_fInitE);
    cut(e.m_fHighE);
    cut(e.m_fLowE);
}

int ApplyWindowChecks(CRunEngine& e)
{
    const int t = e.m_nTechnique;
    ParamBlock& b = e.m_block;
    const float limit = b.F(105);
    const bool two = e.m_bSecondElectrode != 0;
    const float sweep = std::fabs(e.m_fFinalE - e.m_fInitE);
    // Init E may lie outside the window and the DAC must reach it too: High E 0.5, Low E 0 and
    // Init E -1 make a span of 1.5 V.
    auto cvSpan = [&e] { return std::max(e.m_fInitE, e.m_fHighE) - std::min(e.m_fInitE, e.m_fLowE); };

    if (t == TECH_CV || t == TECH_SWG) {
        if (std::fabs(e.m_fHighE - e.m_fLowE) < 0.01f) return 2;
        return Widen(e, cvSpan(), limit, 3);
    }
    if (t == TECH_CA) {
        if (std::fabs(e.m_fHighE - e.m_fLowE) < 0.001f) return 49;
        return Widen(e, cvSpan(), limit, 3);
    }
    if (OneOf(t, {TECH_LSV, TECH_TAFEL, TECH_CC, TECH_DNPV, TECH_QCM, TECH_SONIC, TECH_ICHRG}) || t > TECH_LAST) {
        if (sweep < 0.01f) return 6;
        return Widen(e, sweep, limit, 4);
    }
    if (t == TECH_SCV) {
        if (sweep < 0.01f) return 6;
        if (int err = Widen(e, sweep, b.F(104), 21)) return err;
        // The small excess in this limit and the two sample width limits below makes the round
        // value itself fail: a period of exactly 5 ms is refused. The frequency limit works the
        // other way and lets 60 Hz pass.
        if (two && e.m_fPeriod < 0.005001f) return 23;
        return 0;
    }
    if (t == TECH_DPV || t == TECH_NPV) {
        if (sweep < 0.01f) return 6;
        if (int err = Widen(e, sweep, limit, 4)) return err;
        if (two && e.m_fSampleWidth < 0.001001f) return 22;
        if (two && e.m_fPeriod - e.m_fSampleWidth < 0.001001f) return 24;
        return 0;
    }
    if (t == TECH_SWV) {
        if (sweep < 0.01f) return 6;
        if (int err = Widen(e, sweep, limit, 4)) return err;
        if (two && e.m_fFrequency > 60.001f) return 25;
        return 0;
    }
    if (OneOf(t, {TECH_ACV, TECH_SHACV, TECH_HMV, TECH_IMPE, TECH_FTACV})) return sweep < 0.01f ? 6 : 0;
    if (t == TECH_CP || t == TECH_ISTEP) return std::fabs(e.m_fHighE - e.m_fLowE) < 0.02f ? 9 : 0;
    if (t == TECH_PSA) return std::fabs(e.m_fDepositionE - e.m_fFinalE) < 0.01f ? 10 : 0;
    if (t == TECH_DPA || t == TECH_TPA) {
        // Replaces the window derived from Init E and Final E with the true extremes, since the
        // pulse potentials in the block can reach further.
        SpanOf(e, 0, 2, {e.m_fInitE, e.m_fFinalE}, e.m_fHighE, e.m_fLowE);
        if (int err = Widen(e, e.m_fHighE - e.m_fLowE, limit, 13)) return err;
        if (t == TECH_TPA && e.m_fIncrE != 0.0f && e.m_fFinalE == b.F(2)) return 14;
        return 0;
    }
    if (t == TECH_DDPA) {
        SpanOf(e, 0, 5, {}, e.m_fHighE, e.m_fLowE);
        return Widen(e, e.m_fHighE - e.m_fLowE, limit, 13);
    }
    if (t == TECH_CPCR) {
        const float d = std::fabs(e.m_fCurrent1 - e.m_fCurrent2);
        if (d < 9.999e-10f) return 11;
        // Current span over rate is the duration, and that over the interval is the number of
        // samples; about ten are required. The 9.99 lets a ten that rounding made slightly smaller
        // pass.
        if (d / e.m_fScanRate / e.m_fSampleIntervalParam < 9.99f) return 12;
        return 0;
    }
    if (OneOf(t, {TECH_SECM, TECH_PAC, TECH_PSC, TECH_SPC, TECH_ZCCC})) {
        // These techniques are not checked here but given their starting potentials.
        // ApplyPotentialSplit reads Init E, so it has to run after this.
        e.m_fInitE = e.m_fProbeE;
        b.F(1) = e.m_fSubstrateE;
        e.m_fE2 = e.m_fSubstrateE;
        return 0;
    }
    if (t == TECH_OCPT) return std::fabs(e.m_fHighE - e.m_fLowE) < 0.001f ? 16 : 0;
    if (t == TECH_SISECM) {
        if (std::fabs(b.F(36) - b.F(24)) < 0.01f) return 6;
        if (std::fabs(b.F(37) - b.F(25)) < 0.01f) return 6;
        return 0;
    }
    return 0;
}

int ApplyRotationCheck(CRunEngine& e)
{
    if (e.m_nTechnique != TECH_HMV) return 0;
    // The square roots of the rate and the amplitude add up to the peak. 3600 and 400 give (60 +
    // 20)^2 = 6400 and pass; 6400 and 900 give 110^2 = 12100 and are refused.
    const float root = std::sqrt(e.m_fRdeRate) + std::sqrt(e.m_fAmplitude);
    return root * root > 10000.0f ? 8 : 0;
}

void ApplyLoopParameters(CRunEngine& e)
{
    const int t = e.m_nTechnique;
    ParamBlock& b = e.m_block;
    if (t == TECH_SSF) {
        float fastest = b.F(48);
        for (int n = 49; n <= 53; ++n) fastest = std::max(fastest, b.F(n));
        e.m_fScanRate = fastest;
    }
    if (OneOf(t, {TECH_CV, TECH_LSV, TECH_CA, TECH_CC, TECH_STEP, TECH_SSF}))
        e.m_fSampleInterval = e.m_fSampleIntervalParam;
    // The smallest of the three differences, so that the one width fits within all three steps.
    if (t == TECH_SSTEP) e.m_fPulseWidth = std::min({b.F(13) - b.F(49), b.F(15) - b.F(51), b.F(17) - b.F(53)});
}

void ApplyPotentialSplit(CRunEngine& e)
{
    const int t = e.m_nTechnique;
    ParamBlock& b = e.m_block;
    const float r = b.F(103);
    const float hi = e.m_fHighE, lo = e.m_fLowE;
    float init = e.m_fInitE;
    float& e1 = b.F(458);
    float& bias = b.F(459);

    // The E1 DAC covers -R..+R around the bias; what lies beyond goes into the bias.
    auto general = [&](float shift) {
        // The bias moves the whole window by a constant. With R = 3.2767, High E 5, Low E 0 and
        // Init E 0, the bias is 1.7233 and E1 starts at -1.7233, so High E lands on R. A window no
        // wider than 2R can overshoot on one side at most.
        bias = 0.0f;
        if (hi > r) bias = hi - shift;
        if (lo < -r) bias = lo + shift;
        e1 = init - bias;
    };
    auto nearOrBias = [&](float v) {
        // For a potential that is held, not swept: it goes entirely to E1 if it fits, otherwise
        // entirely to the bias, limited to 10 V either way.
        if (std::fabs(v) <= r) {
            e1 = v;
            bias = 0.0f;
        } else {
            bias = Clamped(v, kBiasLimit);
            e1 = 0.0f;
        }
    };

    if (t == TECH_CV) {
        if (init >= lo && init <= hi) {
            if (hi <= r && lo >= -r) {
                e1 = init;
                bias = 0.0f;
            }
            if (hi > r) {
                bias = hi - r;
                e1 = init - bias;
            }
            if (lo < -r) {
                bias = lo + r;
                e1 = init - bias;
            }
        }
        // Init E is now the highest potential the sweep needs, so it takes the place of High E in
        // fixing the shift: 5 V with R = 3.2767 starts E1 at R with a bias of 1.7233. The block
        // for Init E below Low E mirrors this.
        if (init > hi) {
            if (init <= r && lo >= -r) {
                e1 = init;
                bias = 0.0f;
            }
            if (init > r) {
                e1 = r;
                bias = init - r;
            }
            if (lo < -r) {
                bias = lo + r;
                e1 = init - bias;
            }
        }
        if (init < lo) {
            if (hi <= r && init >= -r) {
                e1 = init;
                bias = 0.0f;
            }
            if (hi > r) {
                bias = hi - r;
                e1 = init - bias;
            }
            if (init < -r) {
                e1 = -r;
                bias = init + r;
            }
        }
        return;
    }
    if (t == TECH_SCV) {
        // Placing the edge at 32500 steps instead of 32767 leaves 267 steps of E1 free beyond it.
        general(32500.0f * b.F(102));
        return;
    }
    if (t == TECH_CA) {
        // The bias is computed from the two step potentials alone, so an Init E beyond both the
        // window and R could fall outside the DAC. It is moved to the nearer step potential, and
        // the engine's member changes with it.
        if (init > hi && init > r) init = hi;
        if (init < lo && init < -r) init = lo;
        e.m_fInitE = init;
        general(r);
        return;
    }
    if (OneOf(t, {TECH_ACV, TECH_SHACV, TECH_HMV, TECH_IMP, TECH_IMPT, TECH_DPA, TECH_TPA, TECH_DDPA, TECH_IMPE,
                  TECH_IPAD, TECH_SMPL, TECH_LVDT, TECH_FTACV, TECH_ACTB})) {
        bias = Clamped(init, kBiasLimit);
        e1 = 0.0f;
        return;
    }
    if (OneOf(t, {TECH_IT, TECH_BE, TECH_SECM, TECH_PAC, TECH_PSC, TECH_ZCCC})) {
        nearOrBias(init);
        return;
    }
    if (t == TECH_PSA) {
        nearOrBias(e.m_fDepositionE);
        return;
    }
    if (OneOf(t, {TECH_CP, TECH_CPCR, TECH_OCPT, TECH_ISTEP, TECH_ECN})) return;
    general(r);
}

void ApplyStepCodes(CRunEngine& e)
{
    ParamBlock& b = e.m_block;
    const float r = b.F(103);
    const float hi = e.m_fHighE, lo = e.m_fLowE;
    b.I(177) = platform::TruncInt(e.m_fInitPN);
    // The two step potentials as E1 codes seen from the bias of the potential split.
    if (hi <= r && lo >= -r) {
        b.I(197) = e.PotentialToCode(hi);
        b.I(198) = e.PotentialToCode(lo);
    }
    if (hi > r) {
        // Must agree with the bias chosen by the potential split. High E 5 and Low E 0 with R =
        // 3.2767 become 3.2767 and -1.7233, the same shift of 1.7233 for both.
        b.I(197) = e.PotentialToCode(r);
        b.I(198) = e.PotentialToCode(lo - (hi - r));
    }
    if (lo < -r) {
        b.I(197) = e.PotentialToCode(hi - lo - r);
        b.I(198) = e.PotentialToCode(-r);
    }
    // A first step to the lower potential.
    if (b.I(177) == 0) std::swap(b.I(197), b.I(198));
}

} // namespace qrx
