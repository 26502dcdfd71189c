// The profile functions on one INI file, with the rules the program's options rely on: missing entries give the caller's default, a null entry removes a whole
// section and a null value removes one entry, binary values are two letters "A".."P" per
// byte with the low four bits first. Files are read in any of the encodings a user's editor
// may leave behind and always written back as UTF-16LE with CR LF, by writing a temporary
// file and renaming it over the old one, so an interrupted write never loses the profile. A
// profile reached through a symbolic link is written where the link points; one this user may
// not write is left as it is and the write gives 0.
//
// Values have no length limit. The parsed file is cached per path and read again when its
// size, modification time or identity changed on disk. One user-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qrx::platform {

class Profile {
public:
    Profile() = default;
    explicit Profile(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }
    void SetPath(std::string path) { path_ = std::move(path); }

    bool Exists() const;
    // Creates a missing profile as UTF-16LE holding two blanks (the bytes 20 00 20 00, no
    // byte-order mark). 1 when the file exists afterwards (an existing file is untouched),
    // 0 when it could not be created.
    int CreateIfMissing();

    // Decimal integer as the profile reader parses it: leading blanks, one optional sign,
    // digits up to the first other character ("12abc" is 12, "abc" is 0), wrapping modulo
    // 2^32. A missing entry, or one with an empty value, gives the default.
    int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue);
    // The entry's value; the default when missing, "" when the default is none.
    std::string GetProfileString(std::string_view section, std::string_view entry,
                                 std::optional<std::string_view> defaultValue = std::nullopt);
    // A missing entry reads as none. Values are trimmed of surrounding blanks, and a pair of
    // matching quotes around the whole value is removed.
    std::optional<std::string> FindProfileString(std::string_view section, std::string_view entry);

    // entry none: removes the section; value none: removes the entry. 1 on success; 0 when
    // the file cannot be written, or when the names or the value contain a line break (or
    // the key an "=" or a leading "[", ";" or "#"), which would turn into other entries on
    // the next read. Removing what is not there succeeds when the profile is writable.
    int WriteProfileString(std::string_view section, std::optional<std::string_view> entry,
                           std::optional<std::string_view> value);
    int WriteProfileInt(std::string_view section, std::string_view entry, int value);
    int WriteProfileBinary(std::string_view section, std::string_view entry, std::span<const uint8_t> bytes);
    // The bytes of a binary entry; none when the entry is missing or empty, and none when it
    // is malformed (odd length, a letter outside "A".."P"): a damaged value is never half read.
    std::optional<std::vector<uint8_t>> GetProfileBinary(std::string_view section, std::string_view entry);

    // Names in file order, first spelling.
    std::vector<std::string> SectionNames();
    std::vector<std::string> KeyNames(std::string_view section);

    // Forgets every cached file (tests that rewrite a file within the clock's resolution).
    static void ClearCache();

private:
    std::string path_;
};

// The two-letters-per-byte text of binary profile values, low four bits first ("A" = 0).
std::string EncodeProfileBinary(std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> DecodeProfileBinary(std::string_view text);
// The integer reader's parse of a value text.
int ParseProfileInt(std::string_view text);

// One named section of a profile, for the dialogs and objects that keep their options there.
class CProfileSection {
public:
    CProfileSection(Profile& profile, std::string section) : profile_(&profile), section_(std::move(section)) {}

    const std::string& Section() const { return section_; }

    int GetInt(std::string_view entry, int defaultValue) const
    {
        return profile_->GetProfileInt(section_, entry, defaultValue);
    }
    int WriteInt(std::string_view entry, int value) const { return profile_->WriteProfileInt(section_, entry, value); }
    std::string GetString(std::string_view entry, std::optional<std::string_view> defaultValue = std::nullopt) const
    {
        return profile_->GetProfileString(section_, entry, defaultValue);
    }
    int WriteString(std::string_view entry, std::optional<std::string_view> value) const
    {
        return profile_->WriteProfileString(section_, entry, value);
    }

private:
    Profile* profile_;
    std::string section_;
};

} // namespace qrx::platform

namespace qrx {
using platform::CProfileSection;
} // namespace qrx
