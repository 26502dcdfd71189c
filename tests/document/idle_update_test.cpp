// The idle pass: status line, link state, titles, replot; the start-up replay of model Hh90;
// View > Equations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/command_ids.h"
#include "document/command_states.h"
#include "document/help_topics.h"
#include "document/idle_update.h"
#include "document/lb_doc.h"
#include "document/startup_replay.h"
#include "link/protocol_constants.h"
#include "link/serial_link.h"
#include "platform/clock/fake_clock.h"
#include "platform/paths/paths.h"
#include "platform/scripted/scripted_host.h"
#include "platform/serial/pty.h"
#include "platform/ui/frame.h"
#include "platform/ui/ui_host.h"

namespace qrx {
namespace {

using platform::CmdUI;

// Keeps each text in call order, so a test can check how often something was written as well as
// what was written. With hasStatusBar false the pane call reports failure before it records
// anything.
struct RecordingLink final : DocFrameLink {
    bool hasStatusBar = true;
    std::vector<std::string> panes;
    std::vector<std::string> mainTitles;
    std::vector<std::string> docTitles;
    bool SetStatusPaneText(int pane, const std::string& text) override
    {
        if (!hasStatusBar) return false;
        EXPECT_EQ(pane, 1);
        panes.push_back(text);
        return true;
    }
    void SetMainTitle(const std::string& title) override { mainTitles.push_back(title); }
    void SetDocumentTitle(const std::string& title) override { docTitles.push_back(title); }
};

// These globals outlive a document, so they are put back before and after each test; a replay
// claim or skip flag left set would change the next test. g_nComPort is not reset here, so a test
// that checks the port sets its own number.
void ResetFlags()
{
    g_bRunning = 0;
    g_bReplotRequest = 0;
    g_bStopRequest = 0;
    g_nStartupRunCount = 0;
    g_bStartupReplayClaimed = 0;
    // Letters count from 1 = A, so extension 5 is E, the letter ModelTitleText already writes, and
    // the title stays as built.
    g_nInstrumentModelExt = 5;
    g_nPortSearchDepth = 0;
    g_appSettings.g_bFourElectrode = 0;
    g_appSettings.g_bCheckComWhenIdle = 0;
    g_bLinkOk = 0;
    g_bSkipNextPortOpen = 0;
    g_bFirstPortOpen = 0;
}

class IdleUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFlags();
        host.Install();
        doc.m_pFrameLink = &link;
        doc.m_strTechAbbrev = "CV";
        doc.m_presentParams.m_nPointCount = 10;
        // The start-up replay answers only to Hh90, so with this model the plain idle tests never
        // start it.
        doc.m_nModel = kModelNumberSm20;
    }
    void TearDown() override
    {
        // The port check can leave the port open, and a pty made in the test body is already gone
        // by now, so the port is closed before the next test.
        ComPortDevice().Close();
        ResetFlags();
    }

    // Runs one idle pass by updating the Present Data Plot command and returns whether the pass
    // enabled it. Each call makes a new CmdUI, so no enabled state carries over from the pass
    // before.
    bool Pass()
    {
        CmdUI ui(ID_PRESENT_DATA_PLOT);
        doc.IdleUpdate(ui);
        return ui.Enabled();
    }

    // The order of the members matters: the scoped clock needs the clock to exist first, and the
    // document is destroyed before the link it points to.
    platform::FakeClock clock;
    platform::ScopedClock useClock{clock};
    platform::ScriptedHost host;
    RecordingLink link;
    CLbDoc doc;
};

TEST_F(IdleUpdateTest, StatusTextShowsElectrodesAndLinkState)
{
    Pass();
    ASSERT_EQ(link.panes.size(), 1u);
    EXPECT_EQ(link.panes.back(), "CV       3-Electrode");
    EXPECT_EQ(clock.WaitedMs(), 0u) << "no port activity without the port check";

    platform::PtyPair pty;
    ASSERT_TRUE(pty.Open()) << pty.LastError();
    // The variable tells the program which device stands behind port 7; here it is one end of the
    // pty pair.
    setenv("QRX_COM7", pty.DevicePath().c_str(), 1);
    g_nComPort = 7;
    g_appSettings.g_bFourElectrode = 1;
    g_appSettings.g_bCheckComWhenIdle = 1;
    Pass();
    EXPECT_EQ(link.panes.back(), "CV       4-Electrode        COM OK");
    // The fake clock adds up all waiting since the start of the test. The first pass added 0 ms,
    // so the 1 ms comes from the single reopening in this pass.
    EXPECT_EQ(clock.WaitedMs(), 1u);

    // Right after a new child frame the reopening does nothing: "No COM" until the next pass.
    g_bSkipNextPortOpen = 1;
    Pass();
    EXPECT_EQ(link.panes.back(), "CV       4-Electrode        No COM");
    // The skipped pass used up the flag, so this one reopens the port without the test clearing
    // anything.
    Pass();
    EXPECT_EQ(link.panes.back(), "CV       4-Electrode        COM OK");

    // A port that cannot be opened: silently "No COM".
    setenv("QRX_COM7", "/nonexistent/qrx-port", 1);
    // With errors switched off, an empty list of message boxes would prove nothing, so they are
    // switched on. The flag must also still be 1 after the pass.
    doc.m_bShowErrors = 1;
    Pass();
    EXPECT_EQ(link.panes.back(), "CV       4-Electrode        No COM");
    EXPECT_TRUE(host.MessageBoxes().empty());
    EXPECT_EQ(doc.m_bShowErrors, 1);
    unsetenv("QRX_COM7");
}

TEST_F(IdleUpdateTest, PortCheckKeepsStillDuringRunsAndSearches)
{
    // The device cannot be opened on purpose: a reopening would turn g_bLinkOk to 0, so a flag
    // that stays 1 shows that the port was left alone.
    setenv("QRX_COM8", "/nonexistent/qrx-port", 1);
    g_nComPort = 8;
    g_appSettings.g_bCheckComWhenIdle = 1;
    g_bLinkOk = 1; // a run's link is up: a reopening would clear it

    doc.m_bRunning = 1;
    Pass();
    EXPECT_EQ(link.panes.back(), "CV       3-Electrode        COM OK");
    EXPECT_EQ(g_bLinkOk, 1);
    doc.m_bRunning = 0;

    // The program-wide run flag has to hold the check back on its own, with the document's own
    // flag already cleared.
    g_bRunning = 1;
    Pass();
    EXPECT_EQ(g_bLinkOk, 1);
    g_bRunning = 0;

    {
        // The search counts as running only while this object lives; the end of the block lets the
        // next pass reopen the port.
        PortSearchScope search;
        Pass();
        EXPECT_EQ(g_bLinkOk, 1);
    }
    EXPECT_EQ(clock.WaitedMs(), 0u);

    // Idle again: the port is reopened, and the document's show-errors flag comes back as it was.
    doc.m_bShowErrors = 0;
    Pass();
    EXPECT_EQ(g_bLinkOk, 0);
    EXPECT_EQ(link.panes.back(), "CV       3-Electrode        No COM");
    // The test above starts from 1 and this one from 0, so a pass that simply set the flag to a
    // fixed value would fail one of them.
    EXPECT_EQ(doc.m_bShowErrors, 0);
    unsetenv("QRX_COM8");
}

TEST_F(IdleUpdateTest, ModelLetterRule)
{
    struct Case {
        std::string title;
        int ext;
        std::string expected;
    };
    // The letter in front of the first blank is the one replaced. Extension 0 drops it and 1, 3
    // and 7 give A, C and G, while 8 and -1 leave the title alone. A title that is empty, starts
    // with a blank or has no blank comes back unchanged.
    const Case cases[] = {
        {"QRX-Sm20E Workstation", 0, "QRX-Sm20 Workstation"},
        {"QRX-Sm20E Workstation", 1, "QRX-Sm20A Workstation"},
        {"QRX-Sm20E Workstation", 3, "QRX-Sm20C Workstation"},
        {"QRX-Sm20E Workstation", 7, "QRX-Sm20G Workstation"},
        {"QRX-Sm20E Workstation", 8, "QRX-Sm20E Workstation"},
        {"QRX-Sm20E Workstation", -1, "QRX-Sm20E Workstation"},
        {"", 0, ""},
        {" Workstation", 0, " Workstation"},
        {"NoBlank", 0, "NoBlank"},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyModelLetter(c.title, c.ext), c.expected) << c.title << " " << c.ext;
}

TEST_F(IdleUpdateTest, TitleNamesTheModelNumberAndTheKindOfItsSeries)
{
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {
        {"Wk00", "Electrochemical Analyzer"},
        {"Wk60", "Electrochemical Analyzer"},
        {"Hh90", "Hand-held Potentiostat"},
        {"Hh32", "Hand-held Potentiostat"},
        {"Sm00", "Scanning Electrochemical Microscope"},
        {"Sm20", "Scanning Electrochemical Microscope"},
        {"Bp10", "Bipotentiostat"},
        {"Mu40", "Multi-Channel Potentiostat"},
        {"Dt00", "Electrochemical Detector"},
        {"Lx00", "Electrochemical Workstation"},
    };
    // The title is made from the model's number, not its name, so the expected text uses the entry
    // that was found. Pairs such as Wk00 and Wk60 show that the kind belongs to the series.
    for (const auto& c : cases) {
        const InstrumentModel* m = FindModelByName(c.name);
        // Stops here for a name that is not in the table, since the next line reads through the
        // pointer.
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(ModelTitleText(m->number), "QRX" + std::to_string(m->number) + "E " + c.kind);
    }
    EXPECT_EQ(ModelTitleText(0), "");
    EXPECT_EQ(ApplyModelLetter(ModelTitleText(kModelNumberBp20), 0),
              "QRX" + std::to_string(kModelNumberBp20) + " Bipotentiostat");
}

TEST_F(IdleUpdateTest, MainTitleIsSetOnceUntilCleared)
{
    const std::string designation = ModelTitleText(kModelNumberSm20);
    // With an empty designation the first comparison below would hold even if the pass had no
    // title to write.
    ASSERT_FALSE(designation.empty());
    Pass();
    // The first pass sets m_bMainTitleSet, so this one must not write the title again.
    Pass();
    ASSERT_EQ(link.mainTitles.size(), 1u);
    EXPECT_EQ(link.mainTitles[0], designation) << "extension 5 keeps the E";

    g_nInstrumentModelExt = 3;
    doc.m_bMainTitleSet = 0; // as after File > Save
    Pass();
    ASSERT_EQ(link.mainTitles.size(), 2u);
    EXPECT_EQ(link.mainTitles[1], ApplyModelLetter(designation, 3));
    // The line above takes its expected text from ApplyModelLetter itself, so the letter C before
    // the blank is also looked for directly.
    EXPECT_NE(link.mainTitles[1].find("C "), std::string::npos);

    g_nInstrumentModelExt = 0;
    doc.m_bMainTitleSet = 0;
    Pass();
    // Dropping the letter moves the first blank one place to the left: a blank at index 9 ends up
    // at index 8.
    EXPECT_EQ(link.mainTitles[2].find(' '), designation.find(' ') - 1) << "the letter is gone";

    // A model without a title: the empty title.
    constexpr int kModelInNoTable = 99999;
    doc.m_nModel = kModelInNoTable;
    doc.m_bMainTitleSet = 0;
    Pass();
    EXPECT_EQ(link.mainTitles.back(), "");
}

TEST_F(IdleUpdateTest, PendingTitleReplotAndTechniqueMirror)
{
    // Counters rather than flags, so that a request served twice would show.
    int redraws = 0, replots = 0;
    doc.m_hooks.updateAllViews = [&] { ++redraws; };
    doc.m_stateHooks.presentDataPlot = [&] { ++replots; };
    doc.m_presentParams.m_nTechnique = 11;
    doc.m_bTitlePending = 1;
    doc.m_strTitleText = "run1.bin";
    g_bReplotRequest = 1;

    Pass();
    EXPECT_EQ(g_nCurrentTechnique, 11);
    EXPECT_EQ(doc.GetTitle(), "run1.bin");
    ASSERT_EQ(link.docTitles.size(), 1u);
    EXPECT_EQ(doc.m_bTitlePending, 0);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(replots, 1);
    EXPECT_EQ(g_bReplotRequest, 0);

    // The pass that serves a pending title or a replot request also clears it, so a second pass
    // must leave all three counts as they were.
    Pass();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(replots, 1);
    EXPECT_EQ(link.docTitles.size(), 1u);

    // Without a status bar the pass goes on.
    link.hasStatusBar = false;
    // The pending title is the evidence here: the refused pane text must not keep it from being
    // delivered.
    doc.m_bTitlePending = 1;
    Pass();
    EXPECT_EQ(link.docTitles.size(), 2u);
}

// The command is enabled when the document is not running and has points. SetUp gives
// m_nPointCount 10; after that is set to 0, a single point in m_nPointCount3 is enough.
TEST_F(IdleUpdateTest, PresentDataPlotRule)
{
    EXPECT_TRUE(Pass());
    doc.m_bRunning = 1;
    EXPECT_FALSE(Pass());
    doc.m_bRunning = 0;
    doc.m_presentParams.m_nPointCount = 0;
    EXPECT_FALSE(Pass());
    doc.m_presentParams.m_nPointCount3 = 1;
    EXPECT_TRUE(Pass());
}

// Runs the same pass through MainFrameDocLink and a MainFrame instead of the recorder, so the
// texts are read back from the frame.
TEST_F(IdleUpdateTest, MainFrameLinkWritesTheSecondPaneAndTheTitle)
{
    platform::MainFrame frame;
    MainFrameDocLink frameLink(frame);
    std::string docTitle;
    frameLink.onDocumentTitle = [&](const std::string& t) { docTitle = t; };
    doc.m_pFrameLink = &frameLink;
    doc.m_bTitlePending = 1;
    doc.m_strTitleText = "data.bin";

    Pass(); // the frame has only the message pane: no status text
    EXPECT_EQ(frame.PaneText(1), "");
    // Pane index 1 exists only from a count of 2 on, and the next pass fills it because the status
    // text is written again on each pass.
    frame.SetStatusPaneCount(2);
    Pass();
    EXPECT_EQ(frame.PaneText(1), "CV       3-Electrode");
    EXPECT_EQ(frame.Title(), ModelTitleText(kModelNumberSm20));
    EXPECT_EQ(docTitle, "data.bin");
}

// ---- The start-up replay ---------------------------------------------------------------------

struct FakeMacro final : StartupMacroHost {
    explicit FakeMacro(CLbDoc& d) : doc(d) {}
    CLbDoc& doc;
    std::vector<std::string> lines;
    int runs = 0;
    int resets = 0;
    int counted = 0;
    // record and replay describe only the line just executed, while active lasts from "for" until
    // the final "next" or a reset.
    bool record = false, replay = false, active = false;
    int loops = 0;
    bool reenter = false;

    // record, replay and loops can stay as they are: replay does not count while active is false,
    // and the next line clears both flags.
    void ResetPlainLoop() override
    {
        ++resets;
        active = false;
        counted = 0;
    }
    bool PlainLoopRecording() const override { return record; }
    bool PlainLoopReplaying() const override { return replay && active; }
    void CountLine() override { ++counted; }
    // A tiny interpreter: "for", "next", "stop" and "run" have an effect and other texts are only
    // recorded. It returns 0, the error result, for "bad" and 1 otherwise.
    int ExecuteMacroLine() override
    {
        record = replay = false;
        // A copy, so the return value still judges this line if the nested pass below changes the
        // document's text.
        const std::string line = doc.m_strMacroLine;
        lines.push_back(line);
        if (line == "for") {
            record = active = true;
            loops = 2;
        } else if (line == "next") {
            // "for" sets loops to 2. The first "next" lowers it to 1 and asks for a replay; the
            // second reaches 0 and ends the loop, so the body runs twice.
            if (--loops > 0) replay = true;
            else active = false;
        } else if (line == "stop") {
            doc.m_bStopRequested = 1;
        } else if (line == "run") {
            RunExperiment();
        }
        if (reenter) {
            // A command-state push from inside the line runs the idle pass again.
            CmdUI ui(ID_PRESENT_DATA_PLOT);
            doc.IdleUpdate(ui);
        }
        return line == "bad" ? 0 : 1;
    }
    // Only starts the run. It stays busy until the test clears m_bRunning, which plays the part of
    // the run's end.
    void RunExperiment() override
    {
        ++runs;
        doc.m_bRunning = 1;
    }
};

// Binary mode keeps line feeds as single bytes, so the count in front still matches the text;
// truncation removes what a longer earlier file left behind.
void WriteStartupFile(const std::string& bytes)
{
    std::ofstream out(StartupMacroPath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Puts a two-byte count, low byte first, in front of the text: 5000 is 0x1388 and becomes 0x88,
// 0x13. The count is a separate argument so that a test can make it disagree with the text.
std::string Counted(size_t count, const std::string& text)
{
    std::string bytes;
    bytes += char(count & 0xFF);
    bytes += char(count >> 8 & 0xFF);
    return bytes + text;
}

// The file of a text with its own length as the count.
std::string Macro(const std::string& text) { return Counted(text.size(), text); }

class StartupReplayTest : public IdleUpdateTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it clears the replay claim and chooses Sm20, which
        // is then replaced by Hh90.
        IdleUpdateTest::SetUp();
        // A test starts without a file even if an earlier one was cut short before its clean-up.
        std::filesystem::remove(StartupMacroPath());
        doc.m_nModel = kModelNumberHh90;
        doc.m_pStartupHost = &macro;
    }
    void TearDown() override
    {
        std::filesystem::remove(StartupMacroPath());
        IdleUpdateTest::TearDown();
    }
    // The base part of the fixture is built first, so doc exists when the reference to it is
    // taken.
    FakeMacro macro{doc};
};

// Each idle pass takes one step: one reads the file, three execute a line each, and the later ones
// start a run whenever the document is idle.
TEST_F(StartupReplayTest, MacroLinesThenRepeatedSquareWaveRuns)
{
    WriteStartupFile(Macro("a\nb\nc"));
    Pass(); // reads the file
    EXPECT_TRUE(doc.IsStartupReplayActive());
    EXPECT_EQ(macro.resets, 1);
    Pass();
    Pass();
    Pass();
    EXPECT_EQ(macro.lines, (std::vector<std::string>{"a", "b", "c"})) << "the last line has no line feed";
    // The technique and baseline method are in place once the last line is done, before the first
    // run starts.
    EXPECT_EQ(doc.m_presentParams.m_nTechnique, kStartupTechnique);
    EXPECT_EQ(doc.m_nBaselineMethod, 1);
    EXPECT_EQ(g_nCurrentTechnique, kStartupTechnique);

    Pass();
    EXPECT_EQ(macro.runs, 1);
    EXPECT_EQ(g_nStartupRunCount, 1);
    Pass(); // the run is still busy
    EXPECT_EQ(macro.runs, 1);
    doc.m_bRunning = 0;
    Pass();
    EXPECT_EQ(macro.runs, 2);
    EXPECT_EQ(g_nStartupRunCount, 2);

    // Stop Run ends the loop for good.
    g_bStopRequest = 1;
    doc.m_bRunning = 0;
    Pass();
    EXPECT_FALSE(doc.IsStartupReplayActive());
    // With the request withdrawn and the document idle, nothing but the ended replay keeps the
    // five passes from starting a run.
    g_bStopRequest = 0;
    for (int i = 0; i < 5; ++i) Pass();
    EXPECT_EQ(macro.runs, 2);
}

TEST_F(StartupReplayTest, EndedByTheDocumentsCloseAndNeverStartedTwice)
{
    WriteStartupFile(Macro("a\n"));
    // Read, "a", the empty text after the last line feed, the first run.
    for (int i = 0; i < 4; ++i) Pass();
    EXPECT_EQ(macro.lines, (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(macro.runs, 1);
    doc.m_bRunning = 0;
    doc.OnCloseDocument(); // saved data: closes without a question
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_EQ(macro.runs, 1);

    // Another document of the process does not start it again.
    CLbDoc second;
    // The second document has the right model, a host and the file, so only the claim left by the
    // first one holds it back.
    second.m_nModel = kModelNumberHh90;
    FakeMacro other(second);
    second.m_pStartupHost = &other;
    CmdUI ui(ID_PRESENT_DATA_PLOT);
    for (int i = 0; i < 3; ++i) second.IdleUpdate(ui);
    EXPECT_TRUE(other.lines.empty());
    EXPECT_EQ(other.runs, 0);
}

// Four outer passes read the file and execute three lines. If the nested passes took steps too,
// the empty text after the last line feed would also be reached and would show in the list.
TEST_F(StartupReplayTest, PassesInsideAStepDoNothing)
{
    WriteStartupFile(Macro("a\nb\nc\n"));
    macro.reenter = true;
    for (int i = 0; i < 4; ++i) Pass();
    EXPECT_EQ(macro.lines, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(macro.resets, 1);
}

// The second pass executes "run", which makes the document busy; the third must wait, and "b"
// follows only after the run has ended.
TEST_F(StartupReplayTest, ARunRequestedByALineExecutesBeforeTheNextLine)
{
    WriteStartupFile(Macro("run\nb\n"));
    Pass();
    Pass();
    EXPECT_EQ(macro.runs, 1);
    Pass();
    EXPECT_EQ(macro.lines.size(), 1u) << "waits for the run";
    doc.m_bRunning = 0;
    Pass();
    EXPECT_EQ(macro.lines.back(), "b");
}

// One pass reads the file and six execute lines. The replay goes back to the line after "for", not
// to "for" itself, which would set the loop count to 2 again and never finish.
TEST_F(StartupReplayTest, PlainLoopIsReplayed)
{
    WriteStartupFile(Macro("for\nx\nnext\nend\n"));
    for (int i = 0; i < 7; ++i) Pass();
    EXPECT_EQ(macro.lines, (std::vector<std::string>{"for", "x", "next", "x", "next", "end"}));
}

// A stop ends the whole replay: the three passes after it execute no further line and start no
// run.
TEST_F(StartupReplayTest, StopOrErrorInTheMacro)
{
    WriteStartupFile(Macro("a\nstop\nb\nc\n"));
    for (int i = 0; i < 6; ++i) Pass();
    EXPECT_EQ(macro.lines, (std::vector<std::string>{"a", "stop"}));
    EXPECT_EQ(macro.runs, 0);
    EXPECT_FALSE(doc.IsStartupReplayActive());
}

// Unlike a stop, an error drops only the remaining lines. The three passes read the file, execute
// "bad" and start the first run.
TEST_F(StartupReplayTest, MacroErrorGoesOnToTheRuns)
{
    WriteStartupFile(Macro("bad\nb\nc"));
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_EQ(macro.lines, (std::vector<std::string>{"bad"}));
    EXPECT_EQ(macro.runs, 1);
}

TEST_F(StartupReplayTest, FileReader)
{
    struct Case {
        const char* what;
        std::string bytes;
        StartupFileStatus status;
        size_t textSize;
    };
    // The limit is 1023 bytes, and the count is judged before the length of the file: 5000 over
    // three bytes is TooLong, not Truncated. With a count of 0, whatever follows is ignored.
    const Case cases[] = {
        {"1023 bytes fit", Counted(1023, std::string(1023, 'x')), StartupFileStatus::Ok, 1023},
        {"1024 bytes do not", Counted(1024, std::string(1024, 'x')), StartupFileStatus::TooLong, 0},
        {"count 5000", Counted(5000, std::string(5000, 'x')), StartupFileStatus::TooLong, 0},
        {"count 5000 over a short file", Counted(5000, "abc"), StartupFileStatus::TooLong, 0},
        {"fewer bytes than counted", Counted(10, "abcde"), StartupFileStatus::Truncated, 0},
        {"half a count", std::string(1, '\x05'), StartupFileStatus::Truncated, 0},
        {"empty text", Counted(0, "ignored"), StartupFileStatus::Ok, 0},
    };
    std::string text;
    for (const Case& c : cases) {
        WriteStartupFile(c.bytes);
        EXPECT_EQ(ReadStartupMacroFile(StartupMacroPath(), text), c.status) << c.what;
        // The string is shared by the cases and holds 1023 characters after the first, so a size
        // of 0 shows that a refused file also empties it.
        EXPECT_EQ(text.size(), c.textSize) << c.what;
    }
    // The count is in bytes of the file: the two bytes B5 0A are counted, and the text grows to
    // three bytes in UTF-8.
    WriteStartupFile(Counted(2, "\xB5\n"));
    ASSERT_EQ(ReadStartupMacroFile(StartupMacroPath(), text), StartupFileStatus::Ok);
    EXPECT_EQ(text, "\xC2\xB5\n") << "ANSI text becomes UTF-8";
    std::filesystem::remove(StartupMacroPath());
    EXPECT_EQ(ReadStartupMacroFile(StartupMacroPath(), text), StartupFileStatus::Missing);
}

// A refused file ends the replay altogether, with no runs, and four passes still show only one
// message box, which names the limit.
TEST_F(StartupReplayTest, ACountOf5000IsRefusedWithAMessage)
{
    WriteStartupFile(Counted(5000, std::string(5000, 'a') + "\n"));
    for (int i = 0; i < 4; ++i) Pass();
    EXPECT_TRUE(macro.lines.empty());
    EXPECT_EQ(macro.runs, 0);
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_NE(host.MessageBoxes()[0].request.text.find("1023"), std::string::npos);
    EXPECT_FALSE(doc.IsStartupReplayActive());
}

TEST_F(StartupReplayTest, MissingFileOrOtherModelStartsNothing)
{
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_TRUE(macro.lines.empty());
    EXPECT_EQ(macro.runs, 0);
    EXPECT_TRUE(host.MessageBoxes().empty());

    // Cleared so that the model alone can be what keeps the second document from starting; the
    // claim must still be free afterwards.
    g_bStartupReplayClaimed = 0;
    CLbDoc other;
    other.m_nModel = kModelNumberSm20;
    FakeMacro otherMacro(other);
    other.m_pStartupHost = &otherMacro;
    WriteStartupFile(Macro("a\n"));
    CmdUI ui(ID_PRESENT_DATA_PLOT);
    for (int i = 0; i < 3; ++i) other.IdleUpdate(ui);
    EXPECT_TRUE(otherMacro.lines.empty());
    EXPECT_EQ(g_bStartupReplayClaimed, 0);
}

// ---- View > Equations -------------------------------------------------------------------------

class EquationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFlags();
        // ResetFlags does not cover the circuit editor mode, so it is cleared here and again in
        // TearDown.
        g_bCircuitEditorMode = 0;
        host.Install();
        // Every context id finds a page.
        const std::string folder = std::string(std::getenv("QRX_TEST_TMP")) + "/document/help-pages";
        // QRX_TEST_TMP has to be set for these tests, because the folder's path is built straight
        // from its value.
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/index.html") << "<html></html>";
        platform::SetHelpFolder(folder);
    }
    void TearDown() override { g_bCircuitEditorMode = 0; }
    platform::ScriptedHost host;
    CLbDoc doc;
};

TEST_F(EquationsTest, TopicTable)
{
    // Techniques can share a topic: 14, 17 and 28 do, and so do 15, 21, 32 and 43. Numbers outside
    // the techniques get 98375. 65537 has the same low 16 bits as 1, so a number cut to 16 bits
    // would wrongly give 139266.
    const std::pair<int, uint32_t> table[] = {
        {0, 139266},  {1, 139266},  {2, 139270},  {3, 139272},  {4, 139280},  {5, 139282},  {6, 139284},
        {7, 139286},  {8, 139288},  {9, 139296},  {10, 139298}, {11, 139300}, {12, 139304}, {13, 139314},
        {14, 139312}, {17, 139312}, {28, 139312}, {15, 139302}, {21, 139302}, {32, 139302}, {43, 139302},
        {16, 139316}, {18, 98375},  {22, 98375},  {44, 98375},  {45, 98375},  {-1, 98375},  {65537, 98375},
    };
    for (const auto& [tech, topic] : table) EXPECT_EQ(EquationsTopicForTechnique(tech), topic) << tech;
}

TEST_F(EquationsTest, ThePresentTechniqueDecides)
{
    // The two sets differ on purpose: going by the displayed technique 0 would open 139266 instead
    // of 139312.
    doc.m_presentParams.m_nTechnique = 17;  // IMPT
    doc.m_displayedParams.m_nTechnique = 0; // data of another technique on display
    doc.OnEquations();
    ASSERT_EQ(host.HelpTopics().size(), 1u);
    EXPECT_EQ(host.HelpTopics()[0], 139312u);

    doc.m_presentParams.m_nTechnique = 21; // CPCR
    doc.OnEquations();
    EXPECT_EQ(host.HelpTopics().back(), 139302u);

    // Not during a run or in the circuit editor.
    doc.m_bRunning = 1;
    doc.OnEquations();
    doc.m_bRunning = 0;
    g_bCircuitEditorMode = 1;
    doc.OnEquations();
    // Still two topics, so neither the call during the run nor the one in the circuit editor
    // opened help.
    EXPECT_EQ(host.HelpTopics().size(), 2u);

    // The main frame's help routine takes over once it is installed.
    g_bCircuitEditorMode = 0;
    std::vector<uint32_t> routed;
    SetHelpTopicHandler([&](uint32_t id) { routed.push_back(id); });
    doc.m_presentParams.m_nTechnique = 22;
    doc.OnEquations();
    // Removed before the test ends, because the handler refers to a local vector and would keep
    // later topics away from the host.
    SetHelpTopicHandler(nullptr);
    EXPECT_EQ(routed, (std::vector<uint32_t>{98375}));
    EXPECT_EQ(host.HelpTopics().size(), 2u);
}

} // namespace
} // namespace qrx
