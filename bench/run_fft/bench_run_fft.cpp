// The acquisition loops' FFT of a full record: 65536 complex points in the engine's transform
// arrays, once per measured block.
#include <benchmark/benchmark.h>

#include <cmath>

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

} // namespace
