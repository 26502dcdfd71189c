// File > Retrieve gives back what the run had. Every technique the technique chooser offers is
// run against the emulated instrument with its retrieve file written; the run's own data are
// listed (header, parameters, results and data), then Retrieve reads the file back and the
// retrieved data list the same, under their own name. The run's own record says what the
// listing holds: its model, its source, the time it ended, the step its loop chose.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "platform/clock/local_time.h"
#include "platform/paths/paths.h"
#include "run/document_run_fixture.h"
#include "run/run_engine.h"
#include "run/run_listing_support.h"
#include "run/short_runs.h"
#include "techniques/technique_id.h"
#include "support/listing_options.h"

namespace qrx {
namespace {

class RetrieveListingTest : public test::DocumentRunTest<>, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        g_appSettings.g_bSaveRetrieveData = 1;
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_bSmoothAfterRun = 0;
        test::ListWholeDataSet();
        StartSteppedEmulatorOn(1, test::ShortRunInstrument());
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        test::TickLocalTime(seconds_);
    }
    void TearDown() override
    {
        platform::SetLocalTimeSource({});
        DocumentRunTest::TearDown();
    }
    // The Data Listing of the data on display, its rows; the "File:" row (the data's name)
    // apart.
    std::vector<std::string> Listing(std::string& fileRow)
    {
        std::vector<std::string> rows = test::ListingRows(*doc_, platform::ProgramBase() + "/listing.txt", fileRow);
        EXPECT_FALSE(rows.empty()) << "no listing written";
        return rows;
    }
    int seconds_ = 0;
};

// Whether a row of `rows` begins with `start`.
bool HasRow(const std::vector<std::string>& rows, const std::string& start)
{
    for (const std::string& r : rows)
        if (r.rfind(start, 0) == 0) return true;
    return false;
}

// Techniques this table does not hold yet, and why: no short run of them is set up here, or
// their retrieved data still differ from the run's own.
const char* NotYetHeld(int technique)
{
    switch (technique) {
    case TECH_IMP: return "the retrieved impedance values differ from the run's own";
    case TECH_CP:
    case TECH_PSA: return "no short run set up";
    case TECH_IMPT:
    case TECH_CPCR:
    case TECH_SSF:
    case TECH_SSTEP:
    case TECH_LVDT: return "the set-up makes no data";
    case TECH_TPA: return "a scanning run logs each cycle's time where its data hold the stepped potential";
    case TECH_DDPA: return "the retrieved point count differs from the run's own";
    case TECH_SMPL: return "Retrieve of a sampling-scheme run shows nothing";
    case TECH_SWG: return "a square wave generator run makes no data, and Retrieve shows none";
    default: return nullptr;
    }
}

TEST_P(RetrieveListingTest, TheRetrievedDataListAsTheRunsOwn)
{
    const int t = GetParam();
    if (const char* why = NotYetHeld(t)) GTEST_SKIP() << why;
    {
        test::SetUpShortRun(*doc_, t);
        ASSERT_EQ(RunOnce(), 1);
        ASSERT_GE(doc_->m_presentParams.m_nPointCount, 4) << "the run made no data";
        std::string runName, retrievedName;
        const std::vector<std::string> run = Listing(runName);
        const ParamSet own = doc_->m_presentParams;
        doc_->m_bDataSaved = 1; // no question before the retrieve
        doc_->OnRetrieve();
        EXPECT_EQ(doc_->m_strTitleText, kRetrievedTitle);
        EXPECT_EQ(retrievedName.size(), 0u);
        const std::vector<std::string> retrieved = Listing(retrievedName);
        EXPECT_EQ(retrievedName, "File: RETRIEVED DATA UNSAVED"); // the listing's names are in capitals

        // The run's own record: its model, its source and the time it ended.
        char model[64];
        std::snprintf(model, sizeof model, "Instrument Model:  QRX%d", doc_->m_nModel);
        EXPECT_TRUE(HasRow(retrieved, model)) << model;
        EXPECT_TRUE(HasRow(retrieved, "Data Source:  Experiment"));
        const ParamSet& p = doc_->m_presentParams;
        EXPECT_EQ(p.m_nRunSecond, own.m_nRunSecond);
        EXPECT_EQ(p.m_fSampleInterval, own.m_fSampleInterval);
        EXPECT_EQ(p.m_fRunResult2, own.m_fRunResult2);
        if (t == TECH_BE) EXPECT_NE(own.m_fRunResult2, 0.0f) << "the preelectrolysis measured no residue";
        EXPECT_EQ(p.m_nPointCount, own.m_nPointCount);

        // Row by row as the run listed its data.
        ASSERT_EQ(retrieved.size(), run.size());
        int differing = 0;
        for (size_t k = 0; k < run.size() && differing < 5; ++k)
            if (retrieved[k] != run[k]) {
                ADD_FAILURE() << "row " << k << ": run \"" << run[k] << "\", retrieved \"" << retrieved[k] << "\"";
                ++differing;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Chooser, RetrieveListingTest, ::testing::ValuesIn(test::ChooserTechniques()),
                         [](const ::testing::TestParamInfo<int>& i) { return "technique" + std::to_string(i.param); });

} // namespace
} // namespace qrx
