// The acquisition loops' FFT of a full record: 65536 complex points in the engine's transform
// arrays, once per measured block; beside it the processing engine's transform of the same
// length, the same loop with the products kept in double precision.
#include <benchmark/benchmark.h>

#include <cmath>

#include "processing/proc_engine.h"
#include "run/run_engine.h"

namespace {

void BM_RunEngineFft65536(benchmark::State& state)
{
    qrx::CRunEngine engine;
    float* re = engine.Buffer(qrx::kBufWork1);
    float* im = engine.Buffer(qrx::kBufWork2);
    if (!re || !im) {
        state.SkipWithError("transform arrays not allocated");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (int n = 0; n < 65536; ++n) {
            re[n] = static_cast<float>(std::sin(0.0123 * n));
            im[n] = 0.0f;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine.Fft(65536));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RunEngineFft65536)->Unit(benchmark::kMillisecond);

void BM_ProcEngineFft65536(benchmark::State& state)
{
    qrx::CProcEngine engine(65536);
    if (!engine.IsReady()) {
        state.SkipWithError("work arrays not allocated");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (int n = 0; n < 65536; ++n) {
            engine.m_pRe[n] = static_cast<float>(std::sin(0.0123 * n));
            engine.m_pIm[n] = 0.0f;
        }
        state.ResumeTiming();
        engine.Fft(65536);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ProcEngineFft65536)->Unit(benchmark::kMillisecond);

} // namespace
