/*
 * Supplies four equivalent circuits with their starting values and sets up a simulator for fitting
 * one of them to its spectrum file. The loader first rebuilds the circuit and resets the fit's
 * saved state, then reads the points into the simulator's measured block. A failed load therefore
 * leaves the simulator already changed.
 */
#include "circuit_fit_cases.h"

#include <cstdio>
#include <fstream>

#include "sim/impedance/circuit_fit.h"

namespace qrx::imp_test {

// The order matters: the stop test pairs its reference error sums with these cases by index.
const std::vector<CircuitFitCase>& CircuitFitCases()
{
    // Nodes: 0 the left terminal, 1 the right one, 2.. inner nodes.
    static const std::vector<CircuitFitCase> cases = {
        {"Randles", "randles_fit.csv",
         Netlist{3, {{IMP_R, 5, 0.5f, 0.5f, 0, 2}, {IMP_R, 50, 0.5f, 0.5f, 2, 1}, {IMP_C, 5e-6f, 0.5f, 0.5f, 2, 1}}}},
        {"CPE+Warburg", "cpe_warburg_fit.csv",
         Netlist{4,
                 {{IMP_R, 10, 0.5f, 0.5f, 0, 2},
                  {IMP_Q, 1e-5f, 0.8f, 0.5f, 2, 1},
                  {IMP_R, 100, 0.5f, 0.5f, 2, 3},
                  {IMP_W, 1e-2f, 0.5f, 0.5f, 3, 1}}},
         true},
        {"2-RC", "rc2_fit.csv",
         Netlist{4,
                 {{IMP_R, 5, 0.5f, 0.5f, 0, 2},
                  {IMP_R, 20, 0.5f, 0.5f, 2, 3},
                  {IMP_C, 3e-6f, 0.5f, 0.5f, 2, 3},
                  {IMP_R, 100, 0.5f, 0.5f, 3, 1},
                  {IMP_C, 3e-4f, 0.5f, 0.5f, 3, 1}}}},
        {"3-RC", "rc3_fit.csv",
         Netlist{5,
                 {{IMP_R, 3, 0.5f, 0.5f, 0, 2},
                  {IMP_R, 15, 0.5f, 0.5f, 2, 3},
                  {IMP_C, 3e-7f, 0.5f, 0.5f, 2, 3},
                  {IMP_R, 50, 0.5f, 0.5f, 3, 4},
                  {IMP_C, 3e-5f, 0.5f, 0.5f, 3, 4},
                  {IMP_R, 150, 0.5f, 0.5f, 4, 1},
                  {IMP_C, 3e-3f, 0.5f, 0.5f, 4, 1}}}},
    };
    return cases;
}

bool LoadCircuitFitCase(CImpSim& sim, const CircuitFitCase& c, const std::string& dataFolder)
{
    BuildCircuit(sim, c.start);
    if (c.freeExponent)
        for (int k = 3; k <= sim.m_nElements; ++k) {
            // Slot 1 is the exponent, 0.8 in the CPE case. The free count must follow the flag, so
            // an exponent that is already free is skipped rather than counted twice.
            CImpElement& e = sim.m_elements[k];
            if (e.m_nType != IMP_Q || !e.m_bFixed[1]) continue;
            e.m_bFixed[1] = 0;
            ++e.m_nFree;
        }
    for (int k = 0; k < kImpElementSlots; ++k) sim.m_fSavedValue[k] = sim.m_elements[k].m_fValue;
    sim.m_fBestError = 1e20f;
    std::ifstream in(dataFolder + "/" + c.file);
    std::string line;
    // Drops the header row; a missing or empty file also fails here.
    if (!std::getline(in, line)) return false;
    ImpMeasuredBlock& m = sim.m_fit.measured;
    int n = 0;
    while (std::getline(in, line) && n < kImpMaxFitPoints) {
        double f = 0, re = 0, im = 0;
        // A blank line between points fails the whole load, with the count not yet updated.
        if (std::sscanf(line.c_str(), "%lf,%lf,%lf", &f, &re, &im) != 3) return false;
        // Points are stored from index 1, so n is both the last index and the count.
        ++n;
        m.f[n] = float(f);
        m.re[n] = float(re);
        m.im[n] = float(im);
    }
    m.count = n;
    return n >= 2;
}

} // namespace qrx::imp_test
