// File > Print Multiple Files in the document: what each print request finds on display, the
// files left out, the end of the series and the present data afterwards. The print request
// goes to a stand-in of the main window that notes what the view would print.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bin_fixture.h"
#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "platform/scripted/scripted_host.h"
#include "support/small_cv.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

// What one print request found.
struct Printed {
    std::string name;
    int32_t printingFiles = 0;
    int32_t points = 0;
    float firstY = 0;
    ParamSet displayed;
};

class PrintFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root && *root ? root : "/tmp") / "files" / "print_files";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = g_appSettings;
        ASSERT_TRUE(doc_.AllocateDataArrays(size_t(g_nDataLength)));
        // The present data: a CV of 40 points, current 1e-6.
        test::FillSmallCv(doc_, 40, -0.5f, 0.5f, [](float, float) { return 1e-6f; });
        doc_.CommitSetupToData();
        doc_.PrepareDisplayData();
        doc_.m_sendToMainFrame = [this](int id) {
            ASSERT_EQ(id, ID_FILE_PRINT);
            Printed p;
            p.name = doc_.m_strPrintFileName;
            p.printingFiles = doc_.m_bPrintingFiles;
            p.points = doc_.m_displayedParams.m_nPointCount;
            p.firstY = doc_.m_pYDisp[0];
            p.displayed = doc_.m_displayedParams;
            printed_.push_back(p);
            if (cancelAt_ == int(printed_.size())) doc_.m_bPrintContinue = 0;
        };
    }
    void TearDown() override { g_appSettings = saved_; }

    // A CV data file of `n` points with current `y` everywhere.
    std::string SaveCv(const std::string& name, int n, float y)
    {
        CLbDoc doc;
        EXPECT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
        test::FillSmallCv(doc, n, -0.2f, 0.6f, [y](float, float) { return y; });
        CDataFileRec rec;
        FillRecordFromDocument(rec, doc, "Ag/AgCl", 660);
        const std::string path = (dir_ / name).string();
        EXPECT_EQ(rec.SaveByName(path), 1);
        return path;
    }
    // A data file laid out field by field (any version).
    std::string SaveOldCv(const std::string& name, const test::OldVersionBin& f)
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << f.Build();
        return path;
    }
    // A CV of data version `version` with `n` points of current y.
    static test::OldVersionBin OldCv(int version, int n, float y)
    {
        test::OldVersionBin f;
        f.version = version;
        f.hdr[0] = 0;
        f.hdr[38] = n;
        f.par[12] = 0.8f / float(n); // sample interval
        for (int i = 0; i < n; ++i) f.points.push_back(y);
        return f;
    }
    void Print(const std::vector<std::string>& paths)
    {
        host_.AnswerOpenFile(paths);
        doc_.OnPrintMultipleFiles();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Printed& p : printed_) names.push_back(p.name);
        return names;
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    CAppSettings saved_;
    CLbDoc doc_;
    std::vector<Printed> printed_;
    int cancelAt_ = 0;
};

TEST_F(PrintFiles, EachFileIsPrintedUnderItsNameAndThePresentDataComeBack)
{
    doc_.m_nPlotMode = 1; // an overlay plot: the series prints plain plots
    doc_.m_bZoomed = 1;
    const std::string cv1 = SaveCv("cv1.bin", 20, 2e-6f);
    const std::string cv2 = SaveCv("cv2.bin", 30, 3e-6f);
    Print({cv1, cv2});

    const platform::FileDialogRequest& r = host_.FileDialogs().back().request;
    EXPECT_EQ(r.title, "Multiple File Print");
    EXPECT_EQ(r.initialName, "*.bin");
    EXPECT_TRUE(r.multiSelect);
    ASSERT_EQ(r.filters.size(), 1u);
    EXPECT_EQ(r.filters[0].patterns, "*.bin");

    ASSERT_EQ(Names(), (std::vector<std::string>{"cv1", "cv2"}));
    EXPECT_EQ(printed_[0].printingFiles, 1);
    EXPECT_EQ(printed_[0].points, 20);
    EXPECT_FLOAT_EQ(printed_[0].firstY, 2e-6f);
    EXPECT_EQ(printed_[1].points, 30);
    EXPECT_FLOAT_EQ(printed_[1].firstY, 3e-6f);

    // Afterwards: the present data on display again, nothing printing, plain plot modes.
    EXPECT_EQ(doc_.m_bPrintingFiles, 0);
    EXPECT_EQ(doc_.m_nPlotMode, 0);
    EXPECT_EQ(doc_.m_bZoomed, 0);
    EXPECT_EQ(doc_.m_displayedParams.m_nPointCount, 40);
    EXPECT_FLOAT_EQ(doc_.m_pYDisp[0], 1e-6f);
    EXPECT_EQ(doc_.m_presentParams.m_nPointCount, 40);
    EXPECT_FLOAT_EQ(doc_.m_pYRaw[0], 1e-6f);
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(PrintFiles, TheHeadingIsTheNameWithoutFolderAndWithoutEverythingFromItsFirstDot)
{
    fs::create_directories(dir_ / "my.data");
    const std::string dotted = SaveCv("a.b.bin", 10, 1e-6f);
    const std::string inDottedFolder = SaveCv("my.data/run7", 10, 1e-6f);
    const std::string hidden = SaveCv(".hidden.bin", 10, 1e-6f);
    Print({dotted, inDottedFolder, hidden});
    // A name that starts with its only '.' is kept whole.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "run7", ".hidden.bin"}));
}

TEST_F(PrintFiles, FilesThatCannotBeOpenedOrReadAreLeftOut)
{
    const std::string first = SaveCv("first.bin", 10, 1e-6f);
    const std::string third = SaveCv("third.bin", 12, 1e-6f);
    const std::string bad = (dir_ / "bad.bin").string();
    std::ofstream(bad) << "not a data file";
    Print({first, bad, third});
    EXPECT_EQ(Names(), (std::vector<std::string>{"first", "third"}));
    // The unreadable file said why, with its name; the present data are back.
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.LastMessageText(), "Not a proper data file.\n" + bad);
    EXPECT_EQ(doc_.m_displayedParams.m_nPointCount, 40);

    printed_.clear();
    host_.ClearRecords();
    Print({first, (dir_ / "missing.bin").string(), third});
    EXPECT_EQ(Names(), (std::vector<std::string>{"first", "third"}));
    // A file chosen and gone before it is read is named once; the others are printed.
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.LastMessageText(), "Can not open file for read.\n" + (dir_ / "missing.bin").string());
}

TEST_F(PrintFiles, OlderAndNewerFilesEachPrintWithTheirOwnFields)
{
    // Float parameter 86 and option word 74 are stored from versions 17 and 18 on.
    ASSERT_TRUE(ParHasTwin(86));
    ASSERT_TRUE(OptHasTwin(74));
    test::OldVersionBin v28 = OldCv(28, 16, 4e-6f);
    v28.par[86] = 7.5f;
    v28.opt[74] = 1;
    const std::string newer = SaveOldCv("newer.bin", v28);
    const std::string older = SaveOldCv("older.bin", OldCv(12, 14, 5e-6f));

    // The older file printed alone: what it shows of the fields it does not store.
    Print({older});
    ASSERT_EQ(Names(), (std::vector<std::string>{"older"}));
    const float alone86 = *ParTwin(printed_[0].displayed, 86);
    const int32_t alone74 = *OptTwin(printed_[0].displayed, 74);
    ASSERT_NE(alone86, 7.5f);
    ASSERT_NE(alone74, 1);

    // An older file, then a newer one: both print.
    printed_.clear();
    Print({older, newer});
    ASSERT_EQ(Names(), (std::vector<std::string>{"older", "newer"}));
    EXPECT_TRUE(host_.MessageBoxes().empty());
    EXPECT_EQ(printed_[1].points, 16);
    EXPECT_FLOAT_EQ(*ParTwin(printed_[1].displayed, 86), 7.5f);
    EXPECT_EQ(*OptTwin(printed_[1].displayed, 74), 1);

    // A newer file, then an older one: the older file shows what it shows alone, nothing of
    // the newer file.
    printed_.clear();
    Print({newer, older});
    ASSERT_EQ(Names(), (std::vector<std::string>{"newer", "older"}));
    EXPECT_EQ(printed_[1].points, 14);
    EXPECT_FLOAT_EQ(printed_[1].firstY, 5e-6f);
    EXPECT_FLOAT_EQ(*ParTwin(printed_[1].displayed, 86), alone86);
    EXPECT_EQ(*OptTwin(printed_[1].displayed, 74), alone74);
}

TEST_F(PrintFiles, APrintThatEndsStopsTheSeries)
{
    const std::string a = SaveCv("a.bin", 10, 1e-6f);
    const std::string b = SaveCv("b.bin", 10, 1e-6f);
    const std::string c = SaveCv("c.bin", 10, 1e-6f);
    cancelAt_ = 2;
    Print({a, b, c});
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(doc_.m_bPrintingFiles, 0);
    EXPECT_EQ(doc_.m_displayedParams.m_nPointCount, 40);
}

TEST_F(PrintFiles, WithoutPresentDataTheSeriesEndsInNoDataAvailable)
{
    doc_.m_presentParams.m_nPointCount = 0;
    doc_.m_presentParams.m_nLastIndex = 0;
    const std::string a = SaveCv("a.bin", 10, 1e-6f);
    Print({a});
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.LastMessageText(), "No data available.");
}

TEST_F(PrintFiles, NothingHappensWhileARunIsRequestedOrTheDialogIsCancelled)
{
    doc_.m_bRunning = 1;
    doc_.OnPrintMultipleFiles();
    EXPECT_TRUE(host_.FileDialogs().empty());
    doc_.m_bRunning = 0;

    doc_.m_nPlotMode = 1;
    host_.CancelFileDialog();
    doc_.OnPrintMultipleFiles();
    EXPECT_EQ(host_.FileDialogs().size(), 1u);
    EXPECT_TRUE(printed_.empty());
    EXPECT_EQ(doc_.m_nPlotMode, 1) << "a cancelled choice changes nothing";
}

} // namespace
} // namespace qrx
