// Data File Report over 200 DPV data files of 4096 points each, two species: loading every
// file, the peak search over it and the rows. The goal is under 2 s for the whole report in
// a release build.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "document/param_set.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "processing/analysis/data_report.h"
#include "processing/analysis/report_run.h"
#include "techniques/technique_id.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 200;
constexpr int kPoints = 4096;

std::vector<std::string> WriteFiles()
{
    const fs::path dir = fs::temp_directory_path() / "qrx_bench_report";
    fs::create_directories(dir);
    std::vector<std::string> paths;
    for (int f = 0; f < kFiles; ++f) {
        qrx::ParamSet p;
        p.m_nTechnique = qrx::TECH_DPV;
        p.m_bElectrodeOn[0] = 1;
        const float step = 1.0f / kPoints;
        p.m_fSampleInterval = step;
        p.m_fIncrE = step;
        p.m_fInitE = 0.5f;
        p.m_fFinalE = -0.5f;
        p.m_fHighE = 0.5f;
        p.m_fLowE = -0.5f;
        p.m_nPointCount = kPoints;
        p.m_nLastIndex = kPoints;
        qrx::CDataFileRec rec;
        qrx::FillRecordFromParamSet(rec, p);
        rec.m_hdr[4] = qrx::DATA_FILE_ID;
        rec.m_hdr[5] = qrx::DATA_VERSION;
        for (int i = 0; i < kPoints; ++i) {
            const double e = 0.5 - double(step) * i;
            const double a = (e - 0.2) / 0.02, b = (e + 0.1) / 0.03;
            rec.m_pDataX[size_t(i)] = float(e);
            rec.m_pDataY[size_t(i)] = float(1e-6 * (1 + f % 7) * std::exp(-a * a / 2) + 2e-6 * std::exp(-b * b / 2));
        }
        const std::string path = (dir / ("f" + std::to_string(f) + ".bin")).string();
        if (rec.SaveByName(path) == 1) paths.push_back(path);
    }
    return paths;
}

void BM_DataFileReport200Files(benchmark::State& state)
{
    static const std::vector<std::string> paths = WriteFiles();
    qrx::ReportSettings s;
    s.species = 2;
    s.sp[0] = {"A", 0.1f, 0.3f, 1, 0};
    s.sp[1] = {"B", -0.2f, 0.0f, 1, 0};
    s.concentration = false;
    for (auto _ : state) {
        std::string text = qrx::ReportHead(s);
        for (const std::string& path : paths) {
            auto rec = qrx::LoadReportDataFile(path);
            if (!rec) continue;
            if (const auto v = qrx::ReportFilePeaks(*rec, s, 0, 0)) text += qrx::ReportRow(s, path, *v);
        }
        text += qrx::ReportTail(s);
        benchmark::DoNotOptimize(text);
    }
    state.counters["files"] = double(paths.size());
}
BENCHMARK(BM_DataFileReport200Files)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
