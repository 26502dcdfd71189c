/*
 * Converts macro text between its stored bytes and the UTF-8, LF-only form used for editing.
 * Reading goes through DecodeMacroFile, which strips the optional count, rejects bad input, then
 * converts the code page before the line ends. Writing takes two calls: MacroTextToAnsi first,
 * then EncodeMacroFile on its result, because the count must be that of the converted bytes. The
 * functions share no state; each transfer uses its own MacroByteTransfer.
 */
#include "macro/macro_file.h"

#include <algorithm>
#include <cstring>

#include "platform/text/codec.h"

namespace qrx {

namespace {

std::string ToLfLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped, so CR CR LF becomes CR LF here and
        // ToCrLfLines turns it back into CR CR LF.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

std::string ToCrLfLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') out += '\r';
        out += text[i];
    }
    return out;
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t SequenceLength(unsigned char lead)
{
    // 0xC0, 0xC1 and anything above 0xF4 cannot start valid UTF-8, so they count as single stray
    // bytes, as do continuation bytes.
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

} // namespace

size_t MacroByteTransfer::TransferBytes(char* buffer, size_t count)
{
    if (m_bLoading) {
        // The inner min keeps the subtraction from wrapping if pos is past the end; a short read
        // returns fewer bytes, down to 0.
        const size_t n = std::min(count, bytes.size() - std::min(pos, bytes.size()));
        if (n) std::memcpy(buffer, bytes.data() + pos, n);
        pos += n;
        return n;
    }
    bytes.append(buffer, count);
    return count;
}

bool IsMcrExtension(std::string_view extension) { return platform::EqualsNoCase(extension, "mcr"); }

bool IsMacroExtension(std::string_view extension)
{
    return IsMcrExtension(extension) || platform::EqualsNoCase(extension, "txt");
}

std::string PathExtension(std::string_view path)
{
    // The search for the dot starts after the last slash, so "a.b/c" has no extension, while
    // ".mcr" yields "mcr".
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

MacroFileStatus DecodeMacroFile(std::string_view bytes, bool mcr, std::string& text, size_t limit)
{
    MacroByteTransfer file;
    file.m_bLoading = 1;
    file.bytes.assign(bytes);
    std::string ansi;
    if (mcr) {
        unsigned char count[4];
        // Getting all four bytes also guarantees that bytes.size() - 4 below cannot wrap.
        if (file.TransferBytes(reinterpret_cast<char*>(count), 4) != 4) return MacroFileStatus::NotMacroFile;
        // Assembled by shifts, so the host's byte order does not matter: 2C 01 00 00 gives 44 +
        // 256 = 300.
        const uint32_t n =
            uint32_t(count[0]) | uint32_t(count[1]) << 8 | uint32_t(count[2]) << 16 | uint32_t(count[3]) << 24;
        // Checked against the limit and against what the file holds before anything is read.
        if (n > limit || n > bytes.size() - 4) return MacroFileStatus::NotMacroFile;
        ansi.resize(n);
        file.TransferBytes(ansi.data(), n);
    } else {
        if (bytes.empty()) return MacroFileStatus::NotMacroFile;
        ansi.resize(std::min(bytes.size(), limit));
        file.TransferBytes(ansi.data(), ansi.size());
    }
    if (ansi.find('\0') != std::string::npos) return MacroFileStatus::NotMacroFile;
    text = ToLfLines(platform::Cp1252ToUtf8(ansi));
    return MacroFileStatus::Ok;
}

std::string MacroTextToAnsi(std::string_view text, bool& lossy)
{
    lossy = false;
    const std::string lines = ToCrLfLines(text);
    // Usual case: the whole text converts at once. The loop below runs only when some character
    // has no equivalent.
    if (auto exact = platform::Utf8ToCp1252(lines)) return *exact;
    std::string out;
    out.reserve(lines.size());
    for (size_t i = 0; i < lines.size();) {
        // Clamped to what is left, so a sequence cut off at the end stays within the text.
        const size_t len = std::min(SequenceLength(static_cast<unsigned char>(lines[i])), lines.size() - i);
        if (auto one = platform::Utf8ToCp1252(std::string_view(lines).substr(i, len))) {
            out += *one;
        } else {
            out += '?';
            lossy = true;
        }
        i += len;
    }
    return out;
}

std::string EncodeMacroFile(std::string_view ansi, bool mcr)
{
    MacroByteTransfer file;
    file.m_bLoading = 0;
    if (mcr) {
        const uint32_t n = uint32_t(ansi.size());
        char count[4] = {char(n & 0xFF), char(n >> 8 & 0xFF), char(n >> 16 & 0xFF), char(n >> 24 & 0xFF)};
        file.TransferBytes(count, 4);
    }
    std::string copy(ansi);
    file.TransferBytes(copy.data(), copy.size());
    return file.bytes;
}

size_t Utf8Length(std::string_view text)
{
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx; counting the others counts characters.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string Utf8Prefix(std::string_view text, size_t count)
{
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Cuts at the first byte of the character after the last one wanted, so no sequence is
            // split; a shorter text is returned whole.
            if (seen == count) return std::string(text.substr(0, i));
            ++seen;
        }
    }
    return std::string(text);
}

} // namespace qrx
