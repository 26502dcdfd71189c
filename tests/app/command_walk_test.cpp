// Every command of the catalogue, for a document of every technique: a command that is
// enabled has a handler, and running it does something the user can see (a dialog, a message,
// a file dialog, help, a cursor, the clipboard, a print) or changes the program's state
// (documents, parameters, plot mode, the bars, check marks, the status bar).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "app/app_fixture.h"
#include "app/cv_file_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "commands/command_ids.h"
#include "commands/toolbars.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/technique_catalogue.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

class CommandWalk : public test::ShellTest {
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
    void Start()
    {
        app_.reset();
        ResetProcessState();
        app_ = std::make_unique<CLbApp>();
        ASSERT_TRUE(app_->InitInstance({}));
        g_nDataLength = 4000; // small data arrays for the many documents File New makes
        AttachSurface();
    }
    // The active view paints into a recording surface, so that work a command leaves to the
    // next paint (the clipboard copy) happens.
    void AttachSurface()
    {
        const auto chain = Frame().Router().Chain();
        view_ = chain.empty() ? nullptr : dynamic_cast<CLbView*>(chain.front());
        if (view_) view_->Attach(&surface_);
    }
    // The program's idle time and a paint, as the event loop would give them.
    void Settle()
    {
        if (Frame().onIdle) Frame().onIdle();
        host_.Pump();
        if (view_ && surface_.Invalidations() != invalidations_) {
            invalidations_ = surface_.Invalidations();
            surface_.Paint();
            surface_.RunDeferred();
        }
    }
    platform::MainFrame& Frame() { return app_->MainFrame()->Frame(); }

    // What a user could notice of the program besides the host's records.
    std::string Snapshot()
    {
        std::ostringstream out;
        out << app_->Documents().size() << ' ' << app_->GetActiveLbDoc() << ' ' << g_bCircuitEditorMode << ' '
            << g_bSimToolbarShown << ' ' << g_nCurrentTechnique << ' ' << app_->MainFrame()->HelpPointer() << ' '
            << Frame().IsToolbarVisible(kMainToolbarId) << Frame().IsToolbarVisible(kSimulationToolbarId) << ' '
            << Frame().ActiveChild() << '|';
        if (CLbDoc* doc = app_->GetActiveLbDoc()) {
            const ParamSet& p = doc->m_presentParams;
            out.write(reinterpret_cast<const char*>(&p), sizeof p);
            out << doc->m_nPlotMode << ' ' << doc->m_bPresentDataPlot << ' ' << doc->GetTitle() << '|';
        }
        for (std::size_t i = 0; i < kCommandCount; ++i) {
            // The program's own requests have no menu item whose state a user could see.
            if (std::string_view(kCommandCatalogue[i].path).starts_with("No menu")) continue;
            const platform::CmdUI ui = Frame().CommandState(kCommandCatalogue[i].id);
            out << ui.Enabled() << ui.Check() << ui.Radio() << ui.Text().value_or("");
        }
        for (int i = 0; i < Frame().StatusPaneCount(); ++i) out << '|' << Frame().PaneText(i);
        out << '|' << Frame().StatusBarVisible();
        return out.str();
    }
    std::size_t HostRecords() const
    {
        return host_.MessageBoxes().size() + host_.Dialogs().size() + host_.ModelessDialogs().size() - modeless_ +
               std::size_t(host_.PrintDialogsShown() + host_.PreviewsShown() + surface_.ClipboardCopies() - copies_) +
               host_.FileDialogs().size() + host_.HelpTopics().size() + host_.HelpPages().size() +
               host_.CursorChanges().size() + std::size_t(host_.Beeps()) + host_.ClipboardImages().size() +
               std::size_t(host_.PagesPrinted()) + host_.PopupMenus().size();
    }

    platform::ScriptedHost host_;
    std::unique_ptr<CLbApp> app_;
    platform::RecordingViewSurface surface_{{700, 500}};
    CLbView* view_ = nullptr;
    std::size_t modeless_ = 0;
    int copies_ = 0; // modeless dialogs still shown when the records were cleared
    int invalidations_ = 0;
};

TEST_F(CommandWalk, EveryEnabledCommandActsForEveryTechnique)
{
    std::set<std::string> silent;
    Start();
    // The sampling scheme's computed variant would make data without an instrument, which no
    // other technique does here: the walk runs every technique against the missing instrument.
    auto useTechnique = [this](int t) {
        app_->GetActiveLbDoc()->m_presentParams.m_nTechnique = t;
        app_->GetActiveLbDoc()->m_bSimulation = 0;
        g_nCurrentTechnique = t;
    };
    for (int t = TECH_FIRST; t <= TECH_LAST; ++t) {
        useTechnique(t);
        std::string before = Snapshot();
        for (std::size_t i = 0; i < kCommandCount; ++i) {
            const CommandInfo& c = kCommandCatalogue[i];
            // Commands on no menu, bar or key are the program's own requests, not the user's.
            if (std::string_view(c.path).starts_with("No menu")) continue;
            const platform::CmdUI state = Frame().CommandState(c.id);
            if (!state.Enabled()) continue;
            if (state.Check() == 1) continue; // chosen again, as the channel on display: rightly nothing
            const std::string where = std::string(c.name) + " for technique " + std::to_string(t);
            if (!Frame().Router().HasHandler(c.id)) {
                silent.insert(where + ": enabled without a handler");
                continue;
            }
            host_.ClearRecords();
            modeless_ = host_.ModelessDialogs().size();
            copies_ = surface_.ClipboardCopies();
            Frame().ExecuteCommand(c.id);
            Settle();
            if (!app_->GetActiveLbDoc()) { // the command closed the document: that acted
                ASSERT_TRUE(Frame().ExecuteCommand(ID_FILE_NEW));
                Settle();
                ASSERT_NE(app_->GetActiveLbDoc(), nullptr);
                AttachSurface();
                useTechnique(t);
                before = Snapshot();
                continue;
            }
            const std::string after = Snapshot();
            // The run controls only steer a running experiment; outside one they rightly do
            // nothing (the run executor's tests drive them during runs).
            const bool runControl = c.id == ID_STOP_RUN || c.id == ID_REVERSE_SCAN || c.id == ID_PAUSE_RESUME ||
                                    c.id == ID_ZERO_CURRENT || c.id == ID_ZERO_TIME;
            if (HostRecords() == 0 && after == before && !runControl) silent.insert(where + ": nothing happened");
            before = after;
        }
    }
    for (const std::string& s : silent) ADD_FAILURE() << s;
}

// Each command in the window of an opened impedance run that shows the circuit editor, from
// that state afresh: what the editor keeps from working is greyed, every enabled command acts.
TEST_F(CommandWalk, EveryEnabledCommandActsInTheCircuitEditor)
{
    std::set<std::string> silent;
    Start();
    test::WriteImpedance(Path("spectrum.bin"), 40, app_->GetActiveLbDoc()->m_nModel);
    auto enterEditor = [this] {
        for (CLbDoc* d : app_->Documents()) d->m_bDataSaved = 1;
        ASSERT_TRUE(app_->CloseAllDocuments());
        ASSERT_NE(app_->OpenDocumentFile(Path("spectrum.bin")), nullptr);
        Settle();
        AttachSurface();
        ASSERT_TRUE(Frame().ExecuteCommand(ID_MECHANISM));
        Settle();
        ASSERT_EQ(g_bCircuitEditorMode, 1);
    };
    // What the editor keeps from working is greyed, not merely harmless: such a command may
    // still open its dialog, which the walk below would count as acting. Save, every data
    // processing and analysis command, Data Information and Data Listing work on the data the
    // editor hides.
    auto greyedInEditor = [](const CommandInfo& c) {
        const std::string_view path(c.path);
        return path.starts_with("DataProc > ") || path.starts_with("Analysis > ") || path == "File > Save" ||
               path == "View > Data Information" || path == "View > Data Listing";
    };
    std::size_t greyedSeen = 0;
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        const CommandInfo& c = kCommandCatalogue[i];
        if (std::string_view(c.path).starts_with("No menu")) continue;
        enterEditor();
        const platform::CmdUI state = Frame().CommandState(c.id);
        if (greyedInEditor(c)) {
            ++greyedSeen;
            if (state.Enabled()) silent.insert(std::string(c.name) + ": enabled in the circuit editor");
        }
        if (!state.Enabled()) continue;
        // Choosing again what is chosen (the channel on display, the first recent file, which
        // is the window's own) and the button that re-applies the toolbar in place rightly
        // change nothing.
        if (state.Check() == 1 || c.id == ID_FILE_MRU_FILE1 || c.id == ID_SWITCH_TOOLBARS) continue;
        if (!Frame().Router().HasHandler(c.id)) {
            silent.insert(std::string(c.name) + ": enabled without a handler");
            continue;
        }
        const std::string before = Snapshot();
        host_.ClearRecords();
        modeless_ = host_.ModelessDialogs().size();
        copies_ = surface_.ClipboardCopies();
        Frame().ExecuteCommand(c.id);
        Settle();
        const bool closed = app_->GetActiveLbDoc() == nullptr;
        const bool runControl = c.id == ID_STOP_RUN || c.id == ID_REVERSE_SCAN || c.id == ID_PAUSE_RESUME ||
                                c.id == ID_ZERO_CURRENT || c.id == ID_ZERO_TIME;
        if (!closed && HostRecords() == 0 && Snapshot() == before && !runControl)
            silent.insert(std::string(c.name) + ": nothing happened");
    }
    EXPECT_EQ(greyedSeen, 21u); // 13 DataProc, 5 Analysis, Save, Data Information, Data Listing
    for (const std::string& s : silent) ADD_FAILURE() << s;
}

TEST_F(CommandWalk, TheHelpPointerShowsTheHelpOfTheNextCommandInsteadOfRunningIt)
{
    Start();
    std::filesystem::create_directories(Path("help"));
    const int docs = int(app_->Documents().size());
    ASSERT_TRUE(Frame().ExecuteCommand(ID_CONTEXT_HELP));
    EXPECT_TRUE(app_->MainFrame()->HelpPointer());
    ASSERT_FALSE(host_.CursorChanges().empty());
    EXPECT_EQ(host_.CursorChanges().back(), platform::CursorShape::Help);
    host_.ClearRecords();
    Frame().ExecuteCommand(ID_FILE_NEW);
    EXPECT_EQ(int(app_->Documents().size()), docs); // not run
    EXPECT_FALSE(app_->MainFrame()->HelpPointer());
    // Either its topic was opened or the user was told that no help pages are installed.
    const bool topic = !host_.HelpTopics().empty() && host_.HelpTopics().back() == 0x10000u + ID_FILE_NEW;
    EXPECT_TRUE(topic || host_.LastMessageText().find("No help pages are installed.") != std::string::npos);
    // The next command runs again; the help button a second time turns the pointer off.
    Frame().ExecuteCommand(ID_FILE_NEW);
    EXPECT_EQ(int(app_->Documents().size()), docs + 1);
    Frame().ExecuteCommand(ID_CONTEXT_HELP);
    Frame().ExecuteCommand(ID_CONTEXT_HELP);
    EXPECT_FALSE(app_->MainFrame()->HelpPointer());
}

TEST_F(CommandWalk, PrintSetupChoiceIsKeptForLaterPrints)
{
    Start();
    platform::PrintSettings chosen;
    chosen.printerName = "second floor";
    chosen.copies = 3;
    chosen.landscape = false;
    host_.AnswerPrintDialog(true, chosen);
    Frame().ExecuteCommand(ID_FILE_PRINT_SETUP);
    // File > Print without its dialog (the toolbar's Print Direct) prints with that choice.
    ASSERT_NE(view_, nullptr);
    view_->OnFilePrint(false);
    EXPECT_EQ(host_.LastPrintSettings().printerName, "second floor");
    EXPECT_EQ(host_.LastPrintSettings().copies, 3);
    EXPECT_FALSE(host_.LastPrintSettings().landscape);
    // A cancelled Print Setup keeps the earlier choice.
    host_.AnswerPrintDialog(false);
    Frame().ExecuteCommand(ID_FILE_PRINT_SETUP);
    view_->OnFilePrint(false);
    EXPECT_EQ(host_.LastPrintSettings().printerName, "second floor");
    platform::PrinterSetup() = platform::PrintSettings();
}

} // namespace
} // namespace qrx
