// Circuit impedance over a 60-point spectrum: a Randles circuit and a ten-element ladder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "sim/impedance/circuit_fit.h"
#include "sim/impedance/imp_sim.h"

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

void Spectrum(benchmark::State& state, void (*build)(CImpSim&))
{
    auto sim = std::make_unique<CImpSim>();
    build(*sim);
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
}

void BM_RandlesSpectrum(benchmark::State& state) { Spectrum(state, Randles); }
void BM_TenElementLadderSpectrum(benchmark::State& state) { Spectrum(state, Ladder); }

BENCHMARK(BM_RandlesSpectrum);
BENCHMARK(BM_TenElementLadderSpectrum);

// The measured Randles spectrum kept beside this file (made by data/make_randles_fit.py).
bool LoadRandlesData(CImpSim& sim)
{
    const auto path = std::filesystem::path(__FILE__).parent_path() / "data" / "randles_fit.csv";
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return false;
    qrx::ImpMeasuredBlock& m = sim.m_fit.measured;
    int n = 0;
    while (std::getline(in, line) && n < 60) {
        double f = 0, re = 0, im = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf,%lf", &f, &re, &im) != 3) return false;
        ++n;
        m.f[n] = float(f);
        m.re[n] = float(re);
        m.im[n] = float(im);
    }
    m.count = n;
    return n == 60;
}

// The optimum of the sum of |dZ|^2 / |Zm|^2 over the 60 points.
constexpr double kOptimum = 0.0145864337;

void FitFrom(benchmark::State& state, float scale)
{
    std::unique_ptr<CImpSim> sim;
    double objective = 0;
    long simulations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sim = std::make_unique<CImpSim>();
        Randles(*sim);
        sim->m_elements[3].m_fValue[0] = 5 * scale;
        sim->m_elements[4].m_fValue[0] = 50 * scale;
        sim->m_elements[5].m_fValue[0] = 5e-6f * scale;
        for (int k = 0; k < qrx::kImpElementSlots; ++k) sim->m_fSavedValue[k] = sim->m_elements[k].m_fValue;
        if (!LoadRandlesData(*sim) || !qrx::LoadMeasuredData(*sim)) {
            state.SkipWithError("randles_fit.csv missing");
            return;
        }
        sim->m_fBestError = 1e20f;
        state.ResumeTiming();
        qrx::Fit(*sim);
        state.PauseTiming();
        simulations = sim->m_fit.simulations;
        objective = qrx::ErrorSum(*sim);
        state.ResumeTiming();
    }
    state.counters["simulations"] = double(simulations);
    state.counters["objective_per_optimum"] = objective / kOptimum;
    state.counters["Rs"] = sim->m_elements[3].m_fValue[0];
    state.counters["Rct"] = sim->m_elements[4].m_fValue[0];
    state.counters["Cdl_uF"] = sim->m_elements[5].m_fValue[0] * 1e6;
}

// From (5, 50, 5e-6), and from 10 x and 0.1 x the true values.
void BM_RandlesFit(benchmark::State& state) { FitFrom(state, 1.0f); }
void BM_RandlesFitFrom10x(benchmark::State& state) { FitFrom(state, 20.0f); }
void BM_RandlesFitFrom01x(benchmark::State& state) { FitFrom(state, 0.2f); }

BENCHMARK(BM_RandlesFit)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RandlesFitFrom10x)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RandlesFitFrom01x)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
