// The graph renderer drawn into the recording backend: axis ranges, ticks and label texts,
// titles, curve points on a 640 x 480 client, markers, bad input, scan images.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "colour_map_ends.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "view/renderer/graph_renderer.h"

namespace qrx {
namespace {

using platform::GfxRecord;
using platform::Point;
using platform::RGB;
using test::kMapEnds;
using test::MapEnds;

// These two feed the bad-input cases: values a range check written as plain comparisons can let
// through, since every ordered comparison with NaN is false.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A renderer pass on a 640 x 480 client mapped as the plot view maps it.
struct Pass {
    // The backend must stay declared before the context, because members are built in declaration
    // order and dc takes a reference to it.
    platform::RecordingBackend backend;
    platform::DeviceContext dc{backend};
    CGraphRenderer r;

    // The mapping gives a logical plane of 10000 x 10000 with Y pointing up, so device x = X * 640
    // / 10000 and device y = 480 - Y * 480 / 10000. The default frame corner (2000, 2000)
    // therefore lands on pixel (128, 384).
    Pass()
    {
        r.m_nAxisWidth = 1;
        r.SetPlotMapping(&dc, 0, 480, 640, 480);
    }
    // Tests set technique, plot kind, ranges and user titles before this call, because
    // SetAxisTitles reads them here. It leaves title and unit in separate strings; the axis
    // drawing later joins them into texts such as "Potential / V".
    void Begin()
    {
        r.SetAxisTitles();
        r.CreatePens(&dc);
        r.FillBackground(&dc);
    }
    // X has to come first: DrawYAxis also draws the vertical grid lines, which stand on the tick
    // positions DrawXAxis settled.
    void Axes()
    {
        r.DrawXAxis(&dc);
        r.DrawYAxis(&dc);
    }
    // Records made from now on.
    size_t Mark() const { return backend.Records().size(); }
    // Returns copies, so the result stays valid when later drawing makes the backend's record list
    // grow. The mark must come from Mark() on the same pass, or the start iterator would lie
    // outside the list.
    std::vector<GfxRecord> Since(size_t mark) const
    {
        const auto& all = backend.Records();
        return {all.begin() + static_cast<long>(mark), all.end()};
    }
    // Texts drawn with the given colour, in order, with their logical reference points.
    std::vector<std::pair<std::string, Point>> TextsIn(platform::COLORREF color, size_t from = 0) const
    {
        // Colour is what tells the kinds of text apart: tests pass m_crLabel for tick labels and
        // m_crTitle for titles. X and Y labels share one colour, so a mark between the two axes is
        // needed to separate them.
        std::vector<std::pair<std::string, Point>> out;
        for (const GfxRecord& rec : Since(from))
            if (rec.kind == GfxRecord::Kind::Text && rec.text.color == color)
                out.emplace_back(rec.text.text, rec.logical.empty() ? Point{} : rec.logical[0]);
        return out;
    }
};

// Drops the positions so that a whole label row can be compared with a list of strings in one
// assertion.
std::vector<std::string> Strings(const std::vector<std::pair<std::string, Point>>& texts)
{
    std::vector<std::string> out;
    for (const auto& t : texts) out.push_back(t.first);
    return out;
}

// --- Arithmetic and number text ----------------------------------------------------------

TEST(GraphRendererArithmetic, DecadesStepsAndCounts)
{
    // No device context is needed here; these helpers work on numbers and on fields of the
    // renderer alone.
    CGraphRenderer r;
    // With 1 as second argument the scale moves in steps of a thousand: 5e-7 gives 1e-9 (500
    // units) and 5e-5 gives 1e-6 (50 units). With 0 it moves in steps of ten, and an exact power
    // takes the decade below, so 1.0 gives 0.1 and a quotient of 10.
    EXPECT_FLOAT_EQ(r.DecadeScale(5e-6f, 1), 1e-6f);
    EXPECT_FLOAT_EQ(r.DecadeScale(5e-7f, 1), 1e-9f);
    EXPECT_FLOAT_EQ(r.DecadeScale(5e-5f, 1), 1e-6f);
    EXPECT_FLOAT_EQ(r.DecadeScale(50.0f, 1), 1.0f);
    EXPECT_FLOAT_EQ(r.DecadeScale(1.0f, 0), 0.1f);
    EXPECT_FLOAT_EQ(r.DecadeScale(0.0f, 0), 1.0f); // no endless loop on zero
    EXPECT_FLOAT_EQ(r.DecadeScale(kInf, 0), 1.0f);

    // The count is rounded up to one leading digit, 20.5 to 30 and 250 to 300, and is held between
    // 1 and 2000. The lower limit keeps a negative or tiny input from giving zero intervals, the
    // upper one bounds the tick loops.
    EXPECT_EQ(r.RoundUpToNiceCount(20.5f, 1.0f), 30);
    EXPECT_EQ(r.RoundUpToNiceCount(0.3f, 1.0f), 1);
    EXPECT_EQ(r.RoundUpToNiceCount(-4.0f, 1.0f), 1);
    EXPECT_EQ(r.RoundUpToNiceCount(250.0f, 1.0f), 300);
    EXPECT_EQ(r.RoundUpToNiceCount(1e9f, 1.0f), 2000);

    // A step is rounded up to two significant digits, 2.345 to 2.4, but a tiny excess is forgiven:
    // 2.301 stays 2.3 instead of jumping to 2.4. Zero comes back as zero.
    EXPECT_FLOAT_EQ(r.RoundUpStep(2.345f), 2.4f);
    EXPECT_FLOAT_EQ(r.RoundUpStep(2.301f), 2.3f);
    EXPECT_FLOAT_EQ(r.RoundUpStep(0.02345f), 0.024f);
    EXPECT_FLOAT_EQ(r.RoundUpStep(0.0f), 0.0f);

    // The count is returned while the step is left in m_fTickStep, so the field has to be read
    // before the next call. For 4.9999 that is 10 steps of 0.5. Count times step need not reach
    // the span: 2500 gives 7 and 300, which is 2100.
    EXPECT_EQ(r.ChooseTickStep(4.9999f), 10);
    EXPECT_FLOAT_EQ(r.m_fTickStep, 0.5f);
    EXPECT_EQ(r.ChooseTickStep(2500.0f), 7);
    EXPECT_FLOAT_EQ(r.m_fTickStep, 300.0f);
    EXPECT_EQ(r.ChooseTickStep(1.0f), 10);
    EXPECT_FLOAT_EQ(r.m_fTickStep, 0.1f);

    // The end with the larger magnitude decides and its sign is ignored: for -2e-3 and 1e-4 the
    // 2e-3 wins and gives "m", where 1e-4 alone would be 100 "u".
    r.SetUnitPrefix(5e-6f, 0.0f);
    EXPECT_EQ(r.m_strPrefix, "u");
    r.SetUnitPrefix(-2e-3f, 1e-4f);
    EXPECT_EQ(r.m_strPrefix, "m");
    r.SetUnitPrefix(4e4f, 0.0f);
    EXPECT_EQ(r.m_strPrefix, "k");
    r.SetUnitPrefix(1e-20f, 0.0f); // outside the table: unchanged
    EXPECT_EQ(r.m_strPrefix, "k");
}

// FormatValue chooses between plain and exponent notation by itself, while FormatExp and
// FormatFixed take the number of decimals. Exponents are written without padding, "1e-4" and not
// the "1e-04" of printf.
TEST(GraphRendererNumbers, Formatters)
{
    CGraphRenderer r;
    struct Case {
        float x;
        const char* text;
    };
    // 1000 stays plain but 1500 becomes "1.5e+3", and 250.4 loses its fraction. In 2.9996 the
    // rounding leaves only zeros after the point; the zeros are dropped and the point stays, hence
    // "3.".
    for (const Case& c : {Case{1000, "1000"}, Case{1500, "1.5e+3"}, Case{-0.0005f, "-5e-4"}, Case{2.5f, "2.5"},
                          Case{0.0000123f, "1.23e-5"}, Case{12000, "1.2e+4"}, Case{0.0001f, "1e-4"},
                          Case{2.9996f, "3."}, Case{0, "0"}, Case{250.4f, "250"}, Case{-7, "-7"}, Case{0.05f, "0.05"}})
        EXPECT_EQ(r.FormatValue(c.x), c.text) << c.x;

    EXPECT_EQ(r.FormatExp(0.001f, 0), "1e-3");
    EXPECT_EQ(r.FormatExp(100, 0), "1e+2");
    EXPECT_EQ(r.FormatExp(-1.5e-7f, 2), "-1.50e-7");
    // Zero is a bare "0" whatever the decimals asked for. A value that rounds to zero is treated
    // alike, so -0.0001 with one decimal does not show as "-0.0".
    EXPECT_EQ(r.FormatFixed(0, 3), "0");
    EXPECT_EQ(r.FormatFixed(-0.0001f, 1), "0");
    EXPECT_EQ(r.FormatFixed(1.25f, 2), "1.25");
    // Nine decimals are asked for and seven are written, so the decimals are capped.
    EXPECT_EQ(r.FormatFixed(3, 9), "3.0000000");
    // Big values never overflow the text.
    EXPECT_EQ(r.FormatFixed(1e30f, 0).size(), 31u);
}

// --- Axes ----------------------------------------------------------------------------------

TEST(GraphRendererAxes, PotentialAxisOfCvIsPlainWithExactTicksAndLabels)
{
    // The span of 1.0 V takes a labelled step of 0.1, giving 10 labelled intervals. Each is split
    // in 5, giving 50 intervals of 7500 / 50 = 150 logical units, and labels 5 * 150 = 750 apart.
    Pass p;
    p.r.m_nTechnique = 0;
    p.r.m_fXMin = -0.2f;
    p.r.m_fXMax = 0.8f;
    p.Begin();
    // Taken after Begin so that the background fill is not among the records examined.
    const size_t mark = p.Mark();
    p.r.DrawXAxis(&p.dc);

    EXPECT_FLOAT_EQ(p.r.m_fXMin, -0.2f);
    EXPECT_FLOAT_EQ(p.r.m_fXMax, 0.8f);
    EXPECT_EQ(p.r.m_nXMinorPerMajor, 5);
    EXPECT_EQ(p.r.m_nXIntervals, 50);
    EXPECT_EQ(p.r.m_strXTitle, "Potential / V");

    const auto labels = p.TextsIn(p.r.m_crLabel, mark);
    ASSERT_EQ(labels.size(), 11u);
    const char* expected[] = {"-0.2", "-0.1", "0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8"};
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].first, expected[i]);
        // The parentheses around Point{...} are needed: the preprocessor does not treat braces as
        // grouping, so a bare comma inside them would split the macro's arguments.
        EXPECT_EQ(labels[i].second, (Point{2000 + static_cast<int>(i) * 750, 1800}));
    }
    const auto titles = p.TextsIn(p.r.m_crTitle, mark);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].second, (Point{5750, 1000}));

    // Bottom ticks: labelled ones 150 long, minor ones 80, every 150 logical units.
    int labelled = 0, minor = 0;
    for (const GfxRecord& rec : p.Since(mark)) {
        if (rec.kind != GfxRecord::Kind::Polyline || rec.logical.size() != 2) continue;
        const Point a = rec.logical[0], b = rec.logical[1];
        // Only vertical lines that start on the bottom edge are wanted. The left side of the frame
        // also starts there, which is why the ticks are counted by where they end (1850 or 1920)
        // and not simply by passing this filter.
        if (a.x != b.x || a.y != 2000) continue;
        EXPECT_EQ((a.x - 2000) % 150, 0);
        if (b.y == 1850) ++labelled;
        if (b.y == 1920) ++minor;
    }
    EXPECT_EQ(labelled, 11);
    // 50 intervals have 51 tick positions; 11 of them are labelled, which leaves 40.
    EXPECT_EQ(minor, 40);
}

TEST(GraphRendererAxes, TimeAxisFollowsTheMagnitudeRule)
{
    Pass p;
    p.r.m_nTechnique = 4; // chronoamperometry: X is time
    p.r.m_fXMin = -0.2f;
    p.r.m_fXMax = 0.8f;
    p.Begin();
    p.r.DrawXAxis(&p.dc);
    EXPECT_EQ(p.r.m_strXTitle, "Time / sec"); // 0.8 is neither tiny nor huge: plain

    Pass q;
    q.r.m_nTechnique = 4;
    q.r.m_fXMin = 0;
    // The decade below 50000 is 1e+4, so the title carries the factor and the last label is 50000
    // / 1e+4 = "5.0". The stored maximum keeps its real value, since curve points are mapped with
    // it.
    q.r.m_fXMax = 50000;
    q.Begin();
    const size_t mark = q.Mark();
    q.r.DrawXAxis(&q.dc);
    EXPECT_EQ(q.r.m_strXTitle, "Time / 1e+4sec");
    EXPECT_FLOAT_EQ(q.r.m_fXMax, 50000);
    EXPECT_EQ(Strings(q.TextsIn(q.r.m_crLabel, mark)).back(), "5.0");
}

// The minimum is 0 in each case, so the maximum alone decides between plain and scaled. The limits
// are not symmetric in wording: 10000 and 0.01 themselves both still count as plain.
TEST(GraphRendererAxes, MagnitudeRuleBoundaries)
{
    struct Case {
        float max;
        const char* title;
        const char* lastLabel;
    };
    const Case cases[] = {
        {10000, "Time / sec", "10000"},    // exactly 10000 stays plain
        {20000, "Time / 1e+4sec", "2.0"},  // beyond: scaled
        {0.01f, "Time / sec", "0.010"},    // from 0.01 up: plain
        {0.005f, "Time / 1e-3sec", "5.0"}, // both ends below 0.01: scaled
    };
    for (const Case& c : cases) {
        // A new pass per case, because DrawXAxis rewrites the range and the title it was given.
        Pass p;
        p.r.m_nTechnique = 4;
        p.r.m_fXMin = 0;
        p.r.m_fXMax = c.max;
        p.Begin();
        const size_t mark = p.Mark();
        p.r.DrawXAxis(&p.dc);
        EXPECT_EQ(p.r.m_strXTitle, c.title) << c.max;
        EXPECT_FLOAT_EQ(p.r.m_fXMax, c.max);
        // Labels are recorded from left to right, so the last one belongs to the maximum.
        EXPECT_EQ(Strings(p.TextsIn(p.r.m_crLabel, mark)).back(), c.lastLabel) << c.max;
    }
}

// Both modes divide the labels by the same 1e-6 and differ only in how the title tells it: mode 0
// writes the factor, mode 1 writes the unit prefix. The label checks are therefore shared by both.
TEST(GraphRendererAxes, CurrentAxisInScaleFactorAndPrefixModes)
{
    for (int mode : {0, 1}) {
        Pass p;
        p.r.m_nYAxisLabelMode = mode;
        p.r.m_fYMin = 0;
        p.r.m_fYMax = 5e-6f;
        p.Begin();
        p.r.DrawXAxis(&p.dc);
        // X labels have the same colour as Y labels, so the mark must follow DrawXAxis.
        const size_t mark = p.Mark();
        p.r.DrawYAxis(&p.dc);
        EXPECT_FLOAT_EQ(p.r.m_fYMin, 0);
        EXPECT_FLOAT_EQ(p.r.m_fYMax, 5e-6f);
        EXPECT_EQ(p.r.m_strYTitle, mode == 0 ? "Current / 1e-6A" : "Current / uA");
        const auto labels = p.TextsIn(p.r.m_crLabel, mark);
        // Labels run from the top: 5.0 down to 0 in steps of 0.5, on the left of the frame.
        ASSERT_EQ(labels.size(), 11u);
        EXPECT_EQ(labels.front().first, "5.0");
        EXPECT_EQ(labels[1].first, "4.5");
        EXPECT_EQ(labels.back().first, "0");
        EXPECT_EQ(labels.front().second.x, 1850);
        // Ten steps of 0.5 share the frame height of 7500, so neighbours are 750 apart. The
        // difference is negative because logical Y grows upwards and the labels are made from the
        // top down.
        EXPECT_EQ(labels[1].second.y - labels[0].second.y, -750);
    }
}

// The span of 1.3 gives steps of 0.1. X halves the count and takes steps of 0.2, so its maximum
// has to move from 0.7 to the next multiple, 0.8, for 8 labels. Y keeps 0.1, where 0.7 already is
// a multiple, for 13 steps and 14 labels.
TEST(GraphRendererAxes, StraddlingRangeHalvesCountsOnXButNotOnY)
{
    Pass p;
    p.r.m_nTechnique = 4;
    p.r.m_fXMin = p.r.m_fYMin = -0.6f;
    p.r.m_fXMax = p.r.m_fYMax = 0.7f;
    p.Begin();
    size_t mark = p.Mark();
    p.r.DrawXAxis(&p.dc);
    EXPECT_FLOAT_EQ(p.r.m_fXMin, -0.6f);
    EXPECT_FLOAT_EQ(p.r.m_fXMax, 0.8f);
    EXPECT_EQ(Strings(p.TextsIn(p.r.m_crLabel, mark)),
              (std::vector<std::string>{"-0.6", "-0.4", "-0.2", "0", "0.2", "0.4", "0.6", "0.8"}));
    // The mark is moved on here; otherwise the X labels would be mixed into the Y list.
    mark = p.Mark();
    p.r.DrawYAxis(&p.dc);
    EXPECT_FLOAT_EQ(p.r.m_fYMin, -0.6f);
    EXPECT_FLOAT_EQ(p.r.m_fYMax, 0.7f);
    const auto y = Strings(p.TextsIn(p.r.m_crLabel, mark));
    ASSERT_EQ(y.size(), 14u);
    EXPECT_EQ(y.front(), "0.7");
    EXPECT_EQ(y.back(), "-0.6");
}

// Reversal changes which value stands at which place, not the places: the first label is still
// made at the left edge, 2000, but now shows 0.8 and the one at 9500 shows -0.2.
TEST(GraphRendererAxes, ReversedXAxisLabelsRunFromTheMaximum)
{
    Pass p;
    p.r.m_nTechnique = 0;
    p.r.m_bXReversed = true;
    p.r.m_fXMin = -0.2f;
    p.r.m_fXMax = 0.8f;
    p.Begin();
    const size_t mark = p.Mark();
    p.r.DrawXAxis(&p.dc);
    const auto labels = p.TextsIn(p.r.m_crLabel, mark);
    ASSERT_EQ(labels.size(), 11u);
    EXPECT_EQ(labels.front().first, "0.8");
    EXPECT_EQ(labels.front().second.x, 2000);
    EXPECT_EQ(labels.back().first, "-0.2");
    EXPECT_EQ(labels.back().second.x, 9500);
}

// The plotted numbers are logarithms already, so no scale factor or prefix appears in either
// title. The X span of 6 takes 12 steps of 0.5, hence 13 labels, and the third is -1 + 2 * 0.5 =
// 0.
TEST(GraphRendererAxes, LogFrequencyAxisOfImpedance)
{
    Pass p;
    p.r.m_nTechnique = 14;
    p.r.m_nPlotKind = 1; // Bode: log |Z| against log frequency
    p.r.m_fXMin = -1;
    p.r.m_fXMax = 5;
    p.r.m_fYMin = 0.5f;
    p.r.m_fYMax = 3.2f;
    p.Begin();
    size_t mark = p.Mark();
    p.r.DrawXAxis(&p.dc);
    EXPECT_EQ(p.r.m_strXTitle, "log (Freq/Hz)");
    EXPECT_FLOAT_EQ(p.r.m_fXMin, -1);
    EXPECT_FLOAT_EQ(p.r.m_fXMax, 5);
    const auto x = Strings(p.TextsIn(p.r.m_crLabel, mark));
    ASSERT_EQ(x.size(), 13u);
    EXPECT_EQ(x.front(), "-1.0");
    EXPECT_EQ(x[2], "0");
    EXPECT_EQ(x.back(), "5.0");
    mark = p.Mark();
    p.r.DrawYAxis(&p.dc);
    EXPECT_EQ(p.r.m_strYTitle, "log (Z/ohm)");
    // Span 2.7 takes steps of 0.3: the ends move out to 0.3 and 3.3.
    EXPECT_FLOAT_EQ(p.r.m_fYMin, 0.3f);
    EXPECT_FLOAT_EQ(p.r.m_fYMax, 3.3f);
    const auto y = Strings(p.TextsIn(p.r.m_crLabel, mark));
    EXPECT_EQ(y.front(), "3.3");
    EXPECT_EQ(y.back(), "0.3");
}

// The span of 0.0008 takes steps of 0.0001, which makes 9 labelled positions. Drawing every other
// one leaves 5, so neighbouring texts do not run into each other.
TEST(GraphRendererAxes, LongXLabelsLoseTrailingZeroAndEveryOtherLabel)
{
    Pass p;
    p.r.m_nTechnique = 4;
    p.r.m_fXMin = -0.5009f;
    p.r.m_fXMax = -0.5001f;
    p.Begin();
    const size_t mark = p.Mark();
    p.r.DrawXAxis(&p.dc);
    // Five decimals ("-0.50090") lose their last zero; from the first long label on only
    // every other label is drawn.
    EXPECT_EQ(Strings(p.TextsIn(p.r.m_crLabel, mark)),
              (std::vector<std::string>{"-0.5009", "-0.5007", "-0.5005", "-0.5003", "-0.5001"}));
}

// Ten labelled X intervals have nine inner positions, 750 apart from 2750 to 8750. The positions
// 2000 and 9500 are missing from the list because no grid line is drawn on the frame's own sides.
TEST(GraphRendererAxes, GridLinesFallOnLabelledTicks)
{
    Pass p;
    p.r.m_nGridStyle = 5;
    p.r.m_nTechnique = 0;
    p.r.m_fXMin = -0.2f;
    p.r.m_fXMax = 0.8f;
    p.r.m_fYMin = -3e-6f;
    p.r.m_fYMax = 7e-6f;
    p.Begin();
    p.r.DrawXAxis(&p.dc);
    // The mark after DrawXAxis is enough even for the vertical lines, since the whole grid is
    // drawn by DrawYAxis.
    const size_t mark = p.Mark();
    p.r.DrawYAxis(&p.dc);
    std::vector<int> vertical;
    int horizontal = 0;
    for (const GfxRecord& rec : p.Since(mark)) {
        if (rec.kind != GfxRecord::Kind::Polyline || rec.state.pen.color != p.r.m_crGrid) continue;
        if (rec.logical[0].x == rec.logical[1].x) vertical.push_back(rec.logical[0].x);
        else ++horizontal;
    }
    EXPECT_EQ(vertical, (std::vector<int>{2750, 3500, 4250, 5000, 5750, 6500, 7250, 8000, 8750}));
    EXPECT_GT(horizontal, 0);
}

// With this style the grid consists of single pixels, so a polyline must not carry the grid
// colour. Polylines of the frame and the ticks are still present and are told apart by their pen.
TEST(GraphRendererAxes, GridStyleZeroDrawsOnlyDots)
{
    Pass p;
    p.r.m_nGridStyle = 0;
    p.r.m_fXMin = -0.2f;
    p.r.m_fXMax = 0.8f;
    p.Begin();
    p.r.DrawXAxis(&p.dc);
    const size_t mark = p.Mark();
    p.r.DrawYAxis(&p.dc);
    int pixels = 0;
    for (const GfxRecord& rec : p.Since(mark)) {
        if (rec.kind == GfxRecord::Kind::Pixel) {
            EXPECT_EQ(rec.color, p.r.m_crGrid);
            ++pixels;
        }
        if (rec.kind == GfxRecord::Kind::Polyline) {
            EXPECT_NE(rec.state.pen.color, p.r.m_crGrid);
        }
    }
    EXPECT_GT(pixels, 0);
}

TEST(GraphRendererAxes, YTitleIsRotatedToReadUpwardsBesideTheLabels)
{
    Pass p;
    p.Begin();
    p.Axes();
    bool found = false;
    for (const GfxRecord& rec : p.backend.Records()) {
        // The comparison works because m_strYTitle holds the joined title and unit once DrawYAxis
        // has run, which is the text that was drawn.
        if (rec.kind != GfxRecord::Kind::Text || rec.text.text != p.r.m_strYTitle) continue;
        found = true;
        EXPECT_DOUBLE_EQ(rec.text.font.angleDegrees, 90.0);
        EXPECT_LT(rec.logical[0].x, 2000 - 600);
        // The title's extent along Y is centred near the frame's middle.
        const double len = rec.text.width * 10000.0 / 480;
        // Rotated by 90 degrees the text runs upwards from its reference point, so its middle lies
        // half a length above that point. The frame's middle is (2000 + 9500) / 2 = 5750.
        const double mid = rec.logical[0].y + len / 2;
        EXPECT_NEAR(mid, 5750 - 200, 600);
    }
    EXPECT_TRUE(found);
}

// For technique 35 DrawYAxis leaves at once. The range is set the wrong way round, 3 to 2, on
// purpose: a normal pass would mend it, so finding 3 unchanged shows that the range code was not
// entered.
TEST(GraphRendererAxes, SquareWaveGalvanometryHasNoYAxis)
{
    Pass p;
    p.r.m_nTechnique = 35;
    p.r.m_fYMin = 3;
    p.r.m_fYMax = 2;
    p.Begin();
    p.r.DrawXAxis(&p.dc);
    const size_t mark = p.Mark();
    p.r.DrawYAxis(&p.dc);
    EXPECT_TRUE(p.Since(mark).empty());
    EXPECT_FLOAT_EQ(p.r.m_fYMin, 3);
    EXPECT_EQ(p.dc.GetTextAlign(), platform::TA_LEFT | platform::TA_TOP);
}

// With m_bDrawAxes off, DrawXAxis still settles the range, here 0.03 .. 0.97 widened to 0 .. 1,
// but makes no record and does not join the unit to the title. A caller can thus fix the range
// without painting.
TEST(GraphRendererAxes, WithoutDrawAxesOnlyTheRangeChanges)
{
    Pass p;
    p.r.m_fXMin = 0.03f;
    p.r.m_fXMax = 0.97f;
    p.Begin();
    // Switched off after Begin so that the title has its table text when it is copied on the next
    // line.
    p.r.m_bDrawAxes = false;
    const std::string title = p.r.m_strXTitle;
    const size_t mark = p.Mark();
    p.r.DrawXAxis(&p.dc);
    EXPECT_TRUE(p.Since(mark).empty());
    EXPECT_EQ(p.r.m_strXTitle, title);
    EXPECT_FLOAT_EQ(p.r.m_fXMin, 0);
    EXPECT_FLOAT_EQ(p.r.m_fXMax, 1);
}

// Covers empty, equal, swapped and non-finite ends, and ranges at the limits of float: 3e38 -
// (-3e38) = 6e38 overflows a float, and 1e-38 is below the smallest normal one. Points are divided
// by the span later, so low must end strictly below high.
TEST(GraphRendererAxes, DegenerateRangesEndWithAUsableRange)
{
    struct Case {
        float lo, hi;
    };
    const Case cases[] = {{0, 0},       {1, 1},        {-2e-9f, -2e-9f}, {5, -5},         {kNaN, 1},
                          {kNaN, kNaN}, {-kInf, kInf}, {1e38f, 3e38f},   {-3e38f, 3e38f}, {1e-38f, 2e-38f}};
    for (const Case& c : cases) {
        for (bool axisX : {true, false}) {
            Pass p;
            p.r.m_fXMin = p.r.m_fYMin = c.lo;
            p.r.m_fXMax = p.r.m_fYMax = c.hi;
            p.Begin();
            p.Axes();
            const float lo = axisX ? p.r.m_fXMin : p.r.m_fYMin;
            const float hi = axisX ? p.r.m_fXMax : p.r.m_fYMax;
            EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi)) << c.lo << " " << c.hi;
            EXPECT_LT(lo, hi) << c.lo << " " << c.hi;
            // Bounds the work as well as the result: a step that is too small against the ends
            // would otherwise show up as an endless or huge tick loop.
            EXPECT_LT(p.backend.Records().size(), 2000u);
        }
    }
}

// m_nXMinorDivisions counts the ticks between two labels, not the parts: 1 tick makes 2 parts, and
// 4 labelled intervals make 4 * 2 = 8. The labels are then 1 / 4 = 0.25 apart.
TEST(GraphRendererAxes, DivisionOptionsGiveThatManyLabelledIntervals)
{
    Pass p;
    p.r.m_fXMin = 0;
    p.r.m_fXMax = 1;
    p.r.m_nXDivisions = 4;
    p.r.m_nXMinorDivisions = 1;
    p.Begin();
    const size_t mark = p.Mark();
    p.r.DrawXAxis(&p.dc);
    EXPECT_EQ(p.r.m_nXMinorPerMajor, 2);
    EXPECT_EQ(p.r.m_nXIntervals, 8);
    EXPECT_EQ(Strings(p.TextsIn(p.r.m_crLabel, mark)), (std::vector<std::string>{"0", "0.25", "0.50", "0.75", "1.00"}));

    // A corrupt division count neither hangs nor draws millions of ticks.
    Pass q;
    q.r.m_nXDivisions = 2000000000;
    q.r.m_nXMinorDivisions = 2000000000;
    q.Begin();
    q.Axes();
    EXPECT_LT(q.backend.Records().size(), 40000u);
}

// --- Curves --------------------------------------------------------------------------------

// A pass with a CV range (-0.2 .. 0.8 V, 0 .. 5 uA) ready for a curve.
struct CurvePass : Pass {
    // The order matters. Axes must run first, as it settles the range that PlotPoint maps with.
    // Colour and style must be set before UpdateCurvePens and PrepareCurveStyle, which turn them
    // into pens and marker shapes. The raised pen makes the first point a move without a line.
    explicit CurvePass(int style = 0)
    {
        r.m_nTechnique = 0;
        r.m_fXMin = -0.2f;
        r.m_fXMax = 0.8f;
        r.m_fYMin = 0;
        r.m_fYMax = 5e-6f;
        Begin();
        Axes();
        r.m_bDrawAxes = false;
        r.m_crCurve = RGB(0, 0, 255);
        r.m_nCurveStyle = style;
        r.m_bPenUp = true;
        r.UpdateCurvePens(&dc);
        r.PrepareCurveStyle(&dc);
    }
    // Lines carry the curve colour in the selected pen, pixels and fills in the record's own
    // colour, so both are looked at. Blue is used by nothing else in the pass.
    std::vector<GfxRecord> CurveRecords(size_t mark) const
    {
        std::vector<GfxRecord> out;
        for (const GfxRecord& rec : Since(mark))
            if (rec.state.pen.color == RGB(0, 0, 255) || rec.color == RGB(0, 0, 255)) out.push_back(rec);
        return out;
    }
};

// Each point after the first makes its own record, a line from the previous point, so three points
// give two. The centre is half of both ranges: 2000 + 0.5 * 7500 = 5750, which is pixel 5750 * 640
// / 10000 = 368 across and 480 - 5750 * 480 / 10000 = 204 down.
TEST(GraphRendererCurves, PointsMapToDevicePositions)
{
    CurvePass p;
    const size_t mark = p.Mark();
    p.r.PlotPoint(&p.dc, -0.2f, 0);      // lower-left corner of the frame
    p.r.PlotPoint(&p.dc, 0.3f, 2.5e-6f); // centre
    p.r.PlotPoint(&p.dc, 0.8f, 5e-6f);   // upper-right corner
    const auto recs = p.CurveRecords(mark);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].device, (std::vector<Point>{{128, 384}, {368, 204}}));
    EXPECT_EQ(recs[1].device, (std::vector<Point>{{368, 204}, {608, 24}}));
    EXPECT_EQ(recs[0].logical, (std::vector<Point>{{2000, 2000}, {5750, 5750}}));

    // Reversed axes mirror the points inside the frame.
    CurvePass q;
    // PlotPoint reads the flags at each call, so setting them after the axes are drawn is enough.
    // A quarter of either range then lies at 9500 - 0.25 * 7500 = 7625.
    q.r.m_bXReversed = q.r.m_bYReversed = true;
    const size_t m2 = q.Mark();
    q.r.PlotPoint(&q.dc, -0.2f, 0);
    q.r.PlotPoint(&q.dc, 0.05f, 1.25e-6f);
    const auto rev = q.CurveRecords(m2);
    ASSERT_EQ(rev.size(), 1u);
    EXPECT_EQ(rev[0].logical, (std::vector<Point>{{9500, 9500}, {7625, 7625}}));
}

// A rejected point also raises the pen, so the next good one starts a new line and no line bridges
// the gap. That is why 0.2, 0.4 and 0.6, each with bad neighbours, leave no record at all.
TEST(GraphRendererCurves, BadPointsAreSkippedAndBreakTheLine)
{
    CurvePass p;
    const size_t mark = p.Mark();
    const float xs[] = {0.0f, 0.1f, kNaN, 0.2f, 0.3f, 1e30f, 0.4f, 0.5f, -kInf, 0.6f, 0.65f, 0.7f, 0.75f};
    // The value 5.0001e-6 is above the maximum by more than rounding and is rejected. At the lower
    // end of Y there is no tolerance: even -1e-30 counts as outside.
    const float ys[] = {1e-6f,      2e-6f, 1e-6f, 2e-6f,   kInf,  1e-6f, 1e-6f,
                        5.0001e-6f, 1e-6f, 1e-6f, -1e-30f, 2e-6f, 3e-6f};
    for (size_t i = 0; i < std::size(xs); ++i) p.r.PlotPoint(&p.dc, xs[i], ys[i]);
    const auto recs = p.CurveRecords(mark);
    // Segments: 0-0.1, then 0.6 has no partner (0.65 is below the range), 0.7-0.75.
    ASSERT_EQ(recs.size(), 2u);
    for (const GfxRecord& rec : recs) {
        for (const Point& d : rec.device) {
            EXPECT_GE(d.x, 128);
            EXPECT_LE(d.x, 608);
            EXPECT_GE(d.y, 24);
            EXPECT_LE(d.y, 384);
        }
    }
    EXPECT_NEAR(recs[1].logical[0].x, 2000 + 6750, 1);

    // X just beyond the maximum (less than a millionth of the span) is drawn at the edge.
    CurvePass q;
    const size_t m2 = q.Mark();
    q.r.PlotPoint(&q.dc, 0.7f, 1e-6f);
    // The excess is 4e-7 on a span of 1.0, and the drawn position is held at 9500 so the line does
    // not leave the frame.
    q.r.PlotPoint(&q.dc, 0.8000004f, 1e-6f);
    const auto edge = q.CurveRecords(m2);
    ASSERT_EQ(edge.size(), 1u);
    EXPECT_EQ(edge[0].logical[1].x, 9500);
}

TEST(GraphRendererCurves, NoPointsDrawOnlyTheAxes)
{
    CurvePass p;
    // Searches from record 0, so background, axes, ticks and texts are all included.
    EXPECT_TRUE(p.CurveRecords(0).empty());
    // The frame box is there.
    bool frame = false;
    for (const GfxRecord& rec : p.backend.Records())
        if (rec.kind == GfxRecord::Kind::Polyline && rec.state.pen.color == p.r.m_crAxis &&
            rec.logical == std::vector<Point>{{2000, 2000}, {2000, 9500}})
            frame = true;
    EXPECT_TRUE(frame);
}

// The half height is taken in logical units and the half width is corrected for the shape of the
// device: on 800 x 400 a logical unit is twice as wide as high in pixels, so 30 becomes 30 * 400 /
// 800 = 15.
TEST(GraphRendererCurves, MarkersAreSquareOnAWideDevice)
{
    Pass p;
    p.r.m_nCurveWidth = 2;
    p.r.m_nDeviceWidth = 800;
    p.r.m_nDeviceHeight = 400;
    p.r.m_nCurveStyle = 4;
    p.r.PrepareCurveStyle(&p.dc);
    EXPECT_EQ(p.r.m_nMarkerHalfHeight, 30);
    EXPECT_EQ(p.r.m_nMarkerHalfWidth, 15);
    p.r.m_nDeviceWidth = 0; // a zero-sized pane does not divide by zero
    p.r.PrepareCurveStyle(&p.dc);
    EXPECT_GE(p.r.m_nMarkerHalfWidth, 0);
}

// In the table a point count of 0 means that the count is not checked. Outlines drawn as a
// polyline repeat their first corner, so the box of style 4 has 5 points where the polygon of
// style 7 has 4; a polygon closes itself.
TEST(GraphRendererCurves, PointStylesDrawTheirShapes)
{
    struct Case {
        int style;
        GfxRecord::Kind kind;
        size_t points;
        int fillMode;
    };
    const Case cases[] = {
        {1, GfxRecord::Kind::Pixel, 0, platform::ALTERNATE},
        {2, GfxRecord::Kind::Arc, 0, platform::ALTERNATE},
        {3, GfxRecord::Kind::Ellipse, 0, platform::WINDING},
        {4, GfxRecord::Kind::Polyline, 5, platform::ALTERNATE},
        {5, GfxRecord::Kind::FillRect, 0, platform::WINDING},
        {6, GfxRecord::Kind::Polyline, 5, platform::ALTERNATE},
        {7, GfxRecord::Kind::Polygon, 4, platform::WINDING},
        {8, GfxRecord::Kind::Polyline, 4, platform::ALTERNATE},
        {9, GfxRecord::Kind::Polygon, 3, platform::WINDING},
        {10, GfxRecord::Kind::Polyline, 11, platform::ALTERNATE},
        {11, GfxRecord::Kind::Polygon, 5, platform::WINDING},
        {12, GfxRecord::Kind::Polyline, 2, platform::ALTERNATE},
        {13, GfxRecord::Kind::Polyline, 2, platform::ALTERNATE},
        {14, GfxRecord::Kind::Polyline, 2, platform::ALTERNATE},
    };
    for (const Case& c : cases) {
        CurvePass p(c.style);
        EXPECT_EQ(p.dc.GetPolyFillMode(), c.fillMode) << c.style;
        const size_t mark = p.Mark();
        p.r.PlotPoint(&p.dc, 0.3f, 2.5e-6f);
        // The caller's opaque text keeps its background colour after any marker.
        EXPECT_EQ(p.dc.GetBkColor(), p.r.m_crBackground) << c.style;
        // All records are taken, not only those in the curve colour, so anything a marker draws
        // too much shows up in the count below.
        const auto recs = p.Since(mark);
        ASSERT_FALSE(recs.empty()) << c.style;
        EXPECT_EQ(recs[0].kind, c.kind) << c.style;
        if (c.points > 0) {
            EXPECT_EQ(recs[0].device.size(), c.points) << c.style;
        }
        // Styles 12 and 13 are made of two separate strokes and style 14 of three; the remaining
        // shapes are one record each.
        const size_t expectedRecords = c.style == 12 || c.style == 13 ? 2 : c.style == 14 ? 3 : 1;
        EXPECT_EQ(recs.size(), expectedRecords) << c.style;
    }
    // The star's outer point is b above the centre; the filled star is the pentagram.
    CurvePass star(11);
    // Logical Y points up, so the tip has a positive offset. The offsets in m_ptMarker are
    // relative to the plotted point.
    EXPECT_EQ(star.r.m_ptMarker[0], (Point{0, star.r.m_nMarkerHalfHeight}));

    // Style 15 draws nothing and leaves the pen state alone.
    CurvePass none(15);
    const platform::Pen pen = none.dc.GetCurrentPen();
    const size_t mark = none.Mark();
    none.r.PlotPoint(&none.dc, 0.3f, 2.5e-6f);
    EXPECT_TRUE(none.Since(mark).empty());
    EXPECT_EQ(none.dc.GetCurrentPen(), pen);
}

// A line curve whose points all land on one device position (the Nyquist plot of a pure
// resistor: Z' the same and Z'' 0 at every frequency) draws lines of no length, which show
// nothing: the position gets a circle in the curve pen. A curve that moves, a single point
// and a two-point bar get none.
TEST(GraphRendererCurves, ALineThatNeverMovesIsMarkedByACircle)
{
    // Here circle tells whether EndPolyline is expected to leave an arc.
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> points;
        bool circle;
    };
    const Case cases[] = {
        {"resistor", {{0.3f, 2.5e-6f}, {0.3f, 2.5e-6f}, {0.3f, 2.5e-6f}, {0.3f, 2.50001e-6f}}, true},
        {"moving", {{0.3f, 2.5e-6f}, {0.3f, 2.5e-6f}, {0.5f, 3e-6f}}, false},
        {"single point", {{0.3f, 2.5e-6f}}, false},
        {"two-point bar", {{0.3f, 2.5e-6f}, {0.3f, 2.5e-6f}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurvePass p;
        const size_t mark = p.Mark();
        for (const auto& [x, y] : c.points) p.r.PlotPoint(&p.dc, x, y);
        // Whether the curve ever moved is known only when it ends, since any later point could
        // still give it a visible length.
        p.r.EndPolyline(&p.dc);
        std::vector<GfxRecord> arcs;
        for (const GfxRecord& rec : p.CurveRecords(mark))
            if (rec.kind == GfxRecord::Kind::Arc) arcs.push_back(rec);
        ASSERT_EQ(arcs.size(), c.circle ? 1u : 0u);
        if (!c.circle) continue;
        // Centred on the point (0.3 V, 2.5 uA is the frame's centre, device (368, 204)), a
        // full circle a few pixels wide.
        const platform::Rect& b = arcs[0].box;
        EXPECT_NEAR((b.left + b.right) / 2.0, 368, 1);
        EXPECT_NEAR((b.top + b.bottom) / 2.0, 204, 1);
        EXPECT_GE(b.right - b.left, 3);
        EXPECT_LE(b.right - b.left, 40);
        // Ending it again draws nothing more.
        const size_t again = p.Mark();
        p.r.EndPolyline(&p.dc);
        EXPECT_TRUE(p.Since(again).empty());
    }
}

// The pen is ten logical units wide for each unit of m_nCurveWidth, so 2 gives 20.
TEST(GraphRendererCurves, FourierSpectrumIsALineInTheCurvePen)
{
    Pass p;
    p.r.m_bFourier = true;
    p.r.m_nCurveWidth = 2;
    p.r.m_crCurve = RGB(0, 0, 255);
    p.Begin();
    p.Axes();
    p.r.UpdateCurvePens(&p.dc);
    p.r.PrepareCurveStyle(&p.dc);
    EXPECT_EQ(p.dc.GetCurrentPen().Desc().width, 20);
    EXPECT_EQ(p.dc.GetCurrentPen().Desc().color, RGB(0, 0, 255));
}

// Mode 1 only moves the current position to the point. Mode 2 draws from there in a colour of its
// own and then puts the curve pen back, so the two together draw one segment at a time.
TEST(GraphRendererCurves, PointDrawModes)
{
    CurvePass p;
    const platform::Pen curvePen = p.dc.GetCurrentPen();
    const size_t mark = p.Mark();
    g_nPointDrawMode = 1;
    p.r.PlotPoint(&p.dc, 0.0f, 1e-6f);
    p.r.PlotPoint(&p.dc, 0.3f, 2.5e-6f);
    EXPECT_TRUE(p.Since(mark).empty());
    EXPECT_EQ(p.dc.GetCurrentPosition(), (Point{5750, 5750}));
    g_nPointDrawMode = 2;
    // Lowered by hand so that the next point is joined to the current position; with the pen up it
    // would only move there.
    p.r.m_bPenUp = false;
    p.r.PlotPoint(&p.dc, 0.55f, 2.5e-6f);
    // The mode is a global and outlives this test. It is reset before the ASSERT below, which
    // returns at once on failure and would leave mode 2 on for the tests that follow.
    g_nPointDrawMode = 0;
    const auto recs = p.Since(mark);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].logical[0], (Point{5750, 5750}));
    EXPECT_EQ(recs[0].state.pen.color, RGB(0, 63, 63));
    EXPECT_EQ(p.dc.GetCurrentPen(), curvePen);
}

// Pen, brush and font are selected before Begin, so these are what CreatePens finds in the
// context. The pass then selects its own, style 9 included for its filled marker, and DeletePens
// has to put all three back.
TEST(GraphRendererPass, DeletePensGivesTheDcItsObjectsBack)
{
    Pass p;
    const platform::Pen pen(platform::PS_DASH, 3, RGB(1, 2, 3));
    const platform::Brush brush(RGB(4, 5, 6));
    platform::LogFont lf;
    lf.height = -77;
    const platform::Font font(lf);
    p.dc.SelectObject(pen);
    p.dc.SelectObject(brush);
    p.dc.SelectObject(font);
    p.Begin();
    p.Axes();
    p.r.m_nCurveStyle = 9;
    p.r.UpdateCurvePens(&p.dc);
    p.r.PrepareCurveStyle(&p.dc);
    p.r.PlotPoint(&p.dc, 0.5f, 0);
    p.r.DeletePens(&p.dc);
    EXPECT_EQ(p.dc.GetCurrentPen(), pen);
    EXPECT_EQ(p.dc.GetCurrentBrush(), brush);
    EXPECT_EQ(p.dc.GetCurrentFont(), font);
}

// The height of -10 becomes -10 * 20 = -200; the sign is kept. Escapement is counted in tenths of
// a degree, so 900 is a title reading upwards.
TEST(GraphRendererPass, PrintingScalesFontsByTwenty)
{
    Pass p;
    p.r.m_bPrinting = true;
    p.r.m_nPrintYTitleDir = 0;
    p.r.m_lfLabel.height = -10;
    p.Begin();
    EXPECT_EQ(p.r.m_nFontScale, 20);
    EXPECT_EQ(p.r.m_pFontLabel.Desc().height, -200);
    EXPECT_EQ(p.r.m_pFontTitleY.Desc().escapement, 900);
}

// The box is three separate lines: bottom from right to left, left side upwards, top from left to
// right. The comparison covers order and direction, so drawing the same sides in another order
// fails.
TEST(GraphRendererPass, DrawFrameBoxLeavesTheRightEdgeOut)
{
    Pass p;
    p.Begin();
    const size_t mark = p.Mark();
    p.r.DrawFrameBox(&p.dc);
    std::vector<std::vector<Point>> lines;
    for (const GfxRecord& rec : p.Since(mark))
        if (rec.kind == GfxRecord::Kind::Polyline) lines.push_back(rec.logical);
    EXPECT_EQ(lines, (std::vector<std::vector<Point>>{
                         {{9500, 2000}, {2000, 2000}}, {{2000, 2000}, {2000, 9500}}, {{2000, 9500}, {9500, 9500}}}));
}

// --- Titles --------------------------------------------------------------------------------

TEST(GraphRendererTitles, TitleTable)
{
    // Each case changes only what its setup names and leaves the rest at the defaults of a new
    // renderer. A plain function pointer is enough for the setups because the lambdas capture
    // nothing.
    struct Case {
        const char* name;
        void (*setup)(CGraphRenderer&);
        const char *xt, *xu, *yt, *yu;
    };
    const Case cases[] = {
        {"cv", [](CGraphRenderer&) {}, "Potential", "V", "Current", "A"},
        {"cv ref",
         [](CGraphRenderer& r) {
             r.m_bShowReference = true;
             r.m_strReference = "Ag/AgCl";
         },
         "Potential", "V vs Ag/AgCl", "Current", "A"},
        {"cv empty ref", [](CGraphRenderer& r) { r.m_bShowReference = true; }, "Potential", "V", "Current", "A"},
        {"cv vs time", [](CGraphRenderer& r) { r.m_bSweepAgainstTime = true; }, "Time", "sec", "Current", "A"},
        {"cv vs time live",
         [](CGraphRenderer& r) {
             // The second flag overrules the first: the sweep is still marked as plotted against
             // time, but the title goes back to the potential.
             r.m_bSweepAgainstTime = true;
             r.m_bNoSweepTimeTitle = true;
         },
         "Potential", "V", "Current", "A"},
        {"nyquist", [](CGraphRenderer& r) { r.m_nTechnique = 14; }, "Z'", "ohm", "-Z\"", "ohm"},
        {"cp kind 2",
         [](CGraphRenderer& r) {
             // The reference electrode belongs to the potential unit, so it also appears for this
             // technique. The quantity on Y has its unit inside the title text, and the unit
             // string stays empty.
             r.m_nTechnique = 15;
             r.m_nPlotKind = 2;
             r.m_bShowReference = true;
             r.m_strReference = "SCE";
         },
         "Potential", "V vs SCE", "dt/dE (s/V)", ""},
        {"cv derivative cd",
         [](CGraphRenderer& r) {
             // Current density has no effect on the derivative's unit, which stays "A/s" without
             // an area.
             r.m_bDerivative1 = true;
             r.m_bCurrentDensity = true;
         },
         "Potential", "V", "Derivative", "A/s"},
        {"integral and derivative",
         [](CGraphRenderer& r) {
             // With both flags set neither is followed, and the title is that of the untreated
             // curve.
             r.m_bDerivative1 = true;
             r.m_bIntegral = true;
         },
         "Potential", "V", "Current", "A"},
        {"lower pane cv qcm",
         [](CGraphRenderer& r) {
             r.m_nPane = 3;
             r.m_bQcm = true;
         },
         "Potential", "V", "Delta Freq", "Hz"},
        {"potential pane",
         [](CGraphRenderer& r) {
             r.m_bFourier = true;
             r.m_bPotentialPane = true;
         },
         "Frequency", "Hz", "Potetnial", "V"},
        {"fourier",
         [](CGraphRenderer& r) {
             r.m_bFourier = true;
             r.m_nFtPart = 2;
         },
         "Frequency", "Hz", "log (FT Imag Coefficient)", ""},
        {"tafel", [](CGraphRenderer& r) { r.m_nTechnique = 3; }, "Potential", "V", "log(Current/A)", ""},
        {"unlisted kind",
         [](CGraphRenderer& r) {
             // A plot kind without an entry falls back to the technique's basic title instead of
             // leaving the strings empty.
             r.m_nTechnique = 5;
             r.m_nPlotKind = 9;
         },
         "Potential", "V", "Charge", "C"},
        {"impt kind 14",
         [](CGraphRenderer& r) {
             r.m_nTechnique = 17;
             r.m_nPlotKind = 14;
         },
         "Time", "sec", "Cs", "F"},
        {"acv kind 4",
         [](CGraphRenderer& r) {
             r.m_nTechnique = 9;
             r.m_nPlotKind = 4;
         },
         "Potential", "V", "Resistance", " ohm"},
    };
    for (const Case& c : cases) {
        CGraphRenderer r;
        c.setup(r);
        r.SetAxisTitles();
        EXPECT_EQ(r.m_strXTitle, c.xt) << c.name;
        EXPECT_EQ(r.m_strXUnit, c.xu) << c.name;
        EXPECT_EQ(r.m_strYTitle, c.yt) << c.name;
        EXPECT_EQ(r.m_strYUnit, c.yu) << c.name;
    }
    // SetAxisTitles changes more than the strings: with the QCM flag on it also clears
    // m_bShowCurrent, so code that runs after it sees the flag off.
    CGraphRenderer r;
    r.m_bQcm = r.m_bShowCurrent = true;
    r.SetAxisTitles();
    EXPECT_FALSE(r.m_bShowCurrent);
}

// The user texts pass through the same joining as the table's. The X unit is appended as given; Y
// has no user unit, so only the scale factor follows the slash.
TEST(GraphRendererTitles, UserTitlesReplaceTheTable)
{
    Pass p;
    p.r.m_bUserXTitle = p.r.m_bUserYTitle = true;
    p.r.m_strXTitleUser = "E";
    p.r.m_strXUnitUser = "mV";
    p.r.m_strYTitleUser = "Flux";
    p.Begin();
    p.Axes();
    EXPECT_EQ(p.r.m_strXTitle, "E / mV");
    // The factor is 1e-7 and not 1e-6 because an exact power of ten takes the decade below.
    EXPECT_EQ(p.r.m_strYTitle, "Flux / 1e-7"); // -1e-6 .. 1e-6 is labelled -10 .. 10
}

// --- Scan images ---------------------------------------------------------------------------

TEST(GraphRendererImage, FrameKeepsTheAspectOfTheScanArea)
{
    // The image area is 7000 x 7000 on a square device. X spans 200 and Y 100, so the full width
    // is kept and the height becomes 7000 * 100 / 200 = 3500, centred on 5500: from 3750 to 7250.
    Pass p;
    p.r.m_nDeviceWidth = p.r.m_nDeviceHeight = 500;
    p.r.m_fXMin = 0;
    p.r.m_fXMax = 200;
    p.r.m_fYMin = 0;
    p.r.m_fYMax = 100;
    p.r.m_fValueMin = 0;
    p.r.m_fValueMax = 1e-9f;
    p.r.m_bNegativeCurrent = true;
    p.Begin();
    const size_t mark = p.Mark();
    p.r.DrawImageScale(&p.dc);
    EXPECT_EQ(p.r.m_nFrameLeft, 2000);
    EXPECT_EQ(p.r.m_nFrameRight, 9000);
    EXPECT_EQ(p.r.m_nFrameBottom, 3750);
    EXPECT_EQ(p.r.m_nFrameTop, 7250);

    const auto texts = Strings(p.TextsIn(p.r.m_crLabel, mark));
    // The ends of X come first, then Y from the top, then five values at quarters of the scale:
    // 0.25 * 1e-9 = 2.5e-10. m_bNegativeCurrent turns their sign in the text only; the value range
    // itself is given as 0 .. 1e-9.
    EXPECT_EQ(texts, (std::vector<std::string>{"0 um", "200 um", "100 um", "0 um", "0.00e+0 A", "-2.50e-10 A",
                                               "-5.00e-10 A", "-7.50e-10 A", "-1.00e-9 A"}));
    // The start values are the opposite ends of the logical plane, so the first band replaces
    // both.
    int bands = 0, top = 0, bottom = 10000;
    for (const GfxRecord& rec : p.Since(mark)) {
        if (rec.kind != GfxRecord::Kind::FillRect) continue;
        ++bands;
        // Both corners are compared because a rectangle may be recorded with either one on top.
        top = std::max(top, std::max(rec.logical[0].y, rec.logical[1].y));
        bottom = std::min(bottom, std::min(rec.logical[0].y, rec.logical[1].y));
    }
    // One band for each step of the colour map, 0 to 1279. The bar keeps the full height from 2000
    // up whatever the aspect of the image.
    EXPECT_EQ(bands, 1280);
    EXPECT_EQ(bottom, 2000);
    EXPECT_EQ(top, 9027);
    // Filling the bar and a cell leaves the text background as it was.
    p.r.DrawImageCell(&p.dc, 1, 1, 5e-10f);
    EXPECT_EQ(p.dc.GetBkColor(), p.r.m_crBackground);
}

// ColorMapColor returns nothing and leaves its result in m_crWork, so that field is read after
// each call. Steps run from 0 to 1279.
TEST(GraphRendererImage, ColourMaps)
{
    CGraphRenderer r;
    struct Case {
        int map, step;
        platform::COLORREF color;
    };
    for (const Case& c :
         {Case{0, 100, RGB(255, 100, 0)}, Case{0, 300, RGB(211, 255, 0)}, Case{0, 600, RGB(0, 255, 88)},
          Case{0, 800, RGB(0, 223, 255)}, Case{1, 500, RGB(108, 255, 108)}, Case{1, 900, RGB(251, 243, 150)},
          Case{2, 640, RGB(155, 155, 155)}, Case{4, 640, RGB(55, 255, 55)}}) {
        r.m_nColorMap = c.map;
        r.ColorMapColor(c.step);
        EXPECT_EQ(r.m_crWork, c.color) << c.map << " " << c.step;
    }
    // Steps off the scale take the colour of the nearer end in every map.
    for (const MapEnds& m : kMapEnds) {
        r.m_nColorMap = m.map;
        // The smallest int is included because it cannot be negated and overflows when anything is
        // subtracted from it; the step has to be limited before any arithmetic.
        for (int step : {0, -1, -5000, std::numeric_limits<int>::min()}) {
            // A colour that is neither end is put in first, so a map that writes nothing for such
            // a step is noticed.
            r.m_crWork = RGB(1, 2, 3);
            r.ColorMapColor(step);
            EXPECT_EQ(r.m_crWork, m.bottom) << m.map << " " << step;
        }
        for (int step : {1279, 1280, 5000, std::numeric_limits<int>::max()}) {
            r.m_crWork = RGB(1, 2, 3);
            r.ColorMapColor(step);
            EXPECT_EQ(r.m_crWork, m.top) << m.map << " " << step;
        }
    }
    // An unknown map leaves the colour as it was.
    r.m_nColorMap = 6;
    r.m_crWork = RGB(1, 2, 3);
    r.ColorMapColor(500);
    EXPECT_EQ(r.m_crWork, RGB(1, 2, 3));
}

TEST(GraphRendererImage, CellValuesOnAndOffTheScale)
{
    Pass p;
    p.r.m_nDeviceWidth = p.r.m_nDeviceHeight = 500;
    p.r.m_fXMin = 0;
    p.r.m_fXMax = 100;
    p.r.m_fYMin = 0;
    p.r.m_fYMax = 100;
    p.r.m_fScanStep = 10;
    // The scale starts above zero, so the test also depends on the minimum being subtracted before
    // the value is turned into a colour step.
    p.r.m_fValueMin = 2e-9f;
    p.r.m_fValueMax = 6e-9f;
    p.Begin();
    // Has to precede the cells: it settles the frame in which DrawImageCell places them.
    p.r.DrawImageScale(&p.dc);
    // The largest float below the maximum: its step must still come out as the last one, 1279, and
    // not as one beyond it.
    const float justBelowMax = std::nextafter(6e-9f, 0.0f);
    struct Case {
        float value;
        bool top;
    };
    for (const MapEnds& m : kMapEnds) {
        p.r.m_nColorMap = m.map;
        for (const Case& c :
             {Case{2e-9f, false}, Case{justBelowMax, true}, Case{6e-9f, true}, Case{7e-9f, true}, Case{1.0f, true},
              Case{kInf, true}, Case{1.9e-9f, false}, Case{-1.0f, false}, Case{-kInf, false}, Case{kNaN, false}}) {
            // The cell before is coloured from the middle of the scale, so a colour left
            // over from it would show.
            p.r.DrawImageCell(&p.dc, 3, 3, 4e-9f);
            const size_t mark = p.Mark();
            p.r.DrawImageCell(&p.dc, 4, 4, c.value);
            const platform::COLORREF want = c.top ? m.top : m.bottom;
            EXPECT_EQ(p.r.m_crWork, want) << m.map << " " << c.value;
            const auto recs = p.Since(mark);
            ASSERT_EQ(recs.size(), 1u);
            EXPECT_EQ(recs[0].kind, GfxRecord::Kind::FillRect);
            EXPECT_EQ(recs[0].color, want) << m.map << " " << c.value;
        }
    }
}

// Row 0 lies at the top of the frame and a cell grows downwards, so in logical units bottom is the
// smaller number. Column 0 starts at the left edge.
TEST(GraphRendererImage, CellsFollowTheScanDirection)
{
    Pass p;
    p.r.m_nDeviceWidth = p.r.m_nDeviceHeight = 500;
    p.r.m_fXMin = 0;
    p.r.m_fXMax = 100;
    p.r.m_fYMin = 0;
    p.r.m_fYMax = 100;
    p.r.m_fScanStep = 10;
    p.r.m_nColorMap = 0;
    p.Begin();
    p.r.DrawImageScale(&p.dc);
    p.r.DrawImageCell(&p.dc, 0, 0, 0);
    EXPECT_EQ(p.r.m_rcWork.left, 2000);
    EXPECT_EQ(p.r.m_rcWork.top, 9000);
    EXPECT_GT(p.r.m_rcWork.right, 2000);
    EXPECT_LT(p.r.m_rcWork.bottom, 9000);
    EXPECT_EQ(p.r.m_crWork, RGB(255, 0, 0));

    // Leftwards scan: the last column lands at the right edge and extends left.
    p.r.m_fScanX = -500;
    // Column 10 lies 10 * 10 = 100 um along the range, which is its full width, so its starting
    // edge falls exactly on 9000.
    p.r.DrawImageCell(&p.dc, 10, 0, 0);
    EXPECT_EQ(p.r.m_rcWork.left, 9000);
    EXPECT_LT(p.r.m_rcWork.right, 9000);

    // A value above the scale takes the top colour, not the previous cell's; a broken
    // grid draws nothing.
    p.r.DrawImageCell(&p.dc, 1, 1, 1e-9f * 0.5f);
    p.r.DrawImageCell(&p.dc, 2, 2, 1.0f);
    EXPECT_EQ(p.r.m_crWork, RGB(255, 0, 255));
    // A step of zero gives the cells no size and no place, so nothing may be painted.
    p.r.m_fScanStep = 0;
    const size_t mark = p.Mark();
    p.r.DrawImageCell(&p.dc, 2, 2, 0);
    EXPECT_TRUE(p.Since(mark).empty());
}

// --- Box view ------------------------------------------------------------------------------

// A pass on a device twice as wide as high, ready for the box of a 0..200 x 0..100 um scan
// with heights of 0..10 um. On this device the front face is 5000 / 2 = 2500 wide and 5000
// high; the back face is 0.8 of that (2000 x 4000) with its lower-left corner at
// (2000 + 1250, 2000 + 2500).
struct BoxPass : Pass {
    // Both faces list their corners in the same order: lower left, upper left, upper right, lower
    // right. Corner i of one face is thus joined to corner i of the other by a box edge.
    static constexpr Point kFront[4] = {{2000, 2000}, {2000, 7000}, {4500, 7000}, {4500, 2000}};
    static constexpr Point kBack[4] = {{3250, 4500}, {3250, 8500}, {5250, 8500}, {5250, 4500}};

    BoxPass()
    {
        // Replaces the 640 x 480 mapping that the base constructor has already set, so the face
        // sizes above hold for 800 x 400.
        r.SetPlotMapping(&dc, 0, 400, 800, 400);
        r.m_fXMin = 0;
        r.m_fXMax = 200;
        r.m_fYMin = 0;
        r.m_fYMax = 100;
        r.m_fValueMin = 0;
        r.m_fValueMax = 10;
        r.m_nImageKind = 2;
        r.m_crCurve = RGB(0, 0, 255);
        // Only the pens are made. The box picks its own titles from the image kind, so
        // SetAxisTitles is not needed here.
        r.CreatePens(&dc);
    }
    std::vector<GfxRecord> Lines(size_t mark) const
    {
        std::vector<GfxRecord> out;
        for (const GfxRecord& rec : Since(mark))
            if (rec.kind == GfxRecord::Kind::Polyline) out.push_back(rec);
        return out;
    }
};

TEST(GraphRendererBox, FacesEdgesDivisionsAndLabels)
{
    BoxPass p;
    const size_t mark = p.Mark();
    p.r.DrawImageBox3D(&p.dc);
    EXPECT_EQ(p.r.m_nBoxBackLeft, 3250);
    EXPECT_EQ(p.r.m_nBoxBackRight, 5250);
    EXPECT_EQ(p.r.m_nBoxBackBottom, 4500);
    EXPECT_EQ(p.r.m_nBoxBackTop, 8500);

    const auto lines = p.Lines(mark);
    // Two closed faces, four edges between them, and for each of the three axes 21 tick marks,
    // since 20 divisions have 21 ends.
    ASSERT_EQ(lines.size(), 2u + 4u + 3u * 21u);
    const auto closed = [](const Point* c) { return std::vector<Point>{c[0], c[1], c[2], c[3], c[0]}; };
    EXPECT_EQ(lines[0].logical, closed(BoxPass::kFront));
    EXPECT_EQ(lines[1].logical, closed(BoxPass::kBack));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines[2 + i].logical, (std::vector<Point>{BoxPass::kFront[i], BoxPass::kBack[i]}));
    EXPECT_EQ(lines[0].state.pen.color, p.r.m_crAxis);

    // The smaller Y range (one end 0) is widened to the X range's 200; labels at every other
    // of the 20 divisions.
    const float range[6] = {0, 200, 0, 200, 0, 10};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(p.r.m_fBoxRange[i], range[i]) << i;
    std::vector<std::string> want;
    for (int k = 0; k <= 200; k += 20) want.push_back(std::to_string(k));
    for (int k = 0; k <= 200; k += 20) want.push_back(std::to_string(k));
    for (int k = 0; k <= 10; ++k) want.push_back(std::to_string(k));
    const auto labels = p.TextsIn(p.r.m_crLabel, mark);
    EXPECT_EQ(Strings(labels), want);
    // Across labels hang below the front bottom edge; the depth labels run from the back
    // right corner to the front one; the up labels stand left of the front left edge.
    ASSERT_EQ(labels.size(), 33u);
    EXPECT_EQ(labels[0].second.x, 2000);
    EXPECT_LT(labels[0].second.y, 2000);
    EXPECT_EQ(labels[10].second.x, 4500);
    EXPECT_GT(labels[11].second.x, 5250);
    EXPECT_GT(labels[11].second.y, 4500);
    EXPECT_GT(labels[21].second.x, 4500);
    EXPECT_GT(labels[21].second.y, 2000);
    EXPECT_LT(labels[22].second.x, 2000);
    EXPECT_GT(labels[32].second.y, 7000);
    EXPECT_EQ(Strings(p.TextsIn(p.r.m_crTitle, mark)), (std::vector<std::string>{"X / um", "Y / um", "Height / um"}));
    // It ends as the Y axis does: the caller's text font, opaque black text.
    EXPECT_EQ(p.dc.GetCurrentFont().Desc().height, p.r.m_pFontText.Desc().height);
    EXPECT_EQ(p.dc.GetBkMode(), platform::OPAQUE);
}

// The image kind chooses the title; currentMode matters for kind 0 and impedanceKind for kind 3.
// An impedance kind without an entry, 9, gets the general "Impedance / Ohm".
TEST(GraphRendererBox, ValueTitlesAndUserTitles)
{
    struct Case {
        int kind, currentMode, impedanceKind;
        const char* title;
    };
    for (const Case& c :
         {Case{0, 0, 0, "Current / A"}, Case{0, 1, 0, "Distance / um"}, Case{1, 0, 0, "Potential / V"},
          Case{2, 0, 0, "Height / um"}, Case{3, 0, 0, "Log Z"}, Case{3, 0, 1, "Phase / deg"}, Case{3, 0, 2, "Z / Ohm"},
          Case{3, 0, 3, "Z' / Ohm"}, Case{3, 0, 4, "Z\" / Ohm"}, Case{3, 0, 9, "Impedance / Ohm"}}) {
        BoxPass p;
        p.r.m_nImageKind = c.kind;
        p.r.m_nImageCurrentMode = c.currentMode;
        p.r.m_nImageImpedanceKind = c.impedanceKind;
        const size_t mark = p.Mark();
        p.r.DrawImageBox3D(&p.dc);
        const auto titles = Strings(p.TextsIn(p.r.m_crTitle, mark));
        ASSERT_EQ(titles.size(), 3u);
        // Titles are drawn across, depth, up. These passes keep the default plot kind, which puts
        // the value on the up axis, so its title is the third.
        EXPECT_EQ(titles[2], c.title) << c.kind << " " << c.impedanceKind;
    }
    BoxPass p;
    p.r.m_bUserXTitle = p.r.m_bUserZTitle = true;
    p.r.m_strXTitleUser = "Width";
    p.r.m_strXUnitUser = "mm";
    p.r.m_strZTitleUser = "Signal";
    const size_t mark = p.Mark();
    p.r.DrawImageBox3D(&p.dc);
    // A user title without a unit is written alone, without a slash, and an axis without its flag
    // keeps the built-in text.
    EXPECT_EQ(Strings(p.TextsIn(p.r.m_crTitle, mark)), (std::vector<std::string>{"Width / mm", "Y / um", "Signal"}));
}

TEST(GraphRendererBox, RangesFollowPlotKindWideningAndReversal)
{
    struct Case {
        int kind;
        bool zReversed;
        float yMin, yMax;
        float range[6];
        const char* titles[3];
    };
    const Case cases[] = {
        {2, false, 0, 100, {0, 200, 0, 200, 0, 10}, {"X / um", "Y / um", "Height / um"}},
        {0, false, -100, 0, {0, 200, -200, 0, 0, 10}, {"X / um", "Y / um", "Height / um"}},
        {2, false, 5, 105, {0, 200, 5, 105, 0, 10}, {"X / um", "Y / um", "Height / um"}},
        {2, true, 0, 100, {0, 200, 0, 200, 10, 0}, {"X / um", "Y / um", "Height / um"}},
        {3, false, 0, 100, {0, 200, 0, 200, 0, 10}, {"Y / um", "X / um", "Height / um"}},
        {4, false, 0, 100, {0, 200, 0, 10, 0, 200}, {"X / um", "Height / um", "Y / um"}},
        {5, true, 0, 100, {10, 0, 0, 200, 0, 200}, {"Height / um", "X / um", "Y / um"}},
        {6, false, 0, 100, {0, 200, 0, 10, 0, 200}, {"Y / um", "Height / um", "X / um"}},
        {7, false, 0, 100, {0, 10, 0, 200, 0, 200}, {"Height / um", "Y / um", "X / um"}},
    };
    for (const Case& c : cases) {
        BoxPass p;
        p.r.m_nPlotKind = c.kind;
        p.r.m_bZReversed = c.zReversed;
        p.r.m_fYMin = c.yMin;
        p.r.m_fYMax = c.yMax;
        const size_t mark = p.Mark();
        p.r.DrawImageBox3D(&p.dc);
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(p.r.m_fBoxRange[i], c.range[i]) << c.kind << " " << i;
        EXPECT_EQ(Strings(p.TextsIn(p.r.m_crTitle, mark)),
                  (std::vector<std::string>{c.titles[0], c.titles[1], c.titles[2]}))
            << c.kind;
    }
    // With the value axis reversed its labels run from the top of the range.
    BoxPass p;
    p.r.m_bZReversed = true;
    const size_t mark = p.Mark();
    p.r.DrawImageBox3D(&p.dc);
    const auto labels = Strings(p.TextsIn(p.r.m_crLabel, mark));
    ASSERT_EQ(labels.size(), 33u);
    EXPECT_EQ(labels[22], "10");
    EXPECT_EQ(labels[32], "0");
}

// ProjectBoxPoint leaves its result in m_ptProjected and works with the ranges and the back face
// from DrawImageBox3D, which must therefore run first. A depth between the ends lies in proportion
// between the two faces.
TEST(GraphRendererBox, ProjectedPointsLieInTheBox)
{
    BoxPass p;
    p.r.DrawImageBox3D(&p.dc);
    // Range corners (across, depth, up) land on the box corners: depth 0 is the back face,
    // the top of the depth range the front face.
    struct Case {
        float a, d, u;
        Point at;
    };
    for (const Case& c :
         {Case{0, 0, 0, BoxPass::kBack[0]}, Case{0, 0, 10, BoxPass::kBack[1]}, Case{200, 0, 10, BoxPass::kBack[2]},
          Case{200, 0, 0, BoxPass::kBack[3]}, Case{0, 200, 0, BoxPass::kFront[0]}, Case{0, 200, 10, BoxPass::kFront[1]},
          Case{200, 200, 10, BoxPass::kFront[2]}, Case{200, 200, 0, BoxPass::kFront[3]},
          // The centre: halfway between the face centres (4250, 6500) and
          // (3250, 4500).
          Case{100, 100, 5, {3750, 5500}},
          // Bad numbers count as the start of their range.
          Case{kNaN, 200, kInf, BoxPass::kFront[0]}}) {
        p.r.ProjectBoxPoint(c.a, c.d, c.u);
        EXPECT_EQ(p.r.m_ptProjected, c.at) << c.a << " " << c.d << " " << c.u;
    }
}

// X and Y both span 90 so that neither is widened, and ten positions at a step of 10 reach exactly
// from one end to the other.
TEST(GraphRendererBox, ScanLines)
{
    BoxPass p;
    p.r.m_fXMax = 90;
    p.r.m_fYMax = 90;
    p.r.m_fValueMax = 9;
    p.r.m_fScanStep = 10;
    // Has to be repeated after each change of range or plot kind, because the scan lines are
    // projected with the values it stored.
    p.r.DrawImageBox3D(&p.dc);
    // Entry i is the height at position i along the line, so these values climb the whole value
    // range of 0 .. 9.
    p.r.m_afLine = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

    // Along X at row 3: depth 30 of 90 is a third of the way from the back; the values
    // rise with X, so the line runs from the bottom of that face's left edge to the top of
    // its right edge: (3250 - 1250 / 3, 4500 - 2500 / 3) to (5250 - 750 / 3, 8500 - 1500 / 3).
    size_t mark = p.Mark();
    p.r.DrawScanLine3D(&p.dc, 3, 0, 10);
    auto lines = p.Lines(mark);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].logical.size(), 10u);
    // 3250 - 416.7 rounds to 2833 and 4500 - 833.3 to 3667.
    EXPECT_EQ(lines[0].logical.front(), (Point{2833, 3667}));
    EXPECT_EQ(lines[0].logical.back(), (Point{5000, 8000}));
    EXPECT_EQ(lines[0].state.pen.color, RGB(0, 0, 255));

    // Along Y with rows running upwards (negative positions), at column 0 and height 0:
    // from the front left corner to the back one.
    p.r.m_fYMin = -90;
    p.r.m_fYMax = 0;
    // The sign gives the direction of the rows, so row 0 is at 0 and row 9 at -90. Zero is the end
    // of the depth range and hence the front, and the line runs backwards from there.
    p.r.m_fScanY = -500;
    p.r.DrawImageBox3D(&p.dc);
    std::fill(p.r.m_afLine.begin(), p.r.m_afLine.end(), 0.0f);
    mark = p.Mark();
    // With direction 1 the second argument is the fixed column and the entries of m_afLine are
    // taken as rows.
    p.r.DrawScanLine3D(&p.dc, 0, 1, 10);
    lines = p.Lines(mark);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].logical.size(), 10u);
    EXPECT_EQ(lines[0].logical.front(), BoxPass::kFront[0]);
    EXPECT_EQ(lines[0].logical.back(), BoxPass::kBack[0]);

    // Plot kind 3 puts X into depth: a line along X then runs from the back to the front.
    p.r.m_fYMin = 0;
    p.r.m_fYMax = 90;
    p.r.m_fScanY = 500;
    p.r.m_nPlotKind = 3;
    p.r.DrawImageBox3D(&p.dc);
    mark = p.Mark();
    p.r.DrawScanLine3D(&p.dc, 0, 0, 10);
    lines = p.Lines(mark);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].logical.front(), BoxPass::kBack[0]);
    EXPECT_EQ(lines[0].logical.back(), BoxPass::kFront[0]);

    // A value that is not a number breaks the line; a count beyond the values and an
    // unknown direction draw no more than there is.
    p.r.m_afLine[4] = kNaN;
    mark = p.Mark();
    p.r.DrawScanLine3D(&p.dc, 0, 0, 1000);
    lines = p.Lines(mark);
    // The count of 1000 is cut to the ten values held. Entry 4 is the bad one, which leaves 0 to 3
    // as a line of 4 points and 5 to 9 as a line of 5.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].logical.size(), 4u);
    EXPECT_EQ(lines[1].logical.size(), 5u);
    mark = p.Mark();
    p.r.DrawScanLine3D(&p.dc, 0, 2, 10);
    p.r.DrawScanLine3D(&p.dc, 0, 0, -5);
    EXPECT_TRUE(p.Since(mark).empty());
}

} // namespace
} // namespace qrx
