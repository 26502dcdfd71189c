#include "emulator/ac_measure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"

namespace qrx::emulator {

namespace {

using Cx = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTestResistorOhm = 1000.0; // the internal resistor behind the cell switch
constexpr double kGeneratorClockHz = 50e6;
constexpr double kPhaseSteps = 268435456.0; // 2^28
constexpr uint32_t kHarmonics = 128;        // harmonics of a table period that are played
constexpr double kOverloadVolts = 12.0;
constexpr uint8_t kBoosterOption = 3; // the hardware option byte of the current booster

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }
uint32_t W32(const ReceivedFrame& f, size_t low) { return W(f, low) | (static_cast<uint32_t>(W(f, low + 1)) << 16); }

double Stages(const std::array<uint16_t, 3>& s)
{
    return std::pow(10.0, (s[0] ? 1 : 0) + (s[1] ? 1 : 0) + (s[2] ? 1 : 0));
}

// The cell as the measurement finds it.
struct WorkingPoint {
    bool galvanostat = false;
    double edc = 0;              // DC potential of the cell (V)
    double idc = 0;              // DC current (A)
    double driveAmpsPerVolt = 0; // galvanostat: amperes per volt of the E1 DAC
    bool testResistor = false;   // the cell is off: the internal resistor stands in
};

// The front end's settings.
struct FrontEnd {
    double ampsPerVolt = 1;
    double currentStages = 1;
    double currentBias = 0;
    double e2Offset = 0;
    double eStages = 1;
    bool potentialOnChannel1 = false;
    double dcFault = 0;
    bool overload = false;
};

WorkingPoint Point(Instrument& ins)
{
    const InstrumentState& st = ins.State();
    WorkingPoint wp;
    wp.galvanostat = st.galvanostat;
    wp.testResistor = !st.cellOn;
    const double rest = st.hasRestPotential ? st.restPotentialVolts : st.ac.restPotential;
    if (wp.galvanostat) {
        wp.edc = wp.testResistor ? 0.0 : rest;
        // The galvanostat drives the current against the sign of the E1 DAC's voltage (its
        // tables hold the inverted sine, so the current is the upright one).
        const bool dead = st.ac.deadGalvanostatRange >= 0 && st.sensitivity == st.ac.deadGalvanostatRange;
        wp.driveAmpsPerVolt = st.ac.switch1Open || dead ? 0.0 : -ins.AmpsPerVolt();
    } else {
        wp.edc = ins.AppliedVolts();
        if (wp.testResistor) wp.idc = wp.edc / kTestResistorOhm;
        else if (st.ac.cell.LeakOhm() > 0) wp.idc = (wp.edc - rest) / st.ac.cell.LeakOhm();
    }
    return wp;
}

// Amperes per volt of the current converter on the AC paths, whose resistor code comes with the
// gain stages in the cell configuration word. With the booster (hardware option 3) that ladder
// sits one decade lower: code 0 reads 0.2 A/V, code n 10^-(n + 1) A/V, so that the host reaches
// index n with code n - 1 and index 1 with code 0 and the third stage. Otherwise the converter
// reads as for the DC runs, the range module (option module in) included.
double AcAmpsPerVolt(const Instrument& ins)
{
    const InstrumentState& st = ins.State();
    if (st.hardwareOption != kBoosterOption) return ins.AmpsPerVolt();
    const int code = std::min<int>(st.sensitivity, 12);
    return code == 0 ? 0.2 : std::pow(10.0, -(code + 1));
}

FrontEnd Settings(const Instrument& ins)
{
    const InstrumentState& st = ins.State();
    FrontEnd fe;
    fe.ampsPerVolt = AcAmpsPerVolt(ins);
    fe.currentStages = Stages(st.gainStages);
    fe.currentBias = ins.CurrentBiasVolts();
    fe.e2Offset = st.e2Mode == 1 ? ins.EngineE2Volts() : 0.0;
    fe.eStages = Stages(st.eGainStages);
    fe.potentialOnChannel1 = st.galvanostat || st.restMeasurement;
    fe.dcFault = st.ac.dcOffsetVolts;
    fe.overload = st.ac.overload;
    return fe;
}

double Channel1Volts(const FrontEnd& fe, double e, double i)
{
    if (fe.potentialOnChannel1) return (-e + fe.currentBias) * fe.currentStages;
    double v = (i / fe.ampsPerVolt + fe.currentBias) * fe.currentStages + fe.dcFault;
    if (fe.overload) v = v < 0 ? -kOverloadVolts : kOverloadVolts;
    return v;
}

double Channel2Volts(const FrontEnd& fe, double e) { return (-e + fe.e2Offset) * fe.eStages; }

Cx CellImpedance(Instrument& ins, const WorkingPoint& wp, double hz)
{
    if (wp.testResistor) return {kTestResistorOhm, 0.0};
    // A probe stage with an impedance set: the cell is the probe's, and follows the probe.
    if (const auto& stage = ins.State().probeStage; stage && stage->ProbeImpedanceSet())
        return stage->ProbeImpedance(hz);
    return ins.State().ac.cell.ImpedanceAt(hz, wp.edc, ins.NowMs() / 1000.0);
}

// One period of a played table: the potential and current at each entry.
struct PeriodResponse {
    std::vector<double> e, i;
};

// The galvanostat's potential path on the quarter sums of command 58: the phase it lags (degrees)
// and the gain it adds, by the table played (400 entries a period: 1 kHz - 10 kHz; 4000:
// 100 Hz - 1 kHz), the frequency and the current range.
Cx GalvanostatFrontEnd(uint32_t period, double hz, int index)
{
    struct Row {
        double above, lagLow, lagHigh, gainHigh;
    };
    static constexpr Row kHigh[] = {
        {8300, 6.3, -7.6, 1.051}, {6900, 5.6, -6.2, 1.04},  {5600, 5.0, -4.8, 1.03}, {4700, 4.5, -3.8, 1.025},
        {3800, 4.1, -2.8, 1.018}, {3100, 3.8, -2.0, 1.015}, {2600, 3.5, -1.4, 1.01}, {2100, 3.3, -0.7, 1.005},
        {1700, 3.1, 0.0, 1.003},  {1400, 3.0, 0.5, 1.002},  {1200, 2.9, 0.9, 1.001}, {999, 2.8, 1.4, 1.0},
    };
    static constexpr Row kLow[] = {
        {830, 0.7, 0, 1}, {690, 0.6, 0, 1}, {560, 0.6, 0, 1}, {470, 0.5, 0, 1}, {380, 0.5, 0, 1}, {310, 0.4, 0, 1},
        {260, 0.4, 0, 1}, {210, 0.4, 0, 1}, {170, 0.3, 0, 1}, {140, 0.3, 0, 1}, {120, 0.3, 0, 1}, {99, 0.2, 0, 1},
    };
    const bool high = period == 400;
    if (!high && period != 4000) return {1.0, 0.0};
    for (const Row& row : high ? kHigh : kLow) {
        if (!(hz > row.above)) continue;
        const bool small = index >= 6;
        const double lag = small ? row.lagHigh : row.lagLow;
        const double gain = small ? row.gainHigh : 1.0;
        return std::polar(gain, -lag * kPi / 180.0);
    }
    return {1.0, 0.0};
}

PeriodResponse PlayTable(Instrument& ins, const WorkingPoint& wp, uint32_t address, uint32_t period, double stepSeconds,
                         double readAt, Cx frontEnd = Cx(1.0, 0.0))
{
    AcState& ac = ins.State().ac;
    const double stepVolts = ins.E1RangeVolts(32769);
    std::vector<double> x(period);
    for (uint32_t j = 0; j < period; ++j) x[j] = ins.E1RangeVolts(ac.tables[(address + j) & 0xFFFFu]);
    // Twiddle table of the period.
    std::vector<double> c(period), s(period);
    for (uint32_t j = 0; j < period; ++j) {
        c[j] = std::cos(2.0 * kPi * j / period);
        s[j] = std::sin(2.0 * kPi * j / period);
    }
    const uint32_t harmonics = std::min<uint32_t>(kHarmonics, period > 2 ? (period - 1) / 2 : 0);
    AcState::Spectrum& sp = ac.spectrum;
    if (sp.address != address || sp.period != period || sp.uploads != ac.uploads.size() || sp.stepVolts != stepVolts) {
        sp.address = address;
        sp.period = period;
        sp.uploads = ac.uploads.size();
        sp.stepVolts = stepVolts;
        sp.harmonics.assign(harmonics + 1, Cx{});
        double sum = 0;
        for (double v : x) sum += v;
        sp.harmonics[0] = sum / period;
        for (uint32_t k = 1; k <= harmonics; ++k) {
            double re = 0, im = 0;
            uint64_t idx = 0;
            for (uint32_t j = 0; j < period; ++j) {
                re += x[j] * c[idx];
                im -= x[j] * s[idx];
                idx += k;
                if (idx >= period) idx -= period;
            }
            sp.harmonics[k] = Cx(re, im) * (2.0 / period);
        }
    }
    const double f0 = 1.0 / (period * stepSeconds);
    // The DAC's output filter leaves the table's harmonics (up to kHarmonics a period); each
    // goes through the cell (a potential drives a current in the potentiostat, a current a
    // potential in the galvanostat). Reading j is the waveform at j + readAt (in steps): the
    // quarter-sum commands 53, 54, 58 and 59 convert in the middle of each entry's step
    // (+1/2), the FT commands 52, 55 and 56 in the middle of the step before (-1/2, their
    // tables start one entry into the period), so that a quarter's readings are centred on
    // the quarter of the sine.
    const double drive = wp.galvanostat ? wp.driveAmpsPerVolt : 1.0;
    std::vector<std::pair<uint32_t, Cx>> input, response;
    double largest = 0;
    for (uint32_t k = 1; k <= harmonics; ++k) largest = std::max(largest, std::abs(sp.harmonics[k]));
    for (uint32_t k = 1; k <= harmonics; ++k) {
        if (std::abs(sp.harmonics[k]) <= largest * 1e-7) continue;
        const Cx shift = std::polar(1.0, 2.0 * kPi * k * readAt / period);
        const Cx xk = sp.harmonics[k] * shift;
        input.emplace_back(k, xk);
        if (drive == 0) continue;
        const Cx z = CellImpedance(ins, wp, k * f0);
        response.emplace_back(k, wp.galvanostat ? xk * drive * z * frontEnd : xk / z);
    }
    auto synthesize = [&](const std::vector<std::pair<uint32_t, Cx>>& parts, uint32_t j) {
        double v = 0;
        for (const auto& [k, a] : parts) {
            const uint64_t idx = (static_cast<uint64_t>(k) * j) % period;
            v += a.real() * c[idx] - a.imag() * s[idx];
        }
        return v;
    };
    const double mean = sp.harmonics.empty() ? 0.0 : sp.harmonics[0].real();
    PeriodResponse r;
    r.e.resize(period);
    r.i.resize(period);
    for (uint32_t j = 0; j < period; ++j) {
        const double xj = mean + synthesize(input, j);
        const double y = synthesize(response, j);
        if (wp.galvanostat) {
            r.i[j] = xj * drive;
            r.e[j] = wp.edc + y;
        } else {
            r.e[j] = wp.edc + xj;
            r.i[j] = wp.idc + y;
        }
    }
    return r;
}

// Means of the ADC codes over the four quarters of a period, and the peaks of channel 1.
struct Quarters {
    double ch1[4]{}, ch2[4]{};
    double max1 = 0, min1 = 65535;
};

Quarters SumQuarters(Instrument& ins, const FrontEnd& fe, const PeriodResponse& r, uint32_t perQuarter, uint32_t stride)
{
    Quarters q;
    const size_t period = r.e.size();
    AcCell& cell = ins.State().ac.cell;
    for (int k = 0; k < 4; ++k) {
        double a = 0, b = 0;
        for (uint32_t n = 0; n < perQuarter; ++n) {
            const size_t j = (static_cast<size_t>(k) * perQuarter + n) * stride % period;
            const double c1 = ins.AdcCodeOf(0, Channel1Volts(fe, r.e[j], r.i[j]) + cell.Noise());
            const double c2 = ins.AdcCodeOf(1, Channel2Volts(fe, r.e[j]) + cell.Noise());
            a += c1;
            b += c2;
            q.max1 = std::max(q.max1, c1);
            q.min1 = std::min(q.min1, c1);
        }
        q.ch1[k] = a / perQuarter;
        q.ch2[k] = b / perQuarter;
    }
    return q;
}

void Put(std::vector<uint8_t>& out, double value, int bytes)
{
    const double top = std::ldexp(1.0, 8 * bytes) - 1.0;
    const double v = std::isfinite(value) ? std::clamp(std::round(value), 0.0, top) : 0.0;
    const auto u = static_cast<uint64_t>(v);
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<uint8_t>((u >> (8 * k)) & 0xFF));
}

std::string Describe(const char* what, uint16_t code, double hz, double seconds)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, "command %u: %s at %.6g Hz", code, what, hz);
    (void)seconds;
    return buf;
}

// The log's reading of quarter means: volts at the converter, channel 1 then channel 2.
std::string QuarterText(const Instrument& ins, const Quarters& q, bool withChannel2)
{
    const double fs1 = ins.State().adcRanges[0] == 1 ? 10.0 : 2.5, fs2 = ins.State().adcRanges[1] == 1 ? 10.0 : 2.5;
    char buf[200];
    std::snprintf(buf, sizeof buf, "; quarter means ch. 1 %.4g %.4g %.4g %.4g V", (q.ch1[0] - 32768) * fs1 / 32768,
                  (q.ch1[1] - 32768) * fs1 / 32768, (q.ch1[2] - 32768) * fs1 / 32768, (q.ch1[3] - 32768) * fs1 / 32768);
    std::string text = buf;
    if (withChannel2) {
        std::snprintf(buf, sizeof buf, ", ch. 2 %.4g %.4g %.4g %.4g V", (q.ch2[0] - 32768) * fs2 / 32768,
                      (q.ch2[1] - 32768) * fs2 / 32768, (q.ch2[2] - 32768) * fs2 / 32768,
                      (q.ch2[3] - 32768) * fs2 / 32768);
        text += buf;
    }
    return text;
}

AcMeasurement Refuse(const std::string& why)
{
    AcMeasurement m;
    m.error = why;
    return m;
}

// Commands 53, 54, 58 and 59: quarter sums of a played table.
AcMeasurement QuarterSums(Instrument& ins, const ReceivedFrame& f)
{
    using namespace acword;
    const uint32_t period = W(f, kSampleCount);
    const uint32_t cycles = std::max<uint16_t>(W(f, kCycleCount), 1);
    const double step = TimerPeriodSeconds(W(f, kTimerReload), W(f, kTimerPrescale), W32(f, kTimerDividerLow));
    uint32_t address = W(f, kPlayAddress), perQuarter = W(f, kTableCount);
    double multiplier = 0;
    switch (f.code) {
    case 53: multiplier = perQuarter * (W(f, kConvCount) + 65536.0 * W(f, kConvCountHigh)); break;
    case 54:
    case 59: multiplier = static_cast<double>(perQuarter) * cycles; break;
    default: // 58: the table's address in the table-count word, a quarter of the period each
        address = W(f, kTableCount);
        perQuarter = period / 4;
        multiplier = static_cast<double>(cycles) * W(f, kConvCount);
        break;
    }
    if (period < 4 || perQuarter == 0 || 4u * perQuarter > period) return Refuse("quarters do not fit the period");
    const WorkingPoint wp = Point(ins);
    const FrontEnd fe = Settings(ins);
    Cx frontEnd(1.0, 0.0);
    if (f.code == 58 && wp.galvanostat && ins.State().ac.galvanostatFrontEndLag)
        frontEnd = GalvanostatFrontEnd(period, 1.0 / (period * step), ins.State().sensitivity);
    const PeriodResponse r = PlayTable(ins, wp, address, period, step, 0.5, frontEnd);
    const Quarters q = SumQuarters(ins, fe, r, perQuarter, 1);
    AcMeasurement m;
    m.ok = true;
    m.seconds = period * step * cycles;
    m.description = Describe("quarter sums", f.code, 1.0 / (period * step), m.seconds) +
                    QuarterText(ins, q, f.code == 53 || f.code == 54);
    auto& out = m.bytes;
    const int width = f.code == 53 ? 6 : 5;
    for (double v : q.ch1) Put(out, v * multiplier, width);
    if (f.code == 54) {
        Put(out, q.max1, 2);
        Put(out, q.min1, 2);
    }
    if (f.code == 53 || f.code == 54)
        for (double v : q.ch2) Put(out, v * multiplier, width);
    if (f.code == 53) {
        Put(out, std::floor(std::round(q.max1) / 256.0), 1);
        Put(out, std::floor(std::round(q.min1) / 256.0), 1);
    }
    if (f.code == 59) {
        Put(out, q.max1, 2);
        Put(out, q.min1, 2);
    }
    return m;
}

// Commands 52, 55 and 56: the technique group's table measurements.
AcMeasurement GroupMeasurement(Instrument& ins, const ReceivedFrame& f)
{
    using namespace acword;
    if (f.words.size() < 37) return Refuse("the technique group is short");
    const double step =
        TimerPeriodSeconds(W(f, kGroupTimerReload), W(f, kGroupTimerPrescale), W32(f, kGroupTimerDividerLow));
    const uint32_t periods = W(f, kGroupPeriods);
    const uint32_t address = W(f, kGroupAcqTableAddress);
    const WorkingPoint wp = Point(ins);
    const FrontEnd fe = Settings(ins);
    AcMeasurement m;
    if (f.code == 55) {
        // One sine of TableCount entries a period, AcqTableStep entries per sample and
        // AcqSampleStep samples per quarter.
        const uint32_t period = W(f, kGroupTableCount) ? W(f, kGroupTableCount) : 5120;
        const uint32_t stride = std::max<uint16_t>(W(f, kGroupAcqTableStep), 1);
        const uint32_t perQuarter = W(f, kGroupAcqSampleStep);
        if (perQuarter == 0 || 4ull * perQuarter * stride > period) return Refuse("quarters do not fit the period");
        // A sample of several entries converts in the middle of its entries, so that the
        // quarter's samples stay centred on the quarter of the sine whatever the stride.
        const PeriodResponse r = PlayTable(ins, wp, address, period, step, -0.5 + (stride - 1.0) / 2.0);
        const Quarters q = SumQuarters(ins, fe, r, perQuarter, stride);
        const double multiplier = static_cast<double>(perQuarter) * periods;
        for (double v : q.ch1) Put(m.bytes, v * multiplier, 5);
        Put(m.bytes, q.max1, 2);
        Put(m.bytes, q.min1, 2);
        m.seconds = period * step * std::max<uint32_t>(periods, 1);
        m.description = Describe("quarter sums of the single sine", f.code, 1.0 / (period * step), m.seconds) +
                        QuarterText(ins, q, false);
    } else {
        // The multi-sine of AcqTableLength entries a period, one sample every AcqSampleStep
        // entries, TableCount samples.
        const uint32_t period = W(f, kGroupAcqTableLength) ? W(f, kGroupAcqTableLength) : 5120;
        const uint32_t stride = std::max<uint16_t>(W(f, kGroupAcqSampleStep), 1);
        const uint32_t samples = W(f, kGroupTableCount);
        if (samples == 0) return Refuse("no samples asked for");
        const PeriodResponse r = PlayTable(ins, wp, address, period, step, -0.5);
        AcCell& cell = ins.State().ac.cell;
        double hi = 0, lo = 65535;
        const double scale = (static_cast<double>(periods) - 1.0) * W(f, kGroupTableAddress);
        for (uint32_t n = 0; n < samples; ++n) {
            const size_t j = static_cast<size_t>(n) * stride % period;
            const double code = ins.AdcCodeOf(0, Channel1Volts(fe, r.e[j], r.i[j]) + cell.Noise());
            hi = std::max(hi, code);
            lo = std::min(lo, code);
            if (f.code == 56) Put(m.bytes, code * scale, 4);
        }
        if (f.code == 52) {
            Put(m.bytes, hi, 2);
            Put(m.bytes, lo, 2);
        }
        m.seconds = period * step * std::max<uint32_t>(periods, 1);
        m.description = Describe(f.code == 52 ? "peaks of the multi-sine" : "record of the multi-sine", f.code,
                                 1.0 / (period * step), m.seconds);
    }
    m.ok = true;
    return m;
}

// Commands 99 and 100: the generator's sine sampled at the sampling period.
AcMeasurement GeneratorRecord(Instrument& ins, const ReceivedFrame& f)
{
    using namespace acword;
    if (f.words.size() < 17) return Refuse("the frame is short");
    const std::vector<uint16_t> gen(f.words.begin(), f.words.begin() + 7);
    for (size_t k = 0; k < 7; ++k) ins.State().ac.generator[k] = gen[k];
    const bool is99 = f.code == 99;
    const uint32_t samples = W(f, is99 ? k99SampleCount : k100SampleCount);
    const uint16_t dataMode = W(f, is99 ? k99DataMode : k100DataMode);
    const uint32_t cycles = std::max<uint16_t>(W(f, is99 ? k99CycleCount : k100CycleCount), 1);
    const double ts =
        is99 ? W(f, k99ClockDivider) / kGeneratorClockHz
             : TimerPeriodSeconds(W(f, k100TimerReload), W(f, k100TimerPrescale), W32(f, k100TimerDividerLow));
    if (samples == 0 || !(ts > 0)) return Refuse("no samples or no sampling period");
    const double hz = GeneratorHz(gen);
    const double peak = GeneratorPeakVolts(gen);
    const WorkingPoint wp = Point(ins);
    const FrontEnd fe = Settings(ins);
    const Cx z = hz > 0 ? CellImpedance(ins, wp, hz) : Cx(kTestResistorOhm, 0);
    if (const auto& stage = ins.State().probeStage; stage && stage->ProbeImpedanceSet() && !wp.testResistor) {
        // Kept within a bound: a long run keeps its latest records.
        constexpr size_t kMaxLog = 200000;
        auto& log = stage->impedanceLog;
        if (log.size() >= kMaxLog) log.erase(log.begin(), log.begin() + kMaxLog / 2);
        log.push_back({stage->ProbeUm(0), stage->ProbeUm(1), stage->ProbeUm(2), stage->piezoUm[2], stage->DistanceUm(),
                       std::abs(z)});
    }
    AcCell& cell = ins.State().ac.cell;
    std::vector<double> c1(samples), c2(samples);
    for (uint32_t n = 0; n < samples; ++n) {
        const double phase = 2.0 * kPi * hz * n * ts;
        const double e = wp.edc + peak * std::sin(phase);
        const Cx i = Cx(peak * std::sin(phase), -peak * std::cos(phase)) / z; // peak e^{j(phase - pi/2)} / Z
        c1[n] = ins.AdcCodeOf(0, Channel1Volts(fe, e, wp.idc + i.real()) + cell.Noise());
        c2[n] = ins.AdcCodeOf(1, Channel2Volts(fe, e) + cell.Noise());
    }
    AcMeasurement m;
    m.ok = true;
    m.seconds = samples * ts * cycles;
    if (dataMode == 0) {
        double sum = 0;
        for (double v : c1) sum += std::round(v);
        Put(m.bytes, *std::max_element(c1.begin(), c1.end()), 2);
        Put(m.bytes, *std::min_element(c1.begin(), c1.end()), 2);
        Put(m.bytes, sum, 4);
        m.description = Describe("range check of the generator", f.code, hz, m.seconds);
        return m;
    }
    if (is99) {
        // Above 100 kHz the probe's record (data mode 2, run-setup word 1) sends the current
        // channel first and the potential channel after the run-setup word is back at 0.
        std::vector<uint8_t>& held = ins.State().ac.heldRecord;
        held.clear();
        const bool holdSecond = dataMode == 2 && ins.State().setup.range9Flag == 1;
        for (double v : c1) Put(m.bytes, std::round(v) * cycles, 3);
        for (double v : c2) Put(holdSecond ? held : m.bytes, std::round(v) * cycles, 3);
    } else {
        for (uint32_t n = 0; n < samples; ++n) {
            Put(m.bytes, std::round(c1[n]) * cycles, 3);
            Put(m.bytes, std::round(c2[n]) * cycles, 3);
        }
    }
    m.description = Describe("record of the generator", f.code, hz, m.seconds);
    return m;
}

} // namespace

double TimerPeriodSeconds(uint16_t reload, uint16_t prescale, uint32_t divider)
{
    const double ticks = 65536.0 - reload;
    double t = ticks * 1e-8;
    if (prescale == 1 || prescale == 3) t *= 12.0;
    if (prescale >= 2) t *= std::max<uint32_t>(divider, 1);
    return t;
}

double GeneratorHz(const std::vector<uint16_t>& w)
{
    using namespace acword;
    if (w.size() < 7 || w[kGenFirstDivider] == 0) return 0.0;
    double clock = kGeneratorClockHz / w[kGenFirstDivider];
    if (w[kGenSecondOn]) clock /= std::max(256 - static_cast<int>(w[kGenSecondReload] & 0xFF), 1);
    const double p = w[kGenPhaseLow] + 16384.0 * w[kGenPhaseHigh];
    return clock / kPhaseSteps * p;
}

double GeneratorPeakVolts(const std::vector<uint16_t>& w)
{
    using namespace acword;
    if (w.size() < 7) return 0.0;
    return w[kGenAmplitude] / 4095.0 * (w[kGenRange] ? 1.0 : 0.1);
}

AcMeasurement RunAcMeasurement(Instrument& ins, const ReceivedFrame& f)
{
    switch (f.code) {
    case 53:
    case 54:
    case 58:
    case 59: return QuarterSums(ins, f);
    case 52:
    case 55:
    case 56: return GroupMeasurement(ins, f);
    case 99:
    case 100: return GeneratorRecord(ins, f);
    default: return Refuse("not an AC measurement");
    }
}

std::vector<double> PlayedChannel1Codes(Instrument& ins, uint32_t address, uint32_t period, double stepSeconds)
{
    if (period == 0) return {};
    const WorkingPoint wp = Point(ins);
    const FrontEnd fe = Settings(ins);
    const PeriodResponse r = PlayTable(ins, wp, address, period, stepSeconds, 0.5);
    AcCell& cell = ins.State().ac.cell;
    std::vector<double> codes(period);
    for (uint32_t j = 0; j < period; ++j) codes[j] = ins.AdcCodeOf(0, Channel1Volts(fe, r.e[j], r.i[j]) + cell.Noise());
    return codes;
}

bool AcAdcReading(Instrument& ins, uint16_t channel, double& code)
{
    const WorkingPoint wp = Point(ins);
    const FrontEnd fe = Settings(ins);
    if (channel == 0 || (channel == 9 && wp.galvanostat)) {
        code = ins.AdcCodeOf(0, Channel1Volts(fe, wp.edc, wp.idc) + ins.State().ac.cell.Noise());
        return true;
    }
    return false;
}

} // namespace qrx::emulator
