// Graphics > Graph Options in the real windows under an X server, as a new user meets it: a CV
// on display, the dialog (grabbed), X Freeze from 0 to 0.5 and an X title typed, OK, and the
// plot afterwards (grabbed); then the dialogs of impedance data and of a probe image (grabbed
// and cancelled). The pictures are PNG files in $QRX_TEST_TMP.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/lb_app.h"
#include "app/main_frame.h"
#include "app/window_app.h"
#include "commands/command_ids.h"
#include "platform/clock/clock.h"
#include "platform/qt/qt_app_main.h"
#include "support/small_cv.h"

namespace qrx {
namespace {

class GraphOptionsWindow : public test::WindowTest {};

constexpr const char* kShots[] = {"/qrx-graph-options-cv.png", "/qrx-plot-x-freeze.png",
                                  "/qrx-graph-options-impedance.png", "/qrx-graph-options-probe.png"};

TEST_F(GraphOptionsWindow, FreezeTheXAxisOfACvAndLookAtTheOtherDialogs)
{
    int stage = 0;
    const int result = test::RunQtProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        CLbDoc& doc = *app.GetActiveLbDoc();
        test::FillSmallCv(doc, 400, -0.2f, 0.8f, [](float t, float e) {
            return (t < 0.5f ? 3e-6f : -3e-6f) * std::exp(-(e - 0.3f) * (e - 0.3f) / 0.005f) + 1e-6f * e;
        });
        doc.m_presentParams.m_fSegments = 2.0f;
        doc.CommitSetupToData();
        doc.PrepareDisplayData();
        doc.UpdateAllViews();
        const auto settle = [] {
            for (int i = 0; i < 6; ++i) platform::PumpEvents();
        };
        settle();

        const auto type = [](QWidget* w, int id, const char* text) {
            auto* e = w->findChild<QLineEdit*>(QString::number(id));
            ASSERT_NE(e, nullptr) << id;
            e->setText(text);
        };
        const auto tick = [](QWidget* w, int id) {
            auto* c = w->findChild<QCheckBox*>(QString::number(id));
            ASSERT_NE(c, nullptr) << id;
            if (!c->isChecked()) c->click();
        };
        // Acts on each graph options window as it comes up.
        test::ModalWindowDriver driver(stage, [&](QWidget* w) {
            auto* ok = w->findChild<QPushButton*>(QString::number(platform::IDOK));
            auto* cancel = w->findChild<QPushButton*>(QString::number(platform::IDCANCEL));
            if (stage == 0 && w->objectName() == "dialog-176") {
                EXPECT_EQ(w->windowTitle().toStdString(), "Graph Options");
                tick(w, 253);
                type(w, 254, "0");
                type(w, 255, "0.5");
                tick(w, 259);
                type(w, 260, "Potential sweep");
                EXPECT_TRUE(w->grab().save(QString::fromStdString(shots_ + kShots[0])));
                stage = 1;
                ok->click();
            } else if (stage == 2 && w->objectName() == "dialog-175") {
                auto* data = w->findChild<QComboBox*>(QString::number(266));
                EXPECT_TRUE(data && data->count() == 15);
                EXPECT_TRUE(w->grab().save(QString::fromStdString(shots_ + kShots[2])));
                stage = 3;
                cancel->click();
            } else if (stage == 3 && w->objectName() == "dialog-326") {
                EXPECT_TRUE(w->grab().save(QString::fromStdString(shots_ + kShots[3])));
                stage = 4;
                cancel->click();
            }
        });
        frame.ExecuteCommand(ID_GRAPH_OPTIONS);
        settle();
        EXPECT_EQ(doc.m_displayedParams.m_bFreezeX, 1);
        EXPECT_FLOAT_EQ(doc.m_displayedParams.m_fFreezeX[1], 0.5f);
        EXPECT_TRUE(platform::SaveMainWindowImage(shots_ + kShots[1]));
        stage = 2;
        driver.Restart();
        doc.m_presentParams.m_nTechnique = 14;
        frame.ExecuteCommand(ID_GRAPH_OPTIONS);
        driver.Restart();
        doc.m_presentParams.m_nTechnique = 23;
        doc.m_presentParams.m_nSecmMode = 3;
        frame.ExecuteCommand(ID_GRAPH_OPTIONS);
        driver.Stop();
        EXPECT_TRUE(frame.RequestClose());
        return app.ExitInstance(0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(stage, 4);
    for (const char* name : kShots) EXPECT_GT(std::filesystem::file_size(shots_ + name), 1000u) << name;
    emu_.Stop();
}

} // namespace
} // namespace qrx
