// Copy from a long read-only text (a data listing of millions of lines, shown a line at a
// time): how much the clipboard is given, and what the user is told when a selection is more.
//
// The clipboard serves other programs while they paste: a text of tens of megabytes goes to
// them in parts of a few hundred kilobytes, one round trip each, and the program that pastes
// holds it at least twice over. A spreadsheet takes 1,048,576 rows. So a copy holds at most
// that many lines and 64 MiB; a larger selection is refused with a box that says so and names
// the way that writes the whole text to a file instead.
#pragma once

#include <cstddef>
#include <string>

namespace qrx::platform {

inline constexpr size_t kMaxCopyLines = size_t(1) << 20;
inline constexpr size_t kMaxCopyBytes = size_t(64) << 20;

// True when a selection of `lines` lines and `bytes` bytes may go to the clipboard.
bool CopyFitsClipboard(size_t lines, size_t bytes);

// The text of the box of a refused copy of `lines` lines: the size and the limits, then the
// program's advice (SetLongCopyAdvice) after an empty line, when it has one.
std::string LongCopyRefusal(size_t lines, size_t bytes);

// What the program adds to the refusal: how to get the whole text another way. Empty (the
// start): nothing is added.
void SetLongCopyAdvice(std::string advice);
const std::string& LongCopyAdvice();

} // namespace qrx::platform
