// Time per CV simulation: a standard reversible voltammogram, fast homogeneous kinetics, a run
// that fills the largest data arrays, and the surface-confined mode.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "sim/cv/cv_simulator.h"
#include "sim/cv/mechanism_editor.h"

namespace {

using qrx::CCvSimulator;
using qrx::CSimMechanismEditor;
using qrx::CvSimInput;

CvSimInput Input(const std::string& text, float ks)
{
    CSimMechanismEditor ed;
    ed.m_mech.m_strText = text;
    ed.ParseMechanism();
    for (int r = 1; r <= ed.m_mech.m_nReactions; ++r) ed.m_mech.m_fRate[r] = ks;
    ed.m_mech.m_fConc[1] = 1e-3f;
    CvSimInput in;
    in.SetMechanism(ed.m_mech);
    in.dimensionless = 0;
    in.initE = in.highE = 0.5f;
    in.lowE = -0.5f;
    in.segmentsReq = 2.0f;
    in.scanRate = 0.1f;
    return in;
}

void RunOnce(benchmark::State& state, const CvSimInput& in)
{
    int points = 0;
    for (auto _ : state) {
        CCvSimulator sim;
        sim.SetInput(in);
        benchmark::DoNotOptimize(sim.Run(nullptr));
        points = sim.m_nPoints;
        benchmark::DoNotOptimize(sim.m_pI.data());
    }
    state.counters["points"] = points;
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(points) * state.iterations(), benchmark::Counter::kIsRate);
}

// A+e=B, 1 mV steps, 0.5 to -0.5 V and back: 2000 points (E0 0 V, 1 mM, D 1e-5 cm2/s, 1 cm2,
// 0.1 V/s, 298.15 K). Reports the cathodic peak current against Randles-Sevcik (percent), the
// peak separation (mV; one backward-Euler step per 1 mV point lags each peak by part of a
// step, which widens the separation) and the median time of the repeated runs. `make bench-compare` shows it beside a NumPy finite-difference code that
// steps the same way (bench/peers/cv.py sim) and beside that code's BDF2 variant, which meets
// the separation target of 57 +- 0.5 mV; a simulation run (CCvSimulator::Run, as Sim > CV
// Simulate runs it) steps by 1 mV at the least, so the program misses that target and no
// time ratio is printed for this pairing. (The fit mode and the emulated cell's steps take
// finer steps; this run does not.)
void BM_ReversibleCv(benchmark::State& state)
{
    const CvSimInput in = Input("A+e=B", 1e4f);
    CCvSimulator sim; // one simulator, run again and again, as a fit runs it
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        sim.SetInput(in);
        benchmark::DoNotOptimize(sim.Run(nullptr));
        benchmark::DoNotOptimize(sim.m_pI.data());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // The extreme of sign x current over points first..last-1 through the parabola of its
    // largest point and the two beside it: the current and the potential of the vertex.
    auto peak = [&](int first, int last, double sign, double& e) {
        int best = first;
        for (int h = first; h < last; ++h)
            if (sign * sim.m_pI[h] > sign * sim.m_pI[best]) best = h;
        const double y0 = sim.m_pI[best - 1], y1 = sim.m_pI[best], y2 = sim.m_pI[best + 1];
        const double d = 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2);
        e = sim.m_pE[best] + d * (double(sim.m_pE[best + 1]) - sim.m_pE[best]);
        return y1 - 0.25 * (y0 - y2) * d;
    };
    double epc = 0.0, epa = 0.0;
    const int half = sim.m_nPoints / 2;            // points per segment
    const double ip = peak(1, half - 1, 1.0, epc); // the negative-going segment, reduction positive
    peak(half, 2 * half - 2, -1.0, epa);
    constexpr double F = 96485.3, R = 8.31451, T = 298.15;
    const double theory = 0.4463 * F * 1.0 * 1e-6 * std::sqrt(F * 0.1 * 1e-5 / (R * T));
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    const double median = ms[ms.size() / 2];
    state.counters["points"] = sim.m_nPoints;
    state.counters["ip_vs_RS_%"] = 100.0 * (ip / theory - 1.0);
    state.counters["dEp_mV"] = 1000.0 * (epa - epc);
    state.counters["median_ms"] = median;
}
BENCHMARK(BM_ReversibleCv)->Unit(benchmark::kMillisecond);

// Fast electron transfer followed by a fast reversible chemical step and a dimerisation
// (second order, Newton passes): the largest rate constant sets a fine first box.
void BM_FastKinetics(benchmark::State& state)
{
    CvSimInput in = Input("A+e=B\r\nB=C\r\nC+C=D", 1e6f);
    in.e0OrKb[2] = 1e5f;
    in.e0OrKb[3] = 1.0f;
    RunOnce(state, in);
}
BENCHMARK(BM_FastKinetics)->Unit(benchmark::kMillisecond);

// The largest data length (16 M points) with a long sweep: 100 segments of 1 V at 1 mV
// (100,000 points). The cost grows linearly with the points, plus the slow widening of the
// grid; filling all 16 M points takes too long for a routine benchmark (pass a larger argument
// to measure it).
void BM_LongRunLargestDataLength(benchmark::State& state)
{
    CvSimInput in = Input("A+e=B", 1e4f);
    in.dataLength = 262144 << 6;
    in.segmentsReq = static_cast<float>(state.range(0));
    RunOnce(state, in);
}
BENCHMARK(BM_LongRunLargestDataLength)->Arg(100)->Unit(benchmark::kMillisecond);

// Surface-confined couple, 1e-10 mol/cm2.
void BM_SurfaceMode(benchmark::State& state)
{
    CvSimInput in = Input("A+e=B", 1e5f);
    in.surface = 1;
    in.conc[1] = 1e-10f;
    RunOnce(state, in);
}
BENCHMARK(BM_SurfaceMode)->Unit(benchmark::kMillisecond);

} // namespace
