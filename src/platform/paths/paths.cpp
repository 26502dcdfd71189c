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

int CreateSaveTemp(std::string_view path, std::string& tempName)
{
    const std::string target(path);
    struct stat old {};
    // A file that is there keeps its permissions; a new file gets what open() gives any new
    // file, 0666 less the umask (mkstemp would give 0600 whatever the umask).
    const bool replaces = !target.empty() && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const std::string pattern = SaveTempTemplate(path);
    const size_t at = pattern.size() - 6;
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The letters need not be secret, only unlikely to be taken: O_EXCL refuses a name that
    // is, and the next one is tried.
    static std::atomic<uint64_t> s_count{0};
    std::mt19937_64 pick(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         (uint64_t(::getpid()) << 32) ^ s_count.fetch_add(1));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern;
        for (size_t k = at; k < name.size(); ++k) name[k] = kLetters[pick() % (sizeof kLetters - 1)];
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR) continue;
            return -1;
        }
        if (replaces && ::fchmod(fd, old.st_mode & 07777) != 0) {
            ::close(fd);
            ::unlink(name.c_str());
            return -1;
        }
        tempName = std::move(name);
        return fd;
    }
    return -1;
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
