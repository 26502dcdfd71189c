// The surface plot's drawing on the recording device context: box, walls and face grids,
// axes and titles, surface cells, colour bar and marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "plot3d/surface_plot.h"
#include "plot3d/text_boxes.h"

namespace qrx {
namespace {

using platform::GfxRecord;
using platform::Point;
using platform::RGB;

constexpr platform::COLORREF kBox = RGB(63, 63, 127);
constexpr platform::COLORREF kGrid = RGB(160, 160, 160);

struct Painted {
    platform::RecordingBackend backend{platform::DeviceCaps{1000, 800}};
    std::vector<GfxRecord> records;
};

// Paints the plot on a 1000 x 800 window: the plot area is 2500..8900 x 1500..9500.
std::unique_ptr<Painted> Paint(CSurfacePlot& plot)
{
    auto out = std::make_unique<Painted>();
    platform::DeviceContext dc(out->backend);
    plot.m_rcWindow = {0, 0, 1000, 800};
    plot.Draw(dc);
    out->records = out->backend.Records();
    return out;
}

// Logical segments drawn with a pen of the colour (and, when given, the logical width).
std::set<std::pair<Point, Point>, bool (*)(const std::pair<Point, Point>&, const std::pair<Point, Point>&)>
Segments(const std::vector<GfxRecord>& records, platform::COLORREF colour, int minDeviceWidth = 0)
{
    auto less = +[](const std::pair<Point, Point>& a, const std::pair<Point, Point>& b) {
        return std::tie(a.first.x, a.first.y, a.second.x, a.second.y) <
               std::tie(b.first.x, b.first.y, b.second.x, b.second.y);
    };
    std::set<std::pair<Point, Point>, bool (*)(const std::pair<Point, Point>&, const std::pair<Point, Point>&)> out(
        less);
    for (const GfxRecord& r : records)
        if (r.kind == GfxRecord::Kind::Polyline && r.state.pen.color == colour && r.state.pen.width >= minDeviceWidth)
            for (size_t k = 1; k < r.logical.size(); ++k) out.insert({r.logical[k - 1], r.logical[k]});
    return out;
}

size_t Count(const std::vector<GfxRecord>& records, GfxRecord::Kind kind)
{
    return static_cast<size_t>(
        std::count_if(records.begin(), records.end(), [&](const GfxRecord& r) { return r.kind == kind; }));
}

// A loaded 6 x 6 image, values i + 2 j + 1, X and Y in steps of 1.
void LoadSmall(CSurfacePlot& plot, int color = 1, int wire = 0, int invertX = 0)
{
    static std::vector<float> image(static_cast<size_t>(kSurfaceImageRow) * kSurfaceImageRow, 0.0f);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) image[static_cast<size_t>(r) * kSurfaceImageRow + c] = float(c + 2 * r + 1);
    SurfacePlotInput in;
    in.window = {0, 0, 1000, 800};
    in.step = 1.0f;
    in.xExtent = 6.0f;
    in.yExtent = 6.0f;
    in.color = color;
    in.wireFrame = wire;
    in.invert[0] = invertX;
    in.image = image;
    plot.Load(in);
}

bool Has(const std::vector<GfxRecord>& records, Point a, Point b, platform::COLORREF colour)
{
    const auto s = Segments(records, colour);
    return s.count({a, b}) > 0 || s.count({b, a}) > 0;
}

TEST(SurfacePlotDraw, EmptyPlotDrawsTheBoxAndItsGridsOnly)
{
    auto plot = std::make_unique<CSurfacePlot>();
    auto p = Paint(*plot);
    EXPECT_EQ(Count(p->records, GfxRecord::Kind::Text), 0u);
    EXPECT_EQ(Count(p->records, GfxRecord::Kind::Polygon), 0u);
    EXPECT_EQ(Count(p->records, GfxRecord::Kind::Rectangle), 0u);
    EXPECT_EQ(Count(p->records, GfxRecord::Kind::Ellipse), 0u);
    // 5 intervals and 2 divisions: 9 lines each way on the floor and the two walls.
    EXPECT_EQ(Segments(p->records, kGrid).size(), 3u * 18u);
    // Floor outline XMin0, XMin1, XMax1, XMax0 at azimuth 0.
    EXPECT_TRUE(Has(p->records, {2819, 1500}, {4204, 4804}, kBox));
    EXPECT_TRUE(Has(p->records, {4204, 4804}, {8581, 4804}, kBox));
    EXPECT_TRUE(Has(p->records, {8581, 4804}, {7834, 1500}, kBox));
    EXPECT_TRUE(Has(p->records, {7834, 1500}, {2819, 1500}, kBox));
    for (const GfxRecord& r : p->records)
        if (r.state.pen.color == kBox) {
            EXPECT_EQ(r.state.pen.width, 2); // 16 logical units
        }
}

TEST(SurfacePlotDraw, BackWallsByAzimuth)
{
    auto plot = std::make_unique<CSurfacePlot>();
    // Azimuth 0: the X-minimum wall (XMin0, XMin3, XMin2, XMin1) and the Y-maximum wall
    // (XMin1, XMin2, XMax2, XMax1).
    auto p = Paint(*plot);
    EXPECT_TRUE(Has(p->records, {2819, 1500}, {2500, 6832}, kBox));  // XMin0 - XMin3
    EXPECT_TRUE(Has(p->records, {2500, 6832}, {4204, 9500}, kBox));  // XMin3 - XMin2
    EXPECT_TRUE(Has(p->records, {4204, 9500}, {8900, 9500}, kBox));  // XMin2 - XMax2
    EXPECT_TRUE(Has(p->records, {8900, 9500}, {8581, 4804}, kBox));  // XMax2 - XMax1
    EXPECT_TRUE(Has(p->records, {4204, 4804}, {4204, 9500}, kBox));  // XMin1 - XMin2
    EXPECT_FALSE(Has(p->records, {7834, 1500}, {7834, 6832}, kBox)); // no front X-maximum edge

    // Azimuth 8 (X0 = 2500, X1 = 8900, f = 319, h = 1066, c = 638, b = 2666, d = 5332): the
    // leftmost floor corner is XMax1 = (2819, 1500); the walls are the X-maximum face and the
    // Y-minimum face (XMax0, XMax3, XMin3, XMin0).
    plot->m_nAzimuth = 8;
    p = Paint(*plot);
    const Point xmin0{8581, 4804}, xmin3{8900, 9500}, xmax0{4204, 4804}, xmax1{2819, 1500}, xmax2{2500, 6832},
        xmax3{4204, 9500};
    EXPECT_TRUE(Has(p->records, xmin0, xmin3, kBox));
    EXPECT_TRUE(Has(p->records, xmin3, xmax3, kBox));
    EXPECT_TRUE(Has(p->records, xmax3, xmax2, kBox));
    EXPECT_TRUE(Has(p->records, xmax2, xmax1, kBox));
    EXPECT_TRUE(Has(p->records, xmax0, xmax3, kBox));
    EXPECT_EQ(Segments(p->records, kGrid).size(), 3u * 18u);
}

TEST(SurfacePlotDraw, TitlesAtAzimuth0)
{
    auto plot = std::make_unique<CSurfacePlot>();
    LoadSmall(*plot);
    auto p = Paint(*plot);
    struct Title {
        const char* text;
        Point at;
        int escapement;
        const char* face;
    } titles[] = {
        {"X/um", {5026, 900}, 0, "Times New Roman"},
        {"Y/um", {8667, 2752}, 2859, "Times New Roman"},
        {"Current/A", {1799, 3766}, 2656, "Times New Roman"}, // left of 2800: moved 200 left
    };
    for (const Title& t : titles) {
        auto it = std::find_if(p->records.begin(), p->records.end(), [&](const GfxRecord& r) {
            return r.kind == GfxRecord::Kind::Text && r.text.text == t.text;
        });
        ASSERT_NE(it, p->records.end()) << t.text;
        EXPECT_EQ(it->logical.at(0), t.at) << t.text;
        EXPECT_EQ(it->text.font.desc.escapement, t.escapement) << t.text;
        EXPECT_EQ(it->text.font.desc.faceName, t.face) << t.text;
        EXPECT_EQ(it->text.color, RGB(63, 63, 63));
    }
}

TEST(SurfacePlotDraw, XInversionReversesTheLabelsNotTheTicks)
{
    auto plain = std::make_unique<CSurfacePlot>();
    LoadSmall(*plain);
    auto a = Paint(*plain);
    auto inverted = std::make_unique<CSurfacePlot>();
    LoadSmall(*inverted, 1, 0, 1);
    auto b = Paint(*inverted);
    // The X window 0..5: a range of 5 over 5 intervals is not widened.
    std::vector<std::pair<Point, std::string>> la, lb;
    for (const GfxRecord& r : a->records)
        if (r.kind == GfxRecord::Kind::Text && r.logical.at(0).y < 1500) la.push_back({r.logical[0], r.text.text});
    for (const GfxRecord& r : b->records)
        if (r.kind == GfxRecord::Kind::Text && r.logical.at(0).y < 1500) lb.push_back({r.logical[0], r.text.text});
    // Six X labels below the front edge, then the title; the same places, the texts reversed.
    ASSERT_EQ(la.size(), 7u);
    ASSERT_EQ(lb.size(), 7u);
    for (size_t s = 0; s < 6; ++s) {
        EXPECT_EQ(la[s].first, lb[s].first) << s;
        EXPECT_EQ(lb[s].second, la[5 - s].second) << s;
    }
    EXPECT_EQ(la[0].second, "0");
    EXPECT_EQ(la[5].second, "5");
    EXPECT_EQ(Segments(a->records, kBox, 2), Segments(b->records, kBox, 2));
}

TEST(SurfacePlotDraw, ColourBarBoxesAndLabels)
{
    auto plot = std::make_unique<CSurfacePlot>();
    LoadSmall(*plot);
    auto p = Paint(*plot);
    std::vector<GfxRecord> boxes;
    for (const GfxRecord& r : p->records)
        if (r.kind == GfxRecord::Kind::Rectangle) boxes.push_back(r);
    ASSERT_EQ(boxes.size(), 59u);
    // Logical corners: x 1050..1250, from y 2000 up to 7900 in boxes of 100.
    const auto corners = [](const GfxRecord& r) {
        return std::make_pair(std::min(r.logical[0].y, r.logical[1].y), std::max(r.logical[0].y, r.logical[1].y));
    };
    EXPECT_EQ(corners(boxes.front()), std::make_pair(2000, 2100));
    EXPECT_EQ(corners(boxes.back()), std::make_pair(7800, 7900));
    EXPECT_EQ(std::min(boxes.front().logical[0].x, boxes.front().logical[1].x), 1050);
    // Entry 62 of palette 0, (195, 0, 8), at the bottom; entry 4 at the top.
    EXPECT_EQ(boxes.front().state.brush.color, RGB(195, 0, 8));
    plot->BuildPalette(0);
    EXPECT_EQ(boxes.back().state.brush.color, RGB(plot->m_nRGB[4][0], plot->m_nRGB[4][1], plot->m_nRGB[4][2]));
    // The six labels, right-aligned at 1000, bottom (minimum 1) to top (maximum 16).
    std::vector<GfxRecord> labels;
    for (const GfxRecord& r : p->records)
        if (r.kind == GfxRecord::Kind::Text && r.logical.at(0).x == 1000) labels.push_back(r);
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels[0].text.text, "1.000");
    EXPECT_EQ(labels[5].text.text, "1.600e1");
    EXPECT_EQ(labels[1].logical[0].y - labels[0].logical[0].y, 1180);
}

TEST(SurfacePlotDraw, FilledCellsWithAndWithoutColour)
{
    auto plot = std::make_unique<CSurfacePlot>();
    LoadSmall(*plot, 0);
    auto p = Paint(*plot);
    EXPECT_EQ(Count(p->records, GfxRecord::Kind::Rectangle), 0u); // no colour bar
    const size_t cells = Count(p->records, GfxRecord::Kind::Polygon);
    EXPECT_EQ(cells, 36u);
    plot->BuildPalette(0);
    const platform::COLORREF edge62 = RGB(plot->m_nRGB[62][0], plot->m_nRGB[62][1], plot->m_nRGB[62][2]);
    for (const GfxRecord& r : p->records)
        if (r.kind == GfxRecord::Kind::Polygon) {
            EXPECT_EQ(r.state.brush.color, RGB(255, 255, 255));
            EXPECT_EQ(r.state.pen.color, edge62);
        }

    // With colour each cell takes its entry, edged at 90 %.
    plot = std::make_unique<CSurfacePlot>();
    LoadSmall(*plot, 1);
    p = Paint(*plot);
    const int k = plot->m_nColorIndex[0][0];
    EXPECT_EQ(k, 62);
    plot->BuildPalette(0);
    const int r0 = plot->m_nRGB[k][0], g0 = plot->m_nRGB[k][1], b0 = plot->m_nRGB[k][2];
    bool found = false;
    for (const GfxRecord& r : p->records)
        if (r.kind == GfxRecord::Kind::Polygon && r.state.brush.color == RGB(r0, g0, b0)) {
            EXPECT_EQ(r.state.pen.color, RGB(int(r0 * 0.9f), int(g0 * 0.9f), int(b0 * 0.9f)));
            found = true;
        }
    EXPECT_TRUE(found);
    // The sweep at azimuth 0 (order 1): X up, Y down; the first cell is (0, 5).
    const GfxRecord* first = nullptr;
    for (const GfxRecord& r : p->records)
        if (r.kind == GfxRecord::Kind::Polygon) {
            first = &r;
            break;
        }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->logical[1], plot->m_ptNode[0][5]);
}

TEST(SurfacePlotDraw, WireFrameDrawsGridLinesThroughTheNodes)
{
    auto plot = std::make_unique<CSurfacePlot>();
    LoadSmall(*plot, 0, 1);
    auto p = Paint(*plot);
    EXPECT_EQ(Count(p->records, GfxRecord::Kind::Polygon), 0u);
    // Six rows and six columns of six lines each (the first of each zero long), black.
    const auto black = std::count_if(p->records.begin(), p->records.end(), [](const GfxRecord& r) {
        return r.kind == GfxRecord::Kind::Polyline && r.state.pen.color == RGB(0, 0, 0) && r.state.pen.width == 1;
    });
    EXPECT_EQ(black, 72);
}

TEST(SurfacePlotDraw, SelectionMarker)
{
    auto plot = std::make_unique<CSurfacePlot>();
    LoadSmall(*plot);
    Paint(*plot);
    plot->m_bSelected = true;
    plot->m_nSel[0] = 2;
    plot->m_nSel[1] = 3;
    auto p = Paint(*plot);
    ASSERT_EQ(Count(p->records, GfxRecord::Kind::Ellipse), 1u);
    const Point n = plot->m_ptNode[2][3];
    for (const GfxRecord& r : p->records)
        if (r.kind == GfxRecord::Kind::Ellipse) {
            // 30 across, 30 x aspect (37) up and down, with a pen 32 units wide.
            EXPECT_EQ(r.logical[0], (Point{n.x - 30, n.y + 37}));
            EXPECT_EQ(r.logical[1], (Point{n.x + 30, n.y - 37}));
            EXPECT_EQ(r.state.pen.color, RGB(0, 0, 0));
        }
    // Outside the zoom window no marker is drawn.
    plot->m_nSel[0] = 5;
    plot->m_nWinEnd[0] = 4;
    p = Paint(*plot);
    EXPECT_EQ(Count(p->records, GfxRecord::Kind::Ellipse), 0u);
}

TEST(SurfacePlotDraw, PaintPutsBackTheObjectsItSelected)
{
    auto plot = std::make_unique<CSurfacePlot>();
    LoadSmall(*plot);
    platform::RecordingBackend backend(platform::DeviceCaps{1000, 800});
    platform::DeviceContext dc(backend);
    const platform::Pen pen(platform::PS_DASH, 3, RGB(1, 2, 3));
    const platform::Brush brush(RGB(4, 5, 6));
    dc.SelectObject(pen);
    dc.SelectObject(brush);
    const platform::Font font = dc.GetCurrentFont();
    plot->m_rcWindow = {0, 0, 1000, 800};
    plot->Draw(dc);
    EXPECT_EQ(dc.GetCurrentPen(), pen);
    EXPECT_EQ(dc.GetCurrentBrush(), brush);
    EXPECT_EQ(dc.GetCurrentFont(), font);
}

// A probe image of 20 x 20 points 5 um apart (X and Y 0..95 um), a current peak of 9e-10 A on
// a 1e-10 A floor: the value labels read 1.01e-10 .. 9e-10. At several azimuths two axes start
// at one corner with their labels on the same side, and titles sit on long value labels. No
// title covers a tick label and no label covers one of another axis, in either orientation.
TEST(SurfacePlotDraw, TextsOfOneAxisCoverNoneOfAnother)
{
    static std::vector<float> image(static_cast<size_t>(kSurfaceImageRow) * kSurfaceImageRow, 0.0f);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c) {
            const double x = 5.0 * c - 50, y = 5.0 * r - 40;
            image[static_cast<size_t>(r) * kSurfaceImageRow + c] =
                float(1e-10 + 8e-10 * std::exp(-(x * x + y * y) / 800));
        }
    for (int orientation : {0, 1})
        for (int azimuth = 0; azimuth < CSurfacePlot::kAzimuthSteps; ++azimuth) {
            auto plot = std::make_unique<CSurfacePlot>();
            SurfacePlotInput in;
            in.window = {0, 0, 1000, 800};
            in.step = 5.0f;
            in.xExtent = 100.0f;
            in.yExtent = 100.0f;
            in.orientation = orientation;
            in.image = image;
            plot->Load(in);
            plot->m_nAzimuth = azimuth;
            auto p = Paint(*plot);
            const auto texts = text_boxes::TextRecords(p->records);
            // The tick labels of the three drawn axes in turn, then the three titles.
            std::vector<std::vector<const GfxRecord*>> labels(3);
            std::vector<const GfxRecord*> titles;
            for (const GfxRecord* r : texts) {
                if (r->text.font.desc.faceName == "Times New Roman") titles.push_back(r);
                if (!titles.empty()) continue;
                size_t axis = 0;
                while (axis < 2 && labels[axis].size() == size_t(plot->m_fTicks[axis]) + 1) ++axis;
                labels[axis].push_back(r);
            }
            const std::string where =
                "orientation " + std::to_string(orientation) + ", azimuth " + std::to_string(azimuth);
            ASSERT_EQ(titles.size(), 3u) << where;
            ASSERT_EQ(labels[2].size(), size_t(plot->m_fTicks[2]) + 1) << where;
            EXPECT_EQ(labels[orientation == 1 ? 1 : 2].front()->text.text, "1.01e-10") << where; // the value axis
            for (const GfxRecord* t : titles)
                for (const auto& axis : labels)
                    for (const GfxRecord* l : axis)
                        EXPECT_FALSE(text_boxes::Overlap(text_boxes::BoxOf(*t), text_boxes::BoxOf(*l)))
                            << where << ": " << t->text.text << " on " << l->text.text;
            for (size_t a = 0; a < 3; ++a)
                for (size_t b = a + 1; b < 3; ++b)
                    for (const GfxRecord* la : labels[a])
                        for (const GfxRecord* lb : labels[b])
                            EXPECT_FALSE(text_boxes::Overlap(text_boxes::BoxOf(*la), text_boxes::BoxOf(*lb)))
                                << where << ": " << la->text.text << " on " << lb->text.text;
        }
}

} // namespace
} // namespace qrx
