// Where a message box breaks its lines and how wide its text column is, measured in
// characters (every character one unit wide), so the expected lines are counted by hand.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/ui/message_box_layout.h"

using namespace qrx::platform;

namespace {

int Chars(std::string_view s) { return static_cast<int>(s.size()); }

struct BreakCase {
    const char* name;
    const char* text;
    int maxWidth;
    const char* lines; // expected text, line feeds at the breaks
    int width;         // expected column width
};

TEST(MessageBoxLayout, BreaksAtBlanksAndPathSeparatorsAndCutsOnlyWordsWiderThanTheLine)
{
    const BreakCase cases[] = {
        {"short text stays", "Upload successful.", 40, "Upload successful.", 18},
        // 17 + 11 = 28 characters reach the second folder; the third would make 36. The rest,
        // 30 characters, is one too many: it breaks at the blank, and the hyphen stays whole.
        {"device path goes on after a folder", "answered on COM1 (/home/ann/.config/qrx/emulator-tty), but", 29,
         "answered on COM1 (/home/ann/\n.config/qrx/emulator-tty),\nbut", 28},
        {"a word that fits in a line stays whole", "see emulator-tty.", 14, "see\nemulator-tty.", 13},
        // A name longer than the line is cut where the line ends; the question after it keeps
        // its own line.
        {"a word wider than the line is cut at its end", "see emulator-tty-number-seven.\nOverwrite?", 10,
         "see\nemulator-t\nty-number-\nseven.\nOverwrite?", 10},
        {"a long folder name is cut too, then the path goes on", "/tmp/abcdefghijkl/x.bin", 8,
         "/tmp/\nabcdefgh\nijkl/\nx.bin", 8},
        // Two bytes each: a cut never splits a character.
        {"a cut keeps whole characters", "\xc3\xa9\xc3\xa9\xc3\xa9", 5, "\xc3\xa9\xc3\xa9\n\xc3\xa9", 4},
        {"several blanks are dropped at the break", "aaa   bbb", 5, "aaa\nbbb", 3},
        // "ab (/" would fit: the break is at the blank.
        {"a bracket or tilde before the first separator is no folder", "ab (/dev", 5, "ab\n(/dev", 5},
        {"the home folder stays with the next one", "~/x/y", 4, "~/x/\ny", 4},
        {"backslashes separate folders too", "C:\\Data\\run.bin", 8, "C:\\Data\\\nrun.bin", 8},
        {"a separator at the end of a word offers no break", "dir/ next", 4, "dir/\nnext", 4},
        {"own line feeds and indentation are kept", "Link failed.\n\n  two words", 7, "Link\nfailed.\n\n  two\nwords",
         7},
    };
    for (const BreakCase& c : cases) {
        const MessageBoxLayout layout = LayOutMessageBox(c.text, c.maxWidth, 0, Chars);
        EXPECT_EQ(layout.text, c.lines) << c.name;
        EXPECT_EQ(layout.textWidth, c.width) << c.name;
    }
}

TEST(MessageBoxLayout, TheColumnIsAtLeastAsWideAsTheCaptionAsks)
{
    // "Information" over a two-word text: the column takes the caption's need, and with that
    // room nothing is broken that fits within the line width.
    const MessageBoxLayout narrow = LayOutMessageBox("Upload successful.", 60, 45, Chars);
    EXPECT_EQ(narrow.text, "Upload successful.");
    EXPECT_EQ(narrow.textWidth, 45);
    // A text wider than the caption's need keeps its own width.
    const MessageBoxLayout wide = LayOutMessageBox("Upload successful.", 60, 5, Chars);
    EXPECT_EQ(wide.textWidth, 18);
}

TEST(MessageBoxLayout, ProportionalWidthsDecideBeforeCharacterCounts)
{
    // "W" is five units wide, everything else one: "WW x" is 12 units, over the 11 allowed.
    const auto proportional = [](std::string_view s) {
        int w = 0;
        for (char c : s) w += c == 'W' ? 5 : 1;
        return w;
    };
    const MessageBoxLayout layout = LayOutMessageBox("WW x", 11, 0, proportional);
    EXPECT_EQ(layout.text, "WW\nx");
    EXPECT_EQ(layout.textWidth, 10);
}

} // namespace
