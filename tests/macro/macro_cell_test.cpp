// The macro commands of the cell and run options, filters, iR compensation, multiplexer,
// output lines, purge, stir, delay and wait, run through the interpreter against the emulated
// instrument on a fake clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cell/cell_fixture.h"
#include "cell/delay_prompt.h"
#include "document/app_settings.h"
#include "link/instr_command_code.h"
#include "macro/macro_executor.h"
#include "macro/macro_unattended.h"
#include "run/run_dispatch.h"
#include "run/run_executor.h"

namespace qrx {
namespace {

using platform::DialogScript;
using Words = std::vector<uint16_t>;

// Each test hands a macro text to Run and then reads what it left behind: document and settings
// fields, frames the emulator received, boxes and dialogs the fake host recorded, and the marks.
// Macros run one after another in a test share that state, so expectations can depend on earlier
// lines.
class MacroCellTest : public test::CellTest {
protected:
    void SetUp() override
    {
        CellTest::SetUp();
        // Records its parameter and returns 1, so the macro goes on. Placed as the last line, a
        // missing mark shows that the macro stopped earlier. The lambda holds this fixture's
        // pointer, hence the registration in SetUp.
        RegisterMacroCommand("zzmark", [this](CLbDoc&, CMacroRunState& s) {
            marks_.push_back(s.m_strParameter);
            return 1;
        });
    }
    // The text goes in through the global setting that RunMacro reads, with a newline added so
    // that the last line is ended too. The result is 1 for a macro that ran through and 0 for one
    // that was stopped.
    int Run(const std::string& text)
    {
        g_appSettings.g_strMacroText = text + "\n";
        return RunMacro(*doc_);
    }
    // The frames of `code` once the emulator has taken everything.
    std::vector<emulator::ReceivedFrame> FramesOf(int code)
    {
        // Reading before the emulator has settled could miss frames still on their way. A timeout
        // is recorded as a failure, but the frames that did arrive are still returned.
        EXPECT_TRUE(test::Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); }));
        std::vector<emulator::ReceivedFrame> out;
        for (const auto& f : AllFrames())
            if (f.code == code) out.push_back(f);
        return out;
    }
    // One inner vector per frame, in order of arrival, so a comparison checks the number and order
    // of the commands as well as their words.
    std::vector<Words> WordsOf(int code)
    {
        std::vector<Words> out;
        for (const auto& f : FramesOf(code)) out.push_back(f.words);
        return out;
    }
    // Gives an empty string when no box was shown, since back() on an empty list is undefined.
    std::string LastBox() const
    {
        return host_.MessageBoxes().empty() ? std::string() : host_.MessageBoxes().back().request.text;
    }
    std::vector<std::string> marks_;
};

// Every keyword of this family, transcribed from the command lists, has an action.
TEST_F(MacroCellTest, EveryCellInstrumentAndPromptKeywordActs)
{
    const std::string keywords =
        "cellon celloff 4-e 3-e dummyon dummyoff initeon initeoff knockon knockoff trigon trigoff trigmode "
        "noabort abortov abortigt abortilt abortq abort10s abortchgt purgeondep purgeoffdep stirondep "
        "stiroffdep purgeonprecond purgeoffprecond stironprecond stiroffprecond rdeon rdeoff rdedepositionon "
        "rdedepositionoff rdequieton rdequietoff rderunon rderunoff rdebetweenrunon rdebetweenrunoff rpm "
        "rpmincr rpmsqrt rpmsqrtincr aflt flt1 flt2 flt3 flt4 flt5 mir ircompon ircompoff mch mchn mrcon "
        "mrcoff o1h o1l o2h o2l o3h o3l o4h o4l o5h o5l o1ph o1pl o2ph o2pl o3ph o3pl o4ph o4pl o5ph o5pl "
        "wlin1 whin1 wlin2 whin2 wlin3 whin3 purge stir delay wait";
    std::istringstream in(keywords);
    int count = 0;
    for (std::string k; in >> k; ++count) EXPECT_TRUE(HasMacroCommandHandler(k)) << k;
    // The lookup above cannot notice a keyword dropped from the list; the count does.
    EXPECT_EQ(count, 85);
}

TEST_F(MacroCellTest, OptionCommandsSetWhatTheDialogsSet)
{
    // The order of lines matters: noabort comes after abortigt, and rdequietoff after rdeon, so of
    // the three rotation flags checked below the quiet one alone ends at 0.
    ASSERT_EQ(Run("4-e\ndummyon\nknockon\ntrigon\ntrigmode: 0\ncelloff\niniteoff\nabortigt: 0.001\nnoabort\n"
                  "flt3: 5\nflt5: 2\nmir: 150\nircompon\nrdeon\nrdequietoff\npurgeoffdep\nstironprecond"),
              1);
    const CAppSettings& a = g_appSettings;
    EXPECT_EQ(a.g_bFourElectrode, 1);
    EXPECT_EQ(doc_->m_presentParams.m_bFourElectrode, 1);
    EXPECT_EQ(doc_->m_bDummyCell, 1);
    EXPECT_EQ(doc_->m_nDropCount, 1);
    EXPECT_EQ(a.g_bExternalTrigger, 1);
    EXPECT_EQ(a.g_nTriggerTiming, 0);
    EXPECT_EQ(a.g_bCellOnBetweenRuns, 0);
    EXPECT_EQ(a.g_bReturnToInitE, 0);
    // noabort switches the mode off and keeps the level.
    EXPECT_EQ(doc_->m_nAbortMode, 0);
    EXPECT_FLOAT_EQ(doc_->m_fAbortCurrentAbove, 0.001f);
    // The filter array counts from 0, so flt3 lands in element 2 and flt5 in element 4.
    EXPECT_EQ(doc_->m_presentParams.m_nFilter[2], 5);
    EXPECT_EQ(doc_->m_presentParams.m_nFilter[4], 2);
    EXPECT_FLOAT_EQ(doc_->m_fManualR, 150.0f);
    EXPECT_EQ(doc_->m_nIrNextRun, 1);
    EXPECT_EQ(doc_->m_bIrAlways, 1);
    EXPECT_EQ(doc_->m_bIrAutomatic, 0);
    EXPECT_EQ(a.g_bRotateDuringDeposition, 1);
    EXPECT_EQ(a.g_bRotateDuringQuiet, 0);
    EXPECT_EQ(a.g_bRotateDuringRun, 1);
    EXPECT_EQ(doc_->m_bPurgeDuringDeposition, 0);
    EXPECT_EQ(doc_->m_bPrecondStir, 1);

    // Runs on the state the first macro left: the electrode flag goes from 1 back to 0, filter
    // element 2 from 5 to 0, and automatic compensation from 0 to 1.
    ASSERT_EQ(Run("3-e\naflt\nircompoff\nabortq: 2"), 1);
    EXPECT_EQ(doc_->m_presentParams.m_bFourElectrode, 0);
    EXPECT_EQ(doc_->m_presentParams.m_nFilter[2], 0);
    EXPECT_EQ(doc_->m_bIrAutomatic, 1);
    EXPECT_EQ(doc_->m_nAbortMode, 4);
    EXPECT_FLOAT_EQ(doc_->m_fAbortCharge, 2.0f);
}

TEST_F(MacroCellTest, RotationRateCommandsSquareAndStopAt10000)
{
    struct Case {
        const char* text;
        float rpm;
    };
    // The square root commands work on the root of the rate: 900 has root 30, plus 10 is 40,
    // squared 1600. Results above 10000 are cut to it: 120 squared is 14400, 9500 + 600 is 10100,
    // and 9801 has root 99, plus 2 is 101, squared 10201.
    for (const Case c : {Case{"rpmsqrt: 50", 2500.0f}, Case{"rpmsqrt: 120", 10000.0f},
                         Case{"rpm: 9500\nrpmincr: 600", 10000.0f}, Case{"rpm: 400\nrpmincr: 100", 500.0f},
                         Case{"rpm: 900\nrpmsqrtincr: 10", 1600.0f}, Case{"rpm: 9801\nrpmsqrtincr: 2", 10000.0f}}) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(Run(c.text), 1);
        EXPECT_FLOAT_EQ(doc_->m_presentParams.m_fRdeRate, c.rpm);
    }
}

TEST_F(MacroCellTest, ChannelCommandsSendTheChannelWord)
{
    Start();
    // A file run without the checker may name channels outside 1..64: they select nothing.
    ASSERT_EQ(Run("mch: 1\nmch: 12\nmch: 64\nmch: 0\nmch: 65\nmchn\nfor: 4\nmchn\nnext\nmrcon\nmrcoff"), 1);
    // The words fit channel x 256 + 16 x (7 - (channel - 1) % 8) + (channel - 1) / 8. Channel 12
    // gives 3072 + 64 + 1 = 3137, and channel 64 gives 16384 + 0 + 7 = 16391. The last four are
    // channels 1 to 4 from the four loop passes; the mchn before the loop sends nothing.
    EXPECT_EQ(WordsOf(CMD_SELECT_MUX_CHANNEL),
              (std::vector<Words>{{368}, {3137}, {16391}, {368}, {608}, {848}, {1088}}));
    EXPECT_EQ(WordsOf(CMD_MUX_SWITCH), (std::vector<Words>{{1}, {0}}));
    // The document keeps the last word sent, here that of channel 4.
    EXPECT_EQ(doc_->m_nMuxChannelWord, 1088);
}

TEST_F(MacroCellTest, NoMultiplexerStopsTheMacroWithError31)
{
    emulator::EmulatorOptions options;
    options.model = "Wk00";
    options.multiplexer = emulator::MuxPresence::Absent;
    StartEmulatorOn(1, options);
    // The port has to open first, so that the stop below comes from the absent multiplexer and not
    // from a missing link.
    ASSERT_EQ(CSerialLink().OpenPort(), 1);
    EXPECT_EQ(Run("mch: 2\nzzmark: after"), 0);
    EXPECT_EQ(LastBox(), "No multiplexer found.");
    EXPECT_TRUE(marks_.empty());
}

TEST_F(MacroCellTest, OutputLinesKeepTheLastValueAndTestModeStillSendsThem)
{
    Start();
    ASSERT_EQ(Run("o3ph: 250\no1h\nwhin3: 7\no5l"), 1);
    // The first word picks the line and level: o1h is 0, o5l is 9, and o3ph is 10 + 4 = 14. The
    // second is the value, which commands without a parameter repeat: o1h sends the 250 of o3ph,
    // and o5l the 7 of whin3.
    EXPECT_EQ(WordsOf(CMD_SET_OUTPUT_LINES), (std::vector<Words>{{14, 250}, {0, 250}, {25, 7}, {9, 7}}));
    // The value survives into the next macro; test mode skips the channel, not the line.
    ASSERT_EQ(Run("macrotest\nmch: 3\no2l"), 1);
    doc_->m_bMacroTestMode = 0;
    EXPECT_EQ(FramesOf(CMD_SELECT_MUX_CHANNEL).size(), 0u);
    // The frames of both macros are in this list, so the last one is looked at. Its 7 was set by
    // whin3 in the first macro.
    EXPECT_EQ(WordsOf(CMD_SET_OUTPUT_LINES).back(), (Words{3, 7}));
}

TEST_F(MacroCellTest, PurgeWithoutALinkBeepsReportsAndStops)
{
    // No instrument on the port.
    const int beeps = host_.Beeps();
    EXPECT_EQ(Run("purge: 10\nzzmark: after"), 0);
    EXPECT_EQ(LastBox(), "lbdoc: Link failed.");
    EXPECT_GE(host_.Beeps(), beeps + 2); // its own beep, then the error's
    EXPECT_TRUE(marks_.empty());
    EXPECT_TRUE(host_.Dialogs().empty()); // no prompt
}

TEST_F(MacroCellTest, PurgeAndStirCountDownThenSwitchOff)
{
    Start();
    // Run returns only when the macro is over, so the answers to its prompts have to be queued
    // beforehand, in the order the prompts open.
    host_.QueueDialog(DialogScript(prompt_ids::kPurgeTemplate).Cancel());
    host_.QueueDialog(DialogScript(prompt_ids::kStirTemplate).Cancel());
    ASSERT_EQ(Run("purge: 10\nstir: 5\npurge: 0\nzzmark: after"), 1);
    std::vector<int> codes;
    for (const auto& f : FramesAfter(4)) codes.push_back(f.code);
    // Cancelling a prompt still sends the off command, and the macro goes on. "purge: 0" adds
    // neither a frame nor a dialog.
    EXPECT_EQ(codes, (std::vector<int>{CMD_PURGE_ON, CMD_PURGE_OFF, CMD_STIR_ON, CMD_STIR_OFF}));
    ASSERT_EQ(host_.Dialogs().size(), 2u);
    EXPECT_EQ(marks_, std::vector<std::string>{"after"});
}

TEST_F(MacroCellTest, DelayCountsDownPausedTimeDoesNotCountAndEndDelayGoesOn)
{
    // 1 s, pause for 5 s, resume, 2 s more: the prompt runs out 8 s after it opened.
    std::vector<std::string> shown;
    uint32_t opened = 0, closed = 0;
    auto note = [&](platform::Dialog& d) { shown.push_back(d.GetItemText(prompt_ids::kRemaining)); };
    // Time moves only through Advance, and the prompt takes notice when its timer fires, so each
    // Advance is followed by Timer before the text is noted. That gives 2 after the first second,
    // still 2 after the paused 5 s, then 1. The closing time is read before the last Timer,
    // because that one ends the dialog.
    DialogScript s(kDelayPromptTemplate);
    s.Do([&](platform::Dialog& d) {
         opened = clock_.Now();
         EXPECT_EQ(d.GetItemText(prompt_ids::kTotal), "3");
     })
        .Do([&](platform::Dialog&) { clock_.Advance(1000); })
        .Timer(2)
        .Do(note)
        .Click(prompt_ids::kPauseResume)
        .Do([&](platform::Dialog&) { clock_.Advance(5000); })
        .Timer(2)
        .Do(note)
        .Click(prompt_ids::kPauseResume)
        .Do([&](platform::Dialog&) { clock_.Advance(1000); })
        .Timer(2)
        .Do(note)
        .Do([&](platform::Dialog&) { clock_.Advance(1000); })
        .Do([&](platform::Dialog&) { closed = clock_.Now(); })
        .Timer(2);
    host_.QueueDialog(std::move(s));
    host_.QueueDialog(DialogScript(kDelayPromptTemplate).Cancel()); // End Delay
    // The zero delay and zero wait at the end open no prompt, which is why two dialogs are
    // expected for three delay lines.
    ASSERT_EQ(Run("delay: 3\nzzmark: one\ndelay: 100\nzzmark: two\ndelay: 0\nwait: 0"), 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"2", "2", "1"}));
    EXPECT_EQ(closed - opened, 8000u);
    ASSERT_EQ(host_.Dialogs().size(), 2u);
    EXPECT_EQ(host_.Dialogs()[0].caption, "Delay Prompt");
    // A prompt that runs out ends with IDOK and End Delay with IDCANCEL; the macro continues after
    // both, as the two marks show.
    EXPECT_EQ(host_.Dialogs()[0].result, platform::IDOK);
    EXPECT_EQ(host_.Dialogs()[1].result, platform::IDCANCEL);
    EXPECT_EQ(marks_, (std::vector<std::string>{"one", "two"}));
}

TEST_F(MacroCellTest, WaitSleepsAndBothStopAfterAFailedRun)
{
    const uint32_t before = clock_.Now();
    ASSERT_EQ(Run("wait: 1500"), 1);
    EXPECT_GE(clock_.Now() - before, 1500u);
    // The upper bound leaves room for a sleep taken in steps that overshoots a little.
    EXPECT_LT(clock_.Now() - before, 1600u);
    for (const char* line : {"wait: 10", "delay: 2"}) {
        SCOPED_TRACE(line);
        // The command itself returns 1 and merely sets the flag, so the stop has to come from the
        // wait or delay line that follows.
        RegisterMacroCommand("zzfail", [](CLbDoc& d, CMacroRunState&) {
            d.m_bRunFailed = 1;
            return 1;
        });
        marks_.clear();
        EXPECT_EQ(Run(std::string("zzfail\n") + line + "\nzzmark: after"), 0);
        EXPECT_TRUE(marks_.empty());
        EXPECT_TRUE(host_.Dialogs().empty());
    }
}

// `qrx -runmacro:FILE` with QRX_UNATTENDED=1 while the instrument is switched off: the run's
// "Link failed." and the macro's stop go to stderr, the stop names the "run" line, nothing is
// saved, and the program is asked to close with exit code 1 (the "forcequit" after the save
// is never reached).
TEST_F(MacroCellTest, AnUnattendedMacroWhoseRunFailsExitsOneNamingTheLine)
{
    Start("Sm00");
    ASSERT_TRUE(doc_->AllocateDataArrays(4096));
    doc_->m_nModel = kModelNumberSm00;
    InstallRunExecutor(*doc_);
    RegisterBuiltInRunLoops();
    RegisterDocumentMacroCommands(target_, *doc_);
    // The plot view's paint, which starts a requested run.
    platform::SetEventPump([this] {
        // The pump may be called many times, also from inside the run. Setting the started flag
        // before ExecuteRun keeps a nested call from starting the same run again.
        if (!doc_->m_bRunning || doc_->m_bRunStarted) return;
        doc_->m_bRunStarted = 1;
        ExecuteRun(*doc_, nullptr);
    });
    emus_.clear(); // switched off

    const char* root = std::getenv("QRX_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(root ? root : "/tmp") / "macro-unattended-failed-run";
    // A lsv.bin left by an earlier test run would make the last check fail.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path macro = dir / "series.txt";
    // Binary mode writes the line ends as given. The temporary stream closes at the end of this
    // statement, so the file is complete before it is read. "run" is its fifth line, the number
    // expected in the error text.
    std::ofstream(macro, std::ios::binary) << "folder: " << dir.string() << "\r\ntech: lsv\r\nei: 0\r\nef: 0.2\r\n"
                                           << "run\r\nsave: lsv\r\nforcequit: doitnowplz\r\n";
    setenv("QRX_UNATTENDED", "1", 1);
    // These two are process-wide, so they are cleared before the macro and again after the checks;
    // otherwise a quit request would leak into other tests.
    g_bMacroQuitRequested = 0;
    g_nMacroExitCode = 0;
    ::testing::internal::CaptureStderr();
    doc_->RunMacroFile(macro.string());
    const std::string err = ::testing::internal::GetCapturedStderr();
    unsetenv("QRX_UNATTENDED");
    RemoveUnattendedMessageBoxes();
    // The pump's lambda holds this fixture's pointer and must be gone before the fixture is
    // destroyed.
    platform::SetEventPump({});

    EXPECT_EQ(g_bMacroQuitRequested, 1);
    EXPECT_EQ(g_nMacroExitCode, 1);
    g_bMacroQuitRequested = 0;
    g_nMacroExitCode = 0;
    EXPECT_NE(err.find("Link failed."), std::string::npos) << err;
    EXPECT_NE(err.find("line 5 (\"run\")"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "lsv.bin"));
}

} // namespace
} // namespace qrx
