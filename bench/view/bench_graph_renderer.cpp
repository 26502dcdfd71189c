// A full renderer pass of a 64 K-point cyclic voltammogram with axes: the plot view draws
// this on every paint of a long run, and the live plot redraws it after every rescale.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "platform/qt/qt_gfx_surface.h"
#include "view/renderer/graph_renderer.h"

namespace qrx {
namespace {

constexpr int kPoints = 65536;

struct Curve {
    std::vector<float> x, y;
    Curve()
    {
        x.resize(kPoints);
        y.resize(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            const double phase = 2.0 * i / kPoints; // 0..1 forward, 1..2 back
            const double e = phase < 1 ? -0.2 + phase : 1.8 - phase;
            const double z = (e - 0.3) / 0.0257;
            const double sign = phase < 1 ? 1 : -1;
            x[i] = static_cast<float>(e);
            y[i] = static_cast<float>(sign * 4e-6 * (0.6 / (1 + std::exp(-sign * z)) + 0.5 * std::exp(-z * z / 8)));
        }
    }
};

void DrawPass(platform::DeviceContext& dc, const Curve& c, int w, int h)
{
    CGraphRenderer r;
    r.SetPlotMapping(&dc, 0, h, w, h);
    r.m_nAxisWidth = 1;
    r.m_fXMin = -0.2f;
    r.m_fXMax = 0.8f;
    r.m_fYMin = -4e-6f;
    r.m_fYMax = 4e-6f;
    r.SetAxisTitles();
    r.CreatePens(&dc);
    r.FillBackground(&dc);
    r.DrawXAxis(&dc);
    r.DrawYAxis(&dc);
    r.m_bDrawAxes = false;
    r.m_bPenUp = true;
    r.UpdateCurvePens(&dc);
    r.PrepareCurveStyle(&dc);
    for (int i = 0; i < kPoints; ++i) r.PlotPoint(&dc, c.x[i], c.y[i]);
    r.DeletePens(&dc);
}

// The renderer and the DC alone (the backend only records): one untimed pass first, so the
// timed ones reuse the record list's storage as a repainted view does; median_ms is the
// median of the timed passes.
void BM_CvPassRecording(benchmark::State& state)
{
    const Curve curve;
    platform::RecordingBackend backend;
    {
        platform::DeviceContext dc(backend);
        DrawPass(dc, curve, 640, 480);
    }
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        backend.Clear();
        platform::DeviceContext dc(backend);
        DrawPass(dc, curve, 640, 480);
        benchmark::DoNotOptimize(backend.Records().size());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_CvPassRecording)->Iterations(7)->Unit(benchmark::kMillisecond);

// The whole pass onto a 1280 x 960 backing image.
void BM_CvPassImage(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_view";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // no display needed to paint an image
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    const Curve curve;
    QImage image(1280, 960, QImage::Format_RGB32);
    for (auto _ : state) {
        platform::QtPaintDeviceContext dc(&image, false);
        DrawPass(dc, curve, 1280, 960);
        dc.End();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_CvPassImage)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qrx
