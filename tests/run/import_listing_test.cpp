// A run's listing read back by File > Import Text File gives back what the run had. Every
// technique the technique chooser offers is run against the emulated instrument; its data are
// listed (header, parameters, results and data), saved as a text file through File > Save As,
// and that file is imported into a fresh window, whose Data Listing must be the run's own row
// for row, the data's name apart.
#include <gtest/gtest.h>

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
#include "run/short_runs.h"
#include "support/listing_options.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

class ImportListingTest : public test::DocumentRunTest<>, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_bSmoothAfterRun = 0;
        g_appSettings.g_bSaveTextAsWell = 0;
        test::ListWholeDataSet();
        dir_ = fs::path(platform::ProgramBase()) / "import_listing" / std::to_string(GetParam());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        g_appSettings.g_strDataFolder = dir_.string();
        StartSteppedEmulatorOn(1, test::ShortRunInstrument());
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        // Every reading of the clock is a second later: a run ends later than it starts.
        platform::SetLocalTimeSource([this] {
            platform::LocalDateTime t{2026, 3, 7, 14, 5, 0};
            t.second = seconds_++ % 60;
            t.minute += seconds_ / 60;
            return t;
        });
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
        doc.m_strListingPath = (dir_ / name).string();
        EXPECT_EQ(doc.WriteDataListing(1), 1);
        std::ifstream in(doc.m_strListingPath, std::ios::binary);
        std::vector<std::string> rows;
        std::string row;
        while (std::getline(in, row)) {
            if (!row.empty() && row.back() == '\r') row.pop_back();
            if (row.rfind("File:", 0) == 0) fileRow = row;
            else rows.push_back(row);
        }
        return rows;
    }
    fs::path dir_;
    int seconds_ = 0;
};

// Techniques whose short run makes no data to list, and why.
const char* NoDataToList(int technique)
{
    switch (technique) {
    case TECH_CP:
    case TECH_PSA: return "the short run does not end: it waits for a record the instrument never sends";
    case TECH_IMPT:
    case TECH_CPCR:
    case TECH_SSF:
    case TECH_SSTEP:
    case TECH_SWG:
    case TECH_LVDT: return "the short set-up makes no data";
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
// and what the listing computes from them may differ in its last digits: the results, the
// logarithm of the current of a Tafel plot, and the magnitude and phase of an impedance.
const char* RightlyDiffers(int technique, const std::string& run, const std::string& imported)
{
    static constexpr const char* kResults[] = {"ip = ", "Ah = ", "Int = ", "Slp = ", "Ew = ", "iw = ", "Total Q = "};
    for (const char* r : kResults)
        if (run.rfind(r, 0) == 0 && imported.rfind(r, 0) == 0)
            return "a result computed from the points, which the listing gives to four digits";
    if (technique == TECH_TAFEL && Fields(run, 2) == Fields(imported, 2) && run.find(", ") != std::string::npos)
        return "the logarithm of a current that the listing gives to four digits";
    if (technique == TECH_IMP && Fields(run, 3) == Fields(imported, 3) && run.find(", ") != std::string::npos)
        return "the magnitude and phase of an impedance whose parts the listing gives to four digits";
    if (technique == TECH_CA && run == "Sample Interval (s) = 1e-3" && imported == "Sample Interval (s) = 0.001")
        return "the run's interval lies a float step below 1 ms: the listing prints it as 1e-3, read back as 1 ms";
    return nullptr;
}

TEST_P(ImportListingTest, TheImportedListingListsAsTheRunsOwn)
{
    const int t = GetParam();
    if (const char* why = NoDataToList(t)) GTEST_SKIP() << why;
    test::SetUpShortRun(*doc_, t);
    ASSERT_EQ(RunOnce(), 1);
    ASSERT_GE(doc_->m_presentParams.m_nPointCount, 4) << "the run made no data";
    std::string runName, importedName;
    const std::vector<std::string> run = Listing(*doc_, "run-listing.txt", runName);

    // File > Save As, of type Text: the listing beside the data file.
    platform::ScriptedHost host;
    host.Install();
    const std::string text = (dir_ / "run.txt").string();
    host.AnswerSaveFile(text, 1);
    doc_->OnSave();
    ASSERT_TRUE(fs::exists(text)) << "Save As wrote no text file";

    // File > Import Text File into a fresh window.
    auto imported = std::make_unique<CLbDoc>();
    ASSERT_TRUE(imported->AllocateDataArrays(size_t(g_nDataLength)));
    imported->m_nModel = doc_->m_nModel;
    boxes_.boxes.clear();
    host.AnswerOpenFile({text});
    imported->OnImportTextFile();
    for (const auto& box : boxes_.boxes) ADD_FAILURE() << "message: " << box.text;
    ASSERT_GE(imported->m_presentParams.m_nPointCount, 1) << "the import read no data";
    const std::vector<std::string> back = Listing(*imported, "imported-listing.txt", importedName);
    EXPECT_EQ(importedName, "File: RUN.TXT");

    // Row by row as the run listed its data.
    EXPECT_EQ(back.size(), run.size());
    int differing = 0;
    for (size_t k = 0; k < std::max(run.size(), back.size()) && differing < 8; ++k) {
        const std::string own = k < run.size() ? run[k] : "(none)";
        const std::string got = k < back.size() ? back[k] : "(none)";
        if (own != got && !RightlyDiffers(t, own, got)) {
            ADD_FAILURE() << "row " << k << ": run \"" << own << "\", imported \"" << got << "\"";
            ++differing;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chooser, ImportListingTest, ::testing::ValuesIn(test::ChooserTechniques()),
                         [](const ::testing::TestParamInfo<int>& i) { return "technique" + std::to_string(i.param); });

} // namespace
} // namespace qrx
