// A run's listing read back by File > Import Text File gives back what the run had. Every
// technique the technique chooser offers is run against the emulated instrument; its data are
// listed (header, parameters, results and data), saved as a text file through File > Save As,
// and that file is imported into a fresh window, whose Data Listing must be the run's own row
// for row, the data's name apart. The option table (run_option_rows.h) adds every option a
// chooser technique's dialog or a macro line sets, and no column of zeros is listed as measured.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "platform/clock/local_time.h"
#include "platform/paths/paths.h"
#include "platform/scripted/scripted_host.h"
#include "run/document_run_fixture.h"
#include "run/run_listing_support.h"
#include "run/run_option_rows.h"
#include "run/short_runs.h"
#include "support/listing_options.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

// Rows of the option table that show a fault still open, each skipped with the fault named
// until it is mended, when its entry goes. Every other row passes.
const std::vector<test::PendingMend> kPendingMends = {};

// Techniques whose short run makes no data to list, and why.
const char* NoDataToList(int technique)
{
    switch (technique) {
    case TECH_SSTEP: return "the potential steps measure no point";
    case TECH_SWG: return "a square wave generator run makes no data";
    default: return nullptr;
    }
}

// The first `count` fields of a row, separated by ", ".
std::string Fields(const std::string& row, int count)
{
    size_t at = 0;
    for (int k = 0; k < count; ++k) {
        at = row.find(", ", k == 0 ? 0 : at + 2);
        if (at == std::string::npos) return row;
    }
    return row.substr(0, at);
}

// Why a row of the imported data's listing may rightly differ from the run's; nullptr when it
// may not. The import reads the points as the listing gives them, to four significant digits,
// and what the listing computes from them may differ in its last digits: the results (a peak
// potential among them: currents to four digits may move the peak by a point), the
// logarithm of the current of a Tafel plot, and the magnitude and phase of an impedance.
const char* RightlyDiffers(int technique, const std::string& run, const std::string& imported)
{
    static constexpr const char* kResults[] = {"Ep = ", "ip = ", "Ap = ", "Ah = ", "Int = ", "Slp = ", "Ew = ", "iw = ", "Total Q = "};
    for (const char* r : kResults)
        if (run.rfind(r, 0) == 0 && imported.rfind(r, 0) == 0)
            return "a result computed from the points, which the listing gives to four digits";
    if (technique == TECH_TAFEL && Fields(run, 2) == Fields(imported, 2) && run.find(", ") != std::string::npos)
        return "the logarithm of a current that the listing gives to four digits";
    if (technique == TECH_IMP && Fields(run, 3) == Fields(imported, 3) && run.find(", ") != std::string::npos)
        return "the magnitude and phase of an impedance whose parts the listing gives to four digits";
    return nullptr;
}

class ImportListingTest : public test::DocumentRunTest<> {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_bSmoothAfterRun = 0;
        g_appSettings.g_bSaveTextAsWell = 0;
        test::ListWholeDataSet();
        test::TickLocalTime(seconds_);
    }
    // The files of the test in `folder`, and `instrument` on COM1 in step with the fake clock.
    void Begin(const std::string& folder, const emulator::EmulatorOptions& instrument)
    {
        dir_ = fs::path(platform::ProgramBase()) / "import_listing" / folder;
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        g_appSettings.g_strDataFolder = dir_.string();
        StartSteppedEmulatorOn(1, instrument);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    void TearDown() override
    {
        platform::SetLocalTimeSource({});
        DocumentRunTest::TearDown();
    }
    // The Data Listing of the data on display in `doc`, its rows; the "File:" row (the data's
    // name) apart.
    std::vector<std::string> Listing(CLbDoc& doc, const std::string& name, std::string& fileRow)
    {
        std::vector<std::string> rows = test::ListingRows(doc, (dir_ / name).string(), fileRow);
        EXPECT_FALSE(rows.empty()) << "no listing written";
        return rows;
    }
    // The run's data listed, saved by File > Save As as a text file and imported by File >
    // Import Text File into a fresh window: that window's listing is the run's row for row.
    // The imported data, for further checks.
    std::unique_ptr<CLbDoc> ExpectImportListsAsRun(int technique)
    {
        std::string runName, importedName;
        const std::vector<std::string> run = Listing(*doc_, "run-listing.txt", runName);

        platform::ScriptedHost host;
        host.Install();
        const std::string text = (dir_ / "run.txt").string();
        host.AnswerSaveFile(text, 1); // type Text
        doc_->OnSave();
        EXPECT_TRUE(fs::exists(text)) << "Save As wrote no text file";

        auto imported = std::make_unique<CLbDoc>();
        EXPECT_TRUE(imported->AllocateDataArrays(size_t(g_nDataLength)));
        imported->m_nModel = doc_->m_nModel;
        boxes_.boxes.clear();
        host.AnswerOpenFile({text});
        imported->OnImportTextFile();
        for (const auto& box : boxes_.boxes) ADD_FAILURE() << "message: " << box.text;
        if (imported->m_presentParams.m_nPointCount < 1) {
            ADD_FAILURE() << "the import read no data";
            return imported;
        }
        const std::vector<std::string> back = Listing(*imported, "imported-listing.txt", importedName);
        EXPECT_EQ(importedName, "File: RUN.TXT");

        // Row by row as the run listed its data.
        EXPECT_EQ(back.size(), run.size());
        int differing = 0;
        for (size_t k = 0; k < std::max(run.size(), back.size()) && differing < 8; ++k) {
            const std::string own = k < run.size() ? run[k] : "(none)";
            const std::string got = k < back.size() ? back[k] : "(none)";
            if (own != got && !RightlyDiffers(technique, own, got)) {
                ADD_FAILURE() << "row " << k << ": run \"" << own << "\", imported \"" << got << "\"";
                ++differing;
            }
        }
        return imported;
    }
    fs::path dir_;
    int seconds_ = 0;
};

class ImportListingOfChooser : public ImportListingTest, public ::testing::WithParamInterface<int> {};

TEST_P(ImportListingOfChooser, TheImportedListingListsAsTheRunsOwn)
{
    const int t = GetParam();
    if (const char* why = NoDataToList(t)) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(Begin(std::to_string(t), test::ShortRunInstrument()));
    OnInstrument(1, [t](emulator::Instrument& i) { test::PrepareShortRunInstrument(i, t); });
    test::SetUpShortRun(*doc_, t);
    ASSERT_EQ(RunOnce(), 1);
    ASSERT_GE(doc_->m_presentParams.m_nPointCount, 4) << "the run made no data";
    ExpectImportListsAsRun(t);
}

INSTANTIATE_TEST_SUITE_P(Chooser, ImportListingOfChooser, ::testing::ValuesIn(test::ChooserTechniques()),
                         [](const ::testing::TestParamInfo<int>& i) { return "technique" + std::to_string(i.param); });

// The option table: each row's run listed, saved as text and imported lists as the run's own.
class ImportListingOfOption : public ImportListingTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ImportListingOfOption, TheImportedListingListsAsTheRunsOwn)
{
    const test::RunOption& o = test::RunOptions().rows[GetParam()];
    if (const char* fault = test::PendingFault(kPendingMends, o.name)) GTEST_SKIP() << "pending: " << fault;
    const int t = o.technique;
    ASSERT_NO_FATAL_FAILURE(Begin(o.name, test::ShortRunInstrument()));
    OnInstrument(1, [t](emulator::Instrument& i) { test::PrepareShortRunInstrument(i, t); });
    test::SetUpShortRun(*doc_, t);
    {
        platform::ScriptedHost host;
        host.Install();
        std::string why;
        ASSERT_TRUE(test::ApplyRunOption(o, *doc_, host, why)) << why;
    }
    boxes_.boxes.clear();
    ASSERT_EQ(RunOnce(), 1);
    ASSERT_GE(doc_->m_presentParams.m_nPointCount, 4) << "the run made no data";
    std::string name;
    const std::vector<std::string> run = Listing(*doc_, "own-listing.txt", name);
    const auto imported = ExpectImportListsAsRun(t);
    if (imported->m_presentParams.m_nPointCount > 0)
        for (const std::string& c : test::ZeroColumnsNotInRun(run, Listing(*imported, "back-listing.txt", name)))
            ADD_FAILURE() << "the import shows " << c << " as 0 at every point";
    EXPECT_EQ(imported->m_presentParams.m_bSecondChannel, doc_->m_presentParams.m_bSecondChannel);
}

INSTANTIATE_TEST_SUITE_P(Options, ImportListingOfOption, ::testing::ValuesIn(test::RunOptionIndexes()),
                         test::RunOptionName);

// A chronopotentiometry run that holds the potential at each limit lists its hold currents
// under their own times, from the first interval on; the import takes their step from those
// rows, so the imported data list the same hold times, and keep them after Save and Open.
TEST_F(ImportListingTest, AChronopotentiometryWithHoldCurrentsKeepsItsHoldTimes)
{
    // An RC cell whose potential ramps at I/C = 1 V/s: each segment reaches its limit.
    emulator::EmulatorOptions cell;
    cell.timeScale = 100.0;
    cell.cell.ru = 100.0;
    cell.cell.r = 1e12;
    cell.cell.c = 1e-5;
    ASSERT_NO_FATAL_FAILURE(Begin("cp-holds", cell));
    test::SetUpCpWithHolds(*doc_, Params(TECH_CP), 1e-5f);
    ASSERT_EQ(RunOnce(), 1);
    const int holds = doc_->m_presentParams.m_nExtraPoints;
    ASSERT_EQ(holds, 30); // 0.2 s and 0.1 s at 10 ms
    const auto imported = ExpectImportListsAsRun(TECH_CP);
    const ParamSet& q = imported->m_presentParams;
    EXPECT_EQ(q.m_nPointCount, doc_->m_presentParams.m_nPointCount);
    ASSERT_EQ(q.m_nExtraPoints, holds);

    // The hold rows of the imported data's listing: 0.010, 0.020, ... 0.300 s.
    std::string name;
    const std::vector<std::string> rows = Listing(*imported, "imported-listing.txt", name);
    size_t at = 0;
    while (at < rows.size() && rows[at] != "Hold Time/sec, Current/A") ++at;
    ASSERT_LT(at + holds, rows.size()) << "no hold rows";
    for (int j = 0; j < holds; ++j) {
        char time[16];
        std::snprintf(time, sizeof time, "%.3f, ", 0.01 * (j + 1));
        EXPECT_EQ(rows[at + 1 + size_t(j)].rfind(time, 0), 0u) << rows[at + 1 + size_t(j)];
    }

    // Saved and opened again, the data list the same.
    platform::ScriptedHost host;
    host.Install();
    const std::string saved = (dir_ / "imported.bin").string();
    host.AnswerSaveFile(saved, 0);
    imported->OnSave();
    auto reopened = std::make_unique<CLbDoc>();
    ASSERT_TRUE(reopened->AllocateDataArrays(size_t(g_nDataLength)));
    reopened->m_nModel = doc_->m_nModel;
    ASSERT_TRUE(reopened->OnOpenDocument(saved));
    EXPECT_EQ(Listing(*reopened, "reopened-listing.txt", name), rows);
}

} // namespace
} // namespace qrx
