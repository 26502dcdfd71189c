#include "platform/text/parse.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <string>

namespace qrx::platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipBlanks(std::string_view t)
{
    size_t i = 0;
    while (i < t.size() && IsBlank(t[i])) ++i;
    return i;
}

} // namespace

std::optional<double> ParseDouble(std::string_view text)
{
    size_t i = SkipBlanks(text);
    const size_t n = text.size();
    bool neg = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
    // A hexadecimal float is not a number here, not even its leading "0".
    if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) return std::nullopt;

    const size_t start = i;
    // Decimal magnitude of the first nonzero digit, to tell overflow from underflow.
    long magnitude = 0;
    bool nonzero = false;
    size_t digits = 0;
    for (; i < n && IsDigit(text[i]); ++i, ++digits) {
        if (nonzero) ++magnitude;
        else if (text[i] != '0') nonzero = true;
    }
    if (i < n && text[i] == '.') {
        ++i;
        for (long place = -1; i < n && IsDigit(text[i]); ++i, ++digits, --place) {
            if (!nonzero && text[i] != '0') {
                nonzero = true;
                magnitude = place;
            }
        }
    }
    if (digits == 0) return std::nullopt; // "", ".", "+", "e5", "abc", "inf", "nan"

    // Exponent: used only when complete ("1e" and "1e+" are the number 1).
    size_t end = i;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool expNeg = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) expNeg = text[j++] == '-';
        long exp = 0;
        const size_t expStart = j;
        for (; j < n && IsDigit(text[j]); ++j)
            if (exp < 100000) exp = exp * 10 + (text[j] - '0');
        if (j > expStart) {
            end = j;
            magnitude += expNeg ? -exp : exp;
        }
    }

    double value = 0;
    const auto res = std::from_chars(text.data() + start, text.data() + end, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        if (magnitude >= 0) return std::nullopt; // too large for a double
        value = 0;                               // too small: it reads as zero
    } else if (res.ec != std::errc() || res.ptr != text.data() + end) {
        return std::nullopt;
    }
    return neg ? -value : value;
}

std::optional<int> ParseInt(std::string_view text)
{
    size_t i = SkipBlanks(text);
    const size_t n = text.size();
    bool neg = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
    if (i >= n || !IsDigit(text[i])) return std::nullopt;
    int64_t v = 0;
    for (; i < n && IsDigit(text[i]); ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > int64_t{INT_MAX} + 1) return std::nullopt;
    }
    if (neg) v = -v;
    if (v > INT_MAX || v < INT_MIN) return std::nullopt;
    return static_cast<int>(v);
}

} // namespace qrx::platform
