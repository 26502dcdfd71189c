// Text codecs. Strings are UTF-8 in memory; files keep their own encodings: "ANSI" means
// Windows-1252, "wide" means UTF-16LE.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qrx::platform {

// Windows-1252 bytes -> UTF-8. The five undefined bytes (81 8D 8F 90 9D) map to U+0081..,
// so that they survive a round trip.
std::string Cp1252ToUtf8(std::string_view ansi);

// UTF-8 -> Windows-1252; none when a character has no Windows-1252 form (or the UTF-8 is bad).
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// True when Utf8ToCp1252 would succeed: storing the text as ANSI loses nothing.
bool AnsiLosesNothing(std::string_view utf8);

// UTF-16LE bytes (no BOM handling; an odd trailing byte is dropped; unpaired surrogates
// become U+FFFD) -> UTF-8.
std::string Utf16LeToUtf8(std::string_view bytes);

// UTF-8 -> UTF-16LE bytes (invalid sequences become U+FFFD).
std::string Utf8ToUtf16Le(std::string_view utf8);

// Characters (code points) of a UTF-8 text, and its first `count` characters.
size_t Utf8Length(std::string_view utf8);
std::string Utf8Prefix(std::string_view utf8, size_t count);

// Appends one code point as UTF-8 (surrogates and values above U+10FFFF become U+FFFD).
void AppendUtf8(std::string& out, char32_t c);

// Case-insensitive comparison of names in profiles and file names (ASCII and Latin-1
// letters fold; everything else compares exactly).
bool EqualsNoCase(std::string_view a, std::string_view b);

// The text in capitals: the letters EqualsNoCase folds (ASCII and Latin-1) become capitals,
// everything else (and bytes that are not UTF-8) stays as it is.
std::string Utf8ToUpper(std::string_view utf8);

} // namespace qrx::platform
