// Pictures drawn by the graph renderer onto images through the Qt backend: a sample CV
// plot, the point styles, a broken line, the axes of three techniques in both label modes,
// the colour maps with image cells, and the box view. Each is written as a PNG to the test
// folder (view/ below QRX_TEST_TMP) for a look, and checked for the pixels that matter.
#include <QApplication>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "colour_map_ends.h"
#include "platform/qt/qt_gfx_surface.h"
#include "techniques/technique_id.h"
#include "view/renderer/graph_renderer.h"

namespace qrx {
namespace {

void EnsureApp()
{
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "view_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// Writes the picture to the test folder and returns its path.
std::string SavePicture(const QImage& image, const std::string& name)
{
    const char* base = std::getenv("QRX_TEST_TMP");
    std::filesystem::path dir = base != nullptr ? base : std::filesystem::temp_directory_path();
    dir /= "view";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    EXPECT_TRUE(platform::SaveImagePng(image, path)) << path;
    EXPECT_GT(std::filesystem::file_size(path), 2000u) << path;
    return path;
}

// One pane of a picture: the device rectangle that the renderer's 0..10000 window is mapped
// onto, with the conversion of logical points to pixels (Y up in the window).
struct Pane {
    int x, y, w, h;
    void Map(CGraphRenderer& r, platform::DeviceContext* dc) const { r.SetPlotMapping(dc, x, y + h, w, h); }
    int Px(double lx) const { return x + static_cast<int>(std::lround(lx * w / 10000)); }
    int Py(double ly) const { return y + h - static_cast<int>(std::lround(ly * h / 10000)); }
};

bool IsColour(const QColor& c, int r, int g, int b, int tolerance = 0)
{
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

// Pixels of one colour in the box of half-size `half` around (cx, cy).
int CountColour(const QImage& image, int cx, int cy, int half, int r, int g, int b)
{
    int n = 0;
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x)
            if (image.valid(x, y) && IsColour(image.pixelColor(x, y), r, g, b)) ++n;
    return n;
}

// The start of a pass: titles, pens, background and both axes.
void BeginPlot(CGraphRenderer& r, platform::DeviceContext* dc)
{
    r.m_nAxisWidth = 1;
    r.SetAxisTitles();
    r.CreatePens(dc);
    r.FillBackground(dc);
    r.DrawXAxis(dc);
    r.DrawYAxis(dc);
    r.m_bDrawAxes = false;
}

// A new curve of the pass.
void BeginCurve(CGraphRenderer& r, platform::DeviceContext* dc, platform::COLORREF colour, int style, int width)
{
    r.m_crCurve = colour;
    r.m_nCurveStyle = style;
    r.m_nCurveWidth = width;
    r.m_bPenUp = true;
    r.UpdateCurvePens(dc);
    r.PrepareCurveStyle(dc);
}

// A reversible couple at 0.25 V: a logistic wave with a peak, forward and back.
float CvCurrent(float e, bool forward)
{
    const float z = (e - 0.25f) / 0.0257f;
    const float wave = 1.0f / (1.0f + std::exp(-z));
    const float peak = std::exp(-z * z / 8.0f);
    return forward ? 4e-6f * (0.6f * wave + 0.5f * peak) - 0.3e-6f
                   : -4e-6f * (0.6f * (1 - wave) + 0.5f * peak) + 2.2e-6f * wave - 0.3e-6f;
}

TEST(GraphRendererQt, SampleCvPlotPng)
{
    EnsureApp();
    const int w = 640, h = 480;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        platform::QtPaintDeviceContext dc(&image, false);
        ASSERT_TRUE(dc.IsActive());
        CGraphRenderer r;
        r.SetPlotMapping(&dc, 0, h, w, h);
        r.m_nTechnique = 0;
        r.m_nAxisWidth = 1;
        r.m_nGridStyle = 1;
        r.m_bXReversed = true; // potential axis to the left, as the default convention has it
        r.m_fXMin = -0.2f;
        r.m_fXMax = 0.7f;
        r.m_fYMin = -3.1e-6f;
        r.m_fYMax = 3.4e-6f;
        r.SetAxisTitles();
        r.CreatePens(&dc);
        r.FillBackground(&dc);
        r.DrawXAxis(&dc);
        r.DrawYAxis(&dc);
        r.m_bDrawAxes = false;
        r.m_crCurve = platform::RGB(255, 0, 0);
        r.m_nCurveStyle = 0;
        r.m_nCurveWidth = 1;
        r.m_bPenUp = true;
        r.UpdateCurvePens(&dc);
        r.PrepareCurveStyle(&dc);
        const int n = 400;
        for (int i = 0; i <= n; ++i) {
            const float e = -0.2f + 0.9f * i / n;
            r.PlotPoint(&dc, e, CvCurrent(e, true));
        }
        for (int i = n; i >= 0; --i) {
            const float e = -0.2f + 0.9f * i / n;
            r.PlotPoint(&dc, e, CvCurrent(e, false));
        }
        // Markers of a second curve.
        r.m_crCurve = platform::RGB(0, 0, 255);
        r.m_nCurveStyle = 11;
        r.m_nCurveWidth = 5;
        r.UpdateCurvePens(&dc);
        r.PrepareCurveStyle(&dc);
        for (int i = 0; i <= 9; ++i) r.PlotPoint(&dc, -0.15f + 0.08f * i, -2.5e-6f + 0.4e-6f * i);
        r.DeletePens(&dc);
        EXPECT_TRUE(dc.End());
    }
    SavePicture(image, "sample_cv_plot.png");

    // Red curve pixels lie inside the frame only; axis-coloured pixels form the frame.
    int red = 0, redOutside = 0;
    const int L = 2000 * w / 10000, R = 9500 * w / 10000;
    const int T = h - 9500 * h / 10000, B = h - 2000 * h / 10000;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                ++red;
                if (x < L - 1 || x > R + 1 || y < T - 1 || y > B + 1) ++redOutside;
            }
        }
    }
    EXPECT_GT(red, 300);
    EXPECT_EQ(redOutside, 0);
    EXPECT_EQ(image.pixelColor(L, (T + B) / 2), QColor(150, 0, 105));
}

constexpr platform::COLORREF kBlue = platform::RGB(0, 0, 255);

// Logical position of a data point in the frame of a pass whose axes are drawn.
double LogicalX(const CGraphRenderer& r, double x)
{
    return r.m_nFrameLeft + (r.m_nFrameRight - r.m_nFrameLeft) * (x - r.m_fXMin) / (r.m_fXMax - r.m_fXMin);
}
double LogicalY(const CGraphRenderer& r, double y)
{
    return r.m_nFrameBottom + (r.m_nFrameTop - r.m_nFrameBottom) * (y - r.m_fYMin) / (r.m_fYMax - r.m_fYMin);
}

TEST(GraphRendererPictures, PointStylesSideBySide)
{
    EnsureApp();
    const Pane pane{0, 0, 1500, 520};
    QImage image(pane.w, pane.h, QImage::Format_RGB32);
    image.fill(Qt::white);
    CGraphRenderer r;
    {
        platform::QtPaintDeviceContext dc(&image, false);
        pane.Map(r, &dc);
        r.m_nTechnique = TECH_CV;
        r.m_bGridX = r.m_bGridY = false;
        r.m_fXMin = 0;
        r.m_fXMax = 16;
        r.m_fYMin = 0;
        r.m_fYMax = 4;
        BeginPlot(r, &dc);
        // Style s in column s + 1, three points each, its number above.
        dc.SetTextAlign(platform::TA_CENTER | platform::TA_TOP);
        for (int style = 0; style <= 14; ++style) {
            dc.TextOut(static_cast<int>(LogicalX(r, style + 1)), 9900, std::to_string(style));
            BeginCurve(r, &dc, kBlue, style, style == 0 ? 1 : 10);
            for (int j = 1; j <= 3; ++j) r.PlotPoint(&dc, static_cast<float>(style + 1), static_cast<float>(j));
        }
        r.DeletePens(&dc);
        EXPECT_TRUE(dc.End());
    }
    SavePicture(image, "point_styles.png");

    // Markers of width step 10 are 150 logical units along the 520-pixel side: 7.8 pixels.
    for (int style = 0; style <= 14; ++style) {
        for (int j = 1; j <= 3; ++j) {
            const int cx = pane.Px(LogicalX(r, style + 1));
            const int cy = pane.Py(LogicalY(r, j));
            const int centre = CountColour(image, cx, cy, 1, 0, 0, 255);
            const int around = CountColour(image, cx, cy, 10, 0, 0, 255);
            SCOPED_TRACE("style " + std::to_string(style) + " point " + std::to_string(j));
            switch (style) {
            case 0:
                // A line joins the points of the column.
                if (j < 3) {
                    EXPECT_GT(CountColour(image, cx, pane.Py(LogicalY(r, j + 0.5)), 1, 0, 0, 255), 0);
                }
                break;
            case 1:
                EXPECT_GE(centre, 1);
                EXPECT_LE(around, 4);
                break;
            case 3:
            case 5:
            case 7:
            case 9:
            case 11:
                EXPECT_EQ(centre, 9);
                EXPECT_GT(around, 80);
                break;
            case 2:
            case 4:
            case 6:
            case 8:
            case 10:
                EXPECT_EQ(centre, 0);
                EXPECT_GT(around, 20);
                break;
            default:
                EXPECT_GT(centre, 0);
                EXPECT_GT(around, 12);
                break;
            }
            // Nothing of a marker reaches the next column, 70 pixels away.
            EXPECT_EQ(CountColour(image, cx + 35, cy, 3, 0, 0, 255), 0);
        }
    }
}

TEST(GraphRendererPictures, LineBrokenByAPointOutsideTheRange)
{
    EnsureApp();
    const Pane pane{0, 0, 640, 480};
    QImage image(pane.w, pane.h, QImage::Format_RGB32);
    image.fill(Qt::white);
    CGraphRenderer r;
    {
        platform::QtPaintDeviceContext dc(&image, false);
        pane.Map(r, &dc);
        r.m_nTechnique = TECH_CV;
        r.m_nGridStyle = 1;
        r.m_fXMin = 0;
        r.m_fXMax = 1;
        r.m_fYMin = 0;
        r.m_fYMax = 1;
        BeginPlot(r, &dc);
        // 41 points of a sine; the middle one lies far above the range.
        auto y = [](int i) { return i == 20 ? 1.5f : 0.5f + 0.3f * std::sin(static_cast<float>(i) * 0.157f); };
        BeginCurve(r, &dc, kBlue, kStylePolyline, 2);
        for (int i = 0; i <= 40; ++i) r.PlotPoint(&dc, i / 40.0f, y(i));
        // The points themselves as small red circles.
        BeginCurve(r, &dc, platform::RGB(255, 0, 0), kStyleCircle, 5);
        for (int i = 0; i <= 40; ++i) r.PlotPoint(&dc, i / 40.0f, y(i));
        r.DeletePens(&dc);
        EXPECT_TRUE(dc.End());
    }
    SavePicture(image, "broken_line.png");

    // No blue between the points either side of the one outside (x 0.475 and 0.525); the
    // line is there before and after the gap.
    auto blueInColumns = [&](double x0, double x1) {
        int n = 0;
        for (int px = pane.Px(LogicalX(r, x0)); px <= pane.Px(LogicalX(r, x1)); ++px)
            for (int py = 0; py < pane.h; ++py)
                if (IsColour(image.pixelColor(px, py), 0, 0, 255)) ++n;
        return n;
    };
    EXPECT_EQ(blueInColumns(0.485, 0.515), 0);
    EXPECT_GT(blueInColumns(0.40, 0.47), 20);
    EXPECT_GT(blueInColumns(0.53, 0.60), 20);
}

TEST(GraphRendererPictures, AxesOfThreeTechniquesInBothLabelModes)
{
    EnsureApp();
    const int w = 600, h = 360;
    QImage image(2 * w, 3 * h, QImage::Format_RGB32);
    image.fill(Qt::white);
    struct Plot {
        int technique;
        float xMin, xMax, yMin, yMax;
        const char* titles[2][2]; // X and Y title in label mode 0, then in mode 1
    };
    const Plot plots[3] = {
        {TECH_CV,
         -0.2f,
         0.8f,
         -3e-6f,
         3.4e-6f,
         {{"Potential / V", "Current / 1e-6A"}, {"Potential / mV", "Current / uA"}}},
        {TECH_CA, 0, 0.25f, 0, 5e-5f, {{"Time / sec", "Current / 1e-5A"}, {"Time / msec", "Current / uA"}}},
        {TECH_IMP, 0, 2000, 0, 1000, {{"Z' / ohm", "-Z\" / ohm"}, {"Z' / kohm", "-Z\" / ohm"}}},
    };
    std::string titles[3][2][2];
    {
        platform::QtPaintDeviceContext dc(&image, false);
        for (int row = 0; row < 3; ++row) {
            const Plot& plot = plots[row];
            for (int mode = 0; mode < 2; ++mode) {
                CGraphRenderer r;
                Pane{mode * w, row * h, w, h}.Map(r, &dc);
                r.m_nTechnique = plot.technique;
                r.m_nGridStyle = 1;
                r.m_nXAxisLabelMode = r.m_nYAxisLabelMode = mode;
                r.m_fXMin = plot.xMin;
                r.m_fXMax = plot.xMax;
                r.m_fYMin = plot.yMin;
                r.m_fYMax = plot.yMax;
                BeginPlot(r, &dc);
                titles[row][mode][0] = r.m_strXTitle;
                titles[row][mode][1] = r.m_strYTitle;
                BeginCurve(r, &dc, kBlue, kStylePolyline, 1);
                for (int i = 0; i <= 200; ++i) {
                    const double t = i / 200.0;
                    double x = plot.xMin + (plot.xMax - plot.xMin) * t, y;
                    if (row == 0) y = 3e-6 * std::sin(6.2832 * t);
                    else if (row == 1) y = 5e-5 * std::exp(-x / 0.04);
                    else {
                        x = 1000 - 900 * std::cos(3.1416 * t);
                        y = 900 * std::sin(3.1416 * t);
                    }
                    r.PlotPoint(&dc, static_cast<float>(x), static_cast<float>(y));
                }
                r.DeletePens(&dc);
            }
        }
        EXPECT_TRUE(dc.End());
    }
    SavePicture(image, "axes_label_modes.png");

    for (int row = 0; row < 3; ++row) {
        for (int mode = 0; mode < 2; ++mode) {
            SCOPED_TRACE("technique " + std::to_string(plots[row].technique) + " mode " + std::to_string(mode));
            EXPECT_EQ(titles[row][mode][0], plots[row].titles[mode][0]);
            EXPECT_EQ(titles[row][mode][1], plots[row].titles[mode][1]);
            // Title pixels below the frame (X title) and left of it (Y title).
            const int x0 = mode * w, y0 = row * h;
            int below = 0, left = 0;
            for (int py = y0; py < y0 + h; ++py)
                for (int px = x0; px < x0 + w; ++px) {
                    if (!IsColour(image.pixelColor(px, py), 0, 95, 0, 40)) continue;
                    if (py > y0 + h * 8 / 10 && px > x0 + w / 5) ++below;
                    if (px < x0 + w / 10) ++left;
                }
            EXPECT_GT(below, 30);
            EXPECT_GT(left, 30);
        }
    }
}

TEST(GraphRendererPictures, SixPalettesWithCells)
{
    EnsureApp();
    // Panes with room between them for the distance labels right of each frame.
    const int side = 420, stride = 480;
    auto paneOf = [&](int map) { return Pane{(map % 3) * stride, (map / 3) * stride, side, side}; };
    QImage image(3 * stride, 2 * stride, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        platform::QtPaintDeviceContext dc(&image, false);
        for (const test::MapEnds& m : test::kMapEnds) {
            CGraphRenderer r;
            paneOf(m.map).Map(r, &dc);
            r.m_nColorMap = m.map;
            r.m_nImageKind = 2;
            r.m_fXMin = 0;
            r.m_fXMax = 100;
            r.m_fYMin = 0;
            r.m_fYMax = 100;
            r.m_fScanStep = 10;
            r.m_fValueMin = 0;
            r.m_fValueMax = 1;
            r.CreatePens(&dc);
            r.FillBackground(&dc);
            r.DrawImageScale(&dc);
            // A ramp through the scale, with the last three cells of the bottom row off
            // it: NaN, below and above.
            for (int iy = 0; iy < 10; ++iy)
                for (int ix = 0; ix < 10; ++ix) {
                    float v = (ix + 10 * iy) / 100.0f;
                    if (iy == 9 && ix == 7) v = std::nanf("");
                    if (iy == 9 && ix == 8) v = -0.5f;
                    if (iy == 9 && ix == 9) v = 1.5f;
                    r.DrawImageCell(&dc, ix, iy, v);
                }
            dc.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
            dc.TextOut(2000, 9800, m.name);
            r.DeletePens(&dc);
        }
        EXPECT_TRUE(dc.End());
    }
    SavePicture(image, "palettes.png");

    auto pixel = [&](int map, double lx, double ly) {
        return image.pixelColor(paneOf(map).Px(lx), paneOf(map).Py(ly));
    };
    auto same = [](const QColor& c, platform::COLORREF want) {
        return IsColour(c, platform::GetRValue(want), platform::GetGValue(want), platform::GetBValue(want));
    };
    // Cell centres: the frame is 2000..9000 both ways, cells 700 units, row 0 at the top.
    auto cellX = [](int ix) { return 2000 + 700 * ix + 350; };
    auto cellY = [](int iy) { return 9000 - 700 * iy - 350; };
    std::vector<std::array<QColor, 5>> bars;
    for (const test::MapEnds& m : test::kMapEnds) {
        SCOPED_TRACE(m.name);
        EXPECT_TRUE(same(pixel(m.map, cellX(0), cellY(0)), m.bottom));
        EXPECT_TRUE(same(pixel(m.map, cellX(7), cellY(9)), m.bottom));
        EXPECT_TRUE(same(pixel(m.map, cellX(8), cellY(9)), m.bottom));
        EXPECT_TRUE(same(pixel(m.map, cellX(9), cellY(9)), m.top));
        // The bar starts at the bottom colour (within the few steps one pixel holds).
        const QColor low = pixel(m.map, 1550, 2015);
        EXPECT_TRUE(IsColour(low, platform::GetRValue(m.bottom), platform::GetGValue(m.bottom),
                             platform::GetBValue(m.bottom), 12))
            << low.name().toStdString();
        std::array<QColor, 5> samples;
        for (int k = 0; k < 5; ++k) samples[k] = pixel(m.map, 1550, 2700 + 1400 * k);
        bars.push_back(samples);
    }
    // Six distinct bars: every two differ clearly somewhere along their length.
    for (size_t a = 0; a < bars.size(); ++a)
        for (size_t b = a + 1; b < bars.size(); ++b) {
            int most = 0;
            for (int k = 0; k < 5; ++k)
                most = std::max({most, std::abs(bars[a][k].red() - bars[b][k].red()),
                                 std::abs(bars[a][k].green() - bars[b][k].green()),
                                 std::abs(bars[a][k].blue() - bars[b][k].blue())});
            EXPECT_GT(most, 40) << a << " " << b;
        }
}

TEST(GraphRendererPictures, BoxViewWithScanLines)
{
    EnsureApp();
    const Pane pane{0, 0, 800, 600};
    QImage image(pane.w, pane.h, QImage::Format_RGB32);
    image.fill(Qt::white);
    CGraphRenderer r;
    {
        platform::QtPaintDeviceContext dc(&image, false);
        pane.Map(r, &dc);
        r.m_nAxisWidth = 1;
        // Eleven labels share the front edge, half the device height long.
        r.m_lfLabel.height = -8;
        r.m_nImageKind = 2;
        r.m_fXMin = 0;
        r.m_fXMax = 200;
        r.m_fYMin = 0;
        r.m_fYMax = 200;
        r.m_fValueMin = 0;
        r.m_fValueMax = 10;
        r.m_fScanStep = 10;
        r.CreatePens(&dc);
        r.FillBackground(&dc);
        r.DrawImageBox3D(&dc);
        BeginCurve(r, &dc, kBlue, kStylePolyline, 1);
        // A bump of 9 um in the middle of the scan area, one line per row.
        r.m_afLine.resize(21);
        for (int row = 0; row <= 20; ++row) {
            for (int i = 0; i <= 20; ++i) {
                const double dx = i - 10.0, dy = row - 10.0;
                r.m_afLine[i] = static_cast<float>(9.0 * std::exp(-(dx * dx + dy * dy) / 18.0));
            }
            r.DrawScanLine3D(&dc, row, 0, 21);
        }
        r.DeletePens(&dc);
        EXPECT_TRUE(dc.End());
    }
    SavePicture(image, "box_view.png");

    // Box corners in the axis colour: front (2000, 2000)-(5750, 7000) on this 4:3 device,
    // back (3875, 4500)-(6875, 8500).
    for (const auto& [lx, ly] :
         {std::pair{2000, 2000}, std::pair{5750, 7000}, std::pair{3875, 8500}, std::pair{6875, 4500}})
        EXPECT_GT(CountColour(image, pane.Px(lx), pane.Py(ly), 1, 150, 0, 105), 0) << lx << " " << ly;
    // The scan lines lie inside the box's outline.
    int blue = 0, outside = 0;
    for (int py = 0; py < pane.h; ++py)
        for (int px = 0; px < pane.w; ++px) {
            if (!IsColour(image.pixelColor(px, py), 0, 0, 255)) continue;
            ++blue;
            if (px < pane.Px(2000) - 1 || px > pane.Px(6875) + 1 || py < pane.Py(8500) - 1 || py > pane.Py(2000) + 1)
                ++outside;
        }
    EXPECT_GT(blue, 1000);
    EXPECT_EQ(outside, 0);
}

} // namespace
} // namespace qrx
