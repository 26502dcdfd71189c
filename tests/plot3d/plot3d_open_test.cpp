// The drawn 3-D impedance plot in the running program (scripted host): File > Open of an
// impedance file saved with plot kind 14 shows the plot in the new document's view. The file
// is also left in $QRX_TEST_TMP/impedance-3d.bin, for trying the plot by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "app/app_fixture.h"
#include "app/cv_file_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "commands/command_ids.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "link/protocol_constants.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "plot3d/plot3d.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

class Plot3DOpen : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        host_.Install();
    }
    void TearDown() override
    {
        // The application is destroyed here, before the base fixture is torn down; left to the
        // member destructors it would go only after ShellTest::TearDown had run.
        app_.reset();
        ShellTest::TearDown();
    }
    // Declared before app_, so that it is destroyed after it: members go in reverse order.
    platform::ScriptedHost host_;
    std::unique_ptr<CLbApp> app_;
};

TEST_F(Plot3DOpen, AnImpedanceFileSavedWithPlotKind14OpensAsTheDrawnPlot)
{
    app_ = std::make_unique<CLbApp>();
    ASSERT_TRUE(app_->InitInstance({}));
    const int n = 61;
    test::WriteImpedance(Path("eis.bin"), n, kModelNumberWk60);
    // The copy is made only when the variable is set. Without overwrite_existing, copy_file would
    // throw on a second run, when the target already exists.
    if (const char* tmp = std::getenv("QRX_TEST_TMP"))
        std::filesystem::copy_file(Path("eis.bin"), std::filesystem::path(tmp) / "impedance-3d.bin",
                                   std::filesystem::copy_options::overwrite_existing);

    // The answer must be in place before the command runs, as ExecuteCommand opens the file within
    // the call and the next line already expects its window.
    host_.AnswerOpenFile({Path("eis.bin")}, 0);
    platform::MainFrame& frame = app_->MainFrame()->Frame();
    frame.ExecuteCommand(ID_FILE_OPEN);
    ASSERT_EQ(frame.ActiveChild()->Title(), "eis.bin");
    auto* view = dynamic_cast<CLbView*>(frame.Router().Chain().front());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->m_plot3D.plot, nullptr) << "every view has its plot";

    platform::RecordingViewSurface surface({800, 600});
    view->Attach(&surface);
    // The first paint need not draw the plot yet, so up to three are tried, stopping at the first
    // that does.
    for (int i = 0; i < 3 && !view->m_lastPaint.drewPlot; ++i) surface.Paint();
    EXPECT_TRUE(view->m_lastPaint.drewPlot);
    const CPlot3D& plot = *view->m_plot3D.plot;
    EXPECT_EQ(plot.m_nPoints, n);
    EXPECT_EQ(plot.m_nCurves, 1);
    EXPECT_TRUE(plot.m_bHasData);
    int red = 0;
    // Each red polyline record adds 1, whatever its number of vertices, so 61 points must give 61
    // separate strokes.
    for (const platform::GfxRecord& r : surface.Recorder().Records())
        red += r.kind == platform::GfxRecord::Kind::Polyline && r.state.pen.color == platform::RGB(255, 0, 0);
    EXPECT_EQ(red, n) << "the spectrum is drawn as the red curve";
    // The surface is a local of this test, while the view lives on in app_ until TearDown, so it
    // must not keep the pointer.
    view->Attach(nullptr);
}

} // namespace
} // namespace qrx
