// Helpers of the display tests: a document with small data arrays and a message box host
// that records what the document shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/doc_messages.h"
#include "document/lb_doc.h"
#include "platform/ui/message_box.h"
#include "test_support.h"

namespace qrx::test {

class RecordingBoxes : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest& request) override
    {
        texts.push_back(request.text);
        return platform::MbResult::Ok;
    }
    void Beep() override {}
    std::vector<std::string> texts;
};

class DisplayTest : public DocumentTest {
protected:
    static constexpr size_t kLength = 64;

    void SetUp() override
    {
        DocumentTest::SetUp();
        g_bCvTimeDisplay = 0;
        g_fAnalysisResult = 0.0f;
        platform::SetMessageBoxHost(&boxes_);
        SetAppInitialized(true);
        ASSERT_TRUE(doc_.AllocateDataArrays(kLength));
    }
    void TearDown() override
    {
        platform::SetMessageBoxHost(nullptr);
        SetAppInitialized(false);
        g_bCvTimeDisplay = 0;
        DocumentTest::TearDown();
    }

    ParamSet& P() { return doc_.m_presentParams; }
    ParamSet& D() { return doc_.m_displayedParams; }
    // A data set of `n` points of technique `tech` shown in display mode `mode`.
    void Data(int tech, int n, int mode = 0)
    {
        P().m_nTechnique = tech;
        P().m_nPointCount = n;
        P().m_nDisplayMode = mode;
        P().m_fElectrodeArea = 1.0f;
    }
    // The flow of a run or a file load: commit, then prepare.
    void Prepare()
    {
        doc_.CommitSetupToData();
        doc_.PrepareDisplayData();
    }
    int First() { return D().m_nFirstIndex; }
    int Last() { return D().m_nLastIndex; }
    ZeroedFloatArray& X() { return doc_.m_pXDisp; }
    ZeroedFloatArray& Y() { return doc_.m_pYDisp; }
    ZeroedFloatArray& XR() { return doc_.m_pXRaw; }
    ZeroedFloatArray& YR() { return doc_.m_pYRaw; }
    ZeroedFloatArray& Y2R() { return doc_.m_pY2Raw; }

    CLbDoc doc_;
    RecordingBoxes boxes_;
};

} // namespace qrx::test
