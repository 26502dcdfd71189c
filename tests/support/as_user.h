// Saves as an ordinary user. The superuser passes every permission check, so a test of what
// a user may not write runs its save, when the test program is the superuser's, in a child
// process that has become the unprivileged user kNobody (no supplementary groups); otherwise
// in the test's own process, as the user running it. The child reports through a pipe.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace qrx::testing {

// The unprivileged user (and group) the superuser's tests save as.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNobodyGroup = 65534;

inline bool RunningAsSuperuser() { return ::geteuid() == 0; }

// Runs `body` as the user `uid` with the one group `gid` when the tests run as the superuser,
// else as the user running the tests; gives back what `body` returned, or a text beginning
// with "child:" when the child could not become that user or did not end normally.
inline std::string AsUser(uid_t uid, gid_t gid, const std::function<std::string()>& body)
{
    if (!RunningAsSuperuser()) return body();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "child: no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return "child: no fork";
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string out;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
            out = "child: could not become the user";
        else out = body();
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(pipeFds[1], out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buffer, size_t(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child: ended abnormally";
    return got;
}

// As AsUser, as the ordinary user: kNobody under the superuser, else the user running the tests.
inline std::string AsOrdinaryUser(const std::function<std::string()>& body)
{
    return AsUser(kNobody, kNobodyGroup, body);
}

// The user and group an ordinary user's files get: those AsOrdinaryUser saves as.
inline uid_t OrdinaryUid() { return RunningAsSuperuser() ? kNobody : ::geteuid(); }
inline gid_t OrdinaryGid() { return RunningAsSuperuser() ? kNobodyGroup : ::getegid(); }

} // namespace qrx::testing
