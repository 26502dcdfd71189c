// What the live display costs per simulated step: the standard reversible voltammogram run
// headless and with the display drawing into a 1280 x 960 image (profiles off and on). The
// steps/s of the three runs side by side give the display's share.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>

#include "document/app_settings.h"
#include "platform/qt/qt_gfx_surface.h"
#include "sim/cv/cv_sim_live_display.h"
#include "sim/cv/cv_simulator.h"
#include "sim/cv/mechanism_editor.h"
#include "view/renderer/settings_font.h"

namespace qrx {
namespace {

CvSimInput Reversible(int profiles)
{
    CSimMechanismEditor ed;
    ed.m_mech.m_strText = "A+e=B";
    ed.ParseMechanism();
    ed.m_mech.m_fRate[1] = 1.0f;
    ed.m_mech.m_fConc[1] = 1e-3f;
    CvSimInput in;
    in.SetMechanism(ed.m_mech);
    in.dimensionless = 0;
    in.showProfiles = profiles;
    in.initE = in.highE = 0.5f;
    in.lowE = -0.5f;
    in.segmentsReq = 2.0f;
    in.scanRate = 0.1f;
    return in;
}

void BM_CvSimHeadless(benchmark::State& state)
{
    const CvSimInput in = Reversible(0);
    int points = 0;
    for (auto _ : state) {
        CCvSimulator sim;
        sim.SetInput(in);
        benchmark::DoNotOptimize(sim.Run(nullptr));
        points = sim.m_nPoints;
    }
    state.counters["points"] = points;
    state.counters["steps/s"] =
        benchmark::Counter(double(points) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CvSimHeadless)->Unit(benchmark::kMillisecond);

void BM_CvSimWithDisplay(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_sim_cv";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    const CAppSettings a;
    CvSimDisplaySettings s;
    for (int k = 0; k < 10; ++k) s.curve[k] = a.g_clrCurve[k];
    s.labelFont = ToLogFont(a.g_fontGraph[0]);
    s.titleFont = ToLogFont(a.g_fontGraph[1]);
    s.liveFont = ToLogFont(a.g_fontGraph[5]);
    const CvSimInput in = Reversible(int(state.range(0)));
    QImage image(1280, 960, QImage::Format_RGB32);
    int points = 0;
    for (auto _ : state) {
        platform::QtPaintDeviceContext dc(&image, false);
        CvSimLiveDisplay display(dc, s, [] { return platform::Size{1280, 960}; });
        CCvSimulator sim;
        sim.SetInput(in);
        benchmark::DoNotOptimize(sim.Run(&display));
        points = sim.m_nPoints;
        dc.End();
    }
    state.counters["points"] = points;
    state.counters["steps/s"] =
        benchmark::Counter(double(points) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// 0: the voltammogram pane alone; 1: with the concentration profiles.
BENCHMARK(BM_CvSimWithDisplay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qrx
