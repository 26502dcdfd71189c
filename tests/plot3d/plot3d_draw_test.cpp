// The drawn 3-D impedance plot on the recording device context: tick labels, box, walls,
// grids, axes, titles, curves and the marker. The window is 10000 x 10000 pixels, so a
// logical point (x, y) lands on the device point (x, 10000 - y).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "platform/text/number_trim.h"
#include "plot3d/plot3d.h"
#include "plot3d/text_boxes.h"

namespace qrx {
namespace {

using platform::GfxRecord;
using platform::Point;

const platform::COLORREF kBox = platform::RGB(63, 63, 127);
const platform::COLORREF kGrid = platform::RGB(200, 200, 200);
const platform::COLORREF kRed = platform::RGB(255, 0, 0);
const platform::COLORREF kRedShadow = platform::RGB(255, 150, 150);

struct Segment {
    Point from, to;
    int width;
    platform::COLORREF colour;
};

class Plot3DDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPlot3D::s_bZoomFromFull = true;
        p.m_rcWindow = {0, 0, 10000, 10000};
    }

    // n points: frequency 1e5 / (i + 1), Z' = 100 + 10 i, Z'' = -5 - 8 i; all shown.
    void Spectrum(int n, float scale = 1.0f)
    {
        for (int i = 0; i < n; ++i) {
            p.m_data[0][0][i] = 1e5f / float(i + 1);
            p.m_data[0][1][i] = scale * (100.0f + 10.0f * float(i));
            p.m_data[0][2][i] = scale * (-5.0f - 8.0f * float(i));
        }
        p.m_nPoints = n;
        p.m_nFirst = 0;
        p.m_nLast = n;
        p.m_bHasData = 1;
        p.m_nCurves = 1;
    }
    void Draw()
    {
        backend.Clear();
        platform::DeviceContext dc(backend);
        p.Draw(dc);
    }
    // Every line drawn, in logical units, in drawing order.
    std::vector<Segment> Segments() const
    {
        std::vector<Segment> out;
        for (const GfxRecord& r : backend.Records()) {
            if (r.kind != GfxRecord::Kind::Polyline) continue;
            for (size_t i = 1; i < r.device.size(); ++i)
                out.push_back({{r.device[i - 1].x, 10000 - r.device[i - 1].y},
                               {r.device[i].x, 10000 - r.device[i].y},
                               r.state.pen.width,
                               r.state.pen.color});
        }
        return out;
    }
    bool HasSegment(Point a, Point b, platform::COLORREF colour) const
    {
        for (const Segment& s : Segments())
            if (s.colour == colour && ((s.from == a && s.to == b) || (s.from == b && s.to == a))) return true;
        return false;
    }
    int Count(GfxRecord::Kind kind, platform::COLORREF colour = 0xFFFFFFFF) const
    {
        int n = 0;
        for (const GfxRecord& r : backend.Records())
            if (r.kind == kind && (colour == 0xFFFFFFFF || r.state.pen.color == colour)) ++n;
        return n;
    }
    const GfxRecord* Text(const std::string& text) const
    {
        for (const GfxRecord& r : backend.Records())
            if (r.kind == GfxRecord::Kind::Text && r.text.text == text) return &r;
        return nullptr;
    }

    platform::RecordingBackend backend{platform::DeviceCaps{10000, 10000, 96, 96, false, 1.0}};
    std::unique_ptr<CPlot3D> holder = std::make_unique<CPlot3D>();
    CPlot3D& p = *holder;
};

TEST_F(Plot3DDraw, TickLabels)
{
    // Ranges: kilo-units above 1000 and a whole number of units (trunc(r / f + 0.9) x f).
    struct RangeCase {
        float range;
        float rounded;
        const char* prefix;
    };
    const RangeCase ranges[] = {
        {1000.0f, 1000.0f, ""}, {1000.5f, 1000.0f, "K"},                   // trunc(1.0005 + 0.9) = 1 kilo-unit
        {5.05f, 5.0f, ""},      {5.15f, 6.0f, ""},       {0.5f, 0.5f, ""}, // at most one unit stays
        {3e12f, 3e12f, "K"},                                               // more kilo-units than an int holds
    };
    for (const RangeCase& c : ranges) {
        p.m_range[1] = c.range;
        p.m_min[1] = 0;
        p.FormatTickLabels();
        EXPECT_FLOAT_EQ(p.m_range[1], c.rounded) << c.range;
        EXPECT_EQ(p.m_unitPrefix[1], c.prefix) << c.range;
    }

    // Label 0 of Z' is its minimum: "%3.1f", or "%4.2f" trimmed of one trailing zero between
    // -0.99 and 0.99.
    struct ValueCase {
        float value;
        const char* label;
    };
    const ValueCase values[] = {{0.5f, "0.5"}, {0.25f, "0.25"}, {2.5f, "2.5"},  {-0.1f, "-0.1"},
                                {0.0f, "0.0"}, {12.0f, "12.0"}, {-3.0f, "-3.0"}};
    for (const ValueCase& c : values) {
        p.m_range[1] = 0;
        p.m_min[1] = c.value;
        p.FormatTickLabels();
        EXPECT_EQ(p.m_tickLabel[1][0], c.label) << c.value;
    }

    // Z' from 2e7 to 2e7 + 100 keeps its labels whole.
    p.m_min[1] = 2e7f;
    p.m_range[1] = 100.0f;
    p.FormatTickLabels();
    EXPECT_EQ(p.m_tickLabel[1][0], "20000000.0");
    EXPECT_EQ(p.m_tickLabel[1][10], "20000100.0");

    // Frequencies: "%4.2g" with the exponent compacted.
    for (const auto& [f, label] : {std::pair{100000.0f, "1e5"}, {0.001f, "0.001"}, {2.5e-5f, "2.5e-5"}}) {
        p.m_data[0][0][0] = f;
        p.m_nFirst = 0;
        p.m_nLast = 7;
        p.FormatTickLabels();
        EXPECT_EQ(p.m_tickLabel[0][0], label) << f;
    }
    // The frequency labels step through the shown points: (7 - 0 - 1) / 6 = 1 point apart.
    for (int i = 0; i < 7; ++i) p.m_data[0][0][i] = float(100 * (i + 1));
    p.FormatTickLabels();
    EXPECT_EQ(p.m_tickLabel[0][6], "7e2");

    // The exponent trimmer the labels use.
    for (const auto& [in, out] : {std::pair{"1e+003", "1e3"}, {"2.5e-005", "2.5e-5"}}) {
        std::string text = in;
        platform::TrimExponent(text);
        EXPECT_EQ(text, out);
    }
}

TEST_F(Plot3DDraw, AxisZeroOfFrameSixteenRunsDownTheLeftWithItsLabelsRightAligned)
{
    Spectrum(20);
    p.m_nAngle = 16;
    Draw();
    // A0 (2000, 4300) to B0 (3031, 1200): |sy| > |sx| with sx > 0 > sy, ticks (-80, 0) drawn
    // twice as long for the major ones.
    EXPECT_TRUE(HasSegment({2000, 4300}, {1840, 4300}, kBox));
    EXPECT_TRUE(HasSegment({3031, 1200}, {2871, 1200}, kBox));
    EXPECT_TRUE(HasSegment({2000 + 206, 4300 - 620}, {2046, 4300 - 620}, kBox)) << "tick 2: 2 x 103.1 = 206";
    // Its labels are the Z' labels, right-aligned at the tick ends.
    const GfxRecord* label = Text(p.m_tickLabel[1][0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text.reference, (Point{1840, 10000 - 4300}));
    EXPECT_EQ(label->text.align & platform::TA_HORZ_MASK, unsigned(platform::TA_RIGHT));
}

TEST_F(Plot3DDraw, TheFarWallsFollowTheCornerFurthestLeft)
{
    struct Case {
        int frame;
        std::vector<std::pair<Point, Point>> walls; // the outline and its extra edge
    };
    const Case cases[] = {
        // Frame 0, A0 furthest left: A0 A3 A2 B2 B1, then A1 A2.
        {0,
         {{{2000, 1200}, {2000, 7400}},
          {{2000, 7400}, {3468, 9230}},
          {{3468, 9230}, {6998, 9230}},
          {{6998, 9230}, {6998, 4935}},
          {{3468, 4935}, {3468, 9230}}}},
        // Frame 40, B0 furthest left: B0 B3 A3 A2 A1, then A0 A3.
        {40,
         {{{2000, 2750}, {2000, 8315}},
          {{2000, 8315}, {4717, 9230}},
          {{4717, 9230}, {6999, 8315}},
          {{6999, 8315}, {6999, 3068}},
          {{4717, 4618}, {4717, 9230}}}},
        // Frame 64, A1 furthest left: B0 B3 B2 A2 A1, then B1 B2.
        {64,
         {{{6998, 4935}, {6998, 9230}},
          {{6998, 9230}, {3468, 9230}},
          {{3468, 9230}, {2000, 7400}},
          {{2000, 7400}, {2000, 1200}},
          {{3468, 4935}, {3468, 9230}}}},
    };
    for (const Case& c : cases) {
        p.m_nAngle = c.frame;
        Draw();
        for (const auto& [a, b] : c.walls)
            EXPECT_TRUE(HasSegment(a, b, kBox))
                << "frame " << c.frame << ": " << a.x << "," << a.y << " - " << b.x << "," << b.y;
    }
}

TEST_F(Plot3DDraw, TheFloorGridOfAssignmentZeroHasFivePlusNineLines)
{
    Draw();
    const std::vector<Segment> s = Segments();
    // The floor outline is the first four box lines; its grid follows before the walls.
    size_t i = 0;
    int boxLines = 0;
    while (i < s.size() && boxLines < 4) boxLines += s[i++].colour == kBox;
    std::vector<Segment> grid;
    while (i < s.size() && s[i].colour == kGrid) grid.push_back(s[i++]);
    ASSERT_EQ(grid.size(), 5u + 9u);
    // Depth lines r = 1..5 from A0 + r (A1 - A0) / 6 to B0 + r (B1 - B0) / 6.
    for (int r = 1; r <= 5; ++r) {
        EXPECT_NEAR(grid[r - 1].from.x, 2000 + 1468.0 * r / 6, 1) << r;
        EXPECT_NEAR(grid[r - 1].from.y, 1200 + 3735.0 * r / 6, 1) << r;
        EXPECT_NEAR(grid[r - 1].to.x, 5967 + 1031.0 * r / 6, 1) << r;
        EXPECT_NEAR(grid[r - 1].to.y, 1200 + 3735.0 * r / 6, 1) << r;
    }
    EXPECT_EQ(grid[0].width, 8);
}

TEST_F(Plot3DDraw, CurvesShadowsAndTheMarker)
{
    Spectrum(20);
    Draw();
    // The curve: 20 line calls from the first point; the shadow and a drop line per point.
    EXPECT_EQ(Count(GfxRecord::Kind::Polyline, kRed), 20);
    EXPECT_EQ(Count(GfxRecord::Kind::Polyline, kRedShadow), 40);
    const std::vector<Segment> s = Segments();
    const auto red = std::find_if(s.begin(), s.end(), [](const Segment& x) { return x.colour == kRed; });
    ASSERT_NE(red, s.end());
    EXPECT_EQ(red->width, 48);

    struct Case {
        int selected;
        int markers;
    };
    // The first shown index and the middle (n / 2) carry no marker; the test is strict.
    const Case cases[] = {{0, 0}, {10, 0}, {5, 1}, {19, 1}, {20, 0}, {-6, 0}};
    for (const Case& c : cases) {
        p.m_nSelected = c.selected;
        Draw();
        EXPECT_EQ(Count(GfxRecord::Kind::Ellipse), c.markers) << c.selected;
    }
    p.m_nSelected = 5;
    Draw();
    for (const GfxRecord& r : backend.Records())
        if (r.kind == GfxRecord::Kind::Ellipse) {
            const Point c = p.m_curvePts[0][5];
            EXPECT_EQ(r.box.left, c.x - 20);
            EXPECT_EQ(r.box.right, c.x + 20);
            EXPECT_EQ(r.state.pen.color, platform::RGB(0, 0, 0));
        }

    // One shown point: box, grids and axes, but no curve, shadow or marker.
    p.m_nFirst = 5;
    p.m_nLast = 6;
    p.m_nSelected = 5;
    Draw();
    EXPECT_EQ(Count(GfxRecord::Kind::Polyline, kRed), 0);
    EXPECT_EQ(Count(GfxRecord::Kind::Polyline, kRedShadow), 0);
    EXPECT_EQ(Count(GfxRecord::Kind::Ellipse), 0);
    EXPECT_GT(Count(GfxRecord::Kind::Polyline, kBox), 50);
    EXPECT_GT(Count(GfxRecord::Kind::Polyline, kGrid), 40);
}

// Values far beyond any impedance, but finite, still draw inside the box.
TEST_F(Plot3DDraw, HugeValuesStayInTheBox)
{
    Spectrum(20, 1e27f);
    Draw();
    int red = 0;
    for (const Segment& s : Segments()) {
        if (s.colour != kRed && s.colour != kRedShadow) continue;
        ++red;
        for (Point q : {s.from, s.to}) {
            EXPECT_GE(q.x, 2000);
            EXPECT_LE(q.x, 7000);
            EXPECT_GE(q.y, 1200);
            EXPECT_LE(q.y, 10500);
        }
    }
    EXPECT_EQ(red, 60);
}

TEST_F(Plot3DDraw, KiloOhmTitles)
{
    Spectrum(20, 20.0f); // Z' 2000..5800, Z'' -100..-3140: shared range 5700 ohm
    Draw();
    for (const char* title : {"Z'(KOhm)", "Freq(Hz)", "-Z\"(KOhm)"}) EXPECT_NE(Text(title), nullptr) << title;
    // The slanted title of frame 0's axis 1 gets a font at the axis angle: B0 to B1 over a
    // square window, atan(3735 / 1031) = 1.301474 rad, x 1800 / 3.142593 = 745.46, so
    // 3600 - 745.
    const GfxRecord* freq = Text("Freq(Hz)");
    ASSERT_NE(freq, nullptr);
    EXPECT_EQ(freq->text.font.desc.escapement, 3600 - 745);
    EXPECT_EQ(Text("Z'(KOhm)")->text.font.desc.escapement, 0) << "axis 0 runs level in frame 0";
    EXPECT_EQ(Text("-Z\"(KOhm)")->text.font.desc.escapement, 2700);
    EXPECT_EQ(freq->text.font.desc.faceName, "Arial Narrow");
    EXPECT_EQ(freq->text.font.desc.weight, 800);
}

// The box grown by `by` device units on every side, along its own sides.
text_boxes::TextBox Grown(const text_boxes::TextBox& b, double by)
{
    const auto unit = [](text_boxes::Corner from, text_boxes::Corner to) {
        const double len = std::hypot(to.x - from.x, to.y - from.y);
        return len > 0 ? text_boxes::Corner{(to.x - from.x) / len, (to.y - from.y) / len} : text_boxes::Corner{0, 0};
    };
    const text_boxes::Corner u = unit(b[0], b[1]), v = unit(b[0], b[3]);
    const auto moved = [&](text_boxes::Corner c, double su, double sv) {
        return text_boxes::Corner{c.x + by * (su * u.x + sv * v.x), c.y + by * (su * u.y + sv * v.y)};
    };
    return {moved(b[0], -1, -1), moved(b[1], 1, -1), moved(b[2], 1, 1), moved(b[3], -1, 1)};
}

// A spectrum of 100 ohm in series with 1000 ohm parallel to 10 uF, ten points a decade from
// 1e5 Hz down to 1e2 Hz: the frequency labels step half a decade (1e5, 3.2e4, ..., 3.2e2, 1e2).
TEST_F(Plot3DDraw, TitlesAndCornerLabelsClearTheTickLabels)
{
    const int n = 31;
    for (int i = 0; i < n; ++i) {
        const double f = 1e5 * std::pow(10.0, -0.1 * i);
        const std::complex<double> z = 100.0 + 1000.0 / (1.0 + std::complex<double>(0, 2 * M_PI * f * 1e-2));
        p.m_data[0][0][i] = float(f);
        p.m_data[0][1][i] = float(z.real());
        p.m_data[0][2][i] = float(z.imag());
    }
    p.m_nPoints = n;
    p.m_nFirst = 0;
    p.m_nLast = n;
    p.m_bHasData = 1;
    p.m_nCurves = 1;

    const platform::COLORREF kLabel = platform::RGB(63, 63, 63), kTitle = platform::RGB(0, 127, 127);
    struct Case {
        int frame;
        platform::DeviceCaps caps;
        bool printing;
    };
    const platform::DeviceCaps screen{900, 650, 96, 96, false, 1.0};
    const platform::DeviceCaps page{7016, 4961, 600, 600, true, 6.25}; // A4 across at 600 dpi
    const Case cases[] = {
        {0, screen, false}, {16, screen, false}, {40, screen, false}, {64, screen, false}, {0, page, true}};
    for (const Case& c : cases) {
        platform::RecordingBackend rec(c.caps);
        platform::DeviceContext dc(rec);
        p.m_rcWindow = {0, 0, 900, 650};
        p.m_bPrinting = c.printing ? 1 : 0;
        p.m_nAngle = c.frame;
        p.Draw(dc);
        const auto texts = text_boxes::TextRecords(rec.Records());
        std::vector<std::vector<const GfxRecord*>> axisLabels(3);
        std::vector<const GfxRecord*> titles;
        for (const GfxRecord* r : texts) {
            if (r->text.color == kTitle) titles.push_back(r);
            if (r->text.color != kLabel) continue;
            // Axes 0, 1 and 2 label their divisions + 1 ticks in turn.
            size_t axis = 0;
            while (axis < 2 && axisLabels[axis].size() == size_t(p.m_axisDivisions[axis]) + 1) ++axis;
            axisLabels[axis].push_back(r);
        }
        ASSERT_EQ(titles.size(), 3u) << c.frame;
        for (size_t k = 0; k < 3; ++k) ASSERT_EQ(axisLabels[k].size(), size_t(p.m_axisDivisions[k]) + 1) << c.frame;
        for (const GfxRecord* t : titles)
            for (const auto& labels : axisLabels)
                for (const GfxRecord* l : labels)
                    EXPECT_FALSE(text_boxes::Overlap(text_boxes::BoxOf(*t), text_boxes::BoxOf(*l)))
                        << "frame " << c.frame << (c.printing ? " printed" : "") << ": " << t->text.text << " on "
                        << l->text.text;
        // Labels of two axes keep apart, also at the corner the axes share: neither covers nor
        // touches the other (each box grown by a sixteenth of its height still clears the other).
        const auto apart = [](const GfxRecord& r) {
            return Grown(text_boxes::BoxOf(r), (r.text.ascent + r.text.descent) / 16.0);
        };
        for (size_t a = 0; a < 3; ++a)
            for (size_t b = a + 1; b < 3; ++b)
                for (const GfxRecord* la : axisLabels[a])
                    for (const GfxRecord* lb : axisLabels[b])
                        EXPECT_FALSE(text_boxes::Overlap(apart(*la), apart(*lb)))
                            << "frame " << c.frame << (c.printing ? " printed" : "") << ": " << la->text.text << " on "
                            << lb->text.text;

        if (c.frame != 0) continue;
        // Frame 0: the Z' title has room at its own place, (A0.x + trunc(5 x 3967 / 10) - 300,
        // 1200 - 200 - 400), and stays there.
        const auto zre =
            std::find_if(titles.begin(), titles.end(), [](const GfxRecord* r) { return r->text.text == "Z'(Ohm)"; });
        ASSERT_NE(zre, titles.end());
        EXPECT_EQ((*zre)->logical.at(0), (Point{2000 + 1983 - 300, 600}));
        // The frequency title belongs at (B0.x + trunc(3 x 1031 / 6) + 160 + 300,
        // B0.y + trunc(3 x 3735 / 6) - 400) = (6942, 2667), on the "3.2e3" label; it moves
        // out along the ticks (right), and only just past the labels: half its height back it
        // would cover one again.
        const auto freq =
            std::find_if(titles.begin(), titles.end(), [](const GfxRecord* r) { return r->text.text == "Freq(Hz)"; });
        ASSERT_NE(freq, titles.end());
        EXPECT_GT((*freq)->logical.at(0).x, 6942);
        EXPECT_EQ((*freq)->logical.at(0).y, 2667);
        text_boxes::TextBox back = text_boxes::BoxOf(**freq);
        for (text_boxes::Corner& q : back) q.x -= ((*freq)->text.ascent + (*freq)->text.descent) / 2.0;
        EXPECT_TRUE(std::any_of(axisLabels[1].begin(), axisLabels[1].end(), [&](const GfxRecord* l) {
            return text_boxes::Overlap(back, text_boxes::BoxOf(*l));
        })) << (c.printing ? "printed" : "screen");
    }
}

} // namespace
} // namespace qrx
