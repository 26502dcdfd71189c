// One paint of the surface plot with a full 200 x 200 image as filled, coloured cells (40000
// polygons, the colour bar, the box and the axes) into a 1280 x 960 image through the Qt
// backend; beside it the floor of that work, QPainter alone filling 40000 four-cornered cells
// of the same size in a colour each over the same part of the same image (BM_QtCellsAlone).
// Goal (release build): the paint within 1.5 times the floor (`x_qt_alone`). Not a bound in
// milliseconds: on the shared development machine the floor alone took 38 to 54 ms and the
// paint 47 to 77 ms as the load moved, so the earlier bound of 50 ms passed or failed with the
// load and the processor; what the paint adds to the floor is what the program answers for.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/qt/qt_gfx_surface.h"
#include "plot3d/surface_plot.h"

namespace qrx {
namespace {

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "bench_plot3d";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

double g_aloneMs = 0; // the mean time of BM_QtCellsAlone, which runs first

// The floor: 200 x 200 cells, each a four-cornered polygon about 3 x 2 pixels as the plot's
// tilted view draws them, filled with a colour of its own and outlined one pixel wide in a
// darker one (a pen and a brush change per cell, as the plot's cells), over 600 x 400 pixels
// of a 1280 x 960 image.
void BM_QtCellsAlone(benchmark::State& state)
{
    EnsureApp();
    QImage picture(1280, 960, QImage::Format_RGB32);
    std::vector<QPolygonF> cells;
    std::vector<QColor> colours, outlines;
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 200; ++c) {
            const double x = 200 + 2.0 * c + 1.0 * r, y = 800 - 1.5 * r - 0.5 * c;
            cells.push_back(QPolygonF({QPointF(x, y), QPointF(x + 2, y - 0.5), QPointF(x + 3, y - 2), QPointF(x + 1, y - 1.5)}));
            colours.push_back(QColor::fromHsv((r + c) % 64 * 5, 255, 255));
            outlines.push_back(colours.back().darker(111));
        }
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        picture.fill(Qt::white);
        QPainter painter(&picture);
        for (size_t i = 0; i < cells.size(); ++i) {
            painter.setPen(QPen(outlines[i], 1));
            painter.setBrush(colours[i]);
            painter.drawPolygon(cells[i]);
        }
        painter.end();
        benchmark::DoNotOptimize(picture.bits());
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    g_aloneMs = state.iterations() > 0 ? ms / double(state.iterations()) : 0;
}
BENCHMARK(BM_QtCellsAlone)->Unit(benchmark::kMillisecond);

void BM_SurfacePlotPaintFilled200x200(benchmark::State& state)
{
    EnsureApp();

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
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        picture.fill(Qt::white);
        platform::QtPaintDeviceContext dc(&picture, false);
        plot->Draw(dc);
        dc.End();
        benchmark::DoNotOptimize(picture.bits());
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.counters["cells"] = double(plot->m_nValueCount);
    if (g_aloneMs > 0 && state.iterations() > 0) state.counters["x_qt_alone"] = ms / double(state.iterations()) / g_aloneMs;
}
BENCHMARK(BM_SurfacePlotPaintFilled200x200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qrx
