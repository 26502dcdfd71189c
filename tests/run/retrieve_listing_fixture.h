// The run tables that follow a run's data through File > Retrieve: a document on the emulated
// instrument of the short runs with the retrieve file written, the whole data set listed, the
// local time ticking; the listing read back as rows, and two listings compared row by row.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/serial_link.h"
#include "platform/clock/local_time.h"
#include "platform/paths/paths.h"
#include "run/document_run_fixture.h"
#include "run/run_listing_support.h"
#include "run/short_runs.h"
#include "support/listing_options.h"

namespace qrx::test {

class RetrieveListingFixture : public DocumentRunTest<> {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        g_appSettings.g_bSaveRetrieveData = 1;
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_bSmoothAfterRun = 0;
        ListWholeDataSet();
        StartSteppedEmulatorOn(1, ShortRunInstrument());
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        TickLocalTime(seconds_);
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
        std::vector<std::string> rows = ListingRows(*doc_, platform::ProgramBase() + "/listing.txt", fileRow);
        EXPECT_FALSE(rows.empty()) << "no listing written";
        return rows;
    }
    int seconds_ = 0;
};

// Whether a row of `rows` begins with `start`.
inline bool HasRow(const std::vector<std::string>& rows, const std::string& start)
{
    for (const std::string& r : rows)
        if (r.rfind(start, 0) == 0) return true;
    return false;
}

// The rows of a retrieved listing against the run's own, row by row (the first five that
// differ are reported).
inline void ExpectSameRows(const std::vector<std::string>& run, const std::vector<std::string>& retrieved)
{
    EXPECT_EQ(retrieved.size(), run.size());
    int differing = 0;
    for (size_t k = 0; k < std::min(run.size(), retrieved.size()) && differing < 5; ++k)
        if (retrieved[k] != run[k]) {
            ADD_FAILURE() << "row " << k << ": run \"" << run[k] << "\", retrieved \"" << retrieved[k] << "\"";
            ++differing;
        }
}

} // namespace qrx::test
