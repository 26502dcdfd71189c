// The permissions a save gives the file it writes, for every kind of save that writes a
// temporary file and renames it over its target: a file it replaces keeps its own permissions,
// whatever the umask; a new file gets what the umask leaves of 0666, as any new file does.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace qrx::testing {

// Runs `save` (true when it saved) over the table of cases in `folder`: each case names a
// fresh file, made first with the old permissions where the case has one.
inline void ExpectSaveKeepsModes(const std::filesystem::path& folder,
                                 const std::function<bool(const std::string&)>& save, const std::string& kind)
{
    struct Case {
        const char* what;
        mode_t umask;
        bool replaces;
        mode_t before;
        mode_t after;
    };
    const Case cases[] = {
        {"replaced 0600, umask 022", 022, true, 0600, 0600},
        {"replaced 0640, umask 077", 077, true, 0640, 0640},
        {"replaced 0666, umask 022", 022, true, 0666, 0666},
        {"replaced 0604, umask 000", 000, true, 0604, 0604},
        {"new, umask 077", 077, false, 0, 0600},
        {"new, umask 022", 022, false, 0, 0644},
        {"new, umask 027", 027, false, 0, 0640},
        {"new, umask 002", 002, false, 0, 0664},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = (folder / ("mode" + std::to_string(++n) + ".dat")).string();
        std::remove(path.c_str());
        if (c.replaces) {
            std::ofstream(path) << "older";
            ASSERT_EQ(::chmod(path.c_str(), c.before), 0) << kind << ": " << c.what;
        }
        const mode_t held = ::umask(c.umask);
        const bool saved = save(path);
        ::umask(held);
        ASSERT_TRUE(saved) << kind << ": " << c.what;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << kind << ": " << c.what;
        EXPECT_EQ(st.st_mode & 07777, c.after) << kind << ": " << c.what;
        std::remove(path.c_str());
    }
}

} // namespace qrx::testing
