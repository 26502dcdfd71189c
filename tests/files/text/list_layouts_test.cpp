// The listing's data section: segment and step lines, the special bodies and the blocks after
// the rows; the layouts for other programs (DigiSim CV text, probe image list and matrix,
// three-column impedance); the battery test listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "files/text/list_battery.h"
#include "files/text/list_data.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

Strings Split(const std::string& text, const std::string& by)
{
    Strings out;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = text.find(by, at);
        if (end == std::string::npos) {
            if (at < text.size()) out.push_back(text.substr(at));
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + by.size();
    }
    return out;
}

std::string ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A listing of one technique's data set, screen or file.
struct Listing : CListData {
    Listing(int technique, int n, size_t blocks = 0) : CListData(blocks ? blocks : size_t(std::max(4 * n, 64)))
    {
        m_iTechnique = m_set.m_nTechnique = technique;
        m_iPointCount = n;
        m_iSegmentFrom = 1;
        m_iSegmentTo = 1;
        m_bNumericData = 1;
    }
    Strings Screen()
    {
        m_bToScreen = 1;
        m_strScreen.clear();
        WriteData();
        return Split(m_strScreen, "\r\n");
    }
    // The whole file listing (all switched-on sections) as its lines.
    Strings File()
    {
        char pattern[] = "/tmp/qrx_listXXXXXX";
        const fs::path dir = ::mkdtemp(pattern);
        m_strOutFile = (dir / "out.txt").string();
        EXPECT_EQ(WriteToFile(), 1);
        const std::string bytes = ReadBytes(m_strOutFile);
        fs::remove_all(dir);
        return Split(bytes, "\r\n");
    }
};

// Cyclic voltammetry from 0 to 4 mV and back, 1 mV per point: segments of four points.
std::unique_ptr<Listing> SmallCv(int technique, int n)
{
    auto made = std::make_unique<Listing>(technique, n);
    Listing& l = *made;
    l.m_set.m_fInitE = 0, l.m_set.m_fHighE = 0.004f, l.m_set.m_fLowE = 0, l.m_set.m_fInitPN = 1;
    l.m_set.m_fSampleInterval = 0.001f, l.m_set.m_fScanRate = 0.1f;
    for (int i = 0; i < n; ++i) {
        const int k = i % 8;
        l.m_pX[size_t(i)] = 0.001f * float(k <= 4 ? k : 8 - k);
        l.m_pY[size_t(i)] = 1e-6f * float(i + 1);
    }
    return made;
}

std::string CvRow(const Listing& l, int i)
{
    char text[64];
    const int v = i + 1; // the current in uA
    if (v < 10) std::snprintf(text, sizeof text, "%.3f,   %d.000e-6", double(l.m_pX[size_t(i)]), v);
    else std::snprintf(text, sizeof text, "%.3f,   1.%d00e-5", double(l.m_pX[size_t(i)]), v - 10);
    return text;
}

// Segments of cyclic and linear sweep voltammograms: only From to To are listed, each opened
// by its segment line; no line for a segment past To or one that ends at the data's end.
TEST(ListDataSection, SweepSegments)
{
    for (const int technique : {0, 1}) {
        auto lMade = SmallCv(technique, 17);
        Listing& l = *lMade;
        l.m_bMemo = 1, l.m_bSegmentSeparator = 1;
        l.m_iSegmentFrom = 2, l.m_iSegmentTo = 3;
        Strings expected = {"Potential/V, Current/A", "", "", "Segment 2:"};
        for (int i = 4; i < 8; ++i) expected.push_back(CvRow(l, i));
        expected.insert(expected.end(), {"", "Segment 3:"});
        for (int i = 8; i < 12; ++i) expected.push_back(CvRow(l, i));
        EXPECT_EQ(l.Screen(), expected) << technique;

        // The fourth boundary lies within I + 2 points of the end: no "Segment 5:".
        auto allMade = SmallCv(technique, 17);
        Listing& all = *allMade;
        all.m_bMemo = 1, all.m_bSegmentSeparator = 1;
        all.m_iSegmentTo = 5;
        const Strings lines = all.Screen();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Segment 4:"), lines.end());
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "Segment 5:"), lines.end());
        EXPECT_EQ(lines.back(), CvRow(all, 16));
    }
}

// With interval 7 the boundary at point 100 lies between listed points 97 and 104: the segment
// advances after 97.
TEST(ListDataSection, BoundaryBetweenListedPoints)
{
    Listing l(0, 301);
    l.m_set.m_fInitE = 0, l.m_set.m_fHighE = 0.1f, l.m_set.m_fLowE = 0, l.m_set.m_fInitPN = 1;
    l.m_set.m_fSampleInterval = 0.001f, l.m_set.m_fScanRate = 0.1f;
    for (int i = 0; i < 301; ++i) l.m_pX[size_t(i)] = 0.001f * float(i <= 100 ? i : i <= 200 ? 200 - i : i - 200);
    l.m_bMemo = 1, l.m_bSegmentSeparator = 1;
    l.m_iTextInt = 7;
    l.m_iSegmentTo = 3;
    const Strings lines = l.Screen();
    const auto at = std::find(lines.begin(), lines.end(), "Segment 2:");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(at[-2].substr(0, 5), "0.097");
    EXPECT_EQ(at[1].substr(0, 5), "0.096");
}

// Chronoamperometry of three steps: each step line after the last listed point before it.
TEST(ListDataSection, StepLines)
{
    Listing l(4, 9);
    l.m_set.m_nPointsPerSegment = 3;
    l.m_set.m_fSegments = 3;
    for (int i = 0; i < 9; ++i) l.m_pX[size_t(i)] = 0.01f * float(i + 1), l.m_pY[size_t(i)] = 1e-6f;
    l.m_bParameters = 1, l.m_bSegmentSeparator = 1;
    const Strings lines = l.Screen();
    const Strings expected = {"Time/sec, Current/A",  "", "Step 1:", "1.000e-2,   1.000e-6", "2.000e-2,   1.000e-6",
                              "3.000e-2,   1.000e-6", "", "Step 2:", "4.000e-2,   1.000e-6", "5.000e-2,   1.000e-6",
                              "6.000e-2,   1.000e-6", "", "Step 3:", "7.000e-2,   1.000e-6", "8.000e-2,   1.000e-6",
                              "9.000e-2,   1.000e-6"};
    EXPECT_EQ(lines, expected);
}

// Fourier spectra: two columns above 32768 points, five below with the phase in degrees.
TEST(ListDataSection, FourierSpectrumForms)
{
    Listing big(0, 40000);
    big.m_bProc[15] = 1;
    const Strings wide = big.Screen();
    ASSERT_EQ(wide.size(), 40002u);
    EXPECT_EQ(wide[0], "FT Components,   FT Coefficients");
    EXPECT_EQ(wide[1], "");
    EXPECT_EQ(Split(wide[2], ",   ").size(), 2u);

    Listing small(0, 1024);
    small.m_bProc[15] = 1;
    small.m_pX[3] = 3.0f, small.m_pY[3] = 1.0f, small.m_pY[1024 + 3] = 1.0f, small.m_pY[2048 + 3] = 1.0f;
    const Strings lines = small.Screen();
    ASSERT_EQ(lines.size(), 1026u);
    EXPECT_EQ(lines[0], "FT Components,   FT Coefficients,   Real,   Imaginary,   Phase");
    EXPECT_EQ(lines[5], "3.000,   1.000e+0,   1.000e+0,   1.000e+0,   -45.0");
}

// Multi-potential steps: the step-pair layout at interval 1234, the current pairs, the rows.
TEST(ListDataSection, StepPairsAndCurrentPairs)
{
    Listing l(29, 450);
    for (int i = 0; i < 450; ++i) l.m_pX[size_t(i)] = 0.01f * float(i), l.m_pY[size_t(i)] = float(i);
    l.m_fStepTime[0] = 0.5f, l.m_fStepTime[1] = 0.5f;
    l.m_iTextInt = 1234;
    const Strings expected = {"9.900e-1,   4.900e+1,   9.900e+1", "1.990e+0,   1.490e+2,   1.990e+2",
                              "2.990e+0,   2.490e+2,   2.990e+2", "3.990e+0,   3.490e+2,   3.990e+2"};
    EXPECT_EQ(l.Screen(), expected);
    // No point spacing: no rows, and no endless pass.
    l.m_pX[1] = 0;
    EXPECT_TRUE(l.Screen().empty());
    Listing one(29, 1);
    one.m_iTextInt = 1234;
    EXPECT_TRUE(one.Screen().empty());

    Listing pairs(29, 5);
    pairs.m_bProc[11] = 1;
    for (int i = 0; i < 5; ++i) pairs.m_pX[size_t(i)] = float(i + 1), pairs.m_pY[size_t(i)] = float(10 * (i + 1));
    const Strings lines = pairs.Screen();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "2.000e+0,   1.000e+1,   2.000e+1");
    EXPECT_EQ(lines[1], "4.000e+0,   3.000e+1,   4.000e+1");
    EXPECT_EQ(lines[2], "1.000e+0,   1.000e+1");
}

// Impedance with fitted values: the fitted rows follow the measured ones, from the first
// fitted point to the end (0: the last point).
TEST(ListDataSection, FittedImpedanceRows)
{
    Listing l(14, 3);
    l.m_bSrcFit = 1;
    for (int i = 0; i < 3; ++i) {
        l.m_pX[size_t(i)] = float(10 * (i + 1));
        l.m_pY[size_t(i)] = 1, l.m_pY[size_t(3 + i)] = -1;
        l.m_pY[size_t(6 + i)] = 3, l.m_pY[size_t(9 + i)] = -4;
    }
    l.m_iImpFit_Be = 1;
    const Strings lines = l.Screen();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "Fitting data: ");
    EXPECT_EQ(lines[4], "2.000e+1,   3.000e+0,   -4.000e+0,   5.000e+0,   53.1");
    EXPECT_EQ(lines[5], "3.000e+1,   3.000e+0,   -4.000e+0,   5.000e+0,   53.1");
    EXPECT_EQ(l.m_iImpFit_End, 3);
}

// FT A.C. voltammetry: a ramp plus sines of one and two periods per window gives first and
// second harmonic values of 2 A / pi; with two segments the later half of the periods is
// negated in the absolute and harmonic blocks, not in the DC block.
TEST(ListDataSection, FtAcvHarmonics)
{
    const int r = 64, n = 4096;
    const double a1 = 1e-6, a2 = 4e-7;
    for (const float segments : {1.0f, 2.0f}) {
        Listing l(41, n);
        l.m_set.m_fRunTime = float(r);
        l.m_set.m_fTolerance = float(n);
        l.m_set.m_fSegments = segments;
        for (int i = 0; i < n; ++i) {
            l.m_pX[size_t(i)] = 0.001f * float(i);
            l.m_pY[size_t(i)] = float(1e-7 * i / n + a1 * std::sin(2 * M_PI * i / r) + a2 * std::sin(4 * M_PI * i / r));
        }
        const Strings lines = l.Screen();
        const auto block = [&](const std::string& heading) {
            std::vector<double> v;
            auto at = std::find(lines.begin(), lines.end(), heading);
            EXPECT_NE(at, lines.end()) << heading;
            if (at == lines.end()) return v;
            for (at += 2; at != lines.end() && !at->empty(); ++at)
                v.push_back(std::strtod(Split(*at, ",   ")[1].c_str(), nullptr));
            return v;
        };
        const std::vector<double> first = block("First harmonic ACV data: E/V, i/A");
        const std::vector<double> second = block("Second harmonic ACV data: E/V, i/A");
        const std::vector<double> dc = block("DC Voltammetry data: E/V, i/A");
        const std::vector<double> absolute = block("Absolute ACV data: E/V, i/A");
        ASSERT_EQ(first.size(), size_t(n / r));
        ASSERT_EQ(second.size(), size_t(n / (r / 2)));
        ASSERT_EQ(absolute.size(), size_t(n / r));
        for (size_t q = 0; q < first.size(); ++q) {
            const double sign = segments == 2 && q > first.size() / 2 ? -1 : 1;
            EXPECT_NEAR(first[q], sign * 2 * a1 / M_PI, 0.01 * 2 * a1 / M_PI) << q;
            EXPECT_EQ(absolute[q] < 0, sign < 0) << q;
            EXPECT_GT(dc[q] * 1e20, -1.0) << q; // the DC block keeps its sign
        }
        for (size_t q = 0; q < second.size(); ++q) {
            const double sign = segments == 2 && q > second.size() / 2 ? -1 : 1;
            EXPECT_NEAR(second[q], sign * 2 * a2 / M_PI, 0.01 * 2 * a2 / M_PI) << q;
        }
    }
    // A total that is no power of two, or periods shorter than 6 points: no blocks.
    for (const auto& [period, total] : {std::pair{64.0f, 4000.0f}, std::pair{5.0f, 4096.0f}}) {
        Listing l(41, n);
        l.m_set.m_fRunTime = period, l.m_set.m_fTolerance = total;
        EXPECT_EQ(l.Screen().size(), size_t(n)) << period << " " << total;
    }
}

// Degenerate data sets list without reading past the data: no points, one point, a zero
// spacing, a zero period, counts behind the data that run past the blocks.
TEST(ListDataSection, DegenerateSets)
{
    for (int t = 0; t <= 44; ++t) {
        for (const int n : {0, 1, 8}) {
            Listing l(t, n, 16);
            l.m_bMemo = l.m_bParameters = l.m_bResults = 1;
            l.m_bSegmentSeparator = l.m_bCharge = l.m_bTime = 1;
            l.m_bSrcFit = l.m_bCpHold = 1;
            l.m_set.m_nExtraPoints = 1 << 30;
            l.m_set.m_nPointsPerSegment = 1 << 30;
            l.m_set.m_fSegments = 1e9f;
            l.m_set.m_fStepT[2] = l.m_fStepTime[2] = 5, l.m_set.m_fSampleInterval = 0;
            l.m_iImpFit_End = 1 << 30;
            l.m_set.m_fRunTime = 0, l.m_set.m_fTolerance = 1024;
            l.m_set.m_fIncrDist = 0, l.m_set.m_fXDistance = 1e9f, l.m_set.m_nPointCount3 = 1 << 30;
            l.Screen();
            l.m_strScreen.clear();
            l.WriteResults();
        }
    }
    // The hold currents stop where the data end.
    Listing cp(15, 4, 10);
    cp.m_bCpHold = 1;
    cp.m_set.m_fSampleInterval = 1;
    cp.m_set.m_fRunResult1 = 1; // the hold currents' step
    cp.m_fStepTime[2] = 3;
    cp.m_set.m_nExtraPoints = 1000;
    // Each hold current at its time, 1 s apart, behind the four points.
    for (int j = 0; j < 6; ++j) cp.m_pX[size_t(4 + j)] = float(j + 1);
    const Strings lines = cp.Screen();
    const auto at = std::find(lines.begin(), lines.end(), "Hold Time/sec, Current/A");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(lines.end() - at - 1, 6);
    EXPECT_EQ(lines.back(), "6.000,   0.000e+0,   ");
    // So do the probe rows of surface interrogation.
    Listing si(39, 4, 10);
    si.m_set.m_nExtraPoints = 1000;
    EXPECT_EQ(si.Screen().size(), 4u + 6u);
}

// ---- layouts for other programs

std::unique_ptr<Listing> DigiSimCv()
{
    auto made = std::make_unique<Listing>(0, 3);
    Listing& l = *made;
    l.m_set.m_fInitPN = 0, l.m_set.m_fLowE = -0.2f, l.m_set.m_fHighE = 0.6f, l.m_set.m_fInitE = 0.1f;
    l.m_set.m_fScanRate = 0.05f, l.m_set.m_fSegments = 4, l.m_set.m_fSampleInterval = 0.001f;
    l.m_pX[0] = 0.1f, l.m_pX[1] = 0.099f, l.m_pX[2] = 0.098f;
    l.m_pY[0] = 1.234e-6f, l.m_pY[1] = -2.5e-7f, l.m_pY[2] = 0;
    l.m_bDigiSim = 1;
    l.m_bSegmentSeparator = 1;
    l.m_iSegmentTo = 4;
    return made;
}

TEST(ListLayouts, DigiSimCvText)
{
    const Strings rows = {"0.100, +1.234e-006", "0.099, -2.500e-007", "0.098, +0.000e+000"};
    auto lMade = DigiSimCv();
    Listing& l = *lMade;
    l.m_bMemo = 1;
    Strings expected = {"source program: DIGISIM WINDOWS",
                        "program version: 3.05",
                        "file type: CV",
                        "",
                        "experimental parameters:",
                        "Estart (V): 0.100",
                        "Eswitch (V): -0.200",
                        "Eend (V): 0.600",
                        "v (V/s): 5.000e-002",
                        "temperature (K): 298.2",
                        "Ru (Ohms): 0",
                        "Cdl (F): 0",
                        "cycles: 2",
                        "",
                        "experimental CV curve:",
                        "number of E(V), I(A) couples: 3"};
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_EQ(l.File(), expected);

    // Without Memo, Parameters and Results: the rows alone.
    auto bareMade = DigiSimCv();
    Listing& bare = *bareMade;
    EXPECT_EQ(bare.File(), rows);
    // From 2: the header, no rows.
    auto from2Made = DigiSimCv();
    Listing& from2 = *from2Made;
    from2.m_bMemo = 1;
    from2.m_iSegmentFrom = 2;
    EXPECT_EQ(from2.File(), Strings(expected.begin(), expected.end() - 3));
    // Interval 2: the couples are still all points.
    auto every2Made = DigiSimCv();
    Listing& every2 = *every2Made;
    every2.m_bMemo = 1;
    every2.m_iTextInt = 2;
    const Strings lines = every2.File();
    EXPECT_EQ(lines[15], "number of E(V), I(A) couples: 3");
    EXPECT_EQ(Strings(lines.begin() + 16, lines.end()), Strings{"0.099, -2.500e-007"});
    // On the screen: the ordinary title and rows, without "Segment 1:".
    auto screenMade = DigiSimCv();
    Listing& screen = *screenMade;
    screen.m_bMemo = 1;
    EXPECT_EQ(screen.Screen(),
              (Strings{"Potential/V, Current/A", "", "0.100,   1.234e-6", "0.099,   -2.500e-7", "0.098,   0.000e+0"}));
}

std::unique_ptr<Listing> ProbeImage()
{
    auto made = std::make_unique<Listing>(23, 0);
    Listing& l = *made;
    l.m_set.m_fXDistance = -100, l.m_set.m_fIncrDist = 10;
    l.m_set.m_nLongMove = 0, l.m_set.m_nPointCount3 = 5;
    l.m_bResults = 1;
    l.m_iSeparator = 0;
    return made;
}

TEST(ListLayouts, ProbeImageListAndMatrix)
{
    // Positions only when the data set has no image: ten points per line from 0.0000.
    auto plainMade = ProbeImage();
    Listing& plain = *plainMade;
    const Strings lines = plain.File();
    ASSERT_EQ(lines.size(), 1u + 50u);
    EXPECT_EQ(lines[0], "X (um), Y (um), Z");
    EXPECT_EQ(lines[1], "0.0000, 0.0000");
    EXPECT_EQ(lines[10], "90.0000, 0.0000");
    EXPECT_EQ(lines[11], "0.0000, 10.0000");

    // With the image and the SPM header.
    auto imageMade = ProbeImage();
    Listing& image = *imageMade;
    image.m_pImage1.assign(size_t(CListData::kImageLine) * 5, 0.0f);
    image.m_pImage1[size_t(CListData::kImageLine) * 1 + 3] = 2.5e-9f;
    image.m_bSpmHeader = 1;
    const Strings withHeader = image.File();
    ASSERT_EQ(withHeader.size(), 20u + 1u + 50u);
    EXPECT_EQ(withHeader[0], "Data_File");
    EXPECT_EQ(withHeader[19], " ");
    EXPECT_EQ(withHeader[20 + 1 + 13], "30.0000, 10.0000, 2.500e-9");

    // The matrix at interval 2: every second position, no tab after a line's last cell.
    auto matrixMade = ProbeImage();
    Listing& matrix = *matrixMade;
    matrix.m_pImage1 = image.m_pImage1;
    matrix.m_bExcel3D = 1;
    matrix.m_iTextInt = 2;
    matrix.m_pImage1[size_t(CListData::kImageLine) * 2 + 4] = 7e-9f;
    const Strings cells = matrix.File();
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[0], "\t0.0000\t20.0000\t40.0000");
    EXPECT_EQ(cells[1], "0.0000\t0.000e+0\t0.000e+0\t0.000e+0");
    EXPECT_EQ(cells[3], "40.0000\t0.000e+0\t7.000e-9\t0.000e+0");

    // Counts past one grid line are cut to it.
    auto wideMade = ProbeImage();
    Listing& wide = *wideMade;
    wide.m_set.m_fXDistance = 1e6f, wide.m_set.m_nPointCount3 = 1;
    EXPECT_EQ(wide.File().size(), 1u + 512u);
}

// Three-column impedance in a file: the rows start right after the results section (which
// writes nothing for impedance), fitted rows in the same three columns.
TEST(ListLayouts, ThreeColumnImpedanceWithFittedRows)
{
    Listing l(14, 2);
    l.m_b3ColumnImpedance = 1;
    l.m_bResults = 1;
    l.m_bSrcFit = 1;
    l.m_iSeparator = 1;
    l.m_pX[0] = 100, l.m_pX[1] = 1000;
    l.m_pY[0] = 3, l.m_pY[1] = 3, l.m_pY[2] = -4, l.m_pY[3] = -4;
    l.m_pY[4] = 5, l.m_pY[5] = 5, l.m_pY[6] = 6, l.m_pY[7] = 6;
    const Strings expected = {"1.000e+2\t3.000e+0\t-4.000e+0", "1.000e+3\t3.000e+0\t-4.000e+0",
                              "Fitting data: ", "1.000e+2\t5.000e+0\t6.000e+0", "1.000e+3\t5.000e+0\t6.000e+0"};
    EXPECT_EQ(l.File(), expected);
}

// ---- battery test

// The cells of a screen row.
std::vector<double> Cells(const std::string& row)
{
    std::vector<double> v;
    for (const std::string& c : Split(row + ",   ", ",   "))
        v.push_back(c.empty() ? std::nan("") : std::strtod(c.c_str(), nullptr));
    return v;
}

// Two cycles of a triangular chronopotentiometry record, 1 s per point, starting with a
// discharge from 0.9 V to `bottom` at 1 mA, then a charge from 0.1 V to 1.0 V at 2 mA; the
// recorded current (second channel) changes sign with the step.
std::unique_ptr<Listing> BatteryRecord(float bottom = 0.0f)
{
    const int n = 40;
    auto made = std::make_unique<Listing>(15, n);
    Listing& l = *made;
    l.m_bBatteryCp = 1;
    l.m_bMemo = 1;
    l.m_iSigFigures = 4;
    l.m_bCathodicPositive = 1;
    l.m_set.m_bSecondChannel = 1;
    l.m_set.m_fSampleInterval = 1, l.m_set.m_fLowE = 0, l.m_set.m_fHighE = 1, l.m_set.m_fInitPN = 0;
    l.m_set.m_fCurrent = 1e-3f, l.m_set.m_fCurrent2 = 2e-3f, l.m_set.m_fSegments = 4;
    for (int i = 0; i < n; ++i) {
        const int k = i % 10;
        const bool discharge = (i / 10) % 2 == 0;
        l.m_pY[size_t(i)] = discharge ? (k == 9 ? bottom : 0.9f - 0.1f * float(k)) : 0.1f + 0.1f * float(k);
        l.m_pY[size_t(n + i)] = discharge ? 1e-3f : -2e-3f;
    }
    return made;
}

TEST(ListBattery, TwoCycleRecord)
{
    auto lMade = BatteryRecord();
    Listing& l = *lMade;
    const Strings lines = l.Screen();
    ASSERT_EQ(lines[0], "Time/sec, Potential/V, Step, Cycle, Current/A, ChargeCapacity(Ah), DischargeCapacity(Ah), "
                        "ChargeEnergy(Wh), DischargeEnergy(Wh), dV/dt(V/s)");
    // Outside figures: a step of 10 s at I holds I * 10 / 3600 Ah; its energy is I times the
    // sum of its potentials (V s) / 3600.
    const double qd = -1e-3 * 10 / 3600, qc = 2e-3 * 10 / 3600;
    const double wd = -1e-3 * (0.9 + 0.8 + 0.7 + 0.6 + 0.5 + 0.4 + 0.3 + 0.2 + 0.1) / 3600;
    const double wc = 2e-3 * (0.1 + 0.2 + 0.3 + 0.4 + 0.5 + 0.6 + 0.7 + 0.8 + 0.9 + 1.0) / 3600;
    const auto summary = std::find(lines.begin(), lines.end(), "Summary:");
    ASSERT_NE(summary, lines.end());
    EXPECT_EQ(summary[1], "Time/sec, Potential/V, Step, Cycle, Current/A, Charge Capacity (Ah), Discharge Capacity "
                          "(Ah), Charge Energy (Wh), Discharge Energy (Wh), dV/dt(V/s), dt/dV(s/V)");
    // Turns at the ends of the steps: 10 s at 0 V, 20 s at 1 V, 30 s at 0 V, and the last
    // point (its row follows at 40 s).
    struct Turn {
        double time, potential, step, cycle, current, qc, qd, wc, wd;
    };
    const Turn turns[] = {{10, 0, 1, 1, -1e-3, 0, qd, 0, wd},
                          {20, 1, 2, 2, 2e-3, qc, 0, wc, 0},
                          {30, 0, 3, 2, -1e-3, qc, qd, wc, wd},
                          {39, 0.9, 4, 3, 2e-3, 2e-3 * 9 / 3600, 0, 2e-3 * 4.5 / 3600, 0}};
    for (size_t k = 0; k < 4; ++k) {
        const std::vector<double> c = Cells(summary[2 + std::ptrdiff_t(k)]);
        ASSERT_EQ(c.size(), 11u) << k;
        const Turn& t = turns[k];
        const double want[] = {t.time, t.potential, t.step, t.cycle, t.current, t.qc, t.qd, t.wc, t.wd};
        for (size_t j = 0; j < 9; ++j) EXPECT_NEAR(c[j], want[j], 1e-3 * std::fabs(want[j]) + 1e-12) << k << " " << j;
    }
    // dV/dt of the first step: (0 - 0.9 V) / 10 s.
    EXPECT_NEAR(Cells(summary[2])[9], -0.09, 1e-6);
    EXPECT_NEAR(Cells(summary[2])[10], -1 / 0.09, 1e-3);

    // The cycle table: cycle 1 holds only a discharge, with empty charge cells.
    const auto cycles = std::find(summary + 1, lines.end(), "Summary:");
    ASSERT_NE(cycles, lines.end());
    EXPECT_EQ(cycles[1], "Cycle, Charge Capacity (Ah), Discharge Capacity (Ah), Chrg_Q/Dis_Q, Charge Energy (Wh), "
                         "Discharge Energy (Wh), Chrg_Wh/Dis_Wh, Chrg_E(V), Dis_E(V) ");
    ASSERT_EQ(lines.end() - cycles, 5);
    const std::vector<double> first = Cells(cycles[2]);
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first[0], 1);
    for (const size_t empty : {1, 3, 4, 6, 7}) EXPECT_TRUE(std::isnan(first[empty])) << empty;
    EXPECT_NEAR(first[2], qd, 1e-3 * std::fabs(qd));
    const std::vector<double> second = Cells(cycles[3]);
    EXPECT_EQ(second[0], 2);
    EXPECT_NEAR(second[3], 2.0, 1e-3);
    EXPECT_NEAR(second[6], wc / wd * -1, 1e-3 * std::fabs(wc / wd));
    EXPECT_EQ(second[7], 1);
    EXPECT_EQ(second[8], 0);
}

TEST(ListBattery, SnapOnePointAndNoHead)
{
    // A discharge that ends 15 mV above the low limit is recorded at the limit.
    auto snapMade = BatteryRecord(0.015f);
    Listing& snap = *snapMade;
    const Strings lines = snap.Screen();
    const auto summary = std::find(lines.begin(), lines.end(), "Summary:");
    ASSERT_NE(summary, lines.end());
    EXPECT_EQ(Split(summary[2], ",   ")[1], "0.0000");
    const auto cycles = std::find(summary + 1, lines.end(), "Summary:");
    ASSERT_EQ(lines.end() - cycles, 5);
    EXPECT_EQ(Split(cycles[2], ",   ")[8], "0.0000");

    // One point: a turn at time 0 and potential 0, the point listed at 1 s.
    Listing one(15, 1);
    one.m_bBatteryCp = 1, one.m_bMemo = 1;
    one.m_set.m_fSampleInterval = 1, one.m_set.m_fLowE = 0.5f, one.m_set.m_fHighE = 1;
    one.m_pY[0] = 0.7f;
    const Strings single = one.Screen();
    ASSERT_GE(single.size(), 4u);
    EXPECT_EQ(Split(single[2], ",   ")[0], "1.000");
    EXPECT_EQ(Split(single[2], ",   ")[1], "0.7000");
    const auto table = std::find(single.begin(), single.end(), "Summary:");
    ASSERT_NE(table, single.end());
    const Strings entry = Split(table[2] + ",   ", ",   ");
    ASSERT_EQ(entry.size(), 11u);
    EXPECT_EQ(entry[0], "0.000");
    EXPECT_EQ(entry[1], "0.0000");
    EXPECT_EQ(entry[10], ""); // a level step has no dt/dV

    // Without the head: step 0, cycle 0, current 0, discharging, whatever the direction.
    auto bareMade = BatteryRecord();
    Listing& bare = *bareMade;
    bare.m_bMemo = 0;
    bare.m_set.m_fInitPN = 1;
    const Strings rows = bare.Screen();
    const std::vector<double> c = Cells(rows[0]);
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(c[3], 0);
    EXPECT_EQ(c[4], 0);
    EXPECT_LT(c[6], 0); // a discharge capacity accumulates
}

// Holds at the limits: the hold currents are listed at the limit in place of the turning
// point; the tables grow past the segment count (every point a turn here).
TEST(ListBattery, HoldsAndManyTurns)
{
    auto holdMade = BatteryRecord();
    Listing& hold = *holdMade;
    hold.m_bCpHold = 1;
    hold.m_set.m_fRunResult1 = hold.m_set.m_fSampleInterval; // the hold currents' step
    hold.m_fStepTime[3] = 2;                                 // two hold points at the low limit
    hold.m_pY[40] = 4e-4f, hold.m_pY[41] = 3e-4f; // behind the n points
    const Strings lines = hold.Screen();
    ASSERT_GT(lines.size(), 13u);
    // Rows 0..9 of the discharge, then the two hold rows at 0 V in place of point 10.
    EXPECT_EQ(Split(lines[11], ",   ")[0], "10.000");
    EXPECT_EQ(Split(lines[12], ",   ")[1], "0.0000");
    EXPECT_EQ(Split(lines[12], ",   ")[4], "-4.000e-4");
    EXPECT_EQ(Split(lines[13], ",   ")[4], "-3.000e-4");
    EXPECT_EQ(Split(lines[14], ",   ")[0], "13.000");
    EXPECT_EQ(Split(lines[14], ",   ")[2], "2");

    const int n = 100001;
    Listing many(15, n);
    many.m_bBatteryCp = 1, many.m_bMemo = 1;
    many.m_set.m_bSecondChannel = 1, many.m_set.m_fSampleInterval = 1, many.m_set.m_fSegments = 2;
    for (int i = 0; i < n; ++i) many.m_pY[size_t(n + i)] = i % 2 ? 1.0f : -1.0f;
    CBatteryListing battery(many);
    battery.SetUp();
    for (int i = 0; i < n; ++i) battery.Row(i);
    EXPECT_EQ(battery.Turns().size(), size_t(n));
    EXPECT_EQ(battery.Turns().back().cycle, n / 2 + 1);
}

// The comparison with the point C steps back ends a discharge that jumps up by more than it
// fell over those steps, but only for C above 10.
TEST(ListBattery, CompareWithPrevious)
{
    for (const int c : {10, 11}) {
        Listing l(15, 30);
        l.m_bBatteryCp = 1;
        l.m_iCompareWithPrevious = c;
        l.m_set.m_fSampleInterval = 1, l.m_set.m_fLowE = 0, l.m_set.m_fHighE = 1.2f;
        for (int i = 0; i < 30; ++i) l.m_pY[size_t(i)] = 1.0f - 0.001f * float(i) + (i >= 20 ? 0.02f : 0.0f);
        CBatteryListing battery(l);
        battery.SetUp();
        for (int i = 0; i < 30; ++i) battery.Row(i);
        ASSERT_EQ(battery.Turns().size(), c > 10 ? 2u : 1u) << c;
        if (c > 10) { EXPECT_EQ(battery.Turns()[0].time, 20.0f); }
    }
}

} // namespace
} // namespace qrx
