// A save that is refused names the file and the system's reason after its own message, for
// every kind of file the program saves; a save of the data with its listing says which of the
// two files was written, and the data count as saved only when their ".bin" file was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "app/app_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "cell/mux_setup.h"
#include "commands/command_ids.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "graphopts/dialogs/plot_dialogs.h"
#include "macro/macro_dialog.h"
#include "platform/scripted/scripted_host.h"
#include "processing/analysis/definition_file_dialogs.h"
#include "repetitive/repetitive_report.h"
#include "series/probe/motor_macro.h"
#include "sim/cv/dialogs/sim_dlg.h"
#include "sim/impedance/imp_sim.h"
#include "support/as_user.h"
#include "support/small_cv.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
constexpr int kPoints = 50;
// strerror(EACCES) of this system, which the messages give as the reason.
constexpr const char* kDenied = "Permission denied";

class SaveRefusal : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        host_.Install();
        app_ = std::make_unique<CLbApp>();
        ASSERT_TRUE(app_->InitInstance({}));
        doc_ = app_->GetActiveLbDoc();
        ASSERT_NE(doc_, nullptr);
        if (doc_->m_pXRaw.size() < size_t(kPoints)) {
            ASSERT_TRUE(doc_->AllocateDataArrays(size_t(g_nDataLength)));
        }
        test::FillSmallCv(*doc_, kPoints, -0.2f, 0.6f, [](float t, float) { return 1e-6f * std::sin(7.0f * t); });
        doc_->m_presentParams.m_strTechAbbrev = "CV";
        doc_->m_bDataSaved = 0;
        host_.ClearRecords();
    }
    void TearDown() override
    {
        app_.reset();
        ShellTest::TearDown();
    }
    platform::MainFrame& Frame() { return app_->MainFrame()->Frame(); }

    // A fresh folder of the ordinary user's, open to it.
    fs::path Folder(const std::string& name)
    {
        const fs::path f = fs::path(Path(name));
        fs::remove_all(f);
        fs::create_directories(f);
        EXPECT_EQ(::chown(f.c_str(), testing::OrdinaryUid(), testing::OrdinaryGid()), 0);
        EXPECT_EQ(::chmod(f.c_str(), 0755), 0);
        return f;
    }
    // An older file of the ordinary user's that no one may write.
    static void ReadOnlyFile(const fs::path& p)
    {
        std::ofstream(p, std::ios::binary) << "older";
        EXPECT_EQ(::chown(p.c_str(), testing::OrdinaryUid(), testing::OrdinaryGid()), 0);
        EXPECT_EQ(::chmod(p.c_str(), 0444), 0);
    }
    static std::string Contents(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Runs `body` inside a modal run of `dlg`, then closes it.
    void InDialog(platform::Dialog& dlg, const std::function<void()>& body)
    {
        host_.QueueDialog(platform::DialogScript().Do([&](platform::Dialog&) { body(); }).Cancel());
        dlg.DoModal();
    }

    platform::ScriptedHost host_;
    std::unique_ptr<CLbApp> app_;
    CLbDoc* doc_ = nullptr;
};

// Each kind of save, refused over a file of a folder the user may not write and over a
// read-only file: the message is the writer's own, then the file, then the reason.
TEST_F(SaveRefusal, EveryRefusedSaveNamesTheFileAndTheReason)
{
    struct Case {
        const char* kind;
        const char* name; // the file saved
        // The writer's message with the file named (before the reason), for `path`.
        std::function<std::string(const fs::path& path)> message;
        std::function<void(const fs::path& path)> save;
    };
    const auto plain = [](const char* first) {
        return [first](const fs::path& p) { return std::string(first) + "\nFile: " + p.string(); };
    };
    const auto yesIfThere = [this](const fs::path& p) {
        if (fs::exists(p)) host_.AnswerMessageBox(platform::MbResult::Yes);
    };
    const Case cases[] = {
        {"Save As of a data file", "run.bin",
         [](const fs::path& p) {
             return "Can not open bin file for write.\nFile: run.bin\nFolder: " + p.parent_path().string();
         },
         [&](const fs::path& p) {
             host_.AnswerSaveFile(p.string(), 0);
             yesIfThere(p); // "already exists"
             Frame().ExecuteCommand(ID_FILE_SAVE_AS);
         }},
        {"unattended save of a data file", "auto.bin", plain("Can not open file for write."),
         [&](const fs::path& p) {
             doc_->m_nSaveMode = 1;
             doc_->m_strAutoSavePath = p.string();
             doc_->SaveDataFile();
             doc_->m_nSaveMode = 0;
         }},
        {"data file written by name", "named.bin", plain("Can not open file for write."),
         [&](const fs::path& p) {
             CDataFileRec rec;
             FillRecordFromDocument(rec, *doc_, g_appSettings.g_strRefElectrode, doc_->m_nModel);
             rec.SaveByName(p.string());
         }},
        {"data listing", "list.txt", plain("Can not open file for write"),
         [&](const fs::path& p) {
             doc_->m_strListingPath = p.string();
             doc_->WriteDataListing(1);
         }},
        {"macro", "m.mcr", plain("Can not open file for write."),
         [&](const fs::path& p) {
             host_.AnswerSaveFile(p.string(), 0);
             CMacro dlg;
             host_.QueueDialog(
                 platform::DialogScript(IDD_MACRO).SetText(kIdMacroEdit, "ei:0.5").Click(kIdMacroSave).Cancel());
             dlg.DoModal();
         }},
        {"motor macro", "motor.mcr", plain("Can not open file for write."),
         [&](const fs::path& p) {
             if (fs::exists(p)) host_.AnswerMessageBox(platform::MbResult::Ok); // "already exists"
             MotorMacro m;
             m.SaveMacroFile(p.string(), "speed:1");
         }},
        {"impedance circuit", "c.imp", plain("Can not open file for write."),
         [&](const fs::path& p) {
             auto sim = std::make_unique<CImpSim>();
             sim->m_strFileName = p.string();
             sim->SaveImpFile();
         }},
        {"simulation", "s.sim", plain("Can not open file for write."),
         [&](const fs::path& p) {
             host_.AnswerSaveFile(p.string(), 0);
             CSimDlg dlg;
             dlg.m_strMechanism = "A + e = B";
             InDialog(dlg, [&] { dlg.OnSaveFile(); });
         }},
        {"x-y data", "d.xy", plain("Can not open file for write."),
         [&](const fs::path& p) {
             host_.AnswerSaveFile(p.string(), 0);
             CXYPlot dlg;
             InDialog(dlg, [&] {
                 dlg.SetItemText(IDC_XY_DATA, "1 2\r\n3 4");
                 dlg.OnSave();
             });
         }},
        {"multiplexer setup", "mux.mpl", plain("Can not open file for write."),
         [&](const fs::path& p) {
             host_.AnswerSaveFile(p.string(), 0);
             CMplxrMu dlg;
             InDialog(dlg, [&] { dlg.OnSaveSetup(); });
         }},
        {"analysis definition", "a.sa", plain("Can not open file for write."),
         [&](const fs::path& p) { SaveDefinitionFile(p.string(), "definition"); }},
        {"calibration definition", "a.cal", plain("Can not open file for write."),
         [&](const fs::path& p) { SaveDefinitionFile(p.string(), "definition"); }},
        {"time dependence definition", "a.td", plain("Can not open file for write."),
         [&](const fs::path& p) { SaveDefinitionFile(p.string(), "definition"); }},
        {"repetitive run report", "cvRep.txt", plain("Can not open file for write."),
         [&](const fs::path& p) {
             const std::string s = p.string();
             RepetitiveRunReport(*doc_, s.substr(0, s.size() - std::string("Rep.txt").size()), {});
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const bool readOnlyFile : {false, true}) {
            SCOPED_TRACE(std::string(c.kind) + (readOnlyFile ? ", read-only file" : ", read-only folder"));
            const fs::path folder = Folder("refused" + std::to_string(++n));
            const fs::path path = folder / c.name;
            if (readOnlyFile) ReadOnlyFile(path);
            else {
                ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
            }
            const std::string got = testing::AsOrdinaryUser([&]() {
                host_.ClearRecords();
                c.save(path);
                return host_.LastMessageText();
            });
            EXPECT_EQ(got, c.message(path) + "\n" + kDenied);
            if (readOnlyFile) {
                EXPECT_EQ(Contents(path), "older");
            } else {
                EXPECT_FALSE(fs::exists(path));
            }
        }
    }
}

// Save As to a text type and "Save Text File As Well" write the ".bin" file and its listing:
// when one is refused the message says which was written, and the data count as saved only
// when the ".bin" file was.
TEST_F(SaveRefusal, ASaveOfDataAndListingSaysWhichFileWasWritten)
{
    struct Case {
        const char* what;
        bool textAsWell;     // Save As ".bin" with "Save Text File As Well"; else Save As ".txt"
        bool listingRefused; // else the ".bin" file is refused
    };
    const Case cases[] = {
        {"Save As text, listing refused", false, true},
        {"Save As text, data file refused", false, false},
        {"Save Text File As Well, listing refused", true, true},
        {"Save Text File As Well, data file refused", true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = Folder("pair" + std::to_string(++n));
        const fs::path bin = folder / "pair.bin";
        const fs::path txt = folder / "pair.txt";
        ReadOnlyFile(c.listingRefused ? txt : bin);
        g_appSettings.g_bSaveTextAsWell = c.textAsWell ? 1 : 0;
        doc_->m_bDataSaved = 0;
        const std::string got = testing::AsOrdinaryUser([&]() {
            host_.ClearRecords();
            host_.AnswerSaveFile((c.textAsWell ? bin : txt).string(), c.textAsWell ? 0 : 1);
            host_.AnswerMessageBox(platform::MbResult::Yes); // "already exists" or the ".bin" beside it
            Frame().ExecuteCommand(ID_FILE_SAVE_AS);
            return std::to_string(doc_->m_bDataSaved) + "|" + host_.LastMessageText();
        });
        if (c.listingRefused) {
            EXPECT_EQ(got, "1|Can not open file for write\nFile: " + txt.string() + "\n" + kDenied +
                               "\nThe data file was written: " + bin.string());
            EXPECT_NE(Contents(bin), "older");
            EXPECT_FALSE(Contents(bin).empty());
            EXPECT_EQ(Contents(txt), "older");
        } else {
            EXPECT_EQ(got, "0|Can not open bin file for write.\nFile: pair.bin\nFolder: " + folder.string() + "\n" +
                               kDenied);
            EXPECT_EQ(Contents(bin), "older");
            EXPECT_FALSE(fs::exists(txt)); // nothing is listed beside data not saved
        }
    }
}

} // namespace
} // namespace qrx
