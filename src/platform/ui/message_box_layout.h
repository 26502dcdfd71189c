// How a message box lays out its text, apart from any window system: where its lines break
// and how wide its text column is. The Qt host measures with its fonts and shows the result;
// tests measure with a function of their own.
//
// Lines break only at blanks (the blanks at the break are dropped) and after a path
// separator ('/' or '\') inside a word that holds a letter or digit before it, so a device path
// may go on in the next line after one of its folders, and nothing else that fits in a line is
// cut: a word with a hyphen, a number or a file name stays whole. A word wider than the line
// (a very long file name) is cut at the character where the line ends, so no line is wider
// than the line width and the text after it (the box's question) stays in sight. The column
// is at least as wide as the caption asks, so that the box's title bar shows its title whole.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qrx::platform {

// The width of a piece of text (UTF-8) in the unit the caller lays out in.
using TextWidthFunction = std::function<int(std::string_view)>;

struct MessageBoxLayout {
    std::string text;  // the text with a line feed at every break (its own line feeds kept)
    int textWidth = 0; // width of the text column: the widest line, at least the caption's need
};

// Breaks every line of `text` wider than `maxLineWidth` at its last break opportunity that
// keeps it within (inside a word when none does); `minTextWidth` is what the caption
// needs of the text column (0: nothing).
MessageBoxLayout LayOutMessageBox(std::string_view text, int maxLineWidth, int minTextWidth,
                                  const TextWidthFunction& width);

} // namespace qrx::platform
