// The interactive impedance plot's source across data files: a file saved while the plot was
// chosen opens with it, a second file replaces the source, and Sim > Mechanism removes it.
#include <gtest/gtest.h>

#include <vtkCubeSource.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/protocol_constants.h"
#include "platform/scripted/scripted_host.h"
#include "plot3d/vtk_zplot_annotation.h"
#include "plot3d/vtk_zplot_source.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

// Saves small impedance spectra through a document, opens them again in another one, and checks
// what becomes of the VTK source behind the interactive plot. The display word written with the
// data travels through the file: 4 brings the plot and its source back on opening, while 1 leaves
// both off. The tests read the document's flags, its generation counter and the bounds cube, whose
// upper x shows which file the source was built from. The host's answers must be queued before the
// save that uses them, and global settings are put back after each test.
class VtkZplotFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        InstallVtkZplotSource();
        const char* root = std::getenv("QRX_TEST_TMP");
        // An unset or empty variable falls back to /tmp. The folder is then emptied, so files of
        // an earlier run cannot stand in for ones this test failed to save.
        dir_ = fs::path(root && *root ? root : "/tmp") / "plot3d" / "zplot_files";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = g_appSettings;
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_strDataFolder = dir_.string();
        g_bCircuitEditorMode = 0;
    }
    void TearDown() override
    {
        g_appSettings = saved_;
        g_bCircuitEditorMode = 0;
    }
    std::unique_ptr<CLbDoc> NewDoc()
    {
        auto doc = std::make_unique<CLbDoc>();
        EXPECT_TRUE(doc->AllocateDataArrays(size_t(g_nDataLength)));
        doc->m_nModel = kModelNumberWk60;
        return doc;
    }
    // Saves an impedance spectrum of 21 points whose Z' runs from `re0` to re0 + 20 ohm, with
    // the display word `kind`.
    void SaveSpectrum(const std::string& name, float re0, int kind)
    {
        auto doc = NewDoc();
        ParamSet& p = doc->m_presentParams;
        p.m_nTechnique = 14;
        p.m_strTechAbbrev = "IMP";
        p.m_strTechName = "A.C. Impedance";
        p.m_bSourceExperiment = 1;
        const int n = 21;
        p.m_nPointCount = n;
        p.m_fHighFreq = 1e5f;
        p.m_fImpValue = 10;
        p.m_nDisplayMode = kind;
        // The frequencies fall by a tenth of a decade a point, from 1e5 to 1000 Hz at i = 20. Z'
        // fills the first n places of m_pYRaw and Z'' the next n, so Z'' of point 3 is at index
        // 24.
        for (int i = 0; i < n; ++i) {
            doc->m_pXRaw[size_t(i)] = 1e5f * std::pow(10.0f, -float(i) / 10.0f);
            doc->m_pYRaw[size_t(i)] = re0 + float(i);
            doc->m_pYRaw[size_t(n + i)] = -1.0f * float(i);
        }
        p.m_fLowFreq = doc->m_pXRaw[size_t(n - 1)];
        doc->CommitSetupToData();
        doc->PrepareDisplayData();
        // Cleared first, so that the 1 checked after OnSave can come from this save alone.
        doc->m_bDataSaved = 0;
        host_.AnswerSaveFile((dir_ / name).string(), 0);
        doc->OnSave();
        ASSERT_EQ(doc->m_bDataSaved, 1) << host_.LastMessageText();
    }
    bool Open(CLbDoc& doc, const std::string& name)
    {
        // LoadDataFile takes no argument: the path reaches it through this global, which must be
        // set first.
        g_strCurrentDataFile = (dir_ / name).string();
        return doc.LoadDataFile();
    }
    static std::array<double, 6> Bounds(CLbDoc& doc)
    {
        std::array<double, 6> b{};
        // VTK orders bounds as xmin, xmax, ymin, ymax, zmin, zmax, so index 1 in the tests is the
        // upper end of x.
        doc.m_vtkBoundsCube->GetBounds(b.data());
        return b;
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    CAppSettings saved_;
};

TEST_F(VtkZplotFiles, AFileShownInTheInteractivePlotOpensWithItsSourceAndTheNextReplacesIt)
{
    SaveSpectrum("a.bin", 100.0f, 4);
    SaveSpectrum("b.bin", 300.0f, 4);
    SaveSpectrum("plain.bin", 100.0f, 1);

    auto doc = NewDoc();
    ASSERT_TRUE(Open(*doc, "a.bin"));
    EXPECT_EQ(doc->m_bVtkZplotActive, 1);
    ASSERT_EQ(doc->m_bVtkSourceBuilt, 1);
    ASSERT_NE(doc->m_vtkBoundsCube, nullptr);
    // Z' 100..120 and -Z'' 0..20 share one scale.
    EXPECT_DOUBLE_EQ(Bounds(*doc)[1], 120.0);
    const uint32_t generation = doc->m_nVtkSourceGeneration;

    ASSERT_TRUE(Open(*doc, "b.bin"));
    ASSERT_EQ(doc->m_bVtkSourceBuilt, 1);
    // One step and no more: replacing a source counts as a single new generation. The bound then
    // moves to 300 + 20 = 320, which shows that the points are those of the second file.
    EXPECT_EQ(doc->m_nVtkSourceGeneration, generation + 1);
    EXPECT_DOUBLE_EQ(Bounds(*doc)[1], 320.0);

    ASSERT_TRUE(Open(*doc, "plain.bin"));
    EXPECT_EQ(doc->m_bVtkZplotActive, 0);
    EXPECT_EQ(doc->m_bVtkSourceBuilt, 0);
    EXPECT_EQ(doc->m_vtkSource_testing, nullptr);

    // The plain file left no source, so one is built again to give the Mechanism command something
    // to remove.
    ASSERT_TRUE(Open(*doc, "a.bin"));
    ASSERT_EQ(doc->m_bVtkSourceBuilt, 1);
    doc->OnCircuitMechanism();
    EXPECT_EQ(doc->m_bVtkZplotActive, 0);
    EXPECT_EQ(doc->m_bVtkSourceBuilt, 0);
    EXPECT_EQ(doc->m_vtkSource_testing, nullptr);
    EXPECT_EQ(doc->m_vtkBoundsCube, nullptr);
}

// Save As renames the present data: the interactive plot's panel, rebuilt from the document
// when the views are updated, names the file saved, not "Run Unsaved".
TEST_F(VtkZplotFiles, SaveAsGivesThePanelTheNewFileName)
{
    SaveSpectrum("a.bin", 100.0f, 4);
    auto doc = NewDoc();
    ASSERT_TRUE(Open(*doc, "a.bin"));
    ASSERT_EQ(doc->m_bVtkZplotActive, 1);
    doc->SetTitle("Run Unsaved");
    std::vector<std::string> panels;
    // Takes the panel's text at every view update during the save. The test looks at the last one,
    // the text left standing when OnSave returns.
    doc->m_hooks.updateAllViews = [&] { panels.push_back(ZplotAnnotationText(ZplotAnnotationOf(*doc))); };
    host_.AnswerSaveFile((dir_ / "renamed.bin").string(), 0);
    doc->OnSave();
    ASSERT_EQ(doc->m_bDataSaved, 1) << host_.LastMessageText();
    ASSERT_FALSE(panels.empty());
    // The panel shows the name without folder or extension and in capitals: renamed.bin gives
    // RENAMED. The line breaks on both sides make sure that the whole line matches.
    EXPECT_NE(panels.back().find("\nFile: RENAMED\n"), std::string::npos) << panels.back();
}

} // namespace
} // namespace qrx
