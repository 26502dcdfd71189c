// The header and parameter lines of the text column, read back from the recording device
// context: texts, their logical positions in the text-line frame, and which lines each
// technique's order and conditions let through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "platform/gfx/recording_view_surface.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::GfxRecord;

struct Line {
    std::string text;
    int x = 0, y = 0;
    platform::COLORREF color = 0;
};

class ParameterText : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        g_appSettings.g_clrFont[3] = platform::RGB(10, 20, 30);
        view_.Attach(&surface_);
        view_.m_bShowParams = 1;
        view_.m_ptTextOrg = {0, 600};
        // A column of 320 pixels (the right fifth of the text area), inside the window.
        view_.m_szTextExt = {1600, 600};
        view_.m_nClientWidth = 1600;
    }
    void TearDown() override { g_appSettings = CAppSettings(); }

    std::vector<Line> Draw()
    {
        surface_.Recorder().Clear();
        auto dc = surface_.GetDC();
        view_.m_fTextLine = 0;
        view_.DrawParameterText(*dc);
        std::vector<Line> out;
        for (const GfxRecord& r : surface_.Recorder().Records())
            if (r.kind == GfxRecord::Kind::Text)
                out.push_back({r.text.text, r.logical.at(0).x, r.logical.at(0).y, r.text.color});
        return out;
    }
    // The parameter lines: everything after the header lines (date, technique, file; data
    // without a date have no date text).
    std::vector<std::string> ParameterLines()
    {
        std::vector<std::string> texts;
        const auto lines = Draw();
        size_t first = 0;
        while (first < lines.size() && !StartsWith(lines[first].text, "File: ")) ++first;
        for (size_t i = first + 1; i < lines.size(); ++i) texts.push_back(lines[i].text);
        return texts;
    }
    static bool StartsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

    CLbDoc doc_;
    platform::RecordingViewSurface surface_{{800, 600}};
    CLbView view_{doc_};
    ParamSet& d_ = doc_.m_displayedParams;
    ParamSet& p_ = doc_.m_presentParams;
};

TEST_F(ParameterText, HeaderLinesSitInTheLineFrameWithHalfLineGaps)
{
    d_.m_nRunYear = 2018, d_.m_nRunMonth = 3, d_.m_nRunDay = 5;
    d_.m_nRunHour = 14, d_.m_nRunMinute = 3, d_.m_nRunSecond = 9;
    p_.m_strTechAbbrev = "CV";
    doc_.SetTitle("run1.bin");
    d_.m_nTechnique = p_.m_nTechnique = TECH_CV;
    d_.m_fInitE = 0.5f;
    const auto lines = Draw();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "Mar. 5, 2018   14:03:09");
    EXPECT_EQ(lines[1].text, "Tech: CV");
    EXPECT_EQ(lines[2].text, "File: run1.bin");
    EXPECT_EQ(lines[3].text, "Init E (V) = 0.5");
    const int h = view_.m_nLineHeight;
    ASSERT_GT(h, 0);
    // Lines 0, 1, 2, then 3.5 after the header's half-line gap.
    const double counts[] = {0, 1, 2, 3.5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[size_t(i)].x, 8000) << i;
        EXPECT_EQ(lines[size_t(i)].y, int(9500 - std::trunc(h * counts[i]))) << i;
        EXPECT_EQ(lines[size_t(i)].color, platform::RGB(10, 20, 30)) << i;
    }
}

// A header line wider than its column loses characters from its middle, so it ends inside the
// window: the column's own end, or the window's where the text area runs past the window.
TEST_F(ParameterText, HeaderLinesTooWideForTheColumnAreCutInTheMiddle)
{
    const std::string title = "Retrieved Data Unsaved of a long run kept in a folder of the week";
    doc_.SetTitle(title);
    p_.m_strTechAbbrev = "CV";
    const struct {
        const char* name;
        int textWidth, clientWidth; // pixels; the column starts at 8/10 of the text width
    } cases[] = {
        {"the column ends at the window", 1200, 1200},
        {"the text area runs past the window", 1300, 1200},
        {"a narrow window", 800, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view_.m_szTextExt = {c.textWidth, 600};
        view_.m_nClientWidth = c.clientWidth;
        const auto drawn = [&] {
            surface_.Recorder().Clear();
            auto dc = surface_.GetDC();
            view_.m_fTextLine = 0;
            view_.DrawParameterText(*dc);
            for (const GfxRecord& r : surface_.Recorder().Records())
                if (r.kind == GfxRecord::Kind::Text && StartsWith(r.text.text, "File: ")) return r.text;
            return platform::DeviceText{};
        }();
        const std::string& text = drawn.text;
        ASSERT_LT(text.size(), 6 + title.size());
        // The head and the tail kept (at least the label, a letter and the last letter).
        EXPECT_EQ(text.substr(0, 7), "File: R");
        EXPECT_EQ(text.back(), 'k');
        EXPECT_NE(text.find("..."), std::string::npos);
        const int end = std::min(c.textWidth, c.clientWidth);
        EXPECT_LE(drawn.originX + drawn.width, end);
        // Not cut further than it has to be: three more characters would not fit.
        EXPECT_GT(drawn.originX + drawn.width * double(text.size() + 3) / double(text.size()), end - 10);
    }
    // A short name is drawn whole.
    doc_.SetTitle("run1.bin");
    const auto lines = Draw();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const Line& l) { return l.text == "File: run1.bin"; }));
}

// The parameter lines as well: in a window too narrow for them each line loses characters from
// its middle, keeping its label's start and its value's end, and ends inside the window; a line
// that fits is drawn whole.
TEST_F(ParameterText, ParameterLinesTooWideForTheColumnAreCutInTheMiddle)
{
    p_.m_nTechnique = TECH_DPV;
    doc_.ResetData();
    d_ = p_;
    doc_.SetTitle("run1.bin");
    p_.m_strTechAbbrev = "DPV";
    view_.m_szTextExt = {4000, 600};
    view_.m_nClientWidth = 4000;
    const std::vector<Line> whole = Draw();
    ASSERT_GT(whole.size(), 8u);
    const struct {
        const char* name;
        int textWidth, clientWidth;
    } cases[] = {{"the text area runs past the window", 1300, 1150}, {"a narrow window", 700, 700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view_.m_szTextExt = {c.textWidth, 600};
        view_.m_nClientWidth = c.clientWidth;
        surface_.Recorder().Clear();
        auto dc = surface_.GetDC();
        view_.m_fTextLine = 0;
        view_.DrawParameterText(*dc);
        std::vector<platform::DeviceText> drawn;
        for (const GfxRecord& r : surface_.Recorder().Records())
            if (r.kind == GfxRecord::Kind::Text) drawn.push_back(r.text);
        ASSERT_EQ(drawn.size(), whole.size());
        int cut = 0;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const std::string& text = drawn[i].text;
            const std::string& full = whole[i].text;
            SCOPED_TRACE(full);
            EXPECT_LE(drawn[i].originX + drawn[i].width, std::min(c.textWidth, c.clientWidth));
            if (text == full) continue;
            ++cut;
            ASSERT_GE(text.size(), 8u);
            EXPECT_EQ(text.substr(0, 2), full.substr(0, 2));
            EXPECT_EQ(text.back(), full.back());
            EXPECT_NE(text.find("..."), std::string::npos);
        }
        EXPECT_GT(cut, 4);
    }
}

TEST_F(ParameterText, MonthNamesAndAMonthOutsideTheYear)
{
    const struct {
        int month;
        const char* text;
    } cases[] = {{0, "72020   01:02:03"},         {6, "June 7, 2020   01:02:03"},  {7, "July 7, 2020   01:02:03"},
                 {9, "Sept. 7, 2020   01:02:03"}, {12, "Dec. 7, 2020   01:02:03"}, {13, "72020   01:02:03"}};
    for (const auto& c : cases) {
        ParamSet d;
        d.m_nRunYear = 2020, d.m_nRunMonth = c.month, d.m_nRunDay = 7;
        d.m_nRunHour = 1, d.m_nRunMinute = 2, d.m_nRunSecond = 3;
        EXPECT_EQ(CLbView::HeaderDateText(d), c.text) << c.month;
    }
    // No date at all (year, month and day 0): no text, not "00   00:00:00".
    ParamSet none;
    none.m_nRunHour = 0;
    EXPECT_EQ(CLbView::HeaderDateText(none), "");
}

TEST_F(ParameterText, PrintMultipleFilesNamesThePrintedFile)
{
    p_.m_strTechAbbrev = "CV";
    d_.m_strTechAbbrev = "CA";
    doc_.SetTitle("present.bin");
    doc_.m_strPrintFileName = "printed.bin";
    doc_.m_bPrintingFiles = 1;
    d_.m_nRunYear = 2018, d_.m_nRunMonth = 3, d_.m_nRunDay = 5;
    auto lines = Draw();
    EXPECT_EQ(lines[1].text, "Tech: CA");
    EXPECT_EQ(lines[2].text, "File: printed.bin");
    doc_.m_bPrintingFiles = 0;
    lines = Draw();
    EXPECT_EQ(lines[1].text, "Tech: CV");
    EXPECT_EQ(lines[2].text, "File: present.bin");
}

TEST_F(ParameterText, CvSensitivityLineFollowsScanRateAndAutomaticSensitivity)
{
    d_.m_nTechnique = TECH_CV;
    d_.m_fSensitivity = 1e-5f;
    const struct {
        float rate;
        int dispAuto, presentAuto;
        const char* expected; // nullptr: no sensitivity line
    } cases[] = {
        {0.01f, 1, 1, nullptr},
        {0.0101f, 1, 1, "Auto Sens"},
        {0.01f, 0, 0, "Sensitivity (A/V) = 1e-5"},
        {0.0101f, 1, 0, "Sensitivity (A/V) = 1e-5"},
    };
    for (const auto& c : cases) {
        d_.m_fScanRate = c.rate;
        d_.m_bAutoSensitivity = c.dispAuto;
        p_.m_bAutoSensitivity = c.presentAuto;
        const auto texts = ParameterLines();
        const bool any = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
            return t == "Auto Sens" || StartsWith(t, "Sensitivity");
        });
        if (!c.expected) {
            EXPECT_FALSE(any) << c.rate;
        } else {
            EXPECT_NE(std::find(texts.begin(), texts.end(), c.expected), texts.end()) << c.rate << " " << c.expected;
        }
    }
}

TEST_F(ParameterText, CompensationLinesNeedMoreThanOneOhm)
{
    d_.m_nTechnique = TECH_CV;
    d_.m_fIrCompDiffR = 2.5f;
    const struct {
        float r;
        int automatic;
        std::vector<std::string> lines;
    } cases[] = {
        {1.0f, 1, {}},
        {1.5f, 0, {"Comp R (ohm) = 1.5"}},
        {1.5f, 1, {"Comp R (ohm) = 1.5", "UC R (ohm) = 2.5"}},
    };
    for (const auto& c : cases) {
        d_.m_fIrCompR = c.r;
        doc_.m_bIrAutomatic = c.automatic;
        std::vector<std::string> found;
        for (const std::string& t : ParameterLines())
            if (StartsWith(t, "Comp R") || StartsWith(t, "UC R")) found.push_back(t);
        EXPECT_EQ(found, c.lines) << c.r;
    }
}

TEST_F(ParameterText, TechniqueOrdersAndTheirConditions)
{
    // STEP without step times: cycle, interval, rotation, quiet time, sensitivity.
    d_ = ParamSet();
    d_.m_nTechnique = TECH_STEP;
    d_.m_fSegments = 3;
    d_.m_fSampleInterval = 0.01f;
    d_.m_bRotateDuringRun = 1;
    d_.m_fRdeRate = 500;
    d_.m_fQuietTime = 2;
    d_.m_fSensitivity = 1e-6f;
    EXPECT_EQ(ParameterLines(), (std::vector<std::string>{"Cycle = 3", "Smpl Intvl (s) = 0.01", "RDE Rate (rpm) = 500",
                                                          "Quiet Time (s) = 2", "Sensitivity (A/V) = 1e-6"}));

    // STEP with two step times and one second-bank time: E1/T1, E3/T3, then E8/T8.
    d_.m_fStepT[0] = 1, d_.m_fStepT[2] = 3;
    d_.m_fStepE[0] = 0.1f, d_.m_fStepE[2] = 0.3f;
    d_.m_fSegFinalE[1] = 4, d_.m_fSegInitE[1] = -0.2f;
    auto texts = ParameterLines();
    ASSERT_GE(texts.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 6),
              (std::vector<std::string>{"E1 (V) = 0.1", "T1 (s) = 1", "E3 (V) = 0.3", "T3 (s) = 3", "E8 (V) = -0.2",
                                        "T8 (s) = 4"}));

    // SSF plot kind 5: step pair 2, its interval, the common lines and "Segment = 6".
    d_ = ParamSet();
    d_.m_nTechnique = TECH_SSF;
    d_.m_nDisplayMode = 5;
    d_.m_fStepE[2] = 0.25f;
    d_.m_fStepT[2] = 4;
    d_.m_fRunTime = 0.5f;
    d_.m_fQuietTime = 2;
    d_.m_fSensitivity = 1e-6f;
    EXPECT_EQ(ParameterLines(),
              (std::vector<std::string>{"Step E (V) = 0.25", "Step Time (s) = 4", "Smpl Interval (s) = 0.5",
                                        "Quiet Time (s) = 2", "Sensitivity (A/V) = 1e-6", "Segment = 6"}));

    // ZCCC lists the quiet time twice; ids without lines draw nothing.
    d_ = ParamSet();
    d_.m_nTechnique = TECH_ZCCC;
    texts = ParameterLines();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Quiet Time (s) = 0"), 2);
    for (int tech : {TECH_SWG, TECH_LVDT, 45, -1}) {
        d_.m_nTechnique = tech;
        EXPECT_TRUE(ParameterLines().empty()) << tech;
    }
}

TEST_F(ParameterText, NothingForAnXyPlotAndOnlyTheMappingWithTheSwitchOff)
{
    d_.m_nTechnique = TECH_CV;
    doc_.m_bXyPlot = 1;
    EXPECT_TRUE(Draw().empty());
    doc_.m_bXyPlot = 0;
    view_.m_bShowParams = 0;
    EXPECT_TRUE(Draw().empty());
    EXPECT_EQ(view_.m_fTextLine, 0.0f);
}

} // namespace
} // namespace qrx
