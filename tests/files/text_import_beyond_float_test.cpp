// A data row of a text listing whose number no float holds ("1e3000000000", "4e38") is
// refused with the row's number, in the program's own layout and in the legacy one, as rows
// the arrays cannot take are refused: no point is taken, and no such number reads as 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "document/app_settings.h"
#include "files/data_file_rec.h"
#include "files/text_fixture.h"
#include "platform/scripted/scripted_host.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

class TextImportBeyondFloat : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root && *root ? root : "/tmp") / "files" / "text_import_beyond_float";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = g_appSettings;
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_strDataFolder = dir_.string();
    }
    void TearDown() override { g_appSettings = saved_; }

    std::unique_ptr<CDataFileRec> Import(const std::string& bytes, int* result)
    {
        std::ofstream(dir_ / "in.txt", std::ios::binary) << bytes;
        auto rec = std::make_unique<CDataFileRec>(6000);
        rec->m_bLoading = 1;
        *result = rec->ImportTextFile((dir_ / "in.txt").string());
        return rec;
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    CAppSettings saved_;
};

std::string Own(const std::string& rows)
{
    return test::Crlf("Mar. 7, 2026   09:05:02\nCyclic Voltammetry\nFile: C:\\DATA\\X.BIN\n\nInit E (V) = 0.1\n\n" +
                      rows);
}

std::string Legacy(const std::string& rows)
{
    return test::Crlf("Date: 07 Mar 95\nTime: 09:05:02\nLabel: old run\nCyclic Voltammetry\nfree line\nfree line\n"
                      "\nComments\n##\n" +
                      rows);
}

TEST_F(TextImportBeyondFloat, ARowWithANumberNoFloatHoldsIsRefusedWithItsNumber)
{
    struct Case {
        const char* rows;
        int row; // the data row refused, counted from 1; 0: the rows import
    };
    const Case cases[] = {
        {"0.1, 2\n1e3000000000, 2\n0.3, 4\n", 2},
        {"1e3000000000, 2\n0.2, 3\n", 1},     // the first row, which sets the numbers per row
        {"0.1, 2\n0.2, 3\n-4e38, 4\n", 3},    // beyond a float, within a double
        {"0.1, 2\n0.2, 1e400\n", 2},          // the current
        {"0.1, 2\n0.2, 3.4e38\n", 0},         // within a float
        {"0.1, 2\n1e-3000000000, 3\n", 0},    // too small: a zero
    };
    for (const bool legacy : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(legacy ? "legacy: " : "own: ") + c.rows);
            host_.ClearRecords();
            int result = -1;
            auto rec = Import(legacy ? Legacy(c.rows) : Own(c.rows), &result);
            if (c.row == 0) {
                EXPECT_EQ(result, 1);
                EXPECT_TRUE(host_.MessageBoxes().empty());
                EXPECT_EQ(rec->m_hdr[38], 2);
                continue;
            }
            EXPECT_EQ(result, 0);
            EXPECT_EQ(rec->m_hdr[38], 0);
            ASSERT_EQ(host_.MessageBoxes().size(), 1u);
            EXPECT_EQ(host_.MessageBoxes()[0].request.text,
                      "Not a proper text file.\nData row " + std::to_string(c.row) +
                          " holds a number beyond the range of a float.");
        }
    }
}

} // namespace
} // namespace qrx
