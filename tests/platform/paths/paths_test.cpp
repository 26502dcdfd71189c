#include "platform/paths/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "platform/profile/temp_folder.h"
#include "support/as_user.h"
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

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// A link in a folder every user may write and whose sticky bit is set (as /tmp) is followed only
// where the system follows one: when the saver or the folder's owner owns it. Another user's link
// there is refused with the system's reason (EACCES), at any step of a chain and for the
// superuser too, and nothing is written; the sticky bit alone, or the right of every user to
// write alone, does not refuse it. The folders are the test runner's, as /tmp is the superuser's.
TEST_F(PathsTest, ALinkInASharedStickyFolderIsFollowedOnlyWhereTheSystemFollowsIt)
{
    const bool root = qrx::testing::RunningAsSuperuser();
    const uid_t user = qrx::testing::OrdinaryUid();
    const gid_t group = qrx::testing::OrdinaryGid();
    const uid_t folderOwner = ::geteuid();
    constexpr uid_t kOther = 65533; // neither the saver nor the folders' owner
    const std::string refused = "refused " + std::to_string(EACCES) + ", no target";

    enum class Owner { Saver, FolderOwner, Other };
    const struct Case {
        const char* what;
        mode_t folderMode; // of the folder holding the link
        Owner owner;       // of the link there
        bool chain;        // reached through a link of the saver's in a private folder
        bool bySuperuser;
        bool followed;
    } cases[] = {
        {"another user's link", 01777, Owner::Other, false, false, false},
        {"another user's link at the end of a chain", 01777, Owner::Other, true, false, false},
        {"another user's link, saved by the superuser", 01777, Owner::Other, false, true, false},
        {"the saver's own link", 01777, Owner::Saver, false, false, true},
        {"the saver's own link at the end of a chain", 01777, Owner::Saver, true, false, true},
        {"the folder owner's link", 01777, Owner::FolderOwner, false, false, true},
        {"another user's link, the folder not sticky", 0777, Owner::Other, false, false, true},
        {"another user's link, the folder not every user's to write", 01775, Owner::Other, false, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Links of other users are made by the superuser only.
        if (!root && (c.owner == Owner::Other || c.bySuperuser)) continue;
        const fs::path folder = dir_ / ("case" + std::to_string(++n));
        const fs::path shared = folder / "shared";
        const fs::path elsewhere = folder / "elsewhere";
        const fs::path data = elsewhere / "data.bin";
        fs::create_directories(shared);
        fs::create_directories(elsewhere);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        qrx::testing::WriteBytes(data, "older");
        ASSERT_EQ(::chmod(data.c_str(), 0644), 0);
        if (root) {
            ASSERT_EQ(::chown(elsewhere.c_str(), user, group), 0);
            ASSERT_EQ(::chown(data.c_str(), user, group), 0);
        }
        const uid_t saver = c.bySuperuser ? 0 : user;
        const uid_t owner = c.owner == Owner::Saver ? saver : c.owner == Owner::FolderOwner ? folderOwner : kOther;
        const fs::path link = shared / "link.bin";
        fs::create_symlink(data, link);
        ASSERT_EQ(::lchown(link.c_str(), owner, gid_t(-1)), 0);
        fs::path saveAt = link;
        if (c.chain) {
            saveAt = folder / "start.bin";
            fs::create_symlink("shared/link.bin", saveAt);
            ASSERT_EQ(::lchown(saveAt.c_str(), saver, gid_t(-1)), 0);
        }

        auto save = [&saveAt]() -> std::string {
            SaveTemp save = BeginSave(saveAt.string());
            if (save.fd < 0)
                return "refused " + std::to_string(save.error) +
                       (SaveTarget(saveAt.string()).empty() ? ", no target" : ", a target");
            if (::write(save.fd, "new", 3) != 3) {
                AbandonSave(save);
                return "not written";
            }
            return CommitSave(save) ? "saved" : "not saved " + std::to_string(save.error);
        };
        EXPECT_EQ(c.bySuperuser ? save() : qrx::testing::AsOrdinaryUser(save), c.followed ? "saved" : refused);

        // The links stay as they were, and nothing but the file pointed at changes.
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), data);
        struct stat st {};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(Names(shared), std::set<std::string>{"link.bin"});
        EXPECT_EQ(Names(elsewhere), std::set<std::string>{"data.bin"});
        EXPECT_EQ(qrx::testing::ReadBytes(data), c.followed ? "new" : "older");
    }
}

// A save whose rename fails is not reported saved: CommitSave says so with the system's reason,
// removes the temporary, and what stands at the name stays as it was. Here a folder that holds
// a file takes the file's place between the start of the save and its end; no file is ever
// renamed over a folder.
TEST_F(PathsTest, ASaveWhoseRenameFailsIsNotReportedSaved)
{
    const fs::path file = dir_ / "data.bin";
    qrx::testing::WriteBytes(file, "older");
    SaveTemp save = BeginSave(file.string());
    ASSERT_GE(save.fd, 0) << save.error;
    ASSERT_EQ(::write(save.fd, "new", 3), 3);
    fs::remove(file);
    fs::create_directory(file);
    qrx::testing::WriteBytes(file / "inside.bin", "kept");

    EXPECT_FALSE(CommitSave(save));
    EXPECT_EQ(save.error, EISDIR);
    EXPECT_EQ(save.fd, -1);
    EXPECT_TRUE(save.name.empty());
    EXPECT_EQ(Names(dir_), std::set<std::string>{"data.bin"}); // no temporary left
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(Names(file), std::set<std::string>{"inside.bin"});
    EXPECT_EQ(qrx::testing::ReadBytes(file / "inside.bin"), "kept");
}

TEST(ExecutableFolder, IsTheFolderOfThisTest)
{
    const std::string folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::exists(fs::path(folder) / "platform_paths_tests"));
}

} // namespace
} // namespace qrx::platform
