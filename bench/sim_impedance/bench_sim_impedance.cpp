// Circuit impedance over a 60-point spectrum: a Randles circuit and a ten-element ladder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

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

} // namespace
