/*
 * Moves integers, floats and text records between memory and a definition file's bytes, in the
 * direction fixed when the object is constructed. Everything goes through Transfer except the text
 * bytes, which Text appends or takes itself after moving their count.
 */
#include "processing/analysis/definition_file.h"

#include <bit>
#include <cstring>

#include "platform/text/codec.h"

namespace qrx {

// Transfer copies numbers as they lie in memory, so the host's byte order becomes the file's.
static_assert(std::endian::native == std::endian::little, "the definition files are little-endian");

bool DefinitionTransfer::Transfer(void* p, size_t n)
{
    if (!ok_) return false;
    if (!loading_) {
        out_.append(static_cast<const char*>(p), n);
        return true;
    }
    // pos_ never exceeds the input size, so this subtraction cannot wrap, whereas pos_ + n could
    // for a huge n.
    if (n > in_.size() - pos_) {
        ok_ = false;
        return false;
    }
    if (n) std::memcpy(p, in_.data() + pos_, n);
    pos_ += n;
    return true;
}

bool DefinitionTransfer::RepeatedInt(int32_t& v, int times)
{
    for (int k = 0; k < times; ++k) {
        int32_t copy = v;
        if (!Int(copy)) return false;
        if (loading_) v = copy;
    }
    return ok_;
}

std::string DefinitionTextBytes(std::string_view text, size_t maxChars)
{
    std::string bytes = platform::Utf8ToUtf16Le(text);
    if (bytes.size() > 2 * maxChars) {
        size_t keep = 2 * maxChars;
        // A high surrogate as the last unit kept would lose its partner.
        const auto unit = uint16_t(uint8_t(bytes[keep - 2]) | (uint8_t(bytes[keep - 1]) << 8));
        if (unit >= 0xD800 && unit <= 0xDBFF) keep -= 2;
        bytes.resize(keep);
    }
    return bytes;
}

bool DefinitionTransfer::Text(std::string& text, size_t maxChars)
{
    if (!ok_) return false;
    if (!loading_) {
        const std::string bytes = DefinitionTextBytes(text, maxChars);
        int32_t n = int32_t(bytes.size());
        Int(n);
        out_ += bytes;
        return true;
    }
    int32_t n = 0;
    if (!Int(n)) return false;
    if (n < 0 || size_t(n) > 2 * maxChars || size_t(n) > in_.size() - pos_) {
        ok_ = false;
        return false;
    }
    // An odd count is rounded down for the text but skipped in full: 7 bytes give 3 units, and the
    // next field starts after the seventh.
    text = platform::Utf16LeToUtf8(in_.substr(pos_, size_t(n) & ~size_t(1)));
    pos_ += size_t(n);
    return true;
}

} // namespace qrx
