// printf-style formatting that writes numbers in the program's one fixed form, whatever the
// process locale: %e/%E/%g/%G use at least three exponent digits
// ("1.230e-005", "1e-006"), the decimal point is always '.'.
//
// Floating-point digits follow one rule too: a double is first converted to 17 significant
// digits, further digits print as '0' ("%.20f" of 0.1 is "0.10000000000000001000"), and the
// 17-digit text is rounded half away from zero ("%.0f" of 2.5 is "3", "%.1f" of 0.15 is "0.1"
// because 0.15 is stored as 0.14999999999999999). Infinity and NaN print as that runtime
// printed them: the marker "1#INF", "1#IND" (the default NaN with its sign bit set),
// "1#QNAN" or "1#SNAN" stands in for the digits, so "%f" gives "1.#INF00", "-1.#IND00",
// "1.#QNAN0", "%e" gives "1.#INF00e+000" and "%g" gives "1.#INF"; short precisions round the
// marker as if it were digits, as that runtime did ("%.1f" of infinity is "1.$").
#pragma once

#include <cstdarg>
#include <string>

namespace qrx::platform {

// Supports the conversions d i u x X o c s e E f F g G p %, the flags - + space # 0,
// widths and precisions including '*', and the length modifiers h hh l ll z j t L
// (and I, I32, I64). %s takes a UTF-8 const char*; widths and precisions of %s count
// characters, not bytes. %ls / %lc take wide characters and write them as UTF-8.
// "%#x" of 0 is "0", "%p" writes the address in upper-case hex, zero-padded to its full width;
// "%n" writes nothing and stores nothing. Precisions above 512 are treated as 512.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* fmt, va_list args);

// As Format, but appends to `out`: the cheap form for writing many lines into one buffer.
void AppendFormat(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void AppendFormatV(std::string& out, const char* fmt, va_list args);

// Shorthand for Format("%.*g", digits, value): the form dialogs use to show floats.
std::string FormatG(double value, int digits = 6);

} // namespace qrx::platform
