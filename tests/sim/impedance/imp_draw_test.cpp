// The circuit editor's drawing on the recording device context: mapping and font, glyph
// coordinates, labels, terminals, short-circuit marks, number texts and hit tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "sim/impedance/imp_sim.h"
#include "support/recording_message_box_host.h"

namespace qrx {
namespace {

using platform::GfxRecord;
using platform::Point;
using platform::RGB;

class ImpDrawTest : public ::testing::Test {
protected:
    testing_support::RecordingHost boxes;
    std::unique_ptr<CImpSim> sim = std::make_unique<CImpSim>();

    int Place(int command, int x, int y)
    {
        sim->m_nPendingCommand = command;
        EXPECT_EQ(sim->AddElement(), 1);
        CImpElement& e = sim->m_elements[sim->m_nElements];
        e.m_nX = x;
        e.m_nY = y;
        return sim->m_nElements;
    }
    void Join(int a, int b)
    {
        sim->AppendLink(a, b);
        sim->AppendLink(b, a);
    }
    // The logical points of the lines drawn, in order, joined where one ends and the next
    // begins.
    static std::vector<Point> Path(const platform::RecordingBackend& rec)
    {
        std::vector<Point> pts;
        for (const GfxRecord& r : rec.Records()) {
            if (r.kind != GfxRecord::Kind::Polyline) continue;
            for (size_t i = 0; i < r.logical.size(); ++i)
                if (i > 0 || pts.empty() || !(pts.back() == r.logical[0])) pts.push_back(r.logical[i]);
        }
        return pts;
    }
    // The last text drawn with these characters (a label comes after its glyph's text).
    static const GfxRecord* FindText(const platform::RecordingBackend& rec, const std::string& text)
    {
        const GfxRecord* found = nullptr;
        for (const GfxRecord& r : rec.Records())
            if (r.kind == GfxRecord::Kind::Text && r.text.text == text) found = &r;
        return found;
    }
};

TEST_F(ImpDrawTest, MappingPutsCircuitOriginBottomLeftAndScalesFontWithAspect)
{
    struct Case {
        int w, h;
        int fontHeight; // -10 x trunc(10 s)
    };
    for (const Case c : {Case{400, 400, -100}, Case{800, 400, -200}, Case{600, 400, -150}}) {
        platform::RecordingBackend rec(platform::DeviceCaps{c.w, c.h});
        platform::DeviceContext dc(rec);
        sim->m_rcWindow = {0, 0, c.w, c.h};
        sim->SetupMapping(dc);
        EXPECT_FLOAT_EQ(sim->m_fAspect, float(c.w) / c.h);
        EXPECT_EQ(dc.GetCurrentFont().Desc().height, c.fontHeight) << c.w;
        EXPECT_EQ(dc.GetCurrentFont().Desc().faceName, "Arial Narrow");
        EXPECT_EQ(dc.LPtoDP(Point{0, 0}), (Point{0, c.h}));
        EXPECT_EQ(dc.LPtoDP(Point{10000, 10000}), (Point{c.w, 0}));
        EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 255));
        platform::TextMetrics tm;
        dc.GetTextMetrics(&tm);
        EXPECT_EQ(sim->m_nCharWidth, tm.tmMaxCharWidth);
        EXPECT_EQ(sim->m_nLineHeight, tm.tmHeight * 5 / 4 + int(64 * float(c.w) / c.h));
        // Circuit points from client points: (x fx, 10000 - y fy).
        EXPECT_EQ(sim->DeviceToCircuit({c.w / 2, c.h / 4}), (Point{5000, 7500}));
    }
    // The terminals return to their places and types.
    EXPECT_EQ(sim->m_elements[1].m_nType, IMP_TERMINAL_LEFT);
    EXPECT_EQ(sim->m_elements[2].m_nType, IMP_TERMINAL_RIGHT);
    EXPECT_EQ(sim->m_elements[2].m_nX, 9600);
}

TEST_F(ImpDrawTest, GlyphCoordinatesFollowTheAspectScale)
{
    for (int s : {1, 2}) {
        const int t = 64 * s;
        platform::RecordingBackend rec(platform::DeviceCaps{400 * s, 400});
        platform::DeviceContext dc(rec);
        sim->m_rcWindow = {0, 0, 400 * s, 400};
        sim->SetupMapping(dc);
        rec.Clear();
        sim->DrawGlyph(dc, IMP_R, 1000, 5000);
        const std::vector<Point> want = {{1000, 5000},     {1102, 5000},     {1120, 5000 + t}, {1152, 5000 - t},
                                         {1184, 5000 + t}, {1216, 5000 - t}, {1248, 5000 + t}, {1280, 5000 - t},
                                         {1300, 5000},     {1402, 5000}};
        EXPECT_EQ(Path(rec), want) << "resistor at s = " << s;

        // Capacitor plates: three strokes each, half height trunc(64 s + 1).
        rec.Clear();
        sim->DrawGlyph(dc, IMP_C, 1000, 5000);
        const int tc = 64 * s + 1;
        std::vector<std::pair<Point, Point>> lines;
        for (const GfxRecord& r : rec.Records()) lines.push_back({r.logical[0], r.logical[1]});
        const std::vector<std::pair<Point, Point>> wantC = {
            {{1000, 5000}, {1170, 5000}},           {{1230, 5000}, {1400, 5000}},
            {{1165, 5000 - tc}, {1165, 5000 + tc}}, {{1170, 5000 - tc}, {1170, 5000 + tc}},
            {{1175, 5000 - tc}, {1175, 5000 + tc}}, {{1225, 5000 - tc}, {1225, 5000 + tc}},
            {{1230, 5000 - tc}, {1230, 5000 + tc}}, {{1235, 5000 - tc}, {1235, 5000 + tc}}};
        EXPECT_EQ(lines, wantC) << "capacitor at s = " << s;

        // Inductor: three arcs of half height trunc(48 s) over 96-unit boxes.
        rec.Clear();
        sim->DrawGlyph(dc, IMP_L, 1000, 5000);
        std::vector<int> arcLefts;
        for (const GfxRecord& r : rec.Records()) {
            if (r.kind != GfxRecord::Kind::Arc) continue;
            arcLefts.push_back(r.logical[0].x);
            EXPECT_EQ(std::abs(r.logical[0].y - r.logical[1].y), 2 * 48 * s);
        }
        EXPECT_EQ(arcLefts, (std::vector<int>{1070, 1166, 1262}));

        // Boxed types: the box is 300 wide and 2 trunc(80 s) high; the text names the type.
        for (auto [type, text, tx] : {std::tuple{IMP_W, "W", 1160}, std::tuple{IMP_CC, "C C", 1120},
                                      std::tuple{IMP_OFD, "OFD", 1100}, std::tuple{IMP_GI, "G I", 1120}}) {
            rec.Clear();
            sim->DrawGlyph(dc, type, 1000, 5000);
            const GfxRecord& box = rec.Records().front();
            ASSERT_EQ(box.kind, GfxRecord::Kind::Rectangle);
            EXPECT_EQ(box.logical[0], (Point{1050, 5000 + 80 * s}));
            EXPECT_EQ(box.logical[1], (Point{1350, 5000 - 80 * s}));
            const GfxRecord* label = FindText(rec, text);
            ASSERT_NE(label, nullptr) << text;
            EXPECT_EQ(label->logical[0].x, tx);
        }
    }
}

TEST_F(ImpDrawTest, LabelsShowNameAndValuesWithFixedOnesInDarkRed)
{
    const int q = Place(10, 3000, 5000); // Q: 1e-4 free, 0.5 fixed
    const int r = Place(6, 6000, 5000);
    sim->m_elements[r].m_fValue[0] = 1234567.0f;
    sim->m_editor.selectedElement = r;
    platform::RecordingBackend rec(platform::DeviceCaps{600, 400});
    platform::DeviceContext dc(rec);
    sim->m_rcWindow = {0, 0, 600, 400};
    sim->SetupMapping(dc);
    rec.Clear();
    sim->DrawCircuit(dc);

    const int cw = sim->m_nCharWidth, lh = sim->m_nLineHeight;
    const float s = sim->m_fAspect;
    const GfxRecord* name = FindText(rec, "Q");
    const GfxRecord* v0 = FindText(rec, "0.0001");
    const GfxRecord* v1 = FindText(rec, "0.5");
    ASSERT_TRUE(name && v0 && v1);
    // L = 1 + 6/2 + 3/2 = 5: the label starts at x + 200 - 5 cw / 2, lh + trunc(0.05 lh s) up.
    const int lx = 3000 + 200 - (5 * cw) / 2;
    const int ly = 5000 + lh + int(lh * s * 0.05);
    EXPECT_EQ(name->logical[0], (Point{lx, ly}));
    EXPECT_EQ(v0->logical[0].x, lx + cw / 2 + 1 * (3 * cw / 5));
    EXPECT_EQ(v1->logical[0].x, v0->logical[0].x + (cw / 2) * 6);
    EXPECT_EQ(v0->text.color, RGB(0, 0, 255));
    EXPECT_EQ(v1->text.color, RGB(127, 0, 0));
    EXPECT_TRUE(v0->text.opaque);
    // A large value is compacted; the selected element is drawn with the red pen.
    EXPECT_NE(FindText(rec, "1.235e6"), nullptr);
    (void)q;
    bool redPen = false;
    for (const GfxRecord& g : rec.Records())
        if (g.kind == GfxRecord::Kind::Polyline && g.logical[0] == (Point{6000, 5000}))
            redPen = g.state.pen.color == RGB(255, 0, 0);
    EXPECT_TRUE(redPen);
    // The terminal dots, heavy pen, half height trunc(50 s).
    const GfxRecord& dot = *std::find_if(rec.Records().begin(), rec.Records().end(),
                                         [](const GfxRecord& g) { return g.kind == GfxRecord::Kind::Ellipse; });
    EXPECT_EQ(dot.logical[0], (Point{250, 5000 + int(50 * s)}));
}

TEST_F(ImpDrawTest, PrintingRaisesTheLabelAndScalesToThePage)
{
    Place(6, 3000, 5000);
    platform::DeviceCaps caps{4800, 3600, 600, 600, true, 6.25};
    platform::RecordingBackend rec(caps);
    platform::DeviceContext dc(rec);
    sim->m_rcWindow = {0, 0, 800, 600};
    sim->m_bPrinting = 1;
    sim->SetupMapping(dc);
    // The window scaled to the page: 4800 dots wide, height from the page's millimetres.
    const int hmm = dc.GetDeviceCaps(platform::VERTSIZE), wmm = dc.GetDeviceCaps(platform::HORZSIZE);
    const double page = 4800.0 * hmm / wmm;
    EXPECT_EQ(dc.LPtoDP(Point{10000, 0}).x, 4800);
    EXPECT_EQ(dc.LPtoDP(Point{0, 0}).y, int(600 * (page / 600)));
    rec.Clear();
    sim->DrawCircuit(dc);
    const int lh = sim->m_nLineHeight;
    const GfxRecord* name = FindText(rec, "R");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->logical[0].y, 5000 + lh + int(lh * sim->m_fAspect * 0.2));
}

TEST_F(ImpDrawTest, NumbersAreFormattedAndTheirExponentsCompacted)
{
    struct Case {
        float v;
        const char* formatted;
        const char* compact;
    };
    for (const Case c : {Case{1e22f, "Great", "Great"}, Case{-1e22f, "Great", "Great"}, Case{1e-22f, "0", "0"},
                         Case{0.000123f, "0.000123", "0.000123"}, Case{1234567.0f, "1.235e+006", "1.235e6"},
                         Case{2.2e-5f, "2.2e-005", "2.2e-5"}, Case{1500.0f, "1500", "1500"}}) {
        std::string text = sim->FormatValue(c.v);
        EXPECT_EQ(text, c.formatted);
        const int length = int(std::string(c.compact).size());
        EXPECT_EQ(CImpSim::CompactExponent(text), length == 1 ? 2 : length);
        EXPECT_EQ(text, c.compact);
    }
    std::string empty, one = "7", other = "1.5e+003";
    EXPECT_EQ(CImpSim::CompactExponent(empty), 1);
    EXPECT_EQ(CImpSim::CompactExponent(one), 2);
    EXPECT_EQ(CImpSim::CompactExponent(other), 5);
    EXPECT_EQ(other, "1.5e3");
}

TEST_F(ImpDrawTest, ElementsOnOneNodeAreMarkedShorted)
{
    const int a = Place(6, 3000, 5000);
    const int b = Place(6, 3000, 3000);
    const int c = Place(6, 6000, 5000);
    Join(1, -c);
    Join(c, -2);
    Join(a, -a);  // a's left end joined to its own right end
    Join(-b, -a); // b in parallel with a, through the same two nodes
    Join(b, a);
    sim->MarkShorted();
    EXPECT_EQ(sim->m_nShortMark[a], 1);
    EXPECT_EQ(sim->m_nShortMark[b], 1);
    EXPECT_EQ(sim->m_nShortMark[c], 0);

    platform::RecordingBackend rec(platform::DeviceCaps{600, 400});
    platform::DeviceContext dc(rec);
    sim->m_rcWindow = {0, 0, 600, 400};
    sim->SetupMapping(dc);
    rec.Clear();
    sim->DrawCircuit(dc);
    int shorted = 0;
    for (const GfxRecord& r : rec.Records())
        if (r.kind == GfxRecord::Kind::Text && r.text.text == "shorted!") {
            ++shorted;
            EXPECT_EQ(r.text.color, RGB(255, 0, 0));
        }
    EXPECT_EQ(shorted, 2);
}

TEST_F(ImpDrawTest, MarksFoundInOnePassHelpTheNext)
{
    // Element 3 lies across the node that the shorted element 4 makes one: 3's left end
    // meets 4's left end, 3's right end meets 4's right end through element 5's left end.
    const int e3 = Place(6, 3000, 5000);
    const int e4 = Place(6, 3000, 3000);
    const int e5 = Place(6, 6000, 3000);
    Join(e4, -e4);
    Join(-e3, -e4);
    Join(e3, -e5);
    Join(-e5, e4);
    sim->MarkShorted();
    EXPECT_EQ(sim->m_nShortMark[e4], 1);
    EXPECT_EQ(sim->m_nShortMark[e3], 1);
    EXPECT_EQ(sim->m_nShortMark[e5], 0);
}

TEST_F(ImpDrawTest, HitTestNamesTerminalsBodiesAndRightEnds)
{
    platform::RecordingBackend rec(platform::DeviceCaps{1000, 500});
    platform::DeviceContext dc(rec);
    sim->m_rcWindow = {0, 0, 1000, 500};
    sim->SetupMapping(dc);
    const int r = Place(6, 5000, 5000);
    // Client (x, y) is circuit (10 x, 10000 - 20 y).
    struct Case {
        Point client;
        int want;
    };
    for (const Case c : {Case{{30, 250}, 1}, Case{{950, 250}, 2}, Case{{480, 250}, r}, Case{{530, 250}, r + 100},
                         Case{{500, 240}, r}, Case{{480, 180}, 0}, Case{{300, 250}, 0}}) {
        EXPECT_EQ(sim->HitTest(c.client), c.want) << c.client.x << "," << c.client.y;
    }
}

TEST_F(ImpDrawTest, EndMarkersAndJunctionDots)
{
    platform::RecordingBackend rec(platform::DeviceCaps{1000, 500});
    platform::DeviceContext dc(rec);
    sim->m_rcWindow = {0, 0, 1000, 500};
    sim->SetupMapping(dc);
    rec.Clear();
    sim->DrawEndMarker(dc, 3000, 5000);
    ASSERT_EQ(rec.Records().size(), 2u);
    EXPECT_EQ(rec.Records()[0].logical[0], (Point{2960, 5000 - 80}));
    EXPECT_EQ(rec.Records()[1].logical[1], (Point{3020, 5000 + 40}));

    // Two wires from the left terminal: the second leaves the first's vertical run.
    CImpWire& w1 = sim->m_wires[1];
    w1.m_nFrom = 1;
    w1.m_nTo = -3;
    w1.m_nPoints = 3;
    w1.m_nPx = {300, 450, 450, 2850};
    w1.m_nPy = {5000, 5000, 7000, 7000};
    CImpWire& w2 = sim->m_wires[2];
    w2.m_nFrom = 1;
    w2.m_nTo = -4;
    w2.m_nPoints = 3;
    w2.m_nPx = {300, 450, 450, 2850};
    w2.m_nPy = {5000, 5000, 6000, 6000};
    sim->m_nWires = 2;
    rec.Clear();
    sim->DrawJunctions(dc);
    std::vector<Point> dots;
    for (const GfxRecord& g : rec.Records())
        if (g.kind == GfxRecord::Kind::Ellipse)
            dots.push_back({(g.logical[0].x + g.logical[1].x) / 2, (g.logical[0].y + g.logical[1].y) / 2});
    // Where wire 2 turns off wire 1's vertical run.
    EXPECT_NE(std::find(dots.begin(), dots.end(), Point{450, 6000}), dots.end());
}

} // namespace
} // namespace qrx
