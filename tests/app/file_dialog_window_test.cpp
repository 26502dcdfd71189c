// The file dialogs with more than one file type, in the running program with its real windows
// under an X server, driven as a user drives them: a type picked in the type box, a name
// typed with or without an extension, Save or Open. What the program then writes or reads is
// that type's. The census of these dialogs and of what each type does is beside
// `platform::FileFilter` (platform/ui/ui_host.h); each has its rows here:
//
//   dialog                  types (as the dialog shows them)                      rows
//   File > Save As          Data Files (*.bin), Text Files (*.txt),               SaveAs...
//                           Excel Comma-Separated Value (*.csv), All Files(*.*)
//   File > Open             QRX binary data files (*.bin), Text files (*.txt),    Open...
//                           Excel Comma Separated Values (*.csv), All Files (*.*)
//   File > Delete           Data, Text, Macro, Sim, XY, Calibration Curve,        Delete...
//                           Standard addition, Report, Time Dependence, All Files
//   Macro Read, Save        Macro Files (*.mcr), Text Files (*.txt)               Macro...
//   Motor macro Read        the same (tests/series/probe/motor_macro_file_xvfb_test.cpp)
//
// The single-type dialogs (Convert to Text, List Data File, the overlay and parallel lists,
// the simulation, circuit, calibration, standard addition, report, time dependence, X-Y,
// multiplexer, piezo and download files, Import Text File) hand back their one type; each
// checks the chosen name's extension itself. Convert to Text stands for them here.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/app_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "app/window_app.h"
#include "commands/command_ids.h"
#include "files/data_file_rec.h"
#include "macro/macro_dialog.h"
#include "platform/qt/qt_file_dialog_driver.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "support/small_cv.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using platform::testing::ActInNextFileDialog;
using platform::testing::FileDialogAct;
using platform::testing::WhenModal;

constexpr int kPoints = 120;

// Records every box and answers Yes (or OK): the questions of these rows are confirmations.
class AnsweringBoxes : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest& request) override
    {
        shown.push_back(request);
        switch (request.buttons) {
        case platform::MbButtons::YesNo:
        case platform::MbButtons::YesNoCancel: return platform::MbResult::Yes;
        default: return platform::MbResult::Ok;
        }
    }
    void Beep() override {}
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto& r : shown) out.push_back(r.text);
        return out;
    }
    std::vector<platform::MessageBoxRequest> shown;
};

// Looks at the type box: the dialog shows these names, in this order (from the dialog's
// description, blanks trimmed as a dialog shows them).
std::function<void(QFileDialog*)> ShowsTypes(std::vector<std::string> names)
{
    return [names](QFileDialog* d) {
        auto* box = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(box, nullptr);
        std::vector<std::string> shown;
        for (int i = 0; i < box->count(); ++i) shown.push_back(box->itemText(i).toStdString());
        EXPECT_EQ(shown, names);
    };
}

const std::vector<std::string> kSaveAsTypes = {"Data Files (*.bin)", "Text Files (*.txt)",
                                               "Excel Comma-Separated Value (*.csv)", "All Files(*.*)"};
const std::vector<std::string> kOpenTypes = {"QRX binary data files (*.bin)", "Text files (*.txt)",
                                             "Excel Comma Separated Values (*.csv)", "All Files (*.*)"};

std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> FilesIn(const fs::path& dir)
{
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// The number of lines "number<sep>number" (a listing's data lines).
int DataLines(const std::string& text, const std::string& sep)
{
    const std::string number = R"(-?[0-9]+(\.[0-9]*)?(e[-+][0-9]+)?)";
    const std::regex line("^" + number + sep + number + "\r?$");
    int n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (std::regex_match(text.substr(start, end - start), line)) ++n;
        start = end + 1;
    }
    return n;
}

class FileDialogWindow : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        data_ = home_ / "data";
        fs::create_directories(data_);
        g_appSettings.g_strDataFolder = data_.string();
    }

    // Runs `body` in the program with its real windows; boxes go to `boxes_`.
    void InProgram(const std::function<void(CLbApp&)>& body)
    {
        const int result = test::RunQtProgram([&](CLbApp& app) {
            platform::SetMessageBoxHost(&boxes_);
            g_appSettings.g_strDataFolder = data_.string();
            body(app);
            EXPECT_TRUE(app.MainFrame()->Frame().RequestClose());
            platform::SetMessageBoxHost(platform::GetUiHost());
            return app.ExitInstance(0);
        });
        EXPECT_EQ(result, 0);
    }

    // A small CV as the present data of the active document.
    static void FillCv(CLbDoc& doc)
    {
        if (doc.m_pXRaw.size() < size_t(kPoints)) {
            ASSERT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
        }
        test::FillSmallCv(doc, kPoints, -0.2f, 0.6f, [](float t, float) { return 1e-6f * std::sin(7.0f * t); });
        doc.m_presentParams.m_strTechAbbrev = "CV";
        // Data of a run carry its date, which a listing prints and its reader asks for.
        ParamSet& p = doc.m_presentParams;
        p.m_nRunYear = 2026, p.m_nRunMonth = 3, p.m_nRunDay = 7, p.m_nRunHour = 9, p.m_nRunMinute = 5;
        doc.m_bDataSaved = 0;
    }

    // The ".bin" file holds the present data of `doc`.
    static void ExpectDataFile(const fs::path& path, const CLbDoc& doc)
    {
        CDataFileRec rec;
        rec.m_bLoading = 1;
        rec.m_hdr[1] = doc.m_nModel;
        rec.m_hdr[4] = DATA_FILE_ID;
        rec.m_strPath = path.string();
        ASSERT_EQ(rec.OpenByName(), 1) << path;
        ASSERT_EQ(rec.m_hdr[38], kPoints) << path;
        for (int i = 0; i < kPoints; ++i) ASSERT_FLOAT_EQ(rec.m_pDataY[size_t(i)], doc.m_pYRaw[size_t(i)]) << i;
    }

    // File > Save As through the dialog: type `type`, name `typed`.
    void SaveAs(CLbApp& app, int type, const std::string& typed)
    {
        int shown = 0;
        ActInNextFileDialog({type, typed, ShowsTypes(kSaveAsTypes)}, &shown);
        app.MainFrame()->Frame().ExecuteCommand(ID_FILE_SAVE_AS);
        EXPECT_EQ(shown, 1);
    }

    fs::path data_;
    AnsweringBoxes boxes_;
};

// Save As writes the chosen type: the ".bin" file always, and for the text and comma-separated
// types the listing at the chosen name (tabs as the option says, commas whatever it says,
// the option as it was afterwards). A typed extension of another type is kept and the type's
// added; the data file's own name given again with the text type becomes the listing's.
TEST_F(FileDialogWindow, SaveAsWritesTheChosenType)
{
    g_appSettings.g_nTextSeparator = 1; // tab
    struct Row {
        int type;
        const char* typed;
        const char* bin;     // the data file written
        const char* listing; // the listing written ("" : none)
        const char* sep;     // its separator
        const char* asked;   // the question asked first ("" : none)
    } const rows[] = {
        {0, "d0", "d0.bin", "", "", ""},
        {0, "d1.bin", "d1.bin", "", "", ""},
        {1, "t0", "t0.bin", "t0.txt", "\t", ""},
        {1, "t1.txt", "t1.bin", "t1.txt", "\t", ""},
        {2, "c0", "c0.bin", "c0.csv", ", ", ""},
        {2, "c1.csv", "c1.bin", "c1.csv", ", ", ""},
        {3, "a0", "a0.bin", "", "", ""},
        {3, "a1.bin", "a1.bin", "", "", ""},
        // Another type's extension typed: the chosen type's is added.
        {1, "r.dat", "r.dat.bin", "r.dat.txt", "\t", ""},
        {2, "m.txt", "m.txt.bin", "m.txt.csv", ", ", ""},
        {0, "n.csv", "n.csv.bin", "", "", ""},
        // The file just saved, named again with the text type: its listing, the data file
        // rewritten after the question.
        {0, "s", "s.bin", "", "", ""},
        {1, "s.bin", "s.bin", "s.txt", "\t", "Corresponding binary data file\n"},
    };
    InProgram([&](CLbApp& app) {
        CLbDoc& doc = *app.GetActiveLbDoc();
        FillCv(doc);
        std::set<std::string> expected;
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(row.type) + " " + row.typed);
            boxes_.shown.clear();
            SaveAs(app, row.type, row.typed);
            ExpectDataFile(data_ / row.bin, doc);
            expected.insert(row.bin);
            if (*row.listing) {
                expected.insert(row.listing);
                EXPECT_EQ(DataLines(Contents(data_ / row.listing), row.sep), kPoints);
            }
            // The window stands for the data file, also beside a listing.
            EXPECT_EQ(doc.m_strFilePath, (data_ / row.bin).string());
            EXPECT_EQ(g_appSettings.g_nTextSeparator, 1);
            EXPECT_EQ(FilesIn(data_), expected);
            if (*row.asked) {
                ASSERT_EQ(boxes_.shown.size(), 1u);
                EXPECT_EQ(boxes_.shown[0].text.rfind(row.asked, 0), 0u) << boxes_.shown[0].text;
            } else {
                EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
            }
            EXPECT_EQ(doc.m_bDataSaved, 1);
        }

        // A folder that cannot be written (the name's folder is a file): the message, no
        // file, and what is saved stays saved.
        std::ofstream(data_ / "plain") << "a file";
        const std::string before = Contents(data_ / "t0.txt");
        const std::string name = doc.m_strDataFileName;
        doc.m_bDataSaved = 0;
        boxes_.shown.clear();
        SaveAs(app, 1, "plain/t0");
        ASSERT_EQ(boxes_.shown.size(), 1u);
        // The message names the file and the folder that could not take it.
        EXPECT_EQ(boxes_.shown[0].text, "Can not open bin file for write.\nFile: t0.bin\nFolder: " +
                                            (data_ / "plain").string() + "\nNot a directory");
        EXPECT_EQ(boxes_.shown[0].caption, "Error");
        EXPECT_EQ(Contents(data_ / "t0.txt"), before);
        EXPECT_EQ(doc.m_strDataFileName, name);
        EXPECT_EQ(doc.m_bDataSaved, 0);
        expected.insert("plain");
        EXPECT_EQ(FilesIn(data_), expected);
    });
}

// File > Open reads the chosen type: a typed name that names no file is looked for with the
// type's extension (the data file's for all files); ".txt" and ".csv" are read as listings.
// The listings are the ones Save As wrote through the same dialog.
TEST_F(FileDialogWindow, OpenReadsTheChosenType)
{
    g_appSettings.g_nTextSeparator = 1;
    struct Row {
        int type;
        const char* typed;
        const char* opened;
    } const rows[] = {
        {0, "run", "run.bin"},     {0, "run.bin", "run.bin"}, {1, "run", "run.txt"},
        {1, "run.txt", "run.txt"}, {2, "run", "run.csv"},     {2, "run.csv", "run.csv"},
        {3, "run", "run.bin"},     {3, "run.csv", "run.csv"}, {1, "run.csv", "run.csv"},
    };
    InProgram([&](CLbApp& app) {
        CLbDoc& first = *app.GetActiveLbDoc();
        FillCv(first);
        std::vector<float> y(first.m_pYRaw.begin(), first.m_pYRaw.begin() + kPoints);
        SaveAs(app, 1, "run");   // run.bin and run.txt
        SaveAs(app, 2, "run");   // run.csv (run.bin again)
        SaveAs(app, 0, "first"); // the window shows another file than those opened below
        ASSERT_EQ(FilesIn(data_), (std::set<std::string>{"run.bin", "run.txt", "run.csv", "first.bin"}));

        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(row.type) + " " + row.typed);
            boxes_.shown.clear();
            const size_t before = app.Documents().size();
            int shown = 0;
            ActInNextFileDialog({row.type, row.typed, ShowsTypes(kOpenTypes)}, &shown);
            app.MainFrame()->Frame().ExecuteCommand(ID_FILE_OPEN);
            EXPECT_EQ(shown, 1);
            ASSERT_EQ(app.Documents().size(), before + 1) << (boxes_.shown.empty() ? "" : boxes_.Texts().front());
            CLbDoc& doc = *app.GetActiveLbDoc();
            EXPECT_EQ(doc.m_strOpenPath, (data_ / row.opened).string());
            ASSERT_EQ(doc.m_presentParams.m_nPointCount, kPoints);
            // The listing keeps four significant digits or more.
            for (int i = 0; i < kPoints; ++i) ASSERT_NEAR(doc.m_pYRaw[size_t(i)], y[size_t(i)], 1e-3 * 1e-6) << i;
            EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
            // Closed again, so that the next row opens the file anew.
            platform::MainFrame& frame = app.MainFrame()->Frame();
            EXPECT_TRUE(frame.RequestCloseChild(frame.ActiveChild()));
            ASSERT_EQ(app.Documents().size(), before);
        }
    });
}

// A Linux name may hold '"': Save As and Open take the name typed as one name, in the folder
// the typed path names, never the quoted word alone (another file, "A.bin", lies beside it).
// The window's tab reads the name (Save As: the file's title in capitals).
TEST_F(FileDialogWindow, ANameWithQuotesIsOneName)
{
    const fs::path sub = data_ / "ln";
    fs::create_directories(sub);
    std::ofstream(data_ / "A.bin") << "not a data file";
    std::ofstream(sub / "A.bin") << "not a data file";
    const std::string name = "Probe \"A\" 5%.bin";
    InProgram([&](CLbApp& app) {
        CLbDoc& doc = *app.GetActiveLbDoc();
        FillCv(doc);
        std::vector<float> y(doc.m_pYRaw.begin(), doc.m_pYRaw.begin() + kPoints);
        {
            // As the user sees it (a PNG in $QRX_TEST_TMP).
            const std::string shot = std::string(std::getenv("QRX_TEST_TMP")) + "/qrx-save-as-quotes.png";
            ActInNextFileDialog({0, (sub / "Probe \"A\" 5%").string(), [shot](QFileDialog* d) {
                                     EXPECT_TRUE(d->grab().save(QString::fromStdString(shot)));
                                 }});
            app.MainFrame()->Frame().ExecuteCommand(ID_FILE_SAVE_AS);
        }
        EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
        ExpectDataFile(sub / name, doc);
        EXPECT_EQ(FilesIn(sub), (std::set<std::string>{"A.bin", name}));
        EXPECT_TRUE(Contents(sub / "A.bin") == "not a data file");
        EXPECT_TRUE(Contents(data_ / "A.bin") == "not a data file");
        EXPECT_EQ(doc.m_strFilePath, (sub / name).string());
        platform::MainFrame& frame = app.MainFrame()->Frame();
        ASSERT_NE(frame.ActiveChild(), nullptr);
        // Save As names the window after the file's title, in capitals.
        EXPECT_EQ(frame.ActiveChild()->Title(), "PROBE \"A\" 5%");

        // Open, typed as the name alone and without its extension, from the file's folder;
        // the window of the saved file is closed first, so that the file is read anew.
        EXPECT_TRUE(frame.RequestCloseChild(frame.ActiveChild()));
        for (const std::string& typed : {name, std::string("Probe \"A\" 5%")}) {
            SCOPED_TRACE(typed);
            g_appSettings.g_strDataFolder = sub.string();
            const size_t before = app.Documents().size();
            int shown = 0;
            ActInNextFileDialog({0, typed, {}}, &shown);
            frame.ExecuteCommand(ID_FILE_OPEN);
            EXPECT_EQ(shown, 1);
            ASSERT_EQ(app.Documents().size(), before + 1) << (boxes_.shown.empty() ? "" : boxes_.Texts().front());
            CLbDoc& opened = *app.GetActiveLbDoc();
            EXPECT_EQ(opened.m_strOpenPath, (sub / name).string());
            ASSERT_EQ(opened.m_presentParams.m_nPointCount, kPoints);
            for (int i = 0; i < kPoints; ++i) ASSERT_FLOAT_EQ(opened.m_pYRaw[size_t(i)], y[size_t(i)]) << i;
            EXPECT_EQ(frame.ActiveChild()->Title(), name);
            EXPECT_TRUE(frame.RequestCloseChild(frame.ActiveChild()));
        }
        EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
    });
}

// A name longer than the folder takes: Save As leaves its button on and says why at the press,
// the dialog stays open for another name, and nothing is written.
TEST_F(FileDialogWindow, ANameTooLongIsRefusedWithTheLimit)
{
    const std::string tooLong(296, 'n');
    const long limit = pathconf(data_.c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 0);
    ASSERT_LT(limit, 296 + 4);
    InProgram([&](CLbApp& app) {
        CLbDoc& doc = *app.GetActiveLbDoc();
        FillCv(doc);
        bool stayed = false;
        WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            QApplication::setActiveWindow(dialog);
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
            platform::testing::PressKey(edit, Qt::Key_Delete);
            platform::testing::TypeText(edit, tooLong);
            QPushButton* save =
                dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save);
            ASSERT_NE(save, nullptr);
            EXPECT_TRUE(save->isEnabled());
            save->click();
            stayed = dialog->isVisible();
            dialog->reject();
        });
        app.MainFrame()->Frame().ExecuteCommand(ID_FILE_SAVE_AS);
        EXPECT_TRUE(stayed);
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].text,
                  "The file name is too long: it has 296 characters, and a name in this folder may "
                  "have at most " +
                      std::to_string(limit) + ".\nChoose a shorter name.");
        EXPECT_TRUE(FilesIn(data_).empty());
        EXPECT_EQ(doc.m_bDataSaved, 0);
    });
}

// File > Delete: the type picks the files listed; the file chosen, of any type, is deleted
// after the question. A name without an extension is chosen with all files.
TEST_F(FileDialogWindow, DeleteOffersEachType)
{
    const std::vector<std::string> types = {"Data Files (*.bin)",
                                            "Text Files (*.txt)",
                                            "Macro Files (*.mcr)",
                                            "Sim Files (*.sim)",
                                            "XY Files (*.xy)",
                                            "Calibration Curve Files (*.cal)",
                                            "Standard addition Files (*.sa)",
                                            "Report Files (*.rep)",
                                            "Time Dependence Files (*.td)",
                                            "All Files (*.*)"};
    const char* const files[] = {"x.bin", "x.txt", "x.mcr", "x.sim", "x.xy", "x.cal", "x.sa", "x.rep", "x.td", "notes"};
    std::set<std::string> left;
    for (const char* f : files) {
        std::ofstream(data_ / f) << f;
        left.insert(f);
    }
    InProgram([&](CLbApp& app) {
        for (int type = 0; type < 10; ++type) {
            SCOPED_TRACE(files[type]);
            boxes_.shown.clear();
            ActInNextFileDialog({type, files[type], ShowsTypes(types)});
            app.MainFrame()->Frame().ExecuteCommand(ID_DELETE);
            ASSERT_EQ(boxes_.shown.size(), 1u);
            EXPECT_EQ(boxes_.shown[0].text,
                      "1 files: \n" + (data_ / files[type]).string() + "\nwill be deleted. Are you sure?");
            left.erase(files[type]);
            EXPECT_EQ(FilesIn(data_), left);
        }
    });
}

// Convert to Text, a dialog of one type: the data file chosen is written as a listing beside it.
TEST_F(FileDialogWindow, ConvertToTextTakesItsOneType)
{
    g_appSettings.g_nTextSeparator = 1;
    InProgram([&](CLbApp& app) {
        FillCv(*app.GetActiveLbDoc());
        SaveAs(app, 0, "conv");
        int shown = 0;
        ActInNextFileDialog({0, "conv.bin", ShowsTypes({"Data Files (*.bin)"})}, &shown);
        app.MainFrame()->Frame().ExecuteCommand(ID_CONVERT_TO_TEXT);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(DataLines(Contents(data_ / "conv.txt"), "\t"), kPoints);
        EXPECT_EQ(FilesIn(data_), (std::set<std::string>{"conv.bin", "conv.txt"}));
    });
}

// The macro editor's Save and Read: a name without an extension takes the chosen type's, and
// the file is written in that type's form (".mcr": a 4-byte count and the text; ".txt": the
// text); Read takes each back into the editor. An extension of neither type is refused.
TEST_F(FileDialogWindow, MacroFilesOfEachType)
{
    const std::vector<std::string> types = {"Macro Files (*.mcr)", "Text Files (*.txt)"};
    const std::string text = "cv\r\nrun";
    std::string mcr(4, '\0');
    mcr[0] = char(text.size());
    mcr += text;
    struct Row {
        int type;
        const char* typed;
        const char* written; // "" : refused
        const char* error;   // the box shown ("" : none)
    } const rows[] = {
        {0, "m0", "m0.mcr", ""},
        {0, "m1.mcr", "m1.mcr", ""},
        {1, "m2", "m2.txt", ""},
        {1, "m3.txt", "m3.txt", ""},
        {0, "m4.txt", "m4.txt", ""}, // the typed extension decides the form
        {1, "m5.doc", "", "File must have the extension .mcr or .txt"},
    };
    InProgram([&](CLbApp&) {
        CMacro dlg;
        dlg.m_strFolder = data_.string();
        dlg.m_strMacroText = "cv\nrun";
        WhenModal([&](QWidget* w) {
            const platform::testing::CloseOnFatalFailure guard(w);
            auto* save = w->findChild<QPushButton*>(QString::number(kIdMacroSave));
            auto* read = w->findChild<QPushButton*>(QString::number(kIdMacroRead));
            ASSERT_NE(save, nullptr);
            ASSERT_NE(read, nullptr);
            for (const Row& row : rows) {
                SCOPED_TRACE(row.typed);
                boxes_.shown.clear();
                ActInNextFileDialog({row.type, row.typed, ShowsTypes(types)});
                save->click();
                if (*row.written) {
                    const bool isMcr = std::string(row.written).ends_with(".mcr");
                    EXPECT_EQ(Contents(data_ / row.written), isMcr ? mcr : text);
                    EXPECT_TRUE(boxes_.shown.empty());
                } else {
                    ASSERT_EQ(boxes_.shown.size(), 1u);
                    EXPECT_EQ(boxes_.shown[0].text, row.error);
                }
            }
            EXPECT_EQ(FilesIn(data_), (std::set<std::string>{"m0.mcr", "m1.mcr", "m2.txt", "m3.txt", "m4.txt"}));
            // Read each form back into the editor.
            for (const auto& [type, name] : {std::pair{0, "m1.mcr"}, std::pair{1, "m3.txt"}}) {
                SCOPED_TRACE(name);
                dlg.SetItemText(kIdMacroEdit, "");
                ActInNextFileDialog({type, name, ShowsTypes(types)});
                read->click();
                std::string shown = dlg.GetItemText(kIdMacroEdit);
                std::erase(shown, '\r');
                EXPECT_EQ(shown, "cv\nrun");
            }
            w->close();
        });
        dlg.DoModal();
    });
}

} // namespace
} // namespace qrx
