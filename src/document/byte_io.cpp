#include "document/byte_io.h"

#include <cstring>

#include "platform/text/codec.h"

namespace qrx {

bool ByteReader::ReadBytes(void* target, size_t count)
{
    if (count > Remaining()) return false;
    if (count > 0) std::memcpy(target, bytes_.data() + pos_, count);
    pos_ += count;
    return true;
}

bool ByteReader::Skip(size_t count)
{
    if (count > Remaining()) return false;
    pos_ += count;
    return true;
}

bool ByteReader::ReadInt32(int32_t& value)
{
    uint8_t b[4];
    if (!ReadBytes(b, 4)) return false;
    value = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

bool ByteReader::ReadUInt16(uint16_t& value)
{
    uint8_t b[2];
    if (!ReadBytes(b, 2)) return false;
    value = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool ByteReader::ReadFloat(float& value)
{
    int32_t bits;
    if (!ReadInt32(bits)) return false;
    std::memcpy(&value, &bits, 4);
    return true;
}

ByteReader::TextResult ByteReader::ReadCountedUtf16(std::string& text, size_t maxBytes)
{
    const size_t start = pos_;
    int32_t length;
    if (!ReadInt32(length)) return TextResult::Short;
    if (length < 0 || static_cast<size_t>(length) > Remaining()) {
        pos_ = start;
        return TextResult::Broken;
    }
    const size_t n = static_cast<size_t>(length);
    if (n % 2 != 0 || n > maxBytes) {
        pos_ += n;
        return TextResult::Refused;
    }
    text = platform::Utf16LeToUtf8(bytes_.substr(pos_, n));
    pos_ += n;
    return TextResult::Ok;
}

void ByteWriter::WriteInt32(int32_t value)
{
    const uint32_t u = static_cast<uint32_t>(value);
    const char b[4] = {char(u & 0xFF), char(u >> 8 & 0xFF), char(u >> 16 & 0xFF), char(u >> 24)};
    bytes_.append(b, 4);
}

void ByteWriter::WriteUInt16(uint16_t value)
{
    const char b[2] = {char(value & 0xFF), char(value >> 8)};
    bytes_.append(b, 2);
}

void ByteWriter::WriteFloat(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteInt32(bits);
}

void ByteWriter::WriteBytes(const void* data, size_t count) { bytes_.append(static_cast<const char*>(data), count); }

void ByteWriter::WriteZeros(size_t count) { bytes_.append(count, '\0'); }

std::string CutUtf16Le(std::string utf16, size_t maxBytes)
{
    maxBytes &= ~size_t(1);
    if (utf16.size() <= maxBytes) return utf16;
    size_t cut = maxBytes;
    if (cut >= 2) {
        // A high surrogate as the last unit would lose its partner: drop it too.
        const unsigned hi = static_cast<unsigned char>(utf16[cut - 1]);
        if (hi >= 0xD8 && hi <= 0xDB) cut -= 2;
    }
    utf16.resize(cut);
    return utf16;
}

void ByteWriter::WriteCountedUtf16(std::string_view utf8, size_t maxBytes)
{
    const std::string wide = CutUtf16Le(platform::Utf8ToUtf16Le(utf8), maxBytes);
    WriteInt32(static_cast<int32_t>(wide.size()));
    bytes_ += wide;
}

} // namespace qrx
