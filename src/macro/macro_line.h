// One macro line split into its command and parameter, and the reading of a numeric
// parameter. The macro checker and the macro interpreter both split lines here, so a line
// means the same to both.
//
// Splitting (SplitMacroLine):
//   1. The line ends before the first line feed; it is then shortened by as many characters
//      as it holds carriage returns (a trailing CR disappears).
//   2. Everything from the first "#" on is dropped, then everything from the first ";" on.
//      What is left is the line that messages quote.
//   3. The split: at the first "=" when it stands after the first character, else at the
//      first ":" when that stands after the first character; the separator flag is set.
//      A line with neither sign is all command. A line whose only separators stand in its
//      first column (":5", "=x") has no command: SeparatorInFirstColumn.
//   4. Spaces (not tabs) are trimmed from both ends of command and parameter.
//   5. The command keeps only A-Z, a-z, 0-9, "/", "\", "-", "_" and ";".
// Lines have no length limit.
#pragma once

#include <string>
#include <string_view>

namespace qrx {

enum class MacroLineStatus {
    Ok,
    SeparatorInFirstColumn, // ":5", "=x": no command can be taken from the line
};

struct ParsedMacroLine {
    std::string line;      // the line without its comment (messages quote it)
    std::string command;   // reduced to its allowed characters
    std::string parameter; // trimmed
    int hasSeparator = 0;  // split at a colon or an equals sign
    int hasNumber = 0;     // the parameter holds a decimal digit
    MacroLineStatus status = MacroLineStatus::Ok;
};

// Splits `text` (which may run on past a line feed) into `out`; every field is set afresh.
void SplitMacroLine(std::string_view text, ParsedMacroLine& out);

// True when the text holds a decimal digit.
bool HasDigit(std::string_view text);

// The checker's reduction of a numeric parameter: keeps digits, ".", "-" and ASCII letters
// ("1,000" -> "1000", "1e+3" -> "1e3").
std::string ReduceNumericParameter(std::string_view parameter);
// The interpreter's reduction: the same, and "_" is kept as well.
std::string ReduceInterpreterParameter(std::string_view parameter);

// The decimal number at the start of a reduced parameter as a single-precision value:
// optional "-", digits with an optional point, an optional exponent ("e" or "E", optional
// "-", digits). Trailing text is ignored ("0.5V" -> 0.5); no number gives 0. A value beyond
// the single-precision range gives an infinity of its sign (outside every range), one too
// small gives 0.
float ReadMacroNumber(std::string_view reduced);

// Keyword comparison: ASCII letters compare without regard to case.
bool MacroKeywordEquals(std::string_view a, std::string_view b);

} // namespace qrx
