// Graphics > Graph Options in the running program (scripted host), as a new user tries it: a
// CV on display, X Freeze from 0 to 0.5 and an X title typed, OK; the plot's X axis then runs
// from 0 to 0.5 under that title.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "app/app_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "commands/command_ids.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "platform/text/parse.h"
#include "support/small_cv.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

class GraphOptionsApp : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        host_.Install();
    }
    void TearDown() override
    {
        app_.reset();
        ShellTest::TearDown();
    }
    platform::MainFrame& Frame() { return app_->MainFrame()->Frame(); }

    platform::ScriptedHost host_;
    std::unique_ptr<CLbApp> app_;
};

// The numbers written along the bottom of the plot: the texts that parse as numbers on the
// lowest row that holds more than two of them.
std::vector<double> BottomRowNumbers(const platform::RecordingBackend& rec)
{
    std::map<int, std::vector<double>, std::greater<int>> rows;
    for (const platform::GfxRecord& r : rec.Records()) {
        if (r.kind != platform::GfxRecord::Kind::Text) continue;
        if (std::optional<double> v = platform::ParseDouble(r.text.text)) rows[int(r.text.originY)].push_back(*v);
    }
    for (auto& [y, values] : rows)
        if (values.size() > 2) return values;
    return {};
}

TEST_F(GraphOptionsApp, XFreezeAndTitleShapeTheAxisOfTheCvOnDisplay)
{
    app_ = std::make_unique<CLbApp>();
    ASSERT_TRUE(app_->InitInstance({}));
    CLbDoc* doc = app_->GetActiveLbDoc();
    ASSERT_NE(doc, nullptr);
    test::FillSmallCv(*doc, 400, -0.2f, 0.8f, [](float t, float e) {
        return (t < 0.5f ? 3e-6f : -3e-6f) * std::exp(-(e - 0.3f) * (e - 0.3f) / 0.005f) + 1e-6f * e;
    });
    doc->m_presentParams.m_fSegments = 2.0f;
    doc->CommitSetupToData();
    doc->PrepareDisplayData();

    const auto chain = Frame().Router().Chain();
    ASSERT_FALSE(chain.empty());
    auto* view = dynamic_cast<CLbView*>(chain.front());
    ASSERT_NE(view, nullptr);
    platform::RecordingViewSurface surface({800, 600});
    view->Attach(&surface);
    for (int i = 0; i < 2 && !view->m_lastPaint.drewPlot; ++i) surface.Paint();
    ASSERT_TRUE(view->m_lastPaint.drewPlot);
    const std::vector<double> before = BottomRowNumbers(surface.Recorder());
    ASSERT_FALSE(before.empty());
    EXPECT_LT(*std::min_element(before.begin(), before.end()), -0.1);

    ASSERT_TRUE(Frame().CommandState(ID_GRAPH_OPTIONS).Enabled());
    host_.QueueDialog(platform::DialogScript(176)
                          .Check(253)
                          .SetText(254, "0")
                          .SetText(255, "0.5")
                          .Check(259)
                          .SetText(260, "Potential sweep")
                          .Ok());
    ASSERT_TRUE(Frame().ExecuteCommand(ID_GRAPH_OPTIONS));
    ASSERT_EQ(host_.Dialogs().size(), 1u);
    EXPECT_EQ(host_.Dialogs()[0].result, platform::IDOK);
    EXPECT_TRUE(host_.MessageBoxes().empty());

    surface.Recorder().Clear();
    surface.Paint();
    const std::vector<double> after = BottomRowNumbers(surface.Recorder());
    ASSERT_FALSE(after.empty());
    EXPECT_NEAR(*std::min_element(after.begin(), after.end()), 0.0, 1e-6);
    EXPECT_NEAR(*std::max_element(after.begin(), after.end()), 0.5, 1e-6);
    const std::vector<std::string> texts = surface.Recorder().Texts();
    const bool titled = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.find("Potential sweep") != std::string::npos;
    });
    EXPECT_TRUE(titled);
    view->Attach(nullptr);
}

} // namespace
} // namespace qrx
