#include "platform/profile/settings_store.h"

#include <new>

namespace qrx::platform {

namespace {

constexpr int kIntSentinel = -30359;
constexpr int kIntSentinel2 = -30360;
constexpr std::string_view kStringSentinel = "nonempty";

std::string_view SectionFor(std::string_view keyPath)
{
    return keyPath.empty() ? CSettingsStore_QRX::kDefaultSection : keyPath;
}

} // namespace

int CSettingsStore_QRX::CreateKey(std::string_view keyPath)
{
    section_ = std::string(SectionFor(keyPath));
    return profile_->WriteProfileString(section_, kProbeEntry, std::nullopt);
}

int CSettingsStore_QRX::Open(std::string_view keyPath)
{
    section_ = std::string(SectionFor(keyPath));
    return 1;
}

int CSettingsStore_QRX::IsReadOnly()
{
    return profile_->WriteProfileString(kDefaultSection, kProbeEntry, std::nullopt) ? 0 : 1;
}

int CSettingsStore_QRX::WriteInt(std::string_view entry, int value)
{
    return profile_->WriteProfileInt(section_, entry, value);
}

int CSettingsStore_QRX::ReadInt(std::string_view entry, int& value)
{
    const int first = profile_->GetProfileInt(section_, entry, kIntSentinel);
    if (first != kIntSentinel) {
        value = first;
        return 1;
    }
    if (profile_->GetProfileInt(section_, entry, kIntSentinel2) != kIntSentinel2) {
        value = kIntSentinel;
        return 1;
    }
    return 0;
}

int CSettingsStore_QRX::WriteString(std::string_view entry, std::string_view text)
{
    return profile_->WriteProfileString(section_, entry, text);
}

int CSettingsStore_QRX::ReadString(std::string_view entry, std::string& text)
{
    text = profile_->GetProfileString(section_, entry, std::string_view());
    if (!text.empty()) return 1;
    if (profile_->GetProfileString(section_, entry, kStringSentinel).empty()) return 1;
    text.clear();
    return 0;
}

int CSettingsStore_QRX::WriteBinary(std::string_view entry, std::span<const uint8_t> bytes)
{
    return profile_->WriteProfileBinary(section_, entry, bytes);
}

int CSettingsStore_QRX::ReadBinary(std::string_view entry, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    auto block = profile_->GetProfileBinary(section_, entry);
    if (!block) return 0;
    bytes = std::move(*block);
    return 1;
}

int CSettingsStore_QRX::WriteDword(std::string_view entry, uint32_t value)
{
    ByteArchive archive;
    archive.WriteUInt32(value);
    return WriteBinary(entry, archive.Bytes());
}

int CSettingsStore_QRX::ReadDword(std::string_view entry, uint32_t& value)
{
    std::vector<uint8_t> bytes;
    if (!ReadBinary(entry, bytes) || bytes.size() != 4) return 0;
    ByteArchive archive(bytes);
    value = archive.ReadUInt32();
    return 1;
}

int CSettingsStore_QRX::WriteArchived(std::string_view entry, ByteArchive& archive)
{
    if (archive.Failed() || archive.Bytes().empty()) return 0;
    try {
        return WriteBinary(entry, archive.Bytes());
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CSettingsStore_QRX::WriteRect(std::string_view entry, const WindowRect& rect)
{
    if (IsReadOnly()) return 0;
    ByteArchive archive;
    archive.WriteInt32(rect.left);
    archive.WriteInt32(rect.top);
    archive.WriteInt32(rect.right);
    archive.WriteInt32(rect.bottom);
    return WriteArchived(entry, archive);
}

int CSettingsStore_QRX::ReadRect(std::string_view entry, WindowRect& rect)
{
    std::vector<uint8_t> bytes;
    if (!ReadBinary(entry, bytes)) return 0;
    ByteArchive archive(bytes);
    WindowRect r;
    r.left = archive.ReadInt32();
    r.top = archive.ReadInt32();
    r.right = archive.ReadInt32();
    r.bottom = archive.ReadInt32();
    if (archive.Failed()) return 0;
    rect = r;
    return 1;
}

int CSettingsStore_QRX::WriteObject(std::string_view entry, Serializable& object)
{
    if (IsReadOnly()) return 0;
    ByteArchive archive;
    object.Serialize(archive);
    return WriteArchived(entry, archive);
}

int CSettingsStore_QRX::ReadObject(std::string_view entry, Serializable& object)
{
    std::vector<uint8_t> bytes;
    if (!ReadBinary(entry, bytes)) return 0;
    ByteArchive archive(bytes);
    if (archive.Failed()) return 0;
    object.Serialize(archive);
    return archive.Failed() ? 0 : 1;
}

} // namespace qrx::platform
