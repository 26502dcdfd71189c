// A run's data are described the same after Save and Open. Every technique the technique chooser
// offers is run against the emulated instrument: the window's Data Listing of the run is the
// listing of its saved file opened in a document of its own, row for row (the data's name
// apart), and saving the opened data writes the bytes of the first save. For the techniques
// whose X is time, each Data Proc command with override then runs on the run's data, and the
// window's listing is again what File > Open of the saved result lists. The expected values
// come from the run's own record (its points, its parameters) and from each command's own
// definition. The option table (run_option_rows.h) adds every option a chooser technique's
// dialog or a macro line sets: the run lists as its saved file opened, with the parameters its
// dialog copies, and lists no column of zeros as measured. Every saved file is read again by a
// second reader of the file's layout (files/format_x_reader.h), as any version of the program
// reads it: each point's X is the run's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/test_support.h"
#include "files/data_curves.h"
#include "files/format_x_reader.h"
#include "platform/clock/local_time.h"
#include "platform/scripted/scripted_host.h"
#include "processing/commands/override_commands.h"
#include "run/document_run_fixture.h"
#include "run/run_dispatch.h"
#include "run/run_listing_support.h"
#include "run/run_option_rows.h"
#include "run/short_runs.h"
#include "support/listing_options.h"
#include "techniques/technique_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

// The second electrode's difference scan is a switch that a data file stores no word for (the
// retrieve file alone keeps it): Open cannot give it back, and the opened data list the
// second electrode's constant potential instead.
constexpr const char* kNoDiffScanWord =
    "a data file has no word for the second electrode's difference scan: Open cannot give it back";

// Rows of the option table that show a fault still open, each skipped with the fault named
// until it is mended, when its entry goes, and rows of an option that a data file has no word
// for, skipped with that named. Every other row passes.
const std::vector<test::PendingMend> kPendingMends = {
    {"technique0_Electrode_2_Diff_Scan", kNoDiffScanWord},
    {"technique1_Electrode_2_Diff_Scan", kNoDiffScanWord},
    {"technique0_macro_e2dscan", kNoDiffScanWord},
    {"technique1_macro_e2dscan", kNoDiffScanWord},
};

// Techniques whose short set-up makes no data yet, and why; such a run is passed over only
// while it still makes none.
const char* NoDataWhy(int technique)
{
    switch (technique) {
    case TECH_SSTEP: return "the potential steps measure no point";
    case TECH_SWG: return "a square wave generator run makes no data";
    default: return nullptr;
    }
}

// Whether the data of a technique stand against time: the techniques whose X a reader computes
// from 0 in steps of the sample interval (or of the pulse period, 40), and impedance against
// time (17), whose file stores its times.
bool XIsTime(int technique)
{
    static const int kTime[] = {4,  5,  11, 12, 15, 16, 17, 18, 20, 21, 25, 26,
                                29, 30, 31, 32, 33, 36, 37, 38, 40, 42, 43, 44};
    return std::find(std::begin(kTime), std::end(kTime), technique) != std::end(kTime);
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a run left as its data: its parameters and each array's values that the set holds.
struct RunRecord {
    ParamSet set;
    std::vector<float> x, y;
    int64_t n = 0;
};

// A run's own data went through no processing: its listing names none, except where the run's
// axis is not the one a data file computes. FT A.C. voltammetry starts at Init E and the
// sampling scheme at t = 0, a step before a file's computed axis: their X are stored, which the
// file's words (and so the listing) call an X math operation.
void ExpectProcessingLineAsTheFileSays(const std::vector<std::string>& listing, int technique)
{
    const bool xStored = technique == TECH_FTACV || technique == TECH_SMPL;
    int said = 0;
    for (const std::string& line : listing) {
        if (line.rfind("Data Proc", 0) != 0) continue;
        if (xStored && line.rfind("Data Proc:  X Math Operation", 0) == 0) {
            ++said;
            continue;
        }
        ADD_FAILURE() << "the run's listing says \"" << line << "\"";
    }
    if (xStored) {
        EXPECT_EQ(said, 1) << "the run's listing does not say its X are stored";
    }
}

// Each point's X as a reader of the data file's layout reads them (format_x_reader.h, apart
// from the program's reader) is the run's own.
void ExpectTheLayoutReadsTheRunsX(const std::string& file, const std::vector<float>& x, int64_t n)
{
    const test::FormatX layout = test::ReadFormatX(file);
    ASSERT_TRUE(layout.ok) << layout.why;
    ASSERT_EQ(layout.points, n);
    ASSERT_GE(int64_t(x.size()), n);
    for (int64_t i = 0; i < n; ++i)
        ASSERT_EQ(layout.x[size_t(i)], x[size_t(i)]) << "a reader of the layout reads X " << i << " elsewhere";
}

class RoundTripFixture : public test::DocumentRunTest<> {
protected:
    // The document and the instrument for a run of `t`.
    void Begin(int t)
    {
        technique_ = t;
        host_.Install();
        platform::SetMessageBoxHost(&boxes_);
        dir_ = test::FreshTempDir();
        g_appSettings.g_bSaveRetrieveData = 0;
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_bSmoothAfterRun = 0;
        test::ListWholeDataSet();
        g_appSettings.g_nTextSigFigures = 6;
        StartSteppedEmulatorOn(1, test::ShortRunInstrument());
        OnInstrument(1, [t](emulator::Instrument& i) { test::PrepareShortRunInstrument(i, t); });
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        test::TickLocalTime(seconds_); // a run ends later than it starts
    }
    void TearDown() override
    {
        platform::SetLocalTimeSource({});
        DocumentRunTest::TearDown();
    }

    // The short run of the test's technique; false when it made no data, with `skip` saying
    // why where that is known.
    bool Run(std::string& skip, const test::RunOption* option = nullptr)
    {
        const int t = technique_;
        test::SetUpShortRun(*doc_, t);
        if (option) {
            std::string why;
            if (!test::ApplyRunOption(*option, *doc_, host_, why)) {
                ADD_FAILURE() << why;
                return false;
            }
            boxes_.boxes.clear();
        }
        RunOnce();
        const int n = doc_->m_presentParams.m_nPointCount;
        if (n < 4) {
            if (const char* why = NoDataWhy(t)) skip = why;
            else
                ADD_FAILURE() << "the run made " << n << " points" << (boxes_.boxes.empty() ? "" : ": ")
                              << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);
            return false;
        }
        boxes_.boxes.clear();
        return true;
    }
    // The run's own record of its data: every curve the set holds and the extra points.
    RunRecord Record(const CLbDoc& doc) const
    {
        RunRecord r;
        r.set = doc.m_presentParams;
        r.n = std::max(r.set.m_nPointCount, 0);
        const DataCurves c = CurvesOfDataSet(r.set);
        const int64_t extra = doc.m_extraApart.x.empty() ? c.extra : 0;
        const size_t xs = size_t(std::max(c.x * r.n, r.n + extra)), ys = size_t(std::max(c.y * r.n, r.n + extra));
        r.x.assign(doc.m_pXRaw.begin(), doc.m_pXRaw.begin() + std::ptrdiff_t(std::min(xs, doc.m_pXRaw.size())));
        r.y.assign(doc.m_pYRaw.begin(), doc.m_pYRaw.begin() + std::ptrdiff_t(std::min(ys, doc.m_pYRaw.size())));
        return r;
    }
    // The Data Listing of `doc`, its rows; the data's name apart.
    std::vector<std::string> Listing(CLbDoc& doc)
    {
        return test::DataListingRows(doc, (dir_ / "listing.txt").string());
    }
    // File > Save As of `doc`'s data to `name`; the bytes written.
    std::string Save(CLbDoc& doc, const std::string& name)
    {
        const std::string path = (dir_ / name).string();
        host_.AnswerSaveFile(path);
        doc.m_nSaveMode = 0;
        EXPECT_TRUE(doc.SaveDataFile()) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);
        return Contents(path);
    }
    // File > Open of `name` in a document of its own, of the program that made the run.
    std::unique_ptr<CLbDoc> Open(const std::string& name)
    {
        auto opened = std::make_unique<CLbDoc>();
        EXPECT_TRUE(opened->AllocateDataArrays(size_t(g_nDataLength)));
        opened->m_nModel = doc_->m_nModel;
        EXPECT_TRUE(opened->OnOpenDocument((dir_ / name).string()))
            << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);
        return opened;
    }

    // The run's data saved by File > Save As and opened again by File > Open: the window lists
    // as the run did, with no column of zeros the run did not list; the opened data are the
    // run's own (its points, curves, interval, results and the time it ended, and every record
    // field the technique's dialog copies); and they save to the same bytes. `row` names the
    // row for the pending list.
    void ExpectSavedAndOpenedAsTheRun(const std::string& row)
    {
        const RunRecord own = Record(*doc_);
        CParamSmD ownRecord = test::RecordOf(*doc_);
        const std::vector<std::string> window = Listing(*doc_);
        ExpectProcessingLineAsTheFileSays(window, technique_);
        const std::string first = Save(*doc_, "run.bin");
        ExpectTheLayoutReadsTheRunsX(first, own.x, own.n);
        const std::unique_ptr<CLbDoc> opened = Open("run.bin");
        const std::vector<std::string> back = Listing(*opened);
        EXPECT_EQ(test::FirstListingDifference(window, back), "");
        for (const std::string& c : test::ZeroColumnsNotInRun(window, back))
            ADD_FAILURE() << "Open shows " << c << " as 0 at every point";
        const ParamSet& p = opened->m_presentParams;
        EXPECT_EQ(p.m_nPointCount, own.set.m_nPointCount);
        EXPECT_EQ(p.m_nExtraPoints, own.set.m_nExtraPoints);
        EXPECT_EQ(p.m_fSampleInterval, own.set.m_fSampleInterval);
        EXPECT_EQ(p.m_bSecondChannel, own.set.m_bSecondChannel);
        EXPECT_EQ(p.m_bAuxSignal, own.set.m_bAuxSignal);
        EXPECT_EQ(p.m_fRunResult1, own.set.m_fRunResult1);
        EXPECT_EQ(p.m_nRunMinute, own.set.m_nRunMinute);
        EXPECT_EQ(p.m_nRunSecond, own.set.m_nRunSecond);
        const RunRecord read = Record(*opened);
        ASSERT_EQ(read.x.size(), own.x.size());
        ASSERT_EQ(read.y.size(), own.y.size()) << "the opened data hold other curves";
        for (size_t i = 0; i < own.x.size(); ++i) ASSERT_EQ(read.x[i], own.x[i]) << "X " << i;
        for (size_t i = 0; i < own.y.size(); ++i) ASSERT_EQ(read.y[i], own.y[i]) << "Y " << i;
        EXPECT_TRUE(Save(*opened, "again.bin") == first) << "the opened data save to other bytes";
        // The parameters the technique's dialog copies, as the run had them.
        const auto fields = test::RunOptions().fields.find(technique_);
        if (fields == test::RunOptions().fields.end()) return;
        CParamSmD openedRecord = test::RecordOf(*opened);
        const std::vector<std::string> differing = test::DifferingFields(fields->second, openedRecord, ownRecord);
        if (const char* fault = test::PendingFault(kPendingMends, row); fault && !differing.empty())
            GTEST_SKIP() << "pending: " << fault << ": " << differing.front();
        for (const std::string& f : differing) ADD_FAILURE() << "opened " << f << " of the run";
    }

    platform::ScriptedHost host_;
    std::filesystem::path dir_;
    int seconds_ = 0;
    int technique_ = 0;
};

class RunRoundTripTest : public RoundTripFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        RoundTripFixture::SetUp();
        if (HasFatalFailure()) return;
        Begin(GetParam());
    }
};

// The run's data in the window list as their saved file opened again lists, and the opened data
// save to the same bytes. The opened data are the run's own: its points, their X and Y, its
// interval and the time it ended.
TEST_P(RunRoundTripTest, TheRunListsAsItsSavedFileOpened)
{
    std::string skip;
    if (!Run(skip)) {
        if (!skip.empty()) GTEST_SKIP() << skip;
        return;
    }
    ExpectSavedAndOpenedAsTheRun("technique" + std::to_string(technique_));
}

// Each Data Proc command with override on the run's data (as File > Open gives them back, which
// the test above holds to be the run's own): the window lists what the saved result lists
// when opened again, and the result is what the command makes of the run's points.
TEST_P(RunRoundTripTest, EachCommandWithOverrideListsAsItsSavedFile)
{
    const int t = technique_;
    if (!XIsTime(t)) GTEST_SKIP() << "the data do not stand against time";
    std::string skip;
    if (!Run(skip)) {
        if (!skip.empty()) GTEST_SKIP() << skip;
        return;
    }
    Save(*doc_, "run.bin");
    const std::string runFile = (dir_ / "run.bin").string();
    const std::vector<test::OverrideCommand>& commands = test::OverrideCommands();
    for (size_t k = 0; k < commands.size(); ++k) {
        const test::OverrideCommand& c = commands[k];
        SCOPED_TRACE(c.name);
        std::unique_ptr<CLbDoc> doc = Open("run.bin");
        const RunRecord own = Record(*doc);
        host_.ClearRecords();
        boxes_.boxes.clear();
        if (k == test::kBaselineFit) {
            // A baseline over the second fifth of the run's times up to 10 s (the most the
            // dialog takes), within the data.
            int64_t n = 0;
            while (n < own.n && own.x[size_t(n)] <= 10.0f) ++n;
            host_.QueueDialog(
                test::BaselineScript(std::to_string(own.x[size_t(n / 5)]), std::to_string(own.x[size_t(2 * n / 5)]))
                    .Ok());
        } else {
            c.script(host_, runFile);
        }
        ((*doc).*c.run)();
        ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.back().text;
        const std::vector<std::string> window = Listing(*doc);
        const std::string saved = "command" + std::to_string(k) + ".bin";
        Save(*doc, saved);
        const std::unique_ptr<CLbDoc> opened = Open(saved);
        const bool spectrum = k == test::kFourierSpectrum;
        EXPECT_EQ(test::FirstListingDifference(spectrum ? test::SpectrumShortForm(window) : window, Listing(*opened)),
                  "");

        // What the command makes of the run's n points.
        const int64_t n = own.n;
        const ParamSet& p = opened->m_presentParams;
        const float* x = opened->m_pXRaw.data();
        const float* y = opened->m_pYRaw.data();
        if (k == test::kInterpolationX2 || k == test::kInterpolationX4) {
            const int64_t F = k == test::kInterpolationX2 ? 2 : 4;
            ASSERT_EQ(p.m_nPointCount, F * n);
            // Each measured point lies, with its value, at its own time.
            const double step = double(own.x[1]) - double(own.x[0]);
            double largest = 0.0;
            for (int64_t i = 0; i < n; ++i) largest = std::max(largest, std::fabs(double(own.y[size_t(i)])));
            for (int64_t i = 0; i < n; i += std::max<int64_t>(1, n / 40)) {
                const float* at = std::min_element(x, x + F * n, [&](float a, float b) {
                    return std::fabs(a - own.x[size_t(i)]) < std::fabs(b - own.x[size_t(i)]);
                });
                ASSERT_NEAR(*at, own.x[size_t(i)], 0.25 * std::fabs(step) / double(F)) << "point " << i;
                EXPECT_NEAR(y[at - x], own.y[size_t(i)], 1e-3 * std::fabs(own.y[size_t(i)]) + 1e-4 * largest)
                    << "point " << i;
            }
        } else if (k == test::kRemovingAtStart || k == test::kRemovingAtEnd) {
            const int64_t from = k == test::kRemovingAtStart ? 3 : 0;
            ASSERT_EQ(p.m_nPointCount, n - (k == test::kRemovingAtStart ? 3 : 4));
            for (int64_t i = 0; i < p.m_nPointCount; ++i) {
                ASSERT_EQ(x[i], own.x[size_t(i + from)]) << "point " << i;
                ASSERT_EQ(y[i], own.y[size_t(i + from)]) << "point " << i;
            }
        } else if (k == test::kMathOnX) {
            ASSERT_EQ(p.m_nPointCount, n);
            for (int64_t i = 0; i < n; ++i) ASSERT_FLOAT_EQ(x[i], own.x[size_t(i)] + 0.25f) << "point " << i;
        } else if (!spectrum) {
            ASSERT_EQ(p.m_nPointCount, n);
            for (int64_t i = 0; i < n; ++i) ASSERT_EQ(x[i], own.x[size_t(i)]) << "point " << i;
        }
    }
}

// The option table: each row's run lists as its saved file opened, row for row, and the opened
// data have the parameters the technique's dialog copies as the run had them.
class RunOptionRoundTripTest : public RoundTripFixture, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override
    {
        RoundTripFixture::SetUp();
        if (HasFatalFailure()) return;
        Begin(test::RunOptions().rows[GetParam()].technique);
    }
};

TEST_P(RunOptionRoundTripTest, TheRunListsAsItsSavedFileOpened)
{
    const test::RunOption& o = test::RunOptions().rows[GetParam()];
    if (const char* fault = test::PendingFault(kPendingMends, o.name)) GTEST_SKIP() << "pending: " << fault;
    std::string skip;
    if (!Run(skip, &o)) {
        if (!skip.empty()) GTEST_SKIP() << skip;
        return;
    }
    ExpectSavedAndOpenedAsTheRun(o.name);
}

// Chronopotentiometry's "Current Control" has the run record the current as its second channel,
// and the run writes the data's second-channel word itself, from what it recorded. The
// document's setting (the next run's set-up) may change while the run goes on and after it:
// the data keep the run's own word, Save stores it, and Open gives back the current the run
// recorded and the setting it ran with.
class CpCurrentControlTest : public RoundTripFixture {
protected:
    void SetUp() override
    {
        RoundTripFixture::SetUp();
        if (HasFatalFailure()) return;
        Begin(TECH_CP);
    }
};

TEST_F(CpCurrentControlTest, TheRunsSecondChannelWordIsSavedAsTheRunWroteIt)
{
    test::SetUpShortRun(*doc_, TECH_CP);
    doc_->m_bAuxCurrentControl = 1;
    // The two-signal loop of chronopotentiometry, and the setting turned off as it ends.
    const RunLoopFn* builtIn = FindRunLoop(RunLoop::CpDual);
    ASSERT_TRUE(builtIn);
    const RunLoopFn loop = *builtIn;
    bool ran = false;
    RegisterRunLoop(RunLoop::CpDual, [this, loop, &ran](CRunEngine& e, platform::DeviceContext* dc) {
        loop(e, dc);
        ran = true;
        doc_->m_bAuxCurrentControl = 0;
    });
    RunOnce();
    RegisterBuiltInRunLoops();
    ASSERT_TRUE(ran) << "the run took another loop";
    ASSERT_GE(doc_->m_presentParams.m_nPointCount, 4) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);
    ASSERT_EQ(doc_->m_bAuxCurrentControl, 0);
    EXPECT_EQ(doc_->m_presentParams.m_bSecondChannel, 1) << "the data lost the run's own second-channel word";
    const RunRecord own = Record(*doc_);
    const std::vector<std::string> window = Listing(*doc_);
    Save(*doc_, "run.bin");
    const std::unique_ptr<CLbDoc> opened = Open("run.bin");
    EXPECT_EQ(opened->m_presentParams.m_bSecondChannel, 1) << "the file lost the run's own second-channel word";
    EXPECT_EQ(opened->m_bAuxCurrentControl, 1) << "Open did not give back the setting the run ran with";
    EXPECT_EQ(test::FirstListingDifference(window, Listing(*opened)), "");
    const RunRecord read = Record(*opened);
    ASSERT_EQ(read.y.size(), own.y.size()) << "the opened data hold other curves";
    for (size_t i = 0; i < own.y.size(); ++i) ASSERT_EQ(read.y[i], own.y[i]) << "Y " << i;
}

INSTANTIATE_TEST_SUITE_P(Options, RunOptionRoundTripTest, ::testing::ValuesIn(test::RunOptionIndexes()),
                         test::RunOptionName);

INSTANTIATE_TEST_SUITE_P(Chooser, RunRoundTripTest, ::testing::ValuesIn(test::ChooserTechniques()),
                         [](const ::testing::TestParamInfo<int>& i) { return "technique" + std::to_string(i.param); });

} // namespace
} // namespace qrx

namespace qrx {
namespace {

// Every segment, step or cycle count that a chooser technique's dialog sets is the count the
// run is filled with (and so the count its data file keeps): the dialog's value, not the count
// the set held before.
TEST(RunOptionCounts, EveryCountADialogSetsIsTheCountTheRunUses)
{
    int counted = 0;
    for (const test::RunOption& o : test::RunOptions().rows) {
        if (o.source != test::OptionSource::Dialog || !test::IsCountField(o.control.record)) continue;
        SCOPED_TRACE(o.name);
        CLbDoc doc;
        doc.m_nModel = kModelNumberSm00;
        test::SetUpShortRun(doc, o.technique);
        platform::ScriptedHost host;
        host.Install();
        std::string why;
        ASSERT_TRUE(test::ApplyRunOption(o, doc, host, why)) << why;
        CRunEngine e;
        FillEngineFromDocument(doc, e);
        EXPECT_EQ(e.m_fSegments, float(o.value));
        ++counted;
    }
    EXPECT_GT(counted, 0);
}

} // namespace
} // namespace qrx
