// printf-style formatting that writes numbers exactly as the original Windows C runtime did,
// whatever the process locale: %e/%E/%g/%G use at least three exponent digits
// ("1.230e-005", "1e-006"), the decimal point is always '.'.
#pragma once

#include <cstdarg>
#include <string>

namespace qrx::platform {

// Supports the conversions d i u x X o c s e E f F g G p %, the flags - + space # 0,
// widths and precisions including '*', and the length modifiers h hh l ll z j t L.
// %s takes a UTF-8 const char*.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* fmt, va_list args);

// Shorthand for Format("%.*g", digits, value): the form dialogs use to show floats.
std::string FormatG(double value, int digits = 6);

} // namespace qrx::platform
