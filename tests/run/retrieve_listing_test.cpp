// File > Retrieve gives back what the run had. Every technique the technique chooser offers is
// run against the emulated instrument with its retrieve file written; the run's own data are
// listed (header, parameters, results and data), then Retrieve reads the file back and the
// retrieved data list the same, under their own name. The run's own record says what the
// listing holds: its model, its source, the time it ended, the step its loop chose. The
// retrieved parameters are the run's: every field the technique's dialog copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "emulator/instrument.h"
#include "files/retrieve_fixture.h"
#include "platform/clock/clock.h"
#include "platform/clock/local_time.h"
#include "platform/paths/paths.h"
#include "run/document_run_fixture.h"
#include "run/retrieve_listing_fixture.h"
#include "run/run_engine.h"
#include "run/run_listing_support.h"
#include "run/run_option_rows.h"
#include "run/short_runs.h"
#include "support/listing_options.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

class RetrieveListingTest : public test::RetrieveListingFixture, public ::testing::WithParamInterface<int> {};

using test::HasRow;

// Techniques whose data come back but not every parameter the run used, skipped after their
// data checks with the fault named (none now: Retrieve restores the run's parameters).
const std::vector<test::PendingMend> kPendingParameters = {
};

// Techniques whose runs measure no point by design, and why: Retrieve has nothing to give
// back.
const char* MeasuresNoPoint(int technique)
{
    switch (technique) {
    case TECH_SWG: return "a square wave generator run only alternates the potential: it measures no point";
    case TECH_SSTEP: return "a special step functions run only steps the cell: its loop measures no point";
    default: return nullptr;
    }
}

TEST_P(RetrieveListingTest, TheRetrievedDataListAsTheRunsOwn)
{
    const int t = GetParam();
    if (const char* why = MeasuresNoPoint(t)) GTEST_SKIP() << why;
    {
        OnInstrument(1, [t](emulator::Instrument& i) { test::PrepareShortRunInstrument(i, t); });
        test::SetUpShortRun(*doc_, t);
        ASSERT_EQ(RunOnce(), 1);
        ASSERT_GE(doc_->m_presentParams.m_nPointCount, 4) << "the run made no data";
        std::string runName, retrievedName;
        const std::vector<std::string> run = Listing(runName);
        const ParamSet own = doc_->m_presentParams;
        CParamSmD ownRecord = test::RecordOf(*doc_);
        doc_->m_bDataSaved = 1; // no question before the retrieve
        doc_->OnRetrieve();
        EXPECT_EQ(doc_->m_strTitleText, kRetrievedTitle);
        EXPECT_EQ(doc_->m_strDataFileName, "") << "the retrieved data came from no file";
        const std::vector<std::string> retrieved = Listing(retrievedName);
        EXPECT_EQ(retrievedName, "File: RETRIEVED DATA UNSAVED"); // the listing's names are in capitals

        // The run's own record: its model, its source and the time it ended.
        char model[64];
        std::snprintf(model, sizeof model, "Instrument Model:  QRX%d", doc_->m_nModel);
        EXPECT_TRUE(HasRow(retrieved, model)) << model;
        EXPECT_TRUE(HasRow(retrieved, own.m_bSourceDummy ? "Data Source:  Int Dummy" : "Data Source:  Experiment"));
        const ParamSet& p = doc_->m_presentParams;
        EXPECT_EQ(p.m_nRunSecond, own.m_nRunSecond);
        EXPECT_EQ(p.m_fSampleInterval, own.m_fSampleInterval);
        EXPECT_EQ(p.m_fRunResult2, own.m_fRunResult2);
        if (t == TECH_BE) {
            EXPECT_NE(own.m_fRunResult2, 0.0f) << "the preelectrolysis measured no residue";
        }
        EXPECT_EQ(p.m_nPointCount, own.m_nPointCount);
        EXPECT_EQ(p.m_nExtraPoints, own.m_nExtraPoints);
        if (t == TECH_CP) {
            EXPECT_GT(own.m_nExtraPoints, 0) << "the run held no limit";
        }

        // Row by row as the run listed its data.
        test::ExpectSameRows(run, retrieved);

        // The parameters its dialog copies, as the run had them.
        CParamSmD back = test::RecordOf(*doc_);
        const auto fields = test::RunOptions().fields.find(t);
        if (fields != test::RunOptions().fields.end()) {
            const std::vector<std::string> differing = test::DifferingFields(fields->second, back, ownRecord);
            const char* fault = test::PendingFault(kPendingParameters, "technique" + std::to_string(t));
            if (fault && !differing.empty()) GTEST_SKIP() << "pending: " << fault << ": " << differing.front();
            for (const std::string& f : differing) ADD_FAILURE() << "retrieved " << f << " of the run";
        }
    }
}

// A retrieve file written before the header carried the run record (word 27 is 0) does not
// say which instrument measured: the listing says the model is not known, rather than name a
// model no instrument has or the instrument connected now.
TEST_F(RetrieveListingTest, AnOlderFileListsItsModelAsNotKnown)
{
    test::WordFile f;
    f.Header(TECH_LSV, {{73, test::FloatWord(0.1f)},    // Scan Rate
                        {74, test::FloatWord(0.001f)},  // Incr E
                        {77, test::FloatWord(0.001f)},  // Sample Interval
                        {79, test::FloatWord(1e-4f)}}); // Sensitivity
    for (int k = 0; k < 20; ++k) f.F(-0.1f + 0.001f * float(k)).F(1e-6f * float(k));
    f.WriteTo(platform::RetrievePath());
    doc_->m_bDataSaved = 1;
    doc_->OnRetrieve();
    ASSERT_EQ(doc_->m_presentParams.m_nPointCount, 20);
    std::string fileRow;
    const std::vector<std::string> rows = Listing(fileRow);
    EXPECT_TRUE(HasRow(rows, "Instrument Model:  not known"));
    EXPECT_FALSE(HasRow(rows, "Instrument Model:  QRX"));
    EXPECT_TRUE(HasRow(rows, "Data Source:  Experiment"));
}

// A chronopotentiometry run with hold times keeps its potentials in the first half of its
// buffers and halves them when that half fills. The retrieve file says at how many points the
// run halves them (word 36), written as the loop settles it, so that the file says it while the
// run goes on (a run the program never ended leaves the file so), and at the run's end; Retrieve
// then halves where the run did and gives back the run's points, whatever the data length is
// when it reads them. The run's data length is 1,024 points (750 potentials fill the half of
// 512); Retrieve reads after the setting has grown to 4,096.
TEST_F(RetrieveListingTest, ARunThatHalvesItsPointsComesBackHalvedWhereItHalvedThem)
{
    const int32_t savedLength = g_nDataLength;
    struct Restore {
        int32_t length;
        ~Restore() { g_nDataLength = length; }
    } restore{savedLength};
    g_nDataLength = 1024;
    ASSERT_TRUE(doc_->AllocateDataArrays(size_t(g_nDataLength)));
    OnInstrument(1, [](emulator::Instrument& i) { test::PrepareShortRunInstrument(i, TECH_CP); });
    test::SetUpShortRun(*doc_, TECH_CP);
    doc_->m_presentParams.m_fSampleInterval = 0.002f; // 1.5 s of charging: 750 potentials
    // Word 36 of the file at the retrieve path while the run writes it.
    const std::string path = platform::RetrievePath();
    std::remove(path.c_str());
    std::vector<uint32_t> seen;
    platform::SetEventPump([&] {
        std::ifstream in(path, std::ios::binary);
        uint32_t words[kRetrieveCompactAtWord + 1] = {};
        if (!in.read(reinterpret_cast<char*>(words), sizeof words)) return;
        if (words[kRetrieveRunRecordWord] == uint32_t(kRunRecordStart)) seen.push_back(words[kRetrieveCompactAtWord]);
    });
    ASSERT_EQ(RunOnce(), 1);
    platform::SetEventPump({});
    ASSERT_FALSE(seen.empty()) << "the file was never read while the run wrote it";
    for (uint32_t w : seen) EXPECT_EQ(w, 512u) << "word 36 while the run goes on";
    const ParamSet own = doc_->m_presentParams;
    ASSERT_GT(own.m_fSampleInterval, 0.002f) << "the run did not halve its points";
    ASSERT_GE(own.m_nPointCount, 4);
    ASSERT_GT(own.m_nExtraPoints, 0) << "the run held no limit";
    const std::vector<float> x(doc_->m_pXRaw.begin(), doc_->m_pXRaw.begin() + own.m_nPointCount);
    const std::vector<float> y(doc_->m_pYRaw.begin(), doc_->m_pYRaw.begin() + own.m_nPointCount);
    std::string runName, retrievedName;
    const std::vector<std::string> run = Listing(runName);

    g_nDataLength = 4096;
    ASSERT_TRUE(doc_->AllocateDataArrays(size_t(g_nDataLength)));
    doc_->m_bDataSaved = 1;
    doc_->OnRetrieve();
    const ParamSet& p = doc_->m_presentParams;
    ASSERT_EQ(p.m_nPointCount, own.m_nPointCount);
    EXPECT_EQ(p.m_nExtraPoints, own.m_nExtraPoints);
    EXPECT_EQ(p.m_fSampleInterval, own.m_fSampleInterval);
    for (int32_t i = 0; i < own.m_nPointCount; ++i) {
        ASSERT_EQ(doc_->m_pXRaw[size_t(i)], x[size_t(i)]) << "point " << i;
        ASSERT_EQ(doc_->m_pYRaw[size_t(i)], y[size_t(i)]) << "point " << i;
    }
    test::ExpectSameRows(run, Listing(retrievedName));
}

INSTANTIATE_TEST_SUITE_P(Chooser, RetrieveListingTest, ::testing::ValuesIn(test::ChooserTechniques()),
                         [](const ::testing::TestParamInfo<int>& i) { return "technique" + std::to_string(i.param); });

} // namespace
} // namespace qrx
