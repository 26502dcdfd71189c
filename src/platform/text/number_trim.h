// Shortening of formatted numbers for the CV fit's progress line, its window labels and the
// plot's fitted constants. Both routines change the text in place and return its new length;
// a text of 0 or 1 characters is left alone and gives its length + 1.
#pragma once

#include <string>

namespace qrx::platform {

// One step of trailing-zero removal: when a '.' occurs among the first 30 characters, a
// trailing '.' is removed, or else one trailing '0'. "0.250" -> "0.25", "1.000" -> "1.00";
// a text without a decimal point is never changed. Callers that want every trailing zero
// gone call it repeatedly.
int TrimTrailingZeros(std::string& text);

// Shortens the exponent: over positions 2..99, a '0' right after "e-" and a '+' or '0'
// right after 'e' are removed (repeatedly); a text that then ends in 'e', '-' or '+' loses
// that character. "1.234e-005" -> "1.234e-5", "1.234e+005" -> "1.234e5",
// "1.000e+000" -> "1.000".
int TrimExponent(std::string& text);

// Removes the '-' of a number that printed as zero ("-0.00000" -> "0.00000", "-0" -> "0"):
// a negated zero, or a value that rounded to zero at the precision shown. Any other text
// ("-0.00001", "-1e-006", "-x") is left as it is. Returns the text for chaining.
std::string& DropNegativeZeroSign(std::string& text);

} // namespace qrx::platform
