/*
 * Converts text between UTF-8, Windows-1252 and little-endian UTF-16, and compares, upper-cases,
 * counts and cuts UTF-8 strings. Decoding of multi-byte UTF-8 goes through NextUtf8, which reports
 * a malformed byte as kInvalid, and each caller decides what that means: refuse the string, put in
 * a replacement character, or keep the byte. Encoding to UTF-8 goes through AppendUtf8. The
 * functions share only constant tables, so they need no order of calls.
 */
#include "platform/text/codec.h"

#include <cstdint>

namespace qrx::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Lies beyond U+10FFFF, so a broken sequence can't be confused with a U+FFFD that was really in
// the text.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Windows-1252 bytes 0x80..0x9F; the five bytes Windows leaves undefined map to the C1 control
// of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

// Decodes one UTF-8 character at s[i] and advances i. Overlong forms, surrogates, values above
// U+10FFFF and broken sequences give kInvalid and advance by one byte.
char32_t NextUtf8(std::string_view s, size_t& i)
{
    // The caller must ensure i < s.size(); there is no check here.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra;
    char32_t c;
    char32_t min;
    // C0 and C1 are left out because they could only start overlong forms of ASCII, and F5 and up
    // because they would pass U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) extra = 1, c = b0 & 0x1F, min = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF) extra = 2, c = b0 & 0x0F, min = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4) extra = 3, c = b0 & 0x07, min = 0x10000;
    else {
        ++i;
        return kInvalid;
    }
    for (int k = 1; k <= extra; ++k) {
        if (i + static_cast<size_t>(k) >= s.size()) {
            ++i;
            return kInvalid;
        }
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kInvalid;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // The lead byte alone doesn't rule out every bad form: E0 80 80 decodes to 0, below its min of
    // 0x800, and ED A0 80 decodes to the surrogate D800.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return kInvalid;
    }
    i += static_cast<size_t>(extra) + 1;
    return c;
}

// Returns the byte for c, or -1 when the code page has none. U+20AC is found at k = 0 and gives
// 0x80, while U+0080 itself is not in the table and gives -1.
int UnicodeToCp1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == c) return 0x80 + k;
    return -1;
}

// Case folding of name comparison: ASCII and Latin-1 letters.
char32_t Fold(char32_t c)
{
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    return c;
}

} // namespace

std::string Cp1252ToUtf8(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 8);
    for (const char ch : ansi) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) out += ch;
        else if (b < 0xA0) AppendUtf8(out, kCp1252High[b - 0x80]);
        else AppendUtf8(out, b);
    }
    return out;
}

// All or nothing: one malformed byte or one character outside the code page discards the whole
// result.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += utf8[i++];
            continue;
        }
        const char32_t c = NextUtf8(utf8, i);
        const int a = c == kInvalid ? -1 : UnicodeToCp1252(c);
        if (a < 0) return std::nullopt;
        out += static_cast<char>(a);
    }
    return out;
}

// Applies the same tests as Utf8ToCp1252 without building the string, so the two must change
// together.
bool AnsiLosesNothing(std::string_view utf8)
{
    for (size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        const char32_t c = NextUtf8(utf8, i);
        if (c == kInvalid || UnicodeToCp1252(c) < 0) return false;
    }
    return true;
}

std::string Utf16LeToUtf8(std::string_view bytes)
{
    std::string out;
    // An odd last byte is dropped.
    const size_t units = bytes.size() / 2;
    out.reserve(units);
    auto unit = [&](size_t k) -> char32_t {
        return static_cast<unsigned char>(bytes[2 * k]) |
               (static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * k + 1])) << 8);
    };
    for (size_t k = 0; k < units; ++k) {
        char32_t c = unit(k);
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate in the last unit gets 0 here, which fails the range test below and
            // so becomes a replacement.
            const char32_t low = k + 1 < units ? unit(k + 1) : 0;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++k;
            } else {
                // k stays put, so the unit after a lone high surrogate is still decoded by itself.
                c = kReplacement;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() * 2);
    auto put = [&](char32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = NextUtf8(utf8, i);
        // NextUtf8 moved on by one byte only, so a cut-off E2 82 yields two replacements.
        if (c == kInvalid) c = kReplacement;
        if (c >= 0x10000) {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ba = static_cast<unsigned char>(a[i]);
        const auto bb = static_cast<unsigned char>(b[j]);
        char32_t ca;
        char32_t cb;
        // Bytes that are not valid UTF-8 compare as themselves (kept apart from characters).
        if (ba < 0x80) ca = ba, ++i;
        else if ((ca = NextUtf8(a, i)) == kInvalid) ca = 0x110000 + ba;
        if (bb < 0x80) cb = bb, ++j;
        else if ((cb = NextUtf8(b, j)) == kInvalid) cb = 0x110000 + bb;
        // Fold leaves the values from 0x110000 up unchanged, so a stray byte E9 never equals the
        // character U+00E9.
        if (Fold(ca) != Fold(cb)) return false;
    }
    // Both must be used up, otherwise a string would equal its own prefix.
    return i == a.size() && j == b.size();
}

std::string Utf8ToUpper(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b >= 'a' && b <= 'z' ? b - 0x20 : b);
            ++i;
            continue;
        }
        const size_t start = i;
        const char32_t c = NextUtf8(utf8, i);
        if (c == kInvalid) {
            // Malformed bytes are copied as they are, so nothing is lost.
            out += utf8[start];
            i = start + 1;
        } else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
            // 0xF7 is the division sign. U+00FF is outside the range because its capital, U+0178,
            // is not 0x20 below it.
            AppendUtf8(out, c - 0x20);
        } else {
            out.append(utf8.substr(start, i - start));
        }
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t c)
{
    // Surrogates and values beyond Unicode are replaced, so the output stays valid UTF-8.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Counts the bytes that are not continuation bytes (10xxxxxx), without checking validity.
size_t Utf8Length(std::string_view utf8)
{
    size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string Utf8Prefix(std::string_view utf8, size_t count)
{
    size_t n = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            // The cut falls just before the lead byte of character count + 1, so no character is
            // split: a count of 2 on bytes 61 C3 A9 E2 82 AC stops at i = 3.
            if (n == count) return std::string(utf8.substr(0, i));
            ++n;
        }
    }
    return std::string(utf8);
}

} // namespace qrx::platform
