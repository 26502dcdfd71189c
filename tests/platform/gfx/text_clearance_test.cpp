// Text cells measured by the device context, and texts moved clear of others. The recording
// backend's simple metrics make a font of height -20 device units a cell 20 high (ascent 16,
// descent 4) with characters 10 wide.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/gfx/recording_backend.h"
#include "platform/gfx/text_clearance.h"

namespace qrx::platform {
namespace {

TextCell Box(double left, double top, double right, double bottom)
{
    return {{left, right, right, left}, {top, top, bottom, bottom}};
}

LogFont FontOf(int height, int escapement = 0)
{
    LogFont lf;
    lf.height = height;
    lf.escapement = escapement;
    return lf;
}

// Logical units of a tenth of a device unit, y upwards: (1000, 5000) is device (100, 500);
// the font is 200 logical units (20 device units) high.
void TenthMapping(DeviceContext& dc)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(0, 1000);
    dc.SetViewportExt(1000, -1000);
    dc.SelectObject(Font(FontOf(-200)));
}

TEST(TextClearance, CellsFollowAlignmentEscapementAndMapping)
{
    struct Case {
        const char* name;
        unsigned align;
        int escapement;
        TextCell expected;
    };
    // "abc" at (100, 50): 30 wide, 20 high.
    const Case cases[] = {
        {"left top", TA_LEFT | TA_TOP, 0, Box(100, 50, 130, 70)},
        {"centre baseline", TA_CENTER | TA_BASELINE, 0, Box(85, 34, 115, 54)},
        {"right bottom", TA_RIGHT | TA_BOTTOM, 0, Box(70, 30, 100, 50)},
        // Turned a quarter left: the baseline runs up from the reference, the cell lies right of it.
        {"up", TA_LEFT | TA_TOP, 900, {{100, 100, 120, 120}, {50, 20, 20, 50}}},
    };
    for (const Case& c : cases) {
        RecordingBackend backend;
        DeviceContext dc(backend);
        dc.SelectObject(Font(FontOf(-20, c.escapement)));
        dc.SetTextAlign(c.align);
        const TextCell cell = dc.GetTextCell(100, 50, "abc");
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(cell.x[k], c.expected.x[k], 1e-9) << c.name << " corner " << k;
            EXPECT_NEAR(cell.y[k], c.expected.y[k], 1e-9) << c.name << " corner " << k;
        }
    }

    RecordingBackend backend;
    DeviceContext dc(backend);
    TenthMapping(dc);
    const TextCell cell = dc.GetTextCell(1000, 5000, "abc");
    EXPECT_NEAR(cell.x[0], 100, 1e-9);
    EXPECT_NEAR(cell.y[0], 500, 1e-9);
    EXPECT_NEAR(cell.x[2], 130, 1e-9);
    EXPECT_NEAR(cell.y[2], 520, 1e-9);
}

TEST(TextClearance, ClearingDistance)
{
    const TextCell cell = Box(0, 0, 10, 10);
    struct Case {
        const char* name;
        TextCell moving;
        double ux, uy;
        std::vector<TextCell> others;
        double gap;
        double expected;
    };
    // A square turned by 45 degrees, its corners at (5, 3), (12, 10), (5, 17) and (-2, 10):
    // its lower right side lies on x - y = 2.
    const TextCell diamond{{5, 12, 5, -2}, {3, 10, 17, 10}};
    const Case cases[] = {
        {"apart", cell, 1, 0, {Box(20, 0, 30, 10)}, 2, 0},
        {"touching", cell, 1, 0, {Box(10, 0, 20, 10)}, 2, 0},
        {"within the gap only", cell, 1, 0, {Box(11, 0, 20, 10)}, 2, 0},
        {"past the far side and the gap", cell, 1, 0, {Box(5, 5, 15, 15)}, 2, 17},
        {"the other way", cell, -1, 0, {Box(5, 5, 15, 15)}, 2, 7},
        {"downwards", cell, 0, 1, {Box(5, 5, 15, 15)}, 2, 17},
        // Pushed past the first into the gap of the second, then past that one.
        {"two in a row", cell, 1, 0, {Box(5, 0, 15, 10), Box(18, 0, 25, 10)}, 2, 27},
        {"one behind is not crossed", cell, 1, 0, {Box(5, 0, 15, 10), Box(-20, 0, -12, 10)}, 2, 17},
        // The cell's top left corner (t, 4) leaves the slanted side x - y = 2 at t = 6 and is
        // a gap of 1 from it at t = 6 + sqrt 2.
        {"a slanted side", Box(0, 0, 10, 4), 1, 0, {diamond}, 0, 6},
        {"a gap from a slanted side", Box(0, 0, 10, 4), 1, 0, {diamond}, 1, 6 + std::sqrt(2.0)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ClearingDistance(c.moving, c.ux, c.uy, c.others, c.gap), c.expected, 1e-9) << c.name;
    // Keeping the gap where it is: a cell that touches another, or comes within the gap of
    // it, moves past it and the gap as well (its left side from 0 to 20 + 2).
    EXPECT_NEAR(ClearingDistance(cell, 1, 0, std::vector{Box(10, 0, 20, 10)}, 2, true), 22, 1e-9) << "touching";
    EXPECT_NEAR(ClearingDistance(cell, 1, 0, std::vector{Box(11, 0, 20, 10)}, 2, true), 22, 1e-9) << "within the gap";
    EXPECT_NEAR(ClearingDistance(cell, 1, 0, std::vector{Box(13, 0, 20, 10)}, 2, true), 0, 1e-9) << "beyond the gap";
    EXPECT_FALSE(CellsOverlap(cell, Box(10, 0, 20, 10)));
    EXPECT_TRUE(CellsOverlap(cell, Box(11, 0, 20, 10), 2));
    EXPECT_FALSE(CellsOverlap(cell, Box(5, 5, 5, 5))) << "a cell without area";
}

TEST(TextClearance, TextsMoveOutwardInLogicalSteps)
{
    // "abcd" fills device (100, 500) - (140, 520).
    RecordingBackend backend;
    DeviceContext dc(backend);
    TenthMapping(dc);
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    const std::vector<TextCell> label{dc.GetTextCell(1000, 5000, "abcd")};

    // "ab" centred at (1100, 5100) fills device (100, 490) - (120, 510). The gap is a quarter
    // of 20 device units: down, its top goes to 520 + 5 (35 device units, 350 logical);
    // right, its left side to 140 + 5 (45 device units, 450 logical).
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    EXPECT_EQ(PlaceClearOf(dc, {1100, 5100}, "ab", {0, -100}, label), (Point{1100, 4750}));
    EXPECT_EQ(PlaceClearOf(dc, {1100, 5100}, "ab", {80, 0}, label), (Point{1550, 5100}));
    EXPECT_EQ(PlaceClearOf(dc, {3000, 5100}, "ab", {80, 0}, label), (Point{3000, 5100})) << "clear where it is";

    // Labels of one axis stay where they are asked to go; a label of the next axis on one of
    // them moves out, and a title clears every label.
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    AxisTexts texts(dc);
    texts.NextAxis();
    texts.Label({1000, 5000}, "abcd", {0, -100});
    texts.Label({1100, 5000}, "ef", {0, -100});
    texts.NextAxis();
    texts.Label({1000, 5000}, "gh", {-80, 0});
    texts.Title({1000, 5000}, "ij", {0, -100});
    std::vector<Point> at;
    for (const GfxRecord& r : backend.Records())
        if (r.kind == GfxRecord::Kind::Text) at.push_back(r.logical.at(0));
    // "gh" (20 wide) moves left until its right side is 5 short of 100: 25 device units.
    // "ij" moves down past all three to 520 + 5.
    const std::vector<Point> expected{{1000, 5000}, {1100, 5000}, {750, 5000}, {1000, 4750}};
    EXPECT_EQ(at, expected);
}

} // namespace
} // namespace qrx::platform
