// The computations of the data file report and the time dependence: run time stamps against
// day numbers of an outside civil calendar, the time order, the CV segment range, the first
// peak in a window and the report texts written out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "processing/analysis/data_report.h"
#include "processing/proc_engine.h"

namespace qrx {
namespace {

// Day numbers from Python's datetime.date.toordinal() (1 January of year 1 is day 1).
struct Day {
    int y, m, d;
    // The 64-bit type carries the day arithmetic below: 1 March 1900 lies 45289 days before the
    // base day, and 45289 * 86400 = 3912969600 seconds does not fit a 32-bit int.
    int64_t ordinal;
} const kDays[] = {
    {2024, 2, 28, 738944}, {2024, 3, 1, 738946},   {2023, 2, 28, 738579}, {2023, 3, 1, 738580}, {2024, 12, 31, 739251},
    {2025, 1, 1, 739252},  {2026, 12, 14, 739964}, {2000, 2, 29, 730179}, {1900, 3, 1, 693655},
};

// Stamps are compared only as differences from a base day, so the test does not fix which moment
// RunTimeStamp counts from.
TEST(RunTimeStamp, CountsDaysOnTheCivilCalendar)
{
    const int64_t base = RunTimeStamp(2024, 2, 28, 0, 0, 0);
    for (const Day& d : kDays) {
        const int64_t s = RunTimeStamp(d.y, d.m, d.d, 13, 7, 9);
        // For 1 March 2024 the expected difference is 2 * 86400 + 47229 = 220029 s, where 47229 is
        // 13:07:09 in seconds. Days before the base give negative differences.
        EXPECT_EQ(s - base, (d.ordinal - 738944) * 86400 + 13 * 3600 + 7 * 60 + 9) << d.y << "-" << d.m << "-" << d.d;
    }
    // The three cases users meet: leap and plain Februaries, and the turn of a leap year.
    EXPECT_EQ(RunTimeStamp(2024, 3, 1, 0, 0, 0) - RunTimeStamp(2024, 2, 28, 0, 0, 0), 2 * 86400);
    // In a plain year 1 March follows 28 February directly, so one day is expected here against
    // two in 2024.
    EXPECT_EQ(RunTimeStamp(2023, 3, 1, 0, 0, 0) - RunTimeStamp(2023, 2, 28, 0, 0, 0), 86400);
    EXPECT_EQ(RunTimeStamp(2025, 1, 1, 0, 0, 0) - RunTimeStamp(2024, 12, 31, 0, 0, 0), 86400);
    // A month outside 1..12 counts as January.
    EXPECT_EQ(RunTimeStamp(2024, 0, 5, 0, 0, 0), RunTimeStamp(2024, 1, 5, 0, 0, 0));
    // Month 13 must not roll over into January of the next year; the year stays 2024.
    EXPECT_EQ(RunTimeStamp(2024, 13, 5, 0, 0, 0), RunTimeStamp(2024, 1, 5, 0, 0, 0));
}

TEST(SortByTime, OrdersRunsWhateverTheSelectionOrder)
{
    // The runs are given as 10:00:00, 10:05:30 and 9:58:00, so the earliest one stands last. The
    // values differ so that each can be followed to its new place.
    std::vector<TimePoint> p = {{RunTimeStamp(2024, 5, 6, 10, 0, 0), 1.0f},
                                {RunTimeStamp(2024, 5, 6, 10, 5, 30), -2.0f},
                                {RunTimeStamp(2024, 5, 6, 9, 58, 0), 3.0f}};
    SortByTime(p);
    // The seconds count from the first element, so the sort has to come before this call. From
    // 9:58:00 the later runs are 120 s and 450 s away.
    const std::vector<float> t = SecondsFromFirst(p);
    EXPECT_EQ(t, (std::vector<float>{0, 120, 450}));
    EXPECT_EQ(p[0].value, 3.0f);
    EXPECT_EQ(p[1].value, 1.0f);
    EXPECT_EQ(p[2].value, -2.0f); // a negative peak keeps its sign

    // Many points with repeated stamps: the same order of stamps as a library sort.
    std::mt19937 rng(7);
    // Sizes 0 and 1 check that there is nothing to move and nothing out of range is touched; 1023
    // is the largest series AddTimePoint accepts.
    for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(13), size_t(14), size_t(1023)}) {
        std::vector<TimePoint> v(n);
        // With only 50 possible stamps the long series must contain repeats. The value is a copy
        // of the stamp, which later shows whether the two moved together.
        for (TimePoint& q : v) q.stamp = int64_t(rng() % 50), q.value = float(q.stamp);
        std::vector<int64_t> want;
        for (const TimePoint& q : v) want.push_back(q.stamp);
        std::sort(want.begin(), want.end());
        SortByTime(v);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(v[i].stamp, want[i]) << n << " " << i;
            // A sort that moved stamps without their values would pass the line above and fail
            // here. The order among equal stamps is not checked, because such points are
            // identical.
            EXPECT_EQ(v[i].value, float(v[i].stamp));
        }
    }
}

TEST(CvSegmentRange, TakesTheFirstDisplaySegmentAndItsDirection)
{
    // Init 0, High 0.5, Low -0.5, 10 mV steps, positive first: segment 1 is 50 points, the
    // others 100 each.
    struct Case {
        int seg;
        float dir;
        // The number of points in the curve, which caps both ends of the range. With 300 points
        // segment 4 is cut from 250..350 to 250..300, and segment 5, which would start at 350,
        // becomes the empty range 300..300.
        int points;
        int start, end;
        // The direction alternates from segment to segment: with a positive start the odd segments
        // expect 1 and the even ones 0. With a negative start segment 2 expects 1.
        float wantDir;
    } cases[] = {
        {1, 1, 400, 0, 50, 1},
        {2, 1, 400, 50, 150, 0},
        {3, 1, 400, 150, 250, 1},
        {4, 1, 400, 250, 350, 0},
        {4, 1, 300, 250, 300, 0},
        {5, 1, 300, 300, 300, 1},
        // Negative first: X = (Init - Low) / dE = 50 as well.
        {2, 0, 400, 50, 150, 1},
    };
    for (const Case& c : cases) {
        // From segment 2 on the uncapped start is 50 + 100 * (seg - 2), so segment 3 covers 150 to
        // 250. The end is one past the last point, as it equals the start of the next segment.
        const ReportRange r = CvSegmentRange(c.seg, 0.0f, 0.5f, -0.5f, 0.01f, c.dir, c.points);
        EXPECT_EQ(r.start, c.start) << c.seg;
        EXPECT_EQ(r.end, c.end) << c.seg;
        EXPECT_EQ(r.direction, c.wantDir) << c.seg;
    }
    // A zero interval reports the whole curve.
    const ReportRange r = CvSegmentRange(2, 0.0f, 0.5f, -0.5f, 0.0f, 1.0f, 77);
    // With a step of 0 no segment length can be computed, so the requested segment 2 has no effect
    // and the range runs from 0 to the point count.
    EXPECT_EQ(r.start, 0);
    EXPECT_EQ(r.end, 77);
}

TEST(FirstPeakInWindow, TakesTheFirstNonZeroPeakInTableOrder)
{
    CProcEngine e(64);
    // Each row is a potential and a height. The potentials are deliberately not sorted, so that
    // table order and potential order give different answers.
    const float table[][2] = {{0.20f, 0.0f}, {0.30f, 5e-6f}, {0.25f, 3e-6f}, {-0.4f, -2e-6f}};
    e.m_nPeakCount = 4;
    // The engine keeps the table by column: row 0 of m_peakTable holds the potentials and row 1
    // the heights, with the peak number as second index.
    for (int k = 0; k < 4; ++k) e.m_peakTable[0][k] = table[k][0], e.m_peakTable[1][k] = table[k][1];
    // Both 0.30 and 0.25 lie in the window. The result is 1 because 0.30 stands earlier in the
    // table, although 0.25 is nearer to the lower end.
    EXPECT_EQ(FirstPeakInWindow(e, 0.15f, 0.35f), 1); // the zero-height peak at 0.20 never counts
    EXPECT_EQ(FirstPeakInWindow(e, 0.35f, 0.15f), 1); // reversed window
    EXPECT_EQ(FirstPeakInWindow(e, 0.22f, 0.26f), 2);
    // A negative height counts as a peak; only a height of exactly zero is passed over.
    EXPECT_EQ(FirstPeakInWindow(e, -0.5f, -0.3f), 3);
    // The result is an index into the table, where 0 is a valid position, so -1 stands for no
    // peak.
    EXPECT_EQ(FirstPeakInWindow(e, 0.4f, 0.6f), -1);
    EXPECT_EQ(FirstPeakInWindow(e, 0.30f, 0.30f), 1); // both ends belong to the window
}

ReportSettings OneSpecies(bool conc)
{
    ReportSettings s;
    s.species = 1;
    // The order is name, window from, window to, slope and intercept. A current i is reported as
    // (i - 0.5) / 2 when concentration is on.
    s.sp[0] = {"Pb", 0.1f, 0.3f, 2.0f, 0.5f};
    s.concentration = conc;
    return s;
}

TEST(DataFileReportText, OneSpeciesConcentration)
{
    ReportSettings s = OneSpecies(true);
    s.concUnit = "ppb";
    s.note = "n";
    // The concentration is (4.5 - 0.5) / 2 = 2. The path is padded to 32 characters, and each
    // value takes 16 with its trailing blanks.
    const std::string text = ReportHead(s) + ReportRow(s, "/d/a.bin", {4.5f, 0, 0, 0}) + ReportTail(s);
    const std::string want = "Data File Report\n\n"
                             "                                Pb              \n"
                             "/d/a.bin                        :  2.0000e+000     \n"
                             "\n"
                             "Slope = 2.0000e+000\n"
                             "Intercept = 5.0000e-001\n"
                             "Concentration Unit: ppb\n"
                             "Note: n\n";
    EXPECT_EQ(text, want);
}

TEST(DataFileReportText, TwoSpeciesAreNumbered)
{
    ReportSettings s = OneSpecies(true);
    // From two species on the slope and intercept lines carry the species number; with one species
    // they have none.
    s.species = 2;
    s.header = "Lake";
    s.sp[1] = {"Cadmium-long-nm", -0.7f, -0.5f, 4.0f, 0.0f};
    // Species 2 without a peak: (0 - 0) / 4 is exactly 0 and shown blank.
    const std::string text = ReportHead(s) + ReportRow(s, "x.bin", {0.5f, 0, 0, 0}) + ReportTail(s);
    // Species 1 is blank too, as its current equals the intercept: (0.5 - 0.5) / 2 = 0. That makes
    // two empty fields of 16, hence 32 blanks. Unit and note were not set, so the tail has neither
    // line.
    const std::string want = "Lake\n\n"
                             "                                Pb              Cadmium-long-nm \n"
                             "x.bin                           :  " +
                             std::string(32, ' ') +
                             "\n"
                             "\n"
                             "Slope 1 = 2.0000e+000\n"
                             "Intercept 1 = 5.0000e-001\n"
                             "Slope 2 = 4.0000e+000\n"
                             "Intercept 2 = 0.0000e+000\n";
    EXPECT_EQ(text, want);
    // Species 1 without a peak: (0 - 0.5) / 2.
    EXPECT_EQ(ReportRow(s, "x.bin", {0, 8, 0, 0}),
              "x.bin                           :  -2.5000e-001    2.0000e+000     \n");
}

TEST(DataFileReportText, CurrentReportHasNoBlockNoUnitAndItsNoteAfterOneEmptyLine)
{
    ReportSettings s = OneSpecies(false);
    s.concUnit = "ppb";
    s.note = "end";
    EXPECT_EQ(ReportRow(s, "y.bin", {0, 0, 0, 0}), "y.bin                           :  " + std::string(16, ' ') + "\n");
    // In a current report the value is printed as it is: the slope 2 and intercept 0.5 of the
    // species are not applied.
    EXPECT_EQ(ReportRow(s, "y.bin", {1.25e-6f, 0, 0, 0}), "y.bin                           :  1.2500e-006     \n");
    EXPECT_EQ(ReportTail(s), "\nNote: end\n");
    s.note.clear();
    // Without a note the empty line goes as well, so the tail is an empty string.
    EXPECT_EQ(ReportTail(s), "");
}

TEST(DataFileReportText, LongPathsAndTextsAreNotCut)
{
    ReportSettings s = OneSpecies(false);
    s.header = std::string(255, 'h');
    s.note = std::string(255, 'n');
    // The path has 300 characters, far beyond the 32 of its column. It then gets no padding and
    // the colon follows directly.
    const std::string path = "/" + std::string(299, 'p');
    const std::string row = ReportRow(s, path, {1.0f, 0, 0, 0});
    EXPECT_EQ(row, path + ":  1.0000e+000     \n");
    EXPECT_EQ(ReportHead(s).substr(0, 257), std::string(255, 'h') + "\n\n");
    EXPECT_EQ(ReportTail(s), "\nNote: " + std::string(255, 'n') + "\n");
}

TEST(TimeDependenceText, ColumnTitlesUnitsAndCalibration)
{
    TimeDepSettings cur;
    cur.concentration = false;
    EXPECT_EQ(TimeDepReport(cur, {0, 120}, {-1e-6f, 2e-6f}), "Time Dependence\n\n"
                                                             "Time (s)        Current/A\n"
                                                             "0.0000e+000     -1.0000e-006    \n"
                                                             "1.2000e+002     2.0000e-006     \n");
    TimeDepSettings conc;
    conc.slope = 2;
    conc.intercept = 1;
    conc.note = "n";
    // The calibration gives (-3 - 1) / 2 = -2. The settings leave the concentration flag at its
    // default, which selects this form.
    EXPECT_EQ(TimeDepReport(conc, {450}, {-3}), "Time Dependence\n\n"
                                                "Time (s)        Concentration\n"
                                                "4.5000e+002     -2.0000e+000    \n"
                                                "\n"
                                                "Slope = 2.0000e+000\n"
                                                "Intercept = 1.0000e+000\n"
                                                "Note: n\n");
    conc.yTitle = "Pb";
    conc.yUnit = "ppb";
    conc.header = "H";
    // Empty series still give the heading and the column line. The 26 characters are 3 for the
    // header, 16 for the time column and 7 for the title with its unit.
    EXPECT_EQ(TimeDepReport(conc, {}, {}).substr(0, 26), "H\n\nTime (s)        Pb/ppb\n");

    const TimeDepPlotTexts pc = TimeDepPlotAxis(cur);
    EXPECT_EQ(pc.yTitle, "Peak Current");
    EXPECT_EQ(pc.yUnit, "A");
    EXPECT_FALSE(pc.keepUnit);
    conc.yTitle.clear();
    conc.yUnit.clear();
    // With title and unit cleared the axis falls back to its own title, and keepUnit is set,
    // unlike for the current.
    const TimeDepPlotTexts pn = TimeDepPlotAxis(conc);
    EXPECT_EQ(pn.yTitle, "Concentration");
    EXPECT_TRUE(pn.keepUnit);
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

TEST(AddTimePoint, TheSeriesStopsAt1023Points)
{
    std::vector<TimePoint> p;
    // ASSERT ends the test at the first refused point instead of reporting every later one. The
    // stamps run from 0 to 1022.
    for (int k = 0; k < 1023; ++k) ASSERT_TRUE(AddTimePoint(p, {k, float(k)}));
    EXPECT_FALSE(AddTimePoint(p, {5000, 1.0f})); // the 1024th point
    EXPECT_EQ(p.size(), 1023u);
    // The refused point, stamp 5000, was neither appended nor put in place of the last one.
    EXPECT_EQ(p.back().stamp, 1022);
}

} // namespace
} // namespace qrx
