// The plot view in the running program (scripted host): File > Open of a data file shows its
// curve in the new document's view, and the document's view update repaints it.
#include <gtest/gtest.h>

#include <cmath>

#include "app/app_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "commands/command_ids.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "link/protocol_constants.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "support/small_cv.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

class PlotViewApp : public test::ShellTest {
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

TEST_F(PlotViewApp, OpeningADataFileShowsItsCurve)
{
    app_ = std::make_unique<CLbApp>();
    ASSERT_TRUE(app_->InitInstance({}));

    // A CV of 300 points written as a save writes it.
    const int n = 300;
    {
        CLbDoc doc;
        ASSERT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
        ParamSet& p = doc.m_presentParams;
        p.m_nTechnique = 0;
        p.m_bElectrodeOn[0] = 1;
        p.m_nPointCount = n;
        p.m_nFirstIndex = 0;
        p.m_nLastIndex = n;
        p.m_nFirstSegment = 1; // both sweeps, starting positive
        p.m_nLastSegment = 2;
        p.m_fInitPN = 1.0f;
        p.m_fInitE = p.m_fLowE = -0.3f;
        p.m_fHighE = 0.5f;
        p.m_fScanRate = 0.05f;
        p.m_fSampleInterval = 1.6f / n;
        for (int i = 0; i < n; ++i) {
            const float t = float(i) / n;
            const float e = t < 0.5f ? -0.3f + 1.6f * t : 0.5f - 1.6f * (t - 0.5f);
            doc.m_pXRaw[size_t(i)] = e;
            doc.m_pYRaw[size_t(i)] = 1e-6f * std::sin(6.0f * e) + (t < 0.5f ? 2e-7f : -2e-7f);
        }
        CDataFileRec rec;
        FillRecordFromDocument(rec, doc, "", kModelNumberWk60);
        ASSERT_EQ(rec.SaveByName(Path("cv1.bin")), 1);
    }

    host_.AnswerOpenFile({Path("cv1.bin")}, 0);
    Frame().ExecuteCommand(ID_FILE_OPEN);
    ASSERT_EQ(Frame().ActiveChild()->Title(), "cv1.bin");

    // The active document's view leads the command routing chain.
    const auto chain = Frame().Router().Chain();
    ASSERT_FALSE(chain.empty());
    auto* view = dynamic_cast<CLbView*>(chain.front());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Frame().Router().HasHandler(ID_COPY_TO_CLIPBOARD));

    platform::RecordingViewSurface surface({700, 500});
    view->Attach(&surface);
    for (int i = 0; i < 2 && !view->m_lastPaint.drewPlot; ++i) surface.Paint();
    ASSERT_TRUE(view->m_lastPaint.drewPlot);
    EXPECT_EQ(view->m_lastPaint.curvePoints, n);
    int curveLines = 0;
    for (const platform::GfxRecord& r : surface.Recorder().Records())
        if (r.kind == platform::GfxRecord::Kind::Polyline && r.state.pen.color == g_appSettings.g_clrCurve[0])
            ++curveLines;
    EXPECT_GT(curveLines, n / 2);

    // The document's "update all views" repaints the view.
    const int before = surface.Invalidations();
    view->GetDocument()->UpdateAllViews();
    EXPECT_EQ(surface.Invalidations(), before + 1);
    view->Attach(nullptr);
}

} // namespace
} // namespace qrx
