/*
 * Turns a netlist into linked elements of a CImpSim and finds the impedance between the terminals
 * by two routes: the simulator's own network reduction, and elimination on the node equations.
 * Both use the order of the netlist, whose element i becomes slot i + 3, so z must keep that order
 * and BuildCircuit must run before the simulator is asked. An element end is a signed slot number,
 * positive for the right end and negative for the left.
 */
#include "circuit_builder.h"

#include <algorithm>
#include <cmath>

#include "sim/impedance/element_impedance.h"

namespace qrx::imp_test {

namespace {

// Entries start at index 1. An end already listed is not added again, so repeating a link leaves
// the count as it was.
void AddLink(CImpElement& e, bool right, int end)
{
    int32_t& count = right ? e.m_nRightCount : e.m_nLeftCount;
    auto& list = right ? e.m_nRight : e.m_nLeft;
    for (int i = 1; i <= count; ++i)
        if (list[i] == end) return;
    list[++count] = end;
}

// The command codes run in two ranges: type 5 gives 10, type 6 gives 31.
int PlaceCommand(int type) { return type <= 5 ? type + 5 : type + 25; }

} // namespace

// The sign of each end picks the list: Link(sim, 1, -3) puts -3 in the right list of slot 1 and 1
// in the left list of slot 3.
void Link(CImpSim& sim, int a, int b)
{
    AddLink(sim.m_elements[std::abs(a)], a > 0, b);
    AddLink(sim.m_elements[std::abs(b)], b > 0, a);
    // With the wire table full, the link lists above are still complete; only the wire record is
    // left out.
    if (sim.m_nWires >= kImpMaxWireCount) return;
    CImpWire& w = sim.m_wires[++sim.m_nWires];
    w.m_nFrom = a;
    w.m_nTo = b;
}

void BuildCircuit(CImpSim& sim, const Netlist& net, std::mt19937* shuffle)
{
    sim.ClearCircuit();
    std::vector<std::vector<int>> ends(net.nodes);
    ends[0].push_back(1);
    ends[1].push_back(-2);
    for (const NetElement& ne : net.elements) {
        sim.m_nPendingCommand = PlaceCommand(ne.type);
        sim.AddElement();
        const int k = sim.m_nElements;
        CImpElement& e = sim.m_elements[k];
        e.m_fValue[0] = ne.p0;
        e.m_fValue[1] = ne.p1;
        e.m_fValue[2] = ne.p2;
        ends[ne.nodeLeft].push_back(-k);
        ends[ne.nodeRight].push_back(k);
    }
    for (auto& node : ends) {
        if (shuffle) std::shuffle(node.begin(), node.end(), *shuffle);
        // Ends 1, -3, -4 give the links 1 to -3 and -3 to -4; a node with a single end gets none.
        for (size_t i = 1; i < node.size(); ++i) Link(sim, node[i - 1], node[i]);
    }
}

std::vector<Cx> ElementImpedances(CImpSim& sim, float w)
{
    std::vector<Cx> z;
    const float s = std::sqrt(w);
    for (int k = 3; k <= sim.m_nElements; ++k) {
        ComputeElementImpedance(sim.m_elements[k], w, s);
        z.emplace_back(sim.m_elements[k].m_fZRe, sim.m_elements[k].m_fZIm);
    }
    return z;
}

bool SolveNetlist(const Netlist& net, const std::vector<Cx>& z, Cx& result)
{
    // Unknowns: every node but node 1 (ground); 1 A into node 0.
    const int n = net.nodes;
    std::vector<int> idx(n, -1);
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (i != 1) idx[i] = m++;
    std::vector<std::vector<Cx>> a(m, std::vector<Cx>(m + 1));
    // A tiny leak to ground keeps floating nodes from making the system singular.
    for (int i = 0; i < m; ++i) a[i][i] += 1e-15;
    for (size_t k = 0; k < net.elements.size(); ++k) {
        const Cx y = 1.0 / z[k];
        const int p = idx[net.elements[k].nodeLeft];
        const int q = idx[net.elements[k].nodeRight];
        if (p >= 0) a[p][p] += y;
        if (q >= 0) a[q][q] += y;
        if (p >= 0 && q >= 0) {
            a[p][q] -= y;
            a[q][p] -= y;
        }
    }
    a[idx[0]][m] = 1.0;
    // Each pivot column is cleared above and below the pivot, so one division at the end gives the
    // voltage of node 0, which at 1 A equals the impedance.
    for (int c = 0; c < m; ++c) {
        int piv = c;
        for (int r = c + 1; r < m; ++r)
            if (std::abs(a[r][c]) > std::abs(a[piv][c])) piv = r;
        std::swap(a[c], a[piv]);
        if (std::abs(a[c][c]) == 0) return false;
        for (int r = 0; r < m; ++r) {
            if (r == c) continue;
            const Cx f = a[r][c] / a[c][c];
            for (int k = c; k <= m; ++k) a[r][k] -= f * a[c][k];
        }
    }
    result = a[idx[0]][m] / a[idx[0]][idx[0]];
    // Terminals that are not joined leave only the 1e-15 leak as a path, so the result is near
    // 1e15 and fails this limit.
    return std::abs(result) < 1e12;
}

// The reduction works on the stored element impedances, so they must be computed for this w first.
Cx CircuitImpedance(CImpSim& sim, float w)
{
    const float s = std::sqrt(w);
    for (int k = 3; k <= sim.m_nElements; ++k) sim.ElementImpedance(k, w, s);
    sim.ReduceNetwork();
    return {sim.m_fResultRe, sim.m_fResultIm};
}

} // namespace qrx::imp_test
