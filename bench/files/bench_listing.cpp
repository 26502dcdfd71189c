// A text listing of 1,048,576 points to a file: every row goes through the listing's own
// primitives (fixed and exponent digits, the separator, the line emitter and the code-page
// conversion) into a temporary file that replaces the target. Goal: under 2 s in release.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "files/text/list_data.h"

namespace {

constexpr size_t kPoints = size_t(1) << 20;

// Rows of potential and current as the data section writes them: the potential with fixed
// decimals, the current in exponent form with the significant figures minus one decimals.
class PointLister : public qrx::CListData {
public:
    PointLister() : CListData(kPoints) {}
    void WriteData() override
    {
        for (size_t i = 0; i < kPoints; ++i) {
            m_szLine = FormatFixedDigits(m_pX[i], 3);
            AppendSeparator();
            m_szLine += FormatExpDigits(m_pY[i], m_iSigFigures - 1);
            EmitLine();
        }
    }
};

void BM_ListMillionPointsToFile(benchmark::State& state)
{
    const char* root = std::getenv("TMPDIR");
    const std::string path = std::string(root && *root ? root : "/tmp") + "/qrx_bench_listing.txt";
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<PointLister>();
        for (size_t i = 0; i < kPoints; ++i) {
            list->m_pX[i] = -0.2f + 0.8f * float(i) / float(kPoints);
            list->m_pY[i] = 1e-6f * float(i % 777) - 3e-4f;
        }
        list->m_bNumericData = 1;
        list->m_iSeparator = 1;
        list->m_iSigFigures = 4;
        list->m_strOutFile = path;
        state.ResumeTiming();
        if (list->WriteToFile() != 1) state.SkipWithError("listing not written");
    }
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::remove(path.c_str());
}
BENCHMARK(BM_ListMillionPointsToFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
