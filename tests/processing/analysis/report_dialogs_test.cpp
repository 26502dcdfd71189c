// Analysis > Data File Report on the scripted host: Save and Read of ".rep" definitions
// through the dialog, wrong files refused with the dialog unchanged, and a report run over a
// CV, a DPV and a CA file written as CR LF text and shown in the "Analytical Report" window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document/app_settings.h"
#include "document/file_io.h"
#include "document/lb_doc.h"
#include "platform/paths/paths.h"
#include "platform/scripted/scripted_host.h"
#include "processing/analysis/report_dialogs.h"
#include "processing/analysis/report_files.h"
#include "processing/analysis/report_run_fixture.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using namespace report_fixture;
using platform::DialogScript;

// Drives the report dialog through queued answers: file choices, message boxes and dialog scripts
// are laid down first, and RunDataFileReport then uses them up. Each test works in a scratch
// folder.
class ReportDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        // The settings are global and a report changes them, the data folder for one, so they are
        // saved here and put back in TearDown.
        saved_ = g_appSettings;
        g_appSettings.g_bCathodicPositive = 1;
        // The dialog's remembered entries are global too. Clearing them makes each test start from
        // the defaults, whatever ran before.
        g_reportMemory = {};
        dir_ = ScratchDir("report_dialogs");
    }
    void TearDown() override { g_appSettings = saved_; }
    // Joins the captions and texts of the recorded message boxes, so a comparison with an empty
    // string also prints any unexpected message when it fails.
    std::string Errors() const
    {
        std::string all;
        for (const auto& m : host_.MessageBoxes()) all += "[" + m.request.caption + "] " + m.request.text + "\n";
        return all;
    }
    platform::ScriptedHost host_;
    CAppSettings saved_;
    fs::path dir_;
    CLbDoc doc_;
};

TEST_F(ReportDialogs, SaveAndReadADefinition)
{
    // The name is given without an extension, and the file is looked for as lake.rep below, so
    // Save has to add it.
    host_.AnswerSaveFile((dir_ / "lake").string());
    DialogScript s(IDD_DATA_FILE_REPORT);
    s.SetText(IDC_REP_SPECIES[0], "Pb")
        .SetText(IDC_REP_SPECIES[1], "Cd")
        .SetText(IDC_REP_EP_FROM[1], "-0.7")
        .SetText(IDC_REP_EP_TO[1], "-0.5")
        .SetText(IDC_REP_SLOPE[1], "2.5")
        .SetText(IDC_REP_SPECIES_COUNT, "2")
        .Select(IDC_REP_PEAK_SHAPE, 2)
        .Select(IDC_REP_DATA_TYPE, 1)
        .SetText(IDC_REP_HEADER, std::string(255, 'h'))
        .SetText(IDC_REP_NOTE, "note")
        .Click(IDC_REP_SAVE)
        .Cancel();
    host_.QueueDialog(s);
    RunDataFileReport(doc_);
    EXPECT_EQ(Errors(), "");
    // The second argument limits the read to 65536 bytes. The result is checked before it is
    // dereferenced.
    const auto bytes = ReadFileBytes((dir_ / "lake.rep").string(), 1 << 16);
    ASSERT_TRUE(bytes);
    ReportFileContent c;
    ASSERT_EQ(ParseReportFile(*bytes, c), DefinitionReadStatus::Ok);
    EXPECT_EQ(c.species, 2);
    EXPECT_EQ(c.peakShape, 2);
    EXPECT_EQ(c.dataType, 1);
    // An exact comparison works here because the typed text and the literal both become the same
    // float.
    EXPECT_EQ(c.epFrom[1], -0.7f);
    EXPECT_EQ(c.slope[1], 2.5f);
    EXPECT_EQ(c.texts[kRepSpecies2], "Cd");
    EXPECT_EQ(c.texts[kRepHeader], std::string(255, 'h'));

    // Read: a calibration file and a text file are refused and change nothing; the
    // definition under a capital extension is taken.
    fs::copy_file(dir_ / "lake.rep", dir_ / "LAKE2.REP");
    // Only the first byte differs from the definition just saved, so a refusal can rest on nothing
    // else in the content.
    std::string wrongId = *bytes;
    wrongId[0] = 100;
    std::ofstream(dir_ / "cal.rep", std::ios::binary) << wrongId;
    // Drops the records of the first run, so that Errors() lists only what the reads below
    // produce.
    host_.ClearRecords();
    // The three answers are used in this order, one for each click on Read. The test never writes
    // x.txt, yet the message expected for it is the same as for the wrong first byte.
    host_.AnswerOpenFile({(dir_ / "cal.rep").string()});
    host_.AnswerOpenFile({(dir_ / "x.txt").string()});
    host_.AnswerOpenFile({(dir_ / "LAKE2.REP").string()});
    std::string afterBad, name2, header, count;
    DialogScript r(IDD_DATA_FILE_REPORT);
    // The typed name is a marker: it must survive the two refused reads and give way to "Cd" from
    // the file at the third.
    r.SetText(IDC_REP_SPECIES[1], "mine")
        .Click(IDC_REP_READ)
        .Click(IDC_REP_READ)
        .Do([&](platform::Dialog& d) { afterBad = d.GetItemText(IDC_REP_SPECIES[1]); })
        .Click(IDC_REP_READ)
        .Do([&](platform::Dialog& d) {
            name2 = d.GetItemText(IDC_REP_SPECIES[1]);
            header = d.GetItemText(IDC_REP_HEADER);
            count = d.GetItemText(IDC_REP_SPECIES_COUNT);
        })
        .Cancel();
    host_.QueueDialog(r);
    RunDataFileReport(doc_);
    // Exactly two messages: the third read, of LAKE2.REP, adds none.
    EXPECT_EQ(Errors(), "[Data File Report Error] Not a report file.\n[Data File Report Error] Not a report file.\n");
    EXPECT_EQ(afterBad, "mine");
    EXPECT_EQ(name2, "Cd");
    EXPECT_EQ(header, std::string(255, 'h'));
    EXPECT_EQ(count, "2");
}

TEST_F(ReportDialogs, ReportOverThreeFiles)
{
    DataSet cv;
    cv.technique = TECH_CV;
    cv.segments = 2;
    // One peak list for each segment, position and height leading each entry. Both peaks lie
    // inside the window used below, so only the choice of segment decides between 4e-6 and -2e-6.
    cv.peaks = {{{0.0, 4e-6, 0.02}}, {{0.1, -2e-6, 0.02}}};
    DataSet dpv;
    dpv.peaks = {{{0.05, 3e-6, 0.02}}};
    DataSet ca;
    ca.technique = TECH_CA;
    const std::string a = Write(dir_ / "a cv.bin", cv), b = Write(dir_ / "b.bin", dpv), c = Write(dir_ / "c.bin", ca);
    // An empty path means that the file could not be written, and the report would then have
    // nothing to read.
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());

    const std::string reportName = (dir_ / "survey").string();
    // A single answer with three paths, as from one file dialog with several files selected.
    host_.AnswerOpenFile({a, b, c});
    std::string shown;
    DialogScript list(IDD_ANALYTICAL_REPORT);
    // The report window's text is copied while the window is open, for the comparison with the
    // file.
    list.Do([&](platform::Dialog& d) { shown = d.GetItemText(IDC_LISTREP_TEXT); }).Ok();
    DialogScript s(IDD_DATA_FILE_REPORT);
    // The window is entered from 0.2 down to -0.2, so the reversed order is covered as well. The
    // unit is filled in although a current report must leave it out.
    s.SetText(IDC_REP_SPECIES[0], "X")
        .SetText(IDC_REP_EP_FROM[0], "0.2")
        .SetText(IDC_REP_EP_TO[0], "-0.2")
        .Click(IDC_REP_CURRENT)
        .SetText(IDC_REP_CONC_UNIT, "ppb")
        .SetText(IDC_REP_REPORT_NAME, reportName)
        .SetText(IDC_REP_NOTE, "end")
        .Click(IDC_REP_REPORT);
    // The scripts are queued in the order in which the dialogs open: the report definition first,
    // then the window that its Report button brings up.
    host_.QueueDialog(s);
    host_.QueueDialog(list);
    RunDataFileReport(doc_);
    EXPECT_EQ(Errors(), "");
    const auto text = ReadFileBytes(reportName + ".txt", 1 << 16);
    ASSERT_TRUE(text);
    // File and window must hold the same bytes, line ends included.
    EXPECT_EQ(*text, shown);
    // Header, column line, a row for the CV (segment 1: 4e-6) and the DPV (3e-6), none for
    // the CA file, no unit line, the note after one empty line; CR LF throughout.
    const std::string pad = std::string(32 - std::min<size_t>(32, a.size()), ' ');
    // Guards the fixed positions below: a much shorter text would make size() - 13 wrap around.
    ASSERT_GE(text->size(), 60u);
    EXPECT_EQ(text->substr(0, 20), "Data File Report\r\n\r\n");
    // The line break in front ties the path to the start of a row. Only the first two digits are
    // compared, because the height is measured from the curve and need not be exactly 4e-6.
    EXPECT_NE(text->find("\r\n" + a + pad + ":  4.0"), std::string::npos) << *text;
    EXPECT_NE(text->find("\r\n" + b + std::string(32 - std::min<size_t>(32, b.size()), ' ') + ":  3.0"),
              std::string::npos)
        << *text;
    EXPECT_EQ(text->find(c), std::string::npos);
    EXPECT_EQ(text->find("ppb"), std::string::npos);
    // The 13 characters are two line ends of 2 each and the 9 of "Note: end", so nothing follows
    // the note.
    EXPECT_EQ(text->substr(text->size() - 13), "\r\nNote: end\r\n");
    EXPECT_EQ(g_appSettings.g_strDataFolder, dir_.string());
    // The click on the Current button is remembered as data type 1 for the next opening.
    EXPECT_EQ(g_reportMemory.reportDataType, 1);
}

// A report without a name, confirmed, goes to temp.txt in the program base, not into the
// folder the program happened to start in.
TEST_F(ReportDialogs, AnUnnamedReportGoesToTheProgramBase)
{
    DataSet dpv;
    dpv.peaks = {{{0.05, 3e-6, 0.02}}};
    const std::string a = Write(dir_ / "d.bin", dpv);
    ASSERT_FALSE(a.empty());
    const fs::path inBase = fs::path(platform::ProgramBase()) / "temp.txt";
    // Removes a leftover from an earlier run, so that a file found afterwards was written by this
    // one.
    fs::remove(inBase);
    // The working folder may already hold a temp.txt of its own, so its presence is compared
    // before and after. This needs a working folder other than the program base.
    const bool hereBefore = fs::exists(fs::current_path() / "temp.txt");

    // Yes continues the run without a name; the answer must be queued before the dialog starts.
    host_.AnswerMessageBox(platform::MbResult::Yes); // "Report name is not given, ..."
    host_.AnswerOpenFile({a});
    std::string shown;
    DialogScript list(IDD_ANALYTICAL_REPORT);
    list.Do([&](platform::Dialog& d) { shown = d.GetItemText(IDC_LISTREP_TEXT); }).Ok();
    DialogScript s(IDD_DATA_FILE_REPORT);
    s.SetText(IDC_REP_SPECIES[0], "X").SetText(IDC_REP_EP_FROM[0], "0.2").SetText(IDC_REP_EP_TO[0], "-0.2");
    s.Click(IDC_REP_CURRENT).SetText(IDC_REP_REPORT_NAME, "").Click(IDC_REP_REPORT);
    host_.QueueDialog(s);
    host_.QueueDialog(list);
    RunDataFileReport(doc_);
    // Exactly one box is expected, the question about the name. The check also protects the index
    // on the next line.
    ASSERT_EQ(host_.MessageBoxes().size(), 1u) << Errors();
    EXPECT_EQ(host_.MessageBoxes()[0].request.text,
              "Report name is not given, Report will not be saved.\nDo you still want to continue?");
    const auto text = ReadFileBytes(inBase.string(), 1 << 16);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, shown);
    EXPECT_EQ(fs::exists(fs::current_path() / "temp.txt"), hereBefore);
    // The report lies in the program base and not in the scratch folder, so the test removes it
    // itself.
    fs::remove(inBase);
}

} // namespace
} // namespace qrx
