// One paint of the surface plot with a full 200 x 200 image as filled, coloured cells (40000
// polygons, the colour bar, the box and the axes) into a 1280 x 960 image through the Qt
// backend. Goal (release build): under 50 ms per paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/qt/qt_gfx_surface.h"
#include "plot3d/surface_plot.h"

namespace qrx {
namespace {

void BM_SurfacePlotPaintFilled200x200(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_plot3d";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);

    // A smooth hill with ripples over 200 x 200 points, 2 um apart.
    std::vector<float> image(size_t(kSurfaceImageRow) * kSurfaceImageRow, 0.0f);
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 200; ++c) {
            const double x = (c - 100) / 40.0, y = (r - 100) / 40.0;
            image[size_t(r) * kSurfaceImageRow + c] =
                float(1e-9 * (std::exp(-(x * x + y * y)) + 0.1 * std::sin(3 * x) * std::cos(2 * y)));
        }
    SurfacePlotInput in;
    in.window = {0, 0, 1280, 960};
    in.step = 2.0f;
    in.xExtent = 400.0f;
    in.yExtent = 400.0f;
    in.image = image;
    auto plot = std::make_unique<CSurfacePlot>();
    plot->Load(in);
    plot->m_nAzimuth = 2;

    QImage picture(1280, 960, QImage::Format_RGB32);
    for (auto _ : state) {
        picture.fill(Qt::white);
        platform::QtPaintDeviceContext dc(&picture, false);
        plot->Draw(dc);
        dc.End();
        benchmark::DoNotOptimize(picture.bits());
    }
    state.counters["cells"] = double(plot->m_nValueCount);
}
BENCHMARK(BM_SurfacePlotPaintFilled200x200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qrx
