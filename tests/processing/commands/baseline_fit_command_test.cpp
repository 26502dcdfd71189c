// Baseline Fitting & Subtraction on a document: points on the range ends, the limits of a
// range, the view buttons, the room for the baseline and the range proposal.
#include <cmath>

#include "processing/commands/proc_commands.h"
#include "processing/commands/proc_fixture.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;
using test::ProcFixture;

class BaselineFitCommand : public ProcFixture {
protected:
    void SetUp() override
    {
        ProcFixture::SetUp();
        std::fill(std::begin(g_fLastBaselineSuggestion), std::end(g_fLastBaselineSuggestion), 0.0f);
    }
    // From/To of the first pair, the degree, the algorithm and the action; the other pairs 0.
    static DialogScript Script(const char* from, const char* to, const char* degree, int algorithm, int action)
    {
        DialogScript s(kBaseCorrDialogId);
        for (int k = 0; k < 5; ++k) s.SetText(kIdBaseFrom[k], "0").SetText(kIdBaseTo[k], "0");
        s.SetText(kIdBaseFrom[0], from).SetText(kIdBaseTo[0], to).SetText(kIdBaseOrder, degree);
        s.Check(kIdBaseOrthogonal + algorithm).Check(kIdBaseNoAction + action);
        return s;
    }
};

// x = 0..10: a range (2, 8) leaves 0, 1, 2, 8, 9, 10 as baseline points: exactly enough for
// degree 5, which works only when the points on From and To count.
TEST_F(BaselineFitCommand, PointsOnFromAndToAreBaselinePoints)
{
    for (int algorithm : {0, 1}) {
        SCOPED_TRACE(algorithm);
        Fill(TECH_IT, 11, 1, 0.0f, 1.0f, [](int, int i) { return 1.0f + 0.5f * float(i); });
        host_.ClearRecords();
        host_.QueueDialog(Script("2", "8", "5", algorithm, 2).Ok());
        doc_->OnBaselineFitting();
        EXPECT_TRUE(host_.MessageBoxes().empty()) << LastMessage();
        EXPECT_NEAR(doc_->m_pYRaw[5], 3.5f, 1e-3f);
        host_.QueueDialog(Script("1.9", "8", "5", algorithm, 2).Ok());
        doc_->OnBaselineFitting();
        EXPECT_EQ(LastMessage(), "Not enough data points for baseline fitting.");
    }
}

TEST_F(BaselineFitCommand, RangesMustLieWithinTheDataWidenedByOneInterval)
{
    struct Case {
        const char* from;
        const char* to;
        bool accepted;
    };
    // x runs -5..5 at 1 per point: the limits are -6 and 6, both excluded.
    const Case cases[] = {{"-6", "3", false},
                          {"-5.9", "3", true},
                          {"0", "6", false},
                          {"0", "5.9", true},
                          {"4", "-4", true}}; // a reversed pair is put in order
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + ".." + c.to);
        Fill(TECH_IT, 11, 1, -5.0f, 1.0f, [](int, int i) { return float(i); });
        host_.ClearRecords();
        host_.QueueDialog(Script(c.from, c.to, "1", 0, 1).Ok());
        doc_->OnBaselineFitting();
        if (c.accepted) EXPECT_NE(LastMessage(), "Parameters beyond the limit.");
        else EXPECT_EQ(LastMessage(), "Parameters beyond the limit.");
    }
}

TEST_F(BaselineFitCommand, ViewBaselineShowsItBesideTheCurveAndViewDifferenceSubtractsIt)
{
    // x = -10..10; a peak of 5 at x = 0 on the line 12 + x.
    Fill(TECH_IT, 21, 1, -10.0f, 1.0f, [](int, int i) { return 2.0f + float(i) + (i == 10 ? 5.0f : 0.0f); });
    const ZeroedFloatArray raw = doc_->m_pYRaw;
    host_.QueueDialog(Script("-2", "2", "1", 0, 0).Click(kIdBaseViewBaseline));
    doc_->OnBaselineFitting();
    EXPECT_EQ(doc_->m_displayedParams.m_nLastIndex, 42);
    EXPECT_NEAR(doc_->m_pYDisp[21 + 10], 12.0f, 1e-4f); // the line under the peak
    EXPECT_EQ(doc_->m_pXDisp[21 + 10], 0.0f);
    EXPECT_EQ(doc_->m_pYRaw, raw);

    host_.QueueDialog(Script("-2", "2", "1", 0, 0).Click(kIdBaseViewDifference));
    doc_->OnBaselineFitting();
    EXPECT_NEAR(doc_->m_pYDisp[10], 5.0f, 1e-4f);
    EXPECT_NEAR(doc_->m_pYDisp[3], 0.0f, 1e-4f);
    EXPECT_EQ(doc_->m_pYRaw, raw);
}

// Data that fill the arrays leave no room for the baseline behind them: refused plainly.
TEST_F(BaselineFitCommand, ViewBaselineWithoutRoomIsRefused)
{
    MakeDoc(64);
    Fill(TECH_IT, 40, 1, 0.0f, 1.0f, [](int, int i) { return float(i); });
    const ZeroedFloatArray disp = doc_->m_pYDisp;
    host_.QueueDialog(Script("0", "0", "1", 0, 0).Click(kIdBaseViewBaseline));
    doc_->OnBaselineFitting();
    EXPECT_EQ(LastMessage(), "The data arrays have no room to show the baseline beside the data.");
    EXPECT_EQ(doc_->m_displayedParams.m_nLastIndex, 40);
}

// One Gaussian peak on a flat baseline: the proposal brackets it between the feet on either
// side; a second look at unchanged data keeps what the user typed, new data bring a new
// proposal.
TEST_F(BaselineFitCommand, ProposalBracketsThePeakAndKeepsTypedRangesUntilTheDataChange)
{
    auto peak = [](float centre) {
        return [centre](int, int i) {
            const float x = -0.5f + 0.01f * float(i);
            return 0.1f + std::exp(-((x - centre) / 0.03f) * ((x - centre) / 0.03f));
        };
    };
    auto brackets = [this](float centre) {
        const float* r = doc_->m_fBaselineRange;
        EXPECT_LT(r[0], centre - 0.1f);
        EXPECT_GT(r[1], centre + 0.1f);
        for (int k = 2; k < 10; ++k) EXPECT_EQ(r[k], 0.0f) << k;
    };
    Fill(TECH_IT, 100, 1, -0.5f, 0.01f, peak(0.05f));
    ASSERT_EQ(doc_->SuggestBaselineRanges(), 1);
    brackets(0.05f);
    doc_->m_fBaselineRange[0] = -0.3f; // typed by the user
    ASSERT_EQ(doc_->SuggestBaselineRanges(), 1);
    EXPECT_EQ(doc_->m_fBaselineRange[0], -0.3f);
    Fill(TECH_IT, 100, 1, -0.5f, 0.01f, peak(0.15f));
    ASSERT_EQ(doc_->SuggestBaselineRanges(), 1);
    brackets(0.15f);
}

TEST_F(BaselineFitCommand, FlatOrShortDataProposeNothing)
{
    Fill(TECH_IT, 20, 1, 0.0f, 0.01f, [](int, int i) { return float(i % 3); });
    EXPECT_EQ(doc_->SuggestBaselineRanges(), 0);
    Fill(TECH_IT, 1000, 1, 0.0f, 0.01f, [](int, int) { return 1.0f; });
    EXPECT_EQ(doc_->SuggestBaselineRanges(), 0);
    Fill(TECH_IT, 100, 1, 0.0f, 0.0f, [](int, int i) { return float(i); }); // x all equal
    EXPECT_EQ(doc_->SuggestBaselineRanges(), 0);
}

} // namespace
} // namespace qrx
