// The result report of a repetitive series, over data files written by the data-file writer:
// the date fields, the six peak groups of a three-segment CV with two peaks per segment, the
// two Cottrell lines of a two-step chronoamperogram (also with a point that is no number,
// which must not spoil the line), bulk electrolysis in both residual modes, parameters that point
// beyond the data, and the whole file with its CR LF lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "repetitive/repetitive_report.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "platform/scripted/scripted_host.h"
#include "processing/proc_engine.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

fs::path Scratch(const std::string& name)
{
    const char* root = std::getenv("QRX_TEST_TMP");
    fs::path dir = fs::path(root && *root ? root : "/tmp") / "series-report" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Writes `p` with the points as a ".bin" file through the data-file writer and reads it
// back, as the report does.
std::unique_ptr<CDataFileRec> WriteAndLoad(const fs::path& path, ParamSet p, const std::vector<float>& x,
                                           const std::vector<float>& y)
{
    p.m_nFirstIndex = 0;
    p.m_nLastIndex = p.m_nPointCount;
    p.m_bElectrodeOn[0] = 1;
    {
        CDataFileRec rec;
        FillRecordFromParamSet(rec, p);
        rec.m_hdr[4] = DATA_FILE_ID;
        rec.m_hdr[5] = DATA_VERSION;
        for (size_t i = 0; i < x.size(); ++i) rec.m_pDataX[i] = x[i];
        for (size_t i = 0; i < y.size(); ++i) rec.m_pDataY[i] = y[i];
        EXPECT_EQ(rec.SaveByName(path.string()), 1);
    }
    auto rec = std::make_unique<CDataFileRec>();
    rec->m_bLoading = 1;
    rec->m_hdr[4] = DATA_FILE_ID;
    EXPECT_TRUE(rec->OpenForRead(path.string()));
    EXPECT_EQ(rec->TransferFile(), 1);
    return rec;
}

// The fields of a result text (it ends with a tab).
std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t tab; (tab = text.find('\t', start)) != std::string::npos; start = tab + 1)
        out.push_back(text.substr(start, tab - start));
    EXPECT_EQ(start, text.size()) << "the text ends with a tab";
    return out;
}

// The number after " = " of a field.
double ValueOf(const std::string& field) { return std::strtod(field.substr(field.find(" = ") + 3).c_str(), nullptr); }

class Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        dir_ = Scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    platform::ScriptedHost host_;
    fs::path dir_;
    CProcEngine engine_{8192};
};

TEST(ReportDate, MonthNamesDayYearAndTime)
{
    struct Row {
        int month;
        const char* want;
    } const rows[] = {{1, "Jan. 5, 2026\t09:03:07\t"},  {5, "May 5, 2026\t09:03:07\t"},
                      {6, "June 5, 2026\t09:03:07\t"},  {9, "Sept. 5, 2026\t09:03:07\t"},
                      {12, "Dec. 5, 2026\t09:03:07\t"}, {0, "52026\t09:03:07\t"},
                      {13, "52026\t09:03:07\t"}};
    for (const Row& r : rows) EXPECT_EQ(RepetitiveReportDate(2026, r.month, 5, 9, 3, 7), r.want) << r.month;
}

// Three segments of 200 points from 0.5 V down to -0.5 V, up, and down again, with two
// Gaussian peaks each (cathodic positive: downward sweeps positive, upward negative).
TEST_F(Report, CvOfThreeSegmentsWithTwoPeaksEachGivesSixPeakGroups)
{
    const double step = 0.005, sigma = 0.02;
    const double centres[3][2] = {{0.2, -0.2}, {-0.1, 0.25}, {0.1, -0.3}};
    const double heights[3] = {3e-6, -2e-6, 4e-6};
    std::vector<float> x, y;
    for (int s = 0; s < 3; ++s) {
        const bool down = s % 2 == 0;
        for (int k = 0; k < 200; ++k) {
            const double e = down ? 0.5 - step * k : -0.5 + step * k;
            double v = 0;
            for (double c : centres[s]) v += heights[s] * std::exp(-(e - c) * (e - c) / (2 * sigma * sigma));
            x.push_back(float(e));
            y.push_back(float(v));
        }
    }
    ParamSet p;
    p.m_nTechnique = TECH_CV;
    p.m_fInitE = 0.5f;
    p.m_fHighE = 0.5f;
    p.m_fLowE = -0.5f;
    p.m_fInitPN = 0;
    p.m_fSegments = 3;
    p.m_fSampleInterval = float(step);
    p.m_fScanRate = 0.1f;
    p.m_nPointCount = 600;
    auto rec = WriteAndLoad(dir_ / "cv1.bin", p, x, y);

    RepReportSettings s;
    s.peakShapeOption = 1; // Gaussian: position, height and area
    s.cathodicPositive = 1;
    const std::vector<std::string> f = Fields(RepetitiveReportResults(*rec, s, engine_));
    ASSERT_EQ(f.size(), 18u);
    for (int g = 0; g < 6; ++g) {
        const int seg = g / 2;
        EXPECT_EQ(f[3 * g].rfind("Ep (V) = ", 0), 0u) << f[3 * g];
        EXPECT_EQ(f[3 * g + 1].rfind("ip (A) = ", 0), 0u);
        EXPECT_EQ(f[3 * g + 2].rfind("Ap (C) = ", 0), 0u);
        // Each segment meets its peaks in sweep order.
        const double a = centres[seg][0], b = centres[seg][1];
        const bool down = seg % 2 == 0;
        const double first = down ? std::max(a, b) : std::min(a, b), second = down ? std::min(a, b) : std::max(a, b);
        EXPECT_NEAR(ValueOf(f[3 * g]), g % 2 == 0 ? first : second, 0.011) << g;
        EXPECT_NEAR(std::fabs(ValueOf(f[3 * g + 1])), std::fabs(heights[seg]), 0.1 * std::fabs(heights[seg])) << g;
    }
}

// Two steps of m points, 0.01 s apart from t = 0.01 s: y = k / sqrt(t) in step 1 and
// k (1/sqrt(t - t1) - 1/sqrt(t)) in step 2, which the Cottrell transforms turn into lines of
// slope k through 0. A point `nanAt` (when not negative) holds no number, as in a damaged file.
std::unique_ptr<CDataFileRec> CaFile(const fs::path& path, double k, int m, int nanAt = -1)
{
    std::vector<float> x, y;
    for (int i = 0; i < 2 * m; ++i) x.push_back(float(0.01 * (i + 1)));
    const double t1 = x[size_t(m - 1)];
    for (int i = 0; i < 2 * m; ++i) {
        const double t = x[size_t(i)];
        const double v = i < m ? k / std::sqrt(t) : k * (1 / std::sqrt(t - t1) - 1 / std::sqrt(t));
        y.push_back(i == nanAt ? std::nanf("") : float(v));
    }
    ParamSet p;
    p.m_nTechnique = TECH_CA;
    p.m_fSegments = 2;
    p.m_fSampleInterval = 0.01f;
    p.m_nPointsPerSegment = m;
    p.m_nPointCount = 2 * m;
    return WriteAndLoad(path, p, x, y);
}

TEST_F(Report, ChronoamperometryOfTwoStepsGivesSlopeKInterceptZeroAndCorrelationOneTwice)
{
    const double k = 2.5e-6;
    for (int nanAt : {-1, 20, 70}) {
        auto rec = CaFile(dir_ / ("ca" + std::to_string(nanAt + 1) + ".bin"), k, 50, nanAt);
        const std::vector<std::string> f = Fields(RepetitiveReportResults(*rec, RepReportSettings{}, engine_));
        ASSERT_EQ(f.size(), 6u) << nanAt;
        for (int step = 0; step < 2; ++step) {
            EXPECT_EQ(f[3 * step].rfind("Slp = ", 0), 0u);
            EXPECT_NEAR(ValueOf(f[3 * step]), k, 1e-3 * k) << nanAt << " step " << step + 1;
            EXPECT_EQ(f[3 * step + 1].rfind("Int = ", 0), 0u);
            EXPECT_NEAR(ValueOf(f[3 * step + 1]), 0.0, 1e-3 * k) << nanAt << " step " << step + 1;
            EXPECT_EQ(f[3 * step + 2], "Cor = 1.00000") << nanAt << " step " << step + 1;
        }
    }
}

// A DPV curve with one Gaussian peak at 0 V (sigma 20 mV), swept from 0.5 V down to -0.5 V.
// The current gives its peak at 0; its derivative along the sweep has its lobes at +-sigma
// and nothing at 0; the semi-derivative keeps a peak near 0.
TEST_F(Report, DataTypeTurnsTheCurrentIntoItsDerivativeOrSemiDerivativeFirst)
{
    const double step = 0.005, sigma = 0.02;
    std::vector<float> x, y;
    for (int k = 0; k <= 200; ++k) {
        const double e = 0.5 - step * k;
        x.push_back(float(e));
        y.push_back(float(2e-6 * std::exp(-e * e / (2 * sigma * sigma))));
    }
    ParamSet p;
    p.m_nTechnique = TECH_DPV;
    p.m_fInitE = 0.5f;
    p.m_fFinalE = -0.5f;
    p.m_fHighE = 0.5f;
    p.m_fLowE = -0.5f;
    p.m_fIncrE = float(step);
    p.m_fSampleInterval = float(step);
    p.m_fScanRate = 0.1f;
    p.m_nPointCount = int(x.size());
    auto rec = WriteAndLoad(dir_ / "dpv.bin", p, x, y);
    auto positions = [&](int dataType) {
        RepReportSettings s;
        s.dataType = dataType;
        s.peakShapeOption = 1;
        s.threshold = 0.0f;
        std::vector<double> ep;
        for (const std::string& f : Fields(RepetitiveReportResults(*rec, s, engine_)))
            if (f.rfind("Ep (V) = ", 0) == 0) ep.push_back(ValueOf(f));
        return ep;
    };
    const std::vector<double> original = positions(0);
    ASSERT_EQ(original.size(), 1u);
    EXPECT_NEAR(original[0], 0.0, 0.006);
    const std::vector<double> derivative = positions(2);
    ASSERT_FALSE(derivative.empty());
    for (double e : derivative) EXPECT_NEAR(std::fabs(e), sigma, 0.008) << e;
    const std::vector<double> semi = positions(1);
    ASSERT_FALSE(semi.empty());
    EXPECT_NEAR(semi[0], 0.0, 0.03);
}

TEST_F(Report, BulkElectrolysisInBothResidualModes)
{
    // 10 points: charge in y[0..10), current in y[10..20), times in x.
    std::vector<float> x, y;
    for (int i = 0; i < 20; ++i) x.push_back(float((i % 10 + 1) * 10));
    for (int i = 0; i < 10; ++i) y.push_back(float(1e-4 * (i + 1)));
    for (int i = 0; i < 10; ++i) y.push_back(float(2e-6 * (10 - i)));
    ParamSet p;
    p.m_nTechnique = TECH_BE;
    p.m_nPointCount = 10;
    p.m_fSampleInterval = 10;
    // Total Q = y[9] = 1e-3 C; the end current y[19] = 2e-6 A at x[19] = 100 s.
    struct Case {
        float holdTime, residual;
        const char* want;
    } const cases[] = {
        {0.0f, 0.0f, "Total Q (C) = 1.000e-003\tEnd i (A) = 2.000e-006\tNet Q (C) = 8.000e-004\t"},
        {10.0f, 1e-6f, "Total Q (C) = 1.000e-003\tResidue i (A) = 1.000e-006\tNet Q (C) = 9.000e-004\t"},
    };
    int n = 0;
    for (const Case& c : cases) {
        p.m_fHoldTime = c.holdTime;
        p.m_fRunResult2 = c.residual;
        auto rec = WriteAndLoad(dir_ / ("be" + std::to_string(++n) + ".bin"), p, x, y);
        EXPECT_EQ(RepetitiveReportResults(*rec, RepReportSettings{}, engine_), c.want) << n;
    }
}

TEST_F(Report, SegmentsBeyondTheDataAndInvertedRangesAreHeldWithinIt)
{
    // A CV that claims 40 segments and a low potential above its high one: every range is
    // clamped to the 100 points there are; nothing is read beyond them.
    std::vector<float> x(100), y(100);
    for (int i = 0; i < 100; ++i) x[size_t(i)] = float(0.5 - 0.01 * i), y[size_t(i)] = 0.0f;
    ParamSet p;
    p.m_nTechnique = TECH_CV;
    p.m_fInitE = 0.5f;
    p.m_fHighE = -0.5f;
    p.m_fLowE = 0.5f;
    p.m_fSegments = 40;
    p.m_fSampleInterval = 0.01f;
    p.m_fScanRate = 0.1f;
    p.m_nPointCount = 100;
    auto rec = WriteAndLoad(dir_ / "odd.bin", p, x, y);
    EXPECT_EQ(RepetitiveReportResults(*rec, RepReportSettings{}, engine_), ""); // flat: no peaks
}

TEST_F(Report, WritesOneCrLfLinePerRunAndStopsAtAFileThatCannotBeRead)
{
    const double k = 1e-6;
    const std::string base = (dir_ / "ca").string();
    CaFile(base + "1.bin", k, 20);
    CaFile(base + "2.bin", k, 20);
    CLbDoc doc;
    ASSERT_TRUE(RepetitiveRunReport(doc, base, {1, 2}));
    std::ifstream in(base + "Rep.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::regex line("([^\r\n]*)\r\n");
    std::vector<std::string> lines;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) lines.push_back((*it)[1]);
    ASSERT_EQ(lines.size(), 2u) << text;
    for (int n = 1; n <= 2; ++n) {
        const std::string& l = lines[size_t(n - 1)];
        EXPECT_EQ(l.rfind(base + std::to_string(n) + ".bin\t", 0), 0u) << l;
        EXPECT_NE(l.find("\tSlp = 1.000e-006\t"), std::string::npos) << l;
        EXPECT_EQ(l.back(), '\t');
    }
    // Run 3 was never written: the report keeps the lines before it and says it ended early.
    EXPECT_FALSE(RepetitiveRunReport(doc, base, {1, 3, 2}));
    std::ifstream again(base + "Rep.txt", std::ios::binary);
    const std::string cut((std::istreambuf_iterator<char>(again)), {});
    EXPECT_EQ(std::count(cut.begin(), cut.end(), '\n'), 1);
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(Report, AReportThatCannotBeWrittenSaysSo)
{
    CLbDoc doc;
    EXPECT_FALSE(RepetitiveRunReport(doc, (dir_ / "missing" / "cv").string(), {}));
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text,
              "Can not open file for write.\nFile: " + (dir_ / "missing" / "cvRep.txt").string() +
                  "\nNo such file or directory");
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Error");
}

} // namespace
} // namespace qrx
