// The probe's impedance at one frequency in the scan curve and the imaging: once per run the
// band set-up (converter ranges, generator, sampling clock, expected bin, potential gain),
// before every record the current sensitivity (predicted from the last |Z|, or found by quick
// range checks of the generator's response), and the record of both channels, transformed and
// read at the excitation's bin.
#include "run/secm/secm_impedance.h"
#include "run/ac/ac_block_words.h"

#include <algorithm>
#include <cmath>

#include "link/instr_command_code.h"
#include "platform/ui/message_box.h"
#include "run/ac/ac_measure_point.h"
#include "run/ac/ac_run_common.h"
#include "run/run_engine.h"
#include "run/secm/secm_probe_start.h"

namespace qrx {

namespace {

using namespace ac_words;

// Block words.
constexpr int kGenTwo = 248;
constexpr int kBandWord = 259;
constexpr int kConversions = 297;
constexpr int kClockWord = 318;

constexpr uint16_t kCmdSineSampling = 99;
constexpr int kDataModeRange = 0, kDataModeRecord = 1;
// Divisor and command word must stay the same constant: the instrument's 24-bit record words are
// divided by 63 before scaling. The sum has room, since 63 conversions of 65535 come to 4128705,
// below the 16777215 that 24 bits hold.
constexpr int kRangeConversions = 2, kRecordConversions = 63;

constexpr float kPi = 3.1415927f;
constexpr float kClockHz = 50000000.0f;

} // namespace

// ---- data -----------------------------------------------------------------------------------

ProbeImpedanceBand ProbeImpedanceBandOf(float hz)
{
    // The thresholds sit a hair above the round values, so exactly 100000 Hz is still Middle and
    // exactly 10000 Hz still Low. A frequency that is not a number fails the three comparisons and
    // ends as None, which SetUpImpedanceBand refuses.
    if (hz > 100000.01f) return ProbeImpedanceBand::High;
    if (hz > 10000.01f) return ProbeImpedanceBand::Middle;
    if (hz > 999.0f) return ProbeImpedanceBand::Low;
    return ProbeImpedanceBand::None;
}

// With dt = 10 us and n = 2048 the rate is 100000 Hz: 1000 Hz gives trunc(20.48 + 0.5) = 20, and
// 110000 Hz folds to 10000 Hz and gives trunc(204.8 + 0.5) = 205 with the alias flag set.
ExpectedBin ExpectedProbeBin(float hz, float dt, int n)
{
    ExpectedBin b;
    // Written as negations so that a value that is not a number is turned away too. The default
    // result has bin 0 and is not usable.
    if (!(dt > 0.0f) || !(hz > 0.0f) || n < 4) return b;
    const float fs = 1.0f / dt;
    const float nf = static_cast<float>(n);
    if (hz < fs / 2.0f) {
        b.bin = SaturatingTrunc(nf * hz * dt + 0.5f);
    } else {
        b.bin = SaturatingTrunc(std::fabs(hz - fs) * nf * dt + 0.5f);
        b.alias = true;
    }
    b.usable = b.bin >= 1 && b.bin <= n - 2;
    return b;
}

int SeedSensitivityCode(float seed, float amplitude, int limit)
{
    if (!(seed > 0.0f)) return 0;
    // Dividing by 2.30259 turns the natural logarithm into a decimal one. Adding 1.6 before
    // truncation moves to the next code at about 2.5 times a decade: 1e6 ohm gives trunc(7.6) = 7,
    // 3e6 ohm gives trunc(8.08) = 8.
    int c = SaturatingTrunc(std::log(seed) / 2.30259f + 1.6f);
    // A larger excitation drives more current through the same impedance, so one decade less
    // sensitivity keeps the headroom.
    if (amplitude > 0.15f) --c;
    if (limit >= 0) c = std::min(c, limit);
    // The floor comes last and wins over the limit: a seed of 0.1 ohm gives trunc(0.6) = 0, the
    // amplitude rule makes that -1, and this brings it back to 0.
    return std::max(c, 0);
}

int SeedCodeLimit(ProbeImpedanceBand band, float hz)
{
    // At exactly 5000 Hz the low band keeps the limit of the frequencies below it.
    if (band == ProbeImpedanceBand::Low) return hz > 5000.0f ? 6 : 7;
    return 6;
}

// For 0.01 V across 1e6 ohm x is 1e-7 and the result is 7. The expected 1e-8 A then reads 0.1 V at
// 1e-7 A/V, so the factor of 10 is the headroom left for a current larger than expected.
int ExpectedCurrentCode(float amplitude, float impedanceOhm)
{
    const double x = 10.0 * static_cast<double>(amplitude) / static_cast<double>(impedanceOhm);
    if (!(x <= 1.0)) return 0; // also an impedance of 0 or a value that is not a number
    // 10^-k >= x, an exact decade counting as reached despite the rounding of the quotient.
    int k = 0;
    while (k < 12 && std::pow(10.0, -(k + 1)) * (1.0 + 1e-6) >= x) ++k;
    return k;
}

// One turn is enough for ProbeImpedanceOf: both phases come from atan2 and lie within -180 .. 180,
// so their difference lies within -360 .. 360. A difference of 350 becomes -10.
float WrapPhaseOnce(float degrees)
{
    if (degrees > 180.0f) degrees -= 360.0f;
    if (degrees < -180.0f) degrees += 360.0f;
    return degrees;
}

ProbeImpedance ProbeImpedanceOf(float ir, float ii, float vr, float vi, bool reverse, float overloadOhm)
{
    ProbeImpedance z;
    const float i = std::sqrt(ir * ir + ii * ii);
    const float v = std::sqrt(vr * vr + vi * vi);
    const float pI = std::atan2(ii, ir) * 180.0f / kPi;
    const float pV = std::atan2(vi, vr) * 180.0f / kPi;
    // A tone between half the sampling rate and the full rate shows up mirrored, which negates the
    // phase of both channels. Swapping the operands undoes that sign. With a current phasor of
    // exactly 0, atan2 gives 0 and the potential's phase alone remains.
    z.phase = WrapPhaseOnce(reverse ? pI - pV : pV - pI);
    // The negated comparison also catches a current that is not a number. An infinite potential or
    // current counts as overload as well, so no infinity gets into the results.
    if (!(i > 0.0f) || !std::isfinite(i) || !std::isfinite(v)) {
        // No current at the excitation's bin: an overload reading, not a division by zero.
        z.overload = true;
        z.zmag = overloadOhm;
        if (!std::isfinite(z.phase)) z.phase = 0.0f;
    } else {
        z.zmag = v / i;
        // A current above 0 can still be so small that the quotient leaves the range of a float,
        // and that is handled as the same overload.
        if (!std::isfinite(z.zmag)) {
            z.overload = true;
            z.zmag = overloadOhm;
        }
    }
    // Both parts are taken from the final |Z| and phase, after the overload replacement, so the
    // four values agree with one another in an overload too.
    z.zre = z.zmag * std::cos(z.phase * kPi / 180.0f);
    z.zim = z.zmag * std::sin(z.phase * kPi / 180.0f);
    return z;
}

ProbeScanPlan PlanProbeScan(float travel, float incr)
{
    ProbeScanPlan p;
    const float d = std::fabs(travel);
    // A rejected request returns an increment of 0 and a count of 0. Requiring an increment above
    // 0 also guarantees that the doubling below comes to an end.
    if (!std::isfinite(d) || !std::isfinite(incr) || !(incr > 0.0f)) return p;
    while (d / incr >= 32000.0f) incr *= 2.0f;
    // The caller has to use this increment and not its own: 100 um by 0.001 um would be 100000
    // steps, so the increment doubles twice to 0.004 um and the count becomes 25000.
    p.incr = incr;
    // The small addend rescues quotients that rounding leaves just under a whole number: 99.9999
    // counts as 100 steps. The sign of the travel is not kept in the plan.
    p.count = SaturatingTrunc(d / incr + 0.001f);
    return p;
}

SearchLimits ProbeSearchLimits(ProbeImpedanceBand band, int code, bool scanFirst)
{
    // Codes above 2 share the limits of code 2, which also keeps the index inside the three-entry
    // tables of the low band.
    const int c = std::clamp(code, 0, 2);
    switch (band) {
    case ProbeImpedanceBand::High: return {c == 0 ? 0.249f : 2.49f, c == 0 ? 0.01f : 0.1f};
    case ProbeImpedanceBand::Middle: return {c == 0 ? 0.1245f : (scanFirst ? 1.25f : 1.245f), c == 0 ? 0.01f : 0.1f};
    case ProbeImpedanceBand::Low: {
        constexpr float kL[3] = {0.249f, 2.49f, 4.0f};
        constexpr float kP[3] = {0.025f, 0.25f, 0.5f};
        return {kL[c], kP[c]};
    }
    // Zero limits would make the smallest swing an overload. ChooseImpedanceSensitivity leaves
    // before a band of None gets this far.
    default: return {};
    }
}

SearchVariant ProbeSearchVariant(bool imaging, bool first, ProbeImpedanceBand band)
{
    constexpr SearchFilters kNone{};
    // The first member marks a row as having filters at all. In kNone it is false and the caller
    // then leaves the filters alone, which is not the same as a shift of 0.
    auto f = [](int shift, int signal) { return SearchFilters{true, shift, signal}; };
    const int b = static_cast<int>(band);
    // Guards the b - 1 row index below. The empty variant it returns has cap and floor 0 and sets
    // no filters.
    if (b < 1 || b > 3) return {};
    // Rows by band: low, middle, high.
    const SearchVariant scanFirst[3] = {
        {f(-1, 0), f(-1, 0), 7, 1},
        {f(-3, 0), f(-3, 0), 5, 0},
        {kNone, kNone, 5, 0},
    };
    const SearchVariant imagingFirst[3] = {
        {f(-1, 1), f(-1, 0), 6, 0},
        {f(-2, 0), f(-3, 0), 6, 0},
        {kNone, kNone, 5, 0},
    };
    const SearchVariant point[3] = {
        {f(-1, 0), kNone, 7, 0},
        {f(-2, 1), kNone, 6, 0},
        {kNone, kNone, 7, 0},
    };
    // Later points use one table for both kinds of run, so `imaging` matters for the first
    // acquisition alone.
    if (!first) return point[b - 1];
    return imaging ? imagingFirst[b - 1] : scanFirst[b - 1];
}

// Moves one code at a time until a check is neither overloaded nor too small. In the middle band
// at code 4, a swing of -0.02 .. 0.02 V lies under the small limit of 0.1 V, so code 5 is tried; a
// peak of 0.2 V there exceeds 1.245 / 12 = 0.104 V and 5 is returned. The loop ends because upward
// moves stop at six passes and downward moves at the floor.
int SearchProbeSensitivity(ProbeImpedanceBand band, const SearchVariant& v, bool scanFirst, int code, int& passes,
                           const std::function<bool(int code, RangeCheck& r)>& acquire)
{
    int c = code;
    for (;;) {
        RangeCheck r;
        if (!acquire(c, r)) return c;
        // Looked up again on each turn because the limits change with the code below 2.
        const SearchLimits l = ProbeSearchLimits(band, c, scanFirst);
        // Offset and full swing are added, which is stricter than testing the peak: a mean of 1.0
        // V with extremes of 0.2 V and 1.8 V gives 2.6 V and exceeds a limit of 2.49 V.
        if (std::fabs(r.mean) + r.max - r.min > l.overload) {
            // Overload: a less sensitive code, down to the variant's floor.
            if (c <= v.floor) return c;
            --c;
            ++passes;
            continue;
        }
        // One peak beyond a twelfth of the overload limit is signal enough, even when an offset
        // causes it and the swing is small.
        if (r.max > l.overload / 12.0f || r.min < -l.overload / 12.0f) return c;
        if (r.max - r.min > l.small) return c;
        // Downward moves count as passes too, so a search that had to retreat has fewer upward
        // moves left.
        if (passes >= 6 || c >= v.cap) return c;
        ++c;
        ++passes;
    }
}

// ---- engine operations ---------------------------------------------------------------------

namespace {

bool RunGoesOn(const CRunEngine& e) { return e.m_block.I(kRunStopped) == 0 && e.m_bLinkLost == 0; }

} // namespace

float CRunEngine::ImpedanceAdcVolts(float raw, int channel) const
{
    // Channel 2 takes the second set of calibration words; another channel number falls back to
    // the first. Raw 32768 is zero volts. With a full scale of 10, no offset and a gain of 1, raw
    // 49152 gives 16384 x 10 / 32768 = 5 V. The raw value may be a fraction, since callers pass
    // averages.
    const int k = channel == 2 ? 1 : 0;
    return ((raw - 32768.0f) * m_block.F(kAdcFullScale1 + k) / 32768.0f - m_block.F(kAdcOffset1 + k)) /
           m_block.F(kAdcGain1 + k);
}

float CRunEngine::SelectProbePotentialGain(float offset, float hz)
{
    // A mode of 0 is passed on as 1. Potential samples are later divided by the gain that comes
    // back.
    return SelectPotentialGain(offset, hz, m_nImpMode == 0 ? 1 : m_nImpMode);
}

bool CRunEngine::SetUpImpedanceBand(platform::DeviceContext*, ImpedanceRun)
{
    // Clears the seed of an earlier run as well, so the sensitivity of this run cannot be
    // predicted from an old |Z|.
    m_impReading = ImpedanceReading{};
    // The band stays 0 until the whole set-up has succeeded. ChooseImpedanceSensitivity and
    // AcquireImpedancePoint both test it and do nothing after a refusal.
    m_nImpedanceBand = 0;
    const ProbeImpedanceBand band = ProbeImpedanceBandOf(m_fFrequency);
    auto refuse = [&](const char* text) {
        platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::Error);
        m_nImpedanceBand = 0;
        return false;
    };
    if (band == ProbeImpedanceBand::None)
        return refuse("The impedance of the probe is measured above 999 Hz only.\nChoose a higher frequency.");
    const bool high = band == ProbeImpedanceBand::High;
    const bool low = band == ProbeImpedanceBand::Low;
    m_bDcOffsetComp = m_nBiasDcMode != 0 ? 1 : 0;
    if (high) {
        m_block.I(kRunSetupWord) = 1;
        SendCommand(kCmdRunSetup);
    }
    SetRanges(low ? 1 : 0, low ? 1 : 0);
    m_nImpedanceSamples = kProbeImpedanceSamples;
    m_block.I(kSampleCount) = kProbeImpedanceSamples;
    const float f = m_fFrequency;
    const float generated = SetSineGenerator();
    // The frequency really generated replaces the requested one when they differ by more than 0.5
    // %: for 10000 Hz requested, 10060 Hz is adopted and 10040 Hz is not. The clock divider below
    // follows the generated value in both cases.
    if (std::fabs(f - generated) / f > 0.005f) m_fFrequency = generated;
    ChooseClockDivider(generated, low ? 100 : 90);
    const int d = m_block.I(kClockDivider);
    // A divider of 0 would give a sampling interval of 0, on which the bin and the waiting times
    // depend.
    if (d <= 0) return refuse("No sampling clock fits this frequency.\nChoose another frequency.");
    // The divider counts periods of the 50 MHz clock: 500 gives 10 us per sample.
    m_fImpedanceDt = static_cast<float>(d) / kClockHz;
    m_block.I(kGenZero) = 0;
    m_block.I(kGenOne) = 1;
    m_block.I(kGenTwo) = 2;
    m_block.I(kClockWord) = SaturatingTrunc(static_cast<float>(d) + 0.1f);
    SetTimerWords(m_fImpedanceDt);
    m_block.I(kBandWord) = high ? 65336 : band == ProbeImpedanceBand::Middle ? 65486 : 65516;
    // Has to follow the generator and the divider, because both the frequency and the interval may
    // have changed above.
    const ExpectedBin bin = ExpectedProbeBin(m_fFrequency, m_fImpedanceDt, m_nImpedanceSamples);
    // Within half a bin of the sampling rate the excitation falls on bin 0 (a DC level), and
    // the pick would read outside the record: such a frequency cannot be measured.
    if (!bin.usable)
        return refuse("The frequency lies too close to the sampling rate to be measured.\n"
                      "Choose a slightly different frequency.");
    m_iFftBin = bin.bin;
    m_bImpedanceAlias = bin.alias ? 1 : 0;
    // The search variants of the high band set no filters, so they are fixed here. In the other
    // bands they follow the sensitivity code.
    if (high) SetPotentialAndSignalFilters(6, 0);
    m_fImpedanceGain = SelectProbePotentialGain(m_fProbeE, m_fFrequency);
    m_nImpedanceBand = static_cast<int32_t>(band);
    return true;
}

// Takes one of three ways: a manual sensitivity is kept, a later point with a seed gets its code
// by calculation without a range check, and otherwise the search runs. The chosen code is in force
// on return, ready for AcquireImpedancePoint.
void CRunEngine::ChooseImpedanceSensitivity(ImpedanceRun run, bool first)
{
    const auto band = static_cast<ProbeImpedanceBand>(m_nImpedanceBand);
    if (band == ProbeImpedanceBand::None) return;
    const float f = m_fFrequency;
    const bool imaging = run == ImpedanceRun::Imaging;
    const bool compensate = m_nBiasDcMode != 0;
    const SearchVariant v = ProbeSearchVariant(imaging, first, band);
    if (!m_bAutoSens) {
        // StartImpedanceProbeRun has already applied the manual code, so just the offset is
        // compensated, once per run.
        if (first && compensate) CompensateDcOffset();
    } else if (!first && m_impReading.seed > 0.0f) {
        const int c = SeedSensitivityCode(m_impReading.seed, m_fAmplitude, SeedCodeLimit(band, f));
        SetSensitivityForFrequency(c, f);
        if (compensate) CompensateDcOffset();
    } else {
        // A later point lands here when its seed is not above 0. It then works with the passes
        // left over from earlier searches.
        if (first) m_nImpedancePasses = 0;
        const int n = m_nImpedanceSamples;
        auto acquire = [&](int code, RangeCheck& r) {
            // The order matters: the offset is compensated at the new sensitivity, and the filter
            // code is worked out from the sensitivity word.
            SetSensitivityForFrequency(code, f);
            if (compensate) CompensateDcOffset();
            if (v.probe.set)
                SetFilters(6, FilterCodeForSensitivity(v.probe.shift, m_block.I(kSensCode1)), v.probe.signal);
            // A stopped run or a lost line reads nothing more: the search ends with the code
            // applied and the record that follows reports the stop.
            if (!RunGoesOn(*this)) return false;
            m_block.I(kDataMode) = kDataModeRange;
            m_block.I(kConversions) = kRangeConversions;
            SendCommand(kCmdSineSampling);
            if (!m_block.I(kLinkOk)) return false;
            ExpectDataAfter(m_fImpedanceDt * static_cast<float>(n) * kRangeConversions);
            // The answer arrives as largest, smallest, then sum, and has to be read in that order.
            // The sum is divided by n before it is converted to volts.
            const float a = ReadUInt16();
            const float b = ReadUInt16();
            const float s = ReadUInt32();
            // If the run stopped during the reads, the three values may be incomplete and are
            // dropped before they can steer the search.
            if (!RunGoesOn(*this)) return false;
            r.max = ImpedanceAdcVolts(a, 1);
            r.min = ImpedanceAdcVolts(b, 1);
            r.mean = ImpedanceAdcVolts(s / static_cast<float>(n), 1);
            return true;
        };
        // The returned code can be ignored, because each exit of the search returns the code that
        // `acquire` applied last.
        SearchProbeSensitivity(band, v, !imaging && first, m_iSensIndex, m_nImpedancePasses, acquire);
    }
    // Also runs after a manual sensitivity, since the filters depend on the code and not on how it
    // was chosen.
    if (first && v.after.set)
        SetFilters(6, FilterCodeForSensitivity(v.after.shift, m_block.I(kSensCode1)), v.after.signal);
}

// Both channels come from one command, the current's samples first and then the potential's.
// m_impReading is written after both have arrived, so a stopped record leaves the previous reading
// and its seed untouched.
bool CRunEngine::AcquireImpedancePoint(platform::DeviceContext* dc)
{
    if (m_nImpedanceBand == 0) return false;
    float* re = Buffer(kBufWork1);
    float* im = Buffer(kBufWork2);
    const int n = m_nImpedanceSamples;
    if (!re || !im || static_cast<size_t>(n) > BufferSize(kBufWork1)) return false;
    m_block.I(kDataMode) = kDataModeRecord;
    m_block.I(kConversions) = kRecordConversions;
    SendCommand(kCmdSineSampling);
    if (!m_block.I(kLinkOk)) return false;
    // The wait covers the whole acquisition: 2048 samples at 10 us with 63 conversions take about
    // 1.29 s.
    ExpectDataAfter(m_fImpedanceDt * static_cast<float>(n) * kRecordConversions);
    const float count = static_cast<float>(kRecordConversions);
    const float amps = m_block.F(kSensAmpsPerVolt);
    for (int k = 0; k < n; ++k) {
        const float x = ReadUInt24(dc);
        if (!RunGoesOn(*this)) return false;
        re[k] = -ImpedanceAdcVolts(x / count, 1) * amps;
        im[k] = 0.0f;
    }
    Fft(n);
    PickFundamentalBin(n);
    // Copied out at once: the potential is transformed in the same two buffers, and the second
    // pick overwrites m_fBinRe and m_fBinIm.
    const float ir = m_fBinRe, ii = m_fBinIm;
    for (int k = 0; k < n; ++k) {
        const float x = ReadUInt24(dc);
        if (!RunGoesOn(*this)) return false;
        re[k] = ImpedanceAdcVolts(x / count, 2) / m_fImpedanceGain;
        im[k] = 0.0f;
    }
    Fft(n);
    PickFundamentalBin(n);
    const bool reverse = m_nImpedanceBand == static_cast<int32_t>(ProbeImpedanceBand::High) && m_bImpedanceAlias;
    const ProbeImpedance z = ProbeImpedanceOf(ir, ii, m_fBinRe, m_fBinIm, reverse, kImpedanceOverloadOhm);
    m_impReading.zmag = z.zmag;
    m_impReading.phase = z.phase;
    m_impReading.zre = z.zre;
    m_impReading.zim = z.zim;
    m_impReading.overload = z.overload;
    // This magnitude is what ChooseImpedanceSensitivity predicts the next point's code from.
    m_impReading.seed = std::hypot(z.zre, z.zim);
    return true;
}

// The first point doubles as the start of the run: each stage runs only if the one before it
// succeeded, and false means that no first reading exists.
bool StartImpedanceProbeRun(CRunEngine& e, platform::DeviceContext* dc, bool imaging)
{
    constexpr int kLinkOk = 171;
    const CRunEngine::ImpedanceRun run =
        imaging ? CRunEngine::ImpedanceRun::Imaging : CRunEngine::ImpedanceRun::ScanCurve;
    bool go = DropsAndPreconditioning(e, dc);
    if (go) {
        if (imaging) e.SetSensitivityForFrequency(4, e.m_fFrequency);
        e.CellOn();
        // A true return from QuietTime ends the start, just as a failed link does.
        if (e.QuietTime(dc) || !e.m_block.I(kLinkOk) || e.m_bLinkLost) go = false;
    }
    if (go) {
        // With automatic sensitivity, code 4 is the starting point of the first search. The manual
        // index is one lower than the code, hence the addition.
        e.SetSensitivityForFrequency(e.m_bAutoSens ? 4 : e.m_nSensIndex + 1, e.m_fFrequency);
        e.SetIBias(0.0f);
        go = e.SetUpImpedanceBand(dc, run);
    }
    if (go) {
        e.ChooseImpedanceSensitivity(run, true);
        go = e.AcquireImpedancePoint(dc);
    }
    return go;
}

} // namespace qrx
