// The Macro Command dialog and its files, driven through the scripted host, and the
// document's Macro Command around it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "macro/macro_dialog.h"
#include "macro_test_support.h"
#include "platform/profile/profile.h"
#include "platform/ui/command.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using macro_test::FreshDir;
using macro_test::ReadAll;
using macro_test::WriteAll;
using platform::Dialog;
using platform::DialogScript;
using platform::MbResult;

class MacroDialog : public macro_test::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        g_bMacroRunOnOK = 0;
        dir_ = FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { g_bMacroRunOnOK = 0; }

    // Opens the dialog on `text`, runs the script, and returns the dialog's result.
    int Run(CMacro& dlg, const std::string& text, DialogScript script)
    {
        dlg.m_strMacroText = text;
        host_.QueueDialog(std::move(script));
        return dlg.DoModal();
    }
    // Types `text`, saves it under `typed` with filter `filter`, and closes with Cancel.
    void Save(const std::string& text, const fs::path& typed, int filter = 0)
    {
        host_.AnswerSaveFile(typed.string(), filter);
        CMacro dlg;
        Run(dlg, "", DialogScript(IDD_MACRO).SetText(kIdMacroEdit, text).Click(kIdMacroSave).Cancel());
    }
    // Reads `path` into an editor holding `before`; returns the editor's text afterwards.
    std::string Read(const fs::path& path, const std::string& before = "before")
    {
        host_.AnswerOpenFile({path.string()});
        std::string after;
        CMacro dlg;
        Run(dlg, before,
            DialogScript(IDD_MACRO)
                .Click(kIdMacroRead)
                .Do([&](Dialog& d) { after = d.GetItemText(kIdMacroEdit); })
                .Cancel());
        return after;
    }
    fs::path dir_;
};

TEST_F(MacroDialog, SaveWritesCountAndCrLfTextAndReadGivesItBack)
{
    const std::string text = "ei:0.5\nfor:3\nnext";
    Save(text, dir_ / "run");
    // 19 bytes of text: "ei:0.5" CR LF "for:3" CR LF "next".
    EXPECT_EQ(ReadAll(dir_ / "run.mcr"), std::string("\x13\0\0\0", 4) + "ei:0.5\r\nfor:3\r\nnext");
    EXPECT_EQ(TakeMessage(), "");
    EXPECT_EQ(Read(dir_ / "run.mcr"), text);

    Save(text, dir_ / "run", 1);
    EXPECT_EQ(ReadAll(dir_ / "run.txt"), "ei:0.5\r\nfor:3\r\nnext");
    EXPECT_EQ(Read(dir_ / "run.txt"), text);

    // Windows-1252 characters survive the round trip.
    Save("note: 25 \xC2\xB0"
         "C \xE2\x82\xAC",
         dir_ / "ansi.mcr");
    EXPECT_EQ(ReadAll(dir_ / "ansi.mcr"), std::string("\x0D\0\0\0", 4) + "note: 25 \xB0"
                                                                         "C \x80");
    EXPECT_EQ(Read(dir_ / "ansi.mcr"), "note: 25 \xC2\xB0"
                                       "C \xE2\x82\xAC");
}

TEST_F(MacroDialog, SaveRefusesExistingCompletedNamesAndOtherExtensions)
{
    WriteAll(dir_ / "run.mcr", "old file");
    Save("beep", dir_ / "run");
    EXPECT_EQ(TakeMessage(), "File exists, please select from list directory.");
    EXPECT_EQ(ReadAll(dir_ / "run.mcr"), "old file");

    Save("beep", dir_ / "run.mac");
    EXPECT_EQ(TakeMessage(), "File must have the extension .mcr or .txt");
    EXPECT_FALSE(fs::exists(dir_ / "run.mac"));

    // A name chosen with its extension replaces the old file whole (the file dialog asked).
    WriteAll(dir_ / "run.mcr", std::string(100, 'x'));
    Save("beep", dir_ / "run.mcr");
    EXPECT_EQ(TakeMessage(), "");
    EXPECT_EQ(ReadAll(dir_ / "run.mcr"), std::string("\x04\0\0\0", 4) + "beep");
    WriteAll(dir_ / "RUN.TXT", std::string(100, 'x'));
    Save("a\nb", dir_ / "RUN.TXT");
    EXPECT_EQ(ReadAll(dir_ / "RUN.TXT"), "a\r\nb");

    // The save dialog starts in the macro folder with both filters.
    host_.ClearRecords();
    host_.CancelFileDialog();
    CMacro dlg;
    dlg.m_strFolder = dir_.string();
    Run(dlg, "", DialogScript(IDD_MACRO).Click(kIdMacroSave).Cancel());
    ASSERT_EQ(host_.FileDialogs().size(), 1u);
    const platform::FileDialogRequest& r = host_.FileDialogs()[0].request;
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.initialFolder, dir_.string());
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0].patterns, "*.mcr");
    EXPECT_EQ(r.filters[1].patterns, "*.txt");
}

TEST_F(MacroDialog, TextLongerThanAFileHoldsIsRefusedWhole)
{
    // 131,072 lines of "a": 262,144 characters in the editor, 393,216 bytes with CR LF.
    std::string lines;
    for (int i = 0; i < 131072; ++i) lines += "a\n";
    CMacro dlg;
    Run(dlg, "", DialogScript(IDD_MACRO).SetText(kIdMacroEdit, lines).Click(kIdMacroSave).Cancel());
    EXPECT_TRUE(host_.FileDialogs().empty()) << "refused before a name is asked for";
    EXPECT_EQ(TakeMessage(), "The macro is too long to be saved: a macro file holds at most 262,143 bytes of text, "
                             "each line end taking two.");

    // Without line ends the editor's last character is the one that does not fit.
    Save(std::string(262144, 'a'), dir_ / "one.mcr");
    EXPECT_EQ(TakeMessage(), "");
    const std::string saved = ReadAll(dir_ / "one.mcr");
    EXPECT_EQ(saved.size(), 4u + 262143u);
    EXPECT_TRUE(saved == std::string("\xFF\xFF\x03\0", 4) + std::string(262143, 'a'));
}

TEST_F(MacroDialog, TextWithoutAnAnsiFormIsSavedWithQuestionMarksOnlyAfterAWarning)
{
    const std::string text = "note: \xE2\x84\xA6 \xE7\x94\xB5"; // Ohm sign, a CJK character
    host_.AnswerMessageBox(MbResult::No);
    Save(text, dir_ / "w.txt");
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Warning");
    host_.ClearRecords();
    EXPECT_FALSE(fs::exists(dir_ / "w.txt"));

    host_.AnswerMessageBox(MbResult::Yes);
    Save(text, dir_ / "w.txt");
    EXPECT_EQ(ReadAll(dir_ / "w.txt"), "note: ? ?");
}

TEST_F(MacroDialog, ReadTakesOnlyMacroFilesAndCutsLongText)
{
    WriteAll(dir_ / "run.mac", "beep");
    EXPECT_EQ(Read(dir_ / "run.mac"), "before");
    EXPECT_EQ(TakeMessage(), "Not a macro file.");

    std::string big;
    while (big.size() < 300000) big += "note: abc\n";
    big.resize(300000);
    WriteAll(dir_ / "big.txt", big);
    EXPECT_EQ(Read(dir_ / "big.txt"), big.substr(0, 262143));
    EXPECT_EQ(TakeMessage(), "");

    // A count that fits is read as given; bytes after the text are not part of it.
    WriteAll(dir_ / "extra.mcr", std::string("\x02\0\0\0", 4) + "hi there");
    EXPECT_EQ(Read(dir_ / "extra.mcr"), "hi");
    std::string full(262143, 'x');
    WriteAll(dir_ / "full.mcr", std::string("\xFF\xFF\x03\0", 4) + full);
    EXPECT_EQ(Read(dir_ / "full.mcr"), full);
    WriteAll(dir_ / "empty-text.mcr", std::string(4, '\0'));
    EXPECT_EQ(Read(dir_ / "empty-text.mcr"), "");
    EXPECT_EQ(TakeMessage(), "");

    EXPECT_EQ(Read(dir_ / "missing.mcr"), "before");
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Error");
    EXPECT_EQ(TakeMessage(), "Can not open file for read.");
}

TEST_F(MacroDialog, BadFilesChangeNothing)
{
    const std::pair<const char*, std::string> bad[] = {
        {"empty.mcr", ""},
        {"short.mcr", std::string("\x01\0", 2)},
        {"truncated.mcr", std::string("\x0A\0\0\0", 4) + "beep"},
        {"oversized.mcr", std::string("\x00\x00\x04\x00", 4) + std::string(262144, 'x')},
        {"huge-count.mcr", std::string("\xFF\xFF\xFF\xFF", 4) + "beep"},
        {"foreign.mcr", "# a text file with another name\r\nbeep\r\n"},
        {"empty.txt", ""},
        {"binary.txt", std::string("ab\0cd", 5)},
        {"binary.mcr", std::string("\x03\0\0\0", 4) + std::string("a\0b", 3)},
    };
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name);
        WriteAll(dir_ / name, bytes);
        EXPECT_EQ(Read(dir_ / name, "kept"), "kept");
        EXPECT_EQ(TakeMessage(), "Not a macro file.");
    }
}

TEST_F(MacroDialog, TestRunsTheChecks)
{
    CMacro dlg;
    Run(dlg, "", DialogScript(IDD_MACRO).Click(kIdMacroTest).Cancel());
    EXPECT_EQ(TakeMessage(), "Macro test succeeded.");

    Run(dlg, "for:3\nei:20\nnext", DialogScript(IDD_MACRO).Click(kIdMacroTest).Cancel());
    EXPECT_EQ(TakeMessage(), "Error in line 2: ei:20\nParameter range between -10.000000 and 10.000000.");
    EXPECT_EQ(dlg.m_bRunRequested, 0);
}

TEST_F(MacroDialog, OkChecksOnlyWithRunOnOk)
{
    {
        CMacro dlg;
        EXPECT_EQ(Run(dlg, "bad line", DialogScript(IDD_MACRO).Ok()), platform::IDOK);
        EXPECT_EQ(TakeMessage(), "");
        EXPECT_EQ(dlg.m_bRunRequested, 0);
        EXPECT_EQ(dlg.m_strMacroText, "bad line");
    }
    {
        CMacro dlg;
        bool openAfterOk = false;
        EXPECT_EQ(Run(dlg, "bad line",
                      DialogScript(IDD_MACRO)
                          .Check(kIdRunOnOK)
                          .Ok()
                          .Do([&](Dialog& d) { openAfterOk = d.IsOpen(); })
                          .SetText(kIdMacroEdit, "beep")
                          .Ok()),
                  platform::IDOK);
        EXPECT_TRUE(openAfterOk);
        ASSERT_EQ(host_.MessageBoxes().size(), 1u);
        EXPECT_EQ(host_.MessageBoxes()[0].request.text, "Error in line 1: bad line\nInvalid command.");
        host_.ClearRecords();
        EXPECT_EQ(dlg.m_bRunRequested, 1);
        EXPECT_EQ(dlg.m_strMacroText, "beep");
        EXPECT_EQ(g_bMacroRunOnOK, 1);
    }
    {
        // Run Macro asks for a run even with Run on OK off.
        g_bMacroRunOnOK = 0;
        CMacro dlg;
        EXPECT_EQ(Run(dlg, "beep", DialogScript(IDD_MACRO).Click(kIdRunMacro)), platform::IDOK);
        EXPECT_EQ(dlg.m_bRunRequested, 1);
        CMacro bad;
        EXPECT_EQ(Run(bad, "for:2", DialogScript(IDD_MACRO).Click(kIdRunMacro).Cancel()), platform::IDCANCEL);
        EXPECT_EQ(bad.m_bRunRequested, 0);
    }
}

TEST_F(MacroDialog, RunOnOkSurvivesARestart)
{
    const std::string ini = (dir_ / "qrx.ini").string();
    {
        platform::Profile profile(ini);
        profile.CreateIfMissing();
        CMacro::LoadSettings(profile);
        EXPECT_EQ(g_bMacroRunOnOK, 0);
        CMacro dlg;
        Run(dlg, "", DialogScript(IDD_MACRO).Check(kIdRunOnOK).Ok());
        CMacro::SaveSettings(profile);
    }
    g_bMacroRunOnOK = 0;
    platform::Profile again(ini);
    CMacro::LoadSettings(again);
    EXPECT_EQ(g_bMacroRunOnOK, 1);
    EXPECT_EQ(again.GetProfileInt("CMacro", "RunOnOK", -1), 1);
}

TEST_F(MacroDialog, TheEditorHoldsAtMostItsLimit)
{
    CMacro dlg;
    size_t length = 0;
    Run(dlg, std::string(300000, 'a'),
        DialogScript(IDD_MACRO).Do([&](Dialog& d) { length = d.GetItemText(kIdMacroEdit).size(); }).Cancel());
    EXPECT_EQ(length, 262144u);
}

// ---------------------------------------------------------------- the document's command

class MacroCommand : public MacroDialog {
protected:
    void SetUp() override
    {
        MacroDialog::SetUp();
        savedText_ = g_appSettings.g_strMacroText;
        savedFolder_ = g_appSettings.g_strDataFolder;
        g_appSettings.g_strMacroText = "# last macro\r\nbeep\r\n";
        g_appSettings.g_strDataFolder = dir_.string();
    }
    void TearDown() override
    {
        g_appSettings.g_strMacroText = savedText_;
        g_appSettings.g_strDataFolder = savedFolder_;
        g_bCircuitEditorMode = 0;
        MacroDialog::TearDown();
    }
    CLbDoc doc_;
    std::string savedText_, savedFolder_;
};

TEST_F(MacroCommand, HandsTextAndFolderInAndTakesThemBackAfterOk)
{
    std::string shown, folder;
    host_.QueueDialog(DialogScript(IDD_MACRO)
                          .Do([&](Dialog& d) {
                              shown = d.GetItemText(kIdMacroEdit);
                              folder = static_cast<CMacro&>(d).m_strFolder;
                          })
                          .SetText(kIdMacroEdit, "note: new\nfolder:" + dir_.string() + "/sub/")
                          .Ok());
    fs::create_directories(dir_ / "sub");
    doc_.OnMacroCommand();
    EXPECT_EQ(shown, "# last macro\nbeep\n");
    EXPECT_EQ(folder, dir_.string());
    // Run on OK is off: no checks, so the folder line has not been met.
    EXPECT_EQ(g_appSettings.g_strMacroText, "note: new\nfolder:" + dir_.string() + "/sub/\n");
    EXPECT_EQ(g_appSettings.g_strDataFolder, dir_.string());
    EXPECT_EQ(TakeMessage(), "");

    host_.QueueDialog(DialogScript(IDD_MACRO).Click(kIdMacroTest).Ok());
    doc_.OnMacroCommand();
    EXPECT_EQ(g_appSettings.g_strDataFolder, (dir_ / "sub").string());
}

TEST_F(MacroCommand, CancelKeepsTheLastTextAndFolder)
{
    host_.QueueDialog(
        DialogScript(IDD_MACRO).SetText(kIdMacroEdit, "folder:" + (dir_ / "x").string()).Click(kIdMacroTest).Cancel());
    fs::create_directories(dir_ / "x");
    doc_.OnMacroCommand();
    EXPECT_EQ(g_appSettings.g_strMacroText, "# last macro\r\nbeep\r\n");
    EXPECT_EQ(g_appSettings.g_strDataFolder, dir_.string());
}

TEST_F(MacroCommand, ARunRequestRunsTheTextAndClearsTheRunFlags)
{
    doc_.m_bStopRequested = doc_.m_bRunFailed = doc_.m_bMacroTestMode = 1;
    host_.QueueDialog(DialogScript(IDD_MACRO).SetText(kIdMacroEdit, "beep\nbeep").Click(kIdRunMacro));
    doc_.OnMacroCommand();
    EXPECT_EQ(g_appSettings.g_strMacroText, "beep\nbeep\n");
    EXPECT_EQ(host_.Beeps(), 2);
    EXPECT_EQ(TakeMessage(), "");
    EXPECT_EQ(doc_.m_bStopRequested + doc_.m_bRunFailed + doc_.m_bMacroTestMode, 0);
}

TEST_F(MacroCommand, RefusedWhileRunningOrInTheCircuitEditorAndRegistered)
{
    doc_.m_bRunning = 1;
    doc_.OnMacroCommand();
    doc_.m_bRunning = 0;
    g_bCircuitEditorMode = 1;
    doc_.OnMacroCommand();
    EXPECT_TRUE(host_.Dialogs().empty());

    g_bCircuitEditorMode = 0;
    platform::CommandTarget target;
    RegisterDocumentMacroCommands(target, doc_);
    host_.QueueDialog(DialogScript(IDD_MACRO).Cancel());
    EXPECT_TRUE(target.ExecuteCommand(ID_MACRO_COMMAND));
    ASSERT_EQ(host_.Dialogs().size(), 1u);
    EXPECT_EQ(host_.Dialogs()[0].caption, "Macro Command");
}

TEST_F(MacroCommand, AMacroFileNamedAtStartUpIsReadCheckedAndRun)
{
    platform::CommandTarget target;
    EXPECT_EQ(doc_.RunMacroFile((dir_ / "any.mcr").string()), 0); // no reader installed
    RegisterDocumentMacroCommands(target, doc_);

    WriteAll(dir_ / "start.MCR", std::string("\x0C\0\0\0", 4) + "beep\r\nbeep\r\n");
    doc_.m_bStopRequested = doc_.m_bMacroTestMode = 1;
    EXPECT_EQ(doc_.RunMacroFile((dir_ / "start.MCR").string()), 1);
    EXPECT_EQ(g_appSettings.g_strMacroText, "beep\nbeep\n\n");
    EXPECT_EQ(doc_.m_bStopRequested + doc_.m_bMacroTestMode, 0);
    EXPECT_EQ(host_.Beeps(), 2);
    EXPECT_EQ(TakeMessage(), "");

    // Any other ending is plain text, ".mac" too. The checker's three passes come first: a
    // line they refuse is shown and nothing of the file runs.
    host_.ClearRecords();
    WriteAll(dir_ / "run.mac", "beep\r\nbad line\r\n");
    EXPECT_EQ(doc_.RunMacroFile((dir_ / "run.mac").string()), 0);
    EXPECT_NE(TakeMessage(), "");
    EXPECT_EQ(g_appSettings.g_strMacroText, "beep\nbeep\n\n");
    WriteAll(dir_ / "calls.txt", "call: s1\r\nbeep\r\n");
    EXPECT_EQ(doc_.RunMacroFile((dir_ / "calls.txt").string()), 0);
    EXPECT_EQ(TakeMacroError(), "Called subroutine does not exist.");

    // A file that cannot be read runs nothing and keeps the last text.
    EXPECT_EQ(doc_.RunMacroFile((dir_ / "missing.mcr").string()), 0);
    EXPECT_EQ(TakeMessage(), "Can not open file for read.");
    WriteAll(dir_ / "bad.mcr", std::string("\xFF\0\0\0", 4) + "beep");
    EXPECT_EQ(doc_.RunMacroFile((dir_ / "bad.mcr").string()), 0);
    EXPECT_EQ(TakeMessage(), "Not a macro file.");
    EXPECT_EQ(g_appSettings.g_strMacroText, "beep\nbeep\n\n");
}

} // namespace
} // namespace qrx
