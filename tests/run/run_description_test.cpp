// A run's data, described the same on every path: the window's Data Listing of a run is the
// listing of its saved file opened again, also after Interpolation with override; the points
// the run measured keep their times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/test_support.h"
#include "document/lb_doc.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "platform/scripted/scripted_host.h"
#include "processing/commands/override_commands.h"
#include "processing/commands/proc_dialogs.h"
#include "run/document_run_fixture.h"
#include "techniques/technique_id.h"
#include "support/listing_options.h"

namespace qrx {
namespace {

using platform::DialogScript;

class RunDescriptionTest : public test::DocumentRunTest<> {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        if (HasFatalFailure()) return;
        host_.Install();
        platform::SetMessageBoxHost(&boxes_);
        dir_ = test::FreshTempDir();
        test::ListWholeDataSet();
        g_appSettings.g_nTextSigFigures = 4;
        emulator::EmulatorOptions o;
        o.timeScale = 100.0;
        o.cell.ru = 100.0;
        o.cell.r = 9900.0;
        o.cell.c = 1e-6;
        StartInstrument(o);
    }

    // The Data Listing of `doc`, its rows; the file's name left out.
    std::vector<std::string> Listing(CLbDoc& doc) { return test::DataListingRows(doc, (dir_ / "listing.txt").string()); }
    // The present data saved and opened in a document of its own.
    std::unique_ptr<CLbDoc> SavedAndOpened()
    {
        const std::string path = (dir_ / "saved.bin").string();
        CDataFileRec rec;
        FillRecordFromDocument(rec, *doc_, "Ag/AgCl", doc_->m_nModel);
        EXPECT_EQ(rec.SaveByName(path), 1);
        auto opened = std::make_unique<CLbDoc>();
        EXPECT_TRUE(opened->AllocateDataArrays(size_t(g_nDataLength)));
        opened->m_nModel = 0;
        EXPECT_TRUE(opened->OnOpenDocument(path));
        return opened;
    }
    platform::ScriptedHost host_;
    std::filesystem::path dir_;
};

// Amperometric i-t at 1 ms for 12 s and 70 s (the second fills the buffers, which then keep
// every second point), and chronoamperometry: the window lists what the file lists.
// Interpolation x2 with override keeps each measured current at the time it was measured.
TEST_F(RunDescriptionTest, RunsListAsTheirFilesAlsoAfterInterpolation)
{
    const struct {
        const char* name;
        int technique;
        float interval, runTime;
    } cases[] = {
        {"i-t 12 s", TECH_IT, 0.001f, 12.0f},
        {"i-t 70 s", TECH_IT, 0.001f, 70.0f},
        {"CA", TECH_CA, 0.001f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParamSet& p = Params(c.technique);
        p.m_fInitE = 0.0f;
        p.m_fHighE = 0.5f;
        p.m_fLowE = 0.0f;
        p.m_fSegments = 2;
        p.m_fPulseWidth = 1.0f;
        p.m_fInitE = c.technique == TECH_IT ? 0.5f : 0.0f;
        p.m_fSampleInterval = c.interval;
        p.m_fRunTime = c.runTime;
        ASSERT_EQ(RunOnce(), 1) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);
        const int n = doc_->m_presentParams.m_nPointCount;
        ASSERT_GT(n, 100);
        // The run's own record: each point's time and current.
        const std::vector<float> times(doc_->m_pXRaw.begin(), doc_->m_pXRaw.begin() + n);
        const std::vector<float> currents(doc_->m_pYRaw.begin(), doc_->m_pYRaw.begin() + n);
        EXPECT_EQ(test::FirstListingDifference(Listing(*doc_), Listing(*SavedAndOpened())), "");

        host_.QueueDialog(DialogScript(kInsertDialogId).Check(kIdProcOverride, 1).Select(kIdInsertDensity, 0).Ok());
        doc_->OnInterpolation();
        ASSERT_EQ(doc_->m_presentParams.m_nPointCount, 2 * n);
        const std::vector<std::string> window = Listing(*doc_);
        const std::unique_ptr<CLbDoc> opened = SavedAndOpened();
        EXPECT_EQ(test::FirstListingDifference(window, Listing(*opened)), "");
        // Each measured point lies, with its current, at its own time in the reopened data.
        const float* x = opened->m_pXRaw.data();
        const float* y = opened->m_pYRaw.data();
        const float step = times[1] - times[0];
        float largest = 0.0f;
        for (float v : currents) largest = std::max(largest, std::fabs(v));
        for (int i = 0; i < n; i += std::max(1, n / 50)) {
            const float* at = std::min_element(x, x + 2 * n, [&](float a, float b) {
                return std::fabs(a - times[size_t(i)]) < std::fabs(b - times[size_t(i)]);
            });
            // Within a quarter step: the times a reader accumulates step by step in single precision.
            ASSERT_NEAR(*at, times[size_t(i)], 0.25f * step) << "point " << i;
            EXPECT_NEAR(y[at - x], currents[size_t(i)], 1e-3f * std::fabs(currents[size_t(i)]) + 1e-5f * largest) << "point " << i;
        }
    }
}

// Differential pulse amperometry with the second current on ("i2on": E2, i2 and the second
// channel): the run keeps the second channel's current at every point, and its saved file
// opened again lists it, and the first channel's, as the run did.
TEST_F(RunDescriptionTest, DpaWithTheSecondCurrentListsItAfterSaveAndOpen)
{
    ParamSet& p = Params(TECH_DPA);
    const float e[3] = {0.0f, 0.2f, 0.4f}, t[3] = {0.04f, 0.03f, 0.03f};
    for (int k = 0; k < 3; ++k) {
        p.m_fStepE[k] = e[k];
        p.m_fStepT[k] = t[k];
    }
    p.m_fSegments = 25;
    p.m_bSecondI = p.m_bSecondChannel = p.m_bElectrodeOn[1] = 1;
    p.m_fSubtEOn = 0.3f; // the second electrode's potential
    p.m_nSensIndex2 = 3;
    p.m_fSensitivity2 = 1e-4f;
    ASSERT_EQ(RunOnce(), 1) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);
    const int n = doc_->m_presentParams.m_nPointCount;
    ASSERT_EQ(n, 25);
    EXPECT_EQ(doc_->m_presentParams.m_bDpaDual, 1);
    for (int i = 0; i < n; ++i) ASSERT_NE(doc_->m_pYRaw[size_t(n + i)], 0.0f) << "i2 of point " << i;
    const std::vector<std::string> run = Listing(*doc_);
    const std::unique_ptr<CLbDoc> opened = SavedAndOpened();
    EXPECT_EQ(opened->m_presentParams.m_bDpaDual, 1);
    EXPECT_EQ(opened->m_presentParams.m_bSecondChannel, 1);
    for (int i = 0; i < n; ++i) ASSERT_EQ(opened->m_pYRaw[size_t(n + i)], doc_->m_pYRaw[size_t(n + i)]) << "point " << i;
    EXPECT_EQ(test::FirstListingDifference(run, Listing(*opened)), "");
}

} // namespace
} // namespace qrx
