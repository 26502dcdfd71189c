// Control > Multiplexer against the emulated instrument: the channel word, the dialog's
// immediate switches, and the channel sequence with its runs (carried out by a stand-in paint
// inside the event pump), files, errors and ways out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cell/cell_fixture.h"
#include "cell/multiplexer.h"
#include "commands/command_ids.h"
#include "document/ui_mode_flags.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "support/small_cv.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using namespace mux_ids;
using platform::DialogScript;
using Words = std::vector<uint16_t>;

TEST(MultiplexerChannelWord, HighByteIsTheChannelAndLowByteItsRowAndColumn)
{
    struct Case {
        int channel, word;
    };
    // The first five are the given examples; 3, 12 and 17 are worked out by hand from
    // n x 256 + (7 - (n-1) mod 8) x 16 + (n-1) div 8.
    for (const Case c : {Case{1, 368}, Case{2, 608}, Case{8, 2048}, Case{9, 2417}, Case{64, 16391}, Case{3, 848},
                         Case{12, 3137}, Case{17, 4466}}) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(MultiplexerChannelWord(c.channel), c.word);
    }
}

TEST(MultiplexerBaseName, CutsAtTheFirstDotOfTheLastComponentOnly)
{
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case c :
         {Case{"C:\\data\\cv.bin", "C:\\data\\cv"}, Case{"/tmp/run.d/x.y.bin", "/tmp/run.d/x"},
          Case{"/m.1/x", "/m.1/x"}, Case{"C:\\m.1\\x", "C:\\m"}, Case{".hidden", ".hidden"}, Case{"cv", "cv"}, Case{"", ""}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CutBaseName(c.in), c.out);
    }
}

class MultiplexerTest : public test::CellTest {
protected:
    void SetUp() override
    {
        CellTest::SetUp();
        ASSERT_TRUE(doc_->AllocateDataArrays(4096));
        dir_ = fs::path(std::getenv("QRX_TEST_TMP") ? std::getenv("QRX_TEST_TMP") : "/tmp") /
               ("mux-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (int32_t& c : g_appSettings.g_bMuxChannelSelected) c = 0;
        g_appSettings.g_bSaveTextAsWell = 0;
        doc_->m_runExperiment = [this] { doc_->RequestExperiment(); };
        platform::SetEventPump([this] { Pump(); });
    }
    void TearDown() override
    {
        platform::SetEventPump(nullptr);
        MultiplexerPrompts() = {};
        CellTest::TearDown();
    }
    // The stand-in for the plot view: a requested run becomes a small CV whose current
    // tells the run number.
    void Pump()
    {
        if (!doc_->m_bRunning || doc_->m_bRunStarted) return;
        doc_->m_bRunStarted = 1;
        ++runs_;
        const float k = float(runs_);
        test::FillSmallCv(*doc_, 40, 0.0f, 0.5f, [k](float, float) { return k * 1e-6f; });
        doc_->m_bRunDataKept = 1; // as the executor marks points that reached the document
        if (duringRun_) duringRun_();
        doc_->m_bRunning = 0;
        g_bRunning = 0;
    }
    // Control > Multiplexer with the channels ticked and "Run Multiplexer".
    void RunChannels(const std::vector<int>& channels, const std::string& base, int prompt = 0)
    {
        DialogScript s(kTemplate);
        for (int n : channels) s.Check(kFirstChannel + n - 1);
        s.SetText(kBaseName, base).Click(kPromptNone + prompt).Click(kRunMultiplexer);
        host_.QueueDialog(std::move(s));
        ASSERT_TRUE(target_.ExecuteCommand(ID_MULTIPLEXER));
    }
    std::vector<emulator::ReceivedFrame> MuxFrames()
    {
        EXPECT_TRUE(test::Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); }));
        std::vector<emulator::ReceivedFrame> out;
        for (const auto& f : AllFrames())
            if (f.code == CMD_MUX_SWITCH || f.code == CMD_SELECT_MUX_CHANNEL) out.push_back(f);
        return out;
    }
    std::string Base() const { return (dir_ / "x").string(); }
    std::string LastBox() const
    {
        return host_.MessageBoxes().empty() ? std::string() : host_.MessageBoxes().back().request.text;
    }

    fs::path dir_;
    int runs_ = 0;
    std::function<void()> duringRun_;
};

TEST_F(MultiplexerTest, RunsAndSavesEverySelectedChannelInAscendingOrder)
{
    Start();
    RunChannels({17, 3}, Base() + ".bin");
    const auto f = MuxFrames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].code, CMD_MUX_SWITCH); // the wiring first, Individual
    EXPECT_EQ(f[0].words, Words{0});
    EXPECT_EQ(f[1].words, Words{848});
    EXPECT_EQ(f[2].words, Words{4466});
    EXPECT_EQ(runs_, 2);
    EXPECT_TRUE(fs::exists(dir_ / "x3.bin"));
    EXPECT_TRUE(fs::exists(dir_ / "x17.bin"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
    EXPECT_EQ(doc_->m_nRepRuns, 17);
    EXPECT_EQ(doc_->m_strRepBaseName, Base()); // the extension is cut and kept
    // Named after the file that holds the last channel's run.
    EXPECT_EQ(doc_->m_strFilePath, (dir_ / "x17.bin").string());
    EXPECT_EQ(doc_->m_strLastDataPath, (dir_ / "x17.bin").string());
    EXPECT_EQ(doc_->GetTitle(), "x17.bin");
    EXPECT_EQ(doc_->m_bDataSaved, 1);
    EXPECT_FALSE(doc_->m_bInSeries);
    EXPECT_EQ(g_appSettings.g_bMuxChannelSelected[2], 1);
    EXPECT_EQ(g_appSettings.g_bMuxChannelSelected[16], 1);
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(MultiplexerTest, ARunThatDoesNotTakePlaceEndsTheSequenceUnsaved)
{
    Start();
    // The run command refuses (as after Cancel to its overwrite question): nothing runs.
    doc_->m_runExperiment = [] {};
    RunChannels({1, 2}, Base());
    EXPECT_EQ(runs_, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);
    // Only the first channel was selected before the sequence ended.
    EXPECT_EQ(MuxFrames().size(), 2u);
    EXPECT_FALSE(doc_->m_bInSeries);
}

TEST_F(MultiplexerTest, SaveTextFileAsWellPutsAListingBesideEachRun)
{
    Start();
    g_appSettings.g_bSaveTextAsWell = 1;
    RunChannels({2}, Base());
    EXPECT_TRUE(fs::exists(dir_ / "x2.bin"));
    EXPECT_TRUE(fs::exists(dir_ / "x2.txt"));
    EXPECT_EQ(doc_->m_strListingPath, (dir_ / "x2.txt").string());
    // The window stands for the data file, not for the listing beside it.
    EXPECT_EQ(doc_->m_strDataFileName, "x2.bin");
    EXPECT_EQ(doc_->m_strFilePath, (dir_ / "x2.bin").string());
    EXPECT_EQ(doc_->GetTitle(), "x2.bin");
}

TEST_F(MultiplexerTest, StopRunEndsTheSequenceAfterThatChannelUnsaved)
{
    Start();
    duringRun_ = [this] {
        if (runs_ == 2) doc_->m_bStopRequested = 1;
    };
    RunChannels({1, 2, 3}, Base());
    EXPECT_EQ(runs_, 2);
    EXPECT_TRUE(fs::exists(dir_ / "x1.bin"));
    EXPECT_FALSE(fs::exists(dir_ / "x2.bin"));
    EXPECT_FALSE(fs::exists(dir_ / "x3.bin"));
    // The display shows the stopped run's data (its current is 2 uA), which no file holds.
    EXPECT_FLOAT_EQ(doc_->m_pYDisp[0], 2e-6f);
    EXPECT_EQ(doc_->GetTitle(), "Run Unsaved");
    EXPECT_EQ(doc_->m_bDataSaved, 0);
    EXPECT_FALSE(doc_->m_bInSeries);
}

TEST_F(MultiplexerTest, NoMultiplexerOrNoLinkEndsTheSequenceWithTheDocumentError)
{
    struct Case {
        const char* name;
        bool start;
        emulator::MuxPresence mux;
        const char* error;
    };
    for (const Case c : {Case{"absent", true, emulator::MuxPresence::Absent, "No multiplexer found."},
                         Case{"silent", true, emulator::MuxPresence::Silent, "No multiplexer found."},
                         Case{"no instrument", false, emulator::MuxPresence::Present, "lbdoc: Link failed."}}) {
        SCOPED_TRACE(c.name);
        runs_ = 0;
        host_.ClearRecords();
        if (c.start) {
            emulator::EmulatorOptions options;
            options.model = "Wk00";
            options.multiplexer = c.mux;
            StartEmulatorOn(1, options);
            ASSERT_EQ(CSerialLink().OpenPort(), 1);
        }
        RunChannels({3}, Base());
        EXPECT_EQ(runs_, 0);
        EXPECT_EQ(LastBox(), c.error);
        // The dialog's own wiring switch told it first.
        ASSERT_GE(host_.MessageBoxes().size(), 2u);
        EXPECT_EQ(host_.MessageBoxes()[0].request.text, c.start ? kMuxNotFound : kMuxLinkFailed);
        EXPECT_FALSE(doc_->m_bInSeries);
        EXPECT_FALSE(fs::exists(dir_ / "x3.bin"));
        if (c.start) Emu(1).Stop();
    }
}

TEST_F(MultiplexerTest, ImmediateSwitchesSendTheirWordsAndCancelKeepsTheSettings)
{
    Start();
    host_.QueueDialog(DialogScript(kTemplate)
                          .Click(kCounterIndividual + 1)
                          .Click(kSetCounterRef)
                          .SetText(kImmediateChannel, "12")
                          .Click(kSetChannel)
                          .SetText(kImmediateChannel, "65")
                          .Click(kSetChannel) // refused by the range check: nothing sent
                          .Cancel());
    ASSERT_TRUE(target_.ExecuteCommand(ID_MULTIPLEXER));
    const auto f = MuxFrames();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].code, CMD_MUX_SWITCH);
    EXPECT_EQ(f[0].words, Words{1}); // Common: bytes 1, 0
    EXPECT_EQ(f[1].code, CMD_SELECT_MUX_CHANNEL);
    EXPECT_EQ(f[1].words, Words{3137});
    EXPECT_EQ(doc_->m_nMuxSwitch, 0);
    EXPECT_EQ(doc_->m_nMuxImmediateChannel, 1);
}

TEST_F(MultiplexerTest, NoChannelRunsNothingAndAnEmptyBaseAsksFirst)
{
    Start();
    RunChannels({}, Base());
    EXPECT_EQ(runs_, 0);
    EXPECT_TRUE(host_.MessageBoxes().empty());
    EXPECT_EQ(doc_->m_nRepRuns, 1);    // unchanged
    EXPECT_EQ(MuxFrames().size(), 1u); // only the wiring

    // An empty base: the question; No ends the command before any channel.
    host_.AnswerMessageBox(platform::MbResult::No);
    RunChannels({5}, "");
    EXPECT_EQ(LastBox(), "No file base name is given. Data will not be saved. Do you still want to continue?");
    EXPECT_EQ(runs_, 0);
    // Yes runs without saving.
    host_.AnswerMessageBox(platform::MbResult::Yes);
    RunChannels({5}, "");
    EXPECT_EQ(runs_, 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);
}

TEST_F(MultiplexerTest, ExistingFilesAreCountedBeforeTheyAreOverwritten)
{
    Start();
    std::ofstream(dir_ / "x2.bin") << "old";
    std::ofstream(dir_ / "x9.bin") << "old"; // not selected: not counted
    host_.AnswerMessageBox(platform::MbResult::No);
    RunChannels({2, 4}, Base());
    EXPECT_EQ(LastBox(), "1 files will be overridden. Do you still want to continue?");
    EXPECT_EQ(runs_, 0);
}

TEST_F(MultiplexerTest, ManualPromptComesBetweenChannelsAndTriggerEndSendsEscape)
{
    Start();
    std::vector<std::pair<int, int>> ready;
    MultiplexerPrompts().ready = [&](const std::string&, int next, int total) {
        ready.emplace_back(next, total);
        return 1;
    };
    RunChannels({1, 2, 3}, Base(), 1);
    EXPECT_EQ(ready, (std::vector<std::pair<int, int>>{{2, 3}, {3, 3}}));
    EXPECT_EQ(runs_, 3);

    // External trigger: the wait comes before the first channel too; "End Run" there cancels
    // the instrument's wait with ESC and runs nothing.
    runs_ = 0;
    int waits = 0;
    MultiplexerPrompts().trigger = [&](int, const std::string&, int, int) {
        ++waits;
        return 0;
    };
    RunChannels({4}, (dir_ / "t").string(), 2);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(runs_, 0);
    EXPECT_TRUE(test::Eventually([&] { return State().aborts == 1; }));
}

TEST_F(MultiplexerTest, BrowseTakesTheBaseNameAndItsFolder)
{
    const std::string folder = (dir_ / "run.d").string();
    host_.AnswerSaveFile(folder + "/cv.1.bin");
    host_.QueueDialog(DialogScript(kTemplate).Click(kBrowse).Ok());
    ASSERT_TRUE(target_.ExecuteCommand(ID_MULTIPLEXER));
    EXPECT_EQ(doc_->m_strRepBaseName, folder + "/cv");
    EXPECT_EQ(g_appSettings.g_strDataFolder, folder);
    ASSERT_EQ(host_.FileDialogs().size(), 1u);
    EXPECT_EQ(host_.FileDialogs()[0].request.filters.front().patterns, "*.bin");
}

TEST_F(MultiplexerTest, RefusedWhileARunOrASeriesIsUnderWay)
{
    Start();
    doc_->m_bInSeries = true;
    ASSERT_TRUE(target_.ExecuteCommand(ID_MULTIPLEXER));
    doc_->m_bInSeries = false;
    doc_->m_bRunning = 1;
    ASSERT_TRUE(target_.ExecuteCommand(ID_MULTIPLEXER));
    doc_->m_bRunning = 0;
    EXPECT_TRUE(host_.Dialogs().empty());
}

} // namespace
} // namespace qrx
