// A document with data arrays and the scripted host for the Data Proc command tests, with
// makers of present data and of ".bin" files written as a save writes them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "platform/scripted/scripted_host.h"
#include "processing/commands/proc_dialogs.h"

namespace qrx::test {

class ProcFixture : public ::testing::Test {
public: // the file makers hand the fixture to a filler
    void SetUp() override
    {
        savedLength_ = g_nDataLength;
        savedSettings_ = g_appSettings;
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = std::filesystem::path(root && *root ? root : "/tmp") / "proc_commands" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        MakeDoc(4096);
    }
    void TearDown() override
    {
        doc_.reset();
        g_nDataLength = savedLength_;
        g_appSettings = savedSettings_;
    }

    void MakeDoc(int length)
    {
        g_nDataLength = length;
        doc_ = std::make_unique<CLbDoc>();
        ASSERT_TRUE(doc_->AllocateDataArrays(size_t(length)));
    }

    // Present data of one technique: n points per curve, `curves` curves one after another,
    // x = x0 + dx * (index within the curve), y from the function of (curve, index).
    void Fill(int technique, int n, int curves, float x0, float dx, const std::function<float(int, int)>& y,
              float interval = 0.0f)
    {
        CLbDoc& doc = *doc_;
        ParamSet& p = doc.m_presentParams;
        p.m_nTechnique = technique;
        p.m_bElectrodeOn[0] = 1; // the current is recorded (and stored by a save)
        p.m_nPointCount = n;
        p.m_nFirstIndex = 0;
        p.m_nLastIndex = n;
        p.m_fSampleInterval = interval != 0.0f ? interval : dx;
        p.m_fScanRate = 0.1f;
        p.m_fSegments = 1;
        p.m_nFirstSegment = p.m_nLastSegment = 1;
        for (int c = 0; c < curves; ++c)
            for (int i = 0; i < n; ++i) {
                doc.m_pXRaw[size_t(c * n + i)] = x0 + dx * float(i);
                doc.m_pYRaw[size_t(c * n + i)] = y(c, i);
            }
        doc.m_displayedParams = p;
        std::copy(doc.m_pXRaw.begin(), doc.m_pXRaw.end(), doc.m_pXDisp.begin());
        std::copy(doc.m_pYRaw.begin(), doc.m_pYRaw.end(), doc.m_pYDisp.begin());
    }

    // The present data of `doc` as the bytes a save writes.
    static std::string SavedBytes(const CLbDoc& doc, const std::string& path)
    {
        CDataFileRec rec;
        FillRecordFromDocument(rec, doc, "Ag/AgCl", doc.m_nModel);
        EXPECT_EQ(rec.SaveByName(path), 1);
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Writes a ".bin" file of other present data made by `fill` on a scratch document.
    std::string WriteFile(const std::string& name, const std::function<void(ProcFixture&)>& fill)
    {
        std::unique_ptr<CLbDoc> keep = std::move(doc_);
        MakeDoc(int(keep->m_pXRaw.size()));
        fill(*this);
        const std::string path = (dir_ / name).string();
        SavedBytes(*doc_, path);
        doc_ = std::move(keep);
        g_nDataLength = int(doc_->m_pXRaw.size());
        return path;
    }

    std::string LastMessage() const
    {
        return host_.MessageBoxes().empty() ? "" : host_.MessageBoxes().back().request.text;
    }

    platform::ScriptedHost host_;
    std::unique_ptr<CLbDoc> doc_;
    std::filesystem::path dir_;
    int savedLength_ = 0;
    CAppSettings savedSettings_;
};

} // namespace qrx::test
