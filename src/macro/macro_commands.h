// The macro language's vocabulary: every keyword with the parameter it takes, in one table
// that the checker tests lines against and the interpreter dispatches on, so a keyword
// cannot exist for one and not for the other.
//
// Kinds of parameter:
//   Text        anything, not checked ("note", "header", "disp")
//   NoNumber    no decimal digit in the parameter (none at all is fine)
//   Range       a number with min <= value <= max, both single-precision and inclusive
//   Folder      a folder that can be written ("folder")
//   FileName    a target file: `extension` is appended to the name ("save" ".bin",
//               "tsave" ".txt", "file" nothing)
//   Subroutine  a subroutine name ("call", "sub"), checked by the subroutine pass
//   Technique   a technique token that the technique chooser offers ("tech")
//   Words       one of `words` (space-separated, any letter case); else checker error
//               `wordError`
// Two keywords, "pcon2" and "pcoff2", are known to the interpreter only: the checker
// refuses them as invalid commands.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qrx {

enum class MacroArg { Text, NoNumber, Range, Folder, FileName, Subroutine, Technique, Words };

struct MacroKeyword {
    std::string keyword;     // lower case, as typed in macros
    const char* family = ""; // the family it is listed under
    MacroArg kind = MacroArg::Text;
    float min = 0.0f; // Range
    float max = 0.0f;
    std::string extension; // FileName
    std::string words;     // Words
    int wordError = 0;     // Words
    bool interpreterOnly = false;
    int index = 0; // position in MacroKeywords()
};

// Every keyword: the 451 the checker accepts, then the interpreter-only ones.
std::span<const MacroKeyword> MacroKeywords();

// The keyword a line's command names (letter case ignored), interpreter-only ones included;
// nullptr when none.
const MacroKeyword* FindMacroKeyword(std::string_view command);

// True when `word` is one of the keyword's words (letter case ignored).
bool MacroWordMatches(const MacroKeyword& keyword, std::string_view word);

} // namespace qrx
