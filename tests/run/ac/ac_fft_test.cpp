// The engine's FFT against a naive DFT and the closed-form spectra of a cosine, a sine and a
// constant; the tail smoothing of impedance points against the quadratic least-squares weights
// worked out by hand, and the magnitude and phase of the newest point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "emulator/ac_cell.h"
#include "emulator/ac_measure.h"
#include "emulator/instrument.h"
#include "link/protocol_constants.h"
#include "processing/proc_engine.h"
#include "run/run_engine.h"

namespace qrx {
namespace {

constexpr double kPi = 3.14159265358979323846;

class RunFftTest : public ::testing::Test {
protected:
    float* Re() { return e_.Buffer(kBufWork1); }
    float* Im() { return e_.Buffer(kBufWork2); }
    CRunEngine e_;
};

TEST_F(RunFftTest, CosineSineConstantAndTwoPoints)
{
    for (int n = 0; n < 8; ++n) {
        Re()[n] = static_cast<float>(std::cos(2 * kPi * n / 8));
        Im()[n] = 0;
    }
    ASSERT_TRUE(e_.Fft(8));
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(Re()[k], k == 1 || k == 7 ? 4.0 : 0.0, 1e-5) << k;
        EXPECT_NEAR(Im()[k], 0.0, 1e-5) << k;
    }
    for (int n = 0; n < 8; ++n) {
        Re()[n] = static_cast<float>(std::sin(2 * kPi * n / 8));
        Im()[n] = 0;
    }
    ASSERT_TRUE(e_.Fft(8));
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(Re()[k], 0.0, 1e-5) << k;
        EXPECT_NEAR(Im()[k], k == 1 ? -4.0 : k == 7 ? 4.0 : 0.0, 1e-5) << k;
    }
    for (int n = 0; n < 64; ++n) {
        Re()[n] = 1;
        Im()[n] = 0;
    }
    ASSERT_TRUE(e_.Fft(64));
    EXPECT_FLOAT_EQ(Re()[0], 64.0f);
    for (int k = 1; k < 64; ++k) EXPECT_NEAR(std::hypot(Re()[k], Im()[k]), 0.0, 1e-5) << k;
    Re()[0] = 3;
    Re()[1] = 5;
    Im()[0] = 1;
    Im()[1] = -2;
    ASSERT_TRUE(e_.Fft(2));
    EXPECT_FLOAT_EQ(Re()[0], 8.0f);
    EXPECT_FLOAT_EQ(Re()[1], -2.0f);
    EXPECT_FLOAT_EQ(Im()[0], -1.0f);
    EXPECT_FLOAT_EQ(Im()[1], 3.0f);
}

TEST_F(RunFftTest, MatchesANaiveDft)
{
    for (int n = 8; n <= 4096; n *= 2) {
        std::vector<std::complex<double>> x(static_cast<size_t>(n));
        uint32_t seed = 12345u + static_cast<uint32_t>(n);
        for (int j = 0; j < n; ++j) {
            seed = seed * 1664525u + 1013904223u;
            const float a = static_cast<float>((seed >> 8) % 2001) / 1000.0f - 1.0f;
            seed = seed * 1664525u + 1013904223u;
            const float b = static_cast<float>((seed >> 8) % 2001) / 1000.0f - 1.0f;
            Re()[j] = a;
            Im()[j] = b;
            x[static_cast<size_t>(j)] = {a, b};
        }
        ASSERT_TRUE(e_.Fft(n));
        double worst = 0;
        for (int k = 0; k < n; ++k) {
            std::complex<double> sum = 0;
            for (int j = 0; j < n; ++j)
                sum += x[static_cast<size_t>(j)] *
                       std::polar(1.0, -2 * kPi * static_cast<double>((static_cast<long long>(j) * k) % n) / n);
            worst = std::max(worst, std::abs(sum - std::complex<double>(Re()[k], Im()[k])));
        }
        // Single-precision sums of n values of size about 1: errors grow like sqrt(n) log n.
        EXPECT_LT(worst, 2e-6 * std::sqrt(n) * std::log2(n) * 4) << n;
    }
}

TEST_F(RunFftTest, BothEnginesGiveTheClosedFormSpectrumOfTones)
{
    // Three complex tones on exact bins and a constant: X[k] is N times each tone's complex
    // amplitude at its bin and 0 elsewhere. The acquisition and the processing engine run the
    // same loop; they differ only in the rounding of the butterfly products.
    const struct {
        int bin;
        std::complex<double> amplitude;
    } tones[] = {{0, {0.25, 0.0}}, {3, {1.0, -0.5}}, {77, {0.0, 0.3}}, {1000, {-0.7, 0.2}}};
    for (int n : {2048, 4096}) {
        SCOPED_TRACE(n);
        CProcEngine proc(n);
        ASSERT_TRUE(proc.IsReady());
        for (int j = 0; j < n; ++j) {
            std::complex<double> x = 0;
            for (const auto& t : tones) x += t.amplitude * std::polar(1.0, 2 * kPi * t.bin * j / n);
            Re()[j] = proc.m_pRe[j] = static_cast<float>(x.real());
            Im()[j] = proc.m_pIm[j] = static_cast<float>(x.imag());
        }
        ASSERT_TRUE(e_.Fft(n));
        proc.Fft(n);
        double worstRun = 0, worstProc = 0, apart = 0;
        for (int k = 0; k < n; ++k) {
            std::complex<double> expected = 0;
            for (const auto& t : tones)
                if (t.bin == k) expected = t.amplitude * static_cast<double>(n);
            const std::complex<double> run(Re()[k], Im()[k]), processed(proc.m_pRe[k], proc.m_pIm[k]);
            worstRun = std::max(worstRun, std::abs(run - expected));
            worstProc = std::max(worstProc, std::abs(processed - expected));
            apart = std::max(apart, std::abs(run - processed));
        }
        EXPECT_LT(worstRun, 2e-3) << "acquisition";
        EXPECT_LT(worstProc, 2e-3) << "processing";
        EXPECT_LT(apart, 2e-3);
    }
}

TEST_F(RunFftTest, LengthsThatAreNotPowersOfTwoAreRefused)
{
    Re()[0] = 1;
    Re()[1] = 2;
    Re()[2] = 3;
    for (int n : {0, 1, 3, 6, 131072, -8}) {
        EXPECT_FALSE(e_.Fft(n)) << n;
        EXPECT_EQ(Re()[0], 1.0f);
        EXPECT_EQ(Re()[2], 3.0f);
    }
    EXPECT_TRUE(e_.Fft(65536));
}

TEST_F(RunFftTest, RcCellImpedanceFromTheEmulatorsRecords)
{
    // The emulated instrument records a series RC cell (1 kOhm, 1 uF) driven by its sine
    // generator near 1 kHz (phase step 5376 of the 50 MHz clock over 2^28: 1001.36 Hz), 8192
    // samples every 128 clock ticks, which is exactly 21 periods: channel 1 the current
    // converter at 1e-5 A/V, channel 2 the potential behind two x10 stages, 16-bit codes of a
    // 10 V range. The bins of both records through the engine's FFT give Z = E / I.
    emulator::Instrument ins(*FindModelByNumber(kModelNumberWk60));
    emulator::InstrumentState& st = ins.State();
    emulator::AcCellOptions options;
    options.spec = "rc:1000,1e-6";
    std::string error;
    ASSERT_TRUE(st.ac.cell.Configure(options, emulator::CellParams{}, error)) << error;
    st.cellOn = true;
    st.e1Code = 32768;
    st.eRange = 4;
    st.adcRanges = {1, 1};
    st.sensitivity = 5;
    st.gainStages = {0, 0, 0};
    st.eGainStages = {0, 1, 1};
    const int n = 8192, periods = 21;
    const uint16_t phaseStep = 5376, divider = 128;
    emulator::ReceivedFrame frame;
    frame.code = 99;
    // Generator: no second divider, first divider 1, the phase step, amplitude 410 of the
    // 0.1 V range (10 mV peak); then samples, data mode 1 (records), one cycle, the divider.
    frame.words = {0, 0, 1, phaseStep % 16384, phaseStep / 16384, 410, 0, n, 0, 0, 0, 0, 1, 1, divider, 0, 0};
    const emulator::AcMeasurement m = emulator::RunAcMeasurement(ins, frame);
    ASSERT_TRUE(m.ok) << m.error;
    ASSERT_EQ(m.bytes.size(), static_cast<size_t>(n) * 6);
    const auto volts = [&](size_t sample) {
        const size_t at = sample * 3;
        const uint32_t code = m.bytes[at] | (m.bytes[at + 1] << 8) | (m.bytes[at + 2] << 16);
        return static_cast<float>((static_cast<double>(code) - 32768.0) * 10.0 / 32768.0);
    };
    const auto bin = [&](size_t first) {
        for (int j = 0; j < n; ++j) {
            Re()[j] = volts(first + static_cast<size_t>(j));
            Im()[j] = 0.0f;
        }
        EXPECT_TRUE(e_.Fft(n));
        return std::complex<double>(Re()[periods], Im()[periods]);
    };
    const std::complex<double> current = bin(0) * 1e-5;
    const std::complex<double> potential = -bin(n) / 100.0; // channel 2 reads -e
    const std::complex<double> measured = potential / current;
    // Closed form at the generator's frequency: Z = R + 1 / (j w C).
    const double hz = 50e6 / 268435456.0 * phaseStep;
    ASSERT_NEAR(hz * n * divider / 50e6, periods, 1e-9);
    const std::complex<double> expected(1000.0, -1.0 / (2 * kPi * hz * 1e-6));
    EXPECT_NEAR(std::abs(measured) / std::abs(expected), 1.0, 1e-3);
    EXPECT_NEAR(std::arg(measured) * 180 / kPi, std::arg(expected) * 180 / kPi, 0.1);
}

class ImpedanceTailTest : public ::testing::Test {
protected:
    void Put(int i, float zr, float zi)
    {
        e_.YBuffer()[i] = zr;
        e_.YBuffer()[e_.BufferSize(kBufY) / 2 + static_cast<size_t>(i)] = zi;
    }
    float Zr(int i) { return e_.YBuffer()[i]; }
    float Zi(int i) { return e_.YBuffer()[e_.BufferSize(kBufY) / 2 + static_cast<size_t>(i)]; }
    CRunEngine e_;
};

TEST_F(ImpedanceTailTest, ThreePointsStayRaw)
{
    Put(0, 1, -1);
    Put(1, 7, 2);
    Put(2, 0, -5);
    e_.m_nPointCount = 2;
    e_.SmoothImpedanceTail();
    EXPECT_EQ(Zr(1), 7.0f);
    EXPECT_EQ(Zi(2), -5.0f);
    EXPECT_FLOAT_EQ(e_.m_fZmag, 5.0f);
    // Purely capacitive: +90 (the sign as plotted), not the inductive -90.
    EXPECT_FLOAT_EQ(e_.m_fZphase, 90.0f);
    // Four points: the last value is fitted by the quadratic through the last three, which
    // passes through them, so nothing changes either.
    Put(3, 4, -9);
    e_.m_nPointCount = 3;
    e_.SmoothImpedanceTail();
    EXPECT_FLOAT_EQ(Zr(3), 4.0f);
    EXPECT_FLOAT_EQ(Zi(3), -9.0f);
    EXPECT_FLOAT_EQ(Zr(2), 0.0f);
}

TEST_F(ImpedanceTailTest, QuadraticTailWeights)
{
    // Quadratic least squares over five points, evaluated at the last two: the weights are
    // (3, -5, -3, 9, 31) / 35 and (-5, 6, 12, 13, 9) / 35.
    for (int i = 0; i < 4; ++i) Put(i, 0, 0);
    Put(4, 35, 35);
    e_.m_nPointCount = 4;
    e_.SmoothImpedanceTail();
    EXPECT_NEAR(Zr(4), 31.0, 1e-4);
    EXPECT_NEAR(Zr(3), 9.0, 1e-4);
    EXPECT_NEAR(Zi(3), 9.0, 1e-4);
    EXPECT_EQ(Zr(2), 0.0f);
    EXPECT_NEAR(e_.m_fZmag, 31.0 * std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(e_.m_fZphase, -45.0, 1e-4);

    // Points on a parabola are their own fit.
    for (int i = 0; i < 9; ++i) Put(i, static_cast<float>(i * i), -static_cast<float>(3 * i));
    e_.m_nPointCount = 8;
    e_.SmoothImpedanceTail();
    EXPECT_NEAR(Zr(8), 64.0, 1e-3);
    EXPECT_NEAR(Zr(7), 49.0, 1e-3);
    EXPECT_NEAR(Zi(8), -24.0, 1e-3);
}

TEST_F(ImpedanceTailTest, PhaseSigns)
{
    const struct {
        float zr, zi, phase;
    } cases[] = {{1, -1, 45}, {1, 1, -45}, {0, 0, -90}, {0, 3, -90}, {-1, 0, -180}, {2, 0, 0}};
    for (const auto& c : cases) {
        Put(0, c.zr, c.zi);
        e_.m_nPointCount = 0;
        e_.SmoothImpedanceTail();
        EXPECT_NEAR(e_.m_fZphase, c.phase, 1e-4) << c.zr << " " << c.zi;
    }
}

TEST_F(ImpedanceTailTest, ResponseTailSmoothsTheFirstHalfBeyondEightPoints)
{
    for (int i = 0; i < 9; ++i) Put(i, 0, 0);
    Put(7, 10, 10);
    e_.m_nPointCount = 7; // eight points: not yet
    e_.SmoothResponseTail();
    EXPECT_EQ(Zr(7), 10.0f);
    Put(8, 10, 10);
    e_.m_nPointCount = 8; // nine points: h = 4 over all nine
    e_.SmoothResponseTail();
    EXPECT_NE(Zr(8), 10.0f);
    EXPECT_EQ(Zi(8), 10.0f);
    EXPECT_EQ(Zr(4), 0.0f);
}

} // namespace
} // namespace qrx
