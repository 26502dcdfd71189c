// The circuit editor driven as the view drives it: requests with client points and keys,
// each carried out by one drawing pass on the recording device context, checked on the
// element and wire tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/ui_mode_flags.h"
#include "platform/clock/fake_clock.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "platform/scripted/scripted_host.h"
#include "sim/impedance/element_dialogs.h"
#include "sim/impedance/imp_sim.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::Point;

class ImpEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.Install();
        sim->m_rcWindow = {0, 0, 1000, 1000}; // s = 1, ten circuit units per pixel
    }
    void TearDown() override
    {
        g_bImpFitRunning = 0;
        g_bImpFitStopRequest = 0;
    }

    // Client point of a circuit point.
    static Point Dev(int x, int y) { return {x / 10, (10000 - y) / 10}; }
    // One drawing pass.
    void Pass()
    {
        rec.Clear();
        platform::DeviceContext dc(rec);
        sim->Draw(dc);
    }
    void Down(int x, int y) { sim->RequestButtonDown(Dev(x, y)), Pass(); }
    void Up(int x, int y) { sim->RequestButtonUp(Dev(x, y)), Pass(); }
    void Move(int x, int y) { sim->RequestMouseMove(Dev(x, y)), Pass(); }
    void Key(int scan) { sim->RequestKey(scan), Pass(); }
    void Command(int code) { sim->m_nPendingCommand = code, Pass(); }
    // Places an element of the command's type with its position at (x, y).
    void PlaceAt(int command, int x, int y)
    {
        Command(command);
        Move(x + 200, y + 100);
        Down(x + 200, y + 100);
    }
    // A wire drawn with the mouse from one end to another: press on the first end's zone,
    // move to the second's, release.
    void Link(Point from, Point to)
    {
        Move(from.x, from.y);
        Down(from.x, from.y);
        Move(to.x, to.y);
        Up(to.x, to.y);
    }
    Point RightEnd(int e) const
    {
        const CImpElement& el = sim->m_elements[e];
        return e == 1 ? Point{400, 5000} : Point{el.m_nX + 400, el.m_nY};
    }
    Point LeftEnd(int e) const
    {
        const CImpElement& el = sim->m_elements[e];
        return e == 2 ? Point{9500, 5000} : Point{el.m_nX - 100, el.m_nY};
    }
    bool Drew(const std::string& text) const
    {
        for (const auto& r : rec.Records())
            if (r.kind == platform::GfxRecord::Kind::Text && r.text.text == text) return true;
        return false;
    }
    std::vector<int> Links(int end) const
    {
        const CImpElement& e = sim->m_elements[std::abs(end)];
        std::vector<int> out;
        const int count = end < 0 ? e.m_nLeftCount : e.m_nRightCount;
        for (int i = 1; i <= count; ++i) out.push_back(end < 0 ? e.m_nLeft[i] : e.m_nRight[i]);
        return out;
    }
    std::vector<std::pair<int, int>> Wires() const
    {
        std::vector<std::pair<int, int>> out;
        for (int w = 1; w <= sim->m_nWires; ++w) out.push_back({sim->m_wires[w].m_nFrom, sim->m_wires[w].m_nTo});
        return out;
    }

    platform::ScriptedHost host;
    platform::FakeClock clock{1000};
    platform::ScopedClock useClock{clock};
    std::unique_ptr<CImpSim> sim = std::make_unique<CImpSim>();
    platform::RecordingBackend rec{platform::DeviceCaps{1000, 1000}};
};

TEST_F(ImpEditorTest, PlacementKeepsClearOfOtherElementsOrIsRefused)
{
    PlaceAt(6, 3000, 5000);
    ASSERT_EQ(sim->m_nElements, 3);
    EXPECT_EQ(sim->m_elements[3].m_nX, 3000);
    EXPECT_EQ(sim->m_elements[3].m_nY, 5000);
    EXPECT_EQ(sim->m_nPendingCommand, 0);

    // On top of it: 750 aside; just above it: 700 up.
    PlaceAt(7, 3000, 5000);
    EXPECT_EQ(sim->m_elements[4].m_nX, 2250);
    EXPECT_EQ(sim->m_elements[4].m_nY, 5000);
    PlaceAt(8, 3050, 5400);
    EXPECT_EQ(sim->m_elements[5].m_nX, 3050);
    EXPECT_EQ(sim->m_elements[5].m_nY, 5700);

    // Overlapping where neither move applies: refused, the count unchanged.
    PlaceAt(6, 3300, 5350);
    EXPECT_EQ(sim->m_nElements, 5);
    EXPECT_TRUE(Drew("Disallow,again..."));
    EXPECT_EQ(sim->m_message.at, (Point{3300, 5200}));
    EXPECT_EQ(sim->m_message.color, platform::RGB(190, 0, 0));

    // The message stays on the drawing for two seconds, then the idle pass clears it.
    clock.Advance(1999);
    EXPECT_FALSE(sim->ExpireEditorMessage());
    Pass();
    EXPECT_TRUE(Drew("Disallow,again..."));
    clock.Advance(1);
    EXPECT_TRUE(sim->ExpireEditorMessage());
    Pass();
    EXPECT_FALSE(Drew("Disallow,again..."));
}

TEST_F(ImpEditorTest, DraggingAnElementOffTheLeftDeletesItWithAnUndoSnapshot)
{
    PlaceAt(6, 3000, 5000);
    Up(3200, 5100);
    Down(3200, 5000); // on its body
    EXPECT_EQ(sim->m_editor.dragging, 3);
    Move(250, 5000); // its position would be x 50
    EXPECT_EQ(sim->m_nElements, 2);
    EXPECT_EQ(sim->m_undo[0].circuit.m_nElements, 3);
    EXPECT_EQ(sim->m_nUndoPos, 0);
}

TEST_F(ImpEditorTest, DraggingMovesAnElementAndReroutesItsWires)
{
    PlaceAt(6, 3000, 5000);
    Up(3200, 5100);
    Link(RightEnd(1), LeftEnd(3));
    ASSERT_EQ(sim->m_nWires, 1);
    Down(3200, 5000);
    Move(4200, 6000);
    Up(4200, 6000);
    EXPECT_EQ(sim->m_elements[3].m_nX, 4000);
    EXPECT_EQ(sim->m_elements[3].m_nY, 6000);
    EXPECT_EQ(sim->m_wires[1].m_nPx[20], 4000);
    EXPECT_EQ(sim->m_wires[1].m_nPy[20], 6000);
}

TEST_F(ImpEditorTest, LinksBetweenEndsAddWiresWithBothLinkLists)
{
    PlaceAt(6, 3000, 5000);
    Up(3200, 5100);
    PlaceAt(6, 6000, 5000);
    Up(6200, 5100);
    Link(RightEnd(1), LeftEnd(3));
    Link(RightEnd(3), LeftEnd(4));
    Link(RightEnd(4), LeftEnd(2));
    EXPECT_EQ(Wires(), (std::vector<std::pair<int, int>>{{1, -3}, {3, -4}, {4, -2}}));
    EXPECT_EQ(Links(1), (std::vector<int>{-3}));
    EXPECT_EQ(Links(-3), (std::vector<int>{1}));
    EXPECT_EQ(Links(3), (std::vector<int>{-4}));
    EXPECT_EQ(Links(-2), (std::vector<int>{4}));
    EXPECT_TRUE(sim->IsCircuitComplete());
    EXPECT_TRUE(sim->m_strFileName.empty());
}

TEST_F(ImpEditorTest, TerminalLinksThatCannotBeAreRefused)
{
    PlaceAt(6, 3000, 5000);
    Up(3200, 5100);
    // Terminal to terminal, and the left terminal to a right end.
    Link(RightEnd(1), LeftEnd(2));
    EXPECT_EQ(sim->m_nWires, 0);
    EXPECT_EQ(sim->m_message.text, "Can not Allow!");
    EXPECT_EQ(sim->m_message.at, (Point{5000, 9000}));
    sim->m_message = {};
    Link(RightEnd(1), RightEnd(3));
    EXPECT_EQ(sim->m_nWires, 0);
    EXPECT_EQ(sim->m_message.text, "Can not Allow!");
    EXPECT_EQ(Links(1), std::vector<int>{});
}

TEST_F(ImpEditorTest, RepeatLinksAndFullTablesAreRefused)
{
    platform::DeviceContext dc(rec);
    for (Point p : {Point{3000, 5000}, Point{6000, 5000}, Point{6000, 7000}})
        PlaceAt(6, p.x, p.y), Up(p.x + 200, p.y + 100);
    ASSERT_EQ(sim->m_nElements, 5);
    const CImpElement& e4 = sim->m_elements[4];
    // 3's right end to the left ends of 4 and 5: 4 and 5 are then joined through it.
    ASSERT_EQ(sim->AddWire(dc, 3, -4), 1);
    sim->AppendLink(3, -4), sim->AppendLink(-4, 3);
    ASSERT_EQ(sim->AddWire(dc, 3, -5), 1);
    sim->AppendLink(3, -5), sim->AppendLink(-5, 3);
    EXPECT_EQ(sim->AddWire(dc, -4, -5), 0);
    EXPECT_EQ(sim->m_message.text, "Repeat link!");
    EXPECT_EQ(sim->m_message.at, (Point{e4.m_nX - 300, e4.m_nY - 200}));
    EXPECT_EQ(sim->AddWire(dc, -4, 3), 0); // the same wire the other way round
    EXPECT_EQ(sim->m_nWires, 2);

    // The 41st wire.
    for (int w = 3; w <= 40; ++w) {
        sim->m_wires[w].m_nFrom = 4;
        sim->m_wires[w].m_nTo = -5;
    }
    sim->m_nWires = 40;
    EXPECT_EQ(sim->AddWire(dc, 4, -2), 0);
    EXPECT_EQ(sim->m_message.text, "The on-line is too many!");
    EXPECT_EQ(sim->m_nWires, 40);

    // An end whose link list is full takes no 20th link.
    sim->m_nWires = 2;
    for (int i = 1; i <= 19; ++i) sim->m_elements[5].m_nRight[i] = -2;
    sim->m_elements[5].m_nRightCount = 19;
    sim->m_message = {};
    EXPECT_EQ(sim->AddWire(dc, 4, 5), 0);
    EXPECT_EQ(sim->m_message.text, "The on-line is too many!");
    EXPECT_FALSE(sim->AppendLink(5, 4));
    EXPECT_EQ(sim->m_elements[5].m_nRightCount, 19);
}

TEST_F(ImpEditorTest, DroppingAnUnlinkedElementOntoAWireSplitsIt)
{
    for (bool leftToRight : {true, false}) {
        sim->ClearCircuit();
        PlaceAt(6, 6000, 5000);
        Up(6200, 5100);
        platform::DeviceContext dc(rec);
        // The wire between the left terminal and element 3's left end, drawn either way.
        const int a = leftToRight ? 1 : -3, b = leftToRight ? -3 : 1;
        ASSERT_EQ(sim->AddWire(dc, a, b), 1);
        sim->AppendLink(a, b), sim->AppendLink(b, a);
        sim->FindWires(3000, 5000);
        ASSERT_EQ(sim->m_nHits, 1);
        EXPECT_EQ(sim->m_nHitWire[1], leftToRight ? 1 : -1);

        PlaceAt(7, 3000, 5000);
        Up(3200, 5100); // released where it was placed: dropped onto the wire
        ASSERT_EQ(sim->m_nElements, 4);
        EXPECT_EQ(sim->m_nWires, 2) << leftToRight;
        EXPECT_EQ(Links(1), (std::vector<int>{-4})) << leftToRight;
        EXPECT_EQ(Links(-4), (std::vector<int>{1}));
        EXPECT_EQ(Links(4), (std::vector<int>{-3}));
        EXPECT_EQ(Links(-3), (std::vector<int>{4}));
        const auto wires = Wires();
        if (leftToRight) EXPECT_EQ(wires, (std::vector<std::pair<int, int>>{{1, -4}, {4, -3}}));
        else EXPECT_EQ(wires, (std::vector<std::pair<int, int>>{{-4, 1}, {4, -3}}));
    }
}

TEST_F(ImpEditorTest, APointOnMoreThanNineWiresKeepsTheFirstNine)
{
    for (int w = 1; w <= 12; ++w) {
        CImpWire& wire = sim->m_wires[w];
        wire.m_nPoints = 3;
        wire.m_nPx = {300, 450, 450, 5000};
        wire.m_nPy = {5000, 5000, 5000, 5000};
    }
    sim->m_nWires = 12;
    sim->FindWires(3000, 5000);
    EXPECT_EQ(sim->m_nHits, 9);
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(sim->m_nHitWire[i], i);
}

TEST_F(ImpEditorTest, DeletingAnElementRenumbersTheOthers)
{
    const int xs[] = {2000, 4000, 6000, 8000};
    for (int x : xs) PlaceAt(6, x, 5000), Up(x + 200, 5100);
    Link(RightEnd(1), LeftEnd(3));
    Link(RightEnd(3), LeftEnd(4));
    Link(RightEnd(4), LeftEnd(5));
    Link(RightEnd(5), LeftEnd(6));
    Link(RightEnd(6), LeftEnd(2));
    ASSERT_EQ(sim->m_nWires, 5);

    Down(4200, 5000); // select element 4
    Up(4200, 5000);
    ASSERT_EQ(sim->m_editor.selectedElement, 4);
    Key(83); // Del
    EXPECT_EQ(sim->m_nElements, 5);
    EXPECT_EQ(sim->m_elements[4].m_nX, 6000);
    EXPECT_EQ(sim->m_elements[5].m_nX, 8000);
    EXPECT_EQ(Wires(), (std::vector<std::pair<int, int>>{{1, -3}, {4, -5}, {5, -2}}));
    EXPECT_EQ(Links(3), std::vector<int>{});
    EXPECT_EQ(Links(-4), std::vector<int>{});
    EXPECT_EQ(Links(4), (std::vector<int>{-5}));
    EXPECT_EQ(Links(-2), (std::vector<int>{5}));
}

TEST_F(ImpEditorTest, DelWithNothingSelectedOnlyBeeps)
{
    PlaceAt(6, 3000, 5000);
    Up(3200, 5100);
    Down(1000, 8000); // empty space: nothing selected
    const int beeps = host.Beeps();
    Key(83);
    EXPECT_GT(host.Beeps(), beeps);
    EXPECT_EQ(sim->m_nElements, 3);
}

TEST_F(ImpEditorTest, EditingAnElementStoresItsDialogsValues)
{
    PlaceAt(9, 3000, 5000); // Warburg
    Up(3200, 5100);
    PlaceAt(10, 6000, 5000); // CPE
    Up(6200, 5100);
    sim->m_elements[3].m_fValue[1] = 0.3f;

    const ImpElementDialogRow* w = FindElementDialog(IMP_W);
    host.QueueDialog(DialogScript(w->dialogId).SetText(kIdElementName, "Zw\xc3\xa9").SetText(350, "2e-4").Ok());
    sim->RequestDoubleClick(Dev(3200, 5000));
    Pass();
    const CImpElement& ew = sim->m_elements[3];
    EXPECT_EQ(ew.Name(), "Zw\xe9"); // stored in the ANSI code page
    Pass();
    EXPECT_TRUE(Drew("Zw\xc3\xa9")); // and drawn as the same characters
    EXPECT_FLOAT_EQ(ew.m_fValue[0], 2e-4f);
    EXPECT_EQ(ew.m_fValue[1], 0.5f);
    EXPECT_EQ(ew.m_bFixed[1], 1);
    EXPECT_EQ(ew.m_nParams, 1);
    EXPECT_EQ(ew.m_nFree, 1);

    // Every Fix box ticked: no free parameter, the bounds close on the values.
    const ImpElementDialogRow* q = FindElementDialog(IMP_Q);
    host.QueueDialog(DialogScript(q->dialogId)
                         .Check(q->fields[0].fixControlId, 1)
                         .Check(q->fields[1].fixControlId, 1)
                         .SetText(q->fields[0].controlId, "3e-5")
                         .Ok());
    sim->RequestDoubleClick(Dev(6200, 5000));
    Pass();
    const CImpElement& eq = sim->m_elements[4];
    EXPECT_EQ(eq.m_nFree, 0);
    EXPECT_EQ(eq.m_nParams, 2);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(eq.m_bFixed[p], 1);
        EXPECT_EQ(eq.m_fLower[p], eq.m_fValue[p]);
        EXPECT_EQ(eq.m_fUpper[p], eq.m_fValue[p]);
        EXPECT_EQ(sim->m_fSavedValue[4][p], eq.m_fValue[p]);
    }
    EXPECT_EQ(sim->m_nUndoPos, 0);
    EXPECT_EQ(sim->m_undo[0].circuit.m_elements[4].m_nFree, 0);

    // Cancel changes nothing.
    host.QueueDialog(DialogScript(q->dialogId).SetText(q->fields[0].controlId, "1").Cancel());
    sim->RequestDoubleClick(Dev(6200, 5000));
    Pass();
    EXPECT_FLOAT_EQ(sim->m_elements[4].m_fValue[0], 3e-5f);
}

// The view repaints while the element's dialog is open: the dialog opens once, and its OK
// is what stays.
TEST_F(ImpEditorTest, APaintWhileTheDialogIsOpenDoesNotOpenItAgain)
{
    PlaceAt(9, 3000, 5000); // Warburg
    Up(3200, 5100);
    const ImpElementDialogRow* w = FindElementDialog(IMP_W);
    const size_t before = host.Dialogs().size();
    host.QueueDialog(DialogScript(w->dialogId).Do([this](platform::Dialog&) { Pass(); }).SetText(350, "2e-4").Ok());
    sim->RequestDoubleClick(Dev(3200, 5000));
    Pass();
    EXPECT_EQ(host.Dialogs().size(), before + 1);
    EXPECT_FLOAT_EQ(sim->m_elements[3].m_fValue[0], 2e-4f);
}

// A press and release that both come before the next pass still place the element.
TEST_F(ImpEditorTest, AQuickClickPlacesTheElement)
{
    Command(6);
    Move(3200, 5100);
    sim->RequestButtonDown(Dev(3200, 5100));
    sim->RequestButtonUp(Dev(3200, 5100));
    Pass();
    ASSERT_EQ(sim->m_nElements, 3);
    EXPECT_EQ(sim->m_elements[3].m_nX, 3000);
    EXPECT_EQ(sim->m_elements[3].m_nY, 5000);
    EXPECT_EQ(sim->m_editor.dragging, 0) << "dropped where it was placed";
    EXPECT_EQ(sim->m_nPendingCommand, 0);
}

TEST_F(ImpEditorTest, ASegmentDragKeepsTheStubsAndDropsStraightBends)
{
    PlaceAt(6, 3000, 5000);
    Up(3200, 5100);
    PlaceAt(6, 3000, 7000);
    Up(3200, 7100);
    platform::DeviceContext dc(rec);
    ASSERT_EQ(sim->AddWire(dc, 3, 4), 1); // right end to right end: up the side
    sim->AppendLink(3, 4), sim->AppendLink(4, 3);
    const CImpWire& w = sim->m_wires[1];
    ASSERT_EQ(w.m_nPoints, 3); // (3550, 5000) (3550, 7000) ... (3550, 7000)
    // Grab the vertical run and drag it right: a new point keeps the stub at its end.
    Down(3550, 6000);
    ASSERT_EQ(sim->m_editor.selectedWire, 1);
    ASSERT_EQ(sim->m_editor.highlight, 3); // the route's last run
    Move(4000, 6000);
    EXPECT_EQ(w.m_nPoints, 4);
    EXPECT_EQ(w.m_nPx[1], 3550);
    EXPECT_EQ(w.m_nPx[2], 4000);
    EXPECT_EQ(w.m_nPx[3], 4000);
    // Drag it back onto the stub: the bends go when the button comes up.
    Move(3560, 6000);
    Up(3560, 6000);
    EXPECT_LT(w.m_nPoints, 4);
    EXPECT_EQ(sim->m_editor.segmentState, 0);
}

TEST_F(ImpEditorTest, FittingDrawsNothingInItsFirstPass)
{
    PlaceAt(6, 3000, 5000);
    Up(3200, 5100);
    sim->m_nPendingCommand = IMPCMD_FITTING;
    Pass();
    EXPECT_TRUE(rec.Records().empty());
    EXPECT_EQ(sim->m_bFitDeferred, 1);
    Pass(); // the second pass: no measured data
    EXPECT_EQ(host.LastMessageText(), "No data Available.");
    EXPECT_EQ(sim->m_bFitDeferred, 0);
    EXPECT_FALSE(rec.Records().empty());
}

TEST_F(ImpEditorTest, KeysBecomeMovesAndEscStopsAFit)
{
    PlaceAt(6, 3000, 5000);
    Up(3200, 5100);
    EXPECT_TRUE(sim->RequestKey(77));
    Pass();
    EXPECT_EQ(sim->m_elements[3].m_nX, 4000);
    EXPECT_EQ(sim->m_editor.direction, 1);
    EXPECT_FALSE(sim->RequestKey(30));
    g_bImpFitRunning = 1;
    EXPECT_FALSE(sim->RequestKey(83));
    EXPECT_TRUE(sim->RequestKey(1));
    Pass();
    EXPECT_EQ(g_bImpFitRunning, 0);
    EXPECT_EQ(g_bImpFitStopRequest, 1);
}

} // namespace
} // namespace qrx
