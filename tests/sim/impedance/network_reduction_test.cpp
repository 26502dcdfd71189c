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

// ---------------------------------------------------------------------------------------
// The recorded reduction that Simulate replays against the full reduction of every point.

// Two copies of one circuit: `fast` replays its recording, `full` reduces every point.
struct ReplayPair {
    std::unique_ptr<CImpSim> fast = std::make_unique<CImpSim>();
    std::unique_ptr<CImpSim> full = std::make_unique<CImpSim>();

    void Build(const Netlist& net, std::mt19937* shuffle = nullptr)
    {
        std::mt19937 copy = shuffle ? *shuffle : std::mt19937();
        BuildCircuit(*fast, net, shuffle ? &copy : nullptr);
        BuildCircuit(*full, net, shuffle);
        fast->m_nReductionRecordings = 0;
        fast->m_nReplayedPoints = 0;
        full->m_bReplayReduction = false;
    }
    // Multiplies every parameter of every element by `factor`, in both copies.
    void Scale(float factor)
    {
        for (CImpSim* s : {fast.get(), full.get()})
            for (int k = 3; k <= s->m_nElements; ++k)
                for (float& p : s->m_elements[k].m_fValue) p *= factor;
    }
    void SetValue(int element, float value)
    {
        fast->m_elements[element].m_fValue[0] = value;
        full->m_elements[element].m_fValue[0] = value;
    }
    // Simulates both over low..high Hz and compares every point to 1e-12 relative.
    void Compare(const std::string& what, float low = 0.01f, float high = 1e6f, float perDecade = 5)
    {
        for (CImpSim* s : {fast.get(), full.get()}) {
            s->m_fLowFreq = low;
            s->m_fHighFreq = high;
            s->m_fPerDecade = perDecade;
            ASSERT_EQ(s->PrepareFrequencyGrid(), 1);
            s->Simulate();
        }
        for (int k = 1; k <= full->m_nPoints; ++k) {
            const Cx got(fast->m_fSimRe[k], fast->m_fSimIm[k]);
            const Cx want(full->m_fSimRe[k], full->m_fSimIm[k]);
            ASSERT_LE(std::abs(got - want), 1e-12 * std::abs(want))
                << what << " point " << k << " got " << got << " want " << want;
        }
    }
};

Netlist RandlesNet() { return {3, {{IMP_R, 10, 0, 0, 0, 2}, {IMP_R, 100, 0, 0, 2, 1}, {IMP_C, 1e-6f, 0, 0, 2, 1}}}; }

TEST(ReplayedReduction, GivesTheFullReductionsValuesOverManyCircuits)
{
    std::vector<std::pair<std::string, Netlist>> circuits;
    circuits.push_back({"Randles", RandlesNet()});
    {
        // A ladder of five rungs, and a Warburg and CPE transmission tail.
        Netlist ladder{2, {}};
        int previous = 0;
        for (int rung = 0; rung < 5; ++rung) {
            const int node = ladder.nodes++;
            ladder.elements.push_back({IMP_R, 50.0f + 10 * rung, 0, 0, previous, node});
            ladder.elements.push_back({rung % 2 ? IMP_Q : IMP_C, 1e-6f * (rung + 1), 0.8f, 0, node, 1});
            previous = node;
        }
        ladder.elements.push_back({IMP_W, 1e-3f, 0.5f, 0, previous, 1});
        circuits.push_back({"ladder", ladder});
    }
    for (unsigned flips : {0u, 5u, 9u, 18u, 31u})
        circuits.push_back({"bridge " + std::to_string(flips), Bridge(flips)});
    circuits.push_back({"self-wired and dangling",
                        {3, {{IMP_R, 10, 0, 0, 0, 1}, {IMP_L, 1e-3f, 0, 0, 2, 2}, {IMP_C, 1e-6f, 0, 0, 0, 2}}}});
    circuits.push_back({"apart", {4, {{IMP_R, 10, 0, 0, 0, 2}, {IMP_R, 11, 0, 0, 3, 1}}}});
    {
        Netlist k33{6, {}};
        float r = 10;
        for (int a : {0, 2, 3})
            for (int b : {1, 4, 5}) k33.elements.push_back({IMP_R, r += 7, 0, 0, a, b});
        circuits.push_back({"no triangle", k33});
    }
    std::mt19937 rng(4242);
    for (int trial = 0; trial < 40; ++trial) {
        const auto tree = RandomTree(rng, 1 + static_cast<int>(rng() % 17));
        Netlist net;
        Lay(*tree, 0, 1, net, rng);
        circuits.push_back({"tree " + std::to_string(trial), net});
    }
    for (int trial = 0; trial < 40; ++trial) {
        Netlist net;
        net.nodes = 2 + static_cast<int>(rng() % 6);
        const int count = 1 + static_cast<int>(rng() % 17);
        for (int k = 0; k < count; ++k) {
            const int a = static_cast<int>(rng() % net.nodes);
            const int b = static_cast<int>(rng() % net.nodes);
            const int type = (rng() % 3 == 0) ? IMP_C : (rng() % 4 == 0 ? IMP_L : IMP_R);
            const float v = type == IMP_R ? 1.0f + static_cast<float>(rng() % 1000) : 1e-6f * (1 + rng() % 50);
            net.elements.push_back({type, v, 0.5f, 0.5f, a, b});
        }
        circuits.push_back({"network " + std::to_string(trial), net});
    }

    int replayed = 0;
    for (const auto& [name, net] : circuits) {
        ReplayPair pair;
        std::mt19937 shuffle(static_cast<unsigned>(name.size()));
        pair.Build(net, &shuffle);
        // Several parameter sets and frequency grids on one wiring: one recording.
        pair.Compare(name);
        pair.Scale(3.7f);
        pair.Compare(name + " x3.7", 0.1f, 1e5f, 7);
        pair.Scale(0.01f);
        pair.Compare(name + " x0.037", 1.0f, 1e7f, 3);
        EXPECT_EQ(pair.fast->m_nReductionRecordings, 1) << name;
        if (pair.fast->m_nReplayedPoints > 0) ++replayed;
    }
    // Everything but the networks left to nodal analysis went through the replay.
    EXPECT_GT(replayed, int(circuits.size()) * 3 / 4);
}

TEST(ReplayedReduction, RecordsAgainWhenTheWiringChanges)
{
    ReplayPair pair;
    pair.Build(RandlesNet());
    pair.Compare("Randles");
    const long points = pair.full->m_nPoints;
    EXPECT_EQ(pair.fast->m_nReplayedPoints, points - 1);
    // A wire from the left terminal straight to the right one.
    for (CImpSim* s : {pair.fast.get(), pair.full.get()}) Link(*s, 1, -2);
    pair.Compare("shorted");
    EXPECT_EQ(pair.fast->m_nReductionRecordings, 2);
    EXPECT_EQ(pair.fast->m_fSimRe[1], 0.0f);
    // Cdl's right end taken off the right terminal: it dangles, Rs + Rct remain.
    for (CImpSim* s : {pair.fast.get(), pair.full.get()}) {
        BuildCircuit(*s, RandlesNet());
        CImpElement& cdl = s->m_elements[5];
        cdl.m_nRightCount = 0;
        CImpElement& right = s->m_elements[2];
        int32_t kept = 0;
        for (int i = 1; i <= right.m_nLeftCount; ++i)
            if (right.m_nLeft[i] != 5) right.m_nLeft[++kept] = right.m_nLeft[i];
        right.m_nLeftCount = kept;
        CImpElement& rct = s->m_elements[4];
        kept = 0;
        for (int i = 1; i <= rct.m_nRightCount; ++i)
            if (rct.m_nRight[i] != 5) rct.m_nRight[++kept] = rct.m_nRight[i];
        rct.m_nRightCount = kept;
    }
    pair.Compare("dangling Cdl");
    EXPECT_EQ(pair.fast->m_nReductionRecordings, 3);
    EXPECT_NEAR(pair.fast->m_fSimRe[1], 110.0f, 1e-4);
}

TEST(ReplayedReduction, StarWithAZeroSumFallsBackAndRecordsAgainLater)
{
    // A bridge that is reduced through a star rewrite; with every resistance 0 the star's
    // sum is zero and the full reduction goes another way.
    unsigned flips = 0;
    for (; flips < 32; ++flips) {
        CImpSim probe;
        BuildCircuit(probe, Bridge(flips));
        probe.m_fLowFreq = 1;
        probe.m_fHighFreq = 10;
        probe.PrepareFrequencyGrid();
        probe.Simulate();
        if (!probe.m_bLastNodal) break;
    }
    ASSERT_LT(flips, 32u);
    const float r[5] = {10, 20, 30, 45, 55};
    {
        // Recorded with resistances, replayed with zeros: the star step refuses and the
        // point is reduced in full.
        ReplayPair pair;
        pair.Build(Bridge(flips));
        pair.Compare("resistive");
        EXPECT_GT(pair.fast->m_nReplayedPoints, 0);
        const long replayed = pair.fast->m_nReplayedPoints;
        for (int k = 3; k <= 7; ++k) pair.SetValue(k, 0);
        pair.Compare("all zero");
        EXPECT_EQ(pair.fast->m_fSimRe[1], 0.0f);
        EXPECT_EQ(pair.fast->m_nReplayedPoints, replayed);
    }
    {
        // Recorded with zeros, the steps hold for no other values: the next call records again.
        ReplayPair pair;
        pair.Build(Bridge(flips));
        for (int k = 3; k <= 7; ++k) pair.SetValue(k, 0);
        pair.Compare("all zero first");
        EXPECT_EQ(pair.fast->m_nReplayedPoints, 0);
        for (int k = 3; k <= 7; ++k) pair.SetValue(k, r[k - 3]);
        pair.Compare("resistive after");
        EXPECT_EQ(pair.fast->m_nReductionRecordings, 2);
        EXPECT_EQ(pair.fast->m_nReplayedPoints, pair.full->m_nPoints - 1);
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
