// Commands reached through the main frame's routing as the menus send them: File > Update
// Instrument Program against the emulated instrument, View > Equations, and Window > New
// Window with two windows on one document.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/child_frame.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/help_topics.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/download_dialog.h"
#include "link/emulator_ports.h"
#include "link/serial_link.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/profile/profile.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

// Runs a CLbApp with its main frame under a ScriptedHost, which answers the dialogs and message
// boxes, against an emulated instrument on port 1. A test takes the active document, asks the
// frame's router whether a command is enabled, executes it and then checks the document, the
// settings, the view or the host's records. The program's globals outlive a test, so what a test
// sets in them it has to put back.
class WindowCommands : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        host_.Install();
        g_bRunning = 0;
        StartEmulatorOn(1);
        // No search at start-up: the first document opens COM1, where the instrument is.
        platform::Profile(std::string(std::getenv("QRX_HOME")) + "/qrx.ini")
            .WriteProfileInt("CLbApp", "AutoscanDisabledOnStartup", 1);
        // Drops what the profile code holds from before, so that the application built next reads
        // the file as it now stands.
        platform::Profile::ClearCache();
        app_ = std::make_unique<CLbApp>();
        MapPorts(); // the application installed its own port lookup
        ASSERT_TRUE(app_->InitInstance({}));
        // Start-up may leave records in the host; from here a test counts only its own dialogs and
        // messages.
        host_.ClearRecords();
    }
    void TearDown() override
    {
        // TearDown also runs after a test that left early through an ASSERT. With the flag still
        // set, closing the documents below could be refused as during a run.
        g_bRunning = 0;
        if (app_) app_->CloseAllDocuments();
        app_.reset();
        platform::Profile::ClearCache();
        EmulatorPortsTest::TearDown();
    }
    platform::MainFrame& Frame() { return app_->MainFrame()->Frame(); }
    // The view is the first target in the router's chain. The cast gives null when something else
    // is in front, which is why the tests check the result before attaching a surface.
    CLbView* ActiveView() { return dynamic_cast<CLbView*>(Frame().Router().Chain().front()); }
    bool Enabled(int id) { return Frame().Router().Update(id).Enabled(); }

    platform::ScriptedHost host_;
    // Declared after host_, so the application is destroyed before the host it was started under.
    std::unique_ptr<CLbApp> app_;
};

TEST_F(WindowCommands, UpdateInstrumentProgramUploadsTheChosenFile)
{
    const std::string program = ":10000000214601360121470136007EFE09D2190140\r\n:00000001FF\r\n";
    const fs::path file = fs::path(std::getenv("QRX_HOME")) / "prog.hex";
    // Binary mode keeps each CR LF as written; a text-mode stream on Windows would add a second
    // CR, and the bytes would no longer match `program`. The temporary stream closes at the end of
    // the statement, so the file is complete before the dialog needs it.
    std::ofstream(file, std::ios::binary) << program;
    CLbDoc* doc = app_->GetActiveLbDoc();
    ASSERT_NE(doc, nullptr);
    doc->m_nModel = kModelNumberSm00;
    ASSERT_EQ(CSerialLink().OpenPort(), 1);

    EXPECT_TRUE(Enabled(ID_UPDATE_INSTRUMENT_PROGRAM));
    // Queued before the command, because the dialog is modal and runs its script inside
    // ExecuteCommand.
    host_.QueueDialog(platform::DialogScript(kDownloadDialogId)
                          .SetText(kDownloadFileEditId, file.string())
                          .Click(kDownloadUpdateId)
                          .Ok());
    Frame().ExecuteCommand(ID_UPDATE_INSTRUMENT_PROGRAM);
    ASSERT_EQ(host_.Dialogs().size(), 1u);
    EXPECT_EQ(host_.Dialogs()[0].caption, "Update Flash Memory in the Instrument");
    // The instrument takes in the upload on its own time, so the test waits for the full size
    // before it compares the content.
    ASSERT_TRUE(test::Eventually([&] {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State().uploadedProgram.size(); }) ==
               program.size();
    }));
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.State().uploadedProgram; }),
              std::vector<uint8_t>(program.begin(), program.end()));
    ASSERT_FALSE(host_.MessageBoxes().empty());
    EXPECT_EQ(host_.MessageBoxes().back().request.text, "Upload successful.");
    EXPECT_EQ(g_appSettings.g_strUploadFilePath, file.string());

    // Greyed while a run goes on.
    doc->m_bRunning = 1;
    // g_bRunning is still 0 here: the document's own flag is enough to grey the command.
    EXPECT_FALSE(Enabled(ID_UPDATE_INSTRUMENT_PROGRAM));
    doc->m_bRunning = 0;
}

TEST_F(WindowCommands, EquationsShowTheTopicOfThePresentTechnique)
{
    std::vector<uint32_t> topics;
    // The handler holds a reference to the local `topics`, so it has to be removed before the test
    // returns; an ASSERT between here and the removal could leave it dangling.
    SetHelpTopicHandler([&](uint32_t id) { topics.push_back(id); });
    CLbDoc* doc = app_->GetActiveLbDoc();
    doc->m_presentParams.m_nTechnique = TECH_CA;
    EXPECT_TRUE(Enabled(ID_EQUATIONS));
    Frame().ExecuteCommand(ID_EQUATIONS);
    // Changing the technique between two commands shows that the topic is picked at each command.
    doc->m_presentParams.m_nTechnique = TECH_SWV;
    Frame().ExecuteCommand(ID_EQUATIONS);
    SetHelpTopicHandler(nullptr);
    EXPECT_EQ(topics, (std::vector<uint32_t>{139280, 139288}));
}

TEST_F(WindowCommands, NewWindowShowsTheSameDocumentAndBothRepaint)
{
    CLbDoc* doc = app_->GetActiveLbDoc();
    ASSERT_NE(doc, nullptr);
    const std::string title = Frame().ActiveChild()->Title();
    // Both surfaces die with this function, before TearDown closes the documents, so each view is
    // detached from its surface before the end.
    platform::RecordingViewSurface first({640, 480}), second({640, 480});
    CLbView* view1 = ActiveView();
    ASSERT_NE(view1, nullptr);
    view1->Attach(&first);

    EXPECT_TRUE(Enabled(ID_WINDOW_NEW));
    Frame().ExecuteCommand(ID_WINDOW_NEW);
    ASSERT_EQ(Frame().Children().size(), 2u);
    // Still one document: the new window has a second view on it, not a copy.
    EXPECT_EQ(app_->Documents(), std::vector<CLbDoc*>{doc});
    EXPECT_EQ(app_->GetActiveLbDoc(), doc);
    CLbView* view2 = ActiveView();
    ASSERT_NE(view2, nullptr);
    ASSERT_NE(view2, view1);
    view2->Attach(&second);
    // The numbers appear only while the document has more than one window.
    EXPECT_EQ(Frame().Children()[0]->Title(), title + ":1");
    EXPECT_EQ(Frame().Children()[1]->Title(), title + ":2");

    // A change of the document repaints both windows.
    const int before1 = first.Invalidations(), before2 = second.Invalidations();
    doc->UpdateAllViews();
    EXPECT_GT(first.Invalidations(), before1);
    EXPECT_GT(second.Invalidations(), before2);

    // Greyed while a run goes on; a window closed during a run is refused with the message.
    doc->m_bRunning = 1;
    g_bRunning = 1;
    EXPECT_FALSE(Enabled(ID_WINDOW_NEW));
    EXPECT_FALSE(Frame().RequestCloseChild(Frame().Children()[1].get()));
    EXPECT_EQ(host_.LastMessageText(), kChildCloseRefusal);
    EXPECT_EQ(Frame().Children().size(), 2u);
    // Both flags go back to 0, or the closes below would be refused too.
    doc->m_bRunning = 0;
    g_bRunning = 0;

    // Closing one window keeps the document in the other, which takes the plain title.
    view2->Attach(nullptr);
    ASSERT_TRUE(Frame().RequestCloseChild(Frame().Children()[1].get()));
    ASSERT_EQ(Frame().Children().size(), 1u);
    EXPECT_EQ(app_->Documents(), std::vector<CLbDoc*>{doc});
    EXPECT_EQ(Frame().Children()[0]->Title(), title);
    const int before = first.Invalidations();
    doc->UpdateAllViews();
    EXPECT_GT(first.Invalidations(), before);
    view1->Attach(nullptr);
    EXPECT_TRUE(Frame().RequestCloseChild(Frame().Children()[0].get()));
    EXPECT_TRUE(app_->Documents().empty());
    // The view count is global, so a view left over from either window would show here.
    EXPECT_EQ(g_nViewCount, 0);
}

// Channel > All Ch shows the channels the store holds data for, each in its own plot.
TEST_F(WindowCommands, AllChannelsShowsTheChannelsThatHoldData)
{
    CLbDoc* doc = app_->GetActiveLbDoc();
    const size_t n = doc->m_pYRaw.size();
    for (int ch : {1, 3, 4}) {
        ChannelSlot& s = doc->m_channels[ch - 1];
        s.m_nTechnique = 0;
        s.m_nPointCount = 50;
        s.m_pX.assign(n, 0.0f);
        // Channel 1 keeps its Y data in the document's own array, the others in their slot.
        ZeroedFloatArray& y = ch == 1 ? doc->m_pY2Raw : s.m_pY;
        y.assign(n, 0.0f);
        // Writes 50 points of a small saw-tooth; on channel 3, i = 7 gives x = 0.07 and y = 3e-6 x
        // 2 = 6e-6.
        for (int i = 0; i < 50; ++i) {
            s.m_pX[size_t(i)] = 0.01f * float(i);
            y[size_t(i)] = 1e-6f * float(ch) * float(i % 5);
        }
    }
    Frame().ExecuteCommand(ID_CHANNEL1);
    Frame().ExecuteCommand(ID_CHANNEL_ALL);
    EXPECT_EQ(doc->m_nChannelPlotCount, 3);
    for (int ch = 1; ch <= kChannelCount; ++ch)
        EXPECT_EQ(doc->m_bChannelShown[ch - 1], (ch == 1 || ch == 3 || ch == 4) ? 1 : 0) << ch;

    platform::RecordingViewSurface surface({800, 600});
    CLbView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    view->Attach(&surface);
    g_appSettings.g_bShowHeader = 1;
    // The plot need not come with the first paint: up to three are made, ending once the view
    // reports that it drew one.
    for (int i = 0; i < 3 && !view->m_lastPaint.drewPlot; ++i) surface.Paint();
    EXPECT_EQ(view->m_lastPaint.cells, 3);
    const auto texts = surface.Recorder().Texts();
    // The whole text is compared, so the blank at the end counts.
    for (const char* title : {"CH 1 ", "CH 3 ", "CH 4 "})
        EXPECT_NE(std::find(texts.begin(), texts.end(), title), texts.end()) << title;
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "CH 2 "), texts.end());
    view->Attach(nullptr);
    // A global: left set, it would carry over into the next test.
    g_bAllChannels = 0;
}

} // namespace
} // namespace qrx
