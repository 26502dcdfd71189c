// The interactive impedance plot on a view that cannot hold a render child (no OpenGL display):
// it stays unbuilt, says so once, and the camera state keeps what it is given.
#include <gtest/gtest.h>

#include "document/lb_doc.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "plot3d/vtk_pipeline_zplot.h"

namespace qrx {
namespace {

TEST(ZplotPipelineWithoutDisplay, StaysUnbuiltAndSaysSoOnce)
{
    platform::ScriptedHost host;
    host.Install();
    platform::RecordingViewSurface surface;
    CLbDoc doc;
    CVTKpipelineZplot pipeline;
    // Without a view or document nothing is tried.
    pipeline.SetActive(true);
    EXPECT_EQ(surface.RenderChild().creates, 0);

    pipeline.SetViewAndDoc(&surface, &doc);
    for (int update = 0; update < 3; ++update) pipeline.SetActive(true);
    EXPECT_EQ(surface.RenderChild().creates, 3);
    EXPECT_FALSE(pipeline.m_bBuilt);
    EXPECT_EQ(pipeline.m_pRenderer, nullptr);
    EXPECT_EQ(pipeline.m_cubeAxes, nullptr);
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.LastMessageText(), "CVTKpipelineZplot::Make() called with dead pipeline");
    pipeline.SetActive(false);
    pipeline.Teardown();
    EXPECT_EQ(host.MessageBoxes().size(), 1u);
}

TEST(VtkCameraState, KeepsElevenValuesInOrder)
{
    vtkCameraState state;
    EXPECT_FALSE(state.IsValid());
    const double in[11] = {0.5, 90, 1, 2, 3, 4, 5, 6, 0, 0, 1};
    state.SetState(in);
    EXPECT_TRUE(state.IsValid());
    double out[11] = {};
    state.GetState(out);
    for (int k = 0; k < 11; ++k) EXPECT_EQ(out[k], in[k]) << k;
    state.Invalidate();
    EXPECT_FALSE(state.IsValid());
}

} // namespace
} // namespace qrx
