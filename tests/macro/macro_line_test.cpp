// Splitting macro lines and reading their numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "macro/macro_line.h"

namespace qrx {
namespace {

struct SplitCase {
    std::string text;
    std::string line; // the line messages quote
    std::string command;
    std::string parameter;
    int separator;
    int number;
};

TEST(MacroLine, SplitsLinesIntoCommandAndParameter)
{
    const SplitCase cases[] = {
        {"EI: 0.5", "EI: 0.5", "EI", "0.5", 1, 1},
        {"ei=0.5", "ei=0.5", "ei", "0.5", 1, 1},
        {"ei : 0.5 # start", "ei : 0.5 ", "ei", "0.5", 1, 1},
        // no separator: the whole line is the command
        {"ei 0.5", "ei 0.5", "ei05", "", 0, 0},
        {"e 1on", "e 1on", "e1on", "", 0, 0},
        // an equals sign wins, so a drive colon stays in the parameter
        {"folder=C:\\data", "folder=C:\\data", "folder", "C:\\data", 1, 0},
        {"folder:C:\\data", "folder:C:\\data", "folder", "C:\\data", 1, 0},
        // "#" is cut first, then ";"
        {"note: a;b # c", "note: a", "note", "a", 1, 0},
        {"# only a comment", "", "", "", 0, 0},
        {"   ", "   ", "", "", 0, 0},
        {"// remark: 5", "// remark: 5", "//remark", "5", 1, 1},
        {"- - -", "- - -", "---", "", 0, 0},
        // tabs are not trimmed but never stay in a command
        {"\tei\t:\t1", "\tei\t:\t1", "ei", "\t1", 1, 1},
        // only the first line of a text; one character less per carriage return
        {"ei:0.5\r\nnext", "ei:0.5", "ei", "0.5", 1, 1},
        {"ei:0.5\r", "ei:0.5", "ei", "0.5", 1, 1},
        {"4-e", "4-e", "4-e", "", 0, 0},
        {"sens2.x:1", "sens2.x:1", "sens2x", "1", 1, 1},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        ParsedMacroLine p;
        SplitMacroLine(c.text, p);
        EXPECT_EQ(p.status, MacroLineStatus::Ok);
        EXPECT_EQ(p.line, c.line);
        EXPECT_EQ(p.command, c.command);
        EXPECT_EQ(p.parameter, c.parameter);
        EXPECT_EQ(p.hasSeparator, c.separator);
        EXPECT_EQ(p.hasNumber, c.number);
    }
}

TEST(MacroLine, ASeparatorOnlyInTheFirstColumnNamesNoCommand)
{
    for (const char* text : {":5", "=x", ":a:b", "=1=2", ":"}) {
        SCOPED_TRACE(text);
        ParsedMacroLine p;
        p.command = "ei"; // what a previous line left must not survive
        SplitMacroLine(text, p);
        EXPECT_EQ(p.status, MacroLineStatus::SeparatorInFirstColumn);
        EXPECT_EQ(p.command, "");
        EXPECT_EQ(p.parameter, "");
    }
    // A separator later on the line still splits it.
    ParsedMacroLine p;
    SplitMacroLine(":a=b", p);
    EXPECT_EQ(p.status, MacroLineStatus::Ok);
    EXPECT_EQ(p.command, "a");
    EXPECT_EQ(p.parameter, "b");
}

TEST(MacroLine, LongLinesSplitAsShortOnes)
{
    ParsedMacroLine p;
    SplitMacroLine("ei:" + std::string(400, ' ') + "0.5" + std::string(300, ' ') + "# x", p);
    EXPECT_EQ(p.command, "ei");
    EXPECT_EQ(p.parameter, "0.5");
    SplitMacroLine("note:" + std::string(5000, 'x'), p);
    EXPECT_EQ(p.parameter, std::string(5000, 'x'));
}

TEST(MacroLine, NumericReductionKeepsDigitsPointsMinusAndLetters)
{
    EXPECT_EQ(ReduceNumericParameter("1,000"), "1000");
    EXPECT_EQ(ReduceNumericParameter("1e+3"), "1e3");
    EXPECT_EQ(ReduceNumericParameter(" -0.5 V\t"), "-0.5V");
    EXPECT_EQ(ReduceNumericParameter("i-t"), "i-t");
    EXPECT_EQ(ReduceNumericParameter("a_b:c\\d"), "abcd");
    EXPECT_EQ(ReduceInterpreterParameter("a_b:c\\d"), "a_bcd");
}

TEST(MacroLine, ReadsTheNumberAtTheStartAsSinglePrecision)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<const char*, float> cases[] = {
        {"0.5", 0.5f},
        {"0.5V", 0.5f},
        {"1000", 1000.0f},
        {"1e3", 1000.0f},
        {"-10", -10.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1e", 1.0f},
        {"1e-", 1.0f},
        {"2E-3x", 2e-3f},
        {"V0.5", 0.0f},
        {"", 0.0f},
        {"-", 0.0f},
        {"inf", 0.0f},
        {"nan", 0.0f},
        {"0x10", 0.0f},
        {"0.1", 0.1f},
        {"1e-12", 1e-12f},
        {"1e-13", 1e-13f},
        {"1e14", 1e14f},
        {"1e39", inf},
        {"-1e39", -inf},
        {"1e400", inf},
        {"1e-400", 0.0f},
        {"0.00000000000000000000000000000000000000000000000001", 0.0f},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ReadMacroNumber(text), value);
    }
    EXPECT_EQ(ReadMacroNumber(std::string(400, '9')), inf);
    EXPECT_EQ(ReadMacroNumber("0." + std::string(400, '0') + "1"), 0.0f);
}

} // namespace
} // namespace qrx
