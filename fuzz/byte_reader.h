// The fuzzed input of a structured target, read front to back as the choices that build a
// well-formed file: bytes and little-endian words, 0 once the input is used up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrx::fuzz {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t Word()
    {
        uint32_t w = 0;
        for (int k = 0; k < 4; ++k) w |= uint32_t(Byte()) << (8 * k);
        return w;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

} // namespace qrx::fuzz
