// A text cut in its middle to a width: the longest cut that fits, found with as few width
// measurements as halving needs, and a text no longer than the shortest cut left whole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/text/cut_text.h"

namespace qrx::platform {
namespace {

// Ten units a character (a UTF-8 code point).
int TenPerCharacter(const std::string& t)
{
    int n = 0;
    for (const char c : t) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return 10 * n;
}

TEST(CutText, TheLongestCutThatFitsWithFewMeasurements)
{
    const struct Case {
        const char* name;
        std::string text;
        int width;
        std::string want;
        int maxMeasurements;
    } cases[] = {
        {"empty", "", 0, "", 1},
        {"fits", "abcdef", 60, "abcdef", 1},
        // Texts of up to 8 characters that do not fit have no shorter cut.
        {"one character too wide", "a", 5, "a", 1},
        {"seven characters too wide", "abcdefg", 5, "abcdefg", 1},
        {"eight characters too wide", "abcdefgh", 5, "abcdefgh", 1},
        // Ten characters fit: 3 of the head, "...", 4 of the tail; halving 12 lengths takes 4
        // measurements after the first.
        {"twenty characters", "0123456789abcdefghij", 100, "012...ghij", 5},
        {"nothing fits: the shortest cut", "0123456789abcdefghij", 5, "01...hij", 5},
        {"nine characters of two bytes", "\u00e4\u00f6\u00fc\u00df\u00e4\u00f6\u00fc\u00df\u00e4\u00f6\u00fc\u00df", 95,
         "\u00e4\u00f6\u00fc...\u00f6\u00fc\u00df", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int measured = 0;
        const std::string got = CutInTheMiddleToWidth(c.text, c.width, [&](const std::string& t) {
            ++measured;
            return TenPerCharacter(t);
        });
        EXPECT_EQ(got, c.want);
        EXPECT_LE(measured, c.maxMeasurements);
    }
}

} // namespace
} // namespace qrx::platform
