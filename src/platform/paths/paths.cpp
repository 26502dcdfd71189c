#include "platform/paths/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

namespace qrx::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kModuleName = "qrx.exe";

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool IsDirectory(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool IsFile(const std::string& p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}

std::string Join(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out += name;
    return out;
}

} // namespace

std::string HomeFolder()
{
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string ProgramBase()
{
    std::string base = Env("QRX_HOME");
    if (base.empty()) {
        // Only an absolute XDG_CONFIG_HOME counts; a relative one is to be ignored.
        const std::string xdg = Env("XDG_CONFIG_HOME");
        base = (!xdg.empty() && xdg.front() == '/') ? Join(xdg, "qrx") : Join(Join(HomeFolder(), ".config"), "qrx");
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::error_code ec;
    fs::create_directories(base, ec);
    return base;
}

std::string ModulePath() { return Join(ProgramBase(), kModuleName); }

std::string SaveTempTemplate(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string_view::npos ? std::string(".") : std::string(path.substr(0, slash));
    return (folder.empty() ? std::string() : folder) + "/.qrx-XXXXXX";
}

namespace {

// Whether the link `link` (its own lstat in `st`) may be followed, as the system decides for
// the links it follows itself: in a folder every user may write and whose sticky bit keeps each
// name its owner's (/tmp), a link is followed only by its owner, or when it is the folder
// owner's; anyone else could otherwise lead a save to any file the saver may write. Links among
// the folders on the way are the system's own to follow, by its own rule; a folder that cannot
// be looked at gives no leave.
bool MayFollow(const fs::path& link, const struct stat& st)
{
    if (st.st_uid == ::geteuid()) return true;
    const fs::path parent = link.parent_path();
    struct stat folder {};
    if (::stat(parent.empty() ? "." : parent.c_str(), &folder) != 0) return false;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return folder.st_uid == st.st_uid;
}

// SaveTarget, with the reason when there is no target: ELOOP for links in a circle or too
// deep, EACCES for a link the system would not follow.
std::string ResolveSaveTarget(std::string_view path, int& error)
{
    fs::path p(path);
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p.string();
        if (!MayFollow(p, st)) {
            error = EACCES;
            return {};
        }
        std::error_code ec;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec || to.empty()) break;
        // Not normalised: "dir/../x" is left for the system to follow, since "dir" may be a
        // link itself and its ".." another folder than the one the text names.
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    error = ELOOP;
    return {};
}

} // namespace

std::string SaveTarget(std::string_view path)
{
    int error = 0;
    return ResolveSaveTarget(path, error);
}

namespace {

std::function<void(int, const std::string&)>& SaveTempCreatedHook()
{
    static std::function<void(int, const std::string&)> hook;
    return hook;
}

// Opens a new file of a name not taken yet in the folder of `pattern`, with `mode` (less the
// umask): O_EXCL refuses a name that is taken, and the next one is tried. The letters need not
// be secret, only unlikely to be taken.
int CreateUnique(const std::string& pattern, mode_t mode, std::string& name)
{
    const size_t at = pattern.size() - 6;
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint64_t> s_count{0};
    std::mt19937_64 pick(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         (uint64_t(::getpid()) << 32) ^ s_count.fetch_add(1));
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = pattern;
        for (size_t k = at; k < name.size(); ++k) name[k] = kLetters[pick() % (sizeof kLetters - 1)];
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            if (SaveTempCreatedHook()) SaveTempCreatedHook()(fd, name);
            return fd;
        }
        if (errno != EEXIST && errno != EINTR) return -1;
    }
    errno = EEXIST;
    return -1;
}

bool Fail(SaveTemp& save, int error)
{
    if (save.fd >= 0) ::close(save.fd);
    if (!save.name.empty()) ::unlink(save.name.c_str());
    save.fd = -1;
    save.name.clear();
    save.error = error;
    return false;
}

} // namespace

SaveTemp BeginSave(std::string_view path)
{
    SaveTemp save;
    if (path.empty()) {
        save.error = ENOENT;
        return save;
    }
    save.target = ResolveSaveTarget(path, save.error);
    if (save.target.empty()) return save;
    struct stat old {};
    const bool replaces = ::stat(save.target.c_str(), &old) == 0;
    if (replaces) {
        if (!S_ISREG(old.st_mode)) {
            save.error = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
            return save;
        }
        // A file this user may not write is not replaced behind its back, though the folder
        // would let the rename replace it. The superuser may write any file.
        if (::faccessat(AT_FDCWD, save.target.c_str(), W_OK, AT_EACCESS) != 0) {
            save.error = errno;
            return save;
        }
    }
    // A new file gets what open() gives any new file, 0666 less the umask. A file replaced is
    // first open to its owner alone, and gets its own group's and others' rights once it has
    // its own owner and group.
    const int fd = CreateUnique(SaveTempTemplate(save.target), replaces ? (old.st_mode & 0700) : 0666, save.name);
    if (fd < 0) {
        save.error = errno;
        save.name.clear();
        return save;
    }
    save.fd = fd;
    if (!replaces) return save;

    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        Fail(save, errno);
        return save;
    }
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not the superuser: the file stays the saver's, and keeps its group when the
            // saver is one of that group.
            save.ownerKept = made.st_uid == old.st_uid;
            save.groupKept = made.st_gid == old.st_gid || ::fchown(fd, uid_t(-1), old.st_gid) == 0;
        }
    }
    mode_t mode = old.st_mode & 07777;
    if (!save.groupKept) {
        // Another group than the file's may have no rights on it that every user has not.
        mode = (mode & ~mode_t(070)) | (mode & 070 & ((mode & 07) << 3));
    }
    if (!save.ownerKept || !save.groupKept) mode &= ~mode_t(S_ISUID | S_ISGID);
    if (::fchmod(fd, mode) != 0) Fail(save, errno);
    return save;
}

bool CommitSave(SaveTemp& save)
{
    if (save.fd < 0) {
        if (save.error == 0) save.error = EBADF;
        return false;
    }
    if (::fsync(save.fd) != 0) return Fail(save, errno);
    const int fd = save.fd;
    save.fd = -1;
    if (::close(fd) != 0) return Fail(save, errno);
    if (::rename(save.name.c_str(), save.target.c_str()) != 0) return Fail(save, errno);
    save.name.clear();
    // The rename itself reaches the disk with the folder.
    const size_t slash = save.target.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : save.target.substr(0, slash == 0 ? 1 : slash);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void SetSaveTempCreatedHook(std::function<void(int fd, const std::string& name)> hook)
{
    SaveTempCreatedHook() = std::move(hook);
}

void AbandonSave(SaveTemp& save)
{
    const int error = save.error;
    Fail(save, error);
}

std::string ReplaceExtension(std::string_view path, std::string_view extension)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    std::string out(path.substr(0, (dot != std::string_view::npos && dot >= nameStart) ? dot : path.size()));
    if (!extension.empty() && extension.front() != '.') out.push_back('.');
    out += extension;
    return out;
}

namespace {

size_t NameStart(std::string_view path)
{
    const size_t sep = path.find_last_of('/');
    return sep == std::string_view::npos ? 0 : sep + 1;
}

} // namespace

std::string FileNamePart(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string CutAtFirstDotOfName(std::string_view path)
{
    const size_t start = NameStart(path);
    const size_t dot = path.find('.', start);
    return std::string(dot != std::string_view::npos && dot > start ? path.substr(0, dot) : path);
}

std::string NumberedFileName(std::string_view path, int n)
{
    const size_t start = NameStart(path);
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot <= start) dot = path.size();
    return std::string(path.substr(0, dot)) + "-" + std::to_string(n) + std::string(path.substr(dot));
}

std::string ModuleStem() { return ReplaceExtension(ModulePath(), ""); }

std::string ModulePathWithExtension(std::string_view extension) { return ReplaceExtension(ModulePath(), extension); }

std::string IniPath() { return ModulePathWithExtension(".ini"); }
std::string ConfigPath() { return ModulePathWithExtension(".cfg"); }
std::string RetrievePath() { return ModulePathWithExtension(".tmp"); }

std::string ExecutableFolder()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

std::string HelpFolder()
{
    const std::string own = Join(ProgramBase(), "help");
    if (IsDirectory(own)) return own;
    const std::string exeFolder = ExecutableFolder();
    if (!exeFolder.empty()) {
        for (const char* rel : {"help", "../share/qrx/help"}) {
            const fs::path candidate = fs::path(exeFolder) / rel;
            if (IsDirectory(candidate)) return candidate.lexically_normal().string();
        }
    }
    return own;
}

std::string HelpPath(std::string_view extension)
{
    const std::string beside = ModulePathWithExtension(extension);
    if (IsFile(beside)) return beside;
    const std::string name = ReplaceExtension(kModuleName, extension);
    const std::string inHelp = Join(HelpFolder(), name);
    if (IsFile(inHelp)) return inHelp;
    return beside;
}

std::string DefaultDataFolder()
{
    const std::string home = HomeFolder();
    const std::string docs = Join(Join(home, "Documents"), "qrx");
    return IsDirectory(docs) ? docs : home;
}

std::string DataFolderOrDefault(const std::string& folder)
{
    return !folder.empty() && IsDirectory(folder) ? folder : DefaultDataFolder();
}

} // namespace qrx::platform
