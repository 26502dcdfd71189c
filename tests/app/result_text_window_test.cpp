// The text column in the program's real window under an X server: a CV with its header,
// parameters and the peaks of each segment, and a chronoamperogram in the Cottrell plot with
// its fitted lines and results, grabbed into PNG files in $QRX_TEST_TMP.
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/lb_app.h"
#include "app/main_frame.h"
#include "app/window_app.h"
#include "platform/clock/clock.h"
#include "platform/qt/qt_app_main.h"
#include "processing/proc_engine.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

class ResultTextWindow : public test::WindowTest {};

// A stand-in search: the largest |y| of the range as a Gaussian peak with its baseline
// between the range's ends and its height line.
void LargestPeak(CProcEngine& e, int start, int end)
{
    e.m_nPeakCount = 0;
    if (end - start < 3) return;
    int k = start;
    for (int i = start; i < end; ++i)
        if (std::fabs(e.m_pY[i]) > std::fabs(e.m_pY[k])) k = i;
    const float base = e.m_pY[start] + (e.m_pY[end - 1] - e.m_pY[start]) * float(k - start) / float(end - 1 - start);
    float* row[17];
    for (int c = 0; c < 17; ++c) row[c] = &e.m_peakTable[c][0];
    *row[0] = e.m_pX[k], *row[1] = e.m_pY[k] - base, *row[2] = e.m_pX[k], *row[3] = 0.05f, *row[4] = 1e-7f;
    *row[5] = e.m_pX[start], *row[6] = e.m_pY[start], *row[7] = e.m_pX[end - 1], *row[8] = e.m_pY[end - 1];
    *row[9] = e.m_pX[k], *row[10] = e.m_pY[k], *row[11] = e.m_pX[k], *row[12] = base;
    e.m_nPeakCount = 1;
}

TEST_F(ResultTextWindow, CvPeaksAndCottrellResultsBesideThePlot)
{
    const int result = test::RunQtProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        frame.SendIdleUpdate();
        CLbDoc* doc = app.GetActiveLbDoc();
        CLbView* view = nullptr;
        for (platform::CommandTarget* t : frame.Router().Chain())
            if (!view) view = dynamic_cast<CLbView*>(t);
        EXPECT_NE(doc, nullptr);
        EXPECT_NE(view, nullptr);
        if (!doc || !view) return app.ExitInstance(0);
        view->m_peakSearch.scan = LargestPeak;
        g_appSettings.g_bShowHeader = g_appSettings.g_bShowParams = 1;
        g_appSettings.g_bShowResults = g_appSettings.g_bShowBaseline = 1;
        const auto settle = [] {
            for (int i = 0; i < 6; ++i) platform::PumpEvents();
        };
        ParamSet& p = doc->m_presentParams;
        const auto grab = [&](const char* name) {
            doc->CommitSetupToData();
            doc->PrepareDisplayData();
            doc->UpdateAllViews();
            settle();
            const std::string path = shots_ + "/" + name;
            EXPECT_TRUE(platform::SaveMainWindowImage(path)) << name;
            const QImage image(QString::fromStdString(path));
            EXPECT_FALSE(image.isNull()) << name;
        };

        // A CV of two sweeps with an oxidation and a reduction peak.
        p.m_nTechnique = 0;
        p.m_strTechAbbrev = "CV";
        p.m_strHeader = "Ferrocene 1 mM";
        p.m_nRunYear = 2018, p.m_nRunMonth = 3, p.m_nRunDay = 5;
        p.m_nRunHour = 14, p.m_nRunMinute = 3, p.m_nRunSecond = 9;
        p.m_fInitE = p.m_fLowE = -0.2f, p.m_fHighE = 0.6f, p.m_fFinalE = -0.2f;
        p.m_fInitPN = 1, p.m_fScanRate = 0.1f, p.m_fSampleInterval = 0.002f, p.m_fSegments = 2;
        p.m_fSensitivity = 1e-5f;
        p.m_nFirstSegment = 1, p.m_nLastSegment = 2;
        p.m_nPointCount = 800;
        p.m_nDisplayMode = doc->m_nPlotKind = 0;
        for (int i = 0; i < 800; ++i) {
            const float e = i < 400 ? -0.2f + 0.002f * float(i) : 0.6f - 0.002f * float(i - 400);
            const float z = (e - (i < 400 ? 0.23f : 0.17f)) / 0.05f;
            doc->m_pXRaw[size_t(i)] = e;
            doc->m_pYRaw[size_t(i)] = (i < 400 ? 3e-6f : -2.6e-6f) * std::exp(-z * z / 2) + (i < 400 ? 2e-7f : -2e-7f);
        }
        grab("qrx-text-cv-peaks.png");

        // Chronoamperometry of two steps shown in the Cottrell plot.
        p.m_nTechnique = 4;
        p.m_strTechAbbrev = "CA";
        p.m_strHeader = "Cottrell";
        p.m_fInitE = 0.5f, p.m_fHighE = 0.5f, p.m_fLowE = -0.1f;
        p.m_fSampleInterval = 0.001f, p.m_fSegments = 2, p.m_fRunTime = 0.3f;
        p.m_nPointCount = 600, p.m_nPointsPerSegment = 300;
        p.m_nDisplayMode = doc->m_nPlotKind = 1;
        for (int i = 0; i < 600; ++i) {
            const float t = 0.001f * float(i + 1);
            const float tau = 0.3f;
            doc->m_pXRaw[size_t(i)] = t;
            doc->m_pYRaw[size_t(i)] =
                i < 300 ? 2e-6f / std::sqrt(t) + 1e-7f : -1.5e-6f * (1 / std::sqrt(t - tau) - 1 / std::sqrt(t)) - 1e-7f;
        }
        grab("qrx-text-ca-cottrell.png");

        EXPECT_TRUE(frame.RequestClose());
        return app.ExitInstance(0);
    });
    EXPECT_EQ(result, 0);
    emu_.Stop();
}

} // namespace
} // namespace qrx
