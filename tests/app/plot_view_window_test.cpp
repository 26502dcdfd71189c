// The plot view in the program's real window under an X server: a CV, a two-channel CV,
// chronoamperometry steps, a chronopotentiogram and a square-wave plot with its legend are
// shown one after the other and grabbed into PNG files in $QRX_TEST_TMP, each checked for
// its curve colours; and a run started by a paint draws while events are pumped without a
// recursive repaint.
#include <QApplication>
#include <QImage>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/lb_app.h"
#include "app/main_frame.h"
#include "app/window_app.h"
#include "platform/clock/clock.h"
#include "platform/gfx/device_context.h"
#include "platform/qt/qt_app_main.h"
#include "platform/qt/qt_view_host.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

std::vector<std::string> g_qtMessages;
void KeepQtMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_qtMessages.push_back(text.toStdString());
}

class PlotViewWindow : public test::WindowTest {};

// A data set of `curves` curves of `c` points straight into the display arrays.
void ShowData(CLbDoc& doc, int tech, int kind, int c, int curves, const std::function<float(int)>& x,
              const std::function<float(int)>& y)
{
    ParamSet& p = doc.m_presentParams;
    ParamSet& d = doc.m_displayedParams;
    p.m_nTechnique = d.m_nTechnique = tech;
    d.m_nDisplayMode = kind;
    p.m_nPointCount = d.m_nPointCount = c;
    d.m_nFirstIndex = 0;
    d.m_nLastIndex = c * curves;
    d.m_nChannelShown = 0;
    d.m_nPointsPerSegment = 0;
    d.m_fSegments = 0;
    for (int i = 0; i < c * curves; ++i) {
        doc.m_pXDisp[size_t(i)] = x(i);
        doc.m_pYDisp[size_t(i)] = y(i);
    }
    doc.UpdateAllViews();
}

// Pixels of the image in the colour (exact).
int CountColour(const QImage& image, uint32_t colorref)
{
    const QRgb want = qRgb(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
    return n;
}

TEST_F(PlotViewWindow, FixturesAreDrawnInTheirCurveColoursAndRunsDrawWithoutRecursiveRepaints)
{
    const int result = test::RunQtProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        frame.SendIdleUpdate();
        CLbDoc* doc = app.GetActiveLbDoc();
        EXPECT_NE(doc, nullptr);
        if (!doc) return app.ExitInstance(0);
        const auto settle = [] {
            for (int i = 0; i < 6; ++i) platform::PumpEvents();
        };
        const uint32_t slot0 = g_appSettings.g_clrCurve[0], slot1 = g_appSettings.g_clrCurve[1];
        const auto sweep = [](int i) {
            const float t = float(i % 400) / 400.0f;
            return t < 0.5f ? -0.2f + 1.6f * t : 0.6f - 1.6f * (t - 0.5f);
        };
        struct Shot {
            const char* name;
            std::function<void()> show;
            bool secondColour;
        };
        const Shot shotList[] = {
            {"qrx-plot-cv.png",
             [&] {
                 ShowData(*doc, 0, 0, 400, 1, sweep, [&](int i) {
                     const float e = sweep(i), z = (e - 0.25f) / 0.05f;
                     return (i % 400 < 200 ? 3e-6f : -2.5e-6f) * std::exp(-z * z / 2) + 2e-6f * e;
                 });
             },
             false},
            {"qrx-plot-cv-two-channels.png",
             [&] {
                 ShowData(*doc, 0, 0, 400, 2, sweep, [&](int i) {
                     const float e = sweep(i), z = (e - 0.25f) / 0.05f;
                     return (i < 400 ? 1.0f : 0.5f) * ((i % 400 < 200 ? 3e-6f : -2.5e-6f) * std::exp(-z * z / 2));
                 });
                 doc->m_displayedParams.m_nChannelShown = 2;
                 doc->m_displayedParams.m_nLastIndex = 400;
             },
             true},
            {"qrx-plot-ca-steps.png",
             [&] {
                 ShowData(
                     *doc, 4, 0, 600, 1, [](int i) { return 0.001f * float(i % 300); },
                     [](int i) { return (i < 300 ? 1e-5f : -1e-5f) / std::sqrt(1.0f + float(i % 300)); });
                 doc->m_displayedParams.m_nPointsPerSegment = 300;
                 doc->m_displayedParams.m_fSegments = 2;
             },
             false},
            {"qrx-plot-cp.png",
             [&] {
                 ShowData(
                     *doc, 15, 4, 300, 1, [](int i) { return 0.01f * float(i % 100 + 1); },
                     [](int i) { return (i / 100 % 2 ? -1.0f : 1.0f) * (0.2f + 0.003f * float(i % 100)); });
             },
             true},
            {"qrx-plot-swv-legend.png",
             [&] {
                 ShowData(
                     *doc, 8, 4, 200, 2, [](int i) { return -0.5f + 0.005f * float(i % 200); },
                     [](int i) {
                         const float z = (-0.5f + 0.005f * float(i % 200) - 0.1f) / 0.08f;
                         return (i < 200 ? 4e-6f : -3e-6f) * std::exp(-z * z);
                     });
             },
             true},
        };
        for (const Shot& s : shotList) {
            s.show();
            settle();
            const std::string path = shots_ + "/" + s.name;
            EXPECT_TRUE(platform::SaveMainWindowImage(path)) << s.name;
            const QImage image(QString::fromStdString(path));
            EXPECT_FALSE(image.isNull()) << s.name;
            EXPECT_GT(CountColour(image, slot0), 50) << s.name;
            if (s.secondColour) {
                EXPECT_GT(CountColour(image, slot1), 50) << s.name;
            }
        }

        // A run started by a paint: it draws, pumps events and asks for repaints meanwhile.
        g_qtMessages.clear();
        qInstallMessageHandler(KeepQtMessage);
        int pumped = 0;
        doc->m_paintOps.executeRun = [&](platform::DeviceContext& dc) {
            for (int i = 0; i < 20; ++i) {
                dc.MoveTo(10 * i, 10);
                dc.LineTo(10 * i + 5, 60);
                if (doc->m_hooks.showDrawing) doc->m_hooks.showDrawing();
                doc->UpdateAllViews();
                platform::PumpEvents();
                ++pumped;
            }
            doc->m_bRunning = 0;
        };
        doc->RequestExperiment();
        settle();
        settle();
        qInstallMessageHandler(nullptr);
        EXPECT_EQ(pumped, 20);
        for (const std::string& m : g_qtMessages) EXPECT_EQ(m.find("epaint"), std::string::npos) << m;
        doc->m_paintOps.executeRun = nullptr;

        EXPECT_TRUE(frame.RequestClose());
        return app.ExitInstance(0);
    });
    EXPECT_EQ(result, 0);
    emu_.Stop();
}

// The text column beside the plot in a window narrower than its text area: the parameter lines
// of a DPV (its default parameters: "Sample Width (s) = 0.0167" and others) are shortened in
// their middle as the header lines are, so nothing is drawn at the window's right edge.
TEST_F(PlotViewWindow, ParameterLinesEndInsideANarrowWindow)
{
    const int result = test::RunQtProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        CLbDoc* doc = app.GetActiveLbDoc();
        EXPECT_NE(doc, nullptr);
        QWidget* main = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("main-frame")) main = w;
        EXPECT_NE(main, nullptr);
        if (!doc || !main) return app.ExitInstance(0);
        const auto settle = [&frame] {
            for (int i = 0; i < 6; ++i) {
                platform::PumpEvents();
                frame.SendIdleUpdate();
            }
        };
        doc->m_presentParams.m_nTechnique = TECH_DPV;
        doc->ResetData();
        doc->m_presentParams.m_strTechAbbrev = "DPV";
        ShowData(
            *doc, TECH_DPV, 0, 300, 1, [](int i) { return -0.5f + 0.004f * float(i); },
            [](int i) {
                const float z = (-0.5f + 0.004f * float(i) - 0.1f) / 0.05f;
                return 3e-6f * std::exp(-z * z);
            });
        for (const int width : {1100, 1396}) {
            SCOPED_TRACE(width);
            main->showNormal();
            main->resize(width, 800);
            settle();
            const QList<platform::QtViewHost*> views = main->findChildren<platform::QtViewHost*>();
            EXPECT_FALSE(views.isEmpty());
            if (views.isEmpty()) break;
            platform::QtViewHost* view = views.front();
            EXPECT_LE(view->width(), width);
            const QImage image = view->grab().toImage();
            EXPECT_TRUE(
                image.save(QString::fromStdString(shots_ + "/qrx-dpv-header-" + std::to_string(width) + ".png")));
            // The last three columns of the view hold its background only, where the lines of
            // the text column would run off the window.
            const QRgb background = image.pixel(image.width() - 1, image.height() - 1) & 0xFFFFFF;
            int drawn = 0;
            for (int x = image.width() - 3; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y) drawn += (image.pixel(x, y) & 0xFFFFFF) != background;
            EXPECT_EQ(drawn, 0);
        }
        EXPECT_TRUE(frame.RequestClose());
        return app.ExitInstance(0);
    });
    EXPECT_EQ(result, 0);
    emu_.Stop();
}

} // namespace
} // namespace qrx
