// Qt's file dialog under an X server, driven as a user drives it: whatever Qt does to the
// names of the file types (trailing blanks trimmed, runs of blanks made one, patterns added
// to a name without them), the caller learns which of its types was chosen, and a name typed
// without an extension gets the extension of that type.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt/qt_file_dialog_driver.h"
#include "platform/qt/qt_ui_host.h"
#include "platform/qt/qt_ui_test_support.h"
#include "platform/ui/ui_host.h"

using namespace qrx::platform;
using namespace qrx::platform::testing;

namespace {

namespace fs = std::filesystem;

fs::path Folder(const char* name)
{
    const char* base = std::getenv("QRX_TEST_TMP");
    const fs::path dir = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) / "file_types" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

class QtFileTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureQtApp();
        host.Install();
    }
    void TearDown() override { SetMessageBoxHost(GetUiHost()); }

    // Shows `request` and acts in it; the dialog must have been met.
    FileDialogResult Run(const FileDialogRequest& request, const FileDialogAct& act)
    {
        int shown = 0;
        ActInNextFileDialog(act, &shown);
        FileDialogResult r = RunFileDialog(request);
        EXPECT_EQ(shown, 1);
        return r;
    }

    QtUiHost host;
};

// The data file's Save As types, as the program writes them: each name ends in a blank.
const std::vector<FileFilter> kSaveAsTypes = {
    {"Data Files (*.bin) ", "*.bin"},
    {"Text Files (*.txt) ", "*.txt"},
    {"Excel Comma-Separated Value (*.csv) ", "*.csv"},
    {"All Files(*.*) ", "*.*"},
};

// Names Qt changes or could confuse: none of its own patterns, blanks inside, two names the
// same but for their patterns; each with its own extension.
const std::vector<FileFilter> kOddTypes = {
    {"Data", "*.bin", "bin"},
    {"  Text    files  (*.txt)", "*.txt", "txt"},
    {"Same", "*.x", "x"},
    {"Same", "*.y", "y"},
    {"Text (plain)", "*.pl", "pl"},
};

TEST_F(QtFileTypes, SaveHandsBackTheChosenTypeWhateverQtDoesToItsName)
{
    const fs::path dir = Folder("save");
    struct List {
        const char* what;
        const std::vector<FileFilter>* types;
    } const lists[] = {{"save-as types", &kSaveAsTypes}, {"odd names", &kOddTypes}};
    for (const List& list : lists) {
        for (int type = 0; type < int(list.types->size()); ++type) {
            const std::string ext = (*list.types)[size_t(type)].extension;
            // Typed without an extension: the type's is added (none for the Save As types,
            // which add their own). Typed with one: the name stays as typed.
            struct Typed {
                std::string name, expected;
            } const typed[] = {{"run1", ext.empty() ? "run1" : "run1." + ext}, {"run1.dat", "run1.dat"}};
            for (const Typed& t : typed) {
                SCOPED_TRACE(std::string(list.what) + ", type " + std::to_string(type) + ", " + t.name);
                FileDialogRequest request;
                request.save = true;
                request.overwritePrompt = false;
                request.initialFolder = dir.string();
                request.filters = *list.types;
                const FileDialogResult r = Run(request, {type, t.name, {}});
                ASSERT_TRUE(r.ok);
                EXPECT_EQ(r.filterIndex, type);
                EXPECT_EQ(fs::path(r.Path()), dir / t.expected);
            }
        }
    }
}

// An open dialog of existing files only: a typed name that names no file is looked for with
// the chosen type's extension (else Qt itself would refuse it as not found).
TEST_F(QtFileTypes, OpenLooksForTheChosenTypesExtension)
{
    const fs::path dir = Folder("open");
    const std::vector<FileFilter> types = {
        {"Data files (*.bin)", "*.bin", "bin"},
        {"Text files (*.txt) ", "*.txt", "txt"},
        {"Comma files (*.csv)  ", "*.csv", "csv"},
        {"All Files (*.*)", "*.*", ""},
    };
    for (const char* name : {"run1.bin", "run1.txt", "run1.csv", "notes"}) std::ofstream(dir / name) << name;
    struct Case {
        int type;
        const char* typed;
        const char* expected;
    } const cases[] = {
        {0, "run1", "run1.bin"}, {1, "run1", "run1.txt"},      {2, "run1", "run1.csv"},
        {3, "run1", "run1.bin"}, // all files: the dialog's own default
        {3, "notes", "notes"},   {1, "run1.csv", "run1.csv"},  {0, "run1.txt", "run1.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.typed);
        FileDialogRequest request;
        request.multiSelect = true;
        request.initialFolder = dir.string();
        request.filters = types;
        request.defaultExtension = "bin";
        const FileDialogResult r = Run(request, {c.type, c.typed, {}});
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.filterIndex, c.type);
        ASSERT_EQ(r.paths.size(), 1u);
        EXPECT_EQ(fs::path(r.Path()), dir / c.expected);
    }
}

// The type the caller starts with is the one shown, and comes back when the user keeps it.
TEST_F(QtFileTypes, TheStartingTypeIsShownAndKept)
{
    const fs::path dir = Folder("start");
    for (int start = 0; start < int(kSaveAsTypes.size()); ++start) {
        FileDialogRequest request;
        request.save = true;
        request.overwritePrompt = false;
        request.initialFolder = dir.string();
        request.filters = kSaveAsTypes;
        request.filterIndex = start;
        int shownType = -1;
        const FileDialogResult r = Run(request, {-1, "kept", [&](QFileDialog* d) {
                                                     shownType = d->findChild<QComboBox*>("fileTypeCombo")->currentIndex();
                                                 }});
        EXPECT_EQ(shownType, start);
        EXPECT_EQ(r.filterIndex, start);
    }
}

} // namespace
