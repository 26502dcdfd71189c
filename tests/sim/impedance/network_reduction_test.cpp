#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "circuit_builder.h"
#include "sim/impedance/network_reduction.h"

namespace qrx {
namespace {

using imp_test::BuildCircuit;
using imp_test::CircuitImpedance;
using imp_test::Cx;
using imp_test::Link;
using imp_test::NetElement;
using imp_test::Netlist;

const Cx kOpen(kImpOpenResult, kImpOpenResult);

void ExpectClose(Cx got, Cx want, double rel, const std::string& what = "")
{
    EXPECT_LE(std::abs(got - want), rel * std::abs(want) + 1e-9) << what << " got " << got << " want " << want;
}

class Reduction : public ::testing::Test {
protected:
    std::unique_ptr<CImpSim> sim = std::make_unique<CImpSim>();
    Cx At(float w = 100.0f) { return CircuitImpedance(*sim, w); }
    Cx Build(const Netlist& net, float w = 100.0f)
    {
        BuildCircuit(*sim, net);
        return At(w);
    }
};

TEST_F(Reduction, SimpleNetworks)
{
    // Node 0: left terminal, node 1: right terminal.
    ExpectClose(Build({2, {{IMP_R, 33, 0, 0, 0, 1}}}), 33, 1e-6, "one element");
    ExpectClose(Build({3, {{IMP_R, 10, 0, 0, 0, 2}, {IMP_R, 15, 0, 0, 2, 1}}}), 25, 1e-6, "series");
    ExpectClose(Build({2, {{IMP_R, 10, 0, 0, 0, 1}, {IMP_R, 15, 0, 0, 0, 1}}}), 6, 1e-6, "parallel");
    // Series with the second element turned round, and with both turned.
    ExpectClose(Build({3, {{IMP_R, 10, 0, 0, 0, 2}, {IMP_R, 15, 0, 0, 1, 2}}}), 25, 1e-6, "turned");
    ExpectClose(Build({3, {{IMP_R, 10, 0, 0, 2, 0}, {IMP_R, 15, 0, 0, 1, 2}}}), 25, 1e-6, "both");
    EXPECT_FALSE(sim->m_bLastNodal);
}

TEST_F(Reduction, ShortsOpensAndLooseEnds)
{
    // A resistor in parallel with a plain wire.
    BuildCircuit(*sim, {2, {{IMP_R, 10, 0, 0, 0, 1}}});
    Link(*sim, 1, -2);
    EXPECT_EQ(At(), Cx(0, 0));
    // A direct wire between the terminals, whatever else is wired.
    BuildCircuit(*sim, {3, {{IMP_R, 10, 0, 0, 0, 2}, {IMP_R, 15, 0, 0, 2, 1}}});
    Link(*sim, 1, -2);
    EXPECT_EQ(At(), Cx(0, 0));
    // Nothing on the right terminal.
    BuildCircuit(*sim, {3, {{IMP_R, 10, 0, 0, 0, 2}}});
    EXPECT_EQ(At(), kOpen);
    // An element wired to itself is shorted out; one with a loose end is ignored.
    BuildCircuit(*sim, {3, {{IMP_R, 10, 0, 0, 0, 1}, {IMP_R, 7, 0, 0, 2, 2}, {IMP_R, 8, 0, 0, 0, 2}}});
    ExpectClose(At(), 10, 1e-6, "self-wired and dangling");
    // Terminals apart, but a closed loop elsewhere: still open.
    BuildCircuit(*sim, {5,
                        {{IMP_R, 10, 0, 0, 0, 2},
                         {IMP_R, 11, 0, 0, 3, 1},
                         {IMP_R, 12, 0, 0, 4, 4},
                         {IMP_R, 13, 0, 0, 4, 3},
                         {IMP_R, 14, 0, 0, 4, 3}}});
    EXPECT_EQ(At(), kOpen);
}

TEST_F(Reduction, RandlesCircuitIsTheExpectedSemicircle)
{
    // Rs 10 ohm in series with Rct 100 ohm parallel to Cdl 1 uF.
    BuildCircuit(*sim, {3, {{IMP_R, 10, 0, 0, 0, 2}, {IMP_R, 100, 0, 0, 2, 1}, {IMP_C, 1e-6f, 0, 0, 2, 1}}});
    sim->m_fLowFreq = 0.1f;
    sim->m_fHighFreq = 1e6f;
    sim->m_fPerDecade = 20;
    ASSERT_EQ(sim->PrepareFrequencyGrid(), 1);
    sim->Simulate();
    for (int k = 1; k <= sim->m_nPoints; ++k) {
        const double re = sim->m_fSimRe[k] - 60.0;
        const double im = sim->m_fSimIm[k];
        EXPECT_NEAR(std::hypot(re, im), 50.0, 1e-3) << "point " << k;
        EXPECT_LE(im, 0.0);
    }
    // The apex at f = 1/(2 pi Rct Cdl) = 1591.549 Hz.
    ExpectClose(At(static_cast<float>(2 * M_PI * 1591.549)), Cx(60, -50), 1e-5, "apex");
    EXPECT_GT(-At(static_cast<float>(2 * M_PI * 1591.549)).imag(),
              -At(static_cast<float>(2 * M_PI * 1591.549 * 1.05)).imag());
    EXPECT_GT(-At(static_cast<float>(2 * M_PI * 1591.549)).imag(),
              -At(static_cast<float>(2 * M_PI * 1591.549 / 1.05)).imag());
}

// Random series-parallel trees against a direct recursive evaluation.
struct Tree {
    int kind; // 0 leaf, 1 series, 2 parallel
    NetElement leaf{};
    std::unique_ptr<Tree> a, b;
};

std::unique_ptr<Tree> RandomTree(std::mt19937& rng, int leaves)
{
    auto t = std::make_unique<Tree>();
    if (leaves == 1) {
        static const int kTypes[] = {IMP_R,   IMP_C,  IMP_L,  IMP_W, IMP_Q, IMP_CC, IMP_CD,
                                     IMP_OFD, IMP_FD, IMP_GI, IMP_R, IMP_R, IMP_C};
        const int type = kTypes[rng() % std::size(kTypes)];
        std::uniform_real_distribution<float> u(0.1f, 1.0f);
        float p0 = u(rng);
        if (type == IMP_R || type == IMP_CC || type == IMP_CD) p0 *= 1000;
        if (type == IMP_C) p0 *= 1e-5f;
        if (type == IMP_L) p0 *= 1e-2f;
        if (type == IMP_W || type == IMP_Q || type == IMP_OFD || type == IMP_FD || type == IMP_GI) p0 *= 1e-3f;
        t->kind = 0;
        t->leaf = {type, p0, u(rng), u(rng), 0, 0};
        return t;
    }
    const int left = 1 + static_cast<int>(rng() % (leaves - 1));
    t->kind = 1 + static_cast<int>(rng() % 2);
    t->a = RandomTree(rng, left);
    t->b = RandomTree(rng, leaves - left);
    return t;
}

void Lay(const Tree& t, int from, int to, Netlist& net, std::mt19937& rng)
{
    if (t.kind == 0) {
        NetElement e = t.leaf;
        const bool flip = rng() % 2;
        e.nodeLeft = flip ? to : from;
        e.nodeRight = flip ? from : to;
        net.elements.push_back(e);
    } else if (t.kind == 1) {
        const int mid = net.nodes++;
        Lay(*t.a, from, mid, net, rng);
        Lay(*t.b, mid, to, net, rng);
    } else {
        Lay(*t.a, from, to, net, rng);
        Lay(*t.b, from, to, net, rng);
    }
}

Cx Direct(const Tree& t, const std::vector<Cx>& z, size_t& next)
{
    if (t.kind == 0) return z[next++];
    const Cx a = Direct(*t.a, z, next);
    const Cx b = Direct(*t.b, z, next);
    return t.kind == 1 ? a + b : a * b / (a + b);
}

TEST_F(Reduction, RandomSeriesParallelNetworksMatchDirectEvaluation)
{
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 300; ++trial) {
        const auto tree = RandomTree(rng, 1 + static_cast<int>(rng() % 17));
        Netlist net;
        Lay(*tree, 0, 1, net, rng);
        BuildCircuit(*sim, net, &rng);
        const float w = std::pow(10.0f, -1.0f + 6.0f * static_cast<float>(rng() % 1000) / 1000.0f);
        const std::vector<Cx> z = imp_test::ElementImpedances(*sim, w);
        size_t next = 0;
        const Cx want = Direct(*tree, z, next);
        ExpectClose(CircuitImpedance(*sim, w), want, 2e-4, "trial " + std::to_string(trial));
    }
}

// The Wheatstone bridge: no series or parallel pair anywhere.
Netlist Bridge(unsigned flips)
{
    // nodes: 0 left terminal, 1 right terminal, 2 and 3 the middle.
    const int ends[5][2] = {{0, 2}, {0, 3}, {2, 1}, {3, 1}, {2, 3}};
    const float r[5] = {10, 20, 30, 45, 55};
    Netlist net{4, {}};
    for (int k = 0; k < 5; ++k) {
        const bool flip = flips >> k & 1;
        net.elements.push_back({IMP_R, r[k], 0, 0, ends[k][flip], ends[k][!flip]});
    }
    return net;
}

TEST_F(Reduction, BridgeGivesTheSameValueInEveryDrawingDirection)
{
    int viaStar = 0;
    for (unsigned flips = 0; flips < 32; ++flips) {
        const Netlist net = Bridge(flips);
        Cx want;
        ASSERT_TRUE(imp_test::SolveNetlist(net, {10, 20, 30, 45, 55}, want));
        ExpectClose(Build(net), want, 1e-5, "flips " + std::to_string(flips));
        if (!sim->m_bLastNodal) ++viaStar;
    }
    EXPECT_GT(viaStar, 0);
}

TEST_F(Reduction, NetworkWithoutTrianglesIsSolvedByItsNodes)
{
    // Every node of {0, 2, 3} joined to every node of {1, 4, 5}: no series or parallel pair
    // and no triangle, so only nodal analysis gives the value.
    Netlist net{6, {}};
    std::vector<Cx> z;
    float r = 10;
    for (int a : {0, 2, 3})
        for (int b : {1, 4, 5}) {
            net.elements.push_back({IMP_R, r, 0, 0, a, b});
            z.emplace_back(r);
            r += 7;
        }
    Cx want;
    ASSERT_TRUE(imp_test::SolveNetlist(net, z, want));
    ExpectClose(Build(net), want, 1e-5);
    EXPECT_TRUE(sim->m_bLastNodal);
}

TEST_F(Reduction, RandomNetworksMatchNodalSolution)
{
    std::mt19937 rng(777);
    for (int trial = 0; trial < 400; ++trial) {
        Netlist net;
        net.nodes = 2 + static_cast<int>(rng() % 6);
        const int count = 1 + static_cast<int>(rng() % 17);
        for (int k = 0; k < count; ++k) {
            const int a = static_cast<int>(rng() % net.nodes);
            const int b = static_cast<int>(rng() % net.nodes);
            const int type = (rng() % 3 == 0) ? IMP_C : IMP_R;
            const float v = type == IMP_R ? 1.0f + static_cast<float>(rng() % 1000) : 1e-6f * (1 + rng() % 50);
            net.elements.push_back({type, v, 0.5f, 0.5f, a, b});
        }
        BuildCircuit(*sim, net, &rng);
        const std::vector<Cx> z = imp_test::ElementImpedances(*sim, 500.0f);
        Cx want;
        const bool joined = imp_test::SolveNetlist(net, z, want);
        const Cx got = CircuitImpedance(*sim, 500.0f);
        if (!joined) {
            EXPECT_EQ(got, kOpen) << "trial " << trial;
        } else {
            ExpectClose(got, want, 5e-4, "trial " + std::to_string(trial));
        }
    }
}

TEST(ParallelImpedance, OpenAndShortRules)
{
    float re, im;
    ParallelImpedance(0, 0, 5, 5, re, im);
    EXPECT_EQ(Cx(re, im), Cx(0, 0));
    ParallelImpedance(3, -4, 1e20f, 1e20f, re, im);
    EXPECT_EQ(Cx(re, im), Cx(3, -4));
    ParallelImpedance(1e20f, 1e20f, 3, 1e21f, re, im);
    EXPECT_EQ(Cx(re, im), Cx(3, 1e20f));
    // A capacitor's guard value in parallel with a resistor leaves about the resistor.
    ParallelImpedance(100, 0, 0, -1e20f, re, im);
    EXPECT_NEAR(re, 100, 1e-3);
    // Opposite reactances cancel: the sum is zero.
    ParallelImpedance(0, 5, 0, -5, re, im);
    EXPECT_EQ(re, 1e20f);
}

} // namespace
} // namespace qrx
