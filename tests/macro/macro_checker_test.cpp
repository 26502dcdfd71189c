// The three checker passes: what each line and text gets, with the exact messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "macro/macro_checker.h"
#include "macro_test_support.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using macro_test::FreshDir;
using macro_test::ReadAll;
using macro_test::WriteAll;

// One checker serves all the texts of a test, so anything it wrongly carries over from one text to
// the next shows up in a later check.
class MacroChecker : public macro_test::HostTest {
protected:
    // Runs all three passes; returns what was shown ("" when accepted).
    std::string Check(const std::string& text)
    {
        const int ok = checker_.CheckMacro(text);
        const std::string message = host_.MessageBoxes().empty() ? TakeMessage() : TakeMacroError();
        // The return value and the message must agree: a text is accepted exactly when nothing was
        // shown. Each table case below therefore tests both.
        EXPECT_EQ(ok != 0, message.empty()) << text;
        return message;
    }
    // Kept as a member so that a test can read the folder and target path the checker worked out
    // after Check returns.
    CMacroChecker checker_;
};

struct LineCase {
    const char* text;
    const char* message; // "" accepted, else the whole message
};

// For numeric commands a parameter counts as present when it holds a digit: "ei:V" lacks one.
// Likewise "cellon:now" passes where "cellon:5" is refused, and a message box text is refused for
// the "2" in it. Without a ":" or "=" the digits join the name, so "ei 5" is read as ei5, a
// command that lacks its parameter.
TEST_F(MacroChecker, ChecksEachLineAgainstTheTable)
{
    // Limits are printed with six decimals, so the lower limit of sens appears as 0.000000
    // although 1e-12 passes and 1e-13 does not. The upper limit of cl prints as 100000000376832
    // because that is 1e14 in single precision. A number too large for a double, 1e400, is still
    // reported as out of range. A quoted line ends at its "#" and keeps the blank before it. The
    // message for "call:a" names no line, as it comes from a later pass.
    const LineCase cases[] = {
        {"EI: 0.5", ""},
        {"ei=0.5", ""},
        {"ei : 0.5 # start", ""},
        {"ei 0.5", "Error in line 1: ei 0.5\nInvalid command."},
        {"ei:", "Error in line 1: ei:\nThe command should have a parameter but not found."},
        {"ei:V", "Error in line 1: ei:V\nThe command should have a parameter but not found."},
        {"ei 5", "Error in line 1: ei 5\nThe command should have a parameter but not found."}, // ei5
        {"ei:-10", ""},
        {"ei:10.0001", "Error in line 1: ei:10.0001\nParameter range between -10.000000 and 10.000000."},
        {"sens:1e-12", ""},
        {"sens:0.1", ""},
        {"sens:0.11", "Error in line 1: sens:0.11\nParameter range between 0.000000 and 0.100000."},
        {"sens:1e-13", "Error in line 1: sens:1e-13\nParameter range between 0.000000 and 0.100000."},
        {"cl:1e14", ""},
        {"cl:1e15", "Error in line 1: cl:1e15\nParameter range between 1.000000 and 100000000376832.000000."},
        {"flt1:1e400", "Error in line 1: flt1:1e400\nParameter range between 0.000000 and 8.000000."},
        {"delay:1,000", ""},
        {"v:1e+3", ""},
        {"cellon:5", "Error in line 1: cellon:5\nThe command should not have a parameter."},
        {"cellon:now", ""},
        {"mbox:Insert electrode 2",
         "Error in line 1: mbox:Insert electrode 2\nThe command should not have a parameter."},
        {"mbox:Insert the second electrode", ""},
        {"tech:CV", ""},
        {"tech:i-t", ""},
        {"tech:secm", "Error in line 1: tech:secm\nInvalid technique for this model."},
        {"tech:xyz", "Error in line 1: tech:xyz\nInvalid technique for this model."},
        {"pn:P", ""},
        {"pn:x", "Error in line 1: pn:x\nParameter should be <p> or <n>."},
        {"dir:Z", ""},
        {"dir:w", "Error in line 1: dir:w\nParameter should be <x>, <y> or <z>."},
        {"secmmode:imp", ""},
        {"secmmode:q", "Error in line 1: secmmode:q\nParameter should be <i> or <E>."},
        {"note: run 1, 2, 3", ""},
        {"// comment 1", ""},
        {"- - -", ""},
        {"\\ remark", ""},
        {"   ", ""},
        {"# 123", ""},
        {": 5", "Error in line 1: : 5\nInvalid command."},
        {"=x", "Error in line 1: =x\nInvalid command."},
        {"  :5", "Error in line 1:   :5\nThe command should not have a parameter."},
        {"pcon2", "Error in line 1: pcon2\nInvalid command."},
        {"pcon", ""},
        {"4-e", ""},
        {"forcequit:yes", ""},
        {"call:a", "Called subroutine does not exist."},
        {"ei:20 # start", "Error in line 1: ei:20 \nParameter range between -10.000000 and 10.000000."},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Check(c.text), c.message);
    }
}

TEST_F(MacroChecker, LineNumbersCountBlankAndCommentLines)
{
    EXPECT_EQ(Check("\n\nei:20 # start"), "Error in line 3: ei:20 \nParameter range between -10.000000 and 10.000000.");
    EXPECT_EQ(Check("# setup\r\nei:0.1\r\n\r\nfor:0\r\nnext\r\n"),
              "Error in line 4: for:0\nParameter range between 1.000000 and 99999.000000.");
}

TEST_F(MacroChecker, CodedErrorsBeepAndPassMessagesDoNot)
{
    // 1 is above the limit of 0.1, so this fails in the check of single lines, the kind of error
    // that beeps.
    checker_.CheckMacro("sens:1");
    ASSERT_EQ(host_.Beeps(), 1);
    // Clears the beep count and the first box, so the figures below belong to the second text
    // alone.
    host_.ClearRecords();
    // The line itself is valid, 2 being within 1 to 99999; it is the pairing pass that refuses the
    // text.
    checker_.CheckMacro("for:2");
    const auto& boxes = host_.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].request.caption, "Macro Error");
    EXPECT_EQ(boxes[0].request.icon, platform::MbIcon::Warning);
    EXPECT_EQ(host_.Beeps(), 0);
}

TEST_F(MacroChecker, PairsAndNestsLoops)
{
    // Two messages are told apart. Unequal numbers of for and next give "not paired"; equal
    // numbers in a wrong order, with different letters or with crossing loops give "not paired
    // properly". In "for, next, next, for" the totals match, but the second next has no open loop.
    // Letter case does not matter in these keywords.
    const LineCase cases[] = {
        {"", ""},
        {"for:3\nnext", ""},
        {"for:3\nbeep\nnext", ""},
        {"for:2\nfora:2\nnexta\nnext", ""},
        {"for:2\nfor:2\nnext\nnext", ""}, // the interpreter refuses this, the pass does not
        {"fora:2\nforb:2\nnexta\nnextb", "For...Next loop are not paired properly."},
        {"for:2", "For...Next loop are not paired."},
        {"next\nfor:2", "For...Next loop are not paired properly."},
        {"fora:2\nnextb", "For...Next loop are not paired properly."},
        {"for:2\nnext\nnext\nfor:2", "For...Next loop are not paired properly."},
        {"FORJ:2\nNextJ", ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Check(c.text), c.message);
    }
}

TEST_F(MacroChecker, PairsSubroutinesAndFindsCalledNames)
{
    // A call may stand before its subroutine. Names are compared with their case, so "call:A" does
    // not find "sub:a", though blanks around a name are dropped and those inside it kept. A sub
    // inside another is refused even when the numbers of sub and ret agree.
    const LineCase cases[] = {
        {"call:a\nend\nsub:a\nbeep\nret", ""},
        {"sub:a\nret\nsub:a\nret", "Different subroutine can not have same name."},
        {"call:A\nsub:a\nret", "Called subroutine does not exist."},
        {"sub:\nret", "Subroutine without a name."},
        {"sub:a\nsub:b\nret\nret", "sub and ret are not paired."},
        {"ret", "sub and ret are not paired."},
        {"sub:a", "sub and ret are not paired."},
        {"call:\nsub:a\nret", "Call without a subroutine name."},
        {"sub:My Sub\nret\ncall: My Sub ", ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Check(c.text), c.message);
    }
}

TEST_F(MacroChecker, ManyLoopsAndSubroutinesFit)
{
    std::string text;
    // Makes 600 loops in nested pairs, then 1500 calls to 1500 different subroutines, so a small
    // fixed table in any pass would overflow or refuse the text.
    for (int i = 0; i < 300; ++i) text += "for:1\nfora:2\nnexta\nnext\n";
    for (int i = 0; i < 1500; ++i) text += "call:s" + std::to_string(i) + "\n";
    text += "end\n";
    for (int i = 0; i < 1500; ++i) text += "sub:s" + std::to_string(i) + "\nret\n";
    EXPECT_EQ(Check(text), "");
    // The single open loop comes after several thousand lines and is still found, so the pairing
    // pass reads to the end of a long text.
    EXPECT_EQ(Check(text + "for:1\n"), "For...Next loop are not paired.");
}

TEST_F(MacroChecker, FoldersMustBeWritable)
{
    const fs::path dir = FreshDir("folders");
    const std::string d = dir.string();
    EXPECT_EQ(Check("folder:" + d), "");
    EXPECT_EQ(checker_.m_strFolder, d);
    EXPECT_EQ(Check("folder=" + d + "/"), "");
    // The folder is stored without its closing "/" or "\", so all three spellings leave the same
    // value.
    EXPECT_EQ(checker_.m_strFolder, d);
    EXPECT_EQ(Check("folder:" + d + "\\"), "");
    EXPECT_EQ(checker_.m_strFolder, d);

    // A drive letter cannot be written here; the folder is kept even so.
    EXPECT_EQ(Check("folder: c:\\data\\"), "Error in line 1: folder: c:\\data\\\nFile folder c:\\data invalid.");
    EXPECT_EQ(checker_.m_strFolder, "c:\\data");
    // A missing folder is reported, not created.
    EXPECT_EQ(Check("folder:" + d + "/missing"),
              "Error in line 1: folder:" + d + "/missing\nFile folder " + d + "/missing invalid.");
    EXPECT_EQ(Check("folder:"), "Error in line 1: folder:\nThe command should have a parameter but not found.");
}

TEST_F(MacroChecker, TheFolderTestLeavesTheFolderAsItWas)
{
    const fs::path dir = FreshDir("probe");
    // The name and content stand for a user's file: the test for a writable folder must neither
    // overwrite it nor leave a file of its own behind.
    WriteAll(dir / "a.bin", "user data");
    EXPECT_EQ(Check("folder:" + dir.string()), "");
    EXPECT_EQ(ReadAll(dir / "a.bin"), "user data");
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(MacroChecker, TargetFilesMustNotExistUnlessOverridden)
{
    const fs::path dir = FreshDir("targets");
    const std::string folder = "folder:" + dir.string() + "\n";
    WriteAll(dir / "run1.bin", "old");
    WriteAll(dir / "a.bin", "old");
    WriteAll(dir / "notes", "old");
    WriteAll(dir / "v1.txt", "old");
    // The folder's dotted name and the v1.txt beside it belong together: cutting "v1.5\cv.1" at
    // its very first dot would give v1 and hit that existing file.
    fs::create_directories(dir / "v1.5");

    EXPECT_EQ(Check(folder + "save:run2"), "");
    EXPECT_FALSE(fs::exists(dir / "run2.bin")); // the creation test removes its file
    EXPECT_EQ(Check(folder + "save:run1"),
              "Error in line 2: save:run1\nFile " + (dir / "run1.bin").string() + " already exists.");
    EXPECT_EQ(Check(folder + "fileoverride\nsave:run1"), "");
    // Lines take effect from top to bottom, so an override below the save line comes too late for
    // it.
    EXPECT_EQ(Check(folder + "save:run1\nfileoverride"),
              "Error in line 2: save:run1\nFile " + (dir / "run1.bin").string() + " already exists.");
    EXPECT_EQ(ReadAll(dir / "run1.bin"), "old");
    // An override does not outlive the text that held it.
    EXPECT_NE(Check(folder + "save:run1"), "");

    // The name ends at the first "." of its last component.
    EXPECT_EQ(Check(folder + "save:a.b.c"),
              "Error in line 2: save:a.b.c\nFile " + (dir / "a.bin").string() + " already exists.");
    // Accepted because the dot in the folder part does not end the name, and "\" separates folders
    // as "/" does.
    EXPECT_EQ(Check(folder + "tsave:v1.5\\cv.1"), "");
    EXPECT_EQ(Check(folder + "save:.hidden"), "");
    // "file" adds no extension.
    EXPECT_EQ(Check(folder + "file:notes.txt"),
              "Error in line 2: file:notes.txt\nFile " + (dir / "notes").string() + " already exists.");
    // With no extension added the target is plain run1, which does not exist; run1.bin is a
    // different file.
    EXPECT_EQ(Check(folder + "file:run1"), "");
    EXPECT_EQ(Check(folder + "save:"), "Error in line 2: save:\nFilename has to be provided.");
    // The message names the macro folder, not the missing subfolder, when a relative target cannot
    // be created.
    EXPECT_EQ(Check(folder + "save:missing/run"),
              "Error in line 2: save:missing/run\nFile folder " + dir.string() + " invalid.");
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    // Four files and one folder were set up above, so none of the accepted targets left a file
    // here.
    EXPECT_EQ(files, 5);
}

// An absolute name is used as it is, whatever the macro folder: the checks look at that file,
// and a folder that cannot be written is the name's own folder.
TEST_F(MacroChecker, AnAbsoluteTargetIsUsedAsItIs)
{
    const fs::path macroDir = FreshDir("absolute-macro");
    const fs::path other = FreshDir("absolute-other");
    WriteAll(other / "old.bin", "old");
    const std::string folder = "folder:" + macroDir.string() + "\n";
    EXPECT_EQ(Check(folder + "save:" + (other / "run").string()), "");
    EXPECT_EQ(Check(folder + "tsave:" + (other / "run").string()), "");
    // The path comes from the absolute name plus the .txt of tsave; the macro folder set one line
    // earlier plays no part in it.
    EXPECT_EQ(checker_.m_strTargetPath, (other / "run.txt").string());
    EXPECT_EQ(Check("save:" + (other / "run").string()), "");
    EXPECT_EQ(Check(folder + "save:" + (other / "old").string()), "Error in line 2: save:" + (other / "old").string() +
                                                                      "\nFile " + (other / "old.bin").string() +
                                                                      " already exists.");
    EXPECT_EQ(Check(folder + "save:/nonexistent-qrx-folder/run"),
              "Error in line 2: save:/nonexistent-qrx-folder/run\nFile folder /nonexistent-qrx-folder invalid.");
    EXPECT_EQ(Check("save:/nonexistent-qrx-folder/run"),
              "Error in line 1: save:/nonexistent-qrx-folder/run\nFile folder /nonexistent-qrx-folder invalid.");
    // Accepted targets must leave no trial file in the other folder either.
    EXPECT_FALSE(fs::exists(other / "run.bin"));
    EXPECT_FALSE(fs::exists(other / "run.txt"));
}

} // namespace
} // namespace qrx
