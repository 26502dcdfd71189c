// Shortening a text that is too long for its place (a menu item, a line of the plot's header):
// its head and its tail with "..." between, so that a path keeps its start and its name.
#pragma once

#include <functional>
#include <string>

namespace qrx::platform {

// `text` with characters (UTF-8 code points) left out of its middle for "...", at most
// `limit` characters in all; the text itself when it is no longer, or when `limit` is below
// 8 (too short for a head, "..." and a tail that still read).
std::string CutInTheMiddle(const std::string& text, size_t limit);

// The longest CutInTheMiddle of `text` whose width (`widthOf`, in any unit) is at most
// `width`: the text itself when it fits, and the shortest cut (8 characters) when nothing fits.
std::string CutInTheMiddleToWidth(const std::string& text, int width, const std::function<int(const std::string&)>& widthOf);

} // namespace qrx::platform
