// A save writes the file its name stands for, with that file's owner's rights, for every kind of
// save that writes a temporary file and renames it over its file. Run as an ordinary user
// (support/as_user.h):
// - through a symbolic link (absolute, relative, a chain of two, one to a file not there yet)
//   the file pointed at is written and the link stays a link;
// - a file the user may not write (read-only, or another user's) is refused with the writer's
//   own message and stays as it was;
// - a file of another owner or group that the user may write keeps what the user may keep, and
//   the user is told what could not be kept; a group not kept gets no rights beyond others';
// - the superuser's save of another user's file keeps its owner and group;
// - the temporary never has rights the saved file does not have, not even for a moment.
// The cases that need files of other users are made by the superuser and skipped otherwise.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "platform/paths/paths.h"
#include "support/as_user.h"

namespace qrx::testing {

// What a save did, as its test gives it back: whether it reported the file saved, and the text
// of the last box it showed ("" for none).
struct SaveReport {
    bool saved = false;
    std::string box;
};

// `save(path)` saves something over `path` the writer's way. `refusal(path)` is the writer's
// message for a file it cannot write ("" when the writer shows none); `tells` whether the
// writer says when an owner or group was not kept. The files are named with `extension`.
inline void ExpectSaveWritesTheNamedFileWithItsRights(const std::filesystem::path& folder,
                                                      const std::function<SaveReport(const std::string&)>& save,
                                                      const std::function<std::string(const std::string&)>& refusal,
                                                      bool tells, const std::string& kind,
                                                      const std::string& extension = ".dat")
{
    namespace fs = std::filesystem;
    const bool root = RunningAsSuperuser();
    const uid_t user = OrdinaryUid();
    const gid_t group = OrdinaryGid();
    constexpr uid_t kOther = 65533;    // a user who is not the saver
    constexpr gid_t kForeignGroup = 0; // a group the ordinary user is no member of

    fs::remove_all(folder);
    fs::create_directories(folder / "elsewhere");
    for (const fs::path& f : {folder, folder / "elsewhere"}) {
        fs::permissions(f, fs::perms(0755));
        if (root) {
            EXPECT_EQ(::chown(f.c_str(), user, group), 0);
        }
    }

    auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The names in the folder and in "elsewhere", "elsewhere/" before the latter's.
    auto entries = [&folder]() {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
        for (const auto& e : fs::directory_iterator(folder / "elsewhere"))
            names.insert("elsewhere/" + e.path().filename().string());
        return names;
    };

    enum class Link { None, Absolute, Relative, Chain, ToMissing };
    enum class Expect { Saved, Refused, OwnerNotKept, GroupNotKept };
    struct Case {
        const char* what;
        Link link;
        bool superuserOnly; // needs files of other users
        bool asSuperuser;   // the superuser saves
        uid_t owner;        // of the file there (0 with user: the ordinary user)
        gid_t fileGroup;
        mode_t before;
        mode_t umask;
        Expect expect;
        uid_t ownerAfter;
        gid_t groupAfter;
        mode_t after;
    };
    const Case cases[] = {
        {"through an absolute link", Link::Absolute, false, false, user, group, 0640, 022, Expect::Saved, user, group,
         0640},
        {"through a relative link", Link::Relative, false, false, user, group, 0600, 022, Expect::Saved, user, group,
         0600},
        {"through a chain of two links", Link::Chain, false, false, user, group, 0644, 022, Expect::Saved, user, group,
         0644},
        {"through a link to a file not there yet", Link::ToMissing, false, false, user, group, 0, 027, Expect::Saved,
         user, group, 0640},
        {"own file, read-only", Link::None, false, false, user, group, 0444, 022, Expect::Refused, user, group, 0444},
        {"own file, read-only, through a link", Link::Relative, false, false, user, group, 0444, 022, Expect::Refused,
         user, group, 0444},
        {"replaced 0600, umask 000", Link::None, false, false, user, group, 0600, 000, Expect::Saved, user, group,
         0600},
        {"new file, umask 000", Link::None, false, false, user, group, 0, 000, Expect::Saved, user, group, 0666},
        {"another user's 0644 file", Link::None, true, false, kOther, group, 0644, 022, Expect::Refused, kOther, group,
         0644},
        {"another user's 0640 file, saved by the superuser", Link::None, true, true, kOther, kForeignGroup, 0640, 077,
         Expect::Saved, kOther, kForeignGroup, 0640},
        {"another user's 0640 file through a link, saved by the superuser", Link::Absolute, true, true, kOther, group,
         0640, 022, Expect::Saved, kOther, group, 0640},
        {"another user's 0660 file of the saver's group", Link::None, true, false, kOther, group, 0660, 022,
         Expect::OwnerNotKept, user, group, 0660},
        {"own 0664 file of a group the saver is no member of", Link::None, true, false, user, kForeignGroup, 0664, 022,
         Expect::GroupNotKept, user, group, 0644},
        {"own 0640 file of a group the saver is no member of", Link::None, true, false, user, kForeignGroup, 0640, 000,
         Expect::GroupNotKept, user, group, 0600},
    };

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(kind + ": " + c.what);
        if (c.superuserOnly && !root) continue;
        ++n;
        const std::string stem = "case" + std::to_string(n);
        const fs::path real =
            c.link == Link::None ? folder / (stem + extension) : folder / "elsewhere" / (stem + extension);
        const fs::path named = folder / (stem + "-name" + extension);
        fs::remove(real);
        fs::remove(named);
        if (c.before != 0) {
            std::ofstream(real, std::ios::binary) << "older";
            ASSERT_EQ(::chmod(real.c_str(), c.before), 0);
            if (root) {
                ASSERT_EQ(::chown(real.c_str(), c.owner, c.fileGroup), 0);
            }
        }
        fs::path saveAt = real;
        std::string linkText;
        if (c.link != Link::None) {
            saveAt = named;
            linkText = c.link == Link::Absolute ? real.string() : "elsewhere/" + real.filename().string();
            if (c.link == Link::Chain) {
                const fs::path middle = folder / (stem + "-middle" + extension);
                fs::remove(middle);
                fs::create_symlink(linkText, middle);
                linkText = middle.filename().string();
            }
            fs::create_symlink(linkText, named);
            if (root) {
                EXPECT_EQ(::lchown(named.c_str(), user, group), 0);
            }
        }
        std::set<std::string> expectedEntries = entries();

        // The temporary as it is made: its rights, owner and group before anything else.
        struct Made {
            mode_t mode = 0;
            uid_t uid = 0;
            gid_t gid = 0;
            int count = 0;
        };
        auto run = [&]() {
            const mode_t held = ::umask(c.umask);
            Made made;
            platform::SetSaveTempCreatedHook([&](int fd, const std::string&) {
                struct stat st {};
                if (::fstat(fd, &st) == 0) made = {st.st_mode & 07777, st.st_uid, st.st_gid, made.count + 1};
            });
            const SaveReport r = save(saveAt.string());
            platform::SetSaveTempCreatedHook({});
            ::umask(held);
            return std::string(r.saved ? "1" : "0") + std::to_string(made.count) + " " + std::to_string(made.mode) +
                   " " + std::to_string(made.uid) + " " + std::to_string(made.gid) + "\n" + r.box;
        };
        const std::string got = c.asSuperuser ? run() : AsOrdinaryUser(run);
        ASSERT_NE(got.rfind("child:", 0), 0u) << got;
        const size_t eol = got.find('\n');
        ASSERT_NE(eol, std::string::npos) << got;
        const bool saved = got[0] == '1';
        const std::string box = got.substr(eol + 1);
        int count = 0;
        unsigned long madeMode = 0, madeUid = 0, madeGid = 0;
        ASSERT_EQ(std::sscanf(got.c_str() + 1, "%d %lu %lu %lu", &count, &madeMode, &madeUid, &madeGid), 4) << got;

        // The link stays the link it was.
        if (c.link != Link::None) {
            ASSERT_TRUE(fs::is_symlink(fs::symlink_status(named)));
            EXPECT_EQ(fs::read_symlink(named).string(), linkText);
        }
        // Nothing but the files of the case: no temporary is left, and no file where the link is.
        if (c.before == 0 && saved)
            expectedEntries.insert((c.link == Link::None ? "" : "elsewhere/") + real.filename().string());
        EXPECT_EQ(entries(), expectedEntries);
        struct stat st {};
        ASSERT_EQ(::stat(real.c_str(), &st), 0) << "the file the name stands for is not there";
        if (c.expect == Expect::Refused) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(box, refusal(saveAt.string()));
            EXPECT_EQ(bytes(real), "older");
            EXPECT_EQ(count, 0) << "no temporary is made for a file that may not be written";
        } else {
            EXPECT_TRUE(saved) << box;
            EXPECT_NE(bytes(real), "older");
            EXPECT_FALSE(bytes(real).empty());
            const char* said = c.expect == Expect::OwnerNotKept   ? "its owner could not be kept"
                               : c.expect == Expect::GroupNotKept ? "its group could not be kept"
                                                                  : nullptr;
            if (said && tells) {
                EXPECT_NE(box.find(said), std::string::npos) << box;
                EXPECT_NE(box.find(real.string()), std::string::npos) << box;
            } else {
                EXPECT_EQ(box.find("could not be kept"), std::string::npos) << box;
            }
            ASSERT_EQ(count, 1);
            // Made with no right the file does not get, and no group or other right at all while
            // it is another owner's or group's than the file's.
            EXPECT_EQ(madeMode & ~mode_t(c.after), 0u) << std::oct << madeMode << " made for " << c.after;
            if (madeUid != st.st_uid || madeGid != st.st_gid) {
                EXPECT_EQ(madeMode & 077, 0u) << std::oct << madeMode;
            }
        }
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_uid, c.ownerAfter);
        EXPECT_EQ(st.st_gid, c.groupAfter);
    }
    fs::remove_all(folder);
}

} // namespace qrx::testing
