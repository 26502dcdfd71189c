// Whole Data File Report runs through the dialog against texts written out by hand from the
// report's line formats: a two-species concentration report over a CV, a DPV and a CA data
// file (CR LF on disk, the CA file without a row), and a row for a data file whose path is
// 300 characters long.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "document/app_settings.h"
#include "document/file_io.h"
#include "document/lb_doc.h"
#include "platform/scripted/scripted_host.h"
#include "processing/analysis/report_dialogs.h"
#include "processing/analysis/report_run_fixture.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using namespace report_fixture;
using platform::DialogScript;

class ReportGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        saved_ = g_appSettings;
        g_appSettings.g_bCathodicPositive = 1;
        g_reportMemory = {};
        dir_ = ScratchDir("report_golden");
    }
    void TearDown() override { g_appSettings = saved_; }
    std::string Errors() const
    {
        std::string all;
        for (const auto& m : host_.MessageBoxes()) all += "[" + m.request.caption + "] " + m.request.text + "\n";
        return all;
    }
    // Runs the report over `files` with the dialog filled by `fill`; the report file's bytes.
    std::string Report(const std::vector<std::string>& files, const std::function<void(DialogScript&)>& fill)
    {
        const std::string name = (dir_ / "golden").string();
        host_.AnswerOpenFile(files);
        DialogScript list(IDD_ANALYTICAL_REPORT);
        list.Ok();
        DialogScript s(IDD_DATA_FILE_REPORT);
        s.SetText(IDC_REP_REPORT_NAME, name);
        fill(s);
        s.Click(IDC_REP_REPORT);
        host_.QueueDialog(s);
        host_.QueueDialog(list);
        RunDataFileReport(doc_);
        EXPECT_EQ(Errors(), "");
        return ReadFileBytes(name + ".txt", 1 << 20).value_or("");
    }
    static std::string Padded(const std::string& text, size_t width)
    {
        return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
    }
    platform::ScriptedHost host_;
    CAppSettings saved_;
    fs::path dir_;
    CLbDoc doc_;
};

TEST_F(ReportGolden, ConcentrationsOfTwoSpeciesOverCvDpvAndCa)
{
    // CV: its first segment runs down with a 4e-6 A peak at 0 V and nothing between -0.4 and
    // -0.2 V. DPV: 3e-6 A at 0.05 V and 1e-6 A at -0.3 V. CA: not a reported technique.
    DataSet cv;
    cv.technique = TECH_CV;
    cv.segments = 2;
    cv.peaks = {{{0.0, 4e-6, 0.02}}, {{-0.3, -2e-6, 0.02}}};
    DataSet dpv;
    dpv.peaks = {{{0.05, 3e-6, 0.02}, {-0.3, 1e-6, 0.02}}};
    DataSet ca;
    ca.technique = TECH_CA;
    ca.peaks = {{{0.0, 1e-6, 0.02}}};
    const std::string a = Write(dir_ / "lake cv.bin", cv), b = Write(dir_ / "lake dpv.bin", dpv),
                      c = Write(dir_ / "lake ca.bin", ca);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());

    const std::string text = Report({a, b, c}, [](DialogScript& s) {
        s.SetText(IDC_REP_SPECIES_COUNT, "2")
            .SetText(IDC_REP_SPECIES[0], "Pb")
            .SetText(IDC_REP_EP_FROM[0], "-0.1")
            .SetText(IDC_REP_EP_TO[0], "0.1")
            .SetText(IDC_REP_SLOPE[0], "2")
            .SetText(IDC_REP_INTERCEPT[0], "1e-6")
            .SetText(IDC_REP_SPECIES[1], "Cd")
            .SetText(IDC_REP_EP_FROM[1], "-0.2")
            .SetText(IDC_REP_EP_TO[1], "-0.4")
            .SetText(IDC_REP_SLOPE[1], "0.5")
            .SetText(IDC_REP_INTERCEPT[1], "1e-7")
            .Click(IDC_REP_CONC)
            .SetText(IDC_REP_CONC_UNIT, "ppb")
            .SetText(IDC_REP_HEADER, "Lake survey")
            .SetText(IDC_REP_NOTE, "three files");
    });
    // Pb: (4e-6 - 1e-6) / 2 and (3e-6 - 1e-6) / 2; Cd: (0 - 1e-7) / 0.5 without a peak and
    // (1e-6 - 1e-7) / 0.5.
    const std::string want = "Lake survey\r\n"
                             "\r\n" +
                             std::string(32, ' ') + "Pb              Cd              \r\n" + Padded(a, 32) +
                             ":  1.5000e-006     -2.0000e-007    \r\n" + Padded(b, 32) +
                             ":  1.0000e-006     1.8000e-006     \r\n"
                             "\r\n"
                             "Slope 1 = 2.0000e+000\r\n"
                             "Intercept 1 = 1.0000e-006\r\n"
                             "Slope 2 = 5.0000e-001\r\n"
                             "Intercept 2 = 1.0000e-007\r\n"
                             "Concentration Unit: ppb\r\n"
                             "Note: three files\r\n";
    EXPECT_EQ(text, want);
}

TEST_F(ReportGolden, ThreeHundredCharacterPathGivesAWholeRow)
{
    DataSet dpv;
    dpv.peaks = {{{0.05, 3e-6, 0.02}}};
    // Folders of at most 100 characters each, and a name filling the path to 300.
    fs::path folder = dir_;
    while (folder.string().size() < 180)
        folder /= std::string(std::min<size_t>(100, 180 - folder.string().size()), 'd');
    fs::create_directories(folder);
    const size_t nameLength = 300 - folder.string().size() - 1;
    const fs::path file = folder / (std::string(nameLength - 4, 'n') + ".bin");
    ASSERT_EQ(file.string().size(), 300u);
    const std::string path = Write(file, dpv);
    ASSERT_EQ(path, file.string());

    const std::string text = Report({path}, [](DialogScript& s) {
        s.SetText(IDC_REP_SPECIES[0], "X")
            .SetText(IDC_REP_EP_FROM[0], "0")
            .SetText(IDC_REP_EP_TO[0], "0.1")
            .Click(IDC_REP_CURRENT);
    });
    const std::string want = "Data File Report\r\n"
                             "\r\n" +
                             std::string(32, ' ') + "X               \r\n" + path + ":  3.0000e-006     \r\n";
    EXPECT_EQ(text, want);
    EXPECT_EQ(g_appSettings.g_strDataFolder, folder.string());
}

} // namespace
} // namespace qrx
