#include "platform/serial/pty.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace qrx::platform {

PtyPair::~PtyPair() { Close(); }

bool PtyPair::Fail(const std::string& what)
{
    lastError_ = what + ": " + std::error_code(errno, std::generic_category()).message() + ".";
    Close();
    return false;
}

bool PtyPair::Open(const std::string& link_path)
{
    Close();
    lastError_.clear();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return Fail("Cannot create a pseudo-terminal");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return Fail("Cannot unlock the pseudo-terminal");
    char name[PATH_MAX];
    if (::ptsname_r(master_, name, sizeof name) != 0) return Fail("Cannot name the pseudo-terminal");
    slavePath_ = name;

    // On Linux the line settings of a pair live with the slave; setting them through the
    // master makes the line raw before anyone opens the slave.
    termios tio{};
    if (::tcgetattr(master_, &tio) != 0) return Fail("Cannot read the pseudo-terminal settings");
    ::cfmakeraw(&tio);
    if (::tcsetattr(master_, TCSANOW, &tio) != 0) return Fail("Cannot make the pseudo-terminal raw");
    const int flags = ::fcntl(master_, F_GETFL);
    if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0)
        return Fail("Cannot make the master non-blocking");

    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_ < 0) return Fail("Cannot open " + slavePath_);

    if (!link_path.empty()) {
        struct stat st {};
        if (::lstat(link_path.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                errno = EEXIST;
                return Fail("Cannot create the link " + link_path);
            }
            ::unlink(link_path.c_str());
        }
        if (::symlink(slavePath_.c_str(), link_path.c_str()) != 0) return Fail("Cannot create the link " + link_path);
        linkPath_ = link_path;
    }
    return true;
}

void PtyPair::CloseMaster()
{
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

void PtyPair::Close()
{
    if (!linkPath_.empty()) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(linkPath_.c_str(), target, sizeof target - 1);
        if (n >= 0 && std::string(target, static_cast<size_t>(n)) == slavePath_) ::unlink(linkPath_.c_str());
        linkPath_.clear();
    }
    CloseMaster();
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
    slavePath_.clear();
}

} // namespace qrx::platform
