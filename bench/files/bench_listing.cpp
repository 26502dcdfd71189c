// A text listing of 1,048,576 points to a file: every row goes through the listing's own
// primitives (fixed and exponent digits, the separator, the line emitter and the code-page
// conversion) into a temporary file that replaces the target. Goal: under 2 s in release.
//
// A listing of a one-point data set at the largest data length (16384K): its blocks hold the
// cells the data set lists, so the listing's peak resident memory is that of a small file,
// not five blocks of the data length (320 MB). Reports the peak above the memory before it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/param_set.h"
#include "files/text/list_data.h"
#include "techniques/technique_id.h"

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

// A line "Name:   value kB" of /proc/self/status, in bytes (0 when not found).
double StatusBytes(const char* name)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::atof(line.c_str() + key.size()) * 1024.0;
    return 0;
}

// Starts a new peak of the resident memory (VmHWM) at the present resident memory.
void ResetPeakResident()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
}

void BM_ListOnePointAt16384K(benchmark::State& state)
{
    const char* root = std::getenv("TMPDIR");
    const std::string path = std::string(root && *root ? root : "/tmp") + "/qrx_bench_listing_one.txt";
    const int32_t savedLength = qrx::g_nDataLength;
    qrx::g_nDataLength = 1 << 24;
    const size_t length = size_t(qrx::g_nDataLength);
    // The document's arrays of the data length: zero pages until written, as they are held.
    using Array = std::unique_ptr<float, decltype(&std::free)>;
    Array x(static_cast<float*>(std::calloc(length, sizeof(float))), &std::free);
    Array y(static_cast<float*>(std::calloc(length, sizeof(float))), &std::free);
    if (!x || !y) {
        state.SkipWithError("no memory for the data arrays");
        qrx::g_nDataLength = savedLength;
        return;
    }
    x.get()[0] = 0.25f;
    y.get()[0] = 1.5e-6f;
    qrx::ParamSet data;
    data.m_nTechnique = qrx::TECH_CV;
    data.m_nPointCount = 1;
    qrx::ListDataSource src;
    src.data = &data;
    src.outFile = path;
    src.x = std::span<const float>(x.get(), length);
    src.y = std::span<const float>(y.get(), length);
    double peak = 0, cells = 0;
    for (auto _ : state) {
        ResetPeakResident();
        const double before = StatusBytes("VmRSS");
        auto list = std::make_unique<qrx::CListData>();
        qrx::FillListData(*list, qrx::g_appSettings, src);
        cells = double(list->m_pX.size());
        if (list->WriteToFile() != 1) state.SkipWithError("listing not written");
        list.reset();
        peak = std::max(peak, StatusBytes("VmHWM") - before);
    }
    qrx::g_nDataLength = savedLength;
    state.counters["block_cells"] = cells;
    state.counters["peak_rss_MB"] = peak / (1024.0 * 1024.0);
    std::remove(path.c_str());
}
BENCHMARK(BM_ListOnePointAt16384K)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
