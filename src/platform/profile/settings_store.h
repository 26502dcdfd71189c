// The store through which toolbars and the menu bar save and restore their layout. It has
// the operations of a registry-style settings store but keeps everything in the INI
// profile: the key path is a section, a value name is an entry of it. Apart from the name of
// the present section it keeps nothing; every value goes straight through the profile.
// Missing entries are told from present ones by reading twice with two sentinel defaults.
//
// All operations return 1 for success and 0 for failure.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/byte_archive.h"
#include "platform/profile/profile.h"

namespace qrx::platform {

// A window rectangle as it is stored: four signed 32-bit values, little-endian.
struct WindowRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const WindowRect&) const = default;
};

class CSettingsStore_QRX {
public:
    // The entry that CreateKey deletes, and IsReadOnly tries to delete, to probe the file.
    static constexpr std::string_view kProbeEntry = "CSettingsStore_QRX::CreateKey";
    static constexpr std::string_view kDefaultSection = "Default";

    explicit CSettingsStore_QRX(Profile& profile) : profile_(&profile) {}

    const std::string& Section() const { return section_; }

    // Present section := the path ("Default" when empty); deletes the probe entry of that
    // section and returns that write's result (nonzero when the profile can be written).
    int CreateKey(std::string_view keyPath);
    // Present section := the path ("Default" when empty). Always 1; nothing is read.
    int Open(std::string_view keyPath);
    // 1 when the probe entry of "Default" cannot be deleted; the present section stays.
    int IsReadOnly();

    int WriteInt(std::string_view entry, int value);
    // Missing entry: 0, the output unchanged.
    int ReadInt(std::string_view entry, int& value);
    int WriteString(std::string_view entry, std::string_view text);
    // Missing entry: 0 and the output empty; a present empty entry: 1 and empty.
    int ReadString(std::string_view entry, std::string& text);
    int WriteBinary(std::string_view entry, std::span<const uint8_t> bytes);
    // Missing, empty or damaged entry: 0 and no bytes.
    int ReadBinary(std::string_view entry, std::vector<uint8_t>& bytes);
    int WriteDword(std::string_view entry, uint32_t value);
    // 0 unless the entry holds exactly 4 bytes; the output is then unchanged.
    int ReadDword(std::string_view entry, uint32_t& value);
    // 0 without writing when the profile is read-only.
    int WriteRect(std::string_view entry, const WindowRect& rect);
    // Reads the first 16 bytes; fewer give 0 and leave the output unchanged.
    int ReadRect(std::string_view entry, WindowRect& rect);
    // Whatever the object's Serialize stores; 0 without writing when the profile is
    // read-only, the object's serialisation failed or it stored nothing.
    int WriteObject(std::string_view entry, Serializable& object);
    // 0 when the entry is missing or the object's Serialize runs out of bytes or refuses them.
    int ReadObject(std::string_view entry, Serializable& object);

    // Does nothing; kept for the framework-style interface of the store.
    void Serialize(ByteArchive&) {}

private:
    int WriteArchived(std::string_view entry, ByteArchive& archive);

    Profile* profile_;
    std::string section_;
};

} // namespace qrx::platform

namespace qrx {
using platform::CSettingsStore_QRX;
} // namespace qrx
