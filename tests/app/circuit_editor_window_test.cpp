// The impedance circuit editor in the program's real window under an X server: Sim >
// Mechanism in the impedance technique, a Randles circuit placed and wired with the mouse
// (through the plot view's mouse router, which hands its events to the editor), Rank, then the
// window grabbed into $QRX_TEST_TMP/qrx-circuit-randles.png and checked for its drawing.
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/lb_app.h"
#include "app/main_frame.h"
#include "app/window_app.h"
#include "commands/command_ids.h"
#include "document/ui_mode_flags.h"
#include "platform/clock/clock.h"
#include "platform/qt/qt_app_main.h"
#include "platform/ui/frame.h"
#include "sim/impedance/circuit_view_entry.h"
#include "sim/impedance/imp_sim.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

class CircuitEditorWindow : public test::WindowTest {};

// Pixels near the colour (text is drawn smoothed, so its pixels only come close).
int CountColour(const QImage& image, QRgb want)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += std::abs(qRed(p) - qRed(want)) < 40 && std::abs(qGreen(p) - qGreen(want)) < 40 &&
                 std::abs(qBlue(p) - qBlue(want)) < 40;
        }
    return n;
}

TEST_F(CircuitEditorWindow, ARandlesCircuitIsPlacedWiredAndArranged)
{
    const int result = test::RunQtProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        CLbDoc* doc = app.GetActiveLbDoc();
        EXPECT_NE(doc, nullptr);
        if (!doc) return app.ExitInstance(0);
        const auto settle = [&] {
            for (int i = 0; i < 4; ++i) {
                platform::PumpEvents();
                frame.SendIdleUpdate();
            }
        };
        doc->m_presentParams.m_nTechnique = 14;
        g_nCurrentTechnique = 14;
        settle();
        EXPECT_TRUE(frame.ExecuteCommand(ID_MECHANISM));
        settle();
        EXPECT_TRUE(CircuitEditorActive(*doc));
        EXPECT_EQ(g_bSimToolbarShown, 1);

        // The events go through the plot view's mouse router, as the window delivers them.
        auto* view = dynamic_cast<CLbView*>(frame.Router().Chain().front());
        EXPECT_NE(view, nullptr);
        if (!view) return app.ExitInstance(0);
        // Client points of circuit points on the view as it is now.
        const auto at = [&](int x, int y) {
            return platform::Point{x * g_nPlotWidth / 10000, (10000 - y) * g_nPlotHeight / 10000};
        };
        const auto click = [&](int x, int y) {
            view->OnMouseMove(0, at(x, y));
            settle();
            view->OnLButtonDown(0, at(x, y));
            settle();
            view->OnLButtonUp(0, at(x, y));
            settle();
        };
        const auto place = [&](int command, int x, int y) {
            EXPECT_TRUE(frame.ExecuteCommand(command));
            click(x + 200, y + 100);
        };
        const auto link = [&](platform::Point from, platform::Point to) {
            view->OnMouseMove(0, at(from.x, from.y));
            settle();
            view->OnLButtonDown(0, at(from.x, from.y));
            settle();
            view->OnMouseMove(0, at(to.x, to.y));
            settle();
            view->OnLButtonUp(0, at(to.x, to.y));
            settle();
        };
        place(ID_CIRCUIT_RESISTANCE, 2000, 5000);  // Rs
        place(ID_CIRCUIT_RESISTANCE, 5000, 3500);  // Rct
        place(ID_CIRCUIT_CAPACITANCE, 5000, 6500); // Cdl
        CImpSim& sim = doc->ImpSim();
        EXPECT_EQ(sim.m_nElements, 5);
        const auto right = [&](int e) {
            const CImpElement& el = sim.m_elements[e];
            return e == 1 ? platform::Point{400, 5000} : platform::Point{el.m_nX + 400, el.m_nY};
        };
        const auto left = [&](int e) {
            const CImpElement& el = sim.m_elements[e];
            return e == 2 ? platform::Point{9500, 5000} : platform::Point{el.m_nX - 100, el.m_nY};
        };
        link(right(1), left(3));
        link(right(3), left(4));
        link(right(3), left(5));
        link(right(4), left(2));
        link(right(5), left(2));
        EXPECT_EQ(sim.m_nWires, 5);
        EXPECT_TRUE(sim.IsCircuitComplete());
        sim.m_elements[3].SetName("Rs");
        sim.m_elements[4].SetName("Rct");
        sim.m_elements[5].SetName("Cdl");
        sim.m_elements[3].m_fValue[0] = 10.0f;
        sim.m_elements[4].m_fValue[0] = 1000.0f;
        sim.m_elements[5].m_fValue[0] = 2e-5f;
        sim.m_elements[5].m_bFixed[0] = 1;
        EXPECT_TRUE(frame.ExecuteCommand(ID_CIRCUIT_RANK_MODE1));
        settle();
        settle();
        const std::string path = shots_ + "/qrx-circuit-randles.png";
        EXPECT_TRUE(platform::SaveMainWindowImage(path));
        const QImage image(QString::fromStdString(path));
        EXPECT_FALSE(image.isNull());
        EXPECT_GT(CountColour(image, qRgb(0, 0, 255)), 20); // labels
        EXPECT_GT(CountColour(image, qRgb(127, 0, 0)), 2);  // the fixed value
        EXPECT_GT(CountColour(image, qRgb(0, 0, 0)), 500);  // glyphs, wires, terminals

        EXPECT_TRUE(frame.ExecuteCommand(ID_CIRCUIT_EXIT));
        settle();
        EXPECT_EQ(g_bSimToolbarShown, 0);
        EXPECT_TRUE(frame.RequestClose());
        return app.ExitInstance(0);
    });
    EXPECT_EQ(result, 0);
    emu_.Stop();
}

} // namespace
} // namespace qrx
