// The probe's impedance at one frequency: the bands, bins, sensitivity codes, search tables
// and phase rules as data; the sensitivity search driven by scripted range checks; the
// measurement end to end against the emulated cell (R, series RC and R with a parallel RC, one
// frequency per band, against their closed forms) and the constant-impedance measurement's
// frames.
#include "secm_fixture.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "link/instr_command_code.h"
#include "run/ac/ac_measure_point.h"
#include "run/secm/secm_impedance.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using Band = ProbeImpedanceBand;

// ---- data ----------------------------------------------------------------------------------

TEST(ProbeImpedanceData, Bands)
{
    const struct {
        float hz;
        Band band;
    } cases[] = {{999.0f, Band::None},      {999.1f, Band::Low},     {10000.0f, Band::Low},    {10000.5f, Band::Middle},
                 {100000.0f, Band::Middle}, {100000.5f, Band::High}, {1000000.0f, Band::High}, {1.0f, Band::None}};
    for (const auto& c : cases) EXPECT_EQ(ProbeImpedanceBandOf(c.hz), c.band) << c.hz;
}

TEST(ProbeImpedanceData, SeedCodes)
{
    const struct {
        float seed, amplitude;
        Band band;
        float hz;
        int code;
    } cases[] = {
        {1e4f, 0.01f, Band::Middle, 50000.0f, 5},                                        // ln / 2.30259 + 1.6 = 5.6
        {1e4f, 0.2f, Band::Middle, 50000.0f, 4},                                         // one less above 0.15 V
        {2e6f, 0.01f, Band::Low, 4000.0f, 7},                                            // 7.9, limit 7 below 5000 Hz
        {2e6f, 0.01f, Band::Low, 5000.0f, 7},                                            // and at exactly 5000 Hz
        {2e6f, 0.01f, Band::Low, 6000.0f, 6},                                            // limit 6 above it
        {2e6f, 0.01f, Band::High, 150000.0f, 6},  {0.01f, 0.01f, Band::Low, 2000.0f, 0}, // -0.4 truncated toward zero
        {1e-6f, 0.01f, Band::Low, 2000.0f, 0},                                           // below 0: at least 0
        {1e20f, 0.01f, Band::Low, 2000.0f, 7}, // an overload reading: the limit
    };
    for (const auto& c : cases)
        EXPECT_EQ(SeedSensitivityCode(c.seed, c.amplitude, SeedCodeLimit(c.band, c.hz)), c.code)
            << c.seed << " " << c.hz;
}

TEST(ProbeImpedanceData, ExpectedBins)
{
    // D = 90: dt = 1.8e-6 s, fs = 555555.6 Hz; 150 kHz lies below fs / 2.
    ExpectedBin b = ExpectedProbeBin(150000.0f, 90.0f / 5e7f, 2048);
    EXPECT_EQ(b.bin, 553);
    EXPECT_FALSE(b.alias);
    EXPECT_TRUE(b.usable);
    // D = 100 (fs = 500 kHz), 300 kHz: the alias at 200 kHz, trunc(819.2 + 0.5).
    b = ExpectedProbeBin(300000.0f, 100.0f / 5e7f, 2048);
    EXPECT_EQ(b.bin, 819);
    EXPECT_TRUE(b.alias);
    EXPECT_TRUE(b.usable);
    // Within half a bin of fs (a bin is 244 Hz wide here): bin 0, which cannot be measured.
    b = ExpectedProbeBin(500100.0f, 100.0f / 5e7f, 2048);
    EXPECT_EQ(b.bin, 0);
    EXPECT_FALSE(b.usable);
}

TEST(ProbeImpedanceData, ExpectedCurrentCodes)
{
    const struct {
        float amplitude, ohm;
        int code;
    } cases[] = {
        {0.01f, 1e5f, 6},  // x = 1e-6
        {0.01f, 1e6f, 7},  // x exactly 1e-7
        {0.01f, 9e5f, 6},  // x = 1.1e-7
        {0.5f, 1.0f, 0},   // x = 5 > 1
        {0.01f, 1e15f, 12} // x = 1e-13
    };
    for (const auto& c : cases) EXPECT_EQ(ExpectedCurrentCode(c.amplitude, c.ohm), c.code) << c.ohm;
}

TEST(ProbeImpedanceData, PhaseAndOverload)
{
    EXPECT_FLOAT_EQ(WrapPhaseOnce(190.0f), -170.0f);
    EXPECT_FLOAT_EQ(WrapPhaseOnce(-200.0f), 160.0f);
    EXPECT_FLOAT_EQ(WrapPhaseOnce(-180.0f), -180.0f);
    auto phasor = [](double mag, double deg) { return std::polar(mag, deg * 3.14159265358979 / 180.0); };
    // Potential at 190 degrees, current at 0: -170; |Z| = 2 / 0.5.
    const auto v = phasor(2.0, 190.0), i = phasor(0.5, 0.0);
    ProbeImpedance z =
        ProbeImpedanceOf(float(i.real()), float(i.imag()), float(v.real()), float(v.imag()), false, 1e20f);
    EXPECT_NEAR(z.phase, -170.0f, 1e-3f);
    EXPECT_NEAR(z.zmag, 4.0f, 1e-5f);
    EXPECT_NEAR(z.zre, 4.0 * std::cos(-170.0 * 3.14159265358979 / 180.0), 1e-4);
    // Reversed (the alias): the current's phase less the potential's, 40 - (-30) = 70.
    const auto v2 = phasor(1.0, -30.0), i2 = phasor(1.0, 40.0);
    z = ProbeImpedanceOf(float(i2.real()), float(i2.imag()), float(v2.real()), float(v2.imag()), true, 1e20f);
    EXPECT_NEAR(z.phase, 70.0f, 1e-3f);
    // No current at the bin: an overload reading, finite and flagged.
    z = ProbeImpedanceOf(0.0f, 0.0f, 1.0f, 0.0f, false, 1e20f);
    EXPECT_TRUE(z.overload);
    EXPECT_EQ(z.zmag, 1e20f);
    EXPECT_TRUE(std::isfinite(z.zre));
    EXPECT_TRUE(std::isfinite(z.zim));
}

TEST(ProbeImpedanceData, TiedBinsKeepTheEarlierOne)
{
    // P(k - 1) = P(k) > P(k + 1): bin k - 1, never a value left from an earlier pick.
    CRunEngine e;
    float* re = e.Buffer(kBufWork1);
    float* im = e.Buffer(kBufWork2);
    e.m_fBinRe = 99.0f;
    e.m_fBinIm = 99.0f;
    re[9] = 3.0f;
    im[9] = 4.0f;
    re[10] = 5.0f;
    re[11] = 1.0f;
    e.m_iFftBin = 10;
    e.PickFundamentalBin(64);
    EXPECT_EQ(e.m_fBinRe, 3.0f);
    EXPECT_EQ(e.m_fBinIm, 4.0f);
}

TEST(ProbeImpedanceData, SearchTables)
{
    // L and P by band and code, a second transcription of the limits.
    const struct {
        Band band;
        int code;
        bool scanFirst;
        float l, p;
    } limits[] = {
        {Band::High, 0, false, 0.249f, 0.01f},   {Band::High, 3, false, 2.49f, 0.1f},
        {Band::Middle, 0, true, 0.1245f, 0.01f}, {Band::Middle, 1, false, 1.245f, 0.1f},
        {Band::Middle, 4, true, 1.25f, 0.1f},    {Band::Low, 0, false, 0.249f, 0.025f},
        {Band::Low, 1, false, 2.49f, 0.25f},     {Band::Low, 5, true, 4.0f, 0.5f},
    };
    for (const auto& c : limits) {
        const SearchLimits l = ProbeSearchLimits(c.band, c.code, c.scanFirst);
        EXPECT_FLOAT_EQ(l.overload, c.l) << int(c.band) << " " << c.code;
        EXPECT_FLOAT_EQ(l.small, c.p) << int(c.band) << " " << c.code;
    }
    const struct {
        bool imaging, first;
        Band band;
        bool probe;
        int shift, signal;
        bool after;
        int afterShift, cap, floor;
    } variants[] = {
        {false, true, Band::High, false, 0, 0, false, 0, 5, 0},
        {false, true, Band::Middle, true, -3, 0, true, -3, 5, 0},
        {false, true, Band::Low, true, -1, 0, true, -1, 7, 1},
        {true, true, Band::High, false, 0, 0, false, 0, 5, 0},
        {true, true, Band::Middle, true, -2, 0, true, -3, 6, 0},
        {true, true, Band::Low, true, -1, 1, true, -1, 6, 0},
        {false, false, Band::High, false, 0, 0, false, 0, 7, 0},
        {true, false, Band::Middle, true, -2, 1, false, 0, 6, 0},
        {false, false, Band::Low, true, -1, 0, false, 0, 7, 0},
    };
    for (const auto& c : variants) {
        const SearchVariant v = ProbeSearchVariant(c.imaging, c.first, c.band);
        EXPECT_EQ(v.probe.set, c.probe);
        if (c.probe) {
            EXPECT_EQ(v.probe.shift, c.shift);
            EXPECT_EQ(v.probe.signal, c.signal);
        }
        EXPECT_EQ(v.after.set, c.after);
        if (c.after) { EXPECT_EQ(v.after.shift, c.afterShift); }
        EXPECT_EQ(v.cap, c.cap);
        EXPECT_EQ(v.floor, c.floor);
    }
}

TEST(ProbeImpedanceData, ScanPlans)
{
    const struct {
        float travel, incr, planned;
        int count;
    } cases[] = {
        {-100.0f, 1.0f, 1.0f, 100},    {50000.0f, 1.0f, 2.0f, 25000}, {10.0f, 3.0f, 3.0f, 3},
        {-320.0f, 80.0f, 80.0f, 4},    {0.5f, 1.0f, 1.0f, 0},         {10.0f, 0.0f, 0.0f, 0},
        {32000.0f, 1.0f, 2.0f, 16000},
    };
    for (const auto& c : cases) {
        const ProbeScanPlan p = PlanProbeScan(c.travel, c.incr);
        EXPECT_FLOAT_EQ(p.incr, c.planned) << c.travel << " / " << c.incr;
        EXPECT_EQ(p.count, c.count) << c.travel << " / " << c.incr;
    }
}

// ---- the search over scripted range checks --------------------------------------------------

struct ScriptedChecks {
    std::vector<RangeCheck> answers; // the last one repeats
    std::vector<int> codes;          // the code of every pass
    bool operator()(int code, RangeCheck& r)
    {
        codes.push_back(code);
        r = answers[std::min(codes.size(), answers.size()) - 1];
        return true;
    }
};

constexpr RangeCheck kOverload{3.0f, -3.0f, 0.0f}; // 6 V peak to peak
constexpr RangeCheck kSmall{0.001f, -0.001f, 0.0f};

TEST(ProbeImpedanceSearch, OverloadFallsToTheVariantsFloor)
{
    const Band low = Band::Low;
    // The scan curve's first low-band search stops at floor 1 ...
    ScriptedChecks s{{kOverload}, {}};
    int passes = 0;
    auto fn = [&](int c, RangeCheck& r) { return s(c, r); };
    EXPECT_EQ(SearchProbeSensitivity(low, ProbeSearchVariant(false, true, low), true, 4, passes, fn), 1);
    EXPECT_EQ(s.codes, (std::vector<int>{4, 3, 2, 1}));
    // ... the imaging's goes down to 0.
    s = {{kOverload}, {}};
    passes = 0;
    EXPECT_EQ(SearchProbeSensitivity(low, ProbeSearchVariant(true, true, low), false, 4, passes, fn), 0);
}

TEST(ProbeImpedanceSearch, AlternatingPassesEndOnTheEighthAtTheLowerCode)
{
    const Band middle = Band::Middle;
    ScriptedChecks s{{kOverload, kSmall, kOverload, kSmall, kOverload, kSmall, kOverload, kSmall, kOverload}, {}};
    int passes = 0;
    auto fn = [&](int c, RangeCheck& r) { return s(c, r); };
    EXPECT_EQ(SearchProbeSensitivity(middle, ProbeSearchVariant(false, true, middle), true, 4, passes, fn), 3);
    EXPECT_EQ(s.codes.size(), 8u);
    EXPECT_EQ(passes, 7);
    // A point after that search (seed 0): down on overload only, up no more.
    s = {{kOverload, kSmall}, {}};
    EXPECT_EQ(SearchProbeSensitivity(middle, ProbeSearchVariant(false, false, middle), false, 3, passes, fn), 2);
    EXPECT_EQ(s.codes, (std::vector<int>{3, 2}));
}

TEST(ProbeImpedanceSearch, SmallSignalsClimbToTheCapAndLargeOnesStop)
{
    const Band high = Band::High;
    ScriptedChecks s{{kSmall}, {}};
    int passes = 0;
    auto fn = [&](int c, RangeCheck& r) { return s(c, r); };
    // From 4 the cap 5 is reached on the second pass.
    EXPECT_EQ(SearchProbeSensitivity(high, ProbeSearchVariant(false, true, high), true, 4, passes, fn), 5);
    // A signal beyond L / 12 (2.49 / 12 = 0.2075 V) ends at once.
    s = {{{0.3f, -0.3f, 0.0f}}, {}};
    passes = 0;
    EXPECT_EQ(SearchProbeSensitivity(high, ProbeSearchVariant(false, true, high), true, 2, passes, fn), 2);
    EXPECT_EQ(s.codes.size(), 1u);
    // Six passes at most upward: from 0 with a cap of 7.
    s = {{kSmall}, {}};
    passes = 0;
    EXPECT_EQ(SearchProbeSensitivity(high, ProbeSearchVariant(false, false, high), false, 0, passes, fn), 6);
    // No reading (a stop): the code applied stays.
    passes = 0;
    EXPECT_EQ(SearchProbeSensitivity(high, ProbeSearchVariant(false, false, high), false, 3, passes,
                                     [](int, RangeCheck&) { return false; }),
              3);
}

// ---- against the emulated cell --------------------------------------------------------------

class ProbeImpedanceTest : public test::SecmTest {
protected:
    void BeginCell(const std::string& cell)
    {
        emulator::EmulatorOptions o;
        o.model = "Sm20";
        o.timeScale = 1e6;
        o.ac.cell.spec = cell;
        StartEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    std::unique_ptr<CRunEngine> Measuring(float hz)
    {
        auto e = Engine();
        e->m_nTechnique = TECH_PSC;
        e->m_nProbeScanKind = 3;
        e->m_nImpMode = 1;
        e->m_fFrequency = hz;
        e->m_fAmplitude = 0.01f;
        e->m_fProbeE = 0.0f;
        e->m_bAutoSens = 1;
        e->m_block.F(73) = 2e-6f;
        e->m_nLineFrequency = 50;
        e->SetRanges(1, 1);
        e->SetERange(1);
        return e;
    }
};

std::complex<double> ClosedForm(const std::string& cell, double hz)
{
    const std::complex<double> jw(0.0, 2.0 * 3.14159265358979323846 * hz);
    if (cell == "r:1000") return 1000.0;
    if (cell == "rc:1000,1e-7") return 1000.0 + 1.0 / (jw * 1e-7);
    // randles:100,1000,1e-8: 100 + 1000 || 10 nF
    return 100.0 + 1.0 / (1.0 / 1000.0 + jw * 1e-8);
}

TEST_F(ProbeImpedanceTest, EmulatedCellsInEveryBandFollowTheirClosedForms)
{
    for (const char* cell : {"r:1000", "rc:1000,1e-7", "randles:100,1000,1e-8"}) {
        BeginCell(cell);
        for (float hz : {1500.0f, 50000.0f, 150000.0f}) {
            auto e = Measuring(hz);
            e->CellOn();
            ASSERT_TRUE(e->SetUpImpedanceBand(nullptr, CRunEngine::ImpedanceRun::ScanCurve));
            e->ChooseImpedanceSensitivity(CRunEngine::ImpedanceRun::ScanCurve, true);
            ASSERT_TRUE(e->AcquireImpedancePoint(nullptr));
            // A second point with the sensitivity predicted from the first.
            e->ChooseImpedanceSensitivity(CRunEngine::ImpedanceRun::ScanCurve, false);
            ASSERT_TRUE(e->AcquireImpedancePoint(nullptr));
            const auto z = ClosedForm(cell, e->m_fFrequency);
            const auto& r = e->m_impReading;
            EXPECT_FALSE(r.overload);
            EXPECT_NEAR(r.zmag, std::abs(z), 0.01 * std::abs(z)) << cell << " at " << hz;
            EXPECT_NEAR(r.phase, std::arg(z) * 180.0 / 3.14159265358979323846, 1.0) << cell << " at " << hz;
            EXPECT_NEAR(r.seed, r.zmag, 1e-3 * r.zmag);
            e->CellOff();
        }
        EXPECT_TRUE(boxes_.boxes.empty());
        Emu(1).Stop();
    }
}

TEST_F(ProbeImpedanceTest, FrequenciesThatCannotBeMeasuredAreRefusedAtTheSetUp)
{
    BeginCell("r:1000");
    auto e = Measuring(500.0f);
    EXPECT_FALSE(e->SetUpImpedanceBand(nullptr, CRunEngine::ImpedanceRun::ScanCurve));
    EXPECT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_FALSE(e->AcquireImpedancePoint(nullptr));
    EXPECT_TRUE(Frames(99).empty());
}

// The constant-impedance measurement: the code from the expected current and the order of the
// band's filter, sensitivity and offset commands on the wire.
TEST_F(ProbeImpedanceTest, AtFrequencyFramesByBand)
{
    BeginCell("r:100000");
    const struct {
        float hz;
        bool filtersFirst;
    } cases[] = {{10000.0f, false}, {10000.5f, true}};
    for (const auto& c : cases) {
        auto e = Measuring(c.hz);
        e->m_fImpedanceSetOhm = 1e5f;
        e->CellOn();
        // The run's own set-up of the excitation and the sample count.
        ASSERT_TRUE(e->SetUpImpedanceBand(nullptr, CRunEngine::ImpedanceRun::ScanCurve));
        const size_t before = Frames().size();
        e->MeasureImpedanceAtFrequency(nullptr);
        auto all = Frames();
        const std::vector<emulator::ReceivedFrame> frames(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_NEAR(e->m_fImpZ, 1e5f, 1e3f) << c.hz;
        auto firstOf = [&](int code) {
            for (size_t k = 0; k < frames.size(); ++k)
                if (frames[k].code == code) return static_cast<int>(k);
            return -1;
        };
        const int filters = firstOf(CMD_SET_FILTERS), cell = firstOf(CMD_SET_CELL_CONFIG), record = firstOf(99);
        ASSERT_GE(filters, 0);
        ASSERT_GE(cell, 0);
        ASSERT_GE(record, 0);
        EXPECT_EQ(filters < cell, c.filtersFirst) << c.hz;
        EXPECT_LT(filters, record);
        ASSERT_EQ(frames[static_cast<size_t>(record)].words.size(), 17u);
        EXPECT_EQ(frames[static_cast<size_t>(record)].words[12], 2);  // data mode
        EXPECT_EQ(frames[static_cast<size_t>(record)].words[13], 63); // conversions
        // 0.01 V over 1e5 ohm: code 6, as resistor code and x10 stages.
        const uint16_t w = frames[static_cast<size_t>(cell)].words[0];
        EXPECT_EQ((w & 0x0F) + ((w >> 4) & 1) + ((w >> 5) & 1) + ((w >> 6) & 1), 6) << c.hz;
        // At the end: current bias 0 and the cell configuration again.
        ASSERT_GE(frames.size(), 2u);
        EXPECT_EQ(frames[frames.size() - 2].code, CMD_SET_I_BIAS);
        EXPECT_EQ(frames.back().code, CMD_SET_CELL_CONFIG);
        EXPECT_EQ(e->m_bDcOffsetComp, 1);
    }
}

// The impedance technique's measurement mode word (0, its multi-frequency mode, by default)
// leaves both probe measurements on the potential channel's gain.
TEST_F(ProbeImpedanceTest, TheImpedanceTechniquesModeWordLeavesBothMeasurementsAlone)
{
    BeginCell("r:100000");
    for (int mode : {0, 1}) {
        auto e = Measuring(20000.0f); // a potential gain of 10 at 10 mV
        e->m_nImpMode = mode;
        e->m_fImpedanceSetOhm = 1e5f;
        e->CellOn();
        ASSERT_TRUE(e->SetUpImpedanceBand(nullptr, CRunEngine::ImpedanceRun::Imaging));
        e->ChooseImpedanceSensitivity(CRunEngine::ImpedanceRun::Imaging, true);
        ASSERT_TRUE(e->AcquireImpedancePoint(nullptr));
        EXPECT_NEAR(e->m_impReading.zmag, 1e5f, 1e3f) << mode;
        // The constant-impedance measurement sets the potential's stages itself.
        e->SetEGainStages(0, 0, 0);
        e->MeasureImpedanceAtFrequency(nullptr);
        EXPECT_NEAR(e->m_fImpZ, 1e5f, 1e3f) << mode;
        EXPECT_EQ(e->m_nImpMode, mode);
        e->CellOff();
    }
}

} // namespace
} // namespace qrx
