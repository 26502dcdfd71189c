// Number parsing with the rules of the dialog data exchange: optional leading blanks, one
// number, anything after it ignored. Only finite decimal numbers count: "nan", "inf",
// hexadecimal floats and values that overflow a double are not numbers.
#pragma once

#include <optional>
#include <string_view>

namespace qrx::platform {

// "%lf"-style: [blanks][sign]digits[.digits][(e|E)[sign]digits]; "1.5 V" -> 1.5; "" -> none.
// Blanks are space, tab, CR, LF, VT and FF. "0x"/"0X" after the sign is refused (not read as 0);
// an exponent without digits is not part of the number ("1e" -> 1); a value too small for a
// double reads as 0, one too large is refused.
std::optional<double> ParseDouble(std::string_view text);

// "%d"-style decimal integer: [blanks][sign]digits; "12.7" -> 12; out of int range -> none.
std::optional<int> ParseInt(std::string_view text);

} // namespace qrx::platform
