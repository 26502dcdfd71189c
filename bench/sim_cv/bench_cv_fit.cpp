// The CV fit on one reaction (A+e=B, k_s 0.01 cm/s, E0 0.1 V, alpha 0.5, Cdl 10 uF, 1 mM,
// D 1e-5 cm2/s, 0.1 V/s) over 2000 points (0.6 to -0.4 V and back at 1 mV), at strides 1 to
// 4: the evaluations the fit needs, the time per evaluation, the seconds until it ends
// (on the tolerance 1e-7, or on the restart limit when the strided model cannot reach it),
// and the longest time between two polls of the stop flag (how long Stop Run or Esc may go
// unseen), with the most evaluations between two polls (the same, free of the machine's
// load). Goals (release build): under 60 s to the tolerance at stride 1, at most 50 ms
// between two polls.
// `make bench-compare` sets the stride-1 fit beside SciPy's least_squares over a NumPy
// finite-difference code on the same curve (bench/peers/cv.py fit), each timed to the same RMS
// error (QRX_CV_FIT_TARGET), and repeats it (--benchmark_repetitions) for a warm median. The
// curve both fit is the program's own simulation of the true values (tests/support/
// cv_fit_curves.h) with Gaussian noise added (QRX_CV_FIT_NOISE: its standard deviation
// relative to the largest current, from a fixed seed): under the noise the program's model
// made it, and the noise keeps either side's model from fitting it exactly.
// BM_CvFitAt2mV fits the engine tests' curve (0.35 to -0.15 V and back at 2 mV, 500 points)
// at strides 1 to 4. Both report the fitted values and their deviations from the true ones:
// a stride simulates with the coarser step s x dE, whose discretisation the fit absorbs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "sim/cv/cv_fit_engine.h"
#include "tests/support/cv_fit_curves.h"

namespace {

using Clock = std::chrono::steady_clock;

// With QRX_CV_FIT_EXPORT set, the curve, its sweep, the window and the fit's start values go to
// that file for the peer (bench/peers/cv.py fit): a JSON line, then "E,sign,current" rows.
void Export(const qrx::CCvFitEngine& e, const qrx::CvFitParameterValues& p, const qrx::test::Scan& sc)
{
    const char* path = std::getenv("QRX_CV_FIT_EXPORT");
    if (!path || !*path) return;
    std::FILE* f = std::fopen(path, "w");
    if (!f) return;
    std::fprintf(f,
                 "{\"scanRate\": %.9g, \"sampleInterval\": %.9g, \"initE\": %.9g, \"fitLow\": %.9g, "
                 "\"fitHigh\": %.9g, \"ks\": %.9g, \"e0\": %.9g, \"alpha\": %.9g, \"cdl\": %.9g}\n",
                 double(sc.rate), double(sc.interval), double(sc.initE), double(p.fitLow), double(p.fitHigh),
                 double(p.rate[1]), double(p.second[1]), double(p.alpha[1]), double(p.capacitance));
    for (int i = 0; i < e.m_nPoints; ++i)
        std::fprintf(f, "%.9g,%g,%.9g\n", e.m_pPotential[size_t(i)], double(e.m_pSweepSign[size_t(i)]),
                     double(e.m_pMeasured[size_t(i)]));
    std::fclose(f);
}

// The curve with the noise QRX_CV_FIT_NOISE asks for (none when it is unset or not above 0).
std::vector<float> WithNoise(std::vector<float> current)
{
    const char* text = std::getenv("QRX_CV_FIT_NOISE");
    const double relative = text ? std::atof(text) : 0.0;
    if (!(relative > 0.0) || current.empty()) return current;
    float largest = 0.0f;
    for (float i : current) largest = std::max(largest, std::fabs(i));
    std::mt19937 random(20240611);
    std::normal_distribution<double> noise(0.0, relative * double(largest));
    for (float& i : current) i = static_cast<float>(double(i) + noise(random));
    return current;
}

void FitAndReport(benchmark::State& state, const qrx::test::Scan& sc)
{
    const int stride = static_cast<int>(state.range(0));
    const qrx::test::Truth truth;
    const std::vector<float> measured = WithNoise(qrx::test::Measured(truth, sc));
    int evaluations = 0, mostBetweenPolls = 0;
    double seconds = 0.0, longestGapMs = 0.0, err = 0.0, ks = 0.0, e0 = 0.0, alpha = 0.0, cdl = 0.0;
    // The error to reach (QRX_CV_FIT_TARGET): the seconds until the fit's error or best error,
    // as its message pump sees them, first is at or below it.
    const char* targetText = std::getenv("QRX_CV_FIT_TARGET");
    const double target = targetText ? std::atof(targetText) : 0.0;
    double reachedAt = -1.0;
    Clock::time_point t0{};
    for (auto _ : state) {
        qrx::CCvFitEngine::ForgetDialogValues();
        qrx::CCvFitEngine e;
        qrx::test::Load(e, measured, sc);
        e.m_askParameters = [&](qrx::CvFitParameterValues& p) {
            p.fitLow = sc.lowE + 0.01f;
            p.fitHigh = sc.highE - 0.01f;
            p.skipIndex = stride - 1;
            p.tolerance = 1e-7f;
            if (stride == 1) Export(e, p, sc);
            return 1;
        };
        // The drawing goes to a recording that the pump empties, as a screen forgets what it
        // was drawn with: a recording of a whole fit grows to many megabytes, and its
        // reallocations would show as gaps between polls.
        qrx::platform::RecordingBackend backend;
        qrx::platform::DeviceContext dc(backend);
        Clock::time_point last{};
        bool polled = false;
        int evaluationsAtLastPoll = 0;
        longestGapMs = 0.0;
        mostBetweenPolls = 0;
        reachedAt = -1.0;
        e.m_pumpEvents = [&] {
            const auto now = Clock::now();
            if (reachedAt < 0.0 && std::min(e.m_dFitErr, e.m_dBestErr) <= target)
                reachedAt = std::chrono::duration<double>(now - t0).count();
            if (polled) {
                longestGapMs = std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - last).count());
                mostBetweenPolls = std::max(mostBetweenPolls, e.m_nEvaluations - evaluationsAtLastPoll);
            }
            polled = true;
            last = now;
            evaluationsAtLastPoll = e.m_nEvaluations;
            backend.Clear();
        };
        t0 = Clock::now();
        benchmark::DoNotOptimize(e.RunFit(dc));
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        evaluations = e.m_nEvaluations;
        err = e.m_dFitErr;
        ks = e.m_dRateConst[1];
        e0 = e.m_dE0OrKb[1];
        alpha = e.m_dAlpha[1];
        cdl = e.m_dCdl;
    }
    // The whole fit when only its end reaches the target; 0 when it never does.
    if (targetText) state.counters["seconds_to_target"] = reachedAt >= 0.0 ? reachedAt : err <= target ? seconds : 0.0;
    state.counters["points"] = static_cast<double>(measured.size());
    state.counters["evaluations"] = evaluations;
    state.counters["ms_per_eval"] = evaluations > 0 ? 1000.0 * seconds / evaluations : 0.0;
    state.counters["seconds"] = seconds;
    state.counters["reached_tol"] = err <= 1e-7 ? 1 : 0;
    state.counters["longest_poll_gap_ms"] = longestGapMs;
    state.counters["most_evals_between_polls"] = mostBetweenPolls;
    state.counters["rms"] = err;
    state.counters["ks"] = ks;
    state.counters["E0_mV"] = 1000.0 * e0;
    state.counters["alpha"] = alpha;
    state.counters["Cdl_uF"] = cdl;
    state.counters["dlogk"] = ks > 0.0 ? std::log10(ks / truth.ks) : 0.0;
    state.counters["dE0_mV"] = 1000.0 * (e0 - truth.e0);
    state.counters["dCdl_pct"] = 100.0 * (cdl - truth.cdl) / truth.cdl;
}

void BM_CvFit(benchmark::State& state)
{
    qrx::test::Scan sc;
    sc.initE = sc.highE = 0.6f;
    sc.lowE = -0.4f;
    sc.interval = 0.001f;
    FitAndReport(state, sc);
}
BENCHMARK(BM_CvFit)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);

void BM_CvFitAt2mV(benchmark::State& state) { FitAndReport(state, qrx::test::Scan()); }
BENCHMARK(BM_CvFitAt2mV)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
