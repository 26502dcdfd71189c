// The application shell against the scripted host: start-up and exit with the INI profile,
// the saved toolbar layout, the command line, the close rules, the simulation mode, help,
// the About box, File Open and the document's construction.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/about_dlg.h"
#include "app/app_fixture.h"
#include "app/child_frame.h"
#include "app/command_line_info.h"
#include "app/customize_dlg.h"
#include "app/cv_file_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "app/toolbar_images.h"
#include "app/toolbar_qrx.h"
#include "commands/command_ids.h"
#include "commands/menus.h"
#include "commands/toolbars.h"
#include "document/command_states.h"
#include "document/new_data_set.h"
#include "document/ui_mode_flags.h"
#include "document/zplot_source_builder.h"
#include "app/emulator_on_com1.h"
#include "emulator/emulator.h"
#include "files/data_file_doc.h"
#include "link/protocol_constants.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/memory/allocator.h"
#include "platform/scripted/scripted_host.h"
#include "platform/text/codec.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::MbResult;

class AppShell : public test::ShellTest {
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
    // A start as the program makes it; the application stays for the test to inspect.
    CLbApp& Start(std::vector<std::string> args = {})
    {
        app_ = std::make_unique<CLbApp>();
        EXPECT_TRUE(app_->InitInstance(args));
        return *app_;
    }
    // A normal quit: the main window's close rule, then the exit steps.
    void Quit()
    {
        ASSERT_TRUE(app_->MainFrame()->Frame().RequestClose());
        app_->ExitInstance();
        app_.reset();
        platform::Profile::ClearCache();
        ResetFirstDocumentState();
    }
    platform::MainFrame& Frame() { return app_->MainFrame()->Frame(); }
    std::vector<int> MainToolbarIds()
    {
        std::vector<int> ids;
        for (const auto& b : Frame().FindToolbar(kMainToolbarId)->buttons) ids.push_back(b.id);
        return ids;
    }

    platform::ScriptedHost host_;
    std::unique_ptr<CLbApp> app_;
};

TEST_F(AppShell, FirstStartCreatesTheUnicodeProfileAndExitWritesTheKeys)
{
    CLbApp& app = Start();
    EXPECT_EQ(ReadBytes(Path("qrx.ini")), std::string("\x20\x00\x20\x00", 4));
    EXPECT_EQ(app.IsVersionChanged(), 1);
    EXPECT_EQ(app.IsModelChanged(), 1);
    EXPECT_EQ(app.KeepsToolbarState(), 0);
    EXPECT_EQ(app.IsInitialized(), 1);
    EXPECT_EQ(g_nInstrumentModelExt, 5);
    EXPECT_TRUE(std::filesystem::exists(Path("qrx.cfg")));
    ASSERT_EQ(app.Documents().size(), 1u);
    EXPECT_EQ(Frame().StatusPaneCount(), 2);
    Quit();

    platform::Profile ini(Path("qrx.ini"));
    EXPECT_EQ(ini.GetProfileInt("CLbApp", "ProgramVersion", 0), 1804);
    EXPECT_EQ(ini.GetProfileInt("CLbApp", "InstrumentModelExt", 0), 5);
    EXPECT_EQ(ini.GetProfileInt("CLbApp", "InstrumentModel", 0), g_nInstrumentModel);
    EXPECT_EQ(ini.GetProfileInt("CLbApp", "UseOldHelp", -1), 0);
    EXPECT_EQ(ini.GetProfileInt("CLbApp", "AutoscanDisabledOnStartup", -1), 0);
    EXPECT_EQ(ini.GetProfileInt("CLbApp", "HideWin8PinTipOnStartup", -1), 0);
    // The bars were saved at the close.
    EXPECT_EQ(ini.GetProfileString("MFCToolBar_MFCToolBar-59392", "Name"), "Main Toolbar");
    EXPECT_TRUE(ini.GetProfileBinary("MFCToolBar_MFCToolBar-59392", "Buttons").has_value());
    EXPECT_EQ(ini.GetProfileInt("MFCToolBar_MFCToolBar-59392", "IsVisible", -1), 1);
    EXPECT_TRUE(ini.GetProfileBinary("MFCToolBar_MFCToolBarParameters", "CommandsUsage").has_value());
    EXPECT_TRUE(ini.GetProfileBinary("MFCToolBar_MFCToolBar-593980", "Buttons").has_value());
    EXPECT_TRUE(ini.GetProfileBinary("MFCToolBar_MFCToolBar-593982e2", "Buttons").has_value());
}

// How freed memory is kept (a file opened after another reads into warm pages) is set when
// the program starts, before any file is read.
TEST_F(AppShell, StartUpSetsUpTheAllocator)
{
    const int before = platform::AllocatorSetUps();
    Start();
    EXPECT_EQ(platform::AllocatorSetUps(), before + 1);
    Quit();
}

TEST_F(AppShell, StartUpInstallsTheImpedancePlotSource)
{
    // Nothing installed beforehand: the program's own start-up must do it.
    SetZplotSourceBuilder(nullptr);
    CLbApp& app = Start();
    ASSERT_NE(GetZplotSourceBuilder(), nullptr);
    // A spectrum of three points under the interactive plot kind gets its VTK source.
    CLbDoc& doc = *app.Documents().front();
    doc.m_presentParams.m_nTechnique = TECH_IMP;
    doc.m_presentParams.m_nPointCount = 3;
    const float f[] = {1000, 100, 10}, re[] = {110, 150, 190}, im[] = {-30, -60, -20};
    for (int q = 0; q < 3; ++q) {
        doc.m_pXRaw[q] = f[q];
        doc.m_pYRaw[q] = re[q];
        doc.m_pYRaw[3 + q] = im[q];
    }
    doc.ApplyVtkZplotWish(4, true);
    EXPECT_EQ(doc.m_bVtkSourceBuilt, 1);
    EXPECT_NE(doc.m_vtkSource_testing, nullptr);
    doc.ApplyVtkZplotWish(0, false);
    EXPECT_EQ(doc.m_vtkSource_testing, nullptr);
    Quit();
}

TEST_F(AppShell, SecondStartKeepsTheToolbarLayoutAnotherVersionDoesNot)
{
    Start();
    const std::vector<int> builtIn = MainToolbarIds();
    // The user drags Hardware Test onto the bar and removes Print.
    platform::Toolbar* bar = Frame().FindToolbar(kMainToolbarId);
    bar->buttons.erase(bar->buttons.begin() + bar->IndexOf(ID_FILE_PRINT));
    platform::ToolbarButton test = CommandButton(ID_HARDWARE_TEST);
    bar->buttons.push_back(test);
    app_->MainFrame()->m_wndToolBar.ApplyButtonStyles();
    const std::vector<int> customised = MainToolbarIds();
    // ... and docks it to the right side of the window.
    Frame().SetToolbarDock(kMainToolbarId, platform::DockSide::Right);
    Quit();

    CLbApp& second = Start();
    EXPECT_EQ(second.IsModelChanged(), 0);
    EXPECT_EQ(second.IsVersionChanged(), 0);
    EXPECT_EQ(MainToolbarIds(), customised);
    const platform::Toolbar* loaded = Frame().FindToolbar(kMainToolbarId);
    const auto& added = loaded->buttons[size_t(loaded->IndexOf(ID_HARDWARE_TEST))];
    EXPECT_TRUE(added.textButton);
    EXPECT_EQ(added.text, "Hardware Test");
    EXPECT_EQ(added.tooltip, "Hardware Test");
    EXPECT_EQ(Frame().ToolbarDock(kMainToolbarId), platform::DockSide::Right);
    Quit();

    // Written by another version: the built-in layout.
    platform::Profile(Path("qrx.ini")).WriteProfileInt("CLbApp", "ProgramVersion", 1700);
    platform::Profile::ClearCache();
    CLbApp& third = Start();
    EXPECT_EQ(third.IsVersionChanged(), 1);
    EXPECT_EQ(MainToolbarIds(), builtIn);
}

TEST_F(AppShell, DamagedSavedButtonsGiveTheBuiltInLayout)
{
    Start();
    const std::vector<int> builtIn = MainToolbarIds();
    Quit();
    platform::Profile ini(Path("qrx.ini"));
    const std::vector<uint8_t> bytes = *ini.GetProfileBinary("MFCToolBar_MFCToolBar-59392", "Buttons");
    for (size_t cut : {size_t(3), bytes.size() - 1}) {
        std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + long(cut));
        ini.WriteProfileBinary("MFCToolBar_MFCToolBar-59392", "Buttons", damaged);
        platform::Profile::ClearCache();
        Start();
        EXPECT_EQ(MainToolbarIds(), builtIn) << cut;
        app_.reset();
        ResetFirstDocumentState();
    }
    // A count far beyond the bytes that follow is refused before anything is read.
    std::vector<uint8_t> huge = {0x51, 0x54, 0x42, 0x31, 0xFF, 0xFF, 0xFF, 0x7F};
    std::vector<platform::ToolbarButton> buttons(1);
    EXPECT_FALSE(CMFCToolBarQRX::DeserializeButtons(huge, buttons));
    EXPECT_EQ(buttons.size(), 1u);
}

TEST_F(AppShell, TheMainToolbarAfterTheResetRuleAndTheMenus)
{
    Start();
    const std::vector<int> ids = MainToolbarIds();
    int commands = 0;
    for (int id : ids) commands += id != 0;
    EXPECT_EQ(commands, 29);
    for (int gone : {ID_MACRO_COMMAND, ID_APP_ABOUT, ID_CUSTOMIZE_TOOLBAR})
        EXPECT_EQ(Frame().FindToolbar(kMainToolbarId)->IndexOf(gone), -1) << gone;
    const platform::Toolbar* sim = Frame().FindToolbar(kSimulationToolbarId);
    ASSERT_NE(sim, nullptr);
    EXPECT_FALSE(sim->visible);
    EXPECT_EQ(sim->title, "Simulation Toolbar");
    EXPECT_FALSE(sim->buttons[size_t(sim->IndexOf(ID_CIRCUIT_RANK))].dropDown.empty());

    // With a document open, the menu bar is the document's: every command with its text.
    const platform::Menu& menu = Frame().MenuBar();
    for (int id : platform::MenuCommandIds(DocumentMenu())) {
        if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE8) continue;
        const platform::MenuItem* item = platform::FindMenuItem(menu, id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->text, CatalogueItem(id).text) << id;
    }
    // The document's commands and the shell's own work.
    EXPECT_TRUE(Frame().CommandState(ID_RUN_STATUS).Enabled());
    EXPECT_TRUE(Frame().CommandState(ID_HARDWARE_TEST).Enabled()); // the document's
    EXPECT_TRUE(Frame().CommandState(ID_FILE_NEW).Enabled());
    EXPECT_TRUE(Frame().CommandState(ID_APP_ABOUT).Enabled());
    const platform::CmdUI toolbarItem = Frame().CommandState(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(toolbarItem.Enabled());
    EXPECT_EQ(toolbarItem.Check(), 1);
}

TEST_F(AppShell, CustomisationAddsTextButtonsAndResetRemovesThem)
{
    Start();
    const std::vector<int> builtIn = MainToolbarIds();
    CCustomizeToolbarDlg probe(app_->MainFrame()->m_wndToolBar);
    const auto& commands = probe.Commands();
    const int hardwareTest = int(std::find(commands.begin(), commands.end(), ID_HARDWARE_TEST) - commands.begin());
    ASSERT_LT(size_t(hardwareTest), commands.size());
    const int dataPlot = Frame().FindToolbar(kMainToolbarId)->IndexOf(ID_PRESENT_DATA_PLOT);

    host_.QueueDialog(platform::DialogScript(IDD_CUSTOMIZE_TOOLBAR)
                          .Select(IDC_CUSTOMIZE_COMMANDS, hardwareTest)
                          .Click(IDC_CUSTOMIZE_ADD)
                          .Select(IDC_CUSTOMIZE_BUTTONS, dataPlot)
                          .Click(IDC_CUSTOMIZE_REMOVE) // locked: stays
                          .Ok());
    Frame().ExecuteCommand(ID_CUSTOMIZE_TOOLBAR);
    const platform::Toolbar* bar = Frame().FindToolbar(kMainToolbarId);
    ASSERT_GE(bar->IndexOf(ID_HARDWARE_TEST), 0);
    EXPECT_TRUE(bar->buttons[size_t(bar->IndexOf(ID_HARDWARE_TEST))].textButton);
    EXPECT_EQ(bar->buttons[size_t(bar->IndexOf(ID_HARDWARE_TEST))].text, "Hardware Test");
    EXPECT_GE(bar->IndexOf(ID_PRESENT_DATA_PLOT), 0);

    host_.QueueDialog(platform::DialogScript(IDD_CUSTOMIZE_TOOLBAR).Click(IDC_CUSTOMIZE_RESET).Ok());
    Frame().ExecuteCommand(ID_CUSTOMIZE_TOOLBAR);
    EXPECT_EQ(MainToolbarIds(), builtIn);

    // In the circuit editor the command is off.
    g_bSimToolbarShown = 1;
    EXPECT_FALSE(Frame().CommandState(ID_CUSTOMIZE_TOOLBAR).Enabled());
    g_bSimToolbarShown = 0;
}

TEST_F(AppShell, CommandLineTable)
{
    struct Case {
        std::vector<std::string> args;
        std::string macro; // the run-macro path kept
        std::string file;  // the file to open
    };
    const Case cases[] = {
        {{"/runmacro:C:\\m\\a.mcr"}, "C:\\m\\a.mcr", ""},
        {{"-runmacro:/home/u/a.mcr"}, "/home/u/a.mcr", ""},
        {{"/runmacro:/home/u/a b.mcr"}, "/home/u/a b.mcr", ""},
        {{"/RunMacro:C:\\m\\a.mcr"}, "", ""},
        {{"runmacro:C:\\m\\a.mcr"}, "", "runmacro:C:\\m\\a.mcr"},
        {{"/home/u/run1.bin", "/runmacro:C:\\m\\a.mcr"}, "", "/home/u/run1.bin"},
        {{"/p"}, "", ""},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        CCommandLineInfoQRX info;
        info.ParseCommandLine(c.args);
        CLbApp app;
        app.StoreRunMacroPath(info);
        EXPECT_EQ(app.RunMacroPath(), c.macro) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(info.m_strFileName, c.file) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST_F(AppShell, ACommandLineMacroRunsAfterStartUpAndAFileOpensInstead)
{
    // A macro file that cannot be read runs nothing: the macro text stays as it was.
    Start({"/runmacro:" + Path("m.mcr")});
    EXPECT_EQ(app_->RunMacroPath(), Path("m.mcr"));
    EXPECT_EQ(g_appSettings.g_strMacroText, DefaultMacroText());
    app_.reset();
    ResetFirstDocumentState();

    // A named file that cannot be opened is reported, and the program starts with a new
    // document all the same.
    app_ = std::make_unique<CLbApp>();
    const size_t boxes = host_.MessageBoxes().size();
    EXPECT_TRUE(app_->InitInstance({Path("missing.bin")}));
    ASSERT_GT(host_.MessageBoxes().size(), boxes);
    EXPECT_NE(host_.MessageBoxes()[boxes].request.text.find("missing.bin"), std::string::npos);
    EXPECT_EQ(app_->Documents().size(), 1u);
}

TEST_F(AppShell, CloseRulesRefuseWhileARunExecutes)
{
    Start();
    platform::ChildFrame* child = Frame().ActiveChild();
    ASSERT_NE(child, nullptr);
    g_bRunning = 1;
    EXPECT_FALSE(Frame().RequestCloseChild(child));
    EXPECT_EQ(host_.LastMessageText(), kChildCloseRefusal);
    EXPECT_EQ(host_.MessageBoxes().back().request.caption, "Warning");
    EXPECT_FALSE(Frame().RequestClose());
    EXPECT_EQ(host_.LastMessageText(),
              "Please terminate the present experiment or simulation before closing the application.");
    EXPECT_EQ(app_->Documents().size(), 1u);
    // The layouts were saved all the same.
    EXPECT_TRUE(
        platform::Profile(Path("qrx.ini")).GetProfileBinary("MFCToolBar_MFCToolBar-59392", "Buttons").has_value());

    // A CV fit: closing its document's window stops the fit and keeps the window; another
    // document's window closes.
    g_bRunning = 0;
    app_->OnFileNew();
    ASSERT_EQ(app_->Documents().size(), 2u);
    g_nCurrentTechnique = 0;
    g_nCvFitDepth = 1;
    g_strCvFitDocTitle = Frame().Children()[0]->Title();
    EXPECT_FALSE(Frame().RequestCloseChild(Frame().Children()[0].get()));
    EXPECT_TRUE(Frame().RequestCloseChild(Frame().Children()[1].get()));
    EXPECT_EQ(app_->Documents().size(), 1u);
    g_nCvFitDepth = 0;

    // The circuit editor: a close leaves the editor, the window stays.
    g_nCurrentTechnique = 14;
    app_->MainFrame()->OnEnterSimulationMode();
    ASSERT_EQ(g_bCircuitEditorMode, 1);
    g_bImpFitRunning = 1;
    EXPECT_FALSE(Frame().RequestCloseChild(Frame().ActiveChild()));
    EXPECT_EQ(g_bImpFitStopRequest, 1);
    EXPECT_EQ(g_bCircuitEditorMode, 1);
    g_bImpFitRunning = 0;

    g_nCurrentTechnique = 0;
    EXPECT_TRUE(Frame().RequestCloseChild(Frame().ActiveChild()));
    EXPECT_TRUE(app_->Documents().empty());
    EXPECT_EQ(g_nViewCount, 0);
}

// The circuit editor's mode and toolbar are the whole program's: every way of closing the
// document that shows the editor ends them, whichever window is active. File > Close and the
// close box leave the editor and keep the window, as the close box always has; Exit closes
// the document, and a document kept by its question is in the ordinary mode.
TEST_F(AppShell, EveryCloseOfTheEditorsDocumentEndsTheEditorsModes)
{
    enum class Way { FileClose, CloseBox, CloseBoxOfAnInactiveWindow, ExitKeepingTheEditors };
    const std::pair<Way, const char*> ways[] = {{Way::FileClose, "File > Close"},
                                                {Way::CloseBox, "close box"},
                                                {Way::CloseBoxOfAnInactiveWindow, "close box of an inactive window"},
                                                {Way::ExitKeepingTheEditors, "Exit, the editor's document kept"}};
    for (const auto& [way, name] : ways) {
        SCOPED_TRACE(name);
        Start();
        CLbDoc* editor = app_->GetActiveLbDoc();
        ASSERT_NE(editor, nullptr);
        app_->OnFileNew();
        ASSERT_EQ(app_->Documents().size(), 2u);
        platform::ChildFrame* editorWindow = Frame().Children()[0].get();
        platform::ChildFrame* otherWindow = Frame().Children()[1].get();
        Frame().Activate(editorWindow);
        editor->m_presentParams.m_nTechnique = TECH_IMP;
        g_nCurrentTechnique = TECH_IMP;
        EXPECT_TRUE(Frame().ExecuteCommand(ID_MECHANISM));
        ASSERT_EQ(g_bCircuitEditorMode, 1);
        ASSERT_TRUE(Frame().IsToolbarVisible(kSimulationToolbarId));

        switch (way) {
        case Way::FileClose:
            EXPECT_TRUE(Frame().ExecuteCommand(ID_FILE_CLOSE));
            Frame().SendIdleUpdate();
            EXPECT_EQ(app_->Documents().size(), 2u);
            break;
        case Way::CloseBox: EXPECT_FALSE(Frame().RequestCloseChild(editorWindow)); break;
        case Way::CloseBoxOfAnInactiveWindow:
            Frame().Activate(otherWindow);
            g_nCurrentTechnique = TECH_CV;
            EXPECT_FALSE(Frame().RequestCloseChild(editorWindow));
            EXPECT_EQ(app_->Documents().size(), 2u);
            break;
        case Way::ExitKeepingTheEditors:
            Frame().Activate(otherWindow);
            g_nCurrentTechnique = TECH_CV;
            g_appSettings.g_bOverrideWarning = 1; // every document with unsaved data asks
            for (CLbDoc* each : app_->Documents()) each->m_bDataSaved = each == editor ? 0 : 1;
            // The other document closes unasked; Cancel over the editor's ends the exit, and
            // the document kept is in the ordinary mode.
            host_.AnswerMessageBox(platform::MbResult::Cancel);
            EXPECT_FALSE(Frame().RequestClose());
            ASSERT_EQ(app_->Documents().size(), 1u);
            EXPECT_EQ(app_->Documents().front(), editor);
            break;
        }
        EXPECT_EQ(g_bCircuitEditorMode, 0);
        EXPECT_EQ(g_bSimToolbarShown, 0);
        EXPECT_TRUE(Frame().IsToolbarVisible(kMainToolbarId));
        EXPECT_FALSE(Frame().IsToolbarVisible(kSimulationToolbarId));
        const std::vector<CLbDoc*> open = app_->Documents();
        if (std::find(open.begin(), open.end(), editor) != open.end()) {
            EXPECT_EQ(editor->m_bCircuitEditorOn, 0);
        }
        app_.reset();
        ResetProcessState();
        host_.ClearRecords();
    }
}

// The recent-file list in the File menu: long paths keep their head and their file name, two
// that would read alike keep the folder they differ in, no name grows past twice the limit,
// and an '&' shows as itself.
TEST(RecentFileMenu, LongPathsAreShortenedInTheMiddleAndStayApart)
{
    const std::vector<std::string> paths = {
        "/home/anna/Messdaten/2024/März/Lauf 1 mit Überspannung.bin",
        "/home/anna/Messdaten/2023/März/Lauf 1 mit Überspannung.bin",
        "/home/anna/short.bin",
        "/data/projects/electrochemistry/cells/b&w/run.bin",
        "/x/a-file-name-that-alone-is-longer-than-the-limit-of-forty.bin",
    };
    const std::vector<std::string> names = RecentFileMenuNames(paths, 40);
    ASSERT_EQ(names.size(), paths.size());
    // The first two would both read "/home/.../März/Lauf 1 mit Überspannung.bin": each keeps
    // the folder from where it differs on.
    EXPECT_EQ(names[0], "/home/.../2024/März/Lauf 1 mit Überspannung.bin");
    EXPECT_EQ(names[1], "/home/.../2023/März/Lauf 1 mit Überspannung.bin");
    EXPECT_EQ(names[2], "/home/anna/short.bin");
    EXPECT_EQ(names[3], "/data/.../cells/b&&w/run.bin");
    EXPECT_EQ(names[4], "/x/a-file-name-that-alone-is-longer-than-the-limit-of-forty.bin");
    // Alone, the first is cut in the middle: its head, "...", and what fits before the name.
    EXPECT_EQ(RecentFileMenuNames({paths[0]}, 40)[0], "/home/.../Lauf 1 mit Überspannung.bin");
    EXPECT_EQ(RecentFileMenuNames({"/home/anna/Messdaten/2024/März/x.bin"}, 30)[0], "/home/.../2024/März/x.bin");

    // Two long paths that differ only near their head, and a name of 200 characters: none
    // is longer than 80 characters (twice the limit of 40), and the two still read apart.
    const std::string deep = "/very-long-folder-name-number-one/second-long-folder-name/third-long-folder-name/";
    const std::string file = std::string(60, 'f') + ".bin";
    const std::vector<std::string> longOnes = {"/a" + deep + file, "/b" + deep + file,
                                               "/z/" + std::string(200, 'n') + ".bin"};
    const std::vector<std::string> cut = RecentFileMenuNames(longOnes, 40);
    for (const std::string& name : cut) EXPECT_LE(platform::Utf8Length(name), 80u) << name;
    EXPECT_NE(cut[0], cut[1]);
    EXPECT_EQ(cut[2].substr(0, 3), "/z/");
    EXPECT_EQ(cut[2].substr(cut[2].size() - 4), ".bin");
}

// The circuit editor's program-wide modes (the editor mode and the simulation toolbar) end
// with the document that set them, however its last window goes: File > Exit, the document
// closing itself (as at the end of a macro), or the program's end without a close.
TEST_F(AppShell, TheCircuitEditorsModesEndWithItsDocumentsLastWindow)
{
    struct Case {
        const char* name;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"File > Exit", [this] { EXPECT_TRUE(Frame().ExecuteCommand(ID_APP_EXIT)); }},
        {"the document closes itself",
         [this] {
             app_->GetActiveLbDoc()->m_stateHooks.closeDocument();
             Frame().HostIdle(); // the window goes at the next idle pass, outside the command
             EXPECT_TRUE(app_->Documents().empty());
         }},
        {"the program ends", [this] { app_.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        CLbDoc* doc = app_->GetActiveLbDoc();
        ASSERT_NE(doc, nullptr);
        doc->m_presentParams.m_nTechnique = TECH_IMP;
        g_nCurrentTechnique = TECH_IMP;
        Frame().SendIdleUpdate();
        EXPECT_TRUE(Frame().ExecuteCommand(ID_MECHANISM));
        ASSERT_EQ(g_bCircuitEditorMode, 1);
        ASSERT_EQ(g_bSimToolbarShown, 1);
        c.end();
        EXPECT_EQ(g_bCircuitEditorMode, 0);
        EXPECT_EQ(g_bSimToolbarShown, 0);
        if (app_) {
            EXPECT_TRUE(Frame().IsToolbarVisible(kMainToolbarId));
            EXPECT_FALSE(Frame().IsToolbarVisible(kSimulationToolbarId));
        }
        app_.reset();
        platform::Profile::ClearCache();
        ResetFirstDocumentState();
        g_nCurrentTechnique = 0;
    }
}

TEST_F(AppShell, SimulationModeSwitchesTheToolbarsAndTheShape)
{
    Start();
    CMainFrame& main = *app_->MainFrame();
    g_nCurrentTechnique = 2;
    main.Frame().ExecuteCommand(ID_ENTER_SIMULATION_MODE);
    EXPECT_EQ(g_bSimToolbarShown, 0);
    EXPECT_EQ(g_bCvMechanismRequest, 0);

    g_nCurrentTechnique = 1;
    main.Frame().ExecuteCommand(ID_ENTER_SIMULATION_MODE);
    EXPECT_EQ(g_bCvMechanismRequest, 1);

    main.Frame().SetSize(1000, 700);
    g_nCurrentTechnique = 14;
    main.Frame().ExecuteCommand(ID_ENTER_SIMULATION_MODE);
    EXPECT_EQ(g_bCircuitEditorMode, 1);
    EXPECT_FALSE(main.Frame().IsToolbarVisible(kMainToolbarId));
    EXPECT_TRUE(main.Frame().IsToolbarVisible(kSimulationToolbarId));
    EXPECT_EQ(main.Frame().Width(), 700 * 8 / 5);
    EXPECT_EQ(main.Frame().Height(), 700);

    // Leaving while a circuit fit runs only stops the fit.
    g_bImpFitRunning = 1;
    main.Frame().ExecuteCommand(ID_LEAVE_SIMULATION_MODE);
    EXPECT_EQ(g_bImpFitStopRequest, 1);
    EXPECT_TRUE(main.Frame().IsToolbarVisible(kSimulationToolbarId));
    g_bImpFitRunning = 0;
    main.Frame().ExecuteCommand(ID_LEAVE_SIMULATION_MODE);
    EXPECT_TRUE(main.Frame().IsToolbarVisible(kMainToolbarId));
    EXPECT_FALSE(main.Frame().IsToolbarVisible(kSimulationToolbarId));
    EXPECT_EQ(g_bCircuitEditorMode, 0);
    EXPECT_EQ(g_bReplotRequest, 1);
    // The editor's 8:5 was for the circuit: the window gets back the size it had before.
    EXPECT_EQ(main.Frame().Width(), 1000);
    EXPECT_EQ(main.Frame().Height(), 700);

    // A frame taller than wide becomes 5/8 as tall as wide.
    main.Frame().SetSize(600, 900);
    main.AdjustAspectRatio(0);
    EXPECT_EQ(main.Frame().Height(), 375);
}

TEST_F(AppShell, HelpWithoutHelpFiles)
{
    Start();
    // No help pages anywhere: F1 says so plainly, naming where they would be.
    const std::string noPages = "No help pages are installed.\n\nThe help pages (index.html and the pages of the "
                                "topics) are looked for in " +
                                Path("help") + ".";
    Frame().ExecuteCommand(ID_HELP);
    EXPECT_EQ(host_.LastMessageText(), noPages);
    EXPECT_EQ(host_.MessageBoxes().back().request.caption, "Help");
    EXPECT_TRUE(host_.HelpPages().empty());

    // A dialog's Help button says the same rather than nothing.
    const size_t shown = host_.MessageBoxes().size();
    host_.QueueDialog(platform::DialogScript(IDD_ABOUTBOX).Do([](platform::Dialog& d) { d.OnHelp(); }).Ok());
    Frame().ExecuteCommand(ID_APP_ABOUT);
    ASSERT_EQ(host_.MessageBoxes().size(), shown + 1);
    EXPECT_EQ(host_.LastMessageText(), noPages);

    Frame().ExecuteCommand(ID_OLD_HELP);
    EXPECT_EQ(host_.LastMessageText(), Path("qrx.hlp"));
    EXPECT_EQ(host_.MessageBoxes().back().request.caption, "Error: File Not Found");
    EXPECT_EQ(Frame().CommandState(ID_OLD_HELP).Check(), 0);
    EXPECT_EQ(app_->GetHelpFilePath(), Path("qrx.chm"));
    EXPECT_EQ(app_->GetRetrieveFilePath(), Path("qrx.tmp"));
}

// A new document that retrieves the last run at once is named after the retrieved data, as
// File > Retrieve names them, and not as an empty new document.
TEST_F(AppShell, ANewDocumentWithTheLastRunIsNamedAsRetrieved)
{
    CLbApp& app = Start();
    const int32_t saved = g_appSettings.g_bSaveRetrieveData;
    // The option as Setup > System stores it: every new document reads the configuration.
    g_appSettings.g_bSaveRetrieveData = 1;
    app.GetActiveLbDoc()->SaveConfiguration(0);
    {
        // 169 header words (mark 105, a date, CV, the rest 0), then X and Y of five points.
        std::ofstream out(app.GetRetrieveFilePath(), std::ios::binary);
        const auto put = [&out](uint32_t v) {
            for (int k = 0; k < 4; ++k) out.put(char(v >> (8 * k) & 0xFF));
        };
        const uint32_t fixed[8] = {105, 2026, 3, 7, 14, 5, 9, TECH_CV};
        for (int k = 0; k < 169; ++k) put(k < 8 ? fixed[k] : 0);
        for (int k = 1; k <= 5; ++k) {
            put(std::bit_cast<uint32_t>(0.01f * float(k)));
            put(std::bit_cast<uint32_t>(1e-6f * float(k)));
        }
    }
    CLbDoc* doc = app.NewDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_presentParams.m_nPointCount, 5);
    EXPECT_EQ(doc->GetTitle(), "Retrieved Data Unsaved");
    std::filesystem::remove(app.GetRetrieveFilePath());
    // Without a retrieve file a new document is an untitled one.
    CLbDoc* empty = app.NewDocument();
    g_appSettings.g_bSaveRetrieveData = saved;
    app.GetActiveLbDoc()->SaveConfiguration(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetTitle().rfind("Untitled", 0), 0u) << empty->GetTitle();
}

// Help pages installed in the program base's help folder: F1 opens the index, without a box.
TEST_F(AppShell, HelpShowsTheInstalledPages)
{
    std::filesystem::create_directories(Path("help"));
    std::ofstream(Path("help/index.html")) << "<html><body>help</body></html>";
    Start();
    const size_t boxes = host_.MessageBoxes().size();
    Frame().ExecuteCommand(ID_HELP);
    ASSERT_FALSE(host_.HelpPages().empty());
    EXPECT_EQ(host_.HelpPages().back(), Path("help") + "/index.html");
    EXPECT_EQ(host_.MessageBoxes().size(), boxes) << host_.LastMessageText();
}

TEST_F(AppShell, AboutBoxShowsTheVersionLine)
{
    Start();
    std::string version;
    host_.QueueDialog(platform::DialogScript(IDD_ABOUTBOX)
                          .Do([&](platform::Dialog& d) { version = d.GetItemText(IDC_ABOUT_VERSION); })
                          .Ok());
    Frame().ExecuteCommand(ID_APP_ABOUT);
    ASSERT_FALSE(host_.Dialogs().empty());
    EXPECT_EQ(host_.Dialogs().back().caption, "About QRX");
    EXPECT_EQ(version, "QRX Version 18.04 revised on 4/19/2018");
}

TEST_F(AppShell, FileOpenOpensEverySelectedFileAndAppliesTheFilterExtension)
{
    Start();
    // Three data files written as a save writes them.
    auto write = [&](const std::string& name, int technique) {
        CLbDoc doc;
        EXPECT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
        doc.m_presentParams.m_nTechnique = technique;
        doc.m_presentParams.m_bElectrodeOn[0] = 1;
        doc.m_presentParams.m_nPointCount = 3;
        doc.m_presentParams.m_fSampleInterval = 0.5f;
        CDataFileRec rec;
        FillRecordFromDocument(rec, doc, "", kModelNumberWk60);
        EXPECT_EQ(rec.SaveByName(Path(name)), 1);
    };
    write("a.bin", 11);
    write("b.bin", 11);
    write("run1.bin", 11);

    host_.AnswerOpenFile({Path("a.bin"), Path("b.bin"), Path("run1.bin")}, 0);
    Frame().ExecuteCommand(ID_FILE_OPEN);
    ASSERT_EQ(app_->Documents().size(), 4u);
    EXPECT_EQ(Frame().Children()[1]->Title(), "a.bin");
    EXPECT_EQ(Frame().Children()[3]->Title(), "run1.bin");
    const auto& request = host_.FileDialogs().back().request;
    ASSERT_EQ(request.filters.size(), 4u);
    EXPECT_EQ(request.filters[0].name, "QRX binary data files (*.bin)");
    EXPECT_TRUE(request.multiSelect);

    // A typed name without extension: the all-files filter adds ".bin"; that file is open
    // already, so its window comes to the front.
    Frame().Activate(Frame().Children()[1].get());
    host_.AnswerOpenFile({Path("run1")}, 3);
    Frame().ExecuteCommand(ID_FILE_OPEN);
    EXPECT_EQ(app_->Documents().size(), 4u);
    EXPECT_EQ(Frame().ActiveChild()->Title(), "run1.bin");
    EXPECT_EQ(app_->RecentFiles().Files().front(), Path("run1.bin"));
    // The recently-used files stand in the File menu.
    EXPECT_NE(platform::FindMenuItem(Frame().MenuBar(), ID_FILE_MRU_FILE1 + 2), nullptr);

    // A file saved heads the list and the menu at once, before any window is opened or made.
    host_.AnswerSaveFile(Path("saved copy.bin"), 0);
    Frame().ExecuteCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(app_->RecentFiles().Files().front(), Path("saved copy.bin"));
    const platform::MenuItem* first = platform::FindMenuItem(Frame().MenuBar(), ID_FILE_MRU_FILE1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->text.find("saved copy.bin"), std::string::npos) << first->text;
}

// File > Open from the circuit editor: the file comes in a window of its own in the ordinary
// mode, with the main toolbar; the editor is left whatever state it was entered in (by Sim >
// Mechanism, with the technique changed under it since, or by the main frame's own command
// without a document in the editor).
TEST_F(AppShell, FileOpenFromTheCircuitEditorLeavesItWithTheMainToolbar)
{
    enum class Entered { ByMechanism, TechniqueChangedSince, WithoutADocument };
    const std::pair<Entered, const char*> states[] = {{Entered::ByMechanism, "Sim > Mechanism"},
                                                      {Entered::TechniqueChangedSince, "the technique changed since"},
                                                      {Entered::WithoutADocument, "no document in the editor"}};
    for (const auto& [entered, name] : states) {
        SCOPED_TRACE(name);
        Start();
        CLbDoc* editor = app_->GetActiveLbDoc();
        ASSERT_NE(editor, nullptr);
        test::WriteCurrentCv(Path("cv.bin"), 120, editor->m_nModel);
        editor->m_presentParams.m_nTechnique = TECH_IMP;
        g_nCurrentTechnique = TECH_IMP;
        EXPECT_TRUE(
            Frame().ExecuteCommand(entered == Entered::WithoutADocument ? ID_ENTER_SIMULATION_MODE : ID_MECHANISM));
        ASSERT_EQ(g_bCircuitEditorMode, 1);
        ASSERT_TRUE(Frame().IsToolbarVisible(kSimulationToolbarId));
        if (entered == Entered::TechniqueChangedSince) editor->m_presentParams.m_nTechnique = TECH_CV;

        ASSERT_TRUE(Frame().CommandState(ID_FILE_OPEN).Enabled());
        host_.AnswerOpenFile({Path("cv.bin")}, 0);
        EXPECT_TRUE(Frame().ExecuteCommand(ID_FILE_OPEN));
        Frame().SendIdleUpdate();
        ASSERT_EQ(app_->Documents().size(), 2u);
        CLbDoc* opened = app_->GetActiveLbDoc();
        ASSERT_NE(opened, editor);
        EXPECT_EQ(Frame().ActiveChild()->Title(), "cv.bin");
        EXPECT_EQ(opened->m_presentParams.m_nPointCount, 120);
        EXPECT_EQ(g_bCircuitEditorMode, 0);
        EXPECT_EQ(g_bSimToolbarShown, 0);
        EXPECT_EQ(editor->m_bCircuitEditorOn, 0);
        EXPECT_TRUE(Frame().IsToolbarVisible(kMainToolbarId));
        EXPECT_FALSE(Frame().IsToolbarVisible(kSimulationToolbarId));
        // The ordinary commands work on the data opened.
        EXPECT_TRUE(Frame().CommandState(ID_DATA_LISTING).Enabled());
        for (CLbDoc* each : app_->Documents()) each->m_bDataSaved = 1;
        app_.reset();
        ResetProcessState();
        host_.ClearRecords();
    }
}

// The toolbar layout is never kept while the circuit editor's toolbar stands in for the main
// one: Exit from the editor leaves the main toolbar shown in the profile, as the last exit
// without the editor kept it.
TEST_F(AppShell, ExitFromTheCircuitEditorKeepsTheMainToolbarShownInTheProfile)
{
    const char* kMainBar = "MFCToolBar_MFCToolBar-59392";
    Start();
    Quit();
    ASSERT_EQ(platform::Profile(Path("qrx.ini")).GetProfileInt(kMainBar, "IsVisible", -1), 1);

    Start();
    CLbDoc* doc = app_->GetActiveLbDoc();
    ASSERT_NE(doc, nullptr);
    doc->m_presentParams.m_nTechnique = TECH_IMP;
    g_nCurrentTechnique = TECH_IMP;
    EXPECT_TRUE(Frame().ExecuteCommand(ID_MECHANISM));
    ASSERT_FALSE(Frame().IsToolbarVisible(kMainToolbarId));
    doc->m_bDataSaved = 1;
    EXPECT_TRUE(Frame().ExecuteCommand(ID_APP_EXIT));
    EXPECT_TRUE(app_->Documents().empty());
    app_->ExitInstance();
    app_.reset();
    platform::Profile::ClearCache();
    EXPECT_EQ(platform::Profile(Path("qrx.ini")).GetProfileInt(kMainBar, "IsVisible", -1), 1);
}

// Every question about unsaved data comes up over the window whose data it is about, with the
// main window shown (restored when it was minimised): Exit (as a termination signal asks too)
// and the close box of a window that is not in front ask over that window; the commands that
// replace the data ask over their own window.
TEST_F(AppShell, QuestionsAboutUnsavedDataComeUpOverTheirWindowInTheShownMainWindow)
{
    struct Case {
        const char* name;
        bool otherInFront; // the window of the unsaved data is behind another one
        std::function<void(platform::ChildFrame* asked)> ask;
        const char* text;
    };
    const Case cases[] = {
        {"File > Exit", true, [this](platform::ChildFrame*) { EXPECT_FALSE(Frame().RequestClose()); },
         kCloseUnsavedText},
        {"the close box of a window behind", true,
         [this](platform::ChildFrame* asked) { EXPECT_FALSE(Frame().RequestCloseChild(asked)); }, kCloseUnsavedText},
        {"File > Close", false, [this](platform::ChildFrame*) { EXPECT_TRUE(Frame().ExecuteCommand(ID_FILE_CLOSE)); },
         kCloseUnsavedText},
        {"Setup > Technique", false,
         [this](platform::ChildFrame*) { EXPECT_TRUE(Frame().ExecuteCommand(ID_TECHNIQUE)); },
         "Present data will be lost if a different technique is selected!"},
        {"File > Import Text File", false,
         [this](platform::ChildFrame*) { EXPECT_TRUE(Frame().ExecuteCommand(ID_IMPORT_TEXT_FILE)); },
         "Present data will be lost. \nTo avoid the data lost, please click File New before import."},
        {"Sim > CV Simulate", false,
         [this](platform::ChildFrame*) { EXPECT_TRUE(Frame().ExecuteCommand(ID_CV_SIMULATE)); }, kDataOverriddenText},
        {"Control > Run Experiment", false,
         [this](platform::ChildFrame*) { EXPECT_TRUE(Frame().ExecuteCommand(ID_RUN_EXPERIMENT)); },
         kDataOverriddenText},
        // A run started on the document while another window is in front (as a macro of that
        // document starts it).
        {"a run of the document behind", true,
         [this](platform::ChildFrame*) {
             for (CLbDoc* each : app_->Documents()) {
                 ASSERT_TRUE(each->m_runExperiment);
                 if (!each->m_bDataSaved) each->m_runExperiment();
             }
         },
         kDataOverriddenText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        // The second window holds the unsaved data: Exit asks about it first.
        platform::ChildFrame* other = Frame().ActiveChild();
        app_->OnFileNew();
        ASSERT_EQ(app_->Documents().size(), 2u);
        CLbDoc* unsaved = app_->GetActiveLbDoc();
        platform::ChildFrame* asked = Frame().ActiveChild();
        ASSERT_NE(other, asked);
        g_appSettings.g_bOverrideWarning = 1;
        for (CLbDoc* each : app_->Documents()) each->m_bDataSaved = each == unsaved ? 0 : 1;
        Frame().Activate(c.otherInFront ? other : asked);
        Frame().SetMinimized(true);

        std::vector<std::string> seen; // per box: its text, the window in front, the main window's state
        host_.onMessageBox = [&](const platform::MessageBoxRequest& box) {
            seen.push_back(box.text + "|" + (Frame().ActiveChild() == asked ? "its window" : "another window") +
                           (Frame().Minimized() ? "|minimised" : "|shown"));
        };
        host_.AnswerMessageBox(MbResult::Cancel);
        c.ask(asked);
        host_.onMessageBox = nullptr;
        EXPECT_EQ(seen, std::vector<std::string>{std::string(c.text) + "|its window|shown"});
        // Cancel keeps the data and their window.
        EXPECT_EQ(unsaved->m_bDataSaved, 0);
        EXPECT_EQ(app_->Documents().size(), 2u);
        for (CLbDoc* each : app_->Documents()) each->m_bDataSaved = 1;
        app_.reset();
        ResetProcessState();
        host_.ClearRecords();
    }
}

// ---------------------------------------------------------------- document and child frame

class DocLifecycle : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        host_.Install();
    }
    platform::ScriptedHost host_;
};

TEST_F(DocLifecycle, ShortMemoryGivesTheLargestLengthThatFitsAndSaysSo)
{
    g_appSettings.g_nDataLengthIndex = 2; // 1,048,576 points asked for
    SetDataArrayMemoryLimit(size_t(300000) * 31 * 4);
    CLbDoc doc;
    doc.Construct();
    EXPECT_EQ(g_nDataLength, 262144);
    EXPECT_EQ(doc.m_pXRaw.size(), 262144u);
    EXPECT_EQ(doc.m_pY2Disp.size(), 262144u);
    // The point-state arrays and the channel store are made with the data arrays.
    EXPECT_EQ(doc.m_pPointStateRaw.size(), 262144u);
    EXPECT_EQ(doc.m_pPointStateDisp.size(), 262144u);
    EXPECT_EQ(doc.m_channels[7].m_pX.size(), 262144u);
    EXPECT_EQ(doc.m_channels[7].m_pY.size(), 262144u);
    EXPECT_EQ(doc.m_channels[0].m_pY.size(), 262144u); // channel 1's Y is the store's own
    ASSERT_FALSE(host_.MessageBoxes().empty());
    EXPECT_NE(host_.LastMessageText().find("262144 points"), std::string::npos);

    // A second document keeps the length of the first and does not search again.
    host_.ClearRecords();
    CLbDoc second;
    second.Construct();
    EXPECT_EQ(second.m_pXRaw.size(), 262144u);
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(DocLifecycle, StartUpWithRetrieveOnAndNoRetrieveFileSaysNothing)
{
    // A fresh program base with the option just ticked: nothing to retrieve, nothing to say,
    // at the start and for every further document (File > New, File > Open).
    InstallRetrieveReader();
    g_appSettings.g_bSaveRetrieveData = 1;
    CLbDoc doc;
    doc.Construct();
    CLbDoc next;
    next.Construct();
    for (const auto& box : host_.MessageBoxes()) EXPECT_NE(box.request.text, "No experimental data retrieved.");
    SetRetrieveRestorer(nullptr);
}

TEST_F(DocLifecycle, WaitsAndTheCalibrationUseTheMonotonicClock)
{
    // The fake clock does not move while the calibration counts: no division by zero.
    EXPECT_GE(CalibrateLoopsPerMs(), 1);
    const uint32_t before = clock_.Now();
    BusyWaitMs(55);
    EXPECT_GE(clock_.Now() - before, 55u);
}

TEST_F(DocLifecycle, ConfigurationIsCreatedAndWrittenBack)
{
    {
        CLbDoc doc;
        doc.Construct();
        EXPECT_TRUE(std::filesystem::exists(Path("qrx.cfg")));
        g_appSettings.g_nDataLengthIndex = 1;
    }
    // The destructor wrote the changed setting; the next start allocates 524,288 points.
    g_appSettings = CAppSettings();
    ResetFirstDocumentState();
    CLbDoc next;
    next.Construct();
    EXPECT_EQ(g_appSettings.g_nDataLengthIndex, 1);
    EXPECT_EQ(g_nDataLength, 524288);
}

TEST_F(DocLifecycle, AMinimisedChildKeepsTheLastPlotSize)
{
    platform::MainFrame frame;
    CChildFrame child(frame);
    child.OnSize(800, 500);
    EXPECT_EQ(g_nPlotWidth, 800);
    EXPECT_EQ(g_nPlotHeight, 500);
    child.OnSize(0, 0);
    EXPECT_EQ(g_nPlotWidth, 800);
    EXPECT_EQ(g_nPlotHeight, 500);
    EXPECT_EQ(child.m_rcClient.right, 0);
}

TEST_F(DocLifecycle, ASizeChangeDispatchesNoEventsAndAsksForARepaint)
{
    // The size change runs inside the window system's layout: pumping there let a deferred
    // delete free what the layout still read. The repaint is asked for instead.
    int pumps = 0;
    platform::SetEventPump([&pumps] { ++pumps; });
    platform::MainFrame frame;
    platform::ChildFrame& window = frame.CreateChild("Untitled1");
    CChildFrame child(frame);
    child.Create(window);
    child.OnSize(640, 480);
    platform::SetEventPump(nullptr);
    EXPECT_EQ(pumps, 0);
    EXPECT_EQ(g_nPlotWidth, 640);
    EXPECT_EQ(g_nPlotHeight, 480);
}

TEST_F(DocLifecycle, AnExplicitPortRequestOpensRightAfterANewWindow)
{
    emulator::Emulator emu;
    ASSERT_TRUE(test::StartEmulatorOnCom1(emu, Path("qrx.ini"), clock_));
    CLbApp app;
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(g_bLinkOk, 1); // the first document opened the configured port

    // A new window sets the one-shot skip; the user's port change still opens the port.
    g_bLinkOk = 0;
    app.OnFileNew();
    EXPECT_EQ(g_bSkipNextPortOpen, 1);
    EXPECT_EQ(app.ReopenComPort(), 1);
    EXPECT_EQ(g_bLinkOk, 1);
    app.CloseAllDocuments();
    emu.Stop();
}

TEST_F(DocLifecycle, APortSetInTheEnvironmentWinsOverTheProfileEntry)
{
    // The profile names a device that is not there; QRX_COM1, set for this start, names the
    // instrument.
    emulator::Emulator emu;
    ASSERT_TRUE(test::StartEmulatorOnCom1(emu, Path("qrx.ini"), clock_));
    platform::Profile profile(Path("qrx.ini"));
    profile.WriteProfileString("ComPorts", "COM1", "/nonexistent/qrx-profile-port");
    platform::Profile::ClearCache();
    CLbApp app;
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(ComPortPath(1), emu.DevicePath());
    EXPECT_EQ(g_bLinkOk, 1);
    app.CloseAllDocuments();
    emu.Stop();
}

TEST(ToolbarImages, LabelsAndStrip)
{
    EXPECT_EQ(ButtonImageLabel("Pause/Resume"), std::make_pair(std::string("PAU"), std::string("RES")));
    EXPECT_EQ(ButtonImageLabel("New"), std::make_pair(std::string("NEW"), std::string()));
    const char* tmp = std::getenv("QRX_TEST_TMP");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/strip.bmp";
    ASSERT_TRUE(WriteToolbarImageStrip(MainToolbarLayout(), path));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // 32 cells of 16 pixels.
    EXPECT_EQ(uint8_t(bytes[18]) | uint8_t(bytes[19]) << 8, 32 * 16);
}

} // namespace
} // namespace qrx
