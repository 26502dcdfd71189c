// Wire routing, automatic arrangement and moving of the whole circuit.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/impedance/imp_sim.h"
#include "support/recording_message_box_host.h"

namespace qrx {
namespace {

using platform::Point;

class ImpRouteTest : public ::testing::Test {
protected:
    testing_support::RecordingHost boxes;
    std::unique_ptr<CImpSim> sim = std::make_unique<CImpSim>();

    int Place(int x, int y, int command = 6)
    {
        sim->m_nPendingCommand = command;
        EXPECT_EQ(sim->AddElement(), 1);
        CImpElement& e = sim->m_elements[sim->m_nElements];
        e.m_nX = x;
        e.m_nY = y;
        return sim->m_nElements;
    }
    // A wire as the editor makes it: both link lists and the wire record.
    int Wire(int a, int b)
    {
        sim->AppendLink(a, b);
        sim->AppendLink(b, a);
        const int w = ++sim->m_nWires;
        sim->m_wires[w].m_nFrom = a;
        sim->m_wires[w].m_nTo = b;
        return w;
    }
    std::vector<Point> Route(int w) const
    {
        const CImpWire& wire = sim->m_wires[w];
        std::vector<Point> pts{{wire.m_nPx[0], wire.m_nPy[0]}};
        for (int k = 1; k <= wire.m_nPoints; ++k) pts.push_back({wire.m_nPx[k], wire.m_nPy[k]});
        pts.push_back({wire.m_nPx[20], wire.m_nPy[20]});
        return pts;
    }
    // A series chain of `count` resistors between the terminals.
    void Series(int count)
    {
        int previous = 1;
        for (int i = 0; i < count; ++i) {
            const int e = Place(1000 + 500 * i, 3000 + 300 * (i % 3));
            Wire(previous, -e);
            previous = e;
        }
        Wire(previous, -2);
    }
};

TEST_F(ImpRouteTest, WiresTakeTheFirstPatternThatFits)
{
    for (float s : {1.0f, 1.5f, 2.0f}) {
        sim->ClearCircuit();
        sim->m_fAspect = s;
        const int r1 = Place(3000, 5000);
        const int r2 = Place(5000, 5000);
        const int r3 = Place(2500, 7000);
        // Left terminal to a left end at the same height: straight, three route points.
        const int straight = Wire(1, -r1);
        // Two right ends at different heights, the second further left: pattern 2.
        const int two = Wire(r1, r3);
        // Two right ends at the same height: pattern 3, a detour trunc(300 s) below.
        const int three = Wire(r1, r2);
        sim->RouteAllWires();
        EXPECT_EQ(Route(straight),
                  (std::vector<Point>{{300, 5000}, {450, 5000}, {450, 5000}, {2850, 5000}, {3000, 5000}}))
            << s;
        EXPECT_EQ(Route(two),
                  (std::vector<Point>{{3400, 5000}, {3550, 5000}, {3550, 7000}, {3050, 7000}, {2900, 7000}}))
            << s;
        const int v = 5000 - int(300 * s);
        EXPECT_EQ(Route(three),
                  (std::vector<Point>{{3400, 5000}, {3550, 5000}, {3550, v}, {5550, v}, {5550, 5000}, {5400, 5000}}))
            << s;
    }
}

TEST_F(ImpRouteTest, ARouteAcrossAnotherElementTakesTheNextPattern)
{
    sim->m_fAspect = 1.0f;
    const int a = Place(1000, 5000);
    const int b = Place(5000, 5000);
    const int blocker = Place(3000, 5000);
    const int w = Wire(a, -b); // facing ends on one level: pattern 1 would cross the blocker
    sim->RouteWire(w);
    const std::vector<Point> route = Route(w);
    ASSERT_GE(route.size(), 6u);
    // The route leaves the level of the blocker's box.
    for (size_t k = 1; k + 2 < route.size(); ++k)
        if (route[k].y == route[k + 1].y && route[k].x != route[k + 1].x) {
            EXPECT_GE(std::abs(route[k].y - 5000), 300) << k;
        }
    (void)blocker;
}

TEST_F(ImpRouteTest, ArrangeLaysSeriesAndParallelElementsOut)
{
    // Three resistors in series: columns 1..3, all at the terminals' height.
    Series(3);
    sim->m_editor.rankMode = 4;
    sim->Arrange();
    for (int e = 3; e <= 5; ++e) {
        EXPECT_EQ(sim->m_nColumn[e], e - 2);
        EXPECT_EQ(sim->m_elements[e].m_nY, 5000) << e;
    }
    // dx = 8500 / 4 is limited to 2000; the columns centre on x 5000.
    EXPECT_EQ(sim->m_elements[3].m_nX, 2000);
    EXPECT_EQ(sim->m_elements[5].m_nX, 6000);

    // Two in parallel share column 1 and take rows 1 and 2.
    sim->ClearCircuit();
    const int p = Place(3000, 3000);
    const int q = Place(3000, 7000);
    Wire(1, -p);
    Wire(1, -q);
    Wire(p, -2);
    Wire(q, -2);
    sim->m_editor.rankMode = 1;
    sim->Arrange();
    EXPECT_EQ(sim->m_nColumn[p], 1);
    EXPECT_EQ(sim->m_nColumn[q], 1);
    EXPECT_EQ(sim->m_nRow[p], 1);
    EXPECT_EQ(sim->m_nRow[q], 2);
    EXPECT_EQ(sim->m_elements[p].m_nY, 5000);
    EXPECT_EQ(sim->m_elements[q].m_nY, 5000 - (3 * 2500) / 2 + 2 * 2500);
    EXPECT_EQ(sim->m_elements[p].m_nX, 4000);
}

TEST_F(ImpRouteTest, TwelveColumnsAreSpacedAtLeast720Apart)
{
    Series(12);
    sim->m_editor.rankMode = 4;
    sim->Arrange();
    // 8500 / 13 = 653 is raised to 720.
    for (int e = 4; e <= 14; ++e) EXPECT_EQ(sim->m_elements[e].m_nX - sim->m_elements[e - 1].m_nX, 720) << e;
    EXPECT_EQ(sim->m_elements[3].m_nX, 5000 - 720 * 12 / 2);
}

TEST_F(ImpRouteTest, TerminalsWiredStraightTogetherAreNotArranged)
{
    const int r = Place(3000, 3000);
    const int other = Place(6000, 7000);
    Wire(1, -2);
    Wire(1, -r);
    Wire(r, -other);
    sim->m_editor.rankMode = 4;
    sim->Arrange();
    EXPECT_EQ(sim->m_elements[r].m_nX, 3000);
    EXPECT_EQ(sim->m_elements[r].m_nY, 3000);
}

TEST_F(ImpRouteTest, MoveShiftsTheCircuitOrRollsBackAtTheEdge)
{
    const int a = Place(3000, 5000);
    const int b = Place(5000, 4000);
    Wire(1, -a);
    Wire(a, -b);
    sim->m_editor.direction = 3; // up
    sim->MoveCircuit();
    EXPECT_EQ(sim->m_elements[a].m_nY, 6000);
    EXPECT_EQ(sim->m_elements[b].m_nY, 5000);
    EXPECT_EQ(sim->m_wires[2].m_nPy[0], 6000); // wires follow

    sim->m_elements[b].m_nX = 8500;
    sim->m_editor.direction = 1; // right: b would leave the area
    const int beeps = boxes.beeps;
    sim->MoveCircuit();
    EXPECT_EQ(boxes.beeps - beeps, 8);
    EXPECT_EQ(sim->m_editor.direction, 0);
    EXPECT_EQ(sim->m_elements[a].m_nX, 3000);
    EXPECT_EQ(sim->m_elements[b].m_nX, 8500);

    // Positions beyond the limits are first brought inside them.
    sim->m_elements[a].m_nX = 200;
    sim->m_editor.direction = 2; // left
    sim->MoveCircuit();
    EXPECT_EQ(sim->m_elements[a].m_nX, 1000);
}

} // namespace
} // namespace qrx
