#include "macro/macro_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace qrx {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool KeptInCommand(char c)
{
    return IsAsciiLetter(c) || IsDigit(c) || c == '/' || c == '\\' || c == '-' || c == '_' || c == ';';
}

std::string TrimSpaces(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

// The decimal exponent of the leading significant digit of a number of the form
// -?digits[.digits][e-?digits]; only its sign matters, so the exponent saturates.
long OrderOfMagnitude(std::string_view s)
{
    size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    long magnitude = 0;
    bool seen = false; // a significant digit
    long zerosAfterPoint = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        if (s[i] != '0') seen = true;
        if (seen) ++magnitude;
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && IsDigit(s[i]); ++i) {
            if (seen) continue;
            if (s[i] != '0') seen = true;
            else ++zerosAfterPoint;
        }
    }
    magnitude = magnitude > 0 ? magnitude - 1 : -(zerosAfterPoint + 1);
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const bool minus = i < s.size() && s[i] == '-';
        if (minus) ++i;
        long e = 0;
        for (; i < s.size() && IsDigit(s[i]); ++i) e = std::min(e * 10 + (s[i] - '0'), 100000000L);
        magnitude += minus ? -e : e;
    }
    return magnitude;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

} // namespace

void SplitMacroLine(std::string_view text, ParsedMacroLine& out)
{
    out = ParsedMacroLine{};

    // 1. Up to the first line feed, then one character less per carriage return.
    std::string_view line = text.substr(0, text.find('\n'));
    const size_t returns = size_t(std::count(line.begin(), line.end(), '\r'));
    line = line.substr(0, line.size() - std::min(returns, line.size()));

    // 2. Comments.
    line = line.substr(0, line.find('#'));
    line = line.substr(0, line.find(';'));
    out.line = std::string(line);

    // 3. The split; an equals sign wins over a colon, so "folder=C:\data" keeps its colon.
    const size_t colon = line.find(':');
    const size_t equals = line.find('=');
    size_t split = std::string_view::npos;
    if (colon != std::string_view::npos && colon > 0) split = colon;
    if (equals != std::string_view::npos && equals > 0) split = equals;

    std::string_view command = line, parameter;
    if (split != std::string_view::npos) {
        command = line.substr(0, split);
        parameter = line.substr(split + 1);
        out.hasSeparator = 1;
    } else if (colon != std::string_view::npos || equals != std::string_view::npos) {
        // Only a separator in the first column: nothing on the line names a command.
        out.status = MacroLineStatus::SeparatorInFirstColumn;
        return;
    }

    // 4. and 5.
    const std::string trimmed = TrimSpaces(command);
    for (char c : trimmed)
        if (KeptInCommand(c)) out.command += c;
    out.parameter = TrimSpaces(parameter);
    out.hasNumber = HasDigit(out.parameter) ? 1 : 0;
}

bool HasDigit(std::string_view text) { return std::any_of(text.begin(), text.end(), IsDigit); }

std::string ReduceNumericParameter(std::string_view parameter)
{
    std::string out;
    for (char c : parameter)
        if (IsDigit(c) || IsAsciiLetter(c) || c == '.' || c == '-') out += c;
    return out;
}

std::string ReduceInterpreterParameter(std::string_view parameter)
{
    std::string out;
    for (char c : parameter)
        if (IsDigit(c) || IsAsciiLetter(c) || c == '.' || c == '-' || c == '_') out += c;
    return out;
}

float ReadMacroNumber(std::string_view s)
{
    // The longest prefix of the form -?digits[.digits][(e|E)-?digits] with at least one digit
    // in the mantissa; letters such as "inf" or "nan" are never a number here.
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0.0f;
    size_t end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && s[j] == '-') ++j;
        const size_t first = j;
        while (j < s.size() && IsDigit(s[j])) ++j;
        if (j > first) end = j;
    }
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + end, value, std::chars_format::general);
    (void)ptr;
    const bool negative = s[0] == '-';
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the sign of the decimal exponent says which.
        if (OrderOfMagnitude(s.substr(0, end)) < 0) return 0.0f;
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    if (ec != std::errc()) return 0.0f;
    if (std::fabs(value) > double(std::numeric_limits<float>::max()))
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return float(value);
}

bool MacroKeywordEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

} // namespace qrx
