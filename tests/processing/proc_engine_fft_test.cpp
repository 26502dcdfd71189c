// The engine's arrays and defaults, the FFT against a direct DFT, the FFT-based filters,
// interpolation, the Fourier spectrum and the arithmetic operation.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "processing/proc_engine.h"

namespace qrx {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<std::complex<double>> NaiveDft(const std::vector<double>& re, const std::vector<double>& im)
{
    const size_t L = re.size();
    std::vector<std::complex<double>> out(L);
    for (size_t k = 0; k < L; ++k) {
        std::complex<double> sum = 0;
        for (size_t j = 0; j < L; ++j) {
            const double angle = -2.0 * kPi * static_cast<double>((j * k) % L) / static_cast<double>(L);
            sum += std::complex<double>(re[j], im[j]) * std::polar(1.0, angle);
        }
        out[k] = sum;
    }
    return out;
}

std::vector<double> RandomValues(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(n);
    for (auto& x : v) x = dist(gen);
    return v;
}

double Rms(const float* y, int n)
{
    double s = 0;
    for (int i = 0; i < n; ++i) s += static_cast<double>(y[i]) * y[i];
    return std::sqrt(s / n);
}

TEST(ProcEngineArrays, ConstructionClearsArraysAndSetsDefaults)
{
    CProcEngine e(64);
    ASSERT_TRUE(e.IsReady());
    EXPECT_EQ(e.DataLength(), 64);
    for (float* a : {e.m_pX, e.m_pY, e.m_pRe, e.m_pIm, e.m_pAux}) {
        for (int i = 0; i < 64; ++i) ASSERT_EQ(a[i], 0.0f);
    }
    for (int i = 0; i < 49 * 49; ++i) ASSERT_EQ(e.m_pWeights[i], 1.0f);
    EXPECT_EQ(e.m_nPolarity, 1);
    EXPECT_EQ(e.m_nLineFreq, 60);
    EXPECT_EQ(e.m_nSgPoints, 5);
    EXPECT_EQ(e.m_nSmoothMode, 0);
    EXPECT_EQ(e.m_nSmoothPoints, 7);
    EXPECT_EQ(e.m_nDerivPoints, 7);
    EXPECT_EQ(e.m_nDerivOrder, 1);
    EXPECT_EQ(e.m_nPeakPolarity, 1);
    EXPECT_FLOAT_EQ(e.m_fScanRate, 0.1f);
    EXPECT_FLOAT_EQ(e.m_fInterval, 0.001f);
    EXPECT_FLOAT_EQ(e.m_fStepPeriod, 0.1f);
    EXPECT_FLOAT_EQ(e.m_fMinPeakHeight, 1e-9f);
    EXPECT_FLOAT_EQ(e.m_fMaxPeakWidth, 100.0f);
    EXPECT_FLOAT_EQ(e.m_fCutoffFreq, 30.0f);
    EXPECT_FLOAT_EQ(e.m_fNotchWidth, 10.0f);

    e.FreeArrays();
    EXPECT_FALSE(e.IsReady());
    e.Smooth(0, 64); // an engine without arrays does nothing
    e.FourierSpectrum(0, 64);
}

TEST(ProcEngineArrays, EngineWithoutArraysIgnoresEveryOperation)
{
    for (int length : {0, -5}) {
        CProcEngine e(length);
        EXPECT_FALSE(e.IsReady());
        e.m_nCount = 4;
        e.MathOperation(0);
        e.Fft(2);
        e.FftSmooth(0, 0);
        e.FftBandFilter(2, 0);
        e.FftInterpolate(0, 2, 2);
        e.FourierSpectrum(0, 1);
        e.Derivative(0, 10);
        e.Integrate(0, 10);
        e.SemiIntegral(0, 10);
        e.SmoothTail(0, 10);
    }
}

TEST(ProcEngineFft, MatchesDirectDftForSeveralLengths)
{
    for (int L : {2, 4, 8, 16, 128, 1024, 8192}) {
        SCOPED_TRACE(L);
        CProcEngine e(8192);
        const auto re = RandomValues(L, 1u + L);
        const auto im = RandomValues(L, 100u + L);
        for (int j = 0; j < L; ++j) {
            e.m_pRe[j] = static_cast<float>(re[j]);
            e.m_pIm[j] = static_cast<float>(im[j]);
        }
        // Rounded to float, as the engine holds them.
        std::vector<double> reF(L), imF(L);
        for (int j = 0; j < L; ++j) {
            reF[j] = e.m_pRe[j];
            imF[j] = e.m_pIm[j];
        }
        const auto expected = NaiveDft(reF, imF);
        e.Fft(L);
        const double tol = 1e-5 * std::sqrt(static_cast<double>(L)) * std::log2(2.0 * L);
        for (int k = 0; k < L; ++k) {
            ASSERT_NEAR(e.m_pRe[k], expected[k].real(), tol) << "bin " << k;
            ASSERT_NEAR(e.m_pIm[k], expected[k].imag(), tol) << "bin " << k;
        }
    }
}

TEST(ProcEngineFft, RealTransformMatchesDirectDft)
{
    // The half-length transform of real data gives the full spectrum, upper half mirrored;
    // lengths up to 8192 take the cache-blocked path too.
    for (int L : {2, 4, 8, 16, 64, 1024, 8192}) {
        SCOPED_TRACE(L);
        CProcEngine e(8192);
        const auto x = RandomValues(L, 31u + L);
        std::vector<double> xF(L), zero(L, 0.0);
        for (int j = 0; j < L; ++j) {
            e.m_pRe[j] = static_cast<float>(x[j]);
            e.m_pIm[j] = 123.0f; // not read
            xF[j] = e.m_pRe[j];
        }
        const auto expected = NaiveDft(xF, zero);
        e.RealFft(L);
        const double tol = 1e-5 * std::sqrt(static_cast<double>(L)) * std::log2(2.0 * L);
        for (int k = 0; k < L; ++k) {
            ASSERT_NEAR(e.m_pRe[k], expected[k].real(), tol) << "bin " << k;
            ASSERT_NEAR(e.m_pIm[k], expected[k].imag(), tol) << "bin " << k;
        }
        EXPECT_EQ(e.m_pIm[0], 0.0f);
        EXPECT_EQ(e.m_pIm[L / 2], 0.0f);
    }
}

TEST(ProcEngineFft, InverseRestoresTheInput)
{
    for (int L : {2, 8, 512, 4096}) {
        SCOPED_TRACE(L);
        CProcEngine e(4096);
        const auto x = RandomValues(L, 7u + L);
        for (int j = 0; j < L; ++j) e.m_pRe[j] = static_cast<float>(x[j]);
        e.Fft(L);
        e.InverseFft(L);
        for (int j = 0; j < L; ++j) ASSERT_NEAR(e.m_pRe[j], x[j], 1e-5);
    }
}

TEST(ProcEngineFft, RejectsLengthsThatAreNoPowerOfTwoOrTooLong)
{
    CProcEngine e(16);
    for (int j = 0; j < 16; ++j) e.m_pRe[j] = static_cast<float>(j);
    for (int L : {0, 1, 3, 12, 32, -4}) e.Fft(L);
    for (int j = 0; j < 16; ++j) EXPECT_EQ(e.m_pRe[j], static_cast<float>(j));
}

// Two sines on exact bins of a 1024-point record.
void FillTwoSines(CProcEngine& e, int count, int binA, int binB)
{
    for (int j = 0; j < count; ++j) {
        e.m_pY[j] =
            static_cast<float>(std::sin(2 * kPi * binA * j / count) + 0.5 * std::sin(2 * kPi * binB * j / count));
    }
}

TEST(ProcEngineBandFilter, KeepsTheBandAndRemovesTheRest)
{
    constexpr int count = 1024;
    CProcEngine e(count);
    FillTwoSines(e, count, 60, 200);
    e.FftBandFilter(count, 60);
    for (int j = 0; j < count; ++j) {
        ASSERT_NEAR(e.m_pY[j], std::sin(2 * kPi * 60 * j / count), 1e-4) << j;
    }

    FillTwoSines(e, count, 60, 200);
    e.FftBandFilter(count, 200);
    for (int j = 0; j < count; ++j) {
        ASSERT_NEAR(e.m_pY[j], 0.5 * std::sin(2 * kPi * 200 * j / count), 1e-4) << j;
    }
}

TEST(ProcEngineBandFilter, CountThatIsNoPowerOfTwoLeavesTheDataUnchanged)
{
    CProcEngine e(1024);
    FillTwoSines(e, 1000, 60, 200);
    const std::vector<float> before(e.m_pY, e.m_pY + 1024);
    for (int count : {1000, 0, 1, 3, 2048}) e.FftBandFilter(count, 60);
    EXPECT_EQ(std::vector<float>(e.m_pY, e.m_pY + 1024), before);
}

TEST(ProcEngineBandFilter, BinsNearTheEndsStayInsideTheTransform)
{
    // Bins whose band would start below 0 or end beyond the count: no write outside the
    // transform (the sanitizer watches), and a band at bin 0 keeps the mean.
    for (int bin : {0, 5, 500, 512, 1000, 1030, 5000, -10}) {
        SCOPED_TRACE(bin);
        CProcEngine e(1024);
        for (int j = 0; j < 1024; ++j) e.m_pY[j] = 2.0f;
        e.FftBandFilter(1024, bin);
        for (int j = 0; j < 1024; ++j) ASSERT_TRUE(std::isfinite(e.m_pY[j]));
        if (bin == 0 || bin == 5) {
            EXPECT_NEAR(e.m_pY[100], 2.0, 1e-5);
        }
    }
}

TEST(ProcEngineNotch, RemovesTheLineFrequencyAndKeepsOtherSignals)
{
    constexpr int n = 1024;
    CProcEngine e(n);
    e.m_nTechnique = 4;             // a time-axis technique: the step is the interval
    e.m_fInterval = 1.0f / 1024.0f; // 1 Hz per bin
    auto fill = [&](double lineAmp) {
        for (int j = 0; j < n; ++j) {
            const double t = j / 1024.0;
            e.m_pY[j] = static_cast<float>(lineAmp * std::cos(2 * kPi * 60 * t) + 0.5 * std::cos(2 * kPi * 200 * t));
        }
    };
    fill(1.0);
    e.FftNotchFilter(0, n);
    EXPECT_EQ(e.m_bNotchLine, 1);
    std::vector<float> filtered(e.m_pY, e.m_pY + n);
    fill(0.0);
    double worst = 0;
    for (int j = 0; j < n; ++j) worst = std::max(worst, std::fabs(filtered[j] - static_cast<double>(e.m_pY[j])));
    EXPECT_LT(worst, 0.05);

    // The harmonics go only when asked for.
    for (int j = 0; j < n; ++j) e.m_pY[j] = static_cast<float>(std::cos(2 * kPi * 120 * j / 1024.0));
    e.FftNotchFilter(0, n);
    EXPECT_GT(Rms(e.m_pY, n), 0.6);
    e.m_bNotch2nd = 1;
    e.FftNotchFilter(0, n);
    EXPECT_LT(Rms(e.m_pY, n), 0.05);
}

TEST(ProcEngineNotch, WideBandsAndCoarseStepsStayInsideTheTransform)
{
    // A band reaching below 0 Hz, a band ending beyond the Nyquist limit, a band beyond it.
    struct Case {
        float width;
        float interval;
    };
    for (Case c : {Case{100.0f, 1.0f / 1024}, Case{10.0f, 1.0f / 128}, Case{10.0f, 1.0f}, Case{10.0f, 1e-6f}}) {
        CProcEngine e(256);
        e.m_nTechnique = 4;
        e.m_fNotchWidth = c.width;
        e.m_fInterval = c.interval;
        e.m_bNotch2nd = e.m_bNotch3rd = 1;
        for (int j = 0; j < 200; ++j) e.m_pY[j] = static_cast<float>(std::sin(j * 0.3));
        e.FftNotchFilter(0, 200);
        for (int j = 0; j < 200; ++j) ASSERT_TRUE(std::isfinite(e.m_pY[j]));
    }
}

TEST(ProcEngineFftSmooth, RemovesHighFrequenciesAndKeepsTheTrend)
{
    constexpr int n = 1024;
    CProcEngine e(n);
    e.m_nTechnique = 4;
    e.m_fInterval = 1.0f / 1024.0f;
    e.m_fCutoffFreq = 30.0f; // k = 30 bins
    e.m_nSmoothMode = 1;
    auto slow = [](int j) { return 0.01 * j + std::sin(2 * kPi * 4 * j / 1024.0); };
    for (int j = 0; j < n; ++j) e.m_pY[j] = static_cast<float>(slow(j) + 0.3 * std::sin(2 * kPi * 300 * j / 1024.0));
    e.Smooth(0, n);
    // The detrended record is not periodic, so the edges ring a little; the middle is clean.
    for (int j = 100; j < n - 100; ++j) ASSERT_NEAR(e.m_pY[j], slow(j), 0.05) << j;
}

TEST(ProcEngineFftSmooth, CutoffBelowOneBinLeavesTheLineThroughTheEndMeans)
{
    constexpr int n = 100;
    CProcEngine e(256);
    e.m_nTechnique = 4;
    e.m_fInterval = 0.001f;
    e.m_fCutoffFreq = 1.0f; // 0.001 * 128 * 1 < 1: every bin is cleared
    const auto noise = RandomValues(n, 3);
    for (int j = 0; j < n; ++j) e.m_pY[j] = static_cast<float>(noise[j]);
    double a = 0, b = 0;
    for (int j = 0; j < 8; ++j) {
        a += noise[j] / 8;
        b += noise[n - 8 + j] / 8;
    }
    e.FftSmooth(0, n);
    // The line passes through a at 3.5 (centre of the first eight) and b at n - 4.5.
    const double slope = (b - a) / (n - 8);
    for (int j = 0; j < n; ++j) ASSERT_NEAR(e.m_pY[j], a + slope * (j - 3.5), 1e-5);
}

TEST(ProcEngineFftSmooth, CutoffAboveNyquistStillClearsTheMiddleBins)
{
    // With k limited to L/2 - 1 the bins L/2 - 1 and L/2 go: an alternating signal vanishes.
    constexpr int n = 64;
    CProcEngine e(n);
    e.m_nTechnique = 4;
    e.m_fInterval = 1.0f;
    e.m_fCutoffFreq = 1e30f; // huge, must not overflow the bin number
    for (int j = 0; j < n; ++j) e.m_pY[j] = (j % 2) ? 1.0f : -1.0f;
    e.FftSmooth(0, n);
    EXPECT_LT(Rms(e.m_pY, n), 1e-5);
}

TEST(ProcEngineFftSmooth, WholeArrayOfALengthThatIsNoPowerOfTwo)
{
    // 1000 points pad to 1024: the transform arrays are long enough for the whole data array.
    CProcEngine e(1000);
    EXPECT_EQ(e.TransformLength(), 1024);
    e.m_nTechnique = 4;
    e.m_fInterval = 1.0f / 1024.0f;
    e.m_fCutoffFreq = 20.0f;
    for (int j = 0; j < 1000; ++j) e.m_pY[j] = static_cast<float>(0.002 * j + ((j % 2) ? 0.2 : -0.2));
    e.FftSmooth(0, 1000);
    for (int j = 100; j < 900; ++j) ASSERT_NEAR(e.m_pY[j], 0.002 * j, 0.01) << j;
    e.FftInterpolate(0, 500, 2);
    EXPECT_NEAR(e.m_pY[400], 0.002 * 200, 0.01);
}

TEST(ProcEngineFftSmooth, SweepDataUseIntervalOverScanRate)
{
    CProcEngine e(64);
    e.m_nTechnique = 0;
    e.m_fInterval = -0.002f;
    e.m_fScanRate = 0.1f;
    EXPECT_NEAR(e.TimeStep(), -0.02, 1e-9);
    e.m_nTechnique = 3;
    EXPECT_NEAR(e.TimeStep(), -0.02, 1e-9);
    e.m_nTechnique = 2;
    EXPECT_NEAR(e.TimeStep(), -0.002, 1e-9);
}

TEST(ProcEngineInterpolate, LineStaysALine)
{
    // The trend takes the whole line, so nothing is left to ring between the points.
    CProcEngine e(1024);
    for (int j = 0; j < 50; ++j) e.m_pY[10 + j] = 0.5f + 0.25f * j;
    e.FftInterpolate(10, 60, 4);
    for (int j = 0; j < 200; ++j) ASSERT_NEAR(e.m_pY[10 + j], 0.5 + 0.25 * j / 4.0, 1e-4) << j;
}

TEST(ProcEngineInterpolate, InputPointsReappearAtEveryFactorthPosition)
{
    CProcEngine e(256);
    const auto x = RandomValues(10, 11);
    for (int j = 0; j < 10; ++j) e.m_pY[j] = static_cast<float>(x[j]);
    e.FftInterpolate(0, 10, 4);
    for (int j = 0; j < 10; ++j) ASSERT_NEAR(e.m_pY[4 * j], x[j], 1e-5) << j;
    for (int j = 0; j < 40; ++j) ASSERT_TRUE(std::isfinite(e.m_pY[j]));
}

TEST(ProcEngineInterpolate, ResultThatDoesNotFitLeavesTheDataUnchanged)
{
    CProcEngine e(64);
    for (int j = 0; j < 64; ++j) e.m_pY[j] = static_cast<float>(j);
    const std::vector<float> before(e.m_pY, e.m_pY + 64);
    EXPECT_FALSE(e.CanInterpolate(0, 20, 4));  // L = 32, 128 bins
    EXPECT_FALSE(e.CanInterpolate(40, 50, 3)); // 48 bins fit, 40 + 30 points do not
    EXPECT_TRUE(e.CanInterpolate(40, 50, 2));
    EXPECT_TRUE(e.CanInterpolate(0, 16, 4));
    EXPECT_FALSE(e.CanInterpolate(0, 16, 0));
    e.FftInterpolate(0, 20, 4);
    e.FftInterpolate(0, 16, 0);
    e.FftInterpolate(0, 16, -2);
    e.FftInterpolate(5, 6, 4); // one point: nothing to do
    EXPECT_EQ(std::vector<float>(e.m_pY, e.m_pY + 64), before);
}

TEST(ProcEngineSpectrum, HundredPointsGiveTheMagnitudeAndBothParts)
{
    CProcEngine e(1024);
    const auto x = RandomValues(100, 5);
    std::vector<double> re(128, 0.0), im(128, 0.0);
    for (int j = 0; j < 100; ++j) {
        e.m_pY[20 + j] = static_cast<float>(x[j]);
        re[j] = e.m_pY[20 + j];
    }
    const auto dft = NaiveDft(re, im);
    e.FourierSpectrum(20, 120);
    EXPECT_EQ(e.m_nCount, 128);
    for (int k = 0; k < 128; ++k) {
        ASSERT_NEAR(e.m_pX[k], k, 0);
        ASSERT_NEAR(e.m_pY[k], std::abs(dft[k]) / 128, 1e-6);
        ASSERT_NEAR(e.m_pY[128 + k], dft[k].real() / 128, 1e-6);
        ASSERT_NEAR(e.m_pY[256 + k], dft[k].imag() / 128, 1e-6);
    }
}

TEST(ProcEngineSpectrum, PartsAxesAndLogarithm)
{
    CProcEngine e(64);
    auto fill = [&] {
        for (int j = 0; j < 16; ++j) e.m_pY[j] = static_cast<float>(std::cos(2 * kPi * 2 * j / 16));
    };
    // Real part with the frequency axis of time data: k / (L * interval).
    fill();
    e.m_nTechnique = 4;
    e.m_nSpectrumAxis = 1;
    e.m_fInterval = 0.5f;
    e.m_nSpectrumPart = 1;
    e.FourierSpectrum(0, 16);
    EXPECT_NEAR(e.m_pY[2], 0.5, 1e-6);
    EXPECT_NEAR(e.m_pY[14], 0.5, 1e-6);
    EXPECT_NEAR(e.m_pX[4], 4 / (16 * 0.5), 1e-6);
    // Sweep data scale the axis by the scan rate, staircase data by interval / step period.
    fill();
    e.m_nTechnique = 0;
    e.m_fScanRate = 0.2f;
    e.FourierSpectrum(0, 16);
    EXPECT_NEAR(e.m_pX[4], 4 / (16 * 0.5) * 0.2, 1e-6);
    fill();
    e.m_nTechnique = 2;
    e.m_fStepPeriod = 0.25f;
    e.FourierSpectrum(0, 16);
    EXPECT_NEAR(e.m_pX[4], 4 / (16 * 0.5) * 0.5 / 0.25, 1e-6);
    // Axis 2 keeps the reciprocal interval for sweeps too.
    fill();
    e.m_nTechnique = 0;
    e.m_nSpectrumAxis = 2;
    e.FourierSpectrum(0, 16);
    EXPECT_NEAR(e.m_pX[4], 4 / (16 * 0.5), 1e-6);
    // The imaginary part of a cosine is zero up to single-precision rounding; at bin 0 (and
    // at L/2) the transform of real data gives exactly zero, which the logarithm turns into -38.
    fill();
    e.m_nSpectrumPart = 2;
    e.m_bSpectrumLog = 1;
    e.FourierSpectrum(0, 16);
    EXPECT_EQ(e.m_pY[0], -38.0f);
    EXPECT_EQ(e.m_pY[8], -38.0f);
    EXPECT_LT(e.m_pY[2], -6.0f);
    // Logarithmic magnitude with the kept parts.
    fill();
    e.m_nSpectrumPart = 0;
    e.FourierSpectrum(0, 16);
    EXPECT_NEAR(e.m_pY[2], std::log10(0.5), 1e-5);
    EXPECT_NEAR(e.m_pY[16 + 2], std::log10(0.5), 1e-5);
    EXPECT_EQ(e.m_pY[32 + 0], -38.0f);
    EXPECT_LT(e.m_pY[32 + 2], -6.0f);
}

TEST(ProcEngineSpectrum, PartsAreKeptOnlyWhereTheyFit)
{
    // Longer than 32768 points: only the magnitude, nothing after it.
    {
        CProcEngine e(1 << 17);
        for (int j = 0; j < 40000; ++j) e.m_pY[j] = 1.0f;
        e.m_pY[65536] = 7.0f;
        e.FourierSpectrum(0, 40000);
        EXPECT_EQ(e.m_nCount, 65536);
        EXPECT_EQ(e.m_pY[65536], 7.0f);
    }
    // The parts would run past a short array: they are left out, the magnitude stays.
    {
        CProcEngine e(40);
        for (int j = 0; j < 20; ++j) e.m_pY[j] = 1.0f;
        e.FourierSpectrum(0, 20);
        EXPECT_EQ(e.m_nCount, 32);
        EXPECT_NEAR(e.m_pY[0], 20.0 / 32, 1e-6);
    }
    // A transform longer than the arrays leaves everything unchanged.
    {
        CProcEngine e(40);
        e.m_pY[0] = 3.0f;
        e.FourierSpectrum(0, 40);
        EXPECT_EQ(e.m_nCount, 0);
        EXPECT_EQ(e.m_pY[0], 3.0f);
    }
}

TEST(ProcEngineSemiDerivative, FftSemiIntegralOfOneFollowsTheSquareRootLaw)
{
    constexpr int n = 1000;
    CProcEngine e(4096);
    e.m_nSemiMode = 1;
    e.m_fInterval = 0.01f;
    for (int j = 0; j < n; ++j) e.m_pY[j] = 1.0f;
    e.FftSemiDerivative(0, n);
    for (int k : {200, 500, 999}) {
        const double expected = 2.0 * std::sqrt(k * 0.01 / kPi);
        EXPECT_NEAR(e.m_pY[k], expected, 0.05 * expected) << k;
    }
}

TEST(ProcEngineSemiDerivative, ShortOrOversizedRangesAreLeftAlone)
{
    CProcEngine e(64);
    for (int j = 0; j < 64; ++j) e.m_pY[j] = 1.0f;
    e.FftSemiDerivative(0, 13); // too short
    e.FftSemiDerivative(0, 40); // 2 * 64 > 64
    e.m_nSemiMode = 0;
    e.m_fInterval = 0.0f;
    e.FftSemiDerivative(0, 20); // no step to scale by
    for (int j = 0; j < 64; ++j) ASSERT_EQ(e.m_pY[j], 1.0f);
}

TEST(ProcEngineMath, OperationsAndTheirLimits)
{
    struct Case {
        int op;
        float c;
        float y;
        double expected;
    };
    const Case cases[] = {
        {0, 2.0f, 3.0f, 5.0},
        {1, 2.0f, 3.0f, 1.0},
        {2, 2.0f, 3.0f, 6.0},
        {3, 2.0f, 3.0f, 1.5},
        {4, 0.0f, 1.0f, std::exp(1.0)},
        {4, 0.0f, 80.0f, std::exp(50.0)},
        {4, 0.0f, -80.0f, std::exp(-50.0)},
        {5, 0.0f, -100.0f, 2.0},
        {5, 0.0f, 0.0f, -20.0},
        {6, 0.0f, -3.0f, 9.0},
        {6, 0.0f, 2e10f, 1e20},
        {6, 0.0f, -1e30f, 1e20}, // a large negative value is held at the limit, not overflowed
        {7, 0.0f, -16.0f, 4.0},
        {8, 0.0f, 4.0f, 0.25},
        {8, 0.0f, 0.0f, 1e20},
        {9, 5.0f, 3.0f, 3.0},
        {-1, 5.0f, 3.0f, 3.0},
        {3, 0.0f, 3.0f, 3.0}, // division by zero: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " y " << c.y);
        CProcEngine e(8);
        e.m_pY[0] = c.y;
        e.m_pY[1] = 42.0f;
        e.m_nCount = 1;
        e.m_fMathConstant = c.c;
        e.MathOperation(c.op);
        EXPECT_NEAR(e.m_pY[0], c.expected, std::fabs(c.expected) * 1e-6);
        EXPECT_EQ(e.m_pY[1], 42.0f); // beyond the count
    }
}

TEST(ProcEngineMath, CountOutsideTheArraysDoesNothing)
{
    CProcEngine e(8);
    e.m_pY[0] = 1.0f;
    e.m_fMathConstant = 1.0f;
    for (int count : {-1, 9, 1 << 30}) {
        e.m_nCount = count;
        e.MathOperation(0);
    }
    EXPECT_EQ(e.m_pY[0], 1.0f);
}

// Short and misplaced ranges: no read or write outside the arrays (the sanitizer build
// watches), and the values stay finite.
TEST(ProcEngineShortRanges, FftOperationsOnTinyAndInvalidRanges)
{
    struct Range {
        int start, end;
    };
    const Range ranges[] = {{0, 0},   {0, 1},   {0, 2},  {3, 6}, {0, 7},  {25, 32},
                            {31, 32}, {32, 32}, {-1, 4}, {5, 3}, {30, 40}};
    for (Range r : ranges) {
        SCOPED_TRACE(testing::Message() << r.start << ".." << r.end);
        CProcEngine e(32);
        for (int j = 0; j < 32; ++j) e.m_pY[j] = static_cast<float>(j % 5);
        e.m_nTechnique = 4;
        e.m_fInterval = 0.01f;
        e.FftSmooth(r.start, r.end);
        e.FftNotchFilter(r.start, r.end);
        e.FftInterpolate(r.start, r.end, 2);
        e.FftSemiDerivative(r.start, r.end);
        for (int j = 0; j < 32; ++j) ASSERT_TRUE(std::isfinite(e.m_pY[j])) << j;
        e.FourierSpectrum(r.start, r.end);
        for (int j = 0; j < 32; ++j) ASSERT_TRUE(std::isfinite(e.m_pY[j])) << j;
    }
}

TEST(ProcEngineShortRanges, ShortRangesSmoothedBelowOneBinGiveTheirMean)
{
    // With eight points or fewer both trend means cover the whole range: the trend is flat
    // at the mean, and a cut-off below one bin leaves just that.
    for (int n : {1, 2, 3, 5, 8}) {
        CProcEngine e(16);
        for (int j = 0; j < n; ++j) e.m_pY[j] = 2.0f + j;
        e.m_pY[n] = 99.0f;
        e.m_nTechnique = 4;
        e.m_fInterval = 0.0001f;
        e.FftSmooth(0, n);
        for (int j = 0; j < n; ++j) ASSERT_NEAR(e.m_pY[j], 2.0 + (n - 1) / 2.0, 1e-5) << n << " " << j;
        EXPECT_EQ(e.m_pY[n], 99.0f);
    }
}

} // namespace
} // namespace qrx
