#include "platform/paths/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/profile/temp_folder.h"
#include "support/save_rights.h"

namespace qrx::platform {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = qrx::testing::FreshTestFolder("paths"); }
    fs::path dir_;
};

TEST_F(PathsTest, QrxHomeHoldsEveryFileDerivedFromTheModulePath)
{
    // A folder with a dot in its name must not take part in the extension.
    const std::string home = (dir_ / "my.config" / "qrx").string();
    ScopedEnv env("QRX_HOME", home + "/");
    EXPECT_EQ(ProgramBase(), home);
    EXPECT_TRUE(fs::is_directory(home)); // created on first use
    EXPECT_EQ(ModulePath(), home + "/qrx.exe");
    EXPECT_EQ(ModuleStem(), home + "/qrx");
    EXPECT_EQ(IniPath(), home + "/qrx.ini");
    EXPECT_EQ(ConfigPath(), home + "/qrx.cfg");
    EXPECT_EQ(RetrievePath(), home + "/qrx.tmp");
    EXPECT_EQ(ModulePathWithExtension(".chm"), home + "/qrx.chm");
    EXPECT_EQ(ModulePathWithExtension("hlp"), home + "/qrx.hlp");
}

TEST(ReplaceExtension, ReplacesFromTheLastDotOfTheFileName)
{
    const struct {
        const char* path;
        const char* ext;
        const char* result;
    } cases[] = {
        {"/a/qrx.exe", ".ini", "/a/qrx.ini"},    {"/a/b.c/qrx", ".ini", "/a/b.c/qrx.ini"},
        {"/a/x.tar.gz", ".tmp", "/a/x.tar.tmp"}, {"qrx.exe", "", "qrx"},
        {"/a/.hidden", ".ini", "/a/.ini"},       {"run1", "bin", "run1.bin"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplaceExtension(c.path, c.ext), c.result) << c.path;
}

// Names are cut at a dot of the file name only: folders such as ~/.local or /home/a.b keep
// theirs.
TEST(FileNameParts, DotsOfFoldersAreLeftAlone)
{
    struct Case {
        const char* path;
        const char* name;
        const char* cut;
        const char* second;
    } cases[] = {
        {"/home/a.b/data/cv1.bin", "cv1.bin", "/home/a.b/data/cv1", "/home/a.b/data/cv1-2.bin"},
        {"/home/u/.local/share/run", "run", "/home/u/.local/share/run", "/home/u/.local/share/run-2"},
        {"/d/x.y.z", "x.y.z", "/d/x", "/d/x.y-2.z"},
        {"rel.dir/.hidden", ".hidden", "rel.dir/.hidden", "rel.dir/.hidden-2"},
        // A backslash is a character of the name, as the file system has it.
        {"/d/R\\D 1.bin", "R\\D 1.bin", "/d/R\\D 1", "/d/R\\D 1-2.bin"},
        {"C:\\a.b\\c.txt", "C:\\a.b\\c.txt", "C:\\a", "C:\\a.b\\c-2.txt"},
        {"plain", "plain", "plain", "plain-2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
        EXPECT_EQ(CutAtFirstDotOfName(c.path), c.cut) << c.path;
        EXPECT_EQ(NumberedFileName(c.path, 2), c.second) << c.path;
    }
}

TEST_F(PathsTest, WithoutQrxHomeTheConfigurationFolderIsUsed)
{
    ScopedEnv qrxHome("QRX_HOME", std::nullopt);
    ScopedEnv home("HOME", dir_.string());
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", (dir_ / "xdg").string());
        EXPECT_EQ(ProgramBase(), (dir_ / "xdg" / "qrx").string());
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
        EXPECT_EQ(ProgramBase(), (dir_ / ".config" / "qrx").string());
    }
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(IniPath(), (dir_ / ".config" / "qrx" / "qrx.ini").string());
    EXPECT_TRUE(fs::is_directory(dir_ / ".config" / "qrx"));
}

TEST_F(PathsTest, DataFolderIsDocumentsQrxWhenItExists)
{
    ScopedEnv home("HOME", dir_.string());
    EXPECT_EQ(DefaultDataFolder(), dir_.string());
    fs::create_directories(dir_ / "Documents" / "qrx");
    EXPECT_EQ(DefaultDataFolder(), (dir_ / "Documents" / "qrx").string());
}

TEST_F(PathsTest, HelpFilesAreFoundBesideTheModuleOrInTheHelpFolder)
{
    const std::string home = (dir_ / "home").string();
    ScopedEnv env("QRX_HOME", home);
    ProgramBase();
    // Nothing installed: the module-derived name, for the caller's "not found" message.
    EXPECT_EQ(HelpPath(".hlp"), home + "/qrx.hlp");

    fs::create_directories(home + "/help");
    EXPECT_EQ(HelpFolder(), home + "/help");
    qrx::testing::WriteBytes(home + "/help/qrx.chm", "x");
    EXPECT_EQ(HelpPath(".chm"), home + "/help/qrx.chm");
    qrx::testing::WriteBytes(home + "/qrx.chm", "x");
    EXPECT_EQ(HelpPath(".chm"), home + "/qrx.chm");
}

// The links a save follows: absolute, relative from the link's own folder (not from the
// working folder), chains, a link to a file not there yet; a circle of links has no target.
TEST_F(PathsTest, ASaveTargetIsTheFileTheLinksLeadTo)
{
    fs::create_directories(dir_ / "a" / "b");
    qrx::testing::WriteBytes((dir_ / "a" / "b" / "f.bin").string(), "x");
    fs::create_symlink(dir_ / "a" / "b" / "f.bin", dir_ / "abs");
    fs::create_symlink("b/f.bin", dir_ / "a" / "rel");
    fs::create_symlink("a/rel", dir_ / "chain");
    fs::create_symlink("b/none.bin", dir_ / "a" / "missing");
    fs::create_symlink("loop2", dir_ / "loop1");
    fs::create_symlink("loop1", dir_ / "loop2");
    const std::string real = fs::canonical(dir_ / "a" / "b" / "f.bin").string();
    for (const char* name : {"abs", "a/rel", "chain"}) {
        SCOPED_TRACE(name);
        const std::string target = SaveTarget((dir_ / name).string());
        EXPECT_EQ(fs::canonical(target).string(), real);
    }
    EXPECT_EQ(fs::weakly_canonical(SaveTarget((dir_ / "a" / "missing").string())),
              fs::weakly_canonical(dir_ / "a" / "b" / "none.bin"));
    EXPECT_EQ(SaveTarget((dir_ / "a" / "b" / "f.bin").string()), (dir_ / "a" / "b" / "f.bin").string());
    EXPECT_EQ(SaveTarget((dir_ / "nothing.bin").string()), (dir_ / "nothing.bin").string());
    EXPECT_EQ(SaveTarget((dir_ / "loop1").string()), "");
    const SaveTemp looped = BeginSave((dir_ / "loop1").string());
    EXPECT_EQ(looped.fd, -1);
    EXPECT_EQ(looped.error, ELOOP);
}

// The save's own steps, with a file of three bytes.
TEST_F(PathsTest, ASaveWritesTheFileTheNameStandsForWithItsRights)
{
    qrx::testing::ExpectSaveWritesTheNamedFileWithItsRights(
        dir_ / "rights",
        [](const std::string& path) {
            SaveTemp save = BeginSave(path);
            if (save.fd < 0) return qrx::testing::SaveReport{false, ""};
            if (::write(save.fd, "new", 3) != 3) {
                AbandonSave(save);
                return qrx::testing::SaveReport{false, ""};
            }
            const bool saved = CommitSave(save);
            std::string box;
            if (!save.ownerKept) box = "its owner could not be kept " + save.target;
            else if (!save.groupKept) box = "its group could not be kept " + save.target;
            return qrx::testing::SaveReport{saved, box};
        },
        [](const std::string&) { return std::string(); }, true, "BeginSave");
}

TEST(ExecutableFolder, IsTheFolderOfThisTest)
{
    const std::string folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::exists(fs::path(folder) / "platform_paths_tests"));
}

} // namespace
} // namespace qrx::platform
