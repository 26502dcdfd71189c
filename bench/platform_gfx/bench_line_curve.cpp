// A live-plot curve is drawn one LineTo per point, about 64000 points for the long
// techniques: the cost of the device context per LineTo, alone and onto a backing image.
#include <benchmark/benchmark.h>

#include <QImage>

#include <cmath>

#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "platform/qt/qt_gfx_surface.h"

namespace qrx::platform {
namespace {

constexpr int kPoints = 64000;

void MapPlot(DeviceContext& dc, int w, int h)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(0, h);
    dc.SetViewportExt(w, -h);
}

void DrawCurve(DeviceContext& dc)
{
    dc.MoveTo(2000, 5000);
    for (int i = 1; i < kPoints; ++i) {
        const int x = 2000 + static_cast<int>(7500LL * i / kPoints);
        const int y = 5000 + static_cast<int>(3000 * std::sin(i * 0.001));
        dc.LineTo(x, y);
    }
}

// The DC's own work: mapping and state per LineTo, with a backend that only counts.
class CountingBackend : public RecordingBackend {
public:
    void Polyline(const Point*, size_t, const DrawState&) override { ++lines; }
    long lines = 0;
};

void BM_LineCurveDcOnly(benchmark::State& state)
{
    CountingBackend backend;
    DeviceContext dc(backend);
    MapPlot(dc, 1280, 960);
    dc.SelectObject(Pen(PS_SOLID, 1, RGB(255, 0, 0)));
    for (auto _ : state) DrawCurve(dc);
    benchmark::DoNotOptimize(backend.lines);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_LineCurveDcOnly)->Unit(benchmark::kMillisecond);

void BM_LineCurveOnImage(benchmark::State& state)
{
    QImage image(1280, 960, QImage::Format_RGB32);
    image.fill(Qt::white);
    QtPaintDeviceContext dc(&image, false);
    MapPlot(dc, 1280, 960);
    dc.SelectObject(Pen(PS_SOLID, 1, RGB(255, 0, 0)));
    for (auto _ : state) DrawCurve(dc);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_LineCurveOnImage)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qrx::platform
