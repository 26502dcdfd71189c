#include "platform/profile/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/paths/paths.h"
#include "platform/profile/ini_document.h"

namespace qrx::platform {

namespace {

namespace fs = std::filesystem;

// What tells a changed file from the one cached: identity (a rename gives a new inode),
// size and modification time to the nanosecond.
struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path)
{
    FileStamp s;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

struct CachedFile {
    FileStamp stamp;
    IniDocument doc;
};

std::map<std::string, CachedFile>& Cache()
{
    static std::map<std::string, CachedFile> cache;
    return cache;
}

IniDocument& Load(const std::string& path)
{
    const FileStamp stamp = StampOf(path);
    auto& cache = Cache();
    auto it = cache.find(path);
    if (it != cache.end() && it->second.stamp == stamp) return it->second.doc;

    std::string bytes;
    if (stamp.exists) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    CachedFile& entry = cache[path];
    entry.stamp = stamp;
    entry.doc = IniDocument::Parse(bytes);
    return entry.doc;
}

std::string FolderOf(const std::string& path)
{
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// What a write would need: the folder of the file the name stands for (a link is followed, as
// the write follows it) and, when the file is there, a regular file this user may write.
bool CanWrite(const std::string& path)
{
    if (path.empty()) return false;
    const std::string target = SaveTarget(path);
    if (target.empty()) return false;
    if (::faccessat(AT_FDCWD, FolderOf(target).c_str(), W_OK, AT_EACCESS) != 0) return false;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return false;
        return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
    }
    return true;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A temporary file in the folder of the file the name stands for, flushed to disk, then renamed
// over the old file: a crash at any moment leaves either the old or the new profile, never a
// torn one. A profile reached through a link is written where the link points; a profile this
// user may not write is not replaced. The profile is the user's own file: where the owner of
// one that another user left could not be kept, it becomes the writer's without a word (the
// profile has no one to tell; its values are kept).
bool WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    SaveTemp save = BeginSave(path);
    if (save.fd < 0) return false;
    if (!WriteAll(save.fd, bytes)) {
        AbandonSave(save);
        return false;
    }
    return CommitSave(save);
}

// Writes the cached document back; on failure the cache is dropped so that the next read
// sees what is really on disk.
bool Store(const std::string& path, const IniDocument& doc)
{
    if (WriteFileAtomically(path, doc.Serialize())) {
        auto it = Cache().find(path);
        if (it != Cache().end()) it->second.stamp = StampOf(path);
        return true;
    }
    Cache().erase(path);
    return false;
}

} // namespace

bool Profile::Exists() const
{
    struct stat st {};
    return !path_.empty() && ::stat(path_.c_str(), &st) == 0;
}

int Profile::CreateIfMissing()
{
    if (Exists()) return 1;
    // Two blanks in UTF-16LE: the file is recognised as wide from its first character on.
    static constexpr char kTwoBlanks[] = {0x20, 0x00, 0x20, 0x00};
    if (!WriteFileAtomically(path_, std::string_view(kTwoBlanks, sizeof kTwoBlanks))) return 0;
    Cache().erase(path_);
    return 1;
}

std::optional<std::string> Profile::FindProfileString(std::string_view section, std::string_view entry)
{
    return Load(path_).Get(section, entry);
}

std::string Profile::GetProfileString(std::string_view section, std::string_view entry,
                                      std::optional<std::string_view> defaultValue)
{
    if (auto value = FindProfileString(section, entry)) return std::move(*value);
    return defaultValue ? std::string(*defaultValue) : std::string();
}

int ParseProfileInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

int Profile::GetProfileInt(std::string_view section, std::string_view entry, int defaultValue)
{
    const auto value = FindProfileString(section, entry);
    if (!value || value->empty()) return defaultValue;
    return ParseProfileInt(*value);
}

int Profile::WriteProfileString(std::string_view section, std::optional<std::string_view> entry,
                                std::optional<std::string_view> value)
{
    if (path_.empty()) return 0;
    IniDocument& doc = Load(path_);
    bool changed = false;
    if (!entry) {
        changed = doc.RemoveSection(section);
    } else if (!value) {
        changed = doc.RemoveKey(section, *entry);
    } else if (!doc.Set(section, *entry, *value, &changed)) {
        return 0;
    }
    if (!changed) return CanWrite(path_) ? 1 : 0;
    return Store(path_, doc) ? 1 : 0;
}

int Profile::WriteProfileInt(std::string_view section, std::string_view entry, int value)
{
    return WriteProfileString(section, entry, std::to_string(value));
}

std::string EncodeProfileBinary(std::span<const uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const uint8_t b : bytes) {
        text.push_back(static_cast<char>('A' + (b & 0x0F)));
        text.push_back(static_cast<char>('A' + (b >> 4)));
    }
    return text;
}

std::optional<std::vector<uint8_t>> DecodeProfileBinary(std::string_view text)
{
    if (text.empty() || text.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const char lo = text[i];
        const char hi = text[i + 1];
        if (lo < 'A' || lo > 'P' || hi < 'A' || hi > 'P') return std::nullopt;
        bytes[i / 2] = static_cast<uint8_t>((lo - 'A') | ((hi - 'A') << 4));
    }
    return bytes;
}

int Profile::WriteProfileBinary(std::string_view section, std::string_view entry, std::span<const uint8_t> bytes)
{
    return WriteProfileString(section, entry, EncodeProfileBinary(bytes));
}

std::optional<std::vector<uint8_t>> Profile::GetProfileBinary(std::string_view section, std::string_view entry)
{
    const auto text = FindProfileString(section, entry);
    if (!text) return std::nullopt;
    return DecodeProfileBinary(*text);
}

std::vector<std::string> Profile::SectionNames() { return Load(path_).SectionNames(); }

std::vector<std::string> Profile::KeyNames(std::string_view section) { return Load(path_).KeyNames(section); }

void Profile::ClearCache() { Cache().clear(); }

} // namespace qrx::platform
