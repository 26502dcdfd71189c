// Processing engine at 1 Mi points: least-squares smoothing, derivative, Fourier spectrum.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "processing/proc_engine.h"

namespace {

constexpr int kPoints = 1 << 20;

void Fill(qrx::CProcEngine& e)
{
    for (int j = 0; j < kPoints; ++j) {
        e.m_pY[j] = static_cast<float>(std::sin(j * 0.001) + 0.01 * ((int64_t(j) * 7919) % 101 - 50));
    }
}

void BM_Smooth(benchmark::State& state)
{
    qrx::CProcEngine e(kPoints);
    e.m_nSmoothPoints = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Fill(e);
        state.ResumeTiming();
        e.Smooth(0, kPoints);
        benchmark::DoNotOptimize(e.m_pY[kPoints / 2]);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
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
    for (auto _ : state) {
        state.PauseTiming();
        Fill(e);
        state.ResumeTiming();
        e.FourierSpectrum(0, kPoints);
        benchmark::DoNotOptimize(e.m_pY[1]);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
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

} // namespace
