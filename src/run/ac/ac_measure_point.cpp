// One impedance point of the single-frequency sweeps. Below 100 Hz the instrument plays an
// uploaded sine table and sums each channel over the four quarters of the period (commands 53
// and 54); above it the generator excites the cell and the instrument records both channels,
// which are transformed and read at the excitation's bin (commands 99 and 100). Both ways
// range the current converter by quick checks for the run's first point and predict the
// sensitivity of every later point from the last |Z|.
#include "run/ac/ac_measure_point.h"
#include "platform/text/checked_number.h"
#include "run/ac/ac_block_words.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "run/run_engine.h"

namespace qrx {

namespace {

using namespace ac_words;

// Block words.

constexpr float kPi = 3.1415927f;
// A divider d of this clock gives a sample period of d / 50 MHz, so a divider of 50 samples every
// 1 µs.
constexpr double kClockHz = 50000000.0;

// Per band 1..11 (index 0 unused).
constexpr int kHighestIndex[12] = {0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 12};
// Added to log10 of the last |Z| to give the sensitivity index, so one decade of |Z| moves the
// index by one. A positive predictionOffset in the point's settings takes the place of the band's
// value.
constexpr float kPredictionOffset[12] = {0, 1.6f, 1.6f, 1.6f, 2.2f, 2.4f, 2.7f, 2.7f, 2.7f, 2.7f, 2.7f, 2.7f};
constexpr int kFilterCode[12][2] = {{0, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 1}, {3, 3},
                                    {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {8, 8}};

// The FFT bands 1..4.
struct FftBand {
    double gridStep; // Hz between grid points (bands 1..3)
    int gridTop;     // highest grid index
    // A frequency that rounds to this index is moved up one step, so in band 1 index 537 becomes
    // 538.
    int unusedIndex; // replaced by the next one; -1 none
    int lowestDivider;
    int tickReload;
    float overflowLimit[3]; // range check: index 0, 1, other
    float tooLarge[2];      // index 0, other
    float tooSmall[2];      // index 0, other
    // False in band 4, where stepping down after an overflow still lets the range check step up
    // again. A peak-to-peak value above tooLarge sets the decrease flag in all four bands.
    bool overflowSetsDecrease;
    // Index 0 needs no entry, because a full record is tested for overflow at index 1 and above.
    float recordLimit[2]; // full record: index 1, other
};
constexpr FftBand kFftBands[5] = {
    {},
    {1000000.0 / 1024, 1023, 537, 50, 65336, {0.249f, 2.49f, 2.49f}, {0.15f, 0.8f}, {0.01f, 0.05f}, true, {2.0f, 2.0f}},
    {100000.0 / 2048, 2047, 2001, 90, 65486, {0.249f, 2.49f, 2.49f}, {0.15f, 1.6f}, {0.01f, 0.1f}, true, {2.0f, 2.0f}},
    {10000.0 / 2048, 2047, 1003, 100, 65516, {0.24f, 2.4f, 4.75f}, {0.4f, 1.6f}, {0.025f, 0.1f}, true, {2.0f, 8.0f}},
    {0, 1023, -1, 0, 2, {0.24f, 2.4f, 4.75f}, {0.4f, 1.6f}, {0.025f, 0.1f}, false, {2.0f, 8.0f}},
};
// Gives 5000 samples a second, so a band 4 record of 1024 samples lasts 0.2048 s.
constexpr float kBand4SamplePeriod = 0.0002f;

// Nearest of k x step, k = 0..top, ties to the lower k.
int NearestIndex(double f, double step, int top)
{
    // The negated comparisons also catch NaN, which takes index 0.
    if (!(f > 0.0) || !(step > 0.0)) return 0;
    const double q = f / step;
    // Returning here keeps the conversion below in range and ensures that k + 1 cannot pass top.
    if (q >= top) return top;
    const int k = platform::TruncHeld<int>(q);
    return (f - k * step) <= ((k + 1) * step - f) ? k : k + 1;
}

} // namespace

// ---- data ------------------------------------------------------------------------------------

MeasuringCycles ChooseMeasuringCyclesFor(float f, int lineFrequency)
{
    MeasuringCycles r;
    r.hz = f;
    if (!(f > 0.0f) || !std::isfinite(f)) return r;
    const float T = lineFrequency == 60 ? 0.016666668f : 0.02f;
    const int m = lineFrequency == 60 ? 60 : 50;
    // Above 5 Hz the search tries windows of m to 2m - 1 line periods and keeps the one nearest to
    // a whole number of cycles, then shifts the frequency to fit exactly. At 50 Hz mains, 7.3 Hz
    // gives 12.994 cycles in 89 line periods, so 13 cycles in 1.78 s make it 7.303 Hz.
    if (f > 5.0f) {
        float best = 100.0f;
        int d = m;
        for (int i = m; i < 2 * m; ++i) {
            const float x = static_cast<float>(i) * T / (1.0f / f);
            const float whole = std::trunc(x);
            const float lo = x - whole;
            const float hi = std::trunc(x + 1.0f) - x;
            if (lo < best) {
                best = lo;
                r.cycles = SaturatingTrunc(whole);
                d = i;
            }
            if (hi < best) {
                best = hi;
                r.cycles = SaturatingTrunc(whole) + 1;
                d = i;
            }
        }
        // Keeps the division below from having a zero divisor.
        r.cycles = std::max(r.cycles, 1);
        r.hz = 1.0f / (static_cast<float>(d) * T / static_cast<float>(r.cycles));
        return r;
    }
    // At 5 Hz and below the period becomes a multiple of four line periods, so that every quarter
    // of the sine spans whole line periods and mains hum averages out of each quarter sum. At 50
    // Hz mains, 3 Hz has a period of 16.67 line periods, which becomes 16, or 3.125 Hz.
    const float y = (1.0f / f) / T;
    float q = 4.0f * std::trunc(y / 4.0f);
    if (std::fabs(y - q) > 2.0f) q += 4.0f;
    r.hz = 1.0f / (q * T);
    // From 1 Hz up the cycles cover at least one second: 3.125 Hz gives 4 cycles, or 1.28 s.
    // Slower sines get a single cycle.
    r.cycles = SaturatingTrunc(r.hz) + (r.hz >= 1.0f ? 1 : 0);
    r.cycles = std::max(r.cycles, 1);
    return r;
}

// Takes the truncated sum of log10 |Z| and the offset, then applies the limits in turn. With |Z| =
// 1000, offset 2.4 and 0.2 V rms the sum 5.4 gives 5, and the amplitude lowers it to 4. A |Z| that
// is zero or not finite gives index 0. A cap of 0 or less counts as none, and `current` matters
// only while `decrease` is set.
int PredictSensIndex(float lastZ, float offset, float rmsAmplitude, int highest, int cap, bool decrease, int current)
{
    int index = 0;
    if (lastZ > 0.0f && std::isfinite(lastZ)) index = SaturatingTrunc(std::log(lastZ) / 2.30259f + offset);
    // A larger excitation drives more current through the same |Z|, so it needs one index less.
    if (rmsAmplitude > 0.15f) index -= 1;
    if (index < 0) index = 0;
    if (index > highest) index = highest;
    if (cap > 0 && index > cap) index = cap;
    if (decrease && index > current) index = current;
    return std::max(index, 0);
}

// Rounds f to the band's grid and returns the frequency of the index taken, so the two agree after
// the skipped index as well. In band 1, 524500 Hz rounds to 537, moves to 538 and comes back as
// 525390.6 Hz. Bands outside 1 to 3 get a default grid point.
GridPoint FftGridPoint(int band, float f)
{
    GridPoint g;
    if (band < 1 || band > 3) return g;
    const FftBand& b = kFftBands[band];
    g.index = NearestIndex(f, b.gridStep, b.gridTop);
    if (g.index == b.unusedIndex) ++g.index;
    g.hz = static_cast<float>(g.index * b.gridStep);
    return g;
}

// The grid step equals the bin width of a 1024-sample record, so the index serves directly as the
// transform bin. At 0.2 ms the step is 4.883 Hz, and 100 Hz becomes index 20, or 97.66 Hz.
GridPoint Band4GridPoint(float f, float samplePeriod)
{
    GridPoint g;
    const float r = 1.0f / samplePeriod;
    const double step = static_cast<double>(r) / 1024.0;
    g.index = NearestIndex(f, step, 1023);
    g.hz = static_cast<float>(g.index * step);
    return g;
}

float Band1AmplitudeFactor(float hz)
{
    static constexpr float kAbove[9][2] = {{900000, 1.92f}, {800000, 1.79f}, {700000, 1.61f},
                                           {600000, 1.52f}, {500000, 1.39f}, {400000, 1.25f},
                                           {300000, 1.19f}, {200000, 1.11f}, {100000, 1.04f}};
    // The rows run from high to low and the first one exceeded wins, so 950 kHz takes 1.92 while
    // exactly 900 kHz takes 1.79. A new row must keep this order.
    for (const auto& a : kAbove)
        if (hz > a[0]) return a[1];
    return 1.0f;
}

// Returns the fraction to be added to |Z|, 0.045 meaning 4.5 %. The caller may scale it down by
// the ratio of the current and potential phasors before using it.
float Band1MagnitudeCorrection(float hz)
{
    static constexpr float kAbove[8][2] = {{900000, 0.045f}, {800000, 0.038f}, {700000, 0.028f}, {600000, 0.021f},
                                           {500000, 0.006f}, {400000, 0.004f}, {300000, 0.002f}, {200000, 0.001f}};
    for (const auto& a : kAbove)
        if (hz > a[0]) return a[1];
    return 0.0f;
}

// Finds where a sine sampled below its Nyquist rate lands in an n-point transform. For 250 kHz
// sampled at 200 kHz with n = 2048, the rate doubles once to 400 kHz, the distance of 150 kHz
// below it is 768 widths of 195.3 Hz, and the factor of 2 gives bin 1536.
SampledBin SampledBinOf(float hz, float samplePeriod, int n)
{
    SampledBin sb;
    float r = 1.0f / samplePeriod;
    int m = 1;
    // The bound on m ends the loop even for an infinite frequency.
    while (hz > r && m < (1 << 20)) {
        r *= 2.0f;
        m *= 2;
    }
    const float width = r / static_cast<float>(n);
    if (hz < r / 2.0f) sb.folded = SaturatingTrunc(hz / width + 0.5f);
    else {
        sb.folded = SaturatingTrunc((r - hz) / width + 0.5f);
        // In the upper half the bin holds the mirror image of the sine, whose phase runs
        // backwards. The caller passes this flag on as `reverse` so that the phase difference is
        // taken the other way round.
        sb.mirrored = true;
    }
    sb.bin = sb.folded * m;
    return sb;
}

int RecordsAveraged(int band, float average)
{
    // In band 4 an average of 1 s holds 4.88 records of 0.2048 s, which rounds to 5. In the other
    // bands the count is 64 times the average, so 0.5 gives 32 and 1 is held at 63.
    const int n = band == 4 ? std::min(255, SaturatingTrunc(average / (1024.0f * kBand4SamplePeriod) + 0.5f))
                            : std::min(63, SaturatingTrunc(average * 64.0f + 0.5f));
    return std::max(n, 1);
}

// Looks one bin to either side of k, which absorbs a rounding error of one in the expected bin.
// Bins beyond the ends are clamped into the array, and equal powers keep the lower bin. Returns -1
// when there is nothing to search.
int PickFundamentalBinOf(const float* re, const float* im, int n, int k)
{
    if (n < 1 || !re || !im) return -1;
    int best = -1;
    double bestPower = 0;
    for (int b = k - 1; b <= k + 1; ++b) {
        const int c = std::clamp(b, 0, n - 1);
        const double p = static_cast<double>(re[c]) * re[c] + static_cast<double>(im[c]) * im[c];
        if (best < 0 || p > bestPower) {
            best = c;
            bestPower = p;
        }
    }
    return best;
}

ImpedanceValue ImpedanceOfPhasors(float ia, float ib, float ea, float eb, bool reverse)
{
    ImpedanceValue v;
    const float i = std::sqrt(ia * ia + ib * ib);
    const float e = std::sqrt(ea * ea + eb * eb);
    // A zero or non-finite phasor leaves before ok is set; the point is then reported as an
    // overload instead of with an infinite or meaningless |Z|.
    if (!std::isfinite(i) || !std::isfinite(e) || !(i > 0.0f) || !(e > 0.0f)) return v;
    const float z = e / i;
    if (!std::isfinite(z) || !(z > 0.0f)) return v;
    const float pi = std::atan2(ib, ia) * 180.0f / kPi;
    const float pe = std::atan2(eb, ea) * 180.0f / kPi;
    float phase = reverse ? pi - pe : pe - pi;
    // Each angle lies within ±180 degrees, so their difference needs at most one turn. A potential
    // at 170 and a current at -170 degrees differ by 340, which becomes -20.
    if (phase > 180.0f) phase -= 360.0f;
    if (phase < -180.0f) phase += 360.0f;
    v.zre = std::cos(phase * kPi / 180.0f) * z;
    v.zim = std::sin(phase * kPi / 180.0f) * z;
    v.zmag = std::sqrt(v.zre * v.zre + v.zim * v.zim);
    v.phase = phase;
    v.ok = std::isfinite(v.zmag) && v.zmag > 0.0f;
    return v;
}

// ---- engine operations --------------------------------------------------------------------

int CRunEngine::ChooseMeasuringCycles(float f)
{
    const MeasuringCycles c = ChooseMeasuringCyclesFor(f, m_nLineFrequency);
    // The caller's frequency is replaced by the one that fits the line periods, so sample timing
    // has to be worked out after this call.
    m_fFrequency = c.hz;
    return c.cycles;
}

void CRunEngine::PickFundamentalBin(int n)
{
    const float* re = Buffer(kBufWork1);
    const float* im = Buffer(kBufWork2);
    const int c = PickFundamentalBinOf(re, im, n, m_iFftBin);
    if (c < 0) return;
    m_fBinRe = re[c];
    m_fBinIm = im[c];
}

// Sends the command and reads four quarter sums per channel in the order the instrument sends
// them. Code 53 has 48-bit sums and one-byte extremes after channel 2; other codes have 40-bit
// sums and 16-bit extremes after channel 1. Returns false on a stop or a lost link, and m_sums may
// then be partly updated.
bool CRunEngine::ReadQuadratureSums(platform::DeviceContext* dc, int code, float scale)
{
    auto failed = [&] { return m_block.I(kRunStopped) != 0 || m_bLinkLost != 0; };
    SendCommand(static_cast<uint16_t>(code));
    if (!m_block.I(kLinkOk)) return false;
    const uint32_t saved = m_nDataSilenceMs;
    // Due after the periods measured.
    const double seconds =
        static_cast<double>(m_fSamplePeriod) * m_block.I(kSampleCount) * std::max(m_block.I(kCycleCount), 1);
    ExpectDataAfter(static_cast<float>(std::min(seconds, 3.9e6)));
    const bool wide = code == 53;
    auto sum = [&] { return wide ? ReadUInt48(dc) : ReadUInt40(dc); };
    const float tableCount = static_cast<float>(m_block.I(kTableCount));
    auto quarter = [&](float s, int fsCell, int gainCell) {
        // Dividing by the scale and by the samples in a quarter gives a mean converter code, where
        // 32768 is 0 V. A mean code of 49152 at 10 V full scale is 5 V; the division by 4 turns
        // the later sum of the quarters into a mean over the period.
        return ((s / scale / tableCount) - 32768.0f) * m_block.F(fsCell) / 32768.0f / 4.0f / m_block.F(gainCell);
    };
    auto peak = [&](float raw) { return (raw - 32768.0f) * m_block.F(kAdcFullScale1) / 32768.0f; };
    bool ok = false;
    do {
        float q[4];
        for (int k = 0; k < 4; ++k) {
            const float s = sum();
            if (failed()) break;
            if (k == 0) ExpectDataAfter(0.0f); // the rest follows at once
            q[k] = quarter(s, kAdcFullScale1, kAdcGain1);
            if (k == 3) ok = true;
        }
        if (!ok) break;
        ok = false;
        m_sums.dcSum1 = q[0] + q[1] + q[2] + q[3];
        // The signs + + - - follow a sine and + - - + a cosine, so the two results are the
        // phasor's parts. A constant offset cancels in both, as two quarters are added and two
        // subtracted. The common factor against the true amplitude drops out in the ratio of the
        // channels.
        m_sums.inPhase1 = (q[0] + q[1]) - q[2] - q[3];
        m_sums.quadrature1 = (q[0] - q[1] - q[2]) + q[3];
        if (!wide) {
            const float mx = ReadUInt16(dc);
            const float mn = ReadUInt16(dc);
            if (failed()) break;
            m_sums.peakMax1 = peak(mx);
            m_sums.peakMin1 = peak(mn);
        }
        float p[4];
        bool all = true;
        for (int k = 0; k < 4 && all; ++k) {
            const float s = sum();
            if (failed()) all = false;
            else p[k] = quarter(s, kAdcFullScale2, kAdcGain2);
        }
        if (!all) break;
        m_sums.inPhase2 = (p[0] + p[1]) - p[2] - p[3];
        m_sums.quadrature2 = (p[0] - p[1] - p[2]) + p[3];
        if (wide) {
            const int mx = ReadByte(dc);
            const int mn = ReadByte(dc);
            if (failed()) break;
            // The byte is the upper half of a 16-bit code, so these extremes are resolved in steps
            // of 1/128 of full scale.
            m_sums.peakMax1 = peak(256.0f * static_cast<float>(mx));
            m_sums.peakMin1 = peak(256.0f * static_cast<float>(mn));
        }
        ok = true;
    } while (false);
    // The do-while block brings every failure after the command to this line, so the changed
    // timeout does not outlast the call.
    m_nDataSilenceMs = saved;
    return ok;
}

namespace {

// The band's measurement by state: which index, which limits.
bool Stopped(const CRunEngine& e) { return e.m_block.I(kRunStopped) != 0 || e.m_bLinkLost != 0; }

} // namespace

// Measures one point and carries the ranging on to the next. A zero m_fLastZ starts the quick
// range search, whose result seeds the prediction; later points skip the search. The caller keeps
// `state` across points, since its decrease flag and overflow cap limit later predictions. Invalid
// input returns a default result.
CRunEngine::AcPointResult CRunEngine::MeasureImpedancePoint(platform::DeviceContext* dc, int band, float f,
                                                            const AcPointSettings& s, AcBandState& state)
{
    AcPointResult result;
    if (band < 1 || band > 11 || !(f > 0.0f) || !std::isfinite(f)) return result;
    const int highest = kHighestIndex[band];
    const float offset = s.predictionOffset > 0.0f ? s.predictionOffset : kPredictionOffset[band];
    const bool manual = s.manualSens > 0;
    // The manual setting counts from 1, so 1 means index 0, and settings above the band's highest
    // index are held at it.
    int index = manual ? std::min(s.manualSens - 1, highest) : m_iSensIndex;
    auto stopped = [&] {
        result.status = AcPointStatus::Stopped;
        return result;
    };
    auto finishPoint = [&](const ImpedanceValue& v) {
        result.status = AcPointStatus::Measured;
        result.hz = m_fFrequency;
        // An unusable reading leaves m_fLastZ as it was, so the next prediction starts from the
        // last good |Z|.
        result.overload = !v.ok;
        if (v.ok) {
            result.zmag = v.zmag;
            result.phase = v.phase;
            result.zre = v.zre;
            result.zim = v.zim;
            m_fLastZ = v.zmag;
        }
        return result;
    };
    auto predict = [&] {
        index =
            PredictSensIndex(m_fLastZ, offset, m_fAmplitude, highest, state.overflowCap, state.decrease, m_iSensIndex);
        SetSensitivityForFrequency(index, m_fFrequency);
    };

    if (band >= 5) {
        // ---- quadrature sums of a played table ----
        const bool groupA = band <= 6;
        m_fFrequency = f;
        m_block.I(kSampleCount) = groupA ? 4096 : 61440;
        m_block.I(kPlayAddress) = groupA ? 0 : 4096;
        m_block.I(kTableCount) = m_block.I(kSampleCount) / 4;
        int cycles;
        // At index 8 and above the measurement is fitted to the line periods, which also changes
        // m_fFrequency. The sample period below must therefore be computed after this step.
        // Otherwise bands 5 and 6 take about one second of cycles and slower bands a single one.
        if (m_iSensIndex >= 8) cycles = ChooseMeasuringCycles(f);
        else cycles = groupA ? SaturatingTrunc(f + 0.5f) : 1;
        const int perCycle = SaturatingTrunc(s.average + 0.9f);
        m_block.I(kCycleCount) = std::clamp(SaturatingTrunc(static_cast<float>(cycles * perCycle) + 0.1f), 1, 65535);
        m_fSamplePeriod = 1.0f / (m_fFrequency * static_cast<float>(m_block.I(kSampleCount)));
        const float tick = band <= 9 ? 2e-6f : band == 10 ? 4e-6f : 40e-6f;
        // At 50 Hz with 4096 samples the period is 4.88 µs, or 2 whole ticks of 2 µs. The same
        // count later divides the sums, as m_fSumScale, to bring them back to one reading per
        // sample.
        const int ticks = std::max(SaturatingTrunc(m_fSamplePeriod / tick), 1);
        m_fSumScale = static_cast<float>(ticks);
        // The count is split into two 16-bit words: 70000 ticks become 4464 and 1.
        m_block.I(kConvCount) = ticks % 65536;
        m_block.I(kConvCountHigh) = ticks / 65536;
        m_block.I(kTickReload) = band <= 9 ? 65336 : band == 10 ? 65136 : 61536;
        m_block.I(kSumMode) = 0;
        SetTimerWords(m_fSamplePeriod);
        if (manual) SetSensitivityForFrequency(index, m_fFrequency);
        if (Stopped(*this)) return stopped();
        const uint32_t settleMs = band == 11 ? 1000 : band >= 8 ? 100 : 0;
        float gainE = 1.0f;
        // One quadrature measurement at the present index; false when the run must end.
        auto measure = [&]() {
            if (settleMs > 0 && !WaitSeeingStop(settleMs)) return false;
            return ReadQuadratureSums(dc, 53, m_fSumScale);
        };
        auto impedance = [&]() {
            const float amps = m_block.F(kSensAmpsPerVolt);
            // Both current parts are negated, which turns the current phasor by 180 degrees
            // relative to the potential. gainE is captured by reference, so the gain chosen last
            // before the measurement applies.
            return ImpedanceOfPhasors(-m_sums.inPhase1 * amps, -m_sums.quadrature1 * amps, m_sums.inPhase2 / gainE,
                                      m_sums.quadrature2 / gainE, false);
        };

        if (!manual && m_fLastZ == 0.0f) {
            for (int tries = 0;;) {
                SetSensitivityForFrequency(index, f);
                gainE = SelectPotentialGain(m_fInitE, f);
                if (m_bDcOffsetComp) CompensateDcOffset();
                if (Stopped(*this) || !measure()) return stopped();
                const float mx = m_sums.peakMax1, mn = m_sums.peakMin1, pp = mx - mn;
                const float L = index == 0 ? 0.24f : index == 1 ? 2.4f : 4.75f;
                // An overflow at index 0 ends the search, since no lower index is left; the
                // reading is used as it stands.
                if (mx > L || mn < -L) {
                    if (index == 0) break;
                    --index;
                    ++tries;
                    if (!groupA) state.decrease = true;
                    continue;
                }
                if (groupA) {
                    const float tooLarge = s.tooLargePeakToPeak > 0.0f ? s.tooLargePeakToPeak : 1.6f;
                    if (pp > (index == 0 ? 0.4f : tooLarge)) {
                        if (index == 0) break;
                        --index;
                        state.decrease = true;
                        ++tries;
                        continue;
                    }
                } else if (mx > L / 12.0f || mn < -L / 12.0f) {
                    break;
                }
                const float W = index == 0 ? 0.032f : groupA ? 0.125f : index == 1 ? 0.32f : 0.625f;
                if (pp > 0.8f * W && pp < (band == 10 ? 0.89f : 1.0f) * W) break;
                const float S = groupA ? (index == 0 ? 0.025f : 0.1f)
                                       : (index == 0   ? 0.025f
                                          : index == 1 ? 0.25f
                                                       : 0.5f);
                // The index goes up only while the signal is small and nothing has set the
                // decrease flag. Together with the limit on tries this keeps the search from
                // swinging between two neighbouring indexes.
                if (pp > S || state.decrease || tries > 5 || index >= highest) break;
                ++index;
                ++tries;
            }
            const ImpedanceValue v = impedance();
            if (v.ok) m_fLastZ = v.zmag;
        }

        bool predictNow = !manual;
        for (;;) {
            if (predictNow) predict();
            if (Stopped(*this)) return stopped();
            SetPotentialAndSignalFilters(kFilterCode[band][0], kFilterCode[band][1]);
            gainE = SelectPotentialGain(m_fInitE, f);
            if (m_bDcOffsetComp) CompensateDcOffset();
            // The sensitivity just set leaves too large a DC part, so the index drops by one and
            // the offset is compensated anew at that index before measuring.
            if (m_bDcOverflow) {
                index = std::max(index - 1, 0);
                SetSensitivityForFrequency(index, f);
                state.decrease = true;
                CompensateDcOffset();
            }
            if (Stopped(*this) || !measure()) return stopped();
            if (index >= 1 && (m_sums.peakMax1 > 9.5f || m_sums.peakMin1 < -9.5f)) {
                // A tenth of |Z| lowers the prediction by one index, and the measurement is
                // repeated. Index 0 is not tested, which ends the loop. A manual index is also
                // replaced by a predicted one from here on.
                m_fLastZ = m_fLastZ / 10.0f;
                state.overflowCap = index - 1;
                predictNow = true;
                continue;
            }
            return finishPoint(impedance());
        }
    }

    // ---- sampled records of the generator's sine (bands 1..4) ----
    const FftBand& b = kFftBands[band];
    const bool band4 = band == 4;
    const uint16_t command = band4 ? 100 : 99;
    bool reverse = false;
    if (!band4) {
        const GridPoint g = FftGridPoint(band, f);
        m_fFrequency = g.hz;
        // Rounding to the grid can move a point below the sweep's low end; more than 1 % below it
        // is reported instead of measured.
        if (static_cast<double>(m_fFrequency) < 0.99 * static_cast<double>(s.lowFreq)) {
            result.status = AcPointStatus::BelowLow;
            return result;
        }
        if (band == 1) {
            SelectPotentialRange(PeakOfRms(m_fAmplitude) * Band1AmplitudeFactor(m_fFrequency));
            SleepMs(3);
        }
        if (manual) SetSensitivityForFrequency(index, m_fFrequency);
        m_block.I(kSampleCount) = 2048;
        // The generator's returned frequency replaces the grid value, and the divider and bin
        // below are worked out from it.
        m_fFrequency = SetSineGenerator();
        // A divider that puts the excitation on bin 0 or on half the sampling rate leaves
        // nothing to measure (the samples fall on the sine's zeros): the search goes on above it.
        SampledBin sb;
        int lowest = s.firstDivider > 0 ? s.firstDivider : b.lowestDivider;
        for (;;) {
            if (s.forcedDivider > 0) m_block.I(kClockDivider) = s.forcedDivider;
            else ChooseClockDivider(m_fFrequency, lowest);
            const int d = m_block.I(kClockDivider);
            if (d <= 0) return result; // no divider fits: nothing can be sampled
            sb = SampledBinOf(m_fFrequency, static_cast<float>(1.0 / (kClockHz / d)), 2048);
            if (s.forcedDivider > 0 || sb.bin % 1024 != 0) break;
            // Raising the floor past the rejected divider makes the search advance instead of
            // finding the same one again.
            lowest = d + 1;
        }
        const int divider = m_block.I(kClockDivider);
        m_fSamplePeriod = static_cast<float>(1.0 / (kClockHz / divider));
        m_block.I(kRecordMode) = 2;
        m_block.I(kClockDividerWord) = divider;
        SetTimerWords(m_fSamplePeriod);
        m_block.I(kTickReload) = b.tickReload;
        m_iFftBin = sb.bin;
        reverse = sb.mirrored;
    } else {
        m_block.I(kSampleCount) = 1024;
        m_fSamplePeriod = kBand4SamplePeriod;
        SetTimerWords(m_fSamplePeriod);
        ChooseSampleCount(m_fSamplePeriod - 0.000004f);
        m_block.I(kTickReload) = 2;
        m_block.I(kRecordMode) = 0;
        // Here the sample period is fixed first and the frequency fitted to it, whereas bands 1 to
        // 3 fix the frequency and then look for a divider.
        const GridPoint g = Band4GridPoint(f, m_fSamplePeriod);
        m_fFrequency = g.hz;
        m_iFftBin = g.index;
        if (manual) SetSensitivityForFrequency(index, m_fFrequency);
        SetSineGenerator();
    }
    m_block.I(kGenZero) = 0;
    m_block.I(kGenOne) = 1;
    if (Stopped(*this)) return stopped();

    const int n = m_block.I(kSampleCount);
    float* re = Buffer(kBufWork1);
    float* im = Buffer(kBufWork2);
    float* aux = Buffer(kBufWork3);
    if (!re || !im || !aux) return result;
    float gainE = 1.0f;
    auto volts = [&](float raw, float count, int channel) {
        const int fs = channel == 1 ? kAdcFullScale1 : kAdcFullScale2;
        const int off = channel == 1 ? kAdcOffset1 : kAdcOffset2;
        const int gain = channel == 1 ? kAdcGain1 : kAdcGain2;
        // `raw` is a sum over `count` records: 196608 over 4 gives code 49152, or 5 V at 10 V full
        // scale. The offset is in volts at the converter, so it comes off before the gain is
        // divided out.
        return ((raw / count - 32768.0f) * m_block.F(fs) / 32768.0f - m_block.F(off)) / m_block.F(gain);
    };
    auto expectRecord = [&] {
        const double seconds = static_cast<double>(m_fSamplePeriod) * n * std::max(m_block.I(kCycleCount), 1);
        ExpectDataAfter(static_cast<float>(std::min(seconds, 3.9e6)));
    };
    const uint32_t savedSilence = m_nDataSilenceMs;
    // Every return after this point calls it, because expectRecord changes the timeout for the
    // whole engine.
    auto restore = [&] { m_nDataSilenceMs = savedSilence; };

    // A full record: channel 1 into the transform arrays (and channel 2 into the spare array
    // in band 4). `checkOverflow`: false when the record overflowed at an index above 0 (the
    // channel-2 record is then read and dropped). Returns 0 done, 1 overflow, 2 stopped.
    float ia = 0, ib = 0;
    auto readRecord = [&](bool checkOverflow, int limitIndex) -> int {
        m_block.I(kDataMode) = 1;
        m_block.I(kCycleCount) = RecordsAveraged(band, s.average);
        SendCommand(command);
        if (!m_block.I(kLinkOk)) return 2;
        expectRecord();
        const float count = static_cast<float>(m_block.I(kCycleCount));
        float mx = -std::numeric_limits<float>::infinity(), mn = std::numeric_limits<float>::infinity();
        const float amps = m_block.F(kSensAmpsPerVolt);
        for (int k = 0; k < n; ++k) {
            const float v = volts(ReadUInt24(dc), count, 1);
            if (Stopped(*this)) return 2;
            mx = std::max(mx, v);
            mn = std::min(mn, v);
            re[k] = -v * amps;
            im[k] = 0.0f;
            // Band 4 sends the two channels interleaved, so channel 2 has to be parked in the
            // spare buffer while channel 1 fills the transform arrays. The other bands send all of
            // channel 1 first.
            if (band4) {
                const float v2 = volts(ReadUInt24(dc), count, 2);
                if (Stopped(*this)) return 2;
                aux[k] = v2 / gainE;
            }
        }
        const float limit = limitIndex == 1 ? b.recordLimit[0] : b.recordLimit[1];
        if (checkOverflow && limitIndex >= 1 && (mx > limit || mn < -limit)) {
            if (!band4)
                for (int k = 0; k < n; ++k) {
                    // The channel 2 record is already on its way and must be taken off the link,
                    // or the next command would read it as its own reply.
                    ReadUInt24(dc);
                    if (Stopped(*this)) return 2;
                }
            return 1;
        }
        Fft(n);
        PickFundamentalBin(n);
        // The current phasor is saved before the second transform, which reuses the same buffers
        // and bin fields for the potential.
        ia = m_fBinRe;
        ib = m_fBinIm;
        for (int k = 0; k < n; ++k) {
            if (band4) re[k] = aux[k];
            else {
                re[k] = volts(ReadUInt24(dc), count, 2) / gainE;
                if (Stopped(*this)) return 2;
            }
            im[k] = 0.0f;
        }
        Fft(n);
        PickFundamentalBin(n);
        return 0;
    };
    auto impedance = [&](bool correct) {
        // Relies on a finished readRecord: the bin fields then hold the potential, while ia and ib
        // hold the current.
        const float ea = m_fBinRe, eb = m_fBinIm;
        ImpedanceValue v = ImpedanceOfPhasors(ia, ib, ea, eb, reverse);
        if (correct && band == 1 && v.ok) {
            float c = Band1MagnitudeCorrection(m_fFrequency);
            const float ratio = ia / ea;
            // The correction grows with the phasor ratio and reaches its full size at 10. At 950
            // kHz a ratio of 5 gives 0.045 x 5 / 10 = 0.0225; a ratio above 10 or one that is not
            // finite takes the full 0.045.
            if (std::isfinite(ratio) && ratio <= 10.0f) c = ratio * c / 10.0f;
            v.zmag = v.zmag * (1.0f + c);
            v.zre = std::cos(v.phase * kPi / 180.0f) * v.zmag;
            v.zim = std::sin(v.phase * kPi / 180.0f) * v.zmag;
            v.zmag = std::sqrt(v.zre * v.zre + v.zim * v.zim);
            v.ok = std::isfinite(v.zmag) && v.zmag > 0.0f;
        }
        return v;
    };

    if (!manual && m_fLastZ == 0.0f) {
        for (int tries = 0;;) {
            SetSensitivityForFrequency(index, m_fFrequency);
            gainE = SelectPotentialGain(m_fInitE, m_fFrequency);
            if (m_bDcOffsetComp) CompensateDcOffset();
            if (Stopped(*this)) return restore(), stopped();
            // Mode 0 asks for the quick check, which answers with the extremes of channel 1 and a
            // further 32-bit word that is read and dropped to keep the stream in step. Mode 1 in
            // readRecord asks for the samples.
            m_block.I(kDataMode) = 0;
            if (!band4) m_block.I(kCycleCount) = 2;
            SendCommand(command);
            if (!m_block.I(kLinkOk)) return restore(), stopped();
            expectRecord();
            const float rawMax = ReadUInt16(dc);
            const float rawMin = ReadUInt16(dc);
            ReadUInt32(dc);
            if (Stopped(*this)) return restore(), stopped();
            const float mx = volts(rawMax, 1.0f, 1), mn = volts(rawMin, 1.0f, 1), pp = mx - mn;
            const float L = b.overflowLimit[index == 0 ? 0 : index == 1 ? 1 : 2];
            if (mx > L || mn < -L) {
                if (index == 0) break;
                --index;
                ++tries;
                if (b.overflowSetsDecrease) state.decrease = true;
                continue;
            }
            if (pp > b.tooLarge[index == 0 ? 0 : 1]) {
                if (index == 0) break;
                --index;
                state.decrease = true;
                ++tries;
                continue;
            }
            if (pp <= b.tooSmall[index == 0 ? 0 : 1] && !state.decrease && tries <= 5 && index < highest) {
                ++index;
                ++tries;
                continue;
            }
            break;
        }
        // With the overflow test off this returns 0 or 2. The |Z| found is a starting value for
        // the prediction, which works in decades, so the band 1 correction is left out.
        const int r = readRecord(false, index);
        if (r == 2) return restore(), stopped();
        const ImpedanceValue v = impedance(false);
        if (v.ok) m_fLastZ = v.zmag;
    }

    bool predictNow = !manual;
    for (;;) {
        if (predictNow) predict();
        if (Stopped(*this)) return restore(), stopped();
        if (band == 1) SetFilters(6, 0, 0);
        else SetPotentialAndSignalFilters(kFilterCode[band][0], kFilterCode[band][1]);
        // The potential gain and the DC compensation are set anew after each change of sensitivity
        // and filters, and before the record that depends on them.
        gainE = SelectPotentialGain(m_fInitE, m_fFrequency);
        if (m_bDcOffsetComp) CompensateDcOffset();
        if (m_bDcOverflow) {
            index = std::max(index - 1, 0);
            SetSensitivityForFrequency(index, m_fFrequency);
            state.decrease = true;
            CompensateDcOffset();
        }
        if (Stopped(*this)) return restore(), stopped();
        const int r = readRecord(true, index);
        if (r == 2) return restore(), stopped();
        // As with the quadrature sums, the overflowed record is repeated with |Z| taken ten times
        // smaller.
        if (r == 1) {
            m_fLastZ = m_fLastZ / 10.0f;
            state.overflowCap = index - 1;
            predictNow = true;
            continue;
        }
        restore();
        return finishPoint(impedance(true));
    }
}

} // namespace qrx
