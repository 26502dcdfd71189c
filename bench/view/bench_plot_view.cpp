// One paint of the plot view with 1 Mi points of an i-t curve: the view thins the curve to
// about 64000 drawn points, so a paint of a long run stays quick.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/qt/qt_gfx_surface.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

constexpr int kPoints = 1 << 20;

void FillIt(CLbDoc& doc)
{
    ParamSet& p = doc.m_presentParams;
    ParamSet& d = doc.m_displayedParams;
    p.m_nTechnique = d.m_nTechnique = 11; // amperometric i-t
    p.m_nPointCount = d.m_nPointCount = kPoints;
    d.m_nFirstIndex = 0;
    d.m_nLastIndex = kPoints;
    for (int i = 0; i < kPoints; ++i) {
        const double t = i * 0.001;
        doc.m_pXDisp[size_t(i)] = float(t);
        doc.m_pYDisp[size_t(i)] = float(1e-6 * (1.0 + 0.3 * std::sin(t * 0.05)) + 2e-8 * std::sin(t * 7.0));
    }
}

void BM_PlotViewPaintOneMiItPoints(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_view";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    g_appSettings = CAppSettings();
    g_nPlotWidth = 1280;
    g_nPlotHeight = 960;
    CLbDoc doc;
    if (!doc.AllocateDataArrays(kPoints)) {
        state.SkipWithError("no memory for the data arrays");
        return;
    }
    FillIt(doc);
    CLbView view(doc);
    QImage image(1280, 960, QImage::Format_RGB32);
    {
        // The first paint only takes over the technique.
        platform::QtPaintDeviceContext dc(&image, false);
        view.OnDraw(dc);
        dc.End();
    }
    for (auto _ : state) {
        platform::QtPaintDeviceContext dc(&image, false);
        view.OnDraw(dc);
        dc.End();
        benchmark::DoNotOptimize(view.m_lastPaint.curvePoints);
    }
    state.counters["drawn"] = view.m_lastPaint.curvePoints;
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlotViewPaintOneMiItPoints)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qrx
