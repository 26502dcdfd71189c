// Setup > Technique as a new user meets it in the real windows under an X server: the
// chooser as a list and as a tree (grabbed into PNG files in $QRX_TEST_TMP), "cv" typed in
// the list, OK, the CV parameters, OK, and the run prompt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <string>

#include "app/app_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "commands/command_ids.h"
#include "emulator/emulator.h"
#include "platform/qt/qt_app_main.h"
#include "techniques/technique_chooser.h"

namespace qrx {
namespace {

class TechniqueWindow : public test::ShellTest {};

constexpr const char* kShots[] = {"/qrx-chooser-list.png", "/qrx-chooser-tree.png", "/qrx-cv-parameters.png",
                                  "/qrx-run-prompt.png"};

TEST_F(TechniqueWindow, PickCvByTypingThenConfirmParametersAndMeetTheRunPrompt)
{
    emulator::Emulator emu;
    ASSERT_TRUE(emu.Start()) << emu.LastError();
    setenv("QRX_COM1", emu.DevicePath().c_str(), 1);
    platform::Profile(Path("qrx.ini")).WriteProfileInt("CLbApp", "AutoscanDisabledOnStartup", 1);
    platform::Profile::ClearCache();

    const std::string shots = std::string(std::getenv("QRX_TEST_TMP"));
    static char arg0[] = "qrx";
    char* argv[] = {arg0, nullptr};
    int stage = 0;
    std::string prompt;
    const int result = platform::RunQtApplication(1, argv, [&] {
        CLbApp app;
        EXPECT_TRUE(app.InitInstance({}));
        platform::MainFrame& frame = app.MainFrame()->Frame();
        CLbDoc& doc = *app.GetActiveLbDoc();
        doc.m_presentParams.m_nTechnique = TECH_LSV;
        g_bRunNow = 1;
        // The prompt is asked only where a Yes can start a run: a run executor that does
        // nothing stands in for the run engine (the prompt is answered No).
        doc.m_runExperiment = [] {};

        // Acts on each modal window as it comes up: chooser, CV parameters, run prompt.
        QTimer driver;
        QElapsedTimer since;
        since.start();
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible()) return;
            if (since.elapsed() > 20000) { // something else came up: give up on it
                ADD_FAILURE() << "unexpected window " << w->objectName().toStdString() << " at stage " << stage;
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
                return;
            }
            if (stage == 0 && w->objectName() == "dialog-263") {
                auto* list = w->findChild<QTreeWidget*>(QString::number(kIdChooserList));
                auto* asTree = w->findChild<QCheckBox*>(QString::number(kIdViewAsTree));
                ASSERT_TRUE(list && asTree);
                EXPECT_TRUE(w->grab().save(QString::fromStdString(shots + kShots[0])));
                asTree->click();
                EXPECT_TRUE(w->grab().save(QString::fromStdString(shots + kShots[1])));
                asTree->click();
                list->setFocus();
                for (Qt::Key key : {Qt::Key_C, Qt::Key_V}) {
                    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_C ? "c" : "v");
                    QApplication::sendEvent(list, &press);
                }
                EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 0);
                stage = 1;
                w->findChild<QPushButton*>(QString::number(platform::IDOK))->click();
            } else if (stage == 1 && w->objectName().startsWith("dialog-") && w->objectName() != "dialog-263") {
                EXPECT_EQ(w->windowTitle().toStdString().find("Cyclic Voltammetry"), 0u)
                    << w->windowTitle().toStdString();
                EXPECT_TRUE(w->grab().save(QString::fromStdString(shots + kShots[2])));
                stage = 2;
                w->findChild<QPushButton*>(QString::number(platform::IDOK))->click();
            } else if (stage == 2) {
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    prompt = box->text().toStdString();
                    EXPECT_TRUE(w->grab().save(QString::fromStdString(shots + kShots[3])));
                    stage = 3;
                    box->button(QMessageBox::No)->click();
                }
            }
        });
        driver.start(50);
        frame.ExecuteCommand(ID_TECHNIQUE);
        driver.stop();
        EXPECT_EQ(doc.m_presentParams.m_nTechnique, TECH_CV);
        EXPECT_EQ(frame.PaneText(1), "CV       3-Electrode");
        g_bRunNow = 0;
        EXPECT_TRUE(frame.RequestClose());
        return app.ExitInstance(0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(stage, 3);
    EXPECT_EQ(prompt, kRunNowPrompt);
    for (const char* name : kShots) EXPECT_GT(std::filesystem::file_size(shots + name), 1000u) << name;
    emu.Stop();
}

} // namespace
} // namespace qrx
