// The multi-frequency (FT) impedance run: the tones, decades, table entries, amplitude limit,
// strides, periods, run-time estimate and status lines as data; whole runs against the emulated
// impedance cell (every stored point against the cell's closed form), the uploads and their
// reuse, the frames of the decades, a silent instrument, and the carry-over of the tables between
// runs of different kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/gfx/recording_backend.h"
#include "platform/ui/message_box.h"
#include "run/ac/ac_impedance_ft.h"
#include "run/ac/ac_impedance_sweep.h"
#include "run/ac/ac_measure_point.h"
#include "run/ac/ac_run_fixture.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

void ExpectList(const std::vector<float>& got, const std::vector<double>& want, double tol)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], tol) << k;
}

// ---- data ---------------------------------------------------------------------------------------

TEST(FtData, AmplitudeLimitAndCodes)
{
    const FtAmplitude big = FtAmplitudeFor(0.7f);
    EXPECT_TRUE(big.limited);
    EXPECT_NEAR(big.peak, 0.93614286, 1e-7);
    EXPECT_NEAR(big.rms, 0.66195, 1e-5);
    EXPECT_EQ(big.code, 65530);
    const FtAmplitude small = FtAmplitudeFor(0.005f);
    EXPECT_FALSE(small.limited);
    EXPECT_NEAR(small.peak, 0.0070711, 1e-7);
    EXPECT_EQ(small.code, 495);
    // 3 mV rms in the FT mode and 7 mV rms in the single-frequency sweep carry the same code.
    EXPECT_EQ(FtAmplitudeFor(0.003f).code, 297);
    EXPECT_EQ(AmplitudeCodeFor(PeakOfRms(0.007f)), 297);
}

TEST(FtData, ToneFrequencies)
{
    std::vector<float> top;
    for (int k = 0; k < kFtTones; ++k) top.push_back(FtToneFrequency(0, k));
    ExpectList(top,
               {96679.68, 81054.69, 66406.25, 54687.50, 45898.43, 37109.38, 31250.00, 25390.62, 21484.37, 17578.12,
                14648.44, 11718.75},
               0.01);
    EXPECT_NEAR(FtToneFrequency(1, 0), 9667.97, 0.01);
    EXPECT_NEAR(FtToneFrequency(2, 11), 117.1875, 0.001);
    EXPECT_FALSE(FtEntersHighDecade(0, 10000.0f, 1.0f));
    EXPECT_TRUE(FtEntersHighDecade(0, 10000.02f, 50000.0f)); // 10000.01f is the limit itself
    EXPECT_FALSE(FtEntersHighDecade(1, 5000.0f, 10000.0f));
    EXPECT_TRUE(FtEntersHighDecade(2, 100.5f, 999.0f));
}

TEST(FtData, DecadesBelowOneHundredHertz)
{
    std::vector<float> d0, d1;
    for (int k = 0; k < kFtTones; ++k) {
        d0.push_back(FtLowFrequency(0, k));
        d1.push_back(FtLowFrequency(1, k));
    }
    // Each step is stored at the frequency its step period plays: 5120 steps of r_k x 2 us (not
    // at 97.66 Hz over r_k cut to one decimal, which is up to 5 % beside it).
    const double r[12] = {1, 1.21, 1.47, 1.78, 2.15, 2.61, 3.16, 3.83, 4.64, 5.62, 6.81, 8.25};
    std::vector<double> played;
    for (double rk : r) played.push_back(1.0 / (5120.0 * rk * 2e-6));
    ExpectList(d0, played, 0.006);
    EXPECT_NEAR(d0[2], 66.43, 0.005);
    ExpectList(d1, {9.7656, 8.0708, 6.6433, 5.4863, 4.5422, 3.7416, 3.0904, 2.5498, 2.1047, 1.7377, 1.4340, 1.1837},
               0.00006);
    // The step period takes the ratio itself: 1.21 x 2 us.
    EXPECT_NEAR(FtLowStepPeriod(0, 1), 2.42e-6, 1e-12);
    EXPECT_NEAR(FtLowStepPeriod(6, 11), 16.5, 1e-5);

    struct Stride {
        int p, stride;
    };
    for (const Stride& s : {Stride{1, 12}, {2, 6}, {3, 4}, {4, 3}, {5, 2}, {6, 2}, {7, 1}, {12, 1}, {0, 1}, {-1, 1}})
        EXPECT_EQ(FtLowStride(s.p), s.stride) << s.p;
    EXPECT_EQ(FtLowSteps(2, 4), (std::vector<int>{0, 3, 6, 9}));
    EXPECT_EQ(FtLowSteps(0, 1).size(), 12u); // above 1 Hz every step
    // The entry limits: Low 1 is not below 0.99; a band without points is not entered.
    EXPECT_FALSE(FtEntersLowDecade(2, 100000.0f, 1.0f, 12));
    EXPECT_TRUE(FtEntersLowDecade(1, 100000.0f, 1.0f, 12));
    EXPECT_FALSE(FtEntersLowDecade(0, 100000.0f, 1.0f, 0));

    // Periods: by frequency above 1 Hz, by the average alone below.
    EXPECT_EQ(FtLowPeriods(0, FtLowFrequency(0, 0), 1.0f), 97);
    EXPECT_EQ(FtLowPeriods(2, FtLowFrequency(2, 0), 2.9995f), 3);
    EXPECT_EQ(FtLowPeriods(0, FtLowFrequency(0, 0), 0.005f), 0);

    // Filters and conversion counts by step.
    EXPECT_EQ(FtLowFilters(1, 5).signal, 3);
    EXPECT_EQ(FtLowFilters(1, 6).signal, 4);
    EXPECT_EQ(FtLowFilters(3, 4).potential, 6);
    EXPECT_EQ(FtLowConv(2, 7).count, 128);
    EXPECT_EQ(FtLowConv(4, 8).high, 15);
}

TEST(FtData, TableEntries)
{
    const float step = 0.0002f;
    const double peak = 0.5;
    // The single sine, inverted: entry j at sin(2 pi j / 5120).
    for (int j : {1, 640, 1280, 2560, 3840, 5120, 5220}) {
        const double s = std::sin(2.0 * M_PI * j / 5120.0) * peak;
        EXPECT_NEAR(FtTableEntry(1, j, static_cast<float>(peak), step), 32768.0 - s / step, 1.0) << j;
    }
    // The multi-sine: the twelve tones summed, inverted.
    const int bins[12] = {99, 83, 68, 56, 47, 38, 32, 26, 22, 18, 15, 12};
    const int phases[12] = {75, 282, 145, 211, 47, 345, 184, 258, 310, 106, 324, 12};
    for (int j : {1, 77, 1000, 2500, 5121}) {
        double s = 0;
        for (int k = 0; k < 12; ++k) s += std::sin(2.0 * M_PI * j * bins[k] / 5120.0 + phases[k] * M_PI / 180.0);
        EXPECT_NEAR(FtTableEntry(0, j, 0.1f, step), 32768.0 - s * 0.1 / step, 2.0) << j;
    }
    EXPECT_EQ(FtTableEntry(2, 1, 0.5f, step), 32768);
    EXPECT_EQ(FtTableEntry(3, 4, 0.5f, step), 32768);
    EXPECT_EQ(FtTableEntry(1, 1280, 0.5f, 0.0f), 0); // no step: nothing to divide by
}

TEST(FtData, ImpedancesAndNoCurrent)
{
    // (3 + 4j) / (1 - 1j) = (-1 + 7j) / 2.
    const FtImpedance t = FtToneImpedance(3.0f, 4.0f, 1.0f, -1.0f);
    ASSERT_TRUE(t.ok);
    EXPECT_FLOAT_EQ(t.zre, -0.5f);
    EXPECT_FLOAT_EQ(t.zim, 3.5f);
    // A current of amplitude I in phase gives N = 2/pi I: Z = A / I.
    const float i = 0.002f;
    const FtImpedance q = FtQuadratureImpedance(1.0f, static_cast<float>(2.0 / M_PI) * i, 0.0f);
    ASSERT_TRUE(q.ok);
    EXPECT_NEAR(q.zre, 500.0f, 0.01f);
    EXPECT_FLOAT_EQ(q.zim, 0.0f);
    // Nothing flowed, or nothing finite: no point.
    EXPECT_FALSE(FtToneImpedance(1.0f, 1.0f, 0.0f, 0.0f).ok);
    EXPECT_FALSE(FtToneImpedance(NAN, 1.0f, 1.0f, 0.0f).ok);
    EXPECT_FALSE(FtQuadratureImpedance(1.0f, 0.0f, 0.0f).ok);
    EXPECT_FALSE(FtQuadratureImpedance(1.0f, 1e-30f, 0.0f).ok); // N^2 is below the smallest float
}

TEST(FtData, RunTimeEstimate)
{
    FtEstimateInput in;
    in.high = 100000.0f;
    in.low = 0.1f;
    for (int b = 0; b < 11; ++b) {
        in.pointsPerDecade[b] = 12;
        in.average[b] = 2.0f;
    }
    // 0.1-1 Hz: every step f = 0.9765624 / r strictly between Low and High.
    const double r[12] = {1, 1.21, 1.47, 1.78, 2.15, 2.61, 3.16, 3.83, 4.64, 5.62, 6.81, 8.25};
    double slow = 0;
    for (double rk : r) slow += 2.0 / (0.9765624 / rk) + 0.3;
    struct Case {
        int speed;
        double expected;
    };
    const Case cases[] = {
        {0, 5 + 22 + 14 + 27 + (12.5 + 16) / 12 * 12 + (11.9 + 14) / 12 * 12 + slow},
        {1, 4 + 19 + 12 + 24 + (12.2 + 16) / 12 * 12 + (11.9 + 14) / 12 * 12 + slow},
        {2, slow},
    };
    for (const Case& c : cases) EXPECT_NEAR(FtRunTimeEstimate(in, c.speed), c.expected, 0.01) << c.speed;
    // 500 Hz to 200 Hz: the base and the 100-1000 Hz decade only.
    in.high = 500.0f;
    in.low = 200.0f;
    EXPECT_NEAR(FtRunTimeEstimate(in, 0), 5 + 27, 1e-4);
    EXPECT_NEAR(FtRunTimeEstimate(in, 1), 4 + 24, 1e-4);
}

TEST(FtData, StatusLines)
{
    EXPECT_EQ(FtHighStatusLine(0, false, 1e-4f), "Measuring 10-100K Hz  AutoSens=1e-004    ");
    EXPECT_EQ(FtHighStatusLine(2, true, 1e-6f), "Measuring 100-1000 Hz  ManuSens=1e-006    ");
    EXPECT_EQ(FtLowStatusLine(0, false, 97.65624f, 1234.5f, -12.34f, 1e-5f),
              "Freq=97.7Hz  Z=1.235e+003  Phase=-12.3  AutoSens=1e-005   ");
    EXPECT_EQ(FtLowStatusLine(1, false, 9.765625f, 1234.5f, -12.34f, 1e-5f),
              "Freq=9.77Hz  Z=1.235e+003  Phase=-12.3  AutoSens=1e-005      ");
    EXPECT_EQ(FtLowStatusLine(1, true, 9.765625f, 1234.5f, -12.34f, 1e-5f),
              "Freq=9.77Hz  Z=1.235e+003  Phase=-12.3  ManuSens=1e-005   ");
    EXPECT_EQ(FtLowStatusLine(6, false, 0.00009765624f, 1234.5f, -12.34f, 1e-5f),
              "Freq=0.000098Hz  Z=1.235e+003  Phase=-12.3  AutoSens=1e-005   ");
}

TEST(FtData, DispatchedForModeZero)
{
    RegisterBuiltInRunLoops();
    EXPECT_NE(FindRunLoop(RunLoop::ImpedanceFt), nullptr);
}

// ---- against the emulator ------------------------------------------------------------------------

class FtTest : public test::AcRunTest {
protected:
    void Start(const std::string& cell)
    {
        StartRun(CellOptions(cell));
        SetUpEngine();
    }
    // A new engine for the next run, the instrument as it was.
    void NewEngine()
    {
        AcRunTest::NewEngine();
        SetUpEngine();
    }
    void SetUpEngine()
    {
        QuickStart();
        E().m_nTechnique = TECH_IMP;
        E().m_nImpMode = 0;
        E().m_fAmplitude = 0.005f;
        for (int b = 0; b < kSweepBands; ++b) E().m_nImpPointsPerDecade[b] = 12;
    }
    void Ft(float high, float low)
    {
        E().m_fImpFrequency[0] = low;
        E().m_fImpFrequency[1] = high;
        E().RunImpedanceFt(nullptr);
    }
    std::vector<emulator::TableUpload> Uploads()
    {
        AwaitInstrument();
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State().ac.uploads; });
    }
    std::complex<double> Model(double hz)
    {
        return OnInstrument(1, [hz](emulator::Instrument& i) { return i.State().ac.cell.Impedance(hz); });
    }
    std::vector<float> Hz()
    {
        std::vector<float> f;
        for (const Stored& p : Points()) f.push_back(p.x);
        return f;
    }
    void ExpectModel(const std::vector<Stored>& points, double magTol, double phaseTolDeg)
    {
        for (const Stored& p : points) ExpectImpedance(p, Model(p.x), magTol, phaseTolDeg);
    }
};

// RC, Randles and 1 kOhm from 100 kHz to 0.1 Hz: 36 FT points, 36 below 100 Hz.
struct CellCase {
    const char* cell;
    double magTol, phaseTol;
};
class FtCellTest : public FtTest, public testing::WithParamInterface<CellCase> {};

TEST_P(FtCellTest, EveryPointWithinTheModelAndTheCellOffAfterwards)
{
    const CellCase c = GetParam();
    Start(c.cell);
    Ft(100000.0f, 0.1f);
    const auto points = Points();
    ASSERT_EQ(points.size(), 72u);
    ExpectModel(points, c.magTol, c.phaseTol);
    const auto hz = Hz();
    ExpectList(std::vector<float>(hz.begin(), hz.begin() + 12),
               {96679.68, 81054.69, 66406.25, 54687.50, 45898.43, 37109.38, 31250.00, 25390.62, 21484.37, 17578.12,
                14648.44, 11718.75},
               0.01);
    EXPECT_NEAR(points.back().x, 0.1184, 1e-4);
    const auto st = State();
    EXPECT_FALSE(st.cellOn);
    EXPECT_TRUE(boxes_.boxes.empty());
    // Four uploads, the amplitude code of 5 mV rms in each.
    const auto up = Uploads();
    ASSERT_EQ(up.size(), 4u);
    const int counts[4] = {5121, 5220, 2, 4}, addresses[4] = {0, 23232, 65534, 32766};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(up[k].count, counts[k]);
        EXPECT_EQ(up[k].address, addresses[k]);
        EXPECT_EQ(up[k].amplitudeCode, 495);
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, FtCellTest,
                         testing::Values(CellCase{"rc:1000,1e-6", 0.02, 2.0},
                                         CellCase{"randles:100,1000,1e-6", 0.02, 2.0}, CellCase{"r:1000", 0.01, 1.0}));

TEST_F(FtTest, LowOneEndsAfterSixtyPoints)
{
    Start("r:1000");
    Ft(100000.0f, 1.0f);
    EXPECT_EQ(E().m_nPointCount, 60);
    EXPECT_NEAR(Hz().back(), 1.1837, 1e-4);
}

TEST_F(FtTest, HighFiveThousandSkipsTheTopDecadeAndTheFramesOfTheDecades)
{
    Start("r:1000");
    Ft(5000.0f, 150.0f);
    const auto f = Hz();
    ASSERT_EQ(f.size(), 24u);
    EXPECT_NEAR(f.front(), 9667.97, 0.01);
    EXPECT_NEAR(f[12], 966.797, 0.001);
    // The records of the 100-1000 Hz decade: 16 periods; the potential pass at address
    // trunc(10 / 16) = 0, made 1; the current pass at the band's 12 points per decade.
    const auto records = FramesOf(56);
    ASSERT_GE(records.size(), 4u);
    const auto& potential = records.back();
    EXPECT_EQ(potential.words.at(20), 16);
    EXPECT_EQ(potential.words.at(18), 1);
    EXPECT_EQ(records[records.size() - 2].words.at(18), 12);
    EXPECT_EQ(potential.words.at(17), 1024); // samples
    // The 1-10 kHz decade's potential pass: trunc(100 / 64) = 1, its current pass 64 periods.
    EXPECT_EQ(records.front().words.at(20), 64);
}

TEST_F(FtTest, AmplitudeLimitAndTablesHeldForASecondRun)
{
    Start("r:1000");
    E().m_fAmplitude = 0.7f;
    Ft(1000.0f, 200.0f);
    EXPECT_NEAR(E().m_fAmplitude, 0.66195f, 1e-5f);
    const auto up = Uploads();
    ASSERT_EQ(up.size(), 4u);
    EXPECT_EQ(up[0].amplitudeCode, 65530);
    EXPECT_EQ(E().m_bTablesHeld, 1);
    EXPECT_EQ(E().m_nPointCount, 12);

    // The same amplitude with the tables held: nothing uploaded.
    const float lowered = E().m_fAmplitude;
    NewEngine();
    E().m_fAmplitude = lowered;
    E().m_bTablesHeld = 1;
    Ft(1000.0f, 200.0f);
    EXPECT_EQ(Uploads().size(), 4u);
    EXPECT_EQ(E().m_nPointCount, 12);
    // Without the document's flag the tables go out again.
    NewEngine();
    E().m_fAmplitude = lowered;
    Ft(1000.0f, 200.0f);
    EXPECT_EQ(Uploads().size(), 8u);
}

// Below 1 Hz, Low 0.5: 12 points per decade stop at the first below Low; 4 take every third
// step. A band without points is passed over and the next one tried.
TEST_F(FtTest, StepsBelowOneHundredHertz)
{
    struct Case {
        float high, low;
        int band, ppd;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 7, 12, {0.9766, 0.8071, 0.6643, 0.5486, 0.4542}},
        {1.0f, 0.5f, 7, 4, {0.9766, 0.5486, 0.3090}},
        {50.0f, 5.0f, 5, 0, {9.7656, 8.0708, 6.6433, 5.4863, 4.5422}},
    };
    Start("r:1000");
    for (const Case& c : cases) {
        NewEngine();
        E().m_nImpPointsPerDecade[c.band - 1] = c.ppd;
        Ft(c.high, c.low);
        ExpectList(Hz(), c.expected, 1e-4);
        ExpectModel(Points(), 0.01, 1.0);
    }
}

TEST_F(FtTest, PeriodsOfTheQuarterSums)
{
    Start("r:1000");
    for (int b = 0; b < kSweepBands; ++b) E().m_nImpPointsPerDecade[b] = 0;
    E().m_nImpPointsPerDecade[4] = 1; // 10-100 Hz: all twelve anyway
    E().m_nImpPointsPerDecade[6] = 1; // 0.1-1 Hz: the first step only
    E().m_fBandAverage[4] = 1.0f;
    E().m_fBandAverage[6] = 2.9995f;
    Ft(100.0f, 0.5f);
    EXPECT_EQ(E().m_nPointCount, 13);
    const auto sums = FramesOf(55);
    ASSERT_GE(sums.size(), 3u);
    EXPECT_EQ(sums[0].words.at(20), 100); // the amplitude check
    EXPECT_EQ(sums[1].words.at(20), 97);  // 97.66 Hz x 1
    EXPECT_EQ(sums.back().words.at(20), 3);
    EXPECT_EQ(sums.back().words.at(31), 1); // AcqTableStep below 10 Hz
    EXPECT_EQ(sums[1].words.at(31), 10);    // and in 10-100 Hz
    EXPECT_EQ(sums[1].words.at(29), 128);   // samples per quarter
    EXPECT_EQ(sums[1].words.at(28), 23232); // the single sine
}

// 10-100 Hz reads every tenth entry of the single sine: the Randles cell's small imaginary
// part there (-0.6 to -6 ohm) comes out as the model gives it, not shifted by the samples'
// place within their entries (a lag of 4.5 entries in 5120 would be 0.3 degrees, 0.6 ohm).
TEST_F(FtTest, TheTenToOneHundredHertzDecadeGivesTheRandlesCellsImaginaryPart)
{
    Start("randles:10,100,1e-6");
    Ft(99.0f, 10.0f);
    const auto points = Points();
    ASSERT_EQ(points.size(), 12u); // the decade below is not entered (10 is not below 9.99)
    for (const Stored& p : points) {
        // Z = Ru + Rct / (1 + j w Rct C), written out again here.
        const double w = 2.0 * M_PI * p.x, x = w * 100.0 * 1e-6;
        const double re = 10.0 + 100.0 / (1.0 + x * x), im = -100.0 * x / (1.0 + x * x);
        EXPECT_NEAR(p.re, re, 0.05) << p.x << " Hz";
        EXPECT_NEAR(p.im, im, 0.05) << p.x << " Hz";
    }
}

// An average below one period leaves nothing to sum: those steps store nothing, the others
// are right, and the first step below Low still ends the run.
TEST_F(FtTest, AverageBelowOnePeriodStoresNoNonFinitePoint)
{
    Start("r:1000");
    E().m_fBandAverage[4] = 0.05f;
    Ft(100.0f, 20.0f);
    const auto points = Points();
    ASSERT_EQ(points.size(), 9u); // 17.44, 14.36 and 11.91 Hz have no whole period
    ExpectModel(points, 0.01, 1.0);
    EXPECT_NEAR(points.back().x, 21.05f, 0.01f);
}

// DC bias "below 0.01 Hz": the offset is compensated in the three lowest decades only, and
// there when the index changes (the manual sensitivities alternate).
TEST_F(FtTest, CompensationOnlyInTheThreeLowestDecades)
{
    Start("r:1000");
    for (int b = 0; b < kSweepBands; ++b) E().m_nImpPointsPerDecade[b] = 1;
    E().m_nBiasDcMode = 1;
    const int sens[11] = {0, 0, 0, 0, 0, 0, 6, 6, 7, 6, 7};
    std::copy(std::begin(sens), std::end(sens), E().m_nBandSens);
    const size_t before = Frames().size();
    Ft(1.0f, 0.00001f);
    ExpectList(Hz(), {0.9766, 0.09766, 0.009766, 0.0009766, 0.00009766}, 1e-4);
    const auto all = Frames();
    int sums = 0, compensationsEarly = 0, compensationsLate = 0;
    for (size_t k = before; k < all.size(); ++k) {
        if (all[k].code == 55) ++sums;
        if (all[k].code == 7) (sums < 3 ? compensationsEarly : compensationsLate)++;
    }
    EXPECT_EQ(sums, 6);
    EXPECT_EQ(compensationsEarly, 0);
    EXPECT_GE(compensationsLate, 3);
}

// A decade above 100 Hz whose band has no points per decade still has a record to divide by.
TEST_F(FtTest, BandWithoutPointsAboveOneHundredHertzStillMeasures)
{
    Start("r:1000");
    E().m_nImpPointsPerDecade[3] = 0;
    Ft(1000.0f, 200.0f);
    ASSERT_EQ(E().m_nPointCount, 12);
    ExpectModel(Points(), 0.01, 1.0);
    const auto records = FramesOf(56);
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[records.size() - 2].words.at(18), 1); // the current pass
}

// The live plot: the Bode panes over log Low .. log High, the upload's and the decades' status
// lines, each point's line below 100 Hz.
TEST_F(FtTest, LivePlotPanesAndStatusLines)
{
    Start("r:1000");
    platform::RecordingBackend backend;
    platform::DeviceContext dc(backend);
    E().m_nClientWidth = 1000;
    E().m_nClientHeight = 700;
    E().m_block.I(180) = 200;
    E().m_block.I(182) = 9700;
    E().m_fImpFrequency[0] = 50.0f;
    E().m_fImpFrequency[1] = 1000.0f;
    E().RunImpedanceFt(&dc);
    ASSERT_EQ(E().m_nPointCount, 12 + 5); // 100-1000 Hz, then 97.66 .. 45.42 Hz (below Low)
    const ParamBlock& b = E().m_block;
    EXPECT_LE(b.F(86), std::log10(50.0f) + 1e-4f);
    EXPECT_GE(b.F(87), 3.0f - 1e-4f);
    EXPECT_LE(b.F(92), -5.0f);
    EXPECT_GE(b.F(93), 45.0f);
    bool transmitting = false, decade = false;
    int lines = 0;
    std::string last;
    for (const std::string& t : backend.Texts()) {
        if (t.rfind("Transmitting...  ", 0) == 0) transmitting = true;
        if (t.rfind("Measuring 100-1000 Hz  AutoSens=", 0) == 0) decade = true;
        if (t.rfind("Freq=", 0) == 0) {
            ++lines;
            last = t;
        }
    }
    EXPECT_TRUE(transmitting);
    EXPECT_TRUE(decade);
    EXPECT_GE(lines, 1);
    const int n = E().m_nPointCount - 1;
    const float zre = E().YBuffer()[n], zim = E().YBuffer()[E().m_nMaxPoints / 2 + n];
    const std::string expected = FtLowStatusLine(0, false, E().XBuffer()[n], std::hypot(zre, zim),
                                                 static_cast<float>(std::atan2(zim, zre) * 180.0 / M_PI), b.F(473));
    EXPECT_EQ(last.substr(0, expected.size()), expected);
}

TEST_F(FtTest, StopAfterTheFirstDecadeKeepsItsPoints)
{
    Start("r:1000");
    platform::SetEventPump([this] {
        if (e_ && E().m_nPointCount >= 12) g_bStopRequest = 1;
    });
    Ft(100000.0f, 0.1f);
    platform::SetEventPump({});
    const auto points = Points();
    ASSERT_EQ(points.size(), 12u);
    ExpectModel(points, 0.01, 1.0);
    EXPECT_EQ(E().m_block.I(172), 1);
    EXPECT_FALSE(State().cellOn);
}

TEST_F(FtTest, SilentDuringTheAmplitudeCheckEndsAtTheDeadline)
{
    Start("r:1000");
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().ac.answerLimit = i.State().ac.answersStarted;
        return 0;
    });
    const uint32_t t0 = clock_.Now();
    Ft(100000.0f, 0.1f);
    const uint32_t spent = clock_.Now() - t0;
    EXPECT_EQ(E().m_bLinkLost, 1);
    EXPECT_EQ(E().m_nPointCount, 0);
    EXPECT_GE(spent, 5000u);
    EXPECT_LT(spent, 60000u);
    EXPECT_FALSE(boxes_.boxes.empty());
    EXPECT_FALSE(State().cellOn);
    EXPECT_TRUE(FramesOf(56).empty());
}

// 3 mV rms in the FT mode and 7 mV rms in a sweep carry one amplitude code: the sweep after the
// FT run sends its own tables (and measures right), the FT run after the sweep its own again.
TEST_F(FtTest, TablesOfAnotherKindAreNeverReused)
{
    Start("randles:100,1000,1e-6");
    E().m_fAmplitude = 0.003f;
    Ft(1000.0f, 200.0f);
    ASSERT_EQ(Uploads().size(), 4u);
    EXPECT_EQ(Uploads().back().amplitudeCode, 297);

    NewEngine();
    E().m_nImpMode = 1;
    E().m_fAmplitude = 0.007f;
    E().m_fImpFrequency[0] = 10.0f;
    E().m_fImpFrequency[1] = 100.0f;
    for (int b = 0; b < kSweepBands; ++b) E().m_nImpPointsPerDecade[b] = 10;
    E().RunImpedance(nullptr);
    auto up = Uploads();
    ASSERT_EQ(up.size(), 6u);
    EXPECT_EQ(up[4].count, 4196);
    EXPECT_EQ(up[5].count, 61440);
    EXPECT_EQ(up[5].amplitudeCode, 297);
    ASSERT_GE(E().m_nPointCount, 10);
    ExpectModel(Points(), 0.02, 2.0);

    NewEngine();
    E().m_fAmplitude = 0.003f;
    E().m_bTablesHeld = 1;
    Ft(1000.0f, 200.0f);
    EXPECT_EQ(Uploads().size(), 10u);
    ExpectModel(Points(), 0.02, 2.0);
}

// Through the document: the carry-over flag set after a run, kept at the same amplitude (no
// upload), dropped at another one.
TEST_F(FtTest, ThroughTheDocumentTheCarryOverFollowsTheAmplitude)
{
    StartDocumentRun("r:1000");
    ForgetSineTableSet();
    {
        CLbDoc doc;
        ASSERT_TRUE(PrepareDocument(doc));
        ParamSet& p = doc.m_presentParams;
        p.m_nTechnique = TECH_IMP;
        p.m_nImpedanceMode = 0;
        p.m_fHighFreq = 1000.0f;
        p.m_fLowFreq = 200.0f;
        p.m_fQuietTime = 0.0f;
        for (int b = 0; b < kSweepBands; ++b) {
            p.m_nImpPointsPerDecade[b] = 12;
            p.m_fCycles[b] = 1.0f;
        }
        InstallRunExecutor(doc);
        struct Step {
            float amplitude;
            size_t uploads;
        };
        for (const Step& s : {Step{0.005f, 4}, Step{0.005f, 4}, Step{0.01f, 8}}) {
            doc.m_presentParams.m_fAmplitude = s.amplitude;
            EXPECT_EQ(RunExperiment(doc), 1);
            EXPECT_EQ(doc.m_presentParams.m_nPointCount, 12);
            EXPECT_EQ(doc.m_bImpRunCarryOver, 1);
            EXPECT_EQ(Uploads().size(), s.uploads) << s.amplitude;
        }
        EXPECT_TRUE(boxes_.boxes.empty());
    }
}

} // namespace
} // namespace qrx
