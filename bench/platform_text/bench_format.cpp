// Speed of the number text used everywhere, e.g. listing millions of data points as text.
// Each benchmark walks a fixed table of typical values so that branch prediction cannot
// memorise one number; items per second is the figure to watch.
#include "platform/text/format.h"
#include "platform/text/parse.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace qrx::platform;

// Measurement-like values: currents and potentials over many decades, both signs.
const std::vector<double>& Values()
{
    static const std::vector<double> values = [] {
        std::vector<double> v;
        uint64_t state = 0x9E3779B97F4A7C15u;
        for (int i = 0; i < 4096; ++i) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            const double unit = static_cast<double>(state >> 11) / static_cast<double>(uint64_t{1} << 53);
            const int decade = static_cast<int>(state % 16) - 12; // 1e-12 .. 1e3
            double x = (unit + 0.1) * std::pow(10.0, decade);
            v.push_back((state & 1) ? -x : x);
        }
        return v;
    }();
    return values;
}

const std::vector<std::string>& Texts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (double v : Values()) t.push_back(Format("%.6e", v));
        return t;
    }();
    return texts;
}

void BM_FormatExponent(benchmark::State& state)
{
    const auto& values = Values();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Format("%.6e", values[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatExponent);

// A listing line appended into one reused buffer: the form a text export uses.
void BM_AppendFormatLine(benchmark::State& state)
{
    const auto& values = Values();
    std::string line;
    size_t i = 0;
    for (auto _ : state) {
        line.clear();
        AppendFormat(line, "%.6e, %.6e\r\n", values[i & 4095], values[(i + 1) & 4095]);
        ++i;
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendFormatLine);

void BM_FormatG(benchmark::State& state)
{
    const auto& values = Values();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatG(values[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatG);

void BM_ParseDouble(benchmark::State& state)
{
    const auto& texts = Texts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseDouble(texts[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseDouble);

// The C library's own formatting, for scale (its exponent has two digits).
void BM_SnprintfBaseline(benchmark::State& state)
{
    const auto& values = Values();
    char buf[64];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.6e", values[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfBaseline);

} // namespace
