// The program's real windows under an X server: the emulator answers on COM1, the application
// starts as the program does, and the main window is grabbed into PNG files in
// $QRX_TEST_TMP (main mode with the main toolbar, circuit-editor mode with the simulation
// toolbar), and the System Setup dialog into its own file. Also a middle click on an MDI tab
// closes that document's window.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_fixture.h"
#include "app/cv_file_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "app/window_app.h"
#include "commands/command_ids.h"
#include "commands/toolbars.h"
#include "emulator/emulator.h"
#include "platform/clock/clock.h"
#include "platform/qt/qt_app_main.h"
#include "run/open_circuit_dialog.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

class AppWindow : public test::ShellTest {};

TEST_F(AppWindow, MainWindowWithBothToolbarsStatusAndLink)
{
    emulator::Emulator emu;
    ASSERT_TRUE(test::StartEmulatorOnCom1(emu, Path("qrx.ini"), clock_));
    // The status line shows the link state.
    g_appSettings.g_bCheckComWhenIdle = 1;

    const std::string shots = std::string(std::getenv("QRX_TEST_TMP"));
    const int result = test::RunQtProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        // Idle passes: status line and titles. The first port check after the new window is
        // the one-shot skip; the second reopens the port.
        frame.SendIdleUpdate();
        frame.SendIdleUpdate();
        const std::string status = frame.PaneText(1);
        EXPECT_NE(status.find("CV"), std::string::npos) << status;
        EXPECT_NE(status.find("COM OK"), std::string::npos) << status;
        EXPECT_TRUE(frame.IsToolbarVisible(kMainToolbarId));
        EXPECT_TRUE(platform::SaveMainWindowImage(shots + "/qrx-main-window.png"));

        // The circuit editor's toolbar.
        g_nCurrentTechnique = 14;
        frame.ExecuteCommand(ID_ENTER_SIMULATION_MODE);
        EXPECT_TRUE(frame.IsToolbarVisible(kSimulationToolbarId));
        EXPECT_TRUE(platform::SaveMainWindowImage(shots + "/qrx-simulation-toolbar.png"));
        frame.ExecuteCommand(ID_LEAVE_SIMULATION_MODE);
        g_nCurrentTechnique = 0;

        // A middle click on the second tab closes that window.
        app.OnFileNew();
        EXPECT_EQ(app.Documents().size(), 2u);
        EXPECT_TRUE(platform::MiddleClickMdiTab(1));
        EXPECT_EQ(app.Documents().size(), 1u);
        EXPECT_EQ(frame.Children().size(), 1u);
        EXPECT_EQ(frame.Children()[0]->Title(), "Untitled1");

        EXPECT_TRUE(frame.RequestClose());
        return app.ExitInstance(0);
    });
    EXPECT_EQ(result, 0);
    for (const char* name : {"/qrx-main-window.png", "/qrx-simulation-toolbar.png"})
        EXPECT_GT(std::filesystem::file_size(shots + name), 1000u) << name;
    emu.Stop();
}

TEST_F(AppWindow, SystemSetupDialogShows)
{
    emulator::Emulator emu;
    ASSERT_TRUE(test::StartEmulatorOnCom1(emu, Path("qrx.ini"), clock_));
    const std::string shot = std::string(std::getenv("QRX_TEST_TMP")) + "/qrx-system-setup.png";
    bool saved = false;
    const int result = test::RunQtProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        platform::GrabNextModalDialog(shot, [&](bool ok) { saved = ok; });
        frame.ExecuteCommand(ID_SYSTEM); // the grab closes it as Cancel
        EXPECT_TRUE(frame.RequestClose());
        return app.ExitInstance(0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(saved);
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    emu.Stop();
}

TEST_F(AppWindow, OpenCircuitReadOutShowsThePotential)
{
    const std::string shot = std::string(std::getenv("QRX_TEST_TMP")) + "/qrx-open-circuit.png";
    static char arg0[] = "qrx";
    char* argv[] = {arg0, nullptr};
    bool saved = false;
    const int result = platform::RunQtApplication(1, argv, [&] {
        COpenCirE dlg;
        dlg.m_fPotential = -0.123456f;
        platform::GrabNextModalDialog(shot, [&](bool ok) { saved = ok; });
        dlg.DoModal(); // the grab closes it
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(saved);
    EXPECT_GT(std::filesystem::file_size(shot), 500u);
}

TEST_F(AppWindow, AnOpenedCvIsDrawnAtTheSizeTheViewHas)
{
    emulator::Emulator emu;
    ASSERT_TRUE(test::StartEmulatorOnCom1(emu, Path("qrx.ini"), clock_));
    const std::string shots = std::string(std::getenv("QRX_TEST_TMP"));
    const int result = test::RunQtProgram([&](CLbApp& app) {
        test::WriteCurrentCv(Path("cv.bin"), 400, app.GetActiveLbDoc()->m_nModel);
        EXPECT_NE(app.OpenDocumentFile(Path("cv.bin")), nullptr);
        platform::MainFrame& frame = app.MainFrame()->Frame();
        auto* view = dynamic_cast<CLbView*>(frame.Router().Chain().front());
        EXPECT_NE(view, nullptr);
        if (!view) return 1;

        // After each size change the picture is drawn again at the view's new size, not at
        // the size before.
        int previousWidth = 0;
        for (auto [w, h] : {std::pair{1100, 800}, std::pair{700, 500}, std::pair{1200, 900}}) {
            frame.SetSize(w, h);
            for (int i = 0; i < 20; ++i) platform::PumpEvents();
            const platform::ChildFrame* child = frame.ActiveChild();
            EXPECT_TRUE(view->m_lastPaint.drewPlot);
            EXPECT_EQ(view->m_nClientWidth, child->ClientWidth()) << w << "x" << h;
            EXPECT_EQ(view->m_nClientHeight, child->ClientHeight()) << w << "x" << h;
            EXPECT_NE(view->m_nClientWidth, previousWidth);
            previousWidth = view->m_nClientWidth;
        }
        frame.SetSize(1000, 700);
        for (int i = 0; i < 20; ++i) platform::PumpEvents();
        EXPECT_TRUE(platform::SaveMainWindowImage(shots + "/qrx-opened-cv.png"));
        EXPECT_TRUE(frame.RequestClose());
        return app.ExitInstance(0);
    });
    EXPECT_EQ(result, 0);
    emu.Stop();
}

} // namespace
} // namespace qrx
