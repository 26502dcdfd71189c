// Annotations through File > Save As and File > Open: the three labels of a saved CV are
// drawn in the reopened document's plot at their places and angles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/protocol_constants.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

TEST(AnnotationFile, ThreeLabelsSurviveSaveAndOpen)
{
    platform::ScriptedHost host;
    host.Install();
    const char* root = std::getenv("QRX_TEST_TMP");
    const fs::path dir = fs::path(root && *root ? root : "/tmp") / "view" / "annotation_file";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const CAppSettings saved = g_appSettings;
    g_appSettings.g_bOverrideWarning = 0;
    g_appSettings.g_strDataFolder = dir.string();

    struct Label {
        float x, y;
        int rotation;
        const char* text;
    };
    const Label labels[] = {
        {-0.1f, 2e-7f, 0, "Fe(III)/Fe(II)"}, {0.2f, -5e-7f, 45, "shoulder"}, {0.4f, 0.0f, 90, "Ox"}};
    {
        CLbDoc doc;
        ASSERT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
        doc.m_nModel = kModelNumberWk60;
        ParamSet& p = doc.m_presentParams;
        p.m_nTechnique = 0;
        p.m_strTechAbbrev = "CV";
        p.m_nPointCount = 100;
        p.m_fInitE = p.m_fLowE = -0.2f, p.m_fHighE = 0.5f;
        p.m_fInitPN = 1, p.m_fSampleInterval = 0.014f, p.m_fScanRate = 0.1f;
        p.m_nFirstSegment = 1, p.m_nLastSegment = 2;
        for (int i = 0; i < 100; ++i) {
            doc.m_pXRaw[size_t(i)] = i < 50 ? -0.2f + 0.014f * float(i) : 0.5f - 0.014f * float(i - 50);
            doc.m_pYRaw[size_t(i)] = 1e-8f * float(i % 50);
        }
        doc.m_textLabels.count = 3;
        for (int i = 0; i < 3; ++i) {
            doc.m_textLabels.a[i] = 0; // the plot kind it belongs to
            doc.m_textLabels.b[i] = float(labels[i].rotation);
            doc.m_textLabels.c[i] = labels[i].x;
            doc.m_textLabels.d[i] = labels[i].y;
            doc.m_textLabels.text[i] = labels[i].text;
        }
        doc.CommitSetupToData();
        doc.PrepareDisplayData();
        doc.m_bDataSaved = 0;
        host.AnswerSaveFile((dir / "labels.bin").string(), 0);
        doc.OnSave();
        ASSERT_EQ(doc.m_bDataSaved, 1) << host.LastMessageText();
    }

    CLbDoc doc;
    ASSERT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
    doc.m_nModel = kModelNumberWk60;
    ASSERT_TRUE(doc.OnOpenDocument((dir / "labels.bin").string())) << host.LastMessageText();
    ASSERT_EQ(doc.m_textLabels.count, 3);

    platform::RecordingViewSurface surface({800, 600});
    CLbView view(doc);
    view.Attach(&surface);
    view.m_ptPlotOrg = {0, 600};
    view.m_szPlotExt = {800, 600};
    view.m_fXMin = -0.2f, view.m_fXMax = 0.5f, view.m_fYMin = -1e-6f, view.m_fYMax = 1e-6f;
    doc.m_nPlotKind = 0;
    {
        auto dc = surface.GetDC();
        view.DrawInsertedTexts(*dc);
    }
    std::vector<const platform::GfxRecord*> texts;
    for (const platform::GfxRecord& r : surface.Recorder().Records())
        if (r.kind == platform::GfxRecord::Kind::Text) texts.push_back(&r);
    ASSERT_EQ(texts.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[size_t(i)]->text.text, labels[i].text);
        EXPECT_EQ(texts[size_t(i)]->logical[0].x, view.XValueToPixel(labels[i].x)) << i;
        EXPECT_EQ(texts[size_t(i)]->logical[0].y, view.YValueToPixel(labels[i].y)) << i;
        EXPECT_EQ(texts[size_t(i)]->text.font.desc.escapement, 10 * labels[i].rotation) << i;
    }
    g_appSettings = saved;
}

} // namespace
} // namespace qrx
