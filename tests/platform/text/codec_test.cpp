#include "platform/text/codec.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace qrx::platform {
namespace {

TEST(Cp1252, EveryByteSurvivesARoundTrip)
{
    for (int b = 0; b < 256; ++b) {
        const std::string ansi(1, static_cast<char>(b));
        const std::string utf8 = Cp1252ToUtf8(ansi);
        EXPECT_TRUE(AnsiLosesNothing(utf8)) << b;
        EXPECT_EQ(Utf8ToCp1252(utf8), ansi) << b;
    }
}

TEST(Cp1252, MapsTheWindowsRangeAndRefusesOtherCharacters)
{
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\u20AC");
    EXPECT_EQ(Cp1252ToUtf8("\x81"), "\u0081"); // undefined byte: C1 control of the same value
    EXPECT_EQ(Cp1252ToUtf8("\x99\x9F"), "\u2122\u0178");
    EXPECT_EQ(Cp1252ToUtf8("\xB5\x41"), "\u00B5\x41");
    EXPECT_EQ(Utf8ToCp1252("\u00B5\x41"), "\xB5\x41");
    EXPECT_EQ(Utf8ToCp1252("\u2014"), "\x97");

    EXPECT_FALSE(Utf8ToCp1252("1 \u03A9").has_value()); // Ohm sign has no ANSI form
    EXPECT_FALSE(AnsiLosesNothing("1 \u03A9"));
    EXPECT_FALSE(AnsiLosesNothing("\u0080")); // a C1 control that Windows-1252 uses for the euro
    const char* bad[] = {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"};
    for (const char* b : bad) EXPECT_FALSE(Utf8ToCp1252(b).has_value());
    EXPECT_TRUE(AnsiLosesNothing("plain ASCII"));
}

TEST(Utf16Le, RoundTripsIncludingSurrogatePairs)
{
    const std::string utf8 = "A\u20AC\U0001F600z";
    const std::string wide = Utf8ToUtf16Le(utf8);
    EXPECT_EQ(wide, std::string("A\0\xAC\x20\x3D\xD8\x00\xDE"
                                "z\0",
                                10));
    EXPECT_EQ(Utf16LeToUtf8(wide), utf8);
}

TEST(Utf16Le, RepairsBrokenInput)
{
    // Unpaired high and low surrogates, then an odd trailing byte.
    EXPECT_EQ(Utf16LeToUtf8(std::string("\x00\xD8"
                                        "A\0"
                                        "\x00\xDC"
                                        "B",
                                        7)),
              "\uFFFDA\uFFFD");
    EXPECT_EQ(Utf16LeToUtf8(std::string("\x00\xD8", 2)), "\uFFFD");
    EXPECT_EQ(Utf8ToUtf16Le("a\xFF"), std::string("a\0\xFD\xFF", 4));
    EXPECT_EQ(Utf8ToUtf16Le("\xE2\x82"), std::string("\xFD\xFF\xFD\xFF", 4));
}

TEST(EqualsNoCase, FoldsAsciiAndLatin1LettersOnly)
{
    EXPECT_TRUE(EqualsNoCase("Data.INI", "data.ini"));
    EXPECT_TRUE(EqualsNoCase("\u00C4RGER", "\u00E4rger"));
    EXPECT_TRUE(EqualsNoCase("", ""));
    EXPECT_FALSE(EqualsNoCase("ab", "abc"));
    EXPECT_FALSE(EqualsNoCase("\u00D7", "\u00F7")); // multiplication / division signs
    EXPECT_FALSE(EqualsNoCase("\u03A9", "\u03C9"));
    EXPECT_FALSE(EqualsNoCase("\xFF", "\xC3\xBF")); // a stray byte is not the letter
    EXPECT_TRUE(EqualsNoCase("x\xFF", "X\xFF"));
}

// Capitals of the letters EqualsNoCase folds, written out by hand; the rest stays as it is.
TEST(Utf8ToUpper, CapitalisesAsciiAndLatin1LettersOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Messung \u00e4 \u00f6 1", "MESSUNG \u00c4 \u00d6 1"},
        {"ovl-alpha", "OVL-ALPHA"},
        {"\u00e0\u00fe\u00f7\u00ff\u00df", "\u00c0\u00de\u00f7\u00ff\u00df"}, // no capital of ÷, ÿ, ß here
        {"\u03c9\u0444", "\u03c9\u0444"},                                        // Greek and Cyrillic stay
        {"a\xFF" "b\xC3", "A\xFF" "B\xC3"},                                      // stray bytes stay
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Utf8ToUpper(in), out) << in;
}

} // namespace
} // namespace qrx::platform
