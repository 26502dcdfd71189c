// Setup > Technique as a new user meets it in the real windows under an X server: the
// chooser as a list and as a tree (grabbed into PNG files in $QRX_TEST_TMP), "cv" typed in
// the list, OK, the CV parameters, OK, and the run prompt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <utility>

#include "app/lb_app.h"
#include "app/main_frame.h"
#include "app/window_app.h"
#include "commands/command_ids.h"
#include "platform/qt/qt_ui_test_support.h"
#include "techniques/technique_chooser.h"

namespace qrx {
namespace {

class TechniqueWindow : public test::WindowTest {};

constexpr const char* kShots[] = {"/qrx-chooser-list.png", "/qrx-chooser-tree.png", "/qrx-cv-parameters.png",
                                  "/qrx-run-prompt.png"};

TEST_F(TechniqueWindow, PickCvByTypingThenConfirmParametersAndMeetTheRunPrompt)
{
    int stage = 0;
    std::string prompt;
    const int result = test::RunQtProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        CLbDoc& doc = *app.GetActiveLbDoc();
        doc.m_presentParams.m_nTechnique = TECH_LSV;
        g_bRunNow = 1;
        // The prompt is asked only where a Yes can start a run: a run executor that does
        // nothing stands in for the run engine (the prompt is answered No).
        doc.m_runExperiment = [] {};

        // Acts on each modal window as it comes up: chooser, CV parameters, run prompt.
        test::ModalWindowDriver driver(stage, [&](QWidget* w) {
            if (stage == 0 && w->objectName() == "dialog-263") {
                auto* list = w->findChild<QTreeWidget*>(QString::number(kIdChooserList));
                auto* asTree = w->findChild<QCheckBox*>(QString::number(kIdViewAsTree));
                ASSERT_TRUE(list && asTree);
                EXPECT_TRUE(w->grab().save(QString::fromStdString(shots_ + kShots[0])));
                asTree->click();
                EXPECT_TRUE(w->grab().save(QString::fromStdString(shots_ + kShots[1])));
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
                EXPECT_TRUE(w->grab().save(QString::fromStdString(shots_ + kShots[2])));
                stage = 2;
                w->findChild<QPushButton*>(QString::number(platform::IDOK))->click();
            } else if (stage == 2) {
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    prompt = box->text().toStdString();
                    EXPECT_TRUE(w->grab().save(QString::fromStdString(shots_ + kShots[3])));
                    stage = 3;
                    box->button(QMessageBox::No)->click();
                }
            }
        });
        frame.ExecuteCommand(ID_TECHNIQUE);
        driver.Stop();
        EXPECT_EQ(doc.m_presentParams.m_nTechnique, TECH_CV);
        EXPECT_EQ(frame.PaneText(1), "CV       3-Electrode");
        g_bRunNow = 0;
        EXPECT_TRUE(frame.RequestClose());
        return app.ExitInstance(0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(stage, 3);
    EXPECT_EQ(prompt, kRunNowPrompt);
    for (const char* name : kShots) EXPECT_GT(std::filesystem::file_size(shots_ + name), 1000u) << name;
    emu_.Stop();
}

// "Technique Selection (type 'cv' to select CV, etc.):" as the label says: keys typed as the
// chooser opens, or in the title box under the label after a click into it, go to the list's
// type-ahead, and to the tree's when the tree is shown; the label's mnemonic (Alt+T) leads to
// the list or tree shown. What was typed is the technique taken.
TEST_F(TechniqueWindow, KeysTypedInTheTitleBoxPickTheTechnique)
{
    int stage = 0;
    const int result = test::RunQtProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        CLbDoc& doc = *app.GetActiveLbDoc();
        doc.m_presentParams.m_nTechnique = TECH_CV;
        g_bViewAsTree = 0;
        g_categoryState["PotentialStep/Pulse"] = 1; // the tree shows SWV and DPV
        // The keys of one word come within the type-ahead's interval, whatever the machine's
        // speed; a pause between words is a search started anew.
        const int interval = QApplication::keyboardInputInterval();
        QApplication::setKeyboardInputInterval(600000);
        const auto type = [](QWidget* to, const char* word) {
            for (const char* c = word; *c; ++c) QTest::keyClick(to, char(*c));
        };

        test::ModalWindowDriver driver(stage, [&](QWidget* w) {
            if (stage == 0 && w->objectName() == "dialog-263") {
                stage = 1;
                const platform::testing::CloseOnFatalFailure guard(w);
                QApplication::setActiveWindow(w);
                auto* list = w->findChild<QTreeWidget*>(QString::number(kIdChooserList));
                auto* tree = w->findChild<QTreeWidget*>(QString::number(kIdChooserTree));
                auto* title = w->findChild<QLineEdit*>(QString::number(kIdChooserTitle));
                auto* asTree = w->findChild<QCheckBox*>(QString::number(kIdViewAsTree));
                auto* ok = w->findChild<QPushButton*>(QString::number(platform::IDOK));
                ASSERT_TRUE(list && tree && title && asTree && ok);
                const auto picked = [&](const char* abbrev) {
                    EXPECT_EQ(title->text().toStdString().rfind(std::string(abbrev) + " - ", 0), 0u)
                        << title->text().toStdString();
                };
                // As the dialog opens, to whatever has the focus.
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                type(QApplication::focusWidget(), "swv");
                picked("SWV");
                EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 9);
                // A click into the title box, then a word.
                list->keyboardSearch(QString());
                QTest::mouseClick(title, Qt::LeftButton);
                EXPECT_EQ(QApplication::focusWidget(), title);
                type(title, "dpv");
                picked("DPV");
                EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 6);
                EXPECT_TRUE(w->grab().save(QString::fromStdString(shots_ + "/qrx-chooser-typed.png")));
                // As a tree: the mnemonic leads to it, and the title box types into it.
                asTree->click();
                ASSERT_TRUE(tree->isVisible());
                ok->setFocus();
                QTest::keyClick(w, Qt::Key_T, Qt::AltModifier);
                EXPECT_EQ(QApplication::focusWidget(), tree);
                type(QApplication::focusWidget(), "swv");
                picked("SWV");
                tree->keyboardSearch(QString());
                QTest::mouseClick(title, Qt::LeftButton);
                type(title, "dpv");
                picked("DPV");
                asTree->click();
                ok->setFocus();
                QTest::keyClick(w, Qt::Key_T, Qt::AltModifier);
                EXPECT_EQ(QApplication::focusWidget(), list);
                ok->click();
            } else if (stage == 1 && w->objectName().startsWith("dialog-") && w->objectName() != "dialog-263") {
                // The parameters of the technique typed.
                EXPECT_EQ(w->windowTitle().toStdString().find("Differential Pulse"), 0u)
                    << w->windowTitle().toStdString();
                stage = 2;
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            }
        });
        frame.ExecuteCommand(ID_TECHNIQUE);
        driver.Stop();
        QApplication::setKeyboardInputInterval(interval);
        EXPECT_EQ(doc.m_presentParams.m_nTechnique, TECH_DPV);
        g_bViewAsTree = 0;
        EXPECT_TRUE(frame.RequestClose());
        return app.ExitInstance(0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(stage, 2);
    emu_.Stop();
}

// The tree's type-ahead reaches techniques in collapsed categories: with every category
// closed, "cv" picks CV and "imp" the impedance technique, whose category opens to show it.
TEST_F(TechniqueWindow, TypingInTheTreeReachesTechniquesInClosedCategories)
{
    int stage = 0;
    const int result = test::RunQtProgram([&](CLbApp& app) {
        platform::MainFrame& frame = app.MainFrame()->Frame();
        CLbDoc& doc = *app.GetActiveLbDoc();
        // A technique of neither category, so that both stay closed.
        doc.m_presentParams.m_nTechnique = TECH_CA;
        g_bViewAsTree = 0;
        g_categoryState.clear(); // every category closed
        const int interval = QApplication::keyboardInputInterval();
        QApplication::setKeyboardInputInterval(600000);
        const auto type = [](QWidget* to, const char* word) {
            for (const char* c = word; *c; ++c) QTest::keyClick(to, char(*c));
        };
        test::ModalWindowDriver driver(stage, [&](QWidget* w) {
            if (stage != 0 || w->objectName() != "dialog-263") return;
            stage = 1;
            const platform::testing::CloseOnFatalFailure guard(w);
            QApplication::setActiveWindow(w);
            auto* tree = w->findChild<QTreeWidget*>(QString::number(kIdChooserTree));
            auto* title = w->findChild<QLineEdit*>(QString::number(kIdChooserTitle));
            auto* asTree = w->findChild<QCheckBox*>(QString::number(kIdViewAsTree));
            ASSERT_TRUE(tree && title && asTree);
            asTree->click();
            ASSERT_TRUE(tree->isVisible());
            for (const char* category : {"Potential Sweep", "Alternating Current (AC)"}) {
                const QList<QTreeWidgetItem*> found = tree->findItems(category, Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1) << category;
                EXPECT_FALSE(found.front()->isExpanded()) << category;
            }
            tree->setFocus();
            for (const auto& [word, abbrev] : {std::pair{"cv", "CV - "}, std::pair{"imp", "IMP - "}}) {
                tree->keyboardSearch(QString());
                type(tree, word);
                ASSERT_NE(tree->currentItem(), nullptr) << word;
                EXPECT_EQ(tree->currentItem()->text(0).toStdString().rfind(abbrev, 0), 0u)
                    << word << ": " << tree->currentItem()->text(0).toStdString();
                EXPECT_EQ(title->text().toStdString().rfind(abbrev, 0), 0u) << word << ": " << title->text().toStdString();
                ASSERT_NE(tree->currentItem()->parent(), nullptr);
                EXPECT_TRUE(tree->currentItem()->parent()->isExpanded()) << word;
            }
            EXPECT_TRUE(w->grab().save(QString::fromStdString(shots_ + "/qrx-chooser-tree-typed.png")));
            asTree->click();
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        });
        frame.ExecuteCommand(ID_TECHNIQUE);
        driver.Stop();
        QApplication::setKeyboardInputInterval(interval);
        g_bViewAsTree = 0;
        g_categoryState.clear();
        EXPECT_TRUE(frame.RequestClose());
        return app.ExitInstance(0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(stage, 1);
    emu_.Stop();
}

} // namespace
} // namespace qrx
