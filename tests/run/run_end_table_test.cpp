// Every run ends as its settings say, whatever the cell gives. Each technique the chooser offers
// is run twice against the emulated instrument, each time on a fresh instrument: first its
// short run on the cell it measures well, then the same run at a fixed range on a cell at which
// every reading overflows (a few ohms before a potentiostat, a resistor too large for the
// current of a galvanostat) or, for the impedance runs, at which no reading gives an impedance
// (4.7 MOhm at 1e-4 A/V). The second run ends by its run time or its points as the first did,
// within its interval and a second of the clock; it says what it measured (a run without a
// point says so, one with points does not); and the retrieve file holds what the run kept: the
// file of the run before when it kept no point, else the points it kept. Macros started on
// such runs get to their next line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "emulator/instrument.h"
#include "link/serial_link.h"
#include "macro/macro_executor.h"
#include "platform/paths/paths.h"
#include "run/document_run_fixture.h"
#include "run/retrieve_file.h"
#include "run/run_executor.h"
#include "run/run_option_rows.h"
#include "run/short_runs.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

constexpr const char* kNoPointText = "The run measured no point.\nThe data on display stay as they were.";

bool Galvanostatic(int t) { return t == TECH_CP || t == TECH_PSA || t == TECH_CPCR || t == TECH_ISTEP; }
bool Impedance(int t) { return t == TECH_IMP || t == TECH_IMPT || t == TECH_IMPE; }

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

class RunEndTest : public test::DocumentRunTest<> {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        g_appSettings.g_bSaveRetrieveData = 1;
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_bSmoothAfterRun = 0;
    }
    void TearDown() override
    {
        platform::SetEventPump({});
        DocumentRunTest::TearDown();
    }

    // A fresh instrument with `options` on COM1, in step with the fake clock.
    void FreshInstrument(const emulator::EmulatorOptions& options, int technique, bool prepared)
    {
        for (auto& [port, emu] : emus_) emu->Stop();
        emus_.clear();
        if (g_hComPort) g_hComPort->Close();
        StartSteppedEmulatorOn(1, options);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        if (prepared) OnInstrument(1, [technique](emulator::Instrument& i) { test::PrepareShortRunInstrument(i, technique); });
    }

    // What one run through Run Experiment did: its result, its points, how long it took on the
    // clock, whether the guard had to stop it, and the boxes it showed.
    struct Outcome {
        int result = 0;
        int points = 0;
        uint32_t ms = 0;
        bool stopped = false;
        std::vector<std::string> boxes;
    };
    // Runs the present set. A run still going `guardMs` after its start is stopped as the user
    // would (Control > Stop), so that a run that never ends fails the test instead of hanging it.
    Outcome TimedRun(uint32_t guardMs)
    {
        boxes_.boxes.clear();
        Outcome o;
        const uint32_t start = clock_.Now();
        platform::SetEventPump([&] {
            if (!o.stopped && doc_->m_bRunning && clock_.Now() - start > guardMs) {
                o.stopped = true;
                OnStopRun(*doc_);
            }
        });
        o.result = RunOnce();
        platform::SetEventPump({});
        o.ms = clock_.Now() - start;
        o.points = o.result ? doc_->m_presentParams.m_nPointCount : 0;
        for (const auto& b : boxes_.boxes) o.boxes.push_back(b.text);
        return o;
    }

    // The fixed range of the second run: "sens: 1e-4" (every band's sensitivity for an
    // impedance sweep).
    void FixRange(int technique)
    {
        ASSERT_TRUE(test::ApplyMacroLine(*doc_, "sens: 1e-4"));
        if (technique != TECH_IMP) return;
        for (int slot = 0; slot <= 10; ++slot) {
            ASSERT_TRUE(test::ApplyMacroLine(*doc_, "impsens" + std::to_string(slot) + ": 1e-4"));
        }
    }

    // The instrument of the first run: the short runs' own, with a resistor of 1 kOhm for the
    // impedance runs (measured well at 1e-4 A/V).
    static emulator::EmulatorOptions EasyCell(int technique)
    {
        emulator::EmulatorOptions o = test::ShortRunInstrument();
        if (Impedance(technique)) o.ac.cell.spec = "r:1000";
        return o;
    }
    // The instrument of the second run: every reading overflows, or no reading is an impedance.
    static emulator::EmulatorOptions HardCell(int technique)
    {
        emulator::EmulatorOptions o = test::ShortRunInstrument();
        o.cell.chemistry = {};
        if (Impedance(technique)) o.ac.cell.spec = "r:4.7e6";
        else o.cell.ru = Galvanostatic(technique) ? 1e10 : 10.0;
        return o;
    }
};

class RunEndTable : public RunEndTest, public ::testing::WithParamInterface<int> {};

// Techniques whose runs measure no point by design.
bool MeasuresNoPoint(int t) { return t == TECH_SWG || t == TECH_SSTEP; }

TEST_P(RunEndTable, EndsByItsSettingsSaysWhatItMeasuredAndKeepsTheRetrieveFileWithIt)
{
    const int t = GetParam();
    if (MeasuresNoPoint(t)) GTEST_SKIP() << "the run measures no point by design";

    // The short run on its own cell: the time its settings take.
    FreshInstrument(EasyCell(t), t, true);
    test::SetUpShortRun(*doc_, t);
    FixRange(t);
    const Outcome first = TimedRun(600000);
    ASSERT_EQ(first.result, 1);
    ASSERT_FALSE(first.stopped);
    ASSERT_GT(first.points, 0) << "the short run made no data";
    const float interval = doc_->m_presentParams.m_fSampleInterval;
    const uint32_t intervalMs = std::isfinite(interval) && interval > 0.0f ? uint32_t(std::min(interval, 10.0f) * 1000.0f) : 0;
    const uint32_t bound = first.ms + intervalMs + 1000;
    const std::string before = FileBytes(platform::RetrievePath());
    ASSERT_FALSE(before.empty());

    // The same run on the hard cell (an LVDT run reads no cell: its instrument as before).
    FreshInstrument(HardCell(t), t, t == TECH_LVDT);
    test::SetUpShortRun(*doc_, t);
    FixRange(t);
    doc_->m_bDataSaved = 1;
    const Outcome hard = TimedRun(bound + 10000);
    EXPECT_FALSE(hard.stopped) << "the run did not end by itself";
    EXPECT_LE(hard.ms, bound) << "the run took " << hard.ms << " ms, its settings " << first.ms << " ms";

    // It says what it measured.
    const bool saysNoPoint = std::any_of(hard.boxes.begin(), hard.boxes.end(),
                                         [](const std::string& b) { return b.rfind(kNoPointText, 0) == 0; });
    EXPECT_EQ(saysNoPoint, hard.points == 0) << hard.points << " points";

    // The retrieve file holds what the run kept.
    const std::string path = platform::RetrievePath();
    EXPECT_FALSE(Exists(RetrieveFile::PendingPath(path)));
    EXPECT_FALSE(Exists(RetrieveFile::ReplacedPath(path)));
    if (hard.points == 0) {
        EXPECT_TRUE(FileBytes(path) == before) << "the retrieve file of the run before was replaced";
    } else {
        doc_->m_bDataSaved = 1;
        doc_->OnRetrieve();
        EXPECT_EQ(doc_->m_strTitleText, kRetrievedTitle);
        EXPECT_EQ(doc_->m_presentParams.m_nPointCount, hard.points) << "the retrieve file holds other points";
    }
}

INSTANTIATE_TEST_SUITE_P(ChooserTechniques, RunEndTable, ::testing::ValuesIn(test::ChooserTechniques()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "technique" + std::to_string(info.param);
                         });

// Multi-current steps whose first step drives the cell to its compliance: the first reading is
// beyond the limits, so the run stops and keeps no point. It says so, and the retrieve file is
// the run before's, byte for byte; File > Retrieve gives that run back.
TEST_F(RunEndTest, CurrentStepsStoppedAtTheFirstReadingLeaveTheRetrieveFileOfTheRunBefore)
{
    FreshInstrument(test::ShortRunInstrument(), TECH_LSV, true);
    test::SetUpShortRun(*doc_, TECH_LSV);
    const Outcome sweep = TimedRun(600000);
    ASSERT_EQ(sweep.result, 1);
    ASSERT_GT(sweep.points, 0);
    const std::string path = platform::RetrievePath();
    const std::string before = FileBytes(path);
    ASSERT_FALSE(before.empty());

    test::SetUpShortRun(*doc_, TECH_ISTEP);
    for (const char* line : {"is1: 1e-5", "st1: 0.2", "is2: -6e-6", "st2: 0.3", "cl: 2"})
        ASSERT_TRUE(test::ApplyMacroLine(*doc_, line)) << line;
    doc_->m_bDataSaved = 1;
    const Outcome steps = TimedRun(600000);
    EXPECT_FALSE(steps.stopped);
    EXPECT_EQ(steps.points, 0);
    ASSERT_EQ(steps.boxes.size(), 1u);
    EXPECT_EQ(steps.boxes[0], kNoPointText);
    EXPECT_TRUE(FileBytes(path) == before) << "the retrieve file of the sweep was replaced";
    EXPECT_FALSE(Exists(RetrieveFile::PendingPath(path)));
    EXPECT_FALSE(Exists(RetrieveFile::ReplacedPath(path)));

    doc_->OnRetrieve();
    EXPECT_EQ(doc_->m_presentParams.m_nTechnique, TECH_LSV);
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, sweep.points);
}

// ---- macros ------------------------------------------------------------------------------------

// A macro whose "run" line starts an impedance - time run at a fixed sensitivity: the run ends by
// its run time and the macro gets to its next line. Where the range gives no reading, the run
// keeps no point, and the macro stops at that line saying why (its "save" would write the data
// before under the new name); where it gives readings, the next line runs.
class MacroRunEndTest : public RunEndTest {
protected:
    void SetUp() override
    {
        RunEndTest::SetUp();
        savedText_ = g_appSettings.g_strMacroText;
        RegisterMacroCommand("zzmark", [this](CLbDoc&, CMacroRunState& s) {
            marks_.push_back(s.m_strParameter);
            return 1;
        });
        // The plot view's paint: it starts the requested run. A run still going kGuardMs after
        // its start is stopped as the user would, so that one that never ends fails the test.
        platform::SetEventPump([this] {
            if (inRun_) {
                if (!stopped_ && clock_.Now() - runStart_ > kGuardMs) {
                    stopped_ = true;
                    OnStopRun(*doc_);
                }
                return;
            }
            if (!doc_->m_bRunning || doc_->m_bRunStarted) return;
            inRun_ = true;
            doc_->m_bRunStarted = 1;
            runStart_ = clock_.Now();
            ExecuteRun(*doc_, nullptr);
            runMs_ = clock_.Now() - runStart_;
            inRun_ = false;
        });
    }
    void TearDown() override
    {
        g_appSettings.g_strMacroText = savedText_;
        RunEndTest::TearDown();
    }
    int RunText(const std::string& text)
    {
        g_appSettings.g_strMacroText = text;
        return RunMacro(*doc_);
    }
    static std::string ImpedanceTimeMacro(float runTime)
    {
        return "tech: impt\nei: 0.05\namp: 0.005\nfreq: 1000\nsi: 1\nst: " + std::to_string(int(runTime)) +
               "\nqt: 0\nsens: 1e-4\nrun\nzzmark: next\n";
    }

    static constexpr uint32_t kGuardMs = 20000;
    std::string savedText_;
    std::vector<std::string> marks_;
    bool inRun_ = false, stopped_ = false;
    uint32_t runStart_ = 0, runMs_ = 0;
};

TEST_F(MacroRunEndTest, ImpedanceTimeAtARangeWithoutReadingsEndsAndTheMacroStopsAtItsNextLine)
{
    emulator::EmulatorOptions o = test::ShortRunInstrument();
    o.ac.cell.spec = "r:4.7e6";
    FreshInstrument(o, TECH_IMPT, false);
    EXPECT_EQ(RunText(ImpedanceTimeMacro(2.0f)), 0);
    EXPECT_FALSE(stopped_) << "the run did not end by itself";
    EXPECT_FALSE(doc_->m_bRunning);
    EXPECT_LE(runMs_, 2000u + 1000u + 1000u) << "the run took " << runMs_ << " ms";
    EXPECT_TRUE(marks_.empty());
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, MacroRunFailedText(9, "run", kNoPointText));
}

TEST_F(MacroRunEndTest, ImpedanceTimeAtARangeWithReadingsEndsAndTheMacroRunsItsNextLine)
{
    emulator::EmulatorOptions o = test::ShortRunInstrument();
    o.ac.cell.spec = "r:1000";
    FreshInstrument(o, TECH_IMPT, false);
    EXPECT_EQ(RunText(ImpedanceTimeMacro(2.0f)), 1);
    EXPECT_FALSE(stopped_) << "the run did not end by itself";
    EXPECT_LE(runMs_, 2000u + 1000u + 1000u) << "the run took " << runMs_ << " ms";
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 2);
    EXPECT_EQ(marks_, std::vector<std::string>{"next"});
    for (const auto& b : boxes_.boxes) ADD_FAILURE() << b.text;
}

} // namespace
} // namespace qrx
