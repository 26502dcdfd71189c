// The galvanostatic impedance run: the galvanostat drives an AC current from an uploaded table
// set through the cell and the run measures the potential response by quarter sums over whole
// periods, band by band from at most 10 kHz down to Low. A reference measurement on the
// internal 1 kOhm before the cell is switched on fixes the impedance scale; every point ranges
// the current so that the response stays near the amplitude setting; every band starts by
// reading the DC potential and offsetting it out. Whatever ends the run - Low passed, Stop, an
// abort level, a full buffer, a silent instrument, a reference without magnitude - the points
// so far are kept, Z'' is moved behind Z', the galvanostat and the cell are switched off.
#include "run/ac/ac_impedance_galvanostatic.h"
#include "platform/text/checked_number.h"
#include "run/ac/ac_block_words.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/lb_doc.h"
#include "platform/clock/clock.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/ac/ac_measure_point.h"
#include "run/ac/ac_run_common.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

using namespace ac_words;

// Block words.
constexpr int kEDacStep = 102;
// Indices into the parameter block, used with b_.I(); they are positions, not values.
constexpr int kAmplitudeCode = 236;
constexpr int kTimerReload = 258, kTimerPrescale = 263;
constexpr int kTableAddress = 294;

constexpr uint16_t kCmdSetSensitivity = 0;
constexpr uint16_t kCmdReadAdcSum = 7;
constexpr uint16_t kCmdLoadTable = 23;
constexpr uint16_t kCmdGalvanostatOn = 40;
constexpr uint16_t kCmdGalvanostatOff = 41;
constexpr uint16_t kCmdEndRun = 47;
constexpr uint16_t kCmdArm = 48;
constexpr uint16_t kCmdQuarterSums = 58;
constexpr uint16_t kCmdResponseSums = 59;
constexpr uint16_t kCmdTableCode = 67;

constexpr int kStatusDy = 100;
// Message pumps after the transmission notice is drawn, giving it a chance to appear before the
// upload occupies the run.
constexpr int kPaintPumps = 600;
constexpr int kStatusBlanks = 56;
constexpr float kPi = 3.1415927f;
constexpr float kReferenceOhm = 1000.0f;

// The table set: period, entries sent, address (period 0: flat).
constexpr SineTableSpec kTables[4] = {{4000, 4100, 0}, {0, 4000, 4000}, {400, 500, 32768}, {0, 400, 33168}};

double Wide(float x) { return static_cast<double>(x); }

// Row 0 belongs to the first band, and each row's base is a tenth of the one before. From the 1 Hz
// row down the wait after a range change is one period of the base frequency, such as 10000 ms at
// 0.1 Hz. A sample factor of 0 makes RunBand skip ChooseSampleCount.
constexpr GalvanostaticBand kBands[9] = {
    {1000, 1000.0001, 9999.9999, 400, 0, 0.0f, 1000, 0, true},
    {100, 100.0001, 999.9999, 4000, 1, 0.0f, 1000, 0, true},
    {10, 10.01, 99.9, 4000, 2, 0.85f, 1000, 2, false},
    {1, 1.01, 9.99, 4000, 3, 1.0f, 1000, 2, false},
    {0.1, 0.101, 0.999, 4000, 4, 0.95f, 10000, 1, false},
    {0.01, 0.0101, 0.0999, 4000, 5, 0.95f, 100000, 1, false},
    {0.001, 0.00101, 0.00999, 4000, 6, 0.95f, 1000000, 0, false},
    {0.0001, 0.000101, 0.000999, 4000, 7, 0.95f, 10000000, 0, false},
    {0.00001, 0.0000101, 0.0000999, 4000, 8, 0.95f, 100000000, 0, false},
};

// Band 3's corrections: the lower limit of each row (f above it, up to the row before), the
// phase at index 0 .. 5, the phase at 6 .. 9 and the divisor at 6 .. 9.
struct Band3Row {
    float above, phaseLow, phaseHigh, divisor;
};
// The limits must stay in descending order because the search stops at the first one exceeded.
// 3000 Hz fails 3100 and matches 2600, so it gets 3.5 degrees at a low index, or -1.4 degrees and
// 1.01 at a high one.
constexpr Band3Row kBand3[12] = {
    {8300, 6.3f, -7.6f, 1.051f}, {6900, 5.6f, -6.2f, 1.04f},  {5600, 5.0f, -4.8f, 1.03f}, {4700, 4.5f, -3.8f, 1.025f},
    {3800, 4.1f, -2.8f, 1.018f}, {3100, 3.8f, -2.0f, 1.015f}, {2600, 3.5f, -1.4f, 1.01f}, {2100, 3.3f, -0.7f, 1.005f},
    {1700, 3.1f, 0.0f, 1.003f},  {1400, 3.0f, 0.5f, 1.002f},  {1200, 2.9f, 0.9f, 1.001f}, {999, 2.8f, 1.4f, 1.0f},
};
struct Band4Row {
    float above, phase;
};
// Descending like kBand3, but there is only a phase, which applies up to index 5; higher indices
// stay uncorrected in this band.
constexpr Band4Row kBand4[12] = {
    {830, 0.7f}, {690, 0.6f}, {560, 0.6f}, {470, 0.5f}, {380, 0.5f}, {310, 0.4f},
    {260, 0.4f}, {210, 0.4f}, {170, 0.3f}, {140, 0.3f}, {120, 0.3f}, {99, 0.2f},
};

} // namespace

// ---- data ------------------------------------------------------------------------------------

int GalvanostaticAmplitudeCode() { return SaturatingTrunc(static_cast<double>(kGalvanostaticPeak * 40000.0f + 0.1f)); }

// The sine is subtracted from the zero code: at a quarter period the entry is 32768 - peak / step,
// at three quarters 32768 + peak / step. The period must not be 0; Upload leaves flat tables out
// and passes j already folded into one period.
uint16_t GalvanostaticSineEntry(int j, int period, float step)
{
    // The upright entry mirrored about the zero code: the same product and precision.
    const float x = static_cast<float>(j) / static_cast<float>(period);
    const float s = std::sin((x + x) * 3.1415927f);
    const float product = kGalvanostaticPeak * s;
    const long double code = 32768.0L - static_cast<long double>(product) / static_cast<long double>(step) + 0.001L;
    // The negated test also sends a not-a-number result, such as 0 / 0 with a step of 0, to 0.
    // Both bounds come before the conversion to 16 bits.
    if (!(code > 0.0L)) return 0;
    if (code >= 65535.0L) return 65535;
    return platform::TruncHeld<uint16_t>(code);
}

// An out-of-range band silently gets the nearest row, so a caller that must reject such a band has
// to test it first, as GalvanostaticEntersBand does.
const GalvanostaticBand& GalvanostaticBandOf(int band)
{
    return kBands[std::clamp(band, kGalvanostaticFirstBand, kGalvanostaticLastBand) - kGalvanostaticFirstBand];
}

// The limits lie just inside the decade, so a range that only touches an edge does not enter: Low
// 1000 keeps band 4 out because 1000 is not below 999.9999. Rejecting counts of 0 or less also
// guarantees RunBand a usable grid.
bool GalvanostaticEntersBand(int band, float high, float low, int pointsPerDecade)
{
    if (band < kGalvanostaticFirstBand || band > kGalvanostaticLastBand || pointsPerDecade <= 0) return false;
    const GalvanostaticBand& b = GalvanostaticBandOf(band);
    return Wide(high) > b.enterHigh && Wide(low) < b.enterLow;
}

// The grid is logarithmic: band 4 with p = 5 and j = 2 gives 100 x 10^0.4 = 251.2 Hz. Index p
// would be the base of the next higher band, so callers stay below it to avoid measuring that
// frequency twice.
float GalvanostaticGridFrequency(int band, int j, int p)
{
    const float base = static_cast<float>(GalvanostaticBandOf(band).base);
    if (p <= 0) return base;
    const float power = static_cast<float>(std::pow(10.0, static_cast<double>(j) / static_cast<double>(p)));
    return power * base;
}

// Picks the grid point nearest to High by plain difference in Hz. In band 4 with p = 5, High 300
// selects 251.2 Hz, but High 350 selects 398.1 Hz, so the first point can lie above High. When
// High is above the decade, the target is its top and the last grid point wins.
int GalvanostaticStartIndex(int band, int p, float high)
{
    const float base = static_cast<float>(GalvanostaticBandOf(band).base);
    const float target = std::min(high, base * 10.0f);
    int best = 0;
    float bestDiff = base * 10.0f;
    for (int j = 0; j < p; ++j) {
        const float d = std::fabs(GalvanostaticGridFrequency(band, j, p) - target);
        if (d < bestDiff) {
            best = j;
            bestDiff = d;
        }
    }
    return best;
}

// Recomputes the frequency the timer really plays, since whole ticks rarely hit the grid value. In
// band 4 a reload of 65436 leaves 100 ticks, and 100000000 / 100 / 4000 = 250 Hz is stored for a
// nominal 251.2 Hz. From band 8 on the nominal value is kept.
float GalvanostaticStoredFrequency(int band, float nominal, int timerReload, int timerPrescale)
{
    if (band >= 8) return nominal;
    const long double ticks = 65536.0L - static_cast<long double>(timerReload);
    // A reload of 65536 or more would leave no ticks to divide by.
    if (!(ticks > 0.0L)) return nominal;
    float hz = static_cast<float>(100000000.0L / ticks / GalvanostaticBandOf(band).entries);
    if (band == 7 && timerPrescale == 1) hz /= 12.0f;
    return hz;
}

// Up to band 6 the average acts as seconds, so 50 Hz x 2 gives 100 periods; from band 7 it is the
// number of periods itself. c is the count of points already measured in the band and selects the
// sum mode. Fields a case does not set keep their defaults, and RunBand writes convCount and
// sumMode only when they are not negative.
GalvanostaticFrame GalvanostaticFrameOf(int band, float frequency, float average, int c)
{
    GalvanostaticFrame fr;
    // At least one period (a zero count would leave the sums without a divisor), at most what
    // the frame word holds.
    auto periods = [](float x, int cap) { return std::clamp(SaturatingTrunc(static_cast<double>(x)), 1, cap); };
    switch (band) {
    case 3:
        // 32768 is the address of the 400-entry sine in kTables and matches this band's 400
        // entries; band 4 uses 0, the address of the 4000-entry sine. The two conversion counts
        // multiply to a quarter of the entries: 25 x 4 = 100 here, 250 x 4 = 1000 in band 4.
        fr.tableCount = 32768;
        fr.convCount = 25;
        fr.convCountHigh = 4;
        fr.cycleCount = periods(frequency * average, 2560);
        break;
    case 4:
        fr.tableCount = 0;
        fr.convCount = 250;
        fr.convCountHigh = 4;
        fr.cycleCount = periods(frequency * average, 256);
        break;
    case 5:
        // 1000 is a quarter of the 4000 entries, and ReadResponseSums divides each quarter sum by
        // it.
        fr.tableCount = 1000;
        fr.cycleCount = periods(frequency * average, 65535);
        fr.sumMode = c == 0 ? 3 : c == 1 ? 2 : 1;
        break;
    case 6:
        fr.tableCount = 1000;
        fr.cycleCount = periods(frequency * average, 65535);
        fr.sumMode = c < 10 ? 1 : 0;
        break;
    case 7:
        fr.tableCount = 1000;
        // The small addend keeps an average stored just below an integer from being cut to one
        // period less.
        fr.cycleCount = periods(average + 0.001f, 65535);
        fr.sumMode = c == 0 ? 2 : c == 1 ? 1 : 0;
        break;
    default:
        fr.tableCount = 1000;
        fr.cycleCount = periods(average + 0.001f, 65535);
        fr.sumMode = c == 0 ? 1 : 0;
        break;
    }
    return fr;
}

// Both windows span a factor of 20, but band 3 sits twice as high: an amplitude of 0.01 accepts
// 0.002 to 0.04 there and 0.001 to 0.02 elsewhere.
GalvanostaticWindow GalvanostaticWindowOf(int band, float amplitude)
{
    if (band == 3) return {amplitude / 5.0f, 4.0f * amplitude};
    return {amplitude / 10.0f, 2.0f * amplitude};
}

// A response below the window lowers the index by one and one above it raises it. At index 0 or 9
// the result is 0 instead of a step off the end, so Measure then accepts the point outside its
// window.
int GalvanostaticRangeStep(int band, float amplitude, float u, int index)
{
    const GalvanostaticWindow w = GalvanostaticWindowOf(band, amplitude);
    if (u < w.low) return index == 0 ? 0 : -1;
    if (u <= w.high || index >= 9) return 0;
    return 1;
}

// Small amplitudes get gain 100, large ones gain 1, and those between keep the default stages and
// gain of the struct. An amplitude exactly on a boundary matches no branch, and PotentialGain then
// changes nothing. The stages and the gain number must agree, because Measure divides by the
// number.
GalvanostaticGain GalvanostaticGainOf(float amplitude)
{
    GalvanostaticGain g;
    if (amplitude < 0.005001f) {
        g.set = true;
        g.stages[1] = 1;
        g.gain = 100;
    } else if (amplitude > 0.005001f && amplitude < 0.05001f) {
        g.set = true;
    } else if (amplitude > 0.05001f) {
        g.set = true;
        g.stages[2] = 0;
        g.gain = 1;
    }
    return g;
}

// The index is the current range. In band 3 indices from 6 up correct phase and magnitude, lower
// ones only the phase. Other bands, and frequencies below the last row, return the defaults.
GalvanostaticCorrection GalvanostaticCorrectionOf(int band, float frequency, int index)
{
    GalvanostaticCorrection c;
    if (band == 3) {
        for (const Band3Row& row : kBand3) {
            if (frequency > row.above) {
                if (index >= 6) {
                    c.phase = row.phaseHigh;
                    c.divisor = row.divisor;
                } else {
                    c.phase = row.phaseLow;
                }
                break;
            }
        }
    } else if (band == 4 && index <= 5) {
        for (const Band4Row& row : kBand4) {
            if (frequency > row.above) {
                c.phase = row.phase;
                break;
            }
        }
    }
    return c;
}

// Bands 3 to 6 are charged for all their points at a fixed cost: 5 points in band 3 with an
// average of 1 take 15 on a fast port. The slower bands are summed point by point, as one point
// can outlast everything before it.
float GalvanostaticRunTimeEstimate(float high, float low, const int* pointsPerDecade, const float* average,
                                   bool fastPort)
{
    const double h = Wide(high), l = Wide(low);
    auto p = [&](int band) { return static_cast<float>(pointsPerDecade[band - 1]); };
    auto t = [&](int band) { return average[band - 1]; };
    float total = 0.0f;
    if (h > 1000 && l < 10000) total += p(3) * (fastPort ? 3.0f : 8.583333f) * t(3);
    if (h > 100 && l < 1000) total += p(4) * (fastPort ? 3.9166667f : 9.333333f) * t(4);
    if (h > 10 && l < 100) total += p(5) * (fastPort ? 2.5f : 2.1666667f) * t(5);
    if (h > 1 && l < 10) total += p(6) * (fastPort ? 1.5f : 1.8333334f) * t(6);
    for (int band = 7; band <= kGalvanostaticLastBand; ++band) {
        const double base = GalvanostaticBandOf(band).base;
        if (!(h > 1.0001 * base && l < 9.999 * base)) continue;
        const int n = pointsPerDecade[band - 1];
        for (int j = 0; j < n; ++j) {
            const float f = GalvanostaticGridFrequency(band, j, n);
            // The limits are widened by 0.01 % so that rounding does not drop a grid point lying
            // on High or Low. Each point costs its averaged periods plus 0.3 s, so 2 periods at
            // 0.1 Hz add 20.3 s.
            if (Wide(f) > 0.9999 * l && Wide(f) < 1.0001 * h) total += t(band) / f + 0.3f;
        }
        if (band == 8) total += 100.0f;
    }
    return total;
}

std::string GalvanostaticStatusLine(int band, float hz, float zmag, float phase, float e, float ampsPerVolt)
{
    // One more decimal per decade keeps the digits visible as the frequency shrinks: band 5 prints
    // 1, band 6 prints 2 and band 11 prints 7.
    const int decimals = band <= 5 ? 1 : band - 4;
    const std::string format =
        "Freq=%." + std::to_string(decimals) + "fHz  Z=%.3e  Phase=%.1f  E=%.4f  Sens=%1.0e       ";
    return platform::Format(format.c_str(), Wide(hz), Wide(zmag), Wide(phase), Wide(e), Wide(ampsPerVolt));
}

// ---- the run ---------------------------------------------------------------------------------

namespace {

// Holds the state of one run. SetUp fixes the gain G_ and the scale K_; for each point a reader
// fills inPhase_ and quadrature_, Measure turns them into zre_ and zim_, and Store writes those to
// the buffers. The bool methods return false to end the run, and that result is passed up to Run.
// The engine, block and device context are borrowed and must outlive the object.
class GalvanostaticRun {
public:
    GalvanostaticRun(CRunEngine& e, platform::DeviceContext* dc) : e_(e), b_(e.m_block), dc_(dc) {}
    void Run();

private:
    // Has to be polled after each exchange with the instrument, because a read that was cut short
    // still returns a number.
    bool Ended() const { return b_.I(kRunStopped) != 0 || e_.m_bLinkLost != 0 || !b_.I(kLinkOk); }
    bool SetUp();
    int Upload();
    bool Reference();
    void PotentialGain();
    void DcPotential();
    bool RunBand(int band);
    // One point with current ranging; false when the run ends.
    bool Measure(int band);
    bool Store(int band);
    // Waits `ms` on the engine's clock in slices that pump events; false when Stop ended the run.
    bool WaitRange(uint32_t ms);
    void SwitchCurrentRange(int index);
    bool ReadResponseSums(float scale);
    bool ReadQuarterSums();
    float DcReading();
    // The due time of a measurement's answer.
    void ExpectSums();
    void End();

    CRunEngine& e_;
    ParamBlock& b_;
    platform::DeviceContext* dc_;
    float low_ = 0, high_ = 0, amplitude_ = 0;
    // Gain of the potential path; it must follow each lasting change of the gain stages, since
    // readings are divided by it.
    int G_ = 10;
    // Measured over nominal impedance of the reference; later responses are divided by it.
    float K_ = 1.0f;
    float E_ = 0.0f;
    // Points finished in the current band, reset by RunBand and passed to GalvanostaticFrameOf.
    int c_ = 0;
    float u_ = 0, ua_ = 0, ub_ = 0;
    float zre_ = 0, zim_ = 0;
    float inPhase_ = 0, quadrature_ = 0, peakMax_ = 0;
};

// Bands rise in number while their frequencies fall, so the run sweeps downwards. End is called
// even when SetUp fails, because by then the galvanostat may already be on.
void GalvanostaticRun::Run()
{
    if (SetUp()) {
        for (int band = kGalvanostaticFirstBand; band <= kGalvanostaticLastBand; ++band) {
            if (!GalvanostaticEntersBand(band, high_, low_, e_.m_nImpPointsPerDecade[band - 1])) continue;
            if (!RunBand(band)) break;
        }
    }
    End();
}

bool GalvanostaticRun::SetUp()
{
    low_ = e_.m_fImpFrequency[0];
    high_ = std::min(e_.m_fImpFrequency[1], kGalvanostaticHighest);
    // The capped High is written back so that the engine works with the same range as this run.
    e_.m_fImpFrequency[1] = high_;
    amplitude_ = e_.m_fAmplitude;
    DrawBodePane(e_, dc_, false, low_, high_);
    DrawBodePane(e_, dc_, true, low_, high_);
    e_.SelectWholeArea(dc_);
    e_.ShowLivePlot(true);

    if (e_.m_bStabilizingCap) e_.SendCommand(kCmdStabilizingCap);
    if (Upload() != 0) return false;
    e_.m_nPointCount = 0;
    e_.SetPotentials(0.0f, 0.0f);
    if (!b_.I(kLinkOk) || Ended()) return false;
    e_.SetIBias(0.0f);
    if (e_.m_bRotateDuringRun) e_.RotatorOn();
    else e_.RotatorOff();
    e_.m_fRunTime =
        GalvanostaticRunTimeEstimate(high_, low_, e_.m_nImpPointsPerDecade, e_.m_fBandAverage, g_bFastComPort != 0);
    e_.m_fLastRemaining = 1000000.0f;
    e_.StartAcquisitionClock();

    e_.SendCommand(kCmdArm);
    e_.SendCommand(kCmdGalvanostatOn);
    e_.SendCommand(kCmdStabilizingCap);
    if (!Reference()) return false;
    PotentialGain();
    e_.SetSensitivityIndex(7);
    // The block word must always match the selected range, because Measure divides by it to get
    // the impedance.
    b_.F(kSensAmpsPerVolt) = e_.SensitivityFromIndex(7);
    // The cell comes last, once the tables, the reference, the gain and the starting range are all
    // in place.
    e_.CellOn();
    return !Ended();
}

// Returns 0 when the table set is in the instrument and 1 when the run has to end. It first asks
// which amplitude code the instrument holds and skips the long transfer when the set is already
// there.
int GalvanostaticRun::Upload()
{
    e_.SetIBias(0.0f);
    e_.SelectPotentialRange(kGalvanostaticPeak);
    e_.SleepMs(3);
    const int code = GalvanostaticAmplitudeCode();
    b_.I(kAmplitudeCode) = code;
    const uint32_t saved = e_.m_nDataSilenceMs;
    // Every return after this point goes through finish, so the silence limit lengthened for the
    // upload cannot leak into the rest of the run.
    auto finish = [&](int r) {
        e_.m_nDataSilenceMs = saved;
        return r;
    };
    e_.SendCommand(kCmdTableCode);
    if (!b_.I(kLinkOk)) return finish(1);
    e_.ExpectDataAfter(0.0f);
    const float answer = e_.ReadUInt16(dc_);
    if (Ended()) return finish(1);
    // The answer arrives as a float; the 0.1 keeps a value just under an integer from being cut to
    // the code below.
    const int held = SaturatingTrunc(static_cast<double>(answer + 0.1f));
    // The code alone does not tell this set from another kind carrying the same code.
    const SineTableRecord last = LastSineTableSet();
    if (held == code && last.code == code && last.kind == SineTableKind::Galvanostatic) return finish(0);

    const int y = b_.I(kStatusRowY) + kStatusDy;
    if (dc_) dc_->TextOut(kStatusX, y, "Transmitting...  ");
    for (int k = 0; k < kPaintPumps; ++k) e_.PumpMessages();
    // The record is cleared before the first word is sent and renewed only after the last table is
    // answered. An upload broken off halfway is therefore repeated next time.
    ForgetSineTableSet();
    const float step = b_.F(kEDacStep);
    std::vector<uint16_t> entries;
    for (const SineTableSpec& t : kTables) {
        b_.I(kTableCount) = t.count;
        b_.I(kTableAddress) = t.address;
        entries.assign(static_cast<size_t>(t.count), kGalvanostaticFlatEntry);
        // Tables with period 0 keep the flat fill. The count may exceed the period: with 4100
        // entries and a period of 4000, the last 100 repeat the first 100.
        if (t.period > 0)
            for (int j = 0; j < t.count; ++j)
                entries[static_cast<size_t>(j)] = GalvanostaticSineEntry(j % t.period, t.period, step);
        e_.SendCommand(kCmdLoadTable);
        if (!b_.I(kLinkOk)) return finish(1);
        for (uint16_t v : entries) e_.SendWord(v);
        // The floor of 300 keeps a zero baud setting out of the division below.
        const int baud = std::max(e_.m_nUploadBaud, 300);
        // Two bytes per entry at ten bits each: 4100 entries at 9600 baud need 8.54 s before an
        // answer can be expected.
        e_.ExpectDataAfter(static_cast<float>(2.0 * t.count * 10.0 / baud));
        // Each table is answered by one byte, which must be taken before the next load command so
        // that later reads stay aligned.
        e_.ReadByte(dc_);
        if (Ended()) return finish(1);
    }
    if (dc_) dc_->TextOut(kStatusX, y, std::string(kStatusBlanks, ' '));
    RememberSineTableSet(code, SineTableKind::Galvanostatic);
    return finish(0);
}

// The answer comes only after all periods are sampled: the reference takes 1/400000 s x 4000 x 100
// = 1 s. The cap of 3.9e6 s is 3.9e9 ms, which still fits an unsigned 32-bit count.
void GalvanostaticRun::ExpectSums()
{
    const double seconds = Wide(e_.m_fSamplePeriod) * b_.I(kSampleCount) * std::max(b_.I(kCycleCount), 1);
    e_.ExpectDataAfter(static_cast<float>(std::min(seconds, 3.9e6)));
}

// Reads four quarter sums and two extremes. Dividing by the periods and the samples per quarter
// gives a mean code, which is turned into volts around the zero code; the last division by 4 makes
// the sum of all four the DC mean. The scale must equal the number of periods summed.
bool GalvanostaticRun::ReadResponseSums(float scale)
{
    e_.SendCommand(kCmdResponseSums);
    if (!b_.I(kLinkOk)) return false;
    const uint32_t saved = e_.m_nDataSilenceMs;
    ExpectSums();
    const float tableCount = static_cast<float>(b_.I(kTableCount));
    const float fs = b_.F(kAdcFullScale1);
    float q[4];
    bool ok = true;
    for (int k = 0; k < 4 && ok; ++k) {
        const float s = e_.ReadUInt40(dc_);
        if (Ended()) ok = false;
        // Only the first sum has to wait for the measurement; the others follow directly, so the
        // long allowance is dropped and a broken link is noticed sooner.
        if (k == 0) e_.ExpectDataAfter(0.0f);
        q[k] = ((s / scale / tableCount) - 32768.0f) * fs / 32768.0f / 4.0f;
    }
    // The extremes follow the sums in the same answer and have to be read here, or the next
    // command would take them for its own data.
    const float h1 = ok ? e_.ReadUInt16(dc_) : 0.0f;
    const float h2 = ok ? e_.ReadUInt16(dc_) : 0.0f;
    e_.m_nDataSilenceMs = saved;
    if (!ok || Ended()) return false;
    e_.m_sums.dcSum1 = q[0] + q[1] + q[2] + q[3];
    // Adding the first half period and subtracting the second cancels any DC part. A pure sine of
    // amplitude A gives 2A/pi here and 0 in the quadrature, whose signs follow the cosine.
    inPhase_ = e_.m_sums.inPhase1 = (q[0] + q[1]) - q[2] - q[3];
    quadrature_ = e_.m_sums.quadrature1 = (q[0] - q[1] - q[2]) + q[3];
    peakMax_ = e_.m_sums.peakMax1 = (h1 - 32768.0f) * fs / 32768.0f;
    e_.m_sums.peakMin1 = (h2 - 32768.0f) * fs / 32768.0f;
    return true;
}

// The counterpart for bands with quarterCommand set. It divides by the conversion count instead of
// the table count and reads no extremes, so the two commands and their readers must not be mixed.
bool GalvanostaticRun::ReadQuarterSums()
{
    e_.SendCommand(kCmdQuarterSums);
    if (!b_.I(kLinkOk)) return false;
    const uint32_t saved = e_.m_nDataSilenceMs;
    ExpectSums();
    const float conv = static_cast<float>(b_.I(kConvCount));
    const float fs = b_.F(kAdcFullScale1);
    float q[4];
    bool ok = true;
    for (int k = 0; k < 4 && ok; ++k) {
        const float s = e_.ReadUInt40(dc_);
        if (Ended()) ok = false;
        if (k == 0) e_.ExpectDataAfter(0.0f);
        q[k] = ((s / e_.m_fSumScale / conv) - 32768.0f) * fs / 32768.0f / 4.0f;
    }
    e_.m_nDataSilenceMs = saved;
    if (!ok) return false;
    inPhase_ = e_.m_sums.inPhase1 = (q[0] + q[1]) - q[2] - q[3];
    quadrature_ = e_.m_sums.quadrature1 = (q[0] - q[1] - q[2]) + q[3];
    return true;
}

// With a real cell, switch 1 is set to 0 during the change and back to 1 afterwards, with pauses
// on both sides for settling. The dummy cell needs only the range command.
void GalvanostaticRun::SwitchCurrentRange(int index)
{
    if (e_.m_bDummyCell) {
        b_.I(kSensCode1) = index;
        e_.SendCommand(kCmdSetSensitivity);
        e_.SleepMs(18);
        return;
    }
    e_.SetSwitch1(0);
    e_.SleepMs(10);
    b_.I(kSensCode1) = index;
    e_.SendCommand(kCmdSetSensitivity);
    e_.SleepMs(18);
    e_.SetSwitch1(1);
    e_.SleepMs(10);
}

bool GalvanostaticRun::WaitRange(uint32_t ms)
{
    platform::Clock& clock = platform::GetClock();
    const uint32_t start = clock.TickCount();
    for (;;) {
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
        // 0x100 it gives 512 ms.
        const uint32_t done = clock.TickCount() - start;
        if (done >= ms) return true;
        // A wait can last 100000000 ms in the slowest band, so slices of at most one second keep
        // Stop and a lost link noticeable.
        platform::SleepPumping(std::min<uint32_t>(ms - done, 1000));
        if (g_bStopRequest) {
            e_.SendStopSequence();
            return false;
        }
        if (Ended()) return false;
    }
}

// Measures 100 periods at 100 Hz. A result of 1010 ohm gives K_ = 1.01, and Measure divides by
// that. K_ also absorbs constant factors common to both measurements, such as the 2/pi of the
// quarter sums, so both must evaluate their sums in the same way.
bool GalvanostaticRun::Reference()
{
    e_.SetFilters(2, 0, 2);
    e_.m_fSamplePeriod = 1.0f / (4000.0f * 100.0f);
    e_.SetTimerWords(e_.m_fSamplePeriod);
    e_.ChooseSampleCount(e_.m_fSamplePeriod * 0.95f);
    b_.I(kSampleCount) = 4000;
    b_.I(kTableCount) = 1000;
    b_.I(kCycleCount) = 100;
    b_.I(kSumMode) = 1;
    b_.I(kTickReload) = 0;
    b_.I(kPlayAddress) = 0;
    e_.m_fSumScale = 100.0f;
    e_.SetSensitivityIndex(5);
    b_.F(kSensAmpsPerVolt) = e_.SensitivityFromIndex(5);
    e_.SetGainStages(0, 0, 1);
    // Must match the gain stages set just before; it also remains in force when PotentialGain
    // finds nothing to set.
    G_ = 10;
    if (Ended() || !ReadResponseSums(100.0f)) return false;
    const float ua = -inPhase_ / static_cast<float>(G_);
    const float ub = -quadrature_ / static_cast<float>(G_);
    const float amps = std::fabs(b_.F(kSensAmpsPerVolt));
    const float z = std::sqrt(ua * ua + ub * ub) / amps;
    K_ = z / kReferenceOhm;
    if (!(K_ > 0.0f) || !std::isfinite(K_)) {
        // Without a response on the reference every impedance would be infinite.
        platform::MessageBox("The reference measurement gave no response: the impedance cannot be scaled.", "Error",
                             platform::MbButtons::Ok, platform::MbIcon::Error);
        return false;
    }
    return true;
}

void GalvanostaticRun::PotentialGain()
{
    const GalvanostaticGain g = GalvanostaticGainOf(amplitude_);
    if (!g.set) return;
    e_.SetGainStages(g.stages[0], g.stages[1], g.stages[2]);
    G_ = g.gain;
}

// Averages 256 conversions and removes the converter's own offset and gain. The potential gain G_
// is still contained in the result, and DcPotential divides it out.
float GalvanostaticRun::DcReading()
{
    b_.I(kAdcSumCount) = 256;
    b_.I(kAdcSumChannel) = 9;
    e_.SendCommand(kCmdReadAdcSum);
    const uint32_t saved = e_.m_nDataSilenceMs;
    e_.ExpectDataAfter(0.0f);
    const float s = e_.ReadUInt32(dc_);
    e_.m_nDataSilenceMs = saved;
    return ((s / 256.0f - 32768.0f) * b_.F(kAdcFullScale1) / 32768.0f - b_.F(kAdcOffset1)) / b_.F(kAdcGain1);
}

void GalvanostaticRun::DcPotential()
{
    // The bias must be 0 before reading, or the offset applied for the previous band would be
    // measured along with the cell.
    e_.SetIBias(0.0f);
    const float v = DcReading();
    // Near full scale the amplified reading may be clipped, so it is repeated at gain 1, where the
    // value is the potential itself. The stages are then restored to match G_, which can only be
    // 10 or 100 here.
    if ((v > 9.5f || v < -9.5f) && G_ != 1) {
        e_.SetGainStages(0, 0, 0);
        const float v1 = DcReading();
        e_.SetIBias(-v1);
        if (G_ == 100) e_.SetGainStages(0, 1, 1);
        else e_.SetGainStages(0, 0, 1);
        E_ = v1;
        return;
    }
    // A reading of 2.0 at gain 10 means 0.2 V, and a bias of -0.2 V offsets it.
    E_ = v / static_cast<float>(G_);
    e_.SetIBias(-E_);
}

bool GalvanostaticRun::RunBand(int band)
{
    const GalvanostaticBand& bd = GalvanostaticBandOf(band);
    e_.SetFilters(bd.filter, 0, bd.filter);
    if (band >= 4 && e_.m_bStabilizingCap) e_.SendCommand(kCmdStabilizingCap);
    const int p = e_.m_nImpPointsPerDecade[band - 1];
    const int start = GalvanostaticStartIndex(band, p, high_);
    DcPotential();
    if (Ended()) return false;
    c_ = 0;
    // Counts down so that frequencies keep falling within the band, as they do from band to band.
    for (int k = start; k >= 0; --k) {
        const float f = GalvanostaticGridFrequency(band, k, p);
        e_.m_fFrequency = f;
        e_.m_fSamplePeriod = 1.0f / (static_cast<float>(bd.entries) * f);
        e_.SetTimerWords(e_.m_fSamplePeriod);
        // SetTimerWords has just rounded the period to timer words, so the nominal value is
        // replaced by the frequency really played. The frame, the corrections and the stored point
        // all use this one.
        e_.m_fFrequency = GalvanostaticStoredFrequency(band, f, b_.I(kTimerReload), b_.I(kTimerPrescale));
        if (bd.sampleFactor > 0.0f) e_.ChooseSampleCount(e_.m_fSamplePeriod * bd.sampleFactor);
        const GalvanostaticFrame fr = GalvanostaticFrameOf(band, e_.m_fFrequency, e_.m_fBandAverage[band - 1], c_);
        b_.I(kSampleCount) = bd.entries;
        b_.I(kTableCount) = fr.tableCount;
        b_.I(kCycleCount) = fr.cycleCount;
        if (fr.convCount >= 0) {
            b_.I(kConvCount) = fr.convCount;
            b_.I(kConvCountHigh) = fr.convCountHigh;
        }
        if (fr.sumMode >= 0) b_.I(kSumMode) = fr.sumMode;
        // Both readers divide by this scale, so it has to equal the cycle count in the block.
        e_.m_fSumScale = static_cast<float>(fr.cycleCount);
        if (!Measure(band)) return false;
        if (!Store(band)) return false;
        ++c_;
    }
    return !Ended();
}

// Repeats the measurement until the response fits the window, then computes the impedance from the
// last reading. The range found stays selected, so the next point starts from it.
bool GalvanostaticRun::Measure(int band)
{
    const GalvanostaticBand& bd = GalvanostaticBandOf(band);
    const float g = static_cast<float>(G_);
    int index = b_.I(kSensCode1);
    for (int changes = 0;; ++changes) {
        e_.SendCommand(kCmdArm);
        const bool ok = bd.quarterCommand ? ReadQuarterSums() : ReadResponseSums(e_.m_fSumScale);
        if (!ok || Ended()) return false;
        // The sign is inverted, as in Reference, and gain and reference scale are removed, so u_
        // is directly comparable with the amplitude setting.
        ua_ = -inPhase_ / g / K_;
        ub_ = -quadrature_ / g / K_;
        u_ = std::sqrt(ua_ * ua_ + ub_ * ub_);
        const int step = GalvanostaticRangeStep(band, amplitude_, u_, index);
        // A response that swings between two ranges is taken as it is after a bounded walk.
        if (step == 0 || changes >= kGalvanostaticMaxRangeChanges) break;
        index += step;
        SwitchCurrentRange(index);
        // Updated together with the range, otherwise the impedance would be off by the ratio of
        // the two sensitivities.
        b_.F(kSensAmpsPerVolt) = e_.SensitivityFromIndex(index);
        if (!WaitRange(bd.rangeWaitMs)) return false;
        // Changes the sum mode for the repeats of this point; RunBand sets the mode afresh for the
        // next one where the frame supplies it.
        if (bd.sumModeStep) b_.I(kSumMode) += bd.sumModeStep;
    }
    // The impedance of the point.
    const float amps = b_.F(kSensAmpsPerVolt);
    float zmag = u_ / std::fabs(amps);
    // This is 0 for a positive sensitivity and 180 degrees for a negative one, so a range of
    // opposite sign does not turn the phase. -170 - 180 = -350 is then wrapped to 10 degrees.
    const float currentPhase = std::atan2(0.0f, amps) * 180.0f / kPi;
    float phase = std::atan2(ub_, ua_) * 180.0f / kPi - currentPhase;
    if (phase > 180.0f) phase -= 360.0f;
    if (phase < -180.0f) phase += 360.0f;
    const GalvanostaticCorrection corr = GalvanostaticCorrectionOf(band, e_.m_fFrequency, index);
    phase += corr.phase;
    zmag /= corr.divisor;
    // Real and imaginary parts are built from the corrected phase and magnitude, so the
    // corrections reach the stored values.
    const float rad = phase * kPi / 180.0f;
    zre_ = std::cos(rad) * zmag;
    zim_ = std::sin(rad) * zmag;
    return true;
}

// Z' goes to Y[n] and Z'' to Y[half + n], which is why n must stay below half. Each false return
// ends the run, not just the band.
bool GalvanostaticRun::Store(int band)
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    const int half = e_.m_nMaxPoints / 2;
    const int n = e_.m_nPointCount;
    // A full buffer ends the run normally with the points it holds.
    if (!X || !Y || n >= half || static_cast<size_t>(half + n) >= e_.BufferSize(kBufY) ||
        static_cast<size_t>(n) >= e_.BufferSize(kBufX))
        return false;
    // A value that is not finite ends the run before anything is written.
    if (!std::isfinite(zre_) || !std::isfinite(zim_)) return false;
    X[n] = e_.m_fFrequency;
    Y[n] = zre_;
    Y[half + n] = zim_;
    e_.SmoothImpedanceTail();
    e_.LogImpedancePoint(n, half);
    e_.QueueRunText(dc_, kStatusX, b_.I(kStatusRowY),
                    GalvanostaticStatusLine(band, X[n], e_.m_fZmag, e_.m_fZphase, E_, b_.F(kSensAmpsPerVolt)));
    e_.PlotImpedancePoint(dc_, X[n], Y[n], Y[half + n]);
    e_.ShowLivePlot();
    // The count rises before the checks below, so a point that ends the run is still kept.
    e_.m_nPointCount = n + 1;
    // The first point below Low is stored before the run ends, so the data reach slightly past the
    // requested limit.
    if (X[n] < low_) return false;
    if (e_.CheckStopPause(dc_)) return false;
    if (g_bRedrawRequest) e_.RedrawLivePlot(dc_);
    if (e_.CheckAbortLevel(dc_, peakMax_ * b_.F(kSensAmpsPerVolt))) return false;
    return true;
}

void GalvanostaticRun::End()
{
    // Has to come before the output, which would otherwise find Z'' still at the middle of the
    // buffer.
    LayOutImaginaryBehindReal(e_);
    e_.PutOutRunOutput(dc_, true);
    // Sent without asking whether CellOn was ever reached, so an early failure leaves by the same
    // path.
    e_.CellOff();
    e_.SendCommand(kCmdGalvanostatOff);
    e_.SetIBias(0.0f);
    e_.SendCommand(kCmdEndRun);
    e_.ShowLivePlot(true);
}

} // namespace

void RunImpedanceGalvanostatic(CRunEngine& e, platform::DeviceContext* dc) { GalvanostaticRun(e, dc).Run(); }

} // namespace qrx
