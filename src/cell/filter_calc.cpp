// The filter and gain model (see filter_calc.h).
#include "cell/filter_calc.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "document/param_set.h"
#include "platform/text/checked_number.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// Turns the technique, its time scale and the sensitivity indexes into converter stages, x10 gain
// flags and filter indexes. The potential and signal rules are const and just read the inputs. The
// i/E rules first find a raw index, by technique or from the user's selection, and a tail then
// reruns ChooseGainStages and fits the index to the stage, so asking for an i/E filter also
// rewrites stage, gain and relation fields. The unstaged rules read the relation left by an
// earlier channel-1 call, which makes the order of calls matter.
constexpr int kLargestStage = 12;
constexpr int kLargestRelation = 6;

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

bool OneOf(int t, std::initializer_list<int> ids) { return std::find(ids.begin(), ids.end(), t) != ids.end(); }

// trunc(log10(x)) of a time or a quotient; 1 (the default row) when x is not a positive
// finite number, so that no rule ever converts minus infinity to an integer.
int TruncLog(double x)
{
    if (!(x > 0.0) || !std::isfinite(x)) return 1;
    // Truncation goes toward zero, so arguments between 0.1 and 10 share the exponent 0: 0.59
    // gives 0 and 0.059 gives -1.
    return platform::TruncHeld<int>(std::trunc(std::log10(x)));
}

} // namespace

// The 0.0001 keeps an exact decade from dropping by one when the single-precision quotient or
// logarithm falls just short: 0.1 s / 1e-7 is about 1e6 and gives 6.
int CFilterCalc::T(float x)
{
    if (!(x > 0.0f) || !std::isfinite(x)) return 1;
    const float lg = std::log10(x);
    return platform::TruncHeld<int>(std::trunc(static_cast<double>(lg) + 0.0001));
}

// Adding 0.999 before truncating rounds the logarithm up, except at an exact decade: 200 gives 8 -
// 3 = 5, 100 gives 8 - 2 = 6. The result may leave 0..8, so callers clamp it.
int CFilterCalc::U(float x)
{
    if (!(x > 0.0f) || !std::isfinite(x)) return 1;
    const float lg = std::log10(x);
    return 8 - platform::TruncHeld<int>(std::trunc(static_cast<double>(lg) + 0.999));
}

bool CFilterCalc::SlowAuto() const { return m_bAutoSens && static_cast<double>(m_fScanRate) < 0.0100001; }

// Step time 2 counts if it is above 1 ms and shorter than step time 3; otherwise step time 3 is
// taken, so an unused step 2 of 0 s does not pass for the shortest pulse.
float CFilterCalc::PulseTimeDpa() const
{
    const float t2 = m_fStepTime[1], t3 = m_fStepTime[2];
    return (static_cast<double>(t2) > 0.001 && t2 < t3) ? t2 : t3;
}

float CFilterCalc::PulseTimeIpad() const
{
    const float t3 = m_fStepTime[2], t4 = m_fStepTime[3];
    return (static_cast<double>(t3) > 0.001 && t3 < t4) ? t3 : t4;
}

float CFilterCalc::ShortestDdpaStep() const
{
    return std::min({m_fStepTime[1], m_fStepTime[2], m_fStepTime[4], m_fStepTime[5]});
}

// A smaller exponent means a faster experiment. For sweeps the time is that taken to cross 59 mV:
// 0.1 V/s gives 0.59 s and exponent 0, 100 V/s gives 0.00059 s and exponent -3.
int CFilterCalc::TimeScaleExponent() const
{
    switch (m_nTechnique) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_TAFEL: return TruncLog(0.059 / static_cast<double>(m_fScanRate));
    case TECH_SCV: return TruncLog(m_fPeriod);
    case TECH_CA:
    case TECH_CC:
    case TECH_IT:
    case TECH_BE:
    case TECH_CP:
    case TECH_CPCR:
    case TECH_STEP:
    case TECH_ISTEP: return TruncLog(10.0f * m_fSampleTime);
    case TECH_DPV:
    case TECH_NPV:
    case TECH_DNPV: return TruncLog(m_fPulseWidth / 10.0f);
    case TECH_SWV: return TruncLog(1.0f / m_fFrequency / 10.0f);
    case TECH_ACV:
    case TECH_SHACV: return TruncLog(1.0f / m_fFrequency);
    case TECH_DPA:
    case TECH_TPA: return TruncLog(PulseTimeDpa() / 10.0f);
    case TECH_DDPA: return TruncLog(ShortestDdpaStep() / 10.0f);
    case TECH_SSF:
        // The slower of the sweep and sampling times sets the exponent.
        return std::max(TruncLog(0.059 / static_cast<double>(m_fScanRate)), TruncLog(10.0f * m_fSampleInterval));
    case TECH_SSTEP: return TruncLog(2.0f * m_fPulseWidth / 10.0f);
    case TECH_IPAD: return TruncLog(PulseTimeIpad() / 10.0f);
    default: return 1;
    }
}

// Works from the untouched sensitivity indexes and resets the channel-1 results first, so repeated
// calls do not add up. Each x10 flag set makes up for one stage taken off the converter, which
// keeps the overall sensitivity.
void CFilterCalc::ChooseGainStages()
{
    const int t = m_nTechnique;
    m_nModuleWord2 = 1;
    m_nModuleWord1 = 0;
    m_nStage1 = 3;
    m_nGainA1 = m_nGainB1 = m_nGainC1 = 0;
    const int e = TimeScaleExponent();

    // The converter stays at stage 3 here. Index 7 clears the second module word, and 9, 10 and 11
    // switch in one, two and three x10 stages.
    if (m_nGainMode == 2) {
        // The range module decides by the sensitivity index alone.
        switch (m_nSensIndex1) {
        case 7: m_nModuleWord2 = 0; break;
        case 9: m_nGainC1 = 1; break;
        case 10: m_nGainA1 = m_nGainC1 = 1; break;
        case 11: m_nGainA1 = m_nGainB1 = m_nGainC1 = 1; break;
        default: break;
        }
    } else {
        // The starting stage is kept within the converter's codes: an index outside them
        // would otherwise send the drop loop below round the whole integer range.
        const int s = Clamp(m_nGainMode == 3 ? m_nSensIndex1 : m_nSensIndex1 + 1, 0, kLargestStage);
        m_nStage1 = s;
        if (t == TECH_ECN) return;
        // A short time scale takes the gain from x10 stages behind a faster converter.
        if (s >= 5 && s <= 12) {
            // CV at 100 V/s has e = -3. With index 6 the stage s is 7, so the first test (-3 <=
            // -3) drops it to 6 with one x10 stage, and the second (-3 <= -4) leaves it there.
            if (e <= s - 10) {
                --m_nStage1;
                m_nGainC1 = 1;
            }
            if (e <= s - 11) {
                --m_nStage1;
                m_nGainB1 = 1;
            }
        }
        // Stages above 9 are always made up with x10 stages. The clamp of s to 12 means that three
        // drops are the most ever needed, one for each flag, counting those already made above.
        while (m_nStage1 > 9) {
            --m_nStage1;
            if (!m_nGainC1) m_nGainC1 = 1;
            else if (!m_nGainB1) m_nGainB1 = 1;
            else if (!m_nGainA1) m_nGainA1 = 1;
        }
        const bool reset =
            (OneOf(t, {TECH_CV, TECH_LSV, TECH_TAFEL}) && SlowAuto()) || (t == TECH_BE && m_bAutoSens) ||
            OneOf(t, {TECH_IMP, TECH_CP, TECH_PSA, TECH_IMPT, TECH_CPCR, TECH_IMPE, TECH_QCM, TECH_ISTEP});
        // Comes last so that it overrides the stage and the flags chosen above.
        if (reset) {
            m_nStage1 = 3;
            m_nGainA1 = m_nGainB1 = m_nGainC1 = 0;
        }
    }

    // Channel 2 in every gain mode: its index is its stage.
    m_nStage2 = Clamp(m_nSensIndex2, 0, kLargestStage);
    m_nGainA2 = m_nGainB2 = m_nGainC2 = 0;
    const int s2 = m_nStage2;
    // Both limits lie one higher than on channel 1 for the same stage: stage 7 drops once at e <=
    // -2 and twice at e <= -3.
    if (s2 >= 4 && s2 <= 11) {
        if (e <= s2 - 9) {
            --m_nStage2;
            m_nGainB2 = 1;
        }
        if (e <= s2 - 10) {
            --m_nStage2;
            m_nGainC2 = 1;
        }
    }
    if (m_nStage2 > 9) {
        --m_nStage2;
        m_nGainA2 = 1;
    }
    if (m_nStage2 > 9) {
        --m_nStage2;
        m_nGainC2 = 1;
    }
    if (m_nStage2 > 9) {
        --m_nStage2;
        m_nGainB2 = 1;
    }
    // Channel 2 goes to stage 3 just for automatic sensitivity; the techniques that fix channel 1
    // there leave it alone.
    if ((OneOf(t, {TECH_CV, TECH_LSV, TECH_TAFEL}) && SlowAuto()) || (t == TECH_BE && m_bAutoSens)) {
        m_nStage2 = 3;
        m_nGainA2 = m_nGainB2 = m_nGainC2 = 0;
    }
}

int CFilterCalc::AutoPotentialFilter() const
{
    int code = 1;
    switch (m_nTechnique) {
    case TECH_CV:
    case TECH_LSV:
    // Faster sweeps get a lower code and so a higher cut-off: 0.1 V/s gives U(1000) = 5, 1 V/s
    // gives 4.
    case TECH_TAFEL: code = U(1.0e4f * m_fScanRate); break;
    case TECH_ACV:
    case TECH_SHACV: {
        const float q = 100000.0f / m_fFrequency;
        code = TruncLog(static_cast<double>(q) + 0.00001);
        break;
    }
    default: break;
    }
    return Clamp(code, 0, 8);
}

int CFilterCalc::AutoSignalFilter() const
{
    int code = 1;
    switch (m_nTechnique) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_TAFEL:
        // The smaller factor above 100 V/s keeps a filter in place longer: 1000 V/s gives U(1e6) =
        // 2, where the factor 2000 would give 1, no filter.
        if (SlowAuto()) code = 4;
        else if (static_cast<double>(m_fScanRate) > 100.0) code = U(1000.0f * m_fScanRate);
        else code = U(2000.0f * m_fScanRate);
        break;
    case TECH_SCV: code = T(m_fPeriod / 3e-7f); break;
    case TECH_CA:
    case TECH_CC:
    case TECH_IT:
    // Time-based rules raise the code by one for each decade of time: a sample time of 0.1 s gives
    // 6, 0.01 s gives 5.
    case TECH_OCPT: code = T(m_fSampleTime / 1e-7f); break;
    case TECH_DPV:
    case TECH_NPV:
    // Counts the part of the pulse before sampling begins. With 0.05 s and 0.0167 s, 0.0333 / 3e-7
    // is about 1.1e5 and gives 5; a sample width as long as the pulse gives 1.
    case TECH_DNPV: code = T((m_fPulseWidth - m_fSampleWidth) / 3e-7f); break;
    case TECH_SWV: code = T(0.25f / m_fFrequency / 3e-7f); break;
    case TECH_ACV:
    case TECH_SHACV: code = T(100000.0f / m_fFrequency); break;
    case TECH_BE: code = m_bAutoSens ? 3 : T(m_fSampleTime / 1e-7f); break;
    case TECH_CP:
    case TECH_CPCR:
    case TECH_ISTEP:
    case TECH_SONIC: code = T(m_fSampleTime / 3e-6f); break;
    case TECH_DPA:
    case TECH_TPA: code = T(2.0f * PulseTimeDpa() / 3.0f / 3e-7f); break;
    case TECH_DDPA: code = T(2.0f * ShortestDdpaStep() / 3.0f / 2e-7f); break;
    case TECH_SECM:
    case TECH_PSC: code = T(m_fIncrTime / 1e-8f); break;
    case TECH_PAC: code = 0; break;
    // The lower code wins, so the faster of sweep and sampling sets the cut-off.
    case TECH_SSF: code = std::min(U(2000.0f * m_fScanRate), T(m_fSampleInterval / 3e-7f)); break;
    case TECH_STEP: code = T(m_fSampleTime / 3e-7f); break;
    case TECH_SSTEP: code = T(m_fPulseWidth / 3e-7f); break;
    case TECH_SPC:
    case TECH_ECN: code = 6; break;
    case TECH_SISECM:
        if (m_nChannelMode1 == 0) code = U(2000.0f * m_fScanRateCh1);
        else if (m_nChannelMode1 == 1) code = T(m_fSampleIntervalCh1 / 1e-7f);
        else code = 0;
        break;
    default: break;
    }
    return Clamp(code, 0, 8);
}

int CFilterCalc::AutoSignalFilter2() const
{
    int code = AutoSignalFilter();
    if (m_nTechnique == TECH_SISECM) {
        if (m_nChannelMode2 == 0) code = U(2000.0f * m_fScanRate);
        else if (m_nChannelMode2 == 1) code = T(m_fSampleInterval / 1e-7f);
    }
    return Clamp(code, 0, 8);
}

// The automatic i/E table of channel 1 or 2 before the tail.
int CFilterCalc::AutoIeRaw(int channel)
{
    const int r0 = AutoSignalFilter();
    switch (m_nTechnique) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_TAFEL: return SlowAuto() ? 1 : U(1.0e4f * m_fScanRate);
    case TECH_SWV: return T(0.25f / m_fFrequency / 3e-7f);
    case TECH_ACV:
    case TECH_SHACV:
    case TECH_BE: return m_bAutoSens ? 1 : r0;
    case TECH_IT:
    case TECH_STEP: return T(m_fSampleTime / 3e-7f);
    case TECH_IMP:
    case TECH_CP:
    case TECH_PSA:
    case TECH_IMPT:
    case TECH_CPCR:
    case TECH_IMPE:
    case TECH_ISTEP: return 1;
    case TECH_SONIC: return channel == 1 ? 1 : r0;
    case TECH_SECM:
    case TECH_PSC: return T(m_fIncrTime / (channel == 1 ? 3e-8f : 1e-8f));
    case TECH_PAC: return m_bProbeFlag ? r0 - 2 : r0;
    case TECH_SSF: return std::min(U(2.0e4f * m_fScanRate), T(m_fSampleInterval / 3e-7f));
    case TECH_ECN: return channel == 1 ? 5 : r0;
    case TECH_SISECM: {
        // Channel 1 of the model reads the fields ending in Ch1, channel 2 the plain ones.
        const int mode = channel == 1 ? m_nChannelMode1 : m_nChannelMode2;
        const float rate = channel == 1 ? m_fScanRateCh1 : m_fScanRate;
        const float interval = channel == 1 ? m_fSampleIntervalCh1 : m_fSampleInterval;
        if (mode == 0) return U(2.0e4f * rate);
        if (mode == 1) return T(interval / 3e-7f);
        return r0;
    }
    default: return r0;
    }
}

int CFilterCalc::AutoIeFilter() { return ChannelOneTail(AutoIeRaw(1), true); }

int CFilterCalc::AutoIeFilter2() { return ChannelTwoTail(AutoIeRaw(2)); }

int CFilterCalc::ManualIeFilter()
{
    // Returns without running ChooseGainStages, so the stage fields keep the values of the last
    // call that did.
    if (m_nGainMode == 1 || m_nGainMode == 2) {
        m_nIeRelation1 = 0;
        return 1;
    }
    if (m_nIeFilterSel1 == 1) {
        ChooseGainStages();
        m_nIeRelation1 = 0;
        return 1;
    }
    return ChannelOneTail(m_nIeFilterSel1, false);
}

int CFilterCalc::ManualIeFilter2() { return ChannelTwoTail(m_nIeFilterSel2); }

int CFilterCalc::ChannelOneTail(int r, bool finalStep)
{
    // The filter sits behind the converter: its index counts against the converter stage.
    r = Clamp(r, 1, 8);
    ChooseGainStages();
    // Relations 1..6 reach the indexes from stage - 4 to stage + 1. At stage 3, index 8 would give
    // 10, so it is held at 6 and the index pulled back to 4; at stage 9, index 4 gives 0 and the
    // filter is switched off.
    int relation = r + 5 - m_nStage1;
    if (relation > kLargestRelation) {
        relation = kLargestRelation;
        r = m_nStage1 + 1;
    } else if (relation < 1) {
        relation = 0;
        r = 1;
    }
    r = Clamp(r, 1, 8);
    if (finalStep && r == 1) relation = 0;
    m_nIeRelation1 = relation;
    return r;
}

int CFilterCalc::ChannelTwoTail(int r)
{
    r = Clamp(r, 1, 8);
    ChooseGainStages();
    // The offset is one less than on channel 1, so the reach is stage - 3 to stage + 2: at stage
    // 3, index 8 ends as 5.
    int relation = r + 4 - m_nStage2;
    if (relation > kLargestRelation) {
        relation = kLargestRelation;
        r = m_nStage2 + 2;
    } else if (relation < 1) {
        relation = 0;
        r = 1;
    }
    r = Clamp(r, 1, 8);
    if (r == 1) relation = 0;
    m_nIeRelation2 = relation;
    return r;
}

// Computes no relation of its own. It reads m_nIeRelation1, so a staged channel-1 rule must have
// run for the same inputs before; a relation below 1 means no filter here too.
int CFilterCalc::AutoIeFilterUnstaged()
{
    int r = 0;
    switch (m_nTechnique) {
    case TECH_TAFEL: r = 1; break;
    case TECH_SWV:
    case TECH_ECN: r = AutoSignalFilter(); break;
    case TECH_SECM:
    case TECH_PSC: r = T(m_fIncrTime / 1e-8f); break;
    case TECH_PAC: r = m_bProbeFlag ? 4 : 6; break;
    default: r = AutoIeRaw(1); break;
    }
    r = Clamp(r, 1, 8);
    if (r == 1) {
        m_nIeRelation1 = 0;
        return 1;
    }
    ChooseGainStages();
    if (m_nIeRelation1 < 1) {
        m_nIeRelation1 = 0;
        r = 1;
    }
    return Clamp(r, 1, 8);
}

int CFilterCalc::ManualIeFilterUnstaged()
{
    ChooseGainStages();
    int r = m_nIeFilterSelAlt;
    if (r == 1) {
        m_nIeRelation1 = 0;
        return 1;
    }
    if (m_nIeRelation1 < 1) {
        m_nIeRelation1 = 0;
        r = 1;
    }
    return Clamp(r, 1, 8);
}

// The shorter code range has the same cut-offs three codes lower, hence divisors a thousand times
// larger: a 0.1 s sample time gives 3 here and 6 in AutoSignalFilter.
int CFilterCalc::AutoSignalFilterSm() const
{
    auto sweep = [](float rate) {
        const float x = 2000.0f * rate;
        if (!(x > 0.0f) || !std::isfinite(x)) return 1;
        return 5 - platform::TruncHeld<int>(std::trunc(static_cast<double>(std::log10(x)) + 0.999));
    };
    int code = 1;
    switch (m_nTechnique) {
    case TECH_CV:
    case TECH_LSV: code = sweep(m_fScanRate); break;
    case TECH_CC: code = T(m_fPulseWidth / 0.01f); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_DNPV: code = T(2.0f * m_fPulseWidth / 3.0f / 3e-4f); break;
    case TECH_SWV: code = T(0.25f / m_fFrequency / 3e-4f); break;
    case TECH_IT: code = T(m_fSampleTime / 1e-4f); break;
    case TECH_BE: code = m_bAutoSens ? 1 : T(m_fSampleTime / 1e-4f); break;
    case TECH_DPA:
    case TECH_TPA: code = T(2.0f * PulseTimeDpa() / 3.0f / 3e-4f); break;
    case TECH_DDPA: code = T(2.0f * ShortestDdpaStep() / 3.0f / 2e-4f); break;
    case TECH_SECM:
    case TECH_PSC: code = T(m_fIncrTime / 1e-4f); break;
    case TECH_PAC: code = m_bProbeFlag ? 2 : 4; break;
    case TECH_SSF: code = std::min(sweep(m_fScanRate), T(m_fSampleInterval / 1e-4f)); break;
    case TECH_STEP: code = T(m_fSampleTime / 1e-4f); break;
    case TECH_SSTEP: code = T(m_fPulseWidth / 3e-4f); break;
    default: break;
    }
    return Clamp(code, 1, 4);
}

int CFilterCalc::CoarseTail(int value)
{
    value = Clamp(value, 1, 8);
    // The integer division rounds down to a reachable index. With sensitivity index 6, value 4
    // gives 5 / 2 = 2 and so index 6 + 4 - 7 = 3.
    int relation = (value + 7 - m_nSensIndex1) / 2;
    if (relation < 1) {
        m_nIeRelation1 = 0;
        return 1;
    }
    relation = std::min(relation, 3);
    m_nIeRelation1 = relation;
    return Clamp(m_nSensIndex1 + 2 * relation - 7, 1, 8);
}

int CFilterCalc::AutoIeFilterCoarse()
{
    int value = 1;
    if (m_nTechnique == TECH_CV || m_nTechnique == TECH_LSV) {
        // How many half decades the scan rate lies below 1 V/s.
        int n = 0;
        double rate = m_fScanRate;
        // 0.1 V/s takes two steps, giving 5. The 0.9999 absorbs rounding in the products, and the
        // test for a positive rate keeps zero out of the loop.
        while (rate > 0.0 && rate < 0.9999 && n < 64) {
            rate *= std::sqrt(10.0);
            ++n;
        }
        value = n + 3;
    }
    return CoarseTail(value);
}

int CFilterCalc::ManualIeFilterCoarse() { return CoarseTail(m_nIeFilterSel1); }

void FillFilterFromPresentSet(CFilterCalc& f, const ParamSet& p, int gainMode)
{
    f.m_nGainMode = gainMode;
    f.m_nTechnique = p.m_nTechnique;
    // With automatic sensitivity off, SlowAuto is false and the stages follow the indexes. Channel
    // modes, filter selections and the probe flag are not touched.
    f.m_bAutoSens = 0;
    f.m_nSensIndex1 = p.m_nSensIndex;
    f.m_nSensIndex2 = p.m_nSensIndex2;
    f.m_fScanRate = f.m_fScanRateCh1 = p.m_fScanRate;
    f.m_fPulseWidth = p.m_fPulseWidth;
    if (p.m_nTechnique == TECH_DNPV) f.m_fPulseWidth = std::min(p.m_fPulseWidth, p.m_fPulseWidth2);
    f.m_fSampleWidth = p.m_fSampleWidth;
    f.m_fPeriod = p.m_fPulsePeriod;
    f.m_fFrequency = p.m_fFrequency;
    f.m_fSampleInterval = f.m_fSampleIntervalCh1 = p.m_fSampleInterval;
    f.m_fSampleTime = p.m_fSampleInterval;
    f.m_fRunTime = p.m_fRunTime;
    f.m_fIncrTime = p.m_fIncrTime;
    for (int k = 0; k < 6; ++k) f.m_fStepTime[k] = p.m_fStepT[k];
}

} // namespace qrx
