// The listing's results section: the passes per technique, the peak lines, the Cottrell and
// Anson regressions, bulk electrolysis and the second channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "files/text/list_data.h"

namespace qrx {
namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            out.push_back(text.substr(at));
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// The number after `label` in the first line that starts with it; NaN when there is none.
double ValueOf(const std::vector<std::string>& lines, const std::string& label)
{
    for (const std::string& line : lines)
        if (line.rfind(label, 0) == 0) return std::strtod(line.c_str() + label.size(), nullptr);
    return std::nan("");
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    return size_t(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// A results listing on the screen target with every report switched on.
struct ResultListing : CListData {
    explicit ResultListing(int technique, int n) : CListData(size_t(std::max(4 * n, 64)))
    {
        m_iTechnique = m_set.m_nTechnique = technique;
        m_iPointCount = n;
        m_bToScreen = 1;
        m_bResults = 1;
        m_bReportPeakArea = m_bReportPeakPotential = m_bReportHalfPeak = m_bReportPeakCurrent = 1;
        m_iPeakShape = 0;
        m_iPeakPolarity = 2;
        m_fMinHalfWidth = 0.2f;
        m_fMaxHalfWidth = 100.0f;
        m_fPeakThreshold = 1e-9f;
        m_set.m_nFirstIndex = 0;
        m_set.m_nLastIndex = n;
        m_iSegmentFrom = 1;
        m_iSegmentTo = 100;
    }
    std::vector<std::string> Results()
    {
        m_strScreen.clear();
        WriteResults();
        return Lines(m_strScreen);
    }
};

double Gauss(double x, double centre, double sigma)
{
    return std::exp(-0.5 * (x - centre) * (x - centre) / (sigma * sigma));
}

// A cyclic voltammogram from 0 to 0.5 V and back, 1 mV per point, `segments` segments, with
// a Gaussian peak of 1 uA at 0.25 V on every segment (anodic currents negative).
std::unique_ptr<ResultListing> CyclicVoltammogram(int segments)
{
    const int perSegment = 500;
    const int n = segments * perSegment + 1;
    auto made = std::make_unique<ResultListing>(0, n);
    ResultListing& l = *made;
    l.m_set.m_fInitE = 0, l.m_set.m_fHighE = 0.5f, l.m_set.m_fLowE = 0, l.m_set.m_fInitPN = 1;
    l.m_set.m_fSampleInterval = 0.001f, l.m_set.m_fScanRate = 0.1f, l.m_set.m_fSegments = float(segments);
    for (int i = 0; i < n; ++i) {
        const int s = i / perSegment, k = i % perSegment;
        const double e = (s % 2 == 0 ? k : perSegment - k) * 0.001;
        l.m_pX[size_t(i)] = float(e);
        l.m_pY[size_t(i)] = float((s % 2 == 0 ? -1e-6 : 1e-6) * Gauss(e, 0.25, 0.02));
    }
    return made;
}

TEST(ListResults, CyclicVoltammogramListsTheChosenSegmentsOnly)
{
    auto lMade = CyclicVoltammogram(3);
    ResultListing& l = *lMade;
    l.m_iSegmentFrom = 2, l.m_iSegmentTo = 2;
    const std::vector<std::string> lines = l.Results();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Segment 2:");
    EXPECT_EQ(CountOf(lines, "Segment"), 1u);
    EXPECT_NEAR(ValueOf(lines, "Ep = "), 0.25, 0.003);
    // The area of the peak over the scan rate is a charge: sqrt(2 pi) 0.02 V 1 uA / 0.1 V/s.
    const double charge = std::sqrt(2 * M_PI) * 0.02 * 1e-6 / 0.1;
    EXPECT_NEAR(std::fabs(ValueOf(lines, "Ap = ")), charge, 0.05 * charge);
    ASSERT_EQ(CountOf(lines, "Ap = "), 1u);
    EXPECT_EQ(lines[size_t(std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& s) { return s.rfind("Ap", 0) == 0; }) -
                           lines.begin())]
                  .back(),
              'C');
    // The range of the data set is put back.
    EXPECT_EQ(l.m_set.m_nFirstIndex, 0);
    EXPECT_EQ(l.m_set.m_nLastIndex, l.m_iPointCount);
}

// The first peak potential listed under each "Segment" heading from `from` on, up to the
// next "Current 2:" block; NaN for a segment that lists none.
std::vector<double> SegmentPeakPotentials(const std::vector<std::string>& lines, size_t from = 0)
{
    std::vector<double> out;
    for (size_t k = from; k < lines.size() && (k == from || lines[k] != "Current 2:"); ++k) {
        if (lines[k].rfind("Segment ", 0) == 0) out.push_back(std::nan(""));
        else if (!out.empty() && std::isnan(out.back()) && lines[k].rfind("Ep = ", 0) == 0)
            out.back() = std::strtod(lines[k].c_str() + 5, nullptr);
    }
    return out;
}

// A CV planned as 0 -> 0.5 -> 0 V whose scan the user reversed at 0.35 V: its potentials
// run up 350 mV and back, the same Gaussian peak at 0.25 V on either way. The planned second
// segment would begin at 0.5 V's place (index 500, 0.2 V on the way back) and miss the
// reverse peak; the listing takes the segments the potentials ran, on both channels.
TEST(ListResults, AReversedCyclicVoltammogramListsTheSegmentsItsPotentialsRan)
{
    const int turn = 350, n = 2 * turn + 1;
    ResultListing l(0, n);
    l.m_set.m_fInitE = 0, l.m_set.m_fHighE = 0.5f, l.m_set.m_fLowE = 0, l.m_set.m_fInitPN = 1;
    l.m_set.m_fSampleInterval = 0.001f, l.m_set.m_fScanRate = 0.1f, l.m_set.m_fSegments = 2;
    l.m_set.m_bUnsegmented = 1;
    l.m_set.m_bSecondChannel = 1;
    for (int i = 0; i < n; ++i) {
        const double e = (i <= turn ? i : 2 * turn - i) * 0.001;
        const float y = float((i <= turn ? -1e-6 : 1e-6) * Gauss(e, 0.25, 0.02));
        l.m_pX[size_t(i)] = l.m_pX[size_t(n + i)] = float(e);
        l.m_pY[size_t(i)] = l.m_pY[size_t(n + i)] = y;
    }
    const std::vector<std::string> lines = l.Results();
    const auto second = std::find(lines.begin(), lines.end(), "Current 2:");
    ASSERT_NE(second, lines.end());
    for (const size_t from : {size_t(0), size_t(second - lines.begin())}) {
        const std::vector<double> peaks = SegmentPeakPotentials(lines, from);
        ASSERT_EQ(peaks.size(), 2u) << (from == 0 ? "first channel" : "second channel");
        for (const double ep : peaks) EXPECT_NEAR(ep, 0.25, 0.003) << (from == 0 ? "first channel" : "second channel");
    }
}

// A square-wave voltammogram: difference, forward and reverse currents one behind the other,
// the reverse scan stored backwards. With the Gaussian setting the difference peak gives
// "Ap", the forward and reverse peaks (searched as diffusive peaks) give "Ah"; both in VA.
TEST(ListResults, SquareWaveDifferenceForwardAndReverse)
{
    const int n = 400;
    ResultListing l(8, n);
    l.m_set.m_fSampleInterval = 0.001f, l.m_set.m_fInitPN = 1;
    for (int i = 0; i < n; ++i) {
        const double e = i * 0.001;
        l.m_pX[size_t(i)] = float(e);
        l.m_pY[size_t(i)] = float(-2e-6 * Gauss(e, 0.2, 0.02));
        l.m_pY[size_t(n + i)] = float(-1e-6 * Gauss(e, 0.2, 0.02));
        l.m_pY[size_t(2 * n + i)] = float(1e-6 * Gauss(e, 0.2, 0.02));
    }
    const std::vector<std::string> lines = l.Results();
    const auto at = [&](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) - lines.begin();
    };
    const auto difference = at("Difference:"), forward = at("Forward:"), reverse = at("Reverse:");
    ASSERT_LT(difference, forward);
    ASSERT_LT(forward, reverse);
    ASSERT_LT(reverse, std::ptrdiff_t(lines.size()));
    for (std::ptrdiff_t k = 0; k < std::ptrdiff_t(lines.size()); ++k) {
        const std::string& line = lines[size_t(k)];
        if (line.rfind("Ap = ", 0) == 0 || line.rfind("Ah = ", 0) == 0) {
            EXPECT_EQ(line.substr(0, 2), k < forward ? "Ap" : "Ah") << line;
            EXPECT_EQ(line.substr(line.size() - 2), "VA") << line;
        }
    }
    EXPECT_EQ(CountOf(lines, "Ap = "), 1u);
    EXPECT_GE(CountOf(lines, "Ah = "), 1u);
    // The shape stays diffusive for the rest of the listing.
    EXPECT_EQ(l.m_iPeakShape, 1);
}

// Chronoamperometry: i = k / sqrt(t) on the forward step and its Cottrell form on the reverse
// step give slope k, intercept 0 and a correlation of 1; one step writes no "Reverse:".
TEST(ListResults, CottrellLinesOfBothSteps)
{
    const int sp = 50;
    const double k = 2e-5;
    for (const float segments : {1.0f, 2.0f}) {
        ResultListing l(4, 2 * sp);
        l.m_set.m_nPointsPerSegment = sp;
        l.m_set.m_fSegments = segments;
        for (int i = 0; i < 2 * sp; ++i) {
            const double t = 0.02 * (i + 1);
            l.m_pX[size_t(i)] = float(t);
            const double tau = 0.02 * sp;
            l.m_pY[size_t(i)] = float(i < sp ? k / std::sqrt(t) : k * (1 / std::sqrt(t - tau) - 1 / std::sqrt(t)));
        }
        std::vector<std::string> expected = {"Forward:", "Slp = 2.000e-5", "Int = 0.000e+0", "Cor = 1.00000", ""};
        if (segments > 1)
            expected.insert(expected.end(), {"Reverse:", "Slp = 2.000e-5", "Int = 0.000e+0", "Cor = 1.00000", ""});
        std::vector<std::string> lines = l.Results();
        // A rounding residue of the intercept may keep its sign and exponent: read it as a number.
        for (std::string& line : lines)
            if (line.rfind("Int = ", 0) == 0 && std::fabs(std::strtod(line.c_str() + 6, nullptr)) < 1e-10)
                line = "Int = 0.000e+0";
        EXPECT_EQ(lines, expected) << segments;
    }
}

// A noisy Cottrell line against an outside fit. Reference (Python with NumPy):
//   k = np.arange(50); t = np.float32(0.02) * (k + 1).astype(np.float32)
//   y = (1e-5 / np.sqrt(t.astype(np.float64)) + 2e-7 * np.sin(7.0 * k + 1)).astype(np.float32)
//   x = (1.0 / np.sqrt(t.astype(np.float64))).astype(np.float32)
//   np.polyfit(x[10:50], y[10:50], 1) -> 1.0023083957995718e-05, -3.370483112255208e-08
//   np.corrcoef(x[10:50], y[10:50])[0, 1] -> 0.9989404246321908
TEST(ListResults, NoisyCottrellLineMatchesAnOutsideFit)
{
    ResultListing l(4, 50);
    l.m_set.m_nPointsPerSegment = 50;
    l.m_set.m_fSegments = 1;
    for (int i = 0; i < 50; ++i) {
        const float t = 0.02f * float(i + 1);
        l.m_pX[size_t(i)] = t;
        l.m_pY[size_t(i)] = float(1e-5 / std::sqrt(double(t)) + 2e-7 * std::sin(7.0 * i + 1));
    }
    const std::vector<std::string> expected = {"Forward:", "Slp = 1.002e-5", "Int = -3.370e-8", "Cor = 0.99894", ""};
    EXPECT_EQ(l.Results(), expected);
}

// Chronocoulometry: Q = k sqrt(t) gives slope k in the Anson form.
TEST(ListResults, AnsonLine)
{
    ResultListing l(5, 40);
    l.m_set.m_nPointsPerSegment = 40;
    l.m_set.m_fSegments = 1;
    for (int i = 0; i < 40; ++i) {
        const double t = 0.05 * (i + 1);
        l.m_pX[size_t(i)] = float(t);
        l.m_pY[size_t(i)] = float(3e-6 * std::sqrt(t) + 1e-7);
    }
    const std::vector<std::string> lines = l.Results();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "Slp = 3.000e-6");
    EXPECT_EQ(lines[2], "Int = 1.000e-7");
}

// Bulk electrolysis: the last charge, then the end current, or the residue current after a
// pre-electrolysis.
TEST(ListResults, BulkElectrolysisEndOrResidueCurrent)
{
    ResultListing l(12, 10);
    for (int i = 0; i < 10; ++i) l.m_pY[size_t(i)] = 1e-3f * float(i + 1), l.m_pY[size_t(10 + i)] = 5e-6f;
    l.m_set.m_fRunResult2 = 2.5e-7f;
    EXPECT_EQ(l.Results(), (std::vector<std::string>{"Total Q = 1.0000e-2C", "End i = 5.0000e-6A", ""}));
    l.m_set.m_fHoldTime = 10;
    EXPECT_EQ(l.Results(), (std::vector<std::string>{"Total Q = 1.0000e-2C", "Residue i = 2.5000e-7A", ""}));
}

// An amperometric i-t curve is searched against time and reports the time of the peak.
TEST(ListResults, AmperometricPeakTime)
{
    const int n = 2500;
    ResultListing l(11, n);
    l.m_set.m_fSampleInterval = 0.01f;
    for (int i = 0; i < n; ++i) {
        const double t = 0.01 * i;
        l.m_pX[size_t(i)] = float(t);
        l.m_pY[size_t(i)] = float(1e-6 * Gauss(t, 12.34, 1.0));
    }
    const std::vector<std::string> lines = l.Results();
    EXPECT_EQ(CountOf(lines, "tp = 12.34s"), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(CountOf(lines, "Ep = "), 0u);
}

// A second current channel gets its own block; data sets of fewer than 5 points, Fourier
// spectra and techniques without results get no lines.
TEST(ListResults, SecondChannelAndNothingToList)
{
    auto twoMade = CyclicVoltammogram(2);
    ResultListing& two = *twoMade;
    const int n = two.m_iPointCount;
    two.m_set.m_bSecondChannel = 1;
    for (int i = 0; i < n; ++i)
        two.m_pX[size_t(n + i)] = two.m_pX[size_t(i)], two.m_pY[size_t(n + i)] = two.m_pY[size_t(i)];
    two.m_iSegmentFrom = two.m_iSegmentTo = 1;
    const std::vector<std::string> lines = two.Results();
    const auto block = std::find(lines.begin(), lines.end(), "Current 2:");
    ASSERT_NE(block, lines.end());
    ASSERT_GE(lines.end() - block, 3);
    EXPECT_EQ(block[1], "");
    EXPECT_EQ(block[2], "Segment 1:");
    EXPECT_EQ(CountOf(lines, "Segment 1:"), 2u);
    EXPECT_EQ(CountOf(lines, "Segment 2:"), 0u);
    EXPECT_NEAR(ValueOf(std::vector<std::string>(block, lines.end()), "Ep = "), 0.25, 0.003);

    auto fewMade = CyclicVoltammogram(1);

    ResultListing& few = *fewMade;
    few.m_iPointCount = 4;
    EXPECT_TRUE(few.Results().empty());
    auto spectrumMade = CyclicVoltammogram(1);
    ResultListing& spectrum = *spectrumMade;
    spectrum.m_bProc[15] = 1;
    EXPECT_TRUE(spectrum.Results().empty());
    for (const int t : {3, 14, 15, 27, 29, 43}) {
        ResultListing none(t, 100);
        EXPECT_TRUE(none.Results().empty()) << t;
    }
}

} // namespace
} // namespace qrx
