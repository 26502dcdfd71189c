// The two macro file forms and the text conversions around them.
//
// ".mcr": a 4-byte unsigned little-endian byte count N, then N bytes of text.
// ".txt": the text bytes alone.
// The text is Windows-1252 with CR LF line ends and no terminating zero; a stored text
// holds at most 262,143 bytes. A file is read as ".mcr" when its extension is "mcr" in
// any letter case, else as plain text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qrx {

inline constexpr size_t kMacroFileTextLimit = 262143; // bytes of a stored text
inline constexpr size_t kMacroEditLimit = 262144;     // characters the editor holds

enum class MacroFileStatus {
    Ok,
    NotMacroFile, // empty, truncated, oversized or not text
};

// Reads or writes bytes by a loading flag, so the file form is written down once.
struct MacroByteTransfer {
    int32_t m_bLoading = 1;
    std::string bytes; // what is read from, or what is written to
    size_t pos = 0;    // read position

    // Loading: copies up to `count` bytes into `buffer` and returns how many there were.
    // Saving: appends `count` bytes of `buffer` and returns count.
    size_t TransferBytes(char* buffer, size_t count);
};

// True when the extension (without the dot) is "mcr" in any letter case.
bool IsMcrExtension(std::string_view extension);
// True for "mcr" and "txt" in any letter case.
bool IsMacroExtension(std::string_view extension);
// The extension of the last path component (without the dot), "" when it has none.
std::string PathExtension(std::string_view path);

// A file's bytes (".txt": as read, at most kMacroFileTextLimit of them) to the editor's
// text: UTF-8 with LF line ends. An empty file, an ".mcr" whose count is above the limit or
// beyond the file, and a text that holds a zero byte are NotMacroFile; `text` is then left
// as it was.
// `limit` is the reader's text buffer in bytes (the Macro Command dialog's 262143, the motor
// macros' 4095): a count above it is refused, a text file is cut there.
MacroFileStatus DecodeMacroFile(std::string_view bytes, bool mcr, std::string& text,
                                size_t limit = kMacroFileTextLimit);

// The editor's text (UTF-8, LF lines; a CR of its own stays one) as the stored text:
// every LF becomes CR LF, and the text Windows-1252. A character without a Windows-1252
// form becomes "?"; `lossy` tells whether that happened. The result may be longer than a
// file holds (kMacroFileTextLimit): the caller decides.
std::string MacroTextToAnsi(std::string_view text, bool& lossy);

// The file's bytes for an already converted text.
std::string EncodeMacroFile(std::string_view ansi, bool mcr);

// Number of characters of UTF-8 text.
size_t Utf8Length(std::string_view text);
// The first `count` characters of UTF-8 text.
std::string Utf8Prefix(std::string_view text, size_t count);

} // namespace qrx
