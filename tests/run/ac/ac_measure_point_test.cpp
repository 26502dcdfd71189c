// Sine tables and one-frequency impedance points: the data rules as tables, the upload and the
// measurements end to end against the emulated instrument and its impedance cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "document/lb_doc.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "platform/clock/clock.h"
#include "platform/gfx/recording_backend.h"
#include "platform/ui/message_box.h"
#include "run/ac/ac_measure_point.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

// ---- data ---------------------------------------------------------------------------------------

TEST(SineTableData, AmplitudeCodesAndEntries)
{
    EXPECT_EQ(AmplitudeCodeFor(PeakOfRms(0.7f)), 29698);
    EXPECT_NEAR(PeakOfRms(0.7f), 0.98995, 1e-5);
    EXPECT_EQ(AmplitudeCodeFor(PeakOfRms(0.005f)), 212);
    EXPECT_NEAR(PeakOfRms(0.005f), 0.0070711, 1e-7);
    const float step = 0.0001f; // the 3.2767 V range
    for (int period : {4096, 61440}) {
        const float peak = PeakOfRms(0.7f);
        EXPECT_EQ(SineTableEntry(peak, 0, period, step), 32768);
        EXPECT_EQ(SineTableEntry(peak, period / 2, period, step), 32768);
        const double expected = std::trunc(static_cast<double>(peak) / static_cast<double>(step) + 32768.001);
        EXPECT_EQ(SineTableEntry(peak, period / 4, period, step), static_cast<uint16_t>(expected)) << period;
        EXPECT_LT(SineTableEntry(peak, 3 * period / 4, period, step), 32768 - 9000);
    }
    // A step that is not set, and a peak beyond the DAC, stay inside the 16-bit codes.
    EXPECT_EQ(SineTableEntry(1.0f, 1024, 4096, 0.0f), 65535);
    EXPECT_EQ(SineTableEntry(1.0f, 3072, 4096, 0.0f), 0);
    EXPECT_EQ(SineTableEntry(10.0f, 1024, 4096, 0.0001f), 65535);
}

TEST(SineTableData, SaturatingConversion)
{
    EXPECT_EQ(SaturatingTrunc(2.4), 2);
    EXPECT_EQ(SaturatingTrunc(-2.9), -2);
    EXPECT_EQ(SaturatingTrunc(std::nan("")), 0);
    EXPECT_EQ(SaturatingTrunc(1e30), 2147483647);
    EXPECT_EQ(SaturatingTrunc(-INFINITY), -2147483647 - 1);
}

TEST(QuadratureData, MeasuringCycles)
{
    struct Case {
        float f;
        int mains;
        int cycles;
        float hz;
    };
    // 25 Hz: 25 periods in 50 mains periods; 5 Hz: y = 10, q = 8; 1 Hz: q = 48; 0.1 Hz: q = 500.
    const Case cases[] = {
        {25.0f, 50, 25, 25.0f}, {5.0f, 50, 7, 6.25f},   {1.0f, 50, 2, 1.0416666f},
        {0.1f, 50, 1, 0.1f},    {25.0f, 60, 25, 25.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f << " Hz at " << c.mains << " Hz mains");
        const MeasuringCycles m = ChooseMeasuringCyclesFor(c.f, c.mains);
        EXPECT_EQ(m.cycles, c.cycles);
        EXPECT_NEAR(m.hz, c.hz, 1e-5f * c.hz);
    }
    // 7.3 Hz at 60 Hz mains: whole periods in whole mains periods, 1 to 2 s.
    const MeasuringCycles m = ChooseMeasuringCyclesFor(7.3f, 60);
    const double seconds = m.cycles / static_cast<double>(m.hz);
    EXPECT_NEAR(seconds * 60.0, std::round(seconds * 60.0), 1e-3);
    EXPECT_GE(seconds, 1.0 - 1e-6);
    EXPECT_LT(seconds, 2.0);
    EXPECT_NEAR(m.hz, 7.3f, 0.1f);
}

TEST(QuadratureData, IndexPrediction)
{
    struct Case {
        float z, offset, rms;
        int cap;
        bool decrease;
        int current, expected;
    };
    const Case cases[] = {
        {1000.0f, 2.4f, 0.005f, 0, false, 0, 5}, // 3 + 2.4
        {1000.0f, 2.7f, 0.005f, 0, false, 0, 5}, // 3 + 2.7
        {1000.0f, 2.7f, 0.2f, 0, false, 0, 4},   // one less above 0.15 V rms
        {0.001f, 2.7f, 0.005f, 0, false, 0, 0},  // log10 + c negative: 0, never below
        {0.0f, 2.7f, 0.005f, 0, false, 0, 0},    // no |Z| yet
        {NAN, 2.7f, 0.005f, 0, false, 0, 0},     // not a number
        {1e12f, 2.7f, 0.005f, 0, false, 0, 8},   // the band's highest
        {1e6f, 2.7f, 0.005f, 3, false, 0, 3},    // the overflow cap
        {1e6f, 2.7f, 0.005f, 0, true, 2, 2},     // the decrease flag keeps the present index
    };
    for (const Case& c : cases)
        EXPECT_EQ(PredictSensIndex(c.z, c.offset, c.rms, 8, c.cap, c.decrease, c.current), c.expected) << c.z;
}

TEST(FftData, GridPoints)
{
    struct Case {
        int band;
        float f;
        int index;
        float hz;
    };
    const Case cases[] = {
        {1, 524400.0f, 538, 525390.625f}, // 537 is not used
        {2, 97700.0f, 2002, 97753.906f},  // 2001 is not used
        {3, 4897.0f, 1004, 4902.34375f},  // 1003 is not used
        {1, 100000.0f, 102, 99609.375f},  {3, 1000.0f, 205, 1000.9766f},
    };
    for (const Case& c : cases) {
        const GridPoint g = FftGridPoint(c.band, c.f);
        EXPECT_EQ(g.index, c.index) << c.f;
        EXPECT_NEAR(g.hz, c.hz, 1e-3f) << c.f;
    }
    // Band 4 samples at 5 kHz with 1024 samples: multiples of 4.8828125 Hz, index = bin.
    for (float f : {100.0f, 251.0f, 999.0f}) {
        const GridPoint g = Band4GridPoint(f, 0.0002f);
        EXPECT_NEAR(g.hz, g.index * 4.8828125f, 1e-3f);
        EXPECT_LE(std::fabs(g.hz - f), 4.8828125f / 2 + 1e-3f);
    }
    EXPECT_EQ(RecordsAveraged(1, 1.0f), 63);
    EXPECT_EQ(RecordsAveraged(2, 4.0f), 63);
    EXPECT_EQ(RecordsAveraged(1, 0.5f), 32);
    EXPECT_EQ(RecordsAveraged(4, 1.0f), 5);
    EXPECT_EQ(RecordsAveraged(3, 0.0f), 1);
    EXPECT_FLOAT_EQ(Band1AmplitudeFactor(525390.625f), 1.39f);
    EXPECT_FLOAT_EQ(Band1AmplitudeFactor(100000.0f), 1.0f);
}

TEST(FftData, SampledBins)
{
    struct Case {
        float hz, period;
        int bin, folded;
        bool mirrored;
    };
    const Case cases[] = {
        {525390.625f, 100 / 5e7f, 1944, 972, true}, // r = 500 kHz doubled once: 2048 - 104
        {4902.34375f, 100 / 5e7f, 20, 20, false},
        {50000.0f, 600 / 5e7f, 819, 819, true},   // r = 83.3 kHz: mirrored at r - f
        {500000.0f, 50 / 5e7f, 1024, 1024, true}, // exactly half the rate: nothing to measure
    };
    for (const Case& c : cases) {
        const SampledBin b = SampledBinOf(c.hz, c.period, 2048);
        EXPECT_EQ(b.bin, c.bin) << c.hz;
        EXPECT_EQ(b.folded, c.folded) << c.hz;
        EXPECT_EQ(b.mirrored, c.mirrored) << c.hz;
    }
}

TEST(FftData, PickFundamentalBin)
{
    struct Case {
        std::vector<float> power; // as magnitudes on the real axis
        int k, expected;
    };
    const Case cases[] = {
        {{0, 5, 1, 1, 0}, 2, 1}, // strict maximum at k - 1
        {{0, 1, 5, 1, 0}, 2, 2}, // at k
        {{0, 1, 1, 5, 0}, 2, 3}, // at k + 1
        {{0, 4, 4, 1, 0}, 2, 1}, // P(k - 1) = P(k) > P(k + 1): k - 1
        {{0, 0, 0, 0, 0}, 2, 1}, // all zero: k - 1
        {{7, 1, 0, 0, 0}, 0, 0}, // k = 0: bins -1 and 0 are both bin 0
        {{0, 0, 0, 1, 3}, 4, 4}, // k = N - 1: bins N - 1 and N are both N - 1
        {{0, 0, 0, 0, 0}, 4, 3},
    };
    for (const Case& c : cases) {
        std::vector<float> im(c.power.size(), 0.0f);
        EXPECT_EQ(PickFundamentalBinOf(c.power.data(), im.data(), static_cast<int>(c.power.size()), c.k), c.expected);
    }
    // Through the engine: an all-zero spectrum takes bin k - 1's values, never the last call's.
    CRunEngine e;
    float* re = e.Buffer(kBufWork1);
    float* im = e.Buffer(kBufWork2);
    re[10] = 3.0f;
    im[10] = 4.0f;
    e.m_iFftBin = 10;
    e.PickFundamentalBin(64);
    EXPECT_EQ(e.m_fBinRe, 3.0f);
    EXPECT_EQ(e.m_fBinIm, 4.0f);
    re[10] = im[10] = 0.0f;
    e.PickFundamentalBin(64);
    EXPECT_EQ(e.m_fBinRe, 0.0f);
    EXPECT_EQ(e.m_fBinIm, 0.0f);
}

TEST(FftData, ImpedanceOfPhasors)
{
    // 1 V over 1 mA lagging by 45 degrees: 1 kohm at +45.
    const float c = std::sqrt(0.5f);
    ImpedanceValue v = ImpedanceOfPhasors(c * 1e-3f, -c * 1e-3f, 1.0f, 0.0f, false);
    ASSERT_TRUE(v.ok);
    EXPECT_NEAR(v.zmag, 1000.0f, 0.01f);
    EXPECT_NEAR(v.phase, 45.0f, 1e-3f);
    EXPECT_NEAR(v.zim, 707.1f, 0.1f);
    v = ImpedanceOfPhasors(c * 1e-3f, -c * 1e-3f, 1.0f, 0.0f, true);
    EXPECT_NEAR(v.phase, -45.0f, 1e-3f);
    // A zero current phasor, a zero potential phasor, values that are not finite: overload.
    EXPECT_FALSE(ImpedanceOfPhasors(0, 0, 1, 0, false).ok);
    EXPECT_FALSE(ImpedanceOfPhasors(1, 0, 0, 0, false).ok);
    EXPECT_FALSE(ImpedanceOfPhasors(NAN, 0, 1, 0, false).ok);
    EXPECT_FALSE(ImpedanceOfPhasors(1e-30f, 0, 1e30f, 0, false).ok);
    EXPECT_FALSE(ImpedanceOfPhasors(INFINITY, 0, 1, 0, false).ok);
}

// ---- against the emulator -----------------------------------------------------------------

class AcPointTest : public test::EmulatorPortsTest {
protected:
    void Start(const std::string& cell)
    {
        ResetCalibrationValues();
        ForgetSineTableSet();
        ClearRunControlFlags();
        platform::SetMessageBoxHost(&boxes_);
        emulator::EmulatorOptions o;
        o.hasRestPotential = true;
        o.restPotential = 0.0;
        // The program waits on a fake clock; the instrument's measuring time need not pass in
        // real time either.
        o.timeScale = 1e6;
        o.ac.cell.spec = cell;
        StartEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        e_.m_nModel = kModelNumberSm00;
        e_.m_link.m_nModel = kModelNumberSm00;
        e_.m_nTechnique = TECH_IMP;
        e_.m_nImpMode = 1;
        e_.m_fAmplitude = 0.005f;
        e_.m_block.F(73) = 2e-6f;
        e_.m_nLineFrequency = 50;
        e_.SetRanges(1, 1);
        e_.SetERange(1);
        e_.CellOn();
    }
    void TearDown() override
    {
        platform::SetMessageBoxHost(nullptr);
        ResetCalibrationValues();
        ForgetSineTableSet();
        ClearRunControlFlags();
        EmulatorPortsTest::TearDown();
    }
    void Settle()
    {
        ASSERT_TRUE(Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); }));
    }
    std::vector<emulator::ReceivedFrame> Frames()
    {
        Settle();
        return OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); });
    }
    std::vector<uint16_t> CodesSince(size_t from)
    {
        std::vector<uint16_t> codes;
        const auto all = Frames();
        for (size_t k = from; k < all.size(); ++k) codes.push_back(all[k].code);
        return codes;
    }
    std::vector<emulator::TableUpload> Uploads()
    {
        Settle();
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State().ac.uploads; });
    }
    std::vector<uint16_t> TableMemory()
    {
        Settle();
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State().ac.tables; });
    }
    std::complex<double> Model(double hz)
    {
        return OnInstrument(1, [hz](emulator::Instrument& i) { return i.State().ac.cell.Impedance(hz); });
    }
    int Upload(platform::DeviceContext* dc, SineTableKind kind = SineTableKind::SingleFrequency)
    {
        return e_.UploadSineTables(dc, kind, kSingleFrequencyTables, 2, PeakOfRms(e_.m_fAmplitude));
    }
    // One point measured as the run's first (with the ranging search) and, with `again`, a
    // second at the same frequency from the predicted index.
    CRunEngine::AcPointResult Measure(int band, float f, bool again = true, int forcedDivider = 0)
    {
        CRunEngine::AcPointSettings s;
        s.average = 1.0f;
        s.forcedDivider = forcedDivider;
        CRunEngine::AcBandState state;
        CRunEngine::AcPointResult r = e_.MeasureImpedancePoint(nullptr, band, f, s, state);
        if (again && r.status == CRunEngine::AcPointStatus::Measured)
            r = e_.MeasureImpedancePoint(nullptr, band, f, s, state);
        return r;
    }
    void ExpectModel(const CRunEngine::AcPointResult& r, double magTol, double phaseTol)
    {
        ASSERT_EQ(r.status, CRunEngine::AcPointStatus::Measured);
        ASSERT_FALSE(r.overload);
        const std::complex<double> z = Model(r.hz);
        EXPECT_NEAR(r.zmag / std::abs(z), 1.0, magTol) << r.zmag << " against " << std::abs(z);
        EXPECT_NEAR(r.phase, std::arg(z) * 180.0 / M_PI, phaseTol);
        EXPECT_NEAR(std::atan2(r.zim, r.zre), std::arg(z), phaseTol * M_PI / 180.0);
    }

    CRunEngine e_;
    test::RecordingBoxes boxes_;
};

TEST_F(AcPointTest, UploadSendsTheSetOnceAndKeepsItByCodeAndKind)
{
    Start("r:1000");
    e_.m_fAmplitude = 0.7f;
    platform::RecordingBackend backend;
    platform::DeviceContext dc(backend);
    ASSERT_EQ(Upload(&dc), 0);
    auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].count, 4196);
    EXPECT_EQ(uploads[0].address, 0);
    EXPECT_EQ(uploads[0].amplitudeCode, 29698);
    EXPECT_EQ(uploads[1].count, 61440);
    EXPECT_EQ(uploads[1].address, 4096);
    EXPECT_EQ(uploads[1].amplitudeCode, 29698);
    std::vector<std::string> texts;
    for (const auto& t : backend.Texts())
        if (t.find("remaining") == std::string::npos) texts.push_back(t);
    EXPECT_EQ(texts, (std::vector<std::string>{"Transmitting...  ", std::string(56, ' ')}));
    const auto mem = TableMemory();
    const double step = e_.m_block.F(102);
    EXPECT_EQ(mem[0], 32768);
    EXPECT_EQ(mem[2048], 32768);
    EXPECT_EQ(mem[1024], static_cast<uint16_t>(std::trunc(PeakOfRms(0.7f) / step + 32768.001)));
    EXPECT_EQ(mem[4096], 32768);
    EXPECT_EQ(mem[4096 + 30720], 32768);
    EXPECT_EQ(mem[4096 + 15360], mem[1024]);

    // The same amplitude again: command 67 and nothing more, no text.
    const size_t before = Frames().size();
    platform::RecordingBackend backend2;
    platform::DeviceContext dc2(backend2);
    ASSERT_EQ(Upload(&dc2), 0);
    const auto codes = CodesSince(before);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 67), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 23), 0);
    for (const auto& t : backend2.Texts()) EXPECT_EQ(t.find("Transmitting"), std::string::npos);
    EXPECT_EQ(Uploads().size(), 2u);

    // A set of another kind under the same code is sent again.
    ASSERT_EQ(e_.UploadSineTables(nullptr, SineTableKind::ImpedanceTime, kSingleFrequencyTables, 1, PeakOfRms(0.7f)),
              0);
    EXPECT_EQ(Uploads().size(), 3u);
    EXPECT_EQ(LastSineTableSet().kind, SineTableKind::ImpedanceTime);
}

TEST_F(AcPointTest, FirstTableRepeatsItsFirstHundredEntries)
{
    Start("r:1000");
    e_.m_fAmplitude = 0.005f;
    ASSERT_EQ(e_.UploadSineTables(nullptr, SineTableKind::Acv, kSingleFrequencyTables, 1, PeakOfRms(0.005f)), 0);
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].amplitudeCode, 212);
    const auto mem = TableMemory();
    for (int j = 0; j < 100; ++j) ASSERT_EQ(mem[4096 + j], mem[j]) << j;
    EXPECT_NE(mem[1024], mem[0]);
}

TEST_F(AcPointTest, SilentInstrumentDuringAnUploadEndsAtTheDeadline)
{
    Start("r:1000");
    e_.m_fAmplitude = 0.1f;
    // Silent once the first table's command is in: the answer byte never comes.
    Emu(1).SetSilentAfter(static_cast<long>(Emu(1).BytesReceived()) + 200);
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(Upload(nullptr), 1);
    const uint32_t spent = clock_.Now() - t0;
    EXPECT_EQ(e_.m_bLinkLost, 1);
    EXPECT_EQ(e_.m_block.I(172), 1);
    // Due after the table's time on a 19200-baud line, then the 5 s of silence.
    EXPECT_GE(spent, 5000u);
    EXPECT_LE(spent, 5000u + 2u * 4196u * 10u * 1000u / 19200u + 1000u);
    EXPECT_EQ(LastSineTableSet().kind, SineTableKind::Unknown);
    ASSERT_FALSE(boxes_.boxes.empty());
}

TEST_F(AcPointTest, ResistorAtLowMiddleAndHighFrequency)
{
    Start("r:1000");
    ASSERT_EQ(Upload(nullptr), 0);
    ExpectModel(Measure(5, 10.0f), 0.01, 1.0);
    // 100 Hz with 4096 entries a period: one 2 us tick per entry.
    const auto r100 = Measure(5, 100.0f, false);
    ExpectModel(r100, 0.01, 1.0);
    const auto frames = Frames();
    const auto it = std::find_if(frames.rbegin(), frames.rend(), [](const auto& f) { return f.code == 53; });
    ASSERT_NE(it, frames.rend());
    EXPECT_EQ(it->words[3], 1);
    EXPECT_EQ(it->words[10], 65336);
    ExpectModel(Measure(3, 4900.0f), 0.01, 1.0);
    ExpectModel(Measure(1, 525000.0f), 0.01, 1.0);
}

// The RC and Randles cells from 1 Hz to 500 kHz, each point within 2 % and 2 degrees of the
// model at the frequency the point stores.
class AcCellPointTest : public AcPointTest, public testing::WithParamInterface<const char*> {};

TEST_P(AcCellPointTest, WithinTheModel)
{
    Start(GetParam());
    ASSERT_EQ(Upload(nullptr), 0);
    ExpectModel(Measure(6, 1.0f), 0.02, 2.0);
    ExpectModel(Measure(5, 100.0f), 0.02, 2.0);
    ExpectModel(Measure(4, 500.0f), 0.02, 2.0);
    ExpectModel(Measure(2, 10000.0f), 0.02, 2.0);
    ExpectModel(Measure(1, 500000.0f), 0.02, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Cells, AcCellPointTest, testing::Values("rc:100,1e-6", "randles:100,1000,1e-6"));

TEST_F(AcPointTest, MirroredExcitationKeepsTheSignOfZImaginary)
{
    Start("rc:100,1e-7");
    // 50 kHz sampled at 50 MHz / 600 = 83.3 kHz: above half the rate.
    const auto r = Measure(2, 50000.0f, true, 600);
    ASSERT_EQ(r.status, CRunEngine::AcPointStatus::Measured);
    const std::complex<double> z = Model(r.hz);
    ASSERT_LT(z.imag(), 0.0);
    EXPECT_LT(r.zim, 0.0f);
    EXPECT_NEAR(r.zmag / std::abs(z), 1.0, 0.05);
}

TEST_F(AcPointTest, BandOnePointBelowTheLowFrequencyEndsTheRun)
{
    Start("r:1000");
    CRunEngine::AcPointSettings s;
    s.lowFreq = 150000.0f;
    CRunEngine::AcBandState state;
    const size_t before = Frames().size();
    const auto r = e_.MeasureImpedancePoint(nullptr, 1, 146000.0f, s, state);
    EXPECT_EQ(r.status, CRunEngine::AcPointStatus::BelowLow);
    EXPECT_TRUE(CodesSince(before).empty());
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

// The frames of the measurements, byte for byte: the words in their order from the block.
TEST_F(AcPointTest, MeasurementFramesByteForByte)
{
    Start("r:1000");
    auto& b = e_.m_block;
    // Generator words 239..245 in the order 245, 240, 239, 241, 242, 243, 244.
    b.I(245) = 11;
    b.I(240) = 1;
    b.I(239) = 10;
    b.I(241) = 4000;
    b.I(242) = 3;
    b.I(243) = 29;
    b.I(244) = 0;
    b.I(292) = 2048;   // sample count
    b.I(293) = 512;    // table count
    b.I(297) = 7;      // cycle count
    b.I(288) = 0x1234; // conversions, low
    b.I(289) = 2;      // conversions, high
    b.I(258) = 65336;  // timer reload
    b.I(263) = 0;      // prescale (the divider word goes out all the same)
    b.I(264) = 0x12345;
    b.I(286) = 0;     // sum mode
    b.I(259) = 65136; // tick reload
    b.I(324) = 4096;  // play address
    b.I(246) = 0;
    b.I(247) = 1;
    b.I(248) = 2;  // record mode
    b.I(295) = 0;  // data mode: a range check
    b.I(318) = 90; // clock divider word
    struct Case {
        uint16_t code;
        std::vector<uint16_t> words;
    };
    const Case cases[] = {
        {53, {2048, 512, 7, 0x1234, 2, 65336, 0, 0x2345, 1, 0, 65136, 4096}},
        {54, {2048, 512, 7, 0x1234, 2, 65336, 0, 0x2345, 1, 0, 65136, 4096}},
        {99, {11, 1, 10, 4000, 3, 29, 0, 2048, 65136, 0, 1, 2, 0, 7, 90, 65336, 0}},
        {100, {11, 1, 10, 4000, 3, 29, 0, 2048, 0, 7, 65336, 0, 0x2345, 1, 0x1234, 2, 65136}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const size_t before = Emu(1).BytesReceived();
        e_.SendCommand(c.code);
        ASSERT_EQ(e_.m_block.I(171), 1);
        // Take whatever the instrument answers.
        ASSERT_TRUE(Eventually([&] {
            uint8_t buf[256];
            size_t n = 0;
            CSerialLink link;
            do link.ReadAvailable(buf, sizeof buf, n);
            while (n > 0);
            return test::EmulatorSettled(Emu(1), *device_);
        }));
        std::vector<uint8_t> expected = {static_cast<uint8_t>(c.code), 0, static_cast<uint8_t>(c.words.size()), 0};
        for (uint16_t w : c.words) {
            expected.push_back(static_cast<uint8_t>(w & 0xFF));
            expected.push_back(static_cast<uint8_t>(w >> 8));
        }
        const auto bytes = Emu(1).ReceivedBytes();
        ASSERT_GE(bytes.size(), before + expected.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(expected.size()), bytes.end()),
                  expected);
    }
}

// Command 54's answer (5-byte sums, the peaks between the channels) read back as the resistor.
TEST_F(AcPointTest, QuadratureSumsOfCommand54)
{
    Start("r:1000");
    ASSERT_EQ(Upload(nullptr), 0);
    e_.SetSensitivityForFrequency(4, 10.0f); // 1e-4 A/V
    const float gainE = e_.SelectPotentialGain(0.0f, 10.0f);
    auto& b = e_.m_block;
    b.I(292) = 4096;
    b.I(293) = 1024;
    b.I(324) = 0;
    b.I(297) = 3;
    b.I(286) = 0;
    e_.m_fSamplePeriod = 1.0f / (10.0f * 4096.0f);
    b.I(288) = 12; // 24.4 us per entry: 12 ticks of 2 us
    b.I(289) = 0;
    b.I(259) = 65336;
    e_.SetTimerWords(e_.m_fSamplePeriod);
    ASSERT_TRUE(e_.ReadQuadratureSums(nullptr, 54, 3.0f));
    const float amps = b.F(473);
    const ImpedanceValue v = ImpedanceOfPhasors(-e_.m_sums.inPhase1 * amps, -e_.m_sums.quadrature1 * amps,
                                                e_.m_sums.inPhase2 / gainE, e_.m_sums.quadrature2 / gainE, false);
    ASSERT_TRUE(v.ok);
    EXPECT_NEAR(v.zmag, 1000.0f, 10.0f);
    EXPECT_NEAR(v.phase, 0.0f, 1.0f);
    // Peaks of the current channel: about 7.07 uA x 10^4 V/A around 0.
    EXPECT_GT(e_.m_sums.peakMax1, 0.05f);
    EXPECT_LT(e_.m_sums.peakMin1, -0.05f);
    EXPECT_NEAR(e_.m_sums.dcSum1, 0.0f, 0.01f);
}

// Group B (a 61440-entry period) at 0.5 Hz and 60 Hz mains, and Stop during the sums.
TEST_F(AcPointTest, SlowBandAndStop)
{
    Start("r:1000");
    e_.m_nLineFrequency = 60;
    ASSERT_EQ(Upload(nullptr), 0);
    const auto r = Measure(7, 0.5f, false);
    ExpectModel(r, 0.01, 1.0);
    platform::SetEventPump([] { g_bStopRequest = 1; });
    CRunEngine::AcPointSettings s;
    CRunEngine::AcBandState state;
    const auto stopped = e_.MeasureImpedancePoint(nullptr, 8, 0.05f, s, state);
    platform::SetEventPump({});
    EXPECT_EQ(stopped.status, CRunEngine::AcPointStatus::Stopped);
}

} // namespace
} // namespace qrx
