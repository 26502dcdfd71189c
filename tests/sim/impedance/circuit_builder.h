// Builds circuits from a netlist (elements between numbered nodes) the way the editor links
// them, and solves the same netlist independently by nodal analysis.
#pragma once

#include <complex>
#include <random>
#include <vector>

#include "sim/impedance/imp_sim.h"

namespace qrx::imp_test {

using Cx = std::complex<double>;

// Node 0 is the left terminal's node, node 1 the right terminal's.
struct NetElement {
    int type;
    float p0, p1 = 0.5f, p2 = 0.5f;
    int nodeLeft, nodeRight;
};

struct Netlist {
    int nodes = 2;
    std::vector<NetElement> elements;
};

// Places the elements as slots 3.. in order and links the ends of every node in a chain
// (a - b - c ...), so members list only their neighbours, as drawn wires do. `shuffle`
// reorders each node's chain.
void BuildCircuit(CImpSim& sim, const Netlist& net, std::mt19937* shuffle = nullptr);

// Joins two element ends in both link lists (and records a wire).
void Link(CImpSim& sim, int a, int b);

// The element impedances of the circuit at w, as the simulator computes them.
std::vector<Cx> ElementImpedances(CImpSim& sim, float w);

// Independent dense nodal solution of the netlist with the given branch impedances; false
// when the terminals are not joined.
bool SolveNetlist(const Netlist& net, const std::vector<Cx>& z, Cx& result);

// Impedance of the circuit at w through CImpSim (element impedances, then reduction).
Cx CircuitImpedance(CImpSim& sim, float w);

} // namespace qrx::imp_test
