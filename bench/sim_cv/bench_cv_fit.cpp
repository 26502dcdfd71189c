// The CV fit on one reaction (A+e=B, k_s 0.01 cm/s, E0 0.1 V, alpha 0.5, Cdl 10 uF, 1 mM,
// D 1e-5 cm2/s, 0.1 V/s) over 2000 points (0.6 to -0.4 V and back at 1 mV), at strides 1 to
// 4: the evaluations the fit needs, the time per evaluation, the seconds until it ends
// (on the tolerance 1e-7, or on the restart limit when the strided model cannot reach it),
// and the longest time between two polls of the stop flag (how long Stop Run or Esc may go
// unseen). Goals (release build): under 60 s to the tolerance at stride 1, at most 50 ms
// between two polls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "sim/cv/cv_fit_engine.h"
#include "tests/support/cv_fit_curves.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_CvFit(benchmark::State& state)
{
    const int stride = static_cast<int>(state.range(0));
    qrx::test::Scan sc;
    sc.initE = sc.highE = 0.6f;
    sc.lowE = -0.4f;
    sc.interval = 0.001f;
    const std::vector<float> measured = qrx::test::Measured(qrx::test::Truth(), sc);
    int evaluations = 0;
    double seconds = 0.0, longestGapMs = 0.0, err = 0.0, ks = 0.0, e0 = 0.0, alpha = 0.0, cdl = 0.0;
    for (auto _ : state) {
        qrx::CCvFitEngine::ForgetDialogValues();
        qrx::CCvFitEngine e;
        qrx::test::Load(e, measured, sc);
        e.m_askParameters = [&](qrx::CvFitParameterValues& p) {
            p.fitLow = sc.lowE + 0.01f;
            p.fitHigh = sc.highE - 0.01f;
            p.skipIndex = stride - 1;
            p.tolerance = 1e-7f;
            return 1;
        };
        Clock::time_point last{};
        bool polled = false;
        longestGapMs = 0.0;
        e.m_pumpEvents = [&] {
            const auto now = Clock::now();
            if (polled) longestGapMs = std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - last).count());
            polled = true;
            last = now;
        };
        qrx::platform::RecordingBackend backend;
        qrx::platform::DeviceContext dc(backend);
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(e.RunFit(dc));
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        evaluations = e.m_nEvaluations;
        err = e.m_dFitErr;
        ks = e.m_dRateConst[1];
        e0 = e.m_dE0OrKb[1];
        alpha = e.m_dAlpha[1];
        cdl = e.m_dCdl;
    }
    state.counters["points"] = static_cast<double>(measured.size());
    state.counters["evaluations"] = evaluations;
    state.counters["ms_per_eval"] = evaluations > 0 ? 1000.0 * seconds / evaluations : 0.0;
    state.counters["seconds"] = seconds;
    state.counters["reached_tol"] = err <= 1e-7 ? 1 : 0;
    state.counters["longest_poll_gap_ms"] = longestGapMs;
    state.counters["rms"] = err;
    state.counters["ks"] = ks;
    state.counters["E0_mV"] = 1000.0 * e0;
    state.counters["alpha"] = alpha;
    state.counters["Cdl_uF"] = cdl;
}
BENCHMARK(BM_CvFit)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
