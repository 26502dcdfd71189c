// The AC side of the emulated instrument, fed byte by byte: the table memory with its held
// amplitude code, and the answers of the AC measurements decoded by the program's own
// conversions, which must give the impedance of the cell model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/ac_measure.h"
#include "emulator/ac_options.h"
#include "emulator/instrument.h"
#include "link/command_frame.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"
#include "sim/impedance/imp_file.h"

namespace qrx::emulator {
namespace {

using Bytes = std::vector<uint8_t>;
using Cx = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------
// The cells, in closed form (double precision), independent of the simulator's reduction.

struct CellCase {
    const char* name;
    std::string spec; // --cell text, empty for the ".imp" ladder
    Cx (*z)(double hz);
};

Cx ZResistor(double) { return {1000.0, 0.0}; }
Cx ZSeriesRc(double hz) { return Cx(1000.0, -1.0 / (2 * kPi * hz * 1e-6)); }
Cx ZRandles(double hz)
{
    const Cx yc(0.0, 2 * kPi * hz * 1e-6);
    return 10.0 + 1.0 / (1.0 / 100.0 + yc);
}
// The ladder: 50 ohm + (2 uF || (200 ohm + (10 uF || 500 ohm))).
Cx ZLadder(double hz)
{
    const double w = 2 * kPi * hz;
    const Cx inner = 1.0 / (Cx(0.0, w * 10e-6) + 1.0 / 500.0);
    const Cx branch = 200.0 + inner;
    return 50.0 + 1.0 / (Cx(0.0, w * 2e-6) + 1.0 / branch);
}

// Writes the ladder as a ".imp" file: elements placed as the editor does, node ends chained.
std::string WriteLadder()
{
    ImpCircuit c;
    c.Clear();
    std::vector<std::vector<int>> nodes(5);
    nodes[0].push_back(1);
    nodes[1].push_back(-2);
    auto add = [&](int type, float value, int left, int right) {
        const int k = ++c.m_nElements;
        PlaceElement(c.m_elements[static_cast<size_t>(k)], type);
        c.m_elements[static_cast<size_t>(k)].m_fValue[0] = value;
        nodes[static_cast<size_t>(left)].push_back(-k);
        nodes[static_cast<size_t>(right)].push_back(k);
    };
    add(IMP_R, 50.0f, 0, 2);
    add(IMP_C, 2e-6f, 2, 1);
    add(IMP_R, 200.0f, 2, 3);
    add(IMP_C, 10e-6f, 3, 1);
    add(IMP_R, 500.0f, 3, 1);
    auto link = [&](int a, int b) {
        CImpElement& e = c.m_elements[static_cast<size_t>(std::abs(a))];
        int32_t& n = a > 0 ? e.m_nRightCount : e.m_nLeftCount;
        (a > 0 ? e.m_nRight : e.m_nLeft)[static_cast<size_t>(++n)] = b;
    };
    for (const auto& node : nodes)
        for (size_t i = 1; i < node.size(); ++i) {
            link(node[i - 1], node[i]);
            link(node[i], node[i - 1]);
        }
    const char* base = std::getenv("QRX_TEST_TMP");
    const auto dir = std::filesystem::path(base ? base : "/tmp") / "ac-emulator";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "ladder.imp").string();
    std::ofstream(path, std::ios::binary) << SerializeImpFile(c);
    return path;
}

const CellCase kCells[] = {
    {"1 kohm", "r:1000", ZResistor},
    {"RC", "rc:1000,1e-6", ZSeriesRc},
    {"Randles", "randles:10,100,1e-6", ZRandles},
    {".imp ladder", "", ZLadder},
};

// ---------------------------------------------------------------------------------------
// Values the program computes, written out again from the run's own rules.

// Timer words of a table step or sampling period: 10 ns ticks, prescale 0 or 1 (x12).
struct Timer {
    uint16_t reload, prescale;
    double seconds;
};
Timer TimerWords(double seconds)
{
    const double n = seconds * 1e8 + 0.001;
    if (n < 65536) {
        const double t = std::trunc(n);
        return {static_cast<uint16_t>(65536 - t), 0, t * 1e-8};
    }
    const double t = std::trunc(n / 12);
    return {static_cast<uint16_t>(65536 - t), 1, t * 12e-8};
}

// Potential range code and E1 step for a largest potential x.
void Range(double x, uint16_t& code, double& step)
{
    static const double kLimits[5] = {3.2767, 0.58, 0.089, 0.045, 0.0089};
    static const double kSteps[6] = {0.0002, 0.0001, 0.65535 / 32768, 0.1 / 32768, 0.05 / 32768, 0.01 / 32768};
    code = 5;
    for (uint16_t c = 0; c < 5; ++c)
        if (x > kLimits[c]) {
            code = c;
            break;
        }
    step = kSteps[code];
}

// Sensitivity index k (10^-k A/V) that keeps a current of `amps` peak near a volt or two.
int SensitivityFor(double amps) { return std::clamp(static_cast<int>(std::floor(std::log10(4.0 / amps))), 0, 9); }

class AcEmulatorTest : public ::testing::Test {
protected:
    AcEmulatorTest() : ins_(*FindModelByNumber(kModelNumberWk60)) {}

    Bytes Feed(const Bytes& bytes)
    {
        for (uint8_t b : bytes) ins_.Feed(b, now_, emu_);
        return ins_.TakeOutput();
    }
    // One command of the run engine (link check, acknowledge, frame); the answer that follows
    // at once, without the link check's echo and acknowledge.
    Bytes Command(uint16_t code, std::vector<int64_t> words = {})
    {
        Bytes b{kLinkSyncByte, IdentByteForModel(kModelNumberWk60)};
        for (uint8_t x : InstrCommandFrame::Build(CommandSender::RunEngine, code, words).Bytes()) b.push_back(x);
        Bytes out = Feed(b);
        EXPECT_GE(out.size(), 2u);
        return Bytes(out.begin() + std::min<size_t>(2, out.size()), out.end());
    }
    // Lets the measurement run to its end (a long stretch of emulated time) and takes its answer.
    Bytes Finish()
    {
        emu_ += 1e9;
        now_ += 1;
        ins_.Tick(now_, emu_);
        return ins_.TakeOutput();
    }
    Bytes Measure(uint16_t code, std::vector<int64_t> words)
    {
        Bytes out = Command(code, std::move(words));
        const Bytes rest = Finish();
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    }
    // Command 23 and its words; returns the answer byte(s).
    Bytes Upload(uint16_t address, const std::vector<uint16_t>& entries, uint16_t code)
    {
        Command(CMD_LOAD_SINE_TABLE, {static_cast<int64_t>(entries.size()), address, code});
        Bytes raw;
        for (uint16_t w : entries) {
            raw.push_back(static_cast<uint8_t>(w & 0xFF));
            raw.push_back(static_cast<uint8_t>(w >> 8));
        }
        return Feed(raw);
    }
    void UseCell(const CellCase& c)
    {
        AcCellOptions o;
        if (c.spec.empty()) o.impFile = WriteLadder();
        else o.spec = c.spec;
        std::string error;
        ASSERT_TRUE(ins_.State().ac.cell.Configure(o, CellParams{}, error)) << error;
    }
    // The potentiostat on, E1 at 0 V, both converters at 10 V.
    void Potentiostat(uint16_t rangeCode)
    {
        Command(CMD_SET_E_RANGE, {rangeCode});
        Command(CMD_SET_E1, {32768});
        Command(CMD_SET_RANGES, {1, 1});
        Command(CMD_CELL_ON);
    }

    Instrument ins_;
    uint64_t now_ = 1000;
    double emu_ = 1000;
};

uint64_t Le(const Bytes& b, size_t at, int n)
{
    uint64_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = (v << 8) | b.at(at + static_cast<size_t>(k));
    return v;
}

// Z from current and potential phasors by the runs' formulas: |Z| = |E| / |I|, the phase as
// potential phase less current phase wrapped into -180..180, Z' and Z'' from them.
Cx ZFromPhasors(double ia, double ib, double ea, double eb)
{
    const double mag = std::hypot(ea, eb) / std::hypot(ia, ib);
    double phase = (std::atan2(eb, ea) - std::atan2(ib, ia)) * 180 / kPi;
    if (phase > 180) phase -= 360;
    if (phase < -180) phase += 360;
    return std::polar(mag, phase * kPi / 180);
}

void ExpectNear(Cx got, Cx model, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(std::abs(got) / std::abs(model), 1.0, 0.005) << got << " model " << model;
    EXPECT_NEAR(std::arg(got) * 180 / kPi, std::arg(model) * 180 / kPi, 0.5) << got << " model " << model;
    if (std::abs(model.imag()) < 1e-9) {
        EXPECT_LT(std::abs(got.imag()), 0.5);
    }
}

// ---------------------------------------------------------------------------------------

TEST_F(AcEmulatorTest, TableMemoryHoldsTheUploadAndItsAmplitudeCode)
{
    EXPECT_EQ(Command(67), (Bytes{0xFF, 0xFF})); // a fresh instrument holds no set
    // Words with the ESC byte in either half are table data, not a stop.
    std::vector<uint16_t> entries = {32768, 0x1B1B, 0x001B, 0x1B00, 40000};
    const Bytes answer = Upload(100, entries, 29698);
    EXPECT_EQ(answer.size(), 1u);
    EXPECT_EQ(ins_.State().aborts, 0);
    for (size_t j = 0; j < entries.size(); ++j) EXPECT_EQ(ins_.State().ac.tables[100 + j], entries[j]);
    EXPECT_EQ(Command(67), (Bytes{29698 & 0xFF, 29698 >> 8}));
    // The next frame after the words is read as a frame again.
    Command(CMD_SET_SENSITIVITY, {7});
    EXPECT_EQ(ins_.State().sensitivity, 7);
    ins_.State().ac.frozenCode = true;
    EXPECT_EQ(Command(67), (Bytes{0xFF, 0xFF}));
}

TEST_F(AcEmulatorTest, OptionModuleAndTheProbeFormOfItsCodes)
{
    Command(CMD_OPTION_MODULE_ON, {5, 9});
    EXPECT_TRUE(ins_.State().ac.optionModuleIn);
    EXPECT_EQ(ins_.State().ac.optionWord1, 5);
    EXPECT_EQ(ins_.State().ac.optionWord2, 9);
    Command(CMD_OPTION_MODULE_OFF);
    EXPECT_FALSE(ins_.State().ac.optionModuleIn);
}

TEST_F(AcEmulatorTest, EscEndsAMeasurementAndCutsItsAnswer)
{
    UseCell(kCells[0]);
    Potentiostat(4);
    const Timer t = TimerWords(1.0 / (4096 * 10.0));
    Command(53, {4096, 1024, 1, 12, 0, t.reload, t.prescale, 0, 0, 0, 65336, 0});
    EXPECT_TRUE(ins_.Producing());
    Feed({CTL_ABORT});
    EXPECT_FALSE(ins_.Running());
    EXPECT_EQ(ins_.Cuts(), 1u);
    EXPECT_TRUE(Finish().empty());
    // A second ESC finds nothing to cut.
    Feed({CTL_ABORT});
    EXPECT_EQ(ins_.Cuts(), 1u);
}

TEST_F(AcEmulatorTest, AnswerWaitsForTheMeasuringTimeAndLeavesAtTheLineSpeed)
{
    UseCell(kCells[0]);
    Potentiostat(4);
    // 3 periods of 10 Hz: 0.3 s.
    const Timer t = TimerWords(1.0 / (4096 * 10.0));
    Command(53, {4096, 1024, 3, 12, 0, t.reload, t.prescale, 0, 0, 0, 65336, 0});
    const double start = emu_;
    auto tick = [&](double at) {
        emu_ = start + at;
        ins_.Tick(++now_, emu_);
        return ins_.TakeOutput();
    };
    EXPECT_TRUE(tick(299).empty());
    const double measured = 4096 * t.seconds * 3 * 1000;
    const Bytes first = tick(measured + 1); // 1 ms at 115200 baud: 11.5 bytes
    EXPECT_GE(first.size(), 11u);
    EXPECT_LE(first.size(), 13u);
    EXPECT_EQ(first.size() + tick(measured + 1000).size(), 50u); // 8 x 6 bytes and 2 peaks
    EXPECT_FALSE(ins_.Running());
}

// Quarter sums of command 53 (single-frequency sweep below 100 Hz) decoded by the sweep.
TEST_F(AcEmulatorTest, QuarterSumsOf53GiveTheCellsImpedance)
{
    const double f = 10.0, A = 0.01 / 0.70710677;
    uint16_t range;
    double step;
    Range(A, range, step);
    std::vector<uint16_t> table(4196);
    for (size_t j = 0; j < table.size(); ++j)
        table[j] = static_cast<uint16_t>(std::trunc(A * std::sin(2 * kPi * j / 4096) / step + 32768 + 0.001));
    for (const CellCase& cell : kCells) {
        UseCell(cell);
        Upload(0, table, 212);
        Potentiostat(range);
        const Timer t = TimerWords(1.0 / (f * 4096));
        const double hz = 1.0 / (4096 * t.seconds);
        const Cx model = cell.z(hz);
        const int k = SensitivityFor(A / std::abs(model));
        Command(CMD_SET_SENSITIVITY, {k});
        Command(CMD_SET_E_GAIN_STAGES, {0, 1, 1}); // potential gain 100
        const int ticks = static_cast<int>(t.seconds / 2e-6);
        const Bytes a = Measure(53, {4096, 1024, 2, ticks, 0, t.reload, t.prescale, 0, 0, 0, 65336, 0});
        ASSERT_EQ(a.size(), 50u) << cell.name;
        auto q = [&](int ch, int i) {
            const double s = static_cast<double>(Le(a, static_cast<size_t>(ch * 24 + i * 6), 6));
            return ((s / ticks / 1024) - 32768) * 10.0 / 32768 / 4 / 1.0;
        };
        const double in1 = q(0, 0) + q(0, 1) - q(0, 2) - q(0, 3), qu1 = q(0, 0) - q(0, 1) - q(0, 2) + q(0, 3);
        const double in2 = q(1, 0) + q(1, 1) - q(1, 2) - q(1, 3), qu2 = q(1, 0) - q(1, 1) - q(1, 2) + q(1, 3);
        const double sens = std::pow(10.0, -k);
        ExpectNear(ZFromPhasors(-in1 * sens, -qu1 * sens, in2 / 100, qu2 / 100), model, cell.name);
        // The peak bytes are the high bytes of the current's extremes.
        const double peak = A / std::abs(model) / sens;
        EXPECT_NEAR((a[48] * 256.0 - 32768) * 10 / 32768, peak, 0.04 + peak * 0.02) << cell.name;

        // Command 54: five-byte sums divided by the cycle count, the peaks as two words.
        const Bytes b = Measure(54, {4096, 1024, 2, ticks, 0, t.reload, t.prescale, 0, 0, 0, 65336, 0});
        ASSERT_EQ(b.size(), 44u) << cell.name;
        auto q54 = [&](size_t at) {
            return ((static_cast<double>(Le(b, at, 5)) / 2 / 1024) - 32768) * 10.0 / 32768 / 4;
        };
        const double i54 = q54(0) + q54(5) - q54(10) - q54(15), iq54 = q54(0) - q54(5) - q54(10) + q54(15);
        const double e54 = q54(24) + q54(29) - q54(34) - q54(39), eq54 = q54(24) - q54(29) - q54(34) + q54(39);
        ExpectNear(ZFromPhasors(-i54 * sens, -iq54 * sens, e54 / 100, eq54 / 100), model,
                   std::string(cell.name) + " command 54");
        EXPECT_NEAR((static_cast<double>(Le(b, 20, 2)) - 32768) * 10 / 32768, peak, 0.01 + peak * 0.02) << cell.name;
        EXPECT_NEAR((static_cast<double>(Le(b, 22, 2)) - 32768) * 10 / 32768, -peak, 0.01 + peak * 0.02) << cell.name;
    }
}

// The FT run below 100 Hz: command 55 plays the inverted single sine of 5120 entries.
TEST_F(AcEmulatorTest, QuarterSumsOf55GiveTheCellsImpedance)
{
    const double A = 0.01 / 0.70710677;
    uint16_t range;
    double step;
    Range(8 * A, range, step);
    std::vector<uint16_t> table(5220);
    for (size_t j = 1; j <= table.size(); ++j) {
        const float s = std::sin(static_cast<float>(j) / 5120.0f * 2.0f * 3.1415927f) * static_cast<float>(A);
        table[j - 1] = static_cast<uint16_t>(std::trunc(32768 - s / step + 0.001));
    }
    for (const CellCase& cell : kCells) {
        UseCell(cell);
        Upload(23232, table, 495);
        Potentiostat(range);
        const double f = 9.765625 / 1.78;
        const Timer t = TimerWords(1.78 * 2e-5);
        const double hz = 1.0 / (5120 * t.seconds);
        ASSERT_NEAR(hz, f, f * 0.01);
        const Cx model = cell.z(hz);
        const int k = SensitivityFor(A / std::abs(model));
        Command(CMD_SET_SENSITIVITY, {k});
        std::vector<int64_t> group(37, 0);
        group[acword::kGroupTimerReload] = t.reload;
        group[acword::kGroupTimerPrescale] = t.prescale;
        group[acword::kGroupTableCount] = 5120;
        group[acword::kGroupPeriods] = 2;
        group[acword::kGroupConvCount] = 8;
        group[acword::kGroupConvCountHigh] = 3;
        group[acword::kGroupAcqTableAddress] = 23232;
        group[acword::kGroupAcqTableStep] = 1;
        group[acword::kGroupAcqSampleStep] = 1280;
        const Bytes a = Measure(55, group);
        ASSERT_EQ(a.size(), 24u) << cell.name;
        double q[4];
        for (int i = 0; i < 4; ++i)
            q[i] = ((static_cast<double>(Le(a, static_cast<size_t>(i * 5), 5)) / 2) / 1280 - 32768) * 10.0 / 32768 / 4;
        const double sens = std::pow(10.0, -k);
        const double n = -sens * (q[0] + q[1] - q[2] - q[3]), o = -sens * (q[0] - q[1] - q[2] + q[3]);
        const Cx z(A * 0.63661999 * n / (n * n + o * o), -A * 0.63661999 * o / (n * n + o * o));
        ExpectNear(z, model, cell.name);
    }
}

// The FT decades: the multi-sine, current pass and potential pass of command 56.
TEST_F(AcEmulatorTest, RecordsOf56GiveTheCellsImpedanceAtEveryTone)
{
    const int bins[12] = {99, 83, 68, 56, 47, 38, 32, 26, 22, 18, 15, 12};
    const int phases[12] = {75, 282, 145, 211, 47, 345, 184, 258, 310, 106, 324, 12};
    const double A = 0.005 / 0.70710677;
    uint16_t range;
    double step;
    Range(8 * A, range, step);
    std::vector<uint16_t> table(5121);
    for (size_t j = 1; j <= table.size(); ++j) {
        float s = 0;
        for (int k = 0; k < 12; ++k)
            s += std::sin(static_cast<float>(j) * bins[k] * 0.0012271845f + phases[k] * 0.017453292f) *
                 static_cast<float>(A);
        table[j - 1] = static_cast<uint16_t>(std::trunc(32768 - s / step + 0.001));
    }
    for (const CellCase& cell : kCells) {
        UseCell(cell);
        Upload(0, table, 2475);
        Potentiostat(range);
        const Timer t = TimerWords(2e-6); // the 1-10 kHz decade
        const double f0 = 1.0 / (5120 * t.seconds);
        const Cx zMax = cell.z(bins[11] * f0);
        const int k = SensitivityFor(7 * A / std::abs(zMax));
        Command(CMD_SET_SENSITIVITY, {k});
        std::vector<int64_t> group(37, 0);
        group[acword::kGroupTimerReload] = t.reload;
        group[acword::kGroupTimerPrescale] = t.prescale;
        group[acword::kGroupTableCount] = 1024;
        group[acword::kGroupTableAddress] = 10;
        group[acword::kGroupPeriods] = 64;
        group[acword::kGroupConvCount] = 1;
        group[acword::kGroupAcqTableAddress] = 0;
        group[acword::kGroupAcqSampleStep] = 5;
        group[acword::kGroupAcqTableLength] = 5120;
        auto record = [&](const Bytes& a, double scale) {
            std::vector<double> v(1024);
            for (size_t s = 0; s < v.size(); ++s)
                v[s] = (static_cast<double>(Le(a, s * 4, 4)) / scale - 32768) * 10.0 / 32768;
            return v;
        };
        const Bytes cur = Measure(56, group);
        ASSERT_EQ(cur.size(), 4096u) << cell.name;
        const std::vector<double> i = record(cur, 63.0 * 10);
        // The pre-test (52) gives the extremes of the same readings.
        const Bytes pre = Measure(52, group);
        ASSERT_EQ(pre.size(), 4u) << cell.name;
        EXPECT_NEAR((static_cast<double>(Le(pre, 0, 2)) - 32768) * 10 / 32768, *std::max_element(i.begin(), i.end()),
                    0.001);
        EXPECT_NEAR((static_cast<double>(Le(pre, 2, 2)) - 32768) * 10 / 32768, *std::min_element(i.begin(), i.end()),
                    0.001);
        Command(48);
        Command(CMD_SET_GAIN_STAGES, {0, 1, 1}); // potential gain 100 on channel 1
        group[acword::kGroupTableAddress] = 1;
        const std::vector<double> e = record(Measure(56, group), 63.0);
        Command(47);
        Command(CMD_SET_GAIN_STAGES, {0, 0, 0});
        const double sens = std::pow(10.0, -k);
        for (int tone = 0; tone < 12; ++tone) {
            Cx fi, fe;
            for (size_t s = 0; s < 1024; ++s) {
                const Cx w = std::polar(1.0, -2 * kPi * bins[tone] * static_cast<double>(s) / 1024);
                fi += -i[s] * sens * w;
                fe += e[s] / 100 * w;
            }
            ExpectNear(fe / fi, cell.z(bins[tone] * f0), std::string(cell.name) + " tone " + std::to_string(tone));
        }
    }
}

// Sine generator words for an amplitude (V rms) and frequency, as the run sets them.
std::vector<int64_t> Generator(double rms, double hz, double& realised)
{
    const bool fine = rms < 0.1 && hz < 10000;
    const double a = fine ? 10 * rms : rms;
    const int64_t amp = static_cast<int64_t>(std::trunc(static_cast<float>(a * 1.414) * 4095.0));
    int64_t first = 1, on = 0, reload = 0;
    double clock = 50e6;
    if (hz <= 100) first = 10, clock = 5e6;
    const int64_t p = static_cast<int64_t>(std::trunc(hz / (clock / 268435456.0) + 0.001));
    realised = clock / 268435456.0 * static_cast<double>(p);
    return {reload, on, first, p % 16384, p / 16384, amp, fine ? 0 : 1};
}

// FFT records of commands 99 (bands 1 to 3) and 100 (band 4).
TEST_F(AcEmulatorTest, RecordsOf99And100GiveTheCellsImpedance)
{
    for (const CellCase& cell : kCells) {
        UseCell(cell);
        Potentiostat(4);
        for (uint16_t code : {99, 100}) {
            double hz = 0;
            const bool band4 = code == 100;
            std::vector<int64_t> words = Generator(0.01, band4 ? 500.0 : 4900.0, hz);
            const int n = band4 ? 1024 : 2048;
            double ts = 0.0002;
            if (band4) {
                const Timer t = TimerWords(0.0002);
                words.insert(words.end(), {n, 1, 4, t.reload, t.prescale, 0, 0, 1, 0, 2});
            } else {
                // The divider from 100 up that makes the record hold the most nearly whole
                // number of periods.
                int best = 100;
                double bestErr = 1;
                for (int d = 100; d < 255; ++d) {
                    const double c = hz * n * d / 50e6;
                    const double err = std::abs(c - std::round(c)) / c;
                    if (err < bestErr) bestErr = err, best = d;
                }
                ts = best / 50e6;
                words.insert(words.end(), {n, 65516, 0, 1, 2, 1, 32, best, 0, 0});
            }
            const Cx model = cell.z(hz);
            const double peak = words[5] / 4095.0 * 0.1;
            const int k = SensitivityFor(peak / std::abs(model));
            Command(CMD_SET_SENSITIVITY, {k});
            Command(CMD_SET_E_GAIN_STAGES, {0, 1, 1});
            const Bytes a = Measure(code, words);
            ASSERT_EQ(a.size(), static_cast<size_t>(n) * 6) << cell.name;
            const double cycles = band4 ? 4 : 32;
            Cx fi, fe;
            const int bin = static_cast<int>(std::lround(hz * n * ts));
            for (int s = 0; s < n; ++s) {
                const size_t at1 = band4 ? static_cast<size_t>(s) * 6 : static_cast<size_t>(s) * 3;
                const size_t at2 = band4 ? at1 + 3 : static_cast<size_t>(n + s) * 3;
                const double v1 = (static_cast<double>(Le(a, at1, 3)) / cycles - 32768) * 10.0 / 32768;
                const double v2 = (static_cast<double>(Le(a, at2, 3)) / cycles - 32768) * 10.0 / 32768;
                const Cx w = std::polar(1.0, -2 * kPi * bin * s / n);
                fi += -v1 * std::pow(10.0, -k) * w;
                fe += v2 / 100 * w;
            }
            ExpectNear(ZFromPhasors(fi.real(), fi.imag(), fe.real(), fe.imag()), model,
                       std::string(cell.name) + " command " + std::to_string(code));
        }
    }
}

// The galvanostatic run: reference on the internal 1 kohm with the cell off, then the point.
TEST_F(AcEmulatorTest, ResponseSumsOf59GiveTheCellsImpedanceScaledByTheReference)
{
    const double A = 1.5710919;
    std::vector<uint16_t> table(4100);
    for (size_t j = 0; j < table.size(); ++j)
        table[j] = static_cast<uint16_t>(std::trunc(32768 - A * std::sin(2 * kPi * j / 4000) / 0.0001 + 0.001));
    std::vector<uint16_t> table3(500);
    for (size_t j = 0; j < table3.size(); ++j)
        table3[j] = static_cast<uint16_t>(std::trunc(32768 - A * std::sin(2 * kPi * j / 400) / 0.0001 + 0.001));
    for (const CellCase& cell : kCells) {
        UseCell(cell);
        Command(CMD_CELL_OFF);
        Upload(0, table, 62843);
        Command(CMD_SET_E_RANGE, {1});
        Command(CMD_SET_RANGES, {1, 1});
        Command(CMD_GALVANOSTAT_ON, {5});
        Command(CMD_SET_GAIN_STAGES, {0, 0, 1}); // G = 10
        // Reference: one 100 Hz period per table, 100 cycles, scale 100.
        auto response = [&](const Timer& t, int cycles, int sens) {
            Command(48);
            const Bytes a = Measure(59, {4000, 1000, cycles, 1, 0, t.reload, t.prescale, 0, 0, 1, 0, 0});
            EXPECT_EQ(a.size(), 24u);
            double q[4];
            for (int i = 0; i < 4; ++i)
                q[i] = ((static_cast<double>(Le(a, static_cast<size_t>(i * 5), 5)) / cycles / 1000) - 32768) * 10.0 /
                       32768 / 4;
            const double ua = -(q[0] + q[1] - q[2] - q[3]) / 10, ub = -(q[0] - q[1] - q[2] + q[3]) / 10;
            return ZFromPhasors(std::pow(10.0, -sens), 0, ua, ub);
        };
        const Cx ref = response(TimerWords(1.0 / (4000 * 100.0)), 100, 5);
        const double kScale = std::abs(ref) / 1000;
        EXPECT_NEAR(std::arg(ref) * 180 / kPi, 0.0, 0.5) << cell.name;
        Command(CMD_CELL_ON);
        const Timer t = TimerWords(1.0 / (4000 * 10.0));
        const double hz = 1.0 / (4000 * t.seconds);
        const Cx model = cell.z(hz);
        // The current range that keeps the amplified response near 3 V.
        const int sens = std::clamp(static_cast<int>(std::ceil(std::log10(A * std::abs(model) * 10 / 3))), 0, 9);
        Command(CMD_SET_SENSITIVITY, {sens});
        ExpectNear(response(t, 2, sens) / kScale, model, cell.name);

        // Band 3: command 58 plays table 3 (400 entries a period at 32768) at 1 kHz.
        Upload(32768, table3, 62843);
        const Timer t3 = TimerWords(1.0 / (400 * 1000.0));
        const double hz3 = 1.0 / (400 * t3.seconds);
        const Cx model3 = cell.z(hz3);
        const int sens3 = std::clamp(static_cast<int>(std::ceil(std::log10(A * std::abs(model3) * 10 / 3))), 0, 9);
        Command(CMD_SET_SENSITIVITY, {sens3});
        auto quarterSums = [&]() -> Cx {
            Command(48);
            const Bytes a = Measure(58, {400, 32768, 20, 25, 4, t3.reload, t3.prescale, 0, 0, 1, 0, 0});
            EXPECT_EQ(a.size(), 20u) << cell.name;
            if (a.size() != 20u) return {};
            double q[4];
            for (int k = 0; k < 4; ++k)
                q[k] =
                    ((static_cast<double>(Le(a, static_cast<size_t>(k * 5), 5)) / 20 / 25) - 32768) * 10.0 / 32768 / 4;
            const double ua = -(q[0] + q[1] - q[2] - q[3]) / 10 / kScale,
                         ub = -(q[0] - q[1] - q[2] + q[3]) / 10 / kScale;
            return ZFromPhasors(std::pow(10.0, -sens3), 0, ua, ub);
        };
        // The ideal path reads the cell; the galvanostat's own path lags at 1 kHz by 2.8 degrees
        // on the ranges 0 .. 5 and 1.4 on the smaller ones, without a gain of its own there.
        ins_.State().ac.galvanostatFrontEndLag = false;
        ExpectNear(quarterSums(), model3, std::string(cell.name) + " command 58");
        ins_.State().ac.galvanostatFrontEndLag = true;
        const double lag = sens3 >= 6 ? 1.4 : 2.8;
        ExpectNear(quarterSums(), model3 * std::polar(1.0, -lag * kPi / 180),
                   std::string(cell.name) + " command 58 through the lag");
    }
}

TEST_F(AcEmulatorTest, ThrottledUploadIsAnsweredAfterItsBytesCrossedTheLine)
{
    AcOptions o;
    o.throttleUploads = true;
    o.hardwareOption = 22;
    std::string error;
    ASSERT_TRUE(ApplyAcOptions(o, CellParams{}, 19200, 1.0, ins_, error)) << error;
    EXPECT_EQ(Command(CMD_QUERY_HARDWARE_OPTION), Bytes{22});
    // 1000 words and the frame: about 2000 bytes, a second at 19200 baud.
    EXPECT_TRUE(Upload(0, std::vector<uint16_t>(1000, 32768), 77).empty());
    EXPECT_TRUE(ins_.Producing());
    emu_ += 1000;
    ins_.Tick(++now_, emu_);
    EXPECT_TRUE(ins_.TakeOutput().empty());
    emu_ += 100;
    ins_.Tick(++now_, emu_);
    EXPECT_EQ(ins_.TakeOutput().size(), 1u);
    EXPECT_EQ(Command(67), (Bytes{77, 0}));
}

TEST_F(AcEmulatorTest, UploadGivenUpWhenTheSenderFallsSilent)
{
    Command(CMD_LOAD_SINE_TABLE, {10, 0, 1234});
    Feed({0x00, 0x80, 0x00, 0x80});
    emu_ += 2500; // more than two seconds of silence
    EXPECT_EQ(Command(67), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(ins_.State().ac.uploadsCut, 1);
}

TEST_F(AcEmulatorTest, FaultsOfTheAnswersAndTheConverter)
{
    UseCell(kCells[0]);
    Potentiostat(4);
    const Timer t = TimerWords(1.0 / (4096 * 10.0));
    const std::vector<int64_t> words = {4096, 1024, 1, 12, 0, t.reload, t.prescale, 0, 0, 0, 65336, 0};
    ins_.State().ac.answerLengthError = 3;
    EXPECT_EQ(Measure(53, words).size(), 47u);
    ins_.State().ac.answerLengthError = -2;
    EXPECT_EQ(Measure(53, words).size(), 52u);
    ins_.State().ac.answerLengthError = 0;
    // Overload: the current's extremes sit at the converter's ends.
    ins_.State().ac.overload = true;
    const Bytes over = Measure(54, words);
    EXPECT_EQ(Le(over, 20, 2), 65535u);
    ins_.State().ac.overload = false;
    // A DC offset of 1.5 V on the converter output, read by command 7 on channel 0.
    ins_.State().ac.dcOffsetVolts = 1.5;
    Bytes sum = Command(CMD_READ_ADC_SUM, {0, 100});
    ASSERT_EQ(sum.size(), 4u);
    EXPECT_NEAR((static_cast<double>(Le(sum, 0, 4)) / 100 - 32768) * 10 / 32768, 1.5, 0.001);
}

TEST_F(AcEmulatorTest, ShortedCellDrivesTheConverterToItsEnds)
{
    UseCell({"short", "r:1e-12", ZResistor});
    Potentiostat(4);
    std::vector<uint16_t> table(4196);
    for (size_t j = 0; j < table.size(); ++j)
        table[j] = static_cast<uint16_t>(32768 + 9000 * std::sin(2 * kPi * static_cast<double>(j) / 4096));
    Upload(0, table, 1);
    const Timer t = TimerWords(1.0 / (4096 * 10.0));
    const Bytes b = Measure(54, {4096, 1024, 1, 12, 0, t.reload, t.prescale, 0, 0, 0, 65336, 0});
    ASSERT_EQ(b.size(), 44u);
    EXPECT_EQ(Le(b, 20, 2), 65535u);
    EXPECT_EQ(Le(b, 22, 2), 0u);
}

TEST_F(AcEmulatorTest, DcLeakIsCancelledByTheCurrentBias)
{
    AcCellOptions o;
    o.spec = "r:1000";
    o.leakOhm = 10000;
    std::string error;
    ASSERT_TRUE(ins_.State().ac.cell.Configure(o, CellParams{}, error)) << error;
    Potentiostat(1);
    Command(CMD_SET_E1, {32768 + 5000}); // 0.5 V in range 1
    Command(CMD_SET_CELL_CONFIG, {5});   // 1e-5 A/V, no stages
    auto level = [&] {
        const Bytes b = Command(CMD_READ_ADC_SUM, {0, 200});
        return (static_cast<double>(Le(b, 0, 4)) / 200 - 32768) * 10 / 32768;
    };
    EXPECT_NEAR(level(), 5.0, 0.001); // 0.5 V / 10 kohm = 50 uA at 10 uA/V
    const int64_t code = static_cast<int64_t>(-5.0 * 32767 / 10 / 1.02564 + 32768 + 0.1);
    Command(CMD_SET_I_BIAS, {code});
    EXPECT_NEAR(level(), 0.0, 0.001);
    // The stages amplify the residue.
    Command(CMD_SET_CELL_CONFIG, {5 + 16});
    EXPECT_NEAR(level(), 0.0, 0.01);
}

} // namespace
} // namespace qrx::emulator
