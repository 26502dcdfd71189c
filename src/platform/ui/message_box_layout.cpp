#include "platform/ui/message_box_layout.h"

#include <algorithm>
#include <vector>

namespace qrx::platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return c == '/' || c == '\\'; }
// Letters and digits, any non-ASCII character counted as a letter.
bool IsWordChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// One place where a line may end: the line ends before `lineEnd`, the next begins at
// `nextStart` (after the blanks of a blank break; at `lineEnd` after a separator).
struct BreakAt {
    size_t lineEnd;
    size_t nextStart;
};

// The break opportunities of one line of the text, in order. Blanks that open the line
// (an indentation) or end it offer none; a separator offers one when a letter or digit of its
// word comes before it and the word goes on after it ("(/" and "~/" keep to their folder).
std::vector<BreakAt> BreaksOf(std::string_view line)
{
    std::vector<BreakAt> breaks;
    bool wordHasLetter = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (IsBlank(c)) {
            size_t j = i;
            while (j < line.size() && IsBlank(line[j])) ++j;
            if (i > 0 && j < line.size()) breaks.push_back({i, j});
            i = j - 1;
            wordHasLetter = false;
        } else if (IsSeparator(c)) {
            if (wordHasLetter && i + 1 < line.size() && !IsBlank(line[i + 1]) && !IsSeparator(line[i + 1]))
                breaks.push_back({i + 1, i + 1});
        } else if (IsWordChar(c)) {
            wordHasLetter = true;
        }
    }
    return breaks;
}

// The end of the longest piece of `line` from `start` that keeps within `maxWidth`, at a
// character boundary of the UTF-8 text; at least one character, however wide.
size_t CutEnd(std::string_view line, size_t start, int maxWidth, const TextWidthFunction& width)
{
    const auto nextChar = [&line](size_t i) {
        ++i;
        while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
        return i;
    };
    size_t end = nextChar(start);
    while (end < line.size()) {
        const size_t longer = nextChar(end);
        if (width(line.substr(start, longer - start)) > maxWidth) break;
        end = longer;
    }
    return end;
}

// Appends `line` broken to `maxWidth` to `out`; `widest` keeps the widest piece.
void BreakLine(std::string_view line, int maxWidth, const TextWidthFunction& width, std::string& out, int& widest)
{
    const std::vector<BreakAt> breaks = BreaksOf(line);
    size_t start = 0;
    size_t next = 0; // the first opportunity after `start`
    for (;;) {
        const std::string_view rest = line.substr(start);
        const int restWidth = width(rest);
        if (restWidth <= maxWidth) {
            out += rest;
            widest = std::max(widest, restWidth);
            return;
        }
        // The farthest opportunity that keeps the piece within the width.
        size_t chosen = breaks.size();
        for (size_t m = next; m < breaks.size(); ++m) {
            if (width(line.substr(start, breaks[m].lineEnd - start)) > maxWidth) break;
            chosen = m;
        }
        if (chosen == breaks.size()) {
            // A word wider than the line (a long file name) is cut where the line ends, so
            // that it never widens the box past the screen and what follows stays in sight.
            const size_t end = CutEnd(line, start, maxWidth, width);
            const std::string_view piece = line.substr(start, end - start);
            out += piece;
            out += '\n';
            widest = std::max(widest, width(piece));
            start = end;
            continue;
        }
        const std::string_view piece = line.substr(start, breaks[chosen].lineEnd - start);
        out += piece;
        out += '\n';
        widest = std::max(widest, width(piece));
        start = breaks[chosen].nextStart;
        next = chosen + 1;
    }
}

} // namespace

MessageBoxLayout LayOutMessageBox(std::string_view text, int maxLineWidth, int minTextWidth,
                                  const TextWidthFunction& width)
{
    MessageBoxLayout layout;
    int widest = 0;
    size_t start = 0;
    for (;;) {
        const size_t lf = text.find('\n', start);
        BreakLine(text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start),
                  maxLineWidth, width, layout.text, widest);
        if (lf == std::string_view::npos) break;
        layout.text += '\n';
        start = lf + 1;
    }
    layout.textWidth = std::max(widest, minTextWidth);
    return layout;
}

} // namespace qrx::platform
