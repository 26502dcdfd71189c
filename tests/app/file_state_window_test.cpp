// What Save, Close and the multi-file commands leave behind, in the program's real windows under
// an X server, with file and folder names that hold blanks and accents:
// - Save As, then Save: the file named is updated, and no second file (in capitals) is made;
//   a name typed in other letters than an existing file's asks and replaces that file.
// - File > Close of the window that shows the circuit editor: the editor's program-wide mode
//   and toolbar end, and Save As, Open and New work in the other window.
// - Convert to Text in a window that shows an overlay: the readable files are converted, the
//   broken one is reported once, and the window's overlay, its lists and its saved state stay.
// The file dialogs and message boxes are Qt's own; a driver answers each as it comes up.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/cv_file_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "app/window_app.h"
#include "commands/command_ids.h"
#include "commands/toolbars.h"
#include "document/command_states.h"
#include "document/ui_mode_flags.h"
#include "platform/clock/clock.h"
#include "platform/paths/paths.h"
#include "platform/profile/profile.h"
#include "platform/ui/frame.h"
#include "sim/impedance/circuit_view_entry.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

std::string WithoutBlanks(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

// Answers the modal windows of the program in order. Each step gets the window that came up;
// a window that no step waits for is recorded and dismissed, so the test goes on and fails.
class ModalDriver {
public:
    ModalDriver()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }
    // The next window is a file dialog: `files` are chosen in `folder` (one name for a save),
    // or the dialog is cancelled when `files` is empty. `offered` receives the name the
    // dialog starts with and the folder it shows.
    // `type` picks the file type by its place in the dialog's list (-1: the one offered).
    void File(std::string folder, std::vector<std::string> files, std::string* offered = nullptr, int type = -1)
    {
        FileStep(std::move(folder), std::move(files), offered, false, type);
    }
    // The next window is a file dialog, accepted with the name and folder it offers.
    void AcceptOffered(std::string* offered) { FileStep("", {}, offered, true); }
    void FileStep(std::string folder, std::vector<std::string> files, std::string* offered, bool acceptOffered,
                  int type = -1)
    {
        steps_.push_back([this, folder, files, offered, acceptOffered, type](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog) return false;
            ++fileDialogs;
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (offered)
                *offered = dialog->directory().absolutePath().toStdString() + "|" +
                           (edit ? edit->text().toStdString() : std::string());
            if (type >= 0 && type < int(dialog->nameFilters().size()))
                dialog->selectNameFilter(dialog->nameFilters()[type]);
            if (acceptOffered) {
                static_cast<QDialog*>(dialog)->accept(); // the dialog's own accept, as its button does
                return true;
            }
            if (files.empty() || !edit) {
                dialog->reject();
                return true;
            }
            dialog->setDirectory(QString::fromStdString(folder));
            QString text;
            if (files.size() == 1) {
                text = QString::fromStdString(files.front());
            } else {
                for (const std::string& f : files) text += "\"" + QString::fromStdString(f) + "\" ";
            }
            edit->setText(text);
            static_cast<QDialog*>(dialog)->accept();
            return true;
        });
    }
    // The next window is a message box: answered with `button` (Ok, Yes, No).
    // `seen` looks at the box first, as it is shown.
    void Box(QMessageBox::StandardButton button, std::function<void(QMessageBox*)> seen = {})
    {
        steps_.push_back([this, button, seen](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) return false;
            boxes.push_back(box->text().toStdString());
            if (seen) seen(box);
            if (QAbstractButton* b = box->button(button)) b->click();
            else box->reject();
            return true;
        });
    }
    // Any window at all is dismissed (the technique chooser of a new document, if it shows).
    void AnyDismissed()
    {
        steps_.push_back([this](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) boxes.push_back(box->text().toStdString());
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            else w->close();
            return true;
        });
    }
    // The next window is a dialog of the program: `act` works its controls and ends it.
    void Dialog(std::function<void(QDialog*)> act)
    {
        steps_.push_back([act](QWidget* w) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (!dialog || qobject_cast<QMessageBox*>(w) || qobject_cast<QFileDialog*>(w)) return false;
            act(dialog);
            return true;
        });
    }
    void ClearSteps() { steps_.clear(); }
    bool Finished() const { return steps_.empty(); }

    std::vector<std::string> boxes;      // texts of the message boxes answered
    std::vector<std::string> unexpected; // windows no step waited for
    int fileDialogs = 0;

private:
    void Tick()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == handled_.data()) return;
        handled_ = w;
        if (!steps_.empty() && steps_.front()(w)) {
            steps_.pop_front();
            return;
        }
        std::string what = w->metaObject()->className();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            what += ": " + box->text().toStdString();
            boxes.push_back(box->text().toStdString());
        }
        unexpected.push_back(what);
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        else w->close();
    }

    QTimer timer_;
    QPointer<QWidget> handled_;
    std::deque<std::function<bool(QWidget*)>> steps_;
};

// The program's main window as Qt shows it.
QWidget* MainWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("main-frame")) return top;
    return nullptr;
}

// The title on the tab in front in the main window.
std::string ShownTab()
{
    QWidget* main = MainWindow();
    auto* mdi = main ? main->findChild<QMdiArea*>() : nullptr;
    auto* tabs = mdi ? mdi->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return tabs ? tabs->tabText(tabs->currentIndex()).toStdString() : std::string();
}

// The last run's retrieve file, a CV of `points` points: 169 header words (mark 105, the
// run's date and time, the technique, the rest 0), then X and Y of each point, little-endian
// as the run writes them.
void WriteRetrieveCv(int points)
{
    std::string words;
    const auto put = [&words](uint32_t v) {
        for (int k = 0; k < 4; ++k) words += char(v >> (8 * k) & 0xFF);
    };
    const uint32_t fixed[8] = {105, 2026, 3, 7, 14, 5, 9, TECH_CV};
    for (int k = 0; k < 169; ++k) put(k < 8 ? fixed[k] : 0);
    for (int k = 1; k <= points; ++k) {
        put(std::bit_cast<uint32_t>(0.01f * float(k)));
        put(std::bit_cast<uint32_t>(1e-6f * float(k)));
    }
    std::ofstream(platform::RetrievePath(), std::ios::binary) << words;
}

class FileStateWindow : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        // A folder whose name holds blanks and accents, as a user's may.
        dir_ = home_ / "Messdaten März 2024";
        fs::create_directories(dir_);
    }
    // Runs `body` in the program's real windows.
    void RunProgram(const std::function<void(CLbApp&)>& body)
    {
        test::RunQtProgram([&](CLbApp& app) {
            if (app.MainFrame()) body(app);
            return app.ExitInstance(0);
        });
    }
    static void Settle(platform::MainFrame& frame)
    {
        for (int i = 0; i < 6; ++i) {
            platform::PumpEvents();
            frame.SendIdleUpdate();
        }
    }
    // Sim > Mechanism in the active window, which shows `doc`: the circuit editor with its toolbar.
    static void EnterCircuitEditor(platform::MainFrame& frame, CLbDoc& doc)
    {
        EXPECT_TRUE(frame.ExecuteCommand(ID_MECHANISM));
        Settle(frame);
        ASSERT_TRUE(CircuitEditorActive(doc));
        ASSERT_TRUE(frame.IsToolbarVisible(kSimulationToolbarId));
    }
    // Command `id` is enabled and opens a dialog (closed again at once).
    static void ExpectOpensADialog(platform::MainFrame& frame, ModalDriver& driver, int id)
    {
        bool opened = false;
        driver.Dialog([&opened](QDialog* d) {
            opened = true;
            d->reject();
        });
        EXPECT_TRUE(frame.CommandState(id).Enabled()) << id;
        EXPECT_TRUE(frame.ExecuteCommand(id));
        Settle(frame);
        EXPECT_TRUE(opened) << id;
        driver.ClearSteps();
    }
    std::set<std::string> FilesInFolder() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
        return names;
    }
    std::string In(const std::string& name) const { return (dir_ / name).string(); }
    // Two runs written into the folder and opened, each in a window of its own ("Lauf A.bin",
    // then "Lauf B.bin", in front); no question about the empty first window.
    std::pair<CLbDoc*, CLbDoc*> OpenTwoRuns(CLbApp& app)
    {
        const int model = app.GetActiveLbDoc()->m_nModel;
        test::WriteCurrentCv(In("Lauf A.bin"), 200, model);
        test::WriteCurrentCv(In("Lauf B.bin"), 180, model);
        CLbDoc* a = app.OpenDocumentFile(In("Lauf A.bin"));
        CLbDoc* b = app.OpenDocumentFile(In("Lauf B.bin"));
        g_appSettings.g_bOverrideWarning = 0;
        return {a, b};
    }

    fs::path dir_;
};

// Save As names a file; Save then offers that file under its own name in its own folder and
// replaces it after the question: no file in capitals appears beside it, and the file holds
// what was on display at the Save. A name typed in capitals asks about the file it stands
// for and replaces it.
TEST_F(FileStateWindow, SaveAsThenSaveUpdatesThatFileAndMakesNoOther)
{
    RunProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        const int model = app.GetActiveLbDoc()->m_nModel;
        test::WriteCurrentCv(In("Lauf 1 ä.bin"), 200, model);
        CLbDoc* doc = app.OpenDocumentFile(In("Lauf 1 ä.bin"));
        ASSERT_NE(doc, nullptr);
        Settle(frame);
        ModalDriver driver;

        for (const std::string name : {"ovl-alpha", "Messung ä ö 1"}) {
            SCOPED_TRACE(name);
            driver.File(dir_.string(), {name});
            EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_SAVE_AS));
            Settle(frame);
            ASSERT_TRUE(fs::exists(In(name + ".bin")));
            EXPECT_EQ(doc->m_strLastDataPath, In(name + ".bin"));

            // New data on display, then File > Save (Ctrl+S).
            doc->m_pYRaw[5] = 4.5e-6f;
            std::string offered;
            driver.AcceptOffered(&offered);
            driver.Box(QMessageBox::Yes);
            EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_SAVE));
            Settle(frame);
            EXPECT_TRUE(driver.Finished());
            EXPECT_EQ(offered, dir_.string() + "|" + name);
            ASSERT_FALSE(driver.boxes.empty());
            EXPECT_EQ(WithoutBlanks(driver.boxes.back()),
                      WithoutBlanks(In(name + ".bin") + " already exists.\nDo you want to replace it?"));
            const auto rec = test::ReadDataFile(In(name + ".bin"));
            ASSERT_NE(rec, nullptr);
            EXPECT_FLOAT_EQ(rec->m_pDataY[5], 4.5e-6f);
        }
        EXPECT_EQ(FilesInFolder(), (std::set<std::string>{"Lauf 1 ä.bin", "ovl-alpha.bin", "Messung ä ö 1.bin"}));

        // The name typed in capitals (and accents in capitals) stands for the file there.
        doc->m_pYRaw[5] = 7.5e-6f;
        driver.File(dir_.string(), {"MESSUNG Ä Ö 1"});
        driver.Box(QMessageBox::Yes);
        EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_SAVE_AS));
        Settle(frame);
        EXPECT_TRUE(driver.Finished());
        EXPECT_EQ(FilesInFolder(), (std::set<std::string>{"Lauf 1 ä.bin", "ovl-alpha.bin", "Messung ä ö 1.bin"}));
        const auto rec = test::ReadDataFile(In("Messung ä ö 1.bin"));
        ASSERT_NE(rec, nullptr);
        EXPECT_FLOAT_EQ(rec->m_pDataY[5], 7.5e-6f);
        EXPECT_EQ(doc->m_strDataFileName, "MESSUNG Ä Ö 1");
        EXPECT_TRUE(driver.unexpected.empty()) << driver.unexpected.front();
    });
}

// The name, the window and Save follow the data on display. In a window holding an opened
// file: File > Retrieve names the window "Retrieved Data Unsaved" and Save offers no earlier
// file's name; Channel > Ch 2 of this one-channel instrument leaves the data as they are;
// Control > Stripping Mode switched on empties the window, and Ctrl+S then says there is
// nothing to save and leaves the opened file whole.
TEST_F(FileStateWindow, TheWindowsNameAndSaveFollowTheDataOnDisplay)
{
    RunProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        const int model = app.GetActiveLbDoc()->m_nModel;
        test::WriteCurrentCv(In("Lauf 1 ä.bin"), 200, model);
        const std::string before = ReadBytes(In("Lauf 1 ä.bin"));
        CLbDoc* doc = app.OpenDocumentFile(In("Lauf 1 ä.bin"));
        ASSERT_NE(doc, nullptr);
        Settle(frame);
        platform::ChildFrame* window = frame.ActiveChild();
        ASSERT_NE(window, nullptr);
        auto* view = dynamic_cast<CLbView*>(frame.Router().Chain().front());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(window->Title(), "Lauf 1 ä.bin");
        ModalDriver driver;

        // The last run's retrieve file: a CV of 100 points.
        g_appSettings.g_bSaveRetrieveData = 1;
        WriteRetrieveCv(100);
        EXPECT_TRUE(frame.ExecuteCommand(ID_RETRIEVE));
        Settle(frame);
        ASSERT_EQ(doc->m_presentParams.m_nPointCount, 100);
        EXPECT_EQ(window->Title(), "Retrieved Data Unsaved");
        EXPECT_EQ(doc->GetTitle(), "Retrieved Data Unsaved"); // the plot's "File: " line

        // File > Open puts the file in a window of its own and replaces nothing: it asks no
        // question, with the override warning off or on, and the window of unsaved data keeps
        // them; the new window does not take the last run back first. (It is closed again.)
        const auto openAsksNothing = [&](const char* when) {
            for (const int warning : {0, 1}) {
                SCOPED_TRACE(std::string(when) + (warning ? ", override warning on" : ", override warning off"));
                // Every new document reads the settings from the configuration file.
                g_appSettings.g_bOverrideWarning = warning;
                g_appSettings.g_bSaveRetrieveData = 1;
                ASSERT_TRUE(doc->SaveConfiguration(0));
                const size_t windows = frame.Children().size();
                const int points = doc->m_presentParams.m_nPointCount;
                const std::string title = window->Title();
                driver.File(dir_.string(), {"Lauf 1 ä.bin"});
                EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_OPEN));
                Settle(frame);
                EXPECT_TRUE(driver.Finished());
                EXPECT_TRUE(driver.unexpected.empty()) << driver.unexpected.front();
                driver.unexpected.clear();
                ASSERT_EQ(frame.Children().size(), windows + 1);
                EXPECT_EQ(frame.ActiveChild()->Title(), "Lauf 1 ä.bin");
                EXPECT_EQ(app.GetActiveLbDoc()->m_presentParams.m_nPointCount, 200);
                EXPECT_EQ(app.GetActiveLbDoc()->m_bDataSaved, 1);
                EXPECT_EQ(doc->m_presentParams.m_nPointCount, points);
                EXPECT_EQ(window->Title(), title);
                EXPECT_TRUE(frame.RequestCloseChild(frame.ActiveChild()));
                frame.Activate(window);
                Settle(frame);
            }
            g_appSettings.g_bOverrideWarning = 0;
            ASSERT_TRUE(doc->SaveConfiguration(0));
        };
        openAsksNothing("over unsaved data");
        EXPECT_EQ(doc->m_bDataSaved, 0);
        std::string offered;
        driver.File(dir_.string(), {}, &offered);
        EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_SAVE));
        Settle(frame);
        EXPECT_TRUE(driver.Finished());
        EXPECT_EQ(offered.substr(offered.find('|') + 1), "");
        EXPECT_EQ(window->Title(), "Retrieved Data Unsaved");

        // Channel 2 holds nothing on this instrument.
        EXPECT_TRUE(frame.ExecuteCommand(ID_CHANNEL2));
        Settle(frame);
        EXPECT_EQ(doc->m_presentParams.m_nPointCount, 100);
        EXPECT_EQ(window->Title(), "Retrieved Data Unsaved");
        doc->UpdateAllViews();
        Settle(frame);
        EXPECT_TRUE(view->m_lastPaint.drewPlot);

        // Stripping mode switched on: the data go, with the window's plot and name.
        driver.Dialog([](QDialog* d) {
            for (QCheckBox* box : d->findChildren<QCheckBox*>())
                if (box->text().contains("Stripping")) box->click();
            // OK as the user presses it, so that the dialog takes its controls' values.
            for (QPushButton* button : d->findChildren<QPushButton*>())
                if (button->text().remove('&') == "OK") {
                    button->click();
                    return;
                }
            d->reject();
        });
        driver.Box(QMessageBox::Ok); // "Present data will be overridden!": the run is unsaved
        EXPECT_TRUE(frame.CommandState(ID_STRIPPING_MODE).Enabled());
        EXPECT_TRUE(frame.ExecuteCommand(ID_STRIPPING_MODE));
        Settle(frame);
        EXPECT_TRUE(driver.Finished());
        EXPECT_EQ(doc->m_presentParams.m_bStripping, 1);
        EXPECT_EQ(doc->HasNoData(), 1);
        EXPECT_EQ(window->Title(), "Empty");
        EXPECT_FALSE(view->m_lastPaint.drewPlot);
        EXPECT_FALSE(frame.CommandState(ID_FILE_SAVE_AS).Enabled());

        // Ctrl+S: nothing to save, no dialog, and the opened file as it was.
        const int dialogs = driver.fileDialogs;
        driver.Box(QMessageBox::Ok);
        EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_SAVE));
        Settle(frame);
        EXPECT_TRUE(driver.Finished());
        EXPECT_EQ(driver.fileDialogs, dialogs);
        ASSERT_FALSE(driver.boxes.empty());
        EXPECT_EQ(driver.boxes.back(), "There are no data to save.");
        EXPECT_EQ(ReadBytes(In("Lauf 1 ä.bin")), before);
        openAsksNothing("over the emptied window");
        EXPECT_EQ(doc->HasNoData(), 1);
        EXPECT_TRUE(driver.unexpected.empty()) << driver.unexpected.front();
    });
}

// File > Close of the window whose document shows the circuit editor ends the editor's mode
// and its toolbar: the other window's Save As, Open and New work, and the main toolbar is
// back.
TEST_F(FileStateWindow, FileCloseOfTheCircuitEditorWindowEndsItsModes)
{
    RunProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        CLbDoc* editorDoc = app.GetActiveLbDoc();
        ASSERT_NE(editorDoc, nullptr);
        test::WriteCurrentCv(In("andere Messung é.bin"), 200, editorDoc->m_nModel);
        CLbDoc* other = app.OpenDocumentFile(In("andere Messung é.bin"));
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(frame.Children().size(), 2u);
        platform::ChildFrame* editorWindow = frame.Children()[0].get();
        platform::ChildFrame* otherWindow = frame.Children()[1].get();
        frame.Activate(editorWindow);
        editorDoc->m_presentParams.m_nTechnique = 14;
        g_nCurrentTechnique = 14;
        Settle(frame);
        EXPECT_TRUE(frame.ExecuteCommand(ID_MECHANISM));
        Settle(frame);
        ASSERT_TRUE(CircuitEditorActive(*editorDoc));
        ASSERT_EQ(g_bCircuitEditorMode, 1);
        EXPECT_TRUE(frame.IsToolbarVisible(kSimulationToolbarId));

        EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_CLOSE));
        Settle(frame);
        EXPECT_EQ(g_bCircuitEditorMode, 0);
        EXPECT_EQ(g_bSimToolbarShown, 0);
        const std::vector<CLbDoc*> open = app.Documents();
        if (std::find(open.begin(), open.end(), editorDoc) != open.end()) {
            EXPECT_FALSE(CircuitEditorActive(*editorDoc));
        }
        EXPECT_TRUE(frame.IsToolbarVisible(kMainToolbarId));
        EXPECT_FALSE(frame.IsToolbarVisible(kSimulationToolbarId));

        frame.Activate(otherWindow);
        Settle(frame);
        ModalDriver driver;
        driver.File(dir_.string(), {});
        EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_SAVE_AS));
        Settle(frame);
        EXPECT_EQ(driver.fileDialogs, 1) << "Save As showed no dialog";
        driver.File(dir_.string(), {});
        EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_OPEN));
        Settle(frame);
        EXPECT_EQ(driver.fileDialogs, 2) << "Open showed no dialog";
        const size_t documents = app.Documents().size();
        driver.AnyDismissed();
        EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_NEW));
        Settle(frame);
        driver.ClearSteps();
        EXPECT_EQ(app.Documents().size(), documents + 1) << "New made no document";
        EXPECT_TRUE(frame.IsToolbarVisible(kMainToolbarId));
    });
}

// Convert to Text of three files, the middle one broken, in a window that shows an overlay:
// two text files, one message, and the window's overlay, lists and saved state as they were,
// at this paint and the next ones.
TEST_F(FileStateWindow, ConvertToTextLeavesTheOverlayWindowAsItWas)
{
    RunProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        const int model = app.GetActiveLbDoc()->m_nModel;
        test::WriteCurrentCv(In("Basis ü.bin"), 200, model);
        test::WriteCurrentCv(In("Vergleich ß.bin"), 180, model);
        test::WriteCurrentCv(In("Lauf 1 ä.bin"), 160, model);
        test::WriteCurrentCv(In("Lauf 3 ö.bin"), 140, model);
        std::ofstream(In("kaputt é.bin")) << "this is no data file";
        CLbDoc* doc = app.OpenDocumentFile(In("Basis ü.bin"));
        ASSERT_NE(doc, nullptr);
        Settle(frame);
        auto* view = dynamic_cast<CLbView*>(frame.Router().Chain().front());
        ASSERT_NE(view, nullptr);
        ModalDriver driver;

        driver.File(dir_.string(), {"Vergleich ß.bin"});
        EXPECT_TRUE(frame.ExecuteCommand(ID_OVERLAY_PLOTS));
        Settle(frame);
        EXPECT_EQ(doc->m_overlayFiles, std::vector<std::string>{In("Vergleich ß.bin")});
        driver.File(dir_.string(), {"mit Overlay"});
        EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_SAVE_AS));
        Settle(frame);
        ASSERT_EQ(doc->m_bDataSaved, 1);
        EXPECT_EQ(view->m_lastPaint.filesDrawn, 1);
        const size_t boxesBefore = driver.boxes.size();

        driver.File(dir_.string(), {"Lauf 1 ä.bin", "kaputt é.bin", "Lauf 3 ö.bin"});
        driver.Box(QMessageBox::Ok);
        EXPECT_TRUE(frame.ExecuteCommand(ID_CONVERT_TO_TEXT));
        for (int paint = 0; paint < 3; ++paint) {
            doc->UpdateAllViews();
            Settle(frame);
        }
        EXPECT_TRUE(driver.Finished());
        EXPECT_TRUE(fs::is_regular_file(In("Lauf 1 ä.txt")));
        EXPECT_TRUE(fs::is_regular_file(In("Lauf 3 ö.txt")));
        EXPECT_FALSE(fs::exists(In("kaputt é.txt")));
        ASSERT_EQ(driver.boxes.size(), boxesBefore + 1);
        // The box names the file (its long path wrapped at a blank as the box shows it).
        EXPECT_EQ(WithoutBlanks(driver.boxes.back()), WithoutBlanks("Not a proper data file.\n" + In("kaputt é.bin")));

        EXPECT_EQ(doc->m_overlayFiles, std::vector<std::string>{In("Vergleich ß.bin")});
        EXPECT_TRUE(doc->m_parallelFiles.empty());
        EXPECT_EQ(doc->m_bDataSaved, 1);
        EXPECT_EQ(doc->m_selFiles, std::vector<std::string>{In("Vergleich ß.bin")});
        EXPECT_EQ(view->m_lastPaint.filesDrawn, 1);
        EXPECT_EQ(doc->m_presentParams.m_nPointCount, 200);

        // Saved again, the file's overlay list is the one it had.
        driver.File(dir_.string(), {"danach"});
        EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_SAVE_AS));
        Settle(frame);
        const auto rec = test::ReadDataFile(In("danach.bin"));
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->m_strListA, std::vector<std::string>{In("Vergleich ß.bin")});
        EXPECT_TRUE(rec->m_strListB.empty());
        EXPECT_TRUE(driver.unexpected.empty()) << driver.unexpected.front();
    });
}

// File > Exit (the main window's close) with two windows of unsaved data, the other one in
// front: each question comes up over the window it is about, its tab shown, with its own
// text; Cancel keeps that window and ends the exit, with no question about the other window.
// Then Yes to each closes both, one after the other.
TEST_F(FileStateWindow, ExitAsksOverEachWindowOfUnsavedDataInTurn)
{
    RunProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        auto [a, b] = OpenTwoRuns(app);
        ASSERT_TRUE(a && b);
        // Processed since they were opened: the data exist nowhere else.
        a->m_bDataSaved = 0;
        b->m_bDataSaved = 0;
        platform::ChildFrame* windowA = frame.ActiveChild();
        for (const auto& child : frame.Children())
            if (child->Title() == "Lauf A.bin") windowA = child.get();
        frame.Activate(windowA);
        Settle(frame);
        ASSERT_EQ(ShownTab(), "Lauf A.bin");
        ModalDriver driver;
        std::vector<std::string> over; // per box: the tab shown, the active window, the text
        const auto note = [&](QMessageBox* box) {
            over.push_back(ShownTab() + "|" + frame.ActiveChild()->Title() + "|" + box->windowTitle().toStdString() +
                           "|" + WithoutBlanks(box->text().toStdString()));
            EXPECT_EQ(box->parentWidget() ? box->parentWidget()->window() : nullptr, MainWindow());
            // The screen as the user sees it at each question.
            if (QScreen* screen = box->screen())
                screen->grabWindow(0).save(
                    QString::fromStdString(shots_ + "/qrx-exit-question-" + std::to_string(over.size()) + ".png"));
        };
        const std::string text = std::string(kCloseUnsavedCaption) + "|" + WithoutBlanks(kCloseUnsavedText);

        driver.Box(QMessageBox::Cancel, note);
        EXPECT_FALSE(frame.RequestClose());
        Settle(frame);
        EXPECT_TRUE(driver.Finished());
        EXPECT_EQ(over, (std::vector<std::string>{"Lauf B.bin|Lauf B.bin|" + text}));
        EXPECT_EQ(app.Documents().size(), 3u);
        EXPECT_TRUE(driver.unexpected.empty()) << driver.unexpected.front();

        over.clear();
        frame.Activate(windowA);
        Settle(frame);
        driver.Box(QMessageBox::Yes, note);
        driver.Box(QMessageBox::Yes, note);
        EXPECT_TRUE(frame.RequestClose());
        EXPECT_TRUE(driver.Finished());
        EXPECT_EQ(over, (std::vector<std::string>{"Lauf B.bin|Lauf B.bin|" + text, "Lauf A.bin|Lauf A.bin|" + text}));
        EXPECT_TRUE(app.Documents().empty());
        EXPECT_TRUE(driver.unexpected.empty()) << driver.unexpected.front();
    });
}

// With the main window minimised, File > Exit and a termination signal ask about unsaved
// data over the main window shown again, the window the question is about in front; the close
// box of a window behind another asks over that window. Cancel keeps everything each time.
TEST_F(FileStateWindow, QuestionsAboutUnsavedDataComeUpOverTheRestoredMainWindow)
{
    RunProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        auto [a, b] = OpenTwoRuns(app);
        ASSERT_TRUE(a && b);
        b->m_bDataSaved = 0; // processed since it was opened
        platform::ChildFrame* windowA = nullptr;
        platform::ChildFrame* windowB = nullptr;
        for (const auto& child : frame.Children()) {
            if (child->Title() == "Lauf A.bin") windowA = child.get();
            if (child->Title() == "Lauf B.bin") windowB = child.get();
        }
        ASSERT_TRUE(windowA && windowB);
        ModalDriver driver;
        std::vector<std::string> over; // per box: the main window's state, the tab shown, the active window
        const auto note = [&](QMessageBox*) {
            QWidget* main = MainWindow();
            over.push_back(std::string(main && main->isMinimized() ? "minimised" : "shown") + "|" + ShownTab() + "|" +
                           frame.ActiveChild()->Title());
            if (QScreen* screen = main ? main->screen() : nullptr)
                screen->grabWindow(0).save(
                    QString::fromStdString(shots_ + "/qrx-minimised-question-" + std::to_string(over.size()) + ".png"));
        };
        const auto waitForAnswer = [&] {
            // No bound of its own: a question that never comes is a test ended by ctest's time-out.
            while (!driver.Finished()) QApplication::processEvents(QEventLoop::AllEvents, 10);
            Settle(frame);
        };
        const std::pair<const char*, std::function<void()>> ways[] = {
            {"File > Exit", [&] { EXPECT_TRUE(frame.ExecuteCommand(ID_APP_EXIT)); }},
            {"a termination signal", [&] { ASSERT_EQ(::kill(::getpid(), SIGTERM), 0); }},
        };
        for (const auto& [name, way] : ways) {
            SCOPED_TRACE(name);
            frame.Activate(windowA);
            Settle(frame);
            MainWindow()->showMinimized();
            Settle(frame);
            ASSERT_TRUE(frame.Minimized());
            over.clear();
            driver.Box(QMessageBox::Cancel, note);
            way();
            waitForAnswer();
            EXPECT_TRUE(driver.Finished());
            EXPECT_EQ(over, std::vector<std::string>{"shown|Lauf B.bin|Lauf B.bin"});
            EXPECT_EQ(app.Documents().size(), 3u);
            EXPECT_FALSE(frame.Minimized());
        }

        // The close box of the window behind.
        frame.Activate(windowA);
        Settle(frame);
        ASSERT_EQ(ShownTab(), "Lauf A.bin");
        over.clear();
        driver.Box(QMessageBox::Cancel, note);
        EXPECT_FALSE(frame.RequestCloseChild(windowB));
        EXPECT_TRUE(driver.Finished());
        EXPECT_EQ(over, std::vector<std::string>{"shown|Lauf B.bin|Lauf B.bin"});
        EXPECT_EQ(app.Documents().size(), 3u);
        EXPECT_TRUE(driver.unexpected.empty()) << driver.unexpected.front();
        b->m_bDataSaved = 1;
        EXPECT_TRUE(frame.RequestClose());
    });
}

// A command that loads data into the window that shows the impedance circuit editor (File >
// Retrieve of the last run, a CV, as File > Import Text File, Run and Open do): the editor is
// left first, so the data come with the main toolbar, and View > Data Listing and Data
// Information open. The toolbar is saved as shown at the exit; a profile that kept it hidden
// does not hide it at the next start.
TEST_F(FileStateWindow, LoadingOverTheCircuitEditorBringsBackTheMainToolbarForGood)
{
    RunProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        CLbDoc* doc = app.GetActiveLbDoc();
        ASSERT_NE(doc, nullptr);
        g_appSettings.g_bOverrideWarning = 0; // the empty window asks nothing
        g_appSettings.g_bSaveRetrieveData = 1;
        ASSERT_TRUE(doc->SaveConfiguration(0));
        WriteRetrieveCv(100);
        doc->m_presentParams.m_nTechnique = TECH_IMP;
        g_nCurrentTechnique = TECH_IMP;
        Settle(frame);
        ASSERT_NO_FATAL_FAILURE(EnterCircuitEditor(frame, *doc));

        ModalDriver driver;
        EXPECT_TRUE(frame.CommandState(ID_RETRIEVE).Enabled());
        EXPECT_TRUE(frame.ExecuteCommand(ID_RETRIEVE));
        Settle(frame);
        EXPECT_EQ(doc->m_presentParams.m_nPointCount, 100);
        EXPECT_EQ(doc->m_presentParams.m_nTechnique, TECH_CV);
        EXPECT_EQ(g_bCircuitEditorMode, 0);
        EXPECT_EQ(g_bSimToolbarShown, 0);
        EXPECT_FALSE(CircuitEditorActive(*doc));
        EXPECT_TRUE(frame.IsToolbarVisible(kMainToolbarId));
        EXPECT_FALSE(frame.IsToolbarVisible(kSimulationToolbarId));

        for (const int id : {ID_DATA_LISTING, ID_DATA_INFORMATION}) ExpectOpensADialog(frame, driver, id);
        driver.Box(QMessageBox::Yes); // the retrieved data go unsaved
        EXPECT_TRUE(frame.RequestClose());
        EXPECT_TRUE(driver.Finished());
        EXPECT_TRUE(driver.unexpected.empty()) << driver.unexpected.front();
    });
    const char* kMainBar = "MFCToolBar_MFCToolBar-59392";
    platform::Profile::ClearCache();
    EXPECT_EQ(platform::Profile(Path("qrx.ini")).GetProfileInt(kMainBar, "IsVisible", -1), 1);

    platform::Profile(Path("qrx.ini")).WriteProfileInt(kMainBar, "IsVisible", 0);
    platform::Profile::ClearCache();
    fs::remove(platform::RetrievePath()); // the next start takes no run back
    RunProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        Settle(frame);
        EXPECT_TRUE(frame.IsToolbarVisible(kMainToolbarId));
        EXPECT_TRUE(frame.RequestClose());
    });
}

// File > Import Text File of a listing the program wrote, in the window of an opened
// impedance run that shows the circuit editor: the editor is left first, the listing's points
// are the window's data under the main toolbar, and View > Data Listing opens.
TEST_F(FileStateWindow, ImportingAListingOverTheCircuitEditorLeavesTheEditorFirst)
{
    RunProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        g_appSettings.g_bOverrideWarning = 0;
        test::WriteImpedance(In("Spektrum.bin"), 60, app.GetActiveLbDoc()->m_nModel);
        CLbDoc* doc = app.OpenDocumentFile(In("Spektrum.bin"));
        ASSERT_NE(doc, nullptr);
        Settle(frame);
        ModalDriver driver;
        driver.File(dir_.string(), {"Liste.txt"}, nullptr, 1);
        EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_SAVE_AS));
        Settle(frame);
        EXPECT_TRUE(driver.Finished());
        ASSERT_TRUE(fs::exists(In("Liste.txt")));

        ASSERT_NO_FATAL_FAILURE(EnterCircuitEditor(frame, *doc));

        driver.File(dir_.string(), {"Liste.txt"});
        EXPECT_TRUE(frame.CommandState(ID_IMPORT_TEXT_FILE).Enabled());
        EXPECT_TRUE(frame.ExecuteCommand(ID_IMPORT_TEXT_FILE));
        Settle(frame);
        EXPECT_TRUE(driver.Finished());
        EXPECT_EQ(doc->m_presentParams.m_nTechnique, TECH_IMP);
        EXPECT_EQ(doc->m_presentParams.m_nPointCount, 60);
        EXPECT_EQ(doc->m_bDataSaved, 0); // the listing's points, not the opened file's
        EXPECT_EQ(g_bCircuitEditorMode, 0);
        EXPECT_FALSE(CircuitEditorActive(*doc));
        EXPECT_TRUE(frame.IsToolbarVisible(kMainToolbarId));
        EXPECT_FALSE(frame.IsToolbarVisible(kSimulationToolbarId));

        ExpectOpensADialog(frame, driver, ID_DATA_LISTING);
        driver.Box(QMessageBox::Yes); // the imported data go unsaved
        EXPECT_TRUE(frame.RequestClose());
        EXPECT_TRUE(driver.Finished());
        EXPECT_TRUE(driver.unexpected.empty()) << driver.unexpected.front();
    });
}

// Save As with a name of 250 bytes that is there already, as ".bin" and as the ".bin" beside
// a listing: each box wraps the path within the screen and keeps its question; No brings the
// dialog back with the name typed.
TEST_F(FileStateWindow, ALongNamesReplaceBoxesKeepTheirQuestionAndNoKeepsTheName)
{
    RunProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        const int model = app.GetActiveLbDoc()->m_nModel;
        test::WriteCurrentCv(In("Lauf 1.bin"), 200, model);
        CLbDoc* doc = app.OpenDocumentFile(In("Lauf 1.bin"));
        ASSERT_NE(doc, nullptr);
        Settle(frame);
        const std::string name(246, 'r'); // with ".bin": 250 bytes
        test::WriteCurrentCv(In(name + ".bin"), 100, model);
        ModalDriver driver;
        std::vector<std::string> texts;
        const auto fits = [&](QMessageBox* box) {
            texts.push_back(WithoutBlanks(box->text().toStdString()));
            const QRect screen = box->screen() ? box->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
            EXPECT_LE(box->sizeHint().width(), screen.width()) << box->windowTitle().toStdString();
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            // Every line of the text is within the box's text column.
            const QFontMetrics fm(label->font());
            for (const QString& line : label->text().split('\n'))
                EXPECT_LE(fm.horizontalAdvance(line), screen.width() / 2) << line.toStdString();
            EXPECT_TRUE(label->text().endsWith(QStringLiteral("?"))) << label->text().toStdString();
            box->grab().save(
                QString::fromStdString(shots_ + "/qrx-long-name-box-" + std::to_string(texts.size()) + ".png"));
        };
        std::string offered;
        driver.File(dir_.string(), {name});
        driver.Box(QMessageBox::No, fits);
        driver.File(dir_.string(), {}, &offered);
        EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_SAVE_AS));
        Settle(frame);
        EXPECT_TRUE(driver.Finished());
        EXPECT_EQ(offered, dir_.string() + "|" + name);

        // As a text file: the ".bin" beside it is asked about.
        driver.File(dir_.string(), {name + ".txt"}, nullptr, 1);
        driver.Box(QMessageBox::No, fits);
        driver.File(dir_.string(), {}, &offered);
        EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_SAVE_AS));
        Settle(frame);
        EXPECT_TRUE(driver.Finished());
        EXPECT_EQ(offered, dir_.string() + "|" + name + ".txt");
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], WithoutBlanks(In(name + ".bin") + " already exists.\nDo you want to replace it?"));
        EXPECT_EQ(texts[1], WithoutBlanks("Corresponding binary data file\n" + In(name + ".bin") +
                                          "\nalready exists. Overwrite?"));
        EXPECT_FALSE(fs::exists(In(name + ".txt")));
        EXPECT_TRUE(driver.unexpected.empty()) << driver.unexpected.front();
    });
}

// A name with a backslash is a name of its own on this system: Save As writes "R\D 1.bin",
// the window, its tab and the plot's File line show that name, and Ctrl+S offers it again in
// its own folder and writes it there.
TEST_F(FileStateWindow, ABackslashInANameIsACharacterOfIt)
{
    RunProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        const int model = app.GetActiveLbDoc()->m_nModel;
        test::WriteCurrentCv(In("Lauf 1.bin"), 200, model);
        CLbDoc* doc = app.OpenDocumentFile(In("Lauf 1.bin"));
        ASSERT_NE(doc, nullptr);
        Settle(frame);
        ModalDriver driver;
        driver.File(dir_.string(), {"R\\D 1"});
        EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_SAVE_AS));
        Settle(frame);
        ASSERT_TRUE(fs::is_regular_file(In("R\\D 1.bin")));
        EXPECT_EQ(frame.ActiveChild()->Title(), "R\\D 1");
        EXPECT_EQ(ShownTab(), "R\\D 1");
        EXPECT_EQ(doc->GetTitle(), "R\\D 1"); // the plot's "File: " line

        doc->m_pYRaw[5] = 4.5e-6f;
        std::string offered;
        driver.AcceptOffered(&offered);
        driver.Box(QMessageBox::Yes);
        EXPECT_TRUE(frame.ExecuteCommand(ID_FILE_SAVE));
        Settle(frame);
        EXPECT_TRUE(driver.Finished());
        EXPECT_EQ(offered, dir_.string() + "|R\\D 1");
        const auto rec = test::ReadDataFile(In("R\\D 1.bin"));
        ASSERT_NE(rec, nullptr);
        EXPECT_FLOAT_EQ(rec->m_pDataY[5], 4.5e-6f);
        EXPECT_EQ(FilesInFolder(), (std::set<std::string>{"Lauf 1.bin", "R\\D 1.bin"}));
        EXPECT_EQ(frame.ActiveChild()->Title(), "R\\D 1");
        EXPECT_TRUE(driver.unexpected.empty()) << driver.unexpected.front();
    });
}

} // namespace
} // namespace qrx
