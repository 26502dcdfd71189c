// Circuit impedance over a 60-point spectrum (a Randles circuit and a ten-element ladder,
// replayed and reduced in full), the fits of four kept noisy spectra, and how soon Stop ends
// a fit of 2599 points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/ui_mode_flags.h"
#include "sim/impedance/circuit_fit.h"
#include "sim/impedance/imp_sim.h"
#include "tests/sim/impedance/circuit_fit_cases.h"

namespace {

using qrx::CImpElement;
using qrx::CImpSim;

void Link(CImpSim& sim, int a, int b)
{
    auto add = [&](int end, int other) {
        CImpElement& e = sim.m_elements[std::abs(end)];
        if (end > 0) e.m_nRight[++e.m_nRightCount] = other;
        else e.m_nLeft[++e.m_nLeftCount] = other;
    };
    add(a, b);
    add(b, a);
}

int Add(CImpSim& sim, int command, float value)
{
    sim.m_nPendingCommand = command;
    sim.AddElement();
    sim.m_elements[sim.m_nElements].m_fValue[0] = value;
    return sim.m_nElements;
}

// Rs, then Rct parallel to Cdl.
void Randles(CImpSim& sim)
{
    const int rs = Add(sim, 6, 10);
    const int rct = Add(sim, 6, 100);
    const int cdl = Add(sim, 7, 1e-6f);
    Link(sim, 1, -rs);
    Link(sim, rs, -rct);
    Link(sim, -rct, -cdl);
    Link(sim, rct, -2);
    Link(sim, cdl, rct);
}

// Five rungs: a series resistor, then a capacitor to the right terminal's rail.
void Ladder(CImpSim& sim)
{
    int previous = 1;
    for (int rung = 0; rung < 5; ++rung) {
        const int r = Add(sim, 6, 50.0f + 10 * rung);
        const int c = Add(sim, 7, 1e-6f * (rung + 1));
        Link(sim, previous, -r);
        Link(sim, r, -c);
        Link(sim, c, -2);
        previous = r;
    }
}

// One simulation of a 60-point spectrum, 0.1 Hz .. 100 kHz; `replay` off reduces every
// point in full.
void Spectrum(benchmark::State& state, void (*build)(CImpSim&), bool replay = true)
{
    auto sim = std::make_unique<CImpSim>();
    build(*sim);
    sim->m_bReplayReduction = replay;
    sim->m_fLowFreq = 0.1f;
    sim->m_fHighFreq = 1e5f;
    sim->m_fPerDecade = 10; // 61 points; the range [0, 60) below
    sim->PrepareFrequencyGrid();
    sim->m_nEnd = 60;
    for (auto _ : state) {
        sim->Simulate();
        benchmark::DoNotOptimize(sim->m_fSimRe[1]);
    }
    state.SetItemsProcessed(state.iterations() * 60);
    if (build == Randles) {
        // The largest deviation from Rs + 1 / (1 / Rct + j w Cdl) in double, relative to |Z|.
        double worst = 0.0;
        for (int k = 1; k <= 60; ++k) {
            const std::complex<double> z =
                10.0 + 1.0 / (1.0 / 100.0 + std::complex<double>(0.0, double(sim->m_fW[k]) * double(1e-6f)));
            worst =
                std::max(worst, std::abs(std::complex<double>(sim->m_fSimRe[k], sim->m_fSimIm[k]) - z) / std::abs(z));
        }
        state.counters["max_rel_error"] = worst;
    }
}

// `make bench-compare` sets one evaluation beside NumPy's in single precision
// (bench/peers/circuit.py eval), each with its largest deviation from the closed form.
void BM_RandlesSpectrum(benchmark::State& state) { Spectrum(state, Randles); }
void BM_RandlesSpectrumFullReduction(benchmark::State& state) { Spectrum(state, Randles, false); }
void BM_TenElementLadderSpectrum(benchmark::State& state) { Spectrum(state, Ladder); }
void BM_TenElementLadderSpectrumFullReduction(benchmark::State& state) { Spectrum(state, Ladder, false); }

BENCHMARK(BM_RandlesSpectrum);
BENCHMARK(BM_RandlesSpectrumFullReduction);
BENCHMARK(BM_TenElementLadderSpectrum);
BENCHMARK(BM_TenElementLadderSpectrumFullReduction);

// The fits of the spectra kept beside this file (data/, made by its scripts), from the start
// values of the fit tests' cases, every round polished; arg 1 ends the fit when a round makes
// no progress, arg 0 runs all 40 rounds. The counter objective is the error sum that the fit
// keeps. With QRX_IMP_FIT_TARGET set, seconds_to_target is the time until the fit's lowest
// error sum is first at or below it, as the fit's message pump sees it (the whole fit when only
// its end reaches it; 0 when it never does): `make bench-compare` sets that beside the time
// SciPy's least_squares takes to the same error sum on the same model, data and start
// (bench/peers/circuit.py fit).
void FitCase(benchmark::State& state, int index)
{
    using Clock = std::chrono::steady_clock;
    const qrx::imp_test::CircuitFitCase& c = qrx::imp_test::CircuitFitCases()[size_t(index)];
    const char* targetText = std::getenv("QRX_IMP_FIT_TARGET");
    const double target = targetText ? std::atof(targetText) : -1.0;
    std::unique_ptr<CImpSim> sim;
    std::vector<double> toTarget;
    for (auto _ : state) {
        state.PauseTiming();
        sim = std::make_unique<CImpSim>();
        if (!qrx::imp_test::LoadCircuitFitCase(*sim, c, QRX_BENCH_IMPEDANCE_DATA) || !qrx::LoadMeasuredData(*sim)) {
            state.SkipWithError("spectrum missing");
            return;
        }
        sim->m_fit.stopWhenDone = state.range(0) != 0;
        qrx::g_bImpFitStopRequest = 0;
        double reached = -1.0;
        Clock::time_point t0{};
        if (targetText) {
            CImpSim* fit = sim.get();
            sim->m_fit.progress.pump = [&reached, &t0, fit, target] {
                if (reached < 0.0 && fit->m_fit.bestError <= target)
                    reached = std::chrono::duration<double>(Clock::now() - t0).count();
            };
        }
        state.ResumeTiming();
        t0 = Clock::now();
        qrx::Fit(*sim);
        if (targetText) {
            const double whole = std::chrono::duration<double>(Clock::now() - t0).count();
            if (reached < 0.0 && sim->m_fit.bestError <= target) reached = whole;
            toTarget.push_back(reached < 0.0 ? 0.0 : reached);
        }
    }
    state.counters["simulations"] = double(sim->m_fit.simulations);
    state.counters["rounds"] = double(sim->m_fit.rounds);
    state.counters["objective"] = qrx::ErrorSum(*sim);
    state.counters["best_error"] = sim->m_fit.bestError;
    if (!toTarget.empty()) state.counters["seconds_to_target"] = toTarget.back();
}

void BM_RandlesFit(benchmark::State& state) { FitCase(state, 0); }
void BM_CpeWarburgFit(benchmark::State& state) { FitCase(state, 1); }
void BM_TwoRcFit(benchmark::State& state) { FitCase(state, 2); }
void BM_ThreeRcFit(benchmark::State& state) { FitCase(state, 3); }
BENCHMARK(BM_RandlesFit)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BM_CpeWarburgFit)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BM_TwoRcFit)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BM_ThreeRcFit)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

std::unique_ptr<CImpSim> RandlesFrom(float rs, float rct, float cdl)
{
    auto sim = std::make_unique<CImpSim>();
    Randles(*sim);
    sim->m_elements[3].m_fValue[0] = rs;
    sim->m_elements[4].m_fValue[0] = rct;
    sim->m_elements[5].m_fValue[0] = cdl;
    for (int k = 0; k < qrx::kImpElementSlots; ++k) sim->m_fSavedValue[k] = sim->m_elements[k].m_fValue;
    sim->m_fBestError = 1e20f;
    return sim;
}

// The fit of 2599 points that Stop ends: 0.01 Hz .. 100 kHz, the Randles spectrum with a small
// ripple, from start values away from it. The ripple keeps it above the threshold and it runs
// all 40 rounds, as a fit of data that no circuit reproduces does; ended at its first round
// without progress it would be over within a few pumps.
std::unique_ptr<CImpSim> StopLatencyFit()
{
    auto sim = RandlesFrom(5, 50, 5e-6f);
    sim->m_fit.stopWhenDone = false;
    qrx::ImpMeasuredBlock& m = sim->m_fit.measured;
    m.count = qrx::kImpMaxFitPoints;
    for (int k = 1; k <= m.count; ++k) {
        const double f = 0.01 * std::pow(10.0, 7.0 * (k - 1) / (m.count - 1));
        const double w = 2 * 3.14159265358979 * f;
        const double d = 1 + (w * 1e-4) * (w * 1e-4);
        const double ripple = 1 + 0.01 * std::sin(0.7 * k);
        m.f[k] = float(f);
        m.re[k] = float((10 + 100 / d) * ripple);
        m.im[k] = float(-100 * (w * 1e-4) / d * ripple);
    }
    qrx::LoadMeasuredData(*sim);
    return sim;
}

// Stop during a fit of 2599 points: the request arrives at a set time after the start (the
// fit takes seconds) and is seen at the fit's next message pump (paced to 10 ms, as in the
// editor); the time from the request to the end of the fit is the latency. A run whose fit
// ends before its request counts in `ended_before_stop`, not in the latencies.
void BM_StopLatency2599Points(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const double delayMs = double(state.range(0));
    double worstMs = 0, sumMs = 0;
    long runs = 0, endedFirst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sim = StopLatencyFit();
        qrx::g_bImpFitStopRequest = 0;
        const Clock::time_point start = Clock::now();
        const Clock::time_point request = start + std::chrono::microseconds(long(delayMs * 1000));
        Clock::time_point lastPump{};
        bool stopped = false;
        sim->m_fit.progress.pump = [&] {
            const Clock::time_point now = Clock::now();
            if (now - lastPump < std::chrono::milliseconds(10)) return;
            lastPump = now;
            if (!stopped && now >= request) {
                qrx::g_bImpFitStopRequest = 1;
                stopped = true;
            }
        };
        state.ResumeTiming();
        qrx::Fit(*sim);
        state.PauseTiming();
        const Clock::time_point done = Clock::now();
        if (stopped) {
            const double ms = std::chrono::duration<double, std::milli>(done - request).count();
            worstMs = std::max(worstMs, ms);
            sumMs += ms;
            ++runs;
        } else {
            ++endedFirst;
        }
        qrx::g_bImpFitStopRequest = 0;
        state.ResumeTiming();
    }
    state.counters["stop_latency_mean_ms"] = runs ? sumMs / double(runs) : 0;
    state.counters["stop_latency_worst_ms"] = worstMs;
    state.counters["ended_before_stop"] = double(endedFirst);
}

BENCHMARK(BM_StopLatency2599Points)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(50)->Arg(400)->Arg(1500);

} // namespace
