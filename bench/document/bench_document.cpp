// Time to prepare the display data of a CV that fills the data arrays: the copies, the
// segment range and the current-density form, at the smallest and a larger data length;
// and, for comparison, the impedance Bode form and the axis limits over the whole data.
#include <benchmark/benchmark.h>

#include <cmath>

#include "document/lb_doc.h"

namespace {

using qrx::CLbDoc;

// A CV of `points` points (the whole arrays) over 20 segments between -1 and 1 V.
void FullLengthCv(CLbDoc& doc, int points)
{
    doc.AllocateDataArrays(size_t(points));
    qrx::ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = 0;
    p.m_nPointCount = points;
    p.m_fInitE = 0.0f;
    p.m_fHighE = 1.0f;
    p.m_fLowE = -1.0f;
    p.m_fInitPN = 1.0f;
    p.m_fSampleInterval = 40.0f / float(points);
    p.m_fScanRate = 0.1f;
    p.m_fElectrodeArea = 0.07f;
    p.m_bCurrentDensity = 1;
    p.m_nFirstSegment = 1;
    p.m_nLastSegment = 20;
    for (int i = 0; i < points; ++i) {
        doc.m_pXRaw[size_t(i)] = float(i) * p.m_fSampleInterval;
        doc.m_pYRaw[size_t(i)] = 1e-6f * std::sin(float(i) * 1e-3f);
    }
    doc.CommitSetupToData();
}

void BM_PrepareCv(benchmark::State& state)
{
    CLbDoc doc;
    FullLengthCv(doc, int(state.range(0)));
    for (auto _ : state) {
        doc.PrepareDisplayData();
        benchmark::DoNotOptimize(doc.m_pYDisp.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PrepareCv)->Arg(262144)->Arg(4194304)->Unit(benchmark::kMillisecond);

void BM_PrepareBode(benchmark::State& state)
{
    CLbDoc doc;
    FullLengthCv(doc, int(state.range(0)));
    doc.m_presentParams.m_nTechnique = 14;
    doc.m_presentParams.m_nPointCount = int(state.range(0)) / 2;
    doc.m_presentParams.m_nDisplayMode = 1;
    doc.CommitSetupToData();
    for (auto _ : state) {
        doc.PrepareDisplayData();
        benchmark::DoNotOptimize(doc.m_pYDisp.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) / 2);
}
BENCHMARK(BM_PrepareBode)->Arg(262144)->Unit(benchmark::kMillisecond);

void BM_AxisLimits(benchmark::State& state)
{
    CLbDoc doc;
    FullLengthCv(doc, int(state.range(0)));
    doc.PrepareDisplayData();
    for (auto _ : state) {
        doc.ComputeYRange(0, int(state.range(0)));
        benchmark::DoNotOptimize(doc.m_presentParams.m_fFreezeY[1]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AxisLimits)->Arg(262144)->Unit(benchmark::kMillisecond);

} // namespace
