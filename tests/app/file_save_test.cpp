// File > Save As and File > Save in the running program (scripted host): the present data go
// to a ".bin" file that reads back equal, the dialog's file types name the file, and a
// refused or cancelled save leaves the files and the document as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/app_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "commands/command_ids.h"
#include "document/command_states.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_rec.h"
#include "platform/scripted/scripted_host.h"
#include "support/small_cv.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
constexpr int kPoints = 200;

class FileSaveApp : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        host_.Install();
        app_ = std::make_unique<CLbApp>();
        ASSERT_TRUE(app_->InitInstance({}));
        doc_ = app_->GetActiveLbDoc();
        ASSERT_NE(doc_, nullptr);
        FillCv();
        host_.ClearRecords();
    }
    void TearDown() override
    {
        app_.reset();
        ShellTest::TearDown();
    }
    platform::MainFrame& Frame() { return app_->MainFrame()->Frame(); }

    // A small CV as the present data, not yet saved.
    void FillCv()
    {
        if (doc_->m_pXRaw.size() < size_t(kPoints)) {
            ASSERT_TRUE(doc_->AllocateDataArrays(size_t(g_nDataLength)));
        }
        test::FillSmallCv(*doc_, kPoints, -0.2f, 0.6f,
                          [](float t, float) { return 1e-6f * std::sin(7.0f * t) + 1e-8f * t * float(kPoints); });
        ParamSet& p = doc_->m_presentParams;
        p.m_strTechAbbrev = "CV";
        p.m_strHeader = "saved header";
        p.m_strNote = "a note";
        doc_->m_bDataSaved = 0;
    }

    // Reads `path` and checks it holds the present data.
    void ExpectFileHoldsPresentData(const std::string& path)
    {
        CDataFileRec rec;
        rec.m_bLoading = 1;
        rec.m_hdr[1] = doc_->m_nModel;
        rec.m_hdr[4] = DATA_FILE_ID;
        rec.m_strPath = path;
        ASSERT_EQ(rec.OpenByName(), 1) << path;
        EXPECT_EQ(rec.m_hdr[0], 0);
        ASSERT_EQ(rec.m_hdr[38], kPoints);
        EXPECT_EQ(rec.m_strHeader, "saved header");
        EXPECT_EQ(rec.m_strNote, "a note");
        EXPECT_FLOAT_EQ(rec.m_par[2 + 2], 0.6f); // High E
        for (int i = 0; i < kPoints; ++i) {
            // A CV file keeps no potentials: they are computed anew from the parameters.
            ASSERT_NEAR(rec.m_pDataX[size_t(i)], doc_->m_pXRaw[size_t(i)], 1e-6) << i;
            ASSERT_FLOAT_EQ(rec.m_pDataY[size_t(i)], doc_->m_pYRaw[size_t(i)]) << i;
        }
    }

    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    platform::ScriptedHost host_;
    std::unique_ptr<CLbApp> app_;
    CLbDoc* doc_ = nullptr;
};

TEST_F(FileSaveApp, SaveAsWritesThePresentDataAndNamesTheDocument)
{
    fs::create_directories(Path("elsewhere"));
    g_appSettings.g_strDataFolder = Path("elsewhere");
    doc_->m_strDataFileName = "RUN7";
    host_.AnswerSaveFile(Path("cv run"), 0);
    Frame().ExecuteCommand(ID_FILE_SAVE_AS);

    ASSERT_EQ(host_.FileDialogs().size(), 1u);
    const platform::FileDialogRequest& req = host_.FileDialogs()[0].request;
    EXPECT_TRUE(req.save);
    EXPECT_EQ(req.initialName, "RUN7");
    EXPECT_EQ(req.initialFolder, Path("elsewhere"));
    ASSERT_EQ(req.filters.size(), 4u);
    EXPECT_EQ(req.filters[0].patterns, "*.bin");
    EXPECT_EQ(req.filters[2].name, "Excel Comma-Separated Value (*.csv) ");

    const std::string path = Path("cv run.bin");
    ExpectFileHoldsPresentData(path);
    EXPECT_EQ(doc_->m_bDataSaved, 1);
    EXPECT_EQ(doc_->m_strDataFileName, "CV RUN");
    EXPECT_EQ(doc_->GetTitle(), "CV RUN");
    EXPECT_EQ(doc_->m_strLastDataPath, path);
    EXPECT_EQ(doc_->m_strFilePath, path);
    EXPECT_EQ(fs::path(g_appSettings.g_strDataFolder), fs::path(Path("cv run")).parent_path());
    ASSERT_FALSE(app_->RecentFiles().Files().empty());
    EXPECT_EQ(app_->RecentFiles().Files().front(), path);
    EXPECT_TRUE(host_.MessageBoxes().empty());

    // Save (Ctrl+S) runs the same dialog, starting from the file saved, under its own name
    // (the title shows it in capitals) and in its own folder, wherever the data folder is now.
    g_appSettings.g_strDataFolder = Path("elsewhere");
    host_.AnswerSaveFile(Path("second"), 0);
    Frame().ExecuteCommand(ID_FILE_SAVE);
    ASSERT_EQ(host_.FileDialogs().size(), 2u);
    EXPECT_EQ(host_.FileDialogs()[1].request.initialName, "cv run");
    EXPECT_EQ(host_.FileDialogs()[1].request.initialFolder, home_.string());
    ExpectFileHoldsPresentData(Path("second.bin"));
}

// Save of a file saved before, taking the name the dialog offers, replaces that file after the
// question and makes no other; a name typed in other letters stands for the file there (the
// question names it, and Yes writes it under its own name); No asks for a name again.
TEST_F(FileSaveApp, SaveReplacesTheFileItCameFromAndNoOther)
{
    fs::create_directories(Path("Messdaten ä"));
    const std::string folder = Path("Messdaten ä");
    host_.AnswerSaveFile(folder + "/ovl-alpha", 0);
    Frame().ExecuteCommand(ID_FILE_SAVE_AS);
    const std::string saved = folder + "/ovl-alpha.bin";
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(doc_->m_strDataFileName, "OVL-ALPHA");

    struct Case {
        const char* typed; // as the dialog hands it back
        int command;
    };
    const Case cases[] = {{"ovl-alpha", ID_FILE_SAVE}, {"OVL-ALPHA", ID_FILE_SAVE}, {"Ovl-Alpha.BIN", ID_FILE_SAVE_AS}};
    float value = 1e-6f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        host_.ClearRecords();
        value *= 2.0f;
        doc_->m_pYRaw[3] = value;
        host_.AnswerSaveFile(folder + "/" + c.typed, 0);
        host_.AnswerMessageBox(platform::MbResult::Yes);
        Frame().ExecuteCommand(c.command);
        ASSERT_EQ(host_.FileDialogs().size(), 1u);
        EXPECT_EQ(host_.FileDialogs()[0].request.initialName, "ovl-alpha");
        EXPECT_EQ(host_.FileDialogs()[0].request.initialFolder, folder);
        ASSERT_EQ(host_.MessageBoxes().size(), 1u);
        EXPECT_EQ(host_.LastMessageText(), saved + " already exists.\nDo you want to replace it?");
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"ovl-alpha.bin"});
        CDataFileRec rec;
        rec.m_bLoading = 1;
        rec.m_hdr[4] = DATA_FILE_ID;
        rec.m_strPath = saved;
        ASSERT_EQ(rec.OpenByName(), 1);
        EXPECT_FLOAT_EQ(rec.m_pDataY[3], value);
        EXPECT_EQ(doc_->m_strLastDataPath, saved);
    }

    // No to the question: the dialog again, and nothing is written.
    host_.ClearRecords();
    const std::string before = Contents(saved);
    doc_->m_pYRaw[3] = 9e-6f;
    host_.AnswerSaveFile(folder + "/OVL-alpha", 0);
    host_.AnswerMessageBox(platform::MbResult::No);
    host_.CancelFileDialog();
    Frame().ExecuteCommand(ID_FILE_SAVE);
    EXPECT_EQ(host_.FileDialogs().size(), 2u);
    EXPECT_EQ(Contents(saved), before);
}

TEST_F(FileSaveApp, TheChosenTypeGivesTheExtension)
{
    struct Case {
        const char* typed;
        int filter;
        const char* written; // the ".bin" file
        const char* docName; // the document's name afterwards: the title of the ".bin" file
    } const cases[] = {
        {"plain", 0, "plain.bin", "PLAIN"},
        {"upper.BIN", 0, "upper.BIN", "UPPER"},
        {"other.dat", 0, "other.dat.bin", "OTHER.DAT"},
        {"any", 3, "any.bin", "ANY"},
        {"table", 2, "table.bin", "TABLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        host_.ClearRecords();
        host_.AnswerSaveFile(Path(c.typed), c.filter);
        Frame().ExecuteCommand(ID_FILE_SAVE_AS);
        ExpectFileHoldsPresentData(Path(c.written));
        EXPECT_EQ(doc_->m_strDataFileName, c.docName);
        EXPECT_EQ(doc_->GetTitle(), c.docName);
        EXPECT_TRUE(host_.MessageBoxes().empty());
    }
    // The comma-separated type: the ".bin" file and the listing beside it. The window, Ctrl+S
    // and the recent-file list stand for the data file, which Open gives back whole.
    EXPECT_EQ(doc_->m_strFilePath, Path("table.bin"));
    EXPECT_EQ(doc_->m_strLastDataPath, Path("table.bin"));
    ASSERT_FALSE(app_->RecentFiles().Files().empty());
    EXPECT_EQ(app_->RecentFiles().Files().front(), Path("table.bin"));
    EXPECT_TRUE(fs::exists(Path("table.csv")));
    EXPECT_TRUE(host_.MessageBoxes().empty());
    EXPECT_EQ(doc_->m_bDataSaved, 1);

    // The writer is handed the chosen path.
    std::string textPath;
    doc_->m_writeTextFile = [&](const CDataFileRec& rec, const std::string& p) {
        textPath = p;
        return rec.m_hdr[38] == kPoints;
    };
    host_.ClearRecords();
    host_.AnswerSaveFile(Path("listing.txt"), 1);
    Frame().ExecuteCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(textPath, Path("listing.txt"));
    ExpectFileHoldsPresentData(Path("listing.bin"));
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(FileSaveApp, RefusedOrCancelledSaveChangesNothing)
{
    const std::string folderBefore = g_appSettings.g_strDataFolder;
    doc_->m_strDataFileName = "KEEP";

    host_.CancelFileDialog();
    Frame().ExecuteCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(doc_->m_bDataSaved, 0);
    EXPECT_EQ(g_appSettings.g_strDataFolder, folderBefore);
    EXPECT_TRUE(host_.MessageBoxes().empty());

    // A folder that does not exist: the message, no file and no folder made.
    host_.AnswerSaveFile(Path("missing/x"), 0);
    Frame().ExecuteCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "Can not open bin file for write.\nFile: x.bin\nFolder: " +
                                                        Path("missing") + "\nNo such file or directory");
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Error");
    EXPECT_FALSE(fs::exists(Path("missing")));
    EXPECT_EQ(doc_->m_bDataSaved, 0);
    EXPECT_EQ(doc_->m_strDataFileName, "KEEP");
    EXPECT_TRUE(doc_->m_strLastDataPath.empty());

    // While a run is requested the commands do nothing.
    host_.ClearRecords();
    doc_->m_bRunning = 1;
    Frame().ExecuteCommand(ID_FILE_SAVE);
    doc_->OnSave();
    EXPECT_TRUE(host_.FileDialogs().empty());
    doc_->m_bRunning = 0;
}

TEST_F(FileSaveApp, AnExistingFileIsReplacedOnlyByACompleteNewOne)
{
    const std::string path = Path("old.bin");
    {
        std::ofstream(path, std::ios::binary) << "previous contents";
    }

    // No to the replace question shows the dialog again; the second choice is a new name.
    host_.AnswerSaveFile(path, 0);
    host_.AnswerMessageBox(platform::MbResult::No);
    host_.AnswerSaveFile(Path("new"), 0);
    Frame().ExecuteCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(host_.FileDialogs().size(), 2u);
    ASSERT_GE(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, path + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Confirm Save As");
    EXPECT_EQ(Contents(path), "previous contents");
    ExpectFileHoldsPresentData(Path("new.bin"));

    // A data set that cannot be written whole leaves the old file as it was.
    host_.ClearRecords();
    doc_->m_bDataSaved = 0;
    doc_->m_presentParams.m_nPointCount = g_nDataLength + 1;
    host_.AnswerSaveFile(path, 0);
    host_.AnswerMessageBox(platform::MbResult::Yes);
    Frame().ExecuteCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(Contents(path), "previous contents");
    EXPECT_EQ(doc_->m_bDataSaved, 0);

    // Yes replaces it with the complete new file.
    doc_->m_presentParams.m_nPointCount = kPoints;
    host_.AnswerSaveFile(path, 0);
    host_.AnswerMessageBox(platform::MbResult::Yes);
    Frame().ExecuteCommand(ID_FILE_SAVE_AS);
    ExpectFileHoldsPresentData(path);
    EXPECT_EQ(doc_->m_bDataSaved, 1);

    // A text type whose ".bin" companion exists asks before overwriting it too.
    host_.ClearRecords();
    host_.AnswerSaveFile(Path("old.txt"), 1);
    host_.AnswerMessageBox(platform::MbResult::No);
    host_.CancelFileDialog();
    Frame().ExecuteCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Confirm Binary Data Overwrite");
    ExpectFileHoldsPresentData(path);
}

TEST_F(FileSaveApp, UnattendedSaveWritesThePreparedPath)
{
    doc_->m_nSaveMode = 1;
    doc_->m_strAutoSavePath = Path("nofolder/auto.bin");
    doc_->SaveDataFile();
    EXPECT_EQ(host_.LastMessageText(),
              "Can not open file for write.\nFile: " + Path("nofolder/auto.bin") + "\nNo such file or directory");
    EXPECT_EQ(doc_->m_bDataSaved, 0);
    EXPECT_FALSE(fs::exists(Path("nofolder")));

    doc_->m_strAutoSavePath = Path("auto.bin");
    doc_->SaveDataFile();
    ExpectFileHoldsPresentData(Path("auto.bin"));
    EXPECT_EQ(doc_->m_bDataSaved, 1);
    EXPECT_TRUE(host_.FileDialogs().empty());
}

// Data that exist nowhere else are not discarded without a question, while "Present Data
// Override Warning" is off: closing the window of a run's data, and File > Exit after a
// smooth of saved data, ask; No and Cancel keep the window; data just saved close quietly.
TEST_F(FileSaveApp, ExitAndCloseAskBeforeDiscardingDataNeverSaved)
{
    g_appSettings.g_bOverrideWarning = 0;
    auto askedToClose = [this] {
        const bool asked =
            !host_.MessageBoxes().empty() && host_.MessageBoxes().back().request.text == kCloseUnsavedText;
        host_.ClearRecords();
        return asked;
    };

    host_.AnswerMessageBox(platform::MbResult::No);
    EXPECT_FALSE(Frame().RequestCloseChild(Frame().ActiveChild()));
    EXPECT_TRUE(askedToClose());
    ASSERT_EQ(app_->Documents().size(), 1u);

    host_.AnswerSaveFile(Path("kept"), 0);
    Frame().ExecuteCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(doc_->m_bDataSaved, 1);
    host_.ClearRecords();
    host_.QueueDialog(platform::DialogScript().Ok());
    Frame().ExecuteCommand(ID_SMOOTH);
    ASSERT_EQ(doc_->m_bDataSaved, 0) << "the smooth changed nothing";
    host_.ClearRecords();

    host_.AnswerMessageBox(platform::MbResult::Cancel);
    Frame().ExecuteCommand(ID_APP_EXIT);
    EXPECT_TRUE(askedToClose());
    ASSERT_EQ(app_->Documents().size(), 1u);

    host_.AnswerMessageBox(platform::MbResult::Yes);
    Frame().ExecuteCommand(ID_APP_EXIT);
    EXPECT_TRUE(askedToClose());
    EXPECT_TRUE(app_->Documents().empty());
}

} // namespace
} // namespace qrx
