// The fit lines of the special plots, the annotations and the processing history, read back
// from the recording device context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "platform/gfx/recording_view_surface.h"
#include "processing/line_fit.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::GfxRecord;

class HistoryText : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        g_calibration = CalibrationResult();
        view_.Attach(&surface_);
        view_.m_nClientWidth = 800, view_.m_nClientHeight = 600;
        view_.m_ptPlotOrg = {0, 600};
        view_.m_szPlotExt = {800, 600};
        ASSERT_TRUE(doc_.AllocateDataArrays(1024));
    }
    void TearDown() override
    {
        g_appSettings = CAppSettings();
        g_calibration = CalibrationResult();
    }
    template <class F>
    std::vector<const GfxRecord*> Texts(F draw)
    {
        surface_.Recorder().Clear();
        auto dc = surface_.GetDC();
        view_.MapPlot(*dc);
        draw(*dc);
        std::vector<const GfxRecord*> out;
        for (const GfxRecord& r : surface_.Recorder().Records())
            if (r.kind == GfxRecord::Kind::Text) out.push_back(&r);
        return out;
    }
    std::vector<std::string> FitLines()
    {
        std::vector<std::string> out;
        view_.m_fTextLine = 0;
        for (const GfxRecord* r : Texts([&](platform::DeviceContext& dc) { view_.DrawPolarizationResults(dc); }))
            out.push_back(r->text.text);
        return out;
    }
    void SetPoints(int n, float (*x)(int), float (*y)(int))
    {
        doc_.m_displayedParams.m_nPointCount = n;
        for (int i = 0; i < n; ++i) doc_.m_pXDisp[size_t(i)] = x(i), doc_.m_pYDisp[size_t(i)] = y(i);
    }

    CLbDoc doc_;
    platform::RecordingViewSurface surface_{{800, 600}};
    CLbView view_{doc_};
};

TEST(LineFit, RegressionAgainstClosedForms)
{
    const float x[] = {0, 1, 2, 3, 4};
    const float y[] = {1, 3, 5, 7, 9}; // y = 2x + 1 exactly
    LineFit f = LinearRegression(x, y, 0, 5);
    EXPECT_FLOAT_EQ(f.slope, 2.0f);
    EXPECT_FLOAT_EQ(f.intercept, 1.0f);
    EXPECT_FLOAT_EQ(f.correlation, 1.0f);
    // Two points or fewer: all zeros. All x equal: no division by zero.
    f = LinearRegression(x, y, 0, 2);
    EXPECT_EQ(f.slope, 0.0f);
    EXPECT_EQ(f.intercept, 0.0f);
    const float same[] = {2, 2, 2};
    f = LinearRegression(same, y, 0, 3);
    EXPECT_EQ(f.slope, 0.0f);
    EXPECT_EQ(f.correlation, 0.0f);
    // y = -x + 0.5 with noise-free points gives correlation -1.
    const float y2[] = {0.5f, -0.5f, -1.5f, -2.5f, -3.5f};
    EXPECT_FLOAT_EQ(LinearRegression(x, y2, 0, 5).correlation, -1.0f);
}

TEST_F(HistoryText, HistoryLabelsPairWithTheirFlagsAndPrintInListedOrder)
{
    const struct {
        std::vector<int> flags;
        const char* text;
    } cases[] = {
        {{0, 1}, "DataProc:  Smoothing; 1st Deriv; "},
        {{7}, "DataProc:  Semi-Integ; "},
        {{8}, "DataProc:  Semi-Deriv; "},
        {{7, 8}, "DataProc:  Semi-Deriv; Semi-Integ; "},
        {{15}, ""},
        {{16, 17, 13}, "DataProc:  Bkgnd Sub; X Math; Y Math; "},
        {{}, ""},
    };
    for (const auto& c : cases) {
        int32_t flags[18] = {};
        for (int f : c.flags) flags[f] = 1;
        EXPECT_EQ(CLbView::ProcessingHistoryText(flags), c.text);
    }
}

TEST_F(HistoryText, PrintedPageCarriesHistoryRightAndNoteLeft)
{
    doc_.m_presentParams.m_bProcessed[0] = doc_.m_presentParams.m_bProcessed[1] = 1;
    doc_.m_displayedParams.m_strNote = "note";
    auto texts = Texts([&](platform::DeviceContext& dc) { view_.DrawProcessingHistory(dc); });
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->text.text, "DataProc:  Smoothing; 1st Deriv; ");
    EXPECT_EQ(texts[0]->logical.at(0), (platform::Point{9850, 200}));
    EXPECT_EQ(texts[0]->text.align & platform::TA_RIGHT, platform::TA_RIGHT);
    EXPECT_EQ(texts[1]->text.text, "note");
    EXPECT_EQ(texts[1]->logical.at(0), (platform::Point{150, 200}));
    // Unprocessed data print only the note; an X-Y plot prints nothing.
    doc_.m_presentParams.m_bProcessed[0] = doc_.m_presentParams.m_bProcessed[1] = 0;
    texts = Texts([&](platform::DeviceContext& dc) { view_.DrawProcessingHistory(dc); });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text.text, "note");
    doc_.m_bXyPlot = 1;
    EXPECT_TRUE(Texts([&](platform::DeviceContext& dc) { view_.DrawProcessingHistory(dc); }).empty());
}

TEST_F(HistoryText, AnnotationAngles)
{
    EXPECT_EQ(CLbView::AnnotationEscapement(45, false, 0), 450);
    EXPECT_EQ(CLbView::AnnotationEscapement(45, true, 0), 3150);
    EXPECT_EQ(CLbView::AnnotationEscapement(45, true, 1), 450);
    EXPECT_EQ(CLbView::AnnotationEscapement(45, true, 2), -1);
}

TEST_F(HistoryText, AnnotationsOfThePlotKindInsideTheFrame)
{
    CLbDoc::TextLabels& t = doc_.m_textLabels;
    t.count = 3;
    // plot kind, rotation, x, y, text
    t.a[0] = 0, t.b[0] = 45, t.c[0] = 0, t.d[0] = 0, t.text[0] = "shown";
    t.a[1] = 1, t.b[1] = 0, t.c[1] = 0, t.d[1] = 0, t.text[1] = "other kind";
    t.a[2] = 0, t.b[2] = 0, t.c[2] = 5, t.d[2] = 0, t.text[2] = "outside";
    doc_.m_nPlotKind = 0;
    view_.m_bPrinting = 1;
    g_appSettings.g_nYTitleRotation = 0;
    auto texts = Texts([&](platform::DeviceContext& dc) { view_.DrawInsertedTexts(dc); });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text.text, "shown");
    EXPECT_EQ(texts[0]->text.font.desc.escapement, 3150);
    // Back in plot kind 1 only the second one shows.
    doc_.m_nPlotKind = 1;
    texts = Texts([&](platform::DeviceContext& dc) { view_.DrawInsertedTexts(dc); });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text.text, "other kind");
}

TEST_F(HistoryText, StandardAdditionAndCalibrationLines)
{
    SetPoints(
        5, [](int i) { return float(i); }, [](int i) { return 2.0f * float(i) + 1.0f; });
    doc_.m_bXyPlot = 1;
    doc_.m_bCalibrationPlot = 1;
    EXPECT_EQ(FitLines(), (std::vector<std::string>{"Slp = 2", "Int = 1", "Cor = 1.00000"}));
    g_calibration.analyteConc = 0.25f;
    EXPECT_EQ(FitLines(), (std::vector<std::string>{"Slp = 2", "Int = 1", "Cor = 1.00000", "Conc. = 0.25"}));
    doc_.m_bCalibrationPlot = 0;
    doc_.m_bStdAdditionPlot = 1;
    g_calibration.slope = 3, g_calibration.intercept = 7, g_calibration.correlation = 0.5f;
    EXPECT_EQ(FitLines(), (std::vector<std::string>{"Slp = 3", "Cor = 0.50000", "Conc. = 0.25"}));
}

TEST_F(HistoryText, PolarizationResistanceFromTheZeroCrossing)
{
    // i = 0.5 (E - 0.1): the zero lies at 0.1 V, R = 1 / 0.5 = 2 ohm.
    SetPoints(
        5, [](int i) { return 0.05f * float(i); }, [](int i) { return 0.5f * (0.05f * float(i) - 0.1f); });
    doc_.m_bSpecialPlot = 1;
    auto lines = FitLines();
    EXPECT_EQ(lines, (std::vector<std::string>{"E (V, i=0) = 0.100 ", "Polar. R = 2 ohm", "Cor = 1.00000"}));
    EXPECT_FLOAT_EQ(view_.m_fSlope, 2.0f);
    // No sign change inside the points: no zero line, and the point behind the last one
    // (set to change sign) is never read.
    SetPoints(
        4, [](int i) { return float(i); }, [](int i) { return 1.0f + float(i); });
    doc_.m_pYDisp[4] = -5;
    lines = FitLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Polar. R = 1 ohm");
    // A level line gives R = 1e20.
    SetPoints(
        4, [](int i) { return float(i); }, [](int) { return 1.0f; });
    doc_.m_presentParams.m_bCurrentDensity = 1;
    lines = FitLines();
    EXPECT_EQ(lines[0], "R = 1e+20 ohm cm^2");
}

} // namespace
} // namespace qrx
