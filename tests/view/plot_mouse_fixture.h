// A plot view on a recording surface whose plot mapping makes client and logical points
// easy to read: the plot viewport is 10000 x 10000 pixels with its origin at the bottom
// left, so logical x = client x and logical y = 10000 - client y. The frame is
// 2000..9500 on both axes and the axis ranges are set by each test. Mouse scripts go
// through RecordingViewSurface::Inject as the window would deliver them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx::testing_mouse {

using platform::MouseMessage;
using platform::Point;

class PlotMouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        g_appSettings.g_bPotentialAxisLeft = 0; // X grows to the right
        g_appSettings.g_bCurrentAxisUp = 1;     // Y grows upwards
        g_nCvFitDepth = 0;
        g_bSimToolbarShown = 0;
        g_bImpFitRunning = 0;
        g_bPlotToggleRequest = 0;
        host_.Install();
        ASSERT_TRUE(doc_.AllocateDataArrays(4096));
        view_.Attach(&surface_);
        SetTechnique(TECH_CV_ID, 0);
        SetPoints({0.0f, 0.25f, 0.5f, 0.75f}, {1e-6f, 2e-6f, 3e-6f, 4e-6f});
        Layout();
        surface_.Recorder().Clear();
    }
    void TearDown() override
    {
        g_appSettings = CAppSettings();
        g_bPlotToggleRequest = 0;
        g_nCvFitDepth = 0;
    }

    static constexpr int TECH_CV_ID = 0;

    // The mapping and frame a paint of a 10000 x 10000 client would leave, with ranges.
    void Layout(float x0 = 0.0f, float x1 = 0.75f, float y0 = 0.0f, float y1 = 7.5e-6f)
    {
        view_.m_ptPlotOrg = {0, 10000};
        view_.m_szPlotExt = {10000, 10000};
        view_.m_nFrameLeft = view_.m_nFrameBottom = 2000;
        view_.m_nFrameRight = view_.m_nFrameTop = 9500;
        view_.m_fXMin = x0, view_.m_fXMax = x1, view_.m_fYMin = y0, view_.m_fYMax = y1;
        view_.m_fAspect = 1.5f;
    }
    void SetTechnique(int tech, int kind)
    {
        doc_.m_presentParams.m_nTechnique = doc_.m_displayedParams.m_nTechnique = tech;
        doc_.m_displayedParams.m_nDisplayMode = kind;
    }
    void SetPoints(const std::vector<float>& x, const std::vector<float>& y)
    {
        ParamSet& d = doc_.m_displayedParams;
        d.m_nPointCount = doc_.m_presentParams.m_nPointCount = int(x.size());
        d.m_nFirstIndex = 0;
        d.m_nLastIndex = int(x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            doc_.m_pXDisp[i] = x[i];
            doc_.m_pYDisp[i] = y[i];
            doc_.m_pXRaw[i] = 1000.0f * float(i + 1);
        }
    }
    // A logical point as the client point that maps onto it.
    static Point At(int lx, int ly) { return {lx, 10000 - ly}; }
    bool Send(MouseMessage m, int lx, int ly, unsigned keys = 0) { return surface_.Inject(m, At(lx, ly), keys); }
    std::vector<std::string> Texts() { return surface_.Recorder().Texts(); }

    platform::ScriptedHost host_;
    CLbDoc doc_;
    platform::RecordingViewSurface surface_{platform::Size{10000, 10000}};
    CLbView view_{doc_};
};

} // namespace qrx::testing_mouse
