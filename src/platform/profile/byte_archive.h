// A byte archive in the style of the framework's serialisation: one object writes itself
// into a growing buffer in store mode and reads itself back from a byte block in load mode
// with the same Serialize function. Reads past the end never touch memory they should not:
// they mark the archive failed and leave zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qrx::platform {

class ByteArchive {
public:
    // Store mode, empty buffer.
    ByteArchive() = default;
    // Load mode over a copy of the bytes.
    explicit ByteArchive(std::span<const uint8_t> bytes);

    bool IsStoring() const { return storing_; }
    bool IsLoading() const { return !storing_; }
    // A read ran past the end, an allocation failed, or an object refused what it read.
    bool Failed() const { return failed_; }
    void SetFailed() { failed_ = true; }

    void Write(const void* data, size_t count);
    // False (and the archive failed) when fewer than `count` bytes remain; `data` is then
    // zero-filled.
    bool Read(void* data, size_t count);

    void WriteInt32(int32_t v);
    void WriteUInt32(uint32_t v);
    void WriteUInt16(uint16_t v);
    void WriteUInt8(uint8_t v);
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    uint16_t ReadUInt16();
    uint8_t ReadUInt8();

    // Stores or loads one value in place, depending on the mode (little-endian).
    void Exchange(int32_t& v)
    {
        if (storing_) WriteInt32(v);
        else v = ReadInt32();
    }
    void Exchange(uint32_t& v)
    {
        if (storing_) WriteUInt32(v);
        else v = ReadUInt32();
    }

    // Store mode: what was written. Load mode: the whole block.
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    size_t Remaining() const { return storing_ ? 0 : bytes_.size() - pos_; }

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
    bool storing_ = true;
    bool failed_ = false;
};

// An object that can be written into and read from a byte archive.
class Serializable {
public:
    virtual ~Serializable() = default;
    virtual void Serialize(ByteArchive& archive) = 0;
};

} // namespace qrx::platform
