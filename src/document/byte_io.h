// Little-endian readers and writers over byte buffers for the program's binary files.
// Every read is checked against what remains: a read past the end fails, leaves the
// target unchanged and leaves the position where it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qrx {

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    size_t Position() const { return pos_; }
    size_t Remaining() const { return bytes_.size() - pos_; }
    bool AtEnd() const { return pos_ >= bytes_.size(); }

    bool ReadInt32(int32_t& value);
    bool ReadUInt16(uint16_t& value);
    bool ReadFloat(float& value);
    // Copies `count` bytes; fails without copying when fewer remain.
    bool ReadBytes(void* target, size_t count);
    bool Skip(size_t count);

    // A counted UTF-16LE text: a 32-bit length in bytes, then the characters without a
    // terminator. Outcomes, so callers can tell a bad length from a short file.
    enum class TextResult {
        Ok,      // `text` holds the decoded characters
        Refused, // the length was odd or above `maxBytes`; its bytes were skipped, `text` kept
        Broken,  // negative length, or the length runs past the end; nothing consumed
        Short,   // not even the length word was left
    };
    TextResult ReadCountedUtf16(std::string& text, size_t maxBytes);

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

class ByteWriter {
public:
    void WriteInt32(int32_t value);
    void WriteUInt16(uint16_t value);
    void WriteFloat(float value);
    void WriteBytes(const void* data, size_t count);
    void WriteZeros(size_t count);
    // A counted UTF-16LE text from UTF-8; at most `maxBytes` bytes of characters are
    // written (cut at a character boundary, never inside a surrogate pair).
    void WriteCountedUtf16(std::string_view utf8, size_t maxBytes);

    const std::string& Bytes() const { return bytes_; }
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// UTF-16LE bytes cut to at most `maxBytes` bytes without splitting a surrogate pair.
std::string CutUtf16Le(std::string utf16, size_t maxBytes);

} // namespace qrx
