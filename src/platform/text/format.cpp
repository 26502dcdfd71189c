#include "platform/text/format.h"

#include "platform/text/codec.h"

#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>

namespace qrx::platform {
namespace {

constexpr int kMaxPrecision = 512;
constexpr int kRuntimeDigits = 17; // significant digits converted before padding with '0'

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = 0;
    int prec = -1; // -1: not given
};

// ---------------------------------------------------------------------------------------------
// Padding shared by every conversion: [spaces][prefix][zeros]body[spaces].

void Emit(std::string& out, const Spec& s, const char* prefix, size_t prefixLen, const char* body, size_t bodyLen,
          size_t bodyWidth)
{
    const size_t used = prefixLen + bodyWidth;
    const size_t pad = static_cast<size_t>(s.width) > used ? static_cast<size_t>(s.width) - used : 0;
    if (pad && !s.left && !s.zero) out.append(pad, ' ');
    out.append(prefix, prefixLen);
    if (pad && !s.left && s.zero) out.append(pad, '0');
    out.append(body, bodyLen);
    if (pad && s.left) out.append(pad, ' ');
}

// ---------------------------------------------------------------------------------------------
// Floating point.

// The significant digits of a double as the runtime saw them: value = 0.d[0]d[1]... * 10^decpt.
// Digits at and after `len` are '0'.
struct Digits {
    char d[kRuntimeDigits + 1];
    int len = 0;
    int decpt = 0;
    bool neg = false;
    bool zero = false;

    char At(int i) const { return i >= 0 && i < len ? d[i] : '0'; }
};

Digits Decompose(double v)
{
    Digits g;
    const auto bits = std::bit_cast<uint64_t>(v);
    g.neg = (bits >> 63) != 0;
    const uint64_t exponent = (bits >> 52) & 0x7ff;
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    constexpr uint64_t kQuietBit = uint64_t{1} << 51;
    if (exponent == 0x7ff) {
        const char* marker = fraction == 0                      ? "1#INF"
                             : (g.neg && fraction == kQuietBit) ? "1#IND"
                             : (fraction & kQuietBit) != 0      ? "1#QNAN"
                                                                : "1#SNAN";
        g.len = static_cast<int>(std::strlen(marker));
        std::memcpy(g.d, marker, static_cast<size_t>(g.len));
        g.decpt = 1;
        return g;
    }
    if (v == 0) {
        g.d[0] = '0';
        g.len = 1;
        g.decpt = 1;
        g.zero = true;
        return g;
    }
    // "d.dddddddddddddddde[+-]x[xx]": exactly rounded 17 significant digits.
    char buf[40];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, kRuntimeDigits - 1);
    g.d[0] = buf[0];
    std::memcpy(g.d + 1, buf + 2, kRuntimeDigits - 1);
    g.len = kRuntimeDigits;
    while (g.len > 1 && g.d[g.len - 1] == '0') --g.len;
    const char* e = buf + 2 + (kRuntimeDigits - 1) + 1; // after 'e'
    const bool expNeg = *e == '-';
    int x = 0;
    for (++e; e < res.ptr; ++e) x = x * 10 + (*e - '0');
    g.decpt = (expNeg ? -x : x) + 1;
    return g;
}

// Keeps the first n digits, rounding half up on the digit text (the runtime's rule, which also
// applies to the infinity/NaN markers). n < 0 leaves nothing: the value is below half a unit of
// the last place shown.
void Round(Digits& g, int n)
{
    if (n < 0) {
        g.len = 0;
        return;
    }
    if (n >= g.len) return;
    const bool up = g.d[n] >= '5';
    g.len = n;
    if (!up) return;
    int i = n - 1;
    while (i >= 0 && g.d[i] == '9') g.d[i--] = '0';
    if (i >= 0) {
        ++g.d[i];
    } else {
        g.d[0] = '1';
        g.len = 1;
        ++g.decpt;
    }
}

char* EmitFixed(const Digits& g, int prec, bool alt, char* p)
{
    if (g.decpt > 0) {
        for (int i = 0; i < g.decpt; ++i) *p++ = g.At(i);
    } else {
        *p++ = '0';
    }
    if (prec > 0 || alt) *p++ = '.';
    for (int i = 0; i < prec; ++i) *p++ = g.At(g.decpt + i);
    return p;
}

char* EmitExponent(const Digits& g, int prec, bool alt, bool upper, char* p)
{
    *p++ = g.At(0);
    if (prec > 0 || alt) *p++ = '.';
    for (int i = 1; i <= prec; ++i) *p++ = g.At(i);
    *p++ = upper ? 'E' : 'e';
    int x = g.zero ? 0 : g.decpt - 1;
    *p++ = x < 0 ? '-' : '+';
    if (x < 0) x = -x;
    if (x >= 1000) *p++ = static_cast<char>('0' + x / 1000 % 10); // not reachable for a double
    *p++ = static_cast<char>('0' + x / 100 % 10);
    *p++ = static_cast<char>('0' + x / 10 % 10);
    *p++ = static_cast<char>('0' + x % 10);
    return p;
}

// Drops trailing zeros of the fraction, and the point if nothing follows it ("%g" without '#').
char* CropZeros(char* begin, char* end)
{
    char* point = static_cast<char*>(std::memchr(begin, '.', static_cast<size_t>(end - begin)));
    if (!point) return end;
    char* mantissaEnd = point + 1;
    while (mantissaEnd < end && *mantissaEnd != 'e' && *mantissaEnd != 'E') ++mantissaEnd;
    char* keep = mantissaEnd;
    while (keep[-1] == '0') --keep;
    if (keep[-1] == '.') --keep;
    const size_t tail = static_cast<size_t>(end - mantissaEnd);
    std::memmove(keep, mantissaEnd, tail);
    return keep + tail;
}

void AppendFloat(std::string& out, double v, char conv, const Spec& s)
{
    Digits g = Decompose(v);
    int prec = s.prec < 0 ? 6 : (s.prec > kMaxPrecision ? kMaxPrecision : s.prec);
    const bool upper = conv == 'E' || conv == 'G';
    // Largest body: 309 integer digits, the point, 512 fraction digits.
    char body[kMaxPrecision + 360];
    char* end = body;
    switch (conv) {
    case 'e':
    case 'E':
        Round(g, prec + 1);
        end = EmitExponent(g, prec, s.alt, upper, body);
        break;
    case 'f':
    case 'F':
        Round(g, g.decpt + prec);
        end = EmitFixed(g, prec, s.alt, body);
        break;
    default: { // g, G
        if (prec == 0) prec = 1;
        Round(g, prec);
        const int magnitude = g.zero ? 0 : g.decpt - 1;
        if (magnitude < -4 || magnitude >= prec) end = EmitExponent(g, prec - 1, s.alt, upper, body);
        else end = EmitFixed(g, prec - 1 - magnitude, s.alt, body);
        if (!s.alt) end = CropZeros(body, end);
        break;
    }
    }
    char sign = g.neg ? '-' : s.plus ? '+' : s.space ? ' ' : '\0';
    const size_t len = static_cast<size_t>(end - body);
    Emit(out, s, &sign, sign ? 1 : 0, body, len, len);
}

// ---------------------------------------------------------------------------------------------
// Integers.

enum class Length { None, HH, H, L, LL, Z, J, T, BigL, I32, I64 };

void AppendInteger(std::string& out, uint64_t magnitude, bool neg, bool isSigned, int radix, bool upper, const Spec& s,
                   bool isPointer = false)
{
    Spec spec = s;
    int prec = spec.prec;
    if (prec < 0) {
        prec = 1;
    } else {
        spec.zero = false; // an explicit precision turns the '0' flag off
        if (prec > kMaxPrecision) prec = kMaxPrecision;
    }
    if (isPointer) prec = 2 * static_cast<int>(sizeof(void*));

    char buf[kMaxPrecision + 32];
    char* const end = buf + sizeof buf;
    char* p = end;
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    const uint64_t original = magnitude;
    while (prec-- > 0 || magnitude != 0) {
        *--p = digits[magnitude % static_cast<uint64_t>(radix)];
        magnitude /= static_cast<uint64_t>(radix);
    }
    if (radix == 8 && spec.alt && (p == end || *p != '0')) *--p = '0';

    char prefix[2];
    size_t prefixLen = 0;
    if (isSigned) {
        if (neg) prefix[prefixLen++] = '-';
        else if (spec.plus) prefix[prefixLen++] = '+';
        else if (spec.space) prefix[prefixLen++] = ' ';
    } else if (radix == 16 && spec.alt && original != 0 && !isPointer) {
        prefix[prefixLen++] = '0';
        prefix[prefixLen++] = upper ? 'X' : 'x';
    }
    const size_t len = static_cast<size_t>(end - p);
    Emit(out, spec, prefix, prefixLen, p, len, len);
}

// ---------------------------------------------------------------------------------------------
// Strings.

// Writes a UTF-8 string, cut to `prec` characters when a precision is given; the width counts
// characters so that padded columns line up as they did with single-byte text.
void AppendString(std::string& out, const char* str, const Spec& s)
{
    if (!str) str = "(null)";
    size_t bytes = 0;
    size_t chars = 0;
    const size_t limit = s.prec < 0 ? SIZE_MAX : static_cast<size_t>(s.prec);
    while (chars < limit && str[bytes] != '\0') {
        ++bytes;
        while ((static_cast<unsigned char>(str[bytes]) & 0xC0) == 0x80) ++bytes; // continuation
        ++chars;
    }
    Emit(out, s, "", 0, str, bytes, chars);
}

void AppendWideString(std::string& out, const wchar_t* str, const Spec& s)
{
    if (!str) {
        AppendString(out, nullptr, s);
        return;
    }
    std::string utf8;
    const size_t limit = s.prec < 0 ? SIZE_MAX : static_cast<size_t>(s.prec);
    for (size_t i = 0; i < limit && str[i] != 0; ++i) AppendUtf8(utf8, static_cast<char32_t>(str[i]));
    Spec whole = s;
    whole.prec = -1;
    AppendString(out, utf8.c_str(), whole);
}

// ---------------------------------------------------------------------------------------------
// The format string.

int ParseNumber(const char*& f)
{
    int n = 0;
    while (*f >= '0' && *f <= '9') {
        if (n < 100000000) n = n * 10 + (*f - '0');
        ++f;
    }
    return n;
}

void FormatInto(std::string& out, const char* f, va_list& args)
{
    for (;;) {
        const char* pct = std::strchr(f, '%');
        if (!pct) {
            out.append(f);
            return;
        }
        out.append(f, static_cast<size_t>(pct - f));
        f = pct + 1;

        Spec s;
        for (;; ++f) {
            if (*f == '-') s.left = true;
            else if (*f == '+') s.plus = true;
            else if (*f == ' ') s.space = true;
            else if (*f == '#') s.alt = true;
            else if (*f == '0') s.zero = true;
            else break;
        }
        if (*f == '*') {
            ++f;
            int w = va_arg(args, int);
            if (w < 0) {
                s.left = true;
                w = w == INT_MIN ? INT_MAX : -w;
            }
            s.width = w;
        } else {
            s.width = ParseNumber(f);
        }
        if (*f == '.') {
            ++f;
            if (*f == '*') {
                ++f;
                const int p = va_arg(args, int);
                s.prec = p < 0 ? -1 : p;
            } else {
                s.prec = ParseNumber(f);
            }
        }
        if (s.left) s.zero = false;

        Length len = Length::None;
        switch (*f) {
        case 'h':
            ++f;
            len = Length::H;
            if (*f == 'h') ++f, len = Length::HH;
            break;
        case 'l':
            ++f;
            len = Length::L;
            if (*f == 'l') ++f, len = Length::LL;
            break;
        case 'z': ++f, len = Length::Z; break;
        case 'j': ++f, len = Length::J; break;
        case 't': ++f, len = Length::T; break;
        case 'L': ++f, len = Length::BigL; break;
        case 'q': ++f, len = Length::LL; break;
        case 'I':
            ++f;
            if (f[0] == '6' && f[1] == '4') f += 2, len = Length::I64;
            else if (f[0] == '3' && f[1] == '2') f += 2, len = Length::I32;
            else len = Length::T;
            break;
        default: break;
        }

        const char conv = *f;
        if (conv == '\0') return; // a lone '%' at the end writes nothing
        ++f;
        switch (conv) {
        case 'd':
        case 'i': {
            int64_t v;
            switch (len) {
            case Length::HH: v = static_cast<signed char>(va_arg(args, int)); break;
            case Length::H: v = static_cast<short>(va_arg(args, int)); break;
            case Length::L: v = va_arg(args, long); break;
            case Length::LL:
            case Length::I64: v = va_arg(args, long long); break;
            case Length::Z:
            case Length::T: v = va_arg(args, ptrdiff_t); break;
            case Length::J: v = va_arg(args, intmax_t); break;
            default: v = va_arg(args, int); break;
            }
            const uint64_t mag = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            AppendInteger(out, mag, v < 0, true, 10, false, s);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            uint64_t v;
            switch (len) {
            case Length::HH: v = static_cast<unsigned char>(va_arg(args, unsigned)); break;
            case Length::H: v = static_cast<unsigned short>(va_arg(args, unsigned)); break;
            case Length::L: v = va_arg(args, unsigned long); break;
            case Length::LL:
            case Length::I64: v = va_arg(args, unsigned long long); break;
            case Length::Z:
            case Length::T: v = va_arg(args, size_t); break;
            case Length::J: v = va_arg(args, uintmax_t); break;
            default: v = va_arg(args, unsigned); break;
            }
            const int radix = conv == 'u' ? 10 : conv == 'o' ? 8 : 16;
            AppendInteger(out, v, false, false, radix, conv == 'X', s);
            break;
        }
        case 'p': {
            const auto v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
            AppendInteger(out, v, false, false, 16, true, s, true);
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G': {
            const double v =
                len == Length::BigL ? static_cast<double>(va_arg(args, long double)) : va_arg(args, double);
            AppendFloat(out, v, conv, s);
            break;
        }
        case 'c':
        case 'C': {
            if (len == Length::L || conv == 'C') {
                std::string utf8;
                AppendUtf8(utf8, static_cast<char32_t>(va_arg(args, wint_t)));
                Emit(out, s, "", 0, utf8.data(), utf8.size(), 1);
            } else {
                const char c = static_cast<char>(va_arg(args, int));
                Emit(out, s, "", 0, &c, 1, 1);
            }
            break;
        }
        case 's':
        case 'S':
            if (len == Length::L || conv == 'S') AppendWideString(out, va_arg(args, const wchar_t*), s);
            else AppendString(out, va_arg(args, const char*), s);
            break;
        case 'n':
            (void)va_arg(args, void*); // the count is never stored
            break;
        case '%': out += '%'; break;
        default:
            out += conv; // unknown conversion: written as it stands
            break;
        }
    }
}

} // namespace

void AppendFormatV(std::string& out, const char* fmt, va_list args)
{
    if (!fmt) return;
    va_list copy;
    va_copy(copy, args);
    FormatInto(out, fmt, copy);
    va_end(copy);
}

void AppendFormat(std::string& out, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    AppendFormatV(out, fmt, args);
    va_end(args);
}

std::string FormatV(const char* fmt, va_list args)
{
    std::string out;
    AppendFormatV(out, fmt, args);
    return out;
}

std::string Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out;
    AppendFormatV(out, fmt, args);
    va_end(args);
    return out;
}

std::string FormatG(double value, int digits)
{
    Spec s;
    s.prec = digits < 0 ? -1 : digits;
    std::string out;
    AppendFloat(out, value, 'g', s);
    return out;
}

} // namespace qrx::platform
