// The measured spectra of the circuit-fit benchmark (bench/sim_impedance/data, written by the
// scripts there) and the circuits fitted to them, shared by the fit's tests and benchmark.
#pragma once

#include <string>
#include <vector>

#include "circuit_builder.h"

namespace qrx::imp_test {

struct CircuitFitCase {
    const char* name;
    const char* file; // in the data folder: "f,Zre,Zim" and one point per line
    Netlist start;    // the circuit with the values the fit starts from
    // The constant-phase element's exponent is fitted too (the user frees it in the
    // element's dialog), as the peer's fit of the same model frees it.
    bool freeExponent = false;
};

// Randles, a constant-phase element with a Warburg tail, two and three RC pairs.
const std::vector<CircuitFitCase>& CircuitFitCases();

// Builds the case's circuit (saved values = start values) and loads its spectrum into the
// measured block; false when the file is missing or malformed.
bool LoadCircuitFitCase(CImpSim& sim, const CircuitFitCase& c, const std::string& dataFolder);

} // namespace qrx::imp_test
