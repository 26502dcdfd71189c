// Processing engine at 1 Mi points: least-squares smoothing, derivative, Fourier spectrum;
// the peak search at 256 Ki points. The ratios against the peers (SciPy's savgol_filter and
// rfft on the same points) come from `make bench-compare` (bench/peers/processing.py): with
// QRX_BENCH_EXPORT_DIR set, the smoothing and the spectrum write their last result there
// (smooth<points>.f32, spectrum.f32: raw single-precision values) for it to hold against a
// double-precision reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "processing/proc_engine.h"

namespace {

constexpr int kPoints = 1 << 20;

// Median of the timed calls, in milliseconds.
double MedianMs(std::vector<double> ms)
{
    if (ms.empty()) return 0.0;
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return ms[ms.size() / 2];
}

template <typename F>
double TimeMs(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The first `count` values of m_pY to QRX_BENCH_EXPORT_DIR/name, when it is set.
void Export(const qrx::CProcEngine& e, int count, const std::string& name)
{
    const char* dir = std::getenv("QRX_BENCH_EXPORT_DIR");
    if (!dir || !*dir) return;
    if (std::FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb")) {
        std::fwrite(e.m_pY, sizeof(float), size_t(count), f);
        std::fclose(f);
    }
}

void Fill(qrx::CProcEngine& e)
{
    for (int j = 0; j < kPoints; ++j) {
        e.m_pY[j] = static_cast<float>(std::sin(j * 0.001) + 0.01 * (static_cast<int>((j * 7919LL) % 101) - 50));
    }
}

void BM_Smooth(benchmark::State& state)
{
    qrx::CProcEngine e(kPoints);
    e.m_nSmoothPoints = static_cast<int>(state.range(0));
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(e);
        state.ResumeTiming();
        ms.push_back(TimeMs([&] { e.Smooth(0, kPoints); }));
        benchmark::DoNotOptimize(e.m_pY[kPoints / 2]);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["median_ms"] = MedianMs(ms);
    Export(e, kPoints, "smooth" + std::to_string(state.range(0)) + ".f32");
}
BENCHMARK(BM_Smooth)->Arg(7)->Arg(25)->Arg(49)->Unit(benchmark::kMillisecond);

void BM_Derivative(benchmark::State& state)
{
    qrx::CProcEngine e(kPoints);
    e.m_nDerivPoints = 7;
    e.m_nDerivOrder = static_cast<int>(state.range(0));
    e.m_fInterval = 0.001f;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(e);
        state.ResumeTiming();
        e.Derivative(0, kPoints);
        benchmark::DoNotOptimize(e.m_pY[kPoints / 2]);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Derivative)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_FourierSpectrum(benchmark::State& state)
{
    qrx::CProcEngine e(kPoints);
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(e);
        state.ResumeTiming();
        ms.push_back(TimeMs([&] { e.FourierSpectrum(0, kPoints); }));
        benchmark::DoNotOptimize(e.m_pY[1]);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["median_ms"] = MedianMs(ms);
    Export(e, kPoints, "spectrum.f32");
}
BENCHMARK(BM_FourierSpectrum)->Unit(benchmark::kMillisecond);

void BM_FftSmooth(benchmark::State& state)
{
    qrx::CProcEngine e(kPoints);
    e.m_nTechnique = 4;
    e.m_fInterval = 0.001f;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(e);
        state.ResumeTiming();
        e.FftSmooth(0, kPoints);
        benchmark::DoNotOptimize(e.m_pY[1]);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_FftSmooth)->Unit(benchmark::kMillisecond);

// The automatic peak search over 256 Ki points at 0.001 V (39-point derivative window): a
// Gaussian peak every 10000 points (26, fewer than the table holds, so the scan runs to the
// end) on a sloping baseline. Goal: under 30 ms.
void BM_PeakSearch(benchmark::State& state)
{
    constexpr int kPeakPoints = 262144;
    qrx::CProcEngine e(kPeakPoints);
    for (int j = 0; j < kPeakPoints; ++j) {
        const double u = (j % 10000 - 5000) / 20.0;
        e.m_pX[j] = static_cast<float>(j * 0.001);
        e.m_pY[j] = static_cast<float>(1e-6 * std::exp(-u * u / 2) + 1e-7 + 1e-8 * j * 0.001);
    }
    e.m_fInterval = 0.001f;
    e.m_nPeakMethod = static_cast<int>(state.range(0));
    for (auto _ : state) {
        e.PeakSearch(0, kPeakPoints);
        benchmark::DoNotOptimize(e.m_nPeakCount);
    }
    state.SetItemsProcessed(state.iterations() * kPeakPoints);
    state.counters["peaks"] = e.m_nPeakCount;
}
BENCHMARK(BM_PeakSearch)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
