#include "platform/profile/byte_archive.h"

#include <cstring>
#include <new>

namespace qrx::platform {

ByteArchive::ByteArchive(std::span<const uint8_t> bytes) : storing_(false)
{
    try {
        bytes_.assign(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        failed_ = true;
    }
}

void ByteArchive::Write(const void* data, size_t count)
{
    if (!storing_ || failed_ || count == 0) {
        if (!storing_) failed_ = true;
        return;
    }
    try {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + count);
    } catch (const std::bad_alloc&) {
        failed_ = true;
    }
}

bool ByteArchive::Read(void* data, size_t count)
{
    if (storing_ || failed_ || count > bytes_.size() - pos_) {
        failed_ = true;
        if (count) std::memset(data, 0, count);
        return false;
    }
    if (count) std::memcpy(data, bytes_.data() + pos_, count);
    pos_ += count;
    return true;
}

void ByteArchive::WriteUInt32(uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(b, 4);
}

void ByteArchive::WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }

void ByteArchive::WriteUInt16(uint16_t v)
{
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Write(b, 2);
}

void ByteArchive::WriteUInt8(uint8_t v) { Write(&v, 1); }

uint32_t ByteArchive::ReadUInt32()
{
    uint8_t b[4];
    Read(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

int32_t ByteArchive::ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }

uint16_t ByteArchive::ReadUInt16()
{
    uint8_t b[2];
    Read(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint8_t ByteArchive::ReadUInt8()
{
    uint8_t b = 0;
    Read(&b, 1);
    return b;
}

} // namespace qrx::platform
