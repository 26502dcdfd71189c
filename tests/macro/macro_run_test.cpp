// The macro interpreter run headless: the run loop with its loops and subroutines, stopping,
// the flow, file, technique and run commands, with the experiment that "run" asks for carried
// out by a stand-in paint inside the event pump.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "macro/macro_checker.h"
#include "macro/macro_executor.h"
#include "macro_test_support.h"
#include "platform/clock/clock.h"
#include "platform/clock/fake_clock.h"
#include "platform/ui/command.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "run/run_messages.h"
#include "support/small_cv.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

class MacroRun : public macro_test::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        savedText_ = g_appSettings.g_strMacroText;
        ASSERT_TRUE(doc_.AllocateDataArrays(4096));
        g_nCurrentChannel = 1;
        g_bMacroQuitRequested = 0;
        g_nMacroExitCode = 0;
        dir_ = macro_test::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The stand-in for the plot view: the paint that the pump serves starts a requested
        // run, which takes `runPoints_` points starting at Init E.
        platform::SetEventPump([this] { Pump(); });
        // Lines that record what the run loop gives them.
        RegisterMacroCommand("zzmark", [this](CLbDoc&, CMacroRunState& s) {
            marks_.push_back(s.m_strParameter);
            return 1;
        });
        RegisterMacroCommand("zziter", [this](CLbDoc&, CMacroRunState& s) {
            marks_.push_back(std::to_string(s.m_nLoopIteration[1]));
            return 1;
        });
    }
    void TearDown() override
    {
        platform::SetEventPump(nullptr);
        g_appSettings.g_strMacroText = savedText_;
        g_bMacroQuitRequested = 0;
        g_nMacroExitCode = 0;
        g_nCurrentChannel = 1;
        HostTest::TearDown();
    }

    void Pump()
    {
        ++pumps_;
        if (!doc_.m_bRunning || doc_.m_bRunStarted || !paints_) return;
        doc_.m_bRunStarted = 1;
        ++runs_;
        runInitE_.push_back(doc_.m_presentParams.m_fInitE);
        const float e0 = doc_.m_presentParams.m_fInitE;
        test::FillSmallCv(doc_, runPoints_, e0, e0 + 0.5f, [](float, float e) { return -e / 10000.0f; });
        doc_.m_bRunDataKept = 1; // as the executor marks points that reached the document
        g_strRunFailure.clear(); // as the executor starts a run
        if (duringRun_) duringRun_();
        doc_.m_bRunning = 0;
        g_bRunning = 0;
    }

    // Runs `text` as the run loop does after the editor's OK (one line feed appended).
    int Run(const std::string& text)
    {
        g_appSettings.g_strMacroText = text + "\n";
        return RunMacro(doc_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    CLbDoc doc_;
    fs::path dir_;
    std::string savedText_;
    std::vector<std::string> marks_;
    std::vector<float> runInitE_;
    std::function<void()> duringRun_;
    int pumps_ = 0;
    int runs_ = 0;
    int runPoints_ = 40;
    bool paints_ = true;
};

// ------------------------------------------------------------------------ loops

TEST_F(MacroRun, LoopsRepeatTheirBodiesAndNumberTheIterations)
{
    EXPECT_EQ(Run("for: 3\nbeep\nnext"), 1);
    EXPECT_EQ(host_.Beeps(), 3);

    EXPECT_EQ(Run("for: 3\nfora: 2\nzziter\nnexta\nnext"), 1);
    EXPECT_EQ(marks_, (std::vector<std::string>{"1", "2", "1", "2", "1", "2"}));

    // Two labels open at once; every label up to "j" is its own loop.
    marks_.clear();
    EXPECT_EQ(Run("for: 2\nforj: 2\nzzmark: x\nnextj\nnext"), 1);
    EXPECT_EQ(marks_.size(), 4u);
    EXPECT_EQ(TakeMessage(), "");
}

TEST_F(MacroRun, ASecondForOfAnOpenLabelStopsWithError28)
{
    EXPECT_EQ(Run("for: 2\nfor: 2\nbeep\nnext\nnext"), 0);
    EXPECT_EQ(host_.Beeps(), 1); // the message's beep only
    EXPECT_EQ(TakeMessage(), "Only one layer of For...Next loop is allowed.\nMacro command is terminated.");

    EXPECT_EQ(Run("for: 2\nfora: 2\nzzmark: in\nnexta\nnext"), 1);
    EXPECT_EQ(marks_.size(), 4u);
    EXPECT_EQ(TakeMessage(), "");
}

TEST_F(MacroRun, TheLoopSuffixNamesOpenLabelsFromJDownToThePlainOne)
{
    CMacroRunState s;
    EXPECT_EQ(s.LoopSuffix(), "");
    s.m_bLoopActive[0] = 1;
    s.m_nLoopIteration[0] = 2;
    s.m_bLoopActive[2] = 1; // "forb"
    s.m_nLoopIteration[2] = 3;
    EXPECT_EQ(s.LoopSuffix(), "_B3_2");
    s.m_bLoopActive[10] = 1; // "forj"
    s.m_nLoopIteration[10] = 1;
    s.m_bLoopActive[1] = 1; // "fora"
    s.m_nLoopIteration[1] = 4;
    EXPECT_EQ(s.LoopSuffix(), "_J1_B3_A4_2");
}

TEST_F(MacroRun, SavesInsideLoopsCarryTheSuffix)
{
    test::FillSmallCv(doc_, 20, -0.2f, 0.3f, [](float, float e) { return e; });
    EXPECT_EQ(Run("folder: " + dir_.string() + "\nfor: 2\nforb: 3\nsave: cv\nnextb\nnext\nsave: cv"), 1);
    for (const char* name : {"cv_B1_1.bin", "cv_B2_1.bin", "cv_B3_1.bin", "cv_B1_2.bin", "cv_B3_2.bin", "cv.bin"})
        EXPECT_TRUE(fs::exists(dir_ / name)) << name;
    EXPECT_EQ(TakeMessage(), "");
}

// ------------------------------------------------------------------------ subroutines

TEST_F(MacroRun, CallRunsTheSubroutineOnceAndTheMainTextSkipsIt)
{
    EXPECT_EQ(Run("zzmark: a\ncall: s1\nzzmark: b\nsub: s1\nzzmark: in\nret\nzzmark: c"), 1);
    EXPECT_EQ(marks_, (std::vector<std::string>{"a", "in", "b", "c"}));
    EXPECT_EQ(TakeMessage(), "");

    // Names compare exactly: "S1" names no subroutine, and the run stops with the checker's
    // message instead of searching on.
    marks_.clear();
    EXPECT_EQ(Run("call: S1\nzzmark: after\nsub: s1\nret"), 0);
    EXPECT_EQ(TakeMacroError(), "Called subroutine does not exist.");
    EXPECT_TRUE(marks_.empty());
}

TEST_F(MacroRun, NestedCallsReturnToTheLineAfterTheirOwnCall)
{
    EXPECT_EQ(Run("call: outer\nzzmark: main\nend\n"
                  "sub: outer\nzzmark: o1\ncall: inner\nzzmark: o2\nret\n"
                  "sub: inner\nzzmark: i\nret"),
              0); // "end" stops the run on purpose
    EXPECT_EQ(marks_, (std::vector<std::string>{"o1", "i", "o2", "main"}));
    EXPECT_EQ(TakeMessage(), "");
}

TEST_F(MacroRun, BrokenSubroutinesStopWithAMessageInsteadOfRunningOn)
{
    // A subroutine that runs to the end of the text without "ret".
    EXPECT_EQ(Run("call: s\nzzmark: never\nsub: s\nzzmark: body"), 0);
    EXPECT_EQ(TakeMacroError(), "sub and ret are not paired.");
    // One that runs into the next "sub".
    EXPECT_EQ(Run("call: s\nsub: s\nzzmark: body\nsub: t\nret"), 0);
    EXPECT_EQ(TakeMacroError(), "sub and ret are not paired.");
    // Eleven levels: a subroutine that calls itself.
    marks_.clear();
    EXPECT_EQ(Run("call: r\nend\nsub: r\nzzmark: level\ncall: r\nret"), 0);
    EXPECT_EQ(TakeMacroError(), "Subroutine calls are nested more than 10 levels deep.");
    EXPECT_EQ(marks_.size(), 10u);
    // "ret" at the main level does nothing.
    EXPECT_EQ(Run("ret\nbeep"), 1);
}

// ------------------------------------------------------------------------ stopping

TEST_F(MacroRun, EndStopsTheRunAndTheNextRunStartsWithClosedLabels)
{
    EXPECT_EQ(Run("for: 3\nbeep\nend\nnext"), 0);
    EXPECT_EQ(host_.Beeps(), 1);
    EXPECT_EQ(g_bMacroRunning, 0);
    // No loop is open at the next start: a plain "next" finds nothing to repeat.
    EXPECT_EQ(Run("beep\nnext"), 1);
    EXPECT_EQ(host_.Beeps(), 2);
    for (int l = 0; l < kMacroLoopLabels; ++l) EXPECT_EQ(MacroState(doc_).m_bLoopActive[l], 0);
}

TEST_F(MacroRun, StopRunDuringARunStopsBeforeTheNextLineAndClearsTheFlags)
{
    duringRun_ = [this] { OnStopRun(doc_); };
    EXPECT_EQ(Run("run\nzzmark: after"), 0);
    EXPECT_EQ(runs_, 1);
    EXPECT_TRUE(marks_.empty());
    EXPECT_EQ(g_bStopRequest + doc_.m_bRunFailed + doc_.m_bStopRequested + g_bMacroRunning, 0);
}

TEST_F(MacroRun, StopRunBetweenLinesStopsTheMacroToo)
{
    RegisterMacroCommand("zzstop", [](CLbDoc& d, CMacroRunState&) {
        OnStopRun(d); // no experiment runs
        return 1;
    });
    EXPECT_EQ(Run("zzmark: a\nzzstop\nzzmark: b"), 0);
    EXPECT_EQ(marks_, (std::vector<std::string>{"a"}));
    EXPECT_EQ(doc_.m_bStopRequested, 0);
}

TEST_F(MacroRun, EmptyTextsAndCommentsRunWithoutEffect)
{
    EXPECT_EQ(Run(""), 1);
    EXPECT_EQ(Run("# a comment\n; another\n\n   "), 1);
    EXPECT_EQ(host_.Beeps(), 0);
    EXPECT_EQ(TakeMessage(), "");
    EXPECT_EQ(g_bMacroRunning, 0);
    // Words that are no keyword are ignored.
    EXPECT_EQ(Run("nokeyword: 5\nbeep"), 1);
}

// ------------------------------------------------------------------------ files and messages

TEST_F(MacroRun, SaveAndTextSaveNameTheirFiles)
{
    test::FillSmallCv(doc_, 20, -0.2f, 0.3f, [](float, float e) { return e; });
    EXPECT_EQ(Run("save: " + Path("test") + "\ntsave: " + Path("test.dat") + "\nsave: " + Path(".bin")), 1);
    EXPECT_TRUE(fs::exists(dir_ / "test.bin"));
    EXPECT_TRUE(fs::exists(dir_ / "test.txt"));
    EXPECT_EQ(TakeMessage(), "");
    // A name that starts with "." is kept whole: relative to the folder, '.bin.bin'.
    EXPECT_EQ(Run("folder: " + dir_.string() + "\nsave: .bin"), 1);
    EXPECT_TRUE(fs::exists(dir_ / ".bin.bin"));
    // Without data nothing is written, silently.
    doc_.m_presentParams.m_nPointCount = 0;
    EXPECT_EQ(Run("save: nodata"), 1);
    EXPECT_FALSE(fs::exists(dir_ / "nodata.bin"));
    EXPECT_EQ(doc_.m_nSaveMode, 0); // the user's own save asks for a name again
}

TEST_F(MacroRun, SaveNamesTheWindowAfterTheFileWritten)
{
    test::FillSmallCv(doc_, 20, -0.2f, 0.3f, [](float, float e) { return e; });
    // The window held an opened file; then, as a finished run leaves the document: new data,
    // their title waiting for the idle pass.
    doc_.m_strDataFileName = "opened.bin";
    doc_.m_strLastDataPath = doc_.m_strFilePath = Path("opened.bin");
    doc_.m_strTitleText = "Run Unsaved";
    doc_.m_bTitlePending = 1;
    doc_.m_bDataSaved = 0;
    EXPECT_EQ(Run("save: " + Path("cv1")), 1);
    platform::CmdUI ui(0);
    doc_.IdleUpdate(ui);
    EXPECT_EQ(doc_.GetTitle(), "cv1.bin");
    EXPECT_EQ(doc_.m_bDataSaved, 1);
    // Save As offers the file written, and Ctrl+S rewrites it: none of the opened file's names.
    EXPECT_EQ(doc_.m_strDataFileName, "cv1.bin");
    EXPECT_EQ(doc_.m_strLastDataPath, Path("cv1.bin"));
    EXPECT_EQ(doc_.m_strFilePath, Path("cv1.bin"));
    // A save that cannot write leaves the window's name alone.
    doc_.m_strTitleText = "Run Unsaved";
    doc_.m_bTitlePending = 1;
    EXPECT_EQ(Run("save: " + Path("no-such-folder/cv2")), 1);
    EXPECT_EQ(TakeMessage(),
              "Can not open file for write.\nFile: " + Path("no-such-folder/cv2.bin") + "\nNo such file or directory");
    doc_.IdleUpdate(ui);
    EXPECT_EQ(doc_.GetTitle(), "Run Unsaved");
}

TEST_F(MacroRun, TargetNamesFollowTheFolderAndCutInTheLastComponentOnly)
{
    struct Case {
        const char* folder;
        const char* parameter;
        const char* suffix;
        const char* ext;
        const char* expected;
    };
    const Case cases[] = {
        {"", "test", "", ".bin", "test.bin"},
        {"", "test.dat", "", ".txt", "test.txt"},
        {"", ".bin", "", ".bin", ".bin.bin"},
        {"", "  data.1.bin ", "", ".bin", "data.bin"},
        {"c:\\data", "a", "", ".bin", "c:\\data\\a.bin"},
        {"c:\\data", "cv.bin", "_A2", ".bin", "c:\\data\\cv_A2.bin"},
        {"c:\\my.data", "x", "", ".bin", "c:\\my.data\\x.bin"},
        {"", "c:\\my.data\\x.1", "", ".bin", "c:\\my.data\\x.bin"},
        {"/tmp/f", "/abs/cv.bin", "_2", ".bin", "/abs/cv_2.bin"},
        {"/tmp/f", "c:\\abs\\cv", "", ".bin", "c:\\abs\\cv.bin"},
        {"/tmp/f", "sub/cv", "", ".txt", "/tmp/f\\sub/cv.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MacroTargetName(c.folder, c.parameter, c.suffix, c.ext), c.expected) << c.parameter;
    EXPECT_EQ(MacroFolderFromParameter("  c:\\data\\  "), "c:\\data");
    EXPECT_EQ(MacroFolderFromParameter("/tmp/x/"), "/tmp/x");
    EXPECT_EQ(MacroPathToSystemPath(MacroTargetName("/tmp/f", "sub/cv", "", ".txt")), "/tmp/f/sub/cv.txt");
}

TEST_F(MacroRun, FolderFileNoteHeaderAndVersionLines)
{
    g_bInstrumentInfoRead = 1;
    EXPECT_EQ(Run("folder:   " + dir_.string() + "/  \nnote: a note: with colon\nheader: Head Line\nrdvers"), 1);
    EXPECT_EQ(doc_.m_strMacroFolder, dir_.string());
    EXPECT_EQ(doc_.m_presentParams.m_strNote, "a note: with colon");
    EXPECT_EQ(doc_.m_presentParams.m_strHeader, "Head Line");
    EXPECT_EQ(doc_.m_displayedParams.m_strHeader, "Head Line");
    EXPECT_EQ(g_bInstrumentInfoRead, 0);
    // "file" takes the reduced parameter.
    EXPECT_EQ(Run("file: my file+1.bin"), 1);
    EXPECT_EQ(doc_.m_strAutoSavePath, "myfile1.bin");
}

TEST_F(MacroRun, MboxShowsTheReducedTextAndWaits)
{
    EXPECT_EQ(Run("mbox: Insert the electrode\nwbox: x\nfileoverride"), 1);
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "Inserttheelectrode");
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Inform");
    EXPECT_EQ(host_.MessageBoxes()[0].request.icon, platform::MbIcon::None);
}

TEST_F(MacroRun, ForceQuitAsksForAnOrderlyEndOnlyWithItsWord)
{
    EXPECT_EQ(Run("forcequit: no\nbeep"), 1);
    EXPECT_EQ(g_bMacroQuitRequested, 0);
    EXPECT_EQ(Run("forcequit: DoItNowPlz\nbeep"), 0);
    EXPECT_EQ(g_bMacroQuitRequested, 1);
    EXPECT_EQ(g_nMacroExitCode, 0);
    EXPECT_EQ(host_.Beeps(), 1);
}

// ------------------------------------------------------------------------ technique and run

TEST_F(MacroRun, TechChoosesAndResetsAndRefusesWhatIsNotOffered)
{
    EXPECT_EQ(Run("tech: lsv\nei: 0.5"), 1);
    EXPECT_EQ(doc_.m_presentParams.m_nTechnique, TECH_LSV);
    EXPECT_EQ(doc_.m_strTechAbbrev, "LSV");
    EXPECT_FLOAT_EQ(doc_.m_presentParams.m_fInitE, 0.5f);
    EXPECT_EQ(Run("ei: 0.123\ntech: cv"), 1);
    EXPECT_EQ(doc_.m_presentParams.m_nTechnique, TECH_CV);
    EXPECT_NE(doc_.m_presentParams.m_fInitE, 0.123f); // the reset of the new technique

    EXPECT_EQ(Run("tech: lsv\ntech: secm\nbeep"), 0);
    EXPECT_EQ(TakeMessage(), "Invalid technique for this model.");
    EXPECT_EQ(doc_.m_presentParams.m_nTechnique, TECH_CV);
    // A token that names no technique is refused the same way and changes nothing.
    EXPECT_EQ(Run("tech: lsv\ntech: nosuch\nbeep"), 0);
    EXPECT_EQ(TakeMessage(), "Invalid technique for this model.");
    EXPECT_EQ(doc_.m_presentParams.m_nTechnique, TECH_LSV);
}

TEST_F(MacroRun, RunsTakeTheIncrementsAndTheSaveFollowsEachRun)
{
    EXPECT_EQ(Run("folder: " + dir_.string() + "\ntech: cv\nei: -0.2\neiincr: 0.01\nfor: 3\nrun\nsave: cv\nnext"), 1);
    // The stand-in run does not add the increments itself; the run executor does.
    EXPECT_EQ(runs_, 3);
    for (const char* name : {"cv_1.bin", "cv_2.bin", "cv_3.bin"}) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
    EXPECT_FLOAT_EQ(doc_.m_fRunIncr[0], 0.01f);
}

TEST_F(MacroRun, AFailedRunStopsTheMacroAtTheNextRun)
{
    duringRun_ = [this] { doc_.m_bRunFailed = runs_ == 2 ? 1 : 0; };
    EXPECT_EQ(Run("folder: " + dir_.string() + "\nfor: 3\nrun\nsave: cv\nnext"), 0);
    EXPECT_EQ(runs_, 2);
    EXPECT_TRUE(fs::exists(dir_ / "cv_2.bin")); // the points of the broken run are kept
    EXPECT_FALSE(fs::exists(dir_ / "cv_3.bin"));
    EXPECT_EQ(doc_.m_bRunFailed, 0);
    // The loop body keeps the numbers of its lines.
    EXPECT_EQ(TakeMessage(), "The experiment of line 3 (\"run\") failed.\nMacro command is terminated.");
}

// A run that broke off without a box of its own (a macro's run puts its reason on the live
// plot only) gives its reason to the macro's message, which an unattended series writes out.
TEST_F(MacroRun, TheMessageOfAFailedRunNamesTheRunsReason)
{
    duringRun_ = [this] {
        doc_.m_bRunFailed = 1;
        g_strRunFailure = "The instrument stopped sending data.";
    };
    EXPECT_EQ(Run("beep\nrun\nbeep"), 0);
    EXPECT_EQ(TakeMessage(), "The experiment of line 2 (\"run\") failed.\nThe instrument stopped sending data.\n"
                             "Macro command is terminated.");
}

// A failed run is never a success: without data the macro stops before the next line (no save
// of the old data under the new name); with data the lines up to the next run still save
// them, and an "end" or "forcequit" after it still ends a stopped macro (exit code 1).
TEST_F(MacroRun, AFailedRunStopsTheMacroAndEndsItAsFailed)
{
    test::FillSmallCv(doc_, 20, -0.2f, 0.3f, [](float, float e) { return e; });
    duringRun_ = [this] {
        doc_.m_bRunFailed = 1;
        doc_.m_bRunDataKept = 0;
    };
    EXPECT_EQ(Run("beep\nrun\nsave: " + Path("none") + "\nforcequit: doitnowplz"), 0);
    EXPECT_FALSE(fs::exists(dir_ / "none.bin"));
    EXPECT_EQ(g_bMacroQuitRequested, 0);
    EXPECT_EQ(TakeMessage(), "The experiment of line 2 (\"run\") failed.\nMacro command is terminated.");
    EXPECT_EQ(MacroState(doc_).m_bRunFailed, 1);

    duringRun_ = [this] { doc_.m_bRunFailed = 1; };
    EXPECT_EQ(Run("run\nsave: " + Path("kept") + "\nforcequit: doitnowplz"), 0);
    EXPECT_TRUE(fs::exists(dir_ / "kept.bin"));
    EXPECT_EQ(g_bMacroQuitRequested, 1);
    EXPECT_EQ(g_nMacroExitCode, 1);
    EXPECT_EQ(TakeMessage(), "The experiment of line 1 (\"run\") failed.\nMacro command is terminated.");
    g_bMacroQuitRequested = 0;

    EXPECT_EQ(Run("run\nend"), 0);
    EXPECT_EQ(TakeMessage(), "The experiment of line 1 (\"run\") failed.\nMacro command is terminated.");
    duringRun_ = nullptr;
    EXPECT_EQ(Run("run\nend"), 0); // "end" itself stops the run loop
    EXPECT_EQ(MacroState(doc_).m_bRunFailed, 0);
    EXPECT_EQ(TakeMessage(), "");
}

TEST_F(MacroRun, ARunThatNeverStartsStopsTheMacroBeforeTheSave)
{
    test::FillSmallCv(doc_, 20, -0.2f, 0.3f, [](float, float e) { return e; });
    // CP with the internal dummy cell is refused (error 40).
    doc_.m_presentParams.m_nTechnique = TECH_CP;
    doc_.m_bDummyCell = 1;
    EXPECT_EQ(Run("run\nsave: " + Path("old")), 0);
    EXPECT_FALSE(fs::exists(dir_ / "old.bin"));
    EXPECT_EQ(runs_, 0);
    host_.ClearRecords();

    // Cancel on "Present data will be overridden!".
    doc_.m_presentParams.m_nTechnique = TECH_CV;
    doc_.m_bDummyCell = 0;
    doc_.m_bDataSaved = 0;
    const int32_t warn = g_appSettings.g_bOverrideWarning;
    g_appSettings.g_bOverrideWarning = 1;
    host_.AnswerMessageBox(platform::MbResult::Cancel);
    EXPECT_EQ(Run("run\nsave: " + Path("old")), 0);
    g_appSettings.g_bOverrideWarning = warn;
    EXPECT_FALSE(fs::exists(dir_ / "old.bin"));
    EXPECT_EQ(runs_, 0);
}

TEST_F(MacroRun, ARunThatNoPaintStartsFailsWithinItsDeadline)
{
    platform::FakeClock clock;
    platform::ScopedClock use(clock);
    paints_ = false;
    EXPECT_EQ(Run("run\nzzmark: after\nrun"), 0);
    ASSERT_EQ(host_.MessageBoxes().size(), 2u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "The experiment could not be started.");
    EXPECT_EQ(host_.MessageBoxes()[1].request.text,
              "The experiment of line 1 (\"run\") failed.\nMacro command is terminated.");
    for (const auto& box : host_.MessageBoxes()) EXPECT_EQ(box.request.caption, "Macro Error");
    EXPECT_TRUE(marks_.empty()); // a run without data stops the macro before its next line
    EXPECT_EQ(doc_.m_bRunning, 0);
}

TEST_F(MacroRun, TestModeSkipsRunsAndSavesButNotTheRest)
{
    test::FillSmallCv(doc_, 20, -0.2f, 0.3f, [](float, float e) { return e; });
    EXPECT_EQ(
        Run("macrotest\nrun\nsave: " + Path("x") + "\ntsave: " + Path("x") + "\ndelay: 5\nwait: 5\nbeep\nei: 0.3"), 1);
    EXPECT_EQ(runs_, 0);
    EXPECT_FALSE(fs::exists(dir_ / "x.bin"));
    EXPECT_FALSE(fs::exists(dir_ / "x.txt"));
    EXPECT_EQ(host_.Beeps(), 1);
    EXPECT_FLOAT_EQ(doc_.m_presentParams.m_fInitE, 0.3f);
    EXPECT_EQ(doc_.m_bMacroTestMode, 1); // until the next start from the menu or command line
}

TEST_F(MacroRun, ChannelLinesSelectTheChannel)
{
    EXPECT_EQ(Run("ch3"), 1);
    EXPECT_EQ(g_nCurrentChannel, 3);
    EXPECT_EQ(Run("ch1"), 1);
    EXPECT_EQ(g_nCurrentChannel, 1);
}

} // namespace
} // namespace qrx
