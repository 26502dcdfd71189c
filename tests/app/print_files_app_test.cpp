// File > Print Multiple Files in the running program (scripted host): each chosen file is
// one print job of the active plot view, printed here to PDF files, headed with the file's
// name and drawn at the printer's resolution; a cancelled print dialog ends the series.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/app_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "commands/command_ids.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "link/protocol_constants.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "support/small_cv.h"

namespace qrx {
namespace {

using platform::GfxRecord;

// Runs the multiple-file print command in a whole CLbApp whose file, print and message dialogs
// take answers queued beforehand. SetUp loads a 60-point CV as the present data; a test then
// writes more CVs with SaveCv, queues its answers, executes the command and reads the outcome from
// the recorded jobs, the recorded dialog settings or the PDF bytes on disk. The answers must be
// queued before ExecuteCommand, which goes through the whole series before it returns. The printed
// files hold 100 points or more, so a count of 60 afterwards shows that the document is back on
// its own data.
class PrintFilesApp : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        host_.Install();
        app_ = std::make_unique<CLbApp>();
        ASSERT_TRUE(app_->InitInstance({}));
        SaveCv("present.bin", 60, 1.0f);
        host_.AnswerOpenFile({Path("present.bin")}, 0);
        Frame().ExecuteCommand(ID_FILE_OPEN);
        doc_ = app_->GetActiveLbDoc();
        // A fatal failure in SetUp keeps the test body from running, so the tests use doc_ without
        // a null check.
        ASSERT_NE(doc_, nullptr);
        ASSERT_EQ(doc_->m_displayedParams.m_nPointCount, 60);
        g_appSettings.g_bPrintParams = 1;
        g_appSettings.g_bPrintHeader = 1;
        // 13200 / 1200 = 11 and 10200 / 1200 = 8.5, a landscape page in inches; the last value is
        // the 12.5 that the pen width check relies on.
        host_.SetPrintPage(platform::DeviceCaps{13200, 10200, 1200, 1200, true, 1200.0 / 96.0});
    }
    void TearDown() override
    {
        // Destroyed here while host_ still exists; doc_ dangles from this point on.
        app_.reset();
        ShellTest::TearDown();
    }
    platform::MainFrame& Frame() { return app_->MainFrame()->Frame(); }

    // A CV of `n` points whose current is `scale` microamperes times sin(6 e).
    void SaveCv(const std::string& name, int n, float scale)
    {
        // A document of its own, so that writing a file leaves the present data in doc_ untouched.
        CLbDoc doc;
        ASSERT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
        test::FillSmallCv(doc, n, -0.3f, 0.5f, [scale](float, float e) { return scale * 1e-6f * std::sin(6.0f * e); });
        CDataFileRec rec;
        FillRecordFromDocument(rec, doc, "", kModelNumberWk60);
        ASSERT_EQ(rec.SaveByName(Path(name)), 1);
    }
    // Compares the whole text of a record, so "File: cv1" is not found in a heading that reads
    // "File: cv1.bin".
    static bool HasText(const platform::RecordingBackend& job, const std::string& text)
    {
        for (const GfxRecord& r : job.Records())
            if (r.kind == GfxRecord::Kind::Text && r.text.text == text) return true;
        return false;
    }
    // A file that is missing gives an empty string, which then fails the "%PDF-" checks.
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    platform::ScriptedHost host_;
    std::unique_ptr<CLbApp> app_;
    CLbDoc* doc_ = nullptr;
};

TEST_F(PrintFilesApp, TwoFilesGiveTwoJobsAndTwoPdfFilesHeadedWithTheirNames)
{
    SaveCv("cv1.bin", 200, 2.0f);
    SaveCv("cv2.bin", 300, 3.0f);
    for (const char* pdf : {"cv1.pdf", "cv2.pdf"}) {
        platform::PrintSettings toFile;
        toFile.outputFile = Path(pdf);
        host_.AnswerPrintDialog(true, toFile);
    }
    const size_t jobsBefore = host_.PrintJobs().size();
    host_.AnswerOpenFile({Path("cv1.bin"), Path("cv2.bin")});
    Frame().ExecuteCommand(ID_PRINT_MULTIPLE_FILES);

    ASSERT_EQ(host_.PrintJobs().size(), jobsBefore + 2);
    EXPECT_EQ(host_.PagesPrinted(), 2);
    const char* names[] = {"cv1", "cv2"};
    for (int j = 0; j < 2; ++j) {
        SCOPED_TRACE(names[j]);
        const platform::RecordingBackend& job = *host_.PrintJobs()[jobsBefore + size_t(j)];
        EXPECT_TRUE(HasText(job, std::string("File: ") + names[j]));
        EXPECT_FALSE(HasText(job, "File: present.bin"));
        int strokes = 0, thin = 0;
        for (const GfxRecord& r : job.Records()) {
            // A null pen draws nothing, so its width says nothing about the scaling.
            if (r.kind != GfxRecord::Kind::Polyline || r.state.pen.style == platform::PS_NULL) continue;
            ++strokes;
            if (r.state.pen.width < 12) ++thin; // 1200 / 96 = 12.5 dots per screen pixel
        }
        // Without a fair number of strokes the zero count of thin ones would prove nothing.
        EXPECT_GT(strokes, 50);
        EXPECT_EQ(thin, 0);
        const std::string pdf = ReadAll(Path(std::string(names[j]) + ".pdf"));
        EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
        // Tj is the PDF operator that shows a string; the heading must stand in the file as one
        // uncompressed string to be found.
        EXPECT_NE(pdf.find("(File: " + std::string(names[j]) + ") Tj"), std::string::npos);
    }

    // The present data are on display again.
    EXPECT_EQ(doc_->m_bPrintingFiles, 0);
    EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, 60);
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 60);
    // The displayed values have to be rebuilt from the raw ones too, not just the point counts.
    EXPECT_FLOAT_EQ(doc_->m_pYDisp[10], doc_->m_pYRaw[10]);
}

TEST_F(PrintFilesApp, CancellingTheSecondPrintDialogEndsTheSeries)
{
    SaveCv("a.bin", 100, 1.0f);
    SaveCv("b.bin", 100, 2.0f);
    SaveCv("c.bin", 100, 3.0f);
    host_.AnswerPrintDialog(true);
    host_.AnswerPrintDialog(false);
    // An acceptance that must stay unused: a series that went on after the cancel would take it
    // and print a second job.
    host_.AnswerPrintDialog(true);
    const size_t jobsBefore = host_.PrintJobs().size();
    const int dialogsBefore = host_.PrintDialogsShown();
    host_.AnswerOpenFile({Path("a.bin"), Path("b.bin"), Path("c.bin")});
    Frame().ExecuteCommand(ID_PRINT_MULTIPLE_FILES);
    EXPECT_EQ(host_.PrintDialogsShown(), dialogsBefore + 2);
    ASSERT_EQ(host_.PrintJobs().size(), jobsBefore + 1);
    EXPECT_TRUE(HasText(*host_.PrintJobs()[jobsBefore], "File: a"));
    EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, 60);
}

// One output name chosen for three files: the second and third dialogs offer it numbered,
// and a name already written in the series is numbered rather than overwritten.
TEST_F(PrintFilesApp, OneOutputNameGivesANumberedPdfPerFile)
{
    SaveCv("a.bin", 100, 1.0f);
    SaveCv("b.bin", 100, 2.0f);
    SaveCv("c.bin", 100, 3.0f);
    platform::PrintSettings toFile;
    toFile.outputFile = Path("out.pdf");
    // Every answer insists on out.pdf, even where the dialog offers another name, so out-2.pdf and
    // out-3.pdf can only come from the numbering of names already written.
    for (int k = 0; k < 3; ++k) host_.AnswerPrintDialog(true, toFile);
    const size_t shown = host_.PrintDialogSettings().size();
    host_.AnswerOpenFile({Path("a.bin"), Path("b.bin"), Path("c.bin")});
    Frame().ExecuteCommand(ID_PRINT_MULTIPLE_FILES);
    ASSERT_EQ(host_.PrintDialogSettings().size(), shown + 3);
    // The recorded settings are what each dialog opened with; index shown + 1 is the second
    // dialog.
    EXPECT_EQ(host_.PrintDialogSettings()[shown + 1].outputFile, Path("out-2.pdf"));
    EXPECT_EQ(host_.PrintDialogSettings()[shown + 2].outputFile, Path("out-3.pdf"));
    const char* files[] = {"out.pdf", "out-2.pdf", "out-3.pdf"};
    const char* names[] = {"a", "b", "c"};
    for (int j = 0; j < 3; ++j) {
        const std::string pdf = ReadAll(Path(files[j]));
        EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u) << files[j];
        EXPECT_NE(pdf.find("(File: " + std::string(names[j]) + ") Tj"), std::string::npos) << files[j];
    }
    // No output name is carried over from this series to a later one.
    EXPECT_TRUE(doc_->m_printSeriesOutputs.empty());
}

} // namespace
} // namespace qrx
